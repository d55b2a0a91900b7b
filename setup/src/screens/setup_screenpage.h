// A screen page as the gauges on it see it: its number, item, setup and the defaults new
// gauges take, read from the page item with the built-in value for whatever it lacks.
#pragma once

#include "gauges/setup_gaugepage.h"

#include "document/setup_node.h"

class ScreenPage final : public GaugePage
{
public:
    // The number comes from the item's VID_IDNUM (0 when absent); the defaults are read now.
    ScreenPage(SetupModel& setup, kelm::RCPtr<SetupItemImpl> item);

    std::uint16_t number() const override { return m_number; }
    kelm::RCPtr<SetupItem> item() const override { return m_item; }
    SetupModel& setup() const override { return m_setup; }
    const GaugePageDefaults& defaults() const override { return m_defaults; }
    GaugeModel* gaugeModel() const override { return m_gaugeModel; }
    kelm::RCPtr<SetupItem> createGroupNode(const kelm::String& name) override;

    // Reads the default colours and font from the item again.
    void loadDefaults();
    // The page's gauge model, owned by whoever builds the page's gauge tree.
    void setGaugeModel(GaugeModel* model) { m_gaugeModel = model; }

private:
    SetupModel& m_setup;
    kelm::RCPtr<SetupItemImpl> m_item;
    std::uint16_t m_number = 0;
    GaugePageDefaults m_defaults;
    GaugeModel* m_gaugeModel = nullptr;
};
