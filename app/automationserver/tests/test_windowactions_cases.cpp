// The window actions a script calls, against a main frame and windows of the test's own: what
// CloseWindow ends and what it leaves alone, which configure page FocusWindow brings forward,
// the screenshot's size, file type, transparent edge and clipboard copy, and the steps Click
// and Keyboard hand the input simulator, which here is a recorder, so no real input is sent.
#include "support_options.h"
#include "support_serveddesigner.h"

#include "windowcontrol/automationserver_inputsimulator.h"

#include "options/automation_fileoptions.h"
#include "options/automation_optionsmap.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_mainpanel.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_configureitem.h"
#include "tab/mainframe_configuretab.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "system/kelm_automationvalue.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using automationserver_test::ServedDesigner;
using kelm::String;
using kelm::VARIANT;

namespace {

namespace fs = std::filesystem;
namespace gw = kelm::gui::wx;

// Options are often passed as text on purpose, such as code "5101" or expand "10", so that the
// conversion from text is exercised too.
VARIANT text(const wchar_t* value)
{
    return VARIANT::fromString(String(value));
}

// An options object of the server holding the settings, as a script passes it.
VARIANT options(const std::vector<std::pair<const wchar_t*, VARIANT>>& settings)
{
    return automationserver_test::scriptOptionsOf(settings);
}

// Reads the name from the window, so SetName has to come first. The members look the window up
// again by that name, which is why the tests give their windows names that do not collide.
VARIANT named(const wxWindow& window)
{
    return options({{L"name", VARIANT::fromString(String(window.GetName().wc_str()))}});
}

// What the members asked of the input simulator, one line per step, and the file options and
// call frame each step ran under.
struct InputLog
{
    // One readable line per step, for example "move 301,281" followed by "click 1".
    std::vector<std::string> steps;
    // Grows in step with steps, as does suppression: index i in the three lists is the same step.
    // A test that indexes from 0 after a second call must clear the lists it reads.
    std::vector<automation::FileOptions> fileOptions;
    std::vector<int> suppression;
    // When false, the simulator reports that input cannot be injected. It is read on every call,
    // so a test can switch it after the simulator is installed.
    bool available = true;
    // Thrown from the first step when set.
    std::function<void()> failure;
};

// Holds the log through a shared pointer because the simulator itself is handed over to the
// automation layer, while the test goes on reading the log.
class RecordingSimulator : public automation::InputSimulator
{
public:
    explicit RecordingSimulator(std::shared_ptr<InputLog> log) : m_log(std::move(log)) {}

    bool available() const override { return m_log->available; }
    void moveMouse(const wxPoint& point) override
    {
        record("move " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void click(int button) override { record("click " + std::to_string(button)); }
    void doubleClick(int button) override { record("double " + std::to_string(button)); }
    void press(int button) override { record("press " + std::to_string(button)); }
    void release(int button) override { record("release " + std::to_string(button)); }
    void keyDown(int keyCode) override { record("down " + std::to_string(keyCode)); }
    void keyUp(int keyCode) override { record("up " + std::to_string(keyCode)); }
    void typeText(const std::string& utf8) override { record("text " + utf8); }
    void selectEntry(const wxString& entry) override { record("select " + entry.utf8_string()); }

private:
    void record(std::string step)
    {
        // The step is logged before a set failure is thrown, so a step that throws is still in the
        // log.
        m_log->steps.push_back(std::move(step));
        // Taken while the step runs, since the values are back to those outside once the member
        // has returned.
        m_log->fileOptions.push_back(automation::currentFileOptions());
        m_log->suppression.push_back(gw::msgbox::messageBoxSuppression());
        // The exchange empties failure before the function runs, so it throws once and later steps
        // succeed. A test must set it again for each call that should fail.
        if (m_log->failure)
            std::exchange(m_log->failure, {})();
    }

    std::shared_ptr<InputLog> m_log;
};

// Builds the same text as RecordingSimulator::moveMouse, because the expected and recorded steps
// are compared as strings. Change both formats together; the same goes for keyDown and keyUp
// below.
std::string point(const wxPoint& at)
{
    return "move " + std::to_string(at.x) + "," + std::to_string(at.y);
}

std::string keyDown(int code)
{
    return "down " + std::to_string(code);
}
std::string keyUp(int code)
{
    return "up " + std::to_string(code);
}

// A dialog whose own OK and Cancel codes are not the toolkit's numbers, so that a code passed
// through unchanged shows.
class OwnCodesDialog : public gw::Dialog
{
public:
    explicit OwnCodesDialog(wxWindow* parent) : gw::Dialog(parent, L"own codes")
    {
        // Both ids differ from OkId and CancelId, so a close that used a fixed number instead of
        // the dialog's own code would give the wrong return code.
        m_okId = wxID_YES;
        m_cancelId = wxID_NO;
    }
};

// The first bytes of the file: enough to tell PNG, JPEG and BMP apart.
std::string fileStart(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string start(4, '\0');
    in.read(start.data(), 4);
    // Shrinks to what was really read: a file of two bytes gives two characters, a missing one
    // gives an empty string.
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

// Gives each test a plain host window beside the main frame and swaps the input simulator for the
// recorder. SetUp and TearDown are a pair: the resolution override and the simulator live outside
// the fixture object and would leak into later tests if not put back.
class WindowActionCases : public ServedDesigner
{
protected:
    void SetUp() override
    {
        // Pins the resolution so that one unit of the expand option is one pixel: expand 10 adds
        // 20 to the width and 20 to the height.
        gw::setDpiOverride(96);
        // The handler list belongs to the process and outlives a test, so a handler is added only
        // when an earlier test has not already done it.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);   // the toolkit owns its handlers
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxImage::AddHandler(new wxJPEGHandler);
        m_frame->Show();
        // Created without a parent, so it is a top-level window of its own and survives the
        // deletion of the main frame in one of the tests.
        m_host = new wxFrame(nullptr, wxID_ANY, L"window actions", wxPoint(300, 250), wxSize(320, 240));
        m_host->SetName(L"actions-host");
        m_hostPanel = new wxPanel(m_host, wxID_ANY);
        m_hostPanel->SetName(L"actions-host-panel");
        m_host->Show();
        testsupport::runPendingEvents();
        // The application object exists only after the script has created it, so this comes before
        // the factory is asked for it.
        ASSERT_NE(m_script.createApplication(), 0u);
        m_app = automation::ComApplicationFactory::instance().application();
        ASSERT_NE(m_app, nullptr);
        // The call returns the simulator that was in place, which is kept for TearDown to put
        // back.
        m_previousSimulator = automation::replaceInputSimulator(std::make_unique<RecordingSimulator>(m_input));
    }
    void TearDown() override
    {
        automation::replaceInputSimulator(std::move(m_previousSimulator));
        // Runs whichever value the test left, 96 from SetUp or the 192 of the resolution test.
        gw::setDpiOverride(0);
        if (m_host != nullptr)
            m_host->Destroy();
        // Destroy on a top-level window only schedules the deletion, so pending events get a turn
        // before the next test starts.
        testsupport::runPendingEvents();
    }

    // Returns UTF-8 so that the text compares directly with narrow literals and with what() of a
    // thrown exception.
    std::string lastError()
    {
        kelm::BSTR error;
        EXPECT_EQ(m_app->get_LastErrorString(&error), kelm::S_OK);
        return kelm::stringFromBSTR(error).toUtf8();
    }

    // The screenshot of the window options written to path; the image read back, empty when
    // the call failed.
    wxImage shotFile(std::vector<std::pair<const wchar_t*, VARIANT>> settings, const fs::path& path)
    {
        // settings is a copy, so the path is added without changing the caller's list.
        settings.emplace_back(L"outputFile", VARIANT::fromString(String(path.wstring())));
        VARIANT result;
        const kelm::HRESULT hr = m_app->TakeScreenShot(options(settings), &result);
        EXPECT_EQ(hr, kelm::S_OK) << path;
        // The picture goes to the file; the result variant stays empty even on success.
        EXPECT_EQ(result.vt, kelm::VT_EMPTY);
        wxImage image;
        if (hr == kelm::S_OK) {
            // Read back strictly as PNG, so the path a caller passes must end in .png: the file
            // type written follows the ending.
            EXPECT_TRUE(image.LoadFile(path.string(), wxBITMAP_TYPE_PNG)) << path;
        }
        return image;
    }

    // Not owned here: SetUp takes it from the factory once the application has been created.
    automation::ComApplication* m_app = nullptr;
    // The test framework builds a new fixture object per test, so each test starts with an empty
    // log.
    std::shared_ptr<InputLog> m_input = std::make_shared<InputLog>();
    std::unique_ptr<automation::InputSimulator> m_previousSimulator;
    wxFrame* m_host = nullptr;   // destroyed in TearDown with what lives in it
    wxPanel* m_hostPanel = nullptr;
};

// ---- CloseWindow

TEST_F(WindowActionCases, CloseEndsADialogWithItsOwnOkOrCancelCodeOrTheCodeGiven)
{
    // One dialog to close: which class it is, the code the script passes and the return code
    // expected.
    struct Case
    {
        bool ownCodes;
        const wchar_t* code;   // null: not given
        int ended;
    };
    // Without a code the dialog ends as OK. 5100 and 5101 mean OK and Cancel and are turned into
    // the dialog's own ids, so OwnCodesDialog given 5100 ends with wxID_YES. Other numbers pass
    // unchanged: 42 stays 42, and 5102 stays 5102.
    const Case cases[] = {
        {false, nullptr, gw::Dialog::OkId}, {false, L"5100", gw::Dialog::OkId},
        {false, L"5101", gw::Dialog::CancelId}, {false, L"42", 42},
        {true, nullptr, wxID_YES}, {true, L"5100", wxID_YES}, {true, L"5101", wxID_NO}, {true, L"5102", 5102},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ownCodes ? "own codes, " : "") << "code "
                                        << (c.code != nullptr ? String(c.code).toUtf8() : "not given"));
        gw::Dialog* const dialog = c.ownCodes ? new OwnCodesDialog(m_frame) : new gw::Dialog(m_frame, L"plain");
        // The dialogs of the cases before may still wait for their deletion.
        const std::wstring name = L"actions-dialog-" + std::to_wstring(index++);
        dialog->SetName(name);
        // Shown without a modal loop, so the outcome is read from hasEnded and GetReturnCode. The
        // modal case has its own test below.
        dialog->Show();
        testsupport::runPendingEvents();
        std::vector<std::pair<const wchar_t*, VARIANT>> settings{{L"name", text(name.c_str())}};
        if (c.code != nullptr)
            settings.emplace_back(L"code", text(c.code));
        VARIANT result;
        EXPECT_EQ(m_app->CloseWindow(options(settings), &result), kelm::S_OK);
        EXPECT_EQ(result.vt, kelm::VT_BOOL);
        EXPECT_EQ(result.boolVal, kelm::VARIANT_TRUE);
        EXPECT_TRUE(dialog->hasEnded());
        EXPECT_EQ(dialog->GetReturnCode(), c.ended);
        // Ending a dialog does not delete it, so the checks above can still read it; the test
        // removes it itself afterwards.
        dialog->Destroy();
        testsupport::runPendingEvents();
    }
}

// ShowModal blocks until the dialog ends, so the CloseWindow call has to be queued beforehand and
// runs inside the dialog's own loop.
TEST_F(WindowActionCases, CloseEndsTheLoopOfAModalDialog)
{
    gw::Dialog dialog(m_frame, L"modal");
    dialog.SetName(L"actions-modal");
    // Starts as a failure, so a queued call that did not run cannot pass for success.
    kelm::HRESULT hr = kelm::E_FAIL;
    VARIANT result;
    // Captures by reference work because the locals outlive ShowModal, which is where the queue is
    // run.
    wxTheApp->CallAfter([&] {
        hr = m_app->CloseWindow(options({{L"name", text(L"actions-modal")}, {L"code", text(L"5101")}}), &result);
    });
    // Should the member not end the loop, this does, with a code no case expects.
    wxTheApp->CallAfter([&] {
        // Queued second, so CloseWindow has had its turn by now. Without this way out, a dialog
        // that was not ended would hang the test run.
        if (dialog.IsModal() && !dialog.hasEnded())
            dialog.EndModal(-7);
    });
    // The code "5101" given above arrives here as the dialog's own Cancel id.
    EXPECT_EQ(dialog.ShowModal(), gw::Dialog::CancelId);
    EXPECT_EQ(hr, kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_BOOL);
    EXPECT_EQ(result.boolVal, kelm::VARIANT_TRUE);
}

TEST_F(WindowActionCases, CloseAsksATopLevelWindowWithoutForceAndLeavesOtherWindowsAlone)
{
    // Holds one entry per close request received, so its size also counts the requests.
    std::vector<bool> vetoable;
    m_host->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        vetoable.push_back(event.CanVeto());
        // The refusal keeps the host open, which the checks below and the child windows created
        // later depend on.
        event.Veto();
    });
    VARIANT result;
    EXPECT_EQ(m_app->CloseWindow(named(*m_host), &result), kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_BOOL);
    // True although the host refused: the result tells that the window was asked to close, not
    // that it is gone.
    EXPECT_EQ(result.boolVal, kelm::VARIANT_TRUE);
    ASSERT_EQ(vetoable.size(), 1u);
    EXPECT_TRUE(vetoable[0]) << "a forced close cannot be refused";
    EXPECT_TRUE(m_host->IsShown());

    // A plain control is no kind that closes: false, and it stays as it was.
    auto* const field = new wxTextCtrl(m_hostPanel, wxID_ANY, L"kept");
    field->SetName(L"actions-field");
    // The weak reference becomes null when the control is deleted, so its survival can be tested
    // without touching a freed pointer.
    wxWeakRef<wxTextCtrl> alive(field);
    for (wxWindow* window : {static_cast<wxWindow*>(field), static_cast<wxWindow*>(m_hostPanel)}) {
        VARIANT other;
        EXPECT_EQ(m_app->CloseWindow(named(*window), &other), kelm::S_OK) << window->GetName();
        EXPECT_EQ(other.vt, kelm::VT_BOOL);
        EXPECT_EQ(other.boolVal, kelm::VARIANT_FALSE);
        EXPECT_TRUE(window->IsShown());
    }
    // A deletion might only have been scheduled, so events run before the control is declared
    // alive.
    testsupport::runPendingEvents();
    EXPECT_TRUE(alive);
    // Still the one request from before: closing a child was not passed on to the top-level window
    // around it.
    EXPECT_EQ(vetoable.size(), 1u);
}

TEST_F(WindowActionCases, ClosingADockedPanelTakesOnlyItsOwnTab)
{
    auto* const panel = new AppPanel(m_frame->dockPanel()->clientWindow());
    panel->SetName(L"actions-docked-panel");
    auto* const neighbour = new wxPanel(m_frame->dockPanel()->clientWindow());
    neighbour->SetName(L"actions-docked-neighbour");
    // Makes one dock node with the panel as its first tab; the neighbour joins as the second, so
    // closing the whole node and closing one tab have different outcomes.
    auto node = docking::makeDockNode<docking::DockedWindow>(panel, String(L"Probe"), gw::Icon(), 0);
    node->addWindow(kelm::RCPtr<docking::DockedWindowInfo>(
        new docking::DockedWindowInfo(neighbour, String(L"Neighbour"), gw::Icon(), 0, wxSize(100, 100))));
    // The node stays held by the test as well, so its window list can still be read after the
    // close.
    docking::SimpleDragSource source(node.get());
    ASSERT_TRUE(m_frame->dockPanel()->dock(&source, docking::DockLeft));
    testsupport::runPendingEvents();
    // Confirms the starting point of two tabs; otherwise the single tab left at the end would
    // prove nothing.
    ASSERT_EQ(node->windowList().windows().size(), 2u);

    VARIANT result;
    EXPECT_EQ(m_app->CloseWindow(named(*panel), &result), kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_BOOL);
    EXPECT_EQ(result.boolVal, kelm::VARIANT_TRUE);
    testsupport::runPendingEvents();
    ASSERT_EQ(node->windowList().windows().size(), 1u);
    // A count of one does not say which tab went, so the one left is checked to be the neighbour.
    EXPECT_EQ(node->windowList().windows()[0]->targetWindow(), neighbour);
}

// An AppPanel answers true where the plain wxPanel and text field above answer false. True means
// the kind of window can be closed, so here it comes back although the panel has no dock tab to
// take away.
TEST_F(WindowActionCases, APanelOutsideTheDockingIsAKindThatClosesButNothingCloses)
{
    auto* const panel = new AppPanel(m_hostPanel);
    panel->SetName(L"actions-free-panel");
    wxWeakRef<AppPanel> alive(panel);
    VARIANT result;
    EXPECT_EQ(m_app->CloseWindow(named(*panel), &result), kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_BOOL);
    EXPECT_EQ(result.boolVal, kelm::VARIANT_TRUE);
    testsupport::runPendingEvents();
    EXPECT_TRUE(alive);
    // The frame around the panel is not closed in the panel's place either.
    EXPECT_TRUE(m_host->IsShown());
}

TEST_F(WindowActionCases, CloseRefusesAMissingMenuOrWindowAndLeavesTheResult)
{
    // Three refusals: a menu asked for while none is open, no window options at all, and a name
    // that matches nothing. The empty variant shows that CloseWindow has no default window, unlike
    // FocusWindow, which then takes the main window.
    for (const VARIANT& settings : {options({{L"menu", VARIANT::fromBool(true)}}), VARIANT(),
                                    options({{L"name", text(L"no-such-window")}})}) {
        // A value no call here would produce, so that even resetting the result to empty on
        // failure would show.
        VARIANT result = VARIANT::fromI4(77);
        EXPECT_EQ(m_app->CloseWindow(settings, &result), kelm::E_INVALIDARG);
        EXPECT_EQ(result.vt, kelm::VT_I4);
        EXPECT_EQ(result.lVal, 77);
    }
    // The main window was not closed as a fallback for the window that could not be found.
    EXPECT_TRUE(m_frame->IsShown());
}

// ---- FocusWindow

TEST_F(WindowActionCases, FocusShowsTheConfigurePageAWindowLiesOnFirst)
{
    // The pages used below belong to the configure tab, which is fetched once a new setup exists.
    ASSERT_EQ(m_app->NewSetup(VARIANT()), kelm::S_OK);
    testsupport::runPendingEvents();
    ConfigureTab* const tab = m_frame->configureTab();
    ASSERT_NE(tab, nullptr);
    ConfigureItem* const channels = tab->ensurePage(configure::ChannelsPage);
    ConfigureItem* const screens = tab->ensurePage(configure::ScreensPage);
    ASSERT_TRUE(channels != nullptr && channels->window != nullptr);
    ASSERT_TRUE(screens != nullptr && screens->window != nullptr);
    // Lies one level below the page window, so the page has to be found by going up from the
    // target.
    auto* const inside = new wxTextCtrl(channels->window, wxID_ANY, L"deep");
    inside->SetName(L"actions-on-channels");

    // The page itself and a window inside it, each from another page shown.
    for (wxWindow* target : {static_cast<wxWindow*>(inside), channels->window}) {
        // Starts from the other page each time; if the channels page were already in front, a call
        // that did nothing would pass.
        tab->showPage(configure::ScreensPage);
        testsupport::runPendingEvents();
        ASSERT_EQ(tab->pageContainer()->currentPage(), screens->window);
        // Finds the window by id, given as text, where the other tests go by name.
        EXPECT_EQ(m_app->FocusWindow(options({{L"id", text(std::to_wstring(target->GetId()).c_str())}})),
                  kelm::S_OK);
        EXPECT_EQ(tab->pageContainer()->currentPage(), channels->window) << target->GetName();
    }

    // A window on no page leaves the page shown; without window options it is the main window.
    EXPECT_EQ(m_app->FocusWindow(named(*m_hostPanel)), kelm::S_OK);
    EXPECT_EQ(m_app->FocusWindow(VARIANT()), kelm::S_OK);
    EXPECT_EQ(tab->pageContainer()->currentPage(), channels->window);
    // A name that matches nothing is an error and does not fall back to the main window, as
    // leaving the options out does.
    EXPECT_EQ(m_app->FocusWindow(options({{L"name", text(L"no-such-window")}})), kelm::E_INVALIDARG);
}

// ---- Without a main window, and failures inside the work

TEST_F(WindowActionCases, EveryActionNeedsTheMainWindow)
{
    // The target is not a child of the main frame and outlives it, so the E_POINTER answers below
    // come from the missing main window and not from a missing target.
    const VARIANT target = named(*m_hostPanel);
    delete m_frame;   // the fixture finds no main frame left to delete
    m_frame = nullptr;
    ASSERT_EQ(AppMainFrame::instance(), nullptr);
    VARIANT result;
    EXPECT_EQ(m_app->FocusWindow(target), kelm::E_POINTER);
    EXPECT_EQ(m_app->CloseWindow(target, &result), kelm::E_POINTER);
    EXPECT_EQ(m_app->TakeScreenShot(target, &result), kelm::E_POINTER);
    EXPECT_EQ(m_app->Click(target), kelm::E_POINTER);
    EXPECT_EQ(m_app->Keyboard(target), kelm::E_POINTER);
    // The same variant went through CloseWindow and TakeScreenShot, and neither wrote to it.
    EXPECT_EQ(result.vt, kelm::VT_EMPTY);
    EXPECT_TRUE(m_input->steps.empty());
}

// The exception starts inside the simulator and must not leave the member: it is turned into a
// result code, and what the call had set for its duration is undone on the way out.
TEST_F(WindowActionCases, AFailureInsideTheInputBecomesACodeWithFrameAndFileOptionsRestored)
{
    const automation::FileOptions outside = automation::currentFileOptions();
    const int suppression = gw::msgbox::messageBoxSuppression();
    struct Case
    {
        std::function<void()> failure;
        kelm::HRESULT code;
        const char* error;   // the call's error text afterwards; null: not looked at
    };
    // A standard exception gives E_UNEXPECTED and its text becomes the last error; bad_alloc has a
    // code of its own; a thrown int, which is no std::exception, still ends as E_UNEXPECTED.
    const Case cases[] = {
        {[] { throw std::runtime_error("simulator broke"); }, kelm::E_UNEXPECTED, "simulator broke"},
        {[] { throw std::bad_alloc(); }, kelm::E_OUTOFMEMORY, nullptr},
        {[] { throw 3; }, kelm::E_UNEXPECTED, nullptr},
    };
    for (const Case& c : cases) {
        m_input->failure = c.failure;
        EXPECT_EQ(m_app->Click(named(*m_hostPanel)), c.code);
        if (c.error != nullptr) {
            EXPECT_EQ(lastError(), c.error);
        }
        // Set again because the recorder dropped the failure when it threw during Click.
        m_input->failure = c.failure;
        EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-host-panel")}, {L"key", text(L"F5")}})),
                  c.code);
        if (c.error != nullptr) {
            EXPECT_EQ(lastError(), c.error);
        }
        // Compared with the values from before the first case, so something left behind by one
        // case shows at once.
        EXPECT_EQ(automation::currentFileOptions(), outside);
        EXPECT_EQ(gw::msgbox::messageBoxSuppression(), suppression);
    }
}

// ---- Click

TEST_F(WindowActionCases, APlainClickOnAToolkitButtonRunsItsCommandWithoutInput)
{
    // An id above the toolkit's stock range, so the command received can be told apart as this
    // button's.
    auto* const button = new gw::Button(m_hostPanel, L"Press", 0, wxID_HIGHEST + 17);
    button->SetName(L"actions-button");
    std::vector<int> commands;
    // Button events travel up to the parent window, so the panel can listen for its child.
    m_hostPanel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); });

    EXPECT_EQ(m_app->Click(named(*button)), kelm::S_OK);
    // No events were run in between, so the command was carried out before Click returned.
    EXPECT_EQ(commands, std::vector<int>{wxID_HIGHEST + 17});
    EXPECT_TRUE(m_input->steps.empty());

    // A position alone keeps it a plain click; button 1 named is still the default.
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-button")}, {L"x", VARIANT::fromI4(5)},
                                    {L"button", VARIANT::fromI4(1)}})),
              kelm::S_OK);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_TRUE(m_input->steps.empty());

    // Deferred: nothing before the answer, the command after it.
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-button")}, {L"deferred", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    // Still the two commands from the calls before; the third comes only once pending events run.
    EXPECT_EQ(commands.size(), 2u);
    testsupport::runPendingEvents();
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_TRUE(m_input->steps.empty());
}

// The shortcut through the button's command holds for a plain click alone. Each option in the
// table, or a target that is no toolkit button, sends the request through the simulator: first a
// move, then what the option asks.
TEST_F(WindowActionCases, AnyClickOptionOrAnotherWindowSimulatesInputAtThePoint)
{
    auto* const button = new gw::Button(m_hostPanel, L"Press");
    button->SetName(L"actions-button");
    // Moved away from the panel's corner, so a point worked out from the panel instead of the
    // button would differ.
    button->Move(20, 30);
    testsupport::runPendingEvents();
    int commands = 0;
    m_hostPanel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++commands; });
    // Without x and y the click lands at (1, 1) of the window's client area.
    const std::string at = point(button->ClientToScreen(wxPoint(1, 1)));

    struct Case
    {
        const wchar_t* option;
        VARIANT value;
        std::vector<std::string> steps;
    };
    // press separates the two halves of a click: true only presses, false only releases, and
    // leaving it out clicks. button takes a number or text, and always_simulate turns an otherwise
    // plain click into input.
    const Case cases[] = {
        {L"move_only", VARIANT::fromBool(true), {at}},
        {L"double", VARIANT::fromBool(true), {at, "double 1"}},
        {L"press", VARIANT::fromBool(true), {at, "press 1"}},
        {L"press", VARIANT::fromBool(false), {at, "release 1"}},
        {L"button", VARIANT::fromI4(3), {at, "click 3"}},
        {L"button", text(L"2"), {at, "click 2"}},
        {L"always_simulate", VARIANT::fromBool(true), {at, "click 1"}},
    };
    for (const Case& c : cases) {
        m_input->steps.clear();
        EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-button")}, {c.option, c.value}})), kelm::S_OK);
        EXPECT_EQ(m_input->steps, c.steps) << String(c.option).toUtf8();
    }
    // The recorder sends no real input, so a command here would mean that the direct route had
    // been taken as well.
    EXPECT_EQ(commands, 0);

    // Any other window gets input, at its own client point in screen coordinates.
    m_input->steps.clear();
    EXPECT_EQ(m_app->Click(named(*m_hostPanel)), kelm::S_OK);
    EXPECT_EQ(m_input->steps,
              (std::vector<std::string>{point(m_hostPanel->ClientToScreen(wxPoint(1, 1))), "click 1"}));
    // x comes as a number and y as text; the expected point is (40, 25) of the panel, turned into
    // screen coordinates.
    m_input->steps.clear();
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-host-panel")}, {L"x", VARIANT::fromI4(40)},
                                    {L"y", text(L"25")}, {L"move_only", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    EXPECT_EQ(m_input->steps, std::vector<std::string>{point(m_hostPanel->ClientToScreen(wxPoint(40, 25)))});
}

TEST_F(WindowActionCases, AClickRunsUnderItsCallsFileOptionsNowOrDeferred)
{
    const automation::FileOptions outside = automation::currentFileOptions();
    // What the call asks for is added to the defaults of a call, not put in their place.
    const automation::FileOptions asked = automation::defaultCallFileOptions | automation::allowFileOverwrite;
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-host-panel")},
                                    {L"allowFileOverwrite", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    // Two entries, the move and the click; both must run under the call's options.
    ASSERT_EQ(m_input->fileOptions.size(), 2u);
    EXPECT_EQ(m_input->fileOptions[0], asked);
    EXPECT_EQ(m_input->fileOptions[1], asked);
    // Message boxes are held back while the step runs.
    EXPECT_GT(m_input->suppression[0], 0);

    // The three lists are cleared together, since the checks below index them from 0 again.
    m_input->steps.clear();
    m_input->fileOptions.clear();
    m_input->suppression.clear();
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-host-panel")}, {L"deferred", VARIANT::fromBool(true)},
                                    {L"allowFileOverwrite", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    EXPECT_TRUE(m_input->steps.empty()) << "before the answer";
    testsupport::runPendingEvents();
    // The deferred steps run after Click has returned, so the options must have been carried along
    // with the request.
    ASSERT_EQ(m_input->fileOptions.size(), 2u);
    EXPECT_EQ(m_input->fileOptions[0], asked);
    EXPECT_GT(m_input->suppression[0], 0) << "a frame of its own";
    // The deferred run also puts back the options it found.
    EXPECT_EQ(automation::currentFileOptions(), outside);
}

// The target is looked up when the call is made, so a missing one is refused at once. A deferred
// request has to cope with its target disappearing between the answer and the run.
TEST_F(WindowActionCases, InputRequestsNeedATargetThatStillExists)
{
    // Neither member has a default window.
    EXPECT_EQ(m_app->Click(VARIANT()), kelm::E_INVALIDARG);
    EXPECT_EQ(m_app->Keyboard(options({{L"key", text(L"F5")}})), kelm::E_INVALIDARG);
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"no-such-window")}})), kelm::E_INVALIDARG);

    auto* const doomed = new wxPanel(m_hostPanel);
    doomed->SetName(L"actions-doomed");
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-doomed")}, {L"deferred", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-doomed")}, {L"deferred", VARIANT::fromBool(true)},
                                       {L"key", text(L"Ctrl+S")}, {L"text", text(L"typed")}})),
              kelm::S_OK);
    // Deleted directly, so the window is gone before the queue is run. Both calls had already
    // answered S_OK.
    delete doomed;   // before the requests run
    testsupport::runPendingEvents();
    // The late requests end without a step: no key and no text goes to some other window instead.
    EXPECT_TRUE(m_input->steps.empty());
}

TEST_F(WindowActionCases, WithoutInjectedInputOnlyTheDirectButtonClickWorks)
{
    // Set after SetUp installed the recorder, which works because the flag is read on each call.
    m_input->available = false;
    auto* const button = new gw::Button(m_hostPanel, L"Press");
    button->SetName(L"actions-button");
    int commands = 0;
    m_hostPanel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++commands; });
    EXPECT_EQ(m_app->Click(named(*button)), kelm::S_OK);
    EXPECT_EQ(commands, 1);
    // The double option rules out the direct command, and without input the call fails instead of
    // falling back to a single click.
    EXPECT_EQ(m_app->Click(options({{L"name", text(L"actions-button")}, {L"double", VARIANT::fromBool(true)}})),
              kelm::E_FAIL);
    EXPECT_EQ(lastError(), String(automation::noInputText).toUtf8());
    EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-button")}, {L"key", text(L"F5")}})), kelm::E_FAIL);
    EXPECT_TRUE(m_input->steps.empty());
    // Still the one command from the direct click, so the failed calls did not run the button's
    // command.
    EXPECT_EQ(commands, 1);
}

// ---- Keyboard

TEST_F(WindowActionCases, KeysGoDownModifiersFirstAndComeUpInReverse)
{
    struct Case
    {
        // Either a key text such as "Ctrl+S" or a key code as a number.
        VARIANT key;
        VARIANT pressed;   // empty: not given
        std::vector<std::string> steps;
    };
    // Letters are expected as the code of the capital, here as an int to match the step helpers.
    const int s = 'S';
    // Without pressed, a key goes down and up; true sends the first half, false the second.
    // Modifiers have a fixed order whatever the text says: "Shift+Ctrl+Alt+F5" puts down Alt,
    // Ctrl, Shift, F5 and lifts F5, Shift, Ctrl, Alt.
    const Case cases[] = {
        {text(L"Ctrl+S"), VARIANT(), {keyDown(WXK_CONTROL), keyDown(s), keyUp(s), keyUp(WXK_CONTROL)}},
        {text(L"Ctrl+S"), VARIANT::fromBool(false), {keyUp(s), keyUp(WXK_CONTROL)}},
        {text(L"Ctrl+S"), VARIANT::fromBool(true), {keyDown(WXK_CONTROL), keyDown(s)}},
        {text(L"Shift+Ctrl+Alt+F5"),
         VARIANT(),
         {keyDown(WXK_ALT), keyDown(WXK_CONTROL), keyDown(WXK_SHIFT), keyDown(WXK_F5), keyUp(WXK_F5),
          keyUp(WXK_SHIFT), keyUp(WXK_CONTROL), keyUp(WXK_ALT)}},
        {text(L"F5"), VARIANT(), {keyDown(WXK_F5), keyUp(WXK_F5)}},
        {VARIANT::fromI4(65), VARIANT(), {keyDown(65), keyUp(65)}},
        {VARIANT::fromI4(WXK_RETURN), VARIANT::fromBool(false), {keyUp(WXK_RETURN)}},
    };
    for (const Case& c : cases) {
        m_input->steps.clear();
        std::vector<std::pair<const wchar_t*, VARIANT>> settings{{L"name", text(L"actions-host-panel")},
                                                                 {L"key", c.key}};
        // Adds the option only when a case has one, because false and not given lead to different
        // steps.
        if (c.pressed.vt != kelm::VT_EMPTY)
            settings.emplace_back(L"pressed", c.pressed);
        EXPECT_EQ(m_app->Keyboard(options(settings)), kelm::S_OK);
        EXPECT_EQ(m_input->steps, c.steps) << testing::PrintToString(c.steps);
    }
}

TEST_F(WindowActionCases, TextAndSelectionFollowTheKeysAndABadKeyTextSendsNothing)
{
    // The key text is checked before anything is sent, so the valid text beside it is not typed
    // either.
    EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-host-panel")}, {L"key", text(L"Ctrl+Nonsense")},
                                       {L"text", text(L"never")}})),
              kelm::E_INVALIDARG);
    EXPECT_TRUE(m_input->steps.empty());

    // The options are listed as select, text, key, yet the steps come as key, text, select: the
    // order of the request is fixed and does not follow the script.
    EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-host-panel")}, {L"select", text(L"Second")},
                                       {L"text", text(L"h\u00e9")}, {L"key", text(L"F2")}})),
              kelm::S_OK);
    EXPECT_EQ(m_input->steps, (std::vector<std::string>{keyDown(WXK_F2), keyUp(WXK_F2), "text h\xc3\xa9",
                                                         "select Second"}));

    // Deferred, the whole request runs after the answer.
    m_input->steps.clear();
    EXPECT_EQ(m_app->Keyboard(options({{L"name", text(L"actions-host-panel")}, {L"deferred", VARIANT::fromBool(true)},
                                       {L"key", text(L"Alt+X")}, {L"pressed", VARIANT::fromBool(true)}})),
              kelm::S_OK);
    EXPECT_TRUE(m_input->steps.empty());
    testsupport::runPendingEvents();
    // Pressed is true, so the keys go down and no step lifts them.
    EXPECT_EQ(m_input->steps, (std::vector<std::string>{keyDown(WXK_ALT), keyDown('X')}));
}

// ---- TakeScreenShot

TEST_F(WindowActionCases, AScreenshotOfTheMainWindowHasItsSize)
{
    m_frame->SetSize(wxRect(40, 40, 640, 480));
    testsupport::runPendingEvents();
    // The picture a person looks at is the screenshot suite's; this one only measures.
    const wxImage shot = shotFile({}, m_dir.path() / "mainframe.png");
    ASSERT_TRUE(shot.IsOk());
    // No window was named, so the shot is of the main window; the screen rectangle includes its
    // frame and title.
    EXPECT_EQ(shot.GetSize(), m_frame->GetScreenRect().GetSize());
}

// expand adds its margin on both sides, so 10 makes a shot 20 wider and 20 higher than the window.
TEST_F(WindowActionCases, ShotSizesFollowPrintExpandAndTheScreen)
{
    const wxSize host = m_host->GetScreenRect().GetSize();
    const wxSize panel = m_hostPanel->GetScreenRect().GetSize();
    const wxSize screen = wxDisplay(m_host).GetGeometry().GetSize();
    struct Case
    {
        const char* what;
        std::vector<std::pair<const wchar_t*, VARIANT>> settings;
        wxSize size;
    };
    // A print takes the window alone, whatever expand says. A negative margin counts as none, and
    // one of 1000000 is cut to the display, so the shot is then as large as the screen.
    const Case cases[] = {
        {"print", {{L"print", VARIANT::fromBool(true)}}, host},
        {"print ignores expand", {{L"print", VARIANT::fromBool(true)}, {L"expand", VARIANT::fromI4(10)}}, host},
        {"no focus", {{L"focus", VARIANT::fromBool(false)}}, host},
        {"expand", {{L"expand", VARIANT::fromI4(10)}}, host + wxSize(20, 20)},
        {"expand as text", {{L"expand", text(L"10")}}, host + wxSize(20, 20)},
        {"expand with cursor", {{L"expand", VARIANT::fromI4(10)}, {L"cursor", VARIANT::fromBool(true)}},
         host + wxSize(20, 20)},
        {"negative expand", {{L"expand", VARIANT::fromI4(-30)}}, host},
        {"huge expand", {{L"expand", VARIANT::fromI4(1000000)}}, screen},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<const wchar_t*, VARIANT>> settings = c.settings;
        settings.emplace_back(L"name", text(L"actions-host"));
        // A new file name per case, so a shot that was not written cannot be mistaken for the one
        // before.
        const wxImage shot = shotFile(settings, m_dir.path() / ("shot" + std::to_string(index++) + ".png"));
        EXPECT_EQ(shot.GetSize(), c.size);
    }
    // A child window is no top-level window: no matte, the same rules for its size.
    const wxImage child = shotFile({{L"name", text(L"actions-host-panel")}, {L"expand", VARIANT::fromI4(6)}},
                                   m_dir.path() / "child.png");
    // A margin of 6 on each side adds 12 in both directions.
    EXPECT_EQ(child.GetSize(), panel + wxSize(12, 12));
    EXPECT_FALSE(child.HasAlpha());
}

TEST_F(WindowActionCases, ExpandFollowsTheResolutionOfTheWindow)
{
    // At 192, twice the 96 of SetUp, a margin of 5 becomes 10 pixels a side, so the shot grows by
    // 20 and not by 10.
    gw::setDpiOverride(192);
    const wxImage shot = shotFile({{L"name", text(L"actions-host")}, {L"expand", VARIANT::fromI4(5)}},
                                  m_dir.path() / "scaled.png");
    EXPECT_EQ(shot.GetSize(), m_host->GetScreenRect().GetSize() + wxSize(20, 20));
}

// Outside a window without decorations only the matte shows: white in one copy, black in the
// other, so fully see-through.
TEST_F(WindowActionCases, TheEdgeAroundATopLevelShotSeesThroughAndTheClientStaysOpaque)
{
    // A known colour, so that the middle of the shot can be checked for colour as well as opacity.
    m_hostPanel->SetBackgroundColour(wxColour(200, 40, 40));
    m_hostPanel->Refresh();
    m_host->Update();
    const wxImage shot = shotFile({{L"name", text(L"actions-host")}, {L"expand", VARIANT::fromI4(8)}},
                                  m_dir.path() / "edge.png");
    // The pixel checks below need a valid image with an alpha channel, so the test stops here
    // without one.
    ASSERT_TRUE(shot.IsOk());
    ASSERT_TRUE(shot.HasAlpha());
    // Outside the window only the matte showed: white, then black.
    for (const wxPoint& at : {wxPoint(0, 0), wxPoint(shot.GetWidth() - 1, shot.GetHeight() - 1),
                              wxPoint(3, shot.GetHeight() / 2)})
        EXPECT_EQ(shot.GetAlpha(at.x, at.y), 0) << at.x << "," << at.y;
    // The window's corner in client coordinates is negative, so times -1 it is the offset of the
    // client area. With a border of 4 and a title of 20, (-4, -20) becomes (4, 20); the margin
    // makes it (12, 28), and half the client size leads to the middle.
    const wxPoint centre = m_host->ScreenToClient(m_host->GetScreenRect().GetPosition()) * -1 + wxPoint(8, 8) +
                           wxPoint(m_host->GetClientSize().x / 2, m_host->GetClientSize().y / 2);
    EXPECT_EQ(shot.GetAlpha(centre.x, centre.y), 255);
    EXPECT_EQ(wxColour(shot.GetRed(centre.x, centre.y), shot.GetGreen(centre.x, centre.y),
                       shot.GetBlue(centre.x, centre.y)),
              wxColour(200, 40, 40));
    // The matte goes with the shot, as soon as the toolkit deletes what was destroyed.
    const auto matteLeft = [] {
        // The helper window is recognised by its label among the application's top-level windows.
        return std::any_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                           [](const wxWindow* window) { return window->GetLabel() == "matte"; });
    };
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !matteLeft(); }));
}

TEST_F(WindowActionCases, TheFileTypeFollowsTheLowerCasedEnding)
{
    struct Case
    {
        const char* name;
        kelm::HRESULT code;
        std::string start;   // the file's first bytes; empty: no file
    };
    // An ending no writer is chosen for gives S_FALSE rather than an error code. The name "png"
    // has no dot, so it counts as having no ending.
    const Case cases[] = {
        {"upper.PNG", kelm::S_OK, "\x89PNG"}, {"dotted.JPEG", kelm::S_OK, "\xff\xd8\xff"},
        {"short.jpg", kelm::S_OK, "\xff\xd8\xff"}, {"plain.bmp", kelm::S_OK, "BM"},
        {"mixed.BmP", kelm::S_OK, "BM"}, {"animated.gif", kelm::S_FALSE, ""},
        {"noending", kelm::S_FALSE, ""}, {"png", kelm::S_FALSE, ""},
    };
    for (const Case& c : cases) {
        const fs::path path = m_dir.path() / c.name;
        VARIANT result;
        EXPECT_EQ(m_app->TakeScreenShot(options({{L"name", text(L"actions-host-panel")},
                                                 {L"outputFile", VARIANT::fromString(String(path.wstring()))}}),
                                        &result),
                  c.code)
            << c.name;
        EXPECT_EQ(result.vt, kelm::VT_EMPTY);
        if (c.start.empty()) {
            // A file that was created but stayed empty is accepted too; what must not exist is a
            // file with content.
            EXPECT_FALSE(fs::exists(path) && fs::file_size(path) > 0) << c.name;
        } else {
            // Cut to the expected length, because fileStart returns up to four bytes while "BM"
            // has two.
            EXPECT_EQ(fileStart(path).substr(0, c.start.size()), c.start) << c.name;
        }
    }
}

TEST_F(WindowActionCases, AShotWithNowhereToGoIsRefused)
{
    // An ordinary file where the path needs a folder, so the shot cannot be written beneath it.
    testsupport::writeFile(m_dir.path() / "a-file", "not a folder");
    struct Case
    {
        const char* what;
        std::vector<std::pair<const wchar_t*, VARIANT>> settings;
        kelm::HRESULT code;
    };
    // A request that names no destination is invalid, and so is one for a menu when none is open.
    // A destination that cannot be written gives S_FALSE instead. The menu case has the clipboard
    // as its destination, so the menu is the reason it is refused.
    const Case cases[] = {
        {"no output", {}, kelm::E_INVALIDARG},
        {"empty output", {{L"outputFile", text(L"")}}, kelm::E_INVALIDARG},
        {"missing folder",
         {{L"outputFile", VARIANT::fromString(String((m_dir.path() / "missing" / "shot.png").wstring()))}},
         kelm::S_FALSE},
        {"folder that is a file",
         {{L"outputFile", VARIANT::fromString(String((m_dir.path() / "a-file" / "shot.png").wstring()))}},
         kelm::S_FALSE},
        {"no menu open", {{L"menu", VARIANT::fromBool(true)}, {L"clipboard", VARIANT::fromBool(true)}},
         kelm::E_INVALIDARG},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<const wchar_t*, VARIANT>> settings = c.settings;
        settings.emplace_back(L"name", text(L"actions-host"));
        VARIANT result;
        EXPECT_EQ(m_app->TakeScreenShot(options(settings), &result), c.code) << c.what;
        EXPECT_EQ(result.vt, kelm::VT_EMPTY) << c.what;
    }
    VARIANT result;
    EXPECT_EQ(m_app->TakeScreenShot(options({{L"name", text(L"no-such-window")},
                                             {L"clipboard", VARIANT::fromBool(true)}}),
                                    &result),
              kelm::E_INVALIDARG);
    // The failed write did not create the folder it lacked.
    EXPECT_FALSE(fs::exists(m_dir.path() / "missing"));
}

// A suite of its own: it takes turns with the other suites that use the display's clipboard.
class ScreenShotClipboard : public WindowActionCases
{
};

// With both clipboard and outputFile given, the clipboard wins and the path is ignored.
TEST_F(ScreenShotClipboard, TheShotGoesToTheClipboardAsABitmapAndNoFile)
{
    // Puts text on the clipboard first, so a bitmap found there later must come from the call.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(L"before"));   // the clipboard owns its data
        wxTheClipboard->Close();
    }
    const fs::path path = m_dir.path() / "not-written.png";
    VARIANT result;
    EXPECT_EQ(m_app->TakeScreenShot(options({{L"name", text(L"actions-host")}, {L"clipboard", VARIANT::fromBool(true)},
                                             {L"outputFile", VARIANT::fromString(String(path.wstring()))}}),
                                    &result),
              kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_EMPTY);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDF_BITMAP));
    wxBitmapDataObject data;
    // Fetches the bitmap itself: the format being offered does not yet show that the data can be
    // delivered.
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    // The size ties the bitmap to the host window, not to the main frame or the whole screen.
    EXPECT_EQ(data.GetBitmap().GetSize(), m_host->GetScreenRect().GetSize());
}

} // namespace
