// Channels that give a logical or a selected value: an alarm over thresholds, a value passed
// while a condition holds, a constant picked by the first true condition, a pulse on any
// change, a state flipped by events, and the menu keys handed to the menu gauges. Logical
// results are the numbers 0 and 1. Values that are not finite numbers are ignored on every
// input, as a reading that failed.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

// Conditions on the sources in reference order, each a comparison with a threshold, combined
// from left to right into one alarm state that shows only after an on delay. With a re-arm
// time, a persisting alarm drops back to 0 for the on delay every re-arm time, and whenever
// the displayed screen changes.
class OOROutput final : public Output
{
public:
    enum Comparator : std::uint8_t
    {
        Below = 1,
        Above = 2,
        Equal = 3,
        NotEqual = 4,
        AtMost = 5,
        AtLeast = 6,
    };
    enum Logic : std::uint8_t
    {
        And = 1,
        Or = 2,
        Nor = 3,
        Xor = 4,
        AndNot = 5,
    };

    using Output::Output;
    // Codes outside the comparators and the operators are refused, as are thresholds that
    // are not finite, negative re-arm times and entries beyond the count.
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // 0 while the on delay runs, else the alarm state.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // A time of day, taken as its milliseconds since midnight.
    void setTime(const ClockTime* clock, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;

    std::int16_t conditionCount() const noexcept { return m_count; }
    bool active() const noexcept { return m_active != 0; }

private:
    void take(double value, std::uint32_t time, std::uint16_t rid) noexcept;

    std::int16_t m_count = 0;
    std::unique_ptr<double[]> m_thresholds;
    std::unique_ptr<std::uint8_t[]> m_comparators;
    std::unique_ptr<std::uint8_t[]> m_results;
    std::unique_ptr<std::uint8_t[]> m_evaluated;
    std::unique_ptr<std::uint8_t[]> m_logic;
    std::int16_t m_thresholdsRead = 0;
    std::int16_t m_comparatorsRead = 0;
    std::int16_t m_logicRead = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_active = 0;
    std::uint8_t m_activeBefore = 0;
    std::int32_t m_rearm = 0;
    std::uint32_t m_stamp = 0;
    std::uint16_t m_screen = 0;
    std::uint16_t m_onDelay = 0;
};

// Passes the value on RID 1 while the condition (any other source) is not 0. Both sources
// republish every pass; the first of them to arrive in a pass is only recorded and the second
// decides, so the pair is judged from one pass whatever the order of their channels.
class IfOutput final : public Output
{
public:
    static constexpr std::uint16_t ValueRid = 1;

    using Output::Output;
    // Publishes the passed value while the condition holds, nothing otherwise.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void prepare() noexcept override;

private:
    double m_output = 0.0;
    double m_latest = 0.0;
    std::uint8_t m_hasOutput = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_skip = 1;
    std::uint8_t m_condition = 0;
};

// The constant of the first source (in reference order) that is not 0; with fewer
// conditions than constants the last constant stands for "none of them".
class CaseOutput final : public Output
{
public:
    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // Stamped with the millisecond counter: the choice belongs to no single input's sample.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;

    std::uint16_t valueCount() const noexcept { return m_count; }
    std::uint16_t valuesRead() const noexcept { return m_valuesRead; }
    std::uint16_t usableCount() const noexcept { return m_usable; }

private:
    std::uint16_t m_count = 0;
    std::unique_ptr<double[]> m_values;
    std::uint16_t m_valuesRead = 0;
    std::uint16_t m_usable = 0;
    double m_result = 0.0;
    std::uint8_t m_started = 0;
};

// 1 for the pulse length after any source changes, else 0 (both swapped when inverted).
// Values sampled before the start delay never count as changes, so the first readings after
// power-up give no pulse. Publishes only when the state changes.
class OnChangeOutput final : public Output
{
public:
    static constexpr std::uint16_t DefaultPulseMs = 3000;
    static constexpr std::uint16_t MinPulseMs = 500;
    static constexpr std::uint16_t DefaultStartDelayMs = 2000;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;

    std::uint16_t pulseMs() const noexcept { return m_pulse; }
    std::uint16_t startDelayMs() const noexcept { return m_startDelay; }
    bool inverted() const noexcept { return m_invert != 0; }

private:
    std::uint16_t m_pulse = DefaultPulseMs;
    std::uint16_t m_startDelay = DefaultStartDelayMs;
    std::uint8_t m_invert = 0;
    std::uint8_t m_state = 0;
    std::uint8_t m_lastPublished = 0;
    std::uint8_t m_trigger = 0;
    std::uint32_t m_triggerTime = 0;
    std::uint8_t m_started = 0;
};

// A state of 0 or 1 that every value from a source and every start/stop toggle event flips.
class ToggleOutput final : public EventOutput
{
public:
    static constexpr std::int16_t ToggleEvent = 17;

    using EventOutput::EventOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // The state with the millisecond counter, on every pass.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void onEvent(std::int16_t code) noexcept override;

    bool state() const noexcept { return m_state != 0; }

private:
    std::uint8_t m_state = 1;
};

// Hands the menu keys to the menu gauges that show it; it has no value of its own.
class MenuOutput final : public EventOutput
{
public:
    static constexpr std::int16_t FirstMenuKey = 22;
    static constexpr std::int16_t LastMenuKey = 24;

    using EventOutput::EventOutput;
    // Takes every record and keeps none.
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override { return false; }
    void onEvent(std::int16_t code) noexcept override;
};

}   // namespace vzve9
