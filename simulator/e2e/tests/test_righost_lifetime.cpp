// The host program's life as the designer's process launcher sees it: the signals that end it,
// a start on a display never programmed, and the server it will talk to.
#include "e2e_design.h"
#include "e2e_designer.h"
#include "e2e_frame.h"
#include "e2e_run.h"

#include "simlink_protocol.h"

#include "system/kelm_process.h"

#include "testsupport.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What -1 from main looks like to a parent.
constexpr std::uint32_t ExitFailure = 255;

// Where POSIX shared memory names live on Linux.
fs::path sharedMemoryFile(const std::string& name)
{
    return fs::path("/dev/shm") / name;
}

class RigHostLifetime : public testing::Test
{
protected:
    RigHostLifetime() : m_env("XDG_CONFIG_HOME", m_folder.path().string()) {}

    std::string pipeName(const std::string& what) const
    {
        return "righost-" + what + "-" + std::to_string(::getpid());
    }
    fs::path hostFolder() const { return m_folder.path() / "fs"; }

    // The frame memory's name as the host's log gives it; empty when it names none.
    std::string loggedMemoryName() const
    {
        static const std::regex line(R"(Initializing shared memory: ([0-9A-F]{32}) with)");
        const fs::path folder = m_folder.path() / "KELM" / "PXRigHost" / "log";
        if (!fs::is_directory(folder))
            return {};
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string text = testsupport::readFile(entry.path());
            std::smatch found;
            if (std::regex_search(text, found, line))
                return found[1];
        }
        return {};
    }

    // The name of the frame memory the process has mapped, once it has; empty when it did not
    // within the patience. The log is written as the process ends, so the mapping tells first.
    static std::string mappedMemoryName(pid_t process)
    {
        static const std::regex mapped(R"(/dev/shm/([0-9A-F]{32}))");
        const fs::path maps = fs::path("/proc") / std::to_string(process) / "maps";
        const auto deadline = std::chrono::steady_clock::now() + e2e::Run::Patience;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string text = testsupport::readFile(maps);
            std::smatch found;
            if (std::regex_search(text, found, mapped))
                return found[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // Start, then a register written and read back: its answer comes after the host has
    // handled every message before it, the Start among them.
    static bool startedAndAnswering(e2e::Run& run)
    {
        if (!run.startAsUploaded())
            return false;
        Message::RegisterValue value;
        value.code = 9005;
        value.value[0] = 7;
        run.designer().send([value](HostIO<PipeServer>& link) { link.sendRegisterValue(value); });
        run.designer().sendRaw([](MessageWriter& writer) { writer.writeRegisterRead(9005); });
        const bool answered = run.designer().waitFor([](const std::vector<e2e::ReceivedMessage>& messages) {
            return std::any_of(messages.begin(), messages.end(), [](const e2e::ReceivedMessage& message) {
                return message.id == static_cast<std::uint16_t>(MessageId::RegisterValue);
            });
        });
        EXPECT_TRUE(answered) << "no answer to the register read after Start";
        return answered;
    }

private:
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_env;
};

} // namespace

// The designer's process launcher closes RigHost with SIGTERM, a terminal with SIGINT: either
// ends the run as Stop does, and the frame memory goes with it, before and after Start.
TEST_F(RigHostLifetime, SigtermAndSigintEndTheRunAndRemoveTheFrameMemory)
{
    const struct
    {
        int signal;
        bool started;
    } cases[] = {{SIGTERM, false}, {SIGTERM, true}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& c : cases) {
        const std::string shown = std::string(c.signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  (c.started ? " while running" : " before Start");
        e2e::Run run(pipeName("signal"), e2e::HostPath, e2e::PluginPath, hostFolder());
        ASSERT_TRUE(run.connect()) << shown;
        const fs::path memory = sharedMemoryFile(run.memoryName());
        EXPECT_TRUE(fs::exists(memory)) << shown << ": " << memory;
        if (c.started) {
            ASSERT_TRUE(startedAndAnswering(run)) << shown;
        }
        EXPECT_TRUE(run.endBy(c.signal)) << shown;
        EXPECT_FALSE(fs::exists(memory)) << shown << ": " << memory << " left behind";
    }
}

// A signal while the host still tries to reach a designer that never answers ends the tries
// at once, and the frame memory made before them goes too.
TEST_F(RigHostLifetime, ASignalDuringTheConnectAttemptsEndsThemAndRemovesTheFrameMemory)
{
    kelm::Process host;
    host.startAsync(kelm::String::fromUtf8(e2e::HostPath),
                    {kelm::String::fromUtf8(pipeName("nobody-serves")), kelm::String::fromUtf8(e2e::PluginPath),
                     kelm::String::fromUtf8("--fsroot=" + hostFolder().string())});
    const std::string name = mappedMemoryName(host.childProcessId());
    ASSERT_FALSE(name.empty()) << "the host mapped no frame memory";
    ASSERT_EQ(::kill(host.childProcessId(), SIGTERM), 0);
    // Well inside the 5 s of attempts: a host that went on trying fails here.
    bool ended = false;
    for (int poll = 0; poll < 10 && !ended; ++poll)
        ended = host.pollEnd();
    ASSERT_TRUE(ended) << "RigHost went on trying after SIGTERM";
    EXPECT_EQ(host.exitCode(), 0u) << host.readStandardOutput();
    EXPECT_FALSE(fs::exists(sharedMemoryFile(name))) << name << " left behind";
}

// A display never programmed has erased flash: Start without an upload boots the firmware to
// its "NO SETUP FILE" screen, and the run goes on until Stop.
TEST_F(RigHostLifetime, AStartBeforeAnyUploadShowsTheScreenOfAnUnprogrammedDisplay)
{
    e2e::Run run(pipeName("unprogrammed"), e2e::HostPath, e2e::PluginPath, hostFolder());
    ASSERT_TRUE(run.startAsUploaded());
    const std::optional<SharedFrame> frame = run.frameAfter();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(run.stop());
    const e2e::Picture picture = e2e::pictureOf(*frame);
    EXPECT_TRUE(e2e::matchesGolden(picture, "e2e_unprogrammed.png", {}, 0, 1.0));
}

// A socket of another user at the pipe's path gets nothing: the host refuses its server
// before it writes a byte, says why, and ends, its frame memory removed.
TEST_F(RigHostLifetime, AServerOfAnotherUserIsRefusedBeforeAByteIsSent)
{
    if (!testsupport::ForeignSocketServer::canServeAsAnotherUser())
        GTEST_SKIP() << "only root can serve a socket as another user";
    testsupport::ForeignSocketServer server;
    kelm::Process host;
    host.startAsync(kelm::String::fromUtf8(e2e::HostPath),
                    {kelm::String::fromUtf8(server.path().string()), kelm::String::fromUtf8(e2e::PluginPath),
                     kelm::String::fromUtf8("--fsroot=" + hostFolder().string())});
    // Bounded: a host that took the server for the designer would wait for its messages.
    bool ended = false;
    for (int poll = 0; poll < 50 && !ended; ++poll)
        ended = host.pollEnd();
    ASSERT_TRUE(ended) << "RigHost still talking to the server of another user";
    const std::string output = host.readStandardOutput();
    EXPECT_EQ(host.exitCode(), ExitFailure) << output;
    const std::string reason = "The pipe " + server.path().string() + " is served by user " +
                               std::to_string(server.uid()) + ", not by this user (" +
                               std::to_string(::geteuid()) + "): refused\n";
    EXPECT_EQ(output, reason);
    const std::optional<std::uint64_t> received = server.nextConnection(std::chrono::seconds(5));
    ASSERT_TRUE(received) << "the host never connected";
    EXPECT_EQ(*received, 0u) << "bytes sent to a server of another user";
    EXPECT_FALSE(server.nextConnection(std::chrono::milliseconds(100))) << "a second attempt";
    const std::string name = loggedMemoryName();
    ASSERT_FALSE(name.empty()) << "the host logged no frame memory";
    EXPECT_FALSE(fs::exists(sharedMemoryFile(name))) << name << " left behind";
}
