// The graphic pickers' drawing: a full page of 120-pixel cells of a 200-graphic choice grid
// with names shown (thumbnails cached; target: under 40 ms) against the graphic model's
// thumbnail calls for the same cells alone, and one preview of the resize dialog for a
// 1000 x 300 picture fitted into 800 x 480 (target: within 1.3 times the rendering alone,
// measured beside it) so that each option change answers in well under 100 ms. Each needs the
// display.
#include "bench_toolkit.h"

#include "dialogs/images_resizedialog.h"
#include "drawing/images_graphicgrid.h"

#include "document/setup_companions.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "setup_resources.h"

#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_helpid.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int Graphics = 200;
constexpr int Cell = 120;
// A page of the dialog's grid at its starting size: five columns, four rows.
constexpr int PageColumns = 5;
constexpr int PageRows = 4;

wxBitmap filled(int width, int height, int seed)
{
    wxImage image(width, height, false);
    unsigned char* data = image.GetData();
    for (int i = 0; i < width * height * 3; ++i)
        data[i] = static_cast<unsigned char>((i * 7 + seed * 31) & 0xFF);
    return wxBitmap(image);
}

const std::shared_ptr<SetupModel>& graphicSetup()
{
    static const std::shared_ptr<SetupModel> setup = [] {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installGraphicModelCompanions();
        std::shared_ptr<SetupModel> made = newSetupModel(9);
        setupCompanionFactories() = saved;
        kelm::SetupUndoScope scope(*made, kelm::String(L"fill"));
        for (int i = 0; i < Graphics; ++i)
            Graphic::newFromBitmap(*made, kelm::String::fromUtf8("graphic number " + std::to_string(i) + ".png"),
                                   filled(40 + i % 5 * 30, 30 + i % 3 * 40, i));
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
    // The dialog names its controls' help ids: the built-in help document, as start-up reads
    // it (a folder without "help.xml" as the program folder).
    static const bool helpLoaded = [] {
        const std::filesystem::path none = std::filesystem::temp_directory_path() / "graphic-pickers-bench-no-help";
        kelm::loadHelpTexts(setup_resources::find("help-default.xml"), kelm::String(none.wstring()));
        return true;
    }();
    static_cast<void>(helpLoaded);
    return true;
}

struct ChoiceGrid
{
    wxFrame* frame;
    kelm::gui::wx::ReflowGrid* grid;
    images::GraphicModelRenderer* renderer;
};

ChoiceGrid& choiceGrid()
{
    static ChoiceGrid made = [] {
        GraphicModel& graphics = *graphicModelOf(*graphicSetup());
        auto* frame = new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(PageColumns * Cell + 40, 600));
        auto* grid = new kelm::gui::wx::ReflowGrid(frame);
        auto* renderer = new images::GraphicModelRenderer(graphics);
        renderer->setShowNames(true);
        grid->setCellRenderer(kelm::gui::wx::GridCellRendererPtr(renderer));
        grid->setModel(&graphics);
        grid->setTargetColumnWidth(Cell);
        grid->SetClientSize(PageColumns * Cell, PageRows * Cell);
        grid->reflow();
        frame->Show();
        return ChoiceGrid{frame, grid, renderer};
    }();
    return made;
}

void BM_ChoiceGridPageWithNames(benchmark::State& state)
{
    if (!ready(state))
        return;
    ChoiceGrid& choice = choiceGrid();
    wxBitmap page(PageColumns * Cell, PageRows * Cell, 24);
    wxMemoryDC dc(page);
    dc.SetFont(*wxNORMAL_FONT);
    for (auto _ : state) {
        for (int row = 0; row < PageRows; ++row)
            for (int column = 0; column < PageColumns; ++column) {
                kelm::gui::wx::GridCellRenderInfo info(*choice.grid, dc,
                                                       wxRect(column * Cell, row * Cell, Cell, Cell), row, column, 0);
                choice.renderer->draw(info);
            }
    }
    state.SetItemsProcessed(state.iterations() * PageRows * PageColumns);
}
BENCHMARK(BM_ChoiceGridPageWithNames)->Unit(benchmark::kMillisecond);

// The landed part of the same page: the model's thumbnails for the cells' picture boxes.
void BM_ChoiceGridPageThumbnailsOnly(benchmark::State& state)
{
    if (!ready(state))
        return;
    GraphicModel& graphics = *graphicModelOf(*graphicSetup());
    const wxSize box(Cell - 10, Cell - 10 - 2 * wxNORMAL_FONT->GetPixelSize().y);
    for (auto _ : state)
        for (int cell = 0; cell < PageRows * PageColumns; ++cell)
            benchmark::DoNotOptimize(graphics.thumbnailAt(cell, box));
    state.SetItemsProcessed(state.iterations() * PageRows * PageColumns);
}
BENCHMARK(BM_ChoiceGridPageThumbnailsOnly)->Unit(benchmark::kMillisecond);

void BM_ResizeDialogPreview(benchmark::State& state)
{
    if (!ready(state))
        return;
    const std::unique_ptr<Graphic> picture = Graphic::temporaryFromBitmap(L"wide.png", filled(1000, 300, 3));
    images::GraphicResizeDialog dialog(nullptr, L"Resize to fit screen");
    for (auto _ : state)
        dialog.setSource(kelm::GuardedPtr<Graphic>(picture.get()), graphicSetup(), wxSize(800, 480));
    state.SetItemsProcessed(state.iterations() * 800 * 480);
}
BENCHMARK(BM_ResizeDialogPreview)->Unit(benchmark::kMillisecond);

// The rendering the preview hands over, alone.
void BM_ResizeRenderingAlone(benchmark::State& state)
{
    if (!ready(state))
        return;
    const wxBitmap source = filled(1000, 300, 3);
    GraphicResizeSettings settings;
    settings.width = 800;
    settings.height = 480;
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.render(source));
    state.SetItemsProcessed(state.iterations() * 800 * 480);
}
BENCHMARK(BM_ResizeRenderingAlone)->Unit(benchmark::kMillisecond);

} // namespace
