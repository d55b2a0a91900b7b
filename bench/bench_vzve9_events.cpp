// The display plug-in's events channel: its pass with 200 keypad registrations over screens 0
// and 1 (100 on toggle channels, 100 screen events) and 25 event-gauge triggers queued before
// each pass, beside the same pass with nothing queued. The events channel runs in every update
// pass, whose whole budget at 300 frames per second is 1.1 ms.
#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_output.h"
#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_systemstate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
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

}   // namespace
