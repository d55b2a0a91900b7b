#include "link/display_commandrecord.h"

#include <algorithm>
#include <cstring>

namespace Display {

namespace {

inline constexpr std::size_t DeviceInfoSerialOffset = 2;
inline constexpr std::size_t DeviceInfoPageSizeOffset = 4;
inline constexpr std::size_t DeviceInfoEccOffset = 8;
inline constexpr std::size_t DeviceInfoLifeTimerOffset = 12;
inline constexpr std::size_t DeviceInfoOdometerOffset = 16;
inline constexpr std::size_t DeviceInfoOemSerialOffset = 42;
inline constexpr std::size_t LogRunValue32Offset = 6;
inline constexpr std::size_t LogRunValue16Offset = 10;

// Up to size bytes of text into the field, the rest filled.
void putText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t size, std::string_view text,
             std::uint8_t fill = 0)
{
    const std::size_t count = std::min(size, text.size());
    std::memcpy(bytes.data() + offset, text.data(), count);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset + count),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + size), fill);
}

std::string textUpToZero(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(begin, strnlen(begin, size));
}

std::string exactText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset), size);
}

} // namespace

void putUint16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putUint32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t readUint16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t readUint32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

CommandRecord commandRecord(std::uint8_t code, std::uint32_t length)
{
    CommandRecord record{};
    record[0] = code;
    putUint32(record, RecordLengthOffset, length);
    return record;
}

std::uint64_t uploadLengthField(std::uint64_t size)
{
    return size % UsbPacketSize == 0 ? size + 1 : size;
}

void putFirmwareFields(CommandRecord& record, const FirmwareImage& image)
{
    putText(record, RecordParameterOffset, FirmwareModelFieldSize, image.model);
    putText(record, FirmwareVersionOffset, FirmwareVersionFieldSize, image.version.text());
}

std::string firmwareModelField(const CommandRecord& record)
{
    return textUpToZero(record, RecordParameterOffset, FirmwareModelFieldSize);
}

std::string firmwareVersionField(const CommandRecord& record)
{
    return textUpToZero(record, FirmwareVersionOffset, FirmwareVersionFieldSize);
}

DeviceInfoRecord unfilledDeviceInfoRecord()
{
    DeviceInfoRecord record{};
    record[DeviceInfoVersionMarkOffset] = NoVersionMark;
    return record;
}

DeviceInfo deviceInfoFromRecord(const DeviceInfoRecord& record)
{
    DeviceInfo info;
    info.loggingVersion = readUint16(record, 0);
    info.serial = readUint16(record, DeviceInfoSerialOffset);
    info.pageSize = readUint32(record, DeviceInfoPageSizeOffset);
    info.eccSize = readUint32(record, DeviceInfoEccOffset);
    info.lifeTimer = readUint32(record, DeviceInfoLifeTimerOffset);
    std::memcpy(&info.odometer, record.data() + DeviceInfoOdometerOffset, sizeof info.odometer);
    info.bootVersion = exactText(record, DeviceInfoBootOffset, DeviceInfoBootSize);
    info.firmware = exactText(record, DeviceInfoFirmwareOffset, DeviceInfoFirmwareSize);
    info.oemSerial = readUint32(record, DeviceInfoOemSerialOffset);
    return info;
}

DeviceInfoRecord deviceInfoRecord(const DeviceInfo& info)
{
    DeviceInfoRecord record{};
    putUint16(record, 0, static_cast<std::uint16_t>(info.loggingVersion));
    putUint16(record, DeviceInfoSerialOffset, static_cast<std::uint16_t>(info.serial));
    putUint32(record, DeviceInfoPageSizeOffset, info.pageSize);
    putUint32(record, DeviceInfoEccOffset, info.eccSize);
    putUint32(record, DeviceInfoLifeTimerOffset, info.lifeTimer);
    std::memcpy(record.data() + DeviceInfoOdometerOffset, &info.odometer, sizeof info.odometer);
    putText(record, DeviceInfoBootOffset, DeviceInfoBootSize, info.bootVersion);
    putText(record, DeviceInfoFirmwareOffset, DeviceInfoFirmwareSize, info.firmware);
    putUint32(record, DeviceInfoOemSerialOffset, info.oemSerial);
    return record;
}

std::string firmwareText(std::string_view model, std::string_view version)
{
    std::string text(model.substr(0, DeviceInfoModelSize));
    text.resize(DeviceInfoModelSize, ' ');
    text.append(version);
    return text;
}

LogRun logRunFromEntry(std::span<const std::uint8_t, LogRunEntrySize> entry)
{
    LogRun run;
    std::copy_n(entry.begin(), run.stamp.size(), run.stamp.begin());
    run.value32 = readUint32(entry, LogRunValue32Offset);
    run.value16 = readUint16(entry, LogRunValue16Offset);
    return run;
}

LogRunEntry logRunEntry(const LogRun& run)
{
    LogRunEntry entry{};
    std::copy(run.stamp.begin(), run.stamp.end(), entry.begin());
    putUint32(entry, LogRunValue32Offset, run.value32);
    putUint16(entry, LogRunValue16Offset, run.value16);
    return entry;
}

} // namespace Display
