// The display plug-in's events channel: its pass with 200 keypad registrations over screens 0
// and 1 (100 on toggle channels, 100 screen events) and 25 event-gauge triggers queued before
// each pass, beside the same pass with nothing queued. The events channel runs in every update
// pass, whose whole budget at 300 frames per second is 1.1 ms.
//
// BM_KeySwitchesScreen/0: a key on page 1's screen event (type 6) to page 2 of 40 gauges, from
// the pass that dispatches it through to the first presented frame of page 2: the processor
// time of the update passes (the latch's 50 ms in between are simulated ticks, not counted).
// BM_KeySwitchesScreen/1: the same load from a screen request written directly, without the
// events channel. Goal on the release build: below 10 ms for the key.
#include "vzve9_fakehost.h"
#include "vzve9_gaugegrid.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_output.h"
#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using namespace vzve9;

constexpr std::uint16_t Keys = 25;

// A booted setup whose screen 0 holds the events channel, with the registrations added.
class BootedEvents
{
public:
    explicit BootedEvents(int registrations)
    {
        setupimage::Section gauge;
        gauge.value(1020, 10).value(1022, 0).value(1023, 0).value(1020, 4).value(1021, 4);
        gauge.reference(0, 1, "ev").value(1014, 3);
        setupimage::Section page;
        page.value(1029, 0).type(109, 1);
        page.sub(gauge);
        setupimage::Image image;
        image.count(105, 1).count(107, 1).section(page).section(setupimage::channel(EventMgr::TypeCode));
        FirmwareShutdown();
        simulatorClose();
        image.place(m_host);
        m_plugin = simulatorInit(m_host.host());
        if (!m_plugin || !m_plugin->vtbl->start(m_plugin))
            return;
        m_events = dynamic_cast<EventMgr*>(eventsChannel());
        if (!m_events)
            return;
        for (int i = 0; i < registrations / 2; ++i) {
            std::unique_ptr<Output> toggle = ChannelFactory(53, nullptr, static_cast<std::uint16_t>(1000 + i));
            if (!toggle)
                return;
            const auto key = static_cast<std::uint16_t>(i % Keys);
            const auto screen = static_cast<std::uint16_t>(i % 2);
            m_events->addChannelEvent(toggle.get(), key, 17, EventMgr::TriggerPress, screen);
            m_events->addScreenEvent(key, 6, EventMgr::TriggerPress, screen, static_cast<std::uint16_t>(1 + i % 2));
            m_toggles.push_back(std::move(toggle));
        }
    }
    ~BootedEvents()
    {
        // The toggles are the benchmark's own: their registrations go before them.
        if (m_events) {
            m_events->removeScreen(0);
            m_events->removeScreen(1);
        }
        FirmwareShutdown();
        simulatorClose();
    }
    BootedEvents(const BootedEvents&) = delete;
    BootedEvents& operator=(const BootedEvents&) = delete;

    EventMgr* events() const noexcept { return m_events; }

private:
    FakeRigHost m_host;
    SimPlugin* m_plugin = nullptr;
    EventMgr* m_events = nullptr;
    std::vector<std::unique_ptr<Output>> m_toggles;
};

void queueTriggers(EventMgr& events)
{
    for (std::uint16_t key = 0; key < Keys; ++key)
        events.queueEvent(key, EventMgr::TriggerPress);
}

// Seconds per idle pass over the same registrations, for the ratio.
double idlePass(EventMgr& events)
{
    constexpr int Passes = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Passes; ++i)
        benchmark::DoNotOptimize(events.calculate());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Passes;
}

void BM_EventsPass(benchmark::State& state)
{
    const int queued = static_cast<int>(state.range(0));
    BootedEvents booted(200);
    EventMgr* events = booted.events();
    if (!events || events->registrations().size() != 200) {
        state.SkipWithError("the events channel did not build");
        return;
    }
    // Past the start-up time, so the first-screen post is part of every pass as on a display.
    firmwareSystemState()->millisecondCounter = 5000;
    const double idle = idlePass(*events);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (queued)
            queueTriggers(*events);
        benchmark::DoNotOptimize(events->calculate());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perPass = state.iterations() ? elapsed / static_cast<double>(state.iterations()) : 0.0;
    state.counters["idle_us"] = idle * 1e6;
    state.counters["ratio_to_idle"] = idle > 0 ? perPass / idle : 0.0;
}
BENCHMARK(BM_EventsPass)->Arg(0)->Arg(200);

constexpr std::uint16_t PageGauges = 40;
constexpr std::uint16_t SwitchKey = 6;
constexpr std::uint16_t SwitchPress = EventMgr::TriggerPress;

double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Page 0 holds the events channel on a hidden gauge, page 1 a screen event to page 2, and
// page 2 forty gauges of the frame benchmarks' grid fed by CAN channels 0 to 39. The events
// channel comes after them.
setupimage::Image switchImage(const setupimage::Bytes& face)
{
    using setupimage::Section;
    const std::uint16_t eventsIndex = PageGauges;
    Section hidden;
    hidden.value(1020, 10).value(1022, 0).value(1023, 0).value(1020, 4).value(1021, 4);
    hidden.reference(eventsIndex, 1, "ev").value(1014, 3);
    Section first;
    first.value(1029, 0).type(109, 1);
    first.sub(hidden);
    Section event;
    event.value(1029, SwitchPress).value(1041, 2).value(1138, 6).value(1139, SwitchKey);
    Section second;
    second.value(1029, 1).type(152, 1);
    second.sub(event);
    const std::uint16_t codes[] = {3, 4, 1, 2, 6, 6, 7, 7, 8, 39};
    Section target;
    target.value(1029, 2).type(109, PageGauges);
    for (std::uint16_t i = 0; i < PageGauges; ++i)
        target.sub(gaugegrid::gaugeOf(codes[i % std::size(codes)], i));
    setupimage::Image image;
    image.count(105, 4).count(107, PageGauges + 1);
    image.section(first).section(second).section(target).section(gaugegrid::fontPage(face));
    for (std::uint16_t i = 0; i < PageGauges; ++i)
        image.section(gaugegrid::canChannel(i));
    image.section(setupimage::channel(EventMgr::TypeCode));
    return image;
}

void BM_KeySwitchesScreen(benchmark::State& state)
{
    const bool direct = state.range(0) == 1;
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const setupimage::Bytes face((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (face.empty()) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    FakeRigHost host;
    FirmwareShutdown();
    simulatorClose();
    switchImage(face).place(host);
    SimPlugin* plugin = simulatorInit(host.host());
    if (!plugin || !plugin->vtbl->start(plugin) || !eventsChannel()) {
        state.SkipWithError("the firmware did not boot with its events channel");
        return;
    }
    ScreenMgr& screens = *firmwareScreenMgr();
    SystemState& system = *firmwareSystemState();
    auto* events = dynamic_cast<EventMgr*>(eventsChannel());
    const auto update = [plugin] { plugin->vtbl->update(plugin); };
    const auto ticks = [plugin](int count) {
        for (int i = 0; i < count; ++i)
            plugin->vtbl->tick(plugin);
    };
    // Update passes until a frame of the screen has been presented; false after too many.
    const auto passesUntilShown = [&](std::uint16_t screen) {
        for (int pass = 0; pass < 1000; ++pass) {
            const std::uint32_t presented = host.presents();
            update();
            if (screens.currentScreen == screen && host.presents() != presented)
                return true;
        }
        return false;
    };
    // Past the start-up time, so that the first-screen rule has had its turn.
    ticks(2100);
    update();
    std::size_t gauges = 0;
    for (auto _ : state) {
        // Back on page 1, the way a user would have got there, outside the timing.
        screens.requestedScreen = 1;
        if (!passesUntilShown(1)) {
            state.SkipWithError("page 1 was never shown");
            return;
        }
        system.latchedScreen = 1;
        double counted = 0;
        if (direct) {
            const double start = threadSeconds();
            screens.requestedScreen = 2;
            const bool shown = passesUntilShown(2);
            counted = threadSeconds() - start;
            if (!shown) {
                state.SkipWithError("page 2 was never shown");
                return;
            }
        } else {
            events->queueEvent(SwitchKey, SwitchPress);
            double start = threadSeconds();
            update();
            counted = threadSeconds() - start;
            ticks(60);
            start = threadSeconds();
            const bool shown = passesUntilShown(2);
            counted += threadSeconds() - start;
            if (!shown) {
                state.SkipWithError("the key never brought page 2");
                return;
            }
        }
        gauges = static_cast<std::size_t>(screens.gaugeList().count());
        state.SetIterationTime(counted);
    }
    state.counters["gauges"] = static_cast<double>(gauges);
    FirmwareShutdown();
    simulatorClose();
}
BENCHMARK(BM_KeySwitchesScreen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}   // namespace
