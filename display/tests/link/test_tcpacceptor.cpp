// The simulated Ethernet display on the loopback network: its discovery answer, the driver it
// serves, records it ignores, and the next client after one has gone.

#include "link/display_tcpacceptor.h"

#include "discovery/display_discoveryendpoints.h"
#include "link/display_driverv1.h"
#include "link/test_linkfixture.h"

#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using Display::Error;
using testing::HasSubstr;

kelm::EthernetPresenceInfo presenceOf(const kelm::PresenceAnswer& answer)
{
    kelm::EthernetPresenceInfo info;
    info.raw = answer.bytes();
    info.addressText = "127.0.0.1";
    return info;
}

// A discovery request from 127.0.0.1 to the port; the answer that came back, if any.
std::optional<kelm::PresenceAnswer> discover(std::uint16_t port)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    EXPECT_FALSE(socket.open().failed());
    EXPECT_FALSE(socket.bindTo(kelm::LoopbackAddress, 0).failed());
    const kelm::DiscoveryRequest request = kelm::discoveryRequest();
    socket.sendTo(request.data(), request.size(), kelm::ipv4SocketAddress(kelm::LoopbackAddress, port));
    if (!socket.waitReadable(5000))
        return std::nullopt;
    std::array<std::uint8_t, 1024> datagram{};
    const kelm::SocketResult received = socket.receiveFrom(datagram.data(), datagram.size());
    if (received.failed())
        return std::nullopt;
    return kelm::PresenceAnswer::parse(std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(received.value)));
}

TEST(TcpAcceptor, AnswersDiscoveryWithItsTcpPort)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
    std::optional<kelm::PresenceAnswer> answer;
    std::uint16_t tcpPort = 0;
    {
        const TcpAcceptor acceptor(loopbackTcpAcceptorEndpoints());
        ASSERT_NE(acceptor.discoveryPort(), 0);
        ASSERT_NE(acceptor.tcpPort(), 0);
        tcpPort = acceptor.tcpPort();
        answer = discover(acceptor.discoveryPort());
    }
    ASSERT_TRUE(answer);
    const kelm::EthernetPresenceInfo info = presenceOf(*answer);
    EXPECT_EQ(info.modelName(), "PX4-68");
    EXPECT_EQ(info.modelSuffix(), "01X00");
    EXPECT_EQ(info.serialNumber(), 1234u);
    EXPECT_EQ(info.serialText(), "1234");
    EXPECT_EQ(info.tcpPort(), tcpPort);
    // Read once the display's thread has ended.
    EXPECT_THAT(log->lines, testing::Contains(HasSubstr("<Info> :SIM: Received discovery packet")));
}

TEST(TcpAcceptor, ServesTheDriverIgnoresUnknownRecordsAndTakesTheNextClient)
{
    const TcpAcceptor acceptor(loopbackTcpAcceptorEndpoints());
    const kelm::EthernetPresenceInfo presence =
        presenceOf(kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", 1234, "", acceptor.tcpPort()));
    for (int client = 0; client < 2; ++client) {
        const auto [error, driver] = Display::openEthernetDriver(presence, displaytest::carryingModel());
        ASSERT_EQ(error.code, Error::Succeeded) << client;
        auto* v1 = static_cast<Display::DriverV1*>(driver.get());
        v1->port()->lockedSetTimeout(2000);
        // A record the simulator knows nothing of is passed over silently.
        const Display::CommandRecord unknown = Display::commandRecord(8);
        EXPECT_TRUE(v1->port()->lockedWrite(std::vector<std::uint8_t>(unknown.begin(), unknown.end())).isEmpty());
        const auto [infoError, info] = driver->getDeviceInfo();
        EXPECT_EQ(infoError.code, Error::Succeeded) << client;
        EXPECT_EQ(info.firmware, "PX4-68  01X00");
        EXPECT_EQ(info.serial, 1234u);
        EXPECT_EQ(driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B01")));
        // An upload is taken and dropped; the display answers again after it.
        const auto stream = std::make_shared<displaytest::MemoryStream>(displaytest::pattern(10000));
        EXPECT_EQ(driver->uploadSetup(stream).code, Error::Succeeded);
        EXPECT_EQ(std::get<1>(driver->readLogDirectory())->size(), 0u);
        // The driver (and its connection) goes at the end of the round: the next is served.
    }
}

} // namespace
