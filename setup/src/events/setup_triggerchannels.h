// The predefined trigger channels a setup stores as plain items: the alarm page trigger (an
// output summing the chosen logic channels through its maths sensor, raised on page 0 to open
// the alarm page) and the two on-change outputs with their on-change sensors. Only the
// creation and binding of the items live here; choosing the triggers is the editors' work.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>

class Setup;

inline constexpr std::uint8_t AlarmPageTriggerKey = 100;
inline constexpr std::uint8_t OpenScreenEffect = 6;

// 5 on display type 8, else 65535.
std::uint16_t alarmPageNumber(const Setup& setup);

// Makes the maths item "Alarm Page Math" and the predefined output "Alarm Page Trigger" when
// missing, points the output's sensor reference at the maths item, adds the user event of the
// output on page 0 that opens the alarm page, and removes the alarm page's own event of key 100.
void ensureAlarmPageTriggerItems(Setup& setup);

// The TID_ON_CHANGE item of the name under the channels item, else a new one ("Create %0")
// with the direction, no initial delay and a revert timeout of 1000 ms.
kelm::RCPtr<SetupItem> onChangeSensor(Setup& setup, const kelm::String& name, std::uint8_t direction);
// The predefined outputs "On Change Trigger" and "On Change Revert Trigger", each referring to
// the on-change sensor of its name; nothing when the output exists.
void createTriggerOutput(Setup& setup);
void createRevertOutput(Setup& setup);
