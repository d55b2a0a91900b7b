/*
 * These tests pin down how a dock caption behaves: its height, the row of buttons at its right
 * end, the room for its title, its colours, and its answers to mouse and focus events. The pure
 * geometry functions are checked first with fixed numbers; then DockButton on its own; then a real
 * DockCaption inside a CaptionFrame. Mouse input is made up and handed straight to the caption,
 * and painting goes to a memory bitmap, so neither needs a moving pointer or a system repaint.
 * Button rects must be current before a test aims at them, which is why layoutButtons or paint
 * comes before the rects are used. The caption reports back through button flags, counters in the
 * actions, and a RecordingOwner.
 */
#include "docked/docking_caption.h"
#include "docked/docking_dockedwindow.h"
#include "layout/docking_captionlayout.h"
#include "windows/docking_dockbutton.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <string>
#include <vector>

using namespace docking;
namespace wxk = kelm::gui::wx;

namespace {

// ---------------------------------------------------------------------------------------------
// Plain geometry

TEST(CaptionRulesGeometry, HeightIsTheLargerOfTheScaledSixteenAndTheTextWithItsPadding)
{
    // The height is the larger of 16 scaled by the dpi and the text height plus 4. At 96 dpi a
    // 12-pixel text gives 16 either way, and 13 is the first to win, with 17. At 144 dpi the
    // scaled part is 24, so the text takes over from 21 on.
    struct Case
    {
        int dpi;
        int textHeight;
        int want;
    } cases[] = {
        {96, 10, 16},  {96, 12, 16},  {96, 13, 17},  {96, 20, 24},
        {120, 10, 20}, {120, 16, 20}, {120, 17, 21},
        {144, 10, 24}, {144, 20, 24}, {144, 21, 25}, {144, 30, 34},
        {192, 10, 32}, {192, 28, 32}, {192, 29, 33},
        // The scale is truncated before the height is: 100 dpi is 104 %, 16.64 -> 16.
        {100, 0, 16},  {110, 0, 18},  {72, 0, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captionHeight(c.dpi, c.textHeight), c.want) << c.dpi << " dpi, text " << c.textHeight;
}

// Both results are truncated. For 120 dpi the scale is 125 and the gap 2 * 125 / 100 = 2.5, so 2;
// for 72 dpi it is 1.5, so 1.
TEST(CaptionRulesGeometry, ScaleAndGapFollowTheDotsPerInch)
{
    struct Case
    {
        int dpi;
        int scale;
        int gap;
    } cases[] = {
        {96, 100, 2}, {120, 125, 2}, {144, 150, 3}, {192, 200, 4}, {72, 75, 1}, {48, 50, 1}, {288, 300, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captionScale(c.dpi), c.scale) << c.dpi;
        EXPECT_EQ(captionButtonGap(c.dpi), c.gap) << c.dpi;
    }
}

// Each button takes one step, its width plus the gap, counted from one pixel inside the right
// edge. At 96 dpi and 200 pixels the first x is 200 - 1 - 18 = 181, the next 163. The top is half
// the spare height, here (20 - 16) / 2 = 2.
TEST(CaptionRulesGeometry, ButtonsRunRightToLeftFromTheLastColumnWithTheGap)
{
    struct Case
    {
        const char* what;
        int dpi;
        wxSize client;
        wxSize button;
        std::vector<wxRect> want;
    } cases[] = {
        {"none", 96, {200, 20}, {16, 16}, {}},
        {"one at 96 dpi", 96, {200, 20}, {16, 16}, {{181, 2, 16, 16}}},
        {"three at 96 dpi", 96, {200, 20}, {16, 16}, {{181, 2, 16, 16}, {163, 2, 16, 16}, {145, 2, 16, 16}}},
        {"two at 144 dpi", 144, {300, 30}, {24, 24}, {{272, 3, 24, 24}, {245, 3, 24, 24}}},
        {"two at 192 dpi", 192, {400, 40}, {32, 32}, {{363, 4, 32, 32}, {327, 4, 32, 32}}},
        // Centring rounds toward zero: a 1-pixel overhang stays at 0, a 3-pixel one goes to -1.
        {"overhang of one", 96, {100, 15}, {16, 16}, {{81, 0, 16, 16}}},
        {"overhang of three", 96, {100, 13}, {16, 16}, {{81, -1, 16, 16}}},
        {"odd spare height", 96, {100, 21}, {16, 16}, {{81, 2, 16, 16}}},
        // Narrower than the row: the buttons go on to the left of the client area.
        {"narrow", 96, {20, 20}, {16, 16}, {{1, 2, 16, 16}, {-17, 2, 16, 16}}},
    };
    for (const Case& c : cases) {
        // The number of wanted rects doubles as the number of buttons asked for, so the "none" row
        // also checks that zero buttons give an empty list.
        EXPECT_EQ(captionButtonRects(c.dpi, c.client, c.button, c.want.size()), c.want) << c.what;
    }
}

// An icon width of -1 stands for no icon and puts the text at x = 2; otherwise the text starts 4
// pixels past the icon's width. Room is the leftmost button's x minus the text's x, and it is not
// clamped: 19 - 20 stays -1, so callers must test for zero or less.
TEST(CaptionRulesGeometry, TitleStartsAfterTheIconAndHasTheRoomUpToTheLeftmostButton)
{
    struct Case
    {
        const char* what;
        wxSize client;
        int textHeight;
        int iconWidth;
        int leftmostButton;
        int x;
        int y;
        int room;
    } cases[] = {
        {"no icon", {200, 20}, 13, -1, 145, 2, 3, 143},
        {"16-pixel icon", {200, 20}, 13, 16, 145, 20, 3, 125},
        {"24-pixel icon", {200, 20}, 13, 24, 145, 28, 3, 117},
        {"text taller than the caption", {200, 12}, 15, -1, 145, 2, -1, 143},
        {"no room at all", {40, 20}, 13, 16, 19, 20, 3, -1},
        {"exactly no room", {40, 20}, 13, 16, 20, 20, 3, 0},
        {"one pixel of room", {40, 20}, 13, -1, 3, 2, 3, 1},
    };
    for (const Case& c : cases) {
        // The y follows the same centring as the buttons and rounds toward zero: (20 - 13) / 2 is
        // 3, and a 15-pixel text in a 12-pixel caption starts at -1.
        const CaptionTextPlace place = captionTextPlace(c.client, c.textHeight, c.iconWidth, c.leftmostButton);
        EXPECT_EQ(place.x, c.x) << c.what;
        EXPECT_EQ(place.y, c.y) << c.what;
        EXPECT_EQ(place.room, c.room) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons on their own

wxk::Icon squareIcon(int side)
{
    // The bitmap's pixels are never filled in; the tests depend on the size and on which icon it
    // is, not on the picture.
    return wxk::Icon(wxBitmap(side, side));
}

// The fill has three outcomes. Pressed and hovered together give a fixed colour that does not
// depend on the fill passed in, either flag alone gives a light blend of tint and fill, and
// neither gives an invalid colour that tells the painter to draw no background.
TEST(CaptionRulesButton, FillFollowsPressedAndHovered)
{
    DockButton button(squareIcon(16), [] {});
    button.setTint(wxColour(0, 0, 0));
    const wxColour fill(200, 100, 50);
    // One fifth of the way from the black tint to the fill: 200 * 0.2 = 40, 100 * 0.2 = 20, 50 *
    // 0.2 = 10. The tint has to be set first, since the blend starts from it.
    const wxColour half = wxk::BlendColour(wxColour(0, 0, 0), fill, 0.2);
    struct Case
    {
        bool pressed;
        bool hovered;
        wxColour want;   // invalid: no fill
    } cases[] = {
        {true, true, wxColour(102, 153, 204)},
        {true, false, half},
        {false, true, half},
        {false, false, wxColour()},
    };
    for (const Case& c : cases) {
        // The flags are plain fields and are set directly here, so no mouse handling is involved.
        button.pressed = c.pressed;
        button.hovered = c.hovered;
        const wxColour got = button.backgroundFor(fill);
        // Validity is compared first and ends the test on a mismatch, because the channels of an
        // invalid wxColour mean nothing.
        ASSERT_EQ(got.IsOk(), c.want.IsOk()) << c.pressed << c.hovered;
        if (c.want.IsOk()) {
            EXPECT_EQ(got.Red(), c.want.Red()) << c.pressed << c.hovered;
            EXPECT_EQ(got.Green(), c.want.Green()) << c.pressed << c.hovered;
            EXPECT_EQ(got.Blue(), c.want.Blue()) << c.pressed << c.hovered;
        }
    }
    // The blend moves from the tint toward the fill, not the other way.
    EXPECT_EQ(half.Red(), 40);
    EXPECT_EQ(half.Green(), 20);
    EXPECT_EQ(half.Blue(), 10);
}

TEST(CaptionRulesButton, DefaultsAndSettersThatEmitChanged)
{
    DockButton button(squareIcon(16), [] {});
    // A new button takes its size from its icon and sits at the origin until a caption places it.
    // Its tint starts out fully transparent.
    EXPECT_EQ(button.rect, wxRect(0, 0, 16, 16));
    EXPECT_EQ(button.tint.Alpha(), 0);
    EXPECT_TRUE(button.visible);
    EXPECT_FALSE(button.hovered || button.pressed || button.toggled);
    EXPECT_TRUE(button.tooltip.empty());

    int changes = 0;
    button.changed.connect([&changes] { ++changes; });
    button.setVisible(false);
    EXPECT_FALSE(button.visible);
    button.setToggled(true);
    EXPECT_TRUE(button.toggled);
    // Storing the same value again still tells the caption.
    button.setToggled(true);
    // One signal for setVisible and two for setToggled, the second of which stored the value
    // already there.
    EXPECT_EQ(changes, 3);

    button.setTint(wxColour(10, 20, 30));
    EXPECT_EQ(button.tint, wxColour(10, 20, 30));
    // An invalid colour is accepted and kept as it is, not replaced by a default.
    button.setTint(wxColour());
    EXPECT_FALSE(button.tint.IsOk());
}

// Images are told apart by their source, so the check is about which icon is chosen and not about
// its pixels or its scaled size.
TEST(CaptionRulesButton, ToggledImageShowsOnlyWhileToggledAndWhenThereIsOne)
{
    const wxk::Icon pinned = squareIcon(16);
    const wxk::Icon autoHide = squareIcon(12);
    DockButton toggle(pinned, autoHide, [](bool) {});
    EXPECT_EQ(toggle.currentImage().source(), pinned.source());
    toggle.setToggled(true);
    EXPECT_EQ(toggle.currentImage().source(), autoHide.source());
    toggle.setToggled(false);
    EXPECT_EQ(toggle.currentImage().source(), pinned.source());

    // An empty second icon must not leave a toggled button blank: the normal image stays in use
    // while the toggled flag is on.
    DockButton withoutToggledImage(pinned, wxk::Icon(), [](bool) {});
    withoutToggledImage.setToggled(true);
    EXPECT_EQ(withoutToggledImage.currentImage().source(), pinned.source());
}

// Setting the state from code is not a click. Both the toggle action and onClick add to the same
// counter, so a call to either would show. This lets an owner bring a button in line with its own
// state without starting that action again.
TEST(CaptionRulesButton, SetToggledRunsNoAction)
{
    int actions = 0;
    DockButton toggle(squareIcon(16), squareIcon(12), [&actions](bool) { ++actions; });
    toggle.onClick = [&actions] { ++actions; };
    toggle.setToggled(true);
    toggle.setVisible(false);
    EXPECT_EQ(actions, 0);
}

// ---------------------------------------------------------------------------------------------
// A caption in a window

// Records what the caption asks of its docked window.
class RecordingOwner : public DockedWindow
{
public:
    // Counts the request and moves no real focus, so the tests do not depend on the window system
    // granting it.
    void setFocus() override { ++focusRequests; }
    // Both arguments are kept, as the caption must pass the mouse button and the point in screen
    // coordinates. No drag begins, so the press handler returns and the test goes on.
    void startDrag(int button, const wxPoint& screenPoint) override
    {
        dragButtons.push_back(button);
        dragPoints.push_back(screenPoint);
    }

    int focusRequests = 0;
    std::vector<int> dragButtons;
    std::vector<wxPoint> dragPoints;
};

// Wide enough for four buttons and a free area at the left. At 96 dpi the fourth button starts at
// 240 - 1 - 4 * 18 = 167, so a press at (5, 5) misses the row.
constexpr int CaptionWidth = 240;

// A frame holding the caption's parent panel P, a sibling panel of P, and the caption at the
// top of P.
struct CaptionFrame
{
    explicit CaptionFrame(DockedWindow* owner = nullptr, const kelm::String& title = L"Layers")
        : frame(new wxFrame(nullptr, wxID_ANY, L"caption", wxPoint(220, 160), wxSize(400, 300)))
    {
        parent = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        // Lies outside the parent's subtree, for the focus tests. As a second child it also keeps
        // the frame from stretching the parent over its whole client area, which wxFrame does with
        // a lone child.
        unrelated = new wxPanel(frame, wxID_ANY, wxPoint(0, 210), wxSize(300, 60));
        caption = new DockCaption(parent, title, owner);
        sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 0 with wxEXPAND lets the width follow the parent while the height stays what
        // the caption asks for; the spacer below takes up the rest.
        sizer->Add(caption, 0, wxEXPAND);
        sizer->AddStretchSpacer(1);
        parent->SetSizer(sizer);
        frame->Show();
        // The size is set after Show, so that the frame's own first layout cannot change it again.
        // Sizer layout comes next and the buttons last, because their x values are counted from
        // the caption's final width.
        parent->SetSize(CaptionWidth, 200);
        parent->Layout();
        caption->layoutButtons();
    }
    // The panels and the caption are child windows and go with the frame, so the pointers in this
    // struct own nothing.
    ~CaptionFrame() { frame->Destroy(); }
    CaptionFrame(const CaptionFrame&) = delete;
    CaptionFrame& operator=(const CaptionFrame&) = delete;

    // Painting into a bitmap makes it happen at once, with no wait for a paint event. A side of
    // zero would give an invalid bitmap, so each is raised to at least 1.
    void paint()
    {
        wxBitmap bitmap(std::max(1, caption->GetClientSize().x), std::max(1, caption->GetClientSize().y));
        wxMemoryDC dc(bitmap);
        caption->paintTo(dc);
    }

    // Handled before the call returns, so a test can check the result on the next line. The point
    // is in the caption's client coordinates.
    void mouse(wxEventType type, const wxPoint& point, bool alt = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(caption);
        event.m_altDown = alt;
        // Set for the press alone. Motion events sent in the middle of a press therefore report
        // the left button as up, and the caption must know of the press from its own state.
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        caption->HandleWindowEvent(event);
    }

    // As the system takes the capture away: it is gone before the caption hears of it.
    void captureLost()
    {
        // wxWidgets asserts when a window releases a capture it does not hold, and some tests get
        // here after the caption has already let go.
        if (caption->HasCapture())
            caption->ReleaseMouse();
        wxMouseCaptureLostEvent event(caption->GetId());
        event.SetEventObject(caption);
        caption->HandleWindowEvent(event);
    }

    // Plain pointers into the frame's window tree. A test that deletes the caption itself sets its
    // pointer to null.
    wxFrame* frame;
    wxPanel* parent;
    wxPanel* unrelated;
    DockCaption* caption;
    wxBoxSizer* sizer;
};

// Reads the rect as it stands, so the buttons must have been laid out since the last change to the
// row or the width.
wxPoint centreOf(const DockButton* button)
{
    return {button->rect.x + button->rect.width / 2, button->rect.y + button->rect.height / 2};
}

// Characters 33 to 126, the visible ones without the space. Together they give a height that
// covers tall letters and descenders, so the expected caption height does not hang on the letters
// of one title. The string is built once, on first use.
const wxString& printableAscii()
{
    static const wxString text = [] {
        wxString all;
        for (int c = 33; c <= 126; ++c)
            all += wxUniChar(c);
        return all;
    }();
    return text;
}

TEST(CaptionRulesHeight, FollowsTheFontAndIsBothMinimumAndMaximum)
{
    CaptionFrame f;
    const int dpi = static_cast<int>(wxk::windowDpi(f.caption));
    struct Case
    {
        const char* what;
        int points;
    } cases[] = {{"small font", 6}, {"default size", 9}, {"large font", 28}, {"very large font", 48}};
    for (const Case& c : cases) {
        // SetFont returns false when the font is unchanged, so each row needs a size different
        // from the one before it.
        ASSERT_TRUE(f.caption->SetFont(wxFont(wxFontInfo(c.points))));
        const int want = captionHeight(dpi, f.caption->GetTextExtent(printableAscii()).y);
        // A width of -1 leaves the width unconstrained. With the same height as minimum and
        // maximum, a sizer can neither squash nor stretch the caption.
        EXPECT_EQ(f.caption->GetMinSize(), wxSize(-1, want)) << c.what;
        EXPECT_EQ(f.caption->GetMaxSize(), wxSize(-1, want)) << c.what;
        // The sizer holding the caption was laid out again.
        EXPECT_EQ(f.caption->GetSize().y, want) << c.what;
    }
    // The last, large font takes the text's height, not the scaled minimum.
    EXPECT_GT(f.caption->GetMinSize().y, captionScale(dpi) * 16 / 100);
}

// The wanted width is the title's width plus 4. It replaces the minimum width only when it is
// larger, so a wider minimum such as 1000 survives, and the height is left alone throughout.
TEST(CaptionRulesHeight, FitWidthToTitleOnlyWidens)
{
    CaptionFrame f(nullptr, L"A fairly long title for a caption");
    const int titleWidth = f.caption->GetTextExtent(L"A fairly long title for a caption").x;
    const int height = f.caption->GetMinSize().y;
    f.caption->fitWidthToTitle();
    EXPECT_EQ(f.caption->GetMinSize(), wxSize(titleWidth + 4, height));

    f.caption->SetMinSize(wxSize(1000, height));
    f.caption->fitWidthToTitle();
    EXPECT_EQ(f.caption->GetMinSize(), wxSize(1000, height));

    // Takes the 1000 away again; otherwise it would still win and hide the result for the empty
    // title, which is just the 4 extra pixels.
    f.caption->SetMinSize(wxSize(-1, height));
    f.caption->setTitle(L"");
    f.caption->fitWidthToTitle();
    EXPECT_EQ(f.caption->GetMinSize(), wxSize(f.caption->GetTextExtent(L"").x + 4, height));
}

// ---------------------------------------------------------------------------------------------
// The row of buttons

struct ButtonRow
{
    // Fills a caption with both kinds of buttons: two fixed ones made by the caption, and two
    // window buttons made here and handed over as a list.
    explicit ButtonRow(CaptionFrame& f)
    {
        close = f.caption->addButton(squareIcon(16), [] {}, L"Close");
        pin = f.caption->addToggleButton(squareIcon(16), squareIcon(12), [](bool) {}, L"Pin / Auto Hide");
        for (int i = 0; i < 2; ++i)
            window.push_back(kelm::RCPtr<DockButton>(new DockButton(squareIcon(16), [] {})));
        f.caption->setWindowButtons(window);
    }
    DockButton* close;
    DockButton* pin;
    // Counted references, so these buttons live on when the caption drops them from its row. The
    // close and pin pointers above hold no reference.
    std::vector<kelm::RCPtr<DockButton>> window;
};

// Where the i-th shown button goes in the caption, by the row's own rule.
wxRect expectedButtonRect(const DockCaption* caption, std::size_t i)
{
    const int dpi = static_cast<int>(wxk::windowDpi(caption));
    const wxSize button = wxk::dpiScaleSize(caption, wxSize(16, 16));
    const wxSize client = caption->GetClientSize();
    const int step = button.x + captionButtonGap(dpi);
    return {client.x - 1 - static_cast<int>(i + 1) * step, (client.y - button.y) / 2, button.x, button.y};
}

TEST(CaptionRulesButtons, FixedButtonsComeFirstAndTheFirstIsRightmost)
{
    CaptionFrame f;
    ButtonRow row(f);
    // The fixed buttons keep the order in which they were added, then the window buttons follow in
    // list order. Index 0 is the one nearest the right edge.
    const std::vector<DockButton*> want = {row.close, row.pin, row.window[0].get(), row.window[1].get()};
    EXPECT_EQ(f.caption->shownButtons(), want);
    EXPECT_EQ(row.close->tooltip, L"Close");
    EXPECT_EQ(row.pin->tooltip, L"Pin / Auto Hide");
    EXPECT_TRUE(row.pin->isToggleButton());
    EXPECT_FALSE(row.close->isToggleButton());

    // No layoutButtons call comes after the buttons were added, so the rects have to be current by
    // the time a paint is done.
    f.paint();
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(want[i]->rect, expectedButtonRect(f.caption, i)) << i;
}

// Hiding a button sets a flag; updateButtons then rebuilds the row. With pin hidden at 96 dpi,
// close stays at x = 221 and the first window button moves from 185 to 203.
TEST(CaptionRulesButtons, HiddenButtonsLeaveTheRowAtTheNextRebuildAndTheOthersMoveRight)
{
    struct Case
    {
        const char* what;
        int hide;   // 0 close, 1 pin, 2 and 3 the window's buttons
        std::vector<int> shown;
    } cases[] = {
        {"close", 0, {1, 2, 3}},
        {"pin", 1, {0, 2, 3}},
        {"a window button", 2, {0, 1, 3}},
        {"the last", 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        CaptionFrame f;
        ButtonRow row(f);
        const std::vector<DockButton*> all = {row.close, row.pin, row.window[0].get(), row.window[1].get()};
        all[c.hide]->setVisible(false);
        f.caption->updateButtons();
        std::vector<DockButton*> want;
        for (int i : c.shown)
            want.push_back(all[i]);
        ASSERT_EQ(f.caption->shownButtons(), want) << c.what;
        f.paint();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(want[i]->rect, expectedButtonRect(f.caption, i)) << c.what << " " << i;

        // A button shown again returns to its old position in the order and is not put at the end
        // of the row.
        all[c.hide]->setVisible(true);
        f.caption->updateButtons();
        EXPECT_EQ(f.caption->shownButtons(), all) << c.what;
    }
}

TEST(CaptionRulesButtons, NewWindowButtonsReplaceTheOldOnes)
{
    CaptionFrame f;
    ButtonRow row(f);
    const kelm::RCPtr<DockButton> other(new DockButton(squareIcon(16), [] {}));
    // Replaces the window's list as a whole; close and pin are not part of it and stay. An empty
    // list is allowed and leaves just those two.
    f.caption->setWindowButtons({other});
    const std::vector<DockButton*> want = {row.close, row.pin, other.get()};
    EXPECT_EQ(f.caption->shownButtons(), want);
    f.caption->setWindowButtons({});
    EXPECT_EQ(f.caption->shownButtons(), (std::vector<DockButton*>{row.close, row.pin}));
    // The old buttons live on with their maker and no longer reach the caption.
    row.window[0]->setVisible(false);
    // Nothing is expected of the caption here. Both setters emit the changed signal, and the calls
    // must simply return without the caption taking part.
    row.window[0]->setToggled(true);
}

// A hidden button is tinted along with the shown ones, so it already has the current text colour
// if it comes back into the row.
TEST(CaptionRulesButtons, PaintTintsEveryButtonHiddenOnesToo)
{
    CaptionFrame f;
    ButtonRow row(f);
    row.window[1]->setVisible(false);
    f.caption->updateButtons();
    f.paint();
    const wxColour text = f.caption->isActive() ? DockCaption::activeTextColour() : DockCaption::inactiveTextColour();
    for (DockButton* button : {row.close, row.pin, row.window[0].get(), row.window[1].get()})
        EXPECT_EQ(button->tint, text);
}

// The theme's caption colours, as the user settings add them at start-up; each a different
// colour so that a swapped name shows.
void addCaptionThemeColours()
{
    auto& colours = wxk::preferencesColourGroup();
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"FrameCaptionText", L"Named/Red"},
        {L"FrameCaptionTextInactive", L"Named/Blue"},
    };
    // Sources another test made already (the groups are process-wide) get these colours too.
    for (const auto& [name, colour] : texts) {
        const wxk::SmartColour palette{kelm::String(colour)};
        // The cast gives null both for a null pointer and for a source of another kind, and either
        // way a new source is added. An existing custom source is changed in place, so whatever
        // refers to it sees the new colour.
        if (auto* made = dynamic_cast<wxk::ColourSourceCustomBase*>(colours.findSource(name)))
            made->smartColour().assign(palette);
        else
            colours.add(std::make_unique<wxk::ColourSourcePreference>(palette.source(), name));
    }
    auto& gradients = wxk::gradientGroupDefault();
    const std::pair<const wchar_t*, wxk::Rgba> fills[] = {
        {L"FrameCaption", wxk::Rgba{10, 20, 30, 255}},
        {L"FrameCaptionInactive", wxk::Rgba{40, 50, 60, 255}},
    };
    for (const auto& [name, colour] : fills) {
        wxk::Gradient gradient;
        // Both gradients end in the same white, and the test reads them at position 0, so a
        // caption taking its fill from the far end would not match.
        gradient.setTwoColours(wxk::SmartColour(colour), wxk::SmartColour(wxk::Rgba{255, 255, 255, 255}));
        if (auto* made = dynamic_cast<wxk::GradientSourceCustomBase*>(gradients.at(gradients.indexOfName(name))))
            made->smartGradient().setValue(gradient);
        else
            gradients.add(std::make_unique<wxk::GradientSourcePreference>(wxk::SmartGradient(gradient), name));
    }
}

TEST(CaptionRulesColours, TheSharedColoursAreTheNamedThemeColours)
{
    addCaptionThemeColours();
    // Bound by a caption made while they follow no theme colour.
    CaptionFrame f;
    // The sources were added under their bare names but are looked up with the "Preferences/"
    // prefix, the way a colour setting refers to them.
    const auto named = [](const wchar_t* name) {
        return wxk::rgbaToColour(wxk::SmartColour(kelm::String(name)).colour());
    };
    const auto fill = [](const wchar_t* name) {
        wxk::SmartGradient gradient;
        EXPECT_TRUE(wxk::SmartGradient::parse(name, gradient)) << name;
        return wxk::rgbaToColour(gradient.gradient().colourAt(0));
    };
    EXPECT_EQ(DockCaption::activeTextColour(), named(L"Preferences/FrameCaptionText"));
    EXPECT_EQ(DockCaption::inactiveTextColour(), named(L"Preferences/FrameCaptionTextInactive"));
    EXPECT_EQ(DockCaption::activeFillColour(), fill(L"Preferences/FrameCaption"));
    EXPECT_EQ(DockCaption::inactiveFillColour(), fill(L"Preferences/FrameCaptionInactive"));
    // Comparing the states with each other as well catches the case where both names resolve to
    // one and the same fallback colour.
    EXPECT_NE(DockCaption::activeTextColour(), DockCaption::inactiveTextColour());
    EXPECT_NE(DockCaption::activeFillColour(), DockCaption::inactiveFillColour());
}

// ---------------------------------------------------------------------------------------------
// The title

TEST(CaptionRulesTitle, DrawnWholeShortenedOrNotAtAllByTheRoom)
{
    // Wider than the room left in a 240-pixel caption, even with the fewest buttons used below, so
    // that the shortening branch is reached.
    const kelm::String longTitle =
        L"A title far too long for a caption of two hundred and forty pixels, repeated again and again";
    struct Case
    {
        const char* what;
        kelm::String title;
        int width;
        bool icon;
        int buttons;
    } cases[] = {
        {"short, no icon", L"Layers", CaptionWidth, false, 2},
        {"short, icon", L"Layers", CaptionWidth, true, 2},
        {"long, no icon", longTitle, CaptionWidth, false, 2},
        {"long, icon", longTitle, CaptionWidth, true, 4},
        {"buttons fill the caption", L"Layers", 60, true, 4},
        {"no room without buttons", L"Layers", 2, false, 0},
        {"empty title", L"", CaptionWidth, true, 2},
    };
    for (const Case& c : cases) {
        CaptionFrame f(nullptr, c.title);
        if (c.icon)
            f.caption->setIcon(squareIcon(16));
        for (int i = 0; i < c.buttons; ++i)
            f.caption->addButton(squareIcon(16), [] {}, L"");
        f.parent->SetSize(c.width, 200);
        f.parent->Layout();
        // The title's room depends on this width, so the test stops here if the sizer did not give
        // the caption the full width of the parent, even at 2 pixels.
        ASSERT_EQ(f.caption->GetClientSize().x, c.width) << c.what;
        f.paint();

        const CaptionTextPlace place = f.caption->textPlace();
        EXPECT_EQ(place.y, (f.caption->GetClientSize().y - f.caption->GetTextExtent(c.title).y) / 2) << c.what;
        const int iconWidth = c.icon ? f.caption->icon().bitmapForWindow(f.caption).GetWidth() : -1;
        EXPECT_EQ(place.x, c.icon ? iconWidth + 4 : 2) << c.what;
        // With no buttons there is no back() to ask, so the edge is taken from the text place
        // itself.
        const int leftmost = c.buttons > 0 ? f.caption->shownButtons().back()->rect.x : place.x + place.room;
        EXPECT_EQ(place.x + place.room, leftmost) << c.what;

        const kelm::String& drawn = f.caption->drawnTitle();
        const int titleWidth = f.caption->GetTextExtent(c.title).x;
        // The expected outcome comes from the measured room and not from the table, because text
        // widths differ between fonts and systems. An empty title falls under the second branch:
        // its width of 0 fits, and the drawn text equals it.
        if (place.room <= 0) {
            EXPECT_TRUE(drawn.empty()) << c.what;
        } else if (titleWidth <= place.room) {
            EXPECT_EQ(drawn, c.title) << c.what;
        } else {
            EXPECT_NE(drawn, c.title) << c.what;
            // The limit holds for the shortened text together with its ellipsis, which would
            // otherwise run under the leftmost button. Either form of the ellipsis is accepted.
            EXPECT_LE(f.caption->GetTextExtent(drawn).x, place.room) << c.what;
            EXPECT_TRUE(drawn.EndsWith(L"\u2026") || drawn.EndsWith(L"...")) << c.what << ": " << drawn;
        }
    }
}

TEST(CaptionRulesTitle, RoomIsNotPositiveOnceTheButtonsReachTheText)
{
    CaptionFrame f;
    f.caption->setIcon(squareIcon(16));
    for (int i = 0; i < 4; ++i)
        f.caption->addButton(squareIcon(16), [] {}, L"");
    // Four 16-pixel buttons with their gaps end at x = width - 73; the text starts at 20.
    for (int width : {200, 120, 94, 93, 92, 60, 10}) {
        f.parent->SetSize(width, 200);
        f.parent->Layout();
        f.paint();
        const CaptionTextPlace place = f.caption->textPlace();
        EXPECT_EQ(place.room, f.caption->shownButtons().back()->rect.x - place.x) << width;
        EXPECT_EQ(f.caption->drawnTitle().empty(), place.room <= 0) << width;
    }
}

// No icon at all and an icon around an invalid bitmap count the same, and neither reserves any
// space. The place follows setIcon at once, without a paint in between.
TEST(CaptionRulesTitle, AMissingIconLeavesTheTextAtTheEdge)
{
    CaptionFrame f;
    f.caption->setIcon(wxk::Icon());
    EXPECT_EQ(f.caption->textPlace().x, 2);
    f.caption->setIcon(wxk::Icon(wxBitmap()));
    EXPECT_EQ(f.caption->textPlace().x, 2);
    f.caption->setIcon(squareIcon(20));
    EXPECT_EQ(f.caption->textPlace().x, f.caption->icon().bitmapForWindow(f.caption).GetWidth() + 4);
}

// ---------------------------------------------------------------------------------------------
// Mouse sequences

enum class Do
{
    Press,
    Move,
    Release,
    Leave,
    LoseCapture,
};
// A step at a button's centre (0 or 1), or at -1: a free spot of the caption left of the buttons.
struct Step
{
    // For LoseCapture the position is not used, but it is still looked up, so it must be a valid
    // index or -1.
    Do what;
    int at;
};

// Plays the steps in order against one caption, so state left by one step carries over into the
// next. Button centres are looked up anew for each step.
void run(CaptionFrame& f, const std::vector<DockButton*>& buttons, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        const wxPoint point = s.at < 0 ? wxPoint(5, 5) : centreOf(buttons[s.at]);
        switch (s.what) {
        case Do::Press: f.mouse(wxEVT_LEFT_DOWN, point); break;
        case Do::Move: f.mouse(wxEVT_MOTION, point); break;
        case Do::Release: f.mouse(wxEVT_LEFT_UP, point); break;
        case Do::Leave: f.mouse(wxEVT_LEAVE_WINDOW, point); break;
        case Do::LoseCapture: f.captureLost(); break;
        }
    }
}

TEST(CaptionRulesMouse, AClickCountsOnlyWhenPressedAndReleasedOverTheSameButton)
{
    // The suffixes A and B name the two buttons by index, and Out is the free spot to their left.
    const Step pressA{Do::Press, 0}, moveA{Do::Move, 0}, releaseA{Do::Release, 0};
    const Step moveB{Do::Move, 1}, releaseB{Do::Release, 1};
    const Step pressOut{Do::Press, -1}, moveOut{Do::Move, -1}, releaseOut{Do::Release, -1};
    struct Case
    {
        // The pointer may leave the button and come back and the click still counts, but leaving
        // the caption or losing the capture cancels it. The row with a lone release on the first
        // button shows that a release elsewhere ends the press, so a later release cannot complete
        // it.
        const char* what;
        std::vector<Step> steps;
        int clicksA;
        int clicksB;
    } cases[] = {
        {"press and release", {pressA, releaseA}, 1, 0},
        {"two clicks", {pressA, releaseA, pressA, releaseA}, 2, 0},
        {"released outside", {pressA, moveOut, releaseOut}, 0, 0},
        {"moved out and back in", {pressA, moveOut, moveA, releaseA}, 1, 0},
        {"released on another button", {pressA, moveB, releaseB}, 0, 0},
        {"released on another, then a lone release on the first",
         {pressA, moveB, releaseB, moveA, releaseA},
         0,
         0},
        {"release without press", {moveA, releaseA}, 0, 0},
        {"release without press or motion", {releaseA}, 0, 0},
        {"pressed outside the buttons", {pressOut, moveA, releaseA}, 0, 0},
        {"left the caption mid-press", {pressA, {Do::Leave, 0}, moveA, releaseA}, 0, 0},
        {"capture lost mid-press", {pressA, {Do::LoseCapture, 0}, releaseA}, 0, 0},
        {"a click after a cancelled one", {pressA, moveOut, releaseOut, {Do::Press, 1}, releaseB}, 0, 1},
    };
    for (const Case& c : cases) {
        CaptionFrame f;
        int clicksA = 0;
        int clicksB = 0;
        DockButton* a = f.caption->addButton(squareIcon(16), [&clicksA] { ++clicksA; }, L"A");
        DockButton* b = f.caption->addButton(squareIcon(16), [&clicksB] { ++clicksB; }, L"B");
        // Without this the rects would not yet reflect the two new buttons, and the steps would
        // aim at the wrong spots.
        f.caption->layoutButtons();
        run(f, {a, b}, c.steps);
        EXPECT_EQ(clicksA, c.clicksA) << c.what;
        EXPECT_EQ(clicksB, c.clicksB) << c.what;
        // Every sequence ends with the button up: nothing is left armed or captured.
        EXPECT_FALSE(a->pressed) << c.what;
        EXPECT_FALSE(b->pressed) << c.what;
        EXPECT_EQ(f.caption->currentButton(), nullptr) << c.what;
        EXPECT_FALSE(f.caption->HasCapture()) << c.what;
    }
}

// Three things are tracked separately here: the current button under the pointer, the hovered flag
// and the pressed flag. A press stays with its button while current and hovered follow the
// pointer.
TEST(CaptionRulesMouse, StatesAlongAPressThatLeavesAndComesBack)
{
    CaptionFrame f;
    DockButton* a = f.caption->addButton(squareIcon(16), [] {}, L"A");
    DockButton* b = f.caption->addButton(squareIcon(16), [] {}, L"B");
    f.caption->layoutButtons();

    f.mouse(wxEVT_MOTION, centreOf(b));
    EXPECT_EQ(f.caption->currentButton(), b);
    EXPECT_TRUE(b->hovered);

    // Pressing another button takes the hover from the one that had it.
    f.mouse(wxEVT_LEFT_DOWN, centreOf(a));
    EXPECT_EQ(f.caption->currentButton(), a);
    EXPECT_TRUE(a->pressed);
    EXPECT_FALSE(b->hovered);
    EXPECT_TRUE(f.caption->HasCapture());

    f.mouse(wxEVT_MOTION, wxPoint(5, 5));
    EXPECT_EQ(f.caption->currentButton(), nullptr);
    EXPECT_FALSE(a->hovered);
    EXPECT_TRUE(a->pressed);
    // The capture is given up as soon as the pointer is off the pressed button. The press itself
    // is remembered by the button's flag, which is what lets the move back in pick it up again.
    EXPECT_FALSE(f.caption->HasCapture());

    f.mouse(wxEVT_MOTION, centreOf(a));
    EXPECT_EQ(f.caption->currentButton(), a);
    EXPECT_TRUE(a->hovered);
    EXPECT_TRUE(a->pressed);

    f.mouse(wxEVT_MOTION, centreOf(b));
    EXPECT_EQ(f.caption->currentButton(), b);
    EXPECT_FALSE(a->hovered);
    EXPECT_TRUE(b->hovered);
    // Moving onto another button with the first still pressed hovers it but does not pass the
    // press on, so a release there clicks nothing.
    EXPECT_FALSE(b->pressed);
}

TEST(CaptionRulesMouse, LeavingClearsHoverAndPressButCaptureLossOnlyTheHover)
{
    CaptionFrame f;
    DockButton* a = f.caption->addButton(squareIcon(16), [] {}, L"A");
    f.caption->layoutButtons();

    f.mouse(wxEVT_LEFT_DOWN, centreOf(a));
    // The hovered flag is set by motion, so this follows the press to bring the button into the
    // state with both flags on.
    f.mouse(wxEVT_MOTION, centreOf(a));
    ASSERT_TRUE(a->pressed && a->hovered);
    f.mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_FALSE(a->hovered);
    EXPECT_FALSE(a->pressed);
    EXPECT_EQ(f.caption->currentButton(), nullptr);

    f.mouse(wxEVT_LEFT_DOWN, centreOf(a));
    f.mouse(wxEVT_MOTION, centreOf(a));
    // No button is current after this, so a release arriving next finds nothing to click, as the
    // table of click sequences also shows.
    f.captureLost();
    EXPECT_FALSE(a->hovered);
    EXPECT_EQ(f.caption->currentButton(), nullptr);

    // Leaving with nothing current changes nothing.
    f.mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_EQ(f.caption->currentButton(), nullptr);
}

TEST(CaptionRulesMouse, TheTooltipIsTheButtonsUnderThePointer)
{
    CaptionFrame f;
    DockButton* close = f.caption->addButton(squareIcon(16), [] {}, L"Close");
    DockButton* pin = f.caption->addToggleButton(squareIcon(16), squareIcon(12), [](bool) {}, L"Pin / Auto Hide");
    // A button without a tooltip has to clear the text of the one visited before it, not leave it
    // standing.
    DockButton* bare = f.caption->addButton(squareIcon(16), [] {}, L"");
    f.caption->layoutButtons();
    struct Case
    {
        wxPoint at;
        const wchar_t* want;
    } cases[] = {
        {centreOf(close), L"Close"}, {centreOf(pin), L"Pin / Auto Hide"}, {wxPoint(5, 5), L""},
        {centreOf(close), L"Close"}, {centreOf(bare), L""},
    };
    // One caption serves all rows, since the change from one place to the next is what is tested.
    // Close is visited twice, to show that its text returns after the free spot cleared it.
    for (const Case& c : cases) {
        f.mouse(wxEVT_MOTION, c.at);
        EXPECT_EQ(f.caption->GetToolTipText(), c.want) << c.at.x;
    }
}

TEST(CaptionRulesMouse, AnActionThatDestroysTheCaptionEndsTheClickSafely)
{
    CaptionFrame f;
    // A second reference besides the caption's own. It keeps the button alive while its action
    // deletes the caption, and lets the pressed flag be read afterwards.
    kelm::RCPtr<DockButton> kept;
    int clicks = 0;
    DockButton* a = f.caption->addButton(squareIcon(16), [&] {
        ++clicks;
        delete f.caption;
        // The frame's destructor does not touch the caption, and a deleted child window takes
        // itself out of its parent, so the frame can still be destroyed as usual.
        f.caption = nullptr;
    }, L"A");
    kept = a;
    f.caption->layoutButtons();
    const wxPoint point = centreOf(a);
    f.mouse(wxEVT_LEFT_DOWN, point);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(point);
    // A local copy, because the action sets the member to null while this event is being handled.
    DockCaption* caption = f.caption;
    release.SetEventObject(caption);
    caption->HandleWindowEvent(release);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.caption, nullptr);
    // The button lives on with its maker.
    EXPECT_FALSE(kept->pressed);
}

// Two ways for a pressed button to drop out of the row. In both, the caption must forget its
// current button, clear the press and release the capture right at the rebuild, without waiting
// for the mouse button to come up.
TEST(CaptionRulesMouse, AButtonLeavingTheRowMidPressEndsThePress)
{
    struct Case
    {
        const char* what;
        bool replaceWindowButtons;
    } cases[] = {{"the window buttons are replaced", true}, {"the button is hidden", false}};
    for (const Case& c : cases) {
        CaptionFrame f;
        int clicks = 0;
        std::vector<kelm::RCPtr<DockButton>> window = {
            kelm::RCPtr<DockButton>(new DockButton(squareIcon(16), [&clicks] { ++clicks; }))};
        f.caption->setWindowButtons(window);
        f.caption->layoutButtons();
        const wxPoint point = centreOf(window[0].get());
        f.mouse(wxEVT_LEFT_DOWN, point);
        ASSERT_EQ(f.caption->currentButton(), window[0].get()) << c.what;
        if (c.replaceWindowButtons) {
            f.caption->setWindowButtons({});
        } else {
            window[0]->setVisible(false);
            f.caption->updateButtons();
        }
        EXPECT_EQ(f.caption->currentButton(), nullptr) << c.what;
        EXPECT_FALSE(window[0]->pressed) << c.what;
        EXPECT_FALSE(f.caption->HasCapture()) << c.what;
        // The old buttons go with their maker while the caption lives on.
        window.clear();
        // The release lands where the button used to be. The caption must not reach for the button
        // that is gone, and the action must not run.
        f.mouse(wxEVT_LEFT_UP, point);
        EXPECT_EQ(clicks, 0) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Toggle buttons

TEST(CaptionRulesToggle, AClickFlipsThenRunsOnToggleBeforeOnClick)
{
    CaptionFrame f;
    std::vector<std::string> calls;
    const wxk::Icon pinned = squareIcon(16);
    const wxk::Icon autoHide = squareIcon(12);
    DockButton* pin = f.caption->addToggleButton(
        pinned, autoHide, [&calls](bool on) { calls.push_back(on ? "toggle on" : "toggle off"); }, L"Pin");
    pin->onClick = [&calls, pin] { calls.push_back(pin->toggled ? "click on" : "click off"); };
    f.caption->layoutButtons();

    f.mouse(wxEVT_LEFT_DOWN, centreOf(pin));
    f.mouse(wxEVT_LEFT_UP, centreOf(pin));
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle on", "click on"}));
    EXPECT_TRUE(pin->toggled);
    EXPECT_EQ(pin->currentImage().source(), autoHide.source());

    f.mouse(wxEVT_LEFT_DOWN, centreOf(pin));
    f.mouse(wxEVT_LEFT_UP, centreOf(pin));
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle on", "click on", "toggle off", "click off"}));
    EXPECT_FALSE(pin->toggled);
    EXPECT_EQ(pin->currentImage().source(), pinned.source());

    // A cancelled click leaves the state alone.
    f.mouse(wxEVT_LEFT_DOWN, centreOf(pin));
    f.mouse(wxEVT_MOTION, wxPoint(5, 5));
    f.mouse(wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_FALSE(pin->toggled);
    // Still the four calls of the two full clicks; the cancelled one ran neither action.
    EXPECT_EQ(calls.size(), 4u);
}

// Flipping belongs to the button and not to the action, so an empty toggle action is skipped while
// the flip and onClick still take place.
TEST(CaptionRulesToggle, AToggleButtonWithoutAToggleActionStillFlips)
{
    CaptionFrame f;
    int clicks = 0;
    DockButton* pin = f.caption->addToggleButton(squareIcon(16), squareIcon(12), {}, L"Pin");
    pin->onClick = [&clicks] { ++clicks; };
    f.caption->layoutButtons();
    f.mouse(wxEVT_LEFT_DOWN, centreOf(pin));
    f.mouse(wxEVT_LEFT_UP, centreOf(pin));
    EXPECT_TRUE(pin->toggled);
    EXPECT_EQ(clicks, 1);
}

TEST(CaptionRulesToggle, APlainButtonWithoutAnActionIsHarmless)
{
    CaptionFrame f;
    // An empty action is a valid argument. The click goes through its normal course, clears the
    // press and calls nothing.
    DockButton* plain = f.caption->addButton(squareIcon(16), {}, L"");
    f.caption->layoutButtons();
    f.mouse(wxEVT_LEFT_DOWN, centreOf(plain));
    f.mouse(wxEVT_LEFT_UP, centreOf(plain));
    EXPECT_FALSE(plain->toggled);
    EXPECT_FALSE(plain->pressed);
}

// ---------------------------------------------------------------------------------------------
// Presses and the owner

TEST(CaptionRulesOwner, PressesFocusSelectOrDragTheOwner)
{
    struct Case
    {
        const char* what;
        bool alt;
        bool onButton;
        bool selected;
        int focusRequests;
        int drags;
        bool buttonPressed;
    } cases[] = {
        {"press outside the buttons", false, false, false, 1, 1, false},
        {"press on a button", false, true, false, 1, 0, true},
        {"Alt-press outside the buttons", true, false, true, 0, 0, false},
        {"Alt-press on a button", true, true, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new owner for each row, because its counters and its selected state would otherwise
        // carry over.
        auto owner = makeDockNode<RecordingOwner>();
        CaptionFrame f(owner.get());
        DockButton* button = f.caption->addButton(squareIcon(16), [] {}, L"");
        f.caption->layoutButtons();
        const wxPoint point = c.onButton ? centreOf(button) : wxPoint(7, 4);
        f.mouse(wxEVT_LEFT_DOWN, point, c.alt);
        EXPECT_EQ(owner->isSelected(), c.selected) << c.what;
        EXPECT_EQ(owner->focusRequests, c.focusRequests) << c.what;
        // Ends the test on a mismatch, since the lines below read the first recorded drag.
        ASSERT_EQ(static_cast<int>(owner->dragButtons.size()), c.drags) << c.what;
        if (c.drags > 0) {
            EXPECT_EQ(owner->dragButtons[0], wxMOUSE_BTN_LEFT) << c.what;
            EXPECT_EQ(owner->dragPoints[0], f.caption->ClientToScreen(point)) << c.what;
        }
        EXPECT_EQ(button->pressed, c.buttonPressed) << c.what;
        EXPECT_EQ(f.caption->currentButton() != nullptr, c.buttonPressed) << c.what;
        // Ends the press, so that no row finishes with a button pressed or the mouse captured.
        f.mouse(wxEVT_LEFT_UP, point);
    }
}

// Without an owner there is nothing to select, focus or drag. Alt then makes no difference on a
// button, and a press on the free area must not take the capture.
TEST(CaptionRulesOwner, WithoutAnOwnerAnAltPressIsAPlainPressAndAPressOutsideDoesNothing)
{
    CaptionFrame f;
    int clicks = 0;
    DockButton* button = f.caption->addButton(squareIcon(16), [&clicks] { ++clicks; }, L"");
    f.caption->layoutButtons();
    f.mouse(wxEVT_LEFT_DOWN, centreOf(button), true);
    EXPECT_TRUE(button->pressed);
    f.mouse(wxEVT_LEFT_UP, centreOf(button), true);
    EXPECT_EQ(clicks, 1);

    f.mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5));
    EXPECT_EQ(f.caption->currentButton(), nullptr);
    EXPECT_FALSE(f.caption->HasCapture());
    f.mouse(wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------------------------------------
// Focus

TEST(CaptionRulesFocus, ActiveWhileTheFocusIsInTheParent)
{
    CaptionFrame f;
    auto* child = new wxPanel(f.parent, wxID_ANY, wxPoint(0, 40), wxSize(50, 50));
    auto* grandchild = new wxPanel(child, wxID_ANY, wxPoint(0, 0), wxSize(20, 20));
    auto* unrelatedChild = new wxPanel(f.unrelated, wxID_ANY, wxPoint(0, 0), wxSize(20, 20));
    // The expected values alternate, so a caption that missed one signal would fail on that very
    // row. Being active means that the focus is on the parent or at any depth below it, the
    // caption included; a window above the parent does not count, and neither does null.
    struct Case
    {
        const char* what;
        wxWindow* focused;
        bool active;
    } cases[] = {
        {"the parent", f.parent, true},
        {"an unrelated window", f.unrelated, false},
        {"a child of the parent", child, true},
        {"null", nullptr, false},
        {"a grandchild", grandchild, true},
        {"the frame above the parent", f.frame, false},
        {"the caption itself", f.caption, true},
        {"a child of an unrelated window", unrelatedChild, false},
        {"the parent again", f.parent, true},
    };
    wxk::App* app = wxk::App::instance();
    ASSERT_NE(app, nullptr);
    for (const Case& c : cases) {
        // The signal is sent by hand with the newly focused window as its second argument. Real
        // focus never moves, so the result does not depend on which window the system has made
        // active.
        app->focusChanged.emit(nullptr, c.focused);
        EXPECT_EQ(f.caption->isActive(), c.active) << c.what;
    }
}

// The focus signal changes the state, and the next paint carries it into the button tints, so each
// check needs a paint after the signal.
TEST(CaptionRulesFocus, PaintUsesTheColoursOfTheFocusState)
{
    CaptionFrame f;
    DockButton* button = f.caption->addButton(squareIcon(16), [] {}, L"");
    wxk::App* app = wxk::App::instance();
    app->focusChanged.emit(nullptr, f.parent);
    f.paint();
    EXPECT_EQ(button->tint, DockCaption::activeTextColour());
    app->focusChanged.emit(f.parent, f.unrelated);
    f.paint();
    EXPECT_EQ(button->tint, DockCaption::inactiveTextColour());
}

} // namespace
