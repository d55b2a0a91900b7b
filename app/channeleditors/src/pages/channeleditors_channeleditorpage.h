// ChannelEditorPage: the base of every page that edits the settings of one channel type. The
// base owns the binding: the channel the page shows (watched, never owned), that channel's
// sensor item (held, and listened to), and the channel's removal signal. A value change of the
// sensor item refreshes the page; the item's removal drops it (the channel stays bound); the
// channel's removal unbinds the page. What a page shows and edits is the derived page's.
//
// A derived page fills its controls in updateControls, sets the updating flag while it does
// so (its change handlers then write nothing back), and applies its own sensor type in its
// setChannel before it calls the base. GUI thread only.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"

class SetupItem;

class ChannelEditorPage : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    explicit ChannelEditorPage(wxWindow* parent);
    // Leaves the sensor item's listeners, so that a page its owner did not unbind is never
    // called once it is gone.
    ~ChannelEditorPage() override;

    // Fills the page's controls from the bound channel; an unbound page shows its empty or
    // disabled state.
    virtual void updateControls() = 0;
    // Binds the page to the channel (an empty or expired pointer unbinds it), then
    // updateControls. Binding the channel shown already registers everything once again,
    // never twice.
    virtual void setChannel(const kelm::GuardedPtr<Channel>& channel);
    // updateControls.
    virtual void refresh();
    // The bound channel's removal: the page is unbound. Another channel changes nothing.
    virtual void onNodeRemoved(Channel& channel);
    // The channels the editor offers as the page's primary input.
    virtual ChannelFilterFlags primaryInputFilter() const;

    // SetupNodeListener: the held sensor item's removal drops it; every event refreshes.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // Each safe on an unbound page: empty texts and pointers then.
    kelm::String channelName() const;
    kelm::String channelSourceName() const;
    kelm::GuardedPtr<SetupChannel> mainChannel() const;
    // The main channel's item; null when unbound or when the main channel is gone.
    kelm::RCPtr<SetupItem> channelItem() const;
    kelm::GuardedPtr<Channel> firstSource() const;

    const kelm::GuardedPtr<Channel>& channel() const noexcept { return m_channel; }
    const kelm::RCPtr<SetupItem>& sensorItem() const noexcept { return m_sensorItem; }
    bool updating() const noexcept { return m_updating; }

protected:
    kelm::GuardedPtr<Channel> m_channel;
    kelm::RCPtr<SetupItem> m_sensorItem;
    bool m_updating = false;
};

// The base of the logic editor's pages: a channel editor page that can give the channel a
// private copy of a sensor it shares.
class LogicEditorPage : public ChannelEditorPage
{
public:
    using ChannelEditorPage::ChannelEditorPage;

    // One undo step "Unshare channel sensor (<channel name>)" pointing the target's sensor
    // reference at a private copy of the held sensor; nothing, and false, without a sensor,
    // for an automatic sensor or one shared by fewer than two items.
    bool unshareSensor(SetupItem& target);
};
