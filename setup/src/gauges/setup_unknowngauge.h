// The placeholder of a gauge item whose type code no gauge kind handles: listed, placed, moved,
// named and deleted like any gauge and drawn as a red outline, it keeps its code and every value
// of its item and can never be created new.
#pragma once

#include "gauges/setup_gauge.h"

class UnknownGauge final : public Gauge
{
public:
    UnknownGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);

    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    // std::domain_error "Should not be able to add an UnknownGauge"; nothing is written.
    void add(const GaugeRect& rectangle) override;
    void load() override;
};
