// Channels that pass one numeric input on RID 1, changed or held back by a rule: a band,
// a rate of change, one value per period, a substitute for a stale input, a bit mask.
// Values that are not finite numbers are ignored: none of the rules has a use for them.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

// Drops values outside its limits; a limit that crosses the other swaps places with it.
class NoiseLimitOutput final : public Output
{
public:
    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double lowLimit() const noexcept { return m_low; }
    double highLimit() const noexcept { return m_high; }

private:
    void uncross() noexcept;

    double m_low = 0.0;
    double m_high = 0.0;
    std::uint8_t m_hasLow = 0;
    std::uint8_t m_hasHigh = 0;
    std::uint8_t m_started = 0;
};

// Drops values that change faster than its rate. It publishes nothing until it has settled:
// two samples in a row within the rate after the first one.
class NoiseRateOutput final : public Output
{
public:
    static constexpr std::int16_t SettledCount = 2;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double maximumRate() const noexcept { return m_maximumRate; }
    bool settling() const noexcept { return m_settling != 0; }

private:
    bool withinRate(double from, double to, std::uint32_t fromTime, std::uint32_t toTime) const noexcept;

    double m_maximumRate = 1.0;
    std::uint8_t m_started = 0;
    std::uint8_t m_settling = 0;
    std::int16_t m_inBand = 0;
};

// One value per period from the samples of a rolling window: their maximum, minimum,
// time-weighted mean or the latest of them.
class TimeFilterOutput final : public Output
{
public:
    static constexpr std::uint16_t MaximumMode = 0;
    static constexpr std::uint16_t MinimumMode = 1;
    static constexpr std::uint16_t MeanMode = 2;
    static constexpr std::uint16_t LatestMode = 3;
    static constexpr std::uint16_t InitialCapacity = 10;

    explicit TimeFilterOutput(const char* name = "", std::uint16_t channelIndex = 0) noexcept;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    // The low 16 bits, as a signed number.
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // True once per period, when a new output is due.
    bool evaluate() noexcept override;
    bool calculate() noexcept override;

    std::uint16_t period() const noexcept { return m_period; }
    std::uint16_t window() const noexcept { return m_window; }
    std::uint16_t mode() const noexcept { return m_mode; }
    double output() const noexcept { return m_output; }
    std::uint32_t sampleCount() const noexcept { return m_count; }
    std::uint32_t capacity() const noexcept { return m_capacity; }
    // The most samples kept: two for each millisecond of the window or the period, whichever
    // is longer (samples sharing a time fold into two at most), and those at both ends. Only
    // times that went back behind the last output reach it; then the oldest makes room.
    std::uint32_t sampleLimit() const noexcept;

private:
    struct Sample
    {
        double value = 0.0;
        std::uint32_t time = 0;
    };

    void addSample(double value, std::uint32_t time) noexcept;
    bool makeRoom() noexcept;
    double weightedMean() const noexcept;
    void dropBefore(std::uint32_t cut) noexcept;

    std::uint16_t m_period = 1;
    std::uint16_t m_window = 0;
    std::uint16_t m_mode = MaximumMode;
    std::unique_ptr<Sample[]> m_history;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_lastOutput = 0;
    double m_output = 0.0;
    std::uint8_t m_hasOutput = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_hasSamples = 0;
};

// Its input while fresh; the substitute once the input is older than the timeout, and
// before any input once the timeout has passed since the counter's start.
class TimeOutOutput final : public Output
{
public:
    static constexpr std::uint16_t MinimumTimeoutMs = 100;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // Stamped with the millisecond counter while it publishes the substitute.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    double substitute() const noexcept { return m_substitute; }
    std::uint16_t timeoutMs() const noexcept { return m_timeout; }

private:
    double m_substitute = 0.0;
    std::uint16_t m_timeout = 1000;
    double m_output = 0.0;
};

// The low 32 bits of its input, truncated toward zero, AND a mask.
class BitOutput final : public Output
{
public:
    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;

    std::uint32_t mask() const noexcept { return m_mask; }
    double result() const noexcept { return m_result; }

private:
    std::uint32_t m_mask = 0xFFFFFFFFu;
    double m_result = 0.0;
    std::uint8_t m_started = 0;
};

}   // namespace vzve9
