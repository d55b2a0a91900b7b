// A channel's limits cache file is outside bytes: any process of the user can write the cache
// folder. The first byte chooses: even puts the rest in place as the cache file of a test
// channel and loads it, which must answer false or take the file, never read past it or
// allocate by an unchecked count; odd takes limits and peak entries from the rest, saves
// them and loads them into a fresh channel, which must give back the same values.
#include "fuzz_support.h"

#include "logdata/test_logdatafixture.h"
#include "logdata/vlx_logdatachannel.h"

#include "system/kelm_path.h"

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

struct Scratch
{
    explicit Scratch(fs::path where) : folder(std::move(where)) {}

    fs::path folder;
    test::ScopedSource<test::RecordingSource> source;
};

Scratch& scratch()
{
    static Scratch* made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-limitscache-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        // The cache folder lives under the settings folder: keep it inside the scratch.
        ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        auto* state = new Scratch(pattern);
        std::ofstream(state->folder / "run.stf") << "log";
        // A fixed stamp: a seed file written in one run is still current in the next.
        fs::last_write_time(state->folder / "run.stf",
                            fs::file_time_type(std::chrono::seconds(1700000000)));
        state->source.path = kelm::String::FromUTF8((state->folder / "run.stf").string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch().folder, ignored);
        });
        return state;
    }();
    return *made;
}

kelm::RCPtr<test::MemoryChannel> freshChannel()
{
    return kelm::makeRC<test::MemoryChannel>(test::reals({1, 2}), &scratch().source);
}

bool same(double left, double right)
{
    return std::bit_cast<std::uint64_t>(left) == std::bit_cast<std::uint64_t>(right) || left == right;
}

void loadHostile(std::span<const std::uint8_t> bytes)
{
    auto channel = freshChannel();
    {
        std::ofstream out(kelm::systemPath(channel->channelCacheFile()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (channel->loadLimitsCache())
        FUZZ_CHECK(channel->peakBucketWidth() >= 0, "a negative bucket width was taken");
}

void roundTrip(fuzz::Input& input)
{
    auto channel = freshChannel();
    const double low = input.value<double>();
    const double high = input.value<double>();
    const double mean = input.value<double>();
    const double deviation = input.value<double>();
    const auto decimals = input.value<std::int32_t>();
    const auto count = static_cast<std::uint64_t>(input.value<std::uint16_t>() % 4096);
    channel->setLimits(std::min(low, high), std::max(low, high), mean, deviation, decimals, true);
    auto peak = std::make_unique<vlx::PeakData>();
    peak->bucketWidth = count == 0 ? 0 : 16 + input.value<std::uint8_t>();
    peak->entries.create(count);
    for (std::uint64_t i = 0; i < count; ++i)
        peak->entries.write(i, vlx::PeakEntry{input.value<float>(), input.value<float>()});
    channel->setPeakData(peak);
    channel->saveLimitsCache();

    auto fresh = freshChannel();
    FUZZ_CHECK(fresh->loadLimitsCache(), "a file the channel wrote was refused");
    const auto written = channel->info();
    const auto read = fresh->info();
    FUZZ_CHECK(same(read->computedMinimum, written->computedMinimum) && same(read->computedMaximum, written->computedMaximum)
                   && same(read->mean, written->mean) && same(read->deviation, written->deviation)
                   && read->decimals == written->decimals,
               "the limits did not come back");
    FUZZ_CHECK(fresh->peakBucketWidth() == channel->peakBucketWidth(), "the bucket width did not come back");
    for (std::uint64_t i = 0; i < count; ++i) {
        vlx::PeakEntry a;
        vlx::PeakEntry b;
        channel->readPeakData(i, &a, 1);
        fresh->readPeakData(i, &b, 1);
        FUZZ_CHECK(std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b), "a peak entry did not come back");
    }
}

// A file the channel itself wrote: the fuzzer starts past the stamp and the identity, which it
// would hardly find on its own, and works on the limits and the entries.
fuzz::Bytes writtenSeed()
{
    auto channel = freshChannel();
    channel->setLimits(-1.5, 42.25, 3.5, 0.75, 2, true);
    auto peak = std::make_unique<vlx::PeakData>();
    peak->bucketWidth = 64;
    peak->entries.create(3);
    for (std::uint64_t i = 0; i < 3; ++i)
        peak->entries.write(i, vlx::PeakEntry{static_cast<float>(i), static_cast<float>(i + 1)});
    channel->setPeakData(peak);
    channel->saveLimitsCache();
    std::ifstream in(kelm::systemPath(channel->channelCacheFile()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fuzz::selectedSeed(0, bytes);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {selectedSeed(0, ""), selectedSeed(0, std::string(60, '\0')), selectedSeed(1, std::string(48, '\x3f')),
            writtenSeed()};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        loadHostile({data + 1, size - 1});
    } else {
        fuzz::Input input(data + 1, size - 1);
        roundTrip(input);
    }
    return 0;
}
