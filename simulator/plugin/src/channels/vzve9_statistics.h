// Channels that accumulate a statistic of one numeric input on RID 1: the extremes, a
// running mean, the time integral and the rate of change over a window. Extremes and mean
// restart on a second input, the reset input on RID 67. Values that are not finite numbers
// are ignored on every input: one of them would poison the statistic for good.
#pragma once

#include "channels/vzve9_output.h"

#include <array>
#include <cstdint>

namespace vzve9 {

// Minimum, maximum and average: the input and the reset input.
class ResettableOutput : public Output
{
public:
    static constexpr std::uint16_t InputRid = 1;
    static constexpr std::uint16_t ResetRid = 67;
    static constexpr std::uint8_t MaxResetMode = 3;

    using Output::Output;
    std::uint8_t resetMode() const noexcept { return m_resetMode; }

protected:
    // The reset mode record; modes above 3 are refused.
    bool takeResetMode(const void* payload) noexcept;
    // A value on the reset input: restarts the statistic by the mode (0 a rising edge, 1 a
    // falling edge, 2 while not 0, 3 while 0), then keeps the value. Only with two sources.
    void resetInput(double value, std::uint32_t time) noexcept;
    SourceEntry* inputEntry() noexcept;
    // Publishes the statistic with its input's time once the input delivered.
    bool publishStatistic(double value) noexcept;
    virtual void restart() noexcept {}

    std::uint8_t m_started = 0;
    std::uint8_t m_resetMode = 0;
};

// The extreme of its input since the start or the last reset.
class ExtremeOutput : public ResettableOutput
{
public:
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double extreme() const noexcept { return m_extreme; }

protected:
    ExtremeOutput(const char* name, std::uint16_t channelIndex, bool minimum) noexcept;

private:
    double m_extreme = 0.0;
    bool m_minimum;
};

class MinOutput final : public ExtremeOutput
{
public:
    explicit MinOutput(const char* name = "", std::uint16_t channelIndex = 0) noexcept
        : ExtremeOutput(name, channelIndex, true)
    {
    }
};

class MaxOutput final : public ExtremeOutput
{
public:
    explicit MaxOutput(const char* name = "", std::uint16_t channelIndex = 0) noexcept
        : ExtremeOutput(name, channelIndex, false)
    {
    }
};

class AverageOutput final : public ResettableOutput
{
public:
    // Above this many samples each new one weighs 2^-20, so the mean keeps moving.
    static constexpr std::int32_t FullCount = 0xFFFFF;

    using ResettableOutput::ResettableOutput;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    // Refuses to start without a source.
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double mean() const noexcept { return m_mean; }
    std::int32_t sampleCount() const noexcept { return m_count; }

private:
    void restart() noexcept override { m_count = 0; }

    double m_mean = 0.0;
    std::int32_t m_count = 0;
};

// The time integral of the input by the trapezoid rule, in input units x seconds.
class IntegralOutput : public Output
{
public:
    using Output::Output;
    bool calculate() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double integral() const noexcept { return m_integral; }

protected:
    virtual void keep(double value) noexcept = 0;

    double m_integral = 0.0;
    std::uint8_t m_started = 0;
};

class IntegratorOutput final : public IntegralOutput
{
public:
    using IntegralOutput::IntegralOutput;
    bool init() noexcept override;

private:
    void keep(double value) noexcept override;
};

// The integral kept at a fixed place of the retained store over power cycles.
class OdometerOutput final : public IntegralOutput
{
public:
    static constexpr std::uint32_t RetainedOffset = 24;

    using IntegralOutput::IntegralOutput;
    bool init() noexcept override;

private:
    void keep(double value) noexcept override;
};

// The rate of change per second over a time window, from a ring of the last 20 samples.
class DifferentiatorOutput final : public Output
{
public:
    static constexpr int HistorySize = 20;
    // A sample closer than this to the newest one is dropped.
    static constexpr std::uint32_t MinSpacingMs = 10;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Nothing until the ring has wrapped once; then again on every pass.
    bool evaluate() noexcept override;

    double windowMs() const noexcept { return m_window; }
    double derivative() const noexcept { return m_derivative; }

private:
    struct Sample
    {
        double value = 0.0;
        std::uint32_t time = 0;
    };

    double m_window = 1.0;
    double m_derivative = 0.0;
    std::array<Sample, HistorySize> m_history{};
    std::int16_t m_head = -1;
    std::int16_t m_tail = 0;
    std::uint8_t m_filling = 1;
    std::uint8_t m_started = 0;
};

}   // namespace vzve9
