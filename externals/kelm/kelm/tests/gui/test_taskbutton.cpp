// The task button: its size from measured texts, its note lines, its colour table and frame
// drawing (as small golden images), and the shown button's reaction to the mouse and focus.

#include "gui/buttons/kelm_gui_wx_taskbutton.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using kelm::String;
using testgui::Owned;
using testgui::sendMouse;
using testsupport::runEventLoopUntil;

namespace {

// --- Size and note lines. ---

TEST(TaskButtonSize, FromMeasuredTexts)
{
    struct Case
    {
        const char* what;
        TaskButtonMeasures measures;
        wxSize expected;
    };
    const Case cases[] = {
        // 10 + title + 42 wide; 10 + title + half a character high.
        {"title only", {{0, 0}, {80, 20}, false, {0, 0}, 15}, {10 + 80 + 42, 10 + 20 + 7}},
        {"icon", {{32, 32}, {80, 20}, false, {0, 0}, 15}, {10 + 32 + 5 + 80 + 42, 10 + 20 + 7}},
        // A note narrower than the title column adds only height: 5 + its height.
        {"narrow note", {{16, 16}, {80, 20}, true, {60, 45}, 12}, {10 + 16 + 5 + 80 + 42, 10 + 20 + 5 + 45 + 6}},
        // A wide note sets the column: note + 24.
        {"wide note", {{0, 0}, {80, 20}, true, {200, 15}, 12}, {10 + 200 + 24, 10 + 20 + 5 + 15 + 6}},
        // An icon with one zero side renders nothing.
        {"flat icon", {{16, 0}, {80, 20}, false, {0, 0}, 15}, {10 + 80 + 42, 10 + 20 + 7}},
        {"empty texts", {{0, 0}, {0, 0}, false, {0, 0}, 0}, {52, 10}},
        {"huge title", {{0, 0}, {50000, 20}, false, {0, 0}, 15}, {10 + 50000 + 42, 37}},
        // A detail line adds 5 + its height below the note, and widens the column as a note does.
        {"detail", {{0, 0}, {80, 20}, true, {60, 45}, 12, true, {70, 14}}, {10 + 80 + 42, 10 + 20 + 5 + 45 + 5 + 14 + 6}},
        {"wide detail", {{0, 0}, {80, 20}, false, {0, 0}, 15, true, {300, 14}}, {10 + 300 + 24, 10 + 20 + 5 + 14 + 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taskButtonSize(c.measures), c.expected) << c.what;
}

TEST(TaskButtonNote, SplitAtLineFeedsKeepingEmptyLines)
{
    struct Case
    {
        const wchar_t* note;
        std::vector<String> lines;
    };
    const Case cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a\n\nb", {L"a", L"", L"b"}},
        {L"a\n", {L"a", L""}},
        {L"\n", {L"", L""}},
        {L"one\ntwo", {L"one", L"two"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitNoteLines(c.note), c.lines) << String(c.note).toUtf8();
}

// --- Colours and frames. ---

class TaskButtonLookTest : public testgui::SystemColourTest
{
};

TEST_F(TaskButtonLookTest, LightColourTableByState)
{
    // Outer border, fill top and bottom, inner line top and bottom, as #RRGGBB.
    struct Case
    {
        bool hovered;
        bool focused;
        std::array<unsigned, 5> frame;   // all 0: no frame
    };
    const Case cases[] = {
        {true, true, {0x7DA2CE, 0xDDECFD, 0xC2DCFD, 0xEBF4FD, 0xDBEAFD}},
        {true, false, {0xB9D7FC, 0xFDFEFF, 0xF3F8FF, 0xFDFEFF, 0xF3F8FF}},
        {false, true, {0xDADADA, 0xF9F9F9, 0xF1F1F1, 0xFBFBFC, 0xF1F1F1}},
        {false, false, {0, 0, 0, 0, 0}},
    };
    const auto hex = [](const wxColour& c) {
        return (unsigned(c.Red()) << 16) | (unsigned(c.Green()) << 8) | unsigned(c.Blue());
    };
    for (const Case& c : cases) {
        const TaskButtonLook look = taskButtonLook(c.hovered, c.focused, false);
        EXPECT_FALSE(look.dark);
        EXPECT_EQ(look.background, *wxWHITE);
        EXPECT_FALSE(look.darkFill);
        const bool framed = c.frame[0] != 0;
        ASSERT_EQ(look.frame.has_value(), framed) << c.hovered << c.focused;
        if (!framed)
            continue;
        const std::array<unsigned, 5> got = {hex(look.frame->outer), hex(look.frame->fillTop),
                                             hex(look.frame->fillBottom), hex(look.frame->innerTop),
                                             hex(look.frame->innerBottom)};
        EXPECT_EQ(got, c.frame) << c.hovered << c.focused;
        EXPECT_EQ(look.frame->outer.Alpha(), 255);
    }
}

TEST_F(TaskButtonLookTest, DarkThemePlainRectanglesFromSystemColours)
{
    struct Case
    {
        bool hovered;
        bool focused;
        int fill;      // -1: none
        int outline;
    };
    const Case cases[] = {{true, true, 16, 13}, {true, false, 16, 16}, {false, true, 15, 13}, {false, false, -1, 0}};
    for (const Case& c : cases) {
        const TaskButtonLook look = taskButtonLook(c.hovered, c.focused, true);
        EXPECT_TRUE(look.dark);
        EXPECT_FALSE(look.frame);
        EXPECT_EQ(look.background, systemColour(12));
        ASSERT_EQ(look.darkFill.has_value(), c.fill >= 0);
        if (c.fill >= 0) {
            EXPECT_EQ(*look.darkFill, systemColour(c.fill));
            EXPECT_EQ(look.darkOutline, systemColour(c.outline));
        }
    }
}

wxImage frameImage(bool hovered, bool focused, bool dark, int width = 40, int height = 24)
{
    PixelCanvas canvas(width, height);
    drawTaskButtonFrame(canvas, taskButtonLook(hovered, focused, dark));
    return canvas.toImage();
}

// Our own anti-aliased drawing only, no text: rounding may differ by a step between AGG builds.
constexpr int FrameTolerance = 2;

TEST_F(TaskButtonLookTest, FramesMatchTheirFixtures)
{
    struct Case
    {
        const char* name;
        bool hovered;
        bool focused;
        bool dark;
    };
    const Case cases[] = {
        {"light-hovered-focused", true, true, false}, {"light-hovered", true, false, false},
        {"light-focused", false, true, false},        {"light-neither", false, false, false},
        {"dark-hovered", true, false, true},          {"dark-hovered-focused", true, true, true},
        {"dark-focused", false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testgui::compareWithFixture(frameImage(c.hovered, c.focused, c.dark), "taskbutton", c.name,
                                              FrameTolerance),
                  "")
            << c.name;
}

TEST_F(TaskButtonLookTest, FrameLinesSitWhereTheTableSays)
{
    const wxImage hovered = frameImage(true, false, false);
    const auto at = [](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // The outer line covers the outermost pixels along the edges, the inner line the next
    // ones, the fill starts inside; the corners are rounded off towards the white background.
    EXPECT_EQ(at(hovered, 20, 0), wxColour(0xB9, 0xD7, 0xFC));
    EXPECT_EQ(at(hovered, 0, 12), wxColour(0xB9, 0xD7, 0xFC));
    EXPECT_EQ(at(hovered, 39, 12), wxColour(0xB9, 0xD7, 0xFC));
    EXPECT_EQ(at(hovered, 20, 23), wxColour(0xB9, 0xD7, 0xFC));
    EXPECT_EQ(at(hovered, 20, 1), wxColour(0xFD, 0xFE, 0xFF));
    const wxColour corner = at(hovered, 0, 0);
    EXPECT_GT(corner.Red(), 0xB9);
    // The fill grows from top to bottom colour: darker red towards the bottom of the light
    // frame with focus.
    const wxImage both = frameImage(true, true, false);
    EXPECT_NEAR(at(both, 20, 2).Red(), 0xDD, 3);
    EXPECT_NEAR(at(both, 20, 21).Red(), 0xC2, 3);
    EXPECT_GT(at(both, 20, 5).Red(), at(both, 20, 18).Red());
    // Neither: all white.
    const wxImage plain = frameImage(false, false, false);
    for (int y = 0; y < plain.GetHeight(); ++y)
        for (int x = 0; x < plain.GetWidth(); ++x)
            ASSERT_EQ(at(plain, x, y), *wxWHITE) << x << ", " << y;
}

// Along the sides too: column 1 (and w - 2) is the inner line, column 2 (and w - 3) the fill,
// each following its own vertical gradient, and the fill is level along every row.
TEST_F(TaskButtonLookTest, SidesFollowTheirOwnVerticalGradients)
{
    constexpr int w = 40;
    constexpr int h = 30;
    const wxImage image = frameImage(true, true, false, w, h);
    const auto red = [&image](int x, int y) { return int(image.GetRed(x, y)); };
    const auto lerp = [](int from, int to, double t) { return from + (to - from) * t; };
    for (int y = 4; y <= h - 5; ++y) {
        const double inner = lerp(0xEB, 0xDB, (y + 0.5 - 1.5) / (h - 3.0));
        const double fill = lerp(0xDD, 0xC2, (y + 0.5 - 2.0) / (h - 4.0));
        EXPECT_NEAR(red(1, y), inner, 3) << y;
        EXPECT_NEAR(red(w - 2, y), inner, 3) << y;
        EXPECT_NEAR(red(2, y), fill, 3) << y;
        EXPECT_NEAR(red(w - 3, y), fill, 3) << y;
        for (int x = 3; x < w - 3; ++x)
            ASSERT_EQ(red(x, y), red(2, y)) << x << ", " << y;
    }
    EXPECT_NEAR(red(w / 2, 1), 0xEB, 3);
    EXPECT_NEAR(red(w / 2, h - 2), 0xDB, 3);
    EXPECT_NEAR(red(w / 2, 2), 0xDD, 3);
    EXPECT_NEAR(red(w / 2, h - 3), 0xC2, 3);
}

TEST_F(TaskButtonLookTest, TinyAndEmptyCanvasesDrawInsideOnly)
{
    for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(2, 2), wxSize(3, 3), wxSize(0, 30),
                               wxSize(30, 0), wxSize(-4, 5), wxSize(4, 1)})
        for (bool dark : {false, true})
            for (bool hovered : {false, true})
                for (bool focused : {false, true}) {
                    PixelCanvas canvas(size.x, size.y);
                    drawTaskButtonFrame(canvas, taskButtonLook(hovered, focused, dark));
                    EXPECT_EQ(canvas.toImage().IsOk(), !canvas.empty());
                }
}

// --- The button in a window. ---

// An icon whose source never renders.
class BrokenIconSource final : public IconSource
{
public:
    wxBitmap bitmap(int /*scale*/) override { return {}; }
    wxBitmap scaledInside(const wxSize& /*size*/) override { return {}; }
    bool equals(const IconSource& other) const override { return &other == this; }
};

class TaskButtonWindowTest : public testgui::SystemColourTest
{
protected:
    TaskButtonWindowTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Task buttons")) { frame->SetSizer(column); }

    TaskButton* add(const TaskButton::Info& info, wxWindowID id = wxID_ANY)
    {
        auto* const button = new TaskButton(frame.get(), id, info);
        column->Add(button, 0, wxALL, 4);
        return button;
    }

    void show()
    {
        other = new wxPanel(frame.get(), wxID_ANY, wxDefaultPosition, wxSize(20, 20), wxWANTS_CHARS);
        column->Add(other);
        frame->Fit();
        // Tests share one display: a pointer resting over the buttons (other tests warp it, or
        // leave windows at the origin) would send real enter events. The frame keeps clear of it.
        const wxPoint pointer = wxGetMousePosition();
        const wxRect away(wxPoint(700, 500), frame->GetSize());
        frame->Move(wxRect(away).Inflate(40).Contains(pointer) ? wxPoint(100, 700) : away.GetPosition());
        frame->Show();
        ASSERT_TRUE(runEventLoopUntil([this] { return frame->IsShownOnScreen(); }));
    }

    // Without a window manager GTK sends no focus events: the focus moves and its events are
    // sent here.
    static void focus(wxWindow* window, wxWindow* previous)
    {
        window->SetFocus();
        ASSERT_TRUE(runEventLoopUntil([window] { return wxWindow::FindFocus() == window; }));
        wxFocusEvent lost(wxEVT_KILL_FOCUS, previous->GetId());
        lost.SetEventObject(previous);
        previous->HandleWindowEvent(lost);
        wxFocusEvent gained(wxEVT_SET_FOCUS, window->GetId());
        gained.SetEventObject(window);
        window->HandleWindowEvent(gained);
    }

    // The picture the canvas paints, after a real paint through the toolkit.
    static wxColour topMiddle(TaskButton* button)
    {
        button->Refresh();
        button->Update();
        EXPECT_TRUE(runEventLoopUntil([button] { return !button->canvas().baseLayer().dirty; }));
        const wxImage image = button->canvas().baseLayer().bitmap.bitmap().ConvertToImage();
        const int x = button->GetClientSize().x / 2;
        return {image.GetRed(x, 0), image.GetGreen(x, 0), image.GetBlue(x, 0)};
    }

    Owned<wxFrame> frame;
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxPanel* other = nullptr;
};

TEST_F(TaskButtonWindowTest, SizeFromItsTextsIsMinimumAndCurrent)
{
    const TaskButton::Info plain{{}, L"Save the setup", {}, L"and its detail"};
    const TaskButton::Info noted{testgui::solidIcon(*wxRED, 24), L"Save the setup", L"a\n\nb", {}};
    TaskButton* const a = add(plain);
    TaskButton* const b = add(noted);
    const TaskButton::TextStyles styles(frame.get());
    wxScreenDC dc;
    dc.SetFont(styles.titleFont);
    const wxSize title = dc.GetTextExtent(L"Save the setup");
    const int titleCharHeight = dc.GetCharHeight();
    dc.SetFont(styles.detailFont);
    const wxSize detail = dc.GetTextExtent(L"and its detail");
    // The detail line counts, or it was cut by the button's edge.
    EXPECT_EQ(a->GetMinSize(), wxSize(10 + std::max(title.x + 42, detail.x + 24),
                                      10 + title.y + 5 + detail.y + titleCharHeight / 2));
    dc.SetFont(styles.titleFont);
    EXPECT_EQ(a->GetSize(), a->GetMinSize());
    EXPECT_TRUE(a->noteLines().empty());

    ASSERT_EQ(b->noteLines(), (std::vector<String>{L"a", L"", L"b"}));
    dc.SetFont(styles.noteFont);
    wxCoord nw = 0;
    wxCoord nh = 0;
    wxCoord line = 0;
    dc.GetMultiLineTextExtent(L"a\n\nb", &nw, &nh, &line);
    EXPECT_EQ(b->noteLineHeight(), line);
    EXPECT_EQ(nh, 3 * line);
    EXPECT_EQ(b->GetMinSize(),
              wxSize(10 + 24 + 5 + title.x + 42, 10 + title.y + 5 + nh + dc.GetCharHeight() / 2));
    EXPECT_EQ(b->GetSize(), b->GetMinSize());
}

TEST_F(TaskButtonWindowTest, TextStylesFollowTheTheme)
{
    struct Case
    {
        int theme;
        wxColour title;
        wxColour note;
        wxColour detail;
    };
    const Case cases[] = {
        {0, wxColour(0x00, 0x33, 0x99), wxColour(0x00, 0x33, 0x99), *wxBLACK},
        {1, wxColour(0x7A, 0xC0, 0xFF), systemColour(8), systemColour(8)},
    };
    for (const Case& c : cases) {
        const testgui::ScopedTheme theme(c.theme);
        const TaskButton::TextStyles styles(frame.get());
        EXPECT_EQ(styles.titleColour, c.title);
        EXPECT_EQ(styles.noteColour, c.note);
        EXPECT_EQ(styles.detailColour, c.detail);
        EXPECT_EQ(styles.titleFont.GetPointSize(), 12);
        EXPECT_EQ(styles.noteFont.GetPointSize(), 9);
        EXPECT_EQ(styles.detailFont.GetPointSize(), 9);
    }
}

TEST_F(TaskButtonWindowTest, EnterLeaveAndFocusSwitchTheFrame)
{
    TaskButton* const button = add({{}, L"Open", L"A note", {}});
    show();
    const wxColour none = *wxWHITE;
    const wxColour hoveredFrame(0xB9, 0xD7, 0xFC);
    const wxColour bothFrame(0x7D, 0xA2, 0xCE);
    const wxColour focusFrame(0xDA, 0xDA, 0xDA);
    EXPECT_EQ(topMiddle(button), none);

    sendMouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(button->hovered);
    EXPECT_TRUE(button->canvas().baseLayer().dirty);
    EXPECT_EQ(topMiddle(button), hoveredFrame);
    sendMouse(button, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(button->hovered);
    EXPECT_EQ(topMiddle(button), none);

    focus(button, other);
    EXPECT_EQ(topMiddle(button), focusFrame);
    sendMouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(topMiddle(button), bothFrame);
    sendMouse(button, wxEVT_LEAVE_WINDOW);
    focus(other, button);
    EXPECT_EQ(topMiddle(button), none);
}

// Icon, title, note lines and detail where the padding puts them: the icon at the left
// margin centred on the title, the texts in a column right of it, the note's empty middle
// line left blank, the detail one gap below the note. Painted over a size taller than the
// button so that the detail, which the size leaves out, shows.
TEST_F(TaskButtonWindowTest, ContentSitsInThePaddedColumn)
{
    const wxColour red(220, 0, 0);
    TaskButton* const button = add({testgui::solidIcon(red, 24), L"HHH", L"a\n\nb", L"HHH"});
    const wxSize size(300, 220);
    wxBitmap bitmap(size.x, size.y, 24);
    button->paint(bitmap, size);
    const wxImage image = bitmap.ConvertToImage();
    const auto at = [&image](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };

    const int p = standardPadding();
    wxScreenDC dc;
    dc.SetFont(button->textStyles().titleFont);
    const int th = dc.GetTextExtent(L"HHH").y;
    const int iconTop = static_cast<int>(th * 0.5 + p - 24 * 0.5);
    ASSERT_GE(iconTop, 1);
    EXPECT_EQ(at(p, iconTop), red);
    EXPECT_EQ(at(p + 23, iconTop + 23), red);
    EXPECT_EQ(at(p - 1, iconTop), *wxWHITE);
    EXPECT_EQ(at(p, iconTop - 1), *wxWHITE);
    EXPECT_EQ(at(p + 24, iconTop), *wxWHITE);
    EXPECT_EQ(at(p, iconTop + 24), *wxWHITE);

    // Rows of ink right of the icon: 'n' note colour or title colour (both blue), 'k' black.
    const int x = p + 24 + p;
    const auto rowInk = [&](int y, char kind) {
        for (int column = p + 24; column < size.x; ++column) {
            const wxColour c = at(column, y);
            if (c == *wxWHITE)
                continue;
            EXPECT_GE(column, x) << "ink left of the text column at row " << y;
            const bool black = c.Blue() < 80 && c.Red() < 80;
            const bool blue = c.Blue() > c.Red() + 40;
            if ((kind == 'k' && black) || (kind == 'b' && blue))
                return true;
        }
        return false;
    };
    const auto bandHasInk = [&](int from, int to, char kind) {
        bool ink = false;
        for (int y = from; y < to; ++y)
            ink = rowInk(y, kind) || ink;
        return ink;
    };
    const int line = button->noteLineHeight();
    ASSERT_GT(line, 2);
    const int noteTop = p + p + th;
    EXPECT_FALSE(bandHasInk(0, p, 'b'));
    EXPECT_TRUE(bandHasInk(p, p + th, 'b'));
    EXPECT_FALSE(bandHasInk(p + th, noteTop, 'b'));
    EXPECT_TRUE(bandHasInk(noteTop, noteTop + line, 'b'));
    EXPECT_FALSE(bandHasInk(noteTop + line + 1, noteTop + 2 * line - 1, 'b'));
    EXPECT_TRUE(bandHasInk(noteTop + 2 * line, noteTop + 3 * line, 'b'));
    const int detailTop = noteTop + 3 * line + p;
    EXPECT_FALSE(bandHasInk(0, detailTop, 'k'));
    EXPECT_TRUE(bandHasInk(detailTop, detailTop + line, 'k'));
    EXPECT_FALSE(bandHasInk(detailTop + line + 1, size.y, 'k'));
}

// The canvas paints every pixel: erasing is consumed, not passed on to the default erase;
// enter and leave go on to the base button after switching the frame.
TEST_F(TaskButtonWindowTest, EraseIsConsumedAndMouseEventsPassOn)
{
    TaskButton* const button = add({{}, L"Open", {}, {}});
    show();
    wxEraseEvent erase(button->GetId(), nullptr);
    erase.SetEventObject(button);
    EXPECT_TRUE(button->ProcessWindowEvent(erase));
    EXPECT_FALSE(erase.GetSkipped());
    for (wxEventType type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOTION}) {
        wxMouseEvent mouse(type);
        mouse.SetEventObject(button);
        button->ProcessWindowEvent(mouse);
        EXPECT_TRUE(mouse.GetSkipped()) << type;
    }
}

TEST_F(TaskButtonWindowTest, ClicksStillReachTheParentAsButtonCommands)
{
    TaskButton* const button = add({{}, L"Go", {}, {}}, 4321);
    show();
    std::vector<int> seen;
    frame->Bind(wxEVT_BUTTON, [&seen](wxCommandEvent& event) { seen.push_back(event.GetId()); });
    sendMouse(button, wxEVT_LEFT_DOWN);
    sendMouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(seen, std::vector<int>{4321});
}

TEST_F(TaskButtonWindowTest, EmptyHugeAndBrokenContentDrawsWithinTheBitmap)
{
    const Icon broken(std::make_shared<BrokenIconSource>());
    TaskButton* const empty = add({});
    TaskButton* const brokenIcon = add({broken, L"Title", {}, {}});
    TaskButton* const huge = add({{}, String(3000, L'W'), String(2000, L'n') + L"\n\n\n", String(2000, L'd')});
    EXPECT_EQ(brokenIcon->GetMinSize().x, add({{}, L"Title", {}, {}})->GetMinSize().x);
    EXPECT_GT(huge->GetMinSize().x, 3000);
    show();
    for (TaskButton* button : {empty, brokenIcon, huge}) {
        for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(3, 2), wxSize(60, 30)}) {
            button->SetSize(size);
            button->Update();
            wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
            button->paint(bitmap, size);
            sendMouse(button, wxEVT_ENTER_WINDOW);
            button->paint(bitmap, size);
            sendMouse(button, wxEVT_LEAVE_WINDOW);
        }
    }
    // A bitmap smaller than the size asked for is drawn only as far as it goes.
    wxBitmap small(4, 4, 24);
    huge->paint(small, wxSize(400, 40));
    huge->paint(small, wxSize(1000000, 1000000));
    huge->paint(small, wxSize(-5, 3));
    wxBitmap invalid;
    huge->paint(invalid, wxSize(10, 10));
}

// --- Screenshots for people. ---

void shootTaskButtons(int theme)
{
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Task buttons"));
    frame->SetBackgroundColour(systemColour(theme != 0 ? 12 : 5));
    auto* const column = new wxBoxSizer(wxVERTICAL);
    const Icon icon = testgui::solidIcon(wxColour(40, 120, 200), 24);
    auto* const normal = new TaskButton(frame.get(), wxID_ANY, {icon, L"Neither", L"Not hovered\nnot focused", {}});
    auto* const hovered = new TaskButton(frame.get(), wxID_ANY, {icon, L"Hovered", L"The mouse is over it", {}});
    auto* const focused = new TaskButton(frame.get(), wxID_ANY, {icon, L"Focused", L"Tabbed to", L"Detail line"});
    auto* const both = new TaskButton(frame.get(), wxID_ANY, {{}, L"Hovered and focused", L"a\n\nb", {}});
    for (wxWindow* w : std::initializer_list<wxWindow*>{normal, hovered, focused, both})
        column->Add(w, 0, wxALL, 4);
    frame->SetSizerAndFit(column);
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([&frame] { return frame->IsShownOnScreen(); }));
    focused->SetFocus();
    runEventLoopUntil([focused] { return wxWindow::FindFocus() == focused; });
    // Only one window has the focus: the last button shows the hovered-and-focused frame in a
    // second shot.
    sendMouse(hovered, wxEVT_ENTER_WINDOW);
    focused->Refresh();
    const std::string name = std::string("taskbuttons_") + (theme != 0 ? "dark" : "light");
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), name).empty());
    both->SetFocus();
    runEventLoopUntil([both] { return wxWindow::FindFocus() == both; });
    sendMouse(hovered, wxEVT_LEAVE_WINDOW);
    sendMouse(both, wxEVT_ENTER_WINDOW);
    focused->Refresh();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), name + "_both").empty());
}

TEST(TaskButtonScreenshots, LightTheme)
{
    shootTaskButtons(0);
}

TEST(TaskButtonScreenshots, DarkTheme)
{
    shootTaskButtons(1);
}

} // namespace
