// The drop hint against its rules: a side drop shares the target's rectangle as a real docking
// would (half split, best sizes, priorities, minimums; maximums play no part), inside takes
// the whole target, insert takes the rectangle the target offers only when it is a real one,
// and no record, however odd its sizes, gives a hint outside the target or of negative
// extent. The carried record's own limits travel with the hint; the target is left alone.
#include "drag/docking_drophint.h"
#include "tree/docking_component.h"
#include "tree/docking_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace docking;
namespace wxk = kelm::gui::wx;

namespace {

// A record's sizes; positions are given separately so that a hint taken from the carried
// record's own place shows.
struct Extents
{
    int width = 0;
    int height = 0;
    int bestWidth = -1;
    int bestHeight = -1;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = DefaultMaximum;
    int maxHeight = DefaultMaximum;
    int priority = 0;
    // The axis records' own priorities, which the layout does not read.
    int axisPriority = 0;
};

DockSizeInfo record(int x, int y, const Extents& e)
{
    DockSizeInfo info;
    info.horz.position = x;
    info.vert.position = y;
    info.horz.size = e.width;
    info.vert.size = e.height;
    info.horz.best = e.bestWidth;
    info.vert.best = e.bestHeight;
    info.horz.min = e.minWidth;
    info.vert.min = e.minHeight;
    info.horz.max = e.maxWidth;
    info.vert.max = e.maxHeight;
    info.priority = e.priority;
    info.horz.priority = e.axisPriority;
    info.vert.priority = e.axisPriority;
    return info;
}

wxRect rectOf(const DockSizeInfo& info)
{
    return {info.horz.position, info.vert.position, info.horz.size, info.vert.size};
}

const char* nameOf(int position)
{
    switch (position) {
    case DockTop: return "top";
    case DockLeft: return "left";
    case DockRight: return "right";
    case DockBottom: return "bottom";
    case DockInside: return "inside";
    case DockInsert: return "insert";
    default: return "?";
    }
}

std::string describe(const wxRect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

// A target whose window answers the insert question with a chosen rectangle, and which
// remembers every question.
class OfferingTarget : public DummyHudDockComponent
{
public:
    bool canDock(DockPosition position, const wxk::DragInfo& drag, wxRect* hint) override
    {
        asked.push_back(position);
        askedAt = drag.point;
        if (writesHint && hint != nullptr)
            *hint = offered;
        return answer;
    }

    bool answer = false;
    bool writesHint = false;
    wxRect offered;
    std::vector<DockPosition> asked;
    wxPoint askedAt;
};

constexpr int TargetX = 40;
constexpr int TargetY = 30;
const wxRect WholeTarget(TargetX, TargetY, 600, 400);

wxk::DragInfo someDrag()
{
    wxk::DragInfo drag;
    drag.point = wxPoint(333, 222);
    drag.start = wxPoint(300, 200);
    drag.button = 1;
    return drag;
}

// ---------------------------------------------------------------------------------------------
// Side drops on a 600 × 400 target away from the origin

TEST(DropHintRulesSides, ShareTheTargetByTheSplitRules)
{
    struct Case
    {
        const char* what;
        DockPosition position;
        Extents carried;
        Extents target;
        wxRect want;
    } cases[] = {
        {"sized carried, equal priorities: the right half", DockRight, {.width = 250, .height = 300},
         {.width = 600, .height = 400}, {340, 30, 300, 400}},
        {"best 200 below the target's priority: 200 at the far end", DockRight,
         {.width = 250, .height = 300, .bestWidth = 200}, {.width = 600, .height = 400, .priority = 1},
         {440, 30, 200, 400}},
        {"best width below the target's priority, on the left", DockLeft,
         {.width = 250, .height = 300, .bestWidth = 200, .bestHeight = 90},
         {.width = 600, .height = 400, .priority = 1},
         {40, 30, 200, 400}},
        // A stacked split reads the vertical best; the horizontal one is a decoy.
        {"best height below the target's priority, at the bottom", DockBottom,
         {.width = 250, .height = 300, .bestWidth = 200, .bestHeight = 150},
         {.width = 600, .height = 400, .priority = 1}, {40, 280, 600, 150}},
        {"best height below the target's priority, at the top", DockTop,
         {.width = 250, .height = 300, .bestWidth = 200, .bestHeight = 150},
         {.width = 600, .height = 400, .priority = 1}, {40, 30, 600, 150}},
        {"the axis priorities are not the node's", DockRight,
         {.width = 250, .height = 300, .bestWidth = 200, .axisPriority = 9},
         {.width = 600, .height = 400, .priority = 1, .axisPriority = -9}, {440, 30, 200, 400}},
        {"a carried node above the target's priority leaves the target its best", DockRight,
         {.width = 250, .height = 300, .priority = 1}, {.width = 600, .height = 400, .bestWidth = 100},
         {140, 30, 500, 400}},
        {"the same on the left", DockLeft, {.width = 250, .height = 300, .priority = 1},
         {.width = 600, .height = 400, .bestWidth = 100}, {40, 30, 500, 400}},
        // Without a size the best width is the carried length: 300 : 100 of the 600.
        {"no size, best 100, equal priorities", DockRight, {.bestWidth = 100, .bestHeight = 50},
         {.width = 600, .height = 400}, {490, 30, 150, 400}},
        {"a negative size counts as none", DockRight, {.width = -20, .height = -5, .bestWidth = 100},
         {.width = 600, .height = 400}, {490, 30, 150, 400}},
        // 600 : 200 of the height, the carried node first.
        {"no size, best height 600, equal priorities, at the top", DockTop, {.bestWidth = 100, .bestHeight = 600},
         {.width = 600, .height = 400}, {40, 30, 600, 300}},
        {"the carried minimum wins over the half split", DockRight, {.width = 250, .height = 300, .minWidth = 400},
         {.width = 600, .height = 400}, {240, 30, 400, 400}},
        {"the target's minimum wins over the half split", DockRight, {.width = 250, .height = 300},
         {.width = 600, .height = 400, .minWidth = 450}, {490, 30, 150, 400}},
        {"the target's minimum height at the top", DockTop, {.width = 250, .height = 300},
         {.width = 600, .height = 400, .minHeight = 300}, {40, 30, 600, 100}},
        {"a maximum plays no part", DockRight, {.width = 250, .height = 300, .maxWidth = 100, .maxHeight = 50},
         {.width = 600, .height = 400}, {340, 30, 300, 400}},
        {"below the target's priority without a best: its minimum", DockRight,
         {.width = 250, .height = 300, .minWidth = 50}, {.width = 600, .height = 400, .priority = 1},
         {590, 30, 50, 400}},
        {"below the target's priority without a best or minimum: nothing", DockRight, {.width = 250, .height = 300},
         {.width = 600, .height = 400, .priority = 1}, {640, 30, 0, 400}},
    };
    const wxk::DragInfo drag = someDrag();
    for (const Case& c : cases) {
        const auto target = makeDockNode<DummyHudDockComponent>();
        target->sizeInfo = record(TargetX, TargetY, c.target);
        const DockSizeInfo carried = record(7, 9, c.carried);
        const DockSizeInfo out = computeDropHint(drag, carried, *target, c.position);
        EXPECT_EQ(rectOf(out), c.want) << c.what << ": got " << describe(rectOf(out));
    }
}

TEST(DropHintRulesSides, LeaveTheTargetItsRecordAndItsPlaceInTheTree)
{
    const auto parent = makeDockNode<DockSplitter>();
    parent->setRect(TargetX, TargetY, 600, 400, 0);
    const auto target = makeDockNode<DummyHudDockComponent>();
    target->sizeInfo = record(TargetX, TargetY, {.width = 600, .height = 400, .bestWidth = 120, .priority = 1});
    parent->setChild(target);
    const DockSizeInfo before = target->sizeInfo;
    for (const DockPosition position : {DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert}) {
        computeDropHint(someDrag(), record(0, 0, {.width = 250, .height = 300}), *target, position);
        EXPECT_EQ(target->sizeInfo, before) << nameOf(position);
        EXPECT_EQ(target->parent(), parent.get()) << nameOf(position);
        EXPECT_EQ(parent->childIndex(target.get()), 0) << nameOf(position);
    }
}

// ---------------------------------------------------------------------------------------------
// Inside and insert

TEST(DropHintRulesInside, IsTheWholeTargetWhateverIsCarried)
{
    const Extents carriedKinds[] = {
        {},
        {.width = 250, .height = 300, .bestWidth = 200, .priority = 5},
        {.width = 5000, .height = 5000, .minWidth = 900, .minHeight = 900},
        {.width = -1, .height = -1},
    };
    for (const Extents& carried : carriedKinds) {
        const auto target = makeDockNode<DummyHudDockComponent>();
        target->sizeInfo = record(TargetX, TargetY, {.width = 600, .height = 400, .priority = 1});
        const DockSizeInfo out = computeDropHint(someDrag(), record(7, 9, carried), *target, DockInside);
        EXPECT_EQ(rectOf(out), WholeTarget) << "carried " << carried.width << " x " << carried.height;
    }
}

TEST(DropHintRulesInsert, TakesTheOfferedRectangleOnlyWhenItIsARealOne)
{
    struct Case
    {
        const char* what;
        bool answer;
        bool writesHint;
        wxRect offered;
        wxRect want;
    } cases[] = {
        {"no offer", false, false, {}, WholeTarget},
        {"a rectangle with a refusal", false, true, {10, 10, 50, 20}, WholeTarget},
        {"an offer, relative to the target", true, true, {10, 10, 50, 20}, {50, 40, 50, 20}},
        {"an offer of the whole target", true, true, {0, 0, 600, 400}, WholeTarget},
        {"an offer at the target's far corner", true, true, {590, 395, 10, 5}, {630, 425, 10, 5}},
        {"yes without a rectangle", true, false, {}, WholeTarget},
        {"zero width", true, true, {10, 10, 0, 20}, WholeTarget},
        {"zero height", true, true, {10, 10, 50, 0}, WholeTarget},
        {"negative width", true, true, {10, 10, -5, 20}, WholeTarget},
        {"negative height", true, true, {10, 10, 50, -1}, WholeTarget},
    };
    for (const Case& c : cases) {
        const auto target = makeDockNode<OfferingTarget>();
        target->sizeInfo = record(TargetX, TargetY, {.width = 600, .height = 400});
        target->answer = c.answer;
        target->writesHint = c.writesHint;
        target->offered = c.offered;
        const wxk::DragInfo drag = someDrag();
        const DockSizeInfo carried = record(7, 9, {.width = 250, .height = 300});
        const DockSizeInfo out = computeDropHint(drag, carried, *target, DockInsert);
        EXPECT_EQ(rectOf(out), c.want) << c.what << ": got " << describe(rectOf(out));
        // The target's window is asked once, about an insert, with the running drag.
        EXPECT_EQ(target->asked, std::vector<DockPosition>{DockInsert}) << c.what;
        EXPECT_EQ(target->askedAt, drag.point) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// What the hint carries

TEST(DropHintRulesRecord, KeepsTheCarriedLimitsAndTakesOnlyAPlace)
{
    DockSizeInfo carried = record(7, 9, {.width = 250, .height = 300, .bestWidth = 210, .bestHeight = 190,
                                         .minWidth = 35, .minHeight = 25, .maxWidth = 900, .maxHeight = 800,
                                         .priority = 2});
    carried.horz.autohide = 170;
    carried.vert.autohide = 160;
    carried.horz.frac1 = 0.25;
    carried.horz.frac2 = 0.5;
    carried.vert.frac1 = 0.125;
    carried.vert.frac2 = 0.75;
    carried.horz.priority = 3;
    carried.vert.priority = 4;
    for (const DockPosition position : {DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert}) {
        const auto target = makeDockNode<OfferingTarget>();
        target->sizeInfo = record(TargetX, TargetY, {.width = 600, .height = 400, .bestWidth = 111,
                                                     .bestHeight = 99, .minWidth = 11, .minHeight = 12,
                                                     .maxWidth = 1500, .maxHeight = 1400, .priority = 1});
        target->answer = true;
        target->writesHint = true;
        target->offered = wxRect(10, 10, 50, 20);
        const DockSizeInfo out = computeDropHint(someDrag(), carried, *target, position);
        // Everything but the four place fields is the carried record's.
        DockSizeInfo placeless = out;
        placeless.horz.position = carried.horz.position;
        placeless.horz.size = carried.horz.size;
        placeless.vert.position = carried.vert.position;
        placeless.vert.size = carried.vert.size;
        EXPECT_EQ(placeless, carried) << nameOf(position);
    }
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(DropHintRulesBadInput, PositionsOutsideTheSixThrowOutOfRange)
{
    const auto target = makeDockNode<DummyHudDockComponent>();
    target->sizeInfo = record(TargetX, TargetY, {.width = 600, .height = 400});
    for (const int position : {0, 7, -1, 100, INT_MIN, INT_MAX})
        EXPECT_THROW(computeDropHint(someDrag(), record(0, 0, {.width = 250, .height = 300}), *target,
                                     static_cast<DockPosition>(position)),
                     std::out_of_range)
            << position;
}

TEST(DropHintRulesBadInput, OddSizesNeverGiveAHintOutsideTheTargetOrOfNegativeExtent)
{
    struct Case
    {
        const char* what;
        int targetX;
        int targetY;
        Extents target;
        Extents carried;
    } cases[] = {
        {"an empty target", 40, 30, {}, {.width = 250, .height = 300}},
        {"a target without width", 40, 30, {.height = 400}, {.width = 250, .height = 300}},
        {"a target without height", 40, 30, {.width = 600}, {.width = 250, .height = 300, .bestHeight = 100}},
        {"a target of negative width", 40, 30, {.width = -50, .height = 400}, {.width = 250, .height = 300}},
        {"a target of negative height", 40, 30, {.width = 600, .height = -400}, {.width = 250, .height = 300}},
        {"a target of the largest width", 40, 30, {.width = INT_MAX, .height = 400}, {.width = 250, .height = 300}},
        {"a target reaching past the end of int", INT_MAX - 100, INT_MAX - 100, {.width = 1000, .height = 1000},
         {.width = 250, .height = 300}},
        {"a target far to the negative side", INT_MIN + 10, INT_MIN + 10, {.width = 600, .height = 400},
         {.width = 250, .height = 300}},
        {"a carried best of the largest int below the target's priority", 40, 30,
         {.width = 600, .height = 400, .priority = 1},
         {.width = 250, .height = 300, .bestWidth = INT_MAX, .bestHeight = INT_MAX}},
        {"a carried minimum of the largest int", 40, 30, {.width = 600, .height = 400},
         {.width = 250, .height = 300, .minWidth = INT_MAX, .minHeight = INT_MAX}},
        {"carried sizes and bests of the largest int", 40, 30, {.width = 600, .height = 400},
         {.width = INT_MAX, .height = INT_MAX, .bestWidth = INT_MAX, .bestHeight = INT_MAX}},
        {"carried sizes and bests of the smallest int", 40, 30, {.width = 600, .height = 400},
         {.width = INT_MIN, .height = INT_MIN, .bestWidth = INT_MIN, .bestHeight = INT_MIN, .minWidth = INT_MIN,
          .minHeight = INT_MIN}},
        {"a target best of the largest int below the carried priority", 40, 30,
         {.width = 600, .height = 400, .bestWidth = INT_MAX, .bestHeight = INT_MAX},
         {.width = 250, .height = 300, .priority = 1}},
        {"a target minimum of the largest int", 40, 30,
         {.width = 600, .height = 400, .minWidth = INT_MAX, .minHeight = INT_MAX}, {.width = 250, .height = 300}},
        {"both minimums larger than the target", 40, 30,
         {.width = 600, .height = 400, .minWidth = 500, .minHeight = 300},
         {.width = 250, .height = 300, .minWidth = 500, .minHeight = 300}},
        {"no maximum and a negative one", 40, 30, {.width = 600, .height = 400, .maxWidth = 0, .maxHeight = -7},
         {.width = 250, .height = 300, .maxWidth = -1, .maxHeight = 0}},
        {"extreme priorities", 40, 30, {.width = 600, .height = 400, .bestWidth = 50, .priority = INT_MIN},
         {.width = 250, .height = 300, .bestWidth = 70, .bestHeight = 60, .priority = INT_MAX}},
    };
    for (const Case& c : cases) {
        for (const DockPosition position : {DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert}) {
            const auto target = makeDockNode<DummyHudDockComponent>();
            target->sizeInfo = record(c.targetX, c.targetY, c.target);
            const DockSizeInfo out = computeDropHint(someDrag(), record(7, 9, c.carried), *target, position);
            // Bounds in 64 bits: the target itself may pass the end of int.
            const long long left = c.targetX;
            const long long top = c.targetY;
            const long long right = std::min<long long>(left + std::max(c.target.width, 0), INT_MAX);
            const long long bottom = std::min<long long>(top + std::max(c.target.height, 0), INT_MAX);
            const std::string where = std::string(c.what) + ", " + nameOf(position) + ": " + describe(rectOf(out));
            EXPECT_GE(out.horz.size, 0) << where;
            EXPECT_GE(out.vert.size, 0) << where;
            EXPECT_LE(out.horz.size, std::max(c.target.width, 0)) << where;
            EXPECT_LE(out.vert.size, std::max(c.target.height, 0)) << where;
            EXPECT_GE(out.horz.position, left) << where;
            EXPECT_GE(out.vert.position, top) << where;
            EXPECT_LE(static_cast<long long>(out.horz.position) + out.horz.size, right) << where;
            EXPECT_LE(static_cast<long long>(out.vert.position) + out.vert.size, bottom) << where;
        }
    }
}

} // namespace
