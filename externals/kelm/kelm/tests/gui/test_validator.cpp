#include "gui/edits/kelm_gui_wx_validator.h"

#include "core/kelm_rcobject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using kelm::String;
using kelm::gui::wx::Acceptable;
using kelm::gui::wx::DoubleValidator;
using kelm::gui::wx::Intermediate;
using kelm::gui::wx::Invalid;
using kelm::gui::wx::IntValidator;
using kelm::gui::wx::UIntValidator;
using kelm::gui::wx::ValidationState;
using kelm::gui::wx::Validator;
namespace pattern = kelm::gui::wx::pattern;

namespace {

struct TextCase
{
    const wchar_t* text;
    ValidationState expected;
};

void expectStates(Validator& validator, std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString());
        String text = c.text;
        int caret = 0;
        EXPECT_EQ(validator.validate(text, caret), c.expected);
    }
}

TEST(ValidatorPatternTest, MatchWholeTexts)
{
    struct Case
    {
        bool (*match)(const String&);
        const char* name;
        const wchar_t* text;
        bool matches;
    };
    const Case cases[] = {
        {&pattern::signedDecimal, "signed", L"-12", true},
        {&pattern::signedDecimal, "signed", L"+7", true},
        {&pattern::signedDecimal, "signed", L"-", false},
        {&pattern::signedDecimal, "signed", L"1-", false},
        {&pattern::signedDecimal, "signed", L"", false},
        {&pattern::unsignedDecimal, "unsigned", L"0012", true},
        {&pattern::unsignedDecimal, "unsigned", L"+1", false},
        {&pattern::hexadecimal, "hex", L"0xff", true},
        {&pattern::hexadecimal, "hex", L"0XAb", true},
        {&pattern::hexadecimal, "hex", L"ff", true},
        {&pattern::hexadecimal, "hex", L"0x", false},
        {&pattern::hexadecimal, "hex", L"0xg", false},
        {&pattern::hexadecimal, "hex", L"x1", false},
        {&pattern::wordChars, "word", L"a_Z9", true},
        {&pattern::wordChars, "word", L"", true},
        {&pattern::wordChars, "word", L"a-b", false},
        {&pattern::wordCharsOrSigns, "word or sign", L"-+a9", true},
        {&pattern::wordCharsOrSigns, "word or sign", L"1.5", false},
        {&pattern::fullDouble, "full double", L"-1.5e+10", true},
        {&pattern::fullDouble, "full double", L".5", true},
        {&pattern::fullDouble, "full double", L"1.", false},
        {&pattern::fullDouble, "full double", L"1e", false},
        {&pattern::fullDouble, "full double", L"e5", true},
        {&pattern::fullDouble, "full double", L"-", true},
        {&pattern::fullDouble, "full double", L"1.5.2", false},
        {&pattern::partialDouble, "partial double", L"1.", true},
        {&pattern::partialDouble, "partial double", L"1e", true},
        {&pattern::partialDouble, "partial double", L"1e-", true},
        {&pattern::partialDouble, "partial double", L"5-", true},
        {&pattern::partialDouble, "partial double", L"+-", true},
        {&pattern::partialDouble, "partial double", L"1.2.3", false},
        {&pattern::partialDouble, "partial double", L"1ee", false},
        {&pattern::partialDouble, "partial double", L"abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + String(c.text).ToStdString());
        EXPECT_EQ(c.match(c.text), c.matches);
    }
}

TEST(ValidatorPatternTest, WholeNumberOfABase)
{
    struct Case
    {
        const wchar_t* text;
        int base;
        bool allowSign;
        bool allowHexPrefix;
        bool matches;
    };
    const Case cases[] = {
        {L"-12", 10, true, false, true},   {L"-12", 10, false, false, false}, {L"+", 10, true, false, false},
        {L"12a", 10, true, false, false},  {L"1-2", 10, true, false, false},  {L"", 10, true, false, false},
        {L"1fF", 16, false, false, true},  {L"1g", 16, false, false, false},  {L"0x1f", 16, false, true, true},
        {L"0x1f", 16, false, false, false}, {L"0x", 16, false, true, false},  {L"-0x1f", 16, true, true, true},
        {L"0x1f", 10, false, true, false}, {L"102", 2, false, false, false},  {L"101", 2, false, false, true},
        {L"78", 8, false, false, false},   {L"7 ", 10, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString() + " base " + std::to_string(c.base));
        EXPECT_EQ(pattern::wholeNumber(c.text, c.base, c.allowSign, c.allowHexPrefix), c.matches);
    }
}

TEST(IntValidatorTest, RangeMinusTenToHundred)
{
    IntValidator validator(10);
    validator.minimum = -10;
    validator.maximum = 100;
    expectStates(validator, {{L"-", Intermediate},
                             {L"5", Acceptable},
                             {L"-10", Acceptable},
                             {L"100", Acceptable},
                             {L"101", Invalid},
                             {L"-11", Invalid},
                             {L"12a", Intermediate},
                             {L"1 2", Invalid},
                             {L"1.5", Invalid},
                             {L"", Intermediate},
                             {L"99999999999999999999", Invalid}});
}

TEST(IntValidatorTest, BelowAPositiveMinimumIsIntermediate)
{
    IntValidator validator(10);
    validator.minimum = 10;
    validator.maximum = 100;
    validator.allowEmpty = true;
    // A lone sign fails only the full pattern; a signed number below 0 is refused.
    expectStates(validator, {{L"5", Intermediate}, {L"-", Intermediate}, {L"-5", Invalid}, {L"", Acceptable}});
}

TEST(IntValidatorTest, HexadecimalBase)
{
    IntValidator validator(16);
    expectStates(validator, {{L"7fffffff", Acceptable}, {L"0x1A", Acceptable}, {L"zz", Intermediate}, {L"-1", Invalid}});
}

TEST(UIntValidatorTest, BasesAndLimits)
{
    UIntValidator hex(16);
    expectStates(hex, {{L"0xff", Acceptable},
                       {L"FF", Acceptable},
                       {L"0x", Intermediate},
                       {L"fg", Intermediate},
                       {L"-1", Invalid},
                       {L"ffffffffffffffff", Acceptable},
                       {L"1ffffffffffffffff", Invalid}});

    UIntValidator decimal(10);
    expectStates(decimal, {{L"18446744073709551615", Acceptable},
                           {L"18446744073709551616", Invalid},
                           {L"99999999999999999999", Invalid},
                           {L"12a", Intermediate},
                           {L"+1", Invalid}});

    UIntValidator limited(255, 10, 0);
    limited.minimum = 10;
    expectStates(limited, {{L"5", Intermediate}, {L"10", Acceptable}, {L"255", Acceptable}, {L"256", Invalid}});
}

TEST(UIntValidatorTest, MinimumDigitsPadOnFixup)
{
    UIntValidator validator(0xFFFF, 16, 4);
    String text = L"7F";
    int caret = 0;
    EXPECT_EQ(validator.validate(text, caret), Intermediate);
    validator.fixup(text);
    EXPECT_EQ(text, L"007F");
    EXPECT_EQ(validator.validate(text, caret), Acceptable);

    String longer = L"12345";
    validator.fixup(longer);
    EXPECT_EQ(longer, L"12345");
}

TEST(UIntValidatorTest, BaseSwitchRebuildsThePatterns)
{
    UIntValidator validator(10);
    expectStates(validator, {{L"1A", Intermediate}});
    validator.setBase(16);
    expectStates(validator, {{L"1A", Acceptable}});
    validator.setBase(10);
    expectStates(validator, {{L"1A", Intermediate}});
}

TEST(DoubleValidatorTest, WithoutAndWithRangeCheck)
{
    DoubleValidator open;
    expectStates(open, {{L"1.5", Acceptable},
                        {L"1.", Intermediate},
                        {L"-", Acceptable},
                        {L"1e", Intermediate},
                        {L"1,5", Invalid},
                        {L"abc", Invalid},
                        {L" 1", Invalid},
                        {L"", Intermediate}});

    DoubleValidator ranged;
    ranged.rangeCheck = true;
    ranged.minimum = -1;
    ranged.maximum = 10;
    expectStates(ranged, {{L"-", Intermediate},
                          {L"5", Acceptable},
                          {L"5.", Intermediate},
                          {L"11", Invalid},
                          {L"-2", Invalid},
                          {L"-0.5", Acceptable}});

    DoubleValidator positive;
    positive.rangeCheck = true;
    positive.minimum = 2;
    positive.maximum = 10;
    expectStates(positive, {{L"1", Intermediate}, {L"-1", Invalid}, {L"20", Invalid}});
}

// The matchers keep their stack use flat: a pasted text of this size is validated like any
// other.
TEST(ValidatorTest, HugePasteValidatesWithoutRecursion)
{
    const String digits(wxString(L'7', 100000));
    const String letters(wxString(L'a', 100000));
    IntValidator signedValidator(10);
    UIntValidator hexValidator(16);
    DoubleValidator doubleValidator;
    expectStates(signedValidator, {{digits.wc_str(), Invalid}, {letters.wc_str(), Intermediate}});
    expectStates(hexValidator, {{letters.wc_str(), Invalid}});
    expectStates(doubleValidator, {{digits.wc_str(), Acceptable}, {letters.wc_str(), Invalid}});
}

TEST(ValidatorTest, CountedLifetime)
{
    kelm::RCPtr<Validator> held = kelm::makeRC<IntValidator>(10);
    kelm::RCPtr<Validator> second = held;
    EXPECT_EQ(held->refCount(), 2);
}

} // namespace
