// The crumb row without a window: crumbs, layout with a measured font, hits, the mouse
// table, the open state, the highlight colours and the drop list's arithmetic.
#include "filebrowser_addressbardroplogic.h"
#include "filebrowser_addressbarlayout.h"
#include "filebrowser_shellnamespace.h"

#include "console/shellfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace kelm::gui::wx;
using Kind = AddressBarMouseKind;
using A = AddressBarMouseAction;

// Every character 7 pixels wide.
int measure(const kelm::String& s) { return static_cast<int>(s.length()) * 7; }

class AddressBarLayoutTest : public ShellFixture
{
protected:
    // Crumbs "Computer", "File System" and each component of path, laid out in w pixels.
    void show(const fs::path& p, int w)
    {
        layout.setCrumbs(kelm::ShellPath::fromParsingName(text(p)));
        layout.layout(w, measure);
    }
    std::vector<bool> visible() const
    {
        std::vector<bool> v;
        for (const auto& c : layout.crumbs)
            v.push_back(c.visible);
        return v;
    }

    FileAddressBarLayout layout;
};

TEST_F(AddressBarLayoutTest, TheRootIsOneCrumb)
{
    layout.setCrumbs(kelm::ShellPath::fromIdList(kelm::idListFromRecords({})));
    layout.layout(400, measure);
    ASSERT_EQ(layout.crumbs.size(), 1u);
    EXPECT_EQ(layout.crumbs[0].name, L"Places");
    EXPECT_TRUE(layout.crumbs[0].visible);
    EXPECT_EQ(layout.crumbs[0].x, 31);
    EXPECT_EQ(layout.crumbs[0].width, 6 * 7 + 20);
    // Reused in place: a deeper path appends, a shallower one removes.
    layout.setCrumbs(kelm::ShellPath::fromIdList(kelm::placeIdList("documents")));
    EXPECT_EQ(layout.crumbs.size(), 1u);
    EXPECT_EQ(layout.crumbs[0].name, L"Documents");
}

TEST_F(AddressBarLayoutTest, NarrowBarsHideTheOutermostFirst)
{
    const fs::path deep = root / "aaaa" / "bbbb" / "cccc";
    fs::create_directories(deep);
    show(deep, 2000);
    const std::size_t n = layout.crumbs.size();
    ASSERT_GE(n, 4u);
    EXPECT_EQ(layout.crumbs[n - 1].name, L"cccc");
    EXPECT_EQ(visible(), std::vector<bool>(n, true));
    // Each of the last three is 4 × 7 + 20 = 48 wide; room for exactly two when
    // 31 + 96 <= w - 31 - 15.
    show(deep, 173);
    std::vector<bool> want(n, false);
    want[n - 1] = want[n - 2] = true;
    EXPECT_EQ(visible(), want);
    EXPECT_EQ(layout.crumbs[n - 2].x, 31);
    EXPECT_EQ(layout.crumbs[n - 1].x, 31 + 48);
    EXPECT_EQ(layout.crumbs[0].x, -1);
    // One pixel less: only the innermost.
    show(deep, 172);
    want[n - 2] = false;
    EXPECT_EQ(visible(), want);
    // Nothing fits: the innermost still shows.
    show(deep, 10);
    EXPECT_EQ(visible(), want);
    EXPECT_EQ(layout.crumbs[n - 1].x, 31);
}

TEST_F(AddressBarLayoutTest, HitsOfEachPart)
{
    fs::create_directories(root / "ab");
    show(root / "ab", 2000);
    const auto& c = layout.crumbs.back();
    const int i = static_cast<int>(layout.crumbs.size()) - 1;
    struct Case
    {
        int x;
        AddressBarHit hit;
    } cases[] = {
        {0, {AddressBarPart::Icon, -1}},         {17, {AddressBarPart::Icon, -1}},
        {18, {}},                                {19, {AddressBarPart::RootArrow, -1}},
        {30, {AddressBarPart::RootArrow, -1}},   {1985, {AddressBarPart::DropButton, -1}},
        {1999, {AddressBarPart::DropButton, -1}}, {c.x, {AddressBarPart::CrumbLabel, i}},
        {c.x + c.textWidth + 7, {AddressBarPart::CrumbLabel, i}},
        {c.x + c.textWidth + 8, {AddressBarPart::CrumbArrow, i}},
        {c.x + c.textWidth + 19, {AddressBarPart::CrumbArrow, i}},
        {c.x + c.textWidth + 20, {}},            {1984, {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(layout.hitTest(k.x, 2000), k.hit) << k.x;
}

TEST_F(AddressBarLayoutTest, MouseTable)
{
    fs::create_directories(root / "a" / "b");
    show(root / "a" / "b", 2000);
    const AddressBarHit label0{AddressBarPart::CrumbLabel, 0}, label1{AddressBarPart::CrumbLabel, 1};
    const AddressBarHit arrow0{AddressBarPart::CrumbArrow, 0}, arrow1{AddressBarPart::CrumbArrow, 1};
    const AddressBarHit none, root{AddressBarPart::RootArrow, -1};
    // A press on one crumb released over another does not navigate.
    EXPECT_EQ(layout.mouse(Kind::LeftDown, label0, none, -1), A{});
    EXPECT_EQ(layout.mouse(Kind::LeftUp, label1, none, -1), A{});
    // A label navigates on click only.
    EXPECT_EQ(layout.mouse(Kind::LeftDown, label1, none, -1), A{});
    EXPECT_EQ(layout.mouse(Kind::LeftUp, label1, none, -1), (A{A::SelectCrumb, 1}));
    // An arrow opens on the press.
    EXPECT_EQ(layout.mouse(Kind::LeftDown, arrow0, none, -1), (A{A::OpenCrumbMenu, 0}));
    // With crumb 0's menu open, moving elsewhere moves the menu; over crumb 0 nothing.
    struct Case
    {
        AddressBarHit hit;
        A want;
    } cases[] = {
        {label0, {}}, {arrow0, {}}, {label1, {A::OpenCrumbMenu, 1}}, {arrow1, {A::OpenCrumbMenu, 1}},
        {root, {A::OpenRootMenu, -1}}, {none, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(layout.mouse(Kind::Motion, k.hit, arrow0, 0), k.want) << static_cast<int>(k.hit.part);
        EXPECT_EQ(layout.hover, k.hit);
    }
    // With the root menu open, the root arrow stays; crumbs take the menu.
    EXPECT_EQ(layout.mouse(Kind::Motion, root, root, -1), A{});
    EXPECT_EQ(layout.mouse(Kind::Motion, label0, root, -1), (A{A::OpenCrumbMenu, 0}));
    // Clicks on the icon or the empty part edit; the drop button lists.
    for (const AddressBarHit h : {AddressBarHit{AddressBarPart::Icon, -1}, none}) {
        layout.mouse(Kind::LeftDown, h, none, -1);
        EXPECT_EQ(layout.mouse(Kind::LeftUp, h, none, -1), (A{A::BeginEdit, -1}));
    }
    const AddressBarHit drop{AddressBarPart::DropButton, -1};
    layout.mouse(Kind::LeftDown, drop, none, -1);
    EXPECT_EQ(layout.mouse(Kind::LeftUp, drop, none, -1), (A{A::ShowDropList, -1}));
    layout.mouse(Kind::Leave, none, none, -1);
    EXPECT_EQ(layout.hover, none);
    // A label index past the crumbs never selects.
    const AddressBarHit stale{AddressBarPart::CrumbLabel, 9};
    layout.mouse(Kind::LeftDown, stale, none, -1);
    EXPECT_EQ(layout.mouse(Kind::LeftUp, stale, none, -1), A{});
}

TEST_F(AddressBarLayoutTest, OpenStateTransitions)
{
    fs::create_directories(root / "a");
    show(root / "a", 2000);
    AddressBarHit state;
    int index = -1;
    const AddressBarHit arrow1{AddressBarPart::CrumbArrow, 1};
    EXPECT_TRUE(layout.setOpenState(arrow1, state, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(layout.crumbs[1].arrowOpen, 1);
    EXPECT_EQ(layout.crumbs[0].labelOpen, 0);
    EXPECT_FALSE(layout.setOpenState(arrow1, state, index));
    EXPECT_TRUE(layout.setOpenState({AddressBarPart::RootArrow, -1}, state, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(layout.rootButtonOpen, 1);
    EXPECT_EQ(layout.crumbs[1].arrowOpen, 0);
    index = 5;
    EXPECT_TRUE(layout.setOpenState({}, state, index));
    EXPECT_EQ(index, 5);   // None leaves the index
    EXPECT_EQ(layout.rootButtonOpen, 0);
}

TEST(AddressBarHighlight, PaletteAndBlend)
{
    const Rgb white{255, 255, 255};
    HighlightPalette out;
    EXPECT_FALSE(blendedHighlight(highlightPalette(false), white, 0, 0, out));
    ASSERT_TRUE(blendedHighlight(highlightPalette(false), white, 1, 0, out));
    EXPECT_EQ(out.border, (Rgb{60, 127, 177}));
    EXPECT_EQ(out.lowerInner, (HighlightGradient{{166, 217, 244}, {189, 230, 253}}));
    // The open amount wins over hover.
    ASSERT_TRUE(blendedHighlight(highlightPalette(false), Rgb{0, 0, 0}, 1, 0.5, out));
    EXPECT_EQ(out.border, (Rgb{30, 64, 89}));
    EXPECT_EQ(blendColour({100, 200, 0}, {200, 100, 255}, 0.0), (Rgb{100, 200, 0}));
    EXPECT_EQ(blendColour({100, 200, 0}, {200, 100, 255}, 1.0), (Rgb{200, 100, 255}));
    const HighlightPalette dark = highlightPalette(true);
    EXPECT_EQ(dark.border, (Rgb{105, 105, 114}));
    EXPECT_EQ(dark.upperOuter.top, (Rgb{51, 51, 52}));
}

TEST(AddressBarHighlight, ArrowPixels)
{
    int w = 0, h = 0;
    const auto right = addressBarArrowPixels(false, false, w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 7);
    const auto alpha = [&](const std::vector<std::uint8_t>& p, int x, int y) { return p[(y * w + x) * 4 + 3]; };
    // Column 0 rows 0-6, column 3 row 3 only.
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(alpha(right, 0, y), 255);
        EXPECT_EQ(alpha(right, 3, y), y == 3 ? 255 : 0) << y;
        EXPECT_EQ(alpha(right, 1, y), y >= 1 && y <= 5 ? 255 : 0) << y;
    }
    const auto down = addressBarArrowPixels(true, true, w, h);
    ASSERT_EQ(w, 7);
    ASSERT_EQ(h, 4);
    EXPECT_EQ(down[0], 241);
    EXPECT_EQ(alpha(down, 6, 0), 255);
    EXPECT_EQ(alpha(down, 0, 1), 0);
    EXPECT_EQ(alpha(down, 3, 3), 255);
    EXPECT_EQ(alpha(down, 2, 3), 0);
}

TEST(AddressBarDropList, HeightAndMoves)
{
    EXPECT_EQ(dropListHeight(20, 0), 24);
    EXPECT_EQ(dropListHeight(20, 1), 24);
    EXPECT_EQ(dropListHeight(20, 12), 244);
    EXPECT_EQ(dropListHeight(20, 20), 244);
    struct Case
    {
        int current, delta, count, want;
    } cases[] = {
        {-1, -1, 5, 4},  {-1, 1, 5, 0},  {-1, -10, 5, 4}, {-1, 10, 5, 0}, {3, 10, 5, 4}, {1, -10, 5, 0},
        {2, 1, 5, 3},    {2, -1, 5, 1},  {0, 1, 0, -1},   {7, 1, 5, 0},   {4, 2147483647, 5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropListMove(c.current, c.delta, c.count), c.want) << c.current << " " << c.delta;
}

} // namespace
