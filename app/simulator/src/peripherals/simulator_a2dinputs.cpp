/*
 * Collects the setup's A2D channels as pairs of channel and input index and sends their current
 * values over the host link as register values. rebuild() replaces the pairs from the raw channel
 * list by way of add(), while step() and find() read them without changing them. The pairs hold
 * guarded pointers, which are checked at each use, so a pair whose channel is gone is passed over
 * until the next rebuild.
 */
#include "peripherals/simulator_a2dinputs.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "data/kelm_variant.h"

#include <algorithm>

void SimA2dInputs::rebuild(Setup& setup)
{
    m_entries.clear();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels =
        setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Raw));
    if (!channels)
        return;
    for (int row = 0; row < channels->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels->channelAt(row);
        const kelm::GuardedPtr<SetupChannel> main = channel ? channel->mainChannel() : nullptr;
        if (main && main->isA2dItem())
            add(main, main->idNumber());
    }
}

void SimA2dInputs::add(const kelm::GuardedPtr<SetupChannel>& channel, std::uint16_t index)
{
    // Channels are compared by address, so adding one again keeps its first index. Two different
    // channels may share an index; find() then gives the first live one.
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.channel.get() == channel.get(); });
    if (!known)
        m_entries.push_back({channel, index});
}

void SimA2dInputs::step(SimHostLink& link, const Listed& listed) const
{
    for (const Entry& entry : m_entries) {
        SetupChannel* const channel = entry.channel.get();
        // The range is tested before the layout is asked, and an empty listed function counts as
        // listing nothing, so no register is sent.
        if (!channel || entry.index > LastIndex || !listed || !listed(entry.index))
            continue;
        const auto value = static_cast<std::uint64_t>(channel->currentValue().toInt64());
        Message::RegisterValue message;
        message.code = FirstRegister + entry.index;
        // Least significant byte first: 300 (0x12C) becomes 0x2C, 0x01 and six zeros. The unsigned
        // cast keeps the bits of a negative value, so -1 becomes eight bytes of 0xFF.
        for (std::size_t i = 0; i < 8; ++i)
            message.value[i] = static_cast<std::uint8_t>(value >> (8 * i));
        link.sendRegisterValue(message);
    }
}

const SimA2dInputs::Entry* SimA2dInputs::find(std::uint16_t index) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.index == index && e.channel; });
    return found == m_entries.end() ? nullptr : &*found;
}
