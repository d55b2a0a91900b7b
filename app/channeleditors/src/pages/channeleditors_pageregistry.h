// The pages of the channel types, as the channel editor finds them: each page registers a
// factory for its sensor type (a ChannelKind value) from the library's start-up function, and
// the editor makes a page the first time it shows that type.
#pragma once

#include <functional>

class ChannelEditorPage;
class wxWindow;

// A ChannelKind value (setup/src/sensors/setup_channelkinds.h).
using ChannelSensorType = int;
// Makes the page under the editor's page container; the parent owns it.
using ChannelEditorPageFactory = std::function<ChannelEditorPage*(wxWindow* parent)>;

// Replaces the type's factory; an empty one removes it. The factory held before, for a caller
// that puts it back.
ChannelEditorPageFactory registerChannelEditorPage(ChannelSensorType type, ChannelEditorPageFactory factory);
// The type's page, made; null when no page is registered for the type.
ChannelEditorPage* createChannelEditorPage(ChannelSensorType type, wxWindow* parent);
bool hasChannelEditorPage(ChannelSensorType type);
