// The open-file socket with a real socket in the test's private runtime folder: what reaches
// the handler, what is refused (and never reaches it), who keeps the socket file, and that stop
// ends the worker wherever it waits. The client waits until the server closed its connection,
// which the one worker does only after the handler ran, so no test waits on a clock.
#include "ipc/mainframe_openfileframe.h"
#include "ipc/mainframe_openfileserver.h"

#include "support/mainframe_lockedlog.h"
#include "support/mainframe_openfileclient.h"
#include "support/mainframe_requestrecorder.h"

#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using kelm::String;
using mainframe::OpenFileRequest;
using mainframe::OpenFileServer;
using mainframe::test::OpenFileClient;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the first argument and appends the second, so that a header can be followed by a body it
// does not match.
Bytes cat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Servers are made inside the tests and so are destroyed before these members. The handler can
// rely on the recorder, and the worker on the log, for as long as a server exists.
class OpenFileServerTest : public testing::Test
{
protected:
    // Takes the logger from m_log, which is possible only because m_log is declared, and therefore
    // built, before m_logger.
    OpenFileServerTest() : m_logger(m_log.logger()) {}

    OpenFileServer::Handler recorder() { return m_recorder.handler(); }
    std::vector<OpenFileRequest> requests() const { return m_recorder.requests(); }

    bool warned(const std::string& text) const { return m_log.warned(text); }

    // Far beyond any test's run, so that a close a test sees is never the silence limit's.
    static mainframe::OpenFileServerSettings patient()
    {
        // Everything but the silence limit keeps its default, the check of the peer's credentials
        // included.
        mainframe::OpenFileServerSettings settings;
        settings.silenceLimit = std::chrono::hours(1);
        return settings;
    }
    // Patient, with peer in place of the credentials check.
    static mainframe::OpenFileServerSettings withPeer(OpenFileServer::PeerCheck peer)
    {
        mainframe::OpenFileServerSettings settings = patient();
        settings.peer = std::move(peer);
        return settings;
    }
    // Lies in the test's own folder. Tests that need several endpoints at once give each a name of
    // its own.
    String socketPath(const std::string& name = "ipc.sock") const { return String((m_dir / name).wstring()); }
    std::unique_ptr<OpenFileServer> makeServer() { return std::make_unique<OpenFileServer>(recorder(), patient()); }

    // All log lines so far as one text, printed when an expected warning is missing so that the
    // failure shows what was logged instead.
    std::string logText() const
    {
        std::string out;
        for (const std::string& line : m_log.lines())
            out += line + "\n";
        return out;
    }

    testsupport::TempDir m_dir;
    mainframe::test::LockedLog m_log;
    testsupport::ScopedLogger m_logger;
    mainframe::test::RequestRecorder m_recorder;
};

// Follows one server from its default path through start, a refused second start, and stop, and
// looks at the file system in each state.
TEST_F(OpenFileServerTest, SocketLivesInThePrivateRuntimeFolder)
{
    const String path = mainframe::defaultOpenFileSocketPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.EndsWith(L"/KELM-ScreenMill/KelmScreenMill-IPCFrame.sock")) << path.toUtf8();
    const std::filesystem::path file(kelm::systemPath(path));
    // The folder has to exist before any server runs, so asking for the default path is enough to
    // create it or find it. Its mode and owner keep other users from reaching the socket.
    struct stat folder;
    ASSERT_EQ(::stat(file.parent_path().c_str(), &folder), 0);
    // The mask leaves just the permission bits, as st_mode also holds the file type.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    OpenFileServer server(recorder());
    ASSERT_TRUE(server.start(path));
    EXPECT_TRUE(server.serving());
    EXPECT_EQ(server.socketPath(), path);
    struct stat socket;
    // lstat looks at the name itself, so a link that leads to a socket somewhere else would not
    // pass.
    ASSERT_EQ(::lstat(file.c_str(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 0777, 0600u);
    // Even the very same path is refused, and the serving server must not take its own socket for
    // a stale one and replace it.
    EXPECT_FALSE(server.start(path)) << "a second start while serving";

    server.stop();
    EXPECT_FALSE(server.serving());
    EXPECT_TRUE(server.socketPath().empty());
    // symlink_status does not follow links, so a link left at the name would count as a file that
    // still exists.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
    server.stop();   // twice is harmless
}

// Five connections give four requests, as the one with id 1225 is read and dropped. The empty path
// must arrive as a request of its own and not be taken for a raise.
TEST_F(OpenFileServerTest, RequestsReachTheHandlerInOrder)
{
    OpenFileServer server(recorder());
    ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath()));
    const String path = L"/home/u/Documents/setups/Fahrzeug \u00FC.ksm";
    const Bytes frames[] = {
        mainframe::openFileRequestBytes(path),
        mainframe::raiseRequestBytes(),
        mainframe::openFileRequestBytes(L""),
        mainframe::openFileFrameBytes(1225, Bytes{'x', 0}),   // nobody acts on it
        // Only the first frame of a connection counts.
        cat(mainframe::raiseRequestBytes(), mainframe::openFileRequestBytes(L"/second")),
    };
    // Each exchange ends before the next connection is opened, which is what makes the order in
    // the recorder certain.
    for (const Bytes& bytes : frames)
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), bytes));

    const std::vector<OpenFileRequest> want = {
        {1226, path}, {1227, L""}, {1226, L""}, {1227, L""},
    };
    EXPECT_EQ(requests(), want);
}

// The handler's silence alone would not tell why a frame was refused, so every row also names the
// words that its warning must contain.
TEST_F(OpenFileServerTest, BadFramesNeverReachTheHandler)
{
    OpenFileServer server(recorder());
    ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath()));
    struct Case
    {
        const char* name;
        Bytes bytes;
        // A part of the expected message. The first row includes both the count received and the
        // limit.
        const char* warning;
    } cases[] = {
        {"count of 70,000", mainframe::openFileHeaderBytes(1226, 70000), "70000 bytes, above 65536"},
        {"count of 70,000 with bytes following", cat(mainframe::openFileHeaderBytes(1227, 70000), Bytes(4096, 'a')),
         "above 65536"},
        {"odd path count", cat(mainframe::openFileHeaderBytes(1226, 3), Bytes{'a', 0, 'b'}), "an odd count"},
        {"half a header", Bytes{0xCA, 0x04, 0}, "ended inside the header"},
        {"body cut short", cat(mainframe::openFileHeaderBytes(1226, 10), Bytes{'a', 0}), "ended inside the body"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), c.bytes)) << c.name;
        EXPECT_TRUE(warned(c.warning)) << c.name << "\n" << logText();
    }
    // The worker goes on serving after every refusal.
    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::raiseRequestBytes()));
    // One request in total, the raise sent last, so none of the bad frames left anything in the
    // recorder.
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1227, L""}}));
}

// Three peers stop talking at three points: before the first byte, inside the header and inside
// the body. Each keeps its connection open, so only the server can end it.
TEST_F(OpenFileServerTest, SilentPeerIsDropped)
{
    OpenFileServer::Settings settings;
    // Short enough for the test to wait it out three times. This is the one test here in which the
    // limit is meant to run out.
    settings.silenceLimit = std::chrono::milliseconds(100);
    OpenFileServer server(recorder(), settings);
    ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath()));

    // Nothing at all, then a header that stops after five bytes; both stay open.
    {
        // Each client lives in a block of its own, so it is gone before the next one connects and
        // the worker deals with one silent peer at a time.
        OpenFileClient silent(server.socketPath());
        ASSERT_TRUE(silent.connected());
        EXPECT_TRUE(silent.waitForClose());
    }
    {
        OpenFileClient partial(server.socketPath());
        ASSERT_TRUE(partial.connected());
        const Bytes request = mainframe::openFileRequestBytes(L"/a.ksm");
        // Five of the eight header bytes hold the id and a single byte of the count, so the server
        // cannot know yet how much will follow.
        ASSERT_TRUE(partial.send(std::span(request).first(5)));
        EXPECT_TRUE(partial.waitForClose());
    }
    EXPECT_TRUE(warned("fell silent inside the header")) << logText();
    {
        OpenFileClient partial(server.socketPath());
        ASSERT_TRUE(partial.connected());
        const Bytes request = mainframe::openFileRequestBytes(L"/a.ksm");
        // Everything but the last byte, which is half of the closing NUL unit. The path itself is
        // complete by then, but a frame counts only when it is whole.
        ASSERT_TRUE(partial.send(std::span(request).first(request.size() - 1)));
        EXPECT_TRUE(partial.waitForClose());
    }
    EXPECT_TRUE(warned("fell silent inside the body")) << logText();
    EXPECT_TRUE(requests().empty());

    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::raiseRequestBytes()));
    EXPECT_EQ(requests().size(), 1u);
}

// Both rows go over the real socket with a made-up answer of the check. A check that finds no
// credentials has to refuse the peer just like one that finds another user's.
TEST_F(OpenFileServerTest, PeerOfAnotherUserIsRefused)
{
    struct Case
    {
        const char* name;
        OpenFileServer::PeerCheck peer;
        // A std::string because the user's number is known only at run time; with an effective uid
        // of 1000 the text ends in "user 1001".
        std::string warning;
    } cases[] = {
        {"foreign uid",
         [](int) {
             return std::optional<kelm::PeerCredentials>(kelm::PeerCredentials{1, ::geteuid() + 1, ::getegid()});
         },
         "connection refused: the peer is user " + std::to_string(::geteuid() + 1)},
        {"unknown peer", [](int) { return std::optional<kelm::PeerCredentials>(); },
         "connection refused: the peer is unknown"},
    };
    // The recorder is not cleared between the rows, since it must stay empty through all of them.
    for (const Case& c : cases) {
        OpenFileServer::Settings settings;
        settings.peer = c.peer;
        OpenFileServer server(recorder(), settings);
        // Both rows use the same path, which works because the server of the row before was
        // destroyed at the end of its round.
        ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath())) << c.name;
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/a.ksm")));
        EXPECT_TRUE(requests().empty()) << c.name;
        EXPECT_TRUE(warned(c.warning)) << c.name << "\n" << logText();
    }
}

// The handler fails in two ways and then works. All three connections must be closed properly, so
// the client is not left waiting for a handler that threw.
TEST_F(OpenFileServerTest, HandlerErrorEndsOnlyItsConnection)
{
    int calls = 0;
    // The function given to handler() runs before a request is recorded, as the count of 1 at the
    // end shows: the two calls that threw left nothing behind.
    OpenFileServer server(m_recorder.handler([&calls](const OpenFileRequest&) {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("handler broke");
        // An int is not derived from std::exception, so catching that type alone would let it
        // leave the worker thread and end the program.
        if (calls == 2)
            throw 7;
    }));
    ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::raiseRequestBytes()));
    EXPECT_TRUE(warned("connection dropped by an error: handler broke")) << logText();
    EXPECT_TRUE(warned("connection dropped by an error")) << logText();
    // Only the third call came to its end.
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_TRUE(server.serving());
}

// A second start has to find out whether someone still serves at the path, and it must do so
// without the running instance noticing a request.
TEST_F(OpenFileServerTest, LiveInstanceKeepsItsSocket)
{
    const String path = mainframe::defaultOpenFileSocketPath();
    OpenFileServer first(recorder());
    ASSERT_TRUE(first.start(path));

    // Has a handler of its own that fails the test, so a request that went to the wrong server
    // cannot be missed.
    OpenFileServer second([](const OpenFileRequest&) { ADD_FAILURE() << "the second server got a request"; });
    EXPECT_FALSE(second.start(path));
    EXPECT_FALSE(second.serving());
    EXPECT_TRUE(second.socketPath().empty());
    EXPECT_TRUE(warned("another instance serves at")) << logText();
    // A server that never started owns no file, so its stop has nothing to remove; the exchange
    // below would fail if the file were gone.
    second.stop();   // must not take the first one's file with it

    // The first still serves, and nothing of the second start reached it.
    ASSERT_TRUE(OpenFileClient::exchange(path, mainframe::raiseRequestBytes()));
    // Exactly one request: whatever the second start did to find the first one alive did not reach
    // the handler.
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1227, L""}}));
}

// The counterpart of the live instance: the file looks the same, but nobody answers behind it, so
// start must replace it instead of giving up.
TEST_F(OpenFileServerTest, StaleSocketIsRebound)
{
    const String path = mainframe::defaultOpenFileSocketPath();
    const std::string file = kelm::systemPath(path);
    {
        // A dead designer's socket: bound, then closed without removing its file.
        kelm::UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        // Zeroed first, so the path copied in below is followed by a NUL. The copy has no length
        // check, so the path has to be shorter than sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, file.data(), file.size());
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // After listen the socket is a complete endpoint. When dead is closed at the end of the
        // block the file stays, because closing a socket does not remove its name.
        ASSERT_EQ(::listen(dead.get(), 1), 0);
    }
    // Makes sure that there is a stale file to deal with; otherwise the start below would prove
    // nothing.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file)));

    OpenFileServer server(recorder());
    ASSERT_TRUE(server.start(path)) << logText();
    ASSERT_TRUE(OpenFileClient::exchange(path, mainframe::openFileRequestBytes(L"/b.ksm")));
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/b.ksm"}}));
}

// A regular file is not a socket at all, so it may be neither replaced nor removed, and the start
// has to fail.
TEST_F(OpenFileServerTest, SomethingElseAtThePathIsLeftAlone)
{
    const String path = mainframe::defaultOpenFileSocketPath();
    const std::filesystem::path file(kelm::systemPath(path));
    testsupport::writeFile(file, "not a socket");
    OpenFileServer server(recorder());
    EXPECT_FALSE(server.start(path));
    EXPECT_TRUE(warned("something else is at")) << logText();
    // The content is compared and not just the name, so a file that was deleted and made anew
    // would be noticed.
    EXPECT_EQ(testsupport::readFile(file), "not a socket");
    std::filesystem::remove(file);

    EXPECT_FALSE(server.start(L""));
    // '/' and 200 letters are 201 characters, more than a socket address can hold (sun_path has
    // 108 bytes on Linux). The start must fail and not bind a shortened name.
    EXPECT_FALSE(server.start(String(200, L'x').Prepend(L"/")));
    EXPECT_FALSE(server.serving());
}

// Stop removes the socket file, but only if the name still leads to the socket this server bound.
// Going by the name alone would delete another program's file.
TEST_F(OpenFileServerTest, StopKeepsAFileThatIsNoLongerOurs)
{
    const String path = mainframe::defaultOpenFileSocketPath();
    const std::string file = kelm::systemPath(path);
    OpenFileServer server(recorder());
    ASSERT_TRUE(server.start(path));
    // Someone else took the name meanwhile.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    testsupport::writeFile(file, "another");
    server.stop();
    EXPECT_EQ(testsupport::readFile(file), "another");
    std::filesystem::remove(file);
}

// Stop has to wake a worker that waits for the rest of a frame, and also close a connection that
// has not been looked at yet.
TEST_F(OpenFileServerTest, StopEndsTheWorkerWhilePeersWait)
{
    OpenFileServer::Settings settings;
    // Long enough that the limit cannot be what frees the worker.
    settings.silenceLimit = std::chrono::hours(1);
    OpenFileServer server(recorder(), settings);
    ASSERT_TRUE(server.start(mainframe::defaultOpenFileSocketPath()));
    // One peer inside its frame holds the worker, one more waits in the queue.
    OpenFileClient reading(server.socketPath());
    OpenFileClient queued(server.socketPath());
    ASSERT_TRUE(reading.connected());
    ASSERT_TRUE(queued.connected());
    const Bytes request = mainframe::openFileRequestBytes(L"/a.ksm");
    // The 8 header bytes and the first unit of the path, so the server is in the middle of the
    // body when it is stopped.
    ASSERT_TRUE(reading.send(std::span(request).first(10)));

    server.stop();   // never returning would hang here, an hour before the peer's limit
    EXPECT_FALSE(server.serving());
    // Both clients must see the end of their connection, so stop may not leave an accepted or a
    // waiting one open.
    EXPECT_TRUE(reading.waitForClose());
    EXPECT_TRUE(queued.waitForClose());
    // The cut frame must not be handed over as a request on the way out.
    EXPECT_TRUE(requests().empty());
}

// A stream socket keeps no boundaries between sends, so the server has to collect header and body
// from however many reads it takes.
TEST_F(OpenFileServerTest, AFrameSentInPiecesIsReadWhole)
{
    auto server = makeServer();
    ASSERT_TRUE(server->start(socketPath()));
    const Bytes frame = mainframe::openFileRequestBytes(L"/s/pieces.ksm");
    mainframe::test::OpenFileClient client(socketPath());
    ASSERT_TRUE(client.connected());
    // One send per byte is the finest split there is, and it also cuts through the id, the count
    // and every unit of the path.
    for (const std::uint8_t byte : frame)
        ASSERT_TRUE(client.send(std::span(&byte, 1)));
    // The stream stays open: a whole frame is enough, the end of the stream is not awaited.
    EXPECT_TRUE(client.waitForClose());
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/s/pieces.ksm"}}));
}

// Complements the header tests of the frame reader: here the server itself has to act on the count
// as soon as the 8 bytes are there.
TEST_F(OpenFileServerTest, AnOversizedCountIsRefusedWithoutWaitingForItsBody)
{
    auto server = makeServer();
    ASSERT_TRUE(server->start(socketPath()));
    mainframe::test::OpenFileClient client(socketPath());
    ASSERT_TRUE(client.connected());
    // The header is sent alone and no body ever comes, so a server that wanted the body first
    // would sit there until the limit.
    ASSERT_TRUE(client.send(mainframe::openFileHeaderBytes(1226, 70000)));
    // The stream stays open and the silence limit is an hour: only the header can close it.
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(requests().empty());
}

// Three things at the path that are not a socket themselves. The link to a live socket matters
// most, since following it would lead to an endpoint that belongs to another server.
TEST_F(OpenFileServerTest, FoldersAndLinksAtThePathAreLeftAlone)
{
    std::filesystem::create_directory(m_dir / "folder");
    // The target does not exist, so a check that follows the link would take the path for free.
    std::filesystem::create_symlink(m_dir / "nowhere", m_dir / "dangling");
    const kelm::String live = socketPath("live.sock");
    auto first = makeServer();
    ASSERT_TRUE(first->start(live));
    std::filesystem::create_symlink(m_dir / "live.sock", m_dir / "to-live");
    for (const char* name : {"folder", "dangling", "to-live"}) {
        // A fresh server for every name, so that one failed start cannot influence the next.
        mainframe::OpenFileServer other([](const OpenFileRequest&) {}, patient());
        EXPECT_FALSE(other.start(socketPath(name))) << name;
        EXPECT_FALSE(other.serving()) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder"));
    // is_symlink does not follow the link, so this still holds for the one that leads nowhere.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "dangling"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "to-live"));
    // A start while serving keeps the first endpoint.
    EXPECT_FALSE(first->start(socketPath("other.sock")));
    // The refused start must leave the recorded path alone too, since stop and the clients depend
    // on it.
    EXPECT_EQ(first->socketPath(), live);
    EXPECT_TRUE(mainframe::test::OpenFileClient::exchange(live, mainframe::raiseRequestBytes()));
    // The request came in over the first endpoint, so the other starts have neither taken it over
    // nor disturbed it.
    EXPECT_EQ(requests().size(), 1u);
}

// The same server object is started and stopped three times, each time with a connection that is
// still waiting, so anything left over would add up or block the next start.
TEST_F(OpenFileServerTest, StartStopCyclesLeaveNoDescriptorOrFileBehind)
{
    // Taken before there is a server or a client, as the value to come back to.
    const std::size_t descriptors = testsupport::openDescriptorCount();
    {
        // The inner block destroys the server before the descriptors are counted again.
        auto server = makeServer();
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(server->start(socketPath())) << round;
            mainframe::test::OpenFileClient waiting(socketPath());
            ASSERT_TRUE(waiting.connected());
            // Announces a body of 10 bytes and sends none of it, so the frame is still incomplete
            // when stop is called.
            ASSERT_TRUE(waiting.send(mainframe::openFileHeaderBytes(1226, 10)));
            server->stop();
            EXPECT_TRUE(waiting.waitForClose());
            // Checked in every round: a file left behind would otherwise be hidden by the next
            // start, which replaces a stale socket.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_dir / "ipc.sock"))) << round;
        }
    }
    EXPECT_TRUE(requests().empty());
    // Equal and not just close, so one descriptor lost in a single round is enough to fail.
    EXPECT_EQ(testsupport::openDescriptorCount(), descriptors);
}

// The process and group of a peer may differ from the server's; its user may not.
TEST_F(OpenFileServerTest, OnlyTheUserDecidesNotTheProcessOrGroup)
{
    struct Case
    {
        const char* name;
        kelm::PeerCredentials peer;
        // For root the answer is worked out at run time, because user 0 is the server's own user
        // when the tests run as root.
        bool served;
    } cases[] = {
        {"this user, another process and group", {1, ::geteuid(), ::getegid() + 1}, true},
        {"root is another user", {1, 0, 0}, ::geteuid() == 0},
        {"another user of this group", {::getpid(), ::geteuid() + 1, ::getegid()}, false},
    };
    for (const Case& c : cases) {
        // A request served in an earlier row must not count for this one.
        m_recorder.clear();
        OpenFileServer server(recorder(), withPeer([peer = c.peer](int) { return std::optional(peer); }));
        ASSERT_TRUE(server.start(socketPath("peers.sock"))) << c.name;
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/a.ksm")))
            << c.name;
        // The connection ends the same way for a served and a refused peer, so the recorder is
        // what tells them apart.
        EXPECT_EQ(requests().size(), c.served ? 1u : 0u) << c.name;
    }
}

// An exception from the check counts as a refusal: the request is lost, a warning carries its
// text, and the next connection is asked about afresh.
TEST_F(OpenFileServerTest, APeerCheckThatThrowsDropsOnlyThatConnection)
{
    // Has to outlive the server, whose check refers to it, and so is declared first.
    int calls = 0;
    OpenFileServer server(recorder(), withPeer([&calls](int) -> std::optional<kelm::PeerCredentials> {
                              if (++calls == 1)
                                  throw std::runtime_error("credentials unreadable");
                              return kelm::PeerCredentials{::getpid(), ::geteuid(), ::getegid()};
                          }));
    ASSERT_TRUE(server.start(socketPath("peers.sock")));
    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/first.ksm")));
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(m_log.warned("credentials unreadable"));

    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/second.ksm")));
    // Only the second path is there, so the first request was dropped and not kept for later.
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/second.ksm"}}));
    EXPECT_TRUE(server.serving());
}

TEST_F(OpenFileServerTest, GarbageAndPeersThatLeaveEarlyNeverReachTheHandler)
{
    // With no check of its own the server still has to accept the test's process, as the last
    // exchange shows.
    OpenFileServer server(recorder(), withPeer(nullptr));
    ASSERT_TRUE(server.start(socketPath("peers.sock")));
    // Six ways to send no request, from no byte at all to a complete frame whose id is unknown.
    // The last is well formed, so nothing but the id keeps it from the handler.
    const Bytes garbage[] = {
        {},                                                    // connects and leaves
        {0xFF},                                                // one byte
        Bytes(7, 0xAB),                                        // most of a header
        cat(mainframe::openFileHeaderBytes(1226, 65536), Bytes(100, 'a')),   // a body cut short
        cat(mainframe::openFileHeaderBytes(1226, 0x80000000u), Bytes(16, 0)),
        mainframe::openFileFrameBytes(4711, Bytes(64, 'q')),                           // an id nobody acts on
    };
    for (const Bytes& bytes : garbage)
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), bytes)) << bytes.size();
    EXPECT_TRUE(requests().empty());

    // Shows that the same worker still serves after all of them.
    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/after.ksm")));
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/after.ksm"}}));
}

} // namespace
