/*
 * Checks the names given to pages over a table of page numbers and display types, and the colours
 * and font of a default-constructed GaugePageDefaults. Each table row puts its display type on a
 * fresh definition, so one case can't affect the next.
 */
#include "gauges/setup_gaugepage.h"

#include "catalogue/setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct PageNameCase
{
    std::uint16_t number;
    // Decides the name together with the number: 5 gives "Alarm Screen" with type 8 but "Screen 5"
    // with type 1.
    std::uint16_t displayType;
    std::string expected;
};

class GaugePageMessageName : public ::testing::TestWithParam<PageNameCase>
{
};

TEST_P(GaugePageMessageName, NamesTheSpecialScreensAndNumbersTheRest)
{
    const PageNameCase& c = GetParam();
    DisplayDefinition definition;
    definition.setDisplayType(c.displayType);
    EXPECT_EQ(pageMessageName(c.number, definition).toUtf8(), c.expected);
}

// Pages 5 and 6 are the alarm and on-change screens only on family-8 displays; the hidden
// fonts page has no name of its own.
INSTANTIATE_TEST_SUITE_P(
    Pages, GaugePageMessageName,
    ::testing::Values(PageNameCase{0, 1, "All Screens"}, PageNameCase{1, 1, "Screen 1"},
                      PageNameCase{16, 1, "Screen 16"}, PageNameCase{252, 1, "No CAN Rx Screen"},
                      PageNameCase{253, 8, "Splash Screen"}, PageNameCase{5, 8, "Alarm Screen"},
                      PageNameCase{6, 8, "On Change Screen"}, PageNameCase{5, 1, "Screen 5"},
                      PageNameCase{6, 1, "Screen 6"}, PageNameCase{32767, 8, "Screen 32767"}));

TEST(GaugePageDefaults, BuiltInColoursAreOpaqueAndTheFontIsUnset)
{
    const GaugePageDefaults defaults;
    using C = GaugePageDefaults::Colour;
    // The parentheses around each braced colour keep the preprocessor from splitting it into
    // several macro arguments at its commas.
    EXPECT_EQ(defaults.screen, (C{0, 0, 0, 255}));
    EXPECT_EQ(defaults.background, (C{0x16, 0x1D, 0x1F, 255}));
    EXPECT_EQ(defaults.line, (C{0xC0, 0xC0, 0xC0, 255}));
    EXPECT_EQ(defaults.fill, (C{0xFD, 0xB8, 0x13, 255}));
    EXPECT_EQ(defaults.text, (C{0xC0, 0xC0, 0xC0, 255}));
    EXPECT_EQ(defaults.warning, (C{0xFF, 0, 0, 255}));
    EXPECT_EQ(defaults.font, kelm::GaugeFont());
}

} // namespace
