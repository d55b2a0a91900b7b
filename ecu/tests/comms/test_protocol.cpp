// The protocol codecs: request bytes of every form, decoding of received frames, lengths,
// response checks, fitting, and the shared settings.
#include "comms/kelmcom_protocol.h"

#include "base/kelmcom_failures.h"

#include "base/kelm_exception.h"
#include "codec/kelm_crc.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cstdint>
#include <initializer_list>
#include <vector>

using kelmcom::IProtocol;
using kelmcom::IProtocolKelm13bit;
using kelmcom::IProtocolKelmExtended;
using kelmcom::ProtocolCommand;
using kelmcom::ProtocolSettings;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The record is shared and handed out by const reference; tests that need other limits copy it
// first and change the copy.
const ProtocolSettings& compactSettings()
{
    return ProtocolSettings::ofId(ProtocolSettings::Kelm13bitId);
}

const ProtocolSettings& extendedSettings()
{
    return ProtocolSettings::ofId(ProtocolSettings::KelmExtendedId);
}

// Option, flags and parameter keep the defaults of ProtocolCommand, and tests set them afterwards
// where they matter. The size is independent of the number of data bytes, which lets a test build
// commands whose two counts disagree.
ProtocolCommand command(std::uint16_t type, std::int32_t address, std::int32_t size,
                        std::initializer_list<std::uint8_t> data = {})
{
    ProtocolCommand made;
    made.type = type;
    made.address = address;
    made.size = size;
    made.data.assign(data.begin(), data.end());
    return made;
}

// The segment has to go into the parameter as a std::uint32_t. The parameter is a boost::any,
// whose cast wants the exact type, so a plain int would make encode throw.
ProtocolCommand longCommand(std::uint16_t type, std::int32_t address, std::int32_t size, std::uint32_t segment,
                            std::initializer_list<std::uint8_t> data = {})
{
    ProtocolCommand made = command(type, address, size, data);
    made.parameter = segment;
    return made;
}

Bytes encoded(const IProtocol& codec, const ProtocolSettings& settings, const ProtocolCommand& made)
{
    Bytes out{0xEE};   // replaced, never appended to
    codec.encode(settings, out, made);
    return out;
}

// Returns the text of a kelm::Exception, or a fixed text when the call succeeds, so comparing with
// an expected message also fails if nothing was thrown. Exceptions of other types pass through to
// the test.
std::string kelmMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const kelm::Exception& e) {
        return e.message().toUtf8();
    }
    return "no exception";
}

} // namespace

TEST(ProtocolCodec, Encode)
{
    // A compact first byte has bit 7 set, bit 6 for a read, bit 5 for two bytes and address bits 8
    // to 12 below; the second byte is the rest of the address. Reading 2 bytes at 0x1234 gives
    // 0x80, 0x40, 0x20 and 0x12 combined, so F2 34. A write adds two data bytes, and a single byte
    // is preceded by 00.
    const IProtocol& compact = IProtocolKelm13bit::instance();
    // The extended form starts with 0x30 for a read or 0x20 for a write plus the exponent of the
    // size, then a 16-bit address; a write adds its data and the XOR of all bytes before. The
    // codec stays compact for a read while the last byte lies within 13 bits: two bytes at 0x1FFE
    // fit, two at 0x1FFF do not.
    const IProtocol& extended = IProtocolKelmExtended::instance();
    const std::uint16_t crc = kelm::crc16("123", 3);
    // A command of type 12 sends its data followed by the check bytes its option selects. Address
    // and size do not appear in the output.
    ProtocolCommand checked = command(12, -1, 3, {0x31, 0x32, 0x33});
    checked.option = 4;
    // Option 2 appends the sum instead: 0x31 + 0x32 + 0x33 = 0x96.
    ProtocolCommand summed = checked;
    summed.option = 2;
    // With both form flags set, CompactFormFlag wins.
    ProtocolCommand forcedCompact = command(2, 0x1234, 2);
    forcedCompact.flags = ProtocolCommand::CompactFormFlag | ProtocolCommand::ExtendedFormFlag;
    // A one-byte read at 0x0010 would fit the compact form; the flag alone moves it to the
    // extended one.
    ProtocolCommand forcedExtended = command(2, 0x0010, 1);
    forcedExtended.flags = ProtocolCommand::ExtendedFormFlag;
    struct Case
    {
        const IProtocol* codec;
        ProtocolCommand made;
        // The long forms start with 03 for a read or 02 for a write. The next byte holds the
        // segment in its high nibble and the size exponent in its low one, and a 32-bit address
        // follows, high byte first. Four bytes in segment 2 give 0x22. Type 23 puts F in the low
        // nibble; its segment 0x12 shifted by four is 0x120, cut to 0x20, hence 0x2F.
        Bytes want;
    } cases[] = {
        // The compact form.
        {&compact, command(2, 0x1234, 2), {0xF2, 0x34}},
        {&compact, command(3, 0x1234, 2, {0x01, 0x02}), {0xB2, 0x34, 0x01, 0x02}},
        {&compact, command(3, 0x0010, 1, {0x7F}), {0x80, 0x10, 0x00, 0x7F}},
        {&compact, command(3, 0x0010, 1, {0x01, 0x02}), {0x80, 0x10, 0x00, 0x02}},   // 1 byte: the last
        {&compact, command(3, 0x0010, 2, {0x09, 0x01, 0x02}), {0xA0, 0x10, 0x01, 0x02}},
        {&compact, command(2, 0xFFFF, 1), {0xDF, 0xFF}},   // bits above the thirteenth dropped
        {&compact, command(2, 0x0100, 4), {0xC1, 0x00}},   // never the extended form
        // The extended codec's choice of form.
        {&extended, command(2, 0x1FFF, 1), {0xDF, 0xFF}},
        {&extended, command(2, 0x1FFF, 2), {0x31, 0x1F, 0xFF}},
        {&extended, command(2, 0x1FFE, 2), {0xFF, 0xFE}},
        {&extended, command(2, -1, 1), {0x30, 0xFF, 0xFF}},
        {&extended, command(2, 0x1234, 8), {0x33, 0x12, 0x34}},
        {&extended, forcedCompact, {0xF2, 0x34}},
        {&extended, forcedExtended, {0x30, 0x00, 0x10}},
        {&extended, command(3, 0x0010, 1, {0x7F}), {0x20, 0x00, 0x10, 0x7F, 0x4F}},
        {&extended, command(3, 0xABCD, 2, {0x01, 0x02, 0x03}), {0x21, 0xAB, 0xCD, 0x01, 0x02, 0x21 ^ 0xAB ^ 0xCD ^ 0x01 ^ 0x02}},
        // Control letters.
        {&compact, command(4, 0x25, 0), {0x65}},
        {&compact, command(5, 0, 0), {'L'}},
        {&compact, command(6, 0, 0x123456), {0x5C, 0x12, 0x34, 0x56}},
        {&extended, command(7, 0, 0x01020304), {'X', 0x02, 0x03, 0x04}},
        {&compact, command(8, 0, 0), {'H'}},
        {&compact, command(9, 0, 0), {'N'}},
        {&compact, command(10, 0, 0), {'J'}},
        {&compact, command(11, 0, 0), {'G'}},
        {&compact, command(13, 0, 0), {'G'}},
        {&compact, command(14, 0, 0), {'f'}},
        {&compact, command(15, 0, 0), {'Z'}},
        {&compact, command(16, 0, 0), {'X'}},
        {&compact, command(17, 0, 0, {1, 2}), {'S', 1, 2}},
        {&compact, command(19, 0, 0), {'Y'}},
        {&compact, command(20, 0, 0), {'Y'}},
        {&compact, checked, {0x31, 0x32, 0x33, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}},
        {&compact, summed, {0x31, 0x32, 0x33, 0x96}},
        {&compact, command(40, 0, 0, {9, 8, 7}), {9, 8, 7}},
        // The long forms.
        {&extended, longCommand(21, 0x00012345, 4, 2), {0x03, 0x22, 0x00, 0x01, 0x23, 0x45}},
        {&compact, longCommand(21, 0x00012345, 4, 2), {0x03, 0x22, 0x00, 0x01, 0x23, 0x45}},
        {&extended, longCommand(22, 0x01020304, 2, 1, {0xA0, 0xA1}),
         {0x02, 0x11, 0x01, 0x02, 0x03, 0x04, 0xA0, 0xA1, 0x02 ^ 0x11 ^ 0x01 ^ 0x02 ^ 0x03 ^ 0x04 ^ 0xA0 ^ 0xA1}},
        {&extended, longCommand(23, 0x10, 0, 0x12), {0x02, 0x2F, 0, 0, 0, 0x10, 0x02 ^ 0x2F ^ 0x10}},   // segment cut to 8 bits
    };
    // Rows for the 13-bit codec run with the extended settings too, because the codec object
    // decides the form and not the protocol named in the settings.
    for (const Case& c : cases)
        EXPECT_EQ(encoded(*c.codec, extendedSettings(), c.made), c.want)
            << "type " << c.made.type << " address " << c.made.address << " size " << c.made.size;
}

// The output is cleared even when encode throws, so a caller who ignores the failure has no old
// request left to send.
TEST(ProtocolCodec, EncodeFailuresLeaveTheOutputEmpty)
{
    const IProtocol& extended = IProtocolKelmExtended::instance();
    // Types 0, 1, 33 and 34 are among those that decode can report, so a decoded command cannot
    // simply be encoded again.
    for (const std::uint16_t type : {0, 1, 18, 24, 30, 33, 34, 38, 39, 41, 0xFFFF}) {
        // The buffer starts filled, so finding it empty shows that encode cleared it.
        Bytes out{1, 2, 3};
        EXPECT_EQ(kelmMessage([&] { extended.encode(extendedSettings(), out, command(type, 0, 1)); }),
                  "Protocol command error")
            << type;
        EXPECT_TRUE(out.empty()) << type;
    }
    // These three types have a message of their own, so the kind of failure can be told from the
    // text.
    for (const std::uint16_t type : {35, 36, 37}) {
        Bytes out{1};
        EXPECT_EQ(kelmMessage([&] { extended.encode(extendedSettings(), out, command(type, 0, 1)); }),
                  "ECU File type not handled by this version of software");
        EXPECT_TRUE(out.empty());
    }
    // Writes with less data than they must send are refused instead of read past.
    for (const ProtocolCommand& made : {command(3, 0x10, 1), command(3, 0x10, 2, {1}), command(3, 0x10, -1, {1})}) {
        Bytes out{1};
        // The one-byte write has no data at all and goes to the 13-bit codec, which takes its byte
        // from the end of the data. The other two go to the extended codec; there size -1 must not
        // pass just because one byte is more than -1.
        const IProtocol& codec = made.size == 1 ? static_cast<const IProtocol&>(IProtocolKelm13bit::instance()) : extended;
        EXPECT_EQ(kelmMessage([&] { codec.encode(extendedSettings(), out, made); }), "Protocol command error");
        EXPECT_TRUE(out.empty());
    }
    Bytes out{1};
    // A long write of four bytes with only two in hand is refused by the same rule.
    EXPECT_EQ(kelmMessage([&] { extended.encode(extendedSettings(), out, longCommand(22, 0, 4, 1, {1, 2})); }),
              "Protocol command error");
    // A long command needs its segment as an unsigned 32-bit integer.
    ProtocolCommand noSegment = command(21, 0, 4);
    // This is a boost exception and not a kelm::Exception, so a handler for the latter alone does
    // not catch it.
    EXPECT_THROW(extended.encode(extendedSettings(), out, noSegment), boost::bad_any_cast);
    noSegment.parameter = 2;   // an int
    EXPECT_THROW(extended.encode(extendedSettings(), out, noSegment), boost::bad_any_cast);
    EXPECT_TRUE(out.empty());
}

// Decode returns the length of the frame as its header tells it, which may be more or less than
// was received. Fields preset to 77 and data preset to 0x55 show what it left alone.
TEST(ProtocolCodec, DecodeFrames)
{
    const IProtocol& compact = IProtocolKelm13bit::instance();
    const IProtocol& extended = IProtocolKelmExtended::instance();
    struct Case
    {
        const IProtocol* codec;
        Bytes in;
        // An extended read needs 3 header bytes, the data and an XOR byte: 0x31 means two bytes,
        // so 6, and 0x3F means 32768, so 32772. The block frames starting with 08 and 09 have a
        // 9-byte header, so size 2 gives 11; a size of FF FF FF FF would overflow and is held at
        // 0x7FFFFFFF.
        std::int32_t result;
        std::uint16_t type;
        // -1 marks an address whose bytes have not arrived yet, as opposed to 77, where decode
        // sets no address for this kind of frame.
        std::int32_t address;
        std::int32_t size;
        // 2 for compact frames and 3 for the extended, long and block ones; 77 where the flags are
        // not set.
        std::uint8_t flags;
        // Address frames give only their payload, cut to the size they name, while control frames
        // are given back whole with their first byte. A frame that ends right after its address
        // gives empty data; one that ends earlier leaves the data as it was.
        Bytes data;
    } cases[] = {
        {&compact, {0xFF, 0xFF, 0xFF, 0xFF}, 4, 1, 77, 77, 77, {}},   // only the type is set
        {&compact, {0xC0}, 1, 2, -1, 1, 2, {0x55}},                  // data untouched
        {&compact, {0x80}, 1, 3, -1, 1, 2, {0x55}},
        {&compact, {0xF2, 0x34}, 4, 2, 0x1234, 2, 2, {0x55}},
        {&compact, {0xB2, 0x34, 0x01, 0x02}, 4, 3, 0x1234, 2, 2, {0x01, 0x02}},
        {&compact, {0x80, 0x10, 0x00, 0x7F, 0x99}, 4, 3, 0x10, 1, 2, {0x7F}},
        {&compact, {0x4C, 0x00, 0x00, 0x00}, 4, 5, 77, 77, 77, {0x4C, 0, 0, 0}},
        {&compact, {0x5C}, 4, 6, 77, 77, 77, {0x5C}},
        {&compact, {'X'}, 4, 7, 77, 77, 77, {'X'}},
        {&compact, {'H'}, 4, 8, 77, 77, 77, {'H'}},
        {&compact, {'N'}, 4, 9, 77, 77, 77, {'N'}},
        {&compact, {'J'}, 4, 10, 77, 77, 77, {'J'}},
        {&compact, {0x5A}, 4, 0, 77, 77, 77, {0x5A}},   // bit 1 and X
        {&compact, {0x65, 1, 2}, 3, 4, 77, 77, 77, {0x65, 1, 2}},
        {&compact, {0x31, 0x1F, 0xFF}, 0, 0, 77, 77, 77, {0x31, 0x1F, 0xFF}},   // no extended frames here
        {&compact, {0x08, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 77, 77, 77, {0x55}},       // 8 bytes: too short
        {&compact, {0x09, 0, 0, 0, 2, 0, 0, 0x12, 0x34, 0xAA, 0xBB}, 11, 33, 0x1234, 2, 3, {0xAA, 0xBB}},
        {&compact, {0x09, 0, 0, 0, 2, 0, 0, 0x12, 0x34}, 11, 33, 0x1234, 2, 3, {}},
        {&compact, {0x08, 0, 0, 0, 2, 0, 0, 0x12, 0x34, 0xAA}, 11, 34, 0x1234, 2, 3, {0x55}},
        {&compact, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0x7FFFFFFF, 34, 0, -1, 3, {0x55}},   // saturated
        // The extended codec's own frames.
        {&extended, {0x31, 0x1F, 0xFF, 0xAA, 0xBB, 0xCC, 0xDD}, 6, 2, 0x1FFF, 2, 3, {0xAA, 0xBB}},
        {&extended, {0x31, 0x1F, 0xFF}, 6, 2, 0x1FFF, 2, 3, {}},
        {&extended, {0x31, 0x1F}, 6, 2, -1, 2, 3, {0x55}},
        {&extended, {0x20, 0x00, 0x10, 0x7F, 0x4F}, 4, 3, 0x10, 1, 3, {0x7F}},
        {&extended, {0x3F}, 32772, 2, -1, 32768, 3, {0x55}},
        {&extended, {0x03, 0x22, 0x00, 0x01, 0x23, 0x45}, 10, 21, 0x12345, 4, 3, {}},
        {&extended, {0x03, 0x21, 0x00, 0x01, 0x23, 0x45, 0xA0, 0xA1, 0xA2}, 8, 21, 0x12345, 2, 3, {0xA0, 0xA1}},
        {&extended, {0x02, 0x2F}, 21, 23, -1, 15, 3, {0x55}},
        {&extended, {0x02}, 6, 22, -1, 0, 3, {0x55}},
        {&extended, {0xC0}, 1, 2, -1, 1, 2, {0x55}},
        {&extended, {0xFF, 0xFF, 0xFF, 0xFF}, 4, 1, 77, 77, 77, {}},
        {&extended, {}, 0, 77, 77, 77, 77, {0x55}},
    };
    for (const Case& c : cases) {
        // A fresh command per row keeps the results of one frame from hiding what the next one
        // does not set.
        ProtocolCommand out = command(77, 77, 77);
        out.flags = 77;
        Bytes data{0x55};
        EXPECT_EQ(c.codec->decode(extendedSettings(), c.in, &out, &data), c.result) << ::testing::PrintToString(c.in);
        EXPECT_EQ(out.type, c.type) << ::testing::PrintToString(c.in);
        EXPECT_EQ(out.address, c.address) << ::testing::PrintToString(c.in);
        EXPECT_EQ(out.size, c.size) << ::testing::PrintToString(c.in);
        EXPECT_EQ(out.flags, c.flags) << ::testing::PrintToString(c.in);
        EXPECT_EQ(data, c.data) << ::testing::PrintToString(c.in);
        // Both outputs are optional.
        EXPECT_EQ(c.codec->decode(extendedSettings(), c.in, nullptr, nullptr), c.result);
    }
    ProtocolCommand longRead;
    const Bytes frame{0x03, 0x22, 0x00, 0x01, 0x23, 0x45};
    extended.decode(extendedSettings(), frame, &longRead, nullptr);
    // The segment comes from the high nibble of 0x22 and is stored with the type that encode asks
    // for.
    EXPECT_EQ(boost::any_cast<std::uint32_t>(longRead.parameter), 2u);
    EXPECT_EQ(longRead.option, 1);
}

// The response buffer is replaced, not extended, and is emptied even when a frame has no data to
// give, so bytes of an earlier answer cannot be taken for new ones.
TEST(ProtocolCodec, DecodeResponseKeepsTheDecodedData)
{
    const IProtocol& extended = IProtocolKelmExtended::instance();
    kelmcom::ProtocolTransaction transaction;
    transaction.response = {9, 9};
    // The XOR of the first five bytes would be C0, not 00. Decoding accepts the frame regardless;
    // comparing that byte is the work of responseCheck.
    const Bytes frame{0x31, 0x1F, 0xFF, 0xAA, 0xBB, 0x00};
    EXPECT_EQ(extended.decodeResponse(extendedSettings(), transaction, frame), 6);
    EXPECT_EQ(transaction.response, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(extended.decodeResponse(extendedSettings(), transaction, Bytes{0xC0}), 1);
    EXPECT_TRUE(transaction.response.empty()) << "nothing decoded";
}

TEST(ProtocolCodec, Lengths)
{
    const IProtocol& compact = IProtocolKelm13bit::instance();
    const IProtocol& extended = IProtocolKelmExtended::instance();
    ProtocolCommand noResponse = command(3, 0x10, 1, {1});
    // The option cancels the answer only: the response length drops to 0 while the request still
    // has its 4 bytes.
    noResponse.option = ProtocolCommand::NoResponseOption;
    // Ten data bytes and the two CRC bytes of option 4 make the expected 12.
    ProtocolCommand checked = command(13, 0, 10);
    checked.option = 4;
    struct Case
    {
        const IProtocol* codec;
        ProtocolCommand made;
        // An extended read of 8 bytes answers with 3 + 8 + 1 = 12, and a command of type 4 with
        // its size plus one. The sums must hold at the edges of the range: the largest size
        // saturates, and the smallest plus one is -0x7FFFFFFF.
        std::int32_t response;
        // A compact write takes 4 bytes whatever the payload, while an extended one grows with it:
        // 3 + 5 + 1 = 9. Type 40 goes by the data it holds, so it gives 3 here.
        std::int32_t request;   // for payload 5
    } cases[] = {
        {&compact, command(2, 0x10, 1), 4, 2},
        {&extended, command(2, 0x10, 1), 4, 2},
        {&extended, command(2, 0x10, 8), 12, 3},
        {&compact, command(3, 0x10, 1, {1}), 4, 4},
        {&extended, command(3, 0x10, 1, {1}), 4, 9},
        {&compact, noResponse, 0, 4},
        {&compact, command(4, 0, 3), 4, 1},
        {&compact, command(6, 0, 3), 4, 4},
        {&compact, checked, 12, 1},
        {&compact, command(17, 0, 0), 0, 6},
        {&compact, command(21, 0, 4), 11, 5},
        {&compact, command(22, 0, 4), 7, 10},
        {&compact, command(40, 0, 0, {1, 2, 3}), 0, 3},
        {&compact, command(0, 0, 0), 0, 0},
        {&compact, command(99, 0, 0), 0, 0},
        {&compact, command(21, 0, 0x7FFFFFFF), 0x7FFFFFFF, 5},   // saturated, no overflow
        {&compact, command(4, 0, -0x7FFFFFFF - 1), -0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.codec->responseLength(extendedSettings(), c.made), c.response) << c.made.type;
        EXPECT_EQ(c.codec->requestLength(extendedSettings(), c.made, 5), c.request) << c.made.type;
    }
}

// The missing count is the expected length less what was received, and 0 once nothing is missing.
TEST(ProtocolCodec, IncompleteMessages)
{
    const IProtocol& extended = IProtocolKelmExtended::instance();
    std::int32_t missing = -5;
    EXPECT_TRUE(extended.responseIncomplete(extendedSettings(), command(2, 0x1FFF, 2), Bytes{0x31, 0x1F}, missing));
    EXPECT_EQ(missing, 4);
    EXPECT_FALSE(extended.responseIncomplete(extendedSettings(), command(2, 0x1FFF, 2), Bytes(6), missing));
    EXPECT_EQ(missing, 0);
    missing = -5;
    // By its size this read would need 12 bytes, but four FF bytes are a full answer of their own,
    // the one decode reports as type 1. As the count is not written then, a caller must go by the
    // return value first.
    EXPECT_FALSE(extended.responseIncomplete(extendedSettings(), command(2, 0x1FFF, 8), Bytes(4, 0xFF), missing));
    EXPECT_EQ(missing, -5) << "an all-ones frame is complete and leaves the count alone";
    // The request form follows the first byte received.
    EXPECT_TRUE(extended.requestIncomplete(extendedSettings(), command(3, 0x10, 2), Bytes{0x21}, missing));
    // An extended write of two bytes is 3 + 2 + 1 = 6 long, so 5 are missing after the first. With
    // A0, whose bit 7 is set, the same command is awaited as a 4-byte compact frame. Before
    // anything has arrived, the form that encode would choose counts.
    EXPECT_EQ(missing, 5);
    EXPECT_TRUE(extended.requestIncomplete(extendedSettings(), command(3, 0x10, 2), Bytes{0xA0}, missing));
    EXPECT_EQ(missing, 3);
    EXPECT_TRUE(extended.requestIncomplete(extendedSettings(), command(3, 0x10, 2), Bytes{}, missing));
    EXPECT_EQ(missing, 6);
    EXPECT_FALSE(IProtocolKelm13bit::instance().requestIncomplete(compactSettings(), command(2, 0x10, 1), Bytes{1, 2},
                                                                  missing));
    EXPECT_EQ(missing, 0);
}

// A check function gets the request as sent and the response as received. Depending on the command
// it compares the echoed header, the length, and the check byte or the absence of an all-ones
// frame.
TEST(ProtocolCodec, ResponseChecks)
{
    const IProtocol& compact = IProtocolKelm13bit::instance();
    const IProtocol& extended = IProtocolKelmExtended::instance();
    // The XOR over the header and both data bytes, as the device puts it at the end of an extended
    // read.
    const std::uint8_t x = 0x31 ^ 0x1F ^ 0xFF ^ 0xAA ^ 0xBB;
    ProtocolCommand checked = command(13, 0, 2);
    checked.option = 2;
    ProtocolCommand unchecked = checked;
    unchecked.option = 1;
    struct Case
    {
        const IProtocol* codec;
        ProtocolCommand made;
        Bytes request;
        Bytes response;
        // The short extended answer carries a correct XOR for its own bytes and still fails, since
        // its length does not match the size asked for. Answers to extended and long writes end
        // with the last byte of the request: the long write passes with 07, which is not the XOR
        // of its bytes.
        bool want;
    } cases[] = {
        {&compact, command(2, 0x10, 1), {0xC0, 0x10}, {0xC0, 0x10, 0, 5}, true},
        {&compact, command(2, 0x10, 1), {0xC0, 0x10}, {0xC0, 0x11, 0, 5}, false},
        {&compact, command(3, 0x10, 1), {0x80, 0x10, 0, 5}, {0x80, 0x10, 0, 5}, true},
        {&compact, command(3, 0x10, 1), {0x80, 0x10, 0, 5}, {0x80, 0x10, 0}, false},
        {&compact, command(4, 0, 0), {0x61}, {0x61, 7}, true},
        {&compact, command(4, 0, 0), {0x61}, {}, false},
        {&compact, command(5, 0, 0), {'L'}, {1, 2, 3, 4}, true},
        {&compact, command(5, 0, 0), {'L'}, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {&compact, checked, {'G'}, {1, 2, 3}, true},
        {&compact, checked, {'G'}, {1, 2, 4}, false},
        {&extended, command(2, 0x1FFF, 2), {0x31, 0x1F, 0xFF}, {0x31, 0x1F, 0xFF, 0xAA, 0xBB, x}, true},
        {&extended, command(2, 0x1FFF, 2), {0x31, 0x1F, 0xFF}, {0x31, 0x1F, 0xFF, 0xAA, 0xBB, 0}, false},
        {&extended, command(2, 0x1FFF, 2), {0x31, 0x1F, 0xFF}, {0x31, 0x1F, 0xFF, 0xAA, 0x31 ^ 0x1F ^ 0xFF ^ 0xAA}, false},
        {&extended, command(2, 0x1FFF, 2), {0x31, 0x1F}, {0x31, 0x1F, 0xFF, 0xAA, 0xBB, x}, false},
        {&extended, command(3, 0x10, 1), {0x20, 0, 0x10, 0x7F, 0x4F}, {0x20, 0, 0x10, 0x4F}, true},
        {&extended, command(3, 0x10, 1), {0x20, 0, 0x10, 0x7F, 0x4F}, {0x20, 0, 0x10}, false},
        {&extended, command(21, 0, 1), {3, 0x20, 0, 0, 0, 1}, {3, 0x20, 0, 0, 0, 1, 9, 3 ^ 0x20 ^ 1 ^ 9}, true},
        {&extended, command(21, 0, 1), {3, 0x20, 0, 0, 0, 1}, {3, 0x20, 0, 0, 0, 2, 9, 3 ^ 0x20 ^ 2 ^ 9}, false},
        {&extended, command(22, 0, 1), {2, 0x20, 0, 0, 0, 1, 9, 7}, {2, 0x20, 0, 0, 0, 1, 7}, true},
        {&extended, command(23, 0, 1), {2, 0x2F, 0, 0, 0, 1, 7}, {2, 0x2F, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        const IProtocol::ResponseCheck check = c.codec->responseCheck(extendedSettings(), c.made);
        // Stops the test here, because an empty check must not be called.
        ASSERT_TRUE(check) << c.made.type;
        EXPECT_EQ(check(c.request, c.response), c.want)
            << c.made.type << " " << ::testing::PrintToString(c.response);
    }
    // No check is a valid result and means that this codec has nothing to compare, so callers have
    // to test for it before the call.
    EXPECT_FALSE(compact.responseCheck(extendedSettings(), unchecked));
    EXPECT_FALSE(compact.responseCheck(extendedSettings(), command(12, 0, 0)));
    EXPECT_FALSE(compact.responseCheck(extendedSettings(), command(21, 0, 0))) << "no long form in the 13-bit codec";
}

// In the extended codec, fitting cuts a short read or write to the largest power of two that is
// within both the size and the limit, as only an exponent fits into the frame: 7 with a limit of 8
// becomes 4. The caller has to send the rest with further commands.
TEST(ProtocolCodec, FitCommandAndForms)
{
    const IProtocol& compact = IProtocolKelm13bit::instance();
    const IProtocol& extended = IProtocolKelmExtended::instance();
    // The changed limits go into copies, so the shared records keep their values for the other
    // tests.
    ProtocolSettings reads8 = extendedSettings();
    reads8.maxReadSize = 8;
    ProtocolSettings writes2 = compactSettings();
    writes2.maxWriteSize = 2;
    ProtocolSettings writes0 = extendedSettings();
    writes0.maxWriteSize = 0;
    struct Case
    {
        const IProtocol* codec;
        const ProtocolSettings* settings;
        ProtocolCommand made;
        // Long commands and control commands keep their size whatever the limits are: 100 stays
        // 100 for type 21 even with a read limit of 8.
        std::int32_t want;
    } cases[] = {
        {&extended, &reads8, command(2, 0x100, 7), 4},
        {&extended, &extendedSettings(), command(2, 0x100, 7), 2},
        {&extended, &reads8, command(2, 0x100, 100), 8},
        {&extended, &writes0, command(3, 0x100, 4), 1},   // a minimum of 0 gives 1
        {&extended, &reads8, command(21, 0x100, 100), 100},
        {&extended, &reads8, command(2, 0x10, 1), 1},
        {&compact, &compactSettings(), command(2, 0x10, 7), 2},
        {&compact, &compactSettings(), command(3, 0x10, 7), 1},
        {&compact, &writes2, command(3, 0x10, 7), 2},
        {&compact, &compactSettings(), command(5, 0x10, 7), 7},
    };
    for (const Case& c : cases) {
        ProtocolCommand made = c.made;
        c.codec->fitCommand(*c.settings, made);
        EXPECT_EQ(made.size, c.want) << c.made.type << " " << c.made.size;
    }

    // The answer is not a promise about the bytes sent: encode gives 30 FF FF for this read. The
    // response check follows the answer given here.
    EXPECT_FALSE(extended.usesExtendedForm(extendedSettings(), command(2, -1, 1))) << "though encoded extended";
    EXPECT_TRUE(extended.usesExtendedForm(extendedSettings(), command(3, 0x10, 1)));
    ProtocolSettings longReads = extendedSettings();
    // With short reads off, even a read that fits into 13 bits is sent extended. The 13-bit codec
    // ignores the setting.
    longReads.shortReads = false;
    EXPECT_TRUE(extended.usesExtendedForm(longReads, command(2, 0x10, 1)));
    EXPECT_FALSE(extended.usesExtendedForm(extendedSettings(), command(5, 0x10, 1)));
    EXPECT_FALSE(compact.usesExtendedForm(longReads, command(3, 0x10, 1)));
    for (std::uint16_t type = 0; type < 45; ++type)
        EXPECT_EQ(compact.isControlCommand(compactSettings(), command(type, 0, 0)), type >= 4 && type <= 10) << type;
}

// The id is not stored as a number of its own but follows from the codec pointer, so a copy with
// other limits still reports the same id.
TEST(ProtocolSettings, SharedRecordsAndIds)
{
    struct Case
    {
        int id;
        const IProtocol* codec;
        std::int32_t maxRead;
        std::int32_t maxWrite;
        // The highest address the codec itself can express, asked of the codec and not kept in the
        // settings.
        std::uint32_t maxAddress;
    } cases[] = {
        {-1, &kelmcom::IProtocolInvalid::instance(), 0, 0, 0},
        {0, &IProtocolKelm13bit::instance(), 2, 1, 0x1FFF},
        {1, &IProtocolKelmExtended::instance(), 2, 1, 0xFFFF},
        {2, &kelmcom::IProtocolXcp::instance(), 2, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        const ProtocolSettings& settings = ProtocolSettings::ofId(c.id);
        EXPECT_EQ(settings.protocol, c.codec) << c.id;
        EXPECT_EQ(settings.maxReadSize, c.maxRead) << c.id;
        EXPECT_EQ(settings.maxWriteSize, c.maxWrite) << c.id;
        EXPECT_TRUE(settings.shortReads);
        EXPECT_EQ(settings.protocol->maxAddress(), c.maxAddress);
        ProtocolSettings copy = settings;
        copy.maxReadSize = 99;
        EXPECT_EQ(copy.id(), c.id) << "by codec";
    }
    // Settings that name no codec count as the invalid protocol, whose id -1 is accepted by ofId.
    // The ids just outside the range, -2 and 3, throw.
    EXPECT_EQ(ProtocolSettings{}.id(), -1);
    EXPECT_THROW(ProtocolSettings::ofId(3), kelmcom::InvalidProtocolException);
    EXPECT_EQ(kelmMessage([] { ProtocolSettings::ofId(3); }), "Invalid KelmComms Protocol");
    EXPECT_THROW(ProtocolSettings::ofId(-2), kelmcom::InvalidProtocolException);
}

// These two codecs leave their outputs as they find them. In particular encode does not clear the
// buffer, unlike the working codecs, so a caller cannot take a filled buffer as a sign that
// something was encoded.
TEST(ProtocolCodec, EmptyCodecsDoNothing)
{
    for (const IProtocol* codec :
         {static_cast<const IProtocol*>(&kelmcom::IProtocolInvalid::instance()), static_cast<const IProtocol*>(&kelmcom::IProtocolXcp::instance())}) {
        const ProtocolSettings& settings = ProtocolSettings::ofId(2);
        Bytes out{1, 2};
        codec->encode(settings, out, command(2, 0x10, 1));
        EXPECT_EQ(out, (Bytes{1, 2}));
        ProtocolCommand made = command(2, 0x10, 7);
        codec->fitCommand(settings, made);
        EXPECT_EQ(made.size, 7);
        EXPECT_EQ(codec->decode(settings, Bytes{0xC0}, &made, nullptr), 0);
        // The value must come back unchanged, as nothing is ever incomplete for these codecs.
        std::int32_t missing = 42;
        EXPECT_FALSE(codec->responseIncomplete(settings, made, Bytes{}, missing));
        EXPECT_FALSE(codec->requestIncomplete(settings, made, Bytes{}, missing));
        EXPECT_EQ(missing, 42);
        EXPECT_EQ(codec->responseLength(settings, made), 0);
        EXPECT_EQ(codec->requestLength(settings, made, 4), 0);
        EXPECT_FALSE(codec->responseCheck(settings, made));
        EXPECT_FALSE(codec->isControlCommand(settings, command(5, 0, 0)));
        EXPECT_FALSE(codec->usesExtendedForm(settings, command(3, 0, 1)));
    }
}

TEST(ProtocolCommand, CopiesEveryField)
{
    ProtocolCommand original = longCommand(22, 0x1234, 9, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    original.addressExtension = 3;
    original.option = 4;
    // Only the three lowest bits are kept: 0xFD is 11111101 in binary and reads back as 101, which
    // is 5.
    original.flags = 0xFD;
    ProtocolCommand copy = original;
    // Changing the original after the copy shows that the copy has data and a parameter of its
    // own.
    original.data[0] = 0xEE;
    original.parameter = std::uint32_t{1};
    EXPECT_EQ(copy.address, 0x1234);
    EXPECT_EQ(copy.size, 9);
    EXPECT_EQ(copy.addressExtension, 3);
    EXPECT_EQ(copy.type, 22);
    EXPECT_EQ(copy.option, 4);
    EXPECT_EQ(copy.flags, 5);
    EXPECT_EQ(boost::any_cast<std::uint32_t>(copy.parameter), 7u);
    EXPECT_EQ(copy.data.size(), 9u);
    EXPECT_EQ(copy.data[0], 1);
    ProtocolCommand assigned;
    // Assignment is a separate path from the copy constructor and has to carry the data and the
    // parameter as well.
    assigned = copy;
    EXPECT_EQ(assigned.data.size(), 9u);
    EXPECT_EQ(boost::any_cast<std::uint32_t>(assigned.parameter), 7u);
}

// A frame cut short still tells how long it is (the compact frame of one byte and the block
// frame excepted); nothing decoded ever holds more than was received.
TEST(ProtocolCodec, ShortFramesTellTheLengthTheyNeed)
{
    const IProtocol& extended = IProtocolKelmExtended::instance();
    const IProtocol& compact = IProtocolKelm13bit::instance();
    struct Case
    {
        const IProtocol* codec;
        Bytes frame;
        // The header alone fixes the length, so it is the same for each prefix. In the last row
        // the low nibble F is taken as size 15, which gives 6 + 15 = 21.
        std::int32_t length;   // for every prefix of two or more bytes
    } cases[] = {
        {&compact, {0xF2, 0x34, 0x01, 0x02}, 4},
        {&extended, {0x31, 0x1F, 0xFF, 0xAA, 0xBB, 0x00}, 6},
        {&extended, {0x22, 0x00, 0x10, 1, 2, 3, 4, 0}, 4},   // a write's echo is 4 bytes long
        {&extended, {0x03, 0x21, 0x00, 0x01, 0x23, 0x45, 0xA0, 0xA1, 0}, 8},
        {&extended, {0x02, 0x2F, 0, 0, 0, 0x10, 0x3D}, 21},
    };
    for (const Case& c : cases)
        for (std::size_t n = 2; n <= c.frame.size(); ++n) {
            // The prefix is a real, shorter vector, so a read past the received bytes is out of
            // bounds and can be seen by a sanitizer.
            const Bytes prefix(c.frame.begin(), c.frame.begin() + static_cast<std::ptrdiff_t>(n));
            ProtocolCommand out;
            Bytes data;
            EXPECT_EQ(c.codec->decode(extendedSettings(), prefix, &out, &data), c.length)
                << ::testing::PrintToString(prefix);
            // At least two bytes of each frame are header, so the payload can hold at most n - 2.
            EXPECT_LE(data.size() + 2, n) << ::testing::PrintToString(prefix);
            EXPECT_EQ(out.option, 1);
            EXPECT_EQ(out.flags & ProtocolCommand::DecodedFlag, ProtocolCommand::DecodedFlag);
        }
    // A block frame needs its 9 header bytes before size and address are known. Until then the
    // result is 0 and not a length to wait for.
    for (std::size_t n = 1; n < 9; ++n) {
        const Bytes block(n, 0x09);
        ProtocolCommand out = command(5, 7, 7);
        EXPECT_EQ(compact.decode(compactSettings(), block, &out, nullptr), 0) << n;
        EXPECT_EQ(out.type, 0) << n;
        EXPECT_EQ(out.address, 7) << "only the type is set";
    }
    // A long frame of one byte has no size yet: only its header is awaited.
    ProtocolCommand out;
    EXPECT_EQ(extended.decode(extendedSettings(), Bytes{0x03}, &out, nullptr), 6);
    EXPECT_EQ(out.type, 21);
    EXPECT_EQ(out.size, 0);
    // The segment is in the second byte, so the parameter stays empty. A command decoded from so
    // little would make encode throw.
    EXPECT_TRUE(out.parameter.empty());
}

// The incomplete tests and checks of the forms that the extended codec shares with the
// 13-bit one, and sizes at the edges of what a command can hold.
TEST(ProtocolCodec, IncompleteAndChecksAtTheEdges)
{
    const IProtocol& compact = IProtocolKelm13bit::instance();
    const IProtocol& extended = IProtocolKelmExtended::instance();
    std::int32_t missing = -1;
    // Only the extended codec takes an all-ones frame as complete.
    EXPECT_TRUE(compact.responseIncomplete(compactSettings(), command(4, 0, 10), Bytes(4, 0xFF), missing));
    // Type 4 with size 10 expects 11 bytes, of which 4 have arrived.
    EXPECT_EQ(missing, 7);
    EXPECT_FALSE(extended.responseIncomplete(extendedSettings(), command(4, 0, 10), Bytes(4, 0xFF), missing));
    // A read the codec would send extended, received in the compact form.
    EXPECT_TRUE(extended.requestIncomplete(extendedSettings(), command(2, 0x1FFF, 2), Bytes{0xDF}, missing));
    // The first byte received decides: DF is a compact read, two bytes long, so one is missing.
    // With 0x31 the three bytes of the extended read count and two are missing.
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(extended.requestIncomplete(extendedSettings(), command(2, 0x1FFF, 2), Bytes{0x31}, missing));
    EXPECT_EQ(missing, 2);
    ProtocolCommand checkedData = command(12, 0, 3, {1, 2, 3});
    checkedData.option = 4;
    // requestLength counts the payload passed in, 10 + 2 CRC bytes, while requestIncomplete below
    // works from the command, whose three bytes and CRC make 5.
    EXPECT_EQ(compact.requestLength(compactSettings(), checkedData, 10), 12);
    EXPECT_TRUE(compact.requestIncomplete(compactSettings(), checkedData, Bytes(4), missing));
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(compact.requestIncomplete(compactSettings(), longCommand(23, 0, 0, 0), Bytes(6), missing));
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(compact.requestLength(compactSettings(), longCommand(23, 0, 0, 0), 99), 6);
    // The size of a long read says how much comes back and adds nothing to the request, so six
    // bytes are complete even with the largest size.
    EXPECT_FALSE(compact.requestIncomplete(compactSettings(), command(21, 0, 0x7FFFFFFF), Bytes(6), missing));
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(compact.responseIncomplete(compactSettings(), command(14, 0, 0x7FFFFFFF), Bytes(1), missing));
    EXPECT_EQ(missing, 0x7FFFFFFF - 1) << "the length saturates, the missing count follows";

    // A read at no address is sent extended but checked as the compact form says.
    const IProtocol::ResponseCheck noAddress = extended.responseCheck(extendedSettings(), command(2, -1, 1));
    ASSERT_TRUE(noAddress);
    // The third byte differs from the request, which the extended check would refuse. The compact
    // one compares the first two bytes and wants four in total.
    EXPECT_TRUE(noAddress(Bytes{0x30, 0xFF, 0xFF}, Bytes{0x30, 0xFF, 0, 1}));
    // The checked responses of options 3 and 4 end with their CRC bytes.
    const std::uint16_t crc = kelm::crc16("\x05\x06", 2);
    // Type 18 is refused by encode but still has a response check, so the two do not cover the
    // same set of types.
    for (const std::uint16_t type : {13, 14, 18}) {
        ProtocolCommand crc8 = command(type, 0, 2);
        crc8.option = 3;
        ProtocolCommand crc16 = crc8;
        crc16.option = 4;
        // One check is taken from each codec, as both offer the same ones for these types. They
        // are called with an empty request below because they look at the response alone.
        const IProtocol::ResponseCheck low = compact.responseCheck(compactSettings(), crc8);
        const IProtocol::ResponseCheck full = extended.responseCheck(extendedSettings(), crc16);
        ASSERT_TRUE(low && full) << type;
        const auto high = static_cast<std::uint8_t>(crc >> 8);
        const auto lowByte = static_cast<std::uint8_t>(crc);
        EXPECT_TRUE(low({}, Bytes{5, 6, lowByte})) << type;
        EXPECT_FALSE(low({}, Bytes{5, 6, high})) << type;
        EXPECT_TRUE(full({}, Bytes{5, 6, high, lowByte})) << type;
        EXPECT_FALSE(full({}, Bytes{5, 6, lowByte, high})) << type;
        // A response shorter than its check bytes must fail before the CRC is computed, or the
        // length of the checked part would go below zero.
        EXPECT_FALSE(full({}, Bytes{5})) << type;
        EXPECT_FALSE(full({}, Bytes{})) << type;
    }

    // Fitting: the exponent stops at 15, a negative limit compares as a large one, and a write
    // forced into the compact form is fitted as the 13-bit codec fits it.
    ProtocolSettings wide = extendedSettings();
    wide.maxReadSize = 0x7FFFFFFF;
    // As an unsigned number -1 is larger than any size, so it does not limit extended writes: 24
    // becomes 16, and a size of -1 runs up to the highest exponent, 0x8000.
    wide.maxWriteSize = -1;
    struct Fit
    {
        ProtocolCommand made;
        std::int32_t want;
    } fits[] = {
        {command(2, 0x100, 0x40000), 0x8000},
        {command(3, 0x100, 24), 16},
        {command(3, 0x100, -1), 0x8000},
    };
    for (const Fit& f : fits) {
        ProtocolCommand made = f.made;
        extended.fitCommand(wide, made);
        EXPECT_EQ(made.size, f.want) << f.made.size;
    }
    ProtocolCommand forced = command(3, 0x100, 4, {1, 2, 3, 4});
    forced.flags = ProtocolCommand::CompactFormFlag;
    extended.fitCommand(wide, forced);
    // The 13-bit codec chooses between one and two bytes by asking whether the limit reaches 2,
    // compared with its sign, so -1 gives the smaller write and 4 the larger.
    EXPECT_EQ(forced.size, 1) << "a negative limit is below 2 here";
    ProtocolSettings writes4 = extendedSettings();
    writes4.maxWriteSize = 4;
    // The fit above changed the size in place, so it has to be set again before the next one.
    forced.size = 4;
    extended.fitCommand(writes4, forced);
    EXPECT_EQ(forced.size, 2);
}

// Commands from anywhere: every type with sizes, addresses, options and flags at their edges
// goes through every operation of both codecs without undefined behaviour (the sanitizers
// watch); an encoding either gives bytes or fails with the output empty.
TEST(ProtocolCodec, HostileCommandsThroughEveryOperation)
{
    const IProtocol* codecs[] = {&IProtocolKelm13bit::instance(), &IProtocolKelmExtended::instance()};
    // The smallest value is written as a subtraction because 0x80000000 would be an unsigned
    // literal. These sizes overflow a plain 32-bit sum with a header or check bytes, which is what
    // the saturated lengths have to absorb.
    const std::int32_t sizes[] = {0, 1, 2, 3, 16, 0x8000, 0x7FFFFFFF, -1, -0x7FFFFFFF - 1};
    const std::int32_t addresses[] = {-1, 0, 0x1FFF, 0x12345678, -0x7FFFFFFF - 1};
    const std::uint8_t options[] = {0, 2, 3, 4, 255};
    const std::uint8_t flags[] = {0, 1, 4, 0xFF};
    ProtocolSettings limits = extendedSettings();
    // The limits are extreme in opposite directions, and short reads are off so that reads take
    // the extended path too.
    limits.maxReadSize = -0x7FFFFFFF - 1;
    limits.maxWriteSize = 0x7FFFFFFF;
    limits.shortReads = false;
    int encodedCount = 0;
    for (const IProtocol* codec : codecs)
        for (const ProtocolSettings* settings : {&extendedSettings(), static_cast<const ProtocolSettings*>(&limits)})
            for (std::uint16_t type = 0; type <= 42; ++type)
                for (const std::int32_t size : sizes)
                    for (const std::int32_t address : addresses)
                        for (const std::uint8_t option : options)
                            for (const std::uint8_t flag : flags) {
                                // Three bytes of data stand against sizes from the smallest to the
                                // largest integer, so writes that claim more have to be refused
                                // and not read past the end.
                                ProtocolCommand made = command(type, address, size, {1, 2, 3});
                                made.option = option;
                                made.flags = flag;
                                // Without a segment these types throw boost::bad_any_cast, which
                                // the handler below does not catch, and the test would end there.
                                // The value has all bits set, so it also has to be cut to fit its
                                // nibble.
                                if (type >= 21 && type <= 23)
                                    made.parameter = std::uint32_t{0xFFFFFFFF};
                                // The buffer is not empty beforehand, so a failure that left it
                                // alone would be noticed.
                                Bytes out{9};
                                try {
                                    codec->encode(*settings, out, made);
                                    ++encodedCount;
                                } catch (const kelm::Exception&) {
                                    EXPECT_TRUE(out.empty());
                                }
                                std::int32_t missing = 0;
                                (void)codec->responseIncomplete(*settings, made, out, missing);
                                (void)codec->requestIncomplete(*settings, made, out, missing);
                                (void)codec->responseLength(*settings, made);
                                (void)codec->requestLength(*settings, made, size);
                                // After a failed encode the buffer is empty, so the checks also
                                // meet an empty request and response together; the calls below add
                                // the cases where one side is missing.
                                if (const IProtocol::ResponseCheck check = codec->responseCheck(*settings, made)) {
                                    (void)check(out, out);
                                    (void)check({}, out);
                                    (void)check(out, {});
                                }
                                // Fitting changes the command, so it comes after the operations
                                // that need the extreme size; the form is then asked for the
                                // fitted command.
                                codec->fitCommand(*settings, made);
                                (void)codec->usesExtendedForm(*settings, made);
                            }
    // Guards against a loop in which each encode failed and the other expectations held for that
    // reason alone.
    EXPECT_GT(encodedCount, 0);
}
