/*
 * Keeps an editor page bound to one channel and to that channel's sensor item. setChannel is the
 * one place where a binding is made, and removal of the channel goes back through it with an empty
 * pointer. Binding, sensor events and refresh all end in updateControls, through which the derived
 * page shows the new state.
 */
#include "pages/channeleditors_channeleditorpage.h"

#include "document/setup_node.h"
#include "logic/setup_logicsensorsteps.h"

ChannelEditorPage::ChannelEditorPage(wxWindow* parent) : Panel(parent, 0) {}

ChannelEditorPage::~ChannelEditorPage()
{
    if (m_sensorItem)
        m_sensorItem->removeListener(this);
}

void ChannelEditorPage::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (Channel* bound = m_channel.get())
        bound->removed.disconnectReceiver(this);
    // Done even if the sensor stays the same, because the listener is added again below without a
    // check.
    if (m_sensorItem)
        m_sensorItem->removeListener(this);
    m_channel = channel;
    if (Channel* live = m_channel.get()) {
        const kelm::RCPtr<SetupItem> sensor = live->sensorItem();
        if (sensor != m_sensorItem)
            m_sensorItem = sensor;
        if (m_sensorItem)
            m_sensorItem->addListener(this);
        live->removed.connect(this, &ChannelEditorPage::onNodeRemoved);
    } else {
        m_sensorItem.reset();
    }
    // Comes last so that the derived page sees the channel and the sensor item already exchanged.
    updateControls();
}

void ChannelEditorPage::refresh()
{
    updateControls();
}

void ChannelEditorPage::onNodeRemoved(Channel& channel)
{
    // setChannel is virtual, so a derived page's override also runs when the page is unbound here.
    if (&channel == m_channel.get())
        setChannel(kelm::GuardedPtr<Channel>());
}

ChannelFilterFlags ChannelEditorPage::primaryInputFilter() const
{
    return ChannelFilterFlag::NumericOutput;
}

void ChannelEditorPage::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // The item is dropped before updateControls, so the controls are filled without the removed
    // sensor.
    if (event.isItemRemoval() && m_sensorItem && event.node().get() == m_sensorItem.get()) {
        m_sensorItem->removeListener(this);
        m_sensorItem.reset();
    }
    updateControls();
}

kelm::String ChannelEditorPage::channelName() const
{
    const Channel* live = m_channel.get();
    return live != nullptr ? live->name() : kelm::String();
}

kelm::String ChannelEditorPage::channelSourceName() const
{
    const Channel* live = m_channel.get();
    return live != nullptr ? live->sourceDisplayName() : kelm::String();
}

kelm::GuardedPtr<SetupChannel> ChannelEditorPage::mainChannel() const
{
    const Channel* live = m_channel.get();
    return live != nullptr ? live->mainChannel() : kelm::GuardedPtr<SetupChannel>();
}

kelm::RCPtr<SetupItem> ChannelEditorPage::channelItem() const
{
    // The main channel is guarded separately and can be gone while the bound channel is still
    // there.
    const kelm::GuardedPtr<SetupChannel> main = mainChannel();
    const SetupChannel* live = main.get();
    return live != nullptr ? live->item() : kelm::RCPtr<SetupItem>();
}

kelm::GuardedPtr<Channel> ChannelEditorPage::firstSource() const
{
    const Channel* live = m_channel.get();
    return live != nullptr ? live->source(1) : kelm::GuardedPtr<Channel>();
}

bool LogicEditorPage::unshareSensor(SetupItem& target)
{
    // Without a held sensor the right side is not evaluated, so the target stays untouched.
    return m_sensorItem && unshareLogicSensor(target, channelName());
}
