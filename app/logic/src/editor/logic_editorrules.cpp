/*
 * Turns a channel's kind flags and a few plain facts into small view records that can be compared
 * without a window. The editorView overload for a channel reduces to the one for flags, and
 * isLockedKind decides both for the name row and for the channel page.
 */
#include "editor/logic_editorrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"

namespace logic {

EditorPage pageForKind(ChannelFilterFlags kindFlags)
{
    if (kindFlags.has(ChannelFilterFlag::Alarm))
        return EditorPage::Channel;
    if (kindFlags.has(ChannelFilterFlag::ErrorString))
        return EditorPage::Notification;
    return EditorPage::None;
}

bool isLockedKind(ChannelFilterFlags kindFlags)
{
    return kindFlags.has(ChannelFilterFlag::Predefined);
}

EditorView editorView(bool alive, ChannelFilterFlags kindFlags)
{
    EditorView view;
    // The flags are not looked at for a gone channel; the defaults stand.
    if (!alive)
        return view;
    view.alive = true;
    view.nameEnabled = !isLockedKind(kindFlags);
    // A locked channel still gets its page.
    view.page = pageForKind(kindFlags);
    return view;
}

EditorView editorView(const Channel* channel)
{
    return channel != nullptr ? editorView(true, channel->kindFlags()) : EditorView();
}

bool shouldRename(bool alive, bool updating, const kelm::String& name, const kelm::String& text)
{
    // wxString's == compares the characters exactly.
    return alive && !updating && text != name;
}

ContextMenuEnabling contextMenuEnabling(const EditorView& view, const std::optional<kelm::String>& clipboardText)
{
    ContextMenuEnabling enabling;
    enabling.copy = view.alive;
    // Text starting "<a" enables paste, " <a" does not.
    enabling.paste = view.nameEnabled && clipboardText && clipboardText->startsWith(kelm::String(L"<"));
    return enabling;
}

ChannelPageView channelPageView(const DisplayDefinition* definition, std::optional<ChannelFilterFlags> logicKindFlags)
{
    ChannelPageView view;
    // No resolved channel counts as not locked.
    view.locked = logicKindFlags && isLockedKind(*logicKindFlags);
    if (definition != nullptr) {
        view.latchable = definition->hasLatchableAlarms;
        view.alarmLeds = definition->leds && definition->leds->has_alarm_leds;
    }
    return view;
}

} // namespace logic
