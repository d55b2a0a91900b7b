// GaugeListModel: the gauge kinds the open setup's display supports, one row per kind in the
// order the display definition lists them. Each row holds a sample gauge of its kind, made on
// page 1 of a scratch setup of the same display type, so that the list can ask a kind for its
// icon and help entry without touching the user's setup.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <memory>

class Gauge;
class ScreenPage;
class Setup;
class SetupModel;

// One kind of the list: its type code and its sample gauge.
struct GaugeInfo
{
    std::uint16_t code = 0;
    std::shared_ptr<Gauge> gauge;
};
using GaugeInfoPtr = std::shared_ptr<GaugeInfo>;

// The title of the kind's help entry ("Gauge" when it has none) and its description (the
// entry's tip); both empty for a row without a gauge.
kelm::String gaugeKindTitle(const GaugeInfo& info);
kelm::String gaugeKindDescription(const GaugeInfo& info);

// One column: the display text is the kind's title, the edit text its description.
class GaugeListTraits : public kelm::ModelTraits<GaugeInfoPtr>
{
public:
    GaugeListTraits();
    kelm::String getDisplayText(const GaugeInfoPtr& row, int column) const override;
};

class GaugeListModel : public kelm::DequeModel<GaugeInfoPtr, GaugeListTraits>
{
public:
    GaugeListModel();
    ~GaugeListModel() override;
    GaugeListModel(const GaugeListModel&) = delete;
    GaugeListModel& operator=(const GaugeListModel&) = delete;

    // Rebuilds the rows for the setup's display type; the setup already held costs nothing,
    // null leaves the list empty. A kind whose sample cannot be made is logged and left out.
    void setSetup(std::shared_ptr<Setup> setup);
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }

    // The row's type code; 0 outside the rows.
    std::uint16_t codeAt(int row) const;

private:
    void addGauge(std::uint16_t code);

    std::shared_ptr<Setup> m_setup;
    std::shared_ptr<SetupModel> m_scratch;
    std::shared_ptr<ScreenPage> m_scratchPage;
};
