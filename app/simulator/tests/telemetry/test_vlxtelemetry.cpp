// The telemetry link against a stand-in for the data-analysis program: a server of the
// simulator link's framing on a pipe of the test's own name, writing message 0 bodies.
#include "telemetry/simulator_vlxtelemetry.h"

#include "simlink_pipe.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::uint8_t> frame(std::uint16_t id, const std::string& body, bool terminated = true)
{
    std::vector<std::uint8_t> bytes;
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + (terminated ? 1 : 0));
    bytes.push_back(static_cast<std::uint8_t>(id));
    bytes.push_back(static_cast<std::uint8_t>(id >> 8));
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (terminated)
        bytes.push_back(0);
    return bytes;
}

class VlxTelemetryTest : public testing::Test
{
protected:
    VlxTelemetryTest()
        : pipeName("vlx-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count)),
          server(io, pipeName), telemetry(pipeName)
    {
        telemetry.valuesReceived.connect([this](std::shared_ptr<const VlxChannelValues>) { ++signals; });
    }

    void connect()
    {
        server.acceptor().open();
        server.acceptor().do_async_accept(server.socket(), [this](const boost::system::error_code& error) {
            accepted = !error;
        });
        ASSERT_TRUE(telemetry.connect());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!accepted && std::chrono::steady_clock::now() < deadline)
            io.poll();
        ASSERT_TRUE(accepted);
    }

    // Sends the bytes and polls the link until the reader has taken them.
    void send(const std::vector<std::uint8_t>& bytes)
    {
        boost::asio::write(server.socket(), boost::asio::buffer(bytes));
        for (int i = 0; i < 50 && telemetry.connected(); ++i) {
            telemetry.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static inline int s_count = 0;
    std::string pipeName;
    boost::asio::io_context io;
    PipeServer server;
    VlxTelemetry telemetry;
    bool accepted = false;
    int signals = 0;
};

TEST_F(VlxTelemetryTest, MessagesStoreWellFormedEntriesAndSignalOnlyWhenOneWasStored)
{
    connect();
    send(frame(0, R"({"cd":[]})"));
    EXPECT_EQ(signals, 0);
    send(frame(0, R"({"bcn":true})"));
    EXPECT_TRUE(telemetry.values().beacon);
    EXPECT_EQ(signals, 0) << "the beacon alone stores no value";

    send(frame(0, R"({"cd":[{"n":"Gear","v":3},{"n":"RPM"},{"n":"Speed","v":41.5},"x",{"n":7,"v":1}]})"));
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(telemetry.values().beacon) << "absent in this message";
    EXPECT_EQ(telemetry.values().values, (std::map<kelm::String, double>{{L"Gear", 3.0}, {L"Speed", 41.5}}));

    send(frame(0, R"({"bcn":1,"cd":[{"n":"Gear","v":4}]})"));
    EXPECT_TRUE(telemetry.values().beacon);
    EXPECT_EQ(telemetry.values().values, (std::map<kelm::String, double>{{L"Gear", 4.0}, {L"Speed", 41.5}}))
        << "the later value wins, a missing channel keeps its value";

    send(frame(0, "not json"));
    EXPECT_TRUE(telemetry.connected()) << "a body that is not an object is ignored";
    EXPECT_EQ(signals, 2);
}

TEST_F(VlxTelemetryTest, AnUnknownMessageOrABodyWithoutItsZeroStopsTheLink)
{
    connect();
    send(frame(5, "{}"));
    EXPECT_FALSE(telemetry.connected());

    VlxTelemetry second(pipeName + "-2");
    const std::vector<std::uint8_t> body{'{', '}'};
    Message::Record record(0, body);
    EXPECT_THROW(second.handle(record), Message::RecordExceptionRead);
}

TEST(VlxTelemetryConnect, WithoutAServerItTriesTwentyTimesAndReportsTheFailure)
{
    VlxTelemetry telemetry("vlx-test-nobody-" + std::to_string(::getpid()));
    const kelm::gui::wx::msgbox::AutomationScope suppressed;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(telemetry.connect());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19 * 10)) << "19 waits between";
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText().find(L"Failed to connect\n\n"), 0u)
        << kelm::gui::wx::msgbox::lastErrorText().toUtf8();
    EXPECT_FALSE(telemetry.connected());
}

} // namespace
