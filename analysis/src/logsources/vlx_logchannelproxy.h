// A channel that shows another one, either as it is or with its zero offset subtracted: when
// the source has a channel "~Z:" + the target's name, a maths channel computing the difference
// replaces the target as what the proxy reads.
#pragma once

#include "logdata/vlx_logdatachannel.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>

namespace vlx {

class LogChannelProxy : public LogChannel
{
public:
    // The prefix of the name of a channel's zero-offset channel.
    static constexpr const wchar_t* ZeroOffsetPrefix = L"~Z:";
    // %0 the target's id text, %1 the zero-offset channel's name.
    static constexpr const wchar_t* ZeroOffsetExpression = L"'%0' - if (is_valid('%1'),'%1',0)";

    // The information is a copy of the target's, flagged as a proxy; the source is the
    // target's. No replacement yet: refreshZeroOffset makes one when it is wanted.
    explicit LogChannelProxy(kelm::RCPtr<LogChannel> target);

    // Reads nothing when the block names a sample type other than the current channel's (a
    // block naming none, 0, is read); otherwise the current channel's samples.
    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    bool hasSamples() override;
    // False for the proxy itself; for its current channel the zero offset is refreshed, the
    // information rebuilt and the limits queued. True for every other channel.
    bool onChannelChanged(LogChannel* channel) override;
    std::int64_t duration() override;
    bool timeWindow(std::int64_t& first, std::int64_t& last) override;
    bool isComputed() override;
    // Refreshes the zero offset first.
    void invalidate() override;
    // Only while the proxy shows its target unchanged: the target's cache, its limits then
    // taken as the proxy's computed limits.
    bool loadLimitsCache() override;

    const kelm::RCPtr<LogChannel>& target() const noexcept { return m_target; }
    // Under the channel lock: the replacement when there is one, else the target.
    kelm::RCPtr<LogChannel> currentChannel();
    // Under the channel lock; null while the target is shown unchanged.
    kelm::RCPtr<LogChannel> replacement();

    // The expression the proxy wants now: the difference when the proxy and the target allow
    // a zero offset and the source has the target's zero-offset channel, else empty.
    kelm::String zeroOffsetExpression();
    // Makes, installs or drops the replacement so that it computes zeroOffsetExpression. A
    // change of the target or the proxy meanwhile makes it give up (the next invalidation
    // retries); whatever it displaces leaves the source.
    void refreshZeroOffset();
    // Under the channel lock: the sample format and count of the current channel, no value
    // ranges, the target's sensor only while no replacement is shown.
    void rebuildInfo();

private:
    // Target revision high, proxy revision low: one value to compare a snapshot with.
    std::uint64_t revisionPair() const noexcept;
    // A maths channel on the target's source computing text, added to the source and compiled.
    kelm::RCPtr<LogChannel> makeReplacement(const kelm::String& text);

    const kelm::RCPtr<LogChannel> m_target;
    kelm::RCPtr<LogChannel> m_replacement;   // under the channel lock
};

// "~{" and the 32 upper-case hexadecimal digits of the identifier, in stored byte order.
kelm::String channelIdText(const kelm::Uuid& identifier);

} // namespace vlx
