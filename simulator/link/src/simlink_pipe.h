// The two ends of the simulator pipe: local stream sockets of one user. The designer serves a
// socket "<name>.sock" in the private runtime folder "kelm-sim" (PipeServer, through its
// PipeAcceptor); the host connects to it (PipeClient, through connectPipe). A pipe name that
// holds a slash is the socket's absolute path, the form the designer passes to the host.
#pragma once

#include "system/kelm_fileidentity.h"
#include "system/kelm_peercredentials.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

using LocalSocket = boost::asio::local::stream_protocol::socket;

// The folder of the pipes, inside the user's runtime folder.
constexpr char PipeFolderName[] = "kelm-sim";

// The socket path of a pipe name. Throws std::runtime_error when the private pipe folder is
// refused, or the name holds a slash without being an absolute path.
std::string pipeSocketPath(const std::string& pipeName);

// Whether a connected peer may use a pipe: its credentials are known, it runs as the given
// user, and it is the expected process when one is given.
bool peerAllowed(const std::optional<kelm::PeerCredentials>& peer, uid_t user, std::optional<pid_t> expectedPid);

// Accepts one connection of this user into a stream socket, asynchronously. The socket file
// lives from open until the connection is handed over or the acceptor closes.
class PipeAcceptor
{
public:
    using AcceptHandler = std::function<void(const boost::system::error_code&)>;

    PipeAcceptor(boost::asio::io_context& io, std::string pipeName);
    virtual ~PipeAcceptor();
    PipeAcceptor(const PipeAcceptor&) = delete;
    PipeAcceptor& operator=(const PipeAcceptor&) = delete;

    // Creates the socket in the pipe folder, replacing a stale socket file of a dead server
    // there. Throws std::runtime_error "Failed to open pipe acceptor: " and the reason.
    void open();
    // Returns at once; the handler runs later on the I/O context's thread with the outcome.
    // A peer of another user, or another process than the expected one, is closed with a
    // Warning line and the accept goes on. A completion after close or a new open, or for an
    // accept replaced by a later call, is dropped without calling its handler.
    void do_async_accept(LocalSocket& stream, AcceptHandler handler);
    // Aborts a pending accept (its handler is not called) and removes the socket file.
    void close();

    // The child the designer started: only it may connect.
    void expectPeer(std::optional<pid_t> pid) { m_expectedPid = pid; }

    const std::string& name() const { return m_name; }
    // Empty until opened.
    const std::string& path() const { return m_path; }

private:
    struct Shared
    {
        std::atomic<std::uint32_t> generation{0};
        std::uint64_t accept = 0;   // the number of the accept whose completion counts
    };

    void acceptOne(LocalSocket& stream, AcceptHandler handler);
    void closeListening();

    std::string m_path;
    boost::asio::io_context& m_io;
    boost::asio::local::stream_protocol::acceptor m_acceptor;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::string m_name;
    std::optional<pid_t> m_expectedPid;
    std::optional<kelm::FileIdentity> m_socketFile;   // the one we made: close removes only that one
};

// The designer's end: the connected stream and the acceptor that fills it.
class PipeServer
{
public:
    PipeServer(boost::asio::io_context& io, std::string pipeName) : m_stream(io), m_acceptor(io, std::move(pipeName))
    {
    }

    PipeAcceptor& acceptor() { return m_acceptor; }
    LocalSocket& socket() { return m_stream; }

    // The acceptor first, then the stream; a failing close of the stream throws "close".
    void close();

    // The stream operations of HostIO.
    using executor_type = LocalSocket::executor_type;
    executor_type get_executor() { return m_stream.get_executor(); }
    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        return m_stream.async_read_some(buffers, std::forward<Token>(token));
    }
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        return m_stream.async_write_some(buffers, std::forward<Token>(token));
    }
    bool is_open() const { return m_stream.is_open(); }
    void cancel() { m_stream.cancel(); }

private:
    LocalSocket m_stream;
    PipeAcceptor m_acceptor;
};

// The host's end.
class PipeClient
{
public:
    explicit PipeClient(boost::asio::io_context& io) : m_socket(io) {}
    // Closes the connection, ignoring errors.
    virtual ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Connects to the socket at path; never throws. A path too long for a socket address
    // gives "File name too long", a server whose queue is full "Resource temporarily
    // unavailable", a client that already holds a connection the already-open error (its
    // connection stays, the new one is closed). A server of another user, or one whose
    // credentials cannot be read, is refused before a byte is sent: "Permission denied",
    // with refusal() saying whose server it was.
    boost::system::error_code connect(const std::string& path);
    // Why the last connect refused the server that answered; empty after any other outcome.
    const std::string& refusal() const { return m_refusal; }
    // Nothing when not connected; a failing close throws "close".
    void close();

    using executor_type = LocalSocket::executor_type;
    executor_type get_executor() { return m_socket.get_executor(); }
    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        return m_socket.async_read_some(buffers, std::forward<Token>(token));
    }
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        return m_socket.async_write_some(buffers, std::forward<Token>(token));
    }
    bool is_open() const { return m_socket.is_open(); }
    void cancel() { m_socket.cancel(); }
    LocalSocket& socket() { return m_socket; }

private:
    LocalSocket m_socket;
    std::string m_refusal;
};

constexpr int ConnectAttempts = 500;
constexpr std::chrono::milliseconds ConnectInterval{10};

// The host's connection to the designer's pipe: logs "Connecting pipe: " and the name, then
// tries up to ConnectAttempts times, ConnectInterval apart. When every attempt failed, logs
// "Failed to connect pipe: " with the last error's message and value, and throws
// std::runtime_error with the message. A refused server ends the attempts at once: the same
// line with the refusal, thrown as its text. Returns false, unconnected, as soon as
// abandoned answers true before an attempt (the process is ending); true once connected.
bool connectPipe(PipeClient& client, const std::string& pipeName, const std::function<bool()>& abandoned = {});
