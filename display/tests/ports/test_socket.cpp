// The socket layer on the loopback network: ports the system chooses, error texts, the poll
// set's flags and membership, time-limited connects, and sends to a peer that has gone.

#include "ports/display_socket.h"

#include "base/kelm_narrowcast.h"
#include "system/kelm_winapiexception.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {


// Runs the socket classes against the real loopback interface, so the results and error codes come
// from the kernel. Tests that need a bound port bind to port 0 and read the number back with
// localPort(), which avoids clashes over fixed ports. Every socket is constructed with a poll set,
// and several tests check the set's membership along with the socket itself. Addresses are passed
// in host byte order: 0x7F000001 is 127.0.0.1.
constexpr std::uint32_t Loopback = 0x7F000001;

// A port nothing listens on: bound by a socket that is closed again at once.
std::uint16_t closedPort()
{
    kelm::SocketPollSet set;
    kelm::Socket probe(set);
    EXPECT_FALSE(probe.openStream().failed());
    EXPECT_FALSE(probe.bindTo(Loopback, 0).failed());
    // The number is read while the probe is still bound; the probe is destroyed only after the
    // return value has been formed.
    return probe.localPort();
}

bool isCloseOnExec(int handle)
{
    const int flags = ::fcntl(handle, F_GETFD);
    // The sign test matters: fcntl gives -1 on failure, and -1 has every bit set, so a bad handle
    // would otherwise seem to carry the flag.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

TEST(SocketLayer, PortZeroGivesThePortTheSystemChose)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket udp(set);
    ASSERT_FALSE(udp.open().failed());
    ASSERT_FALSE(udp.bind(0).failed());
    const std::uint16_t chosen = udp.localPort();
    ASSERT_NE(chosen, 0);

    // The port is really taken: a second socket cannot bind it.
    kelm::UdpSocket second(set);
    ASSERT_FALSE(second.open().failed());
    const kelm::SocketResult clash = second.bind(chosen);
    EXPECT_TRUE(clash.failed());
    EXPECT_EQ(clash.error, EADDRINUSE);

    kelm::Socket stream(set);
    ASSERT_FALSE(stream.openStream().failed());
    ASSERT_FALSE(stream.bindTo(Loopback, 0).failed());
    EXPECT_NE(stream.localPort(), 0);

    // Never opened, so there is no bound address to ask for and the answer is 0.
    kelm::UdpSocket unbound(set);
    EXPECT_EQ(unbound.localPort(), 0);
}

TEST(SocketLayer, ARefusedConnectNamesItsErrorAndTheSystemText)
{
    kelm::SocketPollSet set;
    kelm::Socket socket(set);
    ASSERT_FALSE(socket.openStream().failed());

    // The argument is evaluated first, so the probe inside closedPort() has let go of the port
    // before the connect begins.
    const kelm::SocketResult result = socket.connect(kelm::ipv4SocketAddress(Loopback, closedPort()), 2000);

    ASSERT_TRUE(result.failed());
    EXPECT_EQ(result.error, ECONNREFUSED);
    // 111 is the Linux value of ECONNREFUSED, so the expected text holds for that platform's
    // numbering.
    EXPECT_EQ(result.errorText(), "error 111: " + kelm::SystemErrorText(ECONNREFUSED).toUtf8());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix by itself, whatever the system text says.
    EXPECT_EQ(result.errorText().rfind("error 111: ", 0), 0u);
}

TEST(SocketLayer, ClosingTwiceIsHarmlessAndTheSocketLeavesItsPollSet)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket kept(set);
    kelm::UdpSocket closed(set);
    ASSERT_FALSE(kept.open().failed());
    ASSERT_FALSE(closed.open().failed());
    ASSERT_EQ(set.size(), 2u);
    // Opening again replaces the descriptor without a second registration.
    ASSERT_FALSE(closed.open().failed());
    ASSERT_EQ(set.size(), 2u);

    closed.close();
    // The second close has no descriptor left to release and must not disturb the set: its size
    // goes from 2 to 1, not further.
    closed.close();

    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.handle(), kelm::Socket::InvalidHandle);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_FALSE(set.contains(closed));
    EXPECT_TRUE(set.contains(kept));
    EXPECT_FALSE(set.poll(0));
    EXPECT_TRUE(closed.receive(nullptr, 0).failed());
}

TEST(SocketLayer, PollMarksWhatCanBeReadAndAReceiveClearsTheMarks)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket receiver(set);
    kelm::UdpSocket quiet(set);
    ASSERT_FALSE(receiver.open().failed());
    ASSERT_FALSE(receiver.bindTo(Loopback, 0).failed());
    ASSERT_FALSE(quiet.open().failed());
    ASSERT_FALSE(quiet.bindTo(Loopback, 0).failed());

    // The sender has a set of its own, so the polls below watch only the receiver and the quiet
    // socket.
    kelm::SocketPollSet senderSet;
    kelm::UdpSocket sender(senderSet);
    ASSERT_FALSE(sender.open().failed());
    ASSERT_FALSE(sender.bindTo(Loopback, 0).failed());
    const char datagram[] = "hello";
    // The array holds 6 bytes with its terminating zero; only the 5 letters are sent.
    ASSERT_EQ(sender.sendTo(datagram, 5, kelm::ipv4SocketAddress(Loopback, receiver.localPort())).value, 5);

    ASSERT_TRUE(set.poll(5000));
    EXPECT_TRUE(receiver.readable());
    EXPECT_TRUE(receiver.polled());
    EXPECT_FALSE(quiet.readable());
    // polled() tells that the last poll covered the socket, readable() that it found data there;
    // the quiet socket has the first without the second.
    EXPECT_TRUE(quiet.polled());

    std::array<char, 16> buffer{};
    const kelm::SocketResult got = receiver.receiveFrom(buffer.data(), buffer.size());
    EXPECT_EQ(got.value, 5);
    EXPECT_EQ(std::string(buffer.data(), 5), "hello");
    EXPECT_FALSE(receiver.readable());
    // Both marks go with the receive, so an old poll result cannot be taken for news about the
    // next datagram.
    EXPECT_FALSE(receiver.polled());
    // The peer address is kept in network byte order, hence the conversions before comparing.
    EXPECT_EQ(ntohl(receiver.peerAddress().sin_addr.s_addr), Loopback);
    EXPECT_EQ(ntohs(receiver.peerAddress().sin_port), sender.localPort());

    // Nothing more waiting: a poll without time-out finds nothing.
    EXPECT_FALSE(set.poll(0));
    EXPECT_FALSE(receiver.readable());
    EXPECT_TRUE(receiver.polled());
}

TEST(SocketLayer, ThePollWatchesTheCallersDescriptorsAlong)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    ASSERT_FALSE(socket.open().failed());
    // The counter starts at 0, which leaves the descriptor unreadable until the 8-byte write below
    // adds 1 to it.
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(event, 0);
    std::array<pollfd, 1> extra{{{event, POLLIN, 0}}};

    EXPECT_FALSE(set.poll(0, extra));
    EXPECT_EQ(extra[0].revents, 0);
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(event, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    // The caller's descriptor alone is enough for a true result; the socket has received nothing
    // and stays unmarked. The poll writes revents back into the caller's array.
    EXPECT_TRUE(set.poll(1000, extra));
    EXPECT_NE(extra[0].revents & POLLIN, 0);
    EXPECT_FALSE(socket.readable());
    ::close(event);
}

TEST(SocketLayer, LengthsBeyondTheirParameterThrowTheConversionsSignature)
{
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    ASSERT_FALSE(socket.open().failed());
    // 2147483648, one more than the largest 32-bit int, so the smallest length that must be
    // refused.
    const std::size_t tooLong = std::size_t{1} << 31;
    const std::string signature = "int __cdecl kelm::narrow_cast<int,unsigned __int64>(unsigned __int64) failed";

    // The length has to be refused before the buffer is used, which is why null pointers will do
    // in all three calls.
    for (int call = 0; call < 3; ++call) {
        try {
            if (call == 0)
                socket.receive(nullptr, tooLong);
            else if (call == 1)
                socket.send(nullptr, tooLong);
            else
                socket.sendTo(nullptr, tooLong, kelm::ipv4SocketAddress(Loopback, 9));
            // ADD_FAILURE does not leave the test, so the remaining calls are still tried.
            ADD_FAILURE() << "call " << call << " did not throw";
        } catch (const kelm::narrow_cast_error& e) {
            EXPECT_EQ(std::string(e.what()), signature) << call;
        }
    }
}

TEST(SocketLayer, ListenAcceptAndStreamBothWays)
{
    kelm::SocketPollSet serverSet;
    kelm::Socket listener(serverSet);
    ASSERT_FALSE(listener.openStream().failed());
    // The option influences how bind judges an address, so it has to be set before the bind.
    ASSERT_FALSE(listener.setReuseAddress().failed());
    ASSERT_FALSE(listener.bindTo(Loopback, 0).failed());
    ASSERT_FALSE(listener.listen(1).failed());

    kelm::SocketPollSet clientSet;
    kelm::Socket client(clientSet);
    ASSERT_FALSE(client.openStream().failed());
    // The kernel completes the handshake for a listening socket before accept is called, which
    // lets a single thread connect first and accept afterwards.
    ASSERT_FALSE(client.connect(kelm::ipv4SocketAddress(Loopback, listener.localPort()), 2000).failed());
    // The connect leaves the blocking mode as it found it.
    EXPECT_EQ(::fcntl(client.handle(), F_GETFL) & O_NONBLOCK, 0);

    kelm::SocketPollSet connectionSet;
    kelm::Socket connection(connectionSet);
    ASSERT_FALSE(listener.accept(connection).failed());
    // The accepted connection joins the set it was constructed with, not the listener's.
    EXPECT_TRUE(connectionSet.contains(connection));
    EXPECT_FALSE(serverSet.contains(connection));

    ASSERT_EQ(client.send("ping", 4).value, 4);
    std::array<char, 8> buffer{};
    ASSERT_TRUE(connection.waitReadable(2000));
    EXPECT_EQ(connection.receive(buffer.data(), buffer.size()).value, 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "ping");
    ASSERT_EQ(connection.send("pong!", 5).value, 5);
    ASSERT_TRUE(client.waitReadable(2000));
    EXPECT_EQ(client.receive(buffer.data(), buffer.size()).value, 5);

    // These descriptors come about in different ways. On Linux an accepted one does not inherit
    // close-on-exec from its listener, so it needs its own check.
    for (const kelm::Socket* socket : {&listener, &client, &connection})
        EXPECT_TRUE(isCloseOnExec(socket->handle()));
    kelm::UdpSocket udp(clientSet);
    ASSERT_FALSE(udp.open().failed());
    EXPECT_TRUE(isCloseOnExec(udp.handle()));
}

TEST(SocketLayer, SendingToAPeerThatHasGoneFailsWithoutASignal)
{
    kelm::SocketPollSet set;
    kelm::Socket listener(set);
    ASSERT_FALSE(listener.openStream().failed());
    ASSERT_FALSE(listener.bindTo(Loopback, 0).failed());
    ASSERT_FALSE(listener.listen(1).failed());
    kelm::Socket client(set);
    ASSERT_FALSE(client.openStream().failed());
    ASSERT_FALSE(client.connect(kelm::ipv4SocketAddress(Loopback, listener.localPort()), 2000).failed());
    {
        // Leaving this block closes the server's end while the client stays connected. The set is
        // declared first so that it outlives the connection registered in it.
        kelm::SocketPollSet connectionSet;
        kelm::Socket connection(connectionSet);
        ASSERT_FALSE(listener.accept(connection).failed());
    }

    // The first send may still be taken; the reset that answers it makes a later one fail.
    kelm::SocketResult result;
    const std::vector<char> block(4096, 'x');
    // The loop stops at the first failure, and the limit of 100 keeps it finite if none comes. A
    // SIGPIPE with its default action would end the process here, before the checks below.
    for (int i = 0; i < 100 && !result.failed(); ++i)
        result = client.send(block.data(), block.size());

    ASSERT_TRUE(result.failed());
    // Which of the two appears depends on timing: a reset not yet reported gives ECONNRESET, a
    // connection already known to be broken gives EPIPE.
    EXPECT_TRUE(result.error == EPIPE || result.error == ECONNRESET) << result.errorText();
}

TEST(SocketLayer, AConnectThatIsNotAnsweredEndsAtItsTimeLimit)
{
    // A listener whose queue is full drops further connection requests unanswered.
    kelm::SocketPollSet set;
    kelm::Socket listener(set);
    ASSERT_FALSE(listener.openStream().failed());
    ASSERT_FALSE(listener.bindTo(Loopback, 0).failed());
    ASSERT_FALSE(listener.listen(0).failed());
    const sockaddr_in address = kelm::ipv4SocketAddress(Loopback, listener.localPort());
    // Holds every socket open, because closing one could free its place in the queue; nothing is
    // ever accepted here.
    std::vector<std::unique_ptr<kelm::Socket>> queued;
    kelm::SocketResult result;
    // How many connections a backlog of 0 still admits is up to the system, so the test connects
    // until one fails, at most 8 times.
    for (int i = 0; i < 8 && !result.failed(); ++i) {
        queued.push_back(std::make_unique<kelm::Socket>(set));
        ASSERT_FALSE(queued.back()->openStream().failed());
        result = queued.back()->connect(address, 300);
    }

    ASSERT_TRUE(result.failed());
    EXPECT_EQ(result.error, ETIMEDOUT);
}

TEST(SocketLayer, ASocketOutlivingItsPollSetStillCloses)
{
    auto set = std::make_unique<kelm::SocketPollSet>();
    kelm::UdpSocket socket(*set);
    ASSERT_FALSE(socket.open().failed());
    // The socket is still open and was registered in this set, so the close below must work
    // without reaching into the destroyed set.
    set.reset();

    socket.close();
    EXPECT_FALSE(socket.isOpen());
}

TEST(SocketLayer, AddressTexts)
{
    EXPECT_EQ(kelm::ipv4AddressText(Loopback), "127.0.0.1");
    // Read from the highest byte down: C0 is 192, A8 is 168, 01 is 1 and 0A is 10.
    EXPECT_EQ(kelm::ipv4AddressText(0xC0A8010A), "192.168.1.10");
    EXPECT_EQ(kelm::ipv4AddressText(0xFFFFFFFF), "255.255.255.255");
    const sockaddr_in address = kelm::ipv4SocketAddress(0xC0A8010A, 37372);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), 37372);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0xC0A8010Au);
}

} // namespace
