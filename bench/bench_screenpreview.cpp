// Pictures of pages on one core: the preview of an 800 x 480 page of 60 gauges (value gauges in
// an embedded vector font, bars, anti-aliased needles, warnings and texts in equal shares)
// rendered and scaled to a card's height, goal under 5 ms (release build); the same page
// rendered into its screen image whole and within a 100 x 100 dirty rectangle; and moving two
// pages to the front of 200 ordinary pages, then back.
#include "support/test_gaugegridpage.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_node.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugetext.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int PreviewHeight = 120;
constexpr int OrdinaryPages = 200;
constexpr std::uint16_t DisplayType = setuptest::GaugeGridPage::DisplayType;
constexpr std::uint16_t PageNumber = setuptest::GaugeGridPage::PageNumber;

DisplayDefinition& definition(SetupModel& model)
{
    return const_cast<DisplayDefinition&>(model.displayDefinition());
}

// The page of 60 gauges, built under undo and measured without it.
struct PreviewSetup : setuptest::GaugeGridPage
{
    PreviewSetup()
    {
        if (model)
            detachHistory();
    }
};

void PreviewOfA60GaugePage(benchmark::State& state)
{
    PreviewSetup setup;
    if (!setup.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    ScreenPreviewModel previews;
    previews.setSetup(setup.model);
    const int row = previews.rowOfPage(PageNumber);
    // The height alternates, so that every call renders and scales again.
    int height = PreviewHeight;
    for (auto _ : state) {
        previews.renderPreview(row, height);
        benchmark::DoNotOptimize(previews.preview(row).GetWidth());
        height = height == PreviewHeight ? PreviewHeight + 1 : PreviewHeight;
    }
    state.counters["gauges"] = setup.page->gaugeModel()->root().childCount();
    state.counters["width"] = previews.preview(row).GetWidth();
}
BENCHMARK(PreviewOfA60GaugePage)->Unit(benchmark::kMillisecond);

void RenderA60GaugePage(benchmark::State& state)
{
    PreviewSetup setup;
    if (!setup.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    const bool part = state.range(0) != 0;
    const std::shared_ptr<ScreenGraphics> graphics = screenGraphicsOf(*setup.model);
    ScreenImage image(*graphics);
    image.resize(setup.model->displayDefinition());
    for (auto _ : state) {
        if (part)
            image.setDirtyRect(wxRect(350, 190, 100, 100));
        else
            image.invalidate();
        image.render(*setup.page);
        benchmark::DoNotOptimize(image.bitmap().data());
    }
    state.SetLabel(part ? "100 x 100 dirty" : "whole");
}
BENCHMARK(RenderA60GaugePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200 ordinary pages (the display's screen count raised to hold them; 3 to 200 each with one
// text gauge); every iteration moves pages 150 and 151 before page 1, then back before 152.
void MovePagesOf200(benchmark::State& state)
{
    setuptest::ScreenCompanions companions;
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model = newSetupModel(DisplayType);
    model->setUndoHandler(&history);
    definition(*model).nScreens = OrdinaryPages;
    for (int n = 3; n <= OrdinaryPages; ++n) {
        kelm::RCPtr<SetupItemImpl> page = model->setupItem()->appendChild(TID_SCREEN_PAGES);
        page->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(n));
        kelm::RCPtr<SetupItemImpl> gauge = page->appendChild(TID_GAUGE);
        gauge->insertValueT(VID_GAUGE, TextGauge::TypeCode);
        gauge->setString(VID_NAME, kelm::String(L"Text"));
    }
    Screen* screen = screenOf(*model);
    if (screen == nullptr) {
        state.SkipWithError("no screens model");
        return;
    }
    screen->loadPages();
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen->movePages(1, {150, 151}));
        benchmark::DoNotOptimize(screen->movePages(152, {1, 2}));
        // The undo history grows without bound otherwise.
        state.PauseTiming();
        history.clearUndo();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(screen->pageNumbers().size());
    model->setUndoHandler(nullptr);
}
BENCHMARK(MovePagesOf200)->Unit(benchmark::kMillisecond);

} // namespace
