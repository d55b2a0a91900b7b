// The model-bound grid over a 100 000-row list model: a page scroll that repaints every visible
// row with texts read from the model through the default renderer, binding the model, ten Page
// Down keys, Shift+End and a range selection of every row. The grid needs a display (the bench
// target runs on a virtual one).

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "bench_toolkit.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using namespace kelm::gui::wx;

constexpr int RowCount = 100000;
constexpr int ColumnCount = 4;

using benchsupport::toolkitReady;

// Stores no rows: texts are made from the index on request, so the figures include formatting but
// no lookup in a container.
class ListModel : public Model
{
public:
    using Model::rowCount;
    // Only the invisible root has rows. Returning 0 under a valid parent keeps the model a flat
    // list.
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : RowCount; }
    int columnCount(const ModelIndex& /*parent*/) const override { return ColumnCount; }
    kelm::String displayText(const ModelIndex& index, int /*role*/) const override
    {
        return kelm::String::Format(L"Signal %d.%d", index.row(), index.column());
    }
};

class Scene
{
public:
    Scene() : m_frame(new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(1000, 800)))
    {
        m_grid = new ModelGrid(m_frame);
        m_frame->Show();
        m_grid->SetSize(0, 0, 900, 704);
        m_grid->setModel(&m_model);
        m_grid->relayoutAll();
    }
    ~Scene() { m_frame->Destroy(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    ModelGrid& grid() { return *m_grid; }
    ListModel& model() { return m_model; }

    // Draws at once without waiting for a paint event, so the caller's timing covers the work. The
    // buffer must be prepared before rendering, and rendered before it is copied to the window.
    void paint()
    {
        wxMemoryDC memory;
        m_grid->prepareBufferDC(memory);
        m_grid->renderToBuffer(memory);
        wxClientDC window(m_grid->viewport());
        m_grid->blitBuffer(memory, window);
    }

private:
    ListModel m_model;
    wxFrame* m_frame;   // owned by the toolkit once destroyed
    ModelGrid* m_grid;
};

Scene* scene()
{
    // One scene serves all benchmarks here, so selection, scroll position and model binding carry
    // over from one to the next. The first call needs a ready toolkit.
    static std::unique_ptr<Scene> made = std::make_unique<Scene>();
    return made.get();
}

// Hands a made-up key press straight to the grid's handler, so neither keyboard focus nor a
// running event loop is needed.
void key(ModelGrid& grid, int code, bool shift)
{
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.m_shiftDown = shift;
    e.SetEventObject(grid.viewport());
    grid.onKeyDown(e);
}

void ModelGridPageScrollFullRepaint(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ModelGrid& grid = s.grid();
    int first = 0;
    int last = 0;
    grid.visibleRows(&first, &last);
    // One less than the number of visible rows, so neighbouring pages share a row: rows 0 to 43
    // give a step of 43.
    const int page = last - first;
    int top = 0;
    for (auto _ : state) {
        // Wraps at 99 900, which keeps the top row at least 100 rows short of the end. From 99 890
        // a step of 43 gives 99 933 and so lands on 33.
        top = (top + page) % (RowCount - 100);
        grid.Scroll(0, top);
        // Marks the whole view for repainting, so rows still visible after the scroll are drawn
        // again too.
        grid.invalidate();
        s.paint();
    }
    state.counters["rows"] = last - first + 1;
    state.counters["children"] = static_cast<double>(grid.viewport()->GetChildren().GetCount());
}
BENCHMARK(ModelGridPageScrollFullRepaint)->Unit(benchmark::kMillisecond);

void ModelGridBind(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    for (auto _ : state) {
        // Unbinding first makes the next call a real change of model. Both calls are timed, and
        // the loop ends with the model bound, as the other benchmarks need it.
        s.grid().setModel(nullptr);
        s.grid().setModel(&s.model());
    }
}
BENCHMARK(ModelGridBind)->Unit(benchmark::kMicrosecond);

void ModelGridPageDownTenTimes(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    ModelGrid& grid = scene()->grid();
    for (auto _ : state) {
        // Puts the view back at the top before each ten keys. Nothing calls paint() here, so the
        // figure is mainly key handling and scrolling.
        grid.Scroll(0, 0);
        for (int i = 0; i < 10; ++i)
            key(grid, WXK_PAGEDOWN, false);
    }
}
BENCHMARK(ModelGridPageDownTenTimes)->Unit(benchmark::kMicrosecond);

void ModelGridShiftEnd(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    ModelGrid& grid = scene()->grid();
    for (auto _ : state) {
        // Starts each round from the single cell at row 3, column 0. Otherwise the key would
        // extend the selection left by the round before.
        grid.setSelection(ModelSelection(ModelIndex(3, 0)));
        key(grid, WXK_END, true);
    }
    state.counters["selected"] = static_cast<double>(grid.selection().size());
}
BENCHMARK(ModelGridShiftEnd)->Unit(benchmark::kMillisecond);

void ModelGridSelectAllRowsByRange(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Scene& s = *scene();
    ModelGrid& grid = s.grid();
    for (auto _ : state) {
        // Part of the timed work: dropping the previous round's full selection counts along with
        // making the new one.
        grid.clearSelection();
        // The end row is inclusive, hence RowCount - 1, and AllColumns at both ends makes the
        // range cover whole rows.
        grid.setSelection(ModelSelection(ModelIndex(0, ModelIndex::AllColumns),
                                         ModelIndex(RowCount - 1, ModelIndex::AllColumns), s.model()));
    }
    // Read once after the loop, so it describes the last selection made.
    state.counters["selected"] = static_cast<double>(grid.selection().size());
}
BENCHMARK(ModelGridSelectAllRowsByRange)->Unit(benchmark::kMillisecond);

} // namespace
