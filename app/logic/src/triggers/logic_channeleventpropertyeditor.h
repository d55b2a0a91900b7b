// The property-grid editor of a channel event property (the menu gauge's Menu Up, Menu Down and
// Menu Select): the property's value is a channel, and the panel embeds a trigger selector
// that edits which trigger makes that channel perform the property's effect kind. The panel
// listens to the setup's channels item and shows the trigger again on every change, once at
// once and once more after the delivery, queued a single time per burst.
#pragma once

#include "gauges/setup_gaugemenu.h"

#include "channels/setup_channel.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_policyproperty.h"

#include <cstdint>
#include <memory>

class TriggerSelectorUI;

using ChannelEventProperty = kelm::PolicyProperty<kelm::GuardedPtr<Channel>, ChannelEventPolicy>;

class ChannelEventPropertyEditor : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    ChannelEventPropertyEditor(wxWindow* parent, std::uint8_t effectKind, const kelm::GuardedPtr<Channel>& channel,
                               const kelm::String& name);
    ~ChannelEventPropertyEditor() override;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    TriggerSelectorUI& selector() const noexcept { return *m_selector; }
    bool isRefreshPending() const noexcept { return m_pending; }

private:
    void refreshLater();

    kelm::GuardedPtr<Channel> m_channel;
    kelm::RCPtr<SetupItem> m_channelsItem;
    std::unique_ptr<TriggerSelectorUI> m_selector;
    bool m_pending = false;
};

// The editor factory of the property type; null parent gives none.
wxWindow* createChannelEventEditor(ChannelEventProperty& property, const kelm::EditorContext& context);
// Installs it as the property type's editor; the program calls it once at start-up.
void installChannelEventPropertyEditor();
