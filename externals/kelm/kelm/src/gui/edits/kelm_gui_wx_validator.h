// Validators of edit texts: lenient while the user types (Invalid input is refused,
// Intermediate input stays), strict on commit (fixup, else the text reverts). The patterns
// are matched by small hand-written matchers, so texts of any length validate in constant
// stack.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <limits>

namespace kelm::gui::wx {

enum ValidationState : int
{
    Invalid = 0,
    Intermediate = 1,
    Acceptable = 2
};

class Validator : public RCObject
{
public:
    // caret may be moved by a validator that changes the text.
    virtual ValidationState validate(String& text, int& caret) = 0;
    // May repair text in place.
    virtual void fixup(String& /*text*/) {}

protected:
    Validator() = default;
};

// The whole-text patterns of the number validators.
namespace pattern {
// [-+]? then [0-9]+
bool signedDecimal(const String& text);
// [0-9]+
bool unsignedDecimal(const String& text);
// (0[xX])? then [0-9a-fA-F]+
bool hexadecimal(const String& text);
// Every character a word character [A-Za-z0-9_] (the partial patterns of unsigned and
// hexadecimal numbers).
bool wordChars(const String& text);
// Every character a word character or a sign.
bool wordCharsOrSigns(const String& text);
// [-+]?[0-9]*(\.[0-9]+)?([eE][-+]?[0-9]+)?
bool fullDouble(const String& text);
// [-+]?[0-9]*(\.[0-9]*)?[eE]?[-+]?[0-9]*
bool partialDouble(const String& text);
// The whole text one number of the base: an optional sign where allowed, an optional "0x"
// in base 16 where allowed, then at least one digit of the base and nothing else. The number
// conversions stop at the first stray character; this tells such a text from a number.
bool wholeNumber(const String& text, int base, bool allowSign, bool allowHexPrefix);
} // namespace pattern

class IntValidator : public Validator
{
public:
    explicit IntValidator(int base = 10);

    ValidationState validate(String& text, int& caret) override;

    bool allowEmpty = false;
    int minimum = std::numeric_limits<std::int32_t>::min();
    int maximum = std::numeric_limits<std::int32_t>::max();
    int base() const noexcept { return m_base; }

private:
    bool fullMatch(const String& text) const;
    bool partialMatch(const String& text) const;

    int m_base;
};

class UIntValidator : public Validator
{
public:
    explicit UIntValidator(int base = 10);
    UIntValidator(std::uint64_t maximum, int base, unsigned minimumDigits);

    ValidationState validate(String& text, int& caret) override;
    // Pads a text shorter than the minimum digit count with leading zeros.
    void fixup(String& text) override;

    void setBase(int base);
    int base() const noexcept { return m_base; }
    void setMinDigits(unsigned digits) noexcept { m_minDigits = digits; }
    unsigned minDigits() const noexcept { return m_minDigits; }
    // The patterns follow the base.
    void buildPatterns();

    std::uint64_t minimum = 0;
    std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max();
    bool allowEmpty = false;

private:
    int m_base;
    bool m_hexPatterns = false;
    unsigned m_minDigits = 0;
};

class DoubleValidator : public Validator
{
public:
    DoubleValidator() = default;

    ValidationState validate(String& text, int& caret) override;

    bool rangeCheck = false;
    double minimum = 0;
    double maximum = 0;
    bool allowEmpty = false;
};

} // namespace kelm::gui::wx
