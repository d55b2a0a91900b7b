// The port panel's window-free rules: the offered rates and their order, the reading of a
// typed data bit rate (suffixes in any case, bare numbers, text without a number, values the
// 32-bit field cannot hold) and the data-phase warning.
#include "ports/can_portpanelrules.h"

#include "can/setup_canportsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kelm::String;

TEST(CanPortPanelRules, OffersTheBitRateCodesInTheirOrderWithTheTableTexts)
{
    std::vector<std::uint32_t> codes;
    for (const CanRateChoice& choice : canBitRateChoices()) {
        codes.push_back(choice.value);
        // The panel's text names the rate the setup's table gives the code.
        const std::uint32_t rate = canBitRateOfCode(static_cast<std::uint8_t>(choice.value));
        const std::wstring expected = rate >= 1000000 ? std::to_wstring(rate / 1000000) + L" Mbit/s"
                                                      : std::to_wstring(rate / 1000) + L" kbit/s";
        EXPECT_EQ(expected, choice.text) << choice.value;
    }
    EXPECT_EQ((std::vector<std::uint32_t>{2, 4, 6, 1, 8, 7}), codes);
}

TEST(CanPortPanelRules, EveryOfferedDataRateReadsBackFromItsText)
{
    ASSERT_EQ(7u, canDataBitRateChoices().size());
    EXPECT_EQ(0u, canDataBitRateChoices().back().value);
    EXPECT_STREQ(L"Disable CAN-FD", canDataBitRateChoices().back().text);
    for (const CanRateChoice& choice : canDataBitRateChoices())
        EXPECT_EQ(choice.value, parseDataBitRateText(String(choice.text))) << String(choice.text).toUtf8();
}

TEST(CanPortPanelRules, ReadsTypedDataBitRates)
{
    const struct
    {
        const wchar_t* text;
        std::uint32_t value;
    } cases[] = {
        {L"2 Mbit/s", 2000000},
        {L"2 mbit/s", 2000000},
        {L"2MBIT/S", 2000000},
        {L"2000 kbit/s", 2000000},
        {L"2000000", 2000000},
        {L"2000000 bit/s", 2000000},
        {L"  \t2000000\n", 2000000},
        {L"1.5 Mbit/s", 1500000},
        {L"2.0000005 Mbit/s", 2000000}, // the product is truncated, not rounded
        {L"750000.9", 750000},
        {L"+3 Mbit/s", 3000000},
        {L"1e6", 1000000},
        {L"12abc", 12},                 // the number is read from the start
        {L"fast", 0},                   // no number switches CAN FD off
        {L"Mbit/s", 0},
        {L"", 0},
        {L"0x10", 0},                   // decimal only
        {L"1,5 Mbit/s", 1000000},       // a comma is no decimal separator
        {L"nan", 0},
        {L"inf Mbit/s", 0},
        {L"1e400 Mbit/s", 0},
        {L"1e30", 0},                   // beyond what a whole number can hold
        {L"-5 kbit/s", 4294962296u},    // kept as the 32-bit field stores it, unchecked
        {L"4294967296", 0},             // 2^32 wraps like every larger product
        {L"\u00e9\u4e2d 5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, parseDataBitRateText(String(c.text))) << String(c.text).toUtf8();
}

TEST(CanPortPanelRules, BareNumbersAreReadFromTheirFirst63Bytes)
{
    // 62 zeros and a 7: the digit is inside; one zero more pushes it out.
    EXPECT_EQ(7u, parseDataBitRateText(String(std::wstring(62, L'0') + L"7")));
    EXPECT_EQ(0u, parseDataBitRateText(String(std::wstring(63, L'0') + L"7")));
    // A suffix lifts the limit: the number before it is read whole.
    EXPECT_EQ(7000u, parseDataBitRateText(String(std::wstring(100, L'0') + L"7 kbit/s")));
    EXPECT_EQ(0u, parseDataBitRateText(String(std::wstring(10000, L'x'))));
}

TEST(CanPortPanelRules, WarnsOfADataPhaseSlowerThanTheNominalPhase)
{
    const std::uint8_t kbit500 = 4;
    EXPECT_TRUE(isDataBitRateWarning(250000, kbit500));
    EXPECT_TRUE(isDataBitRateWarning(499999, kbit500));
    EXPECT_FALSE(isDataBitRateWarning(500000, kbit500));
    EXPECT_FALSE(isDataBitRateWarning(1000000, kbit500));
    EXPECT_FALSE(isDataBitRateWarning(0, kbit500));
    // A code outside the table has no nominal rate to fall below.
    EXPECT_FALSE(isDataBitRateWarning(1, 5));
}
