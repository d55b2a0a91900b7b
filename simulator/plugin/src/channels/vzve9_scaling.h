// The two channels that turn one input number into an engineering value: a gain and an
// offset (optionally of the reciprocal), or a table of points with linear interpolation.
// Both first read the input as a raw data type, so a setup can pick part of a raw word.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

enum class RawTypeFallback
{
    Unsigned16,   // types above 10 read the low 16 bits
    Real,         // types above 10 read the input unchanged
};

// The input as raw data type `type` (0 a 16-bit word, 1 to 8 a byte at that shift, 9 the
// high byte, 10 the real itself).
double rawValue(double input, std::uint8_t type, bool isSigned, RawTypeFallback above10) noexcept;

class ScalarOutput final : public Output
{
public:
    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;

    double result() const noexcept { return m_result; }

private:
    double m_gain = 1.0;
    double m_offset = 0.0;
    double m_result = 0.0;
    std::uint8_t m_started = 0;
    std::uint8_t m_rawType = 10;
    std::uint8_t m_signed = 0;
    std::uint8_t m_reciprocal = 0;
};

class FunctionOutput final : public Output
{
public:
    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Nothing until every announced input and output point arrived.
    bool evaluate() noexcept override;

    double result() const noexcept { return m_result; }

private:
    std::int16_t m_count = 0;
    std::unique_ptr<double[]> m_x;
    std::unique_ptr<double[]> m_y;
    double m_result = 0.0;
    std::int16_t m_xCount = 0;
    std::int16_t m_yCount = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_rawType = 0;
    std::uint8_t m_signed = 0;
};

}   // namespace vzve9
