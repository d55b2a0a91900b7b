// The built program as the automation server, each run a child in a home of its own: the
// registry entries "-regserver" writes and "-unregister" removes with their lines and exit
// status, and "-automated" serving a script without a window or an object of its own until
// the script's last release ends it.
#include "test_programrun.h"

#include "support_registrytree.h"

#include "transport/support/automation_testclient.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using automation::testing::Answer;
using automation::testing::TestClient;
using programtest::Child;
using programtest::ChildHome;
using programtest::fileText;
using testing::HasSubstr;
using testing::Not;

namespace fs = std::filesystem;

namespace {

// Limits each single wait, not a whole test; a test with several runs may take a multiple of it.
constexpr auto RunTimeout = 60s;
const std::string Clsid = "{4cf7ee02-7183-4df2-b0d9-751aee62fc25}";

// The standard output of the children started while it lives goes to a file.
class OutputToFile
{
public:
    explicit OutputToFile(const fs::path& path)
    {
        // Text the test has buffered must leave now, or it would be flushed into the file after
        // the switch.
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        // Truncating gives each run an empty file although the runs share one name. The descriptor
        // closes on exec, but the copy that dup2 puts on standard output does not, so a child
        // inherits just that one.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~OutputToFile()
    {
        // Flushed before the old descriptor returns, so that what was printed meanwhile stays in
        // the file.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

private:
    int m_saved = -1;
};

// What a finished run left behind. status is the raw wait status, to be read with WIFEXITED and
// WEXITSTATUS; it is not the exit code itself.
struct Finished
{
    bool ended = false;
    int status = -1;
    std::string out;
    std::string err;
};

class ServerRun : public testing::Test
{
protected:
    ServerRun() : m_home(m_dir.path() / "home") {}

    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, so no child is started.
        if (!programtest::haveDisplay())
            GTEST_SKIP() << "no display for the child";
    }

    Finished runToEnd(const std::vector<std::string>& arguments)
    {
        const fs::path output = m_dir.path() / "stdout.txt";
        // Optional, so that the child can be started inside the redirected scope and still be
        // there for the wait after it.
        std::optional<Child> child;
        {
            // The redirection lasts only for the start: the child keeps the file as its standard
            // output, while the test has its own back at once.
            OutputToFile redirected(output);
            child.emplace(m_home, arguments);
        }
        Finished run;
        run.ended = child->wait(RunTimeout);
        run.status = child->rawStatus();
        run.err = child->standardError();
        // Read after the wait, when a child that ended has written everything.
        run.out = fileText(output);
        return run;
    }

    // The keys below HKEY_CLASSES_ROOT of the child's registry store.
    std::vector<std::string> storedClasses() const
    {
        // Points this process's registry store at the file the child wrote; the reset after the
        // reading takes it off again, so a later run of the child has the file to itself.
        kelm::RegistryStore::reset((m_home.root() / ".config" / "KELM" / "registry.db").string(), true);
        std::vector<std::string> tree = automationserver_test::classesTree();
        kelm::RegistryStore::reset();
        return tree;
    }

    fs::path socketPath() const { return m_home.runtimeFolder() / "kelm-automation" / "automation.sock"; }

    // Declared before m_home, whose path is inside it: it is constructed first and removed last.
    testsupport::TempDir m_dir;
    ChildHome m_home;
};

TEST_F(ServerRun, UnregisteringWhatWasNeverRegisteredEndsWithStatusOne)
{
    const Finished run = runToEnd({"-unregister"});
    ASSERT_TRUE(run.ended);
    // Status 1 comes although the server part reports success: the type library is the part that
    // fails, and its line goes to standard error.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.err;
    EXPECT_THAT(run.out, HasSubstr("Unregistering COM server...\nComUnregisterServer succeeded\n"));
    EXPECT_THAT(run.err, HasSubstr("ComUnRegisterTypeLib failed!\n"));
}

TEST_F(ServerRun, RegserverWritesTheKeysWithTheProgramAsLocalServer)
{
    const Finished first = runToEnd({"/RegServer"});
    ASSERT_TRUE(first.ended);
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.status << "\n" << first.err;
    EXPECT_THAT(first.out, HasSubstr("Registering COM server...\nComRegisterServer succeeded\nComRegisterTypeLib succeeded\n"));
    const std::vector<std::string> keys = storedClasses();
    // The key holds the resolved path, so the expected one is made canonical too; a link in the
    // build folder would otherwise break the comparison.
    EXPECT_THAT(keys, testing::Contains("CLSID\\" + Clsid + "\\LocalServer32 = " +
                                        fs::canonical(programtest::programPath()).string()));
    EXPECT_THAT(keys, testing::Contains("KelmScreenMill.Application\\CurVer = KelmScreenMill.Application.1"));

    const Finished second = runToEnd({"-regserver"});
    ASSERT_TRUE(second.ended);
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
    // Registering again leaves the same tree: nothing is added or doubled. The two runs also cover
    // both prefixes and two spellings of the switch.
    EXPECT_EQ(storedClasses(), keys);
    // No window was made for either run.
    for (const fs::path& log : m_home.logs())
        EXPECT_THAT(fileText(log), Not(HasSubstr("AppMainFrame"))) << log;
}

TEST_F(ServerRun, AnAutomatedRunServesAScriptAndEndsAtItsLastRelease)
{
    ASSERT_EQ(runToEnd({"-regserver"}).status, 0);
    // Not started through runToEnd, which waits for the end: the script has to talk to the server
    // while it runs.
    Child server(m_home, {"-automated"});
    TestClient client;
    // The wait also stops when the server ends early, so a failed start does not use up the whole
    // timeout. A true result may therefore mean either case, and the assertion asks for ended
    // again.
    const bool connected = programtest::waitFor(
        [&] { return server.ended() || (fs::exists(socketPath()) && client.connect(socketPath().string())); },
        RunTimeout);
    ASSERT_TRUE(connected && !server.ended()) << server.rawStatus() << "\n" << server.standardError();

    const std::optional<Answer> created = client.create("KelmScreenMill.Application");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->hr, kelm::S_OK);
    // Reads a property as a script does: first the name is turned into an id, then the id is
    // invoked as a property get. A failed step is recorded and gives an empty string, so the
    // comparison fails instead of the test crashing on an empty list.
    const auto property = [&](const std::string& name) {
        const std::optional<Answer> ids = client.getIDsOfNames(created->handle, {name});
        EXPECT_TRUE(ids && ids->hr == kelm::S_OK) << name;
        const std::optional<Answer> got = ids && !ids->ids.empty()
                                              ? client.invoke(created->handle, ids->ids.front(), kelm::DISPATCH_PROPERTYGET, {})
                                              : std::nullopt;
        EXPECT_TRUE(got && got->hr == kelm::S_OK) << name;
        return got ? got->result.asObject().find("v")->toText() : std::string();
    };
    EXPECT_EQ(property("Version"), "KELM Screen Mill 2.4.2.522");
    // The main window stays hidden.
    EXPECT_EQ(property("Visible"), "0");

    // The designer holds no object of its own: the script's release is the last, and ends it.
    client.release(created->handle);
    // Nothing but the release asks the server to end, so this wait succeeds only if the last
    // release does it.
    ASSERT_TRUE(server.wait(RunTimeout));
    EXPECT_TRUE(server.exitedWith(0)) << server.rawStatus() << "\n" << server.standardError();
    const std::vector<fs::path> logs = m_home.logs();
    ASSERT_FALSE(logs.empty());
    const std::string log = fileText(logs.back());
    EXPECT_THAT(log, HasSubstr("Started as COM server"));
    EXPECT_THAT(log, HasSubstr("Quitting application"));
    EXPECT_THAT(log, HasSubstr("Revoked COM class object"));
    EXPECT_THAT(log, Not(HasSubstr("APP_DeleteTempFiles")));
    // The socket file goes with the server; one left behind would look like a running server to
    // the existence check above.
    EXPECT_FALSE(fs::exists(socketPath()));
}

// The type information is the program's own: a designer that was never registered serves
// every call (each answered TYPE_E_CANTLOADLIBRARY before).
TEST_F(ServerRun, AnUnregisteredDesignerServesItsScripts)
{
    // No registering run comes first, and the home is new for each test, so the child finds no
    // entries of its own.
    Child server(m_home, {"-automated"});
    TestClient client;
    const bool connected = programtest::waitFor(
        [&] { return server.ended() || (fs::exists(socketPath()) && client.connect(socketPath().string())); },
        RunTimeout);
    ASSERT_TRUE(connected && !server.ended()) << server.rawStatus() << "\n" << server.standardError();
    const std::optional<Answer> created = client.create("KelmScreenMill.Application");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->hr, kelm::S_OK);
    const std::optional<Answer> ids = client.getIDsOfNames(created->handle, {"Version"});
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->hr, kelm::S_OK);
    ASSERT_FALSE(ids->ids.empty());
    const std::optional<Answer> got = client.invoke(created->handle, ids->ids.front(), kelm::DISPATCH_PROPERTYGET, {});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->hr, kelm::S_OK);
    client.release(created->handle);
    ASSERT_TRUE(server.wait(RunTimeout));
    EXPECT_TRUE(server.exitedWith(0)) << server.rawStatus() << "\n" << server.standardError();
}

TEST_F(ServerRun, AUserStartedDesignerOutlivesItsScriptsAndRevokesAtItsEnd)
{
    ASSERT_EQ(runToEnd({"-regserver"}).status, 0);
    // Started without a switch, as a user would; this is what gives the designer a reference to
    // its own object.
    Child designer(m_home);
    TestClient client;
    const bool connected = programtest::waitFor(
        [&] { return designer.ended() || (fs::exists(socketPath()) && client.connect(socketPath().string())); },
        RunTimeout);
    ASSERT_TRUE(connected && !designer.ended()) << designer.rawStatus() << "\n" << designer.standardError();
    const std::optional<Answer> created = client.create("KelmScreenMill.Application");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->hr, kelm::S_OK);
    // The designer's own reference stays when the script lets go.
    const std::optional<Answer> released = client.release(created->handle);
    ASSERT_TRUE(released);
    // One reference is left after the script's release. An answer without a count becomes -1 and
    // fails too.
    EXPECT_EQ(released->count.value_or(-1), 1);
    client.close();

    // The signal has to lead to an orderly end: exit status 0 is expected, not death by the
    // signal.
    designer.signal(SIGTERM);
    ASSERT_TRUE(designer.wait(RunTimeout));
    EXPECT_TRUE(designer.exitedWith(0)) << designer.rawStatus() << "\n" << designer.standardError();
    const std::string log = fileText(m_home.logs().back());
    // Splits the log: the searches below start here, so they find only lines written from the
    // destructor on.
    const std::size_t end = log.find("App::~App");
    ASSERT_NE(end, std::string::npos) << log;
    // Its own object goes at the end, and the class object with it.
    EXPECT_NE(log.find("Revoked COM class object", end), std::string::npos);
    EXPECT_NE(log.find("Quitting application", end), std::string::npos);
    // The first match in the whole log is also the first after the destructor began, so the line
    // did not appear while the script was served or released.
    EXPECT_EQ(log.find("Quitting application"), log.find("Quitting application", end));
    EXPECT_FALSE(fs::exists(socketPath()));
}

} // namespace
