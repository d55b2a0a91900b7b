#include "can/setup_obdiiscanlog.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view Signature = "$APPLET_LOGGING$";
constexpr std::size_t KindOffset = 16;
constexpr std::size_t VersionOffset = 35;
constexpr std::size_t VersionSize = 5;
constexpr std::size_t BitmapSize = 32;

[[noreturn]] void invalidLog()
{
    throw kelm::Exception(kelm::translate(L"OBDII log file is not valid."));
}

bool isHeader(std::span<const std::uint8_t> block)
{
    if (std::memcmp(block.data(), Signature.data(), Signature.size()) != 0)
        return false;
    const std::uint32_t kind = static_cast<std::uint32_t>(block[KindOffset]) |
                               static_cast<std::uint32_t>(block[KindOffset + 1]) << 8 |
                               static_cast<std::uint32_t>(block[KindOffset + 2]) << 16 |
                               static_cast<std::uint32_t>(block[KindOffset + 3]) << 24;
    return kind == 1;
}

// Reads little-endian fields up to the end of the whole blocks; a field past it makes the
// log invalid.
class FieldReader
{
public:
    FieldReader(std::span<const std::uint8_t> bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    std::uint32_t read(std::size_t size)
    {
        if (size > m_bytes.size() - m_at)
            invalidLog();
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(m_bytes[m_at + i]) << (8 * i);
        m_at += size;
        return value;
    }

    void readBytes(std::uint8_t* out, std::size_t size)
    {
        if (size > m_bytes.size() - m_at)
            invalidLog();
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), size, out);
        m_at += size;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at;
};

void put(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

ObdiiScanLog readObdiiScanLog(std::span<const std::uint8_t> bytes)
{
    const std::size_t whole = bytes.size() - bytes.size() % ObdiiLogBlockSize;
    if (whole == 0)
        invalidLog();
    std::size_t chosen = whole;
    for (std::size_t at = 0; at < whole; at += ObdiiLogBlockSize)
        if (isHeader(bytes.subspan(at, ObdiiLogHeaderSize)))
            chosen = at;
    if (chosen == whole)
        invalidLog();
    ObdiiScanLog log;
    log.version.assign(reinterpret_cast<const char*>(bytes.data() + chosen + VersionOffset), VersionSize);
    const bool version2 = log.version == ObdiiLogVersion2;
    if (!version2 && log.version != ObdiiLogVersion1)
        throw kelm::Exception(kelm::translate(L"Unknown OBDII log version."));

    // The data may run on into the blocks after its header, never past the whole blocks.
    FieldReader reader(bytes.first(whole), chosen + ObdiiLogHeaderSize);
    const std::uint32_t portCount = reader.read(1);
    bool anyEcu = false;
    for (std::uint32_t p = 0; p < portCount; ++p) {
        ObdiiPort port;
        port.busSpeedKhz = static_cast<std::uint16_t>(reader.read(2));
        const std::uint32_t ecuCount = reader.read(1);
        anyEcu = anyEcu || ecuCount > 0;
        for (std::uint32_t e = 0; e < ecuCount; ++e) {
            ObdiiEcu ecu;
            const std::uint32_t raw = reader.read(version2 ? 4 : 2);
            if (!version2)
                ecu.canId = raw >> 5;
            else if (raw > 0xFFFF)
                ecu.canId = (raw >> 3) | ObdiiExtendedFlag;
            else
                ecu.canId = (raw >> 5) & 0x7FF;
            reader.readBytes(ecu.pidBitmap.data(), BitmapSize);
            port.ecus.push_back(std::move(ecu));
        }
        log.ports.push_back(std::move(port));
    }
    if (!anyEcu)
        throw kelm::Exception(kelm::translate(L"No ECUs with PIDs found in log."));
    return log;
}

std::vector<std::uint8_t> writeObdiiScanLog(const ObdiiScanLog& log, std::uint32_t kind)
{
    std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
    put(out, kind, 4);
    out.resize(VersionOffset, 0);
    std::string version = log.version.substr(0, VersionSize);
    version.resize(VersionSize, '\0');
    out.insert(out.end(), version.begin(), version.end());
    out.resize(ObdiiLogHeaderSize, 0);
    const bool version2 = log.version == ObdiiLogVersion2;
    put(out, static_cast<std::uint32_t>(log.ports.size()), 1);
    for (const ObdiiPort& port : log.ports) {
        put(out, port.busSpeedKhz, 2);
        put(out, static_cast<std::uint32_t>(port.ecus.size()), 1);
        for (const ObdiiEcu& ecu : port.ecus) {
            const std::uint32_t id = ecu.canId & 0x1FFFFFFF;
            if (!version2)
                put(out, id << 5, 2);
            else if (ecu.canId & ObdiiExtendedFlag)
                put(out, id << 3, 4);
            else
                put(out, (id & 0x7FF) << 5, 4);
            out.insert(out.end(), ecu.pidBitmap.begin(), ecu.pidBitmap.end());
        }
    }
    // 0xFF, which no header holds in its signature or kind: padding never completes a header
    // that the data began at the start of a later block.
    out.resize((out.size() + ObdiiLogBlockSize - 1) / ObdiiLogBlockSize * ObdiiLogBlockSize, 0xFF);
    return out;
}
