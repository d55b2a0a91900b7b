/*
 * Builds log channels from vectors and serves them by name or in the order they were added. The
 * add methods first derive a channel's information from its samples, then move the samples into
 * the channel and append it to the source. Sample channels answer reads straight from their
 * vectors, while maths channels only parse and compile their script against the source. Distance
 * channel and lap table are set from the source's state at that moment, so the channels and the
 * duration must be set before them.
 */
#include "inmemorylogdatasource.h"

#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_mathexception.h"

#include <algorithm>

namespace test {

using vlx::LogChannelInfo;
using vlx::RateSpec;
using vlx::Sample;

namespace {

// The first sample decides the type for the whole channel, so samples should not mix types; an
// empty list counts as Real64. The width is the low four bits of that type.
std::shared_ptr<LogChannelInfo> infoFor(const kelm::String& name, const RateSpec& rate, std::size_t count,
                                        const std::vector<Sample>& samples)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->name = name;
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = rate;
    info->sampleCount = static_cast<std::int64_t>(count);
    const std::uint8_t type = samples.empty() ? Sample::Real64 : samples.front().type;
    info->rawType = type;
    info->sampleWidth = type & 0x0F;
    return info;
}

} // namespace

InMemoryChannel::InMemoryChannel(std::shared_ptr<LogChannelInfo> info, std::vector<Sample> samples,
                                 std::vector<std::int64_t> times)
    : LogChannel(std::move(info)), m_samples(std::move(samples)), m_times(std::move(times))
{
}

// Copies up to the smallest of the requested count, the room in the block and the samples left.
// With 10 samples, a start of 8 and room for 4, it copies 2 and sets nextIndex to 10.
std::int64_t InMemoryChannel::readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex)
{
    ++reads;
    // Set before the range check, so a read outside the samples returns 0 and leaves the position
    // where it was.
    nextIndex = block.startIndex;
    const auto total = static_cast<std::int64_t>(m_samples.size());
    if (block.startIndex < 0 || block.startIndex >= total)
        return 0;
    const std::int64_t room =
        static_cast<std::int64_t>(std::min<std::uint64_t>(block.elementCount, block.values.size()));
    const std::int64_t count = std::min(room, total - block.startIndex);
    const auto start = static_cast<std::size_t>(block.startIndex);
    std::copy_n(m_samples.begin() + static_cast<std::ptrdiff_t>(start), count, block.values.begin());
    const std::int64_t interval = info()->rateSpec().toNanoseconds();
    // The block may have fewer time slots than values, or none; only the slots present are filled.
    const auto timed = std::min(static_cast<std::size_t>(count), block.times.size());
    // Without explicit times, sample 3 at an interval of 1000000 gets 3000000. Explicit times
    // share the sample's index, so that list must be as long as the samples.
    for (std::size_t i = 0; i < timed; ++i)
        block.times[i] = m_times.empty() ? static_cast<std::int64_t>(start + i) * interval : m_times[start + i];
    nextIndex = block.startIndex + count;
    return count;
}

// The span points into the channel's own vector, so it is valid only while the channel lives. It
// is cut at the last sample and may be shorter than count.
std::span<const Sample> InMemoryChannel::samplesInPlace(std::int64_t start, std::int64_t count)
{
    ++reads;
    const auto total = static_cast<std::int64_t>(m_samples.size());
    if (start < 0 || start >= total || count <= 0)
        return {};
    return {m_samples.data() + start, static_cast<std::size_t>(std::min(count, total - start))};
}

InMemoryMathChannel::InMemoryMathChannel(std::shared_ptr<LogChannelInfo> info, InMemoryLogDataSource& source,
                                         kelm::RCPtr<vlx::MathInfo> mathInfo)
    : LogChannel(std::move(info)), m_source(source), m_mathInfo(std::move(mathInfo))
{
}

std::int64_t InMemoryMathChannel::readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex)
{
    nextIndex = block.startIndex;
    return 0;
}

void InMemoryMathChannel::setExpression(const kelm::String& text)
{
    // The script is changed on a clone, so whoever still holds the old information keeps seeing
    // the old expression.
    auto changed = LogChannelInfo::clone(*info());
    changed->script = text;
    setInfo(std::move(changed));
    m_changed = true;
}

vlx::MathParseResult InMemoryMathChannel::compile()
{
    // Tested before the recursion check: the flag stays set during a compile, so a nested call on
    // the same thread gets past here and throws.
    if (!m_changed)
        return {};
    if (m_compilingOn == std::this_thread::get_id())
        throw vlx::MathVMException(L"Recursive channel reference [%0]", {info()->name});
    m_compilingOn = std::this_thread::get_id();
    // Clears the thread id on every way out, exceptions included; otherwise the next compile on
    // this thread would be reported as recursive.
    struct Done
    {
        std::thread::id& compilingOn;
        ~Done() { compilingOn = {}; }
    } done{m_compilingOn};

    ++compiles;
    vlx::MathProgram program(m_mathInfo);
    vlx::MathParseResult result = kelm::parsers::MathParser::parse(info()->script, program, nullptr, m_mathInfo);
    if (!result.ok)
        return result;
    const kelm::RCPtr<vlx::LogDataSource> source(&m_source);
    if (!program.compile({vlx::makeLayerInput(source)}, this, 0)) {
        result.ok = false;
        return result;
    }
    // Reached only on success. After a failed parse or compile the channel stays stale and the
    // next call tries again.
    m_changed = false;
    return result;
}

std::vector<Sample> InMemoryLogDataSource::reals(std::initializer_list<double> values)
{
    std::vector<Sample> out;
    for (const double value : values)
        out.push_back(Sample::real(value));
    return out;
}

std::vector<Sample> InMemoryLogDataSource::ramp(std::size_t count)
{
    std::vector<Sample> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(Sample::real(static_cast<double>(i)));
    return out;
}

kelm::RCPtr<InMemoryChannel> InMemoryLogDataSource::addFixedRate(const kelm::String& name, std::int64_t interval,
                                                                 std::vector<Sample> samples)
{
    // The information has to be built before the samples are moved away in the next statement.
    auto info = infoFor(name, RateSpec::fromNanoseconds(interval), samples.size(), samples);
    auto channel = kelm::makeRC<InMemoryChannel>(std::move(info), std::move(samples), std::vector<std::int64_t>{});
    addChannel(channel);
    return channel;
}

kelm::RCPtr<InMemoryChannel> InMemoryLogDataSource::addTimed(const kelm::String& name, std::vector<std::int64_t> times,
                                                             std::vector<Sample> samples)
{
    auto info = infoFor(name, RateSpec{RateSpec::Variable, 1, 1}, samples.size(), samples);
    auto channel = kelm::makeRC<InMemoryChannel>(std::move(info), std::move(samples), std::move(times));
    addChannel(channel);
    return channel;
}

kelm::RCPtr<InMemoryMathChannel> InMemoryLogDataSource::addMaths(const kelm::String& name,
                                                                 const kelm::String& expression,
                                                                 const kelm::RCPtr<vlx::MathInfo>& mathInfo,
                                                                 std::int64_t interval, std::int64_t count)
{
    // The count goes into the information only; with no samples given, the type becomes Real64.
    auto info = infoFor(name, RateSpec::fromNanoseconds(interval), static_cast<std::size_t>(count), {});
    info->script = expression;
    auto channel = kelm::makeRC<InMemoryMathChannel>(std::move(info), *this, mathInfo);
    addChannel(channel);
    return channel;
}

void InMemoryLogDataSource::addChannel(const kelm::RCPtr<vlx::LogChannel>& channel)
{
    m_channels.push_back(channel);
}

void InMemoryLogDataSource::setDistanceChannel(const kelm::String& name)
{
    // Looked up once, now: the channel must have been added already, and an unknown name leaves no
    // distance channel.
    m_distance = channel(name);
}

void InMemoryLogDataSource::setLaps(std::vector<vlx::LogDataLap> laps)
{
    // The table gets the duration as it stands at this call; a later setDuration does not rebuild
    // it.
    m_laps = kelm::makeRC<vlx::LogDataLapInfo>(std::move(laps), m_duration);
}

// When names repeat, the channel added first is found; an unknown name gives a null pointer.
kelm::RCPtr<vlx::LogChannel> InMemoryLogDataSource::channel(const kelm::String& name) const
{
    for (const auto& channel : m_channels)
        if (channel->info()->name == name)
            return channel;
    return {};
}

void InMemoryLogDataSource::channels(std::vector<kelm::RCPtr<vlx::LogChannel>>& out) const
{
    // Appends to whatever out already holds.
    out.insert(out.end(), m_channels.begin(), m_channels.end());
}

void InMemoryLogDataSource::getInfo(vlx::LogDataSourceInfo& info, std::uint32_t mask) const
{
    // A zero mask leaves info untouched; any other value fills both fields.
    if (mask == 0)
        return;
    info.channelCount = static_cast<std::uint32_t>(m_channels.size());
    info.logDuration = m_duration;
}

} // namespace test
