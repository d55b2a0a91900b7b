#include "checks/setup_checkmonitor.h"

#include "checks/setup_checkvalues.h"
#include "events/setup_userevents.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t EventGaugeReference = 1;

constexpr std::array<std::uint16_t, 11> MonitoredSensorTypes = {
    TID_MAX,         TID_MIN,          TID_AVERAGE,           TID_LIMIT_FILTER,   TID_RATE_FILTER,   TID_TIME_FILTER_SSR,
    TID_TIMEOUT_SSR, TID_VALUE_OUT_OF_RANGE, TID_CAN_OUTPUT_SSR, TID_PERFORMANCE_TIMER, TID_AUDIO_CONTROL,
};

SetupModel& setupModelOf(SetupCheckModel& model)
{
    auto* setup = dynamic_cast<SetupModel*>(model.setup());
    if (!setup)
        throw kelm::InternalException(L"SetupCheckMonitor: the check model has no setup model");
    return *setup;
}

} // namespace

bool needsMonitorGauge(SetupItem& channel)
{
    const std::uint16_t type = checkvalues::recordedSensorType(channel);
    return std::find(MonitoredSensorTypes.begin(), MonitoredSensorTypes.end(), type) != MonitoredSensorTypes.end();
}

SetupCheckMonitor::SetupCheckMonitor(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(&setupModelOf(model)), m_gaugeGroup(*m_setup)
{
}

SetupCheckMonitor::~SetupCheckMonitor() = default;

void SetupCheckMonitor::run()
{
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
        if (m_gaugeGroup.removeDangling(MonitorGaugeKind, MonitorChannelReference))
            m_checkModel->addInfo(kelm::translate(L"Removed dangling references from monitor gauge(s)."), SetupLocation());
        if (m_gaugeGroup.removeDangling(EventGaugeKind, EventGaugeReference))
            m_checkModel->addInfo(kelm::translate(L"Removed dangling references from event gauge(s)."), SetupLocation());
        scope.end();
    }
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    const kelm::RCPtr<SetupGroup> outputs = channels ? channels->childGroup(TID_OUTPUT, false) : nullptr;
    std::vector<kelm::RCPtr<SetupItem>> items;
    const std::int32_t count = outputs ? outputs->size() : 0;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        if (kelm::RCPtr<SetupItem> item = outputs->itemAt(i))
            items.push_back(std::move(item));
    for (const kelm::RCPtr<SetupItem>& item : items)
        if (item->isAttached())
            checkChannel(item);
}

void SetupCheckMonitor::checkChannel(const kelm::RCPtr<SetupItem>& channel)
{
    if (!needsMonitorGauge(*channel) || m_gaugeGroup.find(*channel))
        return;
    std::string name;
    if (!channel->getUtf8(VID_NAME, name))
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    if (m_gaugeGroup.ensure(*channel))
        m_checkModel->addInfo(kelm::translate(L"Added missing monitor gauge for \"%0\".").arg(kelm::String::fromUtf8(name)),
                              checkvalues::at(channel));
    scope.end();
}
