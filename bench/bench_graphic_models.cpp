// The list of a setup's bitmaps and graphic selectors: asking every row of 500 bitmaps and 50
// selectors for its source, once with empty caches (every bitmap decoded, every input source
// made) and once with the caches filled.
#include "channels/setup_channelfiltermodel.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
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

// Times sourceAt over all rows of a GraphicInputModel. Both benchmarks go through AskEverySource
// and share one setup, which graphicsSetup builds on first use and keeps until exit, so its
// building stays out of the timed loops. The GraphicModel's cache is shared along with it, so each
// run prepares its own starting state: the warm run fills the caches up front, the cold run
// empties them before every pass.
constexpr int Bitmaps = 500;
constexpr int Selectors = 50;

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// Made once, with the channel and graphic companions, as a user's edits would make it.
std::shared_ptr<SetupModel> graphicsSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        // The companion factories are global, so both installs must come before newSetupModel. The
        // saved copy is put back straight afterwards, so that setups made later in the same
        // process don't pick up these companions.
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        std::shared_ptr<SetupModel> made = newSetupModel(9);
        setupCompanionFactories() = saved;
        const kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        wxImage image(32, 32, false);
        for (int i = 0; i < Bitmaps; ++i) {
            // The red value wraps at 256, so bitmap 256 has the same pixels as bitmap 0; their
            // names still differ.
            image.SetRGB(wxRect(0, 0, 32, 32), static_cast<unsigned char>(i), 40, 90);
            Graphic::newFromBitmap(*made, numbered("bitmap", i) + L".png", wxBitmap(image));
        }
        for (int i = 0; i < Selectors; ++i)
            made->addChannel(10, numbered("Selector", i));
        return made;
    }();
    return setup;
}

void AskEverySource(benchmark::State& state, bool warm)
{
    const std::shared_ptr<SetupModel> setup = graphicsSetup();
    GraphicModel& graphics = *graphicModelOf(*setup);
    GraphicInputModel& inputs = *graphicInputModelOf(*setup);
    const int rows = inputs.rowCount();
    std::unique_ptr<GraphicInputModel> fresh;
    if (warm) {
        for (int row = 0; row < rows; ++row)
            inputs.sourceAt(row);
    }
    for (auto _ : state) {
        state.PauseTiming();
        GraphicInputModel* model = &inputs;
        if (!warm) {
            // Runs with the clock stopped. A new input model brings no sources of its own, but it
            // works on the shared GraphicModel, whose cache has to be emptied separately. The
            // assignment also destroys the previous pass's model here, untimed.
            graphics.clearSourceCache();
            fresh = std::make_unique<GraphicInputModel>(graphics, setup->channelFilterModel(ChannelFilterFlag::BitmapSelector));
            model = fresh.get();
        }
        state.ResumeTiming();
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(model->sourceAt(row));
    }
    fresh.reset();
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows"] = rows;
}

void GraphicInputSourceAtCold(benchmark::State& state)
{
    AskEverySource(state, false);
}
BENCHMARK(GraphicInputSourceAtCold)->Unit(benchmark::kMillisecond);

void GraphicInputSourceAtWarm(benchmark::State& state)
{
    AskEverySource(state, true);
}
BENCHMARK(GraphicInputSourceAtWarm)->Unit(benchmark::kMicrosecond);

} // namespace
