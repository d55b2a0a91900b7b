#include "channels/vzve9_canoutput.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_picture.h"
#include "channels/vzve9_gauge.h"

#include "storage_ids.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t StandardIdRecord = VID_CANCODE;
constexpr std::uint16_t ExtendedIdRecord = VID_EXT_CAN_CODE;
constexpr std::uint16_t PortRecord = VID_CAN_PORT;
constexpr std::uint16_t MaskRecord = VID_CANMASK;
constexpr std::uint16_t DataTypeRecord = VID_CAN_DATA_TYPE;
constexpr std::uint16_t LittleEndianRecord = VID_BOOL;
constexpr std::uint16_t StartBitRecord = VID_CAN_DBC_START_BIT;
constexpr std::uint16_t LengthRecord = VID_CAN_DBC_LENGTH;
constexpr std::uint16_t SignalTypeRecord = VID_CAN_DBC_DATA_TYPE;
constexpr std::uint16_t MuxStartBitRecord = VID_CAN_MULTIPLEX_START_BIT;
constexpr std::uint16_t MuxLengthRecord = VID_CAN_MULTIPLEX_LENGTH;
constexpr std::uint16_t MuxIndexRecord = VID_CAN_DBC_MULTIPLEX_INDEX;
constexpr std::uint16_t LogIndexRecord = VID_LOG_INDEX;
constexpr std::uint16_t ByteMaskRecord = VID_BYTE_MASK;
constexpr std::uint16_t InitialValueRecord = VID_INITIAL_VALUE_DOUBLE;
constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t ComCodeRecord = VID_COMCODE;

constexpr std::uint16_t LoggedValueTagBase = 768;

enum SignalType : std::uint8_t
{
    SignedInteger = 0,
    UnsignedInteger = 1,
    Float32 = 2,
    Float64 = 3,
};

// Bytes first..first+count-1 as an unsigned number, least significant first when little-endian.
std::uint64_t inByteOrder(const std::uint8_t* data, int first, int count, bool littleEndian) noexcept
{
    std::uint64_t word = 0;
    for (int i = 0; i < count; ++i) {
        const int k = littleEndian ? first + count - 1 - i : first + i;
        word = word << 8 | data[k];
    }
    return word;
}

int lowestBit(std::uint32_t mask) noexcept
{
    int bit = 0;
    while (bit < 32 && !(mask & (1u << bit)))
        ++bit;
    return bit;
}

bool isByteMask(std::uint32_t mask) noexcept
{
    return mask != 0 && mask < 256 && (mask & (mask - 1)) == 0;
}

// The stored forms keep the register's bytes in another order: a standard value holds the
// 16-bit word (identifier << 5) high byte first, an extended one the 32-bit word
// (identifier << 3) with the bytes of each half swapped. Both orders are their own inverse.
constexpr std::uint16_t standardRegister(std::uint16_t stored) noexcept
{
    return static_cast<std::uint16_t>(stored >> 8 | (stored & 0xFF) << 8);
}

constexpr std::uint32_t extendedRegister(std::uint32_t stored) noexcept
{
    return (stored >> 8 & 0x00FF00FF) | (stored & 0x00FF00FF) << 8;
}

// The stored form of the next identifier. Stepping the stored value itself (+8192, +2048)
// gives the next identifier only until the identifier's low bits carry into another byte.
CanIdentifier nextIdentifier(CanIdentifier id) noexcept
{
    if (id.standard) {
        constexpr std::uint16_t step = 1 << 5;
        id.value = standardRegister(
            static_cast<std::uint16_t>(standardRegister(static_cast<std::uint16_t>(id.value)) + step));
    } else {
        constexpr std::uint32_t step = 1 << 3;
        id.value = extendedRegister(extendedRegister(id.value) + step);
    }
    return id;
}

}   // namespace

// ---- CanOutput ----

bool CanOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case StandardIdRecord:
        m_standardId = loadU16(payload);
        m_standard = 1;
        return true;
    case ExtendedIdRecord:
        m_extendedId = loadU32(payload);
        m_standard = 0;
        return true;
    case PortRecord:
        // The setup numbers the buses 1 and 2; a 0 becomes 255, which no bus takes.
        m_bus = static_cast<std::uint8_t>(loadByte(payload) - 1);
        return true;
    case MaskRecord: {
        const std::uint8_t mask = loadByte(payload);
        if (mask == 0)
            return false;
        switch (mask) {
        case 1: case 2: case 3: case 4: case 8: case 12: case 16: case 32: case 48: case 64: case 128: case 192:
            m_layout = static_cast<std::uint16_t>(m_layout + mask);
            break;
        default:
            break;
        }
        return true;
    }
    case DataTypeRecord:
        m_layout = static_cast<std::uint16_t>(m_layout + (loadU32(payload) & 0xFF00));
        return true;
    case LittleEndianRecord:
        m_littleEndian = loadByte(payload);
        return true;
    case StartBitRecord:
        m_startBit = loadByte(payload);
        m_signalMode = 1;
        return true;
    case LengthRecord:
        m_length = loadByte(payload);
        m_signalMode = 1;
        return true;
    case SignalTypeRecord:
        m_signalType = loadByte(payload);
        m_signalMode = 1;
        return true;
    case MuxStartBitRecord:
        m_muxStartBit = loadByte(payload);
        return true;
    case MuxLengthRecord:
        m_muxLength = loadByte(payload);
        return true;
    case MuxIndexRecord:
        m_muxIndex = loadU32(payload);
        m_multiplexed = 1;
        return true;
    case LogIndexRecord:
        m_logIndex = loadByte(payload);
        return true;
    case ByteMaskRecord:
        m_rawMask = loadU32(payload);
        m_rawLogging = 1;
        return true;
    case InitialValueRecord:
        m_initial = loadReal(payload);
        m_hasInitial = 1;
        return true;
    default:
        return false;
    }
}

bool CanOutput::init() noexcept
{
    if (m_registered)
        return true;
    clearSourceValues();
    m_computed = 0;
    m_received = 0;
    m_rawCount = 0;
    m_data = {};
    if (m_signalMode)
        prepareExtraction();
    m_logTag = 0;
    if (m_logIndex != NotLogged) {
        if (m_rawLogging) {
            for (std::uint8_t k = 0; k < 8; ++k) {
                if (m_rawMask & (1u << k))
                    m_rawBytes[m_rawCount++] = k;
            }
            m_logTag = static_cast<std::uint16_t>((m_bus * 16 + m_rawCount + 15) * 256 + m_logIndex);
        } else {
            m_logTag = static_cast<std::uint16_t>(LoggedValueTagBase + m_logIndex);
        }
    }
    CanChannelBus* bus = channelCanBus();
    if (!bus || !bus->addReceiver(this, identifier(), m_bus, m_logTag))
        return false;
    m_registered = 1;
    return true;
}

void CanOutput::prepareExtraction() noexcept
{
    m_ready = 0;
    m_stepCount = 0;
    const int s = m_startBit;
    const int length = m_length;
    const int f = s / 8;
    const int c = s % 8;
    int l = 0;
    if (m_littleEndian) {
        l = (s + length - 1) / 8;
        if (f > 7 || l > 7 || l < f)
            return;
    } else {
        l = f - (c + length - 1) / 8;
        if (s >= 64 || l > 7 || l < 0 || f < l)
            return;
    }
    if (m_multiplexed && m_muxStartBit / 8 > 7)
        return;
    const int count = (l > f ? l - f : f - l) + 1;
    int remaining = length;
    for (int d = 0; d < count; ++d) {
        ByteStep& step = m_steps[static_cast<std::size_t>(d)];
        step.index = static_cast<std::uint8_t>(m_littleEndian ? f + d : f - d);
        if (d == 0) {
            step.shift = static_cast<std::uint8_t>(c);
            int mask = (0xFF << c) & 0xFF;
            if (c + length < 8)
                mask &= 0xFF >> (8 - c - length);
            step.mask = static_cast<std::uint8_t>(mask);
            step.weight = 1;
            remaining -= 8 - c;
        } else {
            step.shift = 0;
            step.mask = static_cast<std::uint8_t>(remaining < 8 ? 0xFF >> (8 - remaining) : 0xFF);
            step.weight = std::uint64_t{1} << (8 * d - c);
            remaining -= 8;
        }
    }
    m_stepCount = static_cast<std::uint8_t>(count);
    m_signMask = 0;
    m_signByte = m_steps[count - 1].index;
    if (m_signalType == SignedInteger) {
        ByteStep& last = m_steps[count - 1];
        for (int bit = 7; bit >= 0; --bit) {
            if (last.mask & (1 << bit)) {
                m_signMask = static_cast<std::uint8_t>(1 << bit);
                break;
            }
        }
        last.mask = static_cast<std::uint8_t>(last.mask & ~m_signMask);
    }
    if (m_multiplexed) {
        m_muxByte = static_cast<std::uint8_t>(m_muxStartBit / 8);
        m_muxShift = static_cast<std::uint8_t>(m_muxStartBit % 8);
        int mask = (0xFF << m_muxShift) & 0xFF;
        if (m_muxShift + m_muxLength < 8)
            mask &= 0xFF >> (8 - m_muxLength - m_muxShift);
        m_muxMask = static_cast<std::uint8_t>(mask);
    }
    m_ready = 1;
}

bool CanOutput::multiplexorMatches(const std::uint8_t* data) const noexcept
{
    if (!m_multiplexed)
        return true;
    // An unprepared multiplexor may lie outside the frame; such a channel never extracts anyway.
    if (!m_ready)
        return true;
    return static_cast<std::uint32_t>((data[m_muxByte] & m_muxMask) >> m_muxShift) == m_muxIndex;
}

void CanOutput::setData(const void* data, std::uint32_t time, std::uint16_t) noexcept
{
    // A picture channel wired here by the setup passes no frame.
    if (!data || asPicture(data))
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (m_signalMode && !multiplexorMatches(bytes))
        return;
    std::memcpy(m_data.data(), bytes, m_data.size());
    m_received = 1;
    m_computed = 0;
    m_time = time;
    if (m_logIndex == NotLogged || !m_rawLogging)
        return;
    if (std::uint8_t* row = channelCanByteRow(m_logIndex)) {
        for (std::uint8_t i = 0; i < m_rawCount; ++i)
            row[i] = m_data[m_rawBytes[i]];
    }
}

bool CanOutput::extract() noexcept
{
    if (!m_ready || !multiplexorMatches(m_data.data()))
        return false;
    std::uint64_t sum = 0;
    switch (m_signalType) {
    case SignedInteger:
        if (m_data[m_signByte] & m_signMask) {
            for (std::uint8_t i = 0; i < m_stepCount; ++i) {
                const ByteStep& step = m_steps[i];
                const int bits = static_cast<std::uint8_t>(~m_data[step.index] & step.mask) >> step.shift;
                sum += static_cast<std::uint64_t>(bits) * step.weight;
            }
            m_value = -(static_cast<double>(sum) + 1.0);
            return true;
        }
        [[fallthrough]];
    case UnsignedInteger:
        for (std::uint8_t i = 0; i < m_stepCount; ++i) {
            const ByteStep& step = m_steps[i];
            sum += static_cast<std::uint64_t>((m_data[step.index] & step.mask) >> step.shift) * step.weight;
        }
        m_value = static_cast<double>(sum);
        return true;
    case Float32: {
        std::uint32_t word = 0;
        for (std::uint8_t i = 0; i < m_stepCount; ++i) {
            const ByteStep& step = m_steps[i];
            word += static_cast<std::uint32_t>(((m_data[step.index] & step.mask) >> step.shift) * step.weight);
        }
        float real = 0.0f;
        std::memcpy(&real, &word, sizeof real);
        m_value = real;
        return true;
    }
    case Float64: {
        std::uint8_t bytes[8];
        for (int k = 0; k < 8; ++k)
            bytes[k] = m_littleEndian ? m_data[k] : m_data[7 - k];
        std::memcpy(&m_value, bytes, sizeof m_value);
        return true;
    }
    default:
        return false;
    }
}

void CanOutput::decodeLayout() noexcept
{
    const bool le = m_littleEndian != 0;
    const std::uint16_t code = m_layout;
    const std::uint8_t mask = static_cast<std::uint8_t>(code & 0xFF);
    const int kind = code >> 8;
    if (code == 0) {
        m_value = 0.0;
        return;
    }
    auto fourBytesAt = [&](int& first) {
        if (!isByteMask(mask) || mask > 16)
            return false;
        first = lowestBit(mask);
        return true;
    };
    int first = 0;
    switch (kind) {
    case 0:
        if (isByteMask(mask)) {
            m_value = m_data[static_cast<std::size_t>(lowestBit(mask))];
        } else if (mask == 3 || mask == 12 || mask == 48 || mask == 192) {
            m_value = static_cast<double>(inByteOrder(m_data.data(), lowestBit(mask), 2, le));
        }
        return;
    case 1:
        if (fourBytesAt(first)) {
            const auto word = static_cast<std::uint32_t>(inByteOrder(m_data.data(), first, 4, le));
            float real = 0.0f;
            std::memcpy(&real, &word, sizeof real);
            m_value = real;
        }
        return;
    case 2:
        if (mask == 1) {
            const std::uint64_t word = inByteOrder(m_data.data(), 0, 8, le);
            std::memcpy(&m_value, &word, sizeof m_value);
        }
        return;
    case 3:
        if (fourBytesAt(first))
            m_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(inByteOrder(m_data.data(), first, 4, le)));
        return;
    case 4:
        if (mask == 1)
            m_value = static_cast<double>(inByteOrder(m_data.data(), 0, 8, le));
        return;
    default:
        return;
    }
}

bool CanOutput::evaluate() noexcept
{
    if (!m_received) {
        if (!m_hasInitial)
            return false;
        m_value = m_initial;
        return true;
    }
    if (m_computed)
        return true;
    if (m_signalMode) {
        const bool ok = extract();
        if (ok)
            m_computed = 1;
        return ok;
    }
    decodeLayout();
    m_computed = 1;
    return true;
}

bool CanOutput::calculate() noexcept
{
    if (!evaluate())
        return true;
    publishValue(m_value, m_time);
    if (m_logIndex != NotLogged && !m_rawLogging) {
        if (Gauge* logger = channelDataManager())
            logger->setValue(m_value, m_time, m_logTag);
    }
    return true;
}

void CanOutput::detach() noexcept
{
    if (m_registered) {
        if (CanChannelBus* bus = channelCanBus())
            bus->removeReceiver(this, identifier(), m_bus);
        m_registered = 0;
    }
    Output::detach();
}

// ---- ECUStrOutput ----

bool ECUStrOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case StandardIdRecord:
        m_standardId = loadU16(payload);
        m_standard = 1;
        return true;
    case ExtendedIdRecord:
        m_extendedId = loadU32(payload);
        m_standard = 0;
        return true;
    case PortRecord:
        m_bus = static_cast<std::uint8_t>(loadByte(payload) - 1);
        return true;
    case CountRecord:
        m_length = loadU16(payload);
        return true;
    case ComCodeRecord:
        return true;
    case LittleEndianRecord:
        m_littleEndian = loadByte(payload) != 0;
        return true;
    case StartBitRecord:
        m_startBit = loadByte(payload);
        m_hasStartBit = 1;
        return true;
    case MaskRecord: {
        const std::uint8_t mask = loadByte(payload);
        if (mask == 0)
            return false;
        switch (mask) {
        case 12:
            m_firstByteMask = 4;
            break;
        case 48:
            m_firstByteMask = 16;
            break;
        case 192:
            m_firstByteMask = 64;
            break;
        default:
            m_firstByteMask = isByteMask(mask) ? mask : 1;
            break;
        }
        m_startByte = static_cast<std::uint16_t>(lowestBit(m_firstByteMask));
        return true;
    }
    default:
        return false;
    }
}

std::uint16_t ECUStrOutput::frameCount() const noexcept
{
    return static_cast<std::uint16_t>((m_length + m_startByte - 1) / 8 + 1);
}

bool ECUStrOutput::registerCurrent() noexcept
{
    CanChannelBus* bus = channelCanBus();
    return bus && bus->addReceiver(this, m_current, m_bus, 0);
}

bool ECUStrOutput::init() noexcept
{
    if (m_started)
        return true;
    if (m_hasStartBit) {
        m_startByte = static_cast<std::uint16_t>(m_startBit / 8);
        if (!m_littleEndian && m_length > 0 && m_startByte >= m_length - 1)
            m_startByte = static_cast<std::uint16_t>(m_startByte - (m_length - 1));
    }
    const std::size_t bytes = std::size_t{m_length} + 2;
    m_text.reset(new (std::nothrow) char[bytes]);
    if (!m_text)
        return false;
    std::memset(m_text.get(), 0, bytes);
    m_collecting = 1;
    m_writeIndex = 0;
    m_pollCounter = 0;
    if (m_length > 0) {
        m_waiting = 1;
        m_frameNumber = 0;
        m_current = first();
        if (!registerCurrent())
            return false;
    } else {
        m_waiting = 0;
    }
    m_started = 1;
    return true;
}

void ECUStrOutput::setData(const void* data, std::uint32_t time, std::uint16_t) noexcept
{
    if (!m_waiting || !data || !m_text || m_length == 0 || asPicture(data))
        return;
    m_waiting = 0;
    const auto* frame = static_cast<const std::uint8_t*>(data);
    const int j = m_frameNumber;
    const int b = m_startByte;
    int end = b + m_length;
    int textPosition = 0;
    int framePosition = b;
    if (j > 0) {
        end -= 8 * j;
        textPosition = 8 * j - b;
        framePosition = 0;
    }
    end = std::min(end, 8);
    // Only bytes that fall inside both the frame and the text are taken, whatever the start byte.
    bool differs = false;
    int reached = textPosition;
    for (int k = framePosition; k < end; ++k, ++reached) {
        if (reached < 0 || reached >= m_length)
            continue;
        char& slot = m_text[static_cast<std::size_t>(reached)];
        if (m_collecting)
            slot = static_cast<char>(frame[k]);
        else if (slot != static_cast<char>(frame[k]))
            differs = true;
    }
    if (m_collecting) {
        if (reached > 0 && reached % m_length == 0) {
            m_collecting = 0;
            m_complete = 1;
            m_time = time;
        }
    } else if (differs) {
        m_collecting = 1;
        m_restart = 1;
    }
}

void ECUStrOutput::takeByte(std::uint8_t byte, std::uint32_t time) noexcept
{
    if (!m_text || m_length == 0)
        return;
    m_waiting = 0;
    if (m_collecting) {
        m_text[m_writeIndex] = static_cast<char>(byte);
        m_writeIndex = static_cast<std::uint16_t>((m_writeIndex + 1) % m_length);
        if (m_writeIndex == 0) {
            m_collecting = 0;
            m_complete = 1;
            m_time = time;
        }
    } else if (static_cast<std::uint8_t>(m_text[m_writeIndex]) == byte) {
        m_writeIndex = static_cast<std::uint16_t>((m_writeIndex + 1) % m_length);
    } else {
        m_collecting = 1;
        m_writeIndex = 0;
        m_waiting = 1;
    }
}

void ECUStrOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != 1)
        return;
    const auto whole = static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
    takeByte(static_cast<std::uint8_t>(whole & 0xFF), time);
}

void ECUStrOutput::setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid == 1)
        takeByte(static_cast<std::uint8_t>(value & 0xFF), time);
}

bool ECUStrOutput::calculate() noexcept
{
    if (!m_collecting && m_complete) {
        m_complete = 0;
        publishData(m_text.get(), m_time);
    }
    if (m_waiting)
        return true;
    if (!m_collecting) {
        m_pollCounter = (m_pollCounter + 1) % ComparePasses;
        if (m_pollCounter != 0)
            return true;
    }
    CanChannelBus* bus = channelCanBus();
    if (!bus || !bus->removeReceiver(this, m_current, m_bus))
        return false;
    ++m_frameNumber;
    if (m_restart || m_frameNumber >= frameCount()) {
        m_frameNumber = 0;
        m_current = first();
        m_restart = 0;
    } else {
        m_current = nextIdentifier(m_current);
    }
    m_waiting = 1;
    return registerCurrent();
}

void ECUStrOutput::detach() noexcept
{
    if (m_started) {
        if (CanChannelBus* bus = channelCanBus())
            bus->removeReceiver(this, m_current, m_bus);
    }
    Output::detach();
}

}   // namespace vzve9
