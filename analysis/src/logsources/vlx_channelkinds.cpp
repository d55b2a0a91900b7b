/*
 * Answers the questions a reader asks of a channel: which samples, at what time, for how long. A
 * file channel holds the source for the length of a call and passes the question on with its
 * index; the fixed-rate kind still reads its samples that way but works out times itself from the
 * interval. Internal channels have no stored samples: makeInfo describes them while they are
 * constructed, and readSamples clips the request, fills in the times and hands the values to the
 * kind's writeValues. The two lap kinds look up the source's lap table there, so their values
 * follow the table current at the read.
 */
#include "logsources/vlx_channelkinds.h"

#include "logdata/vlx_formatter.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_logdatasource.h"

#include "base/kelm_exception.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vlx {

namespace {

constexpr double NanosecondsPerSecond = 1e9;

// time / interval truncated toward zero; the quotient compared as unsigned, so every time of
// minus one interval or less (a negative quotient) is no sample.
bool indexAtFixedTime(std::int64_t time, std::int64_t interval, std::int64_t count, std::int64_t& index)
{
    // Keeps the division below from a zero divisor, which a channel whose rate is off would bring.
    if (interval <= 0)
        return false;
    // With an interval of 10 and 5 samples, 49 gives index 4 and 50 gives 5, which is refused. A
    // time of -9 truncates to 0 and counts as the first sample, while -10 gives -1, a huge number
    // once unsigned. On refusal index keeps its old value.
    const std::int64_t quotient = time / interval;
    if (static_cast<std::uint64_t>(quotient) >= static_cast<std::uint64_t>(count))
        return false;
    index = quotient;
    return true;
}

Sample seconds(std::int64_t nanoseconds)
{
    return Sample::real(static_cast<double>(nanoseconds) / NanosecondsPerSecond);
}

} // namespace

// --- File channels ----------------------------------------------------------------------------

LogDataChannel::LogDataChannel(LogDataSource& source, std::shared_ptr<LogChannelInfo> info, std::uint32_t index)
    : LogChannel(std::move(info), &source), m_index(index)
{
}

std::int64_t LogDataChannel::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    // The reference is kept until the read returns. Without a source the read gives 0 samples and
    // leaves nextIndex at the block's start.
    const auto source = holdSource();
    if (!source) {
        nextIndex = block.startIndex;
        return 0;
    }
    return source->readSamples(m_index, block, nextIndex);
}

bool LogDataChannel::indexAtTime(std::int64_t time, std::int64_t& index)
{
    const auto source = holdSource();
    return source && source->sampleIndexAt(m_index, time, index);
}

std::int64_t LogDataChannel::timeAtIndex(std::int64_t index)
{
    // Stays the answer when there is no source, so a caller cannot tell that case from a sample at
    // time 0.
    std::int64_t time = 0;
    if (const auto source = holdSource())
        source->sampleTimeAt(time, m_index, index);
    return time;
}

bool LogDataChannel::hasSamples()
{
    const auto information = info();
    return information && information->sampleCount != 0;
}

std::int64_t LogDataChannel::duration()
{
    // A channel without a source has a duration of 0.
    std::int64_t time = 0;
    if (const auto source = holdSource())
        source->channelSpan(time, *this);
    return time;
}

bool LogDataChannel::timeWindow(std::int64_t& first, std::int64_t& last)
{
    const auto source = holdSource();
    return source && source->channelTimeWindow(*this, first, last);
}

LogDataChannelFixedRate::LogDataChannelFixedRate(LogDataSource& source, std::shared_ptr<LogChannelInfo> info,
                                                 std::uint32_t index)
    : LogDataChannel(source, std::move(info), index), m_interval(0), m_count(0)
{
    // The parameter was moved into the base, so the record has to be read back from there. It must
    // not be null.
    const auto information = LogChannel::info();
    const RateSpec rate = information->rateSpec();
    // Thrown before an interval is taken, since every time this class computes rests on one fixed
    // interval.
    if (rate.kind == RateSpec::Variable)
        throw kelm::Exception(L"LogDataChannelFixedRate: Variable rate channel.");
    m_interval = rate.toNanoseconds();
    m_count = information->sampleCount;
}

bool LogDataChannelFixedRate::indexAtTime(std::int64_t time, std::int64_t& index)
{
    return indexAtFixedTime(time, m_interval, m_count, index);
}

std::int64_t LogDataChannelFixedRate::timeAtIndex(std::int64_t index)
{
    return timeOfSample(index, m_interval);
}

std::int64_t LogDataChannelFixedRate::duration()
{
    // The time of the index after the last sample, so the last sample's own interval is part of
    // the duration.
    return timeOfSample(m_count, m_interval);
}

// --- Internal channels ------------------------------------------------------------------------

InternalChannel::InternalChannel(LogDataSource& source, std::shared_ptr<LogChannelInfo> info)
    : LogChannel(std::move(info), &source)
{
}

InternalChannelFixedRate::InternalChannelFixedRate(LogDataSource& source, std::shared_ptr<LogChannelInfo> info)
    : InternalChannel(source, std::move(info)), m_interval(0), m_count(0)
{
    // makeInfo has already put the interval into the record's rate, so the record is the one
    // source for both fields.
    const auto information = LogChannel::info();
    m_interval = information->rateSpec().toNanoseconds();
    m_count = information->sampleCount;
}

std::shared_ptr<LogChannelInfo> InternalChannelFixedRate::makeInfo(const LogDataSource& source,
                                                                   std::int64_t interval, const kelm::String& name)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::Internal;
    info->rawType = LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    // The sensor's record repeats the channel's raw type and width, so that both describe the same
    // 8-byte real.
    LogSensorInfo& sensor = info->ensureSensorInfo();
    sensor.rawType = LogChannelInfo::RawReal64;
    sensor.sampleWidth = 8;
    // The rate is written as nanoseconds over nanoseconds per second: an interval of 10,000,000
    // stands for 100 samples a second. Zero is no interval, hence a rate that is off.
    if (interval != 0)
        info->rate = RateSpec{RateSpec::Fixed, interval, RateSpec::NanosecondsPerSecond};
    else
        info->rate = RateSpec{RateSpec::Off, 0, 1};
    // Called by open under the source's exclusive lock: getInfo directly, never readInfo.
    LogDataSourceInfo sourceInfo;
    source.getInfo(sourceInfo, LogDataSourceInfo::AllParts);
    info->sampleCount = fixedRateSampleCount(sourceInfo.logDuration, interval);
    info->name = name;
    info->formatText.clear();
    // The name decides the display: lap numbers are shown without decimals, and the two time
    // channels share the time formatter.
    if (name == InternalChannelLap::Name) {
        info->formatter = kelm::makeRC<LapFormatter>();
        info->decimals = 0;
    } else {
        info->formatter = kelm::makeRC<TimeFormatter>();
    }
    return info;
}

bool InternalChannelFixedRate::indexAtTime(std::int64_t time, std::int64_t& index)
{
    return indexAtFixedTime(time, m_interval, m_count, index);
}

std::int64_t InternalChannelFixedRate::timeAtIndex(std::int64_t index)
{
    return timeOfSample(index, m_interval);
}

bool InternalChannelFixedRate::hasSamples()
{
    const auto information = info();
    return information && information->sampleCount != 0;
}

std::int64_t InternalChannelFixedRate::duration()
{
    return timeOfSample(m_count, m_interval);
}

std::int64_t InternalChannelFixedRate::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    // nextIndex is set before the early returns, so an empty read reports it as well.
    const std::int64_t first = block.startIndex;
    nextIndex = first;
    const auto information = info();
    const std::int64_t count = information ? information->sampleCount : 0;
    // Past this test count - first is at least 1, so the unsigned conversion below cannot wrap.
    if (first < 0 || first >= count)
        return 0;
    // The smaller of what was asked for and what the block can store. From sample 8 of 10 with
    // room for 4, n becomes 2.
    const std::uint64_t room = std::min<std::uint64_t>(block.elementCount, block.values.size());
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count - first), room));
    if (n == 0)
        return 0;
    const std::int64_t firstTime = timeOfSample(first, m_interval);
    if (block.timesInUse()) {
        // The times may have less storage than the values. Then only the leading samples get a
        // time, and the returned count still follows the values.
        const std::size_t times = std::min(n, block.times.size());
        for (std::size_t i = 0; i < times; ++i)
            block.times[i] = timeOfSample(first + static_cast<std::int64_t>(i), m_interval);
    }
    writeValues(std::span<Sample>(block.values.data(), n), firstTime);
    return static_cast<std::int64_t>(n);
}

InternalChannelTime::InternalChannelTime(LogDataSource& source, std::int64_t interval)
    : InternalChannelFixedRate(source, makeInfo(source, interval, Name))
{
}

void InternalChannelTime::writeValues(std::span<Sample> out, std::int64_t firstTime)
{
    const std::int64_t step = interval();
    // The sum is kept in whole nanoseconds and converted per sample, so no rounding error builds
    // up along the block. From 1,000,000,000 with a step of 500,000,000 the values are 1.0, 1.5
    // and 2.0.
    std::int64_t time = firstTime;
    for (Sample& value : out) {
        value = seconds(time);
        time += step;
    }
}

InternalChannelLapTime::InternalChannelLapTime(LogDataSource& source, std::int64_t interval)
    : InternalChannelFixedRate(source, makeInfo(source, interval, Name))
{
}

void InternalChannelLapTime::writeValues(std::span<Sample> out, std::int64_t firstTime)
{
    const auto source = holdSource();
    // One table for the whole call, whatever replaces it meanwhile.
    const kelm::RCPtr<LogDataLapInfo> laps = source ? source->lapInfoForChannels() : nullptr;
    const std::int64_t step = interval();
    std::int64_t time = firstTime;
    for (Sample& value : out) {
        std::int64_t since = time;
        if (laps) {
            // For a lap starting at 60 s, a sample at 75 s gives 15. The test on lap keeps lapAt
            // from being asked for index -1, which an empty table answers.
            const std::int64_t lap = laps->lapIndexAt(time);
            since = lap >= 0 ? time - laps->lapAt(lap).start : 0;
        }
        value = seconds(since);
        time += step;
    }
}

InternalChannelLap::InternalChannelLap(LogDataSource& source, std::int64_t interval)
    : InternalChannelFixedRate(source, makeInfo(source, interval, Name))
{
}

void InternalChannelLap::writeValues(std::span<Sample> out, std::int64_t firstTime)
{
    const auto source = holdSource();
    const kelm::RCPtr<LogDataLapInfo> laps = source ? source->lapInfoForChannels() : nullptr;
    const std::int64_t step = interval();
    std::int64_t time = firstTime;
    for (Sample& value : out) {
        // A missing table and an empty one both end as -1, whose 64-bit payload has all bits set.
        const std::int64_t lap = laps ? laps->lapIndexAt(time) : -1;
        // A 32-bit signed integer whose payload holds the index sign-extended.
        value = Sample::make(Sample::Signed | 0x04, static_cast<std::uint64_t>(lap));
        time += step;
    }
}

} // namespace vlx
