// A graphic selector's value look-up: 64 entries, each with its own graphic, asked
// alternately for two values so that the cache never answers and every call walks the
// entries and resolves the entry's graphic by name through the setup's graphic model.
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <memory>
#include <string>

namespace {

constexpr int SelectorEntries = 64;

struct GraphicSourceBenchSetup
{
    std::shared_ptr<SetupModel> setup;
    std::unique_ptr<GraphicSourceInput> selector;
};

GraphicSourceBenchSetup makeSelectorSetup()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxInitAllImageHandlers();
    const SetupCompanionFactories saved = setupCompanionFactories();
    installUnifiedChannelModelCompanion();
    installGraphicModelCompanions();
    GraphicSourceBenchSetup made{newSetupModel(9), nullptr};
    setupCompanionFactories() = saved;
    SetupModel& setup = *made.setup;
    const kelm::SetupUndoScope scope(setup, kelm::String(L"fill"));
    made.selector = std::make_unique<GraphicSourceInput>(setup.addChannel(10, kelm::String(L"Selector")));
    made.selector->setEntryCount(SelectorEntries);
    wxImage image(16, 16, false);
    for (int entry = 0; entry < SelectorEntries; ++entry) {
        image.SetRGB(wxRect(0, 0, 16, 16), static_cast<unsigned char>(entry), 40, 90);
        const std::unique_ptr<Graphic> graphic = Graphic::newFromBitmap(
            setup, kelm::String::fromUtf8("entry " + std::to_string(entry) + ".png"), wxBitmap(image));
        made.selector->setGraphicAt(entry, setup.graphicOf(graphic->item())->graphicAt(0));
    }
    return made;
}

void GraphicForValueAlternating(benchmark::State& state)
{
    const GraphicSourceBenchSetup made = makeSelectorSetup();
    // The last entry's value, and one that matches no entry (entry 0's graphic): both walk
    // every entry.
    const double values[2] = {SelectorEntries - 1.0, SelectorEntries + 10.5};
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(made.selector->graphicForValue(values[next]));
        next ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = made.selector->count();
}
BENCHMARK(GraphicForValueAlternating)->Unit(benchmark::kMicrosecond);

} // namespace
