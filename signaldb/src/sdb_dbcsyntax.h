// What the DBC reader and writer share: the keywords and the symbol list (one table each), the
// character classes of the text and the conversion of decimal number text. Classes and numbers
// are those of the classic "C" locale whatever the process locale is: bytes from 0x80 up are
// neither white space nor punctuation, and the decimal point is always ".".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sdb::dbc {

struct KeywordTable
{
    std::string_view version = "VERSION";
    std::string_view newSymbols = "NS_ :";
    std::string_view bitTiming = "BS_:";
    std::string_view nodeList = "BU_:";
    std::string_view node = "BU_";
    std::string_view message = "BO_";
    std::string_view signal = "SG_";
    std::string_view comment = "CM_";
    std::string_view attributeDefinition = "BA_DEF_";
    std::string_view attributeDefault = "BA_DEF_DEF_";
    std::string_view attributeValue = "BA_";
    std::string_view valueDescriptions = "VAL_";
    std::string_view signalValueType = "SIG_VALTYPE_";
    std::string_view typeInt = "INT";
    std::string_view typeFloat = "FLOAT";
    std::string_view typeString = "STRING";
    std::string_view typeEnum = "ENUM";
    // The node name DBC files give where there is none.
    std::string_view noNode = "Vector__XXX";
};
inline constexpr KeywordTable Keywords{};

// The entries of the "NS_ :" block, in the order they are written.
inline constexpr std::array<std::string_view, 21> NewSymbols{
    "NS_DESC_",     "CM_",         "BA_DEF_",        "BA_",        "VAL_",          "CAT_DEF_",
    "CAT_",         "FILTER",      "BA_DEF_DEF_",    "EV_DATA_",   "ENVVAR_DATA_",  "SGTYPE_",
    "SGTYPE_VAL_",  "BA_DEF_SGTYPE_", "BA_SGTYPE_",  "SIG_TYPE_REF_", "VAL_TABLE_", "SIG_GROUP_",
    "SIG_VALTYPE_", "SIGTYPE_VALTYPE_", "SG_MUL_VAL_",
};

constexpr bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool isPunctuation(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Words run over everything that is neither white space nor punctuation, and "_".
constexpr bool isWordCharacter(char c)
{
    return c == '_' || (!isSpace(c) && !isPunctuation(c));
}

// The characters a floating-point number is taken from.
constexpr bool isFloatCharacter(char c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

constexpr std::size_t skipSpace(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos;
}

// The end of the run of floating-point characters from pos.
constexpr std::size_t floatRunEnd(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isFloatCharacter(text[pos]))
        ++pos;
    return pos;
}

// The value of the longest prefix of `run` that the C library's decimal conversion takes (an
// optional sign, digits with at most one ".", an optional exponent), as it converts it:
// 0 when there is none, an infinity beyond the range of a double.
double decimalToDouble(std::string_view run);

struct IntegerScan
{
    bool found = false;     // at least one digit
    std::int64_t value = 0; // accumulated in 64 bits without overflow check (wrapping)
    std::size_t end = 0;    // after the digits
};

// An optional "+" or "-" and decimal digits from pos.
IntegerScan scanInteger(std::string_view text, std::size_t pos);

} // namespace sdb::dbc
