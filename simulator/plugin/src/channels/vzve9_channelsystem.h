// The firmware's own figures as the channels that publish them read them: the periodic
// registry and the running clock of the system state, the data manager's inputs, the serial
// data source, the log memory, the speed inputs and the lap timer. All of them sit above this
// folder; the firmware hands a bridge over here at boot, as it does the millisecond counter.
#pragma once

#include "base/vzve9_clocktime.h"

#include <array>
#include <cstdint>

namespace vzve9 {

class Output;

struct TimedField
{
    std::uint16_t value = 0;
    std::uint32_t time = 0;
};

class SerialFieldSource
{
public:
    // A decoder exists and runs.
    virtual bool present() const noexcept = 0;
    // The field's value with the source's time; 0 for a field beyond the source's count.
    virtual TimedField value(std::uint16_t field) const noexcept = 0;

protected:
    ~SerialFieldSource() = default;
};

class LogMemoryFigures
{
public:
    static constexpr std::uint32_t CapacityKiB = 204672;

    virtual bool present() const noexcept = 0;
    virtual std::uint32_t statusWord() const noexcept = 0;
    virtual std::uint32_t freeKiB() const noexcept = 0;

protected:
    ~LogMemoryFigures() = default;
};

// One speed input and the millisecond of its last update.
struct SpeedInput
{
    std::uint32_t value = 0;
    std::uint32_t time = 0;
};
using SpeedInputTable = std::array<SpeedInput, 4>;

// A lap timer figure: its time in milliseconds and its number.
struct LapReading
{
    std::int32_t ms = 0;
    double number = 0.0;
};

class LapTimerFigures
{
public:
    virtual LapReading reading(std::uint8_t kind) const noexcept = 0;
    virtual void reset() noexcept = 0;
    virtual void speedSample(double speed, std::uint32_t time) noexcept = 0;
    virtual void gpsUpdate(double longitude, double latitude, double heading, std::uint32_t time) noexcept = 0;
    virtual void setPredictMode(std::uint8_t mode) noexcept = 0;
    virtual void setTrackWidth(std::int32_t width) noexcept = 0;

protected:
    ~LapTimerFigures() = default;
};

// The data manager's inputs; all null without a data manager.
struct DisplayInputs
{
    static constexpr std::size_t AnalogueWords = 16;
    static constexpr std::size_t SwitchWords = 5;

    const std::int16_t* analogue = nullptr;
    const std::uint32_t* stamp = nullptr;
    const std::uint32_t* switches = nullptr;
    const std::uint8_t* invertedSwitches = nullptr;
    const std::uint8_t* freshInputs = nullptr;
};

// The clock setting operations of the system state, by the time channel's event codes.
enum class ClockOperation : std::uint8_t
{
    ZeroSeconds,
    MinuteUp,
    MinuteDown,
    DayUp,
    DayDown,
    HourUp,
    HourDown,
    MinuteUpOnly,
    MinuteDownOnly,
};

class ChannelSystem
{
public:
    // Period 1 (every 5 ms); false when all slots are taken.
    virtual bool registerPeriodic(Output* channel) noexcept = 0;
    virtual void unregisterPeriodic(Output* channel) noexcept = 0;
    virtual ClockTime runningClock() const noexcept = 0;
    virtual void clockOperation(ClockOperation operation) noexcept = 0;
    virtual DisplayInputs inputs() const noexcept = 0;
    // Each null when the display has none.
    virtual const SerialFieldSource* serialSource() const noexcept = 0;
    virtual const LogMemoryFigures* logMemory() const noexcept = 0;
    virtual SpeedInputTable* speedInputs() noexcept = 0;
    virtual LapTimerFigures* lapTimer() noexcept = 0;

protected:
    ~ChannelSystem() = default;
};

// The bridge to use from now on; null forgets it. The caller keeps it alive while set.
void setChannelSystem(ChannelSystem* system) noexcept;
ChannelSystem* channelSystem() noexcept;

// Milliseconds as a duration: bit 7 of the hours marks a negative one, the date bytes stay.
// Hours beyond 127 are held at 127.
void msToClockTime(std::int32_t ms, ClockTime& out) noexcept;
// The reverse, signed by bit 7 of the hours.
std::int32_t clockTimeToSignedMs(const ClockTime& time) noexcept;

}   // namespace vzve9
