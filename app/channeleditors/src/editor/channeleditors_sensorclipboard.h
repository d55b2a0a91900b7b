// Copy and paste of a channel's sensor through the display's clipboard, as Unicode text.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_sensorclipboard.h"

#include "core/kelm_guardedobject.h"

#include <optional>

// False without a live channel or sensor item; else the sensor's text is on the clipboard.
// Errors of the engine or the writer propagate, the clipboard keeping what it held.
bool copySensorToClipboard(const kelm::GuardedPtr<Channel>& channel);
// The clipboard's Unicode text; nothing when it offers none or cannot be opened.
std::optional<kelm::String> readClipboardText();
// The clipboard's Unicode text read into data (SensorPasteData::read with the channel editor's sensor kinds); nothing when the
// clipboard offers no text. Never throws for the clipboard's content.
void readSensorClipboard(SensorPasteData& data);
