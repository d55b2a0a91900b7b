// CAN-over-UDP datagrams as any host may send them: any bytes parse or fail without throwing
// and without reading outside them; every frame read has a kind, an identifier and a length
// its record can hold; and each frame, written again one per datagram and read back, comes
// back equal in identifier, kind, flags, length and data.
#include "fuzz_support.h"

#include "can/display_candatagram.h"

#include "data/kelm_stream.h"

#include <algorithm>
#include <string>

namespace {

std::string describe(const kelm::CanPortFrame& frame)
{
    return "id " + std::to_string(frame.id) + " kind " + std::to_string(frame.kind) + " flags " +
           std::to_string(frame.flags) + " length " + std::to_string(frame.length);
}

fuzz::Bytes datagram(std::uint8_t count, const fuzz::Bytes& records)
{
    fuzz::Bytes bytes{'k', 'C', 'A', 'N', 0, count};
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        datagram(0, {}),
        datagram(1, {2, 7, 0, 0x23, 0x01, 0, 0, 1, 2, 3}),
        datagram(2, {2, 4, 0, 0xE5, 0x50, 0xFF, 0x98, 3, 17, 0, 0x21, 0x01, 0, 0x40, 0x03, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
        datagram(2, {7, 3, 0, 9, 9, 9, 2, 4, 0, 0x11, 0, 0, 0}),
        datagram(1, {2, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        fuzz::Bytes{'k', 'C', 'A', 'N', 0, 1, 2, 8},
        fuzz::Bytes{'k', 'C', 'A', 'N', 1, 0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input, so that a read past it is a read past an allocation.
    const fuzz::Bytes bytes(data, data + size);
    kelm::CanFrameQueue queue;
    kelm::parseCanDatagram(bytes, queue);
    FUZZ_CHECK(queue.size() <= (size > 6 ? (size - 6) / 3 : 0), "more frames than records fit: " + fuzz::hex(bytes));
    while (!queue.empty()) {
        const kelm::CanPortFrame frame = queue.take();
        FUZZ_CHECK(frame.kind <= kelm::CanFrameKind::Extended, describe(frame));
        FUZZ_CHECK(frame.length <= kelm::CanFdMaxLength, describe(frame));
        FUZZ_CHECK((frame.flags & ~3) == 0, describe(frame));
        FUZZ_CHECK(frame.id <= kelm::CanExtendedIdMask, describe(frame));
        FUZZ_CHECK(frame.kind == kelm::CanFrameKind::Extended || frame.id <= kelm::CanStandardIdMask ||
                       frame.kind == kelm::CanFrameKind::Remote,
                   "a standard identifier beyond 11 bits: " + describe(frame));

        kelm::TDynamicMemStream stream;
        FUZZ_CHECK(kelm::encodeCanDatagram(frame, stream), describe(frame));
        kelm::CanFrameQueue again;
        FUZZ_CHECK(kelm::parseCanDatagram(stream.buffer(), again), "a written datagram does not read: " + describe(frame));
        FUZZ_CHECK(again.size() == 1, describe(frame));
        const kelm::CanPortFrame back = again.take();
        FUZZ_CHECK(back.id == frame.id && back.kind == frame.kind && back.flags == frame.flags &&
                       back.length == frame.length &&
                       std::equal(back.data.begin(), back.data.begin() + back.length, frame.data.begin()),
                   "read back as another frame: " + describe(frame) + " / " + describe(back));
    }
    return 0;
}
