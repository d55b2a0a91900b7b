// Status, timing and system outputs: lap timing, trip computer, logger and interface status,
// CAN connections, text messages, the screen selector, GPS, audio, low-side drivers, the menu
// control and the ETA and timeout items. These steps make nothing yet.
#include "setup_defaultsbuilder.h"

void SetupDefaultsBuilder::ensureLapTiming() {}

void SetupDefaultsBuilder::ensureTripComputer() {}

void SetupDefaultsBuilder::ensureLoggerStatus() {}

void SetupDefaultsBuilder::ensureCanConnections() {}

void SetupDefaultsBuilder::checkSecondCanConnection() {}

void SetupDefaultsBuilder::ensureTextMessage() {}

void SetupDefaultsBuilder::ensureInterfaceStatus() {}

void SetupDefaultsBuilder::ensureScreenSelector() {}

void SetupDefaultsBuilder::ensureGps() {}

void SetupDefaultsBuilder::ensureAudioVolume() {}

void SetupDefaultsBuilder::ensureLowSideDriverGauges() {}

void SetupDefaultsBuilder::ensureMenuControl() {}

void SetupDefaultsBuilder::ensureEtaItem() {}

void SetupDefaultsBuilder::ensureTimeoutItem() {}
