// Unix stream sockets at a path in the file system: the address, the look that tells a live
// server's socket file from one a dead server left behind, and claiming a path to listen on.
// Every server of the program takes its path the same way, so two starting at once never both
// bind it and none removes a file that is not its own dead socket.
#pragma once

#include "system/kelm_fileidentity.h"
#include "system/kelm_uniquefd.h"

#include <optional>
#include <string>

#include <sys/un.h>

namespace kelm {

// False when the path does not fit an address: empty or too long.
bool unixSocketAddress(const std::string& path, sockaddr_un& address);

enum class SocketFileLook {
    Absent,       // nothing at the path
    Live,         // a socket is bound there, listening or not
    Dead,         // our own socket file that no socket is bound to any more
    Foreign,      // something that is not our socket file: not ours to remove
    Unknown,      // the look failed; `error` says why
};

struct SocketFileState
{
    SocketFileLook look = SocketFileLook::Absent;
    int error = 0;
};

// The look is a datagram connect: a stream socket still bound there answers that it is of
// another type, a dead file that the connection is refused, and neither puts a connection
// into a live server's queue or waits for room in it.
SocketFileState lookAtSocketFile(const std::string& path);

struct ListeningSocket
{
    UniqueFd fd;
    FileIdentity identity;       // what to remove at the end, while the path still names it
    bool replacedDead = false;   // a dead server's file was removed first
};

struct SocketClaim
{
    std::optional<ListeningSocket> socket;
    std::string failure;   // why there is none, with the path or the system's error text
};

// A stream socket bound at the path, listening, readable and writable by its owner only.
// Claims take turns under a lock on the path's folder from the look to listening: one that
// binds but does not listen yet would look dead to another. `socketFlags` are added to
// socket(2)'s type (SOCK_NONBLOCK for a polled listener); SOCK_CLOEXEC always.
SocketClaim claimListeningSocket(const std::string& path, int socketFlags = 0);

} // namespace kelm
