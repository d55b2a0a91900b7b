// The built program as a child, in a home of its own: its one line without a display, a whole
// run under the display ended by SIGTERM, the run's bookkeeping in the registry store and the
// shutdown marker, a crash report, and the lock files of its runtime folder.
#include "test_programrun.h"

#include "app_display.h"
#include "app_installationrecord.h"

#include "testsupport.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: its macros (None, Bool, Status) would rename what the other headers declare.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

extern char** environ;

using namespace std::chrono_literals;
using programtest::Child;
using programtest::ChildHome;
using programtest::fileText;
using testing::HasSubstr;
using testing::Not;

namespace fs = std::filesystem;

namespace {

constexpr auto StartTimeout = 60s;

std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

// An X server of the test's own, which resets when its last client goes (as X servers do
// by default), with no other client: the program is its only one. nullopt display when the
// server cannot be started.
class OwnXServer
{
public:
    OwnXServer()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The number of the display it chose arrives on descriptor 3.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int result = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (result != 0) {
            m_pid = -1;
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd entry{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&entry, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~OwnXServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const std::optional<std::string>& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::optional<std::string> m_display;
};

// A mapped top window on the display, as the test reads it from the X server.
struct TopWindow
{
    Window id = None;
    std::string title;
    std::string instance;   // the first part of its class hint
    bool dialog = false;    // of the dialog window type
    unsigned width = 0;
    unsigned height = 0;
};

std::ostream& operator<<(std::ostream& out, const TopWindow& window)
{
    return out << "\"" << window.title << "\" (" << window.instance << ") " << window.width << " x " << window.height;
}

// A window that goes while it is read is left out, not an error that ends the test.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The mapped top windows of the process pid.
std::vector<TopWindow> mappedTopWindows(pid_t pid)
{
    std::vector<TopWindow> windows;
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return windows;
    const auto previous = XSetErrorHandler(ignoreXError);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const auto property = [display](Window window, Atom name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string bytes;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actual, &format, &items, &after, &data) ==
                Success &&
            data != nullptr) {
            // 32-bit items arrive as longs.
            const std::size_t size = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
            bytes.assign(reinterpret_cast<const char*>(data), items * size);
        }
        if (data != nullptr)
            XFree(data);
        return bytes;
    };
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            const std::string owner = property(children[i], pidAtom, XA_CARDINAL);
            long ownerPid = 0;
            if (owner.size() != sizeof(long))
                continue;
            std::memcpy(&ownerPid, owner.data(), sizeof(long));
            if (ownerPid != pid)
                continue;
            TopWindow window;
            window.id = children[i];
            window.title = property(children[i], nameAtom, utf8);
            const std::string types = property(children[i], typeAtom, XA_ATOM);
            for (std::size_t at = 0; at + sizeof(long) <= types.size(); at += sizeof(long)) {
                long type = 0;
                std::memcpy(&type, types.data() + at, sizeof(long));
                window.dialog = window.dialog || static_cast<Atom>(type) == dialogType;
            }
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display, children[i], &hint) != 0) {
                window.instance = hint.res_name != nullptr ? hint.res_name : "";
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            window.width = static_cast<unsigned>(attributes.width);
            window.height = static_cast<unsigned>(attributes.height);
            windows.push_back(window);
        }
        if (children != nullptr)
            XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return windows;
}

// Asks a top window to close as its title bar's close button does.
void askToClose(Window window)
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const auto previous = XSetErrorHandler(ignoreXError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

class ProgramRun : public testing::Test
{
protected:
    ProgramRun() : m_home(m_dir.path() / "home") {}

    void SetUp() override
    {
        if (!programtest::haveDisplay())
            GTEST_SKIP() << "no display for the child";
    }

    // Starts the program and waits until the log of this run shows the main frame started;
    // whileStarting, when given, runs at every look until then.
    std::unique_ptr<Child> startToMainFrame(const std::vector<std::string>& arguments = {},
                                            const std::function<void(Child&)>& whileStarting = {})
    {
        const std::vector<fs::path> before = m_home.logs();
        m_runLog.clear();
        auto child = std::make_unique<Child>(m_home, arguments);
        const auto started = [&] {
            child->standardError();
            for (const fs::path& log : m_home.logs()) {
                if (std::find(before.begin(), before.end(), log) == before.end())
                    m_runLog = log;
            }
            return !m_runLog.empty() && fileText(m_runLog).find("AppMainFrame::startup") != std::string::npos;
        };
        // A child that ended will not start any more.
        programtest::waitFor(
            [&] {
                if (child->ended() || started())
                    return true;
                if (whileStarting)
                    whileStarting(*child);
                return false;
            },
            StartTimeout);
        if (!m_startGivenUp)
            EXPECT_TRUE(started()) << "status " << child->rawStatus() << "\n"
                                   << child->standardError() << "\n" << fileText(m_runLog);
        return child;
    }

    // Ends the run as the desktop session does and expects the designed shutdown.
    void endWithSigterm(Child& child)
    {
        child.signal(SIGTERM);
        ASSERT_TRUE(child.wait(StartTimeout));
        EXPECT_TRUE(child.exitedWith(0)) << "status " << child.rawStatus() << "\n" << child.standardError();
    }

    // The values the child wrote, read from its registry store.
    struct StoredRecord
    {
        std::string applicationUuid;
        std::string installationUuid;
        std::uint32_t run = 0;
    };

    StoredRecord storedRecord() const
    {
        kelm::RegistryStore::reset((m_home.root() / ".config" / "KELM" / "registry.db").string(), true);
        StoredRecord record;
        const kelm::RegistryKey application(kelm::registryCurrentUser(), app::applicationKeyPath());
        const kelm::RegistryKey installation(application, app::InstallIdentifierKeyName);
        bool found = false;
        record.applicationUuid = application.queryValue(L"uuid", &found).asString().toUtf8();
        record.installationUuid = installation.queryValue(L"uuid", &found).asString().toUtf8();
        const kelm::RegistryValue run = installation.queryValue(L"run", &found);
        if (found && run.type == kelm::REG_DWORD && run.data.size() == 4)
            record.run = run.data[0] | (run.data[1] << 8) | (run.data[2] << 16) | (std::uint32_t{run.data[3]} << 24);
        kelm::RegistryStore::reset();
        return record;
    }

    testsupport::TempDir m_dir;
    ChildHome m_home;
    // The log file of the run started last.
    fs::path m_runLog;
    // Set by a whileStarting that ended the child on purpose: its start is not checked.
    bool m_startGivenUp = false;
};

// "View Licenses" opens the folder beside the program: it is there, with our note and a licence
// file for the libraries the program links (the button opened a folder that did not exist).
TEST(ProgramFolder, TheLicencesLieBesideTheProgram)
{
    const fs::path folder = programtest::programPath().parent_path() / "licenses";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_THAT(fileText(folder / "README.txt"), HasSubstr("wxWidgets"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() && entry.path().extension() == ".txt" ? 1 : 0;
    EXPECT_GT(files, 1u);
}

TEST(ProgramWithoutDisplay, OneLineOnStandardErrorAndStatusOne)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* name;
        std::optional<std::string> display;
        std::optional<std::string> wayland = std::nullopt;
    } cases[] = {
        {"no display variable", std::nullopt},
        {"a display that does not exist", ":97"},
        // Named in the line, but never breaking it.
        {"a display name with line breaks", ":97\nsecond\r\nthird\n"},
        {"a wayland name with line breaks", std::nullopt, "nowhere\n\x1b[2Jline"},
    };
    for (const Case& c : cases) {
        ChildHome home(dir.path() / c.name);
        home.environment["DISPLAY"] = c.display;
        home.environment["WAYLAND_DISPLAY"] = c.wayland;
        Child child(home);
        ASSERT_TRUE(child.wait(30s)) << c.name;
        EXPECT_TRUE(child.exitedWith(1)) << c.name << ": status " << child.rawStatus();
        const std::string error = child.standardError();
        EXPECT_EQ(lineCount(error), 1u) << c.name << ":\n" << error;
        const auto control = std::find_if(error.begin(), error.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7F; });
        EXPECT_EQ(control - error.begin(), static_cast<std::ptrdiff_t>(error.size()) - 1)
            << c.name << ": no control character before the line's end";
        EXPECT_THAT(error, HasSubstr("display")) << c.name;
        // Nothing of the run was made.
        EXPECT_FALSE(fs::exists(home.configFolder() / "log")) << c.name;
    }
}

TEST_F(ProgramRun, SigtermEndsTheRunInTheDesignedOrder)
{
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*child);

    const std::string log = fileText(m_runLog);
    std::size_t position = log.find("AppMainFrame::startup");
    for (const char* line : {"AppMainFrame::~AppMainFrame: SetShutdownOK", "App::OnExit", "App::~App", "SetShutdownOK",
                             "UninstallCrashHandler"}) {
        const std::size_t next = log.find(line, position);
        ASSERT_NE(next, std::string::npos) << line << " after position " << position << " in\n" << log;
        position = next + 1;
    }
    // The clean end took this run's line out of the marker file.
    EXPECT_EQ(fileText(m_home.configFolder() / "shutdown_check.txt"), "");

    const StoredRecord first = storedRecord();
    EXPECT_EQ(first.applicationUuid.size(), 36u);
    EXPECT_EQ(first.installationUuid.size(), 36u);
    EXPECT_NE(first.applicationUuid, first.installationUuid);
    EXPECT_EQ(first.run, 1u);

    auto second = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*second);
    const StoredRecord again = storedRecord();
    EXPECT_EQ(again.applicationUuid, first.applicationUuid);
    EXPECT_EQ(again.installationUuid, first.installationUuid);
    EXPECT_EQ(again.run, 2u);
    EXPECT_EQ(m_home.logs().size(), 2u);
}

// What a user sees of a start: the main window on the screen (the splash may still be over it).
TEST_F(ProgramRun, TheMainWindowIsShown)
{
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    std::vector<TopWindow> windows;
    const auto mainWindowShown = [&] {
        windows = mappedTopWindows(child->pid());
        // The frame's default size, wider than the splash card.
        return std::any_of(windows.begin(), windows.end(), [](const TopWindow& window) {
            return window.title == "KELM Screen Mill" && window.instance == "ScreenMill" && window.width >= 500 &&
                   window.height >= 430;
        });
    };
    EXPECT_TRUE(programtest::waitFor(mainWindowShown, StartTimeout)) << testing::PrintToString(windows);
    endWithSigterm(*child);
}

// On a server that resets when its last client goes (X servers do by default), the display
// check must not be that last client: the toolkit connecting just after it would meet the
// reset and fail. Each check followed at once by a connection as the toolkit's, many times
// over, as one reset in a few is enough.
TEST(DisplayCheck, NeverLeavesTheServerWithoutAClient)
{
    if (!programtest::haveDisplay())
        GTEST_SKIP() << "the check's connection must be handed back to a display that stays";
    {
        const OwnXServer server;
        if (!server.display())
            GTEST_SKIP() << "no Xvfb to start";
        {
            const testsupport::ScopedEnv display("DISPLAY", server.display()->c_str());
            const testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
            int refused = 0;
            for (int attempt = 0; attempt < 40; ++attempt) {
                if (!app::displayProblem().empty()) {
                    ++refused;
                    continue;
                }
                Display* const toolkit = XOpenDisplay(nullptr);
                if (toolkit == nullptr) {
                    ++refused;
                    continue;
                }
                XCloseDisplay(toolkit);
            }
            EXPECT_EQ(refused, 0) << "connections refused while the server reset";
        }
        // The check's connection moves to the test's display before the server goes.
        EXPECT_EQ(app::displayProblem(), "");
    }
}

// A folder of the profile that cannot be made ends start-up with its text, shown to the user
// (and heard on standard error before the message box waits for its answer).
TEST_F(ProgramRun, AProfileFolderThatCannotBeMadeEndsStartUpWithItsText)
{
    const struct
    {
        const char* folder;
        const char* text;
    } cases[] = {
        // The crash layer's own refusal comes first.
        {"crashes", "Cannot create the report folder"},
        {"log", "Failed to open log file stream"},
    };
    for (const auto& c : cases) {
        ChildHome home(m_dir.path() / c.folder);
        fs::create_directories(home.configFolder());
        testsupport::writeFile(home.configFolder() / c.folder, "a file where the folder belongs");
        Child child(home);
        const bool told = programtest::waitFor(
            [&] { return child.ended() || child.standardError().find(c.text) != std::string::npos; }, StartTimeout);
        EXPECT_TRUE(told) << c.folder;
        EXPECT_THAT(child.standardError(), HasSubstr(c.text)) << c.folder;
        EXPECT_TRUE(home.logs().empty()) << c.folder << ": no log of the run";
        child.signal(SIGKILL);
        ASSERT_TRUE(child.wait(StartTimeout));
    }
}

// Ctrl+C in the terminal closes the window as the session end does.
TEST_F(ProgramRun, SigintEndsTheRunAsTheCloseBoxDoes)
{
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    child->signal(SIGINT);
    ASSERT_TRUE(child->wait(StartTimeout));
    EXPECT_TRUE(child->exitedWith(0)) << "status " << child->rawStatus() << "\n" << child->standardError();
    const std::string log = fileText(m_runLog);
    std::size_t position = log.find("AppMainFrame::startup");
    for (const char* line : {"AppMainFrame::onClose", "AppMainFrame::~AppMainFrame: SetShutdownOK", "App::OnExit",
                             "UninstallCrashHandler"}) {
        const std::size_t next = log.find(line, position);
        ASSERT_NE(next, std::string::npos) << line << " after position " << position << " in\n" << log;
        position = next + 1;
    }
    EXPECT_EQ(fileText(m_home.configFolder() / "shutdown_check.txt"), "");
}

TEST_F(ProgramRun, SigsegvLeavesOneReportWithTheLogFile)
{
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    child->signal(SIGSEGV);
    ASSERT_TRUE(child->wait(StartTimeout));
    EXPECT_TRUE(child->diedOf(SIGSEGV)) << "status " << child->rawStatus() << "\n" << child->standardError();

    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(m_home.configFolder() / "crashes"))
        reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(reports.front()))
        names.push_back(entry.path().filename().string());
    const std::string logName = m_runLog.filename().string();
    EXPECT_THAT(names, testing::Contains(logName)) << testing::PrintToString(names);
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("report")));
    // The crash callback flushed the start-up lines into the copy.
    EXPECT_THAT(fileText(reports.front() / logName), HasSubstr("AppMainFrame::startup"));
}

// The harness's lock file in the child's private runtime folder turns help generation on:
// the child then looks for the fake user folder, which this machine lacks.
TEST_F(ProgramRun, AHeldHelpGenerationLockTurnsHelpGenerationOn)
{
    const fs::path folder = m_home.runtimeFolder() / "KELM-ScreenMill";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const int fd = ::open((folder / "KELM_HELPGEN_AUTOMATED").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    Child child(m_home);
    const bool asked = programtest::waitFor(
        [&] { return child.standardError().find("Helpgen: Fake user folder does not exist") != std::string::npos; },
        StartTimeout);
    ::close(fd);
    EXPECT_TRUE(asked) << child.standardError();
}

TEST_F(ProgramRun, ARefusedRuntimeFolderStartsWithoutInstanceLockAndHelpGeneration)
{
    // A link at the folder's name: the private folder is refused.
    fs::create_directories(m_dir.path() / "elsewhere");
    fs::create_directory_symlink(m_dir.path() / "elsewhere", m_home.runtimeFolder() / "KELM-ScreenMill");
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*child);
    const std::string log = fileText(m_runLog);
    EXPECT_THAT(log, HasSubstr("No instance lock taken"));
    EXPECT_THAT(child->standardError(), Not(HasSubstr("Helpgen")));
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "elsewhere"));
}

TEST_F(ProgramRun, CorruptFilesOfTheProfileNeverStopStartUp)
{
    fs::create_directories(m_home.configFolder());
    for (const char* name : {"user_settings.xml", "theme.xml"})
        testsupport::writeFile(m_home.configFolder() / name, "<user_settings><kvp>");
    testsupport::writeFile(m_home.root() / ".config" / "KELM" / "registry.db", std::string(8192, 'x'));
    // The main window tells of the damaged settings file in a box while it is built; closed, the
    // start-up goes on with the defaults.
    int told = 0;
    bool temporaryFolderBox = false;
    auto child = startToMainFrame({}, [&](Child& starting) {
        // The defaults ask about a temporary folder short of space, and ask again when that box
        // is closed: on such a machine this run cannot reach its main window unattended.
        if (!m_runLog.empty() && fileText(m_runLog).find("OnTempDirError") != std::string::npos) {
            temporaryFolderBox = m_startGivenUp = true;
            starting.signal(SIGKILL);
            return;
        }
        for (const TopWindow& window : mappedTopWindows(starting.pid())) {
            if (window.dialog) {
                ++told;
                askToClose(window.id);
            }
        }
    });
    if (temporaryFolderBox)
        GTEST_SKIP() << "this machine's temporary folder has a problem the defaults ask about:\n"
                     << fileText(m_runLog);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(told, 0);
    endWithSigterm(*child);
    const std::string log = fileText(m_runLog);
    EXPECT_THAT(log, HasSubstr("Installation record: "));
    EXPECT_THAT(log, HasSubstr("UserSettings::load: "));
    // The damaged settings are left for the user to look at, beside the ones the run saved.
    EXPECT_EQ(fileText(m_home.configFolder() / "user_settings.xml.damaged"), "<user_settings><kvp>");
    EXPECT_THAT(fileText(m_home.configFolder() / "user_settings.xml"), HasSubstr("geometry/main"));
}

// The session ending while the main window asks its first question, before it is built whole:
// the close waits for the frame, which then shuts down as designed.
TEST_F(ProgramRun, ASessionEndDuringTheFirstQuestionClosesTheBuiltFrame)
{
    fs::create_directories(m_home.configFolder());
    testsupport::writeFile(m_home.configFolder() / "user_settings.xml", "<user_settings><kvp>");
    Child child(m_home, {});
    const auto question = [&child] {
        for (const TopWindow& window : mappedTopWindows(child.pid())) {
            if (window.dialog)
                return window.id;
        }
        return Window{None};
    };
    ASSERT_TRUE(programtest::waitFor([&] { return child.ended() || question() != None; }, StartTimeout));
    ASSERT_FALSE(child.ended()) << child.standardError();
    child.signal(SIGTERM);
    // The question is still the user's to answer.
    programtest::waitFor([&] { return child.ended(); }, std::chrono::milliseconds(500));
    ASSERT_FALSE(child.ended()) << child.standardError();
    askToClose(question());
    ASSERT_TRUE(child.wait(StartTimeout))
        << child.standardError() << (m_home.logs().empty() ? std::string() : fileText(m_home.logs().back()));
    EXPECT_TRUE(child.exitedWith(0)) << "status " << child.rawStatus() << "\n" << child.standardError();
}

// The first mapped dialog window of the process, or None.
Window shownDialog(pid_t pid)
{
    for (const TopWindow& window : mappedTopWindows(pid)) {
        if (window.dialog)
            return window.id;
    }
    return None;
}

// The session ending while start-up shows the damaged workspace file's box closes the frame;
// once the box is answered, start-up goes no further (it built the start-up choice over the
// destroyed frame and crashed) and the run ends as designed. The previous run did not end
// cleanly, so start-up would go on to its choice dialog.
TEST_F(ProgramRun, ASessionEndDuringTheWorkspaceBoxEndsStartUpQuietly)
{
    fs::create_directories(m_home.configFolder());
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    testsupport::writeFile(m_home.configFolder() / "workspace2.xml", noise);
    testsupport::writeFile(m_home.configFolder() / "shutdown_check.txt", "a-run-that-crashed\n");
    Child child(m_home, {});
    ASSERT_TRUE(programtest::waitFor([&] { return child.ended() || shownDialog(child.pid()) != None; }, StartTimeout));
    ASSERT_FALSE(child.ended()) << child.standardError();
    child.signal(SIGTERM);
    programtest::waitFor([&] { return child.ended(); }, std::chrono::milliseconds(500));
    ASSERT_FALSE(child.ended()) << "the box is the user's to answer\n" << child.standardError();
    askToClose(shownDialog(child.pid()));
    // Any later box would be start-up going on over the closed frame: it is counted and closed.
    int later = 0;
    programtest::waitFor(
        [&] {
            if (const Window box = shownDialog(child.pid()); box != None) {
                ++later;
                askToClose(box);
            }
            return child.ended();
        },
        StartTimeout);
    ASSERT_TRUE(child.wait(StartTimeout));
    EXPECT_TRUE(child.exitedWith(0)) << "status " << child.rawStatus() << "\n" << child.standardError();
    EXPECT_EQ(later, 0);
    const std::string log = m_home.logs().empty() ? std::string() : fileText(m_home.logs().back());
    EXPECT_THAT(log, HasSubstr("Could not load the workspace layout"));
    EXPECT_THAT(log, Not(HasSubstr("startupChoiceDialog")));
    EXPECT_THAT(log, HasSubstr("App::OnExit"));
}

// An open-file request over the frame's socket, as a second start sends it.
bool requestOpen(const fs::path& socket, const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    std::string frame;
    const auto put32 = [&frame](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            frame.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    put32(1226);
    put32(static_cast<std::uint32_t>(path.size() * 2));
    for (const char c : path) {   // ASCII paths: one UTF-16LE unit each
        frame.push_back(c);
        frame.push_back('\0');
    }
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    // The server closes its end once it has handed the request on.
    char byte = 0;
    sent = sent && ::recv(fd, &byte, 1, 0) == 0;
    ::close(fd);
    return sent;
}

// Each modal box ended its loop and the toolkit entered the main loop again, which was
// counted as one more loop: after the first box every open-file request (and every drop) was
// refused as "a dialog is open". Three boxes in a row, then a request that is acted on, then
// a box closed by the session's end.
TEST_F(ProgramRun, OpenFileRequestsAreActedOnAfterEveryDialog)
{
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    const fs::path socket = m_home.runtimeFolder() / "KELM-ScreenMill" / "KelmScreenMill-IPCFrame.sock";
    ASSERT_TRUE(programtest::waitFor([&] { return fs::exists(socket); }, StartTimeout));
    const std::string missing = (m_dir.path() / "gone.ksm").string();
    for (int box = 0; box < 3; ++box) {
        ASSERT_TRUE(requestOpen(socket, missing)) << box;
        Window shown = None;
        ASSERT_TRUE(programtest::waitFor([&] { return (shown = shownDialog(child->pid())) != None || child->ended(); },
                                         StartTimeout))
            << "box " << box << " never came\n" << fileText(m_runLog);
        askToClose(shown);
        ASSERT_TRUE(programtest::waitFor([&] { return shownDialog(child->pid()) == None; }, StartTimeout)) << box;
    }
    const fs::path notes = m_dir.path() / "notes.ksm";
    testsupport::writeFile(notes, "not a setup");
    ASSERT_TRUE(requestOpen(socket, notes.string()));
    ASSERT_TRUE(programtest::waitFor(
        [&] {
            const std::string log = fileText(m_runLog);
            return log.find("was not opened") != std::string::npos ||
                   log.find("not opened: a dialog is open") != std::string::npos;
        },
        StartTimeout));
    EXPECT_THAT(fileText(m_runLog), Not(HasSubstr("not opened: a dialog is open")));
    // Told in the message list: no box waits for the user.
    EXPECT_THAT(fileText(m_runLog), HasSubstr("onOpenFileRequest: " + notes.string()));
    EXPECT_EQ(shownDialog(child->pid()), Window{None});

    // A box up when the session ends closes with the frame.
    ASSERT_TRUE(requestOpen(socket, missing));
    ASSERT_TRUE(programtest::waitFor([&] { return shownDialog(child->pid()) != None || child->ended(); }, StartTimeout));
    endWithSigterm(*child);
}

TEST_F(ProgramRun, TheUserSettingsTurnTheUpdateCheckOff)
{
    m_home.writeUserSettings("\"updates/enabled\":false");
    auto child = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*child);
    EXPECT_THAT(fileText(m_runLog), HasSubstr("Check for updates is disabled"));

    m_home.writeUserSettings();
    auto enabled = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*enabled);
    EXPECT_THAT(fileText(m_runLog), Not(HasSubstr("Check for updates is disabled")));
}

TEST_F(ProgramRun, UnregisterWinsAndEndsTheRunWithoutAWindow)
{
    Child child(m_home, {"-regserver", "-unregister"});
    ASSERT_TRUE(child.wait(StartTimeout));
    EXPECT_TRUE(WIFEXITED(child.rawStatus())) << child.rawStatus();
    const std::vector<fs::path> logs = m_home.logs();
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = fileText(logs.front());
    EXPECT_THAT(log, HasSubstr("COM regserver"));
    EXPECT_THAT(log, HasSubstr("COM unregister"));
    EXPECT_THAT(log, HasSubstr("COM Unregister"));
    EXPECT_THAT(log, Not(HasSubstr("COM Regserver")));
    EXPECT_THAT(log, Not(HasSubstr("AppMainFrame")));
    // No elevated relaunch exists here.
    EXPECT_THAT(log, Not(HasSubstr("relaunching")));
}

TEST_F(ProgramRun, StartedByAutomationKeepsTheTemporaryFiles)
{
    auto child = startToMainFrame({"/Automated", "setup.ksm"});
    ASSERT_FALSE(HasFailure());
    endWithSigterm(*child);
    const std::string log = fileText(m_runLog);
    EXPECT_THAT(log, HasSubstr("COM automated"));
    EXPECT_THAT(log, HasSubstr("Started as COM server"));
    EXPECT_THAT(log, Not(HasSubstr("APP_DeleteTempFiles")));
}

TEST_F(ProgramRun, ASecondInstanceStartsNormally)
{
    auto first = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    auto second = startToMainFrame();
    ASSERT_FALSE(HasFailure());
    // The first instance holds the instance lock: the second keeps the temporary folder.
    EXPECT_THAT(fileText(m_runLog), HasSubstr("APP_DeleteTempFiles: another instance may use"));
    endWithSigterm(*second);
    endWithSigterm(*first);
}

} // namespace
