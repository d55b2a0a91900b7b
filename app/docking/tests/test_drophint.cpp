#include "drag/docking_drophint.h"
#include "drag/docking_hintframe.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/settings.h>

#include <climits>
#include <stdexcept>
#include <vector>

using namespace docking;

namespace {

// A target that offers a rectangle of its own for an insert, or refuses one.
class InsertTarget : public DummyHudDockComponent
{
public:
    bool canDock(DockPosition position, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* hint) override
    {
        if (position == DockInsert && hint != nullptr)
            *hint = offered;
        return accepts;
    }

    bool accepts = false;
    wxRect offered;
};

DockSizeInfo sized(wxRect rect, int priority = 0)
{
    DockSizeInfo info;
    info.horz.position = rect.x;
    info.vert.position = rect.y;
    info.horz.size = rect.width;
    info.vert.size = rect.height;
    info.priority = priority;
    return info;
}

wxRect areaOf(const DockSizeInfo& info)
{
    return {info.horz.position, info.vert.position, info.horz.size, info.vert.size};
}

constexpr DockPosition AllPositions[] = {DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert};

} // namespace

TEST(ComputeDropHint, TheHintIsTheAreaTheDropWouldGive)
{
    const kelm::gui::wx::DragInfo drag;
    constexpr int X = 40;
    constexpr int Y = 30;
    const wxRect whole(X, Y, 600, 400);

    // A carried window that already has a width; a lower priority makes its best width count.
    DockSizeInfo wide = sized(wxRect(0, 0, 250, 180));
    DockSizeInfo wideBest = wide;
    wideBest.horz.best = 200;
    wideBest.vert.best = 120;
    wideBest.priority = 0;
    const DockSizeInfo fresh;   // no size, best -1, priority 0

    struct Case
    {
        const char* what;
        DockSizeInfo carried;
        int targetPriority;
        DockPosition position;
        bool offers;
        wxRect offered;
        wxRect want;
    } cases[] = {
        {"right of a target of equal priority: the right half", wide, 0, DockRight, false, {}, {X + 300, Y, 300, 400}},
        {"a best width with a lower priority than the target's", wideBest, 1, DockRight, false, {},
         {X + 400, Y, 200, 400}},
        {"the same on the left takes its best width there", wideBest, 1, DockLeft, false, {}, {X, Y, 200, 400}},
        // The trial splitter starts side by side: the height, not the width, must be shared.
        {"a best height with a lower priority, below the target", wideBest, 1, DockBottom, false, {},
         {X, Y + 280, 600, 120}},
        {"the same on top takes its best height there", wideBest, 1, DockTop, false, {}, {X, Y, 600, 120}},
        {"no size and no best width: the right half", fresh, 0, DockRight, false, {}, {X + 300, Y, 300, 400}},
        {"no size and no best height on top: the top half", fresh, 0, DockTop, false, {}, {X, Y, 600, 200}},
        {"left of the target: the left half", fresh, 0, DockLeft, false, {}, {X, Y, 300, 400}},
        {"below the target: the bottom half", fresh, 0, DockBottom, false, {}, {X, Y + 200, 600, 200}},
        {"inside: the whole target", wide, 0, DockInside, false, {}, whole},
        {"insert where the target offers nothing", wide, 0, DockInsert, false, {}, whole},
        {"insert where the target offers a rectangle", wide, 0, DockInsert, true, {10, 10, 50, 20},
         {X + 10, Y + 10, 50, 20}},
        {"insert where the rectangle offered has no width", wide, 0, DockInsert, true, {10, 10, 0, 20}, whole},
        {"insert where the target fills a rectangle but refuses", wide, 0, DockInsert, false, {10, 10, 50, 20},
         whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = makeDockNode<InsertTarget>();
        target->sizeInfo = sized(whole, c.targetPriority);
        target->accepts = c.offers;
        target->offered = c.offered;
        const DockSizeInfo before = target->sizeInfo;

        const DockSizeInfo out = computeDropHint(drag, c.carried, *target, c.position);
        EXPECT_EQ(areaOf(out), c.want);
        EXPECT_EQ(out.priority, c.carried.priority) << "the rest is the carried record's";
        EXPECT_EQ(out.horz.best, c.carried.horz.best);
        EXPECT_EQ(out.vert.min, c.carried.vert.min);
        EXPECT_EQ(target->sizeInfo, before) << "the target is only looked at";
        EXPECT_EQ(target->parent(), nullptr);
    }
}

TEST(ComputeDropHint, RecordsOfAnySizeGiveAHintInsideTheTarget)
{
    const kelm::gui::wx::DragInfo drag;
    const std::vector<wxRect> targets = {
        {40, 30, 600, 400}, {40, 30, 0, 0}, {40, 30, 600, 0}, {40, 30, -60, -40},
        {0, 0, INT_MAX, INT_MAX}, {40, 30, INT_MAX / 2, 400}, {INT_MAX - 10, INT_MAX - 10, 600, 400},
    };
    const std::vector<int> carriedSizes = {0, -50, 1, 100000, INT_MAX, INT_MIN};
    const std::vector<int> bests = {-1, 0, INT_MAX, INT_MIN};
    const std::vector<std::pair<int, int>> priorities = {{0, 0}, {0, 5}, {5, 0}};
    const std::vector<wxRect> offered = {{10, 10, 50, 20}, {-100, -100, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, 5, 5}};

    for (const wxRect& area : targets) {
        for (const int size : carriedSizes) {
            for (const int best : bests) {
                for (const auto& [carriedPriority, targetPriority] : priorities) {
                    for (const DockPosition position : AllPositions) {
                        for (const wxRect& offer : offered) {
                            auto target = makeDockNode<InsertTarget>();
                            target->sizeInfo = sized(area, targetPriority);
                            target->sizeInfo.horz.best = best;
                            target->accepts = true;
                            target->offered = offer;
                            DockSizeInfo carried = sized(wxRect(area.x, area.y, size, size), carriedPriority);
                            carried.horz.best = carried.vert.best = best;
                            carried.horz.min = carried.vert.min = size;

                            const DockSizeInfo out = computeDropHint(drag, carried, *target, position);
                            const auto trace = testing::Message()
                                               << "target " << area.x << "," << area.y << " " << area.width << "x"
                                               << area.height << ", carried " << size << ", best " << best
                                               << ", priorities " << carriedPriority << "/" << targetPriority
                                               << ", position " << position << ", offered " << offer.width;
                            const auto inside = [&](const DockAxisInfo& got, int start, int extent) {
                                const long long end = static_cast<long long>(start) + std::max(extent, 0);
                                EXPECT_GE(got.size, 0) << trace;
                                EXPECT_GE(got.position, start) << trace;
                                EXPECT_LE(static_cast<long long>(got.position) + got.size, end) << trace;
                            };
                            inside(out.horz, area.x, area.width);
                            inside(out.vert, area.y, area.height);
                            if (testing::Test::HasFailure())
                                return;
                        }
                    }
                }
            }
        }
    }
}

TEST(ComputeDropHint, OnlyTheSixDropPositionsAreAsked)
{
    const kelm::gui::wx::DragInfo drag;
    auto target = makeDockNode<InsertTarget>();
    target->sizeInfo = sized(wxRect(0, 0, 600, 400));
    for (const int position : {int{DockNone}, 7, -1, INT_MAX}) {
        SCOPED_TRACE(position);
        EXPECT_THROW((void)computeDropHint(drag, DockSizeInfo{}, *target, static_cast<DockPosition>(position)),
                     std::out_of_range);
    }
}

TEST(DockHintFrame, ATranslucentHighlightOverTheMainPanel)
{
    docking_test::MainPanelFrame<docking_test::TestMainPanel> f;
    f.frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return f.panel->IsShownOnScreen(); }));
    auto* hint = new DockHintFrame(f.panel);   // top-level: destroyed below
    EXPECT_EQ(hint->GetName(), L"DockHintFrame");
    EXPECT_EQ(hint->GetTitle(), L"");
    EXPECT_EQ(hint->GetParent(), f.panel);
    EXPECT_EQ(hint->GetPosition(), f.panel->GetScreenPosition());
    EXPECT_EQ(hint->GetSize(), wxSize(200, 200));
    EXPECT_FALSE(hint->IsShown()) << "the tracker shows it";
    for (const long flag : {long{wxBORDER_STATIC}, long{wxFRAME_FLOAT_ON_PARENT}, long{wxFRAME_TOOL_WINDOW},
                            long{wxFRAME_NO_TASKBAR}})
        EXPECT_TRUE(hint->HasFlag(flag)) << "style flag " << flag;
    EXPECT_TRUE(hint->HasExtraStyle(wxWS_EX_PROCESS_IDLE));
    EXPECT_EQ(hint->GetBackgroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_HIGHLIGHT));

    // Where a window dropped right of the panel's only node would go, as the tracker places it.
    auto node = docking_test::dummyNode();
    f.panel->setRoot(node);
    f.panel->layout();
    const DockSizeInfo out = computeDropHint({}, DockSizeInfo{}, *node, DockRight);
    const wxRect screen = f.panel->clientToScreen(areaOf(out));
    hint->SetSize(screen, wxSIZE_AUTO);
    hint->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return hint->IsShownOnScreen(); }));
    EXPECT_EQ(hint->GetScreenRect(), screen);
    testsupport::saveScreenshot(f.frame, "docking_drophint");
    hint->Destroy();
}
