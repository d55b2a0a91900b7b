// The screen library's file and folder sources over the disk cache, without a window (the
// toolkit is started for its event loop and bitmaps); the cache in a temporary folder.
// - A folder of 200 setup files already described: from load to the last itemsChanged with
//   every item there, cache hits only; goal under 300 ms (the Import dialog opened on a known
//   folder), printed beside the same folder's first description ("first_description_ms").
// - The first description of a 16-page setup (preview, 16 renders, 16 PNG stores) as the
//   background worker runs it; goal under 1.5 s.
// - A thumbnail from the memory cache, goal under 0.02 ms; one from the disk cache (PNG load
//   and scale on a loader thread, until its answer is on the GUI thread), goal under 10 ms.
#include "bench_toolkit.h"

#include "support/test_gaugegridpage.h"

#include "library/screens_screenlibrarycache.h"
#include "library/screens_screenlibrarydir.h"
#include "library/screens_screenlibraryfile.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "cache/kelm_cachecontextdefault.h"
#include "model/kelm_setupundoscope.h"

#include <wx/evtloop.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t DisplayType = 7;
constexpr int FolderFiles = 200;

kelm::String text(const fs::path& path)
{
    return kelm::String(path.wstring());
}

// A setup file of pages 1 to pages, each a text gauge; a new setup's other default pages go.
void saveSetup(const fs::path& path, int pages)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"bench"));
        const kelm::RCPtr<SetupItemImpl> root = setup->setupItem();
        for (std::int32_t i = root->childCount(TID_SCREEN_PAGES) - 1; i >= 0; --i) {
            const kelm::RCPtr<SetupItem> page = root->childAt(TID_SCREEN_PAGES, i);
            if (page && page->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(0) > pages)
                root->removeChild(TID_SCREEN_PAGES, i);
        }
        for (int number = 1; number <= pages; ++number) {
            kelm::RCPtr<SetupItemImpl> page = setup->page(number);
            if (!page) {
                page = setup->setupItem()->appendChild(TID_SCREEN_PAGES);
                page->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(number));
            }
            const kelm::RCPtr<SetupItemImpl> gauge = page->appendChild(TID_GAUGE);
            gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
            gauge->setUtf8(VID_VARSTR, ("Screen " + std::to_string(number)).c_str());
        }
    }
    setup->saveAs(text(path));
}

// A cache context in a folder of its own, and the files the benchmark describes.
struct Workspace
{
    setuptest::ScreenCompanions companions;
    fs::path root = fs::temp_directory_path() / "screen-library-bench";
    kelm::Signal<> tick;
    std::unique_ptr<kelm::CacheContextDefault> cache;

    Workspace()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directories(root / "files");
        kelm::CacheContextOptions options;
        options.root = text(root / "cache");
        cache = std::make_unique<kelm::CacheContextDefault>(tick, options);
    }
    ~Workspace()
    {
        cache.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path file(const std::string& name) const { return root / "files" / (name + "." + setupExtension(DisplayType).toUtf8()); }

    // The services' results handed over until the condition holds (30 s at most).
    bool deliverUntil(const std::function<bool()>& condition)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            tick.emit();
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_ALL);
            else if (wxTheApp != nullptr)
                wxTheApp->ProcessPendingEvents();
            if (condition())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
};

void DescribedFolderOf200Files(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Workspace space;
    for (int i = 0; i < FolderFiles; ++i)
        saveSetup(space.file("setup" + std::to_string(i)), 2);
    const fs::path folder = space.root / "files";
    const int expected = FolderFiles * 2;

    // The first description of the whole folder, once.
    const Clock::time_point firstStart = Clock::now();
    {
        const auto source = std::make_shared<ScreenLibrarySourceDir>(space.cache.get(), text(folder), false);
        source->load();
        if (!space.deliverUntil([&] { return source->itemCount() == expected; })) {
            state.SkipWithError(("the folder was not described: " + std::to_string(source->itemCount()) + " of " + std::to_string(expected) + " items").c_str());
            return;
        }
        space.deliverUntil([&] { return !space.cache->isBusy(); });
    }
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();

    for (auto _ : state) {
        const auto source = std::make_shared<ScreenLibrarySourceDir>(space.cache.get(), text(folder), false);
        source->load();
        if (!space.deliverUntil([&] { return source->itemCount() == expected; })) {
            state.SkipWithError("the folder did not list");
            return;
        }
        state.PauseTiming();
        space.deliverUntil([&] { return !space.cache->isBusy(); });
        state.ResumeTiming();
    }
    state.counters["first_description_ms"] = first;
    state.counters["items"] = expected;
}
BENCHMARK(DescribedFolderOf200Files)->Unit(benchmark::kMillisecond)->Iterations(5);

void FirstDescriptionOf16Pages(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Workspace space;
    const fs::path path = space.file("sixteen");
    saveSetup(path, 16);
    const std::string key = contentCacheKey(text(path));
    std::size_t pages = 0;
    for (auto _ : state) {
        const std::shared_ptr<ScreenLibraryCacheData> data = ScreenLibrarySourceFile::threadLoad(*space.cache, text(path), key);
        pages = data ? data->pages.size() : 0;
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(FirstDescriptionOf16Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// A described file and its source, the items there.
struct DescribedFile
{
    Workspace space;
    std::shared_ptr<ScreenLibrarySourceFile> source;

    bool ready()
    {
        const fs::path path = space.file("thumbs");
        saveSetup(path, 4);
        source = std::make_shared<ScreenLibrarySourceFile>(space.cache.get(), text(path));
        source->load();
        const bool described = space.deliverUntil([&] { return source->itemCount() == 4; });
        space.deliverUntil([&] { return !space.cache->isBusy(); });
        return described;
    }
};

void MemoryCachedThumbnail(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    DescribedFile file;
    if (!file.ready()) {
        state.SkipWithError("the file was not described");
        return;
    }
    const std::shared_ptr<ScreenLibraryItem> item = file.source->getItem(0);
    wxBitmap shown;
    file.space.deliverUntil([&] { return item->getThumbnail(shown, wxSize(-1, 100)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(item->getThumbnail(shown, wxSize(-1, 100)));
}
BENCHMARK(MemoryCachedThumbnail)->Unit(benchmark::kMicrosecond);

// Each round a height not cached yet: the PNG is loaded and scaled on a loader thread and the
// bitmap made on the GUI thread.
void DiskCachedThumbnail(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    DescribedFile file;
    if (!file.ready()) {
        state.SkipWithError("the file was not described");
        return;
    }
    const std::shared_ptr<ScreenLibraryItem> item = file.source->getItem(0);
    int height = 20;
    for (auto _ : state) {
        ++height;
        wxBitmap shown;
        item->getThumbnail(shown, wxSize(-1, height));
        if (!file.space.deliverUntil([&] { return item->getThumbnail(shown, wxSize(-1, height)); })) {
            state.SkipWithError("the thumbnail did not load");
            return;
        }
    }
}
BENCHMARK(DiskCachedThumbnail)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
