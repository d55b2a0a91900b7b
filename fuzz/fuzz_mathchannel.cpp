// Any text as the expression of two maths channels over a small source held in memory: one
// evaluated directly on this thread's context, one through its result caches. Both compile to
// the same status; when they compile, both give the same samples, bit for bit, with the same
// times and next indexes, on a first read and again once the cache holds them.
#include "fuzz_mathinfo.h"
#include "fuzz_support.h"

#include "support/inmemorylogdatasource.h"
#include "units/kelm_units.h"
#include "logsources/vlx_mathchannel.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathmachine.h"

#include <string>
#include <vector>

namespace {

using kelm::String;
using test::InMemoryLogDataSource;
using vlx::LogChannelInfo;
using vlx::MathChannel;

// Each call gives a new source, so nothing one input did to it reaches the next. The 300 ramp
// values at steps of 10 * Ms span 3000 * Ms, which is the duration set below and the end of the
// second lap.
kelm::RCPtr<InMemoryLogDataSource> makeSource()
{
    constexpr std::int64_t Ms = 1000000;
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(300))->info()->units =
        kelm::units::UnitID(String(L"km/h"));
    // The gaps are uneven (3, 1, 5 and 41 times Ms), so expressions over 'v' can't get by on a
    // fixed step between samples.
    source->addTimed(L"v", {0, 3 * Ms, 4 * Ms, 9 * Ms, 50 * Ms}, InMemoryLogDataSource::reals({1.0, -2.0, 3.0, 0.5, 8}));
    source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::ramp(300));
    source->setDistanceChannel(L"dist");
    source->setLaps({{1000 * Ms, 0, 1000 * Ms}, {2000 * Ms, 1000 * Ms, 3000 * Ms}});
    source->setDuration(3000 * Ms);
    return source;
}

kelm::RCPtr<MathChannel> makeChannel(const kelm::RCPtr<InMemoryLogDataSource>& source, const String& text,
                                     const kelm::RCPtr<vlx::MathInfo>& info, std::uint32_t flags)
{
    auto definition = std::make_shared<LogChannelInfo>();
    // The seed "'M' + 1" uses this same name, which makes that expression refer to its own
    // channel.
    definition->name = L"M";
    definition->script = text;
    // The flags are added to the definition's defaults, so passing 0 leaves the defaults as they
    // are.
    definition->flags |= flags;
    // The channel gets a plain pointer to the source. The caller declares the source before both
    // channels, so it is destroyed after them.
    auto channel = kelm::makeRC<MathChannel>(definition, source.get());
    channel->setMathInfo(info);
    return channel;
}

struct Read
{
    std::int64_t delivered = 0;
    std::int64_t next = 0;
    std::vector<vlx::Sample> values;
    std::vector<std::int64_t> times;
};

// Reads up to count samples from start and cuts the buffers down to what was delivered, so that
// unused slots at the tail never enter a comparison. Without times, Read::times stays empty on
// both sides and compares equal.
Read readFrom(MathChannel& channel, std::int64_t start, std::uint64_t count, bool withTimes)
{
    vlx::SampleBlock block;
    block.startIndex = start;
    block.elementCount = count;
    block.values.resize(count);
    if (withTimes)
        block.times.resize(count);
    Read out;
    out.delivered = channel.readSamples(block, out.next);
    // This has to hold before the copies below: a negative or too large count would put begin() +
    // delivered outside the buffers.
    FUZZ_CHECK(out.delivered >= 0 && static_cast<std::uint64_t>(out.delivered) <= count, "more than asked for");
    out.values.assign(block.values.begin(), block.values.begin() + out.delivered);
    if (withTimes)
        out.times.assign(block.times.begin(), block.times.begin() + out.delivered);
    return out;
}

// Compares type and raw bits instead of using ==, so a NaN matches the same NaN, while 0.0 and
// -0.0 count as different.
bool sameBits(const std::vector<vlx::Sample>& left, const std::vector<vlx::Sample>& right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i].type != right[i].type || left[i].bits() != right[i].bits())
            return false;
    return true;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {fuzz::selectedSeed(0, "'x' * 2.5 - 1"),
            fuzz::selectedSeed(1, "'v' + 1"),
            fuzz::selectedSeed(2, "2 * pi"),
            fuzz::selectedSeed(3, "$a = 'x'; $a + prev()"),
            fuzz::selectedSeed(4, "integrate('x' [m/s]) + filter_avg('x')"),
            fuzz::selectedSeed(5, "'M' + 1"),
            fuzz::selectedSeed(6, "lap_number() + 'dist' / 'x'"),
            fuzz::selectedSeed(7, "int('x') * 7i % 3i")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelm::RCPtr<vlx::MathInfo> info = fuzz::makeMathInfo();

    fuzz::Input input(data, size);
    const std::uint8_t route = input.byte();
    const bool withTimes = (route & 1) != 0;
    // The upper seven bits choose a block of 1 to 97 samples. Route 7 asks for times and blocks of
    // 1 + 3 = 4; route 194 gives 1 + 97 % 97 = 1.
    const std::uint64_t block = 1 + (route >> 1) % 97;
    const String text = String::fromUtf8(fuzz::Input::asText(input.rest()));

    const auto source = makeSource();
    // Both channels share source, text and maths context, so the cache flag is the only difference
    // in their setup.
    const auto direct = makeChannel(source, text, info, 0);
    const auto cached = makeChannel(source, text, info, LogChannelInfo::CacheAlways);
    vlx::MathStatus a;
    vlx::MathStatus b;
    // Text that doesn't compile has to be reported through the returned status, so an exception
    // here is a failure whatever the input.
    try {
        a = direct->compile();
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(false, "compile let an exception out");
    }
    try {
        b = cached->compile();
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(false, "compile let an exception out");
    }
    // A failed compile is a valid outcome as long as both channels give the same message and the
    // same place. The reads below then still run.
    FUZZ_CHECK(a.ok == b.ok && a.message == b.message && a.errorOffset == b.errorOffset &&
                   a.errorLength == b.errorLength,
               "the two compiles differ: " + a.message.toUtf8() + " / " + b.message.toUtf8());
    FUZZ_CHECK(direct->info()->sampleCount == cached->info()->sampleCount, "different sample counts");

    const std::int64_t total = direct->info()->sampleCount;
    for (int pass = 0; pass < 2; ++pass) {
        // The bound is inclusive, so an empty channel is still read once. With 300 samples, blocks
        // of 4 end with a read at exactly 300, and blocks of 97 end at 291, asking for more than
        // the 9 left.
        for (std::int64_t start = 0; start <= total; start += static_cast<std::int64_t>(block)) {
            const Read one = readFrom(*direct, start, block, withTimes);
            const Read two = readFrom(*cached, start, block, withTimes);
            FUZZ_CHECK(one.delivered == two.delivered, "different counts at " + std::to_string(start));
            FUZZ_CHECK(one.next == two.next, "different next indexes at " + std::to_string(start));
            FUZZ_CHECK(sameBits(one.values, two.values), "different samples at " + std::to_string(start));
            FUZZ_CHECK(one.times == two.times, "different times at " + std::to_string(start));
        }
    }
    // Compared after the reads, because evaluating can fail where compiling did not.
    FUZZ_CHECK(direct->status().ok == cached->status().ok, "one read failed alone");
    direct->clearInputs();
    cached->clearInputs();
    return 0;
}
