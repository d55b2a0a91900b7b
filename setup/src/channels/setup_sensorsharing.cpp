/*
 * Counts the distinct items that refer to a sensor and, from two up, moves one of them to a copy
 * of its own. Each refusal returns before the undo scope opens, so it leaves no step behind.
 */
#include "channels/setup_sensorsharing.h"

#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t SensorReference = 65;

// The items whose reference records resolve to the sensor, each once.
std::size_t referrerCount(const SetupItem& sensor)
{
    std::vector<const SetupItem*> referrers;
    for (const kelm::RCPtr<SetupItem>& record : sensor.collectDependents()) {
        const kelm::RCPtr<SetupItem> owner = record->parentItem();
        const SetupItem* referrer = owner ? owner.get() : record.get();
        // One item may hold several records to the same sensor: two records under one parent count
        // as 1, which is not shared.
        if (std::find(referrers.begin(), referrers.end(), referrer) == referrers.end())
            referrers.push_back(referrer);
    }
    return referrers.size();
}

} // namespace

bool unshareLogicSensor(SetupItem& target, const kelm::RCPtr<SetupItem>& sensor, const kelm::String& channelName)
{
    if (!sensor || !sensor->isAttached())
        return false;
    // An absent VID_AUTO reads as 0, so such a sensor can be unshared.
    if (sensor->getValueOr(VID_AUTO, std::uint8_t{0}) != 0)
        return false;
    if (referrerCount(*sensor) < 2)
        return false;

    const kelm::SetupUndoScope scope(*sensor->setup(),
                                     kelm::translate(L"Unshare channel sensor (%0)").arg(channelName));
    const kelm::RCPtr<SetupItem> owner = sensor->parentItem();
    // Chosen before the copy exists, which starts with the sensor's own name.
    const kelm::String name = owner ? uniqueSensorName(*owner, channelName, sensor->typeId()) : channelName;
    const kelm::RCPtr<SetupGroup> group = sensor->parentGroup();
    const kelm::RCPtr<SetupItem> copy = group ? group->insertAt(-1) : kelm::RCPtr<SetupItem>();
    if (copy) {
        // The copy comes first, as it brings the sensor's own values, which the next two writes
        // replace. The reference is made through VID_NAME, so the final name must be in place
        // before it.
        copy->copyFrom(*sensor);
        copy->insertValueT(VID_AUTO, std::uint8_t{1});
        copy->setString(VID_NAME, name);
        target.setReference(SensorReference, VID_NAME, *copy);
    } else {
        // With no group, or no new item from it, the target ends without a sensor reference.
        target.removeReference(SensorReference);
    }
    return true;
}
