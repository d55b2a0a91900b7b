// Reading an STF file from the page cache: 16 sources of 8 000 000 two-byte samples (256 MB)
// made by the test builder and read once to warm the cache; then every sample of every source
// through StfChannelReader in blocks of 65 536 samples into raw buffers, in a streamed and an
// in-memory session, and the whole file with plain read() calls. Goal: the streamed read at
// least 1 GB/s. The counters give the three rates in GB/s and the two ratios to read().
// The same file as a streamed STF data source: the time to its published channel state; every
// sample through the source's channels with cursors of 256-sample blocks decoding to float64
// (goal at least 100 million samples per second); a trimmed copy of a tenth of its range (MB/s).
// And saveAs of a model of 100 outputs and 1 000 lap marks (goal under 100 ms).
#include "support/stfbuilder.h"

#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatamarker.h"
#include "logfiles/vlx_logdatasourcestf.h"
#include "logfiles/vlx_stffile.h"
#include "logfiles/vlx_stfreader.h"

#include "core/kelm_rwmutex.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <span>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Measures STF reading, exporting and saving through temporary files. The first two benchmarks
// each build the same large file with makeFile, run readPlain over it before timing, and remove it
// at the end. One compares readAll on two kinds of session with plain reads; the other goes
// through LogDataSourceStf, its channels and its export. The last builds a small model in memory
// and times writing markers and saving. secondsOf supplies the inner timings, which are reported
// as counters because a row's own time covers more than one step.
constexpr std::size_t Sources = 16;
constexpr std::size_t SamplesPerSource = 8000000;
constexpr std::size_t Block = 65536;

// Writes the file and returns its path; the caller has to remove it. The name depends only on the
// process id, so both benchmarks use the same path one after the other. The outputs are named
// "Out0" to "Out15", and BM_StfDataSource relies on these names to pick its channels and to fill
// its export request.
std::filesystem::path makeFile()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_stffile_" + std::to_string(::getpid()) + ".stf");
    stftest::StfBuilder builder;
    builder.setRunTime(SamplesPerSource);
    std::vector<std::uint8_t> samples(SamplesPerSource * 2);
    for (std::size_t s = 0; s < Sources; ++s)
    {
        const std::string name = "S" + std::to_string(s);
        OB5_Item source = builder.addSource(name, 7);
        builder.addOutput("Out" + std::to_string(s), source);
        // The cast keeps the low byte, so byte 10 of source 1 is 311 - 256 = 55. The pattern
        // repeats every 256 bytes and is shifted by one from source to source.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(i * 31 + s);
        builder.addData(name, samples);
    }
    builder.saveToFile(path);
    return path;
}

// Runs the work once and returns the wall time in seconds. Results leave the work through captured
// references.
double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every sample of every output; the bytes delivered.
std::uint64_t readAll(vlx::stf::File& file)
{
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    kelm::RwMutex mutex;
    std::uint64_t bytes = 0;
    for (std::size_t o = 0; o < file.outputCount(); ++o)
    {
        vlx::SampleBlock block;
        for (std::uint64_t first = 0;;)
        {
            // Guard and reader are made anew for each block, so their cost is part of the measured
            // rate.
            kelm::RwMutexGuard hold(mutex, false);
            vlx::StfChannelReader reader(file, o, pool, hold, streams);
            block.startIndex = static_cast<std::int64_t>(first);
            block.elementCount = Block;
            std::uint64_t next = 0;
            const std::uint64_t n = reader.read(block, next);
            // Zero samples marks the end of this output. With full blocks, 8 000 000 samples take
            // 122 blocks of 65 536 and a last one of 4 608; the read after that ends the loop.
            if (n == 0)
                break;
            // Two bytes per sample, as makeFile wrote them.
            bytes += n * 2;
            benchmark::DoNotOptimize(block.raw.data());
            // Goes on from the position the reader reported in next, not from first + n.
            first = next;
        }
    }
    return bytes;
}

std::uint64_t readPlain(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    // A total of 0 makes the plain rate 0, for which the ratios in BM_StfFileRead have a guard.
    if (fd < 0)
        return 0;
    // 65 536 * 2 * 16 bytes, so 2 MiB per read() call.
    std::vector<char> buffer(Block * 2 * 16);
    std::uint64_t total = 0;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // read() gives 0 at the end of the file and -1 on an error; both end the loop with the
        // bytes counted so far.
        if (got <= 0)
            break;
        total += static_cast<std::uint64_t>(got);
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    return total;
}

void BM_StfFileRead(benchmark::State& state)
{
    const std::filesystem::path path = makeFile();
    readPlain(path);   // into the page cache
    const kelm::String text(path.wstring());
    double streamedRate = 0;
    double memoryRate = 0;
    double plainRate = 0;
    for (auto _ : state)
    {
        vlx::stf::File streamed;
        // Opening lies outside secondsOf, here and for the in-memory session, so neither rate
        // includes it.
        streamed.openStreamed(text);
        std::uint64_t bytes = 0;
        const double streamedSeconds = secondsOf([&] { bytes = readAll(streamed); });
        // Bytes per second over 1e9: 256 000 000 bytes in 0.2 s are 1.28 GB/s. The variable bytes
        // is reused, so each rate must be worked out before the next pass overwrites it.
        streamedRate = static_cast<double>(bytes) / streamedSeconds / 1e9;
        streamed.close();

        vlx::stf::File memory;
        memory.open(text);
        const double memorySeconds = secondsOf([&] { bytes = readAll(memory); });
        memoryRate = static_cast<double>(bytes) / memorySeconds / 1e9;
        memory.close();

        const double plainSeconds = secondsOf([&] { bytes = readPlain(path); });
        plainRate = static_cast<double>(bytes) / plainSeconds / 1e9;
    }
    state.counters["streamed_GBps"] = streamedRate;
    state.counters["memory_GBps"] = memoryRate;
    state.counters["read_GBps"] = plainRate;
    state.counters["streamed_to_read"] = plainRate > 0 ? streamedRate / plainRate : 0;
    state.counters["memory_to_read"] = plainRate > 0 ? memoryRate / plainRate : 0;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
// A single iteration, as the passes already run over the whole file and the rates are assigned,
// not summed: with more iterations only the last would show.
BENCHMARK(BM_StfFileRead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StfDataSource(benchmark::State& state)
{
    const std::filesystem::path path = makeFile();
    readPlain(path);
    const kelm::String text(path.wstring());
    double openMs = 0;
    double samplesPerSecond = 0;
    double exportMBps = 0;
    for (auto _ : state)
    {
        auto source = kelm::makeRC<vlx::LogDataSourceStf>();
        // Streaming and suspension are set before openFile, so the timed opening runs with both in
        // place.
        source->setStreamingFlag(true);
        source->setSuspended(false);
        bool opened = false;
        openMs = secondsOf([&] { opened = source->openFile(text); }) * 1e3;
        if (!opened)
        {
            state.SkipWithError("open failed");
            // SkipWithError does not leave the loop by itself. After the break the code below
            // still removes the file.
            break;
        }
        std::vector<kelm::RCPtr<vlx::LogChannel>> channels;
        source->channels(channels);
        std::vector<double> values(256);
        std::uint64_t samples = 0;
        double checksum = 0;
        const double readSeconds = secondsOf([&] {
            for (const auto& channel : channels)
            {
                const auto info = channel->info();
                // rfind with position 0 only tests whether the name begins with "Out". Other
                // channels and empty ones are passed over, so that the count covers the file's
                // outputs.
                if (!info || info->sampleCount == 0 || info->name.toUtf8().rfind("Out", 0) != 0)
                    continue;
                // The cursor's block size equals the step of the loop, so each request starts on a
                // multiple of 256.
                vlx::ChannelSampleCursor cursor(channel, 256);
                for (std::int64_t first = 0; first < info->sampleCount; first += 256)
                {
                    // Shortens the last request to what is left: 600 samples would be read as 256,
                    // 256 and 88. The loop condition keeps n at 1 or more, so values[n - 1] below
                    // is a valid index.
                    const std::int64_t n = std::min<std::int64_t>(256, info->sampleCount - first);
                    cursor.readValues(first, std::span<double>(values.data(), static_cast<std::size_t>(n)));
                    checksum += values[static_cast<std::size_t>(n - 1)];
                    samples += static_cast<std::uint64_t>(n);
                }
            }
        });
        samplesPerSecond = static_cast<double>(samples) / readSeconds;
        // The same blocks through the source alone, raw: what the decoding adds shows beside it.
        std::uint64_t rawSamples = 0;
        const double rawSeconds = secondsOf([&] {
            for (std::uint32_t o = 0; o < source->file().outputCount(); ++o)
            {
                vlx::SampleBlock block;
                // The loop has no step of its own: readSamples moves first on through its last
                // argument, and a result of 0 or less ends the output.
                for (std::int64_t first = 0;;)
                {
                    block.startIndex = first;
                    block.elementCount = 256;
                    const std::int64_t n = source->readSamples(o, block, first);
                    if (n <= 0)
                        break;
                    benchmark::DoNotOptimize(block.raw.data());
                    rawSamples += static_cast<std::uint64_t>(n);
                }
            }
        });
        state.counters["raw_Msamples_per_s"] = static_cast<double>(rawSamples) / rawSeconds / 1e6;
        // The last value of each block summed: shows that the blocks were decoded.
        state.counters["value_checksum"] = checksum;
        state.counters["samples_read"] = static_cast<double>(samples);

        vlx::stf::ExportRequest request;
        for (std::size_t s = 0; s < Sources; ++s)
            request.channelNames.push_back(kelm::String(("Out" + std::to_string(s)).c_str()));
        request.start = 0;
        // End of the range at a tenth of the run time, by integer division.
        request.end = source->file().runTimeNs() / 10;
        // The suffix is added to the full name, giving "....stf.part.stf", so the export never
        // writes over the file it reads from.
        const std::filesystem::path target = path.string() + ".part.stf";
        request.path = kelm::String(target.wstring());
        const double exportSeconds = secondsOf([&] { source->exportRange(request, {}, nullptr); });
        std::error_code ignored;
        // The rate counts the bytes of the written copy, not those read for it, so the size must
        // be taken before the file is removed.
        exportMBps = static_cast<double>(std::filesystem::file_size(target, ignored)) / exportSeconds / 1e6;
        std::filesystem::remove(target, ignored);
        source->closeFile();
    }
    state.counters["open_ms"] = openMs;
    state.counters["Msamples_per_s"] = samplesPerSecond / 1e6;
    state.counters["export_MBps"] = exportMBps;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_StfDataSource)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StfSaveAsModel(benchmark::State& state)
{
    stftest::StfBuilder builder;
    builder.setRunTime(100000);
    OB5_Item source = builder.addSource("S", 7);
    // 2000 bytes for one source that all 100 outputs share: the data stays small, so that the time
    // shows the cost of the model and not of copying samples.
    builder.addData("S", std::vector<std::uint8_t>(2000, 1));
    for (int i = 0; i < 100; ++i)
        builder.addOutput("Out" + std::to_string(i), source);
    const std::vector<std::uint8_t> bytes = builder.saveToMemory();
    vlx::stf::File file;
    // The store is opened from the bytes first and load() follows. bytes is declared before file
    // and so outlives it.
    file.openStoreFromMemory(bytes.data(), bytes.size());
    file.load();
    vlx::LogDataMarkerList markers;
    for (int i = 0; i < 1000; ++i)
    {
        vlx::LogDataMarker marker;
        // Widened before the multiplication: the last marker's 999 * 100 000 000 does not fit in
        // 32 bits.
        marker.time = std::int64_t{i} * 100000000;
        marker.id = 32;
        marker.kind = 32;
        // The index is split into two bytes, low one first, so that the markers differ: 999 is
        // 0x3E7 and gives 0xE7 and 0x03.
        marker.extraBytes[0] = static_cast<std::uint8_t>(i);
        marker.extraBytes[1] = static_cast<std::uint8_t>(i >> 8);
        markers.push_back(marker);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_stfsave_" + std::to_string(::getpid()) + ".stf");
    const kelm::String text(path.wstring());
    for (auto _ : state)
    {
        // Writing the markers is inside the loop, so the row's time is that of both calls. Each
        // iteration after the first saves to a path that has been used before.
        file.writeMarkers(markers, 32);
        benchmark::DoNotOptimize(file.saveAs(text));
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_StfSaveAsModel)->Unit(benchmark::kMillisecond);

} // namespace
