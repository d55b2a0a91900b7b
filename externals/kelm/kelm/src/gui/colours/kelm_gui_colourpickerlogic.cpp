/*
 * Decisions that keep no state of their own: each function answers from its arguments, and the
 * caller carries the answer out on its windows.
 */
#include "gui/colours/kelm_gui_colourpickerlogic.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/defs.h>

namespace kelm::gui::wx {

SmartColour pickedColour(const SmartColour& colour)
{
    SmartColour picked(colour);
    if (picked.source() != nullptr)
        return picked;
    IColourSource* named = namedSourceFor(picked.colour());
    if (named != invalidColourSource())
        picked.setSource(named);
    return picked;
}

String colourPickerText(const SmartColour& colour, bool hex)
{
    return hex ? colourToText(colour.value()) : colour.name();
}

ColourPickerKey colourPickerKey(int keyCode, bool altDown, bool popupShown, bool tabNavigation)
{
    // Tested before the popup, so Escape with the completion list open still reverts the picker
    // and never reaches the list.
    if (keyCode == WXK_ESCAPE)
        return ColourPickerKey::Revert;
    if (popupShown)
        return ColourPickerKey::ToPopup;
    switch (keyCode) {
    case WXK_UP:
    case WXK_DOWN:
        return altDown ? ColourPickerKey::OpenDialog : ColourPickerKey::Consume;
    case WXK_F2:
    case WXK_F4:
        return ColourPickerKey::OpenDialog;
    case WXK_TAB:
        return tabNavigation ? ColourPickerKey::PassTab : ColourPickerKey::Skip;
    default:
        return ColourPickerKey::Skip;
    }
}

ColourTabMatch findColourTab(const std::vector<ColourModelGroupModelPtr>& tabs, const SmartColour& colour)
{
    // A null or Recent tab is passed over but still counts, so the result is the position in tabs:
    // with Recent at 0 and a match in the next tab, tab is 1.
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const ColourModelGroupModel* model = tabs[i].get();
        if (model == nullptr || model->group().isRecent())
            continue;
        const ModelIndex row = model->indexOf(colour);
        if (row.isValid())
            return {static_cast<int>(i), row};
    }
    return {};
}

} // namespace kelm::gui::wx
