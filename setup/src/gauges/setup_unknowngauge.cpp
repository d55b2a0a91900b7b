/*
 * Gives each gauge operation the least that works without knowing the kind: loading reads names,
 * position and size, drawing outlines that size, and adding throws.
 */
#include "gauges/setup_unknowngauge.h"

#include "gauges/setup_gaugerenderer.h"

#include <stdexcept>

UnknownGauge::UnknownGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : Gauge(model, item, typeCode)
{
    setKeepName(true);
}

kelm::String UnknownGauge::classId() const
{
    return kelm::String(L"gaugeClass/Unknown");
}

kelm::String UnknownGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-unknown") + suffix + kelm::String(L".png");
}

kelm::String UnknownGauge::svgIcon() const
{
    return kelm::String(L"gauge-unknown.svg");
}

void UnknownGauge::initDefaults(const GaugeRect& rectangle)
{
    // Only the rectangle is set, as an unknown kind has no further defaults to give.
    Gauge::setRectangle(rectangle);
}

GaugeSize UnknownGauge::defaultSize() const
{
    return {30, 30};
}

void UnknownGauge::draw(GaugeRenderer& renderer)
{
    renderer.setLineColour(GaugeRenderer::Colour{0xFF, 0x00, 0x00, 0xFF}, 1.0);
    const GaugeSize s = size();
    // The origin is 0, 0 and only the size is read, so the outline is given relative to the gauge,
    // not to its place on the display.
    renderer.strokeRectangle(wxRect(0, 0, s.width, s.height));
}

kelm::String UnknownGauge::description() const
{
    return {};
}

void UnknownGauge::add(const GaugeRect& /*rectangle*/)
{
    throw std::domain_error("Should not be able to add an UnknownGauge");
}

void UnknownGauge::load()
{
    loadNames();
    loadPosition();
    loadSize();
}
