// The logic area's start-up: gives the configure tab the factories of its "logic" and
// "notifications" places and the property grids the editor of channel event properties.
// Called once before the main window is built; again changes nothing.
#pragma once

namespace logic {

void registerPages();

} // namespace logic
