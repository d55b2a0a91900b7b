// The chart model through a recording renderer: axis records and their placement, the paint
// order, the line layer's sampling, its reduction to what the pixel columns show, the cursor
// values, and bad data that must neither hang nor throw.

#include "test_chartsupport.h"
#include "test_gui_app.h"

#include "gui/charts/kelm_gui_wx_chart2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::ChartCall;
using testgui::RecordingRenderer;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The width of "0000" and of " " at 7 pixels a character.
constexpr int Margin = 28;
constexpr int Gap = 7;

// The chart looks up an axis record by the axis pointer, so data sets share an axis only when they
// are given the same pointer; two calls with equal arguments still make two axes.
std::shared_ptr<ChartAxis> axis(bool horizontal, double min, double max, const wchar_t* title = L"")
{
    auto a = std::make_shared<ChartAxis>();
    a->horizontal = horizontal;
    a->rangeMin = min;
    a->rangeMax = max;
    a->title = title;
    return a;
}

std::shared_ptr<ChartDataSet> dataSet(std::shared_ptr<ChartAxis> x, std::shared_ptr<ChartAxis> y,
                                      ChartDataSet::Function fy = [](double t) { return t; },
                                      ChartDataSet::Function fxInverse = [](double v) { return v; })
{
    // Column 0 is X and column 1 is Y, each holding its value function, its inverse and its axis.
    // The defaults run the parameter from 0 to 5 by 1, which gives six samples.
    auto data = std::make_shared<ChartDataSet>();
    // A lambda of its own, which the model does not recognise as its identity function. Tests that
    // want the shortcut for X replace columns[0].value with ChartDataSet::identity.
    const auto identity = [](double t) { return t; };
    data->columns.push_back({identity, std::move(fxInverse), std::move(x)});
    data->columns.push_back({std::move(fy), nullptr, std::move(y)});
    data->parameterStart = 0.0;
    data->parameterEnd = 5.0;
    data->step = 1.0;
    return data;
}

// The chart and the caller share the layer, so a test can read its points, line starts and
// mappings after painting.
std::shared_ptr<ChartLayer2DLine> addLine(Chart2D& chart, std::shared_ptr<ChartDataSet> data)
{
    auto layer = std::make_shared<ChartLayer2DLine>(std::move(data));
    chart.addLayer(layer);
    return layer;
}

// Lays the chart out so that its plot gets the given width.
void layoutWithPlotWidth(Chart2D& chart, RecordingRenderer& renderer, int plotWidth, int height = 300)
{
    // A trial layout at width 400 shows how much the axes and margins take. With 28 pixels on each
    // side the plot is 344 wide, so a wanted 300 needs an outer width of 400 + 300 - 344 = 356.
    // This works because what surrounds the plot does not depend on the outer width.
    chart.layout(wxRect(0, 0, 400, height), renderer);
    const int outer = 400 + plotWidth - chart.plotRect().width;
    chart.layout(wxRect(0, 0, outer, height), renderer);
    // A fatal assertion leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_EQ(chart.plotRect().width, plotWidth);
}

std::vector<double> sampled(double start, double end, double step)
{
    std::vector<double> ts;
    ChartLayer2DLine::sampleParameters(start, end, step, [&](double t) { ts.push_back(t); });
    return ts;
}

// Whether drawn is what the layer may draw of the full line: the same points in their order,
// the first and last kept, and in each pixel column its first, lowest and highest (the first of
// equals) and last point; every point left out lies within the tolerance of the chord between
// the kept points around it, and no segment there turns from that chord by more than the angle
// allowed. Returns the first fault, empty when none.
std::string checkReduced(const std::vector<wxPoint2DDouble>& full, const std::vector<wxPoint2DDouble>& drawn)
{
    // The indices in full of the drawn points. Each drawn point is matched to the next equal point
    // of full, so the list rises strictly, which the binary search below relies on.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < full.size() && kept.size() < drawn.size(); ++i)
        if (full[i] == drawn[kept.size()])
            kept.push_back(i);
    // Fewer matches than drawn points means that a drawn point is not a sample at all or comes out
    // of order.
    if (kept.size() != drawn.size() || drawn.empty())
        return "not the full line's points in order";
    if (kept.front() != 0 || kept.back() != full.size() - 1)
        return "the first or the last point is missing";
    const auto isKept = [&](std::size_t i) { return std::binary_search(kept.begin(), kept.end(), i); };
    // Walks the pixel columns as runs of equal floor(x), which needs the points to be ordered by
    // x. The inner loop leaves end at the first point of the next column, where the outer loop
    // goes on.
    for (std::size_t begin = 0, end = 0; begin < full.size(); begin = end) {
        std::size_t low = begin;
        std::size_t high = begin;
        for (end = begin; end < full.size() && std::floor(full[end].m_x) == std::floor(full[begin].m_x); ++end) {
            // The strict comparisons keep the first of equal values, which is the one the
            // reduction must keep too. Pixels count downward, so low is the topmost point on the
            // screen.
            low = full[end].m_y < full[low].m_y ? end : low;
            high = full[end].m_y > full[high].m_y ? end : high;
        }
        // A column with indices 10 to 19, its lowest at 13 and its highest at 17, must keep 10,
        // 13, 17 and 19. The four may coincide, as they do in a column of one point.
        for (const std::size_t i : {begin, low, high, end - 1})
            if (!isKept(i))
                return "point " + std::to_string(i) + " of the column at " + std::to_string(full[begin].m_x) +
                       " is missing";
    }
    // Room for rounding only: one part in 10^9 on top of the layer's own limits.
    constexpr double Slack = 1.0 + 1e-9;
    for (std::size_t k = 1; k < kept.size(); ++k) {
        const wxPoint2DDouble a = full[kept[k - 1]];
        const wxPoint2DDouble d = full[kept[k]] - a;
        const double length = std::hypot(d.m_x, d.m_y);
        // Includes the kept end point itself. Its distance from the chord is zero, but the segment
        // leading to it must still pass the direction check.
        for (std::size_t i = kept[k - 1] + 1; i <= kept[k]; ++i) {
            const wxPoint2DDouble p = full[i] - a;
            const wxPoint2DDouble s = full[i] - full[i - 1];
            // The cross product is the distance from the chord times the chord's length, so
            // comparing it with tolerance times length avoids a division that would fail for a
            // chord of length zero. For the chord (10, 0) and p = (4, 0.02) it is 0.2, a distance
            // of 0.02.
            if (std::fabs(p.m_x * d.m_y - p.m_y * d.m_x) > ChartLayer2DLine::StraightTolerance * length * Slack)
                return "point " + std::to_string(i) + " is left out off its chord";
            // Cross over dot product is the tangent of the angle between segment and chord.
            // Multiplied out, it also rejects a segment running backwards, since its negative dot
            // product makes the limit negative. The last term absorbs rounding in the cross
            // product.
            if (std::fabs(s.m_x * d.m_y - s.m_y * d.m_x) > ChartLayer2DLine::StraightTurnTangent *
                                                                  (s.m_x * d.m_x + s.m_y * d.m_y) +
                                                              (Slack - 1.0) * std::hypot(s.m_x, s.m_y) * length)
                return "segment to point " + std::to_string(i) + " turns away from its chord";
        }
    }
    return "";
}

// Joins all polylines into one list, so where one line ends and the next starts is lost; tests
// about breaks look at the calls or at lineStarts() instead.
std::vector<wxPoint2DDouble> polylinePoints(const RecordingRenderer& renderer)
{
    std::vector<wxPoint2DDouble> points;
    for (const ChartCall* call : renderer.named("polyline"))
        points.insert(points.end(), call->points.begin(), call->points.end());
    return points;
}

} // namespace

TEST(Chart2D, WithoutLayersPaintsAFramedPlotAndNoAxis)
{
    Chart2D chart;
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    EXPECT_TRUE(chart.axes().empty());
    // With no axis each side keeps the plain margin, so the plot is 344 × 244 at (28, 28).
    EXPECT_EQ(chart.plotRect(), wxRect(Margin, Margin, 400 - 2 * Margin, 300 - 2 * Margin));
    chart.paint(renderer);

    const auto fills = renderer.named("fillRectangle");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->values, (std::vector<double>{0, 0, 400, 300}));
    EXPECT_EQ(fills[0]->colour, chart.palette()[Chart2D::Background]);
    EXPECT_EQ(fills[1]->values, (std::vector<double>{Margin, Margin, 400 - 2 * Margin, 300 - 2 * Margin}));
    EXPECT_EQ(fills[1]->colour, chart.palette()[Chart2D::PlotBackground]);
    const auto border = renderer.named("dcStrokeRectangle");
    ASSERT_EQ(border.size(), 1u);
    // The border lies one pixel outside the plot on every side: it starts at 27 and is 346 × 246,
    // so it covers no plot pixel.
    EXPECT_EQ(border[0]->values, (std::vector<double>{Margin - 1, Margin - 1, 400 - 2 * Margin + 2, 300 - 2 * Margin + 2}));
    EXPECT_TRUE(renderer.named("dcLine").empty());
    EXPECT_TRUE(renderer.named("drawText").empty());
    EXPECT_TRUE(renderer.named("polyline").empty());
}

TEST(Chart2D, OneRecordPerDistinctAxis)
{
    Chart2D chart;
    const auto x = axis(true, 0, 5);
    const auto y = axis(false, 0, 5);
    addLine(chart, dataSet(x, y));
    addLine(chart, dataSet(x, y, [](double t) { return 2 * t; }));
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    // Two data sets with two axes each would be four records; sharing both pointers leaves two.
    EXPECT_EQ(chart.axes().size(), 2u);
    EXPECT_EQ(chart.horizontalAxes().size(), 1u);
    EXPECT_EQ(chart.verticalAxes().size(), 1u);

    // A change of layers rebuilds the records at the next layout.
    const auto otherX = axis(true, 0, 10);
    addLine(chart, dataSet(otherX, y));
    // Adding a layer only marks the chart dirty. Until the next layout axes() still describes the
    // old layers, so code that needs current records must lay out first.
    EXPECT_TRUE(chart.isDirty());
    EXPECT_EQ(chart.axes().size(), 2u);
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    EXPECT_FALSE(chart.isDirty());
    EXPECT_EQ(chart.axes().size(), 3u);
    chart.clearLayers();
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    EXPECT_TRUE(chart.axes().empty());
}

TEST(Chart2D, AxesStackOutwardOnEachSide)
{
    Chart2D chart;
    const auto inner = axis(true, 0, 5);
    const auto outer = axis(true, 0, 5, L"Input");
    const auto y = axis(false, 0, 5);
    addLine(chart, dataSet(inner, y));
    addLine(chart, dataSet(outer, y));
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 400, 300), renderer);

    const ChartAxisLayout* const first = chart.axisLayout(inner.get());
    const ChartAxisLayout* const last = chart.axisLayout(outer.get());
    ASSERT_TRUE(first && last);
    // The later axis is outermost: its title (13 high, "Input" 35 wide) at the bottom edge.
    const int band = RecordingRenderer::TextHeight + ChartAxisLayout::MajorTickLength + Gap;
    // A title takes its text height plus one gap: 13 + 7 = 20, so it starts at row 280 of 300.
    EXPECT_EQ(last->titleRect.y, 300 - (13 + Gap));
    EXPECT_EQ(last->titleRect.height, 13 + Gap);
    EXPECT_EQ(last->band.y, last->titleRect.y - band);
    // Going inward from the bottom edge: the outer title (20), the outer band, then one gap that
    // separates the two axes.
    const int next = 300 - (Gap + band + 13 + Gap);
    // An axis without a title still reserves a strip one gap high, with width 0. Its x is compared
    // with itself, so this line leaves x unchecked.
    EXPECT_EQ(first->titleRect, wxRect(first->titleRect.x, next - Gap, 0, Gap));
    EXPECT_EQ(first->band.y, next - Gap - band);
    // The plot's last row is the innermost band's first row; the top keeps its margin.
    const wxRect plot = chart.plotRect();
    EXPECT_EQ(plot.GetBottom(), first->band.y);
    EXPECT_EQ(plot.y, Margin);
    // GetRight() is the last column inside the rectangle, hence the extra -1: 400 - 28 - 1 = 371.
    EXPECT_EQ(plot.GetRight(), 400 - Margin - 1);
    // The left axis: a title column of the gap, the band overlapping its last column.
    const ChartAxisLayout* const left = chart.axisLayout(y.get());
    ASSERT_TRUE(left);
    // The untitled left axis has a title column of 7 pixels, 0 to 6, and the band begins on the
    // last of them.
    EXPECT_EQ(left->band.x, Gap - 1);
    EXPECT_EQ(left->band.width, left->labelExtent.GetWidth() + ChartAxisLayout::MajorTickLength + Gap);
    EXPECT_EQ(plot.x, left->band.GetRight() + 1);
    // Bands and titles span the plot along their axis, titles centred.
    EXPECT_EQ(last->band.x, plot.x);
    EXPECT_EQ(last->band.width, plot.width);
    EXPECT_EQ(last->titleRect.x, plot.x + (plot.width - 35) / 2);
    EXPECT_EQ(left->band.y, plot.y);
    EXPECT_EQ(left->band.height, plot.height);
    EXPECT_EQ(last->bounds, last->band.Union(last->titleRect));
    // The tick generators measure in plot pixels, so their length must follow the final plot size
    // and not the outer rectangle.
    EXPECT_EQ(last->ticks.pixelLength(), static_cast<unsigned>(plot.width));
    EXPECT_EQ(left->ticks.pixelLength(), static_cast<unsigned>(plot.height));
}

TEST(Chart2D, OppositeSidesAndVerticalTitles)
{
    Chart2D chart;
    const auto top = axis(true, 0, 5, L"Top");
    top->oppositeSide = true;
    const auto right = axis(false, 0, 5, L"Right");
    right->oppositeSide = true;
    right->verticalTitle = true;
    addLine(chart, dataSet(top, right));
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    const ChartAxisLayout* const t = chart.axisLayout(top.get());
    const ChartAxisLayout* const r = chart.axisLayout(right.get());
    ASSERT_TRUE(t && r);
    const wxRect plot = chart.plotRect();
    // On the top side the order is mirrored: the title in rows 0 to 19, then the band from row 20,
    // then the plot directly below the band.
    EXPECT_EQ(t->titleRect.y, 0);
    EXPECT_EQ(t->band.y, 13 + Gap);
    EXPECT_EQ(plot.y, t->band.y + t->band.height);
    // A vertical title swaps its extent: 13 wide, 35 high.
    EXPECT_EQ(r->titleExtent, wxSize(13, 35));
    EXPECT_EQ(r->titleRect.x, 400 - (13 + Gap));
    EXPECT_EQ(r->band.GetRight(), r->titleRect.x - 1);
    // On the right the plot shares its last column with the band's first one, as it shares a row
    // with a bottom axis; the top axis has no such overlap.
    EXPECT_EQ(plot.GetRight(), r->band.x);
    EXPECT_EQ(plot.x, Margin);
    EXPECT_EQ(plot.GetBottom(), 300 - Margin - 1);

    chart.paint(renderer);
    const auto rotated = renderer.named("drawRotatedText");
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0]->text, "Right");
    EXPECT_EQ(rotated[0]->values[0], r->titleRect.x);
    // Text turned to run upward starts at its lower end, so the anchor is the bottom left of the
    // title rectangle. GetBottom() is the last row inside, and one more gives the edge.
    EXPECT_EQ(rotated[0]->values[1], r->titleRect.GetBottom() + 1);
}

TEST(Chart2D, PaintsInLayerOrder)
{
    Chart2D chart;
    auto& palette = chart.palette();
    // Eight different colours, so that each recorded call can be traced to the palette entry it
    // used.
    palette = {wxColour(1, 0, 0), wxColour(2, 0, 0), wxColour(3, 0, 0), wxColour(4, 0, 0),
               wxColour(5, 0, 0), wxColour(6, 0, 0), wxColour(7, 0, 0), wxColour(8, 0, 0)};
    const auto x = axis(true, -5, 5, L"Input");
    const auto y = axis(false, -1, 1, L"Output");
    addLine(chart, dataSet(x, y, [](double t) { return std::sin(t); }));
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 500, 400), renderer);
    chart.paint(renderer);

    // Each call's phase: background, plot, minor grid, major grid and zero lines, axes with
    // their labels, titles, layers, border.
    std::vector<int> phases;
    for (const ChartCall& call : renderer.calls) {
        // Calls that match no branch keep -1 and are left out, so text measuring or similar calls
        // cannot upset the order. Lines in neither a grid colour nor the zero line's colour belong
        // to the axes, and text is a title only if it matches one of the two titles.
        int phase = -1;
        if (call.op == "fillRectangle")
            phase = call.colour == palette[0] ? 0 : 1;
        else if (call.op == "dcLine")
            phase = call.colour == palette[3] ? 2 : (call.colour == palette[4] || call.colour == palette[5]) ? 3 : 4;
        else if (call.op == "drawText" || call.op == "drawRotatedText")
            phase = (call.text == "Input" || call.text == "Output") ? 5 : 4;
        else if (call.op == "clip" || call.op == "polyline")
            phase = 6;
        else if (call.op == "dcStrokeRectangle")
            phase = 7;
        if (phase >= 0)
            phases.push_back(phase);
    }
    EXPECT_TRUE(std::is_sorted(phases.begin(), phases.end())) << ::testing::PrintToString(phases);
    // Being sorted is not enough, as a phase that never ran would go unnoticed; each of the eight
    // must occur at least once.
    for (int phase = 0; phase <= 7; ++phase)
        EXPECT_NE(std::find(phases.begin(), phases.end(), phase), phases.end()) << "phase " << phase;
    // The layer draws clipped to the plot and puts the outer clip back.
    const auto clips = renderer.named("clip");
    ASSERT_EQ(clips.size(), 2u);
    const wxRect plot = chart.plotRect();
    EXPECT_EQ(clips[0]->values, (std::vector<double>{double(plot.x), double(plot.y), double(plot.width), double(plot.height)}));
    // The second clip is the whole outer rectangle. Without it, the border painted afterwards
    // would be cut off, since it lies just outside the plot.
    EXPECT_EQ(clips[1]->values, (std::vector<double>{0, 0, 500, 400}));
    const auto lines = renderer.named("polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->colour, wxColour(255, 0, 0));
    EXPECT_EQ(lines[0]->values[0], ChartLayer2DLine::DefaultLineWidth);
}

TEST(Chart2D, ZeroLineOnlyInsideThePlot)
{
    struct Case
    {
        double yMin, yMax;
        bool drawn;
    } cases[] = {{-1, 1, true}, {0, 5, false}, {-5, 0, false}, {1, 5, false}, {-10, 30, true}, {-3.5, 3.5, true}};
    // A range that merely touches 0 at one end, such as 0 to 5 or -5 to 0, gets no zero line,
    // because the line would fall on the plot's edge.
    for (const Case& c : cases) {
        Chart2D chart;
        chart.palette()[Chart2D::ZeroLine] = wxColour(1, 2, 3);
        chart.palette()[Chart2D::MajorGrid] = wxColour(4, 5, 6);
        addLine(chart, dataSet(axis(true, 0, 5), axis(false, c.yMin, c.yMax)));
        RecordingRenderer renderer;
        chart.layout(wxRect(0, 0, 400, 300), renderer);
        chart.paint(renderer);
        std::vector<const ChartCall*> zero;
        for (const ChartCall* call : renderer.named("dcLine"))
            if (call->colour == wxColour(1, 2, 3))
                zero.push_back(call);
        const wxRect plot = chart.plotRect();
        if (!c.drawn) {
            EXPECT_TRUE(zero.empty()) << c.yMin << " to " << c.yMax;
            continue;
        }
        ASSERT_EQ(zero.size(), 1u) << c.yMin << " to " << c.yMax;
        // The distance above the plot's last row, truncated to whole pixels. For -10 to 30, zero
        // lies at 10 / 40 = a quarter of the height: 50 rows up on a plot 200 high.
        const int position = static_cast<int>(-c.yMin / (c.yMax - c.yMin) * plot.height);
        // The end is one past the last column because a DC line leaves out its end point.
        EXPECT_EQ(zero[0]->values, (std::vector<double>{double(plot.x), double(plot.GetBottom() - position),
                                                        double(plot.GetRight() + 1), double(plot.GetBottom() - position)}));
        // The zero line covers the major grid line of 0, not a row beside it.
        bool onGrid = false;
        // Looks for a major grid line with exactly the same end points. If the two rows were
        // rounded differently, both lines would show side by side.
        for (const ChartCall* call : renderer.named("dcLine"))
            if (call->colour == wxColour(4, 5, 6) && call->values == zero[0]->values)
                onGrid = true;
        EXPECT_TRUE(onGrid) << c.yMin << " to " << c.yMax << " on " << plot.height;
    }
}

TEST(ChartLayer2DLine, SamplesTheParameter)
{
    EXPECT_EQ(sampled(0, 5, 1), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    // The end is added even when the step does not land on it: 0, 2, 4, then 5. When a step does
    // land on it, as in the next line, it appears only once.
    EXPECT_EQ(sampled(0, 5, 2), (std::vector<double>{0, 2, 4, 5}));
    EXPECT_EQ(sampled(0, 4, 2), (std::vector<double>{0, 2, 4}));
    // When the start lies beyond the end, the stepping loop adds nothing and only the end value
    // remains.
    EXPECT_EQ(sampled(5, 0, 1), (std::vector<double>{0}));
    EXPECT_EQ(sampled(2, 2, 1), (std::vector<double>{2}));
    // A start or end that is not finite gives no samples at all, unlike a bad step, which still
    // draws the whole range.
    EXPECT_TRUE(sampled(NaN, 5, 1).empty());
    EXPECT_TRUE(sampled(0, Inf, 1).empty());

    // Steps that would never end, or would give more samples than can be drawn, give the
    // largest number of samples spread evenly.
    for (const double step : {0.0, -1.0, NaN, Inf, 1e-300}) {
        // Both ends must be met exactly, not just closely, and the values must never step back,
        // whatever the rounding in between.
        const std::vector<double> ts = sampled(0, 5, step);
        ASSERT_EQ(ts.size(), ChartLayer2DLine::MaxSamples) << step;
        EXPECT_EQ(ts.front(), 0.0);
        EXPECT_EQ(ts.back(), 5.0);
        EXPECT_TRUE(std::is_sorted(ts.begin(), ts.end()));
    }
    // The width, 2e300, is still a finite double, but adding 1 to -1e300 changes nothing, so
    // stepping would never end; the samples are spread evenly instead.
    const std::vector<double> huge = sampled(-1e300, 1e300, 1);
    ASSERT_EQ(huge.size(), ChartLayer2DLine::MaxSamples);
    EXPECT_EQ(huge.back(), 1e300);
    EXPECT_TRUE(std::is_sorted(huge.begin(), huge.end()));
    for (const double t : huge)
        ASSERT_TRUE(std::isfinite(t));
    // A step below the resolution of the parameter cannot advance it.
    const std::vector<double> stuck = sampled(1e16, 1e16 + 4, 0.9);
    // Near 1e16 neighbouring doubles are 2 apart, so adding 0.9 rounds back to the same value.
    // Dividing the range by the step suggests about five samples and hides this, so the sampling
    // must end even when the expected count is small.
    EXPECT_LE(stuck.size(), ChartLayer2DLine::MaxSamples);
    EXPECT_EQ(stuck.back(), 1e16 + 4);
}

TEST(ChartLayer2DLine, SamplesInBlocksOfAnySize)
{
    // The rule written out plainly: t from start while below end by step, then end.
    const auto plain = [](double start, double end, double step) {
        std::vector<double> ts;
        // Strictly below the end, so that a step landing on it does not add it twice.
        for (double t = start; t < end; t += step)
            ts.push_back(t);
        ts.push_back(end);
        return ts;
    };
    struct Case
    {
        double start, end, step;
    } cases[] = {{0, 5, 1}, {0, 5, 2}, {0, 4, 2}, {-1, 1, 0.1}, {0, 10, 10.0 / 999}, {3, 3.5, 0.5}, {0, 1, 0.3}};
    for (const Case& c : cases) {
        const std::vector<double> want = plain(c.start, c.end, c.step);
        EXPECT_EQ(sampled(c.start, c.end, c.step), want) << c.start << " to " << c.end << " by " << c.step;
        // Besides small blocks, sizes one below, equal to and one above the sample count test the
        // last block when it is short, exactly full and alone.
        for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, want.size(),
                                           want.size() - 1, want.size() + 1, std::size_t{1024}}) {
            // A case with a single sample would make want.size() - 1 zero, and the block count
            // below divides by the capacity.
            if (capacity == 0)
                continue;
            // One slot more than the sampler is told about, holding a marker value that must
            // survive each run.
            std::vector<double> buffer(capacity + 1, -12345.0);
            std::vector<double> got;
            std::size_t blocks = 0;
            ChartLayer2DLine::sampleParameterBlocks(c.start, c.end, c.step, buffer.data(), capacity,
                                                    [&](const double* ts, std::size_t count) {
                                                        // Each block arrives in the same buffer and
                                                        // overwrites the one before, so a receiver has to
                                                        // copy or use the values before it returns.
                                                        EXPECT_EQ(ts, buffer.data());
                                                        EXPECT_GE(count, 1u);
                                                        EXPECT_LE(count, capacity);
                                                        got.insert(got.end(), ts, ts + count);
                                                        ++blocks;
                                                    });
            EXPECT_EQ(got, want) << c.start << " to " << c.end << " by " << c.step << " in blocks of " << capacity;
            // The count divided by the capacity, rounded up: 6 samples in blocks of 5 give (6 + 4)
            // / 5 = 2. An additional empty block at the end would fail this.
            EXPECT_EQ(blocks, (want.size() + capacity - 1) / capacity) << "blocks of " << capacity;
            EXPECT_EQ(buffer[capacity], -12345.0) << "wrote past a block of " << capacity;
        }
    }
    // The evenly spread form in blocks as well: all of them, the last one the end.
    std::vector<double> buffer(1000);
    std::size_t total = 0;
    double last = 0;
    ChartLayer2DLine::sampleParameterBlocks(0, 5, 0.0, buffer.data(), buffer.size(), [&](const double* ts, std::size_t n) {
        total += n;
        last = ts[n - 1];
    });
    // The cap applies to the whole run and not to each block, so the blocks of 1000 together give
    // exactly the largest number of samples.
    EXPECT_EQ(total, ChartLayer2DLine::MaxSamples);
    EXPECT_EQ(last, 5.0);
}

TEST(ChartLayer2DLine, SamplesAreTheStepsAddedUpBitForBit)
{
    // Each parameter is the one before plus the step, rounded as that sum rounds: long runs
    // across powers of two (where the rounding of the step changes), across zero, from -0,
    // steps whose sums round to even ties, ends inside a run, a negative run whose 64th sample
    // is a power of two (the sum before it rounds on the finer digit below).
    constexpr double Ulp = 0x1p-52;
    struct Case
    {
        // Repeated addition and start + i × step differ. In Ulps above 1, from 1 by 2.5, the sums
        // are 3.5, 6.5, 8.5 and 10.5, which round to the even 4, 6, 8 and 10, while 1 + 4 × 2.5
        // gives 11. A faster way of sampling has to reproduce the added-up values.
        double start, end, step;
    } cases[] = {{0, 10, 10.0 / 999000},
                 {-3, 3, 6.0 / 99999},
                 {-0.0, 1, 1.0 / 4096},
                 {1 + Ulp, 1 + 5000 * Ulp, 2.5 * Ulp},
                 {1 - 3000 * Ulp, 1 + 3000 * Ulp, 0.75 * Ulp},
                 {1e15, 1e15 + 5000, 0.3},
                 {0.5, 4.0001, 1.0 / 1024 + 1e-9},
                 {0.1, 0.7, 0.6 / 129},
                 {-1 - 63 * Ulp, -1 + 1000 * Ulp, 1.4 * Ulp}};
    // The index of the first parameter that differs in its bits, or the shorter length.
    const auto firstDifference = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::size_t i = 0;
        // Compares bits because == takes -0.0 and 0.0 for equal, and one case starts at -0.0.
        while (i < a.size() && i < b.size() && std::bit_cast<std::uint64_t>(a[i]) == std::bit_cast<std::uint64_t>(b[i]))
            ++i;
        return i;
    };
    for (const Case& c : cases) {
        std::vector<double> want;
        for (double t = c.start; t < c.end; t += c.step)
            want.push_back(t);
        want.push_back(c.end);
        // At the cap the sampler may spread the samples evenly instead, and the plain loop would
        // no longer be the right model.
        ASSERT_LT(want.size(), ChartLayer2DLine::MaxSamples);
        // Different block sizes end a block at different samples, so carrying the sum over from
        // one block to the next is tested in several places.
        for (const std::size_t capacity : {std::size_t{1024}, std::size_t{100}, std::size_t{64}, std::size_t{65}}) {
            std::vector<double> buffer(capacity);
            std::vector<double> got;
            ChartLayer2DLine::sampleParameterBlocks(c.start, c.end, c.step, buffer.data(), capacity,
                                                    [&](const double* ts, std::size_t count) {
                                                        got.insert(got.end(), ts, ts + count);
                                                    });
            const std::size_t i = firstDifference(got, want);
            // The index equals both lengths only when no value differs and neither list is longer
            // than the other.
            EXPECT_TRUE(i == got.size() && i == want.size())
                << c.start << " to " << c.end << " by " << c.step << " in blocks of " << capacity << ": sample " << i
                << " of " << want.size() << (i < got.size() && i < want.size() ? " differs" : " is missing or extra");
        }
    }
}

TEST(ChartLayer2DLine, TheParameterAsXGivesTheSamePoints)
{
    // X given as the model's identity is taken without calling it: the points must be those of
    // any other function returning the parameter, in every mode and through every break.
    struct Case
    {
        const char* what;
        ChartDataSet::Function fy;
        double end, step;
        bool straight;
    } cases[] = {
        {"sine", [](double t) { return std::sin(t * 7.0); }, 10.0, 10.0 / 9999, true},
        {"stepped sine", [](double t) { return std::sin(t * 7.0); }, 10.0, 10.0 / 4999, false},
        {"breaks", [](double t) { return std::fmod(t, 0.9) < 0.1 ? NaN : std::cos(t); }, 10.0, 0.001, true},
        {"far off", [](double t) { return std::fmod(t, 1.7) < 0.01 ? 1e12 : std::cos(t); }, 10.0, 0.001, true},
        {"far off stepped", [](double t) { return std::fmod(t, 1.7) < 0.01 ? -1e12 : std::cos(t); }, 10.0, 0.001, false},
        {"infinite", [](double t) { return t > 5 ? Inf : t; }, 10.0, 0.01, true},
    };
    for (const Case& c : cases) {
        std::vector<wxPoint2DDouble> points[2];
        std::vector<std::size_t> starts[2];
        // Mode 0 uses the model's identity for X, mode 1 the helper's lambda, which returns the
        // same value but has to be called. All else is equal, so a difference between the two
        // results comes from the shortcut.
        for (int mode = 0; mode < 2; ++mode) {
            Chart2D chart;
            auto data = dataSet(axis(true, 0, 10), axis(false, -1.5, 1.5), c.fy);
            if (mode == 0)
                data->columns[0].value = ChartDataSet::identity;
            data->parameterEnd = c.end;
            data->step = c.step;
            auto layer = addLine(chart, data);
            layer->setStraightSegments(c.straight);
            RecordingRenderer renderer;
            // Up to 10,001 samples on 200 columns put many samples into each column, so the
            // reduction is at work in both modes.
            layoutWithPlotWidth(chart, renderer, 200);
            chart.paint(renderer);
            points[mode] = layer->points();
            starts[mode] = layer->lineStarts();
        }
        EXPECT_FALSE(points[0].empty()) << c.what;
        // The points must be equal exactly, without a tolerance; the line starts are compared as
        // well, since equal points could still be split differently.
        EXPECT_EQ(points[0], points[1]) << c.what;
        EXPECT_EQ(starts[0], starts[1]) << c.what;
    }

    // Against what the reduction guarantees over every sample, for lines that stay near the plot.
    for (const bool straight : {true, false}) {
        Chart2D chart;
        // The first 0.2 of every 2.3 is NaN, starting at t = 0, so the range up to 10 holds five
        // separate lines. The amplitude 1.4 leaves the axis range of ±1 but stays close to the
        // plot, so no line is cut for being far off.
        const auto fy = [](double t) { return std::fmod(t, 2.3) < 0.2 ? NaN : std::sin(t * 7.0) * 1.4; };
        auto data = dataSet(axis(true, 0, 10), axis(false, -1, 1), fy);
        data->columns[0].value = ChartDataSet::identity;
        data->parameterEnd = 10.0;
        data->step = 10.0 / 29999;
        auto layer = addLine(chart, data);
        layer->setStraightSegments(straight);
        RecordingRenderer renderer;
        layoutWithPlotWidth(chart, renderer, 150);
        chart.paint(renderer);
        // Starts with one empty line. A break opens a new line only if the current one has points,
        // so a long run of NaN counts as a single break, and NaN at the very start adds nothing.
        std::vector<std::vector<wxPoint2DDouble>> lines(1);
        ChartLayer2DLine::sampleParameters(data->parameterStart, data->parameterEnd, data->step, [&](double t) {
            // Uses the layer's own mappings, which is valid only after the paint above, so that
            // the expected pixels carry the same rounding as the drawn ones.
            const wxPoint2DDouble p(layer->xMapping().map(t), layer->yMapping().map(fy(t)));
            if (!std::isfinite(p.m_y)) {
                if (!lines.back().empty())
                    lines.emplace_back();
                return;
            }
            // A stepped line keeps the old height up to the new x and then jumps: from (10, 5) to
            // (12, 8) it goes through (12, 5). The corners are part of the full line and count in
            // the reduction.
            if (!straight && !lines.back().empty())
                lines.back().emplace_back(p.m_x, lines.back().back().m_y);
            lines.back().push_back(p);
        });
        // A range that ends inside a break leaves an empty line behind, for which the layer has no
        // start.
        if (lines.back().empty())
            lines.pop_back();
        const auto& drawn = layer->points();
        const auto& starts = layer->lineStarts();
        ASSERT_EQ(starts.size(), lines.size()) << (straight ? "straight" : "stepped");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // starts holds the index of each line's first point in the shared point list; a line
            // reaches to the next start, and the last one to the end of the list.
            const std::vector<wxPoint2DDouble> line(
                drawn.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                i + 1 < starts.size() ? drawn.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]) : drawn.end());
            EXPECT_EQ(checkReduced(lines[i], line), "") << (straight ? "straight" : "stepped") << ", line " << i;
        }
    }
    EXPECT_TRUE(ChartDataSet::isIdentity(ChartDataSet::identity));
    // The identity is recognised as that particular function, not by what a function returns, so a
    // lambda doing the same is still called; an empty function is not the identity either.
    EXPECT_FALSE(ChartDataSet::isIdentity([](double t) { return t; }));
    EXPECT_FALSE(ChartDataSet::isIdentity(nullptr));
}

TEST(ChartLayer2DLine, PointsInPixelsStraightAndStepped)
{
    Chart2D chart;
    auto layer = addLine(chart, dataSet(axis(true, 0, 5), axis(false, 0, 5)));
    RecordingRenderer renderer;
    layoutWithPlotWidth(chart, renderer, 500);
    chart.paint(renderer);
    const wxRect plot = chart.plotRect();
    // A plot width of 500 over a range of 5 gives 100 pixels a unit across; the height depends on
    // the fonts, so the vertical scale is computed from the plot.
    const double yScale = plot.height / 5.0;
    std::vector<wxPoint2DDouble> want;
    for (int t = 0; t <= 5; ++t)
        want.emplace_back(plot.x + 100.0 * t, plot.y + plot.height - yScale * t);
    EXPECT_EQ(layer->points(), want);
    EXPECT_EQ(polylinePoints(renderer), want);

    // Only a paint follows, with no new layout: the points are worked out again on painting, so a
    // change of segment style shows at once.
    layer->setStraightSegments(false);
    RecordingRenderer stepped;
    chart.paint(stepped);
    // Every sample after the first adds a corner and itself, so the 6 points become 1 + 2 × 5 =
    // 11.
    std::vector<wxPoint2DDouble> steps{want[0]};
    for (std::size_t i = 1; i < want.size(); ++i) {
        steps.emplace_back(want[i].m_x, want[i - 1].m_y);
        steps.push_back(want[i]);
    }
    EXPECT_EQ(layer->points(), steps);
}

TEST(ChartLayer2DLine, ReducesRunsInOnePixelColumn)
{
    Chart2D chart;
    auto data = dataSet(axis(true, 0, 10), axis(false, -1, 1), [](double t) { return std::sin(t * 7.0); });
    data->parameterEnd = 10.0;
    // About 10,000 samples on 100 columns, that is, about 100 a column.
    data->step = 10.0 / 9999;
    auto layer = addLine(chart, data);
    RecordingRenderer renderer;
    layoutWithPlotWidth(chart, renderer, 100);
    chart.paint(renderer);
    const std::vector<wxPoint2DDouble> drawn = polylinePoints(renderer);
    // Two points a column where the line runs straight; the peaks keep the points where the
    // line turns sharply.
    EXPECT_LE(drawn.size(), 500u);
    // At least two points for each of the 100 columns, its first and its last. Fewer would mean
    // that the reduction dropped required points.
    EXPECT_GE(drawn.size(), 200u);

    // Every column's lowest and highest sample, and the first and the last sample, reach it.
    std::map<int, std::pair<double, double>> columns;
    std::vector<wxPoint2DDouble> samples;
    ChartLayer2DLine::sampleParameters(data->parameterStart, data->parameterEnd, data->step, [&](double t) {
        const wxPoint2DDouble p(layer->xMapping().map(t), layer->yMapping().map(std::sin(t * 7.0)));
        samples.push_back(p);
        // try_emplace sets both bounds to the first sample of a column and leaves an existing
        // entry alone; the two lines after it then widen the range.
        auto [it, added] = columns.try_emplace(static_cast<int>(std::floor(p.m_x)), p.m_y, p.m_y);
        it->second.first = std::min(it->second.first, p.m_y);
        it->second.second = std::max(it->second.second, p.m_y);
    });
    ASSERT_GE(samples.size(), 10000u);
    EXPECT_EQ(checkReduced(samples, drawn), "");
    EXPECT_EQ(drawn.front(), samples.front());
    EXPECT_EQ(drawn.back(), samples.back());
    const auto has = [&](int column, double y) {
        // The heights may be compared exactly because the reduction picks samples and never
        // averages or moves them.
        return std::any_of(drawn.begin(), drawn.end(), [&](const wxPoint2DDouble& p) {
            return static_cast<int>(std::floor(p.m_x)) == column && p.m_y == y;
        });
    };
    for (const auto& [column, range] : columns) {
        EXPECT_TRUE(has(column, range.first)) << "column " << column;
        EXPECT_TRUE(has(column, range.second)) << "column " << column;
    }
    // The order of the samples is kept.
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(),
                               [](const wxPoint2DDouble& a, const wxPoint2DDouble& b) { return a.m_x < b.m_x; }));

    // Fewer samples than columns pass unchanged.
    Chart2D sparseChart;
    // 50 samples on a plot 300 wide lie about six pixels apart, so no two share a column and
    // nothing can be reduced.
    auto sparseData = dataSet(axis(true, 0, 49), axis(false, -1, 1), [](double t) { return std::sin(t); });
    sparseData->parameterEnd = 49.0;
    auto sparseLayer = addLine(sparseChart, sparseData);
    RecordingRenderer sparse;
    layoutWithPlotWidth(sparseChart, sparse, 300);
    sparseChart.paint(sparse);
    const std::vector<wxPoint2DDouble> unchanged = polylinePoints(sparse);
    ASSERT_EQ(unchanged.size(), 50u);
    for (int t = 0; t < 50; ++t)
        EXPECT_EQ(unchanged[t], wxPoint2DDouble(sparseLayer->xMapping().map(t), sparseLayer->yMapping().map(std::sin(t))));
}

TEST(ChartLayer2DLine, ABendAnywhereInALongRunIsKept)
{
    // About a thousand samples a column of a line rising eight pixels a column, one of them
    // lowered half a pixel (not far enough to be the column's lowest): wherever it lies in the
    // run, it must be drawn, and of the rest of the run little more than the column's own points.
    constexpr int Column = 50;
    // Negative: counted from the run's end; -1 is no bend at all.
    const std::ptrdiff_t cases[] = {-1, 100, 127, 128, 129, 255, 256, 257, 600, 900, -3, -2};
    for (const std::ptrdiff_t at : cases) {
        Chart2D chart;
        // NaN equals nothing, not even itself, so the first paint draws the line without a bend.
        // The function reads bentT, slope and lowered by reference, which lets the test set them
        // once the layout is known.
        double bentT = NaN;
        double slope = 0.0;
        double lowered = 0.0;
        const auto fy = [&](double t) { return slope * t - (t == bentT ? lowered : 0.0); };
        auto data = dataSet(axis(true, 0, 1), axis(false, 0, 1), fy);
        data->columns[0].value = ChartDataSet::identity;
        data->parameterEnd = 1.0;
        data->step = 1.0 / 99999;
        auto layer = addLine(chart, data);
        RecordingRenderer renderer;
        layoutWithPlotWidth(chart, renderer, 100);
        const wxRect plot = chart.plotRect();
        // The plot's height is known only after the layout. With a Y range of 1, a slope of 800 /
        // height climbs 800 pixels over the 100 columns, which makes 8 a column.
        slope = 800.0 / plot.height;
        // Half a pixel as a Y value, since the range of 1 spans the whole height.
        lowered = 0.5 / plot.height;
        chart.paint(renderer);
        const std::vector<double> ts = sampled(data->parameterStart, data->parameterEnd, data->step);
        const auto columnOf = [&](double t) { return static_cast<int>(std::floor(layer->xMapping().map(t))); };
        std::vector<double> run;
        // Collects the samples that fall into one column by the layer's own mapping. The bend is
        // placed by its index in this run, so it is certain to be a sampled parameter.
        std::copy_if(ts.begin(), ts.end(), std::back_inserter(run), [&](double t) { return columnOf(t) == plot.x + Column; });
        ASSERT_GT(run.size(), 900u);
        if (at != -1) {
            // Negative entries count back from the end: in a run of 1000 samples, -2 means index
            // 998, the last but one.
            const auto index = static_cast<std::size_t>(at >= 0 ? at : at + static_cast<std::ptrdiff_t>(run.size()));
            ASSERT_LT(index, run.size()) << at;
            bentT = run[index];
            // Paints again without a layout, as only the data changed and the mappings have to
            // stay as they were.
            chart.paint(renderer);
        }

        std::vector<wxPoint2DDouble> full;
        for (const double t : ts)
            full.emplace_back(layer->xMapping().map(t), layer->yMapping().map(fy(t)));
        const auto& drawn = layer->points();
        EXPECT_EQ(checkReduced(full, drawn), "") << at;
        const auto inColumn = std::count_if(drawn.begin(), drawn.end(), [&](const wxPoint2DDouble& p) {
            return static_cast<int>(std::floor(p.m_x)) == plot.x + Column;
        });
        if (at == -1) {
            EXPECT_EQ(inColumn, 2) << "a straight run is its first and last point";
            continue;
        }
        // The bend has to be drawn exactly. Few other points of the column may come with it, so
        // keeping the entire run to be sure would fail the next check.
        const wxPoint2DDouble bent(layer->xMapping().map(bentT), layer->yMapping().map(fy(bentT)));
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), bent), drawn.end()) << at;
        EXPECT_LE(inColumn, 8) << at;
    }
}

TEST(ChartLayer2DLine, CursorValues)
{
    struct Case
    {
        double xMax;
        int pixel;     // from the plot's left, on a plot 300 wide
        double x;
        // Comes last with a default, so that most cases can leave it out.
        double xMin = 0;
    } cases[] = {{5, 150, 2.5}, {5, 100, 1.67}, {5000, 100, 1667}, {5000, 150, 2500}, {0.005, 100, 0.00167},
                 // Halves go away from zero, on both sides of it.
                 {150, 1, 1}, {150, 3, 2}, {0, 299, -1, -150}, {0, 297, -2, -150}, {0, 150, -2500, -5000}};
    for (const Case& c : cases) {
        Chart2D chart;
        // The value function and the inverse deliberately do not undo each other, so that leaving
        // out either one would give a different y.
        auto layer = addLine(chart, dataSet(axis(true, c.xMin, c.xMax), axis(false, 0, 5), [](double t) { return 2 * t; },
                                            [](double v) { return v / 4; }));
        RecordingRenderer renderer;
        layoutWithPlotWidth(chart, renderer, 300);
        // A pixel is turned into a value and rounded to suit the range: pixel 100 of 300 is 1.6667
        // on 0 to 5 and becomes 1.67, while on 0 to 5000 it is 1666.67 and becomes 1667. On 0 to
        // 150 pixel 3 is 1.5 and becomes 2.
        const auto [x, y] = layer->cursorValues(chart, chart.plotRect().x + c.pixel);
        EXPECT_DOUBLE_EQ(x, c.x) << c.xMax << " at " << c.pixel;
        // y is the Y value function of the X inverse of the rounded x.
        EXPECT_DOUBLE_EQ(y, 2 * (c.x / 4)) << c.xMax << " at " << c.pixel;
    }

    // Without an inverse the rounded x is also the y; a zero-width range counts as width 1.
    Chart2D chart;
    auto layer = addLine(chart, dataSet(axis(true, 2, 2), axis(false, 0, 5), [](double t) { return 2 * t; }, nullptr));
    RecordingRenderer renderer;
    layoutWithPlotWidth(chart, renderer, 300);
    const auto [x, y] = layer->cursorValues(chart, chart.plotRect().x + 150);
    // The range from 2 to 2 is taken as 2 to 3, and the middle of the plot is 2.5; without the
    // fallback this would be a division by zero.
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_DOUBLE_EQ(y, 2.5);
}

TEST(ChartLayer2DLine, MissingColumnsDrawNothing)
{
    Chart2D chart;
    auto data = std::make_shared<ChartDataSet>();
    // X alone, with no second column. The layer has to check for a Y column before it sets its
    // clip, since no clip call is expected either.
    data->columns.push_back({[](double t) { return t; }, nullptr, axis(true, 0, 5)});
    data->parameterEnd = 5;
    auto layer = addLine(chart, data);
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 400, 300), renderer);
    chart.paint(renderer);
    EXPECT_TRUE(layer->points().empty());
    EXPECT_TRUE(renderer.named("polyline").empty());
    EXPECT_TRUE(renderer.named("clip").empty());
    const auto [x, y] = layer->cursorValues(chart, 10);
    // Without a Y column the cursor still gets a pair, with both values the same, instead of an
    // access beyond the columns.
    EXPECT_EQ(x, y);
}

TEST(ChartLayer2DLine, BreaksTheLineAtValuesThatAreNotFinite)
{
    Chart2D chart;
    auto layer = addLine(chart, dataSet(axis(true, 0, 5), axis(false, 0, 5),
                                        [](double t) { return t == 2 ? NaN : t == 3 ? Inf : t; }));
    RecordingRenderer renderer;
    layoutWithPlotWidth(chart, renderer, 500);
    chart.paint(renderer);
    const auto lines = renderer.named("polyline");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->points.size(), 2u);
    EXPECT_EQ(lines[1]->points.size(), 2u);
    EXPECT_EQ(layer->points().size(), 4u);
}

TEST(ChartLayer2DLine, PointsFarOffThePlotKeepTheLinesDirection)
{
    // y = k x sampled so far beyond the axes that the pixels leave what the graphics library
    // can hold: what is drawn must still lie on the line through the origin's pixel.
    struct Case
    {
        double k;
        double start, end, step;
    } cases[] = {
        {2.0, 0.0, 1e7, 1e7},  {-3.0, -1e7, 1e7, 1e7}, {0.5, 0.0, 1e12, 1e12},
        {2.0, -1e9, 1e9, 1e9}, {1e-3, 0.0, 1e9, 1e9},  {7.0, -1e8, 0.0, 1e8},
    };
    for (const Case& c : cases) {
        Chart2D chart;
        const double k = c.k;
        auto data = dataSet(axis(true, -1, 1), axis(false, -1, 1), [k](double t) { return k * t; });
        data->parameterStart = c.start;
        data->parameterEnd = c.end;
        data->step = c.step;
        addLine(chart, data);
        RecordingRenderer renderer;
        layoutWithPlotWidth(chart, renderer, 300);
        chart.paint(renderer);
        const wxRect plot = chart.plotRect();
        // Both axes run from -1 to 1, so the origin lies at the centre of the plot.
        const double ox = plot.x + plot.width / 2.0;
        const double oy = plot.y + plot.height / 2.0;
        // The pixel direction of y = k x: one unit right is half the width, and k units up is k
        // times half the height, negative because pixel rows count downward.
        const double dx = plot.width / 2.0;
        const double dy = -k * plot.height / 2.0;
        const auto points = polylinePoints(renderer);
        ASSERT_GE(points.size(), 2u) << k;
        for (const wxPoint2DDouble& p : points) {
            // The cross product with the line's direction is zero for points on the line. Limiting
            // x and y separately would fail here: (10^9, 2·10^9) would become (L, L) and change
            // the slope from 2 to 1.
            const double cross = (p.m_x - ox) * dy - (p.m_y - oy) * dx;
            // Divides by both lengths so that the limit is relative. The distance counts as at
            // least 1, so a point at the origin's pixel does not divide by zero.
            const double scale = std::hypot(dx, dy) * std::max(1.0, std::hypot(p.m_x - ox, p.m_y - oy));
            EXPECT_LT(std::fabs(cross) / scale, 1e-9) << "k " << k << " at " << p.m_x << ", " << p.m_y;
            EXPECT_LE(std::fabs(p.m_x), 1e7);
            EXPECT_LE(std::fabs(p.m_y), 1e7);
        }
    }
}

TEST(ChartLayer2DLine, ALineReachingTheCoordinateLimitIsCutOnlyBeyondIt)
{
    // A Y axis as high as the plot maps a value v to the pixel offset - v exactly, so that some
    // samples land on the limit of what reaches the graphics library, or one step of the double
    // beyond it. On it the line runs on; beyond it, the line is cut there and starts again.
    constexpr double Limit = 1.0e6;
    struct Case
    {
        const char* what;
        double pixel; // where the samples from t = 3 to 3.5 land
        std::size_t lines;
    } cases[] = {
        {"on the upper limit", -Limit, 1},
        {"beyond the upper limit", std::nextafter(-Limit, -Inf), 2},
        {"on the lower limit", Limit, 1},
        {"beyond the lower limit", std::nextafter(Limit, Inf), 2},
    };
    for (const Case& c : cases) {
        for (const bool identity : {true, false}) {
            Chart2D chart;
            double offset = 0.0;
            const double pixel = c.pixel;
            // The samples from 3 to below 3.5 map to offset - (offset - pixel) = pixel, the others
            // to half the offset. The offset is read by reference because it is known only after
            // the first paint.
            const auto fy = [&offset, pixel](double t) { return t >= 3.0 && t < 3.5 ? offset - pixel : offset / 2.0; };
            auto yAxis = axis(false, 0, 1);
            auto data = dataSet(axis(true, 0, 10), yAxis, fy);
            if (identity)
                data->columns[0].value = ChartDataSet::identity;
            data->parameterEnd = 10.0;
            data->step = 0.01;
            auto layer = addLine(chart, data);
            RecordingRenderer renderer;
            layoutWithPlotWidth(chart, renderer, 200);
            // One unit per pixel makes the scale exactly -1, so no multiplication rounds the
            // value. The axis was changed from outside, hence the new layout with the same outer
            // rectangle.
            yAxis->rangeMax = chart.plotRect().height;
            chart.layout(chart.outerRect(), renderer);
            chart.paint(renderer);
            // The first paint serves only to obtain the mapping; once the offset has been stored,
            // the second paint draws the line under test.
            ASSERT_EQ(layer->yMapping().scale, -1.0);
            offset = layer->yMapping().offset;
            chart.paint(renderer);
            const std::string what = std::string(c.what) + (identity ? ", X the parameter" : ", X a function");
            // If rounding moved the sample off the wanted pixel, the cases on and beyond the limit
            // would no longer be distinct, so the test stops here.
            ASSERT_EQ(layer->yMapping().map(fy(3.0)), c.pixel) << what;

            const auto& points = layer->points();
            EXPECT_EQ(layer->lineStarts().size(), c.lines) << what;
            EXPECT_TRUE(std::all_of(points.begin(), points.end(),
                                    [](const wxPoint2DDouble& p) { return std::fabs(p.m_y) <= Limit; }))
                << what;
            // Holds for the cut lines too: a cut ends exactly on the limit and not at the last
            // sample before it.
            EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                    [&](const wxPoint2DDouble& p) { return std::fabs(p.m_y) == Limit; }))
                << what;
        }
    }
}

TEST(Chart2D, BadDataDrawsSomethingSensibleOrNothing)
{
    struct Case
    {
        const char* what;
        double xMin, xMax, yMin, yMax;
        double start, end, step;
        ChartDataSet::Function fy;
        wxSize size;
    } cases[] = {
        {"NaN values", 0, 5, 0, 5, 0, 5, 0.01, [](double) { return NaN; }, {400, 300}},
        {"infinite values", 0, 5, 0, 5, 0, 5, 0.01, [](double t) { return t > 2 ? Inf : -Inf; }, {400, 300}},
        {"huge values", 0, 5, 0, 5, 0, 5, 0.5, [](double t) { return t * 1e300; }, {400, 300}},
        {"zero ranges", 1, 1, 2, 2, 0, 5, 1, [](double t) { return t; }, {400, 300}},
        {"reversed ranges", 5, 0, 5, -5, 0, 5, 1, [](double t) { return t; }, {400, 300}},
        {"infinite ranges", -Inf, Inf, NaN, 1, 0, 5, 1, [](double t) { return t; }, {400, 300}},
        {"step 0", 0, 5, 0, 5, 0, 5, 0, [](double t) { return t; }, {400, 300}},
        {"negative step", 0, 5, 0, 5, 0, 5, -1, [](double t) { return t; }, {400, 300}},
        {"NaN step", 0, 5, 0, 5, 0, 5, NaN, [](double t) { return t; }, {400, 300}},
        {"huge parameter range", 0, 1e300, 0, 1e300, 0, 1e300, 1, [](double t) { return t; }, {400, 300}},
        {"NaN parameter", 0, 5, 0, 5, NaN, 5, 1, [](double t) { return t; }, {400, 300}},
        {"size 0x0", 0, 5, 0, 5, 0, 5, 1, [](double t) { return t; }, {0, 0}},
        {"smaller than the margins", 0, 5, 0, 5, 0, 5, 1, [](double t) { return t; }, {30, 20}},
        {"negative size", 0, 5, 0, 5, 0, 5, 1, [](double t) { return t; }, {-50, -40}},
        {"a billion pixels", 0, 5, -1, 1, 0, 5, 0.001, [](double t) { return std::sin(t); }, {1000000000, 1000000000}},
        {"tiny ranges far from 0", 1e15, 1e15 + 1, -1e-300, 1e-300, 1e15, 1e15 + 1, 0.25,
         [](double t) { return t * 1e-310; }, {400, 300}},
    };
    // Each case gets a new chart, so nothing left from a bad one reaches the next. In the last
    // case, 1e15 × 1e-310 is 1e-295, about 100,000 times the top of its Y range.
    for (const Case& c : cases) {
        Chart2D chart;
        auto data = dataSet(axis(true, c.xMin, c.xMax, L"Input"), axis(false, c.yMin, c.yMax, L"Output"), c.fy);
        data->parameterStart = c.start;
        data->parameterEnd = c.end;
        data->step = c.step;
        auto layer = addLine(chart, data);
        RecordingRenderer renderer;
        ASSERT_NO_THROW(chart.layout(wxRect(wxPoint(0, 0), c.size), renderer)) << c.what;
        ASSERT_NO_THROW(chart.paint(renderer)) << c.what;
        for (const ChartCall& call : renderer.calls) {
            // No number handed to the renderer may be NaN or infinite, and polyline points must
            // also stay within a million pixels, whatever the data or the chart's size.
            for (const double v : call.values)
                EXPECT_TRUE(std::isfinite(v)) << c.what << ": " << call.op;
            for (const wxPoint2DDouble& p : call.points) {
                EXPECT_LE(std::fabs(p.m_x), 1e6) << c.what;
                EXPECT_LE(std::fabs(p.m_y), 1e6) << c.what;
            }
        }
        // The plot may be empty or have a negative size here, so even the column beside its left
        // edge may lie outside it.
        EXPECT_NO_THROW((void)layer->cursorValues(chart, chart.plotRect().x + 1)) << c.what;
    }
}

TEST(Chart2D, TickLabelsSitBesideTheirTicks)
{
    Chart2D chart;
    const auto x = axis(true, 0, 50);
    const auto y = axis(false, -100, 100);
    addLine(chart, dataSet(x, y));
    RecordingRenderer renderer;
    chart.layout(wxRect(0, 0, 600, 400), renderer);
    chart.paint(renderer);
    const wxRect plot = chart.plotRect();
    const ChartAxisLayout* const xLayout = chart.axisLayout(x.get());
    const ChartAxisLayout* const yLayout = chart.axisLayout(y.get());
    ASSERT_TRUE(xLayout && yLayout);

    // Where the labelled ticks are, from the generators the chart placed.
    std::vector<int> xTicks;
    std::vector<int> yTicks;
    // The last index is included, as tickCount() counts intervals between ticks here; a tick at
    // the full plot width lies one pixel outside and is left out.
    for (int i = 0; i <= xLayout->ticks.tickCount(); ++i)
        if (xLayout->ticks.isLabelled(i) && xLayout->ticks.tickPosition(i) < plot.width)
            xTicks.push_back(plot.x + xLayout->ticks.tickPosition(i));
    // Vertical tick positions count upward from the plot's last row, so they are subtracted from
    // it.
    for (int i = 0; i <= yLayout->ticks.tickCount(); ++i)
        if (yLayout->ticks.isLabelled(i) && yLayout->ticks.tickPosition(i) < plot.height)
            yTicks.push_back(plot.GetBottom() - yLayout->ticks.tickPosition(i));
    ASSERT_GE(xTicks.size(), 2u);
    ASSERT_GE(yTicks.size(), 2u);

    std::vector<int> xCentres;
    std::vector<int> yCentres;
    // The smallest int lets the first label pass the spacing check, and adding 5 to it does not
    // overflow.
    int previousRight = std::numeric_limits<int>::min();
    for (const ChartCall* call : renderer.named("drawText")) {
        // The recording renderer gives each character the same width, so a label's extent follows
        // from its length. Neither axis has a title, so all recorded text is tick labels.
        const int width = RecordingRenderer::CharWidth * static_cast<int>(call->text.size());
        const int left = static_cast<int>(call->values[0]);
        const int top = static_cast<int>(call->values[1]) + 2;
        if (top > plot.GetBottom()) {
            // Below the axis line (the plot's border row) by the gap and a major tick.
            EXPECT_EQ(top, plot.GetBottom() + 1 + Gap + ChartAxisLayout::MajorTickLength) << call->text;
            xCentres.push_back(left + width / 2);
            // Neighbouring X labels keep at least five pixels between them. The check relies on
            // the labels being drawn from left to right.
            EXPECT_GE(left, previousRight + 5) << call->text;
            previousRight = left + width;
        } else {
            // Right-aligned against the left axis line, centred on its tick.
            EXPECT_EQ(left + width, plot.x - 1 - Gap - ChartAxisLayout::MajorTickLength) << call->text;
            yCentres.push_back(top + RecordingRenderer::TextHeight / 2);
        }
    }
    // Compares the complete lists, so a missing or additional label, or one in another order,
    // fails as well as a label off its tick.
    EXPECT_EQ(xCentres, xTicks);
    EXPECT_EQ(yCentres, yTicks);
}

TEST(Chart2D, ThemeChosenWhenBuilt)
{
    // Built before the dark theme is set, to show below that a theme change does not reach
    // existing charts.
    const Chart2D light;
    const ChartDataSet lightData;
    EXPECT_EQ(light.palette(), Chart2D::lightPalette());
    EXPECT_EQ(lightData.lineColour, wxColour(255, 0, 0));
    {
        // The theme holds for this block only; the chart and the data set built inside it read it
        // in their constructors.
        const testgui::ScopedTheme theme(1);
        const Chart2D dark;
        const ChartDataSet darkData;
        EXPECT_EQ(dark.palette(), Chart2D::darkPalette());
        EXPECT_EQ(darkData.lineColour, wxColour(238, 51, 51));
        EXPECT_EQ(dark.palette()[Chart2D::PlotBorder], wxColour(136, 136, 136));
        // Charts built earlier keep their palette.
        EXPECT_EQ(light.palette(), Chart2D::lightPalette());
    }
    EXPECT_EQ(Chart2D::lightPalette()[Chart2D::ZeroLine], wxColour(170, 170, 238));
    EXPECT_EQ(Chart2D().titleFont().GetWeight(), wxFONTWEIGHT_BOLD);
}
