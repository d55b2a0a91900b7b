#include "gauges/setup_gaugemodel.h"

#include "gauges/setup_gauge.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"

kelm::String GaugeModel::uniqueName(const kelm::String& base)
{
    kelm::String name = uniqueGaugeName(base, [this](const kelm::String& candidate) { return isNameUsed(candidate); });
    useName(name);
    return name;
}

kelm::SetupUndoScope GaugeModel::propertyUndoScope() const
{
    return kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Gauge Property Change"));
}

void GaugeModel::notifyGaugeChanged(Gauge& gauge)
{
    if (setup().importInProgress())
        return;
    ++m_changeReports;
    gaugeChanged.emit(&gauge);
}

void GaugeModel::queueRefresh(Gauge& gauge)
{
    refreshQueued.emit(&gauge);
}

void GaugeModel::moveUnderGroup(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem)
{
    regroupRequested.emit(gauge, groupItem);
}
