// Giving one item a private copy of a sensor it shares with other items: the logic channels'
// editors do it before a change that must not reach the other sharers.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

// One undo step "Unshare channel sensor (<channelName>)": a copy of the sensor appended to the
// sensor's own group, named after the channel (made unique among the sensors of its type
// beside it) with VID_AUTO 1, and the target's sensor reference (65) pointed at it. Nothing,
// and false, without a sensor, for an automatic sensor (VID_AUTO set) or one that fewer than
// two items refer to. True when the target was redirected.
bool unshareLogicSensor(SetupItem& target, const kelm::RCPtr<SetupItem>& sensor, const kelm::String& channelName);
