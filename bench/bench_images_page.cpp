// The Images page's information pane for a selection of 200 graphics (Ctrl+A on a long list)
// in a setup of 500 graphics shown by 2 000 gauges on ten screen pages: each graphic's record
// with where it is used, merged (target: under 50 ms on the release build, since the user
// waits for it on every selection change), against the graphic model's look-ups of the same
// rows alone. Needs the display for the bitmaps.
#include "bench_toolkit.h"

#include "rules/images_libraryrules.h"

#include "document/setup_companions.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <wx/image.h>

#include <memory>
#include <string>

namespace {

constexpr int Graphics = 500;
constexpr int Referrers = 2000;
constexpr int Pages = 10;
constexpr int Selected = 200;
constexpr std::uint16_t GraphicReference = 69;

const std::shared_ptr<SetupModel>& usedGraphicsSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installGraphicModelCompanions();
        installScreenCompanion();
        std::shared_ptr<SetupModel> made = newSetupModel(9);
        setupCompanionFactories() = saved;
        kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        std::vector<kelm::RCPtr<SetupItem>> bitmaps;
        for (int i = 0; i < Graphics; ++i) {
            wxImage image(16 + i % 4, 16, true);
            bitmaps.push_back(Graphic::newFromBitmap(*made, kelm::String::fromUtf8("graphic " + std::to_string(i) + ".png"),
                                                     wxBitmap(image))
                                  ->item());
        }
        Screen* const screen = screenOf(*made);
        std::vector<kelm::RCPtr<SetupItem>> pages;
        for (int number = 1; number <= Pages; ++number) {
            kelm::RCPtr<SetupItem> page(screen->page(static_cast<std::uint16_t>(number)).get());
            if (!page)
                page = kelm::RCPtr<SetupItem>(screen->createPage(*made, number).get());
            pages.push_back(page);
        }
        for (int i = 0; i < Referrers; ++i) {
            const kelm::RCPtr<SetupItem> gauge = pages[static_cast<std::size_t>(i % Pages)]->insertChild(TID_GAUGE, -1);
            gauge->setReference(GraphicReference, VID_FILE_NAME, *bitmaps[static_cast<std::size_t>(i % Graphics)]);
        }
        scope.end();
        return made;
    }();
    return setup;
}

bool ready(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return false;
    ensureImageHandlers();
    return true;
}

void BM_ImagesPaneOfTwoHundredGraphics(benchmark::State& state)
{
    if (!ready(state))
        return;
    GraphicModel& graphics = *graphicModelOf(*usedGraphicsSetup());
    for (auto _ : state) {
        images::GraphicInfoRecord record;
        for (int row = 0; row < 2 * Selected; row += 2) {
            if (const kelm::GuardedPtr<Graphic> graphic = graphics.graphicAt(row))
                images::mergeGraphicInfo(record, images::graphicInfoOf(*graphic));
        }
        images::finishGraphicInfo(record);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * Selected);
}
BENCHMARK(BM_ImagesPaneOfTwoHundredGraphics)->Unit(benchmark::kMillisecond);

// The landed part of the same pane: the model's graphic of each selected row.
void BM_ImagesPaneSourceLookupsOnly(benchmark::State& state)
{
    if (!ready(state))
        return;
    GraphicModel& graphics = *graphicModelOf(*usedGraphicsSetup());
    for (auto _ : state) {
        for (int row = 0; row < 2 * Selected; row += 2)
            benchmark::DoNotOptimize(graphics.graphicAt(row));
    }
    state.SetItemsProcessed(state.iterations() * Selected);
}
BENCHMARK(BM_ImagesPaneSourceLookupsOnly)->Unit(benchmark::kMillisecond);

} // namespace
