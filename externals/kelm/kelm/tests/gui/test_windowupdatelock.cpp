#include "gui/app/kelm_gui_wx_windowupdatelock.h"

#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <optional>

using kelm::gui::wx::WindowUpdateLock;
using testgui::Owned;

namespace {

// Counts the freezes and thaws that reach the window itself (wxWidgets counts nested ones).
class CountingFrame : public wxFrame
{
public:
    CountingFrame() : wxFrame(nullptr, wxID_ANY, L"locked") {}

    int freezes = 0;
    int thaws = 0;

protected:
    void DoFreeze() override
    {
        ++freezes;
        wxFrame::DoFreeze();
    }
    void DoThaw() override
    {
        ++thaws;
        wxFrame::DoThaw();
    }
};

TEST(WindowUpdateLock, NestedLocksFreezeOnceAndThawWithTheOuter)
{
    Owned<CountingFrame> frame(new CountingFrame);
    Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"other"));
    {
        const WindowUpdateLock outer(frame.get());
        EXPECT_EQ(outer.window(), frame.get());
        EXPECT_TRUE(frame->IsFrozen());
        EXPECT_EQ(WindowUpdateLock::nestingCount(), 1);
        {
            const WindowUpdateLock inner(frame.get());
            const WindowUpdateLock elsewhere(other.get());
            EXPECT_EQ(WindowUpdateLock::nestingCount(), 3);
            EXPECT_FALSE(other->IsFrozen()) << "only the outermost lock freezes";
        }
        EXPECT_TRUE(frame->IsFrozen());
        EXPECT_EQ(frame->thaws, 0);
    }
    EXPECT_FALSE(frame->IsFrozen());
    EXPECT_EQ(frame->freezes, 1);
    EXPECT_EQ(frame->thaws, 1);
    EXPECT_EQ(WindowUpdateLock::nestingCount(), 0);
}

TEST(WindowUpdateLock, ANullWindowChangesNothing)
{
    const WindowUpdateLock lock(nullptr);
    EXPECT_EQ(lock.window(), nullptr);
    EXPECT_EQ(WindowUpdateLock::nestingCount(), 0);
}

TEST(WindowUpdateLock, ALockThatTookNoEffectIsNotCounted)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dying"));
    auto* const child = new wxPanel(frame.get());
    std::optional<int> countInside;
    wxWindow* heldInside = child;
    child->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        // A window being destroyed cannot be frozen.
        const WindowUpdateLock lock(child);
        heldInside = lock.window();
        countInside = WindowUpdateLock::nestingCount();
        event.Skip();
    });
    child->Destroy();
    ASSERT_TRUE(countInside.has_value());
    EXPECT_EQ(heldInside, nullptr);
    EXPECT_EQ(*countInside, 0);
    EXPECT_EQ(WindowUpdateLock::nestingCount(), 0);
}

TEST(WindowUpdateLock, AFrozenWindowDestroyedWhileLockedIsNotThawed)
{
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"gone");
    auto* const child = new wxPanel(frame);
    {
        const WindowUpdateLock lock(child);
        child->Destroy();
    }
    EXPECT_EQ(WindowUpdateLock::nestingCount(), 0);
    frame->Destroy();
    testsupport::runPendingEvents();
}

} // namespace
