// Icons by name from the application's packed images, with the dark theme's counterparts
// ("dark-" + name) or derived dark forms, and SVG documents by name. Missing names write a log
// line, at most 1024 in all for FindPng and FindSvg together. Without an App the look-ups
// throw std::logic_error "App pointer invalid". GUI thread.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"

#include <memory>
#include <string>

namespace kelm::gui::wx {

class SvgDocument;

// The PNG of that name (or of "__" + name), else the SVG drawing filed under that name (drawn
// at the width a "name.WxH.png" gives, else 16), reporting resourceName; empty when none.
Icon findPngIcon(const std::string& name, const std::string& resourceName);
// findPngIcon(name, name); a missing name writes a warning.
Icon FindPng(const std::string& name);
// The "dark-" counterpart in the dark theme, else the plain image drawn lightness-inverted
// while the dark theme is in force. The theme is read now.
Icon findIcon(const std::string& name);
// The "dark-" counterpart in the dark theme, else the plain image colour-inverted.
Icon findThemedIcon(const std::string& name);
// The parsed document; an empty one when the name is missing or does not parse.
std::unique_ptr<SvgDocument> FindSvg(const std::string& name);

// Test seam: the count of missing-resource lines written so far, and setting it.
int missingResourceLogCount();
void setMissingResourceLogCount(int count);

} // namespace kelm::gui::wx
