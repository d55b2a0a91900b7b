/*
 * Walks one channel's samples by index or by time, and looks up times and values along a distance
 * channel with two such cursors. The channel's information is taken once into a cached shape
 * (count, rate, scale, decode plan) and taken again when the channel's revision moves on. Seeks
 * then load blocks, either decoded into the cursor's own memory or viewed where the channel keeps
 * its samples, and single reads scale the sample at the current position. Block reads go past the
 * position and leave it alone, while interpolation moves it.
 */
#include "logdata/vlx_logdatacursor.h"

#include "logdata/vlx_rational.h"

#include "units/kelm_units.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace vlx {

namespace {

constexpr std::uint64_t QuietNaN = 0x7FF8000000000000ull;
// Samples taken in place are viewed this many at least: a wider view costs nothing.
constexpr std::int64_t InPlaceBlock = 65536;

// later - earlier as an unsigned count: exact for every pair of times with later >= earlier.
std::uint64_t span(std::int64_t later, std::int64_t earlier) noexcept
{
    // Unsigned subtraction wraps modulo 2^64, so the largest signed time minus the smallest gives
    // 2^64 - 1, where a signed subtraction would overflow.
    return static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier);
}

Sample noSample()
{
    return Sample::make(Sample::Real64, QuietNaN);
}

// The value of the sample a cursor shows at time 0 before a channel's first sample.
const Sample LeadingValue = Sample::make(Sample::Real64, QuietNaN);

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t out = 0;
    // A subtraction can only overflow upwards when b is negative and downwards when it is
    // positive, so the sign of b alone picks the limit.
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t out = 0;
    // Here the sign of b works the other way round from saturatingSub: adding a negative number
    // can only overflow downwards.
    if (__builtin_add_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return out;
}

std::int64_t offsetIndex(std::int64_t first, std::size_t offset) noexcept
{
    std::int64_t index = 0;
    // An index past the signed range becomes the largest index; a wrapped one would be negative
    // and would read as lying before the first sample.
    if (__builtin_add_overflow(first, static_cast<std::int64_t>(offset), &index))
        return std::numeric_limits<std::int64_t>::max();
    return index;
}

// How many of count indexes from first lie below 0.
std::size_t belowZero(std::int64_t first, std::size_t count) noexcept
{
    if (first >= 0)
        return 0;
    // The smallest signed value has no positive counterpart, so one is added before negating and
    // again afterwards as unsigned. For first = -3 this is -(-2) + 1 = 3, the indexes -3, -2 and
    // -1.
    const std::uint64_t below = static_cast<std::uint64_t>(-(first + 1)) + 1;
    return below >= count ? count : static_cast<std::size_t>(below);
}

// Sample::toDouble, here where the block reads convert whole runs.
double valueOf(const Sample& sample) noexcept
{
    std::uint64_t raw = 0;
    std::memcpy(&raw, sample.value, sizeof raw);
    // Both real types are settled before the sign bit is looked at, so that test only ever decides
    // between signed and unsigned integers.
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
    // Equal signs mean the true product is positive, so it stops at the largest time; otherwise it
    // stops at the smallest. A zero factor cannot overflow and never reaches the choice.
    if (__builtin_mul_overflow(index, interval, &out))
        return (index < 0) == (interval < 0) ? std::numeric_limits<std::int64_t>::max()
                                              : std::numeric_limits<std::int64_t>::min();
    return out;
}

} // namespace

// A block size below 1 becomes 1, since a block of no samples could never hold the index a seek
// asks for. The shape is attached here, but no sample is read until the first seek or block read.
ChannelSampleCursor::ChannelSampleCursor(kelm::RCPtr<LogChannel> channel, std::int64_t blockSize)
    : m_channel(std::move(channel)), m_blockSize(std::max<std::int64_t>(blockSize, 1))
{
    attach();
}

// Setting the channel already in use keeps the position and the loaded blocks. For another channel
// both blocks are dropped first, as they hold the old channel's samples.
void ChannelSampleCursor::setSource(kelm::RCPtr<LogChannel> channel)
{
    if (channel.get() == m_channel.get())
        return;
    m_channel = std::move(channel);
    reset();
    attach();
}

// Fills the cached shape from the channel: revision, information, count, rate, interval, scale and
// decode plan. It runs on construction, on a new channel and whenever refresh finds other
// information, and it reads no samples.
void ChannelSampleCursor::attach()
{
    // A maths channel learns its rate and count from its compile: the information is taken
    // after it, or the cursor would keep the shape from before (one sample, a constant).
    if (m_channel && m_channel->isStale())
        (void)m_channel->compile();
    // refresh compares this number with the channel's current one to notice that the information
    // was replaced.
    m_revision = m_channel ? m_channel->infoRevision() : 0;
    m_info = m_channel ? m_channel->info() : nullptr;
    // buildDecodePlan adds its steps to whatever settings it is given, so each attach begins from
    // empty ones.
    m_format = BitFieldExtractor{};
    m_leading = false;
    m_firstTime = 0;
    // Without information the cursor gets the shape of an empty channel with scale 1 and offset 0,
    // so later reads need no special case for the scaling.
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
    m_info->buildDecodePlan(m_format);
    if (m_count <= 0)
        return;
    m_firstTime = m_channel->timeAtIndex(0);
    // A channel whose times are read, or a constant one, whose first sample lies after time 0
    // shows a sample at time 0 before it. Fixed-rate times count from the first time instead.
    if (m_firstTime > 0 && (m_constant || !isFixedRate())) {
        // The extra sample takes index 0 and moves the channel's own samples up by one. A constant
        // of one sample first valid at 5 s becomes two samples, a NaN at 0 s and the value at 5 s;
        // it therefore stops being constant and takes a variable rate, so that its times are read
        // and not computed.
        m_leading = true;
        ++m_count;
        if (m_constant) {
            m_constant = false;
            m_rate = {RateSpec::Variable, 1, 1};
            m_interval = 0;
        }
    }
}

// Called at the start of the seeks, so a channel whose information was replaced is attached again
// before any index is used. Blocks decoded with the old information are dropped on the way. While
// there is no information, each call tries again.
void ChannelSampleCursor::refresh()
{
    if (m_channel && (m_channel->infoRevision() != m_revision || !m_info))
        refreshInfo();
}

// Drops both blocks and their views but keeps the channel and its shape, so the next seek loads
// afresh.
void ChannelSampleCursor::reset() noexcept
{
    m_block.clear();
    m_samples = {};
    m_previous.clear();
    m_previousSamples = {};
    m_position = 0;
}

void ChannelSampleCursor::refreshInfo()
{
    reset();
    attach();
}

// Reads up to wanted samples into the block and decodes them, returning how many arrived. Here
// first is the channel's own index, without the shift for a leading sample, and the channel must
// be set. Sizing the areas comes before the read, cutting to the delivered count comes after it,
// and decoding comes last.
std::int64_t ChannelSampleCursor::readChannel(SampleBlock& block, std::int64_t first, std::int64_t wanted,
                                              bool withTimes)
{
    block.startIndex = first;
    block.elementCount = static_cast<std::uint64_t>(wanted);
    // The channel writes what it delivers; the rest is cut off below.
    block.values.resize(static_cast<std::size_t>(wanted));
    block.times.assign(withTimes ? static_cast<std::size_t>(wanted) : 0, 0);
    // Channels whose samples are still raw read raw cells, which the information decodes. An
    // element wider than any layout (a size read from a file) has none: its raw area would
    // cost a block of such elements for nothing a decoder could read.
    const bool rawCells = m_info && m_info->hasFlag(LogChannelInfo::RawSamples) && m_format.storageCode != 0 &&
                          m_format.storageCode != LogChannelInfo::RawReal64 && m_format.rawByteSize > 0 &&
                          SampleBlock::holdsElementSize(static_cast<std::uint64_t>(m_format.rawByteSize));
    block.format = m_format;
    block.elementSize = rawCells ? static_cast<std::uint64_t>(m_format.rawByteSize) : 0;
    block.rawBitCount = m_format.bitCount > 0 ? static_cast<std::uint64_t>(m_format.bitCount) : 0;
    // The raw area is sized in bytes: 1000 samples of 2-byte elements take 2000. It stays empty
    // when the channel delivers finished values.
    block.raw.assign(rawCells ? static_cast<std::size_t>(wanted) * block.elementSize : 0, 0);
    std::int64_t next = first;
    // The clamp keeps the later resizes within what was asked for: a negative count becomes 0, and
    // a count above wanted cannot grow the block beyond the samples written.
    const std::int64_t delivered = std::clamp<std::int64_t>(m_channel->readSamples(block, next), 0, wanted);
    block.values.resize(static_cast<std::size_t>(delivered));
    if (block.timesInUse())
        block.times.resize(static_cast<std::size_t>(delivered));
    // Raw cells go through the whole decoding along the source chain. Values the channel already
    // delivered as samples only pass through this information's own sensor, when it has one.
    if (m_info && delivered > 0) {
        if (block.hasRawCells())
            m_info->decodeSamples(block);
        else if (const kelm::RCPtr<LogSensorInfo> sensor = m_info->sensorInfo())
            sensor->redecodeSamples(block);
    }
    return delivered;
}

// Makes the block that begins at start the current one, with the position on its first sample. The
// index is the cursor's own, with a leading sample counted. When nothing can be loaded the start
// index becomes -1, which marks the cursor as having no block.
void ChannelSampleCursor::loadBlock(std::int64_t start)
{
    // The block loaded so far is kept as the previous one; the older one's areas are reused.
    if (hasBlock()) {
        // Block and view are swapped together, because a view may point into the values of the
        // block it belongs to.
        std::swap(m_block, m_previous);
        std::swap(m_samples, m_previousSamples);
    }
    m_position = 0;
    m_samples = {};
    if (!m_channel) {
        m_block.startIndex = -1;
        m_block.values.clear();
        m_block.times.clear();
        return;
    }
    // The leading sample makes a block of its own that never asks the channel. The channel's first
    // sample then starts the next block, at cursor index 1.
    if (m_leading && start == 0) {
        m_block.startIndex = 0;
        m_block.elementCount = 1;
        m_block.elementSize = 0;
        m_block.values.assign(1, LeadingValue);
        m_block.times.assign(1, 0);
        m_block.raw.clear();
        m_samples = m_block.values;
        return;
    }
    const std::int64_t wanted = m_constant ? 1 : m_blockSize;
    // Samples whose times are computed are viewed where the channel keeps them in memory.
    if (computesTimes()) {
        const std::span<const Sample> kept =
            m_channel->samplesInPlace(start, m_constant ? 1 : std::max(wanted, InPlaceBlock));
        if (!kept.empty()) {
            // Only the start index is kept in the block; the samples stay the channel's and the
            // cursor holds just a view of them. With the times empty too, every time in such a
            // block is computed.
            m_block.startIndex = start;
            m_block.values.clear();
            m_block.times.clear();
            m_samples = kept;
            return;
        }
    }
    // Behind a leading sample the channel's own indexes are one lower.
    const std::int64_t delivered = readChannel(m_block, channelIndex(start), wanted, !computesTimes());
    // readChannel stored the channel's index here, so the cursor's own replaces it. With a leading
    // sample, start 1 reads channel index 0, and the block must still be labelled 1 for later
    // seeks to find it.
    m_block.startIndex = start;
    if (delivered == 0)
        m_block.startIndex = -1;
    m_samples = m_block.values;
}

// Puts the cursor on an index and returns whether a sample is there. It tries the current block,
// then the previous one, then a whole block backwards, and only then loads from the index itself.
// A failed seek leaves the cursor without a position, so callers that need the old one note it
// beforehand.
bool ChannelSampleCursor::seek(std::int64_t index)
{
    if (index < 0) {
        m_block.startIndex = -1;
        m_position = 0;
        return false;
    }
    // The refresh comes before the target is worked out, since it can change whether the channel
    // is constant.
    refresh();
    // A constant channel has its one sample at every index, so any index from 0 up succeeds.
    const std::int64_t target = m_constant ? 0 : index;
    const auto holds = [target](const SampleBlock& block, std::span<const Sample> samples) {
        return block.startIndex >= 0 && target >= block.startIndex &&
               target - block.startIndex < static_cast<std::int64_t>(samples.size());
    };
    if (hasBlock() && holds(m_block, m_samples)) {
        m_position = target - m_block.startIndex;
        return true;
    }
    // Swapping the two blocks makes stepping to and fro across a block boundary, as interpolation
    // does, cost no new read.
    if (!m_previousSamples.empty() && holds(m_previous, m_previousSamples)) {
        std::swap(m_block, m_previous);
        std::swap(m_samples, m_previousSamples);
        m_position = target - m_block.startIndex;
        return true;
    }
    // A step back of less than a block loads the whole block before the current one, which
    // becomes the previous block.
    const std::int64_t start = hasBlock() ? m_block.startIndex : -1;
    const std::int64_t step = m_constant ? 1 : m_blockSize;
    // With blocks of 100 and the current one starting at 500, index 450 loads 400 to 499 and lands
    // at position 50. Walking backwards then reads once per block and not once per sample.
    if (start >= 0 && target < start && target >= start - step) {
        const std::int64_t back = std::max<std::int64_t>(start - step, 0);
        loadBlock(back);
        if (!hasBlock())
            return false;
        // The block loaded backwards can be shorter than a full one. With a leading sample, a step
        // back to start 0 yields only that one sample, so a target of 10 is not in it and is
        // loaded directly.
        if (target - back >= static_cast<std::int64_t>(m_samples.size())) {
            loadBlock(target);
            return hasBlock();
        }
        m_position = target - back;
        return true;
    }
    loadBlock(target);
    return hasBlock();
}

// Moves by count samples in either direction. Without a position it fails; a target beyond the
// index range goes through seek(-1), which drops the position just as running off the end does.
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

// For a fixed rate this is index times interval, counted from the first sample, while times read
// from the channel are absolute. A caller that compares with absolute times uses sampleTime.
std::int64_t ChannelSampleCursor::currentTime() const
{
    if (!hasBlock() || m_constant)
        return 0;
    if (computesTimes())
        return timeOfSample(m_block.startIndex + m_position, m_interval);
    return m_block.times[static_cast<std::size_t>(m_position)];
}

std::int64_t ChannelSampleCursor::sampleTime() const
{
    // currentTime leaves a fixed rate's first time out; values between samples need it.
    if (hasBlock() && !m_constant && computesTimes())
        return saturatingAdd(currentTime(), m_firstTime);
    return currentTime();
}

// Absolute time of any index without moving the cursor. At an interval of 10 ms and a first time
// of 5 ms, index 3 gives 35 ms. Times that are read come from the loaded block when it covers the
// index, else from the channel.
std::int64_t ChannelSampleCursor::timeAt(std::int64_t index) const
{
    if (!m_channel || m_constant || index < 0)
        return 0;
    if (computesTimes())
        return saturatingAdd(timeOfSample(index, m_interval), m_firstTime);
    if (m_leading && index == 0)
        return 0;
    if (hasBlock() && m_block.timesInUse() && index >= m_block.startIndex &&
        index - m_block.startIndex < static_cast<std::int64_t>(m_block.times.size()))
        return m_block.times[static_cast<std::size_t>(index - m_block.startIndex)];
    return m_channel->timeAtIndex(channelIndex(index));
}

// The reverse of timeAt: with 10 ms samples from 5 ms on, 37 ms gives (37 - 5) / 10 = 3. Times
// before the first sample give 0 at a fixed rate, and no rate limits the result to the last sample
// here; a seek to an index past it fails instead.
std::int64_t ChannelSampleCursor::indexAt(std::int64_t time) const
{
    if (!m_channel)
        return -1;
    if (m_constant)
        return 0;
    if (computesTimes())
        return std::max<std::int64_t>(0, saturatingSub(time, m_firstTime) / m_interval);
    if (!m_leading)
        return m_channel->indexAtTime(time);
    if (time < m_firstTime)
        return 0;
    const std::int64_t index = m_channel->indexAtTime(time);
    // A negative answer from the channel means no sample and must stay negative; adding one for
    // the leading sample would turn -1 into the valid index 0.
    return index < 0 ? index : index + 1;
}

bool ChannelSampleCursor::load(std::int64_t time)
{
    return seek(indexAt(time));
}

Sample ChannelSampleCursor::readBlock(std::int64_t time)
{
    // The maths reads by index: the sample at or before the time, sample 0 before the first,
    // a quiet NaN past the last.
    if (!load(time))
        return noSample();
    const std::int64_t here = position();
    if (interpolation() == 0 || m_constant || time <= sampleTime())
        return currentSample();
    // Every other kind as linear, in reals.
    const Sample value = interpolateFrom(time, 1, true);
    // Interpolation leaves the cursor on a neighbouring sample, so it is put back on the sample at
    // or before the time.
    seek(here);
    return value;
}

// Returns samples beginning exactly at start, possibly fewer than wanted; an empty span means
// there are none. The loaded block is used first, then the channel's memory, then a read into
// m_span, whose result lasts until the next such read. The position does not change.
std::span<const Sample> ChannelSampleCursor::samplesFrom(std::int64_t start, std::size_t wanted)
{
    if (hasBlock() && start >= m_block.startIndex &&
        start - m_block.startIndex < static_cast<std::int64_t>(m_samples.size())) {
        const auto offset = static_cast<std::size_t>(start - m_block.startIndex);
        return m_samples.subspan(offset, std::min(wanted, m_samples.size() - offset));
    }
    if (m_leading && start == 0)
        return {&LeadingValue, 1};
    start = channelIndex(start);
    if (const std::span<const Sample> kept = m_channel->samplesInPlace(start, static_cast<std::int64_t>(wanted));
        !kept.empty())
        return kept.first(std::min(wanted, kept.size()));
    // Decoded as a loaded block is, so that block reads and seeks see the same samples.
    const std::int64_t delivered = readChannel(m_span, start, static_cast<std::int64_t>(wanted), false);
    return {m_span.values.data(), static_cast<std::size_t>(delivered)};
}

// Hands the samples from first on to take, run by run, together with the output offset each run
// belongs to. The return value is the offset up to which the output is accounted for. Indexes
// below 0 are counted in it but never passed on, so the callers fill them: first = -2 starts at
// offset 2 with index 0.
template <class Take>
std::size_t ChannelSampleCursor::forEachRun(std::int64_t first, std::size_t count, Take take)
{
    std::size_t done = belowZero(first, count);
    if (!m_channel)
        return done;
    // Every offset gets the same one-sample run, so a constant fills the whole output whatever its
    // sample count.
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

// Fills out with scaled values and puts a quiet NaN wherever the channel has no sample. Reading 10
// values from index -2 of a channel with 5 samples gives 2 NaN, 5 values and 3 NaN.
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

// The counterpart of readValues for unscaled samples: each keeps its own type, and the cursor's
// scale and offset are not applied.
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

// Each time is looked up with readBlock, so the cursor moves. Times in rising order mostly stay
// within the loaded blocks, while scattered ones cause a load for each jump.
void ChannelSampleCursor::readValuesAt(std::span<const std::int64_t> times, std::span<double> out)
{
    for (std::size_t i = 0; i < times.size() && i < out.size(); ++i)
        out[i] = valueOf(readBlock(times[i]));
}

// Takes the sample at or before each time without interpolation or scaling. When load fails there
// is no block, and currentEntry then supplies the quiet NaN.
void ChannelSampleCursor::readEntriesAt(std::span<const std::int64_t> times, std::span<Sample> out)
{
    for (std::size_t i = 0; i < times.size() && i < out.size(); ++i) {
        load(times[i]);
        out[i] = currentEntry();
    }
}

// Gives the same times as calling timeAt for each index, with 0 for the indexes below 0 and for a
// constant channel.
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
        // The end index is checked once so that the loop needs no overflow test per product. At an
        // interval of 1 ms (1,000,000 ns) this holds up to roughly 9.2 × 10^12 samples. Adding the
        // first time can still overflow, hence the saturating sum.
        if (m_interval > 0 && last < std::numeric_limits<std::int64_t>::max() / m_interval) {
            // No product can overflow: a plain loop.
            for (std::size_t i = begin; i < out.size(); ++i)
                out[i] = saturatingAdd((first + static_cast<std::int64_t>(i)) * m_interval, m_firstTime);
            return;
        }
        for (std::size_t i = begin; i < out.size(); ++i)
            out[i] = saturatingAdd(timeOf(offsetIndex(first, i), m_interval), m_firstTime);
        return;
    }
    for (std::size_t i = begin; i < out.size(); ++i)
        out[i] = timeAt(offsetIndex(first, i));
}

// All or nothing: the view is returned only when the current block holds the entire range, and
// nothing is ever loaded. A constant is refused because its block has one sample standing for
// every index.
std::span<const Sample> ChannelSampleCursor::loadedSamples(std::int64_t first, std::size_t count) const noexcept
{
    if (!hasBlock() || m_constant || first < m_block.startIndex)
        return {};
    const std::uint64_t offset = static_cast<std::uint64_t>(first - m_block.startIndex);
    // The offset is checked first, so the subtraction after it cannot wrap below zero.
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

// With scale 1 and offset 0 the sample keeps its own type, so integers are not turned into reals;
// any other scaling returns a real.
Sample ChannelSampleCursor::currentSample() const
{
    const Sample sample = currentEntry();
    if (!hasBlock() || (m_scale == 1.0 && m_offset == 0.0))
        return sample;
    return Sample::real(m_scale * sample.toDouble() + m_offset);
}

// Binary search for the first sample whose scaled value reaches the value, then linear
// interpolation from the sample before it. It relies on values that do not fall along the channel.
// For 0, 10 and 20 at 0, 1 and 2 s, the value 15 gives 1.5 s. A value never reached gives the last
// time. The cursor is moved.
std::int64_t ChannelSampleCursor::timeAtValue(double value)
{
    if (m_count <= 0 || !seek(0))
        return 0;
    // The first sample that reaches the value.
    std::int64_t low = 0;
    // Read after the seek above, which may have attached new information with another count.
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
    const std::int64_t t0 = sampleTime();
    seek(low);
    const double v1 = currentValue();
    const std::int64_t t1 = sampleTime();
    // Written as a negation so that a NaN before the found sample, such as the leading one, also
    // ends here and does not reach the division.
    if (!(v1 > v0))
        return t1;
    // Differences of doubles: the times may lie more than 2^63 ns apart.
    const double t =
        static_cast<double>(t0) + (value - v0) / (v1 - v0) * (static_cast<double>(t1) - static_cast<double>(t0));
    return static_cast<std::int64_t>(std::llround(t));
}

std::int32_t ChannelSampleCursor::sampleType() const noexcept
{
    return m_info ? m_info->rawType : 0;
}

// Samples per second, with two special results: 0 for a constant or switched-off rate and -1 where
// no single rate exists. An interval of 10,000,000 ns gives 100. The undefined rate is tested
// first, so it stays -1 even for a constant.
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

// A setting on the cursor overrides the channel's own; ChannelInterpolation is the value that
// defers to the channel.
std::int32_t ChannelSampleCursor::interpolation() const noexcept
{
    if (m_interpolation != ChannelInterpolation)
        return m_interpolation;
    return m_info ? m_info->interpolation : 0;
}

// Goes to the sample at or before a time, but more strictly than load: a fixed-rate time before
// the first sample fails, and a constant succeeds only at time 0. Its block is loaded even then,
// so the value can still be taken.
bool ChannelSampleCursor::seekTime(std::int64_t time)
{
    refresh();
    if (!m_channel || !m_info)
        return false;
    if (m_constant) {
        if (!hasBlock())
            seek(0);
        return hasBlock() && time == 0;
    }
    if (!isFixedRate()) {
        if (hasBlock() && m_block.timesInUse() && !m_block.times.empty()) {
            const std::span<const std::int64_t> times(m_block.times.data(),
                                                      std::min(m_block.times.size(), m_samples.size()));
            if (time >= times.front() && time <= times.back()) {
                // For times 10, 20 and 30, a search for 25 finds 30 and steps back to 20, while 20
                // itself is found directly. Of several samples at the same time, an exact search
                // lands on the first one in the block.
                auto at = std::lower_bound(times.begin(), times.end(), time);
                if (*at > time && at != times.begin())
                    --at;
                m_position = at - times.begin();
                return true;
            }
        }
        return seek(indexAt(time));
    }
    if (m_interval <= 0)
        return false;
    // Times from the first sample's.
    const std::int64_t t = saturatingSub(time, m_firstTime);
    if (hasBlock() && computesTimes()) {
        const std::int64_t first = timeOfSample(m_block.startIndex, m_interval);
        const std::int64_t last =
            timeOfSample(m_block.startIndex + static_cast<std::int64_t>(m_samples.size()) - 1, m_interval);
        if (t >= first && t <= last) {
            m_position = std::clamp<std::int64_t>((t - first) / m_interval, 0,
                                                  static_cast<std::int64_t>(m_samples.size()) - 1);
            return true;
        }
    }
    // Integer division rounds towards zero, so without this test a time slightly before the first
    // sample would be taken for sample 0: -3 / 10 is 0.
    if (t < 0) {
        reset();
        return false;
    }
    return seek(t / m_interval);
}

// Continues right behind the samples actually held, which may be more or fewer than the block
// size. At the end of the channel it returns false and the cursor has no position.
bool ChannelSampleCursor::nextBlock()
{
    if (!hasBlock())
        return false;
    const std::int64_t next = m_block.startIndex + static_cast<std::int64_t>(m_samples.size());
    loadBlock(next);
    return hasBlock();
}

void ChannelSampleCursor::rewind()
{
    if (!seek(0))
        m_position = 0;
}

bool ChannelSampleCursor::seekLast()
{
    // The count used below has to be that of the current information, so the refresh comes first.
    refresh();
    if (m_count <= 0)
        return false;
    return seek(m_count - 1);
}

namespace {

// ((numEnd - numStart) / 1e9) / ((denEnd - denStart) / 1e9) over nanosecond counts, exactly,
// then as a double. Spans beyond the signed range (times more than 2^63 ns apart) are divided
// as doubles; a span that is not positive is refused as gcd refuses it.
double exactRatio(std::int64_t numEnd, std::int64_t numStart, std::int64_t denEnd, std::int64_t denStart)
{
    constexpr std::int64_t PerSecond = 1'000'000'000;
    constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t numSpan = numEnd > numStart ? span(numEnd, numStart) : 0;
    const std::uint64_t denSpan = denEnd > denStart ? span(denEnd, denStart) : 0;
    if (numSpan > Largest || denSpan > Largest) {
        if (numSpan != 0 && denSpan != 0)
            return static_cast<double>(numSpan) / static_cast<double>(denSpan);
    }
    // A span above the limit gets here only when the other one is 0; the clamp keeps the cast in
    // range and leaves the zero for gcd to deal with.
    const auto numerator = static_cast<std::int64_t>(std::min(numSpan, Largest));
    const auto denominator = static_cast<std::int64_t>(std::min(denSpan, Largest));
    // Each span is first reduced against one second. For 0.5 s over 1 s, the numerator 500,000,000
    // becomes 1 / 2 and the denominator 1 / 1, and the result is 0.5.
    const std::int64_t top = gcd(numerator, PerSecond);
    const std::int64_t bottom = gcd(denominator, PerSecond);
    const std::int64_t a = numerator / top;
    const std::int64_t b = PerSecond / top;
    const std::int64_t c = denominator / bottom;
    const std::int64_t d = PerSecond / bottom;
    // (a / b) / (c / d) = (a × d) / (b × c), reduced before it is formed.
    const std::int64_t ac = gcd(a, c);
    const std::int64_t bd = gcd(b, d);
    return (static_cast<double>(a / ac) * static_cast<double>(d / bd)) /
           (static_cast<double>(b / bd) * static_cast<double>(c / ac));
}

// Sample and NumberValue pass type code and payload bits to each other unchanged, here and in
// sampleOf, so nothing is rounded on the way.
kelm::NumberValue numberOf(const Sample& sample)
{
    return kelm::NumberValue(sample.bits(), sample.type);
}

Sample sampleOf(const kelm::NumberValue& value)
{
    return Sample::make(static_cast<std::uint8_t>(value.type()), value.payload());
}

} // namespace

// Returns the unscaled value at a time by the interpolation in force. A constant gives its last
// sample for every time, though seekTime refuses all but 0. Where there is no value the result has
// type 0 and a zero payload.
Sample ChannelSampleCursor::valueAt(std::int64_t time)
{
    if (!seekTime(time)) {
        if (m_constant && seekLast())
            return currentRaw();
        return Sample::make(0, 0);
    }
    return interpolateFrom(time, interpolation(), false);
}

// Expects the cursor on the sample at or before time, and works on unscaled samples. The cursor
// may end on a later sample, so a caller that needs its place seeks back. With reals set, linear
// and cosine work on doubles; otherwise the samples go in with their own types.
Sample ChannelSampleCursor::interpolateFrom(std::int64_t time, std::int32_t kind, bool reals)
{
    const Sample earlier = currentRaw();
    const std::int64_t t0 = sampleTime();
    if (time <= t0 || m_constant)
        return earlier;
    const std::int64_t here = position();
    std::int64_t next = here + 1;
    // Samples sharing the time of the earlier one are passed over, so t1 is later than t0 and the
    // ratio below has a positive denominator.
    while (seek(next) && sampleTime() <= t0)
        ++next;
    // The search ran off the end: there is nothing to interpolate towards, so the cursor goes back
    // and the last value is held.
    if (position() < 0) {
        seek(here);
        return earlier;
    }
    const Sample later = currentRaw();
    const std::int64_t t1 = sampleTime();
    if (time == t1)
        return later;
    if (kind != 1 && kind != 2 && kind != 3)
        return earlier;
    const double h = exactRatio(time, t0, t1, t0);
    if (kind == 1 || kind == 2) {
        // Cosine only bends the fraction and then blends linearly: a quarter of the way gives
        // about 0.146, and halfway stays 0.5.
        const double at = kind == 1 ? h : (1.0 - std::cos(h * 3.141592653589793)) / 2.0;
        if (reals)
            return sampleOf(numberOf(Sample::real(earlier.toDouble())).interpolate(numberOf(Sample::real(later.toDouble())), at));
        return sampleOf(numberOf(earlier).interpolate(numberOf(later), at));
    }

    // Cubic through the samples around the two, a missing neighbour taken as the sample itself.
    const std::int64_t laterIndex = position();
    const double p1 = earlier.toDouble();
    const double p2 = later.toDouble();
    std::int64_t tBefore = t0;
    double p0 = p1;
    // The leading sample is no neighbour: a NaN shown before the channel's first sample.
    if (here > (m_leading ? 1 : 0) && seek(here - 1)) {
        p0 = currentRaw().toDouble();
        tBefore = sampleTime();
    }
    std::int64_t tAfter = t1;
    double p3 = p2;
    if (seek(laterIndex + 1)) {
        p3 = currentRaw().toDouble();
        tAfter = sampleTime();
    }
    // The look at the sample after may have run off the end and lost the position, so the cursor
    // is settled on the later sample.
    seek(laterIndex);
    // Evenly spaced samples need no time ratios. The polynomial gives p1 at h = 0, and at h = 1
    // its terms cancel down to p2, so it passes through both samples.
    if (isFixedRate() || m_constant) {
        const double f = p3 - p2 - p0 + p1;
        return Sample::real(f * h * h * h + (p0 - p1 - f) * h * h + (p2 - p0) * h + p1);
    }
    // The neighbouring gaps are measured in units of the gap being filled. From them m1 is the
    // slope at p1, and k is how much the slope changes up to p2. A missing neighbour has ratio 0
    // and its sample's own value, so the slope there becomes p2 - p1.
    const double r0 = t0 == tBefore ? 0.0 : exactRatio(t0, tBefore, t1, t0);
    const double r2 = tAfter == t1 ? 0.0 : exactRatio(tAfter, t1, t1, t0);
    const double m1 = (p2 - p0) / (r0 + 1.0);
    const double k = (p3 - p1) / (r2 + 1.0) - m1;
    const double l = 3.0 * (p2 - p1 - m1) - k;
    return Sample::real(((k - 2.0 * l) / 3.0) * h * h * h + l * h * h + m1 * h + p1);
}

// Decodes the raw cell under the cursor again through the sensor chain. This works only while the
// view is the block's own values, because samples viewed in the channel's memory have no raw cells
// in the block; a number with type 0 is returned then.
kelm::NumberValue ChannelSampleCursor::currentConverted() const
{
    if (!hasBlock() || !m_info || !m_block.hasRawCells() || m_samples.data() != m_block.values.data())
        return kelm::NumberValue(0, 0);
    const auto index = static_cast<std::uint64_t>(m_position);
    int type = kelm::NumberValue::UInt64;
    if (m_block.format.storageCode == kelm::NumberValue::Float)
        type = kelm::NumberValue::Float;
    return m_info->decodeValue(kelm::NumberValue(m_block.rawCell(index), type));
}

// Replaces the cursor's scale and offset by the conversion to the unit, and leaves them alone when
// there is none. Loaded blocks hold unscaled samples, so they remain usable. The next attach takes
// the channel's own scale again.
void ChannelSampleCursor::convertTo(const kelm::units::UnitID& unit)
{
    if (!m_channel || !m_info)
        return;
    kelm::units::ConversionPair conversion;
    if (m_channel->unitSystem()->convert(m_info->effectiveUnits(), unit, conversion)) {
        m_scale = conversion.m;
        m_offset = conversion.c;
    }
}

// Prepares the cursor for distance lookups in metres: the current block is dropped, the conversion
// set and interpolation fixed to linear whatever the channel's setting.
void ChannelSampleCursor::resetForDistance()
{
    m_block.clear();
    m_samples = {};
    m_position = 0;
    convertTo(kelm::units::UnitID(kelm::String(L"m"), kelm::String(L"distance")));
    m_interpolation = 1;
}

// The first cursor searches times by value and the second reads values by time, so neither kind of
// lookup disturbs the place the other has reached.
CursorPair::CursorPair()
    : m_first(std::make_unique<ChannelSampleCursor>()), m_second(std::make_unique<ChannelSampleCursor>())
{
}

// Accepts an empty channel, which leaves both cursors without a source. Distance settings are
// applied after the source is set, because attaching takes the scale from the channel's
// information. The limits and counters return to their starting values.
void CursorPair::setSource(const kelm::RCPtr<LogChannel>& channel)
{
    m_first->setSource(channel);
    m_second->setSource(channel);
    if (channel) {
        m_first->resetForDistance();
        m_second->resetForDistance();
    }
    m_channel = channel;
    flag = false;
    count = 0;
    defaultValue = 0.0;
    bound = std::numeric_limits<std::int64_t>::max();
}

void CursorPair::swap(CursorPair& other) noexcept
{
    std::swap(m_first, other.m_first);
    std::swap(m_second, other.m_second);
    std::swap(m_channel, other.m_channel);
    std::swap(flag, other.flag);
    std::swap(count, other.count);
    std::swap(defaultValue, other.defaultValue);
    std::swap(bound, other.bound);
    std::swap(value, other.value);
    std::swap(extra, other.extra);
}

bool CursorPair::usable() const noexcept
{
    return m_channel && !m_channel->isClosed();
}

// Turns a wanted scaled value back into the channel's stored units and asks the channel where it
// might lie. With a gain of 1000, 2500 becomes 2.5. The answer is only a starting point; without a
// channel or after an exception the search begins at index 0.
std::int64_t CursorPair::seekGuess(double wanted) noexcept
{
    if (!m_channel)
        return 0;
    try {
        double gain = m_first->scale();
        const double offset = m_first->offset();
        if (gain == 0.0)
            gain = 1.0;
        const double raw = gain == 1.0 && offset == 0.0 ? wanted : wanted / gain - offset / gain;
        return m_channel->positionHint(kelm::NumberValue::fromDouble(raw));
    } catch (...) {
        return 0;
    }
}

// Steps forward from the guess until a value reaches the wanted one, expecting values that rise.
// Between 100 at 1 s and 200 at 2 s, 150 gives 1.5 s, or 1 s with step set. If the channel ends
// first, the last sample's time is returned.
std::int64_t CursorPair::walk(double wanted, bool step)
{
    ChannelSampleCursor& cursor = *m_first;
    // Asking for the value under the cursor again costs no search.
    if (cursor.position() >= 0 && cursor.currentValue() == wanted)
        return cursor.currentTime();
    std::int64_t start = seekGuess(wanted);
    // Searches move forward from where the last one ended.
    if (cursor.position() >= 0 && !(wanted < cursor.currentValue()))
        start = std::max(start, cursor.position());
    if (!cursor.seek(start))
        return 0;
    std::int64_t time = cursor.currentTime();
    double last = cursor.currentValue();
    while (cursor.advance(1)) {
        const double next = cursor.currentValue();
        const std::int64_t at = cursor.currentTime();
        if (next == wanted)
            return at;
        if (next > wanted) {
            // When the starting sample already lies above the wanted value there is no pair around
            // it, so its own time is returned and not an extrapolated one.
            if (step || wanted < last)
                return time;
            return time + static_cast<std::int64_t>((wanted - last) / (next - last) * static_cast<double>(at - time));
        }
        time = at;
        last = next;
    }
    return time;
}

// Any exception from reading ends here as 0, the same result as for a closed or absent channel, so
// 0 does not tell a failure from a real time of 0.
std::int64_t CursorPair::timeAtValue(double wanted) noexcept
{
    if (!usable())
        return 0;
    try {
        return walk(wanted, false);
    } catch (...) {
        return 0;
    }
}

std::int64_t CursorPair::timeAtValueStep(double wanted) noexcept
{
    if (!usable())
        return 0;
    try {
        return walk(wanted, true);
    } catch (...) {
        return 0;
    }
}

// Reads the value at a time with the second cursor. When no sample can be loaded for the time, for
// instance past the end, the last sample's value is held; defaultValue is returned only when that
// fails too or an exception occurs.
double CursorPair::valueAtTime(std::int64_t time) noexcept
{
    if (!usable())
        return 0.0;
    try {
        if (m_second->load(time))
            return m_second->readBlock(time).toDouble();
        if (m_second->seekLast())
            return m_second->currentValue();
        return defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

} // namespace vlx
