/*
 * Stands in for a target channel and forwards reads and time lookups to it, or to a replacement
 * maths channel while a zero offset applies. A change or an invalidation leads to
 * refreshZeroOffset, which works out the wanted expression and reuses, builds or drops the
 * replacement. After an exchange rebuildInfo copies the sample format of the channel now in use
 * into the proxy's own information. The proxy's lock guards the replacement, while channels are
 * added to and removed from the source outside it; revision numbers reveal a change made in
 * between.
 */
#include "logsources/vlx_logchannelproxy.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasource.h"
#include "logsources/vlx_mathchannel.h"
#include "maths/language/kelm_mathlexer.h"
#include "maths/language/vlx_mathexception.h"

#include "data/kelm_uuid.h"

#include <mutex>
#include <utility>

namespace vlx {

namespace {

// Bits 24 and 25 of the proxy's information both allow a zero offset; bit 24 of the target's.
constexpr std::uint32_t ProxyFlag = 0x8;
constexpr std::uint32_t ZeroOffsetAllowed = 0x1000000;
constexpr std::uint32_t ZeroOffsetShown = 0x2000000;

std::shared_ptr<LogChannelInfo> proxyInfo(const LogChannel& target)
{
    // Cloned so that the proxy's flag does not reach the target's own record.
    auto info = LogChannelInfo::clone(*target.info());
    info->flags |= ProxyFlag;
    return info;
}

} // namespace

kelm::String channelIdText(const kelm::Uuid& identifier)
{
    // Sixteen bytes make 32 hexadecimal digits, and the last place is for the terminator.
    char digits[33];
    kelm::HexEncode16(identifier.data(), digits);
    return kelm::String(L"~{") + kelm::String(digits);
}

LogChannelProxy::LogChannelProxy(kelm::RCPtr<LogChannel> target)
    : LogChannel(proxyInfo(*target), target->dataSource()), m_target(std::move(target))
{
}

kelm::RCPtr<LogChannel> LogChannelProxy::currentChannel()
{
    // The counted reference is taken under the lock, so the caller can go on using the channel
    // after another thread has exchanged it.
    const std::lock_guard lock(*this);
    return m_replacement ? m_replacement : m_target;
}

kelm::RCPtr<LogChannel> LogChannelProxy::replacement()
{
    const std::lock_guard lock(*this);
    return m_replacement;
}

std::int64_t LogChannelProxy::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    const kelm::RCPtr<LogChannel> current = currentChannel();
    const auto information = current->info();
    // A block may ask for a particular raw type, and a replacement delivers 64-bit reals whatever
    // the target's type is. A mismatch gives no samples; type 0 accepts whichever type comes.
    if (block.sampleType != 0 &&
        (!information || block.sampleType != static_cast<std::uint32_t>(information->rawType))) {
        nextIndex = block.startIndex;
        return 0;
    }
    return current->readSamples(block, nextIndex);
}

bool LogChannelProxy::indexAtTime(std::int64_t time, std::int64_t& index)
{
    return currentChannel()->indexAtTime(time, index);
}

std::int64_t LogChannelProxy::timeAtIndex(std::int64_t index)
{
    return currentChannel()->timeAtIndex(index);
}

bool LogChannelProxy::hasSamples()
{
    // Asked of the target even while a replacement serves the reads, as are duration and
    // isComputed.
    return m_target->hasSamples();
}

std::int64_t LogChannelProxy::duration()
{
    return m_target->duration();
}

bool LogChannelProxy::timeWindow(std::int64_t& first, std::int64_t& last)
{
    return currentChannel()->timeWindow(first, last);
}

bool LogChannelProxy::isComputed()
{
    return m_target->isComputed();
}

bool LogChannelProxy::onChannelChanged(LogChannel* channel)
{
    if (channel == this)
        return false;
    // Other channels, and null, change nothing here but still get true as the answer.
    if (channel && channel == currentChannel().get()) {
        refreshZeroOffset();
        // refreshZeroOffset rebuilds only after an exchange. When the same channel stays in use,
        // its new format and sample count arrive through this call.
        rebuildInfo();
        queueOwnLimits();
    }
    return true;
}

void LogChannelProxy::invalidate()
{
    refreshZeroOffset();
    LogChannel::invalidate();
}

bool LogChannelProxy::loadLimitsCache()
{
    // The cached limits belong to the target's own values, so they are of no use while a
    // replacement is in place.
    if (currentChannel() != m_target || !m_target->loadLimitsCache())
        return false;
    const auto limits = m_target->info();
    setLimits(limits->minimum, limits->maximum, limits->mean, limits->deviation, limits->decimals, true);
    return true;
}

std::uint64_t LogChannelProxy::revisionPair() const noexcept
{
    // The target's revision fills the upper half and the proxy's the lower: 5 and 7 give
    // 0x0000000500000007. Going through 32 unsigned bits keeps a negative revision from spilling
    // into the upper half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_target->infoRevision())) << 32) |
           static_cast<std::uint32_t>(infoRevision());
}

kelm::String LogChannelProxy::zeroOffsetExpression()
{
    const auto own = info();
    const auto shown = m_target->info();
    // An empty text means that no replacement is wanted, and each early return below gives that
    // answer.
    if (!own || !shown)
        return {};
    if (!own->hasFlag(ZeroOffsetAllowed | ZeroOffsetShown) || shown->zeroGroup < 0 ||
        !shown->hasFlag(ZeroOffsetAllowed))
        return {};
    const auto source = m_target->holdSource();
    if (!source)
        return {};
    const kelm::String zeroName = kelm::String(ZeroOffsetPrefix) + shown->name;
    if (!source->findChannel(zeroName))
        return {};
    // The target is named by its identifier and the offset channel by its name, which is escaped
    // because it lands inside quotes.
    return kelm::String(ZeroOffsetExpression).arg(channelIdText(shown->identifier)).arg(kelm::parsers::escapeQuotedName(zeroName));
}

kelm::RCPtr<LogChannel> LogChannelProxy::makeReplacement(const kelm::String& text)
{
    const auto source = m_target->holdSource();
    if (!source)
        return nullptr;
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->flags &= ~LogChannelInfo::Visible;
    info->rawType = LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    info->ensureSensorInfo();
    info->rate = RateSpec::undefined();
    // The name comes from the new record's own identifier, not from the target's.
    info->name = channelIdText(info->identifier);
    auto channel = kelm::makeRC<MathChannel>(info, source.get());
    channel->setExpression(text);
    // From here on the source holds the channel, so a caller that does not use it must remove it
    // again.
    source->addChannel(channel);
    // A replacement that fails to compile stays: its status tells the error.
    try {
        channel->compile();
    } catch (const MathVMException&) {
    }
    return channel;
}

void LogChannelProxy::refreshZeroOffset()
{
    // Taken before the expression is worked out, so that a change to either record during that
    // work shows up in the later comparisons.
    const std::uint64_t snapshot = revisionPair();
    const kelm::String text = zeroOffsetExpression();

    kelm::RCPtr<LogChannel> wanted;
    bool made = false;
    if (!text.empty()) {
        const kelm::RCPtr<LogChannel> existing = replacement();
        // The same text keeps the existing channel, which avoids a new compile and leaves the
        // exchange below with nothing to do.
        if (existing && existing->expression() == text) {
            wanted = existing;
        } else {
            if (revisionPair() != snapshot)
                return;   // raced with a change; the next invalidation retries
            wanted = makeReplacement(text);
            made = wanted != nullptr;
            if (!made)
                return;
        }
    }

    kelm::RCPtr<LogChannel> displaced;
    bool exchanged = false;
    {
        const std::lock_guard lock(*this);
        // Checked again under the lock, since building the replacement ran without it. If a
        // revision has moved, a channel made here is discarded; otherwise a null wanted takes the
        // old replacement away.
        if (revisionPair() == snapshot) {
            if (wanted != m_replacement) {
                displaced = std::exchange(m_replacement, wanted);
                exchanged = true;
            }
        } else if (made) {
            displaced = wanted;
        }
        // Done under the same hold of the lock as the exchange, so the information and the channel
        // it describes change together. rebuildInfo locks again, so the lock has to be re-entrant.
        if (exchanged)
            rebuildInfo();
    }
    // Either the old replacement or a new one that came too late. It is removed only after the
    // lock is released.
    if (displaced) {
        if (const auto source = m_target->holdSource())
            source->removeChannel(displaced);
    }
    if (exchanged) {
        // The base's version on purpose: the proxy's own invalidate would call this method again.
        LogChannel::invalidate();
        queueOwnLimits();
    }
}

void LogChannelProxy::rebuildInfo()
{
    const std::lock_guard lock(*this);
    const auto current = (m_replacement ? m_replacement : m_target)->info();
    const auto own = info();
    if (!current || !own)
        return;
    auto copy = LogChannelInfo::clone(*own);
    copy->rawType = current->rawType;
    copy->sampleWidth = current->sampleWidth;
    copy->byteShuffle = current->byteShuffle;
    copy->bitMask = current->bitMask;
    copy->bitShift = current->bitShift;
    copy->elementParameter = current->elementParameter;
    copy->bitStart = current->bitStart;
    copy->bitLength = current->bitLength;
    copy->byteMask = current->byteMask;
    copy->byteCount = current->byteCount;
    copy->byteOrder = current->byteOrder;
    copy->numberKind = current->numberKind;
    copy->sampleCount = current->sampleCount;
    // The old limits may come from another channel's values, so they are cleared; the callers
    // queue new ones afterwards.
    copy->minimum = 0.0;
    copy->maximum = 0.0;
    copy->computedMinimum = 0.0;
    copy->computedMaximum = 0.0;
    if (m_replacement) {
        copy->setSensorInfo(nullptr);
    } else {
        // current holds the target's record: a reference into a temporary one would dangle
        // once another thread replaces the target's record.
        const auto& sensor = current->sensorInfo();
        copy->setSensorInfo(sensor ? sensor->clone() : nullptr);
    }
    setInfo(std::move(copy));
}

} // namespace vlx
