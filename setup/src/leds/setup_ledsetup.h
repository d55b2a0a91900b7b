// The LED part of one open setup, kept consistent with the LED set of the display: the LED
// gauge on the All Screens page, the two alarm LED channels whose alarms OR together up to 64
// input channels, the automatic shift-light channels with their thresholds, and the choice
// between the two LED gauge types a display may offer. Everything lives in setup nodes, so
// undo, save and reload need nothing from this class.
#pragma once

#include "channels/setup_channel.h"
#include "catalogue/setup_displayleds.h"
#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <array>
#include <cstddef>
#include <cstdint>

class Setup;

// An alarm LED channel holds its 64 inputs already.
class NoFreeAlarmSlotsException : public kelm::Exception
{
public:
    using kelm::Exception::Exception;
};

class LEDSetup final : public SetupLedSetup, public SetupNodeListener, public SetupUpdateListener
{
public:
    enum JqvLedId
    {
        AlarmLedLeft = 0,
        AlarmLedRight = 1,
    };

    // An alarm LED channel ORs together at most this many inputs.
    static constexpr std::int32_t MaxAlarmInputs = 64;
    // The LED gauge's references to the two alarm LED channels.
    static constexpr std::uint16_t LeftAlarmReference = 9;
    static constexpr std::uint16_t RightAlarmReference = 10;
    // A channel's reference to its sensor.
    static constexpr std::uint16_t SensorReference = 65;

    // Copies the display's LED set and finds the LED gauge; with an alarm-LED set the alarm LED
    // channels are checked in the undo scope "Validate LED Setup", and one without inputs is
    // not kept.
    explicit LEDSetup(Setup& setup);
    // The same over another LED set than the display's (the set of a display being edited);
    // without page 0 the copy stays empty.
    LEDSetup(Setup& setup, const DisplayLEDs& leds);
    ~LEDSetup() override;
    LEDSetup(const LEDSetup&) = delete;
    LEDSetup& operator=(const LEDSetup&) = delete;

    // The copied LED set; empty when the display has none or the setup has no page 0.
    const DisplayLEDs& ledSet() const { return m_leds; }
    // Found again by its name when the node held is no longer part of the setup: undo that
    // brings a removed gauge back makes a new node for it. Null without the gauge.
    const kelm::RCPtr<SetupItemImpl>& ledGauge() const;
    // The TID_GAUGE child of the All Screens page whose VID_GAUGE is the code; null for code 0
    // or without the page.
    kelm::RCPtr<SetupItem> ledGaugeOfType(std::uint16_t typeCode) const;
    // Enables the LED gauges of the code and disables those of the set's other LED gauge code,
    // in the undo scope "Change LED Setup Type"; false, with nothing changed, for a code the set
    // does not offer.
    bool setLedSetupType(std::uint16_t typeCode);

    // The channel the LED gauge names for the LED at the position; null beyond the LED list or
    // without the gauge. Its sensor (reference 65) and its source (reference 1).
    kelm::RCPtr<SetupItem> ledChannelItem(std::size_t position) const;
    kelm::RCPtr<SetupItem> ledAlarmSensor(std::size_t position) const;
    kelm::RCPtr<SetupItem> ledSource(std::size_t position) const;
    // The value of the LED's first alarm condition; NaN when anything on the way is missing.
    double shiftLightThreshold(std::size_t position) const;

    // Shift lights; the callers open the undo scope. A null source removes the LED's channel
    // and the TID_ALARM item of its name and answers null. Otherwise the channel of the LED's
    // channel name (made when missing) takes the source and one condition "> threshold", and
    // the gauge names it. kelm::InternalException "Invalid auto shift light alarm" when the
    // channel has no TID_ALARM sensor. Null, with nothing changed, without an LED gauge.
    kelm::RCPtr<SetupItem> setShiftLightAlarm(const DisplayLED& led, double threshold,
                                              const kelm::RCPtr<SetupItem>& source);
    // The shift lights in shift order take first, first + step, first + 2 step ...
    void setShiftLightThresholds(double first, double step, const kelm::RCPtr<SetupItem>& source);
    // The shift lights that have a threshold take the source; the others are left alone.
    void setShiftLightSource(const kelm::RCPtr<SetupItem>& source);
    // The source of the first shift light that has one; null when none.
    kelm::RCPtr<SetupItem> shiftLightSource() const;

    // Alarm LED inputs, as the logic channel editors tick them. A dead or empty channel is no
    // channel. setAlarmLedInput is one undo step "Edit LED Triggers"; adding a 65th input
    // throws NoFreeAlarmSlotsException with the alarm LED channel unchanged; unticking leaves
    // no alarm LED channel without inputs, so removing the last input removes it.
    bool isAlarmLedInput(int id, const kelm::GuardedPtr<Channel>& channel) const;
    void setAlarmLedInput(int id, const kelm::GuardedPtr<Channel>& channel, bool on);
    // Makes sure the alarm LED channel exists and is linked to the LED gauge.
    void ensureAlarmLed(int id);
    // The alarm LED channel held for the id; null when none.
    kelm::RCPtr<SetupItemImpl> alarmLed(int id) const;

    // Checks and repairs one alarm LED channel: a missing sensor or one of another type is
    // rebuilt as a TID_ALARM sensor, the input records are numbered 1..n without gaps and the
    // sensor gets the n conditions that OR them together. Repairs are logged as warnings.
    static void validateAlarmChannel(const kelm::RCPtr<SetupItemImpl>& channel, const kelm::String& name);
    // "Alarm LED Left" for 0, "Alarm LED Right" for 1, empty otherwise.
    static kelm::String alarmLedName(int id);
    // The setup item that stands for the channel as an alarm input: its numeric output member,
    // else its primary member, else its own item; null for a dead channel.
    static kelm::RCPtr<SetupItemImpl> inputItemOf(const kelm::GuardedPtr<Channel>& channel);

    // Emitted at the end of an update bracket in which a watched alarm LED channel changed.
    const kelm::Signal<>& changed() const { return m_changed; }

    // SetupNodeListener, SetupUpdateListener.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

private:
    bool isLedGaugeChannel(const kelm::RCPtr<SetupItemImpl>& channel) const;
    kelm::RCPtr<SetupItemImpl> findLedChannel(const kelm::String& name);
    kelm::RCPtr<SetupItemImpl> findOrCreateLedChannel(const kelm::String& name);
    kelm::RCPtr<SetupItemImpl> linkAlarmLed(const kelm::String& name, std::uint16_t referenceId);
    kelm::RCPtr<SetupItemImpl> alarmLedChannel(int id);
    void initAlarmLed(int id);
    void removeAlarmLedIfUnused(int id);
    void revalidateAlarmLed(int id);
    // Holds the item in the slot, listening to it once the listeners are registered.
    void holdAlarmLed(int id, kelm::RCPtr<SetupItemImpl> item);
    // Takes the set and finds its LED gauge on page 0, checking the alarm LED channels.
    void adopt(const DisplayLEDs& leds);
    void registerListeners();
    void unregisterListeners();
    static bool isAlarmLedId(int id) { return id == AlarmLedLeft || id == AlarmLedRight; }
    static std::uint16_t alarmReferenceOf(int id) { return id == AlarmLedLeft ? LeftAlarmReference : RightAlarmReference; }

    Setup& m_setup;
    kelm::RCPtr<SetupItemImpl> m_page;
    mutable kelm::RCPtr<SetupItemImpl> m_ledGauge;
    // The gauge held was taken out of the setup; an undo may bring it back.
    mutable bool m_lostGauge = false;
    DisplayLEDs m_leds;
    std::array<kelm::RCPtr<SetupItemImpl>, 2> m_alarmLeds;
    bool m_listening = false;
    bool m_dirty = false;
    kelm::Signal<> m_changed;
};

// The alarm input bookkeeping of an alarm LED channel. An input is recorded by a TID_REFERENCE
// child of the channel with an id in 1..64; condition k of the sensor tests input k + 1.
namespace alarm_inputs {

bool hasAlarmInput(SetupItemImpl& channel, const SetupItem& input);
// The number of the next input; NoFreeAlarmSlotsException "No free alarm condition slots for
// <name>" past 64.
std::int32_t allocateAlarmSlot(SetupItemImpl& channel);
// Nothing when the input is recorded already.
void addAlarmInput(SetupItemImpl& channel, SetupItem& input);
void removeAlarmInput(SetupItemImpl& channel, const SetupItem& input);
// Drops records that no longer resolve, numbers the rest 1..n and fits the conditions to n;
// records past the 64th are dropped. True when a record's number was rewritten or one was
// dropped for being past the 64th.
bool renumberAlarmInputs(SetupItemImpl& channel);
// n conditions "input > 0" joined by OR; a value is written only when missing or different.
void normaliseAlarmConditions(const kelm::RCPtr<SetupItem>& sensor, std::int32_t count);

} // namespace alarm_inputs

// Registers LEDSetup as the LED setup every new setup makes.
void installLedSetupCompanion();
