#include "gauges/setup_gauge.h"

#include <algorithm>
#include <stdexcept>
#include <string>

std::uint32_t packGaugeColour(kelm::ColourRgba<std::uint8_t> colour)
{
    return std::uint32_t{colour.red} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.blue} << 16;
}

kelm::ColourRgba<std::uint8_t> unpackGaugeColour(std::uint32_t packed)
{
    return {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8 & 0xFF),
            static_cast<std::uint8_t>(packed >> 16 & 0xFF), 0xFF};
}

GaugeSize clampGaugeSize(GaugeSize size, GaugeSize display)
{
    size.width = std::min(std::max(size.width, 1), display.width);
    size.height = std::min(std::max(size.height, 1), display.height);
    return size;
}

GaugePoint constrainGaugeRectangle(GaugeRect rect, GaugeSize display, const std::function<int(int)>& justifyOffset)
{
    GaugePoint p = rect.position;
    const int w = rect.size.width;
    const int h = rect.size.height;
    if (w <= display.width) {
        const int o = justifyOffset ? justifyOffset(w) : 0;
        if (p.x + o < 0)
            p.x = -o;
        if (p.x + o + w > display.width)
            p.x = display.width - o - w;
    }
    if (h <= display.height) {
        if (p.y < 0)
            p.y = 0;
        if (p.y + h > display.height)
            p.y = display.height - h;
    }
    return p;
}

kelm::String uniqueGaugeName(const kelm::String& base, const std::function<bool(const kelm::String&)>& inUse)
{
    kelm::String candidate = base;
    for (unsigned long long n = 1; inUse(candidate); ++n)
        candidate = base + kelm::String(std::to_wstring(n));
    return candidate;
}

void GaugeUpdateScopes::begin()
{
    ++m_depth;
}

bool GaugeUpdateScopes::end()
{
    if (m_depth == 0)
        throw std::logic_error("Gauge::endUpdate() mismatch");
    --m_depth;
    return m_depth == 0 && m_changePending && notify();
}

bool GaugeUpdateScopes::notify()
{
    if (m_depth == 0) {
        m_changePending = false;
        return true;
    }
    m_changePending = true;
    return false;
}
