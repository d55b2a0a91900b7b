// The u-blox GPS receiver the simulated firmware finds on its serial port 0: the bytes the
// firmware writes there are parsed as UBX messages and answered as a receiver answers them;
// once the firmware has enabled periodic output, a navigation solution and a satellite list
// go out every 50 ms, built from twenty GPS values.
//
// UBX frame, as received and as sent, little-endian:
//   0  0xB5   1  0x62   2  class   3  identifier   4  u16 payload length N
//   6  N bytes of payload          6+N  CK_A       7+N  CK_B
// The checksum is the 8-bit Fletcher sum over class, identifier, both length bytes and the
// payload. A message kind is one u16: the class in the low byte, the identifier in the high.
//
// GUI thread only.
#pragma once

#include "system/kelm_clock.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ubx {

constexpr std::uint8_t Sync1 = 0xB5;
constexpr std::uint8_t Sync2 = 0x62;
// Class, identifier, two length bytes.
constexpr std::size_t HeaderSize = 4;
constexpr std::size_t ChecksumSize = 2;
// The prefix of a message that holds its length: header and checksum around the payload.
constexpr std::size_t FrameOverhead = HeaderSize + ChecksumSize;

constexpr std::uint16_t kind(std::uint8_t messageClass, std::uint8_t identifier)
{
    return static_cast<std::uint16_t>(messageClass | identifier << 8);
}

constexpr std::uint16_t AckNak = kind(0x05, 0x00);
constexpr std::uint16_t AckAck = kind(0x05, 0x01);
constexpr std::uint16_t CfgPrt = kind(0x06, 0x00);
constexpr std::uint16_t CfgMsg = kind(0x06, 0x01);
constexpr std::uint16_t CfgInf = kind(0x06, 0x02);
constexpr std::uint16_t CfgRate = kind(0x06, 0x08);
constexpr std::uint16_t CfgCfg = kind(0x06, 0x09);
constexpr std::uint16_t NavPvt = kind(0x01, 0x07);
constexpr std::uint16_t NavSat = kind(0x01, 0x35);

constexpr std::size_t PortConfigSize = 20;
constexpr std::size_t NavPvtSize = 92;
constexpr std::size_t NavSatHeaderSize = 8;
constexpr std::size_t NavSatBlockSize = 12;
constexpr std::size_t MaxSatellites = 31;

// The two checksum bytes (CK_A, CK_B) of bytes.
std::array<std::uint8_t, 2> checksum(std::span<const std::uint8_t> bytes);
// A whole frame of the kind with the payload.
std::vector<std::uint8_t> frame(std::uint16_t kind, std::span<const std::uint8_t> payload);

} // namespace ubx

// The GPS values: the index is the field selector of a channel whose source is the GPS.
namespace GpsValue {
constexpr std::size_t Latitude = 1;
constexpr std::size_t Longitude = 2;
constexpr std::size_t GroundSpeed = 3;   // hundredths of a mile per hour
constexpr std::size_t Height = 4;        // feet
constexpr std::size_t Heading = 5;
constexpr std::size_t Satellites = 6;
constexpr std::size_t Fix = 7;
constexpr std::size_t Year = 8;          // after 2000
constexpr std::size_t Month = 9;
constexpr std::size_t Day = 10;
constexpr std::size_t Hour = 11;
constexpr std::size_t Minute = 12;
constexpr std::size_t Second = 13;
constexpr std::size_t HorizontalAccuracy = 14;
constexpr std::size_t VerticalAccuracy = 15;
constexpr std::size_t SignalStrength = 16;
constexpr std::size_t Count = 20;
} // namespace GpsValue

class SimGpsReceiver
{
public:
    static constexpr std::uint32_t TickPeriodMs = 50;
    // A partial message older than this is dropped.
    static constexpr std::uint32_t ReceiveTimeoutMs = 1000;

    enum class SyncState : std::uint8_t
    {
        Waiting = 0,     // for 0xB5
        AfterSync1 = 1,  // for 0x62
        Synchronised = 2,
    };

    struct ValueRange
    {
        bool valid = false;
        double minimum = 0.0;
        double maximum = 0.0;
    };

    explicit SimGpsReceiver(kelm::ClockSource& clock = kelm::systemClockSource());

    // The data of a SerialData message from port 0.
    void receive(std::span<const std::uint8_t> bytes);
    // Every pass of the peripheral pump.
    void tick();
    // Index 0 to 19; any other is ignored.
    void setValue(std::size_t index, double value);
    double value(std::size_t index) const { return index < m_values.size() ? m_values[index] : 0.0; }
    // The range the channel model offers for a selector; none for 0, 17 to 19 and above 19.
    static ValueRange valueRange(std::size_t index);

    // The completion step of receiving, with whatever the receive buffer holds: the message is
    // handled when its checksum is right; parsing starts over in every case.
    void completeReceive();

    // Frames waiting to be sent, which the pump takes.
    const std::vector<std::uint8_t>& sendBuffer() const { return m_send; }
    std::vector<std::uint8_t> takeSendBuffer();

    SyncState syncState() const { return m_sync; }
    std::size_t receivedBytes() const { return m_receive.size(); }
    bool navigationOutputEnabled() const { return m_navigationOutput; }
    const std::array<std::uint8_t, ubx::PortConfigSize>& portConfiguration() const { return m_portConfig; }

    // The payloads of the two navigation messages from the values now.
    std::vector<std::uint8_t> navPvtPayload() const;
    std::vector<std::uint8_t> navSatPayload() const;

private:
    std::uint64_t tickNow();
    std::uint64_t receiveNow();
    void resetReceive();
    // message: the whole message from its class byte to its checksum.
    void handle(std::uint16_t kind, std::span<const std::uint8_t> message);
    void send(std::uint16_t kind, std::span<const std::uint8_t> payload);

    kelm::ClockSource& m_clock;
    SyncState m_sync = SyncState::Waiting;
    // The current message from its class byte on, without the sync characters.
    std::vector<std::uint8_t> m_receive;
    std::vector<std::uint8_t> m_send;
    // The payload length plus the header and checksum once the header is in, else 0. Held in
    // 32 bits so that a size past the 16-bit field is seen (such a message is dropped).
    std::uint32_t m_expected = 0;
    std::array<std::uint8_t, ubx::PortConfigSize> m_portConfig{};
    std::uint64_t m_tickClock = 0;
    std::uint64_t m_lastTick = 0;
    std::uint64_t m_receiveClock = 0;
    std::uint64_t m_receiveStart = 0;
    std::array<double, GpsValue::Count> m_values{};
    bool m_navigationOutput = false;
};
