// The toolkit's push button and label on the paths a dialog's layout and paint take: the
// best size of a labelled icon button (text measured each time), one dark-theme paint of a
// button into a memory bitmap, and a wrapping label resized to new widths and to one width.
// Needs a display (run it under xvfb-run).

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "bench_toolkit.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

namespace {

using namespace kelm::gui::wx;

using benchsupport::toolkitReady;

wxFrame* frame()
{
    static wxFrame* const window = new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(600, 400));
    return window;
}

Icon squareIcon()
{
    wxBitmap bitmap(16, 16, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
    }
    return Icon(bitmap);
}

void BM_ButtonBestSize(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    auto* const button = new Button(frame(), squareIcon(), L"&Connect to the display");
    for (auto _ : state) {
        button->InvalidateBestSize();
        benchmark::DoNotOptimize(button->GetBestSize());
    }
    button->Destroy();
}
BENCHMARK(BM_ButtonBestSize);

void BM_ButtonPaint(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    auto* const button = new Button(frame(), squareIcon(), L"&Connect");
    wxBitmap bitmap(120, 30, 24);
    wxMemoryDC dc(bitmap);
    ButtonBase::PaintState paint;
    paint.hover = true;
    for (auto _ : state)
        button->draw(dc, wxRect(0, 0, 120, 30), paint);
    dc.SelectObject(wxNullBitmap);
    button->Destroy();
}
BENCHMARK(BM_ButtonPaint);

void BM_LabelRewrap(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    wxString text;
    for (int i = 0; i < 20; ++i)
        text += L"The display keeps its settings when the power is lost. ";
    auto* const label = new Label(frame(), text);
    label->setAutoWrap(true);
    int width = 200;
    for (auto _ : state) {
        width = width == 200 ? 260 : 200;
        label->SetSize(width, 400);
    }
    label->Destroy();
}
BENCHMARK(BM_LabelRewrap);

// A layout pass that sets the same width again, only the height changing.
void BM_LabelResizeAtOneWidth(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    wxString text;
    for (int i = 0; i < 20; ++i)
        text += L"The display keeps its settings when the power is lost. ";
    auto* const label = new Label(frame(), text);
    label->setAutoWrap(true);
    int height = 400;
    for (auto _ : state) {
        height = height == 400 ? 420 : 400;
        label->SetSize(200, height);
    }
    label->Destroy();
}
BENCHMARK(BM_LabelResizeAtOneWidth);

} // namespace
