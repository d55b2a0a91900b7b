// Channels whose result is a time: the time of day, a stopwatch, a countdown, an estimated
// time of arrival and the lap timer's figures. The first three are periodic objects of the
// system state, called every 5 ms, and leave its table when they are deleted.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_output.h"

#include <array>
#include <cstdint>

namespace vzve9 {

// The periodic registration of one channel: made once, whatever the number of inits.
class PeriodicRegistration
{
public:
    PeriodicRegistration() noexcept = default;
    ~PeriodicRegistration() = default;
    PeriodicRegistration(const PeriodicRegistration&) = delete;
    PeriodicRegistration& operator=(const PeriodicRegistration&) = delete;

    // True when the channel is (now or already) registered.
    bool ensure(Output* channel) noexcept;
    void release(Output* channel) noexcept;
    bool registered() const noexcept { return m_registered; }

private:
    bool m_registered = false;
};

class TimeOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 23;

    using EventOutput::EventOutput;
    ~TimeOutput() override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void onEvent(std::int16_t code) noexcept override;

    const ClockTime& record() const noexcept { return m_record; }

private:
    ClockTime m_record;
    PeriodicRegistration m_periodic;
};

class StopwatchOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 24;
    static constexpr std::int16_t Running = 0;
    static constexpr std::int16_t Stopped = 1;
    static constexpr std::int16_t Reset = 2;
    static constexpr std::int16_t Held = 19;

    using EventOutput::EventOutput;
    ~StopwatchOutput() override;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

    const ClockTime& record() const noexcept { return m_record; }
    std::int16_t state() const noexcept { return m_state; }

private:
    void store() noexcept;

    std::int16_t m_state = Reset;
    std::uint8_t m_ticking = 0;
    std::uint32_t m_now = 0;
    std::uint32_t m_start = 0;
    ClockTime m_record;
    PeriodicRegistration m_periodic;
};

class CDwatchOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 217;

    using EventOutput::EventOutput;
    ~CDwatchOutput() override;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

    const ClockTime& record() const noexcept { return m_record; }
    std::uint32_t remainingMs() const noexcept { return m_remaining; }

private:
    std::uint32_t presetMs() const noexcept;
    void store() noexcept;

    std::int16_t m_state = StopwatchOutput::Reset;
    std::uint8_t m_ticking = 0;
    std::uint32_t m_now = 0;
    std::uint32_t m_last = 0;
    std::uint32_t m_remaining = 600000;
    std::uint8_t m_presetHours = 0;
    std::uint8_t m_presetMinutes = 10;
    std::uint8_t m_presetSeconds = 0;
    std::uint16_t m_step = 1000;
    ClockTime m_record;
    PeriodicRegistration m_periodic;
};

class ETAOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 49;
    // 11 h 59 min 59 s: the longest time an arrival may lie ahead.
    static constexpr std::int32_t LongestSeconds = 43199;

    using Output::Output;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;

    const ClockTime& record() const noexcept { return m_record; }

private:
    ClockTime m_record;
};

class LapTimeOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 41;
    static constexpr std::uint8_t FeedKind = 6;
    static constexpr std::uint8_t LastKind = 11;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void onEvent(std::int16_t code) noexcept override;

private:
    // The value of the input with this RID (1 to 4), 0 without one.
    double inputValue(std::uint16_t rid) const noexcept;
    bool timeFormat() const noexcept;

    std::uint8_t m_kind = 0;
    std::uint8_t m_timeFormat = 0;
    std::uint8_t m_predictMode = 0;
    std::int32_t m_trackWidth = 10;
    std::uint8_t m_hasInput = 0;
    // Source positions of RIDs 1 to 4, -1 for none.
    std::array<std::int16_t, 4> m_positions{-1, -1, -1, -1};
};

}   // namespace vzve9
