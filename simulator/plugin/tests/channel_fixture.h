// Gauges and channels that record what reaches them, for the channel tests.
#pragma once

#include "channels/vzve9_gauge.h"
#include "channels/vzve9_output.h"

#include <cstdint>
#include <vector>

struct Delivery
{
    double value;
    std::uint32_t time;
    std::uint16_t rid;

    // Compares all three fields, the value exactly, so an expected value must be the same double
    // and a NaN never matches.
    friend bool operator==(const Delivery&, const Delivery&) = default;
};

class RecordingGauge : public vzve9::Gauge
{
public:
    explicit RecordingGauge(std::int16_t screen = 1) : Gauge(screen, 0) {}

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override
    {
        values.push_back({value, time, rid});
    }
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }

    std::vector<Delivery> values;
};

// A channel that publishes whatever a test gives it and records what it receives.
class ProbeChannel : public vzve9::Output
{
public:
    using Output::Output;

    // Only stores the pair; nothing is published until calculate runs. A second emit before that
    // replaces the first.
    void emit(double value, std::uint32_t time) noexcept
    {
        m_next = value;
        m_time = time;
        m_have = true;
    }
    bool evaluate() noexcept override { return m_have; }
    bool calculate() noexcept override
    {
        // Counted before the check, so runs with nothing to publish count too.
        ++calculations;
        if (!evaluate())
            return false;
        // m_have stays set, so each further calculate publishes the last pair again.
        publishValue(m_next, m_time);
        return true;
    }
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override
    {
        received.push_back({value, time, rid});
    }

    std::vector<Delivery> received;
    int calculations = 0;

private:
    double m_next = 0.0;
    // False until the first emit, which keeps the initial 0.0 from being published.
    bool m_have = false;
};
