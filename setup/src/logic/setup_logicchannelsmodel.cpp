/*
 * Builds the columns of two channel lists and ties the LED check cells to an LED setup. Each
 * constructor adds a name column; setLedSetup() clears the logic list's columns and builds them
 * again, with two LED columns when the LED set has alarm LEDs. The check cells keep no state of
 * their own: they ask the LED setup on each read and write to it on each tick, and its change
 * signal resets the model.
 */
#include "logic/setup_logicchannelsmodel.h"

#include "document/setup_channelfilterflags.h"
#include "leds/setup_ledsetup.h"

#include "data/kelm_variant.h"
#include "xml/kelm_helpid.h"

namespace {

using Row = kelm::GuardedPtr<Channel>;

// key: the help id; null for a column without one.
void nameColumn(ChannelListTraits& traits, const wchar_t* title, const char* key)
{
    auto& column = traits.addColumn(kelm::translate(title));
    column.attribute = 0;
    if (key != nullptr)
        column.headerEditText = kelm::findHelpEntry(key).tip;
    column.displayText = [](const Row& channel) { return channel ? channel->name() : kelm::String(); };
}

} // namespace

LogicChannelsModelProxy::LogicChannelsModelProxy()
{
    columnName();
}

LogicChannelsModelProxy::~LogicChannelsModelProxy()
{
    // Detaches while this class is still whole; from a base destructor, virtual calls would no
    // longer reach it.
    setSourceModel(nullptr);
}

void LogicChannelsModelProxy::columnName()
{
    nameColumn(traits(), L"Logic Channels", "LogicChannelsModel/Name");
}

void LogicChannelsModelProxy::columnLed(const wchar_t* title, const char* key, int index, int led)
{
    auto& column = traits().addColumn(kelm::translate(title));
    column.attribute = index;
    column.headerEditText = kelm::findHelpEntry(key).tip;
    column.flagsFunction = [](const Row& channel) {
        return channel && channel->kindFlags().has(ChannelFilterFlag::Alarm) ? LedCellFlags : 0;
    };
    // The cell functions look at m_ledSetup when called, not when the column is built, so without
    // a setup a cell reads as unticked and the setter below refuses the tick.
    column.values[kelm::ValueRole::CheckState] = [this, led](const Row& channel) {
        return kelm::Variant(m_ledSetup != nullptr && m_ledSetup->isAlarmLedInput(led, channel));
    };
    column.setters[kelm::ValueRole::CheckState] = [this, led](Row& channel, const kelm::Variant& value) {
        if (m_ledSetup == nullptr)
            return false;
        m_ledSetup->setAlarmLedInput(led, channel, value.toBool());
        return true;
    };
}

void LogicChannelsModelProxy::setLedSetup(LEDSetup* ledSetup)
{
    m_ledSetup = ledSetup;
    if (m_ledSetup != nullptr)
        m_ledSetup->changed().connect(this, [this] { emitReset(); });
    // The name column goes in first after the clear, so the LED columns follow it at positions 1
    // and 2, matching their attributes.
    traits().clearColumns();
    columnName();
    // The alarm LED channels are made on demand and dropped with their last input, so the
    // columns follow the LED set's alarm LEDs, not the channels that exist now.
    if (m_ledSetup != nullptr && m_ledSetup->ledSet().has_alarm_leds) {
        columnLed(L"Left: Yellow", "LogicChannelsModel/LeftYellow", 1, LEDSetup::AlarmLedLeft);
        columnLed(L"Right: Red", "LogicChannelsModel/RightRed", 2, LEDSetup::AlarmLedRight);
    }
    emitReset();
}

NotificationsModelProxy::NotificationsModelProxy()
{
    nameColumn(traits(), L"Notification Channel", nullptr);
}

NotificationsModelProxy::~NotificationsModelProxy()
{
    setSourceModel(nullptr);
}
