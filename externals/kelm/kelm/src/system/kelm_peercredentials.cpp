#include "system/kelm_peercredentials.h"

#include <sys/socket.h>

namespace kelm {

std::optional<PeerCredentials> peerCredentials(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    // A socket that was never connected answers with no process and the invalid user.
    if (credentials.pid == 0 && credentials.uid == static_cast<uid_t>(-1))
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

} // namespace kelm
