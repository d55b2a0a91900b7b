/*
 * Drives a dock caption and its buttons with hand-made mouse, capture-loss and focus events, then
 * reads back rectangles, drawn text, button state and recorded calls. CaptionFrame supplies a
 * shown window with the caption in a sizer. Mouse tests first set a width, which also paints the
 * caption, then aim at the centre of a button's rectangle or at bare caption. Events are handled
 * before the send helpers return, so each check can follow its event directly. An owner, where one
 * is needed, only counts requests, so no real drag loop starts.
 */
#include "docked/docking_caption.h"
#include "docked/docking_dockedwindow.h"
#include "windows/docking_dockbutton.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

using namespace docking;
using kelm::gui::wx::Icon;

namespace {

// A docked window that records what the caption asks of it instead of doing it.
class RecordingOwner : public DockedWindow
{
public:
    void setFocus() override { ++focusRequests; }
    // Returns at once, so a press on bare caption can be followed by further events in the same
    // test. The last button and point are kept for checking, while the counter shows whether a
    // drag was asked for at all.
    void startDrag(int button, const wxPoint& screenPoint) override
    {
        ++drags;
        dragButton = button;
        dragPoint = screenPoint;
    }

    int focusRequests = 0;
    int drags = 0;
    int dragButton = 0;
    wxPoint dragPoint;
};

// A plain square picture carrying the name the dock's icon look-up would give it.
Icon namedIcon(const char* name, int side = 16)
{
    wxImage image(side, side);
    // One flat colour is enough, because the tests tell pictures apart by the name set below and
    // never by their pixels.
    image.SetRGB(wxRect(0, 0, side, side), 40, 40, 40);
    image.InitAlpha();
    Icon icon{wxBitmap(image)};
    icon.setName(name);
    return icon;
}

// Overrides the DPI for one scope. The setter returns the value it replaces, which the destructor
// puts back, so a test that ends early through ASSERT still restores it. Copying is deleted
// because a second destructor would restore the value again at the wrong time.
class ScopedDpi
{
public:
    explicit ScopedDpi(unsigned dpi) : m_before(kelm::gui::wx::setDpiOverride(dpi)) {}
    ~ScopedDpi() { kelm::gui::wx::setDpiOverride(m_before); }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    unsigned m_before;
};

// A shown frame: the caption's parent panel (at the top of it, in a sizer) beside another panel.
struct CaptionFrame
{
    // The caption is created after its sibling panel, but the sizer places it first. Its
    // proportion of 0 leaves it at its own height while the panel below takes the rest; several
    // tests rely on this to see a changed height laid out.
    explicit CaptionFrame(DockedWindow* owner = nullptr, const kelm::String& title = L"Properties")
        : frame(new wxFrame(nullptr, wxID_ANY, L"caption", wxPoint(200, 150), wxSize(500, 200)))
    {
        parent = new wxPanel(frame, wxID_ANY);
        inside = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 50));
        other = new wxPanel(frame, wxID_ANY);
        caption = new DockCaption(parent, title, owner);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(caption, 0, wxEXPAND);
        column->Add(inside, 1, wxEXPAND);
        parent->SetSizer(column);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(parent, 1, wxEXPAND);
        row->Add(other, 1, wxEXPAND);
        frame->SetSizer(row);
        frame->Show();
        frame->Layout();
        // Showing a window can take effect only once events are processed, so the loop runs until
        // the caption is really on screen.
        testsupport::runEventLoopUntil([this] { return caption->IsShownOnScreen(); });
    }
    // Destroying the frame also removes the children still in it. A test may therefore delete the
    // caption itself beforehand: a deleted child leaves its parent's list and is not deleted
    // twice.
    ~CaptionFrame() { frame->Destroy(); }

    // The caption at that width (its own height), drawn once as a paint draws it.
    void setWidth(int width)
    {
        // Sets the size directly, past the sizer, so a later layout of the parent may change it
        // again. Painting straight afterwards means that rectangles and title read next belong to
        // this width.
        caption->SetSize(wxSize(width, caption->GetMinSize().y));
        paint();
    }
    void paint()
    {
        const wxSize size = caption->GetClientSize();
        // A bitmap needs at least one pixel each way, so an empty client area still gets a valid
        // surface to draw on.
        wxBitmap picture(std::max(size.x, 1), std::max(size.y, 1), 24);
        wxMemoryDC dc(picture);
        caption->paintTo(dc);
    }

    wxFrame* frame;
    wxPanel* parent;
    wxPanel* inside;
    wxPanel* other;
    DockCaption* caption;
};

// Runs the window's handlers synchronously and leaves the real pointer alone. The point is in
// client coordinates, and only the Alt state is set, as no test needs another modifier.
void sendMouse(wxWindow* window, wxEventType type, const wxPoint& point, bool alt = false)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(point);
    event.m_altDown = alt;
    window->HandleWindowEvent(event);
}

// Delivers the notice only; it does not take the capture away. A caller imitating a real loss has
// to release the capture first.
void sendCaptureLost(wxWindow* window)
{
    wxMouseCaptureLostEvent event(window->GetId());
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}

// Uses the rectangle of the last layout, so call it after setWidth() or paint(). A button at (181,
// 2) sized 16 x 16 gives (189, 10).
wxPoint centre(const DockButton* button)
{
    return {button->rect.x + button->rect.width / 2, button->rect.y + button->rect.height / 2};
}

} // namespace

// One title is tried at three widths and then with an icon. The buttons are added first because
// they take their room from the right end of the text.
TEST(DockCaptionTitle, ShortenedWithAnEllipsisToTheRoomAndAbsentWithoutRoom)
{
    const kelm::String title = L"A rather long window title for a narrow caption";
    CaptionFrame f(nullptr, title);
    f.caption->addButton(namedIcon("dock_close.png"), [] {}, L"Close");
    f.caption->addButton(namedIcon("dock_pinned.png"), [] {}, L"Pin");

    f.setWidth(480);
    EXPECT_EQ(f.caption->drawnTitle(), title) << "room enough: the whole title";

    f.setWidth(150);
    const CaptionTextPlace place = f.caption->textPlace();
    // Two 16-pixel buttons and their gaps end the room at 149 - 2 × 18.
    EXPECT_EQ(place.x, 2);
    // The text may run from x = 2 up to 113, which leaves 111 pixels.
    EXPECT_EQ(place.room, 113 - 2);
    const kelm::String drawn = f.caption->drawnTitle();
    // At least one title character must stand before the ellipsis. Otherwise the prefix check
    // below would compare an empty string, which every title starts with.
    ASSERT_GT(drawn.length(), 1u);
    EXPECT_EQ(drawn.Last(), kelm::gui::wx::EllipsisChar);
    EXPECT_TRUE(title.StartsWith(drawn.Left(drawn.length() - 1)));
    EXPECT_LE(f.caption->GetTextExtent(drawn).x, place.room);

    f.setWidth(30);
    // At 30 wide the buttons end the room at 29 - 36 = -7, left of where the text starts. The room
    // may thus come out negative, and a caller must treat that like zero.
    EXPECT_LE(f.caption->textPlace().room, 0);
    EXPECT_TRUE(f.caption->drawnTitle().empty()) << "no room, no text";

    f.setWidth(150);
    f.caption->setIcon(namedIcon("tool.png"));
    f.paint();
    // The 16-pixel icon and 4 pixels after it move the start of the text to 20; the right end
    // stays at 113, so 93 pixels remain.
    EXPECT_EQ(f.caption->textPlace().x, 16 + 4) << "the icon comes first";
    EXPECT_LE(f.caption->GetTextExtent(f.caption->drawnTitle()).x, 113 - 20);
}

// The row runs leftwards from x = 199 in steps of 18, a 16-pixel button and a 2-pixel gap: 181,
// 163, 145. The caption's own buttons come before the window's buttons.
TEST(DockCaptionButtons, FirstAddedIsRightmostAndHiddenOnesLeaveAtTheNextRebuild)
{
    CaptionFrame f;
    DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [] {}, L"Close");
    DockButton* pin = f.caption->addToggleButton(namedIcon("dock_pinned.png"), namedIcon("dock_autohide.png"),
                                                 [](bool) {}, L"Pin / Auto Hide");
    const kelm::RCPtr<DockButton> extra(new DockButton(namedIcon("find.png"), [] {}));
    f.caption->setWindowButtons({extra});
    f.setWidth(200);
    ASSERT_EQ(f.caption->shownButtons(), (std::vector<DockButton*>{close, pin, extra.get()}));
    EXPECT_EQ(close->rect, wxRect(181, 2, 16, 16));
    EXPECT_EQ(pin->rect, wxRect(163, 2, 16, 16));
    EXPECT_EQ(extra->rect, wxRect(145, 2, 16, 16));

    // Hiding a button leaves the row as it was until updateButtons(). Rectangles are compared only
    // after a further paint.
    close->setVisible(false);
    EXPECT_EQ(f.caption->shownButtons().size(), 3u) << "the row changes only when rebuilt";
    f.caption->updateButtons();
    f.paint();
    ASSERT_EQ(f.caption->shownButtons(), (std::vector<DockButton*>{pin, extra.get()}));
    EXPECT_EQ(pin->rect, wxRect(181, 2, 16, 16)) << "the others move right";
    EXPECT_EQ(extra->rect, wxRect(163, 2, 16, 16));

    close->setVisible(true);
    extra->setVisible(false);
    f.caption->updateButtons();
    // A button shown again returns to its old place at the front of the row instead of being
    // appended.
    EXPECT_EQ(f.caption->shownButtons(), (std::vector<DockButton*>{close, pin}));

    const kelm::RCPtr<DockButton> replacement(new DockButton(namedIcon("add.png"), [] {}));
    // Setting window buttons replaces the earlier set, while the buttons added to the caption
    // itself stay.
    f.caption->setWindowButtons({replacement});
    EXPECT_EQ(f.caption->shownButtons(), (std::vector<DockButton*>{close, pin, replacement.get()}));
}

TEST(DockCaptionButtons, AtOneAndAHalfScaleTheCaptionIsTallerAndButtonsAreLarger)
{
    // Must come before the frame, so that the caption and its buttons are built and measured at
    // the scaled DPI. 144 is 1.5 times 96: 16-pixel buttons become 24 and the 2-pixel gap becomes
    // 3.
    const ScopedDpi dpi(144);
    CaptionFrame f;
    DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [] {}, L"Close");
    DockButton* pin = f.caption->addButton(namedIcon("dock_pinned.png"), [] {}, L"Pin");
    EXPECT_GE(f.caption->GetMinSize().y, 24);
    EXPECT_EQ(f.caption->GetMaxSize().y, f.caption->GetMinSize().y);
    EXPECT_EQ(f.caption->GetMinSize().x, -1) << "the width stays free";
    f.setWidth(200);
    EXPECT_EQ(close->rect.GetSize(), wxSize(24, 24));
    // One button and one gap, 24 + 3, lie between the button's left side and 199, so it starts at
    // 172. The next starts at 145 and its last pixel is 168, hence the 1 subtracted below to count
    // the 3 free pixels between them.
    EXPECT_EQ(close->rect.x, 199 - 27);
    EXPECT_EQ(close->rect.x - pin->rect.GetRight() - 1, 3) << "the gap between buttons";
}

// Minimum and maximum height are kept equal, so a sizer can stretch the caption only in width. A
// font change must refresh both and lay out the parent without the caller asking.
TEST(DockCaptionSize, FontSetsTheHeightAndLaysOutTheSizerAndTheTitleSetsTheMinimumWidth)
{
    CaptionFrame f(nullptr, L"Undo History");
    const int before = f.caption->GetMinSize().y;
    wxFont large = f.caption->GetFont();
    large.SetPointSize(large.GetPointSize() * 3);
    ASSERT_TRUE(f.caption->SetFont(large));
    const int after = f.caption->GetMinSize().y;
    EXPECT_GT(after, before);
    // The height comes from a fixed sample with tall and descending characters, plus 4, so it does
    // not depend on the title's letters.
    EXPECT_EQ(after, f.caption->GetTextExtent(L"!~AZgjy|").y + 4);
    EXPECT_EQ(f.caption->GetMaxSize().y, after);
    EXPECT_EQ(f.caption->GetSize().y, after) << "the containing sizer was laid out";
    EXPECT_FALSE(f.caption->SetFont(large)) << "the same font changes nothing";

    const int titleWidth = f.caption->GetTextExtent(L"Undo History").x;
    f.caption->fitWidthToTitle();
    EXPECT_EQ(f.caption->GetMinSize(), wxSize(titleWidth + 4, after));
    // 50 is more than the 4 pixels that fitting adds, so this minimum is already wide enough.
    // Fitting only ever widens it.
    f.caption->SetMinSize(wxSize(titleWidth + 50, after));
    f.caption->fitWidthToTitle();
    EXPECT_EQ(f.caption->GetMinSize().x, titleWidth + 50) << "a wider minimum stays";
}

// Each sequence runs on a fresh caption, so no press or hover can leak from one case into the
// next.
TEST(DockCaptionMouse, ActionsRunOnlyForAPressAndAReleaseOverTheSameButton)
{
    enum Kind { Press, Release, Move, Leave, CaptureLost };
    enum Where { On, Off };
    struct Step
    {
        Kind kind;
        Where where;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int clicks;
    } cases[] = {
        {"press and release on it", {{Press, On}, {Release, On}}, 1},
        {"release outside", {{Press, On}, {Release, Off}}, 0},
        {"moved out, released outside", {{Press, On}, {Move, Off}, {Release, Off}}, 0},
        {"moved out and back in", {{Press, On}, {Move, Off}, {Move, On}, {Release, On}}, 1},
        {"release without a press", {{Release, On}}, 0},
        {"hovered, then released without a press", {{Move, On}, {Release, On}}, 0},
        {"an earlier press released outside arms nothing",
         {{Press, On}, {Move, Off}, {Release, Off}, {Move, On}, {Release, On}}, 0},
        {"left the window", {{Press, On}, {Leave, On}, {Release, On}}, 0},
        {"lost the capture", {{Press, On}, {CaptureLost, On}, {Release, On}}, 0},
        {"a second click after the first", {{Press, On}, {Release, On}, {Press, On}, {Release, On}}, 2},
    };
    for (const Case& c : cases) {
        CaptionFrame f;
        int clicks = 0;
        DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [&clicks] { ++clicks; }, L"Close");
        f.setWidth(200);
        const wxPoint on = centre(close);
        // Same height as the button but far to its left: at width 200 the button starts at x =
        // 181, so this point is bare caption.
        const wxPoint off(40, on.y);
        for (const Step& step : c.steps) {
            const wxPoint point = step.where == On ? on : off;
            switch (step.kind) {
            case Press: sendMouse(f.caption, wxEVT_LEFT_DOWN, point); break;
            case Release: sendMouse(f.caption, wxEVT_LEFT_UP, point); break;
            case Move: sendMouse(f.caption, wxEVT_MOTION, point); break;
            // The point is still over the button, so the leave event by itself must cancel the
            // press, whatever position it carries.
            case Leave: sendMouse(f.caption, wxEVT_LEAVE_WINDOW, point); break;
            case CaptureLost:
                // A real notice arrives when the capture is already gone, so it is given up first.
                // The check is needed because releasing a capture that the window does not hold is
                // an error in wxWidgets.
                if (f.caption->HasCapture())
                    f.caption->ReleaseMouse();
                sendCaptureLost(f.caption);
                break;
            }
        }
        EXPECT_EQ(clicks, c.clicks) << c.what;
        // Holds even where the last release was over the button: a release clears the current
        // button, and hovering starts again with the next move.
        EXPECT_EQ(f.caption->currentButton(), nullptr) << c.what;
        EXPECT_FALSE(close->pressed) << c.what;
        EXPECT_FALSE(f.caption->HasCapture()) << c.what;
    }
}

// Hover, tooltip and capture follow the current button. Moving off drops all three although the
// mouse button is still down, so the press has to be remembered apart from the capture for a
// return to the button to count as a click.
TEST(DockCaptionMouse, PressOnAButtonCapturesAndMovingOffReleasesTheCaptureAndHover)
{
    CaptionFrame f;
    DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [] {}, L"Close");
    DockButton* pin = f.caption->addButton(namedIcon("dock_pinned.png"), [] {}, L"Pin / Auto Hide");
    f.setWidth(200);

    sendMouse(f.caption, wxEVT_MOTION, centre(pin));
    EXPECT_EQ(f.caption->currentButton(), pin);
    EXPECT_TRUE(pin->hovered);
    EXPECT_EQ(f.caption->GetToolTipText(), L"Pin / Auto Hide");
    sendMouse(f.caption, wxEVT_MOTION, centre(close));
    EXPECT_FALSE(pin->hovered) << "the hover moves with the pointer";
    EXPECT_TRUE(close->hovered);
    EXPECT_EQ(f.caption->GetToolTipText(), L"Close");

    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(close));
    EXPECT_TRUE(close->pressed);
    EXPECT_TRUE(f.caption->HasCapture());
    sendMouse(f.caption, wxEVT_MOTION, wxPoint(10, 5));
    EXPECT_EQ(f.caption->currentButton(), nullptr);
    EXPECT_FALSE(close->hovered);
    EXPECT_FALSE(f.caption->HasCapture());
    EXPECT_TRUE(f.caption->GetToolTipText().empty());
    sendMouse(f.caption, wxEVT_LEFT_UP, wxPoint(10, 5));
}

TEST(DockCaptionMouse, ToggleButtonFlipsItsImageAndTellsTheStateBeforeTheClick)
{
    CaptionFrame f;
    std::vector<std::string> calls;
    // Both callbacks write to the same list, so the comparison checks their order as well as their
    // number.
    DockButton* pin = f.caption->addToggleButton(
        namedIcon("dock_pinned.png"), namedIcon("dock_autohide.png"),
        [&calls](bool on) { calls.push_back(on ? "toggle on" : "toggle off"); }, L"Pin / Auto Hide");
    pin->onClick = [&calls] { calls.push_back("click"); };
    f.setWidth(200);
    EXPECT_EQ(pin->currentImage().name(), L"dock_pinned.png");

    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(pin));
    sendMouse(f.caption, wxEVT_LEFT_UP, centre(pin));
    EXPECT_TRUE(pin->toggled);
    EXPECT_EQ(pin->currentImage().name(), L"dock_autohide.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle on", "click"}));

    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(pin));
    // No move is sent in between, so the position of the release alone decides. The list compared
    // further down also shows that neither callback ran here.
    sendMouse(f.caption, wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_TRUE(pin->toggled) << "released outside: no flip";

    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(pin));
    sendMouse(f.caption, wxEVT_LEFT_UP, centre(pin));
    EXPECT_FALSE(pin->toggled);
    EXPECT_EQ(pin->currentImage().name(), L"dock_pinned.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle on", "click", "toggle off", "click"}));

    int changes = 0;
    pin->changed.connect([&changes] { ++changes; });
    // Toggling from code swaps the picture too and signals the change exactly once, without any
    // mouse event.
    pin->setToggled(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pin->currentImage().name(), L"dock_autohide.png");
    const DockButton plain(namedIcon("dock_close.png"), [] {});
    EXPECT_FALSE(plain.isToggleButton());
}

// The counters are never reset, so each expected value includes the earlier steps: the second
// focus request below is the first one made by a press outside the buttons.
TEST(DockCaptionMouse, PressesFocusTheOwnerAndDragOutsideButtonsButAltOnlySelects)
{
    auto owner = makeDockNode<RecordingOwner>();
    CaptionFrame f(owner.get());
    DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [] {}, L"Close");
    f.setWidth(200);

    sendMouse(f.caption, wxEVT_LEFT_DOWN, wxPoint(30, 6), true);
    EXPECT_TRUE(owner->isSelected());
    EXPECT_EQ(owner->focusRequests, 0);
    EXPECT_EQ(owner->drags, 0);
    // Alt is tested before the button is, so this press neither arms the button nor takes the
    // capture.
    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(close), true);
    EXPECT_FALSE(close->pressed) << "an Alt-press on a button only selects too";
    EXPECT_FALSE(f.caption->HasCapture());
    EXPECT_EQ(owner->focusRequests, 0);

    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(close));
    EXPECT_EQ(owner->focusRequests, 1);
    EXPECT_TRUE(close->pressed);
    EXPECT_EQ(owner->drags, 0) << "a press on a button starts no drag";
    sendMouse(f.caption, wxEVT_LEFT_UP, centre(close));

    sendMouse(f.caption, wxEVT_LEFT_DOWN, wxPoint(30, 6));
    EXPECT_EQ(owner->focusRequests, 2);
    EXPECT_EQ(owner->drags, 1);
    // The recorder starts at 0, so a 1 can only have been passed by the caption.
    EXPECT_EQ(owner->dragButton, 1);
    EXPECT_EQ(owner->dragPoint, f.caption->ClientToScreen(wxPoint(30, 6))) << "in screen coordinates";
    EXPECT_FALSE(f.caption->HasCapture());
}

TEST(DockCaptionMouse, CaptionWithoutOwnerStillRunsItsButtons)
{
    CaptionFrame f;
    int clicks = 0;
    DockButton* close = f.caption->addButton(namedIcon("dock_close.png"), [&clicks] { ++clicks; }, L"Close");
    f.setWidth(200);
    // With a null owner, a press on bare caption has nobody to focus or drag and must simply do
    // nothing.
    sendMouse(f.caption, wxEVT_LEFT_DOWN, wxPoint(30, 6));
    sendMouse(f.caption, wxEVT_LEFT_UP, wxPoint(30, 6));
    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(close), true);
    sendMouse(f.caption, wxEVT_LEFT_UP, centre(close));
    EXPECT_EQ(clicks, 1) << "without an owner Alt has nothing to select";
}

// Destroy() deletes a child window at once, so the caption disappears inside its own release
// handler while the button's callback is still running. The handler must not touch its members
// afterwards, and the button has to be kept alive until its callbacks return.
TEST(DockCaptionLifetime, AnActionThatDestroysTheCaptionIsSurvived)
{
    struct Case
    {
        const char* what;
        bool toggle;
    } cases[] = {{"plain button", false}, {"toggle button", true}};
    for (const Case& c : cases) {
        CaptionFrame f;
        int clicksAfter = 0;
        // This reference keeps the button usable after the caption has gone, for the checks at the
        // end of the loop.
        kelm::RCPtr<DockButton> held;
        DockCaption* caption = f.caption;
        if (c.toggle) {
            held = f.caption->addToggleButton(namedIcon("dock_pinned.png"), namedIcon("dock_autohide.png"),
                                              [caption](bool) { caption->Destroy(); }, L"Pin");
            held->onClick = [&clicksAfter] { ++clicksAfter; };
        } else {
            held = f.caption->addButton(namedIcon("dock_close.png"), [caption] { caption->Destroy(); }, L"Close");
        }
        f.setWidth(200);
        // Becomes null when the caption is destroyed. After the release, f.caption is dangling, so
        // only this pointer and the held button may be used.
        const kelm::GuardedPtr<DockCaption> watch(f.caption);
        const wxPoint on = centre(held.get());
        sendMouse(f.caption, wxEVT_LEFT_DOWN, on);
        sendMouse(f.caption, wxEVT_LEFT_UP, on);
        EXPECT_FALSE(watch) << c.what;
        EXPECT_EQ(wxWindow::GetCapture(), nullptr) << c.what;
        EXPECT_EQ(clicksAfter, c.toggle ? 1 : 0) << c.what << ": onClick runs after onToggle";
        held->setVisible(false); // the buttons outlive the caption without reaching it
    }
}

TEST(DockCaptionLifetime, DestroyedWhilePressingReleasesTheCaptureAndLeavesTheFocusSignal)
{
    CaptionFrame f;
    const kelm::RCPtr<DockButton> extra(new DockButton(namedIcon("find.png"), [] {}));
    f.caption->setWindowButtons({extra});
    f.setWidth(200);
    sendMouse(f.caption, wxEVT_LEFT_DOWN, centre(extra.get()));
    ASSERT_TRUE(f.caption->HasCapture());
    // Deleted with the button still pressed. The destructor has to give up the capture, because
    // wxWidgets would otherwise go on treating a dead window as its holder.
    delete f.caption;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    // A caption still connected to the application's signal would be called here after its
    // deletion. The line below tries the same through the button, which the test's own reference
    // keeps alive.
    kelm::gui::wx::App::instance()->focusChanged.emit(nullptr, f.inside);
    extra->setToggled(true);
}

TEST(DockCaptionLifetime, ReplacedWindowButtonsAreForgottenEvenWhilePressed)
{
    CaptionFrame f;
    int clicks = 0;
    // The test keeps no reference of its own, so replacing the set may free the button while it is
    // pressed. The caption must drop its current button together with the capture.
    f.caption->setWindowButtons({kelm::RCPtr<DockButton>(new DockButton(namedIcon("find.png"), [&clicks] { ++clicks; }))});
    f.setWidth(200);
    // Taken before the replacement, since the button may no longer exist afterwards. The later
    // release at the same point must find nothing to click.
    const wxPoint on = centre(f.caption->shownButtons().front());
    sendMouse(f.caption, wxEVT_LEFT_DOWN, on);
    f.caption->setWindowButtons({});
    EXPECT_EQ(f.caption->currentButton(), nullptr) << "the released button is not kept as current";
    EXPECT_FALSE(f.caption->HasCapture());
    sendMouse(f.caption, wxEVT_LEFT_UP, on);
    EXPECT_EQ(clicks, 0);
}

// The signal is emitted by hand, so no real focus is needed. Expected values alternate, so a
// caption that ignored one change would fail the next check. The parent itself counts as inside; a
// window above it does not.
TEST(DockCaptionFocus, ActiveWhileTheFocusIsInTheParentWindow)
{
    CaptionFrame f;
    struct Case
    {
        const char* what;
        wxWindow* gained;
        bool active;
    } cases[] = {
        {"a child of the parent", f.inside, true},
        {"elsewhere", f.other, false},
        {"the parent itself", f.parent, true},
        {"nowhere", nullptr, false},
        {"the caption", f.caption, true},
        {"the frame above the parent", f.frame, false},
    };
    for (const Case& c : cases) {
        kelm::gui::wx::App::instance()->focusChanged.emit(nullptr, c.gained);
        EXPECT_EQ(f.caption->isActive(), c.active) << c.what;
    }
}

TEST(DockCaptionFocus, ACaptionMadeWhileTheFocusIsInsideStartsActive)
{
    CaptionFrame f;
    f.frame->Raise();
    f.inside->SetFocus();
    // Unlike the test above, this one needs the real focus, because a new caption has to find its
    // state without any signal. Where the desktop grants no focus within two seconds, the test is
    // skipped instead of failing.
    if (!testsupport::runEventLoopUntil([&f] { return wxWindow::FindFocus() == f.inside; }, std::chrono::seconds(2)))
        GTEST_SKIP() << "the display gives no focus to the test frame";
    auto* second = new DockCaption(f.parent, L"Second", nullptr);
    EXPECT_TRUE(second->isActive());
    auto* elsewhere = new DockCaption(f.other, L"Elsewhere", nullptr);
    EXPECT_FALSE(elsewhere->isActive());
}

// Pressed or hovered alone gives four fifths of the tint and one fifth of the caption's fill: red
// 200 x 0.8 = 160, green 100 x 0.8 = 80, blue 100 x 0.2 = 20. With neither, the result is an
// invalid colour, meaning no background of its own.
TEST(DockButtonFill, PressedAndHoveredTakeTheFixedBlueOneOfThemTheTintTowardTheCaption)
{
    const wxColour fill(0, 0, 100);
    struct Case
    {
        bool pressed;
        bool hovered;
        wxColour want;
    } cases[] = {
        {true, true, wxColour(PressedButtonRed, PressedButtonGreen, PressedButtonBlue)},
        {true, false, wxColour(160, 80, 20)},
        {false, true, wxColour(160, 80, 20)},
        {false, false, wxColour()},
    };
    for (const Case& c : cases) {
        DockButton button(namedIcon("dock_close.png"), [] {});
        button.setTint(wxColour(200, 100, 0));
        button.pressed = c.pressed;
        button.hovered = c.hovered;
        const wxColour got = button.backgroundFor(fill);
        EXPECT_EQ(got.IsOk(), c.want.IsOk()) << c.pressed << c.hovered;
        // Only valid colours have components worth comparing; for the idle button the validity
        // check above is the whole test.
        if (c.want.IsOk()) {
            EXPECT_EQ(got.GetRGB(), c.want.GetRGB()) << c.pressed << c.hovered;
        }
    }
}
