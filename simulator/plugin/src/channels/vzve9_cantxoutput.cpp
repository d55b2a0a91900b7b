#include "channels/vzve9_cantxoutput.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_numbers.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_setupidentity.h"

#include "storage_ids.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t EncodingRecord = VID_DATA_SPEC;
constexpr std::uint16_t PositionRecord = VID_POS;
constexpr std::uint16_t StandardIdRecord = VID_CAN_OUTPUT;
constexpr std::uint16_t ExtendedIdRecord = VID_EXT_CAN_OUTPUT;
constexpr std::uint16_t PortRecord = VID_CAN_PORT;
constexpr std::uint16_t RateRecord = VID_ABS_RATE;
constexpr std::uint16_t LengthRecord = VID_CAN_DLC;
constexpr std::uint16_t WaitRecord = VID_BOOL;

// Period codes 1 to 9, in milliseconds.
constexpr std::uint32_t PeriodsMs[] = {2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr double MsPerHour = 3600000.0;
constexpr double MsPerMinute = 60000.0;
constexpr double MsPerSecond = 1000.0;
// The firmware version text of encoding 18 ("%s " of the version).
constexpr char VersionText[] = "10x43 ";
constexpr std::uint16_t ZeroWordEncoding = 17;
constexpr std::uint16_t VersionEncoding = 18;

// Writes the low `bytes` bytes of word at position; big-endian puts the most significant first.
void put(std::array<std::uint8_t, 8>& data, std::uint16_t position, std::uint64_t word, int bytes,
         bool bigEndian) noexcept
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        data[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> shift);
    }
}

std::uint64_t truncated(double value) noexcept
{
    return static_cast<std::uint64_t>(truncateSaturating<std::int64_t>(value));
}

}   // namespace

CanTxOutput::~CanTxOutput()
{
    if (CanChannelBus* bus = channelCanBus())
        bus->removeTransmit(identifier(), m_bus);
}

bool CanTxOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord: {
        const auto count = static_cast<std::int16_t>(loadU16(payload));
        try {
            m_fields.assign(count > 0 ? static_cast<std::size_t>(count) : 0, Field{});
        } catch (const std::bad_alloc&) {
            m_fields.clear();
        }
        m_encodingsRead = 0;
        m_positionsRead = 0;
        return true;
    }
    case EncodingRecord:
        if (m_encodingsRead < m_fields.size())
            m_fields[m_encodingsRead++].encoding = loadU16(payload);
        return true;
    case PositionRecord:
        if (m_positionsRead < m_fields.size())
            m_fields[m_positionsRead++].position = loadU16(payload);
        return true;
    case StandardIdRecord:
        m_standardId = loadU16(payload);
        m_standard = 1;
        return true;
    case ExtendedIdRecord:
        m_extendedId = loadU32(payload);
        m_standard = 0;
        return true;
    case PortRecord:
        // Taken as stored, unlike the receive channels: 2 or more never transmits.
        m_bus = loadByte(payload);
        return true;
    case RateRecord: {
        const std::uint8_t code = loadByte(payload);
        if (code == 0)
            return false;
        if (code <= std::size(PeriodsMs))
            m_period = PeriodsMs[code - 1];
        return true;
    }
    case LengthRecord: {
        const std::uint8_t length = loadByte(payload);
        m_length = length > 8 ? 8 : length;
        return true;
    }
    case WaitRecord:
        m_waitForAll = loadByte(payload);
        return true;
    default:
        return false;
    }
}

bool CanTxOutput::init() noexcept
{
    for (Field& field : m_fields) {
        if (field.encoding == ZeroWordEncoding || field.encoding == VersionEncoding)
            field.hasValue = 1;
        else if (!field.hasValue)
            field.value = 0.0;
    }
    m_started = 1;
    m_released = 0;
    return true;
}

void CanTxOutput::take(double value, std::uint16_t rid) noexcept
{
    if (!m_started)
        return;
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0 || static_cast<std::size_t>(at) >= m_fields.size())
        return;
    Field& field = m_fields[static_cast<std::size_t>(at)];
    field.hasValue = 1;
    field.value = value;
    m_computed = 0;
}

void CanTxOutput::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    take(value, rid);
}

void CanTxOutput::setTime(const ClockTime* clock, std::uint32_t, std::uint16_t rid) noexcept
{
    if (!m_started || !clock)
        return;
    m_lastTime = *clock;
    take(static_cast<double>(clockTimeToMs(*clock)), rid);
}

void CanTxOutput::encode(const Field& field) noexcept
{
    const double v = field.value;
    const std::uint16_t p = field.position;
    // Each encoding's last allowed position keeps its bytes inside the frame.
    auto fits = [p](std::uint16_t last) { return p <= last; };
    switch (field.encoding) {
    case 0:
        if (fits(0)) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            put(m_data, p, bits, 8, false);
        }
        return;
    case 1:
        if (fits(4)) {
            const float real = static_cast<float>(v);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &real, sizeof bits);
            put(m_data, p, bits, 4, false);
        }
        return;
    case 2:
    case 3:
        if (fits(4))
            put(m_data, p, truncated(v) & 0xFFFFFFFFu, 4, field.encoding == 2);
        return;
    case 4:
    case 5:
        if (fits(4))
            put(m_data, p, static_cast<std::uint32_t>(truncateSaturating<std::int32_t>(v)), 4, field.encoding == 4);
        return;
    case 6:
    case 8:
    case 7:
    case 9:
        if (fits(6))
            put(m_data, p, truncated(v), 2, field.encoding == 6 || field.encoding == 8);
        return;
    case 10:
    case 11:
        if (fits(7))
            put(m_data, p, truncated(v), 1, false);
        return;
    case 12:
        if (fits(7))
            put(m_data, p, truncated(v / MsPerHour), 1, false);
        return;
    case 13:
        if (fits(7))
            put(m_data, p, truncated(std::fmod(v, MsPerHour) / MsPerMinute), 1, false);
        return;
    case 14:
        if (fits(7))
            put(m_data, p, truncated(std::fmod(v, MsPerMinute) / MsPerSecond), 1, false);
        return;
    case 15:
    case 16:
        if (fits(6))
            put(m_data, p, truncated(std::fmod(v, MsPerHour) / MsPerSecond), 2, field.encoding == 15);
        return;
    case ZeroWordEncoding:
        if (fits(6))
            put(m_data, p, 0, 2, true);
        return;
    case VersionEncoding:
        if (fits(2))
            std::memcpy(m_data.data() + p, VersionText, sizeof VersionText - 1);
        return;
    case 36:
        if (fits(7))
            m_data[p] = m_lastTime.day;
        return;
    case 37:
        if (fits(7))
            m_data[p] = m_lastTime.month;
        return;
    case 38:
        if (fits(7))
            m_data[p] = m_lastTime.year;
        return;
    case 40:
    case 41:
        if (fits(6))
            put(m_data, p, truncated(std::fmod(v, MsPerSecond)), 2, field.encoding == 40);
        return;
    case 42:
        if (fits(7))
            m_data[p] = static_cast<std::uint8_t>(m_lastTime.year + 20);
        return;
    case 43:
        if (fits(0)) {
            put(m_data, 0, setupVersionMajor(), 4, true);
            put(m_data, 4, setupVersionMinor(), 4, true);
        }
        return;
    case 46:
        if (fits(7))
            std::memcpy(m_data.data() + p, setupName(), 8u - p);
        return;
    default:
        return;
    }
}

bool CanTxOutput::evaluate() noexcept
{
    m_data = {};
    if (m_waitForAll && !m_released) {
        for (const Field& field : m_fields) {
            if (!field.hasValue)
                return false;
        }
        m_released = 1;
    }
    for (const Field& field : m_fields) {
        if (field.hasValue)
            encode(field);
    }
    return true;
}

bool CanTxOutput::calculate() noexcept
{
    const std::uint32_t now = channelClockNow();
    if (now < m_lastCheck)
        m_lastSend = 0;
    m_lastCheck = now;
    if (m_lastSend + m_period >= now)
        return false;
    if (!evaluate())
        return false;
    CanChannelBus* bus = channelCanBus();
    if (!bus || !bus->setTransmit(identifier(), m_bus, m_data.data(), m_length, static_cast<std::uint16_t>(m_period)))
        return false;
    m_lastSend = now;
    return true;
}

}   // namespace vzve9
