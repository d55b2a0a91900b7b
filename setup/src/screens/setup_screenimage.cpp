#include "screens/setup_screenimage.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Display sizes are unsigned; a size beyond int makes no picture (PixelBuffer refuses it).
int side(std::uint32_t value)
{
    return value > static_cast<std::uint32_t>(INT_MAX) ? 0 : static_cast<int>(value);
}

// The part of the rectangle inside the picture; empty when none. Worked out in 64 bits, since a
// rectangle's far edge may lie beyond what an int holds.
wxRect cutTo(const wxRect& r, const wxRect& whole)
{
    if (r.width <= 0 || r.height <= 0)
        return {0, 0, 0, 0};
    const std::int64_t left = std::max<std::int64_t>(r.x, whole.x);
    const std::int64_t top = std::max<std::int64_t>(r.y, whole.y);
    const std::int64_t right = std::min(std::int64_t{r.x} + r.width, std::int64_t{whole.x} + whole.width);
    const std::int64_t bottom = std::min(std::int64_t{r.y} + r.height, std::int64_t{whole.y} + whole.height);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// Lets go of the picture whichever way render leaves.
class TargetRelease
{
public:
    explicit TargetRelease(GaugeRenderer& renderer) : m_renderer(renderer) {}
    TargetRelease(const TargetRelease&) = delete;
    TargetRelease& operator=(const TargetRelease&) = delete;
    ~TargetRelease() { m_renderer.releaseTarget(); }

private:
    GaugeRenderer& m_renderer;
};

} // namespace

ScreenImage::ScreenImage(ScreenGraphics& graphics) : m_renderer(graphics.createRenderer())
{
}

ScreenImage::~ScreenImage() = default;

void ScreenImage::resize(const DisplayDefinition& display)
{
    m_bitmap = PixelBuffer(side(display.width), side(display.height));
    invalidate();
}

void ScreenImage::invalidate()
{
    m_dirtyRect = wxRect(0, 0, m_bitmap.width(), m_bitmap.height());
}

void ScreenImage::render(const ScreenPage& page)
{
    const wxRect whole(0, 0, m_bitmap.width(), m_bitmap.height());
    // A rectangle that reaches outside the picture is cut to it; what is left of it, when it
    // is a proper part, is all that is drawn.
    const wxRect inside = cutTo(m_dirtyRect, whole);
    const bool part = !m_dirtyRect.IsEmpty() && !inside.IsEmpty() && inside != whole;
    const wxRect area = part ? inside : whole;

    GaugeRenderer& renderer = *m_renderer;
    const TargetRelease release(renderer);
    if (part)
        renderer.selectTarget(m_bitmap, area);
    else
        renderer.selectTargetBitmap(m_bitmap);
    m_dirtyRect = area;

    renderer.setOrigin(wxPoint(0, 0));
    renderer.setFillColour(page.defaults().screen);
    renderer.clear();
    renderer.setClip(area);
    const bool antiAlias = page.effectiveAntiAlias();
    renderer.setPageAntiAlias(antiAlias);
    renderer.setAntiAlias(antiAlias && renderer.aaSupported());
    if (GaugeModel* gauges = page.gaugeModel()) {
        gauges->root().draw(renderer);
        if (!renderer.hideOverlay())
            gauges->root().drawOverlay(renderer);
    }
    m_dirtyRect = wxRect(0, 0, 0, 0);
}
