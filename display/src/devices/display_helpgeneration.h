// Two process-wide answers the application gives the display code below it: whether this run
// writes the help (then the device list holds one simulated display and no link is scanned),
// and which model that simulated display is. Both may be read on any thread.
#pragma once

#include "catalogue/setup_driverinfo.h"

#include <functional>

namespace Display {

void setHelpGenerationMode(bool on);
bool helpGenerationMode();

// The model of the simulated display: the application's answer (the model of the setup open
// in the main window, else its default product). The function is called on the driver service
// thread. Empty (the start): the placeholder model.
void setFakeDisplayModelSource(std::function<DriverInfoPtr()> source);
DriverInfoPtr fakeDisplayModel();

} // namespace Display
