// The display's predefined logic channels and its LED defaults. These steps make nothing yet.
#include "setup_defaultsbuilder.h"

void SetupDefaultsBuilder::ensurePredefinedLogicChannels() {}

void SetupDefaultsBuilder::ensureLedDefaults() {}
