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

// Gives the display code the help-generation mode and the model of the frame's setup, and
// follows the frame's setup from now on.
void connectDisplayFinding(AppMainFrame& frame, bool helpGeneration);

} // namespace app
