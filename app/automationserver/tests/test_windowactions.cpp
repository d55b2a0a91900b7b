// The window actions as a script drives them over the automation socket, against a main frame
// in this process: closing dialogs, panels and plain controls, and the focus.
#include "support_serveddesigner.h"

#include "windowcontrol/automationserver_inputsimulator.h"
#include "windowcontrol/automationserver_popupmenu.h"
#include "windowcontrol/automationserver_screencopy.h"

#include "history/mainframe_undohistorypanel.h"
#include "tab/mainframe_configureitem.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_configuretab.h"

#include "tree/docking_panel.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;

namespace {

namespace fs = std::filesystem;

// The path goes over as wide characters, so the script's outputFile option gets the same name that
// fs::exists and pngSize look for afterwards.
VARIANT text(const fs::path& path)
{
    return VARIANT::fromString(kelm::String(path.wstring()));
}

using Options = std::vector<std::pair<std::string, kelm::VARIANT>>;

// Base of the fixtures below. SetUp creates the one application object that a test's member calls
// and options go through; the windows a test adds hang on m_frame, the main frame of this same
// process.
class WindowActions : public ServedDesigner
{
protected:
    void SetUp() override
    {
        m_app = m_script.createApplication();
        // A handle of 0 means that no application was created. The fatal check keeps googletest
        // from running the test body on it.
        ASSERT_NE(m_app, 0u);
    }

    // The options argument of a member call.
    kelm::VARIANT options(const Options& settings)
    {
        // Two steps: the settings become an options object belonging to m_app, and the handle of
        // that object is wrapped as a call argument. It therefore needs SetUp to have run.
        return automation::testing::handleArgument(m_script.options(m_app, settings));
    }

    // Three outcomes rather than two: true, false, or nullopt when the result is no object, has no
    // "v" or holds something other than a Boolean there. A comparison with false thus fails on a
    // missing result instead of passing by accident.
    static std::optional<bool> truth(const automation::testing::Answer& answer)
    {
        const kelm::JsonValue* const value =
            answer.result.kind() == kelm::JsonValue::Kind::Object ? answer.result.asObject().find("v") : nullptr;
        if (value == nullptr || value->kind() != kelm::JsonValue::Kind::Boolean)
            return std::nullopt;
        return value->asBool();
    }

    // Reads the property at the moment of the call, so it has to follow the call it explains.
    // Streamed into an EXPECT, it is evaluated only when that check fails.
    std::string lastError() { return Script::text(m_script.get(m_app, "LastErrorString")); }

    std::uint64_t m_app = 0;
};

// Each round queues a modal dialog, closes it by name through the script and compares what
// ShowModal returned. For "5101" that is wxID_CANCEL and one rejected signal; for "42" it is 42
// and no signal.
TEST_F(WindowActions, CloseWindowEndsAModalDialogWithTheCodeItNames)
{
    struct Case
    {
        const char* what;
        // nullopt leaves the "code" option out of the call altogether, which is a different
        // request from sending an empty value.
        std::optional<VARIANT> code;
        int ended;
    };
    const Case cases[] = {
        {"no code is the dialog's OK", std::nullopt, wxID_OK},
        {"5100 is the dialog's OK", VARIANT::fromString(L"5100"), wxID_OK},
        {"5101 is the dialog's Cancel", VARIANT::fromString(L"5101"), wxID_CANCEL},
        {"any other code ends it with that code", VARIANT::fromString(L"42"), 42},
    };
    for (const Case& c : cases) {
        // A new dialog for each round, destroyed at the end of it, so the name looked up is this
        // round's dialog and the rejected count starts from zero.
        kelm::gui::wx::Dialog dialog(m_frame, L"closable");
        // The window name differs from the title "closable", so the script's "name" option has to
        // match the name.
        dialog.SetName(L"closable dialog");
        int rejected = 0;
        dialog.rejected.connect([&] { ++rejected; });
        // The script's call is served inside the dialog's own loop, as a script's is when the
        // designer shows a dialog.
        Options settings = {{"name", VARIANT::fromString(L"closable dialog")}};
        if (c.code)
            settings.emplace_back("code", *c.code);
        const VARIANT argument = options(settings);
        std::optional<int> returned;
        // ShowModal blocks until the dialog ends, so it is queued. Called directly here, it would
        // keep the script call below, which is what ends the dialog, from ever being reached.
        m_frame->CallAfter([&] { returned = dialog.ShowModal(); });
        const automation::testing::Answer answer = m_script.call(m_app, "CloseWindow", {argument});
        // The answer can arrive before ShowModal has unwound. The loop runs on until the return
        // value is stored, because the queued lambda writes to locals of this round and the dialog
        // must have left its modal loop before it is destroyed.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return returned.has_value(); })) << c.what;
        EXPECT_EQ(answer.hr, kelm::S_OK) << c.what;
        EXPECT_EQ(truth(answer), true) << c.what;
        EXPECT_EQ(*returned, c.ended) << c.what;
        EXPECT_EQ(rejected, c.ended == wxID_CANCEL ? 1 : 0) << c.what;
    }
}

// A plain control is answered with S_OK and false, which sets it apart from a name that finds
// nothing: that is refused with E_INVALIDARG in CloseWindowRefusesWhatNamesNothingToClose.
TEST_F(WindowActions, CloseWindowLeavesAPlainControlAndClosesAnotherTopLevelWindow)
{
    auto* const plain = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, L"plain control");
    const automation::testing::Answer control =
        m_script.call(m_app, "CloseWindow", {options({{"name", VARIANT::fromString(L"plain control")}})});
    EXPECT_EQ(control.hr, kelm::S_OK);
    EXPECT_EQ(truth(control), false);
    // Finding the same pointer under the name shows that the control was neither destroyed nor
    // replaced.
    EXPECT_EQ(wxWindow::FindWindowByName(L"plain control"), plain);

    auto* const other = new wxFrame(nullptr, wxID_ANY, L"other top level");
    other->SetName(L"other frame");
    // Both flags start at the opposite of what is expected, so a close handler that never ran
    // fails both checks.
    bool closeRequested = false;
    bool forced = true;
    // The handler vetoes, so the frame outlives the request and can still be used below. CanVeto
    // is false for a forced close, which is how the test tells a polite request from one that
    // leaves the window no choice.
    other->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closeRequested = true;
        forced = !event.CanVeto();
        event.Veto();
    });
    const automation::testing::Answer top =
        m_script.call(m_app, "CloseWindow", {options({{"name", VARIANT::fromString(L"other frame")}})});
    EXPECT_EQ(top.hr, kelm::S_OK);
    // True although the window vetoed: the answer tells that the close was asked for, not that the
    // window has gone.
    EXPECT_EQ(truth(top), true);
    EXPECT_TRUE(closeRequested);
    EXPECT_FALSE(forced);
    // The veto left the frame alive and it has no parent to delete it. Destroy sends no close
    // event, so the handler above isn't asked again.
    other->Destroy();
}

TEST_F(WindowActions, CloseWindowTakesADockedPanelOutOfTheLayout)
{
    m_frame->Show();
    m_frame->onUndoHistory();
    UndoHistoryPanel* const history = UndoHistoryPanel::existing();
    ASSERT_NE(history, nullptr);
    // The panel has to be docked beforehand, or the check at the end would hold without the call
    // having done anything.
    ASSERT_NE(docking::DockPanel::findDockComponent(history), nullptr);
    // The window is addressed by its id here, passed as decimal text, where the tests above use
    // names.
    const automation::testing::Answer answer = m_script.call(
        m_app, "CloseWindow", {options({{"id", VARIANT::fromString(kelm::String(std::to_wstring(history->GetId())))}})});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    EXPECT_EQ(truth(answer), true);
    // Whatever the close has left in the event queue is handled before the layout is looked at.
    testsupport::runPendingEvents();
    // The panel is looked up afresh because the close may have destroyed it, which would leave the
    // history pointer dangling. Both outcomes are accepted: no panel any more, or a panel that no
    // dock component holds.
    const UndoHistoryPanel* const left = UndoHistoryPanel::existing();
    EXPECT_TRUE(left == nullptr || docking::DockPanel::findDockComponent(const_cast<UndoHistoryPanel*>(left)) == nullptr);
}

TEST_F(WindowActions, CloseWindowRefusesWhatNamesNothingToClose)
{
    // The case with the code "ok" names this existing control, so its refusal can come only from
    // the code. The check after the loop shows that no refused call touched the control.
    auto* const plain = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, L"kept control");
    struct Case
    {
        const char* what;
        Options settings;
    };
    // One case for each way to name nothing: no options at all, an unknown name, an unreadable
    // code, and the menu flag while no menu is open. All four expect E_INVALIDARG.
    const Case cases[] = {
        {"no window options: no default window", {}},
        {"a name naming nothing", {{"name", VARIANT::fromString(L"no such window")}}},
        {"a code that is no number", {{"name", VARIANT::fromString(L"kept control")}, {"code", VARIANT::fromString(L"ok")}}},
        {"the menu with no pop-up menu open", {{"menu", VARIANT::fromBool(true)}}},
    };
    for (const Case& c : cases) {
        const automation::testing::Answer answer = m_script.call(m_app, "CloseWindow", {options(c.settings)});
        EXPECT_EQ(Script::code(answer), kelm::E_INVALIDARG) << c.what;
    }
    EXPECT_EQ(wxWindow::FindWindowByName(L"kept control"), plain);
}

TEST_F(WindowActions, FocusWindowFocusesTheNamedWindow)
{
    auto* const edit = new wxTextCtrl(m_frame, wxID_ANY, L"typed", wxPoint(10, 10), wxDefaultSize, 0,
                                      wxDefaultValidator, L"focus target");
    m_frame->Show();
    // The focus is set and compared only once the frame is really on the screen, since showing a
    // window takes effect through later events.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    // The focus starts elsewhere in the window, so that only the member can bring it there.
    auto* const other = new wxTextCtrl(m_frame, wxID_ANY, L"other", wxPoint(10, 60));
    other->SetFocus();
    // The starting state is waited for, not assumed. If the focus weren't yet on the other edit, a
    // late focus event could move it there after the call and spoil the checks below.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
        return gtk_window_get_focus(GTK_WINDOW(m_frame->GetHandle())) == other->GetConnectWidget();
    }));
    const automation::testing::Answer answer =
        m_script.call(m_app, "FocusWindow", {options({{"name", VARIANT::fromString(L"focus target")}})});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    // The window's own focus is there when the call returns and stays through the events that
    // follow. The display hands over its input focus when it gets to it, and the windows of
    // other tests on the same display may take that meanwhile, so that is not asked for.
    GtkWidget* const entry = edit->GetConnectWidget();
    // Compared twice: here, before further events are run, to show that the call itself moved the
    // focus, and again after the pending events, to show that none of them takes it back.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(m_frame->GetHandle())), entry);
    testsupport::runPendingEvents();
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(m_frame->GetHandle())), entry);

    // An unknown name is refused instead of leaving the focus where it is and reporting success.
    EXPECT_EQ(Script::code(m_script.call(m_app, "FocusWindow", {options({{"name", VARIANT::fromString(L"nothing")}})})),
              kelm::E_INVALIDARG);
}

TEST_F(WindowActions, FocusWindowShowsTheConfigurePageHoldingTheWindowFirst)
{
    m_frame->Show();
    ASSERT_EQ(m_script.call(m_app, "NewSetup", {VARIANT()}).hr, kelm::S_OK);
    ConfigureTab* const tab = m_frame->configureTab();
    ASSERT_NE(tab, nullptr);
    // Another page is selected first, so that the channels page is hidden and the call has
    // something to switch.
    ASSERT_TRUE(tab->selectPage(L"screens"));
    // Fetches the page's item, whose window becomes the parent of the edit below. Both pointers
    // are checked because either being null would crash the next step.
    ConfigureItem* const channels = tab->ensurePage(configure::ChannelsPage);
    ASSERT_TRUE(channels != nullptr && channels->window != nullptr);
    auto* const inside = new wxTextCtrl(channels->window, wxID_ANY, L"", wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, L"edit on a hidden page");

    const automation::testing::Answer answer =
        m_script.call(m_app, "FocusWindow", {options({{"name", VARIANT::fromString(L"edit on a hidden page")}})});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    EXPECT_EQ(tab->currentPageName(), L"channels");
    // IsShownOnScreen also needs every parent to be shown, so this proves the switch on the window
    // itself and not just by the page name the tab reports.
    EXPECT_TRUE(inside->IsShownOnScreen());
}

} // namespace

namespace {

// Counts the matte frames shown while it lives: a screen copy of a top-level window shows one.
class MatteWatch
{
public:
    // The hook is registered with this object's address as its context, and the destructor removes
    // that same pair. The watch therefore has to stay at one address, which is why copying is
    // deleted: a copy would never be registered, yet its destructor would still try to remove a
    // hook.
    MatteWatch() { kelm::gui::wx::App::instance()->addEventHook(this, &MatteWatch::hook); }
    ~MatteWatch() { kelm::gui::wx::App::instance()->removeEventHook(this, &MatteWatch::hook); }
    MatteWatch(const MatteWatch&) = delete;
    MatteWatch& operator=(const MatteWatch&) = delete;

    // A running total since construction, not the number visible now; hiding a matte doesn't lower
    // it.
    int shown = 0;

private:
    static int hook(void* context, wxEvent& event)
    {
        // wxEVT_SHOW is sent for hiding too, so IsShown picks out the showing. The type is
        // compared first because the cast to wxShowEvent is valid only for that event.
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
            // Gives null when the sender isn't a wxFrame, so show events of other windows are
            // passed over.
            auto* const frame = wxDynamicCast(event.GetEventObject(), wxFrame);
            if (frame != nullptr && frame->GetTitle() == L"matte")
                ++static_cast<MatteWatch*>(context)->shown;
        }
        // Returned for counted and uncounted events alike; -1 is the value by which a wxWidgets
        // event filter lets an event go on to its handlers.
        return -1;
    }
};

class Screenshots : public WindowActions
{
protected:
    void SetUp() override
    {
        WindowActions::SetUp();
        // The application adds its image handlers at start-up; a test program has none yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        // A fixed place and size, so that the panel at (40, 30) with 120 by 70 pixels has room
        // around it inside the frame for an expanded shot.
        m_frame->SetSize(wxRect(60, 50, 640, 420));
        m_frame->Show();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    }

    // A missing or unreadable file gives wxDefaultSize, which is (-1, -1) and equals no real
    // picture size. Comparing the size thus also checks that a PNG was written, and the existence
    // test comes first so that LoadFile isn't tried on a missing file.
    static wxSize pngSize(const fs::path& file)
    {
        wxImage image;
        if (!fs::exists(file) || !image.LoadFile(kelm::String(file.wstring()), wxBITMAP_TYPE_PNG))
            return wxDefaultSize;
        return image.GetSize();
    }
};

TEST_F(Screenshots, TheMainWindowGoesToAPngOfItsSizeAndOtherOutputsAreAnsweredByTheirCode)
{
    const fs::path png = testsupport::screenshotFolder() / "takescreenshot-mainframe.png";
    fs::create_directories(png.parent_path());
    // A picture left by an earlier run would otherwise satisfy the size check without anything
    // having been written.
    fs::remove(png);
    MatteWatch matte;
    const automation::testing::Answer written =
        m_script.call(m_app, "TakeScreenShot", {options({{"outputFile", text(png)}})});
    EXPECT_EQ(written.hr, kelm::S_OK) << lastError();
    EXPECT_EQ(pngSize(png), m_frame->GetSize());
    // Read before the further cases run, as the watch goes on counting until the end of the test.
    EXPECT_EQ(matte.shown, 1);

    struct Case
    {
        const char* what;
        Options settings;
        kelm::HRESULT code;
    };
    // The codes separate two kinds of failure. A request that names no output or no window gets
    // E_INVALIDARG; one that is well formed but whose file can't be written, by its ending or its
    // folder, gets S_FALSE, which COM counts as a success code, so the exact code is compared.
    const Case cases[] = {
        {"neither the clipboard nor a file", {}, kelm::E_INVALIDARG},
        {"an ending no writer takes", {{"outputFile", text(m_dir.path() / "shot.gif")}}, kelm::S_FALSE},
        {"a missing folder", {{"outputFile", text(m_dir.path() / "missing" / "shot.png")}}, kelm::S_FALSE},
        {"a window naming nothing",
         {{"outputFile", text(m_dir.path() / "none.png")}, {"name", VARIANT::fromString(L"nothing")}},
         kelm::E_INVALIDARG},
    };
    for (const Case& c : cases) {
        const automation::testing::Answer answer = m_script.call(m_app, "TakeScreenShot", {options(c.settings)});
        EXPECT_EQ(Script::code(answer), c.code) << c.what;
    }
    EXPECT_FALSE(fs::exists(m_dir.path() / "shot.gif"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "none.png"));
}

TEST_F(Screenshots, PrintDrawsTheWindowAtItsSizeWithoutCopyingTheScreen)
{
    const fs::path png = m_dir.path() / "printed.png";
    MatteWatch matte;
    const automation::testing::Answer answer =
        m_script.call(m_app, "TakeScreenShot", {options({{"outputFile", text(png)}, {"print", VARIANT::fromBool(true)}})});
    EXPECT_EQ(answer.hr, kelm::S_OK) << lastError();
    EXPECT_EQ(pngSize(png), m_frame->GetSize());
    // Zero mattes where the test above counts one for the same window: with print set, the picture
    // has the same size but doesn't go through the screen copy.
    EXPECT_EQ(matte.shown, 0);
}

TEST_F(Screenshots, AControlIsCopiedWithoutAMatteAndExpandGrowsTheShotWithinTheScreen)
{
    auto* const panel = new wxPanel(m_frame, wxID_ANY, wxPoint(40, 30), wxSize(120, 70), wxTAB_TRAVERSAL, L"shot panel");
    panel->SetBackgroundColour(*wxRED);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return panel->IsShownOnScreen(); }));
    struct Case
    {
        const char* what;
        VARIANT expand;
        wxSize size;
    };
    // Expand is added on all four sides, so 10 turns 120 by 70 into 120 + 2 * 10 = 140 by 70 + 2 *
    // 10 = 90. Below zero it counts as none, and above it is cut at the display's edges, so one
    // million gives exactly the display size.
    const Case cases[] = {
        {"no expand", VARIANT(), wxSize(120, 70)},
        {"expand 10 on every side", VARIANT::fromI4(10), wxSize(140, 90)},
        {"a negative expand grows nothing", VARIANT::fromI4(-5), wxSize(120, 70)},
        {"a huge expand stops at the screen", VARIANT::fromI4(1000000), wxGetDisplaySize()},
    };
    for (const Case& c : cases) {
        const fs::path png = m_dir.path() / "panel.png";
        // All rounds write to the same file, so the picture of the round before must go first. The
        // "negative" round, for one, expects a size that "no expand" has already produced.
        fs::remove(png);
        MatteWatch matte;
        Options settings = {{"name", VARIANT::fromString(L"shot panel")}, {"outputFile", text(png)}};
        // An empty VARIANT marks the case without the option; it is left out rather than sent
        // empty.
        if (c.expand.vt != kelm::VT_EMPTY)
            settings.emplace_back("expand", c.expand);
        EXPECT_EQ(m_script.call(m_app, "TakeScreenShot", {options(settings)}).hr, kelm::S_OK) << c.what;
        EXPECT_EQ(pngSize(png), c.size) << c.what;
        EXPECT_EQ(matte.shown, 0) << c.what;
    }

    // The cursor is drawn into the shot; the shot keeps its size wherever the pointer is.
    const fs::path png = m_dir.path() / "cursor.png";
    EXPECT_EQ(m_script.call(m_app, "TakeScreenShot",
                            {options({{"name", VARIANT::fromString(L"shot panel")},
                                      {"outputFile", text(png)},
                                      {"cursor", VARIANT::fromBool(true)},
                                      {"expand", VARIANT::fromI4(10)}})})
                  .hr,
              kelm::S_OK);
    // The same 140 by 90 as the expand case above, now with the cursor asked for as well.
    EXPECT_EQ(pngSize(png), wxSize(140, 90));
}

} // namespace

namespace {

// --- the window-free parts of a screenshot ---

TEST(ScreenshotFile, TheTypeFollowsTheLowerCasedEnding)
{
    // wxBITMAP_TYPE_ANY stands for an ending with no type, as "shot.gif" has. In
    // "/tmp/folder.png/shot" the dot belongs to the folder, so only the last path component may be
    // searched for an ending.
    const std::pair<const wchar_t*, wxBitmapType> cases[] = {
        {L"/tmp/shot.png", wxBITMAP_TYPE_PNG},   {L"/tmp/SHOT.PNG", wxBITMAP_TYPE_PNG},
        {L"shot.bmp", wxBITMAP_TYPE_BMP},        {L"shot.Jpg", wxBITMAP_TYPE_JPEG},
        {L"shot.jpeg", wxBITMAP_TYPE_JPEG},      {L"shot.gif", wxBITMAP_TYPE_ANY},
        {L"shot", wxBITMAP_TYPE_ANY},            {L"/tmp/folder.png/shot", wxBITMAP_TYPE_ANY},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(automation::screenshotFileType(path), type) << wxString(path);
}

TEST(ScreenshotCursor, ThePictureIsBlendedByItsAlphaAndClippedToTheShot)
{
    wxImage picture(2, 2);
    picture.SetRGB(wxRect(0, 0, 2, 2), 0, 0, 0);
    // With no mask set, InitAlpha makes every pixel opaque. The two SetAlpha calls then change the
    // bottom row, and the top row stays solid black.
    picture.InitAlpha();
    picture.SetAlpha(1, 1, 128);   // half see-through: mid-grey over white
    picture.SetAlpha(0, 1, 0);     // fully see-through: the shot shows

    struct Case
    {
        const char* what;
        // Where the picture's top-left pixel lands in the shot. It may be negative or leave part
        // of the picture outside.
        wxPoint at;
        std::vector<std::pair<wxPoint, unsigned char>> reds;   // the red channel where it matters
    };
    // At (1, 1), the opaque top row blackens (1, 1) and (2, 1), the see-through pixel leaves (1,
    // 2) at 255, and the half one gives 255 * (255 - 128) / 255 = 127 at (2, 2). At (3, 3) only
    // the picture's first pixel fits. At (-1, -1) only its last one does, landing on (0, 0) with
    // 127.
    const Case cases[] = {
        {"inside", {1, 1}, {{{1, 1}, 0}, {{2, 1}, 0}, {{1, 2}, 255}, {{2, 2}, 127}, {{0, 0}, 255}}},
        {"over the bottom-right corner", {3, 3}, {{{3, 3}, 0}, {{2, 2}, 255}}},
        {"past the top-left corner", {-1, -1}, {{{0, 0}, 127}, {{1, 1}, 255}}},
    };
    for (const Case& c : cases) {
        // A new white shot for each case, since drawImageOver changes the image it is given and an
        // earlier cursor would show through.
        wxImage shot(4, 4);
        shot.SetRGB(wxRect(0, 0, 4, 4), 255, 255, 255);
        automation::drawImageOver(shot, picture, c.at);
        for (const auto& [point, red] : c.reds)
            EXPECT_EQ(shot.GetRed(point.x, point.y), red) << c.what << " at " << point.x << "," << point.y;
    }
}

} // namespace

namespace {

// --- clicks and keys, recorded instead of sent ---

// Writes down every step it is asked to inject; in place of the toolkit's simulator while it
// lives.
class InputRecorder : public automation::InputSimulator
{
public:
    // Steps go to a vector owned by the caller, which must outlive the recorder. That lets the
    // fixture read them after the simulator has taken ownership of the recorder, and lets a second
    // recorder carry on the same list.
    explicit InputRecorder(std::vector<std::string>& steps, bool available = true)
        : m_steps(steps), m_available(available)
    {
    }

    // False plays a display server that accepts no injected input; the recorder would still write
    // down any step that was asked for, so an empty list proves that none was.
    bool available() const override { return m_available; }
    // The text must match what InputActions::point builds, screen coordinates included, because
    // the tests compare steps as plain strings.
    void moveMouse(const wxPoint& point) override
    {
        add("move " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void click(int button) override { add("click " + std::to_string(button)); }
    void doubleClick(int button) override { add("double " + std::to_string(button)); }
    void press(int button) override { add("press " + std::to_string(button)); }
    void release(int button) override { add("release " + std::to_string(button)); }
    void keyDown(int key) override { add("down " + std::to_string(key)); }
    void keyUp(int key) override { add("up " + std::to_string(key)); }
    void typeText(const std::string& utf8) override { add("type " + utf8); }
    void selectEntry(const wxString& text) override { add("select " + text.utf8_string()); }

private:
    void add(std::string step) { m_steps.push_back(std::move(step)); }

    std::vector<std::string>& m_steps;
    bool m_available;
};

class InputActions : public WindowActions
{
protected:
    void SetUp() override
    {
        WindowActions::SetUp();
        // The simulator replaced here is kept, and TearDown puts it back. The recorder refers to
        // m_steps, so it has to be out of use before the fixture's members are destroyed.
        m_previous = automation::replaceInputSimulator(std::make_unique<InputRecorder>(m_steps));
        m_button = new kelm::gui::wx::Button(m_frame, L"Run it", 0, wxID_ANY);
        m_button->SetName(L"command button");
        // Counts the commands the button really runs. The recorder sends nothing to the toolkit,
        // so a count above zero means that the command was run directly and not by a simulated
        // click.
        m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            if (event.GetId() == m_button->GetId())
                ++m_commands;
            event.Skip();
        });
        m_panel = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 60), wxSize(200, 100), wxTAB_TRAVERSAL, L"click panel");
        m_edit = new wxTextCtrl(m_frame, wxID_ANY, L"typed before", wxPoint(0, 170), wxDefaultSize, 0,
                                wxDefaultValidator, L"key edit");
        m_frame->Show();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override { automation::replaceInputSimulator(std::move(m_previous)); }

    // Client coordinates of a window turned into the recorder's move step. The result depends on
    // where the window is, so it is right only after the frame has been placed on the screen.
    std::string point(wxWindow* window, int x, int y) const
    {
        const wxPoint screen = window->ClientToScreen(wxPoint(x, y));
        return "move " + std::to_string(screen.x) + "," + std::to_string(screen.y);
    }

    std::vector<std::string> m_steps;
    std::unique_ptr<automation::InputSimulator> m_previous;
    kelm::gui::wx::Button* m_button = nullptr;
    int m_commands = 0;
    wxPanel* m_panel = nullptr;
    wxTextCtrl* m_edit = nullptr;
};

TEST_F(InputActions, AButtonClickedWithTheDefaultsRunsItsCommandAndMovesNoMouse)
{
    const automation::testing::Answer answer =
        m_script.call(m_app, "Click", {options({{"name", VARIANT::fromString(L"command button")}})});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    // Checked straight after the call without running further events, so the command has to be
    // finished by the time the call returns.
    EXPECT_EQ(m_commands, 1);
    EXPECT_TRUE(m_steps.empty());
}

TEST_F(InputActions, EveryOtherClickIsInjectedAtItsPoint)
{
    const std::string panelPoint = point(m_panel, 1, 1);
    struct Case
    {
        const char* what;
        const wchar_t* window;
        Options settings;
        std::vector<std::string> steps;
    };
    // The point defaults to (1, 1) and the button to 1. "y" is given as the text "40" beside a
    // numeric "x", so both forms are accepted. "press" is three-valued: absent means a full click,
    // true only the press, false only the release. Either always_simulate or press takes a button
    // off its direct command and onto injected input.
    const Case cases[] = {
        {"the defaults: a left click at (1, 1)", L"click panel", {}, {panelPoint, "click 1"}},
        {"a given point", L"click panel", {{"x", VARIANT::fromI4(30)}, {"y", VARIANT::fromString(L"40")}},
         {point(m_panel, 30, 40), "click 1"}},
        {"the right button", L"click panel", {{"button", VARIANT::fromI4(3)}}, {panelPoint, "click 3"}},
        {"double", L"click panel", {{"double", VARIANT::fromBool(true)}}, {panelPoint, "double 1"}},
        {"press true: only down", L"click panel", {{"press", VARIANT::fromBool(true)}}, {panelPoint, "press 1"}},
        {"press false: only up", L"click panel", {{"press", VARIANT::fromBool(false)}}, {panelPoint, "release 1"}},
        {"move only", L"click panel", {{"move_only", VARIANT::fromBool(true)}}, {panelPoint}},
        {"a button always simulated", L"command button", {{"always_simulate", VARIANT::fromBool(true)}},
         {point(m_button, 1, 1), "click 1"}},
        {"a button pressed", L"command button", {{"press", VARIANT::fromBool(true)}}, {point(m_button, 1, 1), "press 1"}},
    };
    for (const Case& c : cases) {
        // The recorder only appends, so the steps of the round before have to be cleared for a
        // whole-list comparison.
        m_steps.clear();
        Options settings = c.settings;
        settings.emplace_back("name", VARIANT::fromString(c.window));
        EXPECT_EQ(m_script.call(m_app, "Click", {options(settings)}).hr, kelm::S_OK) << c.what;
        EXPECT_EQ(m_steps, c.steps) << c.what;
    }
    // The two button cases were injected, and the recorder swallowed them, so the command never
    // ran.
    EXPECT_EQ(m_commands, 0);
}

TEST_F(InputActions, KeysGoDownInOrderAndUpInReverseAfterTheTargetTookTheFocus)
{
    const std::string ctrl = std::to_string(WXK_CONTROL);
    const std::string shift = std::to_string(WXK_SHIFT);
    const std::string alt = std::to_string(WXK_ALT);
    // The char is promoted to int, so this is the key code "83" and not the letter.
    const std::string s = std::to_string('S');
    struct Case
    {
        const char* what;
        Options settings;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"Ctrl+S down and up", {{"key", VARIANT::fromString(L"Ctrl+S")}},
         {"down " + ctrl, "down " + s, "up " + s, "up " + ctrl}},
        {"pressed true: only down", {{"key", VARIANT::fromString(L"Ctrl+S")}, {"pressed", VARIANT::fromBool(true)}},
         {"down " + ctrl, "down " + s}},
        {"pressed false: only up", {{"key", VARIANT::fromString(L"Ctrl+S")}, {"pressed", VARIANT::fromBool(false)}},
         {"up " + s, "up " + ctrl}},
        {"modifiers Alt, Ctrl, Shift whatever the text's order", {{"key", VARIANT::fromString(L"Shift+Alt+Ctrl+F5")}},
         {"down " + alt, "down " + ctrl, "down " + shift, "down " + std::to_string(WXK_F5), "up " + std::to_string(WXK_F5),
          "up " + shift, "up " + ctrl, "up " + alt}},
        {"a key code", {{"key", VARIANT::fromI4(WXK_RETURN)}},
         {"down " + std::to_string(WXK_RETURN), "up " + std::to_string(WXK_RETURN)}},
        {"text as UTF-8 then the selection",
         {{"text", VARIANT::fromString(L"gr\u00FC\u00DFe")}, {"select", VARIANT::fromString(L"second")}},
         {"type gr\xC3\xBC\xC3\x9F" "e", "select second"}},
    };
    for (const Case& c : cases) {
        m_steps.clear();
        // Clears the selection that the round before left, so that the full selection found below
        // must come from this call.
        m_edit->SetSelection(0, 0);
        Options settings = c.settings;
        settings.emplace_back("name", VARIANT::fromString(L"key edit"));
        EXPECT_EQ(m_script.call(m_app, "Keyboard", {options(settings)}).hr, kelm::S_OK) << c.what;
        EXPECT_EQ(m_steps, c.steps) << c.what;
        // Focused as from the keyboard: the edit's text is selected for typing over.
        long from = -1;
        long to = -1;
        m_edit->GetSelection(&from, &to);
        EXPECT_EQ(from, 0) << c.what;
        // The recorder types nothing, so the edit still holds "typed before" and the selection
        // runs from 0 to 12.
        EXPECT_EQ(to, m_edit->GetLastPosition()) << c.what;
    }
}

TEST_F(InputActions, RequestsThatCannotRunAreRefusedBeforeAnyInput)
{
    struct Case
    {
        const char* what;
        const char* member;
        Options settings;
    };
    // Each case fails at a different point, yet no step may have been recorded and the edit may
    // not have been focused. The first is the telling one: its target exists, so the key text has
    // to be parsed before the focus moves.
    const Case cases[] = {
        {"a key text that does not parse", "Keyboard",
         {{"name", VARIANT::fromString(L"key edit")}, {"key", VARIANT::fromString(L"Ctrl+Nonsense")}}},
        {"a keyboard target naming nothing", "Keyboard",
         {{"name", VARIANT::fromString(L"nothing")}, {"key", VARIANT::fromString(L"A")}}},
        {"no keyboard target: no default window", "Keyboard", {{"key", VARIANT::fromString(L"A")}}},
        {"no click target: no default window", "Click", {}},
    };
    for (const Case& c : cases) {
        m_edit->SetSelection(0, 0);
        EXPECT_EQ(Script::code(m_script.call(m_app, c.member, {options(c.settings)})), kelm::E_INVALIDARG) << c.what;
        EXPECT_TRUE(m_steps.empty()) << c.what;
        long from = -1;
        long to = -1;
        m_edit->GetSelection(&from, &to);
        // The selection is still empty. Focusing the edit for Keyboard selects its whole text, as
        // the test above shows, so this tells that the focus step wasn't reached.
        EXPECT_EQ(to, from) << c.what;
    }
    EXPECT_EQ(m_commands, 0);
}

TEST_F(InputActions, ADeferredRequestRunsAfterTheCallReturned)
{
    const automation::testing::Answer answer = m_script.call(
        m_app, "Click", {options({{"name", VARIANT::fromString(L"click panel")}, {"deferred", VARIANT::fromBool(true)}})});
    // S_OK here means that the request was accepted. The click itself is looked for only after the
    // pending events have run.
    EXPECT_EQ(answer.hr, kelm::S_OK);
    testsupport::runPendingEvents();
    EXPECT_EQ(m_steps, (std::vector<std::string>{point(m_panel, 1, 1), "click 1"}));
}

TEST_F(InputActions, ADisplayServerTakingNoInputRefusesWhatNeedsItAndStillClicksButtons)
{
    // The returned recorder is dropped at once, and m_previous still holds the simulator from
    // before the test, so TearDown restores the right one.
    automation::replaceInputSimulator(std::make_unique<InputRecorder>(m_steps, false));
    const automation::testing::Answer panel =
        m_script.call(m_app, "Click", {options({{"name", VARIANT::fromString(L"click panel")}})});
    // E_FAIL and not E_INVALIDARG: the request is well formed, but the display can't carry it out.
    // The last error names Wayland, so a script's writer can see the cause.
    EXPECT_EQ(Script::code(panel), kelm::E_FAIL);
    EXPECT_THAT(lastError(), testing::HasSubstr("Wayland"));
    const automation::testing::Answer keys = m_script.call(
        m_app, "Keyboard", {options({{"name", VARIANT::fromString(L"key edit")}, {"key", VARIANT::fromString(L"Ctrl+S")}})});
    EXPECT_EQ(Script::code(keys), kelm::E_FAIL);
    EXPECT_TRUE(m_steps.empty());

    // A default click on a button needs no simulator, so it works even here and runs the command
    // once.
    EXPECT_EQ(m_script.call(m_app, "Click", {options({{"name", VARIANT::fromString(L"command button")}})}).hr, kelm::S_OK);
    EXPECT_EQ(m_commands, 1);
}

} // namespace

namespace {

// --- the open pop-up menu ---

TEST_F(Screenshots, TheOpenPopupMenuIsPhotographedAndEndedWhileItsLoopRuns)
{
    wxMenu menu;
    menu.Append(wxID_ANY, L"First item");
    menu.Append(wxID_ANY, L"Second item with a longer label");
    const fs::path png = testsupport::screenshotFolder() / "takescreenshot-popupmenu.png";
    fs::create_directories(png.parent_path());
    fs::remove(png);
    // Both option objects are made before the menu opens and are used a second time after it has
    // gone, so the different answers come from the menu's state and not from the arguments.
    const VARIANT shot = options({{"menu", VARIANT::fromBool(true)}, {"outputFile", text(png)}});
    const VARIANT close = options({{"menu", VARIANT::fromBool(true)}});

    // Filled in from inside the menu's loop and checked after PopupMenu has returned. Without a
    // value, the menu never reported a rectangle on the screen.
    std::optional<wxRect> shown;
    automation::testing::Answer shotAnswer;
    automation::testing::Answer closeAnswer;
    bool asked = false;
    // The calls come while the toolkit runs the menu's own loop, as a script's do.
    m_frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        // Lets through only the first opening of this very menu, so the calls are queued once. The
        // flag also tells afterwards whether the menu opened at all.
        if (asked || event.GetMenu() != &menu)
            return;
        asked = true;
        // The open event comes before the menu is on the screen, so the work is queued and then
        // waits for the rectangle. It is taken before the shot, while the menu is still up, and
        // the close comes last, as it ends the loop that all of this runs in.
        m_frame->CallAfter([&] {
            testsupport::runEventLoopUntil([] { return automation::popupMenuScreenRect().has_value(); });
            shown = automation::popupMenuScreenRect();
            shotAnswer = m_script.call(m_app, "TakeScreenShot", {shot});
            closeAnswer = m_script.call(m_app, "CloseWindow", {close});
        });
    });
    // Only for a display that never shows the menu: the loop would wait for ever.
    wxTimer rescue;
    rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { automation::dismissPopupMenu(); });
    rescue.StartOnce(20000);
    // Blocks until the menu has ended, so the handler, the queued calls and the rescue timer all
    // run inside this line. That also keeps the locals they refer to alive.
    m_frame->PopupMenu(&menu, wxPoint(30, 30));
    rescue.Stop();

    ASSERT_TRUE(asked) << "the menu was never shown";
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shotAnswer.hr, kelm::S_OK) << lastError();
    // The picture has the size of the menu alone, not of the main frame beneath it.
    EXPECT_EQ(pngSize(png), shown->GetSize());
    EXPECT_EQ(closeAnswer.hr, kelm::S_OK);
    EXPECT_EQ(automation::openPopupMenu(), nullptr);
    // With the menu gone, both have nothing to act on.
    EXPECT_EQ(Script::code(m_script.call(m_app, "CloseWindow", {close})), kelm::E_INVALIDARG);
    // The same options that gave S_OK while the menu was open are now refused; the call doesn't
    // fall back to another window.
    EXPECT_EQ(Script::code(m_script.call(m_app, "TakeScreenShot", {shot})), kelm::E_INVALIDARG);
}

} // namespace
