// The Image Selectors page's entry grid: one visible page of a 255-entry selector with a
// 32 x 32 graphic in every entry (thumbnails cached after the first pass; target: under 30 ms
// on the release build, as the user waits for it when scrolling), against the same page
// drawing only its text columns. Needs the display.
#include "bench_toolkit.h"

#include "selectors/images_selectoreditor.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicselectormodel.h"
#include "graphics/setup_graphicsource.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "setup_resources.h"

#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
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

constexpr int Entries = 255;
constexpr int PageWidth = 800;
constexpr int PageHeight = 600;

wxBitmap filled(int seed)
{
    wxImage image(32, 32, false);
    unsigned char* data = image.GetData();
    for (int i = 0; i < 32 * 32 * 3; ++i)
        data[i] = static_cast<unsigned char>((i * 5 + seed * 29) & 0xFF);
    return wxBitmap(image);
}

struct SelectorPage
{
    std::shared_ptr<SetupModel> setup;
    wxFrame* frame = nullptr;
    images::GraphicSelectorEditor* editor = nullptr;
};

SelectorPage& selectorPage()
{
    static SelectorPage made = [] {
        SelectorPage page;
        const SetupCompanionFactories saved = setupCompanionFactories();
        installGraphicModelCompanions();
        installUnifiedChannelModelCompanion();
        page.setup = newSetupModel(9);
        setupCompanionFactories() = saved;
        kelm::SetupUndoScope scope(*page.setup, kelm::String(L"fill"));
        const kelm::GuardedPtr<UnifiedChannel> channel =
            page.setup->unifiedChannelModel()->addChannel(10, kelm::String(L"Selector 1"));
        GraphicInputModel& inputs = *graphicInputModelOf(*page.setup);
        const kelm::GuardedPtr<GraphicSource> source = inputs.sourceForItem(channel->primaryChannel()->item());
        const kelm::GuardedPtr<GraphicSourceInput> input = source->asInput();
        input->setEntryCount(Entries);
        for (int entry = 0; entry < Entries; ++entry) {
            const std::unique_ptr<Graphic> graphic = Graphic::newFromBitmap(
                *page.setup, kelm::String::fromUtf8("entry " + std::to_string(entry) + ".png"), filled(entry));
            input->setGraphicAt(entry, kelm::GuardedPtr<Graphic>(graphic.get()));
        }
        scope.end();

        page.frame = new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(PageWidth, PageHeight + 200));
        page.editor = new images::GraphicSelectorEditor(page.frame);
        page.editor->setSetup(page.setup);
        page.editor->setChannel(kelm::GuardedPtr<Channel>(channel.get()));
        page.frame->Show();
        page.frame->SetClientSize(PageWidth, PageHeight + 200);
        page.editor->grid()->SetClientSize(PageWidth, PageHeight);
        page.editor->resizeGraphicColumns();
        return page;
    }();
    return made;
}

bool ready(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return false;
    ensureImageHandlers();
    // The editor names its controls' help ids: the built-in help document, as start-up reads
    // it (a folder without "help.xml" as the program folder).
    static const bool helpLoaded = [] {
        const std::filesystem::path none = std::filesystem::temp_directory_path() / "image-selectors-bench-no-help";
        kelm::loadHelpTexts(setup_resources::find("help-default.xml"), kelm::String(none.wstring()));
        return true;
    }();
    static_cast<void>(helpLoaded);
    return true;
}

bool isGraphicColumn(const SelectorPage& page, int column)
{
    const int id = page.editor->model().traits().columnId(column);
    return id == GraphicSelectorColumn::Graphic || id == GraphicSelectorColumn::AltGraphic;
}

// Every cell of the rows a page shows, as the grid's painting asks its renderer.
void drawPage(const SelectorPage& page, wxDC& dc, bool withGraphics)
{
    kelm::gui::wx::ModelGrid& grid = *page.editor->grid();
    const int rowHeight = grid.cellRect(0, 0).height;
    const int rows = rowHeight > 0 ? PageHeight / rowHeight + 1 : 1;
    const int columns = page.editor->model().traits().columnCount();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (!withGraphics && isGraphicColumn(page, column))
                continue;
            kelm::gui::wx::GridCellRenderInfo info(grid, dc, grid.cellRect(row, column), row, column, 0);
            grid.cellRenderer()->draw(info);
        }
}

void BM_SelectorGridPageWithGraphics(benchmark::State& state)
{
    if (!ready(state))
        return;
    const SelectorPage& page = selectorPage();
    wxBitmap target(PageWidth, PageHeight, 24);
    wxMemoryDC dc(target);
    dc.SetFont(*wxNORMAL_FONT);
    drawPage(page, dc, true);   // the thumbnails into their cache
    for (auto _ : state)
        drawPage(page, dc, true);
}
BENCHMARK(BM_SelectorGridPageWithGraphics)->Unit(benchmark::kMillisecond);

// The same page without its graphic cells: what the previews add is the difference.
void BM_SelectorGridPageTextOnly(benchmark::State& state)
{
    if (!ready(state))
        return;
    const SelectorPage& page = selectorPage();
    wxBitmap target(PageWidth, PageHeight, 24);
    wxMemoryDC dc(target);
    dc.SetFont(*wxNORMAL_FONT);
    for (auto _ : state)
        drawPage(page, dc, false);
}
BENCHMARK(BM_SelectorGridPageTextOnly)->Unit(benchmark::kMillisecond);

} // namespace
