// The one interface through which the designer talks to a CAN bus, whatever adapter is behind
// it: the frame record that read and write pass, the bit timing asked for on open, the status
// values every adapter returns (PEAK PCAN-Basic's, whichever adapter it is), the header a frame
// carries into the traffic monitor, and the nearest-rate lookup of the adapters whose drivers
// take a rate code from a table.
//
// Port operations never throw for device or network failures: they return a status. read is
// called from one reader thread and may block up to its time-out; write, status and
// wakeReader may come from other threads at the same time.
#pragma once

#include "ports/display_monitoredport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelm {

// A status word: 0 for success, else one or more of these bits.
using CanStatus = std::uint32_t;

// The values the adapters produce, named as PCAN-Basic names them.
struct PcanStatus
{
    static constexpr CanStatus Ok = 0x00000;
    static constexpr CanStatus XmtFull = 0x00001;       // the adapter's transmit buffer is full
    static constexpr CanStatus Overrun = 0x00002;       // a receive overrun was seen
    static constexpr CanStatus BusLight = 0x00004;      // an error counter passed the warning level
    static constexpr CanStatus BusHeavy = 0x00008;      // an error counter passed the error-passive level
    static constexpr CanStatus BusOff = 0x00010;
    static constexpr CanStatus QrcvEmpty = 0x00020;     // read found no frame; status of an idle port
    static constexpr CanStatus QxmtFull = 0x00080;      // the transmit queue is full
    static constexpr CanStatus NoDriver = 0x00200;      // no adapter or driver, or the port is not open
    static constexpr CanStatus HwInUse = 0x00400;       // the device cannot be opened
    static constexpr CanStatus NetInUse = 0x00800;      // a local UDP port cannot be bound
    static constexpr CanStatus IllHw = 0x01400;         // invalid hardware handle, or the device link is gone
    static constexpr CanStatus IllNet = 0x01800;        // a remote host name does not resolve
    static constexpr CanStatus Resource = 0x02000;      // a socket or memory cannot be created
    static constexpr CanStatus IllParamVal = 0x08000;   // invalid channel, frame length or parameter
    static constexpr CanStatus Unknown = 0x10000;
    static constexpr CanStatus IllData = 0x20000;       // an error frame or a protocol error was received
    static constexpr CanStatus IllMode = 0x80000;       // resetBus on a port that is not open
    static constexpr CanStatus Caution = 0x2000000;     // initialised at another bit rate (success)
    static constexpr CanStatus Initialize = 0x4000000;  // the channel cannot be opened or is not initialised
};

// CanPortFrame::kind; these equal the PCAN-Basic message types.
struct CanFrameKind
{
    static constexpr std::uint32_t Standard = 0;
    static constexpr std::uint32_t Remote = 1;
    static constexpr std::uint32_t Extended = 2;
};

// CanPortFrame::flags.
struct CanFrameFlags
{
    static constexpr std::uint8_t Fd = 0x01;
    static constexpr std::uint8_t BitRateSwitch = 0x02;
};

inline constexpr std::uint32_t CanStandardIdMask = 0x7FF;
inline constexpr std::uint32_t CanExtendedIdMask = 0x1FFFFFFF;
inline constexpr std::uint8_t CanClassicMaxLength = 8;
inline constexpr std::uint8_t CanFdMaxLength = 64;

// One frame as read and write pass it. The reception time is not part of it: read returns it
// separately.
struct CanPortFrame
{
    std::uint32_t id = 0;     // 11 or 29 bits, no flag bits
    std::uint32_t kind = CanFrameKind::Standard;
    std::uint8_t flags = 0;
    std::uint8_t length = 0;  // 0 to 8, up to 64 for CAN FD; only that many data bytes count
    std::array<std::uint8_t, 64> data{};

    bool isFd() const noexcept { return (flags & CanFrameFlags::Fd) != 0; }
    std::span<const std::uint8_t> bytes() const noexcept { return {data.data(), length <= 64 ? length : 64u}; }
};

// The sample point the designer's callers ask for, in percent.
inline constexpr double DefaultCanSamplePoint = 87.5;

struct CanBitTiming
{
    std::uint64_t nominalBitRate = 0;   // arbitration phase, bit/s
    std::uint64_t dataBitRate = 0;      // CAN FD data phase; the nominal rate for classic CAN
    double nominalSamplePoint = DefaultCanSamplePoint;
    double dataSamplePoint = DefaultCanSamplePoint;

    // The timing the designer asks for: one rate for both phases, 87.5 % for both points.
    static CanBitTiming classic(std::uint64_t bitRate)
    {
        return {bitRate, bitRate, DefaultCanSamplePoint, DefaultCanSamplePoint};
    }
};

// The identifier word of the traffic monitor and of the UDP datagrams: bit 31 marks an
// extended identifier, bit 30 a remote frame, bits 0 to 28 hold the identifier. A standard
// frame's identifier is cut to 11 bits; a remote frame whose identifier does not fit 11 bits
// is an extended remote frame (both marks), so a remote frame read from a bus goes out again
// as it came.
inline constexpr std::uint32_t CanWordExtendedBit = 0x80000000;
inline constexpr std::uint32_t CanWordRemoteBit = 0x40000000;
std::uint32_t canIdentifierWord(const CanPortFrame& frame);
// The identifier and kind of a word: kind 1 when bit 30 is set, else 2 when bit 31 is, else
// 0; the identifier is 29 bits with bit 31, else 11.
void setFrameIdentifier(CanPortFrame& frame, std::uint32_t word);

// The 17-byte header of a frame's monitor entry: the identifier word little-endian in bytes 0
// to 3, zeros, and 1 in byte 16.
PortFrameInfo canMonitorFrameInfo(const CanPortFrame& frame);

// The CAN FD data length code of a byte count (0 to 8 as they are, 12 -> 9 ... 64 -> 15);
// none for any other count.
std::optional<std::uint8_t> canFdDlc(unsigned length);
// The byte count of a data length code; codes above 15 count as 15.
std::uint8_t canFdLengthOfDlc(unsigned dlc);

// One row of an adapter family's rate table: the driver's code for a nominal bit rate.
struct CanRateRow
{
    std::int32_t code = 0;
    std::uint32_t bitRate = 0;
};

// The row of a table (sorted by strictly decreasing rate, not empty) that a requested rate
// runs at: the row of equal rate; else, at the first row below the request, that row or the
// row before it, whichever is nearer, the lower one on a tie; the first row for a request
// above the table and the last for one below it.
const CanRateRow& nearestRate(std::span<const CanRateRow> table, std::uint64_t requested);

class CanPort : public MonitoredPort
{
public:
    ~CanPort() override;

    virtual bool isOpen() const = 0;
    // The timing the adapter really runs when opened with the requested one, without
    // touching hardware.
    virtual CanBitTiming bitTiming(const CanBitTiming& requested) const = 0;
    // Closes an open port first (the UDP port replaces its socket once the new one is bound).
    // On failure the port stays closed unless the adapter says otherwise.
    virtual CanStatus open(CanBitTiming timing) = 0;
    // Nothing on a closed port.
    virtual void close() = 0;
    // Discards the frames waiting in the receive queue, and the transmit queue where there is
    // one.
    virtual CanStatus flush() = 0;
    virtual CanStatus status() = 0;
    // Waits at most timeoutMs (0: only looks) for one frame: 0 with it stored in frame and its
    // reception time (nanoseconds, the adapter's time base) in timestamp when that is given;
    // QrcvEmpty when none came; another status on a receive error. frame may be null: the
    // adapter says where the frame goes then.
    virtual CanStatus read(CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs) = 0;
    virtual CanStatus write(const CanPortFrame& frame) = 0;
    // Recovers the controller; the base does nothing and answers 0.
    virtual CanStatus resetBus();
    // From any thread: a read blocked in another thread returns QrcvEmpty promptly.
    virtual void wakeReader() = 0;
    // The base answers isOpen.
    virtual bool isBusOk();

    // Written into every traffic entry of the port.
    std::uint16_t portNumber() const noexcept { return m_portNumber; }

protected:
    explicit CanPort(ClockSource& clock = systemClockSource());

    // A traffic entry with the port number and an all-zero frame header: the data bytes alone
    // (an error entry when status is not 0; an error with nothing to show passes no data).
    void recordTraffic(PortDirection direction, const void* data, std::uint32_t length, CanStatus status);
    // A frame entry with the frame's monitor header (an error entry when status is not 0).
    void recordCanFrame(const CanPortFrame& frame, PortDirection direction, CanStatus status);

    std::uint16_t m_portNumber = 0;
};

// A CAN status as the monitor's status word carries it.
inline PortStatus monitorStatus(CanStatus status)
{
    return PortStatus::fromWord(status);
}

} // namespace kelm
