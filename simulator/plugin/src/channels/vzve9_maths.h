// The maths channel: a number computed from its sources and constants by a flat token list
// in written order. The list is reduced strictly from left to right; only parentheses and
// function arguments group, so the designer stores every formula with explicit grouping.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

struct MathToken
{
    static constexpr std::uint16_t OperatorKind = 0;
    static constexpr std::uint16_t ConstantKind = 1;

    std::uint16_t kind = OperatorKind;
    std::uint16_t code = 0;
    // The constant, or an input token's input number.
    double value = 0.0;
};
static_assert(sizeof(MathToken) == 16, "a token is 16 bytes");

class MathOutput final : public Output
{
public:
    // What every failed evaluation gives: syntax errors, division by zero, results that are
    // not numbers or not finite.
    static constexpr double ErrorValue = 2147483647.0;
    // Groups nested this deep are an error, so a hostile list cannot exhaust the stack.
    static constexpr int MaxGroupDepth = 64;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // Stamped with the oldest source time, or the millisecond counter without sources.
    bool calculate() noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Nothing until every source delivered and while an input token has no source.
    bool evaluate() noexcept override;

    double result() const noexcept { return m_result; }
    std::int16_t tokenCount() const noexcept { return m_tokensRead; }
    bool tokenListValid() const noexcept { return m_valid != 0; }

private:
    std::int16_t m_capacity = 0;
    std::unique_ptr<MathToken[]> m_tokens;
    std::int16_t m_tokensRead = 0;
    std::int16_t m_inputTokens = 0;
    std::int16_t m_sourcesWithValue = 0;
    double m_result = 0.0;
    std::uint8_t m_started = 0;
    std::uint8_t m_valid = 0;
};

}   // namespace vzve9
