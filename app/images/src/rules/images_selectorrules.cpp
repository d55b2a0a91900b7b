/*
 * Makes the selector editor's decisions as pure functions: values and flags come in, a result goes
 * out, and nothing is kept between calls. The editor asks for column widths when its layout
 * changes, for an action on each idle pass, and for permission before a change handler writes.
 */
#include "rules/images_selectorrules.h"

#include <algorithm>

namespace images {

GraphicColumnWidths graphicColumnWidths(int visibleWidth, int lineWidth, const std::vector<int>& otherWidths,
                                        bool hasAltGraphic, int averageCharWidth)
{
    // 64-bit, so a grid of many wide columns cannot wrap the sum.
    long long left = static_cast<long long>(visibleWidth) - lineWidth;
    // With 400 visible, a line of 1 and other columns of 60 and 80, 400 - 1 - 61 - 81 = 258 is
    // left: 258 for one graphic column or 129 for each of two.
    for (const int width : otherWidths)
        left -= static_cast<long long>(width) + lineWidth;
    // A negative character width counts as 0, so the widths never become negative, even when the
    // other columns need more than the visible width.
    const long long least = 8LL * std::max(averageCharWidth, 0);
    GraphicColumnWidths widths;
    if (hasAltGraphic) {
        const long long half = std::max(left / 2, least);
        // The cap of 2^30 keeps the value within int for the cast.
        widths.graphic = static_cast<int>(std::min<long long>(half, 1LL << 30));
        widths.altGraphic = widths.graphic;
    } else {
        widths.graphic = static_cast<int>(std::min<long long>(std::max(left, least), 1LL << 30));
    }
    return widths;
}

SelectorIdleAction selectorIdleAction(bool updating, std::int64_t lastRevision, std::int64_t revision,
                                      bool modelChanged, bool editorOpen)
{
    SelectorIdleAction action;
    // Compared for difference, not for order, so a lower revision refreshes too. Closing the
    // editor does not depend on updating.
    action.keepRevision = !updating && revision != lastRevision;
    action.closeEditor = modelChanged && editorOpen;
    return action;
}

bool selectorHandlerRuns(SelectorHandler handler, bool updating, bool hasChannel, bool hasSelector)
{
    if (updating || !hasChannel)
        return false;
    switch (handler) {
    case SelectorHandler::Name:
    case SelectorHandler::Input:
        return true;
    case SelectorHandler::SelfTestDelay:
    case SelectorHandler::SelfTestIcon:
    case SelectorHandler::Count:
        return hasSelector;
    }
    // Reached only by a value that is none of the enumerators; such a handler does not run.
    return false;
}

bool selectorTakenAgain(const void* shownSelectorItem, const void* currentSelectorItem)
{
    // Only the addresses are compared; a channel that now leads to no selector item asks for
    // nothing.
    return currentSelectorItem != nullptr && shownSelectorItem != currentSelectorItem;
}

} // namespace images
