/*
 * Checks the graph gauge, whose lines are the TID_GROUP children of its item, limited to the first
 * 24. The helpers store such an item, open it and list its properties, and the tests compare three
 * views of the same lines: the gauge's accessors, the stored children and the drawn pixels. Line
 * indexes start at 0 in the accessors and at 1 in property ids and category labels. The undo
 * position is read before calls that must change nothing and compared afterwards.
 */
#include "gauges/setup_gaugegraph.h"

#include "gauges/test_gaugekindsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::pixelOf;
using gaugetest::saveForViewing;

// The colour of lines that setLineCount adds. Red is what a stored line without a colour loads as,
// so the two tell a created line from a fallback.
constexpr GaugeColour Yellow{0xFF, 0xFF, 0x00, 0xFF};
constexpr GaugeColour Red{0xFF, 0x00, 0x00, 0xFF};
constexpr GaugeColour Cyan{0x00, 0xFF, 0xFF, 0xFF};
constexpr GaugeColour Grey{0x40, 0x40, 0x40, 0xFF};
constexpr GaugeColour Black{0x00, 0x00, 0x00, 0xFF};

class GraphGaugeTest : public gaugetest::GaugeKindFixture
{
protected:
    // A stored graph of the given size with lines children of the given colours.
    kelm::RCPtr<SetupItemImpl> graphItem(GaugeSize s, const std::vector<GaugeColour>& lines)
    {
        kelm::RCPtr<SetupItemImpl> item = addItem(GraphGauge::TypeCode, "Graph", {{0, 0}, s});
        for (const GaugeColour& c : lines) {
            // Children are appended, so the order of the colours is the order of the lines. No
            // limits are written, which leaves minimum and maximum to the load fallback of 0 and
            // 100.
            const kelm::RCPtr<SetupItem> child = item->insertChild(TID_GROUP, -1);
            child->insertValueT(VID_LINE_RGB, packColour(c));
        }
        return item;
    }
    std::shared_ptr<GraphGauge> graph(GaugeSize s, const std::vector<GaugeColour>& lines)
    {
        graphItem(s, lines);
        return reloaded<GraphGauge>();
    }
    // Reads the list afresh on each call, so a test can call it again after the line count
    // changed.
    std::vector<std::string> propertyIds(GraphGauge& g)
    {
        std::vector<std::string> found;
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            found.push_back(list.rowAt(row)->property->name().toUtf8());
        return found;
    }
    std::vector<std::string> categories(GraphGauge& g)
    {
        std::vector<std::string> found;
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            const auto& category = list.rowAt(row)->descriptor->category;
            // A row may have no category. The rfind from position 0 is a test for the prefix, and
            // the search in found drops repeats, since several settings of one line share a label.
            // The result keeps the order of first appearance.
            if (category && category->label.toUtf8().rfind("Line ", 0) == 0 &&
                std::find(found.begin(), found.end(), category->label.toUtf8()) == found.end())
                found.push_back(category->label.toUtf8());
        }
        return found;
    }
};

// Each trace has three corners: left edge, middle and right edge. The last line always ends at the
// top right, so a lone line and the second of two get the same corners, (0, 75), (100, 50) and
// (200, 0) in a 200 by 100 box. The first of two stays lower and starts at 88, from 87.5 rounded
// up. No lines give no points.
TEST_F(GraphGaugeTest, PreviewTracesStandHigherForEachLine)
{
    struct Case
    {
        int index;
        int count;
        GaugeSize box;
        std::vector<GaugePoint> points;
    } cases[] = {
        {0, 2, {200, 100}, {{0, 88}, {100, 75}, {200, 33}}},
        {1, 2, {200, 100}, {{0, 75}, {100, 50}, {200, 0}}},
        {0, 1, {200, 100}, {{0, 75}, {100, 50}, {200, 0}}},
        {0, 1, {90, 60}, {{0, 45}, {45, 30}, {90, 0}}},
        {0, 2, {90, 60}, {{0, 53}, {45, 45}, {90, 20}}},
        {23, 24, {1, 1}, {{0, 1}, {0, 1}, {1, 0}}},
        {0, 0, {200, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphPreviewTrace(c.index, c.count, c.box), c.points) << c.index << " of " << c.count;
}

TEST_F(GraphGaugeTest, TwoLinesDrawThroughTheirCorners)
{
    const std::shared_ptr<GraphGauge> g = graph({200, 100}, {Red, Cyan});
    ASSERT_NE(g, nullptr);
    // Grey separates the graph's own background from the black of the buffer around it, which the
    // last two checks tell apart.
    g->setValue(g->backgroundColour, Grey);
    const PixelBuffer buffer = drawn(*g, 210, 110);
    saveForViewing(buffer, "graph-two-lines");
    const std::pair<GaugePoint, GaugeColour> on[] = {{{0, 88}, Red},  {{100, 75}, Red}, {{200, 33}, Red},
                                                     {{0, 75}, Cyan}, {{100, 50}, Cyan}, {{200, 0}, Cyan}};
    for (const auto& [p, colour] : on) {
        // A line may leave out its last pixel: the corner at x 200 then shows at x 199.
        const bool hit = buffer.at(p.x, p.y) == pixelOf(colour) || (p.x == 200 && buffer.at(199, p.y) == pixelOf(colour));
        EXPECT_TRUE(hit) << p.x << "," << p.y;
    }
    // Lies below both traces, which pass x 150 at about y 54 and y 25, so the background must
    // show. The next point, x 205, is beyond the graph's width of 200 and must stay untouched.
    EXPECT_EQ(buffer.at(150, 90), pixelOf(Grey));
    EXPECT_EQ(buffer.at(205, 50), rendertest::Black);
}

TEST_F(GraphGaugeTest, LineCountGrowsWithYellowLinesAndShrinksFromTheEnd)
{
    const std::shared_ptr<GraphGauge> g = graph({200, 100}, {Red});
    const kelm::RCPtr<SetupItem> item = g->item();
    // New lines get their colour and limits written to the child at once, unlike lines that merely
    // load with fallbacks.
    g->setLineCount(3);
    ASSERT_EQ(item->childCount(TID_GROUP), 3);
    for (int i = 1; i < 3; ++i) {
        const kelm::RCPtr<SetupItem> child = item->childAt(TID_GROUP, i);
        EXPECT_EQ(child->storedValueTP<std::uint32_t>(VID_LINE_RGB), packColour(Yellow)) << i;
        EXPECT_EQ(child->storedValueTP<double>(VID_MIN), 0.0) << i;
        EXPECT_EQ(child->storedValueTP<double>(VID_MAX), 100.0) << i;
    }
    EXPECT_EQ(g->lineColourAt(0), Red);
    EXPECT_EQ(categories(*g), (std::vector<std::string>{"Line 1", "Line 2", "Line 3"}));
    const std::vector<std::string> ids = propertyIds(*g);
    for (const char* id : {"gauge/Graph/input/1", "gauge/Graph/colour/3", "gauge/Graph/inputFilter/2",
                           "gauge/Graph/minimum/3", "gauge/Graph/maximum/1", "gauge/Graph/timeBase"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;

    // Asking for the count already present must not leave an empty undo step.
    const std::int32_t before = m_history.undoPosition();
    g->setLineCount(3);
    EXPECT_EQ(m_history.undoPosition(), before);

    g->setLineColourAt(1, Cyan);
    g->setLineCount(1);
    EXPECT_EQ(item->childCount(TID_GROUP), 1);
    EXPECT_EQ(g->lineCount(), 1);
    EXPECT_EQ(categories(*g), (std::vector<std::string>{"Line 1"}));
    // Requests above the limit are cut to 24 and not refused.
    g->setLineCount(200);
    EXPECT_EQ(g->lineCount(), 24);
}

TEST_F(GraphGaugeTest, LineSettingsAreWrittenToTheirChild)
{
    const std::shared_ptr<GraphGauge> g = graph({200, 100}, {Red, Red});
    g->setLineMinimumAt(1, -40.0);
    g->setLineMaximumAt(1, 250.0);
    g->setLineColourAt(0, Cyan);
    const kelm::RCPtr<SetupItem> second = g->item()->childAt(TID_GROUP, 1);
    EXPECT_EQ(second->storedValueTP<double>(VID_MIN), -40.0);
    EXPECT_EQ(second->storedValueTP<double>(VID_MAX), 250.0);
    const std::shared_ptr<GraphGauge> back = reloaded<GraphGauge>();
    EXPECT_EQ(back->lineMinimumAt(1), -40.0);
    EXPECT_EQ(back->lineMaximumAt(1), 250.0);
    EXPECT_EQ(back->lineColourAt(0), Cyan);

    // Past the last line: neutral values and nothing written.
    const std::int32_t before = m_history.undoPosition();
    // With two lines the valid indexes are 0 and 1. The setters ignore 2, -1 and 5 without
    // throwing or adding a step.
    back->setLineMinimumAt(2, 1.0);
    back->setLineColourAt(-1, Red);
    back->setLineInputAt(5, {});
    EXPECT_EQ(m_history.undoPosition(), before);
    // The neutral limits are both 0, so a maximum of 0 here differs from the 100 that an existing
    // line without a stored value reports.
    EXPECT_EQ(back->lineMinimumAt(2), 0.0);
    EXPECT_EQ(back->lineMaximumAt(7), 0.0);
    EXPECT_EQ(back->lineColourAt(2), (GaugeColour{0, 0, 0, 0xFF}));
    EXPECT_EQ(back->lineInputAt(2).get(), nullptr);
    EXPECT_FALSE(back->lineAt(2).has_value());
}

TEST_F(GraphGaugeTest, StoredLinesWithoutValuesLoadRedFromZeroToHundred)
{
    kelm::RCPtr<SetupItemImpl> item = addItem(GraphGauge::TypeCode, "Graph", {{0, 0}, {200, 100}});
    item->insertChild(TID_GROUP, -1);
    // The second child has a value, but none that a line reads, so it must load just like the
    // empty one.
    item->insertChild(TID_GROUP, -1)->setString(VID_NAME, kelm::String(L"no values"));
    const std::int32_t before = m_history.undoPosition();
    const std::shared_ptr<GraphGauge> g = reloaded<GraphGauge>();
    ASSERT_EQ(g->lineCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g->lineColourAt(i), Red) << i;
        EXPECT_EQ(g->lineMinimumAt(i), 0.0) << i;
        EXPECT_EQ(g->lineMaximumAt(i), 100.0) << i;
    }
    // The fallbacks are supplied while reading; loading them records no step.
    EXPECT_EQ(m_history.undoPosition(), before);
}

TEST_F(GraphGaugeTest, OnlyTheFirstTwentyFourChildrenAreLines)
{
    // Six children more than the limit. They must be left out of the count and the properties, and
    // drawing must cope with them.
    const std::shared_ptr<GraphGauge> many = graph({120, 60}, std::vector<GaugeColour>(30, Cyan));
    EXPECT_EQ(many->lineCount(), 24);
    EXPECT_EQ(categories(*many).size(), 24U);
    const PixelBuffer lines = drawn(*many, 120, 60);
    saveForViewing(lines, "graph-many");
    // Takes the first graph off the page, so that the next one opened is the graph without lines.
    m_pageItem->removeChild(TID_GAUGE, 0);

    const std::shared_ptr<GraphGauge> none = graph({120, 60}, {});
    EXPECT_EQ(none->lineCount(), 0);
    EXPECT_EQ(none->description().toUtf8(), "");
    none->setValue(none->backgroundColour, Grey);
    const PixelBuffer empty = drawn(*none, 120, 60);
    saveForViewing(empty, "graph-empty");
    // The buffer is exactly as large as the graph, so every pixel must be background and not one
    // may come from a trace.
    EXPECT_EQ(rendertest::pixelsWhere(empty, [](PixelBgr p) { return p != pixelOf(Grey); }).size(), 0U);
}

TEST_F(GraphGaugeTest, NewGraphsKeepTheirCreationDefaults)
{
    const std::shared_ptr<GraphGauge> plain = added<GraphGauge>(GraphGauge::TypeCode, {{0, 0}, {200, 100}});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->lineCount(), 1);
    EXPECT_EQ(plain->lineColourAt(0), Yellow);
    EXPECT_EQ(plain->timeBase.value, 60);

    // The extra argument is the one difference in how the gauge is created, and it changes the
    // first line from yellow to red.
    const std::shared_ptr<GraphGauge> made = added<GraphGauge>(GraphGauge::TypeCode, {{10, 10}, {200, 100}}, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->lineCount(), 1);
    EXPECT_EQ(made->lineColourAt(0), Red);
    // Removes the plain graph, so the one reopened is the second, with the red line.
    m_pageItem->removeChild(TID_GAUGE, 0);
    const std::shared_ptr<GraphGauge> back = reloaded<GraphGauge>();
    EXPECT_EQ(back->lineCount(), 1);
    EXPECT_EQ(back->lineColourAt(0), Red);
    EXPECT_EQ(back->backgroundColour.value, (GaugeColour{0xEE, 0xEE, 0xEE, 0xFF}));
    EXPECT_EQ(back->timeBase.value, 60);
}

// Counts at and past the limit, and shrinking undone: the lines that stay keep their settings and
// what an undo gives back reopens as it was.
TEST_F(GraphGaugeTest, LineCountsAtTheLimitAndShrinkingUndo)
{
    const std::shared_ptr<GraphGauge> g = graph({200, 100}, {Red, Cyan, Grey});
    const kelm::RCPtr<SetupItem> item = g->item();
    g->setLineCount(24);
    EXPECT_EQ(item->childCount(TID_GROUP), 24);
    // Read once the graph is full; both the refused growth and the shrinking are measured from
    // here.
    const std::int32_t full = m_history.undoPosition();
    g->setLineCount(25);
    EXPECT_EQ(g->lineCount(), 24);
    EXPECT_EQ(m_history.undoPosition(), full);

    g->setLineCount(2);
    // Removing 22 lines is a single step, so one undo brings them all back.
    EXPECT_EQ(m_history.undoPosition(), full + 1);
    ASSERT_EQ(item->childCount(TID_GROUP), 2);
    EXPECT_EQ(g->lineColourAt(1), Cyan);
    // Index 2 held grey before. It is now past the end and gives the neutral black.
    EXPECT_EQ(g->lineColourAt(2), Black);
    EXPECT_EQ(item->childAt(TID_GROUP, 1)->storedValueTP<std::uint32_t>(VID_LINE_RGB), packColour(Cyan));

    m_history.undo();
    // Opens a new gauge object over the restored children, so the comparison does not depend on
    // what the old one remembers.
    const std::shared_ptr<GraphGauge> back = reloaded<GraphGauge>();
    ASSERT_EQ(back->lineCount(), 24);
    // Three original colours, then the first two of the 21 yellow lines added when the graph was
    // filled up.
    const GaugeColour expected[] = {Red, Cyan, Grey, Yellow, Yellow};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back->lineColourAt(i), expected[i]) << i;
    // Index 23 is the last line and has its stored maximum; index 24 is one past it and gives the
    // neutral 0.
    EXPECT_EQ(back->lineMaximumAt(23), 100.0);
    EXPECT_EQ(back->lineMaximumAt(24), 0.0);

    // The lines that came back are drawn again.
    const PixelBuffer lines = drawn(*back, 200, 100);
    saveForViewing(lines, "graph-full");
    EXPECT_FALSE(rendertest::pixelsWhere(lines, [](PixelBgr p) { return p == pixelOf(Yellow); }).empty());
}

} // namespace
