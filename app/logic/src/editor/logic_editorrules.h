// The logic editor's decisions, without a window: which page shows a channel, what the name
// row shows, whether a committed name renames the channel, what the context menu enables,
// and which of the logic channel page's rows the display offers.
#pragma once

#include "document/setup_channelfilterflags.h"

#include "base/kelm_string.h"

#include <optional>

class Channel;
class DisplayDefinition;

namespace logic {

// The page of the logic editor that shows a channel.
enum class EditorPage
{
    None,
    Channel,        // a logic channel (kind flag 0x1000)
    Notification,   // a notification channel (kind flag 0x2000)
};

// By the kind flags: the logic flag wins over the notification flag.
EditorPage pageForKind(ChannelFilterFlags kindFlags);
// A predefined channel (kind flag 0x100) is shown read-only.
bool isLockedKind(ChannelFilterFlags kindFlags);

// What the editor shows for the bound channel.
struct EditorView
{
    bool alive = false;        // the name row and the pages show; else "No Channel Selected"
    bool nameEnabled = false;  // the name may be edited (canEditChannel)
    EditorPage page = EditorPage::None;

    bool operator==(const EditorView&) const = default;
};

// alive: the bound channel exists.
EditorView editorView(bool alive, ChannelFilterFlags kindFlags);
// Null is a gone channel.
EditorView editorView(const Channel* channel);

// A committed text renames the channel only when it is alive, the editor is not filling its
// own controls, and the text differs from the name exactly (case counts).
bool shouldRename(bool alive, bool updating, const kelm::String& name, const kelm::String& text);

struct ContextMenuEnabling
{
    bool copy = false;
    bool paste = false;

    bool operator==(const ContextMenuEnabling&) const = default;
};

// Copy needs a live channel; paste a channel that may be edited and clipboard text that
// begins with "<" (the storage engine's XML). No text: nullopt.
ContextMenuEnabling contextMenuEnabling(const EditorView& view, const std::optional<kelm::String>& clipboardText);

// Which optional rows of the logic channel page the display offers, and whether the channel
// is read-only there.
struct ChannelPageView
{
    bool latchable = false;   // the latching divider, box, label and picker
    bool alarmLeds = false;   // the LED divider and the two LED boxes
    bool locked = false;      // the page disabled, no validation step

    bool operator==(const ChannelPageView&) const = default;
};

// definition: the bound channel's display (null when the channel is gone); logicKindFlags:
// the kind flags of the resolved setup channel, nullopt when there is none.
ChannelPageView channelPageView(const DisplayDefinition* definition, std::optional<ChannelFilterFlags> logicKindFlags);

} // namespace logic
