// Loading logged data on the log files' loader threads. An STF file of 100 channels of
// 1 000 000 two-byte samples at 1 ms, made by the test builder and read once to warm the page
// cache, opened by a log file until its LogLoaded event (goal under 1 s); then every channel
// read once through cursors on 8 threads (goal at least 100 million samples per second in
// total); four such files loaded at once on their four loader threads (each load time); and a
// maths set of 10 channels of 20-instruction expressions, from the setter to ChannelsChanged,
// then one read of every maths channel. The loader reaches the GUI thread through posted calls,
// so the benchmark runs the toolkit's event loop on its main thread while it waits.
#include "support/stfbuilder.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatacursor.h"
#include "logfiles/vlx_logfile.h"
#include "maths/machine/vlx_mathlibrary.h"

#include "bench_toolkit.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t Channels = 100;
constexpr std::size_t Samples = 1000000;
constexpr int ReadThreads = 8;

// The toolkit with one console event loop for the whole run.
class Toolkit
{
public:
    Toolkit()
    {
        static int argc = 1;
        static char name[] = "logfile_bench";
        static char* argv[] = {name, nullptr};
        wxAppConsole::SetInstance(new wxAppConsole);
        m_init.emplace(argc, argv);
        m_loop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(m_loop.get());
    }
    ~Toolkit() { wxEventLoopBase::SetActive(nullptr); }

    // Runs posted calls until the condition holds (the run's loop is the active one).
    void runUntil(const std::function<bool()>& condition) { benchsupport::runPostedUntil(condition); }

private:
    std::optional<wxInitializer> m_init;
    std::unique_ptr<wxEventLoopBase> m_loop;
};

Toolkit& toolkit()
{
    static Toolkit instance;
    return instance;
}

std::filesystem::path makeFile(int number)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_logfile_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(number) + ".stf");
    stftest::StfBuilder builder;
    builder.setRunTime(static_cast<std::uint32_t>(Samples));
    std::vector<std::uint8_t> samples(Samples * 2);
    for (std::size_t c = 0; c < Channels; ++c) {
        const std::string name = "S" + std::to_string(c);
        OB5_Item source = builder.addSource(name, 7, 1000);
        builder.addOutput("Out" + std::to_string(c), source);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint8_t>(i * 31 + c);
        builder.addData(name, samples);
    }
    builder.saveToFile(path);
    // Read once: the loads below come from the page cache.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
    return path;
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Loaded
{
    kelm::RCPtr<vlx::LogFile> file;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> success = std::make_shared<std::atomic<bool>>(false);
};

Loaded openFile(const std::filesystem::path& path)
{
    Loaded loaded;
    loaded.file = vlx::LogFile::create(kelm::String(path.wstring()));
    loaded.file->logLoaded().connect(
        [done = loaded.done, success = loaded.success](bool ok, kelm::String, kelm::RCPtr<vlx::LogFile>) {
            success->store(ok);
            done->store(true);
        });
    return loaded;
}

// Every sample of the channels whose names start with prefix, split over the threads.
std::uint64_t readChannels(vlx::LogFile& file, const char* prefix, int threads)
{
    std::vector<kelm::RCPtr<vlx::LogChannel>> all;
    file.dataSource()->channels(all);
    std::vector<kelm::RCPtr<vlx::LogChannel>> channels;
    for (const auto& channel : all)
        if (channel->info() && channel->info()->name.toUtf8().rfind(prefix, 0) == 0)
            channels.push_back(channel);
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> total{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::vector<double> values(4096);
            double checksum = 0;
            for (std::size_t k = next++; k < channels.size(); k = next++) {
                vlx::ChannelSampleCursor cursor(channels[k], 4096);
                const std::int64_t count = cursor.sampleCount();
                for (std::int64_t first = 0; first < count; first += 4096) {
                    const std::int64_t n = std::min<std::int64_t>(4096, count - first);
                    cursor.readValues(first, std::span<double>(values.data(), static_cast<std::size_t>(n)));
                    checksum += values[static_cast<std::size_t>(n - 1)];
                    total += static_cast<std::uint64_t>(n);
                }
            }
            benchmark::DoNotOptimize(checksum);
        });
    }
    for (auto& worker : workers)
        worker.join();
    return total.load();
}

void BM_LogFileLoadAndRead(benchmark::State& state)
{
    Toolkit& gui = toolkit();
    const auto path = makeFile(0);
    double loadSeconds = 0;
    double samplesPerSecond = 0;
    for (auto _ : state) {
        Loaded loaded;
        loadSeconds = secondsOf([&] {
            loaded = openFile(path);
            gui.runUntil([&] { return loaded.done->load(); });
        });
        if (!loaded.success->load()) {
            state.SkipWithError("the file did not load");
            break;
        }
        std::uint64_t samples = 0;
        const double readSeconds = secondsOf([&] { samples = readChannels(*loaded.file, "Out", ReadThreads); });
        samplesPerSecond = static_cast<double>(samples) / readSeconds;
        loaded.file = nullptr;
    }
    state.counters["load_s"] = loadSeconds;
    state.counters["read_Msamples_per_s"] = samplesPerSecond / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_LogFileLoadAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LogFileFourAtOnce(benchmark::State& state)
{
    Toolkit& gui = toolkit();
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(makeFile(i + 1));
    std::vector<double> seconds(4);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Loaded> files;
        for (const auto& path : paths)
            files.push_back(openFile(path));
        std::vector<bool> seen(4, false);
        gui.runUntil([&] {
            bool all = true;
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!seen[i] && files[i].done->load()) {
                    seen[i] = true;
                    seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
                all = all && seen[i];
            }
            return all;
        });
        files.clear();
    }
    for (int i = 0; i < 4; ++i)
        state.counters["load" + std::to_string(i) + "_s"] = seconds[static_cast<std::size_t>(i)];
    for (const auto& path : paths)
        std::filesystem::remove(path);
}
BENCHMARK(BM_LogFileFourAtOnce)->Unit(benchmark::kMillisecond)->Iterations(2);

// 20 instructions: ten loads of channels and nine operators, then the scale.
std::wstring expression(int k)
{
    std::wstring text;
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            text += (i % 2) ? L" + " : L" * ";
        text += L"'Out" + std::to_wstring((k * 10 + i) % Channels) + L"'";
    }
    return L"(" + text + L") / 3";
}

void BM_LogFileMathsSet(benchmark::State& state)
{
    Toolkit& gui = toolkit();
    const auto path = makeFile(9);
    Loaded loaded = openFile(path);
    gui.runUntil([&] { return loaded.done->load(); });
    if (!loaded.success->load()) {
        state.SkipWithError("the file did not load");
        return;
    }
    double applySeconds = 0;
    double readSeconds = 0;
    int generation = 0;
    for (auto _ : state) {
        vlx::MathLibrary library;
        for (int k = 0; k < 10; ++k) {
            auto info = std::make_shared<vlx::LogChannelInfo>();
            info->name = kelm::String(L"Maths" + std::to_wstring(generation) + L"_" + std::to_wstring(k));
            info->script = kelm::String(expression(k));
            info->flags |= vlx::LogChannelInfo::OwnRate;
            info->rawType = vlx::LogChannelInfo::RawReal64;
            info->sampleWidth = 8;
            library.addChannel(info);
        }
        const kelm::String last(L"Maths" + std::to_wstring(generation) + L"_9");
        applySeconds = secondsOf([&] {
            loaded.file->setMathsSet(2, library);
            gui.runUntil([&] {
                const auto names = loaded.file->channelNames();
                return std::find(names.begin(), names.end(), last) != names.end();
            });
        });
        const std::string prefix = "Maths" + std::to_string(generation) + "_";
        readSeconds = secondsOf([&] { benchmark::DoNotOptimize(readChannels(*loaded.file, prefix.c_str(), 1)); });
        ++generation;
    }
    state.counters["set_to_channels_changed_s"] = applySeconds;
    state.counters["read_maths_s"] = readSeconds;
    loaded.file = nullptr;
    std::filesystem::remove(path);
}
BENCHMARK(BM_LogFileMathsSet)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
