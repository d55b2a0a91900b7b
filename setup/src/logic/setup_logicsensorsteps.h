// The logic editor's steps on a channel's sensor: giving a logic or notification channel its
// own copy of a sensor other items share, before the editor changes it; and the paste of a
// sensor read from the clipboard text.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_sensorclipboard.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <cstdint>

// One undo step "Unshare channel sensor (<channelName>)": a copy of the sensor behind
// reference 65 of the output item appended to the sensor's own group, named after the
// channel (made unique among the sensors of its type beside it) with VID_AUTO 1, and the
// output item's reference 65 pointed at it (removed when no copy could be made). Nothing,
// and false, without a sensor, for an automatic sensor (VID_AUTO set) or one that fewer than
// two items refer to. True when it unshared.
bool unshareLogicSensor(SetupItem& outputItem, const kelm::String& channelName);

// What the logic editor pastes: an item of a real sensor kind.
bool isLogicPasteSensorType(std::uint16_t typeId);

// The result of a paste of clipboard text onto a channel.
enum class SensorPasteResult
{
    // The text was no sensor text at all (empty, or not beginning with "<"): nothing to say.
    Ignored,
    Pasted,
    // The error text of the read, or "Can't paste sensor of this type.", is to be shown.
    Refused,
};

// Reads the text with the logic editor's acceptor and pastes the accepted item onto the
// channel (Channel::pasteSensor, its own undo step) while it is still attached to the paste
// session. error receives the text to show for Refused.
SensorPasteResult pasteLogicSensor(Channel& channel, const kelm::String& text, kelm::String& error);
