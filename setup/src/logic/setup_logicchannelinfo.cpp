/*
 * Binds one logic channel and moves its settings between cached members and two items: the latch
 * flag sits on the channel's output item, both times on the first condition row of its sensor
 * item. setChannel() takes the sensor item, checks the kind and fills the cache through reload().
 * The latch and time getters answer from that cache, while their setters look the item up again,
 * write inside an undo scope and then update the cache. The latch reset channel is not cached but
 * resolved from its reference at each call.
 */
#include "logic/setup_logicchannelinfo.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <cmath>
#include <limits>

namespace {

// Lies above the input numbers 1 to 64, so AlarmConditionList leaves this reference alone when it
// numbers the inputs again.
constexpr std::uint16_t LatchResetSource = 67;

} // namespace

kelm::RCPtr<SetupItem> channelOutputItem(Channel& channel)
{
    if (SetupChannel* const resolved = channel.resolved())
        return resolved->item();
    const kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    return main ? main->item() : nullptr;
}

std::uint64_t logicTimeMilliseconds(double seconds, std::uint64_t maximum)
{
    const double milliseconds = std::trunc(seconds * 1000.0);
    // Written as a negated comparison so that NaN ends here too: every ordered comparison with NaN
    // is false, so a plain test for <= 0 would let it through to the cast.
    if (!(milliseconds > 0.0))
        return 0;
    // Has to come before the cast, since converting a double the integer type cannot hold is
    // undefined. With a maximum of 65535, 70 s gives 70000 and returns 65535, while 1.5 s passes
    // on as 1500.
    if (milliseconds >= static_cast<double>(maximum))
        return maximum;
    return static_cast<std::uint64_t>(milliseconds);
}

void LogicChannelInfo::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    m_channel = channel;
    if (!m_channel) {
        m_sensorItem = nullptr;
        return;
    }
    m_sensorItem = m_channel->sensorItem();
    // A throw here skips reload(), so the latch and the two times still hold the values read for
    // the channel bound before.
    if (!m_channel->kindFlags().has(ChannelFilterFlag::Alarm))
        throw kelm::InternalException(L"LogicChannelInfo: Expected a logic channel");
    reload();
}

void LogicChannelInfo::reload()
{
    if (const kelm::RCPtr<SetupItem> item = channelItem())
        m_latch = item->storedValueTP<std::uint8_t>(VID_LATCH).value_or(0) != 0;
    if (const kelm::RCPtr<SetupItem> first = firstCondition()) {
        // The widths must match those the setters write, 2 bytes here and 4 bytes for the
        // retrigger time, because a typed read of another width raises an error.
        m_preDelayTime = first->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS).value_or(0);
        m_retriggerTime = first->storedValueTP<std::uint32_t>(VID_LONG).value_or(0);
    }
}

kelm::String LogicChannelInfo::channelName() const
{
    return m_channel ? m_channel->name() : kelm::String();
}

kelm::RCPtr<SetupItem> LogicChannelInfo::channelItem() const
{
    if (!m_channel)
        return nullptr;
    // Goes straight to the main channel, whereas channelOutputItem() prefers the setup channel
    // that the pointer resolves to.
    const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel();
    return main ? main->item() : nullptr;
}

kelm::RCPtr<SetupItem> LogicChannelInfo::firstCondition() const
{
    if (!m_sensorItem || m_sensorItem->childCount(TID_GROUP) == 0)
        return nullptr;
    return m_sensorItem->childAt(TID_GROUP, 0);
}

void LogicChannelInfo::setLatch(bool latch)
{
    const kelm::RCPtr<SetupItem> item = channelItem();
    if (!item)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*item->setup(), [&]() -> kelm::String {
        return kelm::translate(L"Set logic channel '%0' latch = %1")
            .arg(channelName())
            .arg(kelm::String(latch ? L"true" : L"false"));
    });
    item->insertValueT(VID_LATCH, static_cast<std::uint8_t>(latch ? 1 : 0));
    // The cache follows the write, so an exception from the store leaves it at the old value.
    m_latch = latch;
}

kelm::GuardedPtr<Channel> LogicChannelInfo::latchResetChannel() const
{
    const kelm::RCPtr<SetupItem> item = channelItem();
    const kelm::RCPtr<SetupItem> target = item ? item->getReference(LatchResetSource) : nullptr;
    return target ? kelm::GuardedPtr<Channel>(target->setup()->channelOf(target).get()) : kelm::GuardedPtr<Channel>();
}

void LogicChannelInfo::setLatchResetChannel(const kelm::GuardedPtr<Channel>& channel)
{
    const kelm::RCPtr<SetupItem> item = channelItem();
    if (!m_channel || !item)
        return;
    // Not const, because the two paths that write call end() themselves. The early return and the
    // throw leave the closing to the destructor.
    kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*item->setup(), [&]() -> kelm::String {
        if (!channel)
            return kelm::translate(L"Clear logic channel '%0' latch reset channel").arg(channelName());
        return kelm::translate(L"Set logic channel '%0' latch reset channel '%1'").arg(channelName()).arg(channel->name());
    });
    // The channel model's sources are its inputs 1 to 64: the reset reference is written here,
    // to the channel's numeric output as a source would be, under the same circle rule.
    if (!channel) {
        item->removeReference(LatchResetSource);
        scope.end();
        return;
    }
    // A channel that offers no numeric output is used as it stands.
    kelm::GuardedPtr<Channel> output = channel->asKind(ChannelFilterFlag::NumericOutput);
    if (!output)
        output = channel;
    const kelm::RCPtr<SetupItem> target = channelOutputItem(*output);
    const kelm::GuardedPtr<SetupChannel> main = m_channel->mainChannel();
    if (!target || !main)
        return;
    // Tested before setReference(), so a refused channel leaves the earlier reset reference in
    // place.
    if (main->wouldCreateCircle(*target))
        throw kelm::Exception(kelm::translate(L"Can't set a source channel that would cause a circular reference"));
    item->setReference(LatchResetSource, VID_NAME, *target);
    scope.end();
}

void LogicChannelInfo::setRetriggerTime(double seconds)
{
    const kelm::RCPtr<SetupItem> first = firstCondition();
    if (!first)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*first->setup(), [&]() -> kelm::String {
        return kelm::translate(L"Set logic channel retrigger time (%0)").arg(channelName());
    });
    // The maximum passed in is that of the target type, so the narrowing cast loses nothing.
    const auto milliseconds =
        static_cast<std::uint32_t>(logicTimeMilliseconds(seconds, std::numeric_limits<std::uint32_t>::max()));
    first->insertValueT(VID_LONG, milliseconds);
    m_retriggerTime = milliseconds;
}

void LogicChannelInfo::setPreDelayTime(double seconds)
{
    const kelm::RCPtr<SetupItem> first = firstCondition();
    if (!first)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*first->setup(), [&]() -> kelm::String {
        return kelm::translate(L"Set logic channel pre-delay time (%0)").arg(channelName());
    });
    // Sixteen bits hold at most 65.535 s, and a longer delay is stored as that.
    const auto milliseconds =
        static_cast<std::uint16_t>(logicTimeMilliseconds(seconds, std::numeric_limits<std::uint16_t>::max()));
    first->insertValueT(VID_TIME_DELAY_MS, milliseconds);
    m_preDelayTime = milliseconds;
}
