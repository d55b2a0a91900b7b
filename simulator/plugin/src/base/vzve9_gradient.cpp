#include "base/vzve9_gradient.h"

#include "base/vzve9_numbers.h"

#include <algorithm>
#include <new>
#include <span>

namespace vzve9 {

namespace {

using Stop = GradientTable::Stop;

constexpr Stop Scheme1[] = {{0, 0, 255, 0.0}, {0, 255, 255, 0.25}, {0, 255, 0, 0.5}, {255, 255, 0, 0.75}, {255, 0, 0, 1.0}};
constexpr Stop Scheme2[] = {{0, 0, 0, 0.0},          {0, 0, 255, 1.0 / 6.0}, {0, 255, 255, 1.0 / 3.0},
                            {0, 255, 0, 0.5},        {255, 255, 0, 2.0 / 3.0}, {255, 0, 0, 5.0 / 6.0},
                            {255, 255, 255, 1.0}};
constexpr Stop Scheme3[] = {{0, 0, 0, 0.0}, {255, 255, 255, 1.0}};
constexpr Stop Scheme4[] = {{0, 0, 255, 0.0}, {255, 0, 0, 1.0}};
constexpr Stop Scheme5[] = {{0, 0, 0, 0.0}, {0, 255, 255, 0.5}, {255, 255, 255, 1.0}};
constexpr Stop Scheme6[] = {{0, 0, 0, 0.0}, {24, 53, 103, 0.6}, {46, 100, 158, 0.75}, {23, 173, 203, 0.9}, {0, 250, 250, 1.0}};
constexpr Stop Scheme7[] = {{0, 0, 89, 0.0}, {0, 0, 255, 0.25}, {0, 255, 0, 0.5}, {255, 242, 0, 0.75}, {255, 0, 0, 1.0}};
constexpr Stop Scheme8[] = {{0, 0, 0, 0.0}, {145, 23, 0, 0.33}, {255, 242, 0, 0.66}, {255, 255, 255, 1.0}};
constexpr Stop Scheme9[] = {{0, 0, 0, 0.0}, {103, 4, 103, 0.4}, {255, 0, 0, 0.6}, {255, 242, 0, 0.8}, {255, 255, 255, 1.0}};
constexpr Stop Scheme10[] = {{255, 0, 0, 0.0}, {255, 242, 0, 0.66}, {255, 255, 255, 1.0}};
// Four bands: each colour held flat, the next starting just past the band's end.
constexpr Stop Scheme11[] = {{0, 0, 89, 0.0},     {0, 0, 89, 0.25},    {0, 255, 0, 0.251}, {0, 255, 0, 0.5},
                             {255, 242, 0, 0.51}, {255, 242, 0, 0.75}, {255, 0, 0, 0.76},  {255, 0, 0, 1.0}};
constexpr Stop Scheme12[] = {{255, 0, 255, 0.0}, {0, 0, 255, 0.25}, {0, 255, 0, 0.5}, {255, 255, 0, 0.75}, {255, 0, 0, 1.0}};

constexpr std::span<const Stop> Schemes[] = {Scheme1, Scheme2, Scheme3, Scheme4,  Scheme5,  Scheme6,
                                             Scheme7, Scheme8, Scheme9, Scheme10, Scheme11, Scheme12};
static_assert(std::size(Schemes) == GradientTable::LastScheme);

constexpr std::size_t InitialCapacity = 8;

int channelBetween(int from, int to, double e) noexcept
{
    return truncateSaturating<int>((from - to) * e + to) & 0xFF;
}

std::uint32_t packed(int red, int green, int blue) noexcept
{
    return static_cast<std::uint32_t>(red & 0xFF) << 16 | static_cast<std::uint32_t>(green & 0xFF) << 8
           | static_cast<std::uint32_t>(blue & 0xFF);
}

}   // namespace

void GradientTable::clear() noexcept
{
    m_count = 0;
    m_scheme = Unset;
}

bool GradientTable::insert(std::size_t at, const Stop& stop) noexcept
{
    if (m_count == m_capacity) {
        const std::size_t grown = m_capacity == 0 ? InitialCapacity : m_capacity * 2;
        std::unique_ptr<Stop[]> stops(new (std::nothrow) Stop[grown]);
        if (!stops)
            return false;
        std::copy_n(m_stops.get(), m_count, stops.get());
        m_stops = std::move(stops);
        m_capacity = grown;
    }
    std::copy_backward(m_stops.get() + at, m_stops.get() + m_count, m_stops.get() + m_count + 1);
    m_stops[at] = stop;
    ++m_count;
    return true;
}

bool GradientTable::addStop(std::uint32_t colour, double position) noexcept
{
    const Stop stop{static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                    static_cast<int>(colour & 0xFF), position};
    std::size_t at = 0;
    while (at < m_count && !(m_stops[at].position > position))
        ++at;
    if (!insert(at, stop))
        return false;
    m_scheme = CustomStops;
    return true;
}

void GradientTable::appendScheme(int scheme) noexcept
{
    for (const Stop& stop : Schemes[scheme - FirstScheme]) {
        if (!insert(m_count, stop)) {
            // Half a scheme would draw wrong colours; none makes the next look-up try again.
            clear();
            return;
        }
    }
    m_scheme = scheme;
}

void GradientTable::setScheme(int scheme) noexcept
{
    if (scheme == CustomStops) {
        m_scheme = CustomStops;
        return;
    }
    clear();
    if (scheme >= FirstScheme && scheme <= LastScheme)
        appendScheme(scheme);
}

std::uint32_t GradientTable::colourAt(double value) noexcept
{
    if (m_scheme == Unset)
        appendScheme(FirstScheme);
    if (rangeMinimum == rangeMaximum)
        return 0;
    const double d = (value - rangeMinimum) / (rangeMaximum - rangeMinimum);
    std::size_t i = 0;
    while (i < m_count && !(m_stops[i].position > d))
        ++i;
    if (i == m_count) {
        if (m_count == 0)
            return 0;
        const Stop& last = m_stops[m_count - 1];
        return packed(last.red, last.green, last.blue);
    }
    const Stop& to = m_stops[i];
    const Stop& from = m_stops[i == 0 ? 0 : i - 1];
    const double e = from.position != to.position ? (d - to.position) / (from.position - to.position) : 0.0;
    return packed(channelBetween(from.red, to.red, e), channelBetween(from.green, to.green, e),
                  channelBetween(from.blue, to.blue, e));
}

}   // namespace vzve9
