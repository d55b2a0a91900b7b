#include "screens/setup_screenimage.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include <climits>
#include <cstdint>

namespace {

// Display sizes are unsigned; a size beyond int makes no picture (PixelBuffer refuses it).
int side(std::uint32_t value)
{
    return value > static_cast<std::uint32_t>(INT_MAX) ? 0 : static_cast<int>(value);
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
    const wxRect inside = m_dirtyRect.Intersect(whole);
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
