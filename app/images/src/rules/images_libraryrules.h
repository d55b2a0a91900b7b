// What the Images page shows and allows for a selection of graphics, without a window: the
// information record of one graphic and how the records of several merge, where a graphic is
// used, which commands are open, and the file name an exported graphic is written under.
#pragma once

#include "base/kelm_string.h"

class Graphic;

namespace images {

// The three states of the dither box: off, on, and graphics that differ.
inline constexpr int DitherOff = 0;
inline constexpr int DitherOn = 1;
inline constexpr int DitherMixed = 2;

// What the information pane shows. An empty record (nothing merged yet) dithers.
struct GraphicInfoRecord
{
    kelm::String fileName;
    kelm::String resolution;
    kelm::String size;
    kelm::String whereUsed;
    int dither = DitherOn;

    bool operator==(const GraphicInfoRecord&) const = default;
};

// The dither is taken while the accumulated file name is still empty, else becomes mixed when
// it differs; each text is taken while the accumulated one is empty, else becomes
// "{Multiple}" when it differs. An empty text therefore takes the next graphic's.
void mergeGraphicInfo(GraphicInfoRecord& into, const GraphicInfoRecord& graphic);
// An empty where-used text becomes "[unused]", also when nothing was merged.
void finishGraphicInfo(GraphicInfoRecord& record);

// One graphic's record: its path when something exists there, else the path's last component;
// "<width> x <height>"; the stored data size in binary units; whereUsedText; its dither.
GraphicInfoRecord graphicInfoOf(const Graphic& graphic);

// The screen pages (by number, ascending, as their names) and then the names of the channels
// and other items that refer to the graphic, sorted, each once, as a comma-separated list.
// Empty for a graphic without an attached item.
kelm::String whereUsedText(const Graphic& graphic);

// Which of the page's buttons are enabled; the dither box always is.
struct BitmapPanelButtons
{
    bool deleteGraphics = false;
    bool replace = false;
    bool merge = false;
    bool import = true;
    bool exportGraphics = false;
    bool deleteUnused = false;

    bool operator==(const BitmapPanelButtons&) const = default;
};
BitmapPanelButtons bitmapPanelButtons(int selectedCount, int rowCount);

// The file name a graphic stored under path is exported as into a chosen folder: the last
// component after either separator and without a drive letter ("C:"), or "image" when that
// is empty, "." or "..". Stored paths
// come from setups made elsewhere, so the name never holds a separator and never leaves the
// folder it is joined to.
kelm::String exportTargetName(const kelm::String& storedPath);
// The path with ".png" appended when it has no extension.
kelm::String withImageExtension(const kelm::String& path);

} // namespace images
