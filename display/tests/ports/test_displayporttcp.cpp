// The TCP display port against loopback servers of the test: replies in pieces, silence,
// closes, resets, stalls and floods, bad address texts and refused connects.

#include "ports/display_displayporttcp.h"

#include "ports/test_loopbackserver.h"
#include "ports/test_portmonitorsink.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

using displaytest::LoopbackServer;
using displaytest::receiveExactly;
using displaytest::sendAll;
using Display::DisplayPortTCP;
using kelm::CommsError;
using kelm::PortStatus;
using testing::HasSubstr;
using namespace std::chrono_literals;

// A clock that stands still unless the test moves it: a read that ended would have ended
// without its time-out.
class StillClock final : public kelm::ClockSource
{
public:
    // Two readings give the same value, so the elapsed time is always 0 and no deadline is
    // reached.
    std::uint32_t timerMilliseconds() override { return 1000; }
    std::uint64_t counter() override { return 1000; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
};

// Every reading of the timer is a step later than the one before.
class SteppingClock final : public kelm::ClockSource
{
public:
    explicit SteppingClock(std::uint32_t step) : m_step(step) {}
    // Adds first and then returns: with a step of 400 the readings are 400, 800, 1200. Only this
    // method moves the time; counter() reports it unchanged.
    std::uint32_t timerMilliseconds() override { return m_now += m_step; }
    std::uint64_t counter() override { return m_now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }

private:
    // Atomic, so that readings from different threads would not race; the step is set once by the
    // constructor and needs no such care.
    std::atomic<std::uint32_t> m_now{0};
    std::uint32_t m_step;
};

// Cuts the reply buffer to what was received, for a read may fill only part of it, such as 5 of 20
// bytes. count must not exceed the size of bytes.
std::string asText(const std::vector<std::uint8_t>& bytes, std::uint32_t count)
{
    return std::string(bytes.begin(), bytes.begin() + count);
}

// Waits until the port finds something to read.
bool waitReadable(DisplayPortTCP& port)
{
    // Up to 1000 polls 5 ms apart, about five seconds, so a server that sends nothing fails the
    // test instead of hanging it.
    for (int i = 0; i < 1000; ++i) {
        std::uint32_t available = 0;
        port.poll(available);
        // poll answers 1 for "something is there", not with a number of bytes: the flush test has
        // 3000 bytes sent and waits through this same comparison.
        if (available == 1)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(DisplayPortTcpTest, AReplyInTwoSegmentsArrivesWholeAndInOrder)
{
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer&) {
        // With Nagle's algorithm off, the first piece leaves at once instead of being held back to
        // be joined with the second.
        const int on = 1;
        ::setsockopt(connection.handle(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // On a wrong request the server function returns without a reply, so the read below fails
        // instead of hiding the mistake.
        if (receiveExactly(connection, 4) != "ask?")
            return;
        sendAll(connection, "first half, ");
        // The pause separates the two pieces, so the port meets a reply that is still incomplete
        // and has to go on waiting.
        std::this_thread::sleep_for(50ms);
        sendAll(connection, "second half");
    });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    ASSERT_TRUE(port.isOpen());
    const auto sink = std::make_shared<displaytest::RecordingSink>();
    port.setMonitor(sink);

    std::uint32_t sent = 0;
    EXPECT_EQ(port.write("ask?", 4, &sent), PortStatus());
    EXPECT_EQ(sent, 4u);
    // 12 bytes of the first piece and 11 of the second make 23, so the read can succeed only after
    // both have arrived.
    std::vector<std::uint8_t> reply(23);
    std::uint32_t received = 0;
    kelm::PortCanRunCheckerAlways always;
    EXPECT_EQ(port.read(reply.data(), 23, &received, always), PortStatus());

    EXPECT_EQ(received, 23u);
    EXPECT_EQ(asText(reply, received), "first half, second half");
    EXPECT_EQ(port.status(), PortStatus());
    const auto entries = sink->entries();
    // One entry for the write and one for the read: the two segments are joined before the monitor
    // sees them.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].record.kind, kelm::PortMonitorKind::Sent);
    EXPECT_EQ(entries[0].payload, "ask?");
    EXPECT_EQ(entries[1].record.kind, kelm::PortMonitorKind::Received);
    EXPECT_EQ(entries[1].payload, "first half, second half");
}

TEST(DisplayPortTcpTest, SilenceEndsTheReadWithTimeoutAndTheBytesSoFar)
{
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer& self) {
        sendAll(connection, "12345");
        // Keeps the connection open after five bytes. If the function returned here, the
        // connection would close and the read would end with IoError instead of a time-out.
        self.waitFor("done");
    });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    EXPECT_EQ(port.timeout(), 10000u);
    // The default of 10000 ms would make this test wait ten seconds for its silence.
    EXPECT_EQ(port.setTimeout(300), PortStatus());
    EXPECT_EQ(port.timeout(), 300u);
    std::vector<std::uint8_t> reply(20);
    std::uint32_t received = 0;
    kelm::PortCanRunCheckerAlways always;

    EXPECT_EQ(port.read(reply.data(), 20, &received, always), PortStatus(CommsError::Timeout));

    // A time-out does not discard what came: count and bytes are valid along with the error, and
    // the status keeps the error after the call.
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(asText(reply, received), "12345");
    EXPECT_EQ(port.status(), PortStatus(CommsError::Timeout));
    server.signal("done");
}

TEST(DisplayPortTcpTest, AReplyThatCompletesAfterTheDeadlineIsASuccess)
{
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer& self) {
        sendAll(connection, "ABCDEFGH");
        self.waitFor("done");
    });
    // Each reading of the clock is 400 ms after the last, beyond the 300 ms time-out.
    SteppingClock clock(400);
    DisplayPortTCP port(server.presence(), clock);
    ASSERT_EQ(port.status(), PortStatus());
    port.setTimeout(300);
    // The bytes must be there before the first read. The clock is past the deadline almost at
    // once, so a read that found nothing would time out.
    ASSERT_TRUE(waitReadable(port));
    std::vector<std::uint8_t> reply(16);
    std::uint32_t received = 0;
    kelm::PortCanRunCheckerAlways always;

    // The deadline has passed by the time the clock is read again, but the four bytes wanted are
    // there, and a complete read outranks a late one.
    EXPECT_EQ(port.read(reply.data(), 4, &received, always), PortStatus());
    EXPECT_EQ(asText(reply, received), "ABCD");
    // Four more wanted and four there, then twelve wanted with four there: late and short.
    EXPECT_EQ(port.read(reply.data(), 12, &received, always), PortStatus(CommsError::Timeout));
    // The first read left these four in place: a read takes no more than it was asked for, and the
    // next one goes on from there.
    EXPECT_EQ(asText(reply, received), "EFGH");
    server.signal("done");
}

TEST(DisplayPortTcpTest, APeerThatClosesEndsTheReadAtOnce)
{
    // Returning from the function closes the connection, right behind the three bytes.
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer&) { sendAll(connection, "bye"); });
    // The clock stands still: only the closed connection can end this read.
    StillClock clock;
    DisplayPortTCP port(server.presence(), clock);
    ASSERT_EQ(port.status(), PortStatus());
    std::vector<std::uint8_t> reply(10);
    std::uint32_t received = 0;
    kelm::PortCanRunCheckerAlways always;

    // The bytes sent before the close are still delivered, 3 of 10, and the result is IoError,
    // which tells a close from silence.
    EXPECT_EQ(port.read(reply.data(), 10, &received, always), PortStatus(CommsError::IoError));

    EXPECT_EQ(asText(reply, received), "bye");
    EXPECT_EQ(port.failureText(), L"the display closed the connection");
    // A flush of a closed connection ends too, and leaves no error behind.
    port.flush();
    EXPECT_EQ(port.status(), PortStatus());
    // The flush cleared the error but not the cause: the next read meets the closed connection
    // again, and its count goes from 3 back to 0.
    EXPECT_EQ(port.read(reply.data(), 10, &received, always), PortStatus(CommsError::IoError));
    EXPECT_EQ(received, 0u);
}

TEST(DisplayPortTcpTest, AResetConnectionFailsReadsAndWritesWithTheSystemText)
{
    // The reset waits until the port was seen open: a fast server would otherwise reset the
    // connection before the test looks.
    std::atomic<bool> seenOpen{false};
    // The function refers to seenOpen, which is declared before the server and so is destroyed
    // after it.
    LoopbackServer server([&seenOpen](kelm::Socket& connection, LoopbackServer&) {
        while (!seenOpen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Closing with a zero linger time resets the connection.
        const linger reset{1, 0};
        ::setsockopt(connection.handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    });
    StillClock clock;
    DisplayPortTCP port(server.presence(), clock);
    // The status is kept first, the server released next, and only then is the status asserted. A
    // failing ASSERT leaves the test at once; placed before the release, it would leave the server
    // looping on seenOpen.
    const PortStatus opened = port.status();
    seenOpen = true;
    ASSERT_EQ(opened, PortStatus());
    std::vector<std::uint8_t> reply(10);
    std::uint32_t received = 0;
    kelm::PortCanRunCheckerAlways always;

    EXPECT_EQ(port.read(reply.data(), 10, &received, always), PortStatus(CommsError::IoError));
    EXPECT_EQ(received, 0u);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. On
    // Linux 104 is ECONNRESET.
    EXPECT_EQ(port.failureText().toUtf8().rfind("error 104: ", 0), 0u) << port.failureText().toUtf8();

    // Writing into the reset connection fails without a signal ending the process.
    const std::vector<std::uint8_t> data(4096, 'x');
    PortStatus status;
    // Up to ten tries, as a write may still be accepted before the system reports the broken
    // connection; the loop ends with the first status that is not empty. Such a write raises
    // SIGPIPE unless that is suppressed, and by default the signal ends the process.
    for (int i = 0; i < 10 && status.isEmpty(); ++i)
        status = port.write(data.data(), 4096, nullptr);
    EXPECT_EQ(status, PortStatus(CommsError::IoError));
    // The display driver shows this text: it says what happened, and how the system put it.
    EXPECT_THAT(port.failureText().toUtf8(), HasSubstr("the display closed the connection (error "));
}

TEST(DisplayPortTcpTest, TheCheckerCancelsAWaitingReadWithIoError)
{
    LoopbackServer server([](kelm::Socket&, LoopbackServer& self) { self.waitFor("done"); });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    std::atomic<bool> running{true};
    // The checker has to follow the flag as it changes, since the canceller clears it while the
    // read is already waiting.
    kelm::PortCanRunCheckerBool checker(running);
    // Cancels after 50 ms, far below the default time-out, and IoError instead of Timeout shows
    // which of the two ended the read.
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        running = false;
    });
    std::vector<std::uint8_t> reply(10);
    // Starts at 99, so the 0 expected below must have been written by the read.
    std::uint32_t received = 99;

    EXPECT_EQ(port.read(reply.data(), 10, &received, checker), PortStatus(CommsError::IoError));

    // A joinable std::thread that is destroyed ends the process, so nothing between its start and
    // this line may leave the test early; the check above is an EXPECT for that reason.
    canceller.join();
    EXPECT_EQ(received, 0u);
    server.signal("done");
}

TEST(DisplayPortTcpTest, AddressTextsThatNameNoAddressConnectNowhere)
{
    // A server listens on the announced port: a bad text must not reach it through 0.0.0.0.
    LoopbackServer server([](kelm::Socket&, LoopbackServer& self) { self.signal("connected"); });
    // The texts cover a part above 255, too few and too many parts, an empty part, blanks at
    // either end, a sign, a hex part and a part of four digits.
    for (const char* text : {"10.1.1.256", "1.2.3", "", "1.2.3.4.5", "1.2..4", " 1.2.3.4", "1.2.3.4 ", "+1.2.3.4",
                             "1.2.3.0x4", "1.2.3.1000"}) {
        const auto log = std::make_shared<testsupport::RecordedLog>();
        // A new log and logger for each text, so the count of two lines below belongs to this one
        // connect.
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));

        DisplayPortTCP port(server.presence(text));

        EXPECT_EQ(port.status(), PortStatus(CommsError::IoError)) << text;
        // isOpen tells whether there is a socket, not whether it is connected; the test without a
        // socket shows the other case. A caller has to look at status to learn of a failed
        // connect.
        EXPECT_TRUE(port.isOpen()) << text;
        EXPECT_EQ(port.address().sin_addr.s_addr, 0u) << text;
        const std::string portText = std::to_string(server.port());
        ASSERT_EQ(log->lines.size(), 2u) << text;
        // The message shows the text as it was given, twice: once in the description of the
        // display and once before the TCP port. For "1.2.3" it reads "on 1.2.3 on TCP 1.2.3:" and
        // the port number.
        EXPECT_THAT(log->lines[0], HasSubstr(std::string("<Error> :Failed to connect to PX4-68 01X00, #1234 on ") + text +
                                             " on TCP " + text + ":" + portText));
        // On Linux 99 is EADDRNOTAVAIL, the error reported here although no connect was made.
        EXPECT_THAT(log->lines[1], HasSubstr("<Error> :error 99: "));
    }
    // The wait must run out: had one of the texts led to a connect, the server would have
    // signalled.
    EXPECT_FALSE(server.waitFor("connected", 100ms));
}

TEST(DisplayPortTcpTest, AddressTextsOfFourDecimalPartsBelow256)
{
    struct Case
    {
        const char* text;
        std::uint32_t want;
    } const cases[] = {
        {"127.0.0.1", 0x7F000001},   {"192.168.001.010", 0xC0A8010A}, {"255.255.255.255", 0xFFFFFFFF},
        {"0.0.0.0", 0},              {"256.0.0.1", 0},                {"1.2.3.4.", 0},
        {"1.2.3", 0},                {"a.b.c.d", 0},                  {"1.2.3.-4", 0},
        {"1.2.3.4\n", 0},            {"0001.2.3.4", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::parseDisplayAddress(c.text), c.want) << c.text;
}

TEST(DisplayPortTcpTest, AConnectToAClosedPortFailsAtOnceWithBothLogLines)
{
    std::uint16_t closed = 0;
    {
        kelm::SocketPollSet set;
        kelm::Socket probe(set);
        ASSERT_FALSE(probe.openStream().failed());
        // Port 0 lets the system choose a free port. The probe never listens and is closed at the
        // end of the block, so a connect to that port finds nobody.
        ASSERT_FALSE(probe.bindTo(displaytest::LoopbackHost, 0).failed());
        closed = probe.localPort();
    }
    kelm::EthernetPresenceInfo presence;
    // No server runs here to supply a presence, so the answer is built from its texts. The serial
    // text is empty, which is why the log line shows the number 1234.
    presence.raw = kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", 1234, "", closed).bytes();
    presence.addressText = "127.0.0.1";
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // The clock stands still: a connect that waited for its time-out would never end.
    StillClock clock;

    DisplayPortTCP port(presence, clock);

    EXPECT_EQ(port.status(), PortStatus(CommsError::IoError));
    // The address is kept after the failed connect, so it can still be named in messages.
    EXPECT_EQ(ntohs(port.address().sin_port), closed);
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_THAT(log->lines[0], HasSubstr("Failed to connect to PX4-68 01X00, #1234 on 127.0.0.1 on TCP 127.0.0.1:" +
                                         std::to_string(closed)));
    // On Linux 111 is ECONNREFUSED. The second log line and failureText carry the same system
    // error, the latter without the log prefix.
    EXPECT_THAT(log->lines[1], HasSubstr("<Error> :error 111: "));
    EXPECT_EQ(port.failureText().toUtf8().rfind("error 111: ", 0), 0u);
}

TEST(DisplayPortTcpTest, AServerThatStopsReadingEndsALargeWriteWithTimeoutAndPartial)
{
    // The server never reads, so once the socket buffers are full the port cannot send any more.
    LoopbackServer server([](kelm::Socket&, LoopbackServer& self) { self.waitFor("done"); });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    port.setTimeout(300);
    // 20 MiB is meant to be more than the socket buffers of both ends take together; a write that
    // fitted into them would succeed.
    const std::vector<std::uint8_t> data(20 * 1024 * 1024, 0x5A);
    std::uint32_t sent = 0;

    // Both flags are set: the time ran out, and a part of the data had already gone.
    EXPECT_EQ(port.write(data.data(), static_cast<std::uint32_t>(data.size()), &sent),
              CommsError::Timeout | CommsError::Partial);

    // sent counts what the system accepted, not what the display has read: the server has read
    // nothing, and still it is above 0.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, data.size());
    EXPECT_EQ(port.failureText(), L"the display stopped accepting data");
    server.signal("done");
}

TEST(DisplayPortTcpTest, FlushDropsEveryWaitingByteAndClearsTheStatus)
{
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer& self) {
        sendAll(connection, std::string(3000, 'z'));
        // "AB" goes out only after the flush has returned. Sent earlier, it could be dropped along
        // with the z's.
        if (self.waitFor("flushed"))
            sendAll(connection, "AB");
        self.waitFor("done");
    });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    ASSERT_TRUE(waitReadable(port));
    // A cancelled read leaves an error for the flush to clear.
    std::atomic<bool> stopped{false};
    // The flag is false from the start, so the read is cancelled although bytes are waiting, and
    // leaves IoError behind.
    kelm::PortCanRunCheckerBool stop(stopped);
    std::vector<std::uint8_t> reply(4);
    std::uint32_t received = 0;
    ASSERT_EQ(port.read(reply.data(), 4, &received, stop), PortStatus(CommsError::IoError));

    port.flush();

    EXPECT_EQ(port.status(), PortStatus());
    // Starts at 1, so the 0 expected below must come from the poll.
    std::uint32_t available = 1;
    EXPECT_EQ(port.poll(available), PortStatus());
    EXPECT_EQ(available, 0u);
    server.signal("flushed");
    kelm::PortCanRunCheckerAlways always;
    // Bytes arrive in order, so a single z left by the flush would stand in front of "AB" and show
    // here.
    EXPECT_EQ(port.read(reply.data(), 2, &received, always), PortStatus());
    EXPECT_EQ(asText(reply, received), "AB");
    server.signal("done");
}

TEST(DisplayPortTcpTest, AFloodingPeerCannotHoldAFlush)
{
    LoopbackServer server([](kelm::Socket& connection, LoopbackServer& self) {
        const std::string block(65536, 'f');
        // A wait of 0 ms only looks whether the signal is there. The loop also ends when sendAll
        // fails, which happens once the port has closed the connection.
        while (!self.waitFor("done", 0ms) && sendAll(connection, block)) {
        }
    });
    DisplayPortTCP port(server.presence());
    ASSERT_EQ(port.status(), PortStatus());
    port.setTimeout(200);
    ASSERT_TRUE(waitReadable(port));

    // "done" is signalled only after this call, so the flush has to return while the server is
    // still sending. One that ran until nothing was waiting might never end.
    port.flush();

    EXPECT_EQ(port.status(), PortStatus());
    server.signal("done");
}

TEST(DisplayPortTcpTest, TheAddressIsTheOneTheDisplayAnnounced)
{
    LoopbackServer server([](kelm::Socket&, LoopbackServer&) {});
    DisplayPortTCP port(server.presence());
    EXPECT_EQ(port.byteTimeMs(), 0.0);
    EXPECT_EQ(port.presence(), server.presence());
    EXPECT_EQ(port.address().sin_family, AF_INET);
    // The fields of the socket address are in network byte order, hence ntohl and ntohs before
    // comparing with the host-order values of the test.
    EXPECT_EQ(ntohl(port.address().sin_addr.s_addr), displaytest::LoopbackHost);
    EXPECT_EQ(ntohs(port.address().sin_port), server.port());
}

TEST(DisplayPortTcpTest, WithoutASocketEveryOperationIsNotOpen)
{
    LoopbackServer server([](kelm::Socket&, LoopbackServer&) {});
    // A pointer lets the port be created inside the block with the limit and used after the limit
    // is gone.
    std::unique_ptr<DisplayPortTCP> port;
    {
        // With a limit of 0 the process gets no new descriptor. The server has to exist before
        // this, as it needs sockets of its own.
        const testsupport::DescriptorLimit noMore(0);
        port = std::make_unique<DisplayPortTCP>(server.presence());
    }
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(port->status(), PortStatus(CommsError::NotOpen));
    std::uint32_t available = 7;
    EXPECT_EQ(port->poll(available), PortStatus(CommsError::NotOpen));
    std::uint8_t byte = 0;
    std::uint32_t count = 5;
    kelm::PortCanRunCheckerAlways always;
    EXPECT_EQ(port->read(&byte, 1, &count, always), PortStatus(CommsError::NotOpen));
    // The count is set to 0 even when nothing was tried. The USB port differs: its read leaves the
    // count alone when it is not open.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port->write(&byte, 1, &count), PortStatus(CommsError::NotOpen));
    EXPECT_EQ(count, 0u);
    port->flush();
    // The text of the failed opening survives the refused operations and the flush. On Linux 24 is
    // EMFILE, too many open files.
    EXPECT_THAT(port->failureText().toUtf8(), HasSubstr("error 24: "));
}

} // namespace
