// Two-dimensional line charts of functions: axes shared between data sets, data sets whose
// columns map a parameter to values, line layers, and the chart that lays out its axes around a
// plot area and paints through a ChartRenderer. Nothing here needs a window.
#pragma once

#include "base/kelm_string.h"
#include "gui/charts/kelm_gui_wx_axistickgen.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

class Chart2D;
class ChartRenderer;

struct ChartAxis
{
    String title;
    bool useSecondRange = false;
    bool logarithmic = false;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    double secondRangeMin = 0.0;
    double secondRangeMax = 0.0;
    bool horizontal = true;
    bool timeFormat = false;
    bool oppositeSide = false;
    bool gridLines = true;
    bool labelsShown = true;
    bool titleShown = true;
    bool rotatedLabels = false;
    bool verticalTitle = false;

    // The range in force: the second one when selected.
    std::pair<double, double> range() const
    {
        return useSecondRange ? std::pair{secondRangeMin, secondRangeMax} : std::pair{rangeMin, rangeMax};
    }
};

struct ChartDataSet
{
    using Function = std::function<double(double)>;

    struct Column
    {
        // Parameter to the column's value, and back.
        Function value;
        Function inverse;
        std::shared_ptr<ChartAxis> axis;
    };

    ChartDataSet();

    // The value and inverse function of a column that is the parameter itself (the X column of
    // a conversion curve): a line layer then takes the parameter without calling it.
    static double identity(double t) { return t; }
    static bool isIdentity(const Function& function) noexcept;

    // The first column on a horizontal axis, and the first on a vertical one; null without.
    const Column* xColumn() const;
    const Column* yColumn() const;

    String name;
    std::vector<Column> columns;
    double parameterStart = 0.0;
    double parameterEnd = 0.0;
    double step = 1.0;
    wxColour lineColour;
};

class ChartLayer2D
{
public:
    virtual ~ChartLayer2D() = default;
    virtual void draw(Chart2D& chart, ChartRenderer& renderer) = 0;
};

// Value to pixel.
struct ChartMapping
{
    double scale = 1.0;
    double offset = 0.0;

    double map(double value) const { return value * scale + offset; }
    double unmap(double pixel) const { return (pixel - offset) / scale; }
};

class ChartLayer2DLine : public ChartLayer2D
{
public:
    static constexpr double DefaultLineWidth = 2.0;
    // More samples than this would hang the chart or exhaust memory.
    static constexpr std::size_t MaxSamples = 1000000;
    // What is drawn leaves out the points of a straight stretch of the line: those within
    // StraightTolerance pixels of the chord that replaces them, where no segment turns from the
    // chord by more than the angle whose tangent is StraightTurnTangent.
    static constexpr double StraightTolerance = 1.0 / 32.0;
    static constexpr double StraightTurnTangent = 0.25;

    explicit ChartLayer2DLine(std::shared_ptr<ChartDataSet> dataSet);

    void draw(Chart2D& chart, ChartRenderer& renderer) override;

    // The values under the pixel column x: x rounded to about three digits finer than the X
    // range's magnitude, and the Y column's value there.
    std::pair<double, double> cursorValues(const Chart2D& chart, int x) const;

    const std::shared_ptr<ChartDataSet>& dataSet() const noexcept { return m_dataSet; }
    double lineWidth() const noexcept { return m_lineWidth; }
    void setLineWidth(double width) noexcept { m_lineWidth = width; }
    bool straightSegments() const noexcept { return m_straight; }
    void setStraightSegments(bool straight) noexcept { m_straight = straight; }
    const ChartMapping& xMapping() const noexcept { return m_xMapping; }
    const ChartMapping& yMapping() const noexcept { return m_yMapping; }
    // The points of the last draw, in pixels; a line breaks at each start after the first.
    const std::vector<wxPoint2DDouble>& points() const noexcept { return m_points; }
    const std::vector<std::size_t>& lineStarts() const noexcept { return m_lineStarts; }

    // The parameters sampled from start while below end by step, then end itself; a step
    // that is not positive and finite, or too many samples, give MaxSamples evenly spread.
    // They never fall. Calls sample(t) for each; nothing for a start or an end that is not
    // finite.
    template <class Sample>
    static void sampleParameters(double start, double end, double step, Sample&& sample);
    // The same parameters written a block at a time into buffer (room for capacity, at least
    // one), block(buffer, count) called for each block.
    template <class Block>
    static void sampleParameterBlocks(double start, double end, double step, double* buffer, std::size_t capacity,
                                      Block&& block);

private:
    struct Steps
    {
        std::size_t filled; // the index after the last one written
        double next;        // the parameter after the last one written
    };
    // Writes t, t + step, ... below end into buffer from index from up to before stop. Out of
    // line, so that the loop keeps its doubles in registers: in the caller's loop, they would
    // live across the block call, which clobbers every register that holds one.
    static Steps fillSteps(double* buffer, std::size_t from, std::size_t stop, double t, double step, double end);
    bool updateMappings(const Chart2D& chart, const ChartDataSet::Column& x, const ChartDataSet::Column& y);

    std::shared_ptr<ChartDataSet> m_dataSet;
    ChartMapping m_xMapping;
    ChartMapping m_yMapping;
    double m_lineWidth = DefaultLineWidth;
    std::vector<wxPoint2DDouble> m_points;
    std::vector<std::size_t> m_lineStarts;
    bool m_straight = true;
};

template <class Sample>
void ChartLayer2DLine::sampleParameters(double start, double end, double step, Sample&& sample)
{
    std::array<double, 256> buffer;
    sampleParameterBlocks(start, end, step, buffer.data(), buffer.size(), [&](const double* ts, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            sample(ts[i]);
    });
}

template <class Block>
void ChartLayer2DLine::sampleParameterBlocks(double start, double end, double step, double* buffer,
                                             std::size_t capacity, Block&& block)
{
    if (!std::isfinite(start) || !std::isfinite(end) || capacity == 0)
        return;
    if (!(start < end)) {
        buffer[0] = end;
        block(buffer, std::size_t{1});
        return;
    }
    const double distance = end - start;
    // A step below the resolution of the parameter at either end could never reach the end.
    const bool regular = std::isfinite(step) && step > 0.0 && distance / step < static_cast<double>(MaxSamples) &&
                         start + step > start && end + step > end;
    std::size_t count = 0;
    if (regular) {
        std::size_t taken = 0;
        double t = start;
        while (t < end && taken < MaxSamples) {
            const std::size_t room = std::min(capacity - count, MaxSamples - taken);
            const Steps steps = fillSteps(buffer, count, count + room, t, step, end);
            const std::size_t k = steps.filled;
            t = steps.next;
            taken += k - count;
            count = k;
            if (count == capacity) {
                block(buffer, count);
                count = 0;
            }
        }
        if (count == capacity) {
            block(buffer, count);
            count = 0;
        }
        buffer[count++] = end;
        block(buffer, count);
        return;
    }
    for (std::size_t i = 0; i < MaxSamples; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(MaxSamples - 1);
        const double t = std::isfinite(distance) ? start + distance * f : start * (1.0 - f) + end * f;
        buffer[count++] = i + 1 == MaxSamples ? end : t;
        if (count == capacity || i + 1 == MaxSamples) {
            block(buffer, count);
            count = 0;
        }
    }
}

// One per distinct axis in use.
struct ChartAxisLayout
{
    static constexpr int MajorTickLength = 5;
    static constexpr int MinorTickLength = 3;

    std::shared_ptr<ChartAxis> axis;
    wxRect bounds;
    wxRect band;
    wxRect titleRect;
    int majorTick = MajorTickLength;
    int minorTick = MinorTickLength;
    int labelGap = 5;
    wxSize labelExtent;
    wxSize titleExtent;
    AxisTickGen ticks;
    wxFont labelFont;
    wxFont titleFont;
};

class Chart2D
{
public:
    enum PaletteIndex {
        Background,
        PlotBackground,
        Text,
        MinorGrid,
        MajorGrid,
        ZeroLine,
        AxisLines,
        PlotBorder,
        PaletteSize
    };
    using Palette = std::array<wxColour, PaletteSize>;

    static const Palette& lightPalette();
    static const Palette& darkPalette();

    // The palette follows the application's theme at construction.
    Chart2D();
    virtual ~Chart2D();
    Chart2D(const Chart2D&) = delete;
    Chart2D& operator=(const Chart2D&) = delete;

    virtual void clearLayers();
    virtual void addLayer(std::shared_ptr<ChartLayer2D> layer);
    virtual void rebuild();
    virtual void markDirty();
    virtual void layout(const wxRect& outer, ChartRenderer& renderer);
    virtual void paint(ChartRenderer& renderer);

    const std::vector<std::shared_ptr<ChartLayer2D>>& layers() const noexcept { return m_layers; }
    const wxRect& outerRect() const noexcept { return m_outer; }
    const wxRect& plotRect() const noexcept { return m_plot; }
    bool isDirty() const noexcept { return m_dirty; }

    Palette& palette() noexcept { return m_palette; }
    const Palette& palette() const noexcept { return m_palette; }
    const wxFont& labelFont() const noexcept { return m_labelFont; }
    const wxFont& titleFont() const noexcept { return m_titleFont; }
    void setFonts(const wxFont& label, const wxFont& title);
    // -1: the width of a space in the label font.
    void setLabelGap(int gap) noexcept { m_labelGap = gap; }

    const std::vector<ChartAxisLayout*>& axes() const noexcept { return m_all; }
    const std::vector<ChartAxisLayout*>& horizontalAxes() const noexcept { return m_horizontal; }
    const std::vector<ChartAxisLayout*>& verticalAxes() const noexcept { return m_vertical; }
    // The record of an axis in use; null for another.
    const ChartAxisLayout* axisLayout(const ChartAxis* axis) const;

protected:
    virtual void fillBackground(ChartRenderer& renderer);
    virtual void paintHook(ChartRenderer& renderer);
    virtual void drawPlotArea(ChartRenderer& renderer);
    virtual void drawAxisTitles(ChartRenderer& renderer);
    virtual void drawLayers(ChartRenderer& renderer);
    virtual void drawBorder(ChartRenderer& renderer);
    virtual void placeAxes(ChartRenderer& renderer);
    virtual void measureAxes(ChartRenderer& renderer);
    virtual void measureAxis(ChartAxisLayout& layout, ChartRenderer& renderer);
    virtual void drawAxis(const ChartAxisLayout& layout, ChartRenderer& renderer);
    virtual void drawAxisTitle(const ChartAxisLayout& layout, ChartRenderer& renderer);

private:
    enum Side { Bottom, Top, Left, Right, SideCount };

    void computeTicks(ChartAxisLayout& layout, unsigned pixelLength);
    void drawGrid(const ChartAxisLayout& layout, ChartRenderer& renderer, bool major);
    int labelGap(ChartRenderer& renderer) const;

    wxRect m_outer;
    wxRect m_plot;
    std::vector<std::shared_ptr<ChartLayer2D>> m_layers;
    Palette m_palette;
    wxFont m_labelFont;
    wxFont m_titleFont;
    int m_labelGap = -1;
    std::vector<std::unique_ptr<ChartAxisLayout>> m_records;
    std::array<std::vector<ChartAxisLayout*>, SideCount> m_sides;
    std::vector<ChartAxisLayout*> m_all;
    std::vector<ChartAxisLayout*> m_horizontal;
    std::vector<ChartAxisLayout*> m_vertical;
    std::shared_ptr<ChartAxisTickGenMetrics> m_metrics;
    bool m_dirty = true;
};

} // namespace kelm::gui::wx
