/*
 * Checks notification pop-ups from the pure arithmetic of stacking and fading up to real windows.
 * Most tests share a fixture that binds the process-wide controller to its own main frame and
 * replaces the panels' clock with a plain number. Time is moved by setting that number and calling
 * the panel's timer handler directly, so the opacities are exact. Destruction of a pop-up's frame
 * is deferred, so tests hold weak references and run the event loop until those turn null. The
 * later tests build controllers of their own to cover a late main window, pop-ups that outlive
 * their controller, and screenshots.
 */
#include "gui/popups/kelm_gui_wx_notification.h"

#include "base/kelm_exception.h"
#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/time.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using kelm::gui::wx::dpiScale;
using kelm::gui::wx::fadeAlpha;
using kelm::gui::wx::Notification;
using kelm::gui::wx::NotificationController;
using kelm::gui::wx::NotificationPanel;
using kelm::gui::wx::NotificationPopupFrame;
using kelm::gui::wx::stackPopups;
using testgui::Owned;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

TEST(NotificationLayout, StacksUpwardsFromTheAnchorOldestLowest)
{
    // The first corner is 999 - 10 - 300 = 689 across and 799 - 10 - 80 = 709 down. Each later
    // pop-up starts from the top of the one below: 709 - 10 - 100 = 599, then 599 - 10 - 60 = 529.
    // The narrower third one stays right-aligned, at 999 - 10 - 250 = 739.
    const std::vector<wxPoint> corners =
        stackPopups(wxPoint(999, 799), {wxSize(300, 80), wxSize(300, 100), wxSize(250, 60)}, 10, 10);
    EXPECT_EQ(corners, (std::vector<wxPoint>{{689, 709}, {689, 599}, {739, 529}}));
    // Different values tell the last two arguments apart: 99 - 20 - 50 = 29 and 99 - 20 - 20 = 59
    // use only the 20, the distance from the anchor. The 5, the gap between neighbours, plays no
    // part with a single pop-up.
    EXPECT_EQ(stackPopups(wxPoint(99, 99), {wxSize(50, 20)}, 20, 5), (std::vector<wxPoint>{{29, 59}}));
    EXPECT_TRUE(stackPopups(wxPoint(0, 0), {}, 10, 10).empty());
}

TEST(NotificationLayout, FadeIsLinearToTheTargetThenHolds)
{
    // Alpha is rounded down: 30 ms of 300 towards 248 gives 24.8, so 24. Fading out scales the
    // time that remains, so at 299 ms the result is 248 * 1 / 300, which is 0; subtracting the
    // rounded fade-in value would give 1.
    struct Case
    {
        long elapsed;
        bool fadeIn;
        int alpha;
    } cases[] = {
        {0, true, 0},    {30, true, 24},   {150, true, 124}, {299, true, 247}, {300, true, 248}, {5000, true, 248},
        {0, false, 248}, {150, false, 124}, {299, false, 0}, {300, false, 0},  {301, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fadeAlpha(c.elapsed, 300, 248, c.fadeIn), c.alpha) << c.elapsed << (c.fadeIn ? " in" : " out");
    // A fade of zero length is at its target at once, and the length must not be used as a
    // divisor.
    EXPECT_EQ(fadeAlpha(0, 0, 248, true), 248);
}

// The kinds' images, as the application packs them: one colour each.
class KindImages
{
public:
    // Whether the collection was empty has to be read before the first add. The member initializer
    // runs ahead of the constructor body, which guarantees that.
    KindImages() : m_wasEmpty(collection().empty())
    {
        add("error.png", *wxRED);
        add("warning.png", wxColour(255, 160, 0));
        add("info.png", wxColour(0, 120, 215));
    }
    ~KindImages()
    {
        // Clears only a collection that this object filled from nothing. If entries were there
        // before, they are kept, and the three images added here stay with them.
        if (m_wasEmpty)
            collection().clear();
    }
    KindImages(const KindImages&) = delete;
    KindImages& operator=(const KindImages&) = delete;

private:
    static kelm::gui::wx::ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
    static void add(const std::string& name, const wxColour& colour)
    {
        // The collection keeps views: the bytes stay for the run.
        static std::map<std::string, std::vector<std::uint8_t>> storage;
        // References into a std::map stay valid when other keys are inserted, and each vector is
        // filled only once, so the views handed out earlier keep pointing at the same bytes.
        std::vector<std::uint8_t>& bytes = storage[name];
        // The encoding to PNG is done once per name in a run; later KindImages objects register
        // the stored bytes again.
        if (bytes.empty()) {
            // SaveFile needs a registered PNG handler. wxImage takes ownership of the handler
            // passed to AddHandler, so it is not deleted here, and the lookup avoids registering a
            // second one.
            if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
                wxImage::AddHandler(new wxPNGHandler);
            wxImage image(16, 16);
            image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
            wxMemoryOutputStream out;
            image.SaveFile(out, wxBITMAP_TYPE_PNG);
            bytes.resize(out.GetSize());
            out.CopyTo(bytes.data(), bytes.size());
        }
        collection().add(kelm::gui::wx::ImageResourceRecord{"png", name, 100, bytes});
    }

    bool m_wasEmpty;
};

// The process's controller over a main window of the test; the panels' stopwatches read now.
class NotificationTest : public ::testing::Test
{
protected:
    NotificationTest()
    {
        // The clock reads the fixture's own member through the captured pointer, so it must be
        // replaced before the fixture goes; the destructor does that.
        NotificationPanel::setClock([this] { return now; });
        m_main->Show();
        runPendingEvents();
        // The controller is shared by the whole process and refuses a second main window while the
        // first lives. Each test therefore depends on the frame of the previous one being gone by
        // now.
        controller().setMainWindow(m_main.get());
    }
    ~NotificationTest() override
    {
        // Removing changes the controller's list, so the loop walks a copy. This body runs before
        // the members are destroyed, so the main window still exists unless the test itself
        // destroyed it.
        const std::vector<std::shared_ptr<Notification>> left = controller().notifications();
        for (const std::shared_ptr<Notification>& notification : left)
            controller().remove(notification);
        NotificationPanel::setClock({});
    }

    static NotificationController& controller() { return NotificationController::instance(); }

    // The last pixel inside the client area in screen coordinates, hence the - 1: a client area
    // 900 wide ends at 899.
    wxPoint anchor() const
    {
        const wxSize client = m_main->GetClientSize();
        return m_main->ClientToScreen(wxPoint(client.x - 1, client.y - 1));
    }
    // Gives an empty rectangle for a notification without a panel, so a missing pop-up shows up as
    // a failed comparison and not as a null dereference.
    static wxRect popupRect(const std::shared_ptr<Notification>& notification)
    {
        const NotificationPanel* const panel = notification->panel.get();
        return panel != nullptr ? panel->popupFrame()->GetRect() : wxRect();
    }
    // One tick of the panel's timer at the given time.
    void tickAt(NotificationPanel* panel, std::int64_t ms)
    {
        // The time has to be set first, because the handler reads the clock while it runs.
        now = ms;
        panel->onTimer();
    }

    KindImages m_images;
    std::int64_t now = 0;
    // Declared last and so destroyed first, while the images and the clock value still exist.
    Owned<wxFrame> m_main{new wxFrame(nullptr, wxID_ANY, L"main", wxPoint(80, 60), wxSize(900, 650))};
};

TEST_F(NotificationTest, ThreeStackAtTheBottomRightAndFollowTheMainWindow)
{
    const auto first = Notification::error(L"First: the update check failed.");
    const auto second = Notification::warning(L"Second, with <b>bold</b> text<br/>on two lines.");
    const auto third = Notification::info(L"Third");
    const int gap = dpiScale(m_main.get(), 10);

    // Walks the stack from the lowest pop-up up. Every right edge must lie one gap left of the
    // anchor, and each bottom edge one gap above the top of the pop-up below, the same sums as in
    // stackPopups but with the DPI-scaled gap.
    const auto checkStack = [&](const std::vector<std::shared_ptr<Notification>>& stack) {
        int bottom = anchor().y - gap;
        for (const auto& notification : stack) {
            const wxRect r = popupRect(notification);
            EXPECT_EQ(r.x + r.width, anchor().x - gap) << notification->text;
            EXPECT_EQ(r.y + r.height, bottom) << notification->text;
            bottom = r.y - gap;
        }
    };
    checkStack({first, second, third});
    for (const auto& n : {first, second, third}) {
        EXPECT_TRUE(n->isShown());
        EXPECT_EQ(n->panel->targetAlpha(), 248);
    }

    const wxPoint before = anchor();
    m_main->Move(m_main->GetPosition() + wxPoint(40, 30));
    // The window system may carry out a move later, so the test waits until the client corner
    // really changes. It then sends a move event itself, so the check does not depend on when the
    // platform delivers its own.
    EXPECT_TRUE(runEventLoopUntil([&] { return anchor() != before; }));
    wxMoveEvent moved(m_main->GetPosition(), m_main->GetId());
    moved.SetEventObject(m_main.get());
    m_main->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(anchor(), before + wxPoint(40, 30));
    checkStack({first, second, third});

    // The middle one goes; the upper one moves down at the next re-layout.
    controller().remove(second);
    // Removal detaches the panel from the notification at once, even though the pop-up's window
    // may take longer to go.
    EXPECT_EQ(second->panel.get(), nullptr);
    controller().relayout();
    checkStack({first, third});
}

// A tool bar takes its room from the client area: the pop-ups keep to the corner of what is
// left, the last pixel a child filling the client area covers.
TEST_F(NotificationTest, AnchorIsTheClientCornerBelowAToolBar)
{
    wxToolBar* const bar = m_main->CreateToolBar();
    bar->AddTool(wxID_ANY, L"tool", wxBitmap(wxImage(16, 16)));
    bar->Realize();
    auto* const filling = new wxPanel(m_main.get());
    // A frame stretches its only ordinary child over the client area when it handles a size event.
    // The assertions below make sure this happened and that the bar really takes room, as
    // otherwise the corner would prove nothing.
    m_main->SendSizeEvent();
    runPendingEvents();
    ASSERT_GT(bar->GetSize().GetHeight(), 0);
    ASSERT_EQ(filling->GetSize(), m_main->GetClientSize());
    const wxPoint corner = filling->ClientToScreen(wxPoint(filling->GetSize().x - 1, filling->GetSize().y - 1));
    const auto shown = Notification::info(L"below a tool bar");
    controller().relayout();
    const int gap = dpiScale(m_main.get(), 10);
    // GetBottomRight is the last pixel inside the rectangle, one less than position plus size,
    // hence the extra (1, 1). With an anchor at 999, a gap of 10 and a width of 300, the left edge
    // is 689 and the last pixel 988, which is 999 - 10 - 1.
    EXPECT_EQ(popupRect(shown).GetBottomRight(), corner - wxPoint(gap, gap) - wxPoint(1, 1));
}

TEST_F(NotificationTest, BurstOfSizeEventsPostsOneRelayout)
{
    const auto shown = Notification::info(L"sized");
    // The counter is compared with its value from before the burst, since the controller is shared
    // and earlier tests may have raised it.
    const int runs = controller().deferredRuns();
    for (int i = 0; i < 5; ++i) {
        wxSizeEvent size(m_main->GetSize(), m_main->GetId());
        size.SetEventObject(m_main.get());
        m_main->GetEventHandler()->ProcessEvent(size);
    }
    EXPECT_TRUE(controller().updatePending());
    // Moves the pop-up out of place on purpose. Finding it back in the corner shows that the
    // deferred run did a layout and did not merely raise the counter.
    shown->panel->popupFrame()->Move(0, 0);
    runPendingEvents();
    EXPECT_EQ(controller().deferredRuns(), runs + 1);
    EXPECT_FALSE(controller().updatePending());
    EXPECT_EQ(popupRect(shown).GetBottomRight(), anchor() - wxPoint(1, 1) * dpiScale(m_main.get(), 10) - wxPoint(1, 1));
}

TEST_F(NotificationTest, SecondMainWindowThrowsWhileTheFirstLives)
{
    Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"other"));
    try {
        controller().setMainWindow(other.get());
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), L"NotificationController: main window already set");
    }
    // The refused call must leave the first window in place.
    EXPECT_EQ(controller().mainWindow(), m_main.get());
}

TEST_F(NotificationTest, FadesInAndOutAfterItsLifetimeAndStaysFindable)
{
    EXPECT_EQ(controller().find("TrackDbModel/error"), nullptr);
    const auto notification = std::make_shared<Notification>();
    notification->kind = Notification::Error;
    notification->id = "TrackDbModel/error";
    notification->text = L"The track database could not be read.";
    controller().add(notification);
    notification->setLifetime(5000);
    NotificationPanel* const panel = notification->panel.get();
    ASSERT_NE(panel, nullptr);
    // The weak reference turns null when the frame is destroyed; a plain pointer would dangle and
    // could not be tested.
    const wxWeakRef<NotificationPopupFrame> frame(panel->popupFrame());

    EXPECT_EQ(panel->currentAlpha(), 0);
    EXPECT_TRUE(panel->fadingIn());
    tickAt(panel, 0);
    EXPECT_EQ(panel->currentAlpha(), 0);
    tickAt(panel, 150);
    EXPECT_EQ(panel->currentAlpha(), 124);
    tickAt(panel, 300);
    EXPECT_EQ(panel->currentAlpha(), 248);
    EXPECT_FALSE(panel->fading());
    // With a lifetime set, the timer has to go on after the fade-in, because its ticks are what
    // notice that the time is up.
    EXPECT_TRUE(panel->timerRunning());
    // The lifetime counts from the end of the fade-in.
    tickAt(panel, 5300);
    // The fade-in ended at 300, so 5300 is exactly 5000 ms later and does not yet start the
    // fade-out. The next tick does, and 5330 becomes its zero point: 150 ms later, at 5480, alpha
    // is 124, and 300 ms later, at 5630, it is 0.
    EXPECT_FALSE(panel->fading());
    tickAt(panel, 5330);
    EXPECT_TRUE(panel->fading());
    EXPECT_FALSE(panel->fadingIn());
    tickAt(panel, 5480);
    EXPECT_EQ(panel->currentAlpha(), 124);
    tickAt(panel, 5630);
    EXPECT_EQ(panel->currentAlpha(), 0);
    EXPECT_FALSE(panel->timerRunning());
    // The last tick only hides the panel and stops the timer; the frame itself goes once the event
    // loop runs.
    EXPECT_TRUE(runEventLoopUntil([&] { return !frame; }));

    EXPECT_EQ(notification->panel.get(), nullptr);
    EXPECT_FALSE(notification->isShown());
    // An ended lifetime takes away the pop-up but not the entry, unlike remove() or close(), after
    // which the id is no longer found.
    EXPECT_EQ(controller().find("TrackDbModel/error"), notification);
}

// Closed after its lifetime ended but before its frame was destroyed: the hidden panel is
// handed to the deferred destruction a second time, and still goes once.
TEST_F(NotificationTest, ClosedBetweenFadeOutAndDestruction)
{
    const auto notification = Notification::info(L"short-lived");
    // The id is set after the notification was added and is still found below, so the lookup works
    // with the current id and not one noted on adding.
    notification->id = "short";
    notification->setLifetime(100);
    NotificationPanel* const panel = notification->panel.get();
    const wxWeakRef<NotificationPopupFrame> frame(panel->popupFrame());
    // The fade-in is over at 300, the lifetime of 100 has passed at 420, which starts the
    // fade-out, and 800 is more than 300 ms after that, so the panel is hidden.
    for (const std::int64_t at : {300, 420, 450, 800})
        tickAt(panel, at);
    // No event loop has run since the last tick, so the frame must still exist; otherwise the case
    // under test would not arise.
    ASSERT_TRUE(frame);
    EXPECT_FALSE(notification->isShown());
    EXPECT_EQ(controller().find("short"), notification);
    notification->close();
    EXPECT_EQ(controller().find("short"), nullptr);
    EXPECT_TRUE(runEventLoopUntil([&] { return !frame; }));
    EXPECT_EQ(notification->panel.get(), nullptr);
    // With the panel gone and the entry dropped, both calls must simply have no effect.
    notification->close();
    notification->setLifetime(10);
}

TEST_F(NotificationTest, WithoutLifetimeTheFadeInStopsTheTimer)
{
    const auto shown = Notification::info(L"stays");
    NotificationPanel* const panel = shown->panel.get();
    tickAt(panel, 400);
    EXPECT_EQ(panel->currentAlpha(), 248);
    // Nothing is left to wait for once the fade-in is done, so the timer stops, in contrast to a
    // notification with a lifetime.
    EXPECT_FALSE(panel->timerRunning());
    // Setting the same opacity again changes nothing; initAlpha keeps 248 on a shown frame.
    panel->setAlpha(248);
    panel->initAlpha();
    EXPECT_EQ(panel->currentAlpha(), 248);
}

TEST_F(NotificationTest, KindChoosesTheImageUnlessTheNotificationHasOne)
{
    const auto warning = Notification::warning(L"w");
    ASSERT_NE(warning->panel->imageWidget(), nullptr);
    EXPECT_EQ(warning->panel->imageWidget()->icon(), kelm::gui::wx::findIcon("warning.png"));
    const auto error = Notification::error(L"e");
    EXPECT_EQ(error->panel->imageWidget()->icon(), kelm::gui::wx::findIcon("error.png"));
    const kelm::gui::wx::Icon own = testgui::solidIcon(*wxRED);
    const auto info = Notification::info(own, L"i");
    EXPECT_EQ(info->panel->imageWidget()->icon(), own);
    EXPECT_NE(info->panel->imageWidget()->icon(), kelm::gui::wx::findIcon("info.png"));
    EXPECT_EQ(info->panel->htmlView()->GetName(), L"htmlWindow");
    EXPECT_EQ(info->panel->closeButton()->GetSize(), kelm::gui::wx::dpiScaleSize(info->panel.get(), wxSize(24, 24)));
}

TEST_F(NotificationTest, ButtonsDismissRunTheirActionOrDoNothing)
{
    int acted = 0;
    // Each button gives its label, its tool tip, an optional action and whether a click dismisses
    // the notification. The four entries cover the combinations of action and dismissal.
    const auto notification = Notification::info(
        L"With buttons", {{L"Close it", L"Closes the message", {}, true},
                          {L"Nothing", L"", {}, false},
                          {L"Act", L"", [&acted] { ++acted; }, false},
                          {L"Act and close", L"", [&acted] { acted += 10; }, true}});
    notification->id = "buttons";
    NotificationPanel* const panel = notification->panel.get();
    ASSERT_EQ(panel->buttons().size(), 4u);
    EXPECT_EQ(panel->buttons()[0]->GetToolTipText(), L"Closes the message");
    EXPECT_EQ(panel->buttons()[0]->GetLabel(), L"Close it");

    panel->buttons()[1]->clicked.emit();
    // A button with neither action nor dismissal gets nothing connected to its signal, so a click
    // on it cannot have an effect.
    EXPECT_FALSE(kelm::gui::wx::hasSlots(panel->buttons()[1]->clicked));
    panel->buttons()[2]->clicked.emit();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(controller().find("buttons"), notification);
    // The panel may still be in its initial fade-in, as no tick has run; only a fade-out would
    // mean that it had been dismissed.
    EXPECT_FALSE(panel->fading() && !panel->fadingIn());

    panel->buttons()[0]->clicked.emit();
    EXPECT_EQ(controller().find("buttons"), nullptr);
    EXPECT_EQ(notification->panel.get(), nullptr);
    // The notification has let go of its panel, but the window lives on to fade out. The plain
    // pointer stays usable here because no event loop has run in between.
    EXPECT_TRUE(panel->fading());
    EXPECT_FALSE(panel->fadingIn());
    EXPECT_EQ(acted, 1);

    const auto second = Notification::info(L"again", {{L"Act and close", L"", [&acted] { acted += 10; }, true}});
    second->panel->buttons()[0]->clicked.emit();
    // Both parts of the click took effect: 1 from before plus 10 from this action, and the panel
    // is detached.
    EXPECT_EQ(acted, 11);
    EXPECT_EQ(second->panel.get(), nullptr);
}

TEST_F(NotificationTest, DismissingAHiddenPanelHidesAtOnce)
{
    const auto notification = Notification::info(L"hidden");
    NotificationPanel* const panel = notification->panel.get();
    const wxWeakRef<NotificationPopupFrame> frame(panel->popupFrame());
    frame->Hide();
    panel->dismiss();
    // There is nothing to see on a hidden frame, so the fade-out is skipped and the timer stopped;
    // only the destruction is still deferred.
    EXPECT_FALSE(panel->fading());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(panel->timerRunning());
    EXPECT_EQ(controller().find(""), nullptr);
    EXPECT_TRUE(runEventLoopUntil([&] { return !frame; }));

    // close() of a shown one fades it out.
    const auto shown = Notification::info(L"shown");
    NotificationPanel* const fading = shown->panel.get();
    shown->close();
    // The list is empty only if dismiss() dropped the first notification as well, not just close()
    // the second.
    EXPECT_TRUE(controller().notifications().empty());
    EXPECT_TRUE(fading->fading());
    EXPECT_FALSE(fading->fadingIn());

    // Not held by a shared pointer: close cannot name it and leaves the list alone.
    controller().add(std::make_shared<Notification>());
    Notification loose;
    loose.close();
    loose.setLifetime(10);
    EXPECT_FALSE(loose.isShown());
    // The entry added above is there to be counted: had closing the loose one removed something
    // else, the size would no longer be 1.
    EXPECT_EQ(controller().notifications().size(), 1u);
}

TEST_F(NotificationTest, LinksGoToTheHandlerUnchanged)
{
    const auto notification = Notification::info(L"See <a href=\"https://example.org/a?b=1&amp;c\">the notes</a>.");
    std::vector<String> clicked;
    notification->linkHandler = [&clicked](const String& href) { clicked.push_back(href); };
    kelm::gui::wx::HtmlView* const view = notification->panel->htmlView();
    // The click is imitated with an event that carries the link as it reads after HTML decoding,
    // with a plain ampersand, and the handler must receive that same string.
    wxHtmlLinkEvent event(view->GetId(), wxHtmlLinkInfo(L"https://example.org/a?b=1&c"));
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(clicked, (std::vector<String>{L"https://example.org/a?b=1&c"}));
    // The handler is looked up at the time of the click, so clearing it works on a panel already
    // shown. A click without a handler is ignored, and the count stays at 1.
    notification->linkHandler = nullptr;
    view->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(clicked.size(), 1u);
}

// Every line of the text shows: a title with its paragraph (the full-screen notice), a break,
// two paragraphs and a text long enough to wrap. The view is as high as its laid-out page,
// and the page holds a line per line of text.
TEST_F(NotificationTest, EveryLineOfTheTextShows)
{
    struct Case
    {
        const wchar_t* text;
        int lines;
        const char* screenshot;
    } cases[] = {
        {L"<b>Fullscreen Mode</b><p>Press 'Shift+Ctrl+F' to exit full screen mode.</p>", 2, "notification_paragraph"},
        {L"<b>The track database could not be read.</b><br/>The file is damaged.", 2, nullptr},
        {L"<p>First paragraph.</p><p>Second paragraph.</p><p>Third.</p>", 3, "notification_paragraphs"},
        {L"One line.", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).utf8_string());
        const auto notification = Notification::info(c.text);
        NotificationPanel* const panel = notification->panel.get();
        ASSERT_NE(panel, nullptr);
        panel->showAnimated();
        runPendingEvents();
        kelm::gui::wx::HtmlView* const view = panel->htmlView();
        const int lineHeight = view->GetCharHeight();
        // A lower bound only, since spacing between paragraphs adds height: three paragraphs need
        // at least three character heights. The next two checks make sure that the view shows the
        // whole page and itself fits into the panel.
        EXPECT_GE(view->rootHeight(), c.lines * lineHeight);
        EXPECT_GE(view->GetClientSize().GetHeight(), view->rootHeight()) << "the page is cut";
        EXPECT_LE(view->GetPosition().y + view->GetSize().GetHeight(), panel->GetClientSize().GetHeight());
        if (c.screenshot != nullptr)
            testsupport::saveScreenshot(panel->popupFrame(), c.screenshot);
        // Removed in each round so that the next text does not stack on top of this pop-up.
        controller().remove(notification);
    }
}

TEST_F(NotificationTest, AwkwardTextsStillMakeAPanel)
{
    const String texts[] = {L"", String(100000, L'x'), L"<b><i>broken <a href=", L"a <!--html--> b",
                            L"<table><tr><td>cell"};
    // Empty, very long and malformed texts need not look right, but each must give a panel with a
    // real size.
    for (const String& text : texts) {
        const auto notification = Notification::warning(text);
        ASSERT_NE(notification->panel.get(), nullptr);
        EXPECT_GT(notification->panel->GetSize().GetWidth(), 0);
        EXPECT_GT(notification->panel->GetSize().GetHeight(), 0);
        controller().remove(notification);
    }
}

TEST_F(NotificationTest, MainWindowDestroyedWhilePopupsLive)
{
    const auto notification = Notification::info(L"orphan");
    m_main->Destroy();
    // Destroying a top-level window is deferred by wxWidgets, so the loop has to run before the
    // controller can notice the loss.
    EXPECT_TRUE(runEventLoopUntil([&] { return !m_main; }));
    EXPECT_FALSE(controller().hasMainWindow());
    // Laying out now and asking for a deferred layout must both cope with a missing main window.
    controller().relayout();
    controller().postDeferredUpdate();
    runPendingEvents();
    EXPECT_EQ(notification->panel.get(), nullptr);
    // Without a main window nothing more is shown.
    const auto later = Notification::info(L"later");
    EXPECT_EQ(later->panel.get(), nullptr);
    EXPECT_EQ(controller().find(""), notification);
}

TEST(NotificationControllerOwn, NotificationsBeforeTheMainWindowAreNeverShown)
{
    Owned<wxFrame> main(new wxFrame(nullptr, wxID_ANY, L"own main", wxPoint(40, 40), wxSize(500, 400)));
    main->Show();
    auto early = std::make_shared<Notification>();
    {
        // A separate controller, independent of the shared one. The inner block ends its life
        // while the main window and the early notification still exist.
        NotificationController own;
        EXPECT_FALSE(own.hasMainWindow());
        own.add(early);
        EXPECT_EQ(early->panel.get(), nullptr);
        EXPECT_EQ(own.show(early), nullptr);
        own.setMainWindow(main.get());
        // Setting the main window does not catch up on notifications added before; they stay
        // listed without a panel.
        EXPECT_EQ(early->panel.get(), nullptr);
        // One shown now is still fading when its controller goes.
        own.add(std::make_shared<Notification>());
        NotificationPanel* const panel = own.notifications().back()->panel.get();
        ASSERT_NE(panel, nullptr);
        panel->dismiss();
    }
    runPendingEvents();
}

// Pop-ups outlive their controller: the fade runs to its end, the close button and the
// buttons still work, and every frame goes.
TEST(NotificationControllerOwn, PopupsFinishAfterTheControllerIsGone)
{
    std::int64_t now = 0;
    NotificationPanel::setClock([&now] { return now; });
    Owned<wxFrame> main(new wxFrame(nullptr, wxID_ANY, L"own main", wxPoint(40, 40), wxSize(500, 400)));
    main->Show();
    runPendingEvents();
    // The controller holds the last shared pointers to the notifications, which go with it, so
    // only weak references to the panels can follow them further.
    std::vector<wxWeakRef<NotificationPanel>> panels;
    int acted = 0;
    {
        NotificationController own;
        own.setMainWindow(main.get());
        for (int i = 0; i < 3; ++i) {
            auto notification = std::make_shared<Notification>();
            notification->buttons = {{L"Act and close", L"", [&acted] { ++acted; }, true}};
            own.add(notification);
            panels.emplace_back(notification->panel.get());
        }
        // The three pop-ups are left in different states when the controller goes: one fading out,
        // one waiting for its lifetime, and one untouched until its close button is clicked
        // afterwards.
        panels[0]->dismiss();
        panels[1]->setLifetime(100);
    }
    panels[2]->closeButton()->clicked.emit();
    // The second pop-up needs the longest: 300 ms to fade in, 100 of lifetime and 300 to fade out,
    // so 1000 leaves room for the ticks between. The weak references are tested each time, as a
    // panel may already be gone.
    for (now = 0; now <= 1000; now += NotificationPanel::TickMilliseconds)
        for (const wxWeakRef<NotificationPanel>& panel : panels)
            if (panel)
                panel->onTimer();
    EXPECT_TRUE(runEventLoopUntil([&] { return !panels[0] && !panels[1] && !panels[2]; }));
    // Closing by dismissal, lifetime or close button must not run the action of a button.
    EXPECT_EQ(acted, 0);
    // The clock refers to a local variable and has to be reset before that variable goes out of
    // scope.
    NotificationPanel::setClock({});
}

void screenshotNotifications(bool dark)
{
    // The images, colours and theme are in place before any window is made. Being declared first,
    // they are undone last, after the controller and the main window objects.
    const KindImages images;
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    NotificationController own;
    Owned<wxFrame> main(new wxFrame(nullptr, wxID_ANY, L"ScreenMill", wxPoint(0, 0), wxSize(900, 560)));
    auto* const client = new kelm::gui::wx::Panel(main.get());
    client->setBackgroundColour(kelm::gui::wx::SmartColour(15));
    main->Show();
    runPendingEvents();
    own.setMainWindow(main.get());
    std::vector<std::shared_ptr<Notification>> shown;
    const auto make = [&](int kind, const wchar_t* text, std::vector<Notification::Button> buttons) {
        auto notification = std::make_shared<Notification>();
        notification->kind = kind;
        notification->text = text;
        notification->buttons = std::move(buttons);
        own.add(notification);
        // Sets the final opacity at once, so that the pop-up does not start out at 0 as a fading
        // one does.
        notification->panel->setAlpha(248);
        shown.push_back(notification);
    };
    make(Notification::Error, L"<b>The track database could not be read.</b><br/>The file is damaged.", {});
    make(Notification::Warning, L"The gauge font is missing; a replacement is used.",
         {{L"Details", L"Shows the font list", {}, false}});
    make(Notification::Information, L"A new version is available. <a href=\"notes\">Release notes</a>",
         {{L"Later", L"", {}, true}, {L"Update", L"Downloads the update", {}, true}});
    main->SendSizeEvent();
    // Let the windows paint before the pixels are read.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
    runPendingEvents();
    testsupport::saveScreenshot(main.get(), dark ? "notifications_dark" : "notifications_light");
    // Takes the pop-ups down while the controller and the main window still exist, so none is left
    // over for the second theme.
    for (const auto& notification : shown)
        own.remove(notification);
}

TEST(NotificationScreenshots, ThreeKindsInBothThemes)
{
    screenshotNotifications(false);
    screenshotNotifications(true);
}

} // namespace
