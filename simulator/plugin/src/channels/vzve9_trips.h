// Event-driven channels that count from a reset point or hold a user-adjustable value. The
// counting kinds take a cumulative total on RID 1 and move their base so that their output
// never runs backwards when the total does.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_output.h"

#include <cstdint>

namespace vzve9 {

class FuelOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 20;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

private:
    SourceEntry* input() noexcept;
    void store() noexcept;

    double m_base = 0.0;
    double m_used = 0.0;
    double m_output = 0.0;
    std::uint8_t m_resetPending = 1;
    std::uint8_t m_countDown = 1;
};

class DistanceOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 21;
    // The RID under which consumers and gauges receive the step adjustment.
    static constexpr std::uint16_t AdjustmentRid = 32000;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

private:
    SourceEntry* input() noexcept;
    void store() noexcept;

    double m_base = 0.0;
    double m_travelled = 0.0;
    double m_output = 0.0;
    double m_resolution = 0.025;
    std::uint8_t m_resetPending = 1;
    double m_adjustment = 0.0;
    std::uint8_t m_adjustmentChanged = 0;
};

class DistCountdownOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 22;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

private:
    SourceEntry* input() noexcept;
    void store() noexcept;
    void showTarget() noexcept;

    double m_base = 0.0;
    double m_travelled = 0.0;
    double m_target = 10.0;
    double m_resetTarget = 10.0;
    double m_output = 10.0;
    double m_resolution = 0.1;
    std::uint8_t m_resetPending = 1;
};

class CalibrationOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 25;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // Publishes the adjusted value with the millisecond counter.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

    double value() const noexcept { return m_value; }

private:
    double held(double value) const noexcept;
    void store() noexcept;

    double m_resolution = 0.001;
    double m_value = 1.0;
    double m_default = 1.0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    std::uint8_t m_limit = 0;
    std::uint8_t m_wrap = 0;
    std::uint8_t m_alwaysDefault = 0;
    double m_published = 1.0;
};

class FreezeOutput final : public EventOutput
{
public:
    static constexpr std::uint16_t TypeCode = 27;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setTime(const ClockTime* time, std::uint32_t ms, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    void onEvent(std::int16_t code) noexcept override;

private:
    void freeze() noexcept;
    void release() noexcept;

    double m_live = 0.0;
    double m_output = 0.0;
    double m_frozenValue = 0.0;
    double m_currentOffset = 0.0;
    double m_offsetAtFreeze = 0.0;
    ClockTime m_liveRecord;
    ClockTime m_frozenRecord;
    std::uint8_t m_hasInput = 0;
    std::uint8_t m_frozen = 0;
    std::uint8_t m_numeric = 0;
    std::uint8_t m_method = 0;
};

}   // namespace vzve9
