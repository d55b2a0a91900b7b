// The gauge base's geometry rules and its update-scope counting, kept apart from the storage
// and the page so the gauge and its kinds share one form of each.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_colourrgba.h"

#include <cstdint>
#include <functional>

struct GaugePoint
{
    int x = 0;
    int y = 0;
    bool operator==(const GaugePoint&) const = default;
};

struct GaugeSize
{
    int width = 0;
    int height = 0;
    bool operator==(const GaugeSize&) const = default;
};

struct GaugeRect
{
    GaugePoint position;
    GaugeSize size;
    bool operator==(const GaugeRect&) const = default;
};

// A colour as the setup stores it: red + 256 * green + 65536 * blue, alpha not stored; it reads
// back opaque.
std::uint32_t packGaugeColour(kelm::ColourRgba<std::uint8_t> colour);
kelm::ColourRgba<std::uint8_t> unpackGaugeColour(std::uint32_t packed);

// Width and height at least 1 and at most the display's.
GaugeSize clampGaugeSize(GaugeSize size, GaugeSize display);

// The stored position that keeps the box (x + justifyOffset(width), y, width, height) on the
// display. An axis on which the gauge is larger than the display is left as it is, so a gauge
// that cannot fit is never pushed to a negative edge. A null justifyOffset counts as 0.
GaugePoint constrainGaugeRectangle(GaugeRect rect, GaugeSize display,
                                   const std::function<int(int)>& justifyOffset = {});

// The first of base, base1, base2 ... (no separator) that inUse rejects: the names of one page's
// gauges, which is a narrower rule than the setup-wide "base.1" of the setup's unique names.
kelm::String uniqueGaugeName(const kelm::String& base, const std::function<bool(const kelm::String&)>& inUse);

// Open update scopes and a change that arrived inside one. Each call answers whether the gauge
// reports to its model now, so however many changes one compound operation makes, the model
// hears once, when the outermost scope closes.
class GaugeUpdateScopes
{
public:
    void begin();
    // Throws std::logic_error "Gauge::endUpdate() mismatch" with no scope open (the depth
    // stays 0); true when this closed the outermost scope with a change pending.
    bool end();
    // True outside every scope (report at once); inside one the change is kept pending.
    bool notify();

    std::uint16_t depth() const { return m_depth; }
    bool changePending() const { return m_changePending; }

private:
    std::uint16_t m_depth = 0;
    bool m_changePending = false;
};
