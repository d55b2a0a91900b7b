// Channels without sources that publish a figure the firmware itself holds, on every pass:
// a serial data field, an analogue or switch input, a speed input, a log memory figure and a
// figure of the display.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>

namespace vzve9 {

class CommsOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 3;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // False without an active serial data source.
    bool calculate() noexcept override;

private:
    std::uint16_t m_field = 0;
};

class A2DOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 28;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // False until the input sampler has stamped the input record once.
    bool calculate() noexcept override;

private:
    std::uint16_t m_input = 0;
};

class SpeedOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 47;
    // An input not updated for longer reads as standing still.
    static constexpr std::uint32_t StaleMs = 250;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // False without a speed input table.
    bool calculate() noexcept override;

private:
    std::uint16_t m_input = 0;
};

class LogInfoOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 216;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // False without a log memory.
    bool calculate() noexcept override;

private:
    std::uint16_t m_figure = 0;
};

class DisplayInfoOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 238;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool evaluate() noexcept override;
    bool calculate() noexcept override;

private:
    std::uint16_t m_figure = 0;
    std::uint8_t m_readOnce = 0;
    double m_value = 0.0;
};

}   // namespace vzve9
