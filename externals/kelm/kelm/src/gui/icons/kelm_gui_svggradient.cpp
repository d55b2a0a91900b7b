#include "gui/icons/kelm_gui_svggradient.h"

#include "gui/icons/kelm_gui_svgnumber.h"

#include <agg_gradient_lut.h>

#include <algorithm>
#include <cmath>

namespace agg::svg {

void gradient::AddStop(double offset, const rgba8& colour)
{
    // Written so that NaN clamps to 0 as well.
    offset = offset > 0.0 ? std::min(offset, 1.0) : 0.0;
    m_stops.push_back({offset, colour});
    ++m_stop_count;
}

double gradient::number(const char* name, double fallback) const
{
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? fallback : to_number(found->second);
}

void gradient::build_table(double opacity)
{
    m_table_opacity = opacity;
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const gradient_stop& a, const gradient_stop& b) { return a.offset < b.offset; });
    m_stops.erase(std::unique(m_stops.begin(), m_stops.end(),
                              [](const gradient_stop& a, const gradient_stop& b) { return a.offset == b.offset; }),
                  m_stops.end());
    m_has_table = m_stops.size() >= 2;
    if (!m_has_table)
        return;
    // The stops are sorted and distinct already, so the table's own sort keeps their order.
    gradient_lut<color_interpolator<rgba8>, 256> lut;
    for (const gradient_stop& stop : m_stops) {
        rgba8 colour = stop.colour;
        colour.a = static_cast<rgba8::value_type>(std::lround(std::clamp(colour.a * opacity, 0.0, 255.0)));
        lut.add_color(stop.offset, colour);
    }
    lut.build_lut();
    for (unsigned i = 0; i < m_table.size(); ++i)
        m_table[i] = lut[i];
}

void linear_gradient::Finish()
{
    const double x1 = number("x1", -128.0);
    const double y1 = number("y1", -128.0);
    const double x2 = number("x2", 128.0);
    const double y2 = number("y2", -128.0);
    // The gradient square onto the parallelogram whose first side runs from (x1, y1) to
    // (x2, y2): gradient-space x goes from -128 at the first point to 128 at the second.
    const double parallelogram[6] = {x1, y1, x2, y2, x2 - (y2 - y1), y2 + (x2 - x1)};
    trans_affine finished(-128.0, -128.0, 128.0, 128.0, parallelogram);
    finished *= transform();
    transform() = finished;
    build_table(1.0);
}

std::unique_ptr<gradient> linear_gradient::Clone() const { return std::make_unique<linear_gradient>(*this); }

void radial_gradient::Finish()
{
    const double cx = number("cx", 0.0);
    const double cy = number("cy", 0.0);
    const double r = number("r", 100.0);
    // Distance 128 in gradient space is the radius.
    const double square[6] = {cx - r, cy - r, cx + r, cy - r, cx + r, cy + r};
    trans_affine finished(-128.0, -128.0, 128.0, 128.0, square);
    finished *= transform();
    transform() = finished;
    build_table(1.0);
}

std::unique_ptr<gradient> radial_gradient::Clone() const { return std::make_unique<radial_gradient>(*this); }

} // namespace agg::svg
