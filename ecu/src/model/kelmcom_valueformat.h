// ValueFormat: the compiled display format of a definition object's numbers. A format text is a
// picture of digits: "#" and "9" are positions, "0" and "5" also make the rounding coarser
// (to tens, to fives, or to halves of the last decimal place); a leading "-" shows the plus
// sign, a leading "x" or "b" switches to hexadecimal or binary.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>

namespace kelmcom {

class ValueFormat
{
public:
    enum Mode : std::int32_t { Decimal = 0, Hexadecimal = 1, Binary = 2 };

    ValueFormat() = default;
    // Parses the text; a failure is not reported, the fields keep what the valid prefix set.
    explicit ValueFormat(const kelm::String& text);

    // Resets to the initial fields and parses; true when the whole text was valid.
    bool parse(const kelm::String& text);

    // Never fails: every value, NaN and infinities included, gives a text.
    void format(const kelm::NumberValue& value, kelm::String& out) const;
    kelm::String toText(const kelm::NumberValue& value) const;

    std::int32_t mode() const noexcept { return m_mode; }
    double scale() const noexcept { return m_scale; }
    bool hasPoint() const noexcept { return m_hasPoint; }
    bool showSign() const noexcept { return m_showSign; }
    std::int32_t integerDigits() const noexcept { return m_integerDigits; }
    std::int32_t decimals() const noexcept { return m_decimals; }
    std::int32_t fractionFactor() const noexcept { return m_fractionFactor; }

    bool operator==(const ValueFormat& other) const;

private:
    std::int32_t m_mode = Decimal;
    double m_scale = 1.0;
    bool m_hasPoint = false;
    bool m_showSign = false;
    std::int32_t m_integerDigits = 0;
    std::int32_t m_decimals = 0;
    std::int32_t m_fractionFactor = 1;
};

} // namespace kelmcom
