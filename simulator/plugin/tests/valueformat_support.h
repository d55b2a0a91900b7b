// What the value-format tests share: a destination that shows a write past the 30 bytes of a
// text, and the fields a parsed format text must leave.
#pragma once

#include "channels/vzve9_valueformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace valueformattest {

// The 30 bytes a text may use and a guard band after them that must stay as filled.
struct Destination
{
    static constexpr std::size_t Limit = vzve9::ValueFormat::TextBytes;
    static constexpr char Fill = '\x55';

    Destination() { std::memset(bytes, Fill, sizeof bytes); }

    std::string text() const { return std::string(bytes, ::strnlen(bytes, Limit)); }
    bool terminatedWithinLimit() const { return std::memchr(bytes, '\0', Limit) != nullptr; }
    bool untouched() const { return filledFrom(0); }
    bool tailUntouched() const { return filledFrom(Limit); }

    char bytes[Limit + 64];

private:
    bool filledFrom(std::size_t first) const
    {
        for (std::size_t i = first; i < sizeof bytes; ++i) {
            if (bytes[i] != Fill)
                return false;
        }
        return true;
    }
};

struct ParseCase
{
    const char* text;
    bool valid;
    std::uint16_t kind;
    double scale;
    bool point;
    bool plus;
    std::uint16_t width;
    std::uint16_t decimals;
    std::uint16_t step;
    std::uint16_t integerDigits;
    std::uint16_t timeFlags;
    std::uint8_t label;
};

// Parses the case's text into a format without a label type and compares every field.
inline void expectParsedFields(const ParseCase& c)
{
    SCOPED_TRACE(c.text);
    vzve9::ValueFormat f;
    f.labelType = 0;
    EXPECT_EQ(f.parse(c.text), c.valid);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_DOUBLE_EQ(f.scale, c.scale);
    EXPECT_EQ(f.decimalPoint, c.point);
    EXPECT_EQ(f.plusSign, c.plus);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.decimals, c.decimals);
    EXPECT_EQ(f.step, c.step);
    EXPECT_EQ(f.integerDigits, c.integerDigits);
    EXPECT_EQ(f.timeFlags, c.timeFlags);
    EXPECT_EQ(f.labelType, c.label);
}

} // namespace valueformattest
