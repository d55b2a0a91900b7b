/*
 * Tests a popup menu whose rows scroll, first through plain functions that turn pixels and keys
 * into row numbers, then through a real menu opened over a frame. The fixture fills the menu with
 * numbered items and opens it; its helpers send keys to the opener, which keeps the focus, and
 * mouse events through the menu's event hook. Item actions append to runs, and keys that the menu
 * lets through raise openerKeys, so a test can tell who acted. The last tests save a screenshot
 * and compare single pixels with blended colours.
 */
#include "gui/popups/kelm_gui_wx_scrolledmenu.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_scrolledmenulogic.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "test_gui_app.h"
#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using kelm::String;
using kelm::gui::wx::ScrolledMenu;
using kelm::gui::wx::ScrolledMenuKey;
using kelm::gui::wx::ScrolledMenuPanel;
using kelm::gui::wx::TransientFrame;
using testgui::Owned;

// A hit adds the view start to y and divides by the row height: 10 + 48 = 58, and 58 / 24 gives
// row 2. No row is -1, which covers a negative y, the pixel just past the last row (960), an empty
// menu, a sum beyond int and a row height of 0.
TEST(ScrolledMenuLogic, HitRows)
{
    struct Case { int y, viewStart, count, want; } cases[] = {
        {0, 0, 40, 0}, {23, 0, 40, 0}, {24, 0, 40, 1}, {10, 48, 40, 2}, {-1, 0, 40, -1},
        {24 * 40, 0, 40, -1}, {5, 0, 0, -1}, {2147483600, 2147483600, 40, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::scrolledMenuHitRow(c.y, c.viewStart, 24, c.count), c.want) << c.y << " " << c.viewStart;
    EXPECT_EQ(kelm::gui::wx::scrolledMenuHitRow(10, 0, 0, 40), -1);
}

// A current row of -1 means none yet, so Down enters at row 0. Moves stop at the ends and do not
// wrap: a page of 16 takes row 2 to 18, but row 30 to 39 rather than 46. Without rows the result
// is -1, and stepping down from the largest int must not overflow.
TEST(ScrolledMenuLogic, KeyMovesClampToTheRows)
{
    using K = ScrolledMenuKey;
    struct Case { K key; int current, count, want; } cases[] = {
        {K::Down, -1, 40, 0},  {K::Up, 0, 40, 0},       {K::Up, -1, 40, 0},     {K::End, 3, 40, 39},
        {K::Home, 20, 40, 0},  {K::Down, 39, 40, 39},   {K::PageDown, 30, 40, 39}, {K::PageUp, 10, 40, 0},
        {K::PageDown, 2, 40, 18}, {K::Home, -1, 0, -1}, {K::End, -1, 0, -1},    {K::Down, 5, 0, -1},
        {K::Down, 2147483647, 40, 39},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::scrolledMenuMove(c.key, c.current, c.count, 16), c.want)
            << static_cast<int>(c.key) << " " << c.current;
    EXPECT_EQ(kelm::gui::wx::scrolledMenuPage(384, 24), 16);
    EXPECT_EQ(kelm::gui::wx::scrolledMenuPage(390, 0), 0);
}

// A row below the view becomes its last row, so row 39 with 16 visible gives 39 - 16 + 1 = 24 as
// the first row.
TEST(ScrolledMenuLogic, ScrollIntoViewTakesTheSmallerMove)
{
    struct Case { int row, first, visible, want; } cases[] = {
        {5, 0, 16, 0},    // shown: no move
        {16, 0, 16, 1},   // just below: bottom aligned
        {39, 0, 16, 24},
        {3, 10, 16, 3},   // above: top aligned
        {7, 0, 0, 7},     // a view shorter than a row shows the row at its top
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::scrolledMenuFirstRowShowing(c.row, c.first, c.visible), c.want) << c.row;
    // The weight belongs to the second colour: 240 + (160 - 240) * 0.25 = 220.
    EXPECT_EQ(kelm::gui::wx::blendColour(wxColour(240, 240, 240), wxColour(160, 160, 160), 0.25),
              wxColour(220, 220, 220));
}

namespace {

class ScrolledMenuTest : public ::testing::Test
{
protected:
    ScrolledMenuTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"opener", wxPoint(200, 150), wxSize(300, 200)))
    {
        m_opener = new wxPanel(m_frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        // There is no Skip() here, so a key that reaches the opener counts as handled too. The
        // result of key() therefore does not tell whether the menu took it; openerKeys does.
        m_opener->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++openerKeys; });
        m_frame->Show();
        m_menu = new ScrolledMenu(m_frame.get());
        m_owned = std::make_unique<Owned<ScrolledMenu>>(m_menu);
    }

    // Each action records its index within this call, not its row. The two agree only when fill()
    // adds the first items of the menu.
    void fill(int count)
    {
        for (int index = 0; index < count; ++index)
            m_menu->addItem(String::Format(L"Item %d", index + 1), wxBitmap(),
                            [this, index] { runs.push_back(index); });
    }

    void open(int maxRows)
    {
        m_menu->popup(wxRect(220, 180, 120, 20), maxRows);
        m_menu->Show();
        testsupport::runPendingEvents();
    }

    ScrolledMenuPanel& panel() const { return *m_menu->panel(); }

    // A key pressed in the window that keeps the focus; true when something handled it.
    bool key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(m_opener);
        return m_opener->GetEventHandler()->ProcessEvent(event);
    }

    void mouse(wxEventType type, int row)
    {
        // The row counts from the top of the content, so the view origin is taken off to get panel
        // coordinates. Unscrolled, row 2 lies at 2 * 24 + 5 = 53, five pixels into the row.
        wxMouseEvent event(type);
        event.m_x = 40;
        event.m_y = row * panel().itemHeight() + 5 - panel().viewOriginPixels().y;
        event.SetEventObject(m_menu->panel());
        TransientFrame::eventHook(m_menu, event);
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_opener = nullptr;
    ScrolledMenu* m_menu = nullptr;
    // Declared after m_frame and so destroyed before it: the menu is let go while its parent frame
    // still exists.
    std::unique_ptr<Owned<ScrolledMenu>> m_owned;
    std::vector<int> runs;
    int openerKeys = 0;
};

} // namespace

TEST_F(ScrolledMenuTest, FortyItemsInSixteenRowsScrollByWholeRows)
{
    fill(40);
    open(16);
    const int height = panel().itemHeight();
    EXPECT_EQ(height, 24);
    // Sixteen rows of 24 make 384 pixels, and the frame's border adds 2 to the height. The content
    // is 40 * 24 = 960 pixels high.
    EXPECT_EQ(m_menu->GetSize().y, 16 * height + 2);
    EXPECT_EQ(panel().GetClientSize().y, 16 * height);
    EXPECT_EQ(panel().GetVirtualSize().y, 40 * height);
    int x = 0, y = 0;
    panel().GetScrollPixelsPerUnit(&x, &y);
    // The scroll unit equals the row height, so a view start counts rows and the top row is not
    // cut.
    EXPECT_EQ(y, height);
    EXPECT_EQ(panel().GetName(), L"panel");
}

TEST_F(ScrolledMenuTest, ReleasingOnAnotherRowRunsNothing)
{
    fill(40);
    open(16);
    mouse(wxEVT_LEFT_DOWN, 2);
    EXPECT_EQ(panel().pressedItem(), 2);
    // Leaving the pressed row cancels the press while the highlight follows the pointer, so the
    // release on row 5 has no press to complete and the menu stays open.
    mouse(wxEVT_MOTION, 5);
    EXPECT_EQ(panel().pressedItem(), -1);
    EXPECT_EQ(panel().highlightedItem(), 5);
    mouse(wxEVT_LEFT_UP, 5);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(m_menu->IsShown());

    mouse(wxEVT_LEAVE_WINDOW, 5);
    EXPECT_EQ(panel().highlightedItem(), -1);

    mouse(wxEVT_LEFT_DOWN, 7);
    mouse(wxEVT_LEFT_UP, 7);
    EXPECT_EQ(runs, std::vector<int>{7});
    EXPECT_FALSE(m_menu->IsShown());
}

TEST_F(ScrolledMenuTest, KeyboardMovesAndScrolls)
{
    fill(40);
    open(16);
    EXPECT_TRUE(key(WXK_DOWN));
    EXPECT_EQ(panel().highlightedItem(), 0);
    key(WXK_UP);
    EXPECT_EQ(panel().highlightedItem(), 0);
    key(WXK_END);
    EXPECT_EQ(panel().highlightedItem(), 39);
    // Row 39 becomes the last of 16 visible rows, so the view starts at 24.
    EXPECT_EQ(panel().GetViewStart().y, 24);
    key(WXK_PAGEUP);
    // One page up is 39 - 16 = 23, just above the first visible row 24, so the view moves by a
    // single row to put 23 at its top.
    EXPECT_EQ(panel().highlightedItem(), 23);
    EXPECT_EQ(panel().GetViewStart().y, 23);
    key(WXK_HOME);
    EXPECT_EQ(panel().currentItem(), 0);
    EXPECT_EQ(panel().GetViewStart().y, 0);
    EXPECT_EQ(openerKeys, 0);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ScrolledMenuTest, EnterRunsTheHighlightedItemOnceAndCloses)
{
    fill(40);
    open(16);
    // The first Down enters at row 0 and the second reaches row 1, the index expected in runs.
    key(WXK_DOWN);
    key(WXK_DOWN);
    key(WXK_RETURN);
    EXPECT_EQ(runs, std::vector<int>{1});
    EXPECT_FALSE(m_menu->IsShown());
    EXPECT_EQ(openerKeys, 0);
}

TEST_F(ScrolledMenuTest, TabClosesAndGoesOn)
{
    fill(5);
    open(16);
    key(WXK_TAB);
    EXPECT_FALSE(m_menu->IsShown());
    // Unlike the arrow keys and Enter, Tab is not swallowed: the menu closes and the opener still
    // receives the key.
    EXPECT_EQ(openerKeys, 1);
}

TEST_F(ScrolledMenuTest, AnItemWithoutActionStaysOpen)
{
    m_menu->addItem(L"No action", wxBitmap(), {});
    fill(3);
    open(16);
    mouse(wxEVT_LEFT_DOWN, 0);
    mouse(wxEVT_LEFT_UP, 0);
    EXPECT_TRUE(m_menu->IsShown());
    // Indexes outside the four rows are ignored: nothing runs and the menu stays open.
    panel().activate(-1);
    panel().activate(99);
    EXPECT_TRUE(m_menu->IsShown());
    EXPECT_TRUE(runs.empty());
}

TEST_F(ScrolledMenuTest, AnEmptyMenuStaysSafe)
{
    open(16);
    // With no rows only the 2 border pixels remain.
    EXPECT_EQ(m_menu->GetSize().y, 2);
    for (const int code : {WXK_DOWN, WXK_UP, WXK_HOME, WXK_END, WXK_PAGEDOWN, WXK_RETURN})
        key(code);
    EXPECT_EQ(panel().currentItem(), -1);
    EXPECT_EQ(panel().highlightedItem(), -1);
    EXPECT_TRUE(m_menu->IsShown());
    // The frame is only its border: a press there is outside every row.
    mouse(wxEVT_LEFT_DOWN, 0);
    mouse(wxEVT_LEFT_UP, 0);
    EXPECT_EQ(panel().pressedItem(), -1);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ScrolledMenuTest, ALongTextWidensTheMenu)
{
    fill(3);
    const String longText(wxString(L'W', 3000));
    // 268 is the least width; three short items do not reach it.
    EXPECT_EQ(panel().preferredWidth(), 268);
    m_menu->addItem(longText, wxBitmap(), {});
    // GetMetric returns -1 where the platform has no such metric, which would otherwise make the
    // expected width one pixel too small.
    const int bar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_menu->panel()));
    // The scroll bar's width is counted even though four items fit into sixteen rows without
    // scrolling.
    const int want = panel().GetTextExtent(longText).x + bar + 42;
    EXPECT_GT(want, 268);
    EXPECT_EQ(panel().preferredWidth(), want);
    open(16);
    EXPECT_EQ(m_menu->GetMinSize().x, want);
    // End highlights the long item, the last one, and Update() paints at once, so drawing a text
    // this wide happens inside the test.
    key(WXK_END);
    panel().Refresh();
    panel().Update();
}

TEST_F(ScrolledMenuTest, AnActionThatDestroysTheMenuIsNotFollowedByACallOnIt)
{
    // The action captures its own copy of the pointer. It deletes the menu while the menu is still
    // handling the Return key, so that code must not touch a member once the action returns.
    ScrolledMenu* const menu = m_menu;
    m_menu->addItem(L"Destroy", wxBitmap(), [menu] { delete menu; });
    open(16);
    key(WXK_DOWN);
    key(WXK_RETURN);   // ASan reports a call on the dead menu
    // The owner tests false once the menu is gone; the plain pointer does not notice and is
    // cleared by hand.
    EXPECT_FALSE(*m_owned);
    m_menu = nullptr;
}

TEST(ScrolledMenuScreenshot, FortyItemsTheTenthHighlighted)
{
    const testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"opener", wxPoint(180, 120), wxSize(300, 120)));
    frame->Show();
    auto* const menu = new ScrolledMenu(frame.get());
    Owned<ScrolledMenu> owned(menu);
    for (int index = 0; index < 40; ++index)
        menu->addItem(String::Format(L"Channel %d", index + 1), wxBitmap(), [] {});
    menu->popup(wxRect(200, 200, 120, 20), 16);
    // Rows count from 0, so 9 is the tenth item.
    menu->panel()->setHover(9);
    EXPECT_EQ(menu->panel()->highlightedItem(), 9);
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(menu, "scrolledmenu").empty());
}

namespace {

// colour at alpha over the opaque background, as an 8-bit channel each.
wxColour over(const wxColour& colour, int alpha, const wxColour& background)
{
    const auto channel = [alpha](int top, int bottom) {
        // Adding 127 before dividing by 255 rounds to the nearest value: 118 over 240 at alpha 230
        // is 33140 / 255 = 129.96, which gives 130 where plain division gives 129.
        return static_cast<unsigned char>((top * alpha + bottom * (255 - alpha) + 127) / 255);
    };
    return {channel(colour.Red(), background.Red()), channel(colour.Green(), background.Green()),
            channel(colour.Blue(), background.Blue())};
}

::testing::AssertionResult near(const wxImage& image, int x, int y, const wxColour& want, int tolerance)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (std::abs(r - want.Red()) <= tolerance && std::abs(g - want.Green()) <= tolerance &&
        std::abs(b - want.Blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << r << "," << g << "," << b << ", not "
                                         << int(want.Red()) << "," << int(want.Green()) << "," << int(want.Blue());
}

} // namespace

// The rows, the gutter's two lines and the highlight's fill and outer edge in the colours they are given,
// light blues or the dark theme's grey over the menu colour.
TEST_F(ScrolledMenuTest, TheHighlightAndTheGutterInTheirColours)
{
    using kelm::gui::wx::systemColour;
    fill(5);
    open(16);
    // Read once, before the theme is switched, and compared in both passes: the menu colour and
    // the gutter lines are expected to be the same in either theme.
    const wxColour menuColour = systemColour(4);
    const wxColour rule = kelm::gui::wx::blendColour(menuColour, systemColour(16), 0.25);
    const int gutter = kelm::gui::wx::dpiScale(&panel(), 30);
    const int h = panel().itemHeight();
    const int middle = panel().GetClientSize().x / 2;
    // The fill's gradient runs from y 2 to h - 5 of the row's highlight: its colour at a quarter of the way.
    const int fillY = 2 + (h - 7) / 4;
    // Recomputed from fillY because the integer division drops a fraction: for h = 24, fillY is 6
    // and t is 4 / 17, not 0.25. Red then becomes 229 - 30 * 4 / 17, rounded to 222.
    const double t = double(fillY - 2) / (h - 7);
    const auto lerp = [t](int a, int b) { return static_cast<unsigned char>(a + (b - a) * t + 0.5); };
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        panel().setHover(1);
        ASSERT_EQ(panel().highlightedItem(), 1);
        const wxImage image = testgui::drawnImage(&panel());
        ASSERT_TRUE(image.IsOk());
        const bool dark = theme != 0;
        // This local hides the fixture's fill(), so no items can be added by that name inside the
        // loop.
        const wxColour fill = dark ? wxColour(51, 51, 52) : wxColour(lerp(229, 199), lerp(239, 222), 249);
        const wxColour edge = dark ? wxColour(51, 51, 52) : wxColour(118, 163, 219);
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_TRUE(near(image, middle, 3 * h + h / 2 + 8, menuColour, 0));   // an empty stretch of a plain row
        EXPECT_TRUE(near(image, gutter, 3 * h + 2, rule, 0));
        EXPECT_TRUE(near(image, gutter + 1, 3 * h + 2, systemColour(20), 0));
        EXPECT_TRUE(near(image, middle, h + 1, over(edge, 230, menuColour), 3));   // the row's bitmap starts at y + 1
        // The bitmap starts one pixel below the top of row 1, so with h = 24 the sample lies at 24
        // + 1 + 6 = 31. The tolerance leaves room for rounding in the gradient and the blending.
        EXPECT_TRUE(near(image, middle, h + 1 + fillY, over(fill, 210, menuColour), 4));
        EXPECT_TRUE(near(image, 1, h + 1 + fillY, menuColour, 0));   // left of the bitmap
        // The row below the highlighted one keeps the plain menu colour, so the highlight does not
        // spill over.
        EXPECT_TRUE(near(image, middle, 2 * h + h / 2, menuColour, 0));
        // Clears the highlight so that the next theme starts without one.
        panel().setHover(-1);
    }
}
