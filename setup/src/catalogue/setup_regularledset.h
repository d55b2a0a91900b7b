// Whether a display type has LEDs that the LED editor configures: an LED set without alarm
// LEDs. The setup model and the setup tab's page list ask it.
#pragma once

#include "catalogue/setup_displaydefinition.h"

inline bool hasRegularLedSet(const DisplayDefinition& definition)
{
    return definition.leds && !definition.leds->has_alarm_leds;
}
