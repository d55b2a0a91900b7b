// What the frame does with a request from the open-file socket: the steps as a plain function
// of the request, and the frame running them, called directly and through a real socket and
// the posted call, which a frame destroyed meanwhile never receives. Connections the server
// refuses (another user, a lying count, a silent peer) leave the frame and its setup as they
// were. The test client waits until the server closed its connection, which the one worker does
// only after it posted the call, so what was not posted by then never comes. Last, requests
// handed to a frame whose setup is modified: a refused or failed open leaves that setup.
#include "frame/mainframe_appmainframe.h"
#include "ipc/mainframe_openfileserver.h"
#include "ipc/mainframe_openfilesteps.h"
#include "messages/mainframe_appmessagelist.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_lockedlog.h"
#include "support/mainframe_openfileclient.h"
#include "support/mainframe_setupfixture.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_path.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using kelm::String;
using mainframe::OpenFileRequest;
using mainframe::OpenFileSteps;
using mainframe::test::OpenFileClient;

namespace {

namespace gui = kelm::gui::wx;

TEST(OpenFileSteps, EachRequestItsSteps)
{
    struct Case
    {
        const char* name;
        OpenFileRequest request;
        int nestingDepth;
        bool exists;
        OpenFileSteps want;
    } cases[] = {
        {"raise", {1227, L""}, 1, false, {false, false, true}},
        {"raise ignores a path", {1227, L"/there.ksm"}, 1, true, {false, false, true}},
        {"existing path", {1226, L"/there.ksm"}, 1, true, {false, true, true}},
        {"missing path", {1226, L"/gone.ksm"}, 1, false, {true, false, true}},
        {"empty path only raises", {1226, L""}, 1, true, {false, false, true}},
        {"other id does nothing", {1225, L"/there.ksm"}, 1, true, {false, false, false}},
        {"id zero does nothing", {0, L""}, 1, false, {false, false, false}},
        // Under a dialog the setup it works on must stay: a path is refused, as a drop is.
        {"existing path under a dialog", {1226, L"/there.ksm"}, 2, true, {false, false, true, true}},
        {"missing path under a dialog", {1226, L"/gone.ksm"}, 3, false, {false, false, true, true}},
        {"raise under a dialog", {1227, L""}, 2, false, {false, false, true}},
        {"empty path under a dialog", {1226, L""}, 2, false, {false, false, true}},
        {"before the main loop runs", {1226, L"/there.ksm"}, 0, true, {false, true, true}},
    };
    for (const Case& c : cases) {
        String asked;
        const OpenFileSteps steps = mainframe::openFileSteps(c.request, c.nestingDepth, [&](const String& path) {
            asked = path;
            return c.exists;
        });
        EXPECT_EQ(steps, c.want) << c.name;
        // Only a path that matters is looked up.
        const bool looked = c.request.id == 1226 && c.nestingDepth < 2;
        EXPECT_EQ(asked, looked ? c.request.path : String()) << c.name;
    }
}

using Bytes = std::vector<std::uint8_t>;

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The frame with its raises counted: each request the frame acts on ends with one, so the count
// tells how many posted calls ran.
class RaiseCountingFrame : public AppMainFrame
{
public:
    void Raise() override
    {
        ++raised;
        AppMainFrame::Raise();
    }

    int raised = 0;
};

class OpenFileRequests : public testing::Test
{
protected:
    OpenFileRequests() : m_logger(m_log.logger())
    {
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(String::fromUtf8((m_dir / "shutdown_check.txt").string()));
        m_previous = gui::setModalPresenter([this](wxDialog& dialog) {
            // The light theme shows the native box, the dark one the themed box: the text counts.
            m_boxes.push_back(mainframetest::describeDialog(dialog).text.toUtf8());
            return m_answer;
        });
        m_frame = new RaiseCountingFrame;
    }
    ~OpenFileRequests() override
    {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        testsupport::runPendingEvents();
        gui::setModalPresenter(m_previous);
        kelm::ShutdownChecker::resetForTests();
    }

    bool loggedWarningBox(const std::string& text) const
    {
        for (const std::string& line : m_log.lines()) {
            if (line.find("AppMessageBox: Warning: " + text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The frame's server again, with these settings in place of the defaults.
    void restartServer(const mainframe::OpenFileServerSettings& settings)
    {
        m_frame->stopOpenFileServer();
        m_frame->startOpenFileServer(settings);
    }

    bool warned(const std::string& text) const { return m_log.warned(text); }

    String missingPath() const { return String::fromUtf8((m_dir / "gone.ksm").string()); }

    // A saved setup to ask for, and a modified one made current, whose replacement asks.
    std::filesystem::path savedOtherSetup() const
    {
        const std::shared_ptr<SetupModel> saved = newSetupModel(9);
        const std::filesystem::path file =
            kelm::systemPath(saved->ensureExtension(String::fromUtf8((m_dir / "other").string())));
        EXPECT_TRUE(saved->saveAs(String::fromUtf8(file.string())));
        return file;
    }
    std::shared_ptr<SetupModel> modifiedCurrent()
    {
        const std::shared_ptr<SetupModel> current = newSetupModel(9);
        current->setUndoHandler(&m_history);
        current->setNotes(L"not saved yet");
        EXPECT_TRUE(current->isModified());
        m_frame->setSetup(current);
        return current;
    }

    testsupport::TempDir m_dir;
    // Outlives the frame and the setups it holds.
    kelm::CommandHistory m_history;
    mainframe::test::LockedLog m_log;
    testsupport::ScopedLogger m_logger;
    gui::ModalPresenter m_previous;
    std::vector<std::string> m_boxes;
    int m_answer = wxID_OK;
    RaiseCountingFrame* m_frame = nullptr;
};

TEST_F(OpenFileRequests, MissingPathIsReportedAndChangesNothing)
{
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    m_frame->onOpenFileRequest({1226, String::fromUtf8((m_dir / "gone.ksm").string())});
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(loggedWarningBox("Selected file does not exist"));
    EXPECT_EQ(m_frame->currentSetup(), before);
}

TEST_F(OpenFileRequests, RequestsWithoutAPathToCheckShowNothing)
{
    const OpenFileRequest requests[] = {
        {1226, L""},
        {1227, L""},
        {1225, missingPath()},
    };
    for (const OpenFileRequest& request : requests)
        m_frame->onOpenFileRequest(request);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(loggedWarningBox("Selected file does not exist"));
    // 1225 is nobody's request: it does not even raise.
    EXPECT_EQ(m_frame->raised, 2);
}

TEST_F(OpenFileRequests, AFoundPathIsNeverReportedMissing)
{
    // Whatever the open then makes of it, it goes to the save prompt and the open.
    testsupport::writeFile(m_dir / "there.ksm", "");
    m_frame->onOpenFileRequest({1226, String::fromUtf8((m_dir / "there.ksm").string())});
    EXPECT_FALSE(loggedWarningBox("Selected file does not exist"));
    EXPECT_EQ(m_frame->raised, 1);
}

TEST_F(OpenFileRequests, UnderAutomationTheReportIsTheLastError)
{
    {
        const gui::msgbox::AutomationScope automation;
        m_frame->onOpenFileRequest({1226, L"/no/such/setup.ksm"});
        EXPECT_EQ(gui::msgbox::lastErrorText(), L"Selected file does not exist");
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OpenFileRequests, SocketRequestReachesTheFrameThroughThePostedCall)
{
    m_frame->startOpenFileServer();
    const String socket = m_frame->openFileSocketPath();
    ASSERT_FALSE(socket.empty());
    EXPECT_EQ(socket, mainframe::defaultOpenFileSocketPath());
    m_frame->startOpenFileServer();   // once is enough
    EXPECT_EQ(m_frame->openFileSocketPath(), socket);

    ASSERT_TRUE(OpenFileClient::exchange(socket, mainframe::openFileRequestBytes(L"/no/such/setup.ksm")));
    // The worker hands over and closes; only the GUI thread's loop runs the request.
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !m_boxes.empty(); }));
    EXPECT_TRUE(loggedWarningBox("Selected file does not exist"));

    // Garbage and refused counts never reach the GUI thread.
    ASSERT_TRUE(OpenFileClient::exchange(socket, mainframe::openFileHeaderBytes(1226, 70000)));
    ASSERT_TRUE(OpenFileClient::exchange(socket, mainframe::openFileFrameBytes(1226, std::vector<std::uint8_t>{1})));
    ASSERT_TRUE(OpenFileClient::exchange(socket, std::vector<std::uint8_t>{0xFF, 0xFF}));
    ASSERT_TRUE(OpenFileClient::exchange(socket, mainframe::openFileRequestBytes(L"/no/such/other.ksm")));
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_boxes.size() == 2; }));
    testsupport::runPendingEvents();
    EXPECT_EQ(m_boxes.size(), 2u);

    m_frame->stopOpenFileServer();
    EXPECT_TRUE(m_frame->openFileSocketPath().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kelm::systemPath(socket))));
}

TEST_F(OpenFileRequests, TheFrameServesFromItsConstruction)
{
    const String socket = m_frame->openFileSocketPath();
    ASSERT_FALSE(socket.empty());
    EXPECT_EQ(socket, mainframe::defaultOpenFileSocketPath());
    EXPECT_EQ(String(kelm::FileNameOf(socket)), L"KelmScreenMill-IPCFrame.sock");
    EXPECT_EQ(socket, kelm::JoinPath(kelm::PrivateRuntimeFolder(L"KELM-ScreenMill"), L"KelmScreenMill-IPCFrame.sock"));
    EXPECT_TRUE(std::filesystem::is_socket(kelm::systemPath(socket)));
}

TEST_F(OpenFileRequests, WithoutARuntimeFolderTheFrameLivesOnWithoutAnEndpoint)
{
    // A runtime folder that is a plain file: no private folder can be made in it.
    testsupport::writeFile(m_dir / "runtime", "");
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1), 0);
    m_frame->stopOpenFileServer();
    m_frame->startOpenFileServer();
    ::unsetenv("XDG_RUNTIME_DIR");   // as the test sandbox has it
    EXPECT_TRUE(m_frame->openFileSocketPath().empty());
    EXPECT_TRUE(warned("no open-file socket"));
    m_frame->onOpenFileRequest({1227, L""});
    EXPECT_EQ(m_frame->raised, 1);
}

TEST_F(OpenFileRequests, EachRequestThroughTheSocket)
{
    m_frame->setSetup(newSetupModel(9));
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    ASSERT_NE(before, nullptr);
    const struct
    {
        const char* name;
        Bytes bytes;
        std::vector<std::string> boxes;
    } cases[] = {
        {"1227 raises", mainframe::raiseRequestBytes(), {}},
        {"an empty path only raises", mainframe::openFileRequestBytes(L""), {}},
        {"a path without its NUL only raises too", mainframe::openFileFrameBytes(1226, Bytes{}), {}},
        {"a missing path is reported", mainframe::openFileRequestBytes(missingPath()), {"Selected file does not exist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        const int raised = m_frame->raised;
        ASSERT_TRUE(OpenFileClient::exchange(m_frame->openFileSocketPath(), c.bytes));
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->raised > raised; }));
        testsupport::runPendingEvents();
        EXPECT_EQ(m_frame->raised, raised + 1);
        EXPECT_EQ(m_boxes, c.boxes);
        EXPECT_EQ(m_frame->currentSetup(), before);
    }
}

TEST_F(OpenFileRequests, RefusedConnectionsNeverReachTheFrame)
{
    std::atomic<bool> foreign{false};
    mainframe::OpenFileServerSettings settings;
    settings.peer = [&foreign](int fd) {
        std::optional<kelm::PeerCredentials> peer = kelm::peerCredentials(fd);
        if (peer && foreign)
            peer->uid = ::geteuid() + 1;
        return peer;
    };
    // Short, so that the silent peers below are dropped soon; nothing is timed.
    settings.silenceLimit = std::chrono::milliseconds(200);
    restartServer(settings);
    const String socket = m_frame->openFileSocketPath();
    ASSERT_FALSE(socket.empty());

    const std::shared_ptr<SetupModel> model = newSetupModel(9);
    const std::int64_t revision = model->revision();
    m_frame->setSetup(model);
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    const Bytes request = mainframe::openFileRequestBytes(missingPath());
    const Bytes truncated(request.begin(), request.end() - 3);
    const struct
    {
        const char* name;
        Bytes bytes;
        bool foreign;
        bool endsTheStream;   // else the peer falls silent with the connection open
        const char* warning;
    } cases[] = {
        {"another user's peer", request, true, true, "not this user"},
        {"a count of 70,000", cat(mainframe::openFileHeaderBytes(1226, 70000), Bytes(64, 'a')), false, true, "a body of 70000 bytes"},
        {"an odd path count", mainframe::openFileFrameBytes(1226, Bytes{'a', 0, 0}), false, true, "odd count"},
        {"a short frame", truncated, false, true, "ended inside the body"},
        {"garbage shorter than a header", Bytes{0xFF, 0xFF, 0xFF}, false, true, "ended inside the header"},
        {"a silent peer", Bytes{}, false, false, "silent inside the header"},
        {"a peer silent inside the body", truncated, false, false, "silent inside the body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foreign = c.foreign;
        OpenFileClient client(socket);
        ASSERT_TRUE(client.connected());
        client.send(c.bytes);
        if (c.endsTheStream)
            client.finishSending();
        ASSERT_TRUE(client.waitForClose());
        testsupport::runPendingEvents();
        EXPECT_EQ(m_frame->raised, 0);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(m_frame->currentSetup(), before);
        EXPECT_TRUE(warned(c.warning)) << c.warning;
    }
    EXPECT_EQ(model->revision(), revision);

    // The same worker still serves this user's peers: the refusals were not lost in a loop that
    // did not run.
    foreign = false;
    ASSERT_TRUE(OpenFileClient::exchange(socket, request));
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->raised == 1; }));
    EXPECT_TRUE(loggedWarningBox("Selected file does not exist"));
}

TEST_F(OpenFileRequests, AnExistingSetupBecomesCurrentAfterTheSavePrompt)
{
    const std::filesystem::path file = savedOtherSetup();
    const std::shared_ptr<SetupModel> current = modifiedCurrent();
    m_answer = 5104;   // "Discard"

    ASSERT_TRUE(OpenFileClient::exchange(m_frame->openFileSocketPath(),
                                         mainframe::openFileRequestBytes(String::fromUtf8(file.string()))));
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->raised == 1; }));
    // The save prompt, and nothing else.
    EXPECT_EQ(m_boxes.size(), 1u);
    const auto opened = std::dynamic_pointer_cast<SetupModel>(m_frame->currentSetup());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, current);
    EXPECT_EQ(std::filesystem::path(kelm::systemPath(opened->filePath())), file);
}

// A request that arrives while a dialog runs (a save prompt, the start-up choice, a file
// dialog) must not replace the setup that dialog works on: it only raises the frame.
TEST_F(OpenFileRequests, UnderADialogAnExistingSetupIsNotOpened)
{
    const std::filesystem::path file = savedOtherSetup();
    const std::shared_ptr<SetupModel> current = modifiedCurrent();
    m_answer = 5104;   // "Discard", were it asked

    const char mainLoop = 0;
    const char dialogLoop = 0;
    AppMainFrame::enterEventLoop(&mainLoop);
    AppMainFrame::enterEventLoop(&dialogLoop);
    m_frame->onOpenFileRequest({1226, String::fromUtf8(file.string())});
    AppMainFrame::leaveEventLoop(&dialogLoop);
    AppMainFrame::leaveEventLoop(&mainLoop);
    EXPECT_EQ(m_frame->raised, 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_frame->currentSetup(), current);
    EXPECT_TRUE(current->isModified());
}

TEST_F(OpenFileRequests, FrameGoneBeforeThePostedCallRuns)
{
    m_frame->startOpenFileServer();
    ASSERT_TRUE(OpenFileClient::exchange(m_frame->openFileSocketPath(),
                                         mainframe::openFileRequestBytes(L"/no/such/setup.ksm")));
    delete m_frame;
    m_frame = nullptr;
    testsupport::runPendingEvents();
    EXPECT_TRUE(m_boxes.empty());
}

// Between its close and its destruction the frame has let go of its setup, its actions and
// its tabs; a request posted meanwhile must find nothing to open into and nothing to raise.
TEST_F(OpenFileRequests, ARequestBetweenTheCloseAndTheDestructionIsDropped)
{
    const std::filesystem::path file = savedOtherSetup();
    const kelm::GuardedPtr<AppMainFrame> guarded(m_frame);
    ASSERT_TRUE(m_frame->Close(true));
    ASSERT_NE(guarded.get(), nullptr) << "destroyed at the next idle, not at once";

    for (const OpenFileRequest& request :
         {OpenFileRequest{1226, String::fromUtf8(file.string())}, OpenFileRequest{1226, missingPath()},
          OpenFileRequest{1227, L""}})
        m_frame->onOpenFileRequest(request);
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    EXPECT_EQ(m_frame->raised, 0);
    EXPECT_TRUE(m_boxes.empty());
}

// Requests the frame is handed directly while its setup holds unsaved work: only a completed
// open after the save prompt may replace that setup.
class OpenFileRequestsOverAModifiedSetup : public mainframetest::FrameTest
{
protected:
    std::shared_ptr<SetupModel> modifiedCurrent()
    {
        auto model = newSetupModel(mainframetest::offeredType());
        model->setUndoHandler(&m_history);
        model->setNotes(L"work in progress");
        EXPECT_TRUE(model->isModified());
        m_frame->setSetup(model);
        return model;
    }
    kelm::CommandHistory m_history;
};

TEST_F(OpenFileRequestsOverAModifiedSetup, ARefusedOrFailedOpenKeepsTheModifiedSetup)
{
    const String ordinary = mainframetest::pathOf(m_dir / mainframetest::setupFileName("ordinary"));
    mainframetest::savedSetup(m_dir / mainframetest::setupFileName("ordinary"));
    const String package = mainframetest::writeScreenPackage(m_dir / "p.ksmp");
    const String corrupt = mainframetest::pathOf(m_dir / mainframetest::setupFileName("corrupt"));
    testsupport::writeFile(m_dir / mainframetest::setupFileName("corrupt"), "not a setup store at all");
    const String folder = mainframetest::pathOf(m_dir / mainframetest::setupFileName("folder"));
    std::filesystem::create_directories(m_dir / mainframetest::setupFileName("folder"));

    struct Case
    {
        const char* name;
        String path;
        std::vector<int> answers;   // the save prompt first
        std::size_t boxes;          // the prompt included; 0: not counted
    } cases[] = {
        // A file that does not open is told in the message list: only the prompt is a box.
        {"Cancel at the save prompt", ordinary, {wxID_CANCEL}, 1},
        {"a screen package", package, {5104, wxID_OK}, 1},
        {"a damaged file", corrupt, {5104, wxID_OK}, 1},
        // Whether a folder counts as missing or as a file that cannot be opened, it is no setup.
        {"a folder", folder, {5104, wxID_OK}, 0},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<SetupModel> before = modifiedCurrent();
        mainframetest::DialogScript script(c.answers);
        const int messages = appMessageList().rowCount();
        m_frame->onOpenFileRequest({mainframe::OpenFileRequestId, c.path});
        EXPECT_EQ(m_frame->currentSetup(), before) << c.name;
        EXPECT_TRUE(before->isModified()) << c.name;
        if (c.boxes != 0) {
            EXPECT_EQ(script.shown.size(), c.boxes) << c.name;
        }
        EXPECT_FALSE(script.shown.empty()) << c.name;
        if (c.path == package || c.path == corrupt) {
            ASSERT_EQ(appMessageList().rowCount(), messages + 1) << c.name;
            const AppLogMessage& told = appMessageList().rowAt(messages);
            EXPECT_EQ(told.level(), AppLogMessage::Error) << c.name;
            EXPECT_TRUE(told.text().StartsWith(L"\"" + c.path + L"\" was not opened: ")) << told.text().toUtf8();
        }
        if (c.path == package) {
            EXPECT_TRUE(appMessageList().rowAt(appMessageList().rowCount() - 1).text().EndsWith(
                L"\"p.ksmp\" is not an editable display setup."))
                << c.name;
        }
    }
}

TEST_F(OpenFileRequestsOverAModifiedSetup, AnExistingSetupAfterDiscardBecomesCurrentAndLeadsTheRecentFiles)
{
    const std::filesystem::path file = m_dir / mainframetest::setupFileName("next");
    mainframetest::savedSetup(file);
    const std::shared_ptr<SetupModel> before = modifiedCurrent();
    mainframetest::DialogScript script({5104});
    m_frame->onOpenFileRequest({mainframe::OpenFileRequestId, mainframetest::pathOf(file)});
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(m_frame->currentSetup(), before);
    EXPECT_EQ(std::filesystem::path(kelm::systemPath(current()->filePath())), file);
    EXPECT_FALSE(current()->isModified());
    EXPECT_EQ(script.shown.size(), 1u) << "the save prompt only";
    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->GetTitle(), String::fromUtf8(mainframetest::setupFileName("next") + " - KELM Screen Mill"));
}

} // namespace
