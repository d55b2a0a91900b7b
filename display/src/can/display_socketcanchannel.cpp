/*
 * Runs one raw CAN socket from open to close and turns kernel results into status codes. open
 * acquires the socket and an eventfd and stores them only when both exist; the other calls take a
 * negative descriptor as closed. read alternates between receive, which takes at most one message
 * without blocking, and poll, which waits for the socket or for wakeReader. Error frames met on
 * the way update m_busState, which status reports from any thread.
 */
#include "can/display_socketcanchannel.h"

#include "can/display_socketcanframes.h"
#include "can/display_socketcansystem.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelm {

namespace {

// Separates the lasting bus state from one-time events such as Overrun and IllData, which must not
// stay in m_busState.
constexpr CanStatus BusStateBits = PcanStatus::BusOff | PcanStatus::BusHeavy | PcanStatus::BusLight;

// Uses the clock and unit of the kernel's receive stamps, so a substitute time fits in with the
// stamped ones.
std::uint64_t realTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// An interface set down counts as gone too, since the socket can carry nothing through it.
bool interfaceGone(int error)
{
    return error == ENODEV || error == ENXIO || error == ENETDOWN;
}

// One read takes the whole count and resets it, and the next fails with EAGAIN and ends the loop.
// This relies on the eventfd being non-blocking; otherwise the second read would hang.
void drainWake(int wake)
{
    std::uint64_t count = 0;
    while (::read(wake, &count, sizeof count) == sizeof count) {
    }
}

} // namespace

String canCautionText()
{
    return translate(L"CAUTION: Channel has been initialized but at a different bit rate to the requested rate.");
}

SocketCanChannel::~SocketCanChannel()
{
    close();
}

CanStatus SocketCanChannel::open(const SocketCanInterface& target, std::uint64_t expectedBitRate, MonitoredPort& port)
{
    close();
    // Checked before any socket is made, because binding to an interface that is down can succeed
    // and the trouble would show only later.
    if (!target.up) {
        port.recordText(translate(L"Interface %0 is down; bring it up with bit rate %1")
                            .arg(target.name)
                            .arg(static_cast<unsigned long long>(expectedBitRate)),
                        monitorStatus(PcanStatus::Initialize));
        return PcanStatus::Initialize;
    }
    SocketCanSystem& system = socketCanSystem();
    const SocketCanSocket socket = system.openRawSocket(target.index, target.fdCapable());
    if (socket.handle < 0) {
        // This error means the protocol family itself is missing, which no choice of interface can
        // change, so it is told apart from a failure of this one interface.
        if (socket.error == EAFNOSUPPORT) {
            port.recordText(translate(L"The kernel has no CAN support"), monitorStatus(PcanStatus::NoDriver));
            return PcanStatus::NoDriver;
        }
        const CanStatus status = interfaceGone(socket.error) ? PcanStatus::IllHw : PcanStatus::HwInUse;
        port.recordText(translate(L"Interface %0 cannot be opened: %1").arg(target.name).arg(SystemErrorText(socket.error)),
                        monitorStatus(status));
        return status;
    }
    // Non-blocking for drainWake. If it fails, the socket must be closed here, since no member
    // holds it yet and close would not find it.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(socket.handle);
        return PcanStatus::Resource;
    }
    // The result is not needed: if time stamps cannot be turned on, receive falls back to the
    // current time.
    const int on = 1;
    ::setsockopt(socket.handle, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    ::fcntl(socket.handle, F_SETFL, ::fcntl(socket.handle, F_GETFL) | O_NONBLOCK);
    // Members are set only after everything that can fail, so a failed open leaves the channel
    // closed.
    m_socket = socket.handle;
    m_wake = wake;
    m_fdFrames = socket.fdFrames;
    m_interfaceIndex = target.index;
    m_busState = 0;
    // A rate that cannot be found out gives no caution. With 500000 expected, a running 250000
    // gives the text, yet the channel still opens.
    const std::optional<std::uint32_t> running = system.bitRate(target.index);
    if (running && *running != expectedBitRate)
        port.recordText(canCautionText(), monitorStatus(PcanStatus::Caution));
    return PcanStatus::Ok;
}

void SocketCanChannel::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_wake >= 0)
        ::close(m_wake);
    // Resetting to -1 makes a second close harmless; a stale number could by then belong to
    // another open file.
    m_socket = m_wake = -1;
    m_fdFrames = false;
    m_interfaceIndex = 0;
    m_busState = 0;
}

// Takes at most one message and never waits. frame and timestamp are written only for Frame,
// status only for ErrorFrame and Failed.
SocketCanChannel::Received SocketCanChannel::receive(CanPortFrame& frame, std::uint64_t& timestamp, CanStatus& status)
{
    // The larger FD layout receives both kinds; the number of bytes received, 16 or 72, then tells
    // which one came.
    canfd_frame kernel{};
    alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(timespec))];
    iovec part{&kernel, sizeof kernel};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    // A signal may interrupt the call before anything is read, so it is simply repeated.
    do
        received = ::recvmsg(m_socket, &message, MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Received::Nothing;
        status = interfaceGone(errno) ? PcanStatus::IllHw : PcanStatus::Unknown;
        return Received::Failed;
    }
    if (received == 0) {
        // The socket's far end is gone; a CAN socket never reads an empty frame.
        status = PcanStatus::IllHw;
        return Received::Failed;
    }
    const bool fd = received == static_cast<ssize_t>(CANFD_MTU);
    // Anything else than a whole frame is not ours to read.
    if (!fd && received != static_cast<ssize_t>(CAN_MTU))
        return Received::Nothing;
    if ((kernel.can_id & CAN_ERR_FLAG) != 0) {
        // Classic and FD frames have identifier, length and data at the same offsets, so the first
        // 16 bytes can be copied over as a can_frame.
        can_frame error{};
        std::memcpy(&error, &kernel, sizeof error);
        status = statusOfErrorFrame(error);
        // The old state is cleared before a new one is set, so a frame that reports both leaves
        // the new one. States replace each other: BusHeavy followed by a warning leaves BusLight
        // alone. A frame with IllData only changes nothing.
        if (errorFrameEndsBusState(error))
            m_busState = 0;
        if ((status & BusStateBits) != 0)
            m_busState = status & BusStateBits;
        return Received::ErrorFrame;
    }
    frame = fromKernelFrame(kernel, fd);
    timestamp = 0;
    for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr; entry = CMSG_NXTHDR(&message, entry)) {
        if (entry->cmsg_level == SOL_SOCKET && entry->cmsg_type == SCM_TIMESTAMPNS &&
            entry->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp{};
            // Copied out because the control data need not be aligned for a timespec. A stamp of 2
            // s and 5 ns becomes 2000000005.
            std::memcpy(&stamp, CMSG_DATA(entry), sizeof stamp);
            timestamp = static_cast<std::uint64_t>(stamp.tv_sec) * 1000000000u + static_cast<std::uint64_t>(stamp.tv_nsec);
        }
    }
    if (timestamp == 0)
        timestamp = realTimeNow();
    return Received::Frame;
}

CanStatus SocketCanChannel::read(CanPortFrame& frame, std::uint64_t& timestamp, int timeoutMs)
{
    if (m_socket < 0)
        return PcanStatus::NoDriver;
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as 0, a single look at the queue. The steady clock keeps the wait
    // right when the system time is changed.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (true) {
        CanStatus status = PcanStatus::Ok;
        // The queue is read before any waiting, so a waiting frame is delivered even with timeout
        // 0 or a pending wake.
        switch (receive(frame, timestamp, status)) {
        case Received::Frame:
            return PcanStatus::Ok;
        case Received::Failed:
            return status;
        case Received::ErrorFrame:
            // A notice that the controller is fine again is no error to report.
            if (status != PcanStatus::Ok)
                return status;
            continue;
        case Received::Nothing:
            break;
        }
        // Rounded up, so 0.4 ms left waits 1 ms; rounding down would end the read before its
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return PcanStatus::QrcvEmpty;
        pollfd waits[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left));
        // After an interrupted poll revents is still zero, so the loop goes round with the time
        // that is left.
        if (ready < 0 && errno != EINTR)
            return PcanStatus::Unknown;
        // A wake stays in the eventfd until a read reaches this point, so one sent just before
        // read starts waiting is not lost. Draining keeps it from ending the next read as well.
        if ((waits[1].revents & POLLIN) != 0) {
            drainWake(m_wake);
            return PcanStatus::QrcvEmpty;
        }
    }
}

CanStatus SocketCanChannel::write(const CanPortFrame& frame)
{
    if (m_socket < 0)
        return PcanStatus::NoDriver;
    canfd_frame kernel{};
    if ((frame.isFd() && !m_fdFrames) || !toKernelFrame(frame, kernel))
        return PcanStatus::IllParamVal;
    // The kernel tells the frame kinds apart by the size written, so it must match the layout
    // exactly.
    const std::size_t size = frame.isFd() ? CANFD_MTU : CAN_MTU;
    ssize_t sent;
    do
        sent = ::send(m_socket, &kernel, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(size))
        return PcanStatus::Ok;
    if (sent >= 0)
        return PcanStatus::Unknown;
    // ENOBUFS is how a full transmit queue of the interface shows, while EAGAIN means the socket's
    // own buffer is full; the caller can try again after either.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
        return PcanStatus::QxmtFull;
    if (interfaceGone(errno))
        return PcanStatus::IllHw;
    if (errno == EINVAL || errno == EMSGSIZE)
        return PcanStatus::IllParamVal;
    return PcanStatus::Unknown;
}

CanStatus SocketCanChannel::flush()
{
    if (m_socket < 0)
        return PcanStatus::NoDriver;
    canfd_frame scratch;
    // MSG_DONTWAIT makes the call fail once the queue is empty, which ends the loop.
    while (::recv(m_socket, &scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
    return PcanStatus::Ok;
}

CanStatus SocketCanChannel::status() const
{
    return m_socket < 0 ? PcanStatus::NoDriver : m_busState.load();
}

void SocketCanChannel::wakeReader()
{
    if (m_wake < 0)
        return;
    // The eventfd adds the values up, so several wakes before a read end only one wait.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

} // namespace kelm
