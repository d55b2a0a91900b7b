/*
 * Both ends build on a socket path derived from the pipe name and on one check of the peer's
 * credentials. The server side binds a socket file, accepts asynchronously into a private socket,
 * and moves it into the caller's stream once the peer passes. Completions that arrive late are
 * told apart by a generation and an accept number, kept in a state block that outlives the
 * acceptor. The client side connects synchronously, checks who serves the path, and only then
 * gives the descriptor to Asio; connectPipe repeats this until it succeeds, is refused, is
 * abandoned or runs out of attempts.
 */
#include "simlink_pipe.h"

#include "base/kelm_logging.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"
#include "system/kelm_unixsocket.h"

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// sun_path holds the path and its terminating zero.
constexpr std::size_t MaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

[[noreturn]] void openFailed(const std::string& reason)
{
    throw std::runtime_error("Failed to open pipe acceptor: " + reason);
}

std::string pipeFolder()
{
    const kelm::String folder = kelm::PrivateRuntimeFolder(kelm::String::fromUtf8(PipeFolderName));
    if (folder.empty())
        throw std::runtime_error("The private folder of the simulator pipes is not usable");
    return kelm::systemPath(folder);
}

template <class... Args>
void log(kelm::logging::Level level, const Args&... args)
{
    // Without a logger instance the line is dropped, so logging is no precondition for using a
    // pipe.
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

boost::system::error_code systemError(int code)
{
    // errno values belong to the system category, so message() gives the matching errno text.
    return {code, boost::asio::error::get_system_category()};
}

} // namespace

std::string pipeSocketPath(const std::string& pipeName)
{
    // A bare name such as "demo" becomes "<pipe folder>/demo.sock"; "/run/x/demo.sock" is returned
    // unchanged, while "x/demo" throws.
    if (pipeName.find('/') == std::string::npos)
        return pipeFolder() + "/" + pipeName + ".sock";
    if (pipeName.front() != '/')
        throw std::runtime_error("A pipe name with a slash must be an absolute socket path: " + pipeName);
    return pipeName;
}

bool peerAllowed(const std::optional<kelm::PeerCredentials>& peer, uid_t user, std::optional<pid_t> expectedPid)
{
    // Unknown credentials count as a refusal. With user 1000 and expected process 42, a peer of
    // user 1000 with process 43 is refused; without an expected process it passes.
    return peer && peer->uid == user && (!expectedPid || peer->pid == *expectedPid);
}

// --- PipeAcceptor ---

PipeAcceptor::PipeAcceptor(boost::asio::io_context& io, std::string pipeName)
    : m_io(io), m_acceptor(io), m_name(std::move(pipeName))
{
}

PipeAcceptor::~PipeAcceptor()
{
    close();
}

void PipeAcceptor::open()
{
    // Completions still queued from an earlier open carry the old generation and are dropped.
    ++m_shared->generation;
    closeListening();
    // Stricter than pipeSocketPath: a server takes bare names only, so its file is created
    // directly in the pipe folder.
    if (m_name.empty() || m_name.find('/') != std::string::npos || m_name == "." || m_name == "..")
        openFailed("not a pipe name: " + m_name);
    std::string path;
    try {
        path = pipeSocketPath(m_name);
    } catch (const std::runtime_error& error) {
        openFailed(error.what());
    }
    // On Linux sun_path has 108 bytes, so a path of 107 bytes still fits and one of 108 is
    // rejected here.
    if (path.size() > MaxSocketPath)
        openFailed("the socket path is longer than " + std::to_string(MaxSocketPath) + " bytes: " + path);

    const boost::asio::local::stream_protocol::endpoint endpoint(path);
    boost::system::error_code error;
    m_acceptor.open(endpoint.protocol(), error);
    if (!error) {
        m_acceptor.bind(endpoint, error);
        // A socket file outlives the process that bound it and blocks the next bind. It is
        // unlinked only when found dead; otherwise the address-in-use error stands.
        if (error == boost::asio::error::address_in_use && kelm::lookAtSocketFile(path).look == kelm::SocketFileLook::Dead) {
            ::unlink(path.c_str());
            m_acceptor.bind(endpoint, error);
        }
    }
    if (error) {
        // Closes without removing a file: after a failed bind, whatever lies at the path is not
        // this acceptor's.
        m_acceptor.close();
        openFailed(error.message());
    }
    // Recorded before listen, so that closeListening can remove the new file if listen fails.
    m_socketFile = kelm::fileIdentityAt(path);
    m_path = path;
    // One connection at a time: a refused peer waits in no queue behind the expected one.
    m_acceptor.listen(1, error);
    if (error) {
        closeListening();
        openFailed(error.message());
    }
}

void PipeAcceptor::do_async_accept(LocalSocket& stream, AcceptHandler handler)
{
    if (!m_acceptor.is_open()) {
        // Posted rather than called, so the handler does not run inside the caller's own call.
        boost::asio::post(m_io, [handler = std::move(handler)] { handler(boost::asio::error::bad_descriptor); });
        return;
    }
    // A pending accept is dropped, and the new one's completion is the one that counts.
    if (m_shared->accept > 0)
        m_acceptor.cancel();
    // Cancelling cannot recall a completion that is already queued, so the number identifies it as
    // replaced. The counter is not atomic: this call must not run concurrently with a completion.
    ++m_shared->accept;
    acceptOne(stream, std::move(handler));
}

void PipeAcceptor::acceptOne(LocalSocket& stream, AcceptHandler handler)
{
    // The peer lands in a socket of its own, so the caller's stream stays untouched until the
    // check has passed. That stream is held by reference and must live until the handler runs or
    // the accept is dropped.
    auto incoming = std::make_shared<LocalSocket>(m_io);
    m_acceptor.async_accept(*incoming, [this, &stream, handler = std::move(handler), incoming, shared = m_shared,
                                        generation = m_shared->generation.load(),
                                        accept = m_shared->accept](const boost::system::error_code& error) mutable {
        // The acceptor may be gone: only a current completion may touch it.
        if (shared->generation.load() != generation || shared->accept != accept)
            return;
        if (error) {
            handler(error);
            return;
        }
        const std::optional<kelm::PeerCredentials> peer = kelm::peerCredentials(incoming->native_handle());
        if (!peerAllowed(peer, ::geteuid(), m_expectedPid)) {
            if (peer)
                log(kelm::logging::Level::Warning, "PipeAcceptor: refused a peer of user ", peer->uid, ", process ",
                    peer->pid, " on ", m_path);
            else
                log(kelm::logging::Level::Warning, "PipeAcceptor: refused a peer without credentials on ", m_path);
            boost::system::error_code ignored;
            incoming->close(ignored);
            // Keeps the same accept number, so a later do_async_accept still replaces this
            // continued wait.
            acceptOne(stream, std::move(handler));
            return;
        }
        stream = std::move(*incoming);
        // Handed over: like a connected pipe instance, the socket serves nobody else.
        closeListening();
        handler(error);
    });
}

void PipeAcceptor::close()
{
    // Raised before the socket closes: the aborted accept completes later, perhaps after
    // destruction, and sees the mismatch in the shared state.
    ++m_shared->generation;
    closeListening();
}

void PipeAcceptor::closeListening()
{
    if (!m_acceptor.is_open())
        return;
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    // The path may meanwhile hold another server's file; comparing identities leaves that one in
    // place.
    if (!m_path.empty() && m_socketFile)
        kelm::removeIfSameFile(m_path, *m_socketFile);
    m_path.clear();
    m_socketFile.reset();
}

// --- PipeServer ---

void PipeServer::close()
{
    // With the acceptor closed, no late completion can move a new connection into the stream.
    m_acceptor.close();
    if (m_stream.is_open())
        m_stream.close();
}

// --- PipeClient ---

PipeClient::~PipeClient()
{
    // The overload with an error code does not throw, as a destructor requires.
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

boost::system::error_code PipeClient::connect(const std::string& path)
{
    m_refusal.clear();
    if (path.size() > MaxSocketPath)
        return make_error_code(boost::system::errc::filename_too_long);
    // Zeroed first because copy() writes no terminator; the length check leaves at least one zero
    // byte after the path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    // Non-blocking, so that a full queue answers at once instead of holding up the connect
    // loop; a local connect either completes or fails at once.
    kelm::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return systemError(errno);
    // The server is whoever listens on the path: a socket of another user would be handed
    // the shared memory's name and the start-up record.
    const std::optional<kelm::PeerCredentials> server = kelm::peerCredentials(fd.get());
    if (!peerAllowed(server, ::geteuid(), std::nullopt)) {
        m_refusal = server ? "The pipe " + path + " is served by user " + std::to_string(server->uid) +
                                 ", not by this user (" + std::to_string(::geteuid()) + "): refused"
                           : "The pipe " + path + " is served by a process whose user is unknown: refused";
        return make_error_code(boost::system::errc::permission_denied);
    }
    // Clears just O_NONBLOCK and keeps the other status flags.
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return systemError(errno);
    if (m_socket.is_open())
        return boost::asio::error::already_open;
    boost::system::error_code error;
    m_socket.assign(boost::asio::local::stream_protocol(), fd.get(), error);
    // Ownership passes to m_socket only on success; on each earlier return fd closes the
    // descriptor itself.
    if (!error)
        fd.release();
    return error;
}

void PipeClient::close()
{
    if (m_socket.is_open())
        m_socket.close();
}

bool connectPipe(PipeClient& client, const std::string& pipeName, const std::function<bool()>& abandoned)
{
    log(kelm::logging::Level::Info, "Connecting pipe: ", pipeName);
    // Resolved once, outside the loop: an unusable name or folder throws at once instead of being
    // retried.
    const std::string path = pipeSocketPath(pipeName);
    boost::system::error_code error;
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        if (abandoned && abandoned())
            return false;
        error = client.connect(path);
        if (!error)
            return true;
        if (!client.refusal().empty()) {
            log(kelm::logging::Level::Error, "Failed to connect pipe: ", client.refusal());
            throw std::runtime_error(client.refusal());
        }
        // Gives a server that is not listening yet time to start. 500 failed attempts at 10 ms
        // each mean at least 5 seconds before the final throw.
        std::this_thread::sleep_for(ConnectInterval);
    }
    log(kelm::logging::Level::Error, "Failed to connect pipe: ", error.message(), " (", error.value(), ")");
    throw std::runtime_error(error.message());
}
