// What the display code below the application asks of it while it finds displays: whether this
// run writes the help, and which model the simulated display of such a run stands for. The
// display code asks on its service thread, so the model is kept here, up to date with the main
// window's setup on the GUI thread.
#pragma once

#include "catalogue/setup_driverinfo.h"

class AppMainFrame;
class Setup;

namespace app {

// The installation's display product when no setup is open: the legacy display.
inline constexpr std::uint16_t DefaultDisplayProductId = 0x6119;

// The model of the setup's display type; without a setup the default product's model (the
// legacy vendor for the legacy product id, else the maker's).
Display::DriverInfoPtr fakeDisplayModelFor(const Setup* setup);

// Before the main frame, whose display link enumerates at once: the help-generation mode, the
// process-wide enumerator, and the simulated display's model (the default product's until a
// frame is connected).
void startDisplayFinding(bool helpGeneration);
// Follows the frame's setup from now on for the simulated display's model.
void connectDisplayFinding(AppMainFrame& frame);

} // namespace app
