/*
 * Finds or makes the trigger items under the setup's channels item, with their fixed names as
 * identity: an item found by name is reused, so repeated calls add no second one. The on-change
 * outputs share createOnChangeOutput, which gets the sensor from onChangeSensor and binds the
 * output to it. The alarm page trigger is put together in one function, which also goes over its
 * bindings and user events when both items exist already.
 */
#include "events/setup_triggerchannels.h"

#include "document/setup_setup.h"
#include "events/setup_userevents.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <string>

namespace {

constexpr std::uint16_t SensorReference = 65;

const wchar_t* const AlarmPageMathName = L"Alarm Page Math";
const wchar_t* const AlarmPageTriggerName = L"Alarm Page Trigger";
const wchar_t* const OnChangeTriggerName = L"On Change Trigger";
const wchar_t* const OnChangeRevertTriggerName = L"On Change Revert Trigger";

// The match is on VID_NAME within one item type, so a maths item and an output may carry the same
// name without being confused.
kelm::RCPtr<SetupItem> namedChild(SetupItem& parent, std::uint16_t typeId, const kelm::String& name)
{
    return parent.findLocalUtf16(typeId, VID_NAME, name.wc_str());
}

kelm::RCPtr<SetupItem> appendPredefinedOutput(SetupItem& channels, const kelm::String& name)
{
    const kelm::RCPtr<SetupItem> output = channels.insertChild(TID_OUTPUT, -1);
    if (!output)
        return {};
    output->setString(VID_NAME, name);
    output->insertValueT<std::uint16_t>(VID_OUTPUT_TYPE, 1);
    output->insertValueT<std::uint8_t>(VID_PREDEFINED, 1);
    return output;
}

// An output that exists is left as it is, even when its sensor reference is missing. That check
// comes before the undo scope, so a call with nothing to do opens none.
void createOnChangeOutput(Setup& setup, const kelm::String& name, std::uint8_t direction, const kelm::String& undoName)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels || namedChild(*channels, TID_OUTPUT, name))
        return;
    const kelm::SetupUndoScope scope(setup, undoName);
    const kelm::RCPtr<SetupItem> output = appendPredefinedOutput(*channels, name);
    if (!output)
        return;
    // onChangeSensor opens a scope of its own inside this one when it has to make the sensor.
    // Without a sensor the output stays, unbound.
    if (const kelm::RCPtr<SetupItem> sensor = onChangeSensor(setup, name, direction))
        output->setReference(SensorReference, VID_NAME, *sensor);
}

} // namespace

std::uint16_t alarmPageNumber(const Setup& setup)
{
    return setup.displayDefinition().displayTypeId == 8 ? 5 : 65535;
}

// Opens no undo scope here, unlike the on-change functions, so the caller's undo step has to be
// open around the call.
void ensureAlarmPageTriggerItems(Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return;
    kelm::RCPtr<SetupItem> maths = namedChild(*channels, TID_MATHS, AlarmPageMathName);
    if (!maths) {
        maths = channels->insertChild(TID_MATHS, -1);
        if (maths)
            maths->setString(VID_NAME, AlarmPageMathName);
    }
    kelm::RCPtr<SetupItem> trigger = namedChild(*channels, TID_OUTPUT, AlarmPageTriggerName);
    if (!trigger)
        trigger = appendPredefinedOutput(*channels, AlarmPageTriggerName);
    // Either item may have failed to be made; the one that exists stays and no reference or event
    // is written.
    if (!maths || !trigger)
        return;
    if (auto* impl = dynamic_cast<SetupItemImpl*>(trigger.get()))
        impl->setAttributeReference(SensorReference, maths.get());
    else
        trigger->setReference(SensorReference, VID_NAME, *maths);
    // On display type 8 this is page 5: the trigger's event on page 0 opens screen 5, and page 5
    // then loses its own event of the key. On other types both calls get 65535.
    const std::uint16_t alarmPage = alarmPageNumber(setup);
    addUserEvent(setup, *trigger, 0, OpenScreenEffect, AlarmPageTriggerKey, 0, alarmPage);
    removeUserEvent(setup, alarmPage, AlarmPageTriggerKey);
}

kelm::RCPtr<SetupItem> onChangeSensor(Setup& setup, const kelm::String& name, std::uint8_t direction)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return {};
    // The on-change items keep their names as raw 8-bit text.
    const std::string raw = name.ToStdString();
    const std::int32_t count = channels->childCount(TID_ON_CHANGE);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> sensor = channels->childAt(TID_ON_CHANGE, i);
        std::string stored;
        // Either form of the name will do: the stored bytes equal to the converted name, or the
        // text read through getString equal to the name itself.
        if (sensor && ((sensor->getRawString(VID_NAME, stored) && stored == raw) || sensor->getString(VID_NAME) == name))
            return sensor;
    }
    // Opened only after the search has failed, so finding an existing sensor leaves no undo step.
    // An existing sensor also keeps its own direction and times.
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Create %0").arg(name));
    const kelm::RCPtr<SetupItem> sensor = channels->insertChild(TID_ON_CHANGE, -1);
    if (!sensor)
        return {};
    sensor->setRawString(VID_NAME, raw.c_str());
    sensor->insertValueT<std::uint8_t>(VID_DIRECTION, direction);
    sensor->insertValueT<std::uint16_t>(VID_TIME_DELAY_MS, 0);
    sensor->insertValueT<std::uint16_t>(VID_MILLISECS, 1000);
    return sensor;
}

void createTriggerOutput(Setup& setup)
{
    createOnChangeOutput(setup, OnChangeTriggerName, 0, kelm::translate(L"Create On Change Trigger Output"));
}

void createRevertOutput(Setup& setup)
{
    // Direction 1 marks the revert sensor, 0 the trigger sensor above; it is stored only when the
    // sensor is made.
    createOnChangeOutput(setup, OnChangeRevertTriggerName, 1, kelm::translate(L"Create On Change Revert Trigger Output"));
}
