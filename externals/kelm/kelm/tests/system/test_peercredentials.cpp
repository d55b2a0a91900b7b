#include "system/kelm_peercredentials.h"
#include "system/kelm_uniquefd.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PeerCredentials, BothEndsOfALocalSocketPairNameThisProcess)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const kelm::UniqueFd first(ends[0]);
    const kelm::UniqueFd second(ends[1]);
    for (const int fd : {first.get(), second.get()}) {
        const std::optional<kelm::PeerCredentials> peer = kelm::peerCredentials(fd);
        ASSERT_TRUE(peer.has_value());
        EXPECT_EQ(peer->pid, ::getpid());
        EXPECT_EQ(peer->uid, ::geteuid());
        EXPECT_EQ(peer->gid, ::getegid());
    }
}

TEST(PeerCredentials, NoneWithoutAConnectedSocket)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const kelm::UniqueFd readEnd(pipeEnds[0]);
    const kelm::UniqueFd writeEnd(pipeEnds[1]);
    const kelm::UniqueFd unconnected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(unconnected.valid());

    EXPECT_FALSE(kelm::peerCredentials(-1).has_value());
    EXPECT_FALSE(kelm::peerCredentials(readEnd.get()).has_value());
    EXPECT_FALSE(kelm::peerCredentials(unconnected.get()).has_value());
}

TEST(PeerCredentials, AnAcceptedConnectionNamesTheProcessThatConnected)
{
    const testsupport::TempDir folder;
    const std::string path = (folder / "peer.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const kelm::UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listening.valid());
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening.get(), 1), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Connects, then ends: the kernel keeps what it recorded at the connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected =
            fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::_exit(connected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const kelm::UniqueFd accepted(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(accepted.valid());

    const std::optional<kelm::PeerCredentials> peer = kelm::peerCredentials(accepted.get());
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->pid, child);
    EXPECT_EQ(peer->uid, ::geteuid());
    EXPECT_EQ(peer->gid, ::getegid());
    // The listening socket itself has no peer.
    EXPECT_FALSE(kelm::peerCredentials(listening.get()).has_value());
}

} // namespace
