#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/display.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::gui::wx::Dialog;
using kelm::gui::wx::centreOverPosition;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

// A dialog that writes its signals and its data transfers into a log.
class LoggedDialog : public Dialog
{
public:
    explicit LoggedDialog(wxWindow* parent = nullptr) : Dialog(parent, L"Logged")
    {
        accepted.connect([this] { log.push_back("accepted"); });
        rejected.connect([this] { log.push_back("rejected"); });
        closed.connect([this] { log.push_back("closed"); });
    }

    bool TransferDataFromWindow() override
    {
        log.push_back("transfer");
        return true;
    }

    std::vector<std::string> log;
};

// Sends a button's click as the button would.
bool click(wxWindow* dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog);
    return dialog->ProcessWindowEvent(event);
}

void pressEscape(wxWindow* dialog)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(dialog);
    dialog->ProcessWindowEvent(key);
}

// Runs the dialog modally while action runs inside its loop; a dialog the action did not end
// is ended with -99, so a failure cannot hang the test.
int runModal(Dialog* dialog, std::function<void()> action)
{
    dialog->CallAfter([dialog, action = std::move(action)] {
        action();
        if (dialog->IsModal())
            dialog->EndModal(-99);
    });
    return dialog->ShowModal();
}

class DialogTest : public testgui::SystemColourTest
{
};

TEST_F(DialogTest, EscapeInAModalDialogReturnsCancelAndRejectsOnce)
{
    Owned<LoggedDialog> dialog(new LoggedDialog);
    EXPECT_EQ(runModal(dialog.get(), [&dialog] { pressEscape(dialog.get()); }), Dialog::CancelId);
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"rejected"}));
    EXPECT_TRUE(dialog->hasEnded());
}

TEST_F(DialogTest, AcceptInAModalDialogReturnsOkAndAcceptsOnce)
{
    Owned<LoggedDialog> dialog(new LoggedDialog);
    EXPECT_EQ(runModal(dialog.get(), [&dialog] { click(dialog.get(), wxID_OK); }), Dialog::OkId);
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"accepted"}));
}

TEST_F(DialogTest, ButtonsEndTheDialogByTheirIdsAndTheEscapeId)
{
    struct Case
    {
        int escapeId;
        int button;
        std::vector<std::string> log;
        bool shown;        // still shown afterwards
        bool processed;    // the dialog kept the click
    };
    const Case cases[] = {
        {wxID_ANY, wxID_OK, {"accepted"}, false, true},
        {wxID_ANY, wxID_CANCEL, {"rejected"}, false, true},
        {wxID_ANY, wxID_APPLY, {"transfer"}, true, true},
        {4242, wxID_CANCEL, {}, true, false},
        {4242, 4242, {"rejected"}, false, true},
        {wxID_ANY, 777, {}, true, false},
    };
    for (const Case& c : cases) {
        Owned<LoggedDialog> dialog(new LoggedDialog);
        dialog->SetEscapeId(c.escapeId);
        dialog->Show();
        EXPECT_EQ(click(dialog.get(), c.button), c.processed) << c.escapeId << " " << c.button;
        EXPECT_EQ(dialog->log, c.log) << c.escapeId << " " << c.button;
        EXPECT_EQ(dialog->IsShown(), c.shown) << c.escapeId << " " << c.button;
        EXPECT_TRUE(dialog) << "not destroyed without destroyOnClose";
    }
}

TEST_F(DialogTest, ClosingAModelessSelfDestroyingDialogRejectsClosesThenDestroysIt)
{
    std::vector<std::string> destroyLog;
    auto* const dialog = new LoggedDialog;
    const wxWeakRef<LoggedDialog> watched(dialog);
    // The destroy event comes from the toolkit's part of the destructor.
    const wxObject* const object = static_cast<wxObject*>(dialog);
    dialog->Bind(wxEVT_DESTROY, [&destroyLog, object](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == object)
            destroyLog.push_back("destroyed");
        event.Skip();
    });
    dialog->setDestroyOnClose(true);
    dialog->Show();

    // The title bar's close button.
    EXPECT_TRUE(dialog->Close());
    ASSERT_TRUE(watched) << "the toolkit destroys top-level windows later";
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"rejected", "closed"}));
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(destroyLog.empty());
    EXPECT_TRUE(runEventLoopUntil([&watched] { return !watched; }));
    EXPECT_EQ(destroyLog, (std::vector<std::string>{"destroyed"}));
}

TEST_F(DialogTest, HidingAModelessSelfDestroyingDialogRejectsAndDestroysIt)
{
    auto* const dialog = new LoggedDialog;
    const wxWeakRef<LoggedDialog> watched(dialog);
    dialog->setDestroyOnClose(true);
    dialog->Show();
    // The close request it makes is a Cancel, which ends the dialog: the close comes before
    // the end, so nothing reports it closed.
    dialog->Hide();
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"rejected"}));
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_TRUE(runEventLoopUntil([&watched] { return !watched; }));
}

TEST_F(DialogTest, AnotherCodeEndsTheDialogWithoutASignal)
{
    Owned<LoggedDialog> dialog(new LoggedDialog);
    dialog->Show();
    dialog->endDialog(1234);
    EXPECT_TRUE(dialog->log.empty());
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), 1234);

    dialog->Show();
    EXPECT_FALSE(dialog->hasEnded()) << "showing starts over";
}

TEST_F(DialogTest, AnAcceptedSlotDestroyingAModelessDialogStopsTheEnd)
{
    // Whatever the end did after the slot would touch the freed dialog (the sanitizer's
    // business) or write to the log, which outlives it.
    std::vector<std::string> log;
    auto* const dialog = new LoggedDialog;
    const wxWeakRef<LoggedDialog> watched(dialog);
    dialog->setDestroyOnClose(true);
    dialog->Show();
    dialog->accepted.connect([dialog, &log] {
        log = dialog->log;
        delete dialog;
    });
    dialog->closed.connect([&log] { log.push_back("closed"); });

    dialog->accept();
    EXPECT_FALSE(watched);
    EXPECT_EQ(log, (std::vector<std::string>{"accepted"}));
    testsupport::runPendingEvents();
}

TEST_F(DialogTest, AnEndRequestedDuringAnEndIsIgnored)
{
    Owned<LoggedDialog> dialog(new LoggedDialog);
    dialog->Show();
    dialog->rejected.connect([&dialog] { dialog->accept(); });
    dialog->reject();
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"rejected"}));
    EXPECT_EQ(dialog->GetReturnCode(), Dialog::CancelId);
    dialog->Show();
    dialog->accept();
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"rejected", "accepted"})) << "the guard is down again";
}

TEST_F(DialogTest, TakesButtonFaceAndButtonTextAndCentresOnItsParent)
{
    Owned<wxFrame> parent(new wxFrame(nullptr, wxID_ANY, L"parent", wxPoint(100, 100), wxSize(800, 600)));
    Owned<LoggedDialog> dialog(new LoggedDialog(parent.get()));
    EXPECT_EQ(dialog->GetBackgroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(dialog->GetForegroundColour(), kelm::gui::wx::systemColour(wxSYS_COLOUR_BTNTEXT));
    EXPECT_EQ(dialog->okId(), 5100);
    EXPECT_EQ(dialog->cancelId(), 5101);
    EXPECT_FALSE(dialog->destroyOnClose());
}

TEST(DialogCentreOver, PositionsTable)
{
    const wxRect screen(0, 0, 1600, 1200);
    struct Case
    {
        wxSize size;
        wxRect over;
        wxRect area;
        wxPoint want;
    };
    const Case cases[] = {
        {{200, 100}, {100, 100, 400, 300}, screen, {200, 200}},
        // Halves round toward zero, also below zero.
        {{200, 100}, {100, 100, 401, 301}, screen, {200, 200}},
        {{301, 101}, {0, 0, 100, 100}, {-1000, -1000, 3000, 3000}, {-100, 0}},
        // Past the right and bottom edges: moved left and up by the overflow.
        {{300, 200}, {1500, 1150, 100, 100}, screen, {1300, 1000}},
        // Past the left and top edges: moved to them.
        {{300, 200}, {-100, -50, 100, 100}, {0, 30, 1600, 1170}, {0, 30}},
        // Larger than the area: its top-left corner wins.
        {{2000, 1500}, {0, 0, 1600, 1200}, screen, {0, 0}},
        // An area that does not start at the origin.
        {{100, 100}, {1600, 0, 1600, 1200}, {1600, 0, 1600, 1200}, {2350, 550}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centreOverPosition(c.size, c.over, c.area), c.want)
            << c.size.x << "x" << c.size.y << " over " << c.over.x << "," << c.over.y;
    }
}

TEST(DialogCentreOver, OverAWindowOrItsDisplayWhenItHasNoSize)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"over", wxPoint(200, 150), wxSize(600, 400)));
    Owned<Dialog> dialog(new Dialog(nullptr, L"centred"));
    dialog->SetSize(300, 200);

    dialog->centreOver(frame.get());
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(dialog->GetPosition(), centreOverPosition(wxSize(300, 200), frame->GetScreenRect(), area));

    dialog->centreOver(nullptr);
    EXPECT_EQ(dialog->GetPosition(), centreOverPosition(wxSize(300, 200), area, area));
}

} // namespace
