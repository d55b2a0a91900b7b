#include "system/kelm_peercredentials.h"
#include "system/kelm_uniquefd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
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

} // namespace
