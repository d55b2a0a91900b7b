// The logic area's start-up: gives the configure tab the factories of its "logic" and
// "notifications" places. Called once before the main window is built; again changes nothing.
#pragma once

namespace logic {

void registerPages();

} // namespace logic
