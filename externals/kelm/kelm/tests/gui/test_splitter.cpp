#include "gui/kelm_gui_wx_splitter.h"

#include <gtest/gtest.h>

#include <string>

using kelm::String;
using kelm::gui::wx::SplitModel;

namespace {

SplitModel model(int first, int second, int available, int minimum = SplitModel::DefaultMinimumPaneSize)
{
    SplitModel m;
    m.firstPosition = first;
    m.secondPosition = second;
    m.available = available;
    m.minimumPaneSize = minimum;
    return m;
}

struct PaneCase
{
    const char* what;
    int first, second, available, ownMin1, ownMin2;
    int size1, size2;
};

TEST(SplitModelTest, PaneSizesFollowTheFixedPositions)
{
    const PaneCase cases[] = {
        {"neither fixed: halves, the odd pixel to the second", -1, -1, 195, 0, 0, 97, 98},
        {"first fixed keeps its extent", 300, -1, 500, 0, 0, 300, 200},
        {"second fixed keeps its extent", -1, 200, 500, 0, 0, 300, 200},
        {"both fixed keep their proportion", 100, 300, 800, 0, 0, 200, 600},
        {"both fixed at zero split evenly", 0, 0, 400, 0, 0, 200, 200},
        {"ratio is truncated toward zero", 1, 2, 100, 0, 0, 33, 67},
        {"a small first position is raised to the minimum", 10, -1, 500, 0, 0, 24, 476},
        {"a first position past the extent stops at the second's minimum", 1000, -1, 500, 0, 0, 476, 24},
        {"a second position past the extent stops at the first's minimum", -1, 1000, 500, 0, 0, 24, 476},
        {"a pane's own minimum counts when larger", -1, -1, 300, 200, 0, 200, 100},
        {"too small for both minima: both get their minima", -1, -1, 40, 0, 0, 24, 24},
        {"too small for own minima: they overflow", -1, -1, 100, 60, 50, 60, 50},
    };
    for (const PaneCase& c : cases)
    {
        const auto [size1, size2] = model(c.first, c.second, c.available).paneSizes(c.ownMin1, c.ownMin2);
        EXPECT_EQ(size1, c.size1) << c.what;
        EXPECT_EQ(size2, c.size2) << c.what;
    }
}

TEST(SplitModelTest, SetExtentSubtractsTheSashAndKeepsTwo)
{
    SplitModel m;
    m.setExtent(400, 5);
    EXPECT_EQ(m.available, 395);
    m.setExtent(3, 5);
    EXPECT_EQ(m.available, 2);
}

struct MoveCase
{
    const char* what;
    int first, second, available, position;
    int clamped, newFirst, newSecond;
};

TEST(SplitModelTest, SashMovingClampsAndFixesPositions)
{
    const MoveCase cases[] = {
        {"untouched splitter: both become fixed", -1, -1, 500, 200, 200, 200, 300},
        {"below the minimum stops at it", -1, -1, 500, 5, 24, 24, 476},
        {"negative stops at the minimum", -1, -1, 500, -50, 24, 24, 476},
        {"past the end stops before the second's minimum", -1, -1, 500, 600, 476, 476, 24},
        {"second fixed only: only the second follows", -1, 200, 500, 100, 100, -1, 400},
        {"first fixed only: only the first follows", 100, -1, 500, 250, 250, 250, -1},
        {"both fixed: both follow", 100, 400, 500, 250, 250, 250, 250},
    };
    for (const MoveCase& c : cases)
    {
        SplitModel m = model(c.first, c.second, c.available);
        EXPECT_EQ(m.sashMoving(c.position, 0, 0), c.clamped) << c.what;
        EXPECT_EQ(m.firstPosition, c.newFirst) << c.what;
        EXPECT_EQ(m.secondPosition, c.newSecond) << c.what;
    }
}

TEST(SplitModelTest, SashMovingRespectsAPanesOwnMinimum)
{
    SplitModel m = model(-1, -1, 500);
    EXPECT_EQ(m.sashMoving(450, 0, 100), 400);
    EXPECT_EQ(m.secondPosition, 100);
}

TEST(SplitModelTest, StateTextOfAnUntouchedSplitter)
{
    EXPECT_EQ(SplitModel().stateText(), L"-1,-1");
    EXPECT_EQ(model(-1, 250, 2).stateText(), L"-1,250");
}

struct StateCase
{
    const wchar_t* text;
    bool applied;
    int first, second;
};

TEST(SplitModelTest, ApplyStateTextStoresOnlyWhatParses)
{
    // Each starts from (7, 8): an unchanged pair shows the text was refused.
    const StateCase cases[] = {
        {L"", false, 7, 8},
        {L"300", true, 300, -1},
        {L"-1,-1", false, 7, 8},
        {L"-1,200", true, -1, 200},
        {L"120,80", true, 120, 80},
        {L"a,b", false, 7, 8},
        {L"a,7", true, -1, 7},
        {L"1,2,3", true, 1, 2},
        {L"99999999999,5", true, -1, 5},
        {L"99999999999,99999999999", false, 7, 8},
        {L",", false, 7, 8},
        {L",40", true, -1, 40},
    };
    for (const StateCase& c : cases)
    {
        SplitModel m = model(7, 8, 500);
        EXPECT_EQ(m.applyStateText(c.text), c.applied) << String(c.text).ToStdString();
        EXPECT_EQ(m.firstPosition, c.first) << String(c.text).ToStdString();
        EXPECT_EQ(m.secondPosition, c.second) << String(c.text).ToStdString();
    }
}

TEST(SplitModelTest, StateTextRoundTrips)
{
    const int pairs[][2] = {{-1, 250}, {300, -1}, {0, 0}, {123, 456}, {-1, 0}, {2147483647, -2147483647 - 1}};
    for (const auto& pair : pairs)
    {
        SplitModel written = model(pair[0], pair[1], 2);
        SplitModel read;
        read.applyStateText(written.stateText());
        EXPECT_EQ(read.firstPosition, pair[0]);
        EXPECT_EQ(read.secondPosition, pair[1]);
    }
}

TEST(SplitModelTest, PositionsChangeIsReportedOncePerChange)
{
    SplitModel m;
    EXPECT_TRUE(m.takePositionsChange());   // the first layout reports the initial pair
    EXPECT_FALSE(m.takePositionsChange());
    m.firstPosition = 40;
    EXPECT_TRUE(m.takePositionsChange());
    EXPECT_FALSE(m.takePositionsChange());
}

} // namespace
