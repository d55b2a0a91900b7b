// The four bar gauges: a bar that fills along one axis of the gauge rectangle with the value,
// vertical (V) or horizontal (H), as a wedge widening with the value (T) or a rectangle with an
// optional chamfer or rounded corners (S). BarGeometry is what one draw computes and paints.
#pragma once

#include "gauges/setup_gaugebarbase.h"

#include <wx/gdicmn.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class GaugeRenderer;

// One draw of a bar: the shape, the bar rectangle and the separators, in page coordinates.
struct BarGeometry
{
    // Rectangle by its corners, the second exclusive.
    struct Span
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool empty() const { return !(x0 < x1 && y0 < y1); }
    };

    // The gauge at (x, y) of the page with the given value (the designer's preview).
    static BarGeometry build(const BarBaseGauge& gauge, wxPoint position, double value);

    // Background, bar, outline, separators and marker; the renderer's origin and clip are
    // back as they were afterwards, also when a drawing operation throws.
    void paint(GaugeRenderer& renderer) const;

    // The separator lines, each from one end to the other.
    std::vector<std::pair<wxPoint, wxPoint>> separatorLines() const;

    double value = 0.0;
    double range = 1.0;
    double start = 0.0;
    double end = 10.0;
    double segment = 1.0;
    // False for a stored segment size or range the setters never make: nothing is filled and
    // no separator drawn.
    bool scaled = true;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;
    Span bar;
    std::array<wxPoint, 6> points{};
    std::size_t pointCount = 0;
    bool rounded = false;
    bool vertical = false;
    bool triangular = false;
    bool squareMode = false;
    bool fillFromCentre = false;
    bool flipX = false;
    bool flipY = false;
    bool reverse = false;
    bool singleLine = false;
    bool smooth = false;
    bool separators = false;
    GaugeColour line{0, 0, 0, 0xFF};
    GaugeColour background{0, 0, 0, 0xFF};
    GaugeColour fill{0, 0, 0, 0xFF};
    std::uint16_t radius = 0;

private:
    void buildOutline();
    void buildBar();
    void fillShape(GaugeRenderer& renderer, GaugeColour colour) const;
    void strokeShape(GaugeRenderer& renderer) const;
};

class BarGauge : public BarBaseGauge
{
public:
    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;

    bool isVertical() const { return typeCode() == 1 || typeCode() == 3; }
    bool isTriangular() const { return typeCode() == 1 || typeCode() == 2; }

protected:
    BarGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);

private:
    const char* kindName() const;
};

class VTBarGauge final : public BarGauge
{
public:
    static constexpr std::uint16_t TypeCode = 1;
    VTBarGauge(GaugeModel* model, const ItemPtr& item) : BarGauge(model, item, TypeCode) {}
};

class HTBarGauge final : public BarGauge
{
public:
    static constexpr std::uint16_t TypeCode = 2;
    HTBarGauge(GaugeModel* model, const ItemPtr& item) : BarGauge(model, item, TypeCode) {}
};

class VSBarGauge final : public BarGauge
{
public:
    static constexpr std::uint16_t TypeCode = 3;
    VSBarGauge(GaugeModel* model, const ItemPtr& item) : BarGauge(model, item, TypeCode) {}
};

class HSBarGauge final : public BarGauge
{
public:
    static constexpr std::uint16_t TypeCode = 4;
    HSBarGauge(GaugeModel* model, const ItemPtr& item) : BarGauge(model, item, TypeCode) {}
};
