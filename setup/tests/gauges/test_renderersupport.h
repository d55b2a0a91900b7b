// What the renderer tests share: drawn pixels as sets of (x, y), so that a test compares where
// a shape landed with where it should land, and a setup's resources holding one embedded font.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"
#include "graphics/setup_pixelbuffer.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace rendertest {

using Pixels = std::set<std::pair<int, int>>;

inline constexpr PixelBgr Black{0, 0, 0};

Pixels pixelsWhere(const PixelBuffer& buffer, auto predicate)
{
    Pixels found;
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            if (predicate(buffer.at(x, y)))
                found.emplace(x, y);
        }
    }
    return found;
}

// Every pixel that is not black.
inline Pixels inked(const PixelBuffer& buffer)
{
    return pixelsWhere(buffer, [](PixelBgr p) { return !(p == Black); });
}

// The pixels of the rectangle (x1, y1)-(x2, y2), both corners included.
inline Pixels box(int x1, int y1, int x2, int y2)
{
    Pixels pixels;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x)
            pixels.emplace(x, y);
    }
    return pixels;
}

// The face name the embedded font is asked for by.
inline constexpr const wchar_t* EmbeddedName = L"Embedded Sans";

// A setup's resources: the embedded font file under EmbeddedName, counting the requests for it,
// and the display's anti-aliasing capability.
class Resources : public ISetupResourceAccess
{
public:
    Resources(bool antiAlias, std::string fontBytes) : m_bytes(std::move(fontBytes))
    {
        m_display.supportsAntiAlias = antiAlias;
    }

    const DisplayDefinition& displayDefinition() const override { return m_display; }
    FontData fontData(const kelm::String& fontName, std::int32_t /*style*/) const override
    {
        ++requests;
        if (fontName != EmbeddedName)
            return {};
        return {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), static_cast<std::uint32_t>(m_bytes.size()), 0};
    }

    mutable int requests = 0;

private:
    DisplayDefinition m_display;
    std::string m_bytes;
};

} // namespace rendertest
