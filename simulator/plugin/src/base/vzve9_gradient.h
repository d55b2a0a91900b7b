// A number mapped to a colour along a gradient: one of twelve built-in schemes or stops the
// setup gives. The colour-gradient channel and the shape gauge own one each and write its range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vzve9 {

class GradientTable
{
public:
    // 0: not set up yet (the first look-up takes scheme 1); 1 to 12: built-in; 13: custom stops.
    static constexpr int Unset = 0;
    static constexpr int FirstScheme = 1;
    static constexpr int LastScheme = 12;
    static constexpr int CustomStops = 13;

    struct Stop
    {
        int red = 0;
        int green = 0;
        int blue = 0;
        double position = 0.0;
    };

    // No stops, scheme 0.
    void clear() noexcept;
    // A custom stop (colour 0x00RRGGBB) after the stops of equal or smaller position; the
    // scheme becomes 13. False, the table unchanged, when memory runs out.
    bool addStop(std::uint32_t colour, double position) noexcept;
    // 13 keeps the stops; 1 to 12 replace them by that scheme's; any other number leaves no
    // stops and scheme 0.
    void setScheme(int scheme) noexcept;
    // 0x00RRGGBB of the value within the range; black when the range is empty.
    std::uint32_t colourAt(double value) noexcept;

    int scheme() const noexcept { return m_scheme; }
    std::size_t stopCount() const noexcept { return m_count; }
    const Stop& stop(std::size_t index) const noexcept { return m_stops[index]; }

    double rangeMinimum = 0.0;
    double rangeMaximum = 1.0;

private:
    bool insert(std::size_t at, const Stop& stop) noexcept;
    void appendScheme(int scheme) noexcept;

    int m_scheme = Unset;
    std::unique_ptr<Stop[]> m_stops;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
};

}   // namespace vzve9
