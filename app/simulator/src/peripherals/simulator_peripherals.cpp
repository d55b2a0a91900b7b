/*
 * Feeds the simulated inputs from the setup's channels and passes their output to the host link.
 * rebuild() collects the channels once, and pump() then reads their current values on every pass.
 * GPS values go into the receiver, whose answers and periodic frames come back through its send
 * buffer and leave as serial data.
 */
#include "peripherals/simulator_peripherals.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "data/kelm_variant.h"

#include <algorithm>

SimPeripherals::SimPeripherals(kelm::ClockSource& clock) : m_gps(clock) {}

void SimPeripherals::rebuild(Setup& setup)
{
    m_can.rebuild(setup);
    m_a2d.rebuild(setup);
    // Cleared ahead of the null check below, so a setup without a channel model leaves no bindings
    // of an earlier one.
    m_gpsBindings.clear();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels =
        setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Raw));
    if (!channels)
        return;
    for (int row = 0; row < channels->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels->channelAt(row);
        const kelm::GuardedPtr<SetupChannel> main = channel ? channel->mainChannel() : nullptr;
        if (main && main->isGpsSourceItem() && main->idNumber() < GpsValue::Count)
            bindGps(main, main->idNumber());
    }
}

void SimPeripherals::bindGps(const kelm::GuardedPtr<SetupChannel>& channel, std::size_t index)
{
    // Duplicates are kept: when two channels with values share an index, the later binding wins in
    // each pass, because pump() sets them in order.
    m_gpsBindings.push_back({channel, index});
}

void SimPeripherals::pump(SimHostLink& link, const SimA2dInputs::Listed& listed)
{
    m_can.step(link);
    m_a2d.step(link, listed);
    for (const GpsBinding& binding : m_gpsBindings) {
        SetupChannel* const channel = binding.channel.get();
        if (!channel)
            continue;
        // A channel nobody has given a value leaves the receiver's own.
        const kelm::Variant value = channel->currentValue();
        if (value.kind() != kelm::VariantKind::Empty)
            m_gps.setValue(binding.index, value.toDouble());
    }
    // The tick follows the values, so a navigation message built in this pass carries what the
    // channels hold now.
    m_gps.tick();
    if (m_gps.sendBuffer().empty())
        return;
    const std::vector<std::uint8_t> bytes = m_gps.takeSendBuffer();
    // Answers to a flood of configuration messages may exceed one message's 16-bit length:
    // they go in pieces rather than not at all.
    for (std::size_t at = 0; at < bytes.size(); at += MaxSerialChunk) {
        // With 70000 bytes waiting, the first message carries 65535 and the second the remaining
        // 4465.
        Message::SerialData data;
        data.port = GpsPort;
        const std::size_t end = std::min(bytes.size(), at + MaxSerialChunk);
        data.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        link.sendSerialData(data);
    }
    // Reached only on a pass that sent something, because an empty send buffer returns above. A
    // partial message can therefore survive a pass without output.
    m_gps.completeReceive();
}
