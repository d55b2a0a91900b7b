// Deferred destruction of windows: destroyLater over a weak reference and destroyLaterGuarded
// over a guarded pointer, with real windows and the run's event loop.

#include "core/kelm_destroylater.h"
#include "model/kelm_modeleditorfactory.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

using kelm::gui::wx::destroyLater;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Counts the destructions of one window.
void watchDestruction(wxWindow* window, int& count)
{
    const wxObject* const object = window;
    window->Bind(wxEVT_DESTROY, [&count, object](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == object)
            ++count;
        event.Skip();
    });
}

TEST(DestroyLater, TwiceBeforeTheLoopRunsDestroysOnce)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"parent"));
    auto* const child = new wxPanel(frame.get());
    const wxWeakRef<wxPanel> watched(child);
    int destroyed = 0;
    watchDestruction(child, destroyed);

    destroyLater(child);
    destroyLater(child);
    EXPECT_TRUE(watched) << "not within the call";
    runPendingEvents();
    EXPECT_FALSE(watched);
    EXPECT_EQ(destroyed, 1);
}

TEST(DestroyLater, AWindowItsParentDestroyedFirstIsNotTouched)
{
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"parent");
    auto* const child = new wxPanel(frame);
    const wxWeakRef<wxPanel> watched(child);
    int destroyed = 0;
    watchDestruction(child, destroyed);

    destroyLater(child);
    delete frame;
    EXPECT_FALSE(watched);
    EXPECT_EQ(destroyed, 1);
    runPendingEvents();
    EXPECT_EQ(destroyed, 1);
}

TEST(DestroyLater, ANullWindowPostsNothing)
{
    runPendingEvents();
    ASSERT_FALSE(wxTheApp->HasPendingEvents());
    destroyLater(nullptr);
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}

TEST(DestroyLater, ATopLevelWindowGoesWhenTheLoopIsIdle)
{
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"top");
    const wxWeakRef<wxFrame> watched(frame);
    destroyLater(frame);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&watched] { return !watched; }));
}

TEST(DestroyLaterGuarded, DestroysALivePanelAndLeavesAGoneOneAlone)
{
    using Closure = kelm::gui::wx::GuardedDestroyLaterClosure<kelm::gui::wx::Panel>;
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"parent"));
    auto* const first = new kelm::gui::wx::Panel(frame.get());
    auto* const second = new kelm::gui::wx::Panel(frame.get());
    const wxWeakRef<kelm::gui::wx::Panel> firstWatched(first);
    int secondDestroyed = 0;
    watchDestruction(second, secondDestroyed);

    EXPECT_TRUE(Closure(first).destroyLaterGuarded());
    EXPECT_TRUE(Closure(second).destroyLaterGuarded());
    second->Destroy();
    EXPECT_EQ(secondDestroyed, 1);
    runPendingEvents();
    EXPECT_FALSE(firstWatched);
    EXPECT_EQ(secondDestroyed, 1);
}

} // namespace
