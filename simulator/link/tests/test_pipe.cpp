/*
 * Checks the local-socket pipe between two processes from both ends: how a name becomes a socket
 * path, which peer may connect, and how acceptor, server and client behave when things go wrong.
 * Both ends run in this one process on one io_context. A client's connect blocks and succeeds as
 * soon as the listening socket has queued it, while an accept completes only when the test runs
 * the context, so tests open the acceptor, connect, and then run completions until a condition
 * holds. Most sockets lie in the user's real pipe folder, so each served name is used by one test
 * only.
 */
#include "simlink_pipe.h"

#include "test_linksupport.h"
#include "testsupport.h"
#include "testsupport_logging.h"
#include "testsupport_privileges.h"

#include "system/kelm_path.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// A socket address keeps its path in a fixed array and one byte goes to the terminating null. With
// the 108 bytes of Linux this gives 107.
constexpr std::size_t MaxSocketPathForTests = sizeof(sockaddr_un::sun_path) - 1;
using linktest::DescribingHandler;
using testing::ElementsAre;
using testing::HasSubstr;

// Plain, case-sensitive search: "pipe" finds "Connecting pipe: x" but not a line that only says
// "PipeAcceptor". The lines come back as copies in logged order, so a test can check their number
// and order in one comparison.
std::vector<std::string> linesWith(const testsupport::RecordedLog& log, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : log.lines) {
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// Tests also bind sockets and write files straight into this folder, so it has to exist once this
// has returned.
std::string pipeFolder()
{
    return kelm::systemPath(kelm::PrivateRuntimeFolder(L"kelm-sim"));
}

// Records how often, and with what, an accept handler was called.
struct AcceptRecord
{
    // The returned handler holds a pointer to this record. The record must therefore stay where it
    // is and outlive any accept that may still complete, which is why tests declare it ahead of
    // running the context for the last time.
    PipeAcceptor::AcceptHandler handler()
    {
        return [this](const boost::system::error_code& error) { results.push_back(error); };
    }
    // One entry per call, success included, as a default error_code. An empty vector thus means
    // that the handler was not called at all, which is different from being called with an error.
    std::vector<boost::system::error_code> results;
};

// --- Names, paths and peers --------------------------------------------------------------------

TEST(PipeSocketPath, NamesLiveInThePrivatePipeFolderAndAbsolutePathsStandForThemselves)
{
    // Spelled out here instead of taken from pipeFolder(), so that the folder's name is checked
    // too.
    const std::string folder = kelm::systemPath(kelm::RuntimeFolder()) + "/kelm-sim";
    EXPECT_EQ(pipeSocketPath("0123-abcd"), folder + "/0123-abcd.sock");
    struct stat status {};
    // Looked up only after the first pipeSocketPath call, because that call is what makes the
    // folder when it is missing.
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits: everything
    // for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(pipeSocketPath("/run/elsewhere/x.sock"), "/run/elsewhere/x.sock");
    // Neither a bare name nor an absolute path: with a slash inside but none in front, it is
    // refused instead of being resolved against some current folder.
    EXPECT_THROW(pipeSocketPath("relative/x.sock"), std::runtime_error);

    const testsupport::TempDir runtime;
    // The folder is worked out anew on each call, so the changed variable takes effect at once and
    // the private folder appears below the temporary one.
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(pipeSocketPath("p"), (runtime / "kelm-sim" / "p.sock").string());
    // A pipe folder that others may enter is refused, and no socket goes there.
    fs::permissions(runtime / "kelm-sim", fs::perms(0755), fs::perm_options::replace);
    EXPECT_THROW(pipeSocketPath("p"), std::runtime_error);
}

// Table of the peer rule: the user must match, and if a process is expected, its id must match as
// well. One match does not make up for the other.
TEST(PipePeerCheck, OnlyThisUserAndTheExpectedProcessMayConnect)
{
    // A fixed number, not the id of the user running the tests. The rule works on its arguments
    // alone, so the table gives the same answers for root and for anyone else.
    const uid_t me = 1000;
    struct Case
    {
        const char* what;
        std::optional<kelm::PeerCredentials> peer;
        // Empty means that any process of the user will do. With 4321 expected, a peer 4322 of the
        // same user is turned away, and so is process 4321 of another user.
        std::optional<pid_t> expected;
        bool allowed;
    } cases[] = {
        {"same user", kelm::PeerCredentials{4321, me, 100}, std::nullopt, true},
        {"same user, the expected process", kelm::PeerCredentials{4321, me, 100}, 4321, true},
        {"same user, another process", kelm::PeerCredentials{4322, me, 100}, 4321, false},
        {"another user", kelm::PeerCredentials{4321, me + 1, 100}, std::nullopt, false},
        {"root is another user too", kelm::PeerCredentials{4321, 0, 0}, std::nullopt, false},
        {"another user as the expected process", kelm::PeerCredentials{4321, me + 1, 100}, 4321, false},
        {"no credentials", std::nullopt, std::nullopt, false},
    };
    // All rows share this one check, so the label is what tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(peerAllowed(c.peer, me, c.expected), c.allowed) << c.what;
}

// --- Server and client -------------------------------------------------------------------------

TEST(PipeServerAndClient, TheClientConnectsThroughTheRetryLoopToAServerThatListensLater)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    boost::asio::io_context io;
    PipeServer server(io, "late-server");
    PipeClient client(io);

    // connectPipe blocks its caller, so the server has to be opened from a second thread. During
    // the delay the socket file does not exist yet, and the client's first attempts fail and are
    // repeated.
    std::thread starter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server.acceptor().open();
    });
    connectPipe(client, "late-server");
    // Joined before the server is touched again, since the thread works on the same acceptor.
    starter.join();
    ASSERT_TRUE(client.is_open());
    const std::string path = server.acceptor().path();
    EXPECT_EQ(path, pipeFolder() + "/late-server.sock");
    // Exactly one line although several attempts were made: the message belongs to the whole call,
    // not to each attempt, and attempts that fail on the way leave no line with "pipe" in it.
    EXPECT_THAT(linesWith(*log, "pipe"), ElementsAre(HasSubstr("<Info> :Connecting pipe: late-server")));

    AcceptRecord accepted;
    // The client is already connected and waits in the listen queue, so this accept completes as
    // soon as the context runs.
    server.acceptor().do_async_accept(server.socket(), accepted.handler());
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !accepted.results.empty(); }));
    EXPECT_THAT(accepted.results, ElementsAre(boost::system::error_code()));
    // Handed over: the socket serves nobody else.
    EXPECT_FALSE(fs::exists(path));

    // Messages both ways, the connection over each end built from the same source.
    DescribingHandler atServer;
    DescribingHandler atClient;
    // Each link keeps using the pipe and the handler it is given, so both are declared before it
    // and are destroyed after it.
    HostIO<PipeServer> serverLink(server, atServer);
    HostIO<PipeClient> clientLink(client, atClient);
    serverLink.start();
    clientLink.start();
    clientLink.sendSharedMemoryName("0123456789abcdef0123456789abcdef");
    clientLink.sendStartupInfo(R"({"name":"x"})");
    serverLink.sendBackgroundColour(0x102030);
    serverLink.sendStart();
    // One context serves both links, so a single loop moves the traffic in both directions. It
    // stops with false if the work runs out before each side has its two messages.
    ASSERT_TRUE(linktest::runUntil(io, [&] { return atServer.lines.size() == 2 && atClient.lines.size() == 2; }))
        << testing::PrintToString(atServer.lines) << testing::PrintToString(atClient.lines)
        << testing::PrintToString(log->lines);
    EXPECT_THAT(atServer.lines,
                ElementsAre("SharedMemoryName '0123456789abcdef0123456789abcdef'", R"(StartupInfo '{"name":"x"}')"));
    // The colour is printed in decimal: 0x102030 is 16 * 65536 + 32 * 256 + 48 = 1056816.
    EXPECT_THAT(atClient.lines, ElementsAre("BackgroundColour 1056816", "Start"));

    // The designer ends the run: the host's read fails once and its loop runs out of work.
    serverLink.cancel();
    server.close();
    // A context that has run out of work stays stopped, and run() would then return at once
    // without delivering the client's read error. That run() comes back at all also shows that
    // neither link has an operation left pending.
    io.restart();
    io.run();
    EXPECT_FALSE(server.is_open());
    EXPECT_FALSE(client.is_open());
    EXPECT_TRUE(clientLink.closed());
    EXPECT_EQ(linesWith(*log, "Host IO read error:").size(), 1u);
}

TEST(PipeServerAndClient, APathNobodyServesFailsAfterEveryAttempt)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    boost::asio::io_context io;
    PipeClient client(io);
    try {
        connectPipe(client, "nobody-serves-this");
        // Records a failure without throwing, so the catch below cannot swallow it.
        ADD_FAILURE() << "connected";
    } catch (const std::runtime_error& error) {
        // The exception carries just the system's text for the last error, while the log line
        // further down adds a prefix and the error number.
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
    EXPECT_FALSE(client.is_open());
    EXPECT_THAT(linesWith(*log, "Failed to connect pipe"),
                ElementsAre(HasSubstr("<Error> :Failed to connect pipe: No such file or directory (2)")));
}

// Here connect() is used directly, without the retry loop, so each call is one attempt. It returns
// an error_code, which is false on success: EXPECT_FALSE around a connect means that it connected.
TEST(PipeClient, ConnectReturnsItsErrorsAndNeverThrows)
{
    boost::asio::io_context io;
    PipeAcceptor acceptor(io, "client-errors");
    acceptor.open();
    PipeClient client(io);

    EXPECT_EQ(client.connect(pipeFolder() + "/missing.sock"), boost::system::errc::no_such_file_or_directory);
    // The slash and 108 characters make 109 bytes, more than the address can hold. Boost's
    // endpoint throws for such a path, so connect() has to turn this case into a returned code.
    EXPECT_EQ(client.connect("/" + std::string(sizeof(sockaddr_un::sun_path), 'x')),
              boost::system::errc::filename_too_long);
    EXPECT_FALSE(client.is_open());
    client.close();   // not connected: nothing

    EXPECT_FALSE(client.connect(acceptor.path()));
    const int connected = client.socket().native_handle();
    // A second connect on an open client is an error and leaves the existing connection alone; the
    // unchanged descriptor shows that the socket was not closed and opened again.
    EXPECT_EQ(client.connect(acceptor.path()), boost::asio::error::already_open);
    EXPECT_EQ(client.socket().native_handle(), connected);
    client.close();
    EXPECT_FALSE(client.is_open());
}

// The host's end checks its server as the designer's end checks its peer: a socket of another
// user is refused before a byte goes out, at the first attempt.
TEST(PipeClient, AServerOfAnotherUserIsRefusedBeforeAByteIsSent)
{
    if (!testsupport::ForeignSocketServer::canServeAsAnotherUser())
        GTEST_SKIP() << "only root can serve a socket as another user";
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    testsupport::ForeignSocketServer server;
    const std::string path = server.path().string();
    const std::string reason = "The pipe " + path + " is served by user " + std::to_string(server.uid()) +
                               ", not by this user (" + std::to_string(::geteuid()) + "): refused";
    boost::asio::io_context io;
    PipeClient client(io);
    // The connection itself is made, since the user behind a socket is known only once connected.
    // The client then closes it and reports permission_denied, with the readable reason in
    // refusal().
    EXPECT_EQ(client.connect(path), boost::system::errc::permission_denied);
    EXPECT_EQ(client.refusal(), reason);
    EXPECT_FALSE(client.is_open());
    // A value of 0 is a connection that came and brought no bytes. An empty optional would mean
    // that no connection came in time.
    EXPECT_EQ(server.nextConnection(std::chrono::seconds(5)), std::optional<std::uint64_t>(0));

    try {
        connectPipe(client, path);
        ADD_FAILURE() << "connected";
    } catch (const std::runtime_error& error) {
        // For a refusal the exception has the client's own reason, not the system's text for
        // permission_denied.
        EXPECT_EQ(error.what(), reason);
    }
    EXPECT_FALSE(client.is_open());
    EXPECT_EQ(server.nextConnection(std::chrono::seconds(5)), std::optional<std::uint64_t>(0));
    // A missing socket is tried again, a refusal is not: after the one connection counted above,
    // no other may follow.
    EXPECT_FALSE(server.nextConnection(std::chrono::milliseconds(100))) << "attempts after the refusal";
    EXPECT_THAT(linesWith(*log, "Failed to connect pipe"), ElementsAre(HasSubstr("<Error> :Failed to connect pipe: " + reason)));

    // A server of this user is no refusal, and clears the last one.
    PipeAcceptor own(io, "own-server");
    own.open();
    EXPECT_FALSE(client.connect(own.path()));
    EXPECT_TRUE(client.refusal().empty());
}

TEST(PipeServerAndClient, AttemptsEndUnconnectedOnceAbandoned)
{
    boost::asio::io_context io;
    PipeClient client(io);
    int asked = 0;
    // The callback is asked before giving up on each round and ends the loop with its third
    // answer. Abandoning returns false, whereas running out of attempts throws.
    EXPECT_FALSE(connectPipe(client, "nobody-serves-this", [&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(client.is_open());

    PipeAcceptor acceptor(io, "served-at-once");
    acceptor.open();
    asked = 0;
    // This callback would abandon the second time it is asked. One question and a connected client
    // show that the first attempt was enough.
    EXPECT_TRUE(connectPipe(client, "served-at-once", [&] { return ++asked > 1; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(client.is_open());
}

// --- The acceptor ------------------------------------------------------------------------------

TEST(PipeAcceptor, AnAcceptClosedOrReplacedNeverCallsItsHandler)
{
    boost::asio::io_context io;
    LocalSocket stream(io);
    // Declared outside the block, like the stream, because completions of the acceptors inside it
    // may still run after they are gone.
    AcceptRecord dropped;
    {
        PipeAcceptor acceptor(io, "closed-pending");
        acceptor.open();
        const std::string path = acceptor.path();
        acceptor.do_async_accept(stream, dropped.handler());
        acceptor.close();
        EXPECT_FALSE(fs::exists(path));
        // Delivers the completion of the cancelled accept. It must end inside the acceptor and not
        // reach the handler as an aborted operation. The restart then makes the context usable for
        // the next part.
        io.run();
        io.restart();

        // Destroyed with its accept pending: the completion arrives after the acceptor is gone.
        PipeAcceptor gone(io, "destroyed-pending");
        gone.open();
        gone.do_async_accept(stream, dropped.handler());
    }
    // Runs the completion left by the destroyed acceptor, which therefore must not touch the
    // acceptor's members.
    io.run();
    io.restart();
    EXPECT_TRUE(dropped.results.empty());

    // Reopened, and an accept replaced by a later one: only the last one reports.
    PipeAcceptor acceptor(io, "replaced");
    acceptor.open();
    acceptor.do_async_accept(stream, dropped.handler());
    // Opening again drops the accept that was pending on the earlier socket. The next one is
    // dropped by the third do_async_accept, so of three accepts only the last has a handler that
    // may be called.
    acceptor.open();
    acceptor.do_async_accept(stream, dropped.handler());
    AcceptRecord accepted;
    acceptor.do_async_accept(stream, accepted.handler());
    PipeClient client(io);
    ASSERT_FALSE(client.connect(acceptor.path()));
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !accepted.results.empty(); }));
    io.restart();
    // Runs whatever is still ready without waiting for more, so a late call of a dropped handler
    // would show up in the check that follows.
    io.poll();
    EXPECT_TRUE(dropped.results.empty());
    EXPECT_THAT(accepted.results, ElementsAre(boost::system::error_code()));
    EXPECT_TRUE(stream.is_open());
}

TEST(PipeAcceptor, ARefusedPeerIsClosedAndLoggedAndTheAcceptGoesOn)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    boost::asio::io_context io;
    PipeServer server(io, "expected-peer");
    server.acceptor().open();
    // Not this process: this process is refused.
    server.acceptor().expectPeer(::getpid() + 1);
    AcceptRecord accepted;
    server.acceptor().do_async_accept(server.socket(), accepted.handler());

    PipeClient stranger(io);
    // Succeeds although the peer will be refused: the connection is made by the kernel, and the
    // check comes only when the accept completes.
    ASSERT_FALSE(stranger.connect(server.acceptor().path()));
    // Waits for the log line, because a refusal does not call the accept handler.
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !log->lines.empty(); }));
    EXPECT_TRUE(accepted.results.empty());
    EXPECT_THAT(log->lines, ElementsAre(HasSubstr("<Warning> :PipeAcceptor: refused a peer of user ")));
    // The stranger's connection was closed.
    std::uint8_t byte = 0;
    boost::system::error_code error;
    // A blocking read, which returns end of file only because the acceptor closed its side.
    boost::asio::read(stranger.socket(), boost::asio::buffer(&byte, 1), error);
    EXPECT_EQ(error, boost::asio::error::eof);

    // Changed while the same accept is still going on. The expected process is looked up when a
    // peer arrives, so the child gets in without a new do_async_accept.
    server.acceptor().expectPeer(::getpid());
    PipeClient child(io);
    ASSERT_FALSE(child.connect(server.acceptor().path()));
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !accepted.results.empty(); }));
    EXPECT_THAT(accepted.results, ElementsAre(boost::system::error_code()));
    EXPECT_EQ(log->lines.size(), 1u);
    // The accepted connection has been placed in the server's own socket, so its credentials are
    // those of the client, here this very process.
    const std::optional<kelm::PeerCredentials> peer = kelm::peerCredentials(server.socket().native_handle());
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->pid, ::getpid());
}

TEST(PipeAcceptor, OnlyAStaleSocketOfOursIsReplaced)
{
    boost::asio::io_context io;
    const std::string folder = pipeFolder();

    // A socket file whose server ended without removing it.
    {
        const std::string path = folder + "/stale.sock";
        LocalSocket::protocol_type protocol;
        // A bare Asio acceptor, because closing it leaves the socket file behind. PipeAcceptor
        // removes its file on close and could not produce a stale one.
        boost::asio::local::stream_protocol::acceptor dead(io);
        dead.open(protocol);
        dead.bind(boost::asio::local::stream_protocol::endpoint(path));
        dead.close();
        ASSERT_TRUE(fs::exists(path));
        PipeAcceptor acceptor(io, "stale");
        EXPECT_NO_THROW(acceptor.open());
        PipeClient client(io);
        // Connecting proves that a listening socket now stands at the path, not merely that open()
        // did not throw.
        EXPECT_FALSE(client.connect(path));
    }

    // A file of another kind is left alone.
    testsupport::writeFile(folder + "/file.sock", "x");
    PipeAcceptor onFile(io, "file");
    try {
        onFile.open();
        ADD_FAILURE() << "opened over a file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to open pipe acceptor: Address already in use");
    }
    // The unchanged content shows that the file was neither removed nor written over.
    EXPECT_EQ(testsupport::readFile(folder + "/file.sock"), "x");

    // A live server keeps its socket.
    PipeAcceptor live(io, "live");
    live.open();
    PipeAcceptor second(io, "live");
    // The second acceptor must tell a live socket from a stale one, and its failure must not take
    // the first one's file with it.
    EXPECT_THROW(second.open(), std::runtime_error);
    EXPECT_TRUE(fs::exists(live.path()));
    PipeClient client(io);
    EXPECT_FALSE(client.connect(live.path()));
}

TEST(PipeAcceptor, NamesAndPathsItCannotServeAreRefusedClearly)
{
    boost::asio::io_context io;
    for (const char* name : {"", "a/b", ".."}) {
        // The constructor accepts any name. The refusal comes from open(), so only that call is
        // expected to throw.
        PipeAcceptor acceptor(io, name);
        EXPECT_THROW(acceptor.open(), std::runtime_error) << name;
    }

    const testsupport::TempDir runtime;
    // The 100 characters plus the 19 of "/kelm-sim/long.sock" already exceed 107, however short
    // the temporary folder's path is.
    const std::string deep = (runtime / std::string(100, 'r')).string();
    fs::create_directory(deep);
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", deep);
    PipeAcceptor acceptor(io, "long");
    try {
        acceptor.open();
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(),
                    HasSubstr("Failed to open pipe acceptor: the socket path is longer than 107 bytes: " + deep));
    }
    AcceptRecord accepted;
    LocalSocket stream(io);
    // An accept on an acceptor that is not open does call its handler, with bad_descriptor. This
    // differs from closing a pending accept, which stays silent.
    acceptor.do_async_accept(stream, accepted.handler());
    io.run();
    EXPECT_THAT(accepted.results, ElementsAre(boost::asio::error::bad_descriptor));
}


// Telling whether a server is alive must leave nothing in its queue that a later accept would take
// for a client.
TEST(PipeAcceptor, OpeningTheNameOfALiveServerLeavesThatServerAlone)
{
    boost::asio::io_context io;
    PipeServer live(io, "live-undisturbed");
    live.acceptor().open();
    PipeAcceptor second(io, "live-undisturbed");
    EXPECT_THROW(second.open(), std::runtime_error);

    // The live server's accept still gets the client that comes next, not a leftover of the
    // look at its socket.
    AcceptRecord accepted;
    live.acceptor().do_async_accept(live.socket(), accepted.handler());
    PipeClient client(io);
    ASSERT_FALSE(client.connect(live.acceptor().path()));
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !accepted.results.empty(); }));
    EXPECT_THAT(accepted.results, ElementsAre(boost::system::error_code()));
    const std::uint8_t sent = 0x5A;
    // Sending a byte through ties the accepted socket to this client. Had the accept taken some
    // other, abandoned connection, the read below would end with an error and not with the byte.
    boost::asio::write(client.socket(), boost::asio::buffer(&sent, 1));
    std::uint8_t received = 0;
    boost::system::error_code error;
    boost::asio::read(live.socket(), boost::asio::buffer(&received, 1), error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received, sent);
}

// With a full queue a blocking connect would wait for room that nobody makes, so open() has to
// reach its answer without waiting.
TEST(PipeAcceptor, OpeningTheNameOfALiveServerWithAFullQueueAnswersAtOnce)
{
    boost::asio::io_context io;
    PipeAcceptor live(io, "live-full");
    live.open();
    // Nobody accepts: connect until the server's queue refuses more.
    std::vector<std::unique_ptr<PipeClient>> waiting;
    for (int i = 0; i < 16; ++i) {
        auto client = std::make_unique<PipeClient>(io);
        const boost::system::error_code error = client->connect(live.path());
        if (error) {
            // The client's connect does not block either: it reports would_block once the queue is
            // full.
            EXPECT_EQ(error, boost::asio::error::would_block);
            break;
        }
        waiting.push_back(std::move(client));
    }
    // A precondition of the test: if all 16 had been taken, the queue would not be full and the
    // rest would prove nothing.
    ASSERT_LT(waiting.size(), 16u);

    PipeAcceptor second(io, "live-full");
    std::promise<bool> opened;
    std::future<bool> done = opened.get_future();
    // Opened in a thread of its own, so that an open() that hangs becomes a failed wait after five
    // seconds and does not stall the whole test run.
    std::thread opener([&] {
        try {
            second.open();
            opened.set_value(true);
        } catch (const std::runtime_error&) {
            opened.set_value(false);
        }
    });
    const bool answered = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!answered)
        live.close();   // lets a look at the socket that waits for room give up
    // The thread uses locals of this test by reference, so it has to end before they do, even
    // after a timeout.
    opener.join();
    EXPECT_TRUE(answered);
    if (answered) {
        // The promise holds true if open() succeeded and false if it threw. The name belongs to a
        // live server, so it has to be false.
        EXPECT_FALSE(done.get());
    }
}

TEST(PipeAcceptor, WhatLiesAtItsNameIsReplacedOnlyWhenItIsADeadSocketOfOurs)
{
    boost::asio::io_context io;
    const std::string folder = pipeFolder();
    const testsupport::TempDir elsewhere;
    // Binding creates the socket file and closing leaves it there with no listener behind it, as a
    // server does that ended without cleaning up.
    const auto deadSocketAt = [&](const std::string& path) {
        boost::asio::local::stream_protocol::acceptor dead(io);
        dead.open(LocalSocket::protocol_type());
        dead.bind(boost::asio::local::stream_protocol::endpoint(path));
        dead.close();
    };

    struct Case
    {
        const char* what;
        std::string name;
        // Puts something at the exact path the acceptor will want, before the acceptor opens.
        std::function<void(const std::string& at)> plant;
        bool replaced;
    };
    std::vector<Case> cases = {
        {"a dead socket of ours", "dead-ours", [&](const std::string& at) { deadSocketAt(at); }, true},
        {"a link to a dead socket elsewhere", "dead-link",
         [&](const std::string& at) {
             // The target alone would count as replaceable. The link is refused because what lies
             // at the name itself is judged, not what it points to.
             deadSocketAt((elsewhere / "target.sock").string());
             fs::create_symlink(elsewhere / "target.sock", at);
         },
         false},
        {"a folder", "folder", [](const std::string& at) { fs::create_directory(at); }, false},
    };
    // Only root can give a file to another user.
    if (::geteuid() == 0)
        cases.push_back({"a dead socket of another user", "dead-theirs",
                         [&](const std::string& at) {
                             // Bound first and handed over afterwards, since binding creates the
                             // file as the current user.
                             deadSocketAt(at);
                             ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
                         },
                         false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = folder + "/" + c.name + ".sock";
        c.plant(at);
        struct stat before {};
        // lstat describes a link itself, not its target, so the comparison below covers the link
        // case as well.
        ASSERT_EQ(::lstat(at.c_str(), &before), 0);
        PipeAcceptor acceptor(io, c.name);
        if (c.replaced) {
            EXPECT_NO_THROW(acceptor.open());
            PipeClient client(io);
            EXPECT_FALSE(client.connect(at));
        } else {
            EXPECT_THROW(acceptor.open(), std::runtime_error);
            struct stat after {};
            ASSERT_EQ(::lstat(at.c_str(), &after), 0);
            // Same inode and mode as before: the refused entry is still the one that was planted.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        acceptor.close();
        // Clears the shared folder for later runs. Where the acceptor replaced the socket, close()
        // has already removed it, and removing a missing path is no error. For the link only the
        // link goes, so its target must still exist after the loop.
        fs::remove(at);
    }
    EXPECT_TRUE(fs::exists(elsewhere / "target.sock"));
}

TEST(PipeAcceptor, ASocketPathOfExactlyTheAddressSizeIsServed)
{
    boost::asio::io_context io;
    const testsupport::TempDir runtime;
    const std::string base = runtime.path().string();
    // <runtime>/kelm-sim/<name>.sock of exactly 107 bytes, the most a socket address holds.
    const std::size_t fixed = base.size() + std::string("/kelm-sim/").size() + std::string(".sock").size();
    // Leaves room for a name of at least two characters and keeps the unsigned subtraction below
    // from wrapping around when the temporary path is long.
    ASSERT_LT(fixed + 1, MaxSocketPathForTests);
    // Fills the path up to the limit: a base of 15 bytes gives 15 + 10 + 5 = 30 fixed bytes, hence
    // 77 characters of name and 107 in all.
    const std::string name(MaxSocketPathForTests - fixed, 'n');
    const testsupport::ScopedEnv variable("XDG_RUNTIME_DIR", base);

    PipeServer server(io, name);
    ASSERT_NO_THROW(server.acceptor().open());
    EXPECT_EQ(server.acceptor().path().size(), MaxSocketPathForTests);
    AcceptRecord accepted;
    server.acceptor().do_async_accept(server.socket(), accepted.handler());
    PipeClient client(io);
    ASSERT_FALSE(client.connect(server.acceptor().path()));
    ASSERT_TRUE(linktest::runUntil(io, [&] { return !accepted.results.empty(); }));
    EXPECT_THAT(accepted.results, ElementsAre(boost::system::error_code()));

    // One byte more is refused clearly, at both ends.
    PipeAcceptor longer(io, name + "n");
    // Now 108 bytes: as many as the array has, but with no room for the terminating null.
    EXPECT_THROW(longer.open(), std::runtime_error);
    PipeClient other(io);
    EXPECT_EQ(other.connect(base + "/kelm-sim/" + name + "n.sock"),
              boost::system::errc::filename_too_long);
}

TEST(PipeServerAndClient, AnAbsoluteSocketPathIsConnectedAsItIs)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    boost::asio::io_context io;
    PipeServer server(io, "by-path");
    server.acceptor().open();
    const std::string path = server.acceptor().path();
    PipeClient client(io);
    // A leading slash makes the argument a path that is used unchanged, so the log shows the full
    // path where a plain name would show the name. No accept is needed, as the listen queue takes
    // the connection.
    connectPipe(client, path);
    EXPECT_TRUE(client.is_open());
    EXPECT_THAT(linesWith(*log, "pipe"), ElementsAre(HasSubstr("<Info> :Connecting pipe: " + path)));
}

} // namespace
