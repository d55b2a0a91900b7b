// The fixed content of display type 8: time of day, page keypad events, statistics items,
// keypad-driven timers, the internal battery channel and the PDU control items. Only the
// order of the steps is in place; the steps themselves make nothing yet.
#include "setup_defaultsbuilder.h"

void SetupDefaultsBuilder::ensureType8Defaults()
{
    ensureTimeOutput();
    ensurePageKeypadEvents();
    ensureStatisticsItems();
    ensureType8Timers();
    ensureInternalBattery();
    ensurePduItems();
}

void SetupDefaultsBuilder::ensureType8Timers()
{
    if (!checkTimerEvents())
        ensureTimers();
}

void SetupDefaultsBuilder::ensureTimeOutput() {}

void SetupDefaultsBuilder::ensurePageKeypadEvents() {}

void SetupDefaultsBuilder::ensureStatisticsItems() {}

bool SetupDefaultsBuilder::checkTimerEvents()
{
    return true;
}

void SetupDefaultsBuilder::ensureTimers() {}

void SetupDefaultsBuilder::ensureInternalBattery() {}

void SetupDefaultsBuilder::ensurePduItems() {}
