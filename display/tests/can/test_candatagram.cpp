// The CAN-over-UDP datagram: hand-built bytes against the reader, the writer's bytes laid out
// by hand, and the round trip of every frame shape.

#include "can/display_candatagram.h"

#include "data/kelm_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using kelm::CanFrameFlags;
using kelm::CanFrameKind;
using kelm::CanFrameQueue;
using kelm::CanPortFrame;
using Bytes = std::vector<std::uint8_t>;

// Puts the tag, version 0 and the record count in front of the records. The count is taken as
// given and not from the list, so a test can announce three records and supply one.
Bytes datagram(std::uint8_t count, std::initializer_list<Bytes> records)
{
    Bytes bytes{'k', 'C', 'A', 'N', 0, count};
    for (const Bytes& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// type, length (little-endian), body.
Bytes record(std::uint8_t type, std::uint16_t length, Bytes body)
{
    Bytes bytes{type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Low byte first: 0x40000456 becomes 56 04 00 40.
Bytes word(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A type 2 record, whose length includes the four identifier bytes: three data bytes give 7. The
// top bits of the word carry the kind, bit 31 for extended and bit 30 for remote.
Bytes classic(std::uint32_t identifierWord, Bytes data)
{
    Bytes body = word(identifierWord);
    body.insert(body.end(), data.begin(), data.end());
    return record(2, static_cast<std::uint16_t>(body.size()), body);
}

// Taking the frames empties the queue, so counts have to be checked on the returned vector.
std::vector<CanPortFrame> drain(CanFrameQueue& queue)
{
    std::vector<CanPortFrame> frames;
    while (!queue.empty())
        frames.push_back(queue.take());
    return frames;
}

Bytes bytesOf(const CanPortFrame& frame)
{
    return Bytes(frame.bytes().begin(), frame.bytes().end());
}

TEST(CanDatagram, ReadsClassicAndFdRecordsWithTheirKinds)
{
    // Bit 31 marks the frame as extended and is not part of the identifier, which reads as
    // 0x18FF50E5. The flags byte follows the word, so with 12 data bytes the body is 4 + 1 + 12 =
    // 17 long.
    Bytes fdBody = word(0x98FF50E5);
    fdBody.push_back(CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch | 0xF0);   // unknown bits are dropped
    for (std::uint8_t i = 0; i < 12; ++i)
        fdBody.push_back(i);
    CanFrameQueue queue;
    ASSERT_TRUE(kelm::parseCanDatagram(
        datagram(4, {classic(0x123, {1, 2, 3}), classic(0x98FF50E5, {}), classic(0x40000456, {}),
                     record(3, static_cast<std::uint16_t>(fdBody.size()), fdBody)}),
        queue));
    const std::vector<CanPortFrame> frames = drain(queue);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].id, 0x123u);
    EXPECT_EQ(frames[0].kind, CanFrameKind::Standard);
    EXPECT_EQ(bytesOf(frames[0]), (Bytes{1, 2, 3}));
    EXPECT_EQ(frames[1].id, 0x18FF50E5u);
    EXPECT_EQ(frames[1].kind, CanFrameKind::Extended);
    EXPECT_EQ(frames[1].length, 0);
    EXPECT_EQ(frames[2].id, 0x456u);
    EXPECT_EQ(frames[2].kind, CanFrameKind::Remote);
    EXPECT_EQ(frames[3].kind, CanFrameKind::Extended);
    EXPECT_EQ(frames[3].flags, CanFrameFlags::Fd | CanFrameFlags::BitRateSwitch);
    EXPECT_EQ(frames[3].length, 12);
    EXPECT_EQ(frames[3].data[11], 11);
}

TEST(CanDatagram, MalformedDatagramsFailAndKeepTheFramesBeforeTheFault)
{
    // The length cases sit just outside the limits. A type 2 body holds 4 identifier bytes and up
    // to 8 of data, so 3 and 13 fail; a type 3 body adds a flags byte and holds up to 64 of data,
    // so 4 and 70 fail.
    const struct
    {
        const char* what;
        Bytes bytes;
        bool parses;
        std::size_t frames;
    } cases[] = {
        {"no records", datagram(0, {}), true, 0},
        {"wrong tag", Bytes{'k', 'C', 'A', 'M', 0, 0}, false, 0},
        {"tag only", Bytes{'k', 'C', 'A', 'N'}, false, 0},
        {"too short for the tag", Bytes{'k', 'C'}, false, 0},
        {"empty", Bytes{}, false, 0},
        {"version 1", Bytes{'k', 'C', 'A', 'N', 1, 0}, false, 0},
        {"type 2 of length 13 after a good record",
         datagram(2, {classic(0x10, {9}), record(2, 13, Bytes(13, 0))}), false, 1},
        {"type 2 of length 3", datagram(1, {record(2, 3, Bytes(3, 0))}), false, 0},
        {"type 3 of length 4", datagram(1, {record(3, 4, Bytes(4, 0))}), false, 0},
        {"type 3 of length 70", datagram(1, {record(3, 70, Bytes(70, 0))}), false, 0},
        {"type 7 of length 3 is skipped", datagram(2, {record(7, 3, {1, 2, 3}), classic(0x20, {})}), true, 1},
        {"a record header cut short", Bytes{'k', 'C', 'A', 'N', 0, 1, 2, 4}, false, 0},
        {"a body cut short after a good record", [] {
             Bytes bytes = datagram(2, {classic(0x10, {}), classic(0x11, {1, 2, 3, 4})});
             // The lengths already written stay as they were: the second record still claims 8
             // body bytes while only 6 are left.
             bytes.resize(bytes.size() - 2);
             return bytes;
         }(), false, 1},
        {"fewer records than announced", datagram(3, {classic(0x10, {})}), false, 1},
        {"bytes after the last record are not read", [] {
             Bytes bytes = datagram(1, {classic(0x10, {})});
             // Reading ends with the announced record count, not with the end of the bytes, so
             // this one does no harm to the result.
             bytes.push_back(0xEE);
             return bytes;
         }(), true, 1},
    };
    for (const auto& c : cases) {
        CanFrameQueue queue;
        // A failed parse does not take back what it queued, so a false result can come with a
        // frame; both are checked.
        EXPECT_EQ(kelm::parseCanDatagram(c.bytes, queue), c.parses) << c.what;
        EXPECT_EQ(queue.size(), c.frames) << c.what;
    }
}

TEST(CanDatagram, WriterLayoutByHand)
{
    CanPortFrame remote;
    remote.id = 0x7DF;
    remote.kind = CanFrameKind::Remote;
    remote.length = 2;
    remote.data[0] = 0xAA;
    remote.data[1] = 0xBB;
    kelm::TDynamicMemStream stream;
    ASSERT_TRUE(kelm::encodeCanDatagram(remote, stream));
    // The record length is 6, four identifier bytes and two of data. The word is 0x400007DF, the
    // identifier with the remote bit, written low byte first.
    EXPECT_EQ(stream.buffer(), (Bytes{'k', 'C', 'A', 'N', 0, 1, 2, 6, 0, 0xDF, 0x07, 0x00, 0x40, 0xAA, 0xBB}));

    CanPortFrame fd;
    fd.id = 0x123;
    fd.flags = CanFrameFlags::Fd;
    fd.length = 12;
    kelm::TDynamicMemStream fdStream;
    ASSERT_TRUE(kelm::encodeCanDatagram(fd, fdStream));
    // Type 3 with length 17: the identifier word, the flags byte and 12 data bytes, which stay
    // zero because the frame's data was not set.
    Bytes want{'k', 'C', 'A', 'N', 0, 1, 3, 17, 0, 0x23, 0x01, 0x00, 0x00, CanFrameFlags::Fd};
    want.resize(want.size() + 12, 0);
    EXPECT_EQ(fdStream.buffer(), want);

    // Nine bytes cannot go as a classic record even without the FD flag.
    CanPortFrame nine;
    nine.length = 9;
    kelm::TDynamicMemStream nineStream;
    ASSERT_TRUE(kelm::encodeCanDatagram(nine, nineStream));
    // Byte 6 is the type of the first record, right behind the six header bytes.
    EXPECT_EQ(nineStream.buffer()[6], 3);

    CanPortFrame tooLong;
    tooLong.length = 65;
    kelm::TDynamicMemStream untouched;
    EXPECT_FALSE(kelm::encodeCanDatagram(tooLong, untouched));
    // A refused frame leaves the stream empty; not even the tag is written.
    EXPECT_EQ(untouched.size(), 0);
}

TEST(CanDatagram, EveryFrameShapeRoundTrips)
{
    std::vector<CanPortFrame> frames;
    for (const std::uint32_t kind : {CanFrameKind::Standard, CanFrameKind::Remote, CanFrameKind::Extended}) {
        for (const std::uint8_t flags : {0, 1, 2, 3}) {
            // 8 and 9 lie on either side of the classic limit, and 64 is the longest frame that
            // can be encoded.
            for (const std::uint8_t length : {0, 1, 8, 9, 12, 64}) {
                CanPortFrame f;
                // 0x1ABCDEF0 needs all 29 bits of an extended identifier, while 0x5A5 fits into
                // the 11 bits of the other kinds.
                f.id = kind == CanFrameKind::Extended ? 0x1ABCDEF0 : 0x5A5;
                f.kind = kind;
                f.flags = flags;
                f.length = length;
                // Stepping by 7 gives every byte of a frame a different value, so a shifted or
                // swapped byte shows up in the comparison.
                for (std::uint8_t i = 0; i < length; ++i)
                    f.data[i] = static_cast<std::uint8_t>(i * 7 + length);
                frames.push_back(f);
            }
        }
    }
    for (const CanPortFrame& sent : frames) {
        kelm::TDynamicMemStream stream;
        ASSERT_TRUE(kelm::encodeCanDatagram(sent, stream));
        CanFrameQueue queue;
        ASSERT_TRUE(kelm::parseCanDatagram(stream.buffer(), queue));
        ASSERT_EQ(queue.size(), 1u);
        const CanPortFrame back = queue.take();
        EXPECT_EQ(back.id, sent.id);
        EXPECT_EQ(back.kind, sent.kind);
        // A classic record has no flags byte, so nonzero flags survive only in a type 3 record,
        // even at length 0. In turn, nine bytes with flags 0 travel as type 3 and must not come
        // back marked as FD.
        EXPECT_EQ(back.flags, sent.flags);
        EXPECT_EQ(bytesOf(back), bytesOf(sent));
    }
}

} // namespace
