// The window-free decisions of the graphic selector editor: how wide its graphic columns are,
// what an idle pass does, whether a change handler may run, and when the entry model is given
// the selector again.
#pragma once

#include <cstdint>
#include <vector>

namespace images {

struct GraphicColumnWidths
{
    int graphic = 0;
    int altGraphic = 0;   // 0 without the "Alt Graphic" column
};

// The width the grid shows less its grid line and every other column with its grid line; all
// of it to "Graphic", or half (integer division) to each of the two graphic columns, neither
// below 8 average character widths.
GraphicColumnWidths graphicColumnWidths(int visibleWidth, int lineWidth, const std::vector<int>& otherWidths,
                                        bool hasAltGraphic, int averageCharWidth);

struct SelectorIdleAction
{
    bool keepRevision = false;   // keep the new revision and refresh the controls
    bool closeEditor = false;    // close the open cell editor and refresh the grid
};

// Unless the editor is filling its controls, a revision other than the last one seen refreshes
// them; a model change closes an open cell editor. The model-changed flag is cleared after it.
SelectorIdleAction selectorIdleAction(bool updating, std::int64_t lastRevision, std::int64_t revision,
                                      bool modelChanged, bool editorOpen);

// Which change handlers of the editor run: never while updating; all need a channel; the
// duration, icon and count handlers also need a selector.
enum class SelectorHandler
{
    Name,
    Input,
    SelfTestDelay,
    SelfTestIcon,
    Count,
};
bool selectorHandlerRuns(SelectorHandler handler, bool updating, bool hasChannel, bool hasSelector);

// After a write, the entry model takes the selector again when the selector item the channel
// leads to now is not the one the model shows (the channel shared it and got its own copy).
bool selectorTakenAgain(const void* shownSelectorItem, const void* currentSelectorItem);

} // namespace images
