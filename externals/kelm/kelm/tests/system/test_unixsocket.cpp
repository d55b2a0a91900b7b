/*
 * Runs the Unix socket helpers against real files and sockets in temporary directories. The local
 * helpers first bring a path into a wanted state: free, bound, listening, or left behind by a
 * closed socket. Then lookAtSocketFile classifies the path or claimListeningSocket tries to take
 * it, and the checks compare the claim's result with what is on disk. The order matters, because a
 * bound path stays occupied until its file is removed.
 */
#include "system/kelm_unixsocket.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A stream socket bound at the path; listening when asked.
kelm::UniqueFd boundSocket(const std::string& path, bool listening)
{
    sockaddr_un address;
    EXPECT_TRUE(kelm::unixSocketAddress(path, address));
    kelm::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening)
        EXPECT_EQ(::listen(fd.get(), 1), 0);
    // Closing a bound socket does not unlink its file. deadSocket relies on this: it drops the
    // returned descriptor at once and only the file remains.
    return fd;
}

// What a server that ended without removing its file leaves behind.
void deadSocket(const std::string& path) { boundSocket(path, true); }

// The probe must not put a connection into a live server's queue: the server would take a
// peer that never says anything for a client.
bool queueIsEmpty(const kelm::UniqueFd& listener)
{
    pollfd waiting{listener.get(), POLLIN, 0};
    // A listener polls readable while a connection waits to be accepted. The zero timeout makes
    // this an immediate check, and a poll error (-1) also counts as not empty.
    return ::poll(&waiting, 1, 0) == 0;
}

TEST(UnixSocket, TheLookTellsEachKindOfFileApart)
{
    const testsupport::TempDir dir;
    const std::string path = (dir / "server.sock").string();
    EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Absent);

    {
        const kelm::UniqueFd listener = boundSocket(path, true);
        EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Live);
        EXPECT_TRUE(queueIsEmpty(listener));
    }
    EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Dead) << "closed, its file left behind";
    // bind fails on a path that already exists, so the leftover file has to go before the next
    // socket can take the name.
    fs::remove(path);

    {
        // Bound but not listening yet is a server starting up, not a dead one.
        const kelm::UniqueFd starting = boundSocket(path, false);
        // A connect to this socket is refused just as it is for a dead file, so a refusal alone
        // cannot tell the two states apart.
        EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Live);
    }
    fs::remove(path);

    std::ofstream(path) << "not a socket";
    EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Foreign);
    fs::remove(path);
    // The link's target does not exist. A look that followed the link would find nothing and
    // answer Absent, so Foreign shows that the link itself was examined.
    fs::create_symlink(dir / "elsewhere.sock", path);
    EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Foreign) << "a link is not ours to remove";
}

TEST(UnixSocket, AClaimTakesAFreeOrDeadPathAndLeavesEverythingElse)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> before;
        bool claimed;
        // Read only for rows that expect a claim; failure is read only for the others.
        bool replacedDead;
        const char* failure;
    };
    const Case cases[] = {
        {"nothing there", [](const std::string&) {}, true, false, ""},
        {"a dead server's file", deadSocket, true, true, ""},
        {"a regular file", [](const std::string& p) { std::ofstream(p) << "x"; }, false, false, "something else is at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const std::string path = (dir / "server.sock").string();
        c.before(path);
        kelm::SocketClaim claim = kelm::claimListeningSocket(path, SOCK_NONBLOCK);
        // Must be an ASSERT: the lines below dereference claim.socket, which is empty after a
        // failed claim.
        ASSERT_EQ(claim.socket.has_value(), c.claimed) << claim.failure;
        if (!c.claimed) {
            EXPECT_NE(claim.failure.find(c.failure), std::string::npos) << claim.failure;
            EXPECT_TRUE(fs::exists(path)) << "what was there stays";
            continue;
        }
        EXPECT_EQ(claim.socket->replacedDead, c.replacedDead);
        // Equal identities show that the file now at the path is the one this claim reports, not
        // an earlier one.
        EXPECT_EQ(kelm::fileIdentityAt(path), claim.socket->identity);
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        // The mask strips the file type bits, leaving read and write for the owner alone.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(kelm::lookAtSocketFile(path).look, kelm::SocketFileLook::Live) << "listening";
    }
}

TEST(UnixSocket, ASecondClaimOfALivePathFailsAndTheFirstKeepsServing)
{
    const testsupport::TempDir dir;
    const std::string path = (dir / "server.sock").string();
    kelm::SocketClaim first = kelm::claimListeningSocket(path, SOCK_NONBLOCK);
    ASSERT_TRUE(first.socket) << first.failure;

    const kelm::SocketClaim second = kelm::claimListeningSocket(path, SOCK_NONBLOCK);
    EXPECT_FALSE(second.socket);
    EXPECT_NE(second.failure.find("another instance serves at " + path), std::string::npos) << second.failure;
    // An unchanged identity proves that the failed claim did not unlink and rebind the path.
    EXPECT_EQ(kelm::fileIdentityAt(path), first.socket->identity);
    EXPECT_TRUE(queueIsEmpty(first.socket->fd));
}

TEST(UnixSocket, PathsThatFitNoAddressAreRefusedBeforeAnythingIsMade)
{
    const testsupport::TempDir dir;
    sockaddr_un address;
    // The file name alone fills sun_path, leaving no room for the terminating zero even before the
    // directory is counted.
    const std::string tooLong = (dir / std::string(sizeof address.sun_path, 'x')).string();
    for (const std::string& path : {std::string(), tooLong}) {
        EXPECT_FALSE(kelm::unixSocketAddress(path, address));
        const kelm::SocketClaim claim = kelm::claimListeningSocket(path);
        EXPECT_FALSE(claim.socket);
        EXPECT_FALSE(claim.failure.empty());
    }
    // A path silently cut to fit could still have created a file under a shortened name here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
