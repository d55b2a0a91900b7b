// The texts an action shows, from its label and accelerator alone: the plain label, the
// accelerator written after the label's tab, the tool label and tip, and a menu item's text.
#pragma once

#include "base/kelm_string.h"

#include <wx/accel.h>

#include <optional>

namespace kelm::gui::wx {

// The label before its tab; of its "&" the first, third, ... are dropped.
String plainLabelText(const String& label);
// The toolkit parses any single character as a key but writes only printable ASCII and its
// named keys: a label's accelerator on another key is taken as not parsing, since its text
// could not be shown.
bool isAcceleratorKeyWritable(int code);
// The accelerator written after the label's first tab, when it parses to a writable key.
std::optional<wxAcceleratorEntry> labelAccelerator(const String& label);
// The toolkit's localized text of the accelerator; empty without one (key code 0).
String acceleratorText(const wxAcceleratorEntry& accelerator);
// "Open (Ctrl+O)"; the plain label alone when either text is empty.
String toolLabelText(const String& plainLabel, const String& acceleratorText);
// An explicit tool tip wins over the tool label.
String toolTipText(const String& toolTip, const String& toolLabel);
// A menu item's text: the label before its tab, then a tab and the accelerator's text when
// there is one.
String menuItemText(const String& label, const wxAcceleratorEntry& accelerator);

} // namespace kelm::gui::wx
