// The firmware's managers as the system value and clock channels reach them.
#pragma once

#include "channels/vzve9_channelsystem.h"

namespace vzve9 {

class DataMgr;
class SystemState;

class SystemChannelBridge final : public ChannelSystem
{
public:
    // Any of the pointers may be null: the display then has no such part.
    SystemChannelBridge(SystemState& state, DataMgr* data, const SerialFieldSource* serial,
                        const LogMemoryFigures* log, SpeedInputTable* speed, LapTimerFigures* lapTimer) noexcept
        : m_state(state), m_data(data), m_serial(serial), m_log(log), m_speed(speed), m_lapTimer(lapTimer)
    {
    }

    bool registerPeriodic(Output* channel) noexcept override;
    void unregisterPeriodic(Output* channel) noexcept override;
    ClockTime runningClock() const noexcept override;
    void clockOperation(ClockOperation operation) noexcept override;
    DisplayInputs inputs() const noexcept override;
    const SerialFieldSource* serialSource() const noexcept override { return m_serial; }
    const LogMemoryFigures* logMemory() const noexcept override { return m_log; }
    SpeedInputTable* speedInputs() noexcept override { return m_speed; }
    LapTimerFigures* lapTimer() noexcept override { return m_lapTimer; }

private:
    SystemState& m_state;
    DataMgr* m_data;
    const SerialFieldSource* m_serial;
    const LogMemoryFigures* m_log;
    SpeedInputTable* m_speed;
    LapTimerFigures* m_lapTimer;
};

}   // namespace vzve9
