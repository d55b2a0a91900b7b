// The monitor check: the hidden gauges of the "All Screens" page that keep channels computed
// on every screen. Monitor and event gauges whose channel has gone are removed; every output
// whose sensor needs a history of its own (extremes, averages, filters, timers, transmit
// messages) gets its monitor gauge.
#pragma once

#include "document/setup_checkmodel.h"
#include "events/setup_monitorgauges.h"

#include <memory>

class SetupModel;

class SetupCheckMonitor final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckMonitor(SetupCheckModel& model);
    ~SetupCheckMonitor() override;

    void run() override;
    void checkChannel(const kelm::RCPtr<SetupItem>& channel);

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
    MonitorGauges m_gaugeGroup;
};

// The channel item's recorded sensor type is one whose value needs computing on every screen.
bool needsMonitorGauge(SetupItem& channel);
