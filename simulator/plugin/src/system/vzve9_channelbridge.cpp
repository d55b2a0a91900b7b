/*
 * Lets channels reach the system state and the data manager through one interface. Registrations
 * and clock operations are forwarded to the state, while inputs hands out pointers into the
 * records of both.
 */
#include "system/vzve9_channelbridge.h"

#include "system/vzve9_datamgr.h"
#include "system/vzve9_systemstate.h"

namespace vzve9 {

bool SystemChannelBridge::registerPeriodic(Output* channel) noexcept
{
    // The state answers 0 for success, which becomes true here.
    return m_state.registerPeriodic(channel, 1) == 0;
}

void SystemChannelBridge::unregisterPeriodic(Output* channel) noexcept
{
    m_state.unregisterPeriodic(channel);
}

ClockTime SystemChannelBridge::runningClock() const noexcept
{
    return m_state.runningClock;
}

void SystemChannelBridge::clockOperation(ClockOperation operation) noexcept
{
    // There is no default, so a value outside the listed operations changes nothing.
    switch (operation) {
    case ClockOperation::ZeroSeconds:
        m_state.zeroSeconds();
        break;
    case ClockOperation::MinuteUp:
        m_state.minuteUp();
        break;
    case ClockOperation::MinuteDown:
        m_state.minuteDown();
        break;
    case ClockOperation::DayUp:
        m_state.dayUp();
        break;
    case ClockOperation::DayDown:
        m_state.dayDown();
        break;
    case ClockOperation::HourUp:
        m_state.hourUp();
        break;
    case ClockOperation::HourDown:
        m_state.hourDown();
        break;
    case ClockOperation::MinuteUpOnly:
        m_state.minuteUpOnly();
        break;
    case ClockOperation::MinuteDownOnly:
        m_state.minuteDownOnly();
        break;
    }
}

DisplayInputs SystemChannelBridge::inputs() const noexcept
{
    DisplayInputs in;
    // The pointers lead to the live records, not to copies, so they must not be used after the
    // state or the data manager is gone. Without a data manager only this one is set.
    in.freshInputs = &m_state.inputSampler.freshInputs;
    if (!m_data)
        return in;
    // Readers index these arrays by the sizes in DisplayInputs, so the build fails if a record
    // becomes shorter than that.
    static_assert(DataMgr::SwitchStateWords >= DisplayInputs::SwitchWords);
    static_assert(InputRecord::Words >= DisplayInputs::AnalogueWords);
    in.analogue = m_data->inputRecord.words.data();
    in.stamp = &m_data->inputRecord.stamp;
    in.switches = m_data->switchRecord.data();
    in.invertedSwitches = &m_data->invertedSwitches;
    return in;
}

}   // namespace vzve9
