// The gauge selection under a drag and the edit commands, on an 800 x 480 page (release build,
// one core). Goals: a drag step of all 60 gauges of a page (6 groups of 10, the kinds of the gauge
// model's load benchmark) with snapping on, inside the move's insert bracket and the drag's undo
// macro, under 2 ms, so that the move costs at most an eighth of a 60-frames-per-second frame;
// selecting all 60 and clearing again, each an undo step, under 1 ms; copying 20 gauges that
// each have one input modifier and pasting them back (Ctrl+C, Ctrl+V) under 30 ms.
#include "document/setup_node.h"
#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeselection.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "data/kelm_uuid.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Groups = 6;
constexpr int GaugesPerGroup = 10;
constexpr int PastedGauges = 20;
// The kinds the members cycle through.
constexpr std::uint16_t MemberCodes[] = {6, 7, 1, 12, 25, 14};

// One page of display type 23 (800 x 480) with its history.
struct Page
{
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    kelm::RCPtr<SetupItemImpl> item;
    std::unique_ptr<ScreenPage> page;
    std::unique_ptr<GaugeModel> gauges;
    std::shared_ptr<GaugeSelection> selection;

    Page() : item(model->setupItem()->appendChild(TID_SCREEN_PAGES))
    {
        item->insertValueT(VID_IDNUM, std::uint16_t{1});
    }
    ~Page()
    {
        selection.reset();
        if (page)
            page->setGaugeModel(nullptr);
        gauges.reset();
        page.reset();
        model->setUndoHandler(nullptr);
    }
    kelm::RCPtr<SetupItemImpl> gauge(std::uint16_t code, int n)
    {
        kelm::RCPtr<SetupItemImpl> g = item->appendChild(TID_GAUGE);
        g->insertValueT(VID_GAUGE, code);
        g->setString(VID_NAME, kelm::String::fromUtf8(("Gauge " + std::to_string(n)).c_str()));
        g->insertValueT(VID_POSX, static_cast<std::int16_t>(40 + (n % 10) * 60));
        g->insertValueT(VID_POSY, static_cast<std::int16_t>(40 + (n / 10) * 60));
        g->insertValueT(VID_SIZEX, std::int16_t{40});
        g->insertValueT(VID_SIZEY, std::int16_t{40});
        return g;
    }
    void load()
    {
        page = std::make_unique<ScreenPage>(*model, item);
        gauges = std::make_unique<GaugeModel>(*page);
        page->setGaugeModel(gauges.get());
        gauges->reload();
        gauges->renumberDepthOrder(true);
        model->setUndoHandler(&history);
        selection = gauges->selection();
    }
};

// 6 groups of 10 members.
void fillGroups(Page& p)
{
    for (int g = 0; g < Groups; ++g) {
        kelm::RCPtr<SetupItemImpl> group = p.item->appendChild(TID_GAUGE);
        group->insertValueT(VID_GAUGE, GaugeGroup::TypeCode);
        group->setString(VID_NAME, kelm::String::fromUtf8(("Group " + std::to_string(g)).c_str()));
        group->setUuid(kelm::Uuid(kelm::Uuid::Create));
        for (int m = 0; m < GaugesPerGroup; ++m) {
            const int n = g * GaugesPerGroup + m;
            p.gauge(MemberCodes[n % std::size(MemberCodes)], n)->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *group);
        }
    }
    p.load();
}

void selectMembers(Page& p)
{
    std::vector<std::shared_ptr<Gauge>> members;
    for (int g = 0; g < p.gauges->root().childCount(); ++g) {
        const std::shared_ptr<Gauge> group = p.gauges->root().childAt(g);
        for (int m = 0; m < group->childCount(); ++m)
            members.push_back(group->childAt(m));
    }
    p.selection->selectGauges(members);
}

// One pointer step of a drag as the canvas makes it: the pointer moved one pixel further on
// each axis, the part of the motion the grid has not taken yet carried over.
void DragStepOfSixtyGaugesSnapped(benchmark::State& state)
{
    Page p;
    fillGroups(p);
    selectMembers(p);
    p.selection->beginMove();
    kelm::SetupUndoScope drag(*p.model, kelm::String(L"Move Gauges"));
    GaugePoint pending{0, 0};
    int direction = 1;
    int travelled = 0;
    for (auto _ : state) {
        pending.x += direction;
        pending.y += direction;
        const GaugePoint applied = p.selection->moveBy(pending);
        pending.x -= applied.x;
        pending.y -= applied.y;
        // Back and forth over the page, so that no gauge reaches the edge.
        if (++travelled == 80) {
            travelled = 0;
            direction = -direction;
        }
    }
    state.counters["gauges"] = static_cast<double>(p.selection->size());
}
BENCHMARK(DragStepOfSixtyGaugesSnapped)->Unit(benchmark::kMillisecond);

// The step of a drag that moves every gauge: one grid cell, back and forth.
void GridStepOfSixtyGauges(benchmark::State& state)
{
    Page p;
    fillGroups(p);
    selectMembers(p);
    p.selection->beginMove();
    kelm::SetupUndoScope drag(*p.model, kelm::String(L"Move Gauges"));
    int step = 5;
    for (auto _ : state) {
        const GaugePoint applied = p.selection->moveBy({step, step});
        benchmark::DoNotOptimize(applied);
        step = -step;
    }
}
BENCHMARK(GridStepOfSixtyGauges)->Unit(benchmark::kMillisecond);

void SelectAllAndClearSixtyWithUndoSteps(benchmark::State& state)
{
    Page p;
    for (int n = 0; n < Groups * GaugesPerGroup; ++n)
        p.gauge(MemberCodes[n % std::size(MemberCodes)], n);
    p.load();
    for (auto _ : state) {
        p.selection->selectAll();
        p.selection->clear();
    }
    state.counters["steps"] = static_cast<double>(p.history.undoPosition());
}
BENCHMARK(SelectAllAndClearSixtyWithUndoSteps)->Unit(benchmark::kMillisecond);

void CopyAndPasteTwentyGaugesWithModifiers(benchmark::State& state)
{
    Page p;
    const kelm::RCPtr<SetupItemImpl> channels = p.model->setupItem();
    kelm::RCPtr<SetupItemImpl> rpm = channels->appendChild(TID_OUTPUT);
    rpm->setString(VID_NAME, kelm::String(L"RPM"));
    for (int n = 0; n < PastedGauges; ++n) {
        kelm::RCPtr<SetupItemImpl> modifier = channels->appendChild(TID_OUTPUT);
        modifier->setString(VID_NAME, kelm::String::fromUtf8(("Modifier " + std::to_string(n)).c_str()));
        modifier->insertValueT(VID_AUTO, std::uint8_t{1});
        modifier->insertValueT(VID_HIDDEN, std::uint8_t{1});
        modifier->insertValueT(VID_RZ_MOD_TYPE, std::uint8_t{1});
        modifier->setReference(1, VID_NAME, *rpm);
        p.gauge(1, n)->setReference(66, VID_NAME, *modifier);
    }
    p.load();
    std::unique_ptr<GaugeClipboard> previous = GaugeClipboard::install(nullptr);
    p.selection->selectAll();
    std::size_t pasted = 0;
    for (auto _ : state) {
        p.selection->copy();
        p.selection->paste();
        state.PauseTiming();
        pasted = p.selection->size();
        // The page as it was, the twenty originals selected again.
        p.history.undo();
        p.history.clearUndo();
        state.ResumeTiming();
    }
    state.counters["pasted"] = static_cast<double>(pasted);
    GaugeClipboard::install(std::move(previous));
}
BENCHMARK(CopyAndPasteTwentyGaugesWithModifiers)->Unit(benchmark::kMillisecond);

} // namespace
