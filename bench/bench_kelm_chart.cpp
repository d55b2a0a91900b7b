// One repaint of a function-plot chart as its view does it (begin, layout, paint, end) on a
// 1000 x 600 bitmap through the graphics-context renderer: a line layer of a sine sampled at
// 1,000 and at 1,000,000 points. The goal: under 16 ms with a million points. The sine itself
// is the data's cost, not the chart's: BM_ChartSineAlone calls it for the same parameters, so
// that the chart's share is the difference. Needs a display (run it under xvfb-run).

#include "gui/charts/kelm_gui_wx_chart2d.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"
#include "bench_toolkit.h"

#include <wx/bitmap.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace kelm::gui::wx;

// The Y column of the benchmark's data.
double sine(double t)
{
    return std::sin(t * 3.0);
}

double stepFor(double samples)
{
    return 10.0 / (samples - 1.0);
}

void BM_ChartRepaint(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    const auto samples = static_cast<double>(state.range(0));
    auto x = std::make_shared<ChartAxis>();
    x->rangeMax = 10.0;
    x->title = L"Input";
    auto y = std::make_shared<ChartAxis>();
    y->horizontal = false;
    y->rangeMin = -1.2;
    y->rangeMax = 1.2;
    y->title = L"Output";
    auto data = std::make_shared<ChartDataSet>();
    // X is the parameter, as on a conversion curve.
    data->columns.push_back({ChartDataSet::identity, ChartDataSet::identity, x});
    data->columns.push_back({[](double t) { return sine(t); }, nullptr, y});
    data->parameterEnd = 10.0;
    data->step = stepFor(samples);

    Chart2D chart;
    chart.addLayer(std::make_shared<ChartLayer2DLine>(data));
    ChartRendererGC renderer;
    wxBitmap bitmap(1000, 600, 24);
    for (auto _ : state) {
        renderer.begin(bitmap);
        chart.layout(wxRect(0, 0, 1000, 600), renderer);
        chart.paint(renderer);
        renderer.end();
    }
    state.counters["samples"] = samples;
}
BENCHMARK(BM_ChartRepaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same Y function over the same parameters, called as the layer calls it.
void BM_ChartSineAlone(benchmark::State& state)
{
    const auto samples = static_cast<double>(state.range(0));
    const ChartDataSet::Function y = [](double t) { return sine(t); };
    std::vector<double> ts;
    ChartLayer2DLine::sampleParameters(0.0, 10.0, stepFor(samples), [&ts](double t) { ts.push_back(t); });
    for (auto _ : state) {
        double sum = 0.0;
        for (const double t : ts)
            sum += y(t);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ChartSineAlone)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
