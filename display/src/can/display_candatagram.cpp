#include "can/display_candatagram.h"

#include "data/kelm_stream.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr std::uint8_t KnownFlags = CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch;

std::uint16_t read16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t read32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

CanPortFrame frameOf(const std::uint8_t* body, std::size_t headerSize, std::size_t length)
{
    CanPortFrame frame;
    setFrameIdentifier(frame, read32(body));
    if (headerSize == CanFdRecordMinLength)
        frame.flags = body[4] & KnownFlags;
    frame.length = static_cast<std::uint8_t>(length - headerSize);
    std::copy_n(body + headerSize, frame.length, frame.data.begin());
    return frame;
}

} // namespace

bool parseCanDatagram(std::span<const std::uint8_t> bytes, CanFrameQueue& queue)
{
    if (bytes.size() < CanDatagramHeaderSize || !std::equal(bytes.begin(), bytes.begin() + 4, CanDatagramTag))
        return false;
    if (bytes[4] != CanDatagramVersion)
        return false;
    const std::size_t count = bytes[5];
    std::size_t at = CanDatagramHeaderSize;
    for (std::size_t record = 0; record < count; ++record) {
        if (bytes.size() - at < CanRecordHeaderSize)
            return false;
        const std::uint8_t type = bytes[at];
        const std::size_t length = read16(bytes.data() + at + 1);
        at += CanRecordHeaderSize;
        if (bytes.size() - at < length)
            return false;
        const std::uint8_t* const body = bytes.data() + at;
        at += length;
        if (type == CanClassicRecordType) {
            if (length < CanClassicRecordMinLength || length > CanClassicRecordMaxLength)
                return false;
            queue.append(frameOf(body, CanClassicRecordMinLength, length));
        } else if (type == CanFdRecordType) {
            if (length < CanFdRecordMinLength || length > CanFdRecordMaxLength)
                return false;
            queue.append(frameOf(body, CanFdRecordMinLength, length));
        }
    }
    return true;
}

bool encodeCanDatagram(const CanPortFrame& frame, TStream& stream)
{
    if (frame.length > CanFdMaxLength)
        return false;
    const std::uint8_t flags = frame.flags & KnownFlags;
    const bool classic = frame.length <= CanClassicMaxLength && flags == 0;
    std::uint8_t bytes[CanDatagramMaxEncodedSize];
    std::copy_n(CanDatagramTag, 4, bytes);
    bytes[4] = CanDatagramVersion;
    bytes[5] = 1;
    bytes[6] = classic ? CanClassicRecordType : CanFdRecordType;
    const std::size_t bodyHeader = classic ? CanClassicRecordMinLength : CanFdRecordMinLength;
    const std::size_t length = bodyHeader + frame.length;
    bytes[7] = static_cast<std::uint8_t>(length);
    bytes[8] = static_cast<std::uint8_t>(length >> 8);
    const std::uint32_t word = canIdentifierWord(frame);
    for (int i = 0; i < 4; ++i)
        bytes[9 + i] = static_cast<std::uint8_t>(word >> (8 * i));
    if (!classic)
        bytes[13] = flags;
    std::copy_n(frame.data.begin(), frame.length, bytes + 9 + bodyHeader);
    stream.write(bytes, 9 + length);
    return true;
}

} // namespace kelm
