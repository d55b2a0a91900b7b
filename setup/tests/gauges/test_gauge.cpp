/*
 * Checks the plain helpers behind gauge placement, naming and change reporting, with no setup
 * model or page. The placement cases are a table run through one parameterised test against a 320
 * x 240 display, while the size and name checks call their functions directly. The update scope
 * tests drive one counter object through begin, notify and end, where the order of calls decides
 * which call returns true.
 */
#include "gauges/setup_gauge.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

constexpr GaugeSize Display{320, 240};

struct ConstrainCase
{
    const char* what;
    GaugeRect rect;
    bool rightJustified;   // justifyOffset(w) = -w
    // The anchor handed back, not the left edge: with right justification the two differ by the
    // width.
    GaugePoint expected;
};

class GaugeConstrainRectangle : public ::testing::TestWithParam<ConstrainCase>
{
};

TEST_P(GaugeConstrainRectangle, KeepsTheBoxOnTheDisplay)
{
    const ConstrainCase& c = GetParam();
    std::function<int(int)> offset;
    // Left-justified cases pass an empty function, so the anchor is the left edge.
    if (c.rightJustified)
        offset = [](int w) { return -w; };
    EXPECT_EQ(constrainGaugeRectangle(c.rect, Display, offset), c.expected) << c.what;
}

// Each axis is handled on its own, and one where the box is larger than the display keeps its
// position. Right-justified, anchor 10 with width 40 puts the left edge at -30; moving that to 0
// gives anchor 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeConstrainRectangle,
    ::testing::Values(
        ConstrainCase{"left of the display", {{-10, 5}, {30, 30}}, false, {0, 5}},
        ConstrainCase{"past the right edge", {{300, 5}, {30, 30}}, false, {290, 5}},
        ConstrainCase{"inside stays", {{100, 100}, {30, 30}}, false, {100, 100}},
        ConstrainCase{"exactly at the edge", {{290, 210}, {30, 30}}, false, {290, 210}},
        ConstrainCase{"wider than the display, left", {{-50, 5}, {400, 30}}, false, {-50, 5}},
        ConstrainCase{"wider than the display, right", {{200, 5}, {400, 30}}, false, {200, 5}},
        ConstrainCase{"as wide as the display", {{7, 5}, {320, 30}}, false, {0, 5}},
        ConstrainCase{"above and below", {{5, -3}, {30, 30}}, false, {5, 0}},
        ConstrainCase{"below the bottom", {{5, 230}, {30, 30}}, false, {5, 210}},
        ConstrainCase{"taller than the display", {{5, -20}, {30, 300}}, false, {5, -20}},
        ConstrainCase{"right-justified anchor inside", {{10, 0}, {40, 30}}, true, {40, 0}},
        ConstrainCase{"right-justified anchor past the edge", {{330, 0}, {40, 30}}, true, {320, 0}}));

TEST(GaugeClampSize, AtLeastOnePixelAndAtMostTheDisplay)
{
    EXPECT_EQ(clampGaugeSize({0, 0}, Display), (GaugeSize{1, 1}));
    EXPECT_EQ(clampGaugeSize({-5, 17}, Display), (GaugeSize{1, 17}));
    EXPECT_EQ(clampGaugeSize({400, 500}, Display), (GaugeSize{320, 240}));
}

TEST(GaugeUniqueName, AppendsTheFirstFreeNumberWithoutSeparator)
{
    // "Bar.1" has a separator and so takes no number: Bar, Bar1 and Bar2 are used, which leaves
    // Bar3. A digit ending the base is kept as text, so Bar1 gives Bar11.
    const std::set<std::string> used{"Bar", "Bar1", "Bar2", "Bar.1", "Value3"};
    const auto inUse = [&](const kelm::String& name) { return used.count(name.toUtf8()) != 0; };
    EXPECT_EQ(uniqueGaugeName(kelm::String(L"Bar"), inUse).toUtf8(), "Bar3");
    EXPECT_EQ(uniqueGaugeName(kelm::String(L"Value"), inUse).toUtf8(), "Value") << "a free base is kept";
    EXPECT_EQ(uniqueGaugeName(kelm::String(L"Bar1"), inUse).toUtf8(), "Bar11");
}

TEST(GaugeUpdateScopes, NestedScopesReportOnceAtTheOuterClose)
{
    GaugeUpdateScopes scopes;
    int reports = 0;
    scopes.begin();
    scopes.begin();
    reports += scopes.notify() ? 1 : 0;
    reports += scopes.notify() ? 1 : 0;
    // Closes the inner scope only: depth goes from 2 to 1 and the change stays pending.
    reports += scopes.end() ? 1 : 0;
    reports += scopes.notify() ? 1 : 0;
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(scopes.changePending());
    EXPECT_TRUE(scopes.end());
    EXPECT_FALSE(scopes.changePending());
    EXPECT_EQ(scopes.depth(), 0);

    EXPECT_TRUE(scopes.notify()) << "outside every scope a change reports at once";
}

TEST(GaugeUpdateScopes, AScopeWithoutChangesReportsNothing)
{
    GaugeUpdateScopes scopes;
    scopes.begin();
    scopes.begin();
    EXPECT_FALSE(scopes.end());
    EXPECT_FALSE(scopes.end());
}

TEST(GaugeUpdateScopes, ClosingWithNoScopeOpenThrowsAndKeepsTheDepth)
{
    GaugeUpdateScopes scopes;
    try {
        scopes.end();
        FAIL() << "nothing thrown";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "Gauge::endUpdate() mismatch");
    }
    // A depth left at -1 would make the next begin reach only 0.
    EXPECT_EQ(scopes.depth(), 0);
    scopes.begin();
    EXPECT_FALSE(scopes.end()) << "the counter is balanced after the failed close";
}

} // namespace
