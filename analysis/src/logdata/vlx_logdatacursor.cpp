#include "logdata/vlx_logdatacursor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vlx {

namespace {

constexpr std::uint64_t QuietNaN = 0x7FF8000000000000ull;
// Samples taken in place are viewed this many at least: a wider view costs nothing.
constexpr std::int64_t InPlaceBlock = 65536;

Sample noSample()
{
    return Sample::make(Sample::Real64, QuietNaN);
}

std::int64_t offsetIndex(std::int64_t first, std::size_t offset) noexcept
{
    std::int64_t index = 0;
    if (__builtin_add_overflow(first, static_cast<std::int64_t>(offset), &index))
        return std::numeric_limits<std::int64_t>::max();
    return index;
}

// How many of count indexes from first lie below 0.
std::size_t belowZero(std::int64_t first, std::size_t count) noexcept
{
    if (first >= 0)
        return 0;
    const std::uint64_t below = static_cast<std::uint64_t>(-(first + 1)) + 1;
    return below >= count ? count : static_cast<std::size_t>(below);
}

// Sample::toDouble, here where the block reads convert whole runs.
double valueOf(const Sample& sample) noexcept
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, sample.value, sizeof raw);
    if (sample.type == Sample::Real64)
        return std::bit_cast<double>(raw);
    if (sample.type == Sample::Real32)
        return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    if ((sample.type & Sample::Signed) != 0)
        return static_cast<double>(static_cast<std::int64_t>(raw));
    return static_cast<double>(raw);
}

// vlx::timeOfSample for the times of a whole block.
std::int64_t timeOf(std::int64_t index, std::int64_t interval) noexcept
{
    std::int64_t out = 0;
    if (__builtin_mul_overflow(index, interval, &out))
        return (index < 0) == (interval < 0) ? std::numeric_limits<std::int64_t>::max()
                                              : std::numeric_limits<std::int64_t>::min();
    return out;
}

} // namespace

ChannelSampleCursor::ChannelSampleCursor(kelm::RCPtr<LogChannel> channel, std::int64_t blockSize)
    : m_channel(std::move(channel)), m_blockSize(std::max<std::int64_t>(blockSize, 1))
{
    attach();
}

void ChannelSampleCursor::setSource(kelm::RCPtr<LogChannel> channel)
{
    if (channel.get() == m_channel.get())
        return;
    m_channel = std::move(channel);
    reset();
    attach();
}

void ChannelSampleCursor::attach()
{
    m_info = m_channel ? m_channel->info() : nullptr;
    if (!m_info) {
        m_count = 0;
        m_rate = {RateSpec::Undefined, 1, 1};
        m_interval = 0;
        m_constant = false;
        m_scale = 1.0;
        m_offset = 0.0;
        return;
    }
    m_count = m_info->sampleCount;
    m_constant = m_info->isConstant();
    // The channel's own rate even when it is constant: an undefined rate has no sample rate
    // whatever the count.
    m_rate = m_info->rateSpec();
    m_interval = m_rate.toNanoseconds();
    m_scale = m_info->scale;
    m_offset = m_info->offset;
}

void ChannelSampleCursor::reset() noexcept
{
    m_block.clear();
    m_samples = {};
    m_position = 0;
}

void ChannelSampleCursor::refreshInfo()
{
    reset();
    attach();
}

void ChannelSampleCursor::loadBlock(std::int64_t start)
{
    m_position = 0;
    m_samples = {};
    if (!m_channel) {
        m_block.startIndex = -1;
        m_block.values.clear();
        m_block.times.clear();
        return;
    }
    const std::int64_t wanted = m_constant ? 1 : m_blockSize;
    // Samples whose times are computed are viewed where the channel keeps them in memory.
    if (computesTimes()) {
        const std::span<const Sample> kept =
            m_channel->samplesInPlace(start, m_constant ? 1 : std::max(wanted, InPlaceBlock));
        if (!kept.empty()) {
            m_block.startIndex = start;
            m_block.values.clear();
            m_block.times.clear();
            m_samples = kept;
            return;
        }
    }
    m_block.startIndex = start;
    m_block.elementCount = static_cast<std::uint64_t>(wanted);
    // The channel writes what it delivers; the rest is cut off below.
    m_block.values.resize(static_cast<std::size_t>(wanted));
    m_block.times.assign(computesTimes() ? 0 : static_cast<std::size_t>(wanted), 0);
    std::int64_t next = start;
    const std::int64_t delivered = std::clamp<std::int64_t>(m_channel->readSamples(m_block, next), 0, wanted);
    m_block.values.resize(static_cast<std::size_t>(delivered));
    if (m_block.timesInUse())
        m_block.times.resize(static_cast<std::size_t>(delivered));
    if (delivered == 0)
        m_block.startIndex = -1;
    m_samples = m_block.values;
}

bool ChannelSampleCursor::seek(std::int64_t index)
{
    if (index < 0) {
        m_block.startIndex = -1;
        m_position = 0;
        return false;
    }
    const std::int64_t target = m_constant ? 0 : index;
    if (hasBlock() && target >= m_block.startIndex &&
        target - m_block.startIndex < static_cast<std::int64_t>(m_samples.size())) {
        m_position = target - m_block.startIndex;
        return true;
    }
    loadBlock(target);
    return hasBlock();
}

bool ChannelSampleCursor::advance(std::int64_t count)
{
    const std::int64_t here = position();
    if (here < 0)
        return false;
    if (count == 0)
        return true;
    std::int64_t target = 0;
    if (__builtin_add_overflow(here, count, &target))
        return seek(-1);
    return seek(target);
}

std::int64_t ChannelSampleCursor::position() const noexcept
{
    if (!hasBlock())
        return -1;
    return m_block.startIndex + m_position;
}

std::int64_t ChannelSampleCursor::currentTime() const
{
    if (!hasBlock() || m_constant)
        return 0;
    if (computesTimes())
        return timeOfSample(m_block.startIndex + m_position, m_interval);
    return m_block.times[static_cast<std::size_t>(m_position)];
}

std::int64_t ChannelSampleCursor::timeAt(std::int64_t index) const
{
    if (!m_channel || m_constant || index < 0)
        return 0;
    if (computesTimes())
        return timeOfSample(index, m_interval);
    if (hasBlock() && m_block.timesInUse() && index >= m_block.startIndex &&
        index - m_block.startIndex < static_cast<std::int64_t>(m_block.times.size()))
        return m_block.times[static_cast<std::size_t>(index - m_block.startIndex)];
    return m_channel->timeAtIndex(index);
}

std::int64_t ChannelSampleCursor::indexAt(std::int64_t time) const
{
    if (!m_channel)
        return -1;
    if (m_constant)
        return 0;
    if (computesTimes())
        return std::max<std::int64_t>(0, time / m_interval);
    return m_channel->indexAtTime(time);
}

bool ChannelSampleCursor::load(std::int64_t time)
{
    return seek(indexAt(time));
}

Sample ChannelSampleCursor::readBlock(std::int64_t time)
{
    if (!load(time))
        return noSample();
    const Sample earlier = currentSample();
    const std::int64_t t0 = currentTime();
    if (interpolation() == 0 || m_constant || time <= t0)
        return earlier;
    const std::int64_t here = position();
    // The first later sample; samples at the same time as the earlier one are passed over.
    std::int64_t next = here + 1;
    while (seek(next) && currentTime() <= t0)
        ++next;
    Sample value = earlier;
    if (position() >= 0) {
        const std::int64_t t1 = currentTime();
        const double e = earlier.toDouble();
        const double h = static_cast<double>(time - t0) / static_cast<double>(t1 - t0);
        value = Sample::real(time >= t1 ? currentValue() : e + (currentValue() - e) * h);
    }
    seek(here);
    return value;
}

std::span<const Sample> ChannelSampleCursor::samplesFrom(std::int64_t start, std::size_t wanted)
{
    if (hasBlock() && start >= m_block.startIndex &&
        start - m_block.startIndex < static_cast<std::int64_t>(m_samples.size())) {
        const auto offset = static_cast<std::size_t>(start - m_block.startIndex);
        return m_samples.subspan(offset, std::min(wanted, m_samples.size() - offset));
    }
    if (const std::span<const Sample> kept = m_channel->samplesInPlace(start, static_cast<std::int64_t>(wanted));
        !kept.empty())
        return kept.first(std::min(wanted, kept.size()));
    m_span.startIndex = start;
    m_span.elementCount = static_cast<std::uint64_t>(wanted);
    m_span.values.resize(wanted);
    m_span.times.clear();
    std::int64_t next = start;
    const std::int64_t delivered =
        std::clamp<std::int64_t>(m_channel->readSamples(m_span, next), 0, static_cast<std::int64_t>(wanted));
    return {m_span.values.data(), static_cast<std::size_t>(delivered)};
}

template <class Take>
std::size_t ChannelSampleCursor::forEachRun(std::int64_t first, std::size_t count, Take take)
{
    std::size_t done = belowZero(first, count);
    if (!m_channel)
        return done;
    if (m_constant) {
        const std::span<const Sample> only = samplesFrom(0, 1);
        if (only.empty())
            return done;
        for (; done < count; ++done)
            take(done, only);
        return done;
    }
    while (done < count) {
        const std::span<const Sample> run = samplesFrom(offsetIndex(first, done), count - done);
        if (run.empty())
            break;
        take(done, run);
        done += run.size();
    }
    return done;
}

void ChannelSampleCursor::readValues(std::int64_t first, std::span<double> out)
{
    const double none = std::bit_cast<double>(QuietNaN);
    const std::size_t begin = belowZero(first, out.size());
    std::fill_n(out.begin(), begin, none);
    const bool scaled = !(m_scale == 1.0 && m_offset == 0.0);
    const double scale = m_scale;
    const double offset = m_offset;
    const std::size_t end = forEachRun(first, out.size(), [&](std::size_t at, std::span<const Sample> run) {
        double* to = out.data() + at;
        samplesToDoubles(run.data(), run.size(), to);
        if (scaled)
            for (std::size_t i = 0; i < run.size(); ++i)
                to[i] = scale * to[i] + offset;
    });
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(end), out.end(), none);
}

void ChannelSampleCursor::readEntries(std::int64_t first, std::span<Sample> out)
{
    const Sample none = noSample();
    const std::size_t begin = belowZero(first, out.size());
    std::fill_n(out.begin(), begin, none);
    const std::size_t end = forEachRun(first, out.size(), [&](std::size_t at, std::span<const Sample> run) {
        std::copy(run.begin(), run.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    });
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(end), out.end(), none);
}

void ChannelSampleCursor::readValuesAt(std::span<const std::int64_t> times, std::span<double> out)
{
    for (std::size_t i = 0; i < times.size() && i < out.size(); ++i)
        out[i] = valueOf(readBlock(times[i]));
}

void ChannelSampleCursor::readEntriesAt(std::span<const std::int64_t> times, std::span<Sample> out)
{
    for (std::size_t i = 0; i < times.size() && i < out.size(); ++i) {
        load(times[i]);
        out[i] = currentEntry();
    }
}

void ChannelSampleCursor::timesAt(std::int64_t first, std::span<std::int64_t> out) const
{
    if (!m_channel || m_constant) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    const std::size_t begin = belowZero(first, out.size());
    std::fill_n(out.begin(), begin, 0);
    if (computesTimes()) {
        const std::int64_t last = offsetIndex(first, out.size());
        if (m_interval > 0 && last < std::numeric_limits<std::int64_t>::max() / m_interval) {
            // No product can overflow: a plain loop.
            for (std::size_t i = begin; i < out.size(); ++i)
                out[i] = (first + static_cast<std::int64_t>(i)) * m_interval;
            return;
        }
        for (std::size_t i = begin; i < out.size(); ++i)
            out[i] = timeOf(offsetIndex(first, i), m_interval);
        return;
    }
    for (std::size_t i = begin; i < out.size(); ++i)
        out[i] = timeAt(offsetIndex(first, i));
}

std::span<const Sample> ChannelSampleCursor::loadedSamples(std::int64_t first, std::size_t count) const noexcept
{
    if (!hasBlock() || m_constant || first < m_block.startIndex)
        return {};
    const std::uint64_t offset = static_cast<std::uint64_t>(first - m_block.startIndex);
    if (offset > m_samples.size() || count > m_samples.size() - offset)
        return {};
    return m_samples.subspan(static_cast<std::size_t>(offset), count);
}

Sample ChannelSampleCursor::currentEntry() const
{
    if (!hasBlock())
        return noSample();
    return m_samples[static_cast<std::size_t>(m_position)];
}

Sample ChannelSampleCursor::currentSample() const
{
    const Sample sample = currentEntry();
    if (!hasBlock() || (m_scale == 1.0 && m_offset == 0.0))
        return sample;
    return Sample::real(m_scale * sample.toDouble() + m_offset);
}

std::int64_t ChannelSampleCursor::timeAtValue(double value)
{
    if (m_count <= 0 || !seek(0))
        return 0;
    // The first sample that reaches the value.
    std::int64_t low = 0;
    std::int64_t high = m_count;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (seek(middle) && currentValue() >= value)
            high = middle;
        else
            low = middle + 1;
    }
    if (low >= m_count)
        return timeAt(m_count - 1);
    if (low == 0)
        return timeAt(0);
    seek(low - 1);
    const double v0 = currentValue();
    const std::int64_t t0 = currentTime();
    seek(low);
    const double v1 = currentValue();
    const std::int64_t t1 = currentTime();
    if (!(v1 > v0))
        return t1;
    const double t = static_cast<double>(t0) + (value - v0) / (v1 - v0) * static_cast<double>(t1 - t0);
    return static_cast<std::int64_t>(std::llround(t));
}

std::int32_t ChannelSampleCursor::sampleType() const noexcept
{
    return m_info ? m_info->rawType : 0;
}

double ChannelSampleCursor::sampleRate() const noexcept
{
    if (m_rate.kind == RateSpec::Undefined)
        return -1.0;
    if (m_constant)
        return 0.0;
    if (m_interval != 0)
        return 1e9 / static_cast<double>(m_interval);
    return m_rate.kind == RateSpec::Off ? 0.0 : -1.0;
}

std::int32_t ChannelSampleCursor::interpolation() const noexcept
{
    if (m_interpolation != ChannelInterpolation)
        return m_interpolation;
    return m_info ? m_info->interpolation : 0;
}

void CursorPair::setSource(const kelm::RCPtr<LogChannel>& channel)
{
    m_value.setSource(channel);
    m_time.setSource(channel);
    m_value.setInterpolation(1);
}

double CursorPair::valueAt(std::int64_t time)
{
    if (!channel())
        return 0.0;
    if (!m_value.load(time)) {
        if (m_value.sampleCount() > 0 && m_value.seek(m_value.sampleCount() - 1))
            return m_value.currentValue();
        return defaultValue;
    }
    return m_value.readBlock(time).toDouble();
}

std::int64_t CursorPair::timeAt(double value)
{
    if (!channel())
        return 0;
    return m_time.timeAtValue(value);
}

} // namespace vlx
