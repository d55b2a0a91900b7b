/*
 * Parts a channel from a sensor that several items refer to, and turns clipboard text into a
 * sensor on a channel. Unsharing makes all its tests before it opens the undo scope, so a call
 * that returns false leaves no step behind; the copy, its VID_AUTO value and the changed reference
 * then belong to one step. The paste writes its error text for a refusal and leaves it alone
 * otherwise.
 */
#include "logic/setup_logicsensorsteps.h"

#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint16_t SensorReference = 65;

// The items whose reference records resolve to the sensor, each once.
std::size_t referrerCount(const SetupItem& sensor)
{
    // The owner of a record counts, or the record itself when it has no parent. An item with two
    // references to the sensor therefore counts once, and does not make the sensor shared by
    // itself.
    std::vector<const SetupItem*> referrers;
    for (const kelm::RCPtr<SetupItem>& record : sensor.collectDependents()) {
        const kelm::RCPtr<SetupItem> owner = record->parentItem();
        const SetupItem* referrer = owner ? owner.get() : record.get();
        if (std::find(referrers.begin(), referrers.end(), referrer) == referrers.end())
            referrers.push_back(referrer);
    }
    return referrers.size();
}

} // namespace

bool unshareLogicSensor(SetupItem& outputItem, const kelm::String& channelName)
{
    const kelm::RCPtr<SetupItem> sensor = outputItem.isAttached() ? outputItem.getReference(SensorReference) : nullptr;
    if (!sensor || !sensor->isAttached())
        return false;
    // A sensor without a stored VID_AUTO reads as 0 and goes on to the sharing test.
    if (sensor->storedValueTP<std::uint8_t>(VID_AUTO).value_or(0) != 0)
        return false;
    if (referrerCount(*sensor) < 2)
        return false;

    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*sensor->setup(), [&] {
        return kelm::String(kelm::translate(L"Unshare channel sensor (%0)").arg(channelName));
    });
    const kelm::RCPtr<SetupItem> owner = sensor->parentItem();
    // Chosen before the copy exists, which starts with the sensor's own name.
    const kelm::String name = owner ? uniqueSensorName(*owner, channelName, sensor->typeId()) : channelName;
    auto* const impl = dynamic_cast<SetupItemImpl*>(sensor.get());
    const kelm::RCPtr<SetupItemImpl> copy = impl ? impl->duplicate(name) : nullptr;
    // Both branches part the output item from the shared sensor, so the result is true even
    // without a copy; a caller can then find no sensor behind the reference.
    if (copy) {
        copy->insertValueT(VID_AUTO, std::uint8_t{1});
        outputItem.setReference(SensorReference, VID_NAME, *copy);
    } else {
        outputItem.removeReference(SensorReference);
    }
    return true;
}

bool isLogicPasteSensorType(std::uint16_t typeId)
{
    return findSensorKind(typeId).typeId != 0;
}

SensorPasteResult pasteLogicSensor(Channel& channel, const kelm::String& text, kelm::String& error)
{
    SensorPasteData data;
    data.read(text, isLogicPasteSensorType);
    // The read error is tested first, so text that is no XML is ignored only when the read left no
    // error.
    if (!data.errorText().empty()) {
        error = data.errorText();
        return SensorPasteResult::Refused;
    }
    if (!data.wasXml())
        return SensorPasteResult::Ignored;
    if (!data.item()) {
        error = kelm::translate(L"Can't paste sensor of this type.");
        return SensorPasteResult::Refused;
    }
    // An item the parser left outside the tree of the session is no sensor to paste.
    if (!data.isItemAttached()) {
        error = kelm::translate(L"Can't paste sensor of this type.");
        return SensorPasteResult::Refused;
    }
    channel.pasteSensor(data.item());
    return SensorPasteResult::Pasted;
}
