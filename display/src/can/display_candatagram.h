// The datagrams of CAN over UDP, read and written here only. Multi-byte fields are
// little-endian.
//
//   offset 0  4 bytes  tag "kCAN"
//          4  1        version, 0
//          5  1        number of records
//          6  ...      records: type (1 byte), length L of the body (2 bytes), body (L bytes)
//
// Record type 2, a classic frame, 4 <= L <= 12: the identifier word (4 bytes, see
// canIdentifierWord), then L - 4 data bytes. Record type 3, a CAN FD frame, 5 <= L <= 69: the
// identifier word, the frame flags (1 byte: bit 0 FD, bit 1 bit-rate switch), then L - 5 data
// bytes. Records of any other type are skipped by their length.
#pragma once

#include "can/display_canport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

namespace kelm {

class TStream;

inline constexpr std::uint8_t CanDatagramTag[4] = {'k', 'C', 'A', 'N'};
inline constexpr std::uint8_t CanDatagramVersion = 0;
inline constexpr std::size_t CanDatagramHeaderSize = 6;
inline constexpr std::size_t CanRecordHeaderSize = 3;
inline constexpr std::uint8_t CanClassicRecordType = 2;
inline constexpr std::uint8_t CanFdRecordType = 3;
inline constexpr std::uint16_t CanClassicRecordMinLength = 4;
inline constexpr std::uint16_t CanClassicRecordMaxLength = 12;
inline constexpr std::uint16_t CanFdRecordMinLength = 5;
inline constexpr std::uint16_t CanFdRecordMaxLength = 69;
// The longest datagram encodeCanDatagram writes: one FD record of 64 bytes.
inline constexpr std::size_t CanDatagramMaxEncodedSize = CanDatagramHeaderSize + CanRecordHeaderSize + 69;

// Frames in arrival order.
class CanFrameQueue
{
public:
    void append(const CanPortFrame& frame) { m_frames.push_back(frame); }
    // The oldest frame; the queue must not be empty.
    CanPortFrame take()
    {
        CanPortFrame frame = m_frames.front();
        m_frames.pop_front();
        return frame;
    }
    void clear() { m_frames.clear(); }
    bool empty() const noexcept { return m_frames.empty(); }
    std::size_t size() const noexcept { return m_frames.size(); }

private:
    std::deque<CanPortFrame> m_frames;
};

// Appends the frames of one received datagram to queue. True when every announced record
// was read; false for a wrong tag or version, a frame record whose length is out of its range,
// or a datagram that ends inside a record (the frames of the records before stay queued).
// Never reads outside bytes and never throws.
bool parseCanDatagram(std::span<const std::uint8_t> bytes, CanFrameQueue& queue);

// Writes the datagram of one frame at the stream's position: a type-2 record for a frame of
// up to 8 bytes without flags, else a type-3 record that carries its flags (a type-2 record
// cannot hold more than 8 bytes). False, with nothing written, for a length above 64.
bool encodeCanDatagram(const CanPortFrame& frame, TStream& stream);

} // namespace kelm
