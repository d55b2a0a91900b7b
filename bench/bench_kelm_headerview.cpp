// The column header over a model of 3 000 columns titled with 4 000 characters each: a
// repaint of the visible items (titles ellipsised), a model reset that retitles every item,
// and hit testing at the last column. The repaint needs a display (the bench target runs on a
// virtual one).

#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "model/kelm_model.h"
#include "bench_toolkit.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelm::gui::wx;

constexpr int ColumnCount = 3000;
constexpr int TitleLength = 4000;

using benchsupport::toolkitReadyOrSkip;

class WideModel : public kelm::Model
{
public:
    WideModel()
    {
        for (int i = 0; i < ColumnCount; ++i)
            m_titles.emplace_back(std::wstring(TitleLength, static_cast<wchar_t>(L'a' + i % 26)));
    }
    int columnCount(const kelm::ModelIndex& /*parent*/) const override { return ColumnCount; }
    kelm::String columnTitle(int column, const kelm::ModelIndex& /*parent*/) const override
    {
        return m_titles[static_cast<std::size_t>(column)];
    }

private:
    std::vector<kelm::String> m_titles;
};

class Scene
{
public:
    Scene() : m_frame(new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(1400, 100)))
    {
        m_header = new HeaderView(m_frame);
        m_header->setModel(kelm::GuardedPtr<kelm::Model>(&m_model));
        m_header->SetSize(0, 0, 1400, 26);
        m_frame->Show();
    }
    ~Scene() { m_frame->Destroy(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    HeaderView& header() { return *m_header; }
    WideModel& model() { return m_model; }

private:
    WideModel m_model;
    wxFrame* m_frame;   // owned by the toolkit once destroyed
    HeaderView* m_header;
};

Scene* scene()
{
    static std::unique_ptr<Scene> made = std::make_unique<Scene>();
    return made.get();
}

void HeaderRepaintLongTitles(benchmark::State& state)
{
    if (!toolkitReadyOrSkip(state))
        return;
    HeaderView& header = scene()->header();
    for (auto _ : state) {
        header.Refresh();
        header.Update();
    }
}
BENCHMARK(HeaderRepaintLongTitles)->Unit(benchmark::kMillisecond);

void HeaderModelReset(benchmark::State& state)
{
    if (!toolkitReadyOrSkip(state))
        return;
    WideModel& model = scene()->model();
    for (auto _ : state)
        model.emitReset();
    state.SetItemsProcessed(state.iterations() * ColumnCount);
}
BENCHMARK(HeaderModelReset)->Unit(benchmark::kMillisecond);

void HeaderHitTestLastColumn(benchmark::State& state)
{
    std::vector<int> widths(ColumnCount, 80);
    const wxPoint last(80 * ColumnCount - 1, 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(headerHitTest(widths, 26, last));
    state.SetItemsProcessed(state.iterations() * ColumnCount);
}
BENCHMARK(HeaderHitTestLastColumn);

} // namespace
