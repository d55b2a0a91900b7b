// The area's start-up call: the configure tab's Logger page and the main window's opener of the
// Unique Fonts dialog. Made once, before the main window is built.
#pragma once

namespace setuppanels {

void registerPages();

} // namespace setuppanels
