// The application object as a script drives it over the automation socket, against a main
// frame in this process: its answers, the main frame's own failure texts, the file options of
// a save, actions by identifier, and the one object every client shares.
#include "support_serveddesigner.h"

#include "application/automationserver_application.h"
#include "application/automationserver_factory.h"

#include "options/automation_optionsmap.h"

#include "frame/mainframe_appmainframe.h"
#include "registry/actions_registry.h"
#include "tab/mainframe_configuretab.h"

#include "catalogue/setup_displaytypes.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Tests the one Checked bit in the action's flags, so the other flags have no influence on the
// answer.
bool isChecked(const kelm::gui::wx::Action& action)
{
    return (action.flags & kelm::gui::wx::Action::Checked) != 0;
}

// Counts the action's triggers and the suppression counter each ran under: above 0 means it
// ran inside the automation call, 0 after the call returned.
struct TriggerLog
{
    // The handler captures this, so the log has to stay at one address and be destroyed before the
    // action; the tests keep it as a local while the frame still lives.
    explicit TriggerLog(kelm::gui::wx::Action& action)
    {
        connection = action.triggered.connect([this](bool, kelm::gui::wx::ActionEventArgs&) {
            // The counter is read while the action is being triggered. Read later, it would no
            // longer tell a run inside the call from one after it.
            suppression.push_back(kelm::gui::wx::msgbox::messageBoxSuppression());
        });
    }
    // The action belongs to the frame and outlives the log; without the disconnect, a later
    // trigger would write into a destroyed vector.
    ~TriggerLog() { connection.disconnect(); }
    kelm::SignalConnection connection;
    std::vector<int> suppression;
};

// Gives each test its own application handle on top of the served designer. Calls through m_script
// cross the socket and run the event loop while they wait; calls on the ComApplication pointer
// stay on this thread and run no loop of their own.
class ApplicationObject : public ServedDesigner
{
protected:
    void SetUp() override
    {
        // createApplication reports failure as handle 0, and the fatal assertion in SetUp then
        // keeps the test body from running with an unusable handle.
        m_app = m_script.createApplication();
        ASSERT_NE(m_app, 0u);
    }

    // Reads the text over the socket, so it also sees errors left by direct calls on the shared
    // application object.
    std::string lastError() { return Script::text(m_script.get(m_app, "LastErrorString")); }

    std::uint64_t m_app = 0;
};

// The expected version text is the title RegisteredServer sets before the frame is made, so this
// literal has to change together with app::TitleWithVersion.
TEST_F(ApplicationObject, VersionAndTheMembersNotProvided)
{
    const automation::testing::Answer version = m_script.get(m_app, "Version");
    EXPECT_EQ(version.hr, kelm::S_OK);
    EXPECT_EQ(Script::text(version), "KELM Screen Mill 2.4.2.522");

    // Script::code takes the member's own code out of an exception answer, so the check holds
    // whether E_NOTIMPL arrives directly or as the scode of DISP_E_EXCEPTION.
    for (const char* member : {"Setup", "Tabs"}) {
        const automation::testing::Answer answer = m_script.get(m_app, member);
        EXPECT_EQ(Script::code(answer), kelm::E_NOTIMPL) << member;
        EXPECT_EQ(Script::objectHandle(answer), 0u) << member;
    }
    const automation::testing::Answer path = m_script.get(m_app, "ModulePath");
    EXPECT_EQ(path.hr, kelm::S_OK);
    // /proc/self/exe is the running test program, since the server lives in this same process.
    EXPECT_EQ(fs::path(Script::text(path)), fs::read_symlink("/proc/self/exe"));
}

// The four identifiers are an empty one, an unknown one, one differing only in case and one with a
// leading space: the lookup is exact and neither trims nor folds case.
TEST_F(ApplicationObject, UnknownActionsAreRefusedAndTriggerNothing)
{
    kelm::gui::wx::Action& lock = m_frame->actions().lockLayout;
    const bool before = isChecked(lock);
    TriggerLog triggers(lock);
    for (const char* identifier : {"", "actions/nothing", "actions/LockLayout", " actions/lockLayout"}) {
        const automation::testing::Answer answer =
            m_script.call(m_app, "InvokeAction", {VARIANT(), VARIANT::fromString(kelm::String::fromUtf8(identifier))});
        EXPECT_EQ(Script::code(answer), kelm::E_INVALIDARG) << "\"" << identifier << "\"";
    }
    // A refused action could still have been queued for later; emptying the event queue first
    // makes the two checks below cover that as well.
    testsupport::runPendingEvents();
    EXPECT_TRUE(triggers.suppression.empty());
    EXPECT_EQ(isChecked(lock), before);
}

// Follows one checkable action through four calls, each starting from the state the previous one
// left: before, !before, before, !before. The order of the steps therefore matters.
TEST_F(ApplicationObject, ToggleSetsTheCheckedStateAndDeferredRunsAfterTheAnswer)
{
    kelm::gui::wx::Action& lock = m_frame->actions().lockLayout;
    ASSERT_TRUE(kelm::gui::wx::isActionCheckable(lock));
    const bool before = isChecked(lock);
    TriggerLog triggers(lock);
    const VARIANT id = VARIANT::fromString(L"actions/lockLayout");

    // Asking for the state the action already has succeeds without triggering it: "toggle" names
    // the wanted state, it does not ask for a flip.
    const std::uint64_t same = m_script.options(m_app, {{"toggle", VARIANT::fromBool(before)}});
    EXPECT_EQ(m_script.call(m_app, "InvokeAction", {automation::testing::handleArgument(same), id}).hr, kelm::S_OK);
    EXPECT_EQ(isChecked(lock), before);
    EXPECT_TRUE(triggers.suppression.empty());

    const std::uint64_t flip = m_script.options(m_app, {{"toggle", VARIANT::fromBool(!before)}});
    EXPECT_EQ(m_script.call(m_app, "InvokeAction", {automation::testing::handleArgument(flip), id}).hr, kelm::S_OK);
    EXPECT_EQ(isChecked(lock), !before);
    ASSERT_EQ(triggers.suppression.size(), 1u);
    EXPECT_GT(triggers.suppression[0], 0) << "ran inside the call";

    // Without "toggle" the action is triggered as from its menu: it flips. Options that are
    // no options object are no options.
    EXPECT_EQ(m_script.call(m_app, "InvokeAction", {VARIANT::fromBool(!before), id}).hr, kelm::S_OK);
    // The action stood at !before and the argument was the bool !before. Read as a wanted state it
    // would have changed nothing, so the flip back to before shows that the bare bool was ignored.
    EXPECT_EQ(isChecked(lock), before);
    ASSERT_EQ(triggers.suppression.size(), 2u);

    // The action is at before again, so the wanted state !before is a real change and has to
    // produce a third trigger.
    const std::uint64_t later = m_script.options(
        m_app, {{"deferred", VARIANT::fromBool(true)}, {"toggle", VARIANT::fromBool(!before)}});
    EXPECT_EQ(m_script.call(m_app, "InvokeAction", {automation::testing::handleArgument(later), id}).hr, kelm::S_OK);
    // The script let go of its options: the request holds its own reference.
    EXPECT_EQ(m_script.release(later).hr, kelm::S_OK);
    // Nothing is checked between the call and this pass, because the script's calls run the event
    // loop themselves and the deferred action may already have run during one of them.
    testsupport::runPendingEvents();
    EXPECT_EQ(isChecked(lock), !before);
    ASSERT_EQ(triggers.suppression.size(), 3u);
    EXPECT_EQ(triggers.suppression[2], 0) << "ran after the call returned";
}

// Calls the object directly instead of through the script, so no event loop runs between the
// request and the checks and the delay itself can be seen.
TEST_F(ApplicationObject, ADeferredActionRunsAtTheNextEventLoopPass)
{
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    kelm::gui::wx::Action& lock = m_frame->actions().lockLayout;
    const bool before = isChecked(lock);
    TriggerLog triggers(lock);
    auto* const options = new automation::ComOptionsMap;
    options->SetProperty(kelm::BSTR::fromString(L"deferred"), VARIANT::fromBool(true));
    VARIANT argument = VARIANT::fromDispatch(options);
    // The variant holds its own reference, so the creator's is given up here and the map lives as
    // long as something still refers to it.
    options->Release();
    EXPECT_EQ(app->InvokeAction(kelm::BSTR::fromString(L"actions/lockLayout"), argument), kelm::S_OK);
    // InvokeAction has already answered S_OK, yet nothing has been triggered: success here means
    // the request was accepted, not that the action ran.
    EXPECT_TRUE(triggers.suppression.empty());
    EXPECT_EQ(isChecked(lock), before);
    testsupport::runPendingEvents();
    EXPECT_EQ(triggers.suppression.size(), 1u);
    EXPECT_EQ(isChecked(lock), !before);
}

TEST_F(ApplicationObject, ARefusedOverwriteKeepsTheFileAndTheOptionsAllowIt)
{
    // The save needs a current setup, and the extension used below depends on the display type the
    // new setup brings.
    ASSERT_EQ(m_script.call(m_app, "NewSetup", {VARIANT()}).hr, kelm::S_OK);
    ASSERT_TRUE(m_frame->currentSetup());
    const fs::path target = m_dir.path() / ("existing." + setupExtension(m_frame->currentDisplayType()).toUtf8());
    testsupport::writeFile(target, "old bytes");
    const VARIANT path = VARIANT::fromString(kelm::String(target.wstring()));

    // Arguments go last first, so the empty variant is the options and path is the file name.
    // Without options an existing file is not overwritten.
    const automation::testing::Answer refused = m_script.call(m_app, "SaveSetupAs", {VARIANT(), path});
    EXPECT_EQ(refused.hr, kelm::DISP_E_EXCEPTION);
    EXPECT_EQ(Script::code(refused), kelm::E_FAIL);
    // The refusal is two lines, the reason and then the full path. The same text must reach the
    // script both as LastErrorString and as the exception's description.
    const std::string refusal =
        "File already exists and overwrites are not allowed by the file options (OverwriteAllow == false).\n" +
        target.string();
    EXPECT_EQ(lastError(), refusal);
    EXPECT_EQ(refused.description.value_or(""), refusal);
    // The refusal must come before the file is opened for writing, or the old contents would be
    // lost even though the call failed.
    EXPECT_EQ(testsupport::readFile(target), "old bytes");

    const std::uint64_t allow = m_script.options(
        m_app, {{"allowFileOverwrite", VARIANT::fromBool(true)}, {"silentFileOverwrite", VARIANT::fromBool(true)}});
    EXPECT_EQ(m_script.call(m_app, "SaveSetupAs", {automation::testing::handleArgument(allow), path}).hr, kelm::S_OK);
    EXPECT_NE(testsupport::readFile(target), "old bytes");
    // A successful save clears the error the refused one left, so a script does not read a stale
    // text.
    EXPECT_EQ(lastError(), "");
}

TEST_F(ApplicationObject, AMissingSetupFailsWithTheMainFramesOwnText)
{
    // The path lies in the fixture's own temporary folder, where no such file is written.
    const std::string missing = (m_dir.path() / "missing.ksm").string();
    const automation::testing::Answer answer =
        m_script.call(m_app, "OpenSetup", {VARIANT(), VARIANT::fromString(kelm::String::fromUtf8(missing))});
    EXPECT_EQ(answer.hr, kelm::DISP_E_EXCEPTION);
    EXPECT_EQ(Script::code(answer), kelm::E_FAIL);
    EXPECT_EQ(answer.description.value_or(""), "Selected file does not exist");
    EXPECT_EQ(lastError(), "Selected file does not exist");
    EXPECT_TRUE(logged("ComApplication::OpenSetup FAIL"));
    EXPECT_FALSE(m_frame->currentSetup());

    // The generic text fills only an empty one: an empty path fails without a box of its own.
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    // The direct call returns E_FAIL itself; over the socket the same failure arrives as
    // DISP_E_EXCEPTION with E_FAIL as its scode.
    EXPECT_EQ(app->OpenSetup(kelm::BSTR::fromString(L""), VARIANT()), kelm::E_FAIL);
    EXPECT_EQ(lastError(), "Failed to open setup.");
}

TEST_F(ApplicationObject, ANewSetupAndTheConfigureTabsPages)
{
    const std::uint64_t keep = m_script.options(m_app, {{"discardModifiedFiles", VARIANT::fromBool(true)}});
    ASSERT_EQ(m_script.call(m_app, "NewSetup", {automation::testing::handleArgument(keep)}).hr, kelm::S_OK);
    ASSERT_TRUE(m_frame->currentSetup());
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);

    // Two different pages are set in turn, so a getter that kept answering one fixed page would
    // fail on the other.
    for (const char* page : {"logger", "screens"}) {
        EXPECT_EQ(app->put_CurrentTabID(kelm::BSTR::fromString(kelm::String::fromUtf8(page))), kelm::S_OK);
        kelm::BSTR current;
        EXPECT_EQ(app->get_CurrentTabID(&current), kelm::S_OK);
        EXPECT_EQ(kelm::stringFromBSTR(current).toUtf8(), page);
    }
    kelm::BSTR sub;
    EXPECT_EQ(app->get_CurrentSubTabID(&sub), kelm::S_OK);
    // Compared with the configure tab's own answer rather than a fixed name, so the test does not
    // depend on which sub page a page opens with.
    EXPECT_EQ(kelm::stringFromBSTR(sub), m_frame->configureTab()->currentSubPageName());
}

TEST_F(ApplicationObject, VisibleAndFullScreenFollowTheMainWindow)
{
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    // Starts at -1, which is neither answer, so a getter that returned S_OK without writing would
    // be noticed.
    long value = -1;
    EXPECT_EQ(app->put_Visible(1), kelm::S_OK);
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(app->get_Visible(&value), kelm::S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(app->put_FullScreen(1), kelm::S_OK);
    EXPECT_EQ(app->get_FullScreen(&value), kelm::S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(app->put_FullScreen(0), kelm::S_OK);
    EXPECT_EQ(app->get_FullScreen(&value), kelm::S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(app->put_Visible(0), kelm::S_OK);
    EXPECT_FALSE(m_frame->IsShown());
    EXPECT_EQ(app->get_Visible(&value), kelm::S_OK);
    EXPECT_EQ(value, 0);
    // These two getters answer a null result pointer with E_INVALIDARG, while get_Version answers
    // it with E_POINTER.
    EXPECT_EQ(app->get_Visible(nullptr), kelm::E_INVALIDARG);
    EXPECT_EQ(app->get_FullScreen(nullptr), kelm::E_INVALIDARG);
}

TEST_F(ApplicationObject, WithoutAMainWindowTheFrameMembersAnswerEPointer)
{
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    // The fixture's destructor asks AppMainFrame::instance() and not m_frame before deleting, so
    // destroying the frame here does not lead to a second delete.
    delete m_frame;
    m_frame = nullptr;
    ASSERT_EQ(AppMainFrame::instance(), nullptr);
    long value = 0;
    kelm::BSTR text;
    // A non-null marker that is never dereferenced: get_Setup has to overwrite it with null even
    // though it fails.
    kelm::IDispatch* object = reinterpret_cast<kelm::IDispatch*>(&value);
    const VARIANT none;
    const kelm::BSTR path = kelm::BSTR::fromString(L"x.ksm");
    // The calls run in the order listed while the array is being initialised; the loop afterwards
    // only compares the stored codes, so each mismatch is reported under its member's name.
    struct Case
    {
        const char* member;
        kelm::HRESULT hr;
    } cases[] = {
        {"Visible get", app->get_Visible(&value)},
        {"Visible put", app->put_Visible(1)},
        {"FullScreen get", app->get_FullScreen(&value)},
        {"FullScreen put", app->put_FullScreen(1)},
        {"InvokeAction", app->InvokeAction(kelm::BSTR::fromString(L"actions/lockLayout"), none)},
        {"OpenSetup", app->OpenSetup(path, none)},
        {"SaveSetup", app->SaveSetup(none)},
        {"SaveSetupAs", app->SaveSetupAs(path, none)},
        {"NewSetup", app->NewSetup(none)},
        {"Setup", app->get_Setup(&object)},
        {"CurrentTabID get", app->get_CurrentTabID(&text)},
        {"CurrentTabID put", app->put_CurrentTabID(path)},
        {"CurrentSubTabID get", app->get_CurrentSubTabID(&text)},
        {"SetSimulationChannel", app->SetSimulationChannel(path, VARIANT::fromR8(1.0))},
        {"ImportCanDbc", app->ImportCanDbc(path, none)},
        {"BindSimuatorCANPort", app->BindSimuatorCANPort(0, path, none)},
        {"SimulatorRunning get", app->get_SimulatorRunning(&value)},
        {"SimulatorRunning put", app->put_SimulatorRunning(1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hr, kelm::E_POINTER) << c.member;
    EXPECT_EQ(object, nullptr);
    // The members that need no window still answer.
    EXPECT_EQ(app->get_Version(&text), kelm::S_OK);
    EXPECT_EQ(app->get_LastErrorString(&text), kelm::S_OK);
    EXPECT_EQ(app->get_Version(nullptr), kelm::E_POINTER);
}

// The main frame exists here, so E_POINTER from SimulatorRunning comes from the absent simulator
// page. The channel and port calls answer S_OK even for a port name that does not exist, so their
// success does not show that anything was bound.
TEST_F(ApplicationObject, TheSimulatorMembersAnswerAsADesignerWithoutASimulatorPage)
{
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    long running = -1;
    EXPECT_EQ(app->get_SimulatorRunning(&running), kelm::E_POINTER);
    EXPECT_EQ(app->put_SimulatorRunning(1), kelm::E_POINTER);
    EXPECT_EQ(app->SetSimulationChannel(kelm::BSTR::fromString(L"speed"), VARIANT::fromString(L"12.5")), kelm::S_OK);
    EXPECT_EQ(app->BindSimuatorCANPort(0, kelm::BSTR::fromString(L"no such port"), VARIANT()), kelm::S_OK);
    // Nothing can import a database yet, which a script must hear.
    EXPECT_EQ(app->ImportCanDbc(kelm::BSTR::fromString(L"/tmp/any.dbc"), VARIANT()), kelm::E_NOTIMPL);
}

TEST_F(ApplicationObject, InterfacesItAnswers)
{
    automation::ComApplication* const app = automation::ComApplicationFactory::instance().application();
    ASSERT_NE(app, nullptr);
    // The three interfaces must give the same address. Each successful QueryInterface adds a
    // reference, which the Release in the loop gives back so that the shared object's count stays
    // balanced.
    for (const kelm::IID& iid : {kelm::IID_IUnknown, kelm::IID_IDispatch, automation::IID_IMillApplication}) {
        void* object = nullptr;
        EXPECT_EQ(app->QueryInterface(iid, &object), kelm::S_OK);
        EXPECT_EQ(object, static_cast<automation::IMillApplication*>(app));
        static_cast<kelm::IUnknown*>(object)->Release();
    }
    // Starts as its own address, hence not null, so the null checked below must have been written
    // by the refusing call.
    void* object = &object;
    EXPECT_EQ(app->QueryInterface(automation::IID_IMillCANPorts, &object), kelm::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

} // namespace
