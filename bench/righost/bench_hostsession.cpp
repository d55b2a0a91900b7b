// The host session with the real plug-in loaded by path, over the designed CAN page: two CAN
// channels, a maths channel and a CAN transmit of it, five gauges on page 0 and an embedded
// TrueType face (the plug-in's tests check that this image loads and draws).
//
// BM_HostFrameLoop: per iteration the frames of A = 10 and B = 3 are fed and one timer event
// runs (delivery, 20 ticks, one update that draws and presents); frames per second.
// BM_HostSession60Hz: the session runs standalone on its own thread with its 1 ms timer, and
// the designer's reading side copies one frame from the shared memory every 1/60 s for 10 s,
// from the first frame presented.
// Goal: every copy finds a newer frame (no frame lost) and no copy starts more than one frame
// period late.
#include "startup/righost_pxrighost.h"

#include "simlink_framememory.h"

#include "vzve9_sumpage.h"

#include "system/kelm_clock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

namespace {

const char* const PluginPath = VZVE9_PLUGIN_PATH;
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The designed page with its embedded face; empty when the face cannot be read.
setupimage::Bytes pageImage()
{
    const setupimage::Bytes face = sumpage::readFile(FontPath);
    if (face.empty())
        return {};
    return sumpage::image(face);
}

// Whether the copied panel shows the warning lit by B = 3: the designed page loaded and
// drew with the frames fed.
bool warningLit(const SharedFrame& frame)
{
    const sumpage::Box& box = sumpage::WarningBox;
    const std::size_t x = static_cast<std::size_t>(box.x + box.width / 2);
    const std::size_t y = static_cast<std::size_t>(box.y + box.height / 2);
    if (x >= frame.width || y >= frame.height || frame.pixels.size() < std::size_t{frame.width} * frame.height)
        return false;
    const std::uint32_t got = frame.pixels[y * frame.width + x];
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((sumpage::WarningLit >> shift) & 0xFF);
        if (std::abs(a - b) > 8)
            return false;
    }
    return true;
}

// A fresh folder under the temporary folder, removed with everything in it.
struct BenchFolder
{
    BenchFolder()
        : path(std::filesystem::temp_directory_path() / ("righost_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path / "config");
        std::filesystem::create_directories(path / "fsroot");
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path path;
};

// Sets an environment variable for the benchmark's lifetime, then restores it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class SteppedClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return milliseconds; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
    std::uint32_t milliseconds = 0;
};

void BM_HostFrameLoop(benchmark::State& state)
{
    righost::HostOptions options;
    options.pluginName = PluginPath;
    SteppedClock clock;
    righost::PXRigHost session(options, clock);
    const setupimage::Bytes image = pageImage();
    if (image.empty()) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    session.host().setupRegion().write(session.host().setupOffset(), image.data(),
                                       static_cast<std::uint32_t>(image.size()));
    session.hostStart();
    const Message::CanFrame a{0, 8, sumpage::IdentifierA, {10}};
    const Message::CanFrame b{0, 8, sumpage::IdentifierB, {3}};
    SharedFrameReader reader(session.host().sharedMemoryName());
    SharedFrame frame;
    reader.copyFrame(frame);
    const std::uint32_t before = frame.counter;
    for (auto _ : state) {
        session.host().pushCanFrame(a);
        session.host().pushCanFrame(b);
        clock.milliseconds += 20;
        session.hostTimerTick({});
    }
    reader.copyFrame(frame);
    const std::uint32_t presented = frame.counter - before;
    // Untimed: a few more events, so that even a run of one iteration has frames drawn after
    // the values arrived to look at.
    for (int event = 0; event < 10; ++event) {
        clock.milliseconds += 20;
        session.hostTimerTick({});
    }
    reader.copyFrame(frame);
    if (!warningLit(frame)) {
        state.SkipWithError("the designed page did not draw the warning lit by the CAN frames");
        return;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrameLoop)->Unit(benchmark::kMillisecond);

void BM_HostSession60Hz(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // The run's setup, its log folder (where the standalone run writes its frame picture) and
    // the plug-in's file-system root, all in a folder of its own rather than the user's.
    const BenchFolder folder;
    const std::filesystem::path setupFile = folder.path / "setup.bin";
    {
        const setupimage::Bytes image = pageImage();
        if (image.empty()) {
            state.SkipWithError("DejaVu Sans is missing");
            return;
        }
        std::ofstream(setupFile, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                         static_cast<std::streamsize>(image.size()));
    }
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", (folder.path / "config").string());
    for (auto _ : state) {
        righost::HostOptions options;
        options.pluginName = PluginPath;
        options.setupName = setupFile.string();
        options.fsRoot = (folder.path / "fsroot").string();
        righost::PXRigHost session(options);
        SharedFrameReader reader(session.host().sharedMemoryName());
        std::thread host([&] { session.hostRun(); });

        constexpr auto Period = std::chrono::microseconds(16667);
        constexpr int Copies = 600;   // 10 s
        SharedFrame frame;
        // The schedule starts once frames flow: the block holds frame 0 before any present,
        // and the boot draws frame 1 before it loads the page; copies before frame 2 would
        // count the boot, not the session, as lost frames.
        const Clock::time_point bootDeadline = Clock::now() + std::chrono::seconds(10);
        while ((reader.copyFrame(frame) != SharedFrameReader::Result::Copied || frame.counter < 2)
               && Clock::now() < bootDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (frame.counter < 2) {
            boost::asio::post(session.io(), [&] { session.io().stop(); });
            host.join();
            state.SkipWithError("frames were not presented within 10 s of the start");
            break;
        }
        std::uint32_t lastCounter = frame.counter;
        int copied = 0;
        int lost = 0;
        Clock::duration longestCopy{};
        Clock::duration worstLateness{};
        const Clock::time_point start = Clock::now() + Period;
        for (int i = 0; i < Copies; ++i) {
            const Clock::time_point due = start + i * Period;
            std::this_thread::sleep_until(due);
            const Clock::time_point began = Clock::now();
            worstLateness = std::max(worstLateness, began - due);
            const SharedFrameReader::Result result = reader.copyFrame(frame);
            longestCopy = std::max(longestCopy, Clock::now() - began);
            if (result == SharedFrameReader::Result::Copied && frame.counter != lastCounter) {
                ++copied;
                lastCounter = frame.counter;
            } else {
                ++lost;
            }
        }
        boost::asio::post(session.io(), [&] { session.io().stop(); });
        host.join();
        reader.copyFrame(frame);
        const std::uint32_t presented = frame.counter;
        using Ms = std::chrono::duration<double, std::milli>;
        state.counters["presented"] = presented;
        state.counters["copied"] = copied;
        state.counters["lost"] = lost;
        state.counters["longest_copy_ms"] = Ms(longestCopy).count();
        state.counters["worst_late_ms"] = Ms(worstLateness).count();
        std::printf("presented %u, copied %d, lost %d, longest copy %.3f ms, worst lateness %.3f ms\n",
                    presented, copied, lost, Ms(longestCopy).count(),
                    Ms(worstLateness).count());
    }
}
BENCHMARK(BM_HostSession60Hz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
