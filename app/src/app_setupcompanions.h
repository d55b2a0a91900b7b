// The setup library's start-up wiring, which must run before the first setup opens.
#pragma once

#include "base/kelm_string.h"

namespace app {

// Installs the setup companions (unified channel model, LED setup, graphic models, screens,
// the setup check), the
// backup writer of the fatal path, the system colours of the channel filter models and the
// way the fatal path tells the user. Once per process.
void installSetupCompanions();

} // namespace app
