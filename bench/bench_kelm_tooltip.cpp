// The tool tip's per-event and per-tick work without a display: the service's hook on the
// motion events it sees for every pointer move, the tick while the pointer moves, the body
// text of a new tip and the placement a resting tip repeats on every tick.

#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"
#include "system/kelm_clock.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kelm::gui::wx;

// Time moves only when timerMilliseconds is called, 7 ms a call, so a run neither waits for nor
// depends on the real clock.
class StepClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now += 7; }
    std::uint64_t counter() override { return now; }
    // At 1000 counts a second the counter is in milliseconds too, and so agrees with the timer
    // reading.
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 0;
};

// Reports no tip and ignores requests to show one, so the benchmarks measure the service's own
// work and need no window.
class NoTip final : public ToolTipHost
{
public:
    bool tipShown() const override { return false; }
    bool tipHolds(const wxWindow*) const override { return false; }
    wxWindow* tipParent() const override { return nullptr; }
    void hideTip() override {}
    bool refreshTipText() override { return false; }
    void placeTip(wxWindow*, const wxPoint&) override {}
    void showTipFor(wxWindow*, const wxPoint&) override {}
};

void BM_ToolTipHookMotion(benchmark::State& state)
{
    // Declared before the service so that it is destroyed after it.
    StepClock clock;
    ToolTipService service(clock, std::make_unique<NoTip>());
    wxMouseEvent motion(wxEVT_MOTION);
    for (auto _ : state)
        benchmark::DoNotOptimize(service.filterEvent(motion));
}
BENCHMARK(BM_ToolTipHookMotion);

void BM_ToolTipTickWhileMoving(benchmark::State& state)
{
    StepClock clock;
    ToolTipService service(clock, std::make_unique<NoTip>());
    wxMouseEvent motion(wxEVT_MOTION);
    for (auto _ : state) {
        // Each tick follows a fresh motion event, so no two ticks come back to back.
        service.filterEvent(motion);
        service.onTick();
    }
}
BENCHMARK(BM_ToolTipTickWhileMoving);

void BM_PlainTipBody(benchmark::State& state)
{
    kelm::String text;
    // Whole 33-character lines are added, so the text may pass the argument: 64 gives 66
    // characters.
    while (text.length() < static_cast<std::size_t>(state.range(0)))
        text += L"Saves the page <as> PNG & more  \n";
    for (auto _ : state)
        benchmark::DoNotOptimize(plainTipBody(text));
    state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(sizeof(wchar_t)));
}
BENCHMARK(BM_PlainTipBody)->Arg(64)->Arg(4096)->Arg(100000);

void BM_PlaceRestingTip(benchmark::State& state)
{
    TipPlacement placement;
    placement.size = {320, 120};
    // With the pointer at (1500, 1110), a 320 by 120 tip opened right and down would reach 1820 by
    // 1230, past the 1600 by 1200 work area on both axes.
    placement.clientOrigin = {1500, 1100};
    placement.windowSize = {80, 25};
    placement.workArea = {0, 0, 1600, 1200};
    placement.fontHeight = 13;
    int x = 0;
    for (auto _ : state) {
        // The mask cycles x through 1500 to 1563, which stays inside the 80-pixel-wide window.
        placement.mouse = {1500 + (x++ & 63), 1110};
        benchmark::DoNotOptimize(placeTip(placement));
    }
}
BENCHMARK(BM_PlaceRestingTip);

} // namespace
