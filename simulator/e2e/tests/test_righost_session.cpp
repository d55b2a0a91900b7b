// The host program with the real plug-in, driven over the pipe as the designer drives it.
#include "e2e_designer.h"

#include "system/kelm_process.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const HostPath = RIGHOST_PATH;
const char* const PluginPath = VZVE9_PLUGIN_PATH;

// What -1 from main looks like to a parent.
constexpr std::uint32_t ExitFailure = 255;

class RigHostSession : public testing::Test
{
protected:
    RigHostSession() : m_env("XDG_CONFIG_HOME", m_config.path().string()) {}

    std::string pipeName() const { return "righost-session-" + std::to_string(::getpid()); }

    void start(const std::vector<std::string>& extra = {})
    {
        std::vector<kelm::String> argv = {kelm::String::fromUtf8(pipeName()), kelm::String::fromUtf8(PluginPath),
                                          kelm::String::fromUtf8("--fsroot=" + (m_config.path() / "fs").string())};
        for (const std::string& argument : extra)
            argv.push_back(kelm::String::fromUtf8(argument));
        m_process.startAsync(kelm::String::fromUtf8(HostPath), argv);
    }

    std::uint32_t waitForExit()
    {
        m_process.waitForEnd();
        return m_process.exitCode();
    }

    static std::string text(const e2e::ReceivedMessage& message)
    {
        std::string body(message.body.begin(), message.body.end());
        if (!body.empty() && body.back() == '\0')
            body.pop_back();
        return body;
    }

    static bool startupSent(const std::vector<e2e::ReceivedMessage>& messages) { return messages.size() >= 2; }

    kelm::Process m_process;

private:
    testsupport::TempDir m_config;
    testsupport::ScopedEnv m_env;
};

} // namespace

TEST_F(RigHostSession, StartupMessagesDescribeTheRealPluginThenStopEndsTheRun)
{
    e2e::Designer designer(pipeName());
    start();
    ASSERT_TRUE(designer.waitFor(startupSent));
    const std::vector<e2e::ReceivedMessage> messages = designer.received();
    EXPECT_EQ(messages[0].id, 2);
    EXPECT_EQ(text(messages[0]).size(), 32u);
    ASSERT_EQ(messages[1].id, 3);
    const std::string info = text(messages[1]);
    // Members in document order, the layout first.
    const std::vector<std::string> order = {
        R"("layout")", R"("panel_rect")", R"("x": 0)", R"("y": 0)", R"("w": 1280)", R"("h": 720)",
        R"("name": "VARKO ZVE9")", R"("version": "10X15")", R"("logging_version": 0)", R"("page_size": 2048)",
        R"("ecc_size": 0)",
    };
    std::size_t at = 0;
    for (const std::string& part : order)
    {
        const std::size_t found = info.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << info;
        at = found + part.size();
    }
    EXPECT_EQ(info.find("setup_path"), std::string::npos) << info;

    // The designer keeps its end open: Stop alone ends the run.
    designer.send([](HostIO<PipeServer>& link) { link.sendStop(); });
    EXPECT_EQ(waitForExit(), 0u);
}

TEST_F(RigHostSession, RegisterReadsAnswerOnlyWhatThePluginKnows)
{
    e2e::Designer designer(pipeName());
    start();
    ASSERT_TRUE(designer.waitFor(startupSent));
    // A code the plug-in does not know gets no answer; a written register reads back.
    designer.sendRaw([](MessageWriter& writer) { writer.writeRegisterRead(12345); });
    Message::RegisterValue seven;
    seven.code = 9005;
    seven.value[0] = 7;
    designer.send([seven](HostIO<PipeServer>& link) { link.sendRegisterValue(seven); });
    designer.sendRaw([](MessageWriter& writer) { writer.writeRegisterRead(9005); });
    ASSERT_TRUE(designer.waitFor([](const auto& messages) { return messages.size() >= 3; }));
    designer.send([](HostIO<PipeServer>& link) { link.sendStop(); });
    EXPECT_EQ(waitForExit(), 0u);
    const std::vector<e2e::ReceivedMessage> messages = designer.received();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].id, 9);
    ASSERT_EQ(messages[2].body.size(), 20u);
    EXPECT_EQ(messages[2].body[0], 0x2D);   // 9005 = 0x232D
    EXPECT_EQ(messages[2].body[1], 0x23);
    EXPECT_EQ(messages[2].body[4], 7);
}

TEST_F(RigHostSession, RefusedMessagesEndTheRunWithFailure)
{
    const struct
    {
        const char* what;
        std::function<void(MessageWriter&)> build;
    } cases[] = {
        {"identifier 13",
         [](MessageWriter& writer) {
             writer.reserveHeader(static_cast<MessageId>(13));
             writer.finish();
         }},
        {"FileData past the end of region 1",
         [](MessageWriter& writer) {
             Message::FileData data;
             data.target = 0;
             data.offset = 67108864 - 2;
             data.data = {1, 2, 3, 4};
             writer.writeFileData(data);
         }},
    };
    for (const auto& c : cases)
    {
        e2e::Designer designer(pipeName());
        start();
        ASSERT_TRUE(designer.waitFor(startupSent)) << c.what;
        designer.sendRaw(c.build);
        EXPECT_EQ(waitForExit(), ExitFailure) << c.what;
    }
    // A header announcing more than the link's cap is a framing error.
    e2e::Designer designer(pipeName());
    start();
    ASSERT_TRUE(designer.waitFor(startupSent));
    designer.sendBytes({6, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(waitForExit(), ExitFailure);
}
