#include "logdata/vlx_logdatachannel.h"

#include "base/kelm_exception.h"

#include <algorithm>

namespace vlx {

LogChannel::LogChannel(std::shared_ptr<LogChannelInfo> info)
    : m_info(std::move(info)), m_identifier(m_info ? m_info->identifier : kelm::Uuid())
{
}

std::shared_ptr<LogChannelInfo> LogChannel::info() const
{
    const std::lock_guard lock(m_infoLock);
    return m_info;
}

void LogChannel::setInfo(std::shared_ptr<LogChannelInfo> info)
{
    {
        const std::lock_guard lock(m_infoLock);
        m_info.swap(info);
    }
    m_infoRevision.fetch_add(1, std::memory_order_acq_rel);
}

std::span<const Sample> LogChannel::samplesInPlace(std::int64_t, std::int64_t)
{
    return {};
}

MathParseResult LogChannel::compile()
{
    return {};
}

bool LogChannel::needsCompiling() const
{
    return false;
}

std::int64_t LogChannel::duration()
{
    const auto information = info();
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0)
        return timeOfSample(information->sampleCount, interval);
    if (information->sampleCount <= 0)
        return 0;
    return timeAtIndex(information->sampleCount - 1);
}

std::int64_t LogChannel::timeAtIndex(std::int64_t index)
{
    const auto information = info();
    if (information->isConstant() || index < 0)
        return 0;
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0)
        return timeOfSample(index, interval);
    SampleBlock block;
    block.startIndex = index;
    block.elementCount = 1;
    block.values.resize(1);
    block.times.resize(1);
    std::int64_t next = index;
    return readSamples(block, next) > 0 ? block.times[0] : 0;
}

std::int64_t LogChannel::indexAtTime(std::int64_t time)
{
    const auto information = info();
    const std::int64_t count = information->sampleCount;
    if (count <= 0)
        return -1;
    if (information->isConstant())
        return 0;
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0)
        return std::clamp<std::int64_t>(time / interval, 0, count - 1);
    // The last sample whose time is not after the time.
    std::int64_t low = 0;
    std::int64_t high = count - 1;
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (timeAtIndex(middle) <= time)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

NullChannel::NullChannel(std::shared_ptr<LogChannelInfo> info)
    : LogChannel(std::move(info)), m_interval(0), m_count(0)
{
    const auto information = LogChannel::info();
    const RateSpec rate = information->rateSpec();
    if (rate.kind == RateSpec::Variable)
        throw kelm::Exception(L"NullChannel: Cannot be a variable rate channel.");
    m_interval = rate.toNanoseconds();
    m_count = information->sampleCount;
}

std::int64_t NullChannel::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    std::fill(block.values.begin(), block.values.end(), Sample{});
    std::fill(block.times.begin(), block.times.end(), 0);
    const std::int64_t first = block.startIndex;
    nextIndex = first;
    if (first < 0)
        return 0;
    const std::uint64_t room = std::min<std::uint64_t>(block.elementCount, block.values.size());
    std::int64_t written = 0;
    for (std::int64_t i = first; static_cast<std::uint64_t>(written) < room && i < m_count; ++i, ++written)
        if (block.timesInUse() && static_cast<std::size_t>(written) < block.times.size())
            block.times[static_cast<std::size_t>(written)] = timeOfSample(i, m_interval);
    nextIndex = first + written;
    return written;
}

std::int64_t NullChannel::duration()
{
    return timeOfSample(m_count, m_interval);
}

} // namespace vlx
