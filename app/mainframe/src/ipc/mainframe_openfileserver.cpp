/*
 * Serves the open-file socket from a single worker thread. start claims the socket file, makes a
 * wake pipe and hands both to a Worker; run accepts a connection, serve checks the peer and reads
 * one frame, and the handler gets the request before the connection closes. Every blocking poll
 * also watches the wake pipe, so a stop ends an idle wait or a half-read frame at once. m_worker
 * is the server's running state: destroying it joins the thread and removes the socket file.
 */
#include "ipc/mainframe_openfileserver.h"

#include "base/kelm_logging.h"
#include "system/kelm_fileidentity.h"
#include "system/kelm_path.h"
#include "system/kelm_thread.h"
#include "system/kelm_uniquefd.h"
#include "system/kelm_unixsocket.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mainframe {

namespace {

using Clock = std::chrono::steady_clock;

void logLine(kelm::logging::Level level, const std::string& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, "OpenFileServer: ", text);
}

void warn(const std::string& text) { logLine(kelm::logging::Level::Warning, text); }

std::string errorText(int code) { return kelm::SystemErrorText(code).toUtf8(); }

// How receive ended. Failures of poll or recv that fit none of these are thrown and end only that
// connection.
enum class Transfer
{
    Complete,
    Ended,     // the peer closed (or reset) the connection first
    Silent,    // the deadline passed
    Stopped,   // the server is stopping
};

} // namespace

kelm::String defaultOpenFileSocketPath()
{
    const kelm::String folder = kelm::PrivateRuntimeFolder(OpenFileFolderName);
    if (folder.empty())
        return {};
    return kelm::JoinPath(folder, OpenFileSocketName);
}

// Accepts one connection at a time and reads its frame; a stop byte on the wake pipe ends
// every wait.
class OpenFileServer::Worker final : public kelm::Thread
{
public:
    // Takes over the three descriptors, but keeps only references to the handler and settings,
    // which therefore must outlive the worker.
    Worker(const Handler& handler, const Settings& settings, std::string path, kelm::UniqueFd listener,
           kelm::UniqueFd wakeRead, kelm::UniqueFd wakeWrite, const kelm::FileIdentity& bound)
        : m_handler(handler), m_settings(settings), m_path(std::move(path)), m_listener(std::move(listener)),
          m_wakeRead(std::move(wakeRead)), m_wakeWrite(std::move(wakeWrite)), m_bound(bound)
    {
    }

    ~Worker() override
    {
        // The thread must have ended before the descriptors it polls are closed with the members.
        stopAndJoin();
        // Another start may have replaced a file it took for dead: only ours goes.
        kelm::removeIfSameFile(m_path, m_bound);
    }

    const std::string& path() const noexcept { return m_path; }

protected:
    void run() override;
    void stop() override
    {
        // The byte is never read, so the pipe stays readable and every later poll sees the stop as
        // well. A full pipe would be readable already, hence the unused result.
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite.get(), &wake, 1);
    }

private:
    bool stopping() const
    {
        pollfd wake{m_wakeRead.get(), POLLIN, 0};
        return ::poll(&wake, 1, 0) > 0;
    }
    Transfer receive(int fd, std::uint8_t* data, std::size_t count, Clock::time_point deadline) const;
    // False when the server stops meanwhile.
    bool serve(int fd);

    const Handler& m_handler;
    const Settings& m_settings;
    const std::string m_path;
    const kelm::UniqueFd m_listener;
    const kelm::UniqueFd m_wakeRead;
    const kelm::UniqueFd m_wakeWrite;
    const kelm::FileIdentity m_bound;
};

// Loops over poll and recv until count bytes are in data, with one absolute deadline for them all,
// so each short read leaves less time for the rest. A count of 0 is Complete at once, even past
// the deadline.
Transfer OpenFileServer::Worker::receive(int fd, std::uint8_t* data, std::size_t count,
                                         Clock::time_point deadline) const
{
    std::size_t got = 0;
    while (got < count) {
        // Rounded up: 0.4 ms left becomes 1, where truncation would make it 0 and report Silent
        // too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Transfer::Silent;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeRead.get(), POLLIN, 0}};
        // The cap keeps the value within poll's int. With 150 s left and no data, the waits are
        // 60, 60 and 30 s, and only the deadline ends the loop.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw std::system_error(errno, std::generic_category(), "poll");
        // Checked before the data, so a stop wins even over bytes already waiting.
        if (fds[1].revents != 0)
            return Transfer::Stopped;
        if (ready == 0)
            continue;
        const ssize_t n = ::recv(fd, data + got, count - got, 0);
        // The socket does not block, so a wake-up without data shows as EAGAIN and leads back to
        // poll.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0 && errno == ECONNRESET)
            return Transfer::Ended;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "recv");
        // At least one byte was asked for, so 0 can only mean the peer closed its side.
        if (n == 0)
            return Transfer::Ended;
        got += static_cast<std::size_t>(n);
    }
    return Transfer::Complete;
}

bool OpenFileServer::Worker::serve(int fd)
{
    const std::optional<kelm::PeerCredentials> peer = m_settings.peer(fd);
    // The effective user must match, and a peer whose credentials cannot be had is turned away
    // too.
    if (!peer || peer->uid != ::geteuid()) {
        warn(peer ? "connection refused: the peer is user " + std::to_string(peer->uid) + ", not this user"
                  : std::string("connection refused: the peer is unknown"));
        return true;   // closed before a byte is read
    }
    // The whole frame must arrive in time: a peer trickling bytes holds the one worker no
    // longer than a silent one.
    const Clock::time_point deadline = Clock::now() + m_settings.silenceLimit;
    std::vector<std::uint8_t> bytes(OpenFileHeaderSize);
    const auto lost = [](Transfer transfer, const char* part) {
        if (transfer == Transfer::Silent)
            warn(std::string("connection dropped: the peer fell silent inside the ") + part);
        else if (transfer == Transfer::Ended)
            warn(std::string("connection dropped: it ended inside the ") + part);
    };

    // A peer that closes before its first byte asked nothing: nothing to say then.
    Transfer transfer = receive(fd, bytes.data(), 1, deadline);
    if (transfer == Transfer::Ended)
        return true;
    // The first byte was read alone to tell an unused connection from a cut header; the other
    // seven share its deadline.
    if (transfer == Transfer::Complete)
        transfer = receive(fd, bytes.data() + 1, OpenFileHeaderSize - 1, deadline);
    if (transfer == Transfer::Stopped)
        return false;
    if (transfer != Transfer::Complete) {
        lost(transfer, "header");
        return true;
    }

    const OpenFileHeader header = *readOpenFileHeader(bytes);
    switch (checkOpenFileHeader(header)) {
    case OpenFileFrameStatus::TooLarge:
        warn("connection refused: a body of " + std::to_string(header.size) + " bytes, above "
             + std::to_string(MaxOpenFileBodySize));
        return true;
    case OpenFileFrameStatus::OddPath:
        warn("connection refused: a path of " + std::to_string(header.size) + " bytes, an odd count");
        return true;
    default:
        break;
    }
    // At most 8 + 65,536 bytes, as the size has passed the check above. The body of an unknown id
    // is read too.
    bytes.resize(OpenFileHeaderSize + header.size);
    transfer = receive(fd, bytes.data() + OpenFileHeaderSize, header.size, deadline);
    if (transfer == Transfer::Stopped)
        return false;
    if (transfer != Transfer::Complete) {
        lost(transfer, "body");
        return true;
    }
    // With the header checked and the body complete, only Request or Dropped can come back.
    const OpenFileFrame frame = readOpenFileFrame(bytes);
    if (frame.status != OpenFileFrameStatus::Request) {
        logLine(kelm::logging::Level::Info, "frame of id " + std::to_string(header.id) + " dropped");
        return true;
    }
    // Runs on the worker thread, so no other connection is accepted until it returns; what it
    // throws is caught in run.
    m_handler(*frame.request);
    return true;
}

void OpenFileServer::Worker::run()
{
    kelm::setCurrentThreadName(L"OpenFileServer");
    constexpr int AcceptRetryMilliseconds = 100;
    bool acceptFailing = false;
    while (isRunning()) {
        pollfd fds[2] = {{m_listener.get(), POLLIN, 0}, {m_wakeRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            warn("stopped accepting: " + errorText(errno));
            return;
        }
        if (fds[1].revents != 0)
            return;
        // Non-blocking, so recv cannot outlast the deadline; accepted closes the connection when
        // this pass of the loop ends.
        kelm::UniqueFd accepted(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!accepted) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED || error == EPROTO)
                continue;
            // Out of descriptors or memory: the connection stays queued, and polling again at
            // once would only spin.
            if (!std::exchange(acceptFailing, true))
                warn("cannot accept a connection now: " + errorText(error));
            // Only the wake pipe is polled, since the listener would still be ready; a stop cuts
            // the 100 ms short.
            pollfd wake{m_wakeRead.get(), POLLIN, 0};
            if (::poll(&wake, 1, AcceptRetryMilliseconds) > 0)
                return;
            continue;
        }
        // A success rearms the warning, so each spell of failures is logged once.
        acceptFailing = false;
        bool goOn = true;
        try {
            goOn = serve(accepted.get());
        } catch (const std::exception& e) {
            warn(std::string("connection dropped by an error: ") + e.what());
        } catch (...) {
            warn("connection dropped by an error");
        }
        // Notices a stop that came while the handler ran, before another connection is waited for.
        if (!goOn || stopping())
            return;
    }
}

OpenFileServer::OpenFileServer(Handler handler) : OpenFileServer(std::move(handler), Settings{}) {}

OpenFileServer::OpenFileServer(Handler handler, Settings settings)
    : m_handler(std::move(handler)), m_settings(std::move(settings))
{
    if (!m_settings.peer)
        m_settings.peer = [](int fd) { return kelm::peerCredentials(fd); };
}

OpenFileServer::~OpenFileServer() { stop(); }

bool OpenFileServer::start(const kelm::String& socketFile)
{
    if (m_worker) {
        warn("not started again: serving already at " + m_worker->path());
        return false;
    }
    const std::string path = kelm::systemPath(socketFile);
    kelm::SocketClaim claim = kelm::claimListeningSocket(path, SOCK_NONBLOCK);
    if (!claim.socket) {
        warn("no socket: " + claim.failure);
        return false;
    }
    if (claim.socket->replacedDead)
        logLine(kelm::logging::Level::Info, "a dead designer's socket replaced at " + path);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        warn("no socket at " + path + ": " + errorText(errno));
        // No worker owns the file yet, so it is removed here, if it is still the one claimed.
        kelm::removeIfSameFile(path, claim.socket->identity);
        return false;
    }
    auto worker = std::make_unique<Worker>(m_handler, m_settings, path, std::move(claim.socket->fd),
                                           kelm::UniqueFd(pipeFds[0]), kelm::UniqueFd(pipeFds[1]),
                                           claim.socket->identity);
    try {
        worker->start();
    } catch (const std::system_error& e) {
        warn(std::string("no socket: no thread for it: ") + e.what());
        return false;   // the worker's destructor removes the file
    }
    // Stored only once the thread has started, so a failed start leaves the server free to try
    // again.
    m_worker = std::move(worker);
    logLine(kelm::logging::Level::Info, "serving at " + path);
    return true;
}

void OpenFileServer::stop()
{
    // Waits for a running handler to return, so it must not be called from inside one. Without a
    // worker nothing happens.
    m_worker.reset();
}

bool OpenFileServer::serving() const noexcept
{
    return m_worker != nullptr;
}

kelm::String OpenFileServer::socketPath() const
{
    if (!m_worker)
        return {};
    return kelm::String::fromUtf8(m_worker->path());
}

} // namespace mainframe
