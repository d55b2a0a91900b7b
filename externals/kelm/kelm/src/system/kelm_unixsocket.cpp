#include "system/kelm_unixsocket.h"

#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

std::string errorText(int code) { return SystemErrorText(code).toUtf8(); }

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

SocketClaim failed(std::string text) { return SocketClaim{std::nullopt, std::move(text)}; }

} // namespace

bool unixSocketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

SocketFileState lookAtSocketFile(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? SocketFileState{} : SocketFileState{SocketFileLook::Unknown, errno};
    if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid())
        return {SocketFileLook::Foreign};
    sockaddr_un address;
    if (!unixSocketAddress(path, address))
        return {SocketFileLook::Unknown, ENAMETOOLONG};
    const UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe)
        return {SocketFileLook::Unknown, errno};
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return {SocketFileLook::Live};   // a datagram socket bound there is alive too
    switch (const int error = errno) {
    case EPROTOTYPE:
        return {SocketFileLook::Live};
    case ECONNREFUSED:
        return {SocketFileLook::Dead};
    case ENOENT:
        return {};   // gone between the two looks
    default:
        return {SocketFileLook::Unknown, error};
    }
}

SocketClaim claimListeningSocket(const std::string& path, int socketFlags)
{
    sockaddr_un address;
    if (!unixSocketAddress(path, address))
        return failed(path.empty() ? std::string("no path for it") : "its path is too long: " + path);

    const UniqueFd folderLock(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderLock || ::flock(folderLock.get(), LOCK_EX) != 0)
        return failed("its folder cannot be locked: " + errorText(errno));

    bool replacedDead = false;
    switch (const SocketFileState state = lookAtSocketFile(path); state.look) {
    case SocketFileLook::Absent:
        break;
    case SocketFileLook::Live:
        return failed("another instance serves at " + path);
    case SocketFileLook::Foreign:
        return failed("something else is at " + path);
    case SocketFileLook::Unknown:
        return failed(path + " cannot be told dead: " + errorText(state.error));
    case SocketFileLook::Dead:
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return failed("a dead socket at " + path + " cannot be removed: " + errorText(errno));
        replacedDead = true;
        break;
    }

    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0));
    if (!listener || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed("cannot listen at " + path + ": " + errorText(errno));
    // From here the file is ours: every way out below removes it.
    std::optional<FileIdentity> identity;
    if (::listen(listener.get(), SOMAXCONN) != 0 || ::chmod(path.c_str(), 0600) != 0
        || !(identity = fileIdentityAt(path))) {
        const int error = errno;
        ::unlink(path.c_str());
        return failed("cannot listen at " + path + ": " + errorText(error));
    }
    return SocketClaim{ListeningSocket{std::move(listener), *identity, replacedDead}, {}};
}

} // namespace kelm
