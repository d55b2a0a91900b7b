// The application object, its class factory and the server's registration as scripts and the
// switches meet them: members without a main window, the failure texts a script reads back,
// actions by identifier, the one shared object and what ends the server, the registry lines,
// and the CAN port list object.
#include "support_registrytree.h"
#include "support_serveddesigner.h"

#include "ports/automationserver_canports.h"
#include "transport/automation_server.h"

#include "canports/support/automation_fakeadapters.h"
#include "frame/automation_callframe.h"
#include "options/automation_optionsmap.h"

#include "registry/actions_registry.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using automation::ComApplication;
using automation::ComApplicationFactory;
using automation::IID_IMillApplication;
using automation::IMillApplication;
using automation::IMillOptionsMap;
using automation::testing::Answer;
using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::BSTR;
using kelm::HRESULT;
using kelm::String;
using kelm::VARIANT;

namespace {

// An interface identifier the application object does not answer. It serves both refusals of
// CreateInstance: one while an object is already alive, one on the very first request, and the two
// leave the server in different states.
const kelm::IID IID_Foreign{"6b8d2f40-1c3e-4f7a-9d21-5e0c7a3b9f11"};

// ---------------------------------------------------------------------------------------------
// The text of a code, as the registration's failure lines print it.

TEST(ApplicationCasesHresultText, KnownCodesThenTheDispatchRangeThenUnknown)
{
    // The rows sit on both edges of the dispatch range. Its number is the code minus 0x80040200,
    // so 0x80040300 gives 0x100 = 256 and 0x8004FFFF gives 0xFDFF = 65023; 0x80040200 itself and
    // 0x80050000 fall outside and get the unknown text. That text prints upper case hex without
    // leading zeros, so 0x00000001 reads 0x1.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0x80070005u, "Access is denied."},
        {0x8002801Du, "Library not registered."},
        // The dispatch range starts one above 0x80040200 and counts from 1.
        {0x80040200u, "Unknown error 0x80040200"},
        {0x80040201u, "IDispatch error #1"},
        {0x80040300u, "IDispatch error #256"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x80050000u, "Unknown error 0x80050000"},
        {0x00000001u, "Unknown error 0x1"},
        {0x800A01ADu, "Unknown error 0x800A01AD"},
    };
    // The table keeps its codes unsigned, because literals such as 0x80070005u have the top bit
    // set; the cast to HRESULT happens only for the call. The failure message prints the unsigned
    // value in hex, so it can be matched to its row.
    for (const auto& [code, text] : cases)
        EXPECT_EQ(automation::hresultText(static_cast<HRESULT>(code)), text) << std::hex << code;
}

// ---------------------------------------------------------------------------------------------
// A private registry store with the contract bound to the program, no main window, and the
// server's end counted.

class ApplicationCasesWithoutFrame : public testing::Test
{
protected:

    // Asks the factory for the application interface and hands the caller one reference, which the
    // caller must release. The cast from void* is valid only because the requested identifier and
    // the target type name the same interface. A failure is recorded but does not stop the test,
    // and the pointer starts as null so that a caller can check it.
    IMillApplication* create(ComApplicationFactory& factory)
    {
        void* object = nullptr;
        EXPECT_EQ(factory.CreateInstance(nullptr, IID_IMillApplication, &object), kelm::S_OK);
        return static_cast<IMillApplication*>(object);
    }

    // Must stay declared before m_server, whose initialiser reads this directory's path. Members
    // are destroyed in reverse order, so the server registration goes before the directory object
    // does.
    testsupport::TempDir m_dir;
    automationserver_test::RegisteredServer m_server{m_dir.path()};
};

// Calls the window-bound members on an object made while no main window exists, and expects the
// same code from each. The window check therefore has to come before a member's other work: Setup
// and Tabs answer E_NOTIMPL once a window is there, but E_POINTER here.
TEST_F(ApplicationCasesWithoutFrame, EveryMemberOfTheWindowAnswersEPointer)
{
    // The whole test rests on this precondition. With a main window left over from elsewhere, the
    // calls below would reach it instead of answering E_POINTER.
    ASSERT_EQ(AppMainFrame::instance(), nullptr);
    ComApplicationFactory factory;
    IMillApplication* const application = create(factory);
    ASSERT_NE(application, nullptr);

    long number = 7;
    BSTR text;
    kelm::IDispatch* dispatch = nullptr;
    const VARIANT none;
    const BSTR path = BSTR::fromString(L"/tmp/none.smsetup");
    // Each entry defers its call in a lambda, so one loop can run them all and name the failing
    // member. The lambdas capture the locals by reference, which holds because the loop runs in
    // the same scope.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> members = {
        {"Visible get", [&] { return application->get_Visible(&number); }},
        {"Visible put", [&] { return application->put_Visible(1); }},
        {"FullScreen get", [&] { return application->get_FullScreen(&number); }},
        {"FullScreen put", [&] { return application->put_FullScreen(1); }},
        {"InvokeAction", [&] { return application->InvokeAction(BSTR::fromString(L"actions/lockLayout"), none); }},
        {"OpenSetup", [&] { return application->OpenSetup(path, none); }},
        {"SaveSetup", [&] { return application->SaveSetup(none); }},
        {"SaveSetupAs", [&] { return application->SaveSetupAs(path, none); }},
        {"NewSetup", [&] { return application->NewSetup(none); }},
        {"Setup", [&] { return application->get_Setup(&dispatch); }},
        {"Tabs", [&] { return application->get_Tabs(&dispatch); }},
        {"CurrentTabID get", [&] { return application->get_CurrentTabID(&text); }},
        {"CurrentTabID put", [&] { return application->put_CurrentTabID(BSTR::fromString(L"Display")); }},
        {"CurrentSubTabID get", [&] { return application->get_CurrentSubTabID(&text); }},
        {"CurrentSubTabID put", [&] { return application->put_CurrentSubTabID(BSTR::fromString(L"Display")); }},
        {"SetSimulationChannel", [&] { return application->SetSimulationChannel(BSTR::fromString(L"speed"), VARIANT::fromR8(3)); }},
        {"ImportCanDbc", [&] { return application->ImportCanDbc(path, none); }},
        {"BindSimuatorCANPort", [&] { return application->BindSimuatorCANPort(0, BSTR::fromString(L"PCAN-USB 1"), none); }},
        {"SimulatorRunning get", [&] { return application->get_SimulatorRunning(&number); }},
        {"SimulatorRunning put", [&] { return application->put_SimulatorRunning(1); }},
    };
    for (const auto& [name, call] : members)
        EXPECT_EQ(call(), kelm::E_POINTER) << name;
    // Both object getters were given this pointer, and neither may leave anything in it when it
    // fails.
    EXPECT_EQ(dispatch, nullptr);

    // The members that need no window still answer.
    EXPECT_EQ(application->get_Version(&text), kelm::S_OK);
    EXPECT_EQ(kelm::stringFromBSTR(text), String(app::TitleWithVersion));
    EXPECT_EQ(application->get_ModulePath(&text), kelm::S_OK);
    // The module path is compared with the target of /proc/self/exe, the Linux link to the running
    // program, so the expected value follows the test binary wherever it is built.
    EXPECT_EQ(std::filesystem::path(kelm::stringFromBSTR(text).toUtf8()), std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_EQ(application->get_LastErrorString(&text), kelm::S_OK);
    // These two getters answer a null result pointer with E_POINTER. The window's getters, such as
    // get_Visible, use E_INVALIDARG for the same mistake once a window exists, so the two groups
    // can't share one expectation.
    EXPECT_EQ(application->get_Version(nullptr), kelm::E_POINTER);
    EXPECT_EQ(application->get_LastErrorString(nullptr), kelm::E_POINTER);

    // This is the only reference to the object, so releasing it ends the server, and the counter
    // goes from 0 to 1. The failed calls before it must not have kept a reference of their own.
    application->Release();
    EXPECT_EQ(m_server.ends, 1);
}

// ---------------------------------------------------------------------------------------------
// The class factory.

TEST_F(ApplicationCasesWithoutFrame, FactoryLockCountsAndRefusesToGoBelowZero)
{
    ComApplicationFactory factory;
    // The count runs 0, 1, 2, 1, 0 through this sequence. An unlock at 0 fails both before the
    // first lock and after the last one, and the refused calls leave the count at 0 instead of
    // taking it to -1.
    EXPECT_EQ(factory.LockServer(false), kelm::E_FAIL);
    EXPECT_EQ(factory.LockServer(true), kelm::S_OK);
    EXPECT_EQ(factory.LockServer(true), kelm::S_OK);
    EXPECT_EQ(factory.LockServer(false), kelm::S_OK);
    EXPECT_EQ(factory.LockServer(false), kelm::S_OK);
    EXPECT_EQ(factory.LockServer(false), kelm::E_FAIL);
    EXPECT_EQ(factory.lockCount(), 0);
    // The count neither keeps nor ends the server.
    EXPECT_EQ(m_server.ends, 0);
}

TEST_F(ApplicationCasesWithoutFrame, FactoryHandsOutOneObjectUntilItsLastReleaseEndsTheServer)
{
    ComApplicationFactory factory;
    // The pointer starts with a value that is not null, so the check below proves that a refused
    // request clears it and not merely that it was left alone.
    void* object = reinterpret_cast<void*>(0x1);
    // A non-null outer object asks for aggregation, which is refused before an application object
    // is made: the factory still has none afterwards, and the server's end is not counted.
    EXPECT_EQ(factory.CreateInstance(static_cast<kelm::IUnknown*>(&factory), IID_IMillApplication, &object),
              kelm::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.application(), nullptr);

    IMillApplication* const first = create(factory);
    void* second = nullptr;
    // The second request asks for another interface of the same object. It must be cast back from
    // void* as IDispatch, the interface it was asked for; both pointers are then compared as
    // IDispatch, since pointers to different bases of one object need not be equal as raw
    // addresses.
    EXPECT_EQ(factory.CreateInstance(nullptr, kelm::IID_IDispatch, &second), kelm::S_OK);
    EXPECT_EQ(static_cast<kelm::IDispatch*>(second), static_cast<kelm::IDispatch*>(first));
    EXPECT_EQ(factory.application(), first);
    // A live object that lacks the interface answers for itself: nothing ends.
    void* foreign = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_Foreign, &foreign), kelm::E_NOINTERFACE);
    EXPECT_EQ(foreign, nullptr);

    // Each successful CreateInstance added one reference, so two are out and the failed request
    // above added none. This release leaves one and the server goes on; the next one takes the
    // last, ends the server and makes the factory forget the object.
    static_cast<kelm::IDispatch*>(second)->Release();
    EXPECT_EQ(m_server.ends, 0);
    EXPECT_NE(factory.application(), nullptr);
    first->Release();
    EXPECT_EQ(m_server.ends, 1);
    EXPECT_EQ(factory.application(), nullptr);

    // A later request makes a new object.
    IMillApplication* const again = create(factory);
    EXPECT_NE(factory.application(), nullptr);
    again->Release();
    EXPECT_EQ(m_server.ends, 2);
}

// The counterpart of the refused interface on a live object. Here nobody else holds the new
// object, so once the interface is refused it is destroyed, and its destruction ends the server
// like any last release would: one end is counted although the caller never received a pointer.
TEST_F(ApplicationCasesWithoutFrame, AFailedFirstRequestDestroysTheNewObjectAndEndsTheServer)
{
    ComApplicationFactory factory;
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_Foreign, &object), kelm::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.application(), nullptr);
    EXPECT_EQ(m_server.ends, 1);
}

TEST_F(ApplicationCasesWithoutFrame, RevokingWithoutRegistrationOrTwiceDoesNothing)
{
    // The registration is state of the whole process, not of the fixture. A test that left it
    // registered would make this check fail, which is why tests that register also revoke before
    // they finish.
    ASSERT_FALSE(automation::classRegistration().registered);
    automation::revokeClassObject();
    EXPECT_FALSE(automation::classRegistration().registered);

    automation::registerClassObject();
    ASSERT_TRUE(automation::classRegistration().registered);
    // The path has to be copied while the class object is registered, because it is needed after
    // the revoke to show that the socket file has gone from the file system.
    const std::string socket = automation::classObjectSocketPath().toUtf8();
    EXPECT_TRUE(std::filesystem::exists(socket)) << socket;
    automation::revokeClassObject();
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_FALSE(std::filesystem::exists(socket)) << socket;
    automation::revokeClassObject();
    EXPECT_FALSE(automation::classRegistration().registered);

    // Serving again works after a revoke, under a new cookie.
    automation::registerClassObject();
    EXPECT_TRUE(automation::classRegistration().registered);
    automation::revokeClassObject();
}

// Another designer of this user serves already: this one runs on without serving, and a
// revoke has nothing to do.
TEST_F(ApplicationCasesWithoutFrame, ClassObjectStaysUnregisteredWhileAnotherDesignerServes)
{
    ComApplicationFactory factory;
    automation::AutomationServer other;
    // The other server listens with a factory of its own and thereby takes the place this process
    // would use. Registering afterwards is not reported as an error to the caller; it shows only
    // in the registered flag, which stays false, and in the empty socket path.
    ASSERT_EQ(other.listen(&factory), kelm::S_OK);
    automation::registerClassObject();
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_TRUE(automation::classObjectSocketPath().empty());
    automation::revokeClassObject();
    EXPECT_FALSE(automation::classRegistration().registered);
    // The revoke above must not touch a listener it did not start. If it closed whichever server
    // is there, one designer leaving would cut off the scripts of another.
    EXPECT_TRUE(other.listening());
    other.stopListening();

    // Once the other one is gone, serving works.
    automation::registerClassObject();
    EXPECT_TRUE(automation::classRegistration().registered);
    automation::revokeClassObject();
    // No application object was made in this test. Registering and revoking the class object alone
    // must not count as an end of the server.
    EXPECT_EQ(m_server.ends, 0);
}

// ---------------------------------------------------------------------------------------------
// Registration in the registry store.

class ApplicationCasesRegistration : public testing::Test
{
protected:
    // The store is pointed at a file in the test's own directory first, then bindings left from
    // earlier tests are dropped, and only then is the contract bound, so that the binding is not
    // thrown away again by the reset. The check is an EXPECT because a fatal ASSERT returns from
    // the function, which a constructor does not allow.
    ApplicationCasesRegistration()
    {
        kelm::RegistryStore::reset((m_dir.path() / "registry.db").string());
        kelm::resetTypeLibraryBindings();
        EXPECT_TRUE(automation::bindContract(kelm::ComModule::program()));
    }
    ~ApplicationCasesRegistration() override
    {
        // A destructor's body runs before the members are destroyed, so the store is reset before
        // m_dir goes away with the registry file in it. Dropping the bindings too keeps this
        // contract out of the next test.
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    // Splits text at line breaks for comparison with a list of lines. A final line break adds no
    // empty entry, and empty text gives an empty list: "a\nb\n" and "a\nb" both become two lines.
    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    testsupport::TempDir m_dir;
};

TEST_F(ApplicationCasesRegistration, UnregisteringNothingFailsAtTheTypeLibrary)
{
    std::ostringstream out, err;
    // The two steps are judged apart: removing the server from an empty store counts as success
    // and is printed to the normal output, while removing the type library fails, goes to the
    // error output and decides the returned code.
    EXPECT_TRUE(kelm::FAILED(automation::unregisterComServer(out, err)));
    EXPECT_EQ(linesOf(out.str()), (std::vector<std::string>{"Unregistering COM server...", "ComUnregisterServer succeeded"}));
    EXPECT_EQ(linesOf(err.str()), (std::vector<std::string>{"ComUnRegisterTypeLib failed!"}));
    EXPECT_TRUE(automationserver_test::classesTree().empty());
}

TEST_F(ApplicationCasesRegistration, RegisteringWritesTheServerKeysOnceHoweverOftenItRuns)
{
    std::ostringstream out, err;
    // Registration starts by unregistering, which is why the expected output opens with the two
    // lines of the removal. A failure of the type library removal in that first step must not stop
    // the registration: the result is S_OK although the error output is not empty.
    ASSERT_EQ(automation::registerComServer(out, err), kelm::S_OK) << err.str();
    EXPECT_EQ(linesOf(out.str()),
              (std::vector<std::string>{"Unregistering COM server...", "ComUnregisterServer succeeded",
                                        "Registering COM server...", "ComRegisterServer succeeded",
                                        "ComRegisterTypeLib succeeded"}));
    // The first step's type library removal fails on an empty store; its line is printed too.
    EXPECT_EQ(linesOf(err.str()), (std::vector<std::string>{"ComUnRegisterTypeLib failed!"}));

    const std::vector<std::string> keys = automationserver_test::classesTree();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // Matches a complete line, for keys whose whole path is known from the program identifier.
    const auto has = [&keys](const std::string& line) {
        return std::find(keys.begin(), keys.end(), line) != keys.end();
    };
    // Counts the lines that end in a given text, for keys below identifiers the test does not
    // spell out. The count, unlike a plain search, also shows a key written twice. The length is
    // compared first because the sizes are unsigned: for a line shorter than the tail, the
    // subtraction would wrap to a huge position and compare would throw.
    const auto endingWith = [&keys](const std::string& tail) {
        return std::count_if(keys.begin(), keys.end(), [&tail](const std::string& line) {
            return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        });
    };
    EXPECT_TRUE(has("KelmScreenMill.Application = KELM Screen Mill Application object"));
    EXPECT_TRUE(has("KelmScreenMill.Application\\CurVer = KelmScreenMill.Application.1"));
    EXPECT_TRUE(has("KelmScreenMill.Application.1 = KELM Screen Mill Application object"));
    EXPECT_EQ(endingWith("\\LocalServer32 = " + program), 1);
    // The program must be registered as a separate process and not as a library to load into the
    // caller, so the count is 0 here and 1 for LocalServer32.
    EXPECT_EQ(endingWith("\\InProcServer32 = " + program), 0);
    EXPECT_EQ(endingWith("\\ProgID = KelmScreenMill.Application.1"), 1);
    EXPECT_EQ(endingWith("\\VersionIndependentProgID = KelmScreenMill.Application"), 1);
    EXPECT_EQ(endingWith("\\1.0\\0\\win32 = " + program), 1);

    // Again: the same lines and the same keys.
    std::ostringstream outAgain, errAgain;
    ASSERT_EQ(automation::registerComServer(outAgain, errAgain), kelm::S_OK) << errAgain.str();
    EXPECT_EQ(outAgain.str(), out.str());
    EXPECT_EQ(errAgain.str(), err.str());
    // The full list is compared and not just the lines looked up above, so a second registration
    // may neither add a line, nor drop one, nor change a value.
    EXPECT_EQ(automationserver_test::classesTree(), keys);

    // Unregistering takes the class, its program identifiers and the library's key with it.
    std::ostringstream outGone, errGone;
    automation::unregisterComServer(outGone, errGone);
    EXPECT_EQ(linesOf(outGone.str()).front(), "Unregistering COM server...");
    // The store need not be empty afterwards. What matters is that no remaining line mentions the
    // product's identifiers or this program's path, the latter catching entries that sit below a
    // plain identifier.
    for (const std::string& line : automationserver_test::classesTree()) {
        EXPECT_EQ(line.find("KelmScreenMill"), std::string::npos) << line;
        EXPECT_EQ(line.find(program), std::string::npos) << line;
    }
}

// ---------------------------------------------------------------------------------------------
// Through the socket, against a designer served in this process.

class ApplicationCasesServed : public ServedDesigner
{
protected:
    // Returns the live action of the main window by reference, so flags and slots are those of the
    // action that InvokeAction works on.
    kelm::gui::wx::Action& lockLayout() { return m_frame->actions().lockLayout; }
    // Reads the Checked bit out of the action's flags. The tests compare it with the state they
    // found at the start, so they do not depend on whether the layout begins locked.
    bool locked() { return (lockLayout().flags & kelm::gui::wx::Action::Checked) != 0; }

    // Reads the failure text the way a script would, through the connection. Reading it does not
    // clear it, so it can be used freely in the message of another check.
    std::string lastError(std::uint64_t application) { return Script::text(m_script.get(application, "LastErrorString")); }
};

TEST_F(ApplicationCasesServed, VersionAndTheMembersNotProvided)
{
    const std::uint64_t application = m_script.createApplication();
    // A handle of 0 means that no object was obtained, so the calls below would have nothing to
    // address.
    ASSERT_NE(application, 0U);
    const Answer version = m_script.get(application, "Version");
    EXPECT_EQ(version.hr, kelm::S_OK);
    EXPECT_EQ(Script::text(version), "KELM Screen Mill 2.4.2.522");
    // With a main window these two members answer E_NOTIMPL, and the reply carries no object
    // handle that a script could mistake for a usable object.
    for (const char* member : {"Setup", "Tabs"}) {
        const Answer answer = m_script.get(application, member);
        EXPECT_EQ(Script::code(answer), kelm::E_NOTIMPL) << member;
        EXPECT_EQ(Script::objectHandle(answer), 0U) << member;
    }
}

TEST_F(ApplicationCasesServed, TwoClientsShareTheOneObject)
{
    const std::uint64_t first = m_script.createApplication();
    ASSERT_NE(first, 0U);
    // A second connection to the same socket stands for a second script. Its handle belongs to its
    // own connection, so the shared object is recognised by the address the factory reports and
    // not by comparing handles.
    Script other;
    ASSERT_TRUE(other.connect(automation::classObjectSocketPath().toUtf8()));
    const std::uint64_t second = other.createApplication();
    ASSERT_NE(second, 0U);
    ComApplication* const live = ComApplicationFactory::instance().application();
    ASSERT_NE(live, nullptr);
    const Answer third = other.call(second, "CreateOptionsMap");
    EXPECT_EQ(third.hr, kelm::S_OK);
    EXPECT_EQ(ComApplicationFactory::instance().application(), live);
    // One client going does not take the object from the other.
    other.close();
    EXPECT_EQ(ComApplicationFactory::instance().application(), live);
    EXPECT_EQ(Script::text(m_script.get(first, "Version")), "KELM Screen Mill 2.4.2.522");
}

TEST_F(ApplicationCasesServed, UnknownActionIdentifiersAreRefusedAndTriggerNothing)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    int triggered = 0;
    lockLayout().triggered.connect([&triggered](bool, kelm::gui::wx::ActionEventArgs&) { ++triggered; });
    const bool before = locked();
    // The match is exact: the empty text, an unknown name, a trailing blank, other letter case and
    // a missing "actions/" prefix are each refused. Trimming or ignoring case in the lookup would
    // make some of these succeed.
    for (const char* identifier : {"", "actions/nothing", "actions/lockLayout ", "ACTIONS/LOCKLAYOUT", "lockLayout"}) {
        // Arguments passed through the script connection stand in reverse order, as in IDispatch
        // calls: InvokeAction takes the identifier and then the options, so the empty options come
        // first here.
        const Answer answer = m_script.call(application, "InvokeAction", {VARIANT(), VARIANT::fromString(String::fromUtf8(identifier))});
        EXPECT_EQ(Script::code(answer), kelm::E_INVALIDARG) << '"' << identifier << '"';
    }
    // Lets work that was queued run before the checks, so an action that was refused to the caller
    // but still posted to the event loop would be noticed.
    testsupport::runPendingEvents();
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(locked(), before);
}

TEST_F(ApplicationCasesServed, ToggleSetsTheCheckedStateAndATriggerFlipsIt)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    // The "toggle" option only makes sense for an action that can be checked, so the rest of the
    // test depends on this.
    ASSERT_TRUE(kelm::gui::wx::isActionCheckable(lockLayout()));
    std::vector<bool> heard;
    lockLayout().triggered.connect([&heard](bool checked, kelm::gui::wx::ActionEventArgs&) { heard.push_back(checked); });
    // Traced with an unlocked layout, before being false: toggle false does nothing, toggle true
    // locks it and the slot hears true, a call without options unlocks it and the slot hears
    // false, and the toggle "maybe" counts as none and locks it again.
    const bool before = locked();
    const VARIANT id = VARIANT::fromString(L"actions/lockLayout");

    // "toggle" equal to the present state: nothing.
    const std::uint64_t same = m_script.options(application, {{"toggle", VARIANT::fromBool(before)}});
    EXPECT_EQ(m_script.call(application, "InvokeAction", {automation::testing::handleArgument(same), id}).hr, kelm::S_OK);
    EXPECT_EQ(locked(), before);
    EXPECT_TRUE(heard.empty());

    // "toggle" to the other state: changed once, the slot hears the new state.
    const std::uint64_t other = m_script.options(application, {{"toggle", VARIANT::fromBool(!before)}});
    EXPECT_EQ(m_script.call(application, "InvokeAction", {automation::testing::handleArgument(other), id}).hr, kelm::S_OK);
    EXPECT_EQ(locked(), !before);
    EXPECT_EQ(heard, std::vector<bool>{!before});

    // No "toggle": triggered as from the menu, which flips it back.
    EXPECT_EQ(m_script.call(application, "InvokeAction", {VARIANT(), id}).hr, kelm::S_OK);
    EXPECT_EQ(locked(), before);
    EXPECT_EQ(heard, (std::vector<bool>{!before, before}));

    // A "toggle" that is no truth value is no "toggle": triggered again.
    const std::uint64_t word = m_script.options(application, {{"toggle", VARIANT::fromString(L"maybe")}});
    EXPECT_EQ(m_script.call(application, "InvokeAction", {automation::testing::handleArgument(word), id}).hr, kelm::S_OK);
    EXPECT_EQ(locked(), !before);
}

// The request of a deferred call runs at the next pass of the event loop, reading its own
// reference to the options the script may already have released.
TEST_F(ApplicationCasesServed, ADeferredActionRunsAtTheNextPassWithOptionsItHoldsItself)
{
    const std::uint64_t handle = m_script.createApplication();
    ASSERT_NE(handle, 0U);
    // The test calls the live object directly, because it has to control the reference count of
    // the options itself. The script's handle keeps the application object alive meanwhile.
    ComApplication* const application = ComApplicationFactory::instance().application();
    ASSERT_NE(application, nullptr);
    const bool before = locked();

    IMillOptionsMap* options = nullptr;
    ASSERT_EQ(application->CreateOptionsMap(&options), kelm::S_OK);
    ASSERT_EQ(options->SetProperty(BSTR::fromString(L"deferred"), VARIANT::fromBool(true)), kelm::S_OK);
    ASSERT_EQ(options->SetProperty(BSTR::fromString(L"toggle"), VARIANT::fromBool(!before)), kelm::S_OK);
    VARIANT argument = VARIANT::fromDispatch(options);
    // Gives back the reference from CreateOptionsMap, so from here on the map is kept alive
    // through the argument alone.
    options->Release();

    EXPECT_EQ(application->InvokeAction(BSTR::fromString(L"actions/lockLayout"), argument), kelm::S_OK);
    // Drops the caller's last reference before the event loop has run. The queued request must
    // hold one of its own, or it would read a destroyed map at the next pass.
    argument.clear();
    // S_OK from a deferred call says only that the request was accepted. The state must still be
    // the old one here and change during the pass below.
    EXPECT_EQ(locked(), before);
    testsupport::runPendingEvents();
    EXPECT_EQ(locked(), !before);
}

TEST_F(ApplicationCasesServed, OpenSetupKeepsTheWindowsOwnFailureText)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    const std::string missing = (m_dir.path() / "missing.smsetup").string();
    const Answer answer = m_script.call(application, "OpenSetup", {VARIANT(), VARIANT::fromString(String::fromUtf8(missing))});
    // Over the connection a member's failure arrives wrapped: the call itself reports
    // DISP_E_EXCEPTION, and the member's own code and text are in the scode and the description.
    // Both are optional, so their presence is asserted before they are read.
    EXPECT_EQ(answer.hr, kelm::DISP_E_EXCEPTION);
    ASSERT_TRUE(answer.scode.has_value());
    EXPECT_EQ(*answer.scode, kelm::E_FAIL);
    ASSERT_TRUE(answer.description.has_value());
    EXPECT_EQ(*answer.description, "Selected file does not exist");
    EXPECT_EQ(lastError(application), "Selected file does not exist");
    EXPECT_TRUE(logged("ComApplication::OpenSetup FAIL"));
    EXPECT_FALSE(logged("ComApplication::OpenSetup OK"));

    // Called directly, the same member answers E_FAIL with the same text.
    ComApplication* const direct = ComApplicationFactory::instance().application();
    ASSERT_NE(direct, nullptr);
    // The direct call has no wrapping, so E_FAIL is the return value itself. Here the arguments
    // are in their declared order, path first, and the text is read from the process instead of
    // from a reply.
    EXPECT_EQ(direct->OpenSetup(BSTR::fromString(String::fromUtf8(missing)), VARIANT()), kelm::E_FAIL);
    EXPECT_EQ(automation::automationErrorText(), String(L"Selected file does not exist"));
}

TEST_F(ApplicationCasesServed, SaveSetupAsOntoAnExistingFileFollowsTheFileOptions)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    // Gives the window a setup to save, so that a refusal further down comes from the existing
    // file and not from having nothing to write.
    ASSERT_EQ(m_script.call(application, "NewSetup", {VARIANT()}).hr, kelm::S_OK) << lastError(application);
    const std::filesystem::path target = m_dir.path() / "existing.px86.ksm";
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the save looks at the file.
        std::ofstream(target) << "not a setup";
    }
    const VARIANT path = VARIANT::fromString(String::fromUtf8(target.string()));

    // Without options an existing file is not overwritten. The refusal names the file on a second
    // line of the text, and the content is read back because an error code alone would not show
    // that the file was left untouched.
    const Answer refused = m_script.call(application, "SaveSetupAs", {VARIANT(), path});
    EXPECT_EQ(Script::code(refused), kelm::E_FAIL);
    EXPECT_EQ(lastError(application),
              "File already exists and overwrites are not allowed by the file options (OverwriteAllow == false).\n" +
                  target.string());
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a setup");

    // The second attempt differs from the first only in these two options, so its success is due
    // to them.
    const std::uint64_t overwrite = m_script.options(
        application, {{"allowFileOverwrite", VARIANT::fromBool(true)}, {"silentFileOverwrite", VARIANT::fromBool(true)}});
    const Answer written = m_script.call(application, "SaveSetupAs", {automation::testing::handleArgument(overwrite), path});
    EXPECT_EQ(written.hr, kelm::S_OK) << written.description.value_or("(none)");
    std::ifstream saved(target);
    // Only checks that the old text has been replaced, without fixing the format of a saved setup.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(saved), {}), "not a setup");
}

TEST_F(ApplicationCasesServed, ASavedSetupOpensAgain)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    ASSERT_EQ(m_script.call(application, "NewSetup", {VARIANT()}).hr, kelm::S_OK) << lastError(application);
    const VARIANT path = VARIANT::fromString(String::fromUtf8((m_dir.path() / "saved.px86.ksm").string()));
    // The target is a new file, so no overwrite options are needed. The same path is then opened
    // again, which shows that the window can read what it wrote.
    ASSERT_EQ(m_script.call(application, "SaveSetupAs", {VARIANT(), path}).hr, kelm::S_OK) << lastError(application);
    EXPECT_EQ(m_script.call(application, "OpenSetup", {VARIANT(), path}).hr, kelm::S_OK) << lastError(application);
    EXPECT_TRUE(logged("ComApplication::OpenSetup OK"));
    EXPECT_FALSE(logged("ComApplication::OpenSetup FAIL"));
    // SaveSetup takes no path. It has to succeed right after the open, without overwrite options,
    // although the file exists by now.
    EXPECT_EQ(m_script.call(application, "SaveSetup", {VARIANT()}).hr, kelm::S_OK) << lastError(application);
}

// Each call starts with no text: a failure's text is its own call's, the first one of that
// call wins over the member's generic one, and reading it does not empty it.
TEST_F(ApplicationCasesServed, EachFailingCallLeavesItsOwnFirstText)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    const VARIANT missing = VARIANT::fromString(String::fromUtf8((m_dir.path() / "missing.px86.ksm").string()));
    EXPECT_EQ(Script::code(m_script.call(application, "OpenSetup", {VARIANT(), missing})), kelm::E_FAIL);
    EXPECT_EQ(lastError(application), "Selected file does not exist");
    EXPECT_EQ(lastError(application), "Selected file does not exist");

    // An empty path fails with a text that is not spelled out here. It only has to be present and
    // the same in both places a script can look: the description in the reply and LastErrorString.
    const Answer empty = m_script.call(application, "OpenSetup", {VARIANT(), VARIANT::fromString(L"")});
    EXPECT_EQ(Script::code(empty), kelm::E_FAIL);
    const std::string text = lastError(application);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(empty.description.value_or("(none)"), text);

    // A call that succeeds starts afresh too.
    EXPECT_EQ(m_script.call(application, "NewSetup", {VARIANT()}).hr, kelm::S_OK);
    // The text of the earlier failure must be gone after a successful call, or a script that reads
    // it without looking at the code would report an old error.
    EXPECT_EQ(lastError(application), "");
}

TEST_F(ApplicationCasesServed, TheLastReleaseOfAServedObjectEndsTheServer)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    // The revoke closes every connection from inside this release, this one's included, so
    // its answer may never come: only what the server does is looked at.
    m_script.release(application);
    // The release is handled by the event loop of this same process, so the loop has to run until
    // the end is counted; a plain check right after the call could come too early.
    EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return m_server.ends.load() > 0; }));
    EXPECT_EQ(m_server.ends.load(), 1);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    // With a served object, the last release does more than count an end: the class object is
    // revoked as well, so no later client can connect to a designer that is quitting.
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_TRUE(logged("Quitting application"));
    EXPECT_TRUE(logged("Revoked COM class object"));
    EXPECT_FALSE(logged("Failed to revoke COM class object"));
}

TEST_F(ApplicationCasesServed, VisibleShowsAndHidesTheMainWindowAndNullResultsAreRefused)
{
    const std::uint64_t handle = m_script.createApplication();
    ASSERT_NE(handle, 0U);
    ComApplication* const application = ComApplicationFactory::instance().application();
    ASSERT_NE(application, nullptr);
    // Starts at -1, which is neither of the two answers, so a getter that wrote nothing would be
    // noticed.
    long shown = -1;
    // Any value other than 0 means shown, and it reads back as 1: after 5 the window is shown and
    // the getter answers 1, not 5. Hiding in between makes the last step a real change.
    for (const long value : {1L, 0L, 5L}) {
        EXPECT_EQ(application->put_Visible(value), kelm::S_OK) << value;
        EXPECT_EQ(m_frame->IsShown(), value != 0) << value;
        EXPECT_EQ(application->get_Visible(&shown), kelm::S_OK);
        EXPECT_EQ(shown, value != 0 ? 1 : 0) << value;
    }
    EXPECT_EQ(application->get_Visible(nullptr), kelm::E_INVALIDARG);
    EXPECT_EQ(application->get_FullScreen(nullptr), kelm::E_INVALIDARG);
    EXPECT_EQ(application->CreateOptionsMap(nullptr), kelm::E_INVALIDARG);
    IMillOptionsMap* options = nullptr;
    ASSERT_EQ(application->CreateOptionsMap(&options), kelm::S_OK);
    ASSERT_NE(options, nullptr);
    // CreateOptionsMap hands over a reference even when called directly, and the caller has to
    // give it back.
    options->Release();
}

TEST_F(ApplicationCasesServed, TabIdentifiersReadBackAsSelected)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    const Answer tab = m_script.get(application, "CurrentTabID");
    EXPECT_EQ(tab.hr, kelm::S_OK);
    const Answer sub = m_script.get(application, "CurrentSubTabID");
    EXPECT_EQ(sub.hr, kelm::S_OK);
    // Naming the page that is shown changes nothing.
    ComApplication* const direct = ComApplicationFactory::instance().application();
    ASSERT_NE(direct, nullptr);
    // The identifier comes from the getter and not from a fixed name, so the test holds whichever
    // page is open at the start. It also shows that what the getter returns is accepted by the
    // setter.
    EXPECT_EQ(direct->put_CurrentTabID(BSTR::fromString(String::fromUtf8(Script::text(tab)))), kelm::S_OK);
    BSTR again;
    EXPECT_EQ(direct->get_CurrentTabID(&again), kelm::S_OK);
    EXPECT_EQ(kelm::stringFromBSTR(again).toUtf8(), Script::text(tab));
    EXPECT_EQ(direct->get_CurrentTabID(nullptr), kelm::E_INVALIDARG);
    EXPECT_EQ(direct->get_CurrentSubTabID(nullptr), kelm::E_INVALIDARG);
}

TEST_F(ApplicationCasesServed, SimulatorMembersWithoutASimulatorPage)
{
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    // A window without a simulator page gives the same code as no window at all, so a script can't
    // tell the two cases apart by this member.
    EXPECT_EQ(Script::code(m_script.get(application, "SimulatorRunning")), kelm::E_POINTER);
    // Text is read as a number; nothing is there to set.
    EXPECT_EQ(m_script.call(application, "SetSimulationChannel", {VARIANT::fromString(L"12.5"), VARIANT::fromString(L"speed")}).hr,
              kelm::S_OK);
    // The port index 0 stands last and the empty options first. An unknown port name is no error
    // here either.
    EXPECT_EQ(m_script.call(application, "BindSimuatorCANPort",
                            {VARIANT(), VARIANT::fromString(L"no such port"), VARIANT::fromI4(0)}).hr,
              kelm::S_OK);
}

// ---------------------------------------------------------------------------------------------
// The CAN port list object.

TEST_F(ApplicationCasesServed, CanPortListLeavesOutIsaAndVirtualUntilIncludedAndRefreshed)
{
    // Replaces the adapter listings for as long as it lives. It must stand before ListCANPorts,
    // because the new object already has its rows without a Refresh.
    const automation::testing::InstalledListings installed;
    const std::uint64_t application = m_script.createApplication();
    ASSERT_NE(application, 0U);
    const Answer made = m_script.call(application, "ListCANPorts");
    ASSERT_EQ(made.hr, kelm::S_OK);
    const std::uint64_t ports = Script::objectHandle(made);
    ASSERT_NE(ports, 0U);

    // Reads the rows as a script would, first Count and then one NameAt call per row. The count is
    // dug out of the reply's "v" field, where the connection puts the value.
    const auto names = [&] {
        std::vector<std::string> listed;
        const Answer count = m_script.get(ports, "Count");
        const kelm::JsonValue* const value = count.result.asObject().find("v");
        const auto n = static_cast<std::int32_t>(value->asNumber().asUnsigned());
        for (std::int32_t i = 0; i < n; ++i)
            listed.push_back(Script::text(m_script.call(ports, "NameAt", {VARIANT::fromI4(i)})));
        return listed;
    };
    // The order is part of the expectation, since rows are addressed by index. "Virtual Channel 1"
    // stays in although both switches are off: they concern other rows, not everything called
    // virtual.
    const std::vector<std::string> withoutVirtual = {"PCAN-USB 1",       "PCAN-PCI 1",        "Kvaser Leaf Light #0",
                                                     "Kvaser Leaf Pro #2", "VN1610 Channel 1", "Virtual Channel 1",
                                                     "Shiftec USB-CAN",  "CAN over UDP"};
    EXPECT_EQ(names(), withoutVirtual);
    for (const char* flag : {"IncludePCAN_ISA", "IncludeKvaserVirtual"}) {
        const Answer answer = m_script.get(ports, flag);
        EXPECT_EQ(answer.hr, kelm::S_OK) << flag;
        EXPECT_EQ(answer.result.asObject().find("v")->asNumber().asUnsigned(), 0U) << flag;
    }

    // Outside the rows. A negative number is no unsigned index: the call fails before the
    // member (the member's own signed reading is shown by the direct calls below).
    const std::int32_t count = static_cast<std::int32_t>(withoutVirtual.size());
    // Eight rows have the indexes 0 to 7, so 8 is the first one outside and the one an off-by-one
    // check would let through.
    for (const std::int32_t index : {count, count + 1}) {
        EXPECT_EQ(Script::code(m_script.call(ports, "NameAt", {VARIANT::fromI4(index)})), kelm::E_INVALIDARG) << index;
        EXPECT_EQ(Script::code(m_script.call(ports, "IdentifierAt", {VARIANT::fromI4(index)})), kelm::E_INVALIDARG) << index;
    }
    for (const std::int32_t index : {-1, std::numeric_limits<std::int32_t>::min()})
        EXPECT_TRUE(kelm::FAILED(m_script.call(ports, "NameAt", {VARIANT::fromI4(index)}).hr)) << index;

    // The identifier names the row again.
    const std::string identifier = Script::text(m_script.call(ports, "IdentifierAt", {VARIANT::fromI4(1)}));
    const kelm::CanPortID back = kelm::CanPortID::fromMemento(identifier);
    EXPECT_EQ(back.name, String(L"PCAN-PCI 1"));
    EXPECT_EQ(back.type, 6);
    EXPECT_EQ(back.dev, 0x41);

}

// Made directly, as ListCANPorts makes it: the include switches read back at once and change
// the rows only at the next Refresh.
TEST_F(ApplicationCasesWithoutFrame, CanPortListIncludeSwitchesTakeEffectAtTheNextRefresh)
{
    const automation::testing::InstalledListings installed;
    // The object is reference counted, so the pointer gives it up through ComRelease and not
    // through delete. No window is needed, which is why the fixture without one is enough.
    const std::unique_ptr<automation::ComMillCANPorts, automation::ComRelease> ports(new automation::ComMillCANPorts);
    const auto listed = [&ports] {
        std::vector<std::string> names;
        unsigned count = 0;
        EXPECT_EQ(ports->get_Count(&count), kelm::S_OK);
        for (unsigned i = 0; i < count; ++i) {
            BSTR name;
            EXPECT_EQ(ports->NameAt(i, &name), kelm::S_OK);
            names.push_back(kelm::stringFromBSTR(name).toUtf8());
        }
        return names;
    };
    const std::vector<std::string> withoutVirtual = {"PCAN-USB 1",         "PCAN-PCI 1",       "Kvaser Leaf Light #0",
                                                     "Kvaser Leaf Pro #2", "VN1610 Channel 1", "Virtual Channel 1",
                                                     "Shiftec USB-CAN",    "CAN over UDP"};
    EXPECT_EQ(listed(), withoutVirtual);

    long flag = -1;
    EXPECT_EQ(ports->put_IncludeKvaserVirtual(1), kelm::S_OK);
    EXPECT_EQ(ports->get_IncludeKvaserVirtual(&flag), kelm::S_OK);
    EXPECT_EQ(flag, 1);
    // The setter keeps only whether the value was 0, so -5 reads back as 1.
    EXPECT_EQ(ports->put_IncludePCAN_ISA(-5), kelm::S_OK);
    EXPECT_EQ(ports->get_IncludePCAN_ISA(&flag), kelm::S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(listed(), withoutVirtual);

    EXPECT_EQ(ports->Refresh(), kelm::S_OK);
    std::vector<std::string> withVirtual = withoutVirtual;
    // The new row belongs to its family and not to the end of the list: position 3 puts it between
    // "Kvaser Leaf Light #0" and "Kvaser Leaf Pro #2". The other switch is on as well but adds no
    // row with these listings.
    withVirtual.insert(withVirtual.begin() + 3, "Kvaser Virtual CAN #1");
    EXPECT_EQ(listed(), withVirtual);

    // Only this switch is turned off; the other stays on. The rows return to the first list, which
    // confirms that the extra one came from this switch.
    EXPECT_EQ(ports->put_IncludeKvaserVirtual(0), kelm::S_OK);
    EXPECT_EQ(ports->get_IncludeKvaserVirtual(&flag), kelm::S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ports->Refresh(), kelm::S_OK);
    EXPECT_EQ(listed(), withoutVirtual);

    // A family that cannot list: the call fails and the rows stay.
    kelm::CanAdapterListings broken = automation::testing::fakeListings();
    // One family throws while the others can still list. The exception must not leave Refresh: it
    // becomes E_FAIL, and the old rows are replaced only after a complete listing, so no
    // half-filled list can appear.
    broken.shiftec = []() -> std::vector<kelm::CanAdapterChannel> { throw std::runtime_error("FTDI list unreadable"); };
    // Installed on top of the first listings and destroyed before them, as locals go in reverse
    // order.
    const automation::testing::InstalledListings failing(broken);
    EXPECT_EQ(ports->Refresh(), kelm::E_FAIL);
    EXPECT_EQ(listed(), withoutVirtual);

    BSTR text;
    // Called directly there is no conversion to refuse the number: -1 becomes the largest unsigned
    // value, 4294967295 with 32 bits, and the member's own range check has to reject it.
    EXPECT_EQ(ports->NameAt(static_cast<unsigned>(-1), &text), kelm::E_INVALIDARG);
    EXPECT_EQ(ports->NameAt(static_cast<unsigned>(withoutVirtual.size()), &text), kelm::E_INVALIDARG);
    EXPECT_EQ(ports->IdentifierAt(static_cast<unsigned>(withoutVirtual.size()), &text), kelm::E_INVALIDARG);
}

} // namespace
