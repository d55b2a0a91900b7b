// The screens lists behind the events tab and the dialogs, without a window (the toolkit is
// started for its bitmaps): rebuilding the events tab's source and its model over a setup of
// 100 screens, goal under 1 ms; the model asked for 100 cached thumbnails, one repaint of the
// list, goal under 2 ms; and the first thumbnail of a page of 60 gauges beside the preview of
// the same page in the same run, their ratio printed as "library_per_preview" (the library's
// thumbnail should cost no more than the preview it resembles).
#include "bench_toolkit.h"

#include "support/test_gaugegridpage.h"

#include "library/screens_screenlibrarymodel.h"
#include "library/screens_screenlibrarysource.h"

#include "catalogue/setup_displaydefinition.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_ids.h"

#include "cache/kelm_cachecontextdefault.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

constexpr int Screens = 100;
const wxSize RowThumbnail(53, 32);

// A setup of the test display with pages 1 to 100, each one text gauge (and its splash page).
struct HundredScreens
{
    setuptest::ScreenCompanions companions;
    std::shared_ptr<SetupModel> model = newSetupModel(setuptest::GaugeGridPage::DisplayType);

    HundredScreens()
    {
        const_cast<DisplayDefinition&>(model->displayDefinition()).nScreens = Screens + 1;
        for (std::uint16_t number = 1; number <= Screens; ++number) {
            if (model->page(number))
                continue;
            const kelm::RCPtr<SetupItemImpl> page = model->setupItem()->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, number);
            const kelm::RCPtr<SetupItemImpl> gauge = page->appendChild(TID_GAUGE);
            gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
            gauge->setUtf8(VID_VARSTR, ("Screen " + std::to_string(number)).c_str());
        }
        screenOf(*model)->loadPages();
    }
};

// A cache context in a folder of its own, for one benchmark.
struct OwnCache
{
    std::filesystem::path root = std::filesystem::temp_directory_path() / "screen-lists-bench-cache";
    kelm::Signal<> tick;
    std::unique_ptr<kelm::CacheContextDefault> context;

    OwnCache()
    {
        kelm::CacheContextOptions options;
        options.root = kelm::String(root.wstring());
        options.poolThreads = 1;
        context = std::make_unique<kelm::CacheContextDefault>(tick, options);
    }
    ~OwnCache()
    {
        context.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void RebuildEventsSourceAndModelOver100Screens(benchmark::State& state)
{
    // The screens post their node events to the toolkit's queue.
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    HundredScreens setup;
    OwnCache cache;
    int rows = 0;
    for (auto _ : state) {
        ScreenLibraryModel model(std::make_shared<ScreenLibrarySourceEventsTab>(cache.context.get(), setup.model));
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(RebuildEventsSourceAndModelOver100Screens)->Unit(benchmark::kMicrosecond);

void HundredCachedThumbnails(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    HundredScreens setup;
    OwnCache cache;
    ScreenLibraryModel model(std::make_shared<ScreenLibrarySourceEventsTab>(cache.context.get(), setup.model));
    wxBitmap picture;
    for (int row = 0; row < model.rowCount(); ++row)
        model.thumbnail(row, picture, RowThumbnail);
    for (auto _ : state) {
        for (int row = 0; row < model.rowCount(); ++row)
            benchmark::DoNotOptimize(model.thumbnail(row, picture, RowThumbnail));
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(HundredCachedThumbnails)->Unit(benchmark::kMicrosecond);

// Each round: the library's first thumbnail of the page (no cache, so it renders) and the
// preview model's picture of the same page at the same height.
void FirstThumbnailBesideThePreviewOfA60GaugePage(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    setuptest::GaugeGridPage page;
    if (!page.ok()) {
        state.SkipWithError("the page was not built");
        return;
    }
    page.detachHistory();
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(nullptr, page.model);
    const std::shared_ptr<ScreenLibraryItem> item = source->getItem(source->rowFromPageId(page.PageNumber));
    ScreenPreviewModel previews;
    previews.setSetup(page.model);
    const int row = previews.rowOfPage(page.PageNumber);
    using Clock = std::chrono::steady_clock;
    Clock::duration library{};
    Clock::duration preview{};
    int height = RowThumbnail.GetHeight();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        wxBitmap picture;
        benchmark::DoNotOptimize(item->getThumbnail(picture, wxSize(-1, height)));
        const Clock::time_point middle = Clock::now();
        previews.renderPreview(row, height);
        benchmark::DoNotOptimize(previews.preview(row).GetWidth());
        preview += Clock::now() - middle;
        library += middle - start;
        // Another height each round, so that the preview draws again too.
        height = height == RowThumbnail.GetHeight() ? RowThumbnail.GetHeight() + 1 : RowThumbnail.GetHeight();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["library_ms"] = std::chrono::duration<double, std::milli>(library).count() / rounds;
    state.counters["preview_ms"] = std::chrono::duration<double, std::milli>(preview).count() / rounds;
    state.counters["library_per_preview"] =
        preview.count() > 0 ? static_cast<double>(library.count()) / static_cast<double>(preview.count()) : 0.0;
}
BENCHMARK(FirstThumbnailBesideThePreviewOfA60GaugePage)->Unit(benchmark::kMillisecond);

} // namespace
