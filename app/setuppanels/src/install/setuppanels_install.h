// The area's start-up call: the configure tab's Logger page, the main window's opener of the
// Unique Fonts dialog and the gauge font editor of property forms. Made once, before the main
// window is built.
#pragma once

namespace setuppanels {

void registerPages();

} // namespace setuppanels
