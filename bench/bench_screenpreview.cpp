// Pictures of pages on one core: the preview of an 800 x 480 page of 60 gauges (value gauges in
// an embedded vector font, bars, anti-aliased needles, warnings and texts in equal shares)
// rendered and scaled to a card's height, goal under 5 ms (release build); the same page
// rendered into its screen image whole and within a 100 x 100 dirty rectangle; and moving two
// pages to the front of 200 ordinary pages, then back.
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_ids.h"

#include "data/kelm_gaugefont.h"
#include "model/kelm_commandhistory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 10;
constexpr int Rows = 6;
constexpr int PreviewHeight = 120;
constexpr int OrdinaryPages = 200;
// The test display: 800 x 480 and a new setup of only pages 0, 1, 2 and 253.
constexpr std::uint16_t DisplayType = 65535;
constexpr std::uint16_t PageNumber = 3;
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint16_t Kinds[] = {ValueGauge::TypeCode, HTBarGauge::TypeCode, NeedleGauge::NeedleCode,
                                   WarningGauge::TypeCode, TextGauge::TypeCode};

// The screens and their graphics registered as the program registers them, for the setups
// made while it lives.
class Companions
{
public:
    Companions()
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    ~Companions() { setupCompanionFactories() = m_saved; }
    Companions(const Companions&) = delete;
    Companions& operator=(const Companions&) = delete;

private:
    SetupCompanionFactories m_saved = setupCompanionFactories();
};

DisplayDefinition& definition(SetupModel& model)
{
    return const_cast<DisplayDefinition&>(model.displayDefinition());
}

// The test display drawing anti-aliased, with a page 3 of 60 gauges in a 10 x 6 grid of 80 x 80
// cells, shapes anti-aliased and the page's font the embedded DejaVu Sans.
struct PreviewSetup
{
    Companions companions;
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model;
    Screen* screen = nullptr;
    std::shared_ptr<ScreenPage> page;

    PreviewSetup()
    {
        model = newSetupModel(DisplayType);
        model->setUndoHandler(&history);
        definition(*model).supportsAntiAlias = true;
        definition(*model).nScreens = 10;
        screen = screenOf(*model);
        if (screen == nullptr)
            return;
        const kelm::RCPtr<SetupItem> font = model->embedFont(kelm::String::fromUtf8(FontPath));
        std::wstring identifier;
        font->getUtf16(VID_FONT, identifier);
        kelm::RCPtr<SetupItemImpl> pageItem = model->setupItem()->appendChild(TID_SCREEN_PAGES);
        pageItem->insertValueT(VID_IDNUM, PageNumber);
        pageItem->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{1});
        kelm::GaugeFont vector(kelm::String(identifier), 18);
        vector.embedded = true;
        vector.antiAliasing = kelm::GaugeFont::AntiAliasingOn;
        toItem(vector, *pageItem);
        screen->loadPages();
        page = screen->screenPage(PageNumber);
        if (!page)
            return;
        for (int i = 0; i < Columns * Rows; ++i) {
            const GaugeRect cell{{i % Columns * 80 + 4, i / Columns * 80 + 4}, {72, 72}};
            page->gaugeModel()->addGauge(Kinds[i % std::size(Kinds)], cell);
        }
        model->setUndoHandler(nullptr);
    }
    ~PreviewSetup()
    {
        page.reset();
        if (model)
            model->setUndoHandler(nullptr);
    }
    PreviewSetup(const PreviewSetup&) = delete;
    PreviewSetup& operator=(const PreviewSetup&) = delete;

    bool ok() const { return page && page->gaugeModel() && page->gaugeModel()->root().childCount() == Columns * Rows; }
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
    Companions companions;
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
