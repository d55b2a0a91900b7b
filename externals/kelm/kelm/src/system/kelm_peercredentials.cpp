#include "system/kelm_peercredentials.h"

#include <sys/socket.h>

namespace kelm {

std::optional<PeerCredentials> peerCredentials(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    // A socket that was never connected answers with no process and the invalid user; a
    // listening one with its own process, which is no peer either.
    if (credentials.pid == 0 && credentials.uid == static_cast<uid_t>(-1))
        return std::nullopt;
    int listening = 0;
    socklen_t listeningSize = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningSize) != 0 || listening != 0)
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

} // namespace kelm
