// Who is at the other end of a local socket: the peer check of every socket the designer
// serves, since a socket in our private folder keeps out other users only while that folder
// stays ours.
#pragma once

#include <optional>

#include <sys/types.h>

namespace kelm {

struct PeerCredentials
{
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The process, user and group of a connected local socket's peer as the kernel recorded
// them when the connection was made (SO_PEERCRED). None when the descriptor is no socket,
// is not connected, or the call fails.
std::optional<PeerCredentials> peerCredentials(int fd);

} // namespace kelm
