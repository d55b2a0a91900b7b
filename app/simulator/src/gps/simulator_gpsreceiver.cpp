#include "gps/simulator_gpsreceiver.h"

#include "catalogue/setup_gpsfieldrange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ubx {

std::array<std::uint8_t, 2> checksum(std::span<const std::uint8_t> bytes)
{
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (const std::uint8_t byte : bytes) {
        a = static_cast<std::uint8_t>(a + byte);
        b = static_cast<std::uint8_t>(b + a);
    }
    return {a, b};
}

std::vector<std::uint8_t> frame(std::uint16_t kind, std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() + 2 + FrameOverhead);
    out.push_back(Sync1);
    out.push_back(Sync2);
    out.push_back(static_cast<std::uint8_t>(kind));
    out.push_back(static_cast<std::uint8_t>(kind >> 8));
    out.push_back(static_cast<std::uint8_t>(payload.size()));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
    const std::array<std::uint8_t, 2> sum = checksum(std::span<const std::uint8_t>(out).subspan(2));
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

} // namespace ubx

namespace {

// CFG-PRT as the receiver starts: port 1, txReady 0, mode 0x000008C0, 115200 baud, UBX in and
// out, no flags.
constexpr std::array<std::uint8_t, ubx::PortConfigSize> InitialPortConfig{
    0x01, 0x00, 0x00, 0x00, 0xC0, 0x08, 0x00, 0x00, 0x00, 0xC2, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
};

constexpr std::array<double, GpsValue::Count> DefaultValues{
    1, 0, 0, 0, 0, 0, 6, 3, 19, 1, 1, 0, 0, 0, 2000, 4000, 90, 90, 6, 6,
};

// Hundredths of a mile per hour to millimetres per second, feet to millimetres.
constexpr double MphHundredthsPerMmPerSecond = 0.223694;
constexpr double FeetPerMillimetre = 0.00328084;
constexpr double HeadingScale = 1000.0;
constexpr std::uint16_t YearBase = 2000;
constexpr std::uint8_t FixType3D = 3;
constexpr std::uint8_t SatelliteElevation = 45;
constexpr std::uint32_t SatelliteFlags = 31;
constexpr std::uint8_t NavSatVersion = 1;
// Where a CFG-PRT payload of 18 bytes or more starts replacing the configuration: the
// receive buffer then holds header, payload and checksum, 24 bytes at least.
constexpr std::size_t PortConfigReplaceBufferSize = 24;

// Truncated toward zero and held within T; NaN is 0.
template <class T>
T truncated(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (whole >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(whole);
}

// The low 8 bits of the truncated value.
std::uint8_t lowByte(double value)
{
    return static_cast<std::uint8_t>(truncated<std::int64_t>(value));
}

template <class T>
void put(std::vector<std::uint8_t>& payload, std::size_t offset, T value)
{
    using Unsigned = std::make_unsigned_t<T>;
    const auto bits = static_cast<Unsigned>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        payload[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

} // namespace

SimGpsReceiver::SimGpsReceiver(kelm::ClockSource& clock)
    : m_clock(clock), m_portConfig(InitialPortConfig), m_values(DefaultValues)
{
    const std::uint32_t now = m_clock.timerMilliseconds();
    m_tickClock = now;
    m_lastTick = now;
    m_receiveClock = now;
    m_receiveStart = now;
}

std::uint64_t SimGpsReceiver::tickNow()
{
    m_tickClock = kelm::extendMilliseconds(m_tickClock, m_clock.timerMilliseconds());
    return m_tickClock;
}

std::uint64_t SimGpsReceiver::receiveNow()
{
    m_receiveClock = kelm::extendMilliseconds(m_receiveClock, m_clock.timerMilliseconds());
    return m_receiveClock;
}

void SimGpsReceiver::resetReceive()
{
    m_sync = SyncState::Waiting;
    m_expected = 0;
    m_receive.clear();
}

void SimGpsReceiver::receive(std::span<const std::uint8_t> bytes)
{
    if (m_receive.empty())
        m_receiveStart = receiveNow();
    std::size_t at = 0;
    while (at < bytes.size()) {
        while (m_sync != SyncState::Synchronised && at < bytes.size()) {
            const std::uint8_t byte = bytes[at++];
            if (m_sync == SyncState::Waiting)
                m_sync = byte == ubx::Sync1 ? SyncState::AfterSync1 : SyncState::Waiting;
            else
                m_sync = byte == ubx::Sync2 ? SyncState::Synchronised : SyncState::Waiting;
        }
        if (m_sync != SyncState::Synchronised)
            return;
        if (m_receive.size() < ubx::FrameOverhead) {
            const std::size_t take = std::min(ubx::FrameOverhead - m_receive.size(), bytes.size() - at);
            m_receive.insert(m_receive.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            if (m_receive.size() < ubx::FrameOverhead)
                return;
            m_expected = (m_receive[2] | m_receive[3] << 8) + static_cast<std::uint32_t>(ubx::FrameOverhead);
            // The size must fit the 16-bit field it is kept in; a longer message cannot be
            // taken, and parsing starts over from the next sync characters.
            if (m_expected > std::numeric_limits<std::uint16_t>::max()) {
                resetReceive();
                continue;
            }
        }
        const std::size_t take = std::min<std::size_t>(m_expected - m_receive.size(), bytes.size() - at);
        m_receive.insert(m_receive.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (m_receive.size() < m_expected)
            return;
        completeReceive();
    }
}

void SimGpsReceiver::completeReceive()
{
    // Taken out first: handling appends to the send buffer only, and parsing starts over in
    // every case.
    const std::vector<std::uint8_t> message = std::exchange(m_receive, {});
    resetReceive();
    const std::size_t size = message.size();
    if (size < ubx::ChecksumSize)
        return;
    const std::span<const std::uint8_t> bytes(message);
    const std::array<std::uint8_t, 2> sum = ubx::checksum(bytes.first(size - ubx::ChecksumSize));
    if (sum[0] != bytes[size - 2] || sum[1] != bytes[size - 1])
        return;
    handle(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8), bytes);
}

void SimGpsReceiver::handle(std::uint16_t kind, std::span<const std::uint8_t> message)
{
    switch (kind) {
    case ubx::CfgPrt:
        // The 20 bytes from the payload's start, read from the message as it lies in the
        // buffer (a payload of 18 or 19 bytes lends the checksum bytes).
        if (message.size() >= PortConfigReplaceBufferSize)
            std::copy_n(message.begin() + ubx::HeaderSize, m_portConfig.size(), m_portConfig.begin());
        send(ubx::AckAck, {});
        send(ubx::CfgPrt, m_portConfig);
        return;
    case ubx::CfgMsg:
        m_navigationOutput = true;
        send(ubx::AckAck, {});
        return;
    case ubx::CfgInf:
    case ubx::CfgRate:
    case ubx::CfgCfg:
        send(ubx::AckAck, {});
        return;
    default:
        send(ubx::AckNak, {});
        return;
    }
}

void SimGpsReceiver::send(std::uint16_t kind, std::span<const std::uint8_t> payload)
{
    const std::vector<std::uint8_t> bytes = ubx::frame(kind, payload);
    m_send.insert(m_send.end(), bytes.begin(), bytes.end());
}

void SimGpsReceiver::tick()
{
    const std::uint64_t now = tickNow();
    const std::uint64_t elapsed = now - m_lastTick;
    if (elapsed < TickPeriodMs)
        return;
    // Whole periods only: the remainder stays, so ticks keep to the 50 ms grid.
    m_lastTick += elapsed - elapsed % TickPeriodMs;
    const std::uint64_t receiveTime = receiveNow();
    if (receiveTime - m_receiveStart > ReceiveTimeoutMs) {
        m_receiveStart = receiveTime;
        resetReceive();
    }
    if (!m_navigationOutput)
        return;
    send(ubx::NavPvt, navPvtPayload());
    send(ubx::NavSat, navSatPayload());
}

void SimGpsReceiver::setValue(std::size_t index, double value)
{
    if (index < m_values.size())
        m_values[index] = value;
}

SimGpsReceiver::ValueRange SimGpsReceiver::valueRange(std::size_t index)
{
    if (index >= GpsValue::Count)
        return {};
    // One table for the receiver and the channel model.
    const GpsFieldRange range = gpsFieldRange(static_cast<std::uint16_t>(index));
    return {range.valid, range.minimum, range.maximum};
}

std::vector<std::uint8_t> SimGpsReceiver::takeSendBuffer()
{
    return std::exchange(m_send, {});
}

std::vector<std::uint8_t> SimGpsReceiver::navPvtPayload() const
{
    using namespace GpsValue;
    std::vector<std::uint8_t> p(ubx::NavPvtSize, 0);
    const auto& v = m_values;
    put<std::uint16_t>(p, 4, static_cast<std::uint16_t>(truncated<std::int64_t>(v[Year]) + YearBase));
    p[6] = lowByte(v[Month]);
    p[7] = lowByte(v[Day]);
    p[8] = lowByte(v[Hour]);
    p[9] = lowByte(v[Minute]);
    p[10] = lowByte(v[Second]);
    p[20] = truncated<std::int64_t>(v[Fix]) != 0 ? FixType3D : 0;
    p[23] = lowByte(v[Satellites]);
    put<std::int32_t>(p, 24, truncated<std::int32_t>(v[Longitude]));
    put<std::int32_t>(p, 28, truncated<std::int32_t>(v[Latitude]));
    const std::int32_t height = truncated<std::int32_t>(v[Height] / FeetPerMillimetre);
    put<std::int32_t>(p, 32, height);
    put<std::int32_t>(p, 36, height);
    put<std::uint32_t>(p, 40, truncated<std::uint32_t>(v[HorizontalAccuracy]));
    put<std::uint32_t>(p, 44, truncated<std::uint32_t>(v[VerticalAccuracy]));
    put<std::int32_t>(p, 60, truncated<std::int32_t>(v[GroundSpeed] / MphHundredthsPerMmPerSecond));
    // The allowed heading range reaches 3.6e10 after scaling: held at the field's limits.
    put<std::int32_t>(p, 64, truncated<std::int32_t>(v[Heading] * HeadingScale));
    put<std::uint32_t>(p, 68, 1);
    put<std::uint32_t>(p, 72, 1);
    return p;
}

std::vector<std::uint8_t> SimGpsReceiver::navSatPayload() const
{
    const std::size_t n = std::min<std::size_t>(lowByte(m_values[GpsValue::Satellites]), ubx::MaxSatellites);
    std::vector<std::uint8_t> p(ubx::NavSatHeaderSize + ubx::NavSatBlockSize * n, 0);
    p[4] = NavSatVersion;
    p[5] = static_cast<std::uint8_t>(n);
    const std::uint8_t strength = lowByte(m_values[GpsValue::SignalStrength] / 10.0);
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t block = ubx::NavSatHeaderSize + ubx::NavSatBlockSize * (k - 1);
        p[block + 1] = static_cast<std::uint8_t>(k);
        p[block + 2] = strength;
        p[block + 3] = SatelliteElevation;
        put<std::int16_t>(p, block + 4, static_cast<std::int16_t>(360 * (k + 1) / (n + 2)));
        put<std::uint32_t>(p, block + 8, SatelliteFlags);
    }
    return p;
}
