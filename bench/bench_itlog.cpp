// ITLog files through their data source: a file of 12 channels x 2 000 000 records (96 MB)
// written once and read once to warm the page cache; every sample of one channel in blocks of
// 65 536 (goal at least 50 million samples per second), of all twelve channels, and a plain
// read() of the whole file in the same run (rates and their ratio as counters); 100 000 time
// seeks at random times (time per seek); and the distance channel with its position index over
// a 1 000 000-sample channel.
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_positionindex.h"
#include "logsources/vlx_distance.h"
#include "logfiles/vlx_logdatasourceitlog.h"
#include "support/inmemorylogdatasource.h"
#include "support/quietlogdatasource.h"

#include "core/kelm_rwmutex.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes a synthetic log to a temporary folder, opens it through LogDataSourceITLog and times
// block reads, raw file reads and time seeks on it; a separate in-memory source feeds the distance
// benchmark. The three file benchmarks share the one BenchFile that benchFile makes on first use,
// each fetching it before its timed loop so that writing the file is not measured. BenchFile's
// constructor has a fixed order: write, close, read once, then open the source.
constexpr std::uint32_t Channels = 12;
constexpr std::uint64_t Records = 2'000'000;
constexpr std::int64_t Block = 65536;

struct BenchFile
{
    BenchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the name of the folder that was created.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-itlog-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        path = folder / "bench.itlog";
        std::vector<std::uint8_t> out;
        // Appends the low bytes first, whatever the host's byte order: put(516, 4) writes 04 02 00
        // 00.
        const auto put = [&out](std::uint64_t value, int size) {
            for (int i = 0; i < size; ++i)
                out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        out.insert(out.end(), {'L', '-', 'L', 'E'});
        put(516, 4);
        put(Channels, 2);
        put(0, 2);
        for (std::uint32_t k = 0; k < Channels; ++k) {
            const std::string text = k == 0 ? "TimeLow [100ns]" : k == 1 ? "TimeHigh [100ns]" : "Channel " + std::to_string(k) + " [V]";
            // Each name is preceded by its length in a single byte, so it may not exceed 255
            // characters; "TimeLow [100ns]" is written as 15 followed by its 15 characters.
            out.push_back(static_cast<std::uint8_t>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
        }
        out.push_back(0);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        std::vector<std::uint32_t> records(Channels * 65536);
        // The inner loop advances r, so the outer one has no step of its own. The 2 000 000
        // records go out in 31 writes: 30 of 65 536 records and a last one of 33 920, which is why
        // the write size uses n and not the buffer's size.
        for (std::uint64_t r = 0; r < Records;) {
            const std::uint64_t n = std::min<std::uint64_t>(65536, Records - r);
            for (std::uint64_t i = 0; i < n; ++i, ++r) {
                // A 64-bit time split over the first two cells. Record 1 gives low 100 and high 1;
                // the offsets stay below 2^32, so the high cell is 1 in every record.
                const std::uint64_t raw = 0x1'0000'0000ull + r * 100;   // 10 kHz
                std::uint32_t* cells = &records[i * Channels];
                cells[0] = static_cast<std::uint32_t>(raw);
                cells[1] = static_cast<std::uint32_t>(raw >> 32);
                for (std::uint32_t k = 2; k < Channels; ++k) {
                    // A ramp that repeats every 1000 records, shifted by the column number: record
                    // 1003 in column 2 holds 3 * 0.25 + 2 = 2.75.
                    const float value = static_cast<float>(r % 1000) * 0.25f + static_cast<float>(k);
                    std::memcpy(&cells[k], &value, 4);
                }
            }
            file.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(n * Channels * 4));
        }
        // Closing flushes what the stream still buffers; without it the warming read and the
        // source could see a file that is cut short.
        file.close();
        plainRead();
        source = kelm::makeRC<vlx::LogDataSourceITLog>();
        if (!source->openFile(kelm::String::fromUtf8(path.string())))
            std::abort();
    }
    ~BenchFile()
    {
        // The source lets go of the file before the folder is deleted. A failed delete is ignored,
        // since the destructor runs at program exit with nobody to report to.
        source->closeFile();
        source = nullptr;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Bytes read by read() in 1 MiB pieces.
    std::uint64_t plainRead() const
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<char> buffer(1 << 20);
        std::uint64_t total = 0;
        // Ends at the end of the file and equally on an error, so the total counts only the bytes
        // that really arrived; it is 0 if the file could not be opened.
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::uint64_t>(got);
        ::close(fd);
        return total;
    }

    std::int64_t readChannel(std::uint32_t channel) const
    {
        vlx::SampleBlock block;
        block.values.resize(Block);
        std::int64_t total = 0;
        // The source decides where the next block starts, so the loop ends only because
        // readSamples moves next forward. The start and the count are set anew for each call,
        // while the value buffer is allocated once and reused.
        for (std::int64_t start = 0; start < static_cast<std::int64_t>(Records);) {
            block.startIndex = start;
            block.elementCount = Block;
            std::int64_t next = 0;
            total += source->readSamples(channel, block, next);
            benchmark::DoNotOptimize(block.values.data());
            start = next;
        }
        return total;
    }

    fs::path folder;
    fs::path path;
    kelm::RCPtr<vlx::LogDataSourceITLog> source;
};

BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_ITLogOneChannel(benchmark::State& state)
{
    auto& file = benchFile();
    std::int64_t samples = 0;
    for (auto _ : state)
        samples += file.readChannel(2);
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ITLogOneChannel)->Unit(benchmark::kMillisecond);

// All twelve channels and a plain read() of the file in each iteration: the rates of both and
// the ratio of the read() rate to the sample reads' byte rate.
void BM_ITLogAllChannelsAgainstRead(benchmark::State& state)
{
    auto& file = benchFile();
    double sampleSeconds = 0;
    double readSeconds = 0;
    std::int64_t samples = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        // The framework's own timing covers both halves together, so each half is timed by hand
        // and its rate worked out from these sums after the loop.
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t k = 0; k < Channels; ++k)
            samples += file.readChannel(k);
        const auto middle = std::chrono::steady_clock::now();
        bytes += file.plainRead();
        const auto end = std::chrono::steady_clock::now();
        sampleSeconds += seconds(middle - start);
        readSeconds += seconds(end - middle);
    }
    const double sampleRate = static_cast<double>(samples) / sampleSeconds;
    const double readRate = static_cast<double>(bytes) / readSeconds;
    state.counters["samples_per_s"] = sampleRate;
    state.counters["sample_bytes_per_s"] = sampleRate * 4;
    state.counters["read_bytes_per_s"] = readRate;
    // A sample takes 4 bytes in the file, so both rates are in bytes here. At 500 million samples
    // per second against a read of 4 GB per second the ratio is 2: the plain read is twice as
    // fast.
    state.counters["read_over_samples"] = readRate / (sampleRate * 4);
}
BENCHMARK(BM_ITLogAllChannelsAgainstRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ITLogSeekTime(benchmark::State& state)
{
    auto& file = benchFile();
    const vlx::ITLogFile& log = file.source->file();
    // The fixed seed gives each run the same times, drawn before the clock starts. Their random
    // order makes neighbouring seeks land far apart, so the previous position is seldom a useful
    // starting point.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> times(0, log.endTime());
    std::vector<std::int64_t> wanted(100000);
    for (auto& time : wanted)
        time = times(random);
    vlx::MappedLogView view;
    view.attach(const_cast<vlx::ITLogFile&>(log));
    for (auto _ : state) {
        for (const std::int64_t time : wanted)
            view.seekTime(time);
        benchmark::DoNotOptimize(view.currentIndex());
    }
    // The inverted rate is time divided by seeks: a pass of 100 000 seeks that takes 10 ms shows
    // as 100 ns.
    state.counters["per_seek"] = benchmark::Counter(static_cast<double>(state.iterations() * wanted.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ITLogSeekTime)->Unit(benchmark::kMillisecond);

class DistanceSource : public test::QuietLogDataSource
{
public:
    ~DistanceSource() override { closeFile(); }

    kelm::RCPtr<test::InMemoryChannel> add(const kelm::String& name, const kelm::String& units, std::size_t count)
    {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = name;
        info->rate = vlx::RateSpec::fromNanoseconds(1'000'000);
        info->sampleCount = static_cast<std::int64_t>(count);
        info->rawType = vlx::Sample::Real64;
        info->sampleWidth = 8;
        info->setUnits(kelm::units::UnitID(units));
        std::vector<vlx::Sample> samples;
        samples.reserve(count);
        // Every channel gets the same ramp of 0.04 per sample, one sample per millisecond. Read as
        // metres, that is 40 m/s.
        for (std::size_t i = 0; i < count; ++i)
            samples.push_back(vlx::Sample::real(static_cast<double>(i) * 0.04));
        auto channel = kelm::makeRC<test::InMemoryChannel>(std::move(info), std::move(samples), std::vector<std::int64_t>{});
        const kelm::RwMutexGuard lock(rwMutex(), true);
        // The channel goes into a copy of the state, which is reindexed before it is published, so
        // the published state already has its index in order. The lock is held from the copy to
        // the publishing, so that no change made in between is lost.
        auto state = copyState();
        state->dataChannels.push_back(channel);
        state->reindex();
        publishState(state);
        return channel;
    }
};

void BM_DistanceChannelAndPositionIndex(benchmark::State& state)
{
    auto source = kelm::makeRC<DistanceSource>();
    source->add(L"Ground Speed", L"km/h", 1'000'000);
    const auto odometer = source->add(L"Odometer", L"m", 1'000'000);
    vlx::DistanceSettings settings;
    settings.distanceNames = {L"Odometer"};
    settings.speedNames = {L"Ground Speed"};
    for (auto _ : state) {
        // Has to be set again on every pass, because the previous one left it true. One iteration
        // thus covers both settings, and only the second channel gets a position index, built from
        // empty each time.
        settings.useDistanceChannel = false;
        benchmark::DoNotOptimize(vlx::buildDistanceChannel(*source, settings));
        settings.useDistanceChannel = true;
        const auto distance = vlx::buildDistanceChannel(*source, settings);
        vlx::PositionIndex index;
        vlx::buildStepIndex(index, distance);
        benchmark::DoNotOptimize(index.data());
    }
}
BENCHMARK(BM_DistanceChannelAndPositionIndex)->Unit(benchmark::kMillisecond);

} // namespace
