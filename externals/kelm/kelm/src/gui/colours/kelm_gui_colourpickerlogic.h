// What the colour picker and its dialog decide without a window: the colour a pick becomes,
// the text the picker shows, what a key does, and which tab of the dialog lists a colour.
#pragma once

#include "base/kelm_string.h"
#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_modelindex.h"

#include <vector>

namespace kelm::gui::wx {

// A copy of colour; a fixed colour whose four bytes are a named colour's follows the first such
// named colour instead (the default pair stays colour's).
SmartColour pickedColour(const SmartColour& colour);

// The hexadecimal text of the colour's value in hex mode, else its name (the source's name,
// or the hexadecimal text of a colour that follows none).
String colourPickerText(const SmartColour& colour, bool hex);

enum class ColourPickerKey
{
    Revert,       // close the completion, show the picker's own colour again, select all
    ToPopup,      // the completion list takes it
    OpenDialog,
    Consume,
    PassTab,      // skipped, and handed to the parent once
    Skip
};
ColourPickerKey colourPickerKey(int keyCode, bool altDown, bool popupShown, bool tabNavigation);

// The first tab whose list holds colour and that is not the Recent list: a colour found only
// among the recent ones brings no tab forward.
struct ColourTabMatch
{
    int tab = -1;         // -1: none
    ModelIndex row;       // in the tab's group model
};
ColourTabMatch findColourTab(const std::vector<ColourModelGroupModelPtr>& tabs, const SmartColour& colour);

} // namespace kelm::gui::wx
