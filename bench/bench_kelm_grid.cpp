// The owner-drawn grid over 100 000 rows: a scroll that repaints every visible row through the
// default renderer and the back buffer's blit (the incremental path switched off), and single-row
// scrolls that repaint only the row coming into view, counted by a recording renderer. The grid
// needs a display (the bench target runs on a virtual one).

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "bench_toolkit.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kelm::gui::wx;

constexpr int RowCount = 100000;
constexpr int ColumnCount = 5;
constexpr int ScrollsPerRun = 100;

using benchsupport::toolkitReady;

class ChannelGrid : public AbstractGrid
{
public:
    explicit ChannelGrid(wxWindow* parent) : AbstractGrid(parent, nullptr, nullptr, 0) {}
    kelm::String cellText(int row, int column) override
    {
        return kelm::String::Format(L"Channel %d.%d", row, column);
    }
};

// Counts the cells it is asked for and draws nothing.
class CountingRenderer : public BasicGridCellRenderer
{
public:
    void draw(GridCellRenderInfo& /*info*/) override { ++cells; }
    long long cells = 0;
};

class Scene
{
public:
    Scene() : m_frame(new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(1000, 800)))
    {
        m_grid = new ChannelGrid(m_frame);
        m_grid->setGridLineWidth(1);
        m_grid->setColumnCount(ColumnCount);
        m_grid->setRowCount(RowCount);
        m_frame->Show();
        m_grid->SetSize(0, 0, 900, 704);   // whole rows of 16: a scroll exposes one row
        m_grid->relayoutAll();
    }
    ~Scene() { m_frame->Destroy(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    ChannelGrid& grid() { return *m_grid; }

    // One paint of the viewport: render into the back buffer, copy it to the window.
    void paint()
    {
        wxMemoryDC memory;
        m_grid->prepareBufferDC(memory);
        m_grid->renderToBuffer(memory);
        wxClientDC window(m_grid->viewport());
        m_grid->blitBuffer(memory, window);
    }

private:
    wxFrame* m_frame;   // owned by the toolkit once destroyed
    ChannelGrid* m_grid;
};

Scene* scene()
{
    static std::unique_ptr<Scene> made = std::make_unique<Scene>();
    return made.get();
}

void GridFullRepaintVisibleRows(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ChannelGrid& grid = s.grid();
    grid.setCellRendererRaw(nullptr);
    int first = 0, last = 0;
    grid.visibleRows(&first, &last);
    int top = 0;
    for (auto _ : state) {
        top = (top + 37) % (RowCount - 100);
        grid.Scroll(0, top);
        grid.invalidate();   // every visible row again, not the shifted picture
        s.paint();
    }
    state.counters["rows"] = last - first + 1;
}
BENCHMARK(GridFullRepaintVisibleRows)->Unit(benchmark::kMillisecond);

// The same with centred and right-aligned columns cut to their width with an ellipsis: every
// text is measured for its place, and the narrow columns shorten theirs.
void GridFullRepaintAlignedEllipsized(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ChannelGrid& grid = s.grid();
    grid.setCellRendererRaw(nullptr);
    grid.setEllipsizeText(true);
    for (int c = 0; c < ColumnCount; ++c)
        grid.setColumnAlignment(c % 3, static_cast<std::size_t>(c));
    grid.setColWidth(3, 60);   // "Channel 12345.3" does not fit: cut
    grid.setColWidth(4, 60);
    int top = 0;
    for (auto _ : state) {
        top = (top + 37) % (RowCount - 100);
        grid.Scroll(0, top);
        grid.invalidate();
        s.paint();
    }
    grid.setEllipsizeText(false);
    for (int c = 0; c < ColumnCount; ++c)
        grid.setColumnAlignment(0, static_cast<std::size_t>(c));
    grid.setColWidth(3, 120);
    grid.setColWidth(4, 120);
}
BENCHMARK(GridFullRepaintAlignedEllipsized)->Unit(benchmark::kMillisecond);

// The same without the cells' drawing: clearing, grid lines, the cell walk and the blit.
void GridFullRepaintPipelineOnly(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ChannelGrid& grid = s.grid();
    grid.setCellRenderer(new CountingRenderer);
    int top = 0;
    for (auto _ : state) {
        top = (top + 37) % (RowCount - 100);
        grid.Scroll(0, top);
        grid.invalidate();
        s.paint();
    }
    grid.setCellRendererRaw(nullptr);
}
BENCHMARK(GridFullRepaintPipelineOnly)->Unit(benchmark::kMillisecond);

void GridSingleRowScrolls(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ChannelGrid& grid = s.grid();
    auto* const counter = new CountingRenderer;
    grid.setCellRenderer(counter);
    grid.setRowHeight(16);
    grid.relayoutAll();
    long long scrolls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.Scroll(0, 0);
        grid.invalidate();
        s.paint();
        counter->cells = 0;
        state.ResumeTiming();
        for (int i = 1; i <= ScrollsPerRun; ++i) {
            grid.Scroll(0, i);
            s.paint();
        }
        scrolls += ScrollsPerRun;
    }
    state.counters["cells_per_scroll"] = static_cast<double>(counter->cells) / ScrollsPerRun;
    state.counters["per_scroll_us"] =
        benchmark::Counter(static_cast<double>(scrolls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    grid.setCellRendererRaw(nullptr);
}
BENCHMARK(GridSingleRowScrolls)->Unit(benchmark::kMillisecond);

} // namespace
