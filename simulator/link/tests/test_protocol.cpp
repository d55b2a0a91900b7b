#include "simlink_protocol.h"

#include "base/kelm_narrowcast.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes joined(const std::vector<MessageBuffer>& buffers)
{
    Bytes out;
    for (const MessageBuffer& buffer : buffers)
        out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

Bytes written(const std::function<void(MessageWriter&)>& write)
{
    std::vector<MessageBuffer> output;
    MessageWriter writer(output);
    write(writer);
    return joined(output);
}

// The frames of a byte run, as a reader would take them apart.
struct Frame
{
    std::uint16_t identifier;
    Bytes body;
};

std::vector<Frame> framesOf(const Bytes& bytes)
{
    std::vector<Frame> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_LE(at + MessageHeader::Size, bytes.size());
        const MessageHeader header =
            MessageHeader::decode(std::span<const std::uint8_t, MessageHeader::Size>(bytes.data() + at, 6));
        at += MessageHeader::Size;
        EXPECT_LE(at + header.bodyLength, bytes.size());
        frames.push_back({header.identifier, Bytes(bytes.begin() + at, bytes.begin() + at + header.bodyLength)});
        at += header.bodyLength;
    }
    return frames;
}

Bytes filled(std::size_t size, std::uint8_t first = 0)
{
    Bytes out(size);
    std::iota(out.begin(), out.end(), first);
    return out;
}

// --- The writer's buffers -----------------------------------------------------------------

TEST(MessageWriter, BodyBuffersAreAPowerOfTwoOfAtLeast512CutToWhatWasWritten)
{
    struct Case
    {
        const char* what;
        std::vector<std::size_t> appends;
        std::vector<std::size_t> sizes;        // of every buffer, the header first
        std::vector<std::size_t> capacities;   // of the body buffers
    } cases[] = {
        {"no body", {}, {6}, {}},
        {"100 bytes", {100}, {6, 100}, {512}},
        {"3000 bytes in one field", {3000}, {6, 3000}, {4096}},
        {"exactly 512", {512}, {6, 512}, {512}},
        // The first buffer fills up, the rest of the field gets a buffer of its own size.
        {"100, then 3000", {100, 3000}, {6, 512, 2588}, {512, 4096}},
        {"many small fields", {300, 300, 300}, {6, 512, 388}, {512, 512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MessageBuffer> output;
        MessageWriter writer(output);
        writer.reserveHeader(MessageId::StartupInfo);
        std::size_t total = 0;
        for (const std::size_t size : c.appends) {
            writer.append(filled(size, static_cast<std::uint8_t>(total)));
            total += size;
        }
        writer.finish();

        std::vector<std::size_t> sizes;
        std::vector<std::size_t> capacities;
        for (std::size_t i = 0; i < output.size(); ++i) {
            sizes.push_back(output[i].size());
            if (i > 0)
                capacities.push_back(output[i].capacity());
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(capacities, c.capacities);
        const Bytes header(output[0].begin(), output[0].end());
        EXPECT_EQ(header, (Bytes{3, 0, static_cast<std::uint8_t>(total), static_cast<std::uint8_t>(total >> 8), 0, 0}));
        const Bytes all = joined(output);
        EXPECT_EQ(Bytes(all.begin() + 6, all.end()), filled(total));
    }
}

TEST(MessageWriter, MessagesFollowEachOtherInOneOutput)
{
    std::vector<MessageBuffer> output;
    MessageWriter writer(output);
    writer.writeStart();
    writer.writeKeyEvent(0x1234);
    writer.writeStop();
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(joined(output), testsupport::fromHex("050000000000"
                                                   "0b0002000000" "3412"
                                                   "000000000000"));
}

// --- Body layouts, built by hand ----------------------------------------------------------

TEST(MessageWriter, EveryBodyLayoutByteForByte)
{
    Message::CanFrame can{1, 8, 0x12345678, {1, 2, 3, 4, 5, 6, 7, 8}};
    Message::CanFdFrame fd{1, 64, 0x05, 0x1ABCDEF0, {}};
    fd.data = [] {
        std::array<std::uint8_t, 64> data{};
        std::iota(data.begin(), data.end(), std::uint8_t{0x80});
        return data;
    }();
    Message::RegisterValue reg{-2, {}};
    reg.value[0] = 0xAA;
    reg.value[15] = 0xBB;

    struct Case
    {
        const char* what;
        std::function<void(MessageWriter&)> write;
        std::string hex;
    } cases[] = {
        {"Stop", [](MessageWriter& w) { w.writeStop(); }, "000000000000"},
        {"Alert", [](MessageWriter& w) { w.writeAlert({-1, "hi"}); }, "010007000000" "ffffffff" "686900"},
        {"SharedMemoryName", [](MessageWriter& w) { w.writeSharedMemoryName("m"); }, "020002000000" "6d00"},
        {"StartupInfo, empty", [](MessageWriter& w) { w.writeStartupInfo(""); }, "030001000000" "00"},
        {"BackgroundColour", [](MessageWriter& w) { w.writeBackgroundColour(0x00112233); },
         "040004000000" "33221100"},
        {"Start", [](MessageWriter& w) { w.writeStart(); }, "050000000000"},
        {"FileData", [](MessageWriter& w) { w.writeFileData({0, 0x0102030405060708, {0xDE, 0xAD}}); },
         "06000e000000" "0000" "0807060504030201" "0200" "dead"},
        {"CanFrame", [&](MessageWriter& w) { w.writeCanFrame(can); },
         "07000e000000" "01" "08" "78563412" "0102030405060708"},
        {"SerialData", [](MessageWriter& w) { w.writeSerialData({3, {0x41, 0x42, 0x43}}); },
         "080006000000" "03" "0300" "414243"},
        {"RegisterValue", [&](MessageWriter& w) { w.writeRegisterValue(reg); },
         std::string("090014000000" "feffffff" "aa") + std::string(28, '0') + "bb"},
        {"RegisterRead", [](MessageWriter& w) { w.writeRegisterRead(9000); }, "0a0004000000" "28230000"},
        {"KeyEvent", [](MessageWriter& w) { w.writeKeyEvent(7); }, "0b0002000000" "0700"},
        // The identifier follows the flags directly: no padding before it.
        {"CanFdFrame", [&](MessageWriter& w) { w.writeCanFdFrame(fd); },
         "0c0047000000" "01" "40" "05" "f0debc1a"
         "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
         "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.write), testsupport::fromHex(c.hex));
    }
    const Bytes fdBody = framesOf(written([&](MessageWriter& w) { w.writeCanFdFrame(fd); }))[0].body;
    ASSERT_EQ(fdBody.size(), Message::CanFdFrameSize);
    EXPECT_EQ(fdBody[3], 0xF0);
    EXPECT_EQ(fdBody[7], 0x80);
}

TEST(MessageWriter, RefusesWhatTheFrameCannotCarry)
{
    std::vector<MessageBuffer> output;
    MessageWriter writer(output);
    EXPECT_THROW(writer.writeFileData({0, 0, Bytes(65536)}), kelm::narrow_cast_error);
    EXPECT_THROW(writer.writeSerialData({0, Bytes(70000)}), kelm::narrow_cast_error);
    EXPECT_THROW(writer.writeStartupInfo(std::string(MaxBodyLength, 'x')), std::length_error);
    // A zero byte of the text's own would end it early for every reader: the text is cut there.
    EXPECT_EQ(written([](MessageWriter& w) { w.writeSharedMemoryName(std::string("ab\0cd", 5)); }),
              testsupport::fromHex("020003000000" "616200"));
}

// --- Reading bodies -----------------------------------------------------------------------

TEST(MessageRoundTrip, EveryMessageReadsBackAsWritten)
{
    const Message::Alert alert{-7, "alert text"};
    const Message::FileData file{1, 0xFFFFFFFF00000001, filled(32768)};
    const Message::CanFrame can{1, 3, 0x80000123, {9, 8, 7, 6, 5, 4, 3, 2}};
    const Message::SerialData serial{0, filled(300, 7)};
    Message::RegisterValue reg{20001, {}};
    reg.value = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    Message::CanFdFrame fd{2, 12, 0x03, 0x1FFFFFFF, {}};
    fd.data[63] = 0x63;

    const Bytes bytes = written([&](MessageWriter& w) {
        w.writeStop();
        w.writeAlert(alert);
        w.writeSharedMemoryName("0123456789abcdef0123456789abcdef");
        w.writeStartupInfo(R"({"name":"display"})");
        w.writeBackgroundColour(0x00FF8000);
        w.writeStart();
        w.writeFileData(file);
        w.writeCanFrame(can);
        w.writeSerialData(serial);
        w.writeRegisterValue(reg);
        w.writeRegisterRead(-1);
        w.writeKeyEvent(0xFFFF);
        w.writeCanFdFrame(fd);
    });
    std::vector<Frame> frames = framesOf(bytes);
    ASSERT_EQ(frames.size(), 13u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].identifier, i);
    auto record = [&](std::size_t i) { return Message::Record(frames[i].identifier, frames[i].body); };

    EXPECT_EQ(frames[0].body.size(), 0u);
    {
        auto r = record(1);
        const Message::Alert got = Message::readAlert(r);
        EXPECT_EQ(got.code, alert.code);
        EXPECT_EQ(got.text, alert.text);
    }
    {
        auto r = record(2);
        EXPECT_EQ(Message::readSharedMemoryName(r), "0123456789abcdef0123456789abcdef");
    }
    {
        auto r = record(3);
        EXPECT_EQ(Message::readStartupInfo(r), R"({"name":"display"})");
    }
    {
        auto r = record(4);
        EXPECT_EQ(Message::readBackgroundColour(r), 0x00FF8000);
    }
    EXPECT_EQ(frames[5].body.size(), 0u);
    {
        auto r = record(6);
        const Message::FileData got = Message::readFileData(r);
        EXPECT_EQ(got.target, file.target);
        EXPECT_EQ(got.offset, file.offset);
        EXPECT_EQ(got.data, file.data);
    }
    {
        auto r = record(7);
        const Message::CanFrame got = Message::readCanFrame(r);
        EXPECT_EQ(got.bus, can.bus);
        EXPECT_EQ(got.length, can.length);
        EXPECT_EQ(got.identifier, can.identifier);
        EXPECT_EQ(got.data, can.data);
    }
    {
        auto r = record(8);
        const Message::SerialData got = Message::readSerialData(r);
        EXPECT_EQ(got.port, serial.port);
        EXPECT_EQ(got.data, serial.data);
    }
    {
        auto r = record(9);
        const Message::RegisterValue got = Message::readRegisterValue(r);
        EXPECT_EQ(got.code, reg.code);
        EXPECT_EQ(got.value, reg.value);
    }
    {
        auto r = record(10);
        EXPECT_EQ(Message::readRegisterRead(r), -1);
    }
    {
        auto r = record(11);
        EXPECT_EQ(Message::readKeyEvent(r), 0xFFFF);
    }
    {
        auto r = record(12);
        const Message::CanFdFrame got = Message::readCanFdFrame(r);
        EXPECT_EQ(got.bus, fd.bus);
        EXPECT_EQ(got.length, fd.length);
        EXPECT_EQ(got.flags, fd.flags);
        EXPECT_EQ(got.identifier, fd.identifier);
        EXPECT_EQ(got.data, fd.data);
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(MessageRecord, ReadsThatLeaveTheBodyThrowMessageReadError)
{
    using Reader = std::function<void(Message::Record&)>;
    const Reader can = [](Message::Record& r) { Message::readCanFrame(r); };
    const Reader fd = [](Message::Record& r) { Message::readCanFdFrame(r); };
    const Reader serial = [](Message::Record& r) { Message::readSerialData(r); };
    const Reader file = [](Message::Record& r) { Message::readFileData(r); };
    const Reader text = [](Message::Record& r) { Message::readStartupInfo(r); };
    const Reader alert = [](Message::Record& r) { Message::readAlert(r); };
    const Reader reg = [](Message::Record& r) { Message::readRegisterValue(r); };
    const Reader key = [](Message::Record& r) { Message::readKeyEvent(r); };
    const Reader colour = [](Message::Record& r) { Message::readBackgroundColour(r); };
    struct Case
    {
        const char* what;
        const Reader& read;
        std::string hex;
    } cases[] = {
        {"empty CanFrame", can, ""},
        {"CanFrame one data byte short", can, "01087856341201020304050607"},
        {"CanFdFrame of 70 bytes", fd, "010205" "f0debc1a" + std::string(126, '0')},
        {"CanFdFrame of 2 bytes: at the flags", fd, "0102"},
        {"SerialData announcing 10 bytes with 5", serial, "00" "0a00" "0102030405"},
        {"SerialData without its length", serial, "00" "0a"},
        {"FileData block past the end", file, "0000" "0000000000000000" "0400" "010203"},
        {"text without its zero byte", text, "616263"},
        {"empty text body", text, ""},
        {"Alert with a short code", alert, "010000"},
        {"Alert without its text", alert, "01000000"},
        {"RegisterValue of 19 bytes", reg, "28230000" + std::string(30, '0')},
        {"KeyEvent of 1 byte", key, "07"},
        {"BackgroundColour of 3 bytes", colour, "332211"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes body = testsupport::fromHex(c.hex);
        Message::Record record(7, body);
        try {
            c.read(record);
            ADD_FAILURE() << "no error";
        } catch (const Message::RecordExceptionRead& error) {
            EXPECT_STREQ(error.what(), "Message Read Error");
        }
    }
    static_assert(std::is_base_of_v<Message::RecordException, Message::RecordExceptionRead>);
    static_assert(std::is_base_of_v<std::runtime_error, Message::RecordException>);
}

TEST(MessageRecord, FieldsComeFromTheFrontAndTheRestIsIgnored)
{
    // A CanFrame of 20 bytes: the first 14 are the frame.
    const Bytes longFrame = testsupport::fromHex("01" "08" "78563412" "0102030405060708" "ffffffffffff");
    Message::Record record(7, longFrame);
    const Message::CanFrame frame = Message::readCanFrame(record);
    EXPECT_EQ(frame.identifier, 0x12345678u);
    EXPECT_EQ(frame.data[7], 8);
    EXPECT_EQ(record.remaining(), 6u);
    EXPECT_EQ(record.length(), 20u);

    // A text ends at its first zero; one zero byte is the empty text.
    const Bytes texts = testsupport::fromHex("00" "616200" "63");
    Message::Record textRecord(3, texts);
    EXPECT_EQ(textRecord.readText(), "");
    EXPECT_EQ(textRecord.readText(), "ab");
    EXPECT_EQ(textRecord.remaining(), 1u);
    EXPECT_THROW(textRecord.readText(), Message::RecordExceptionRead);
    // A failed read leaves the cursor where it was.
    EXPECT_EQ(textRecord.readU8(), 0x63);

    Message::Record empty(0, {});
    EXPECT_EQ(empty.remaining(), 0u);
    EXPECT_THROW(empty.readU8(), Message::RecordExceptionRead);
    EXPECT_EQ(empty.readBlock(0).size(), 0u);
}

TEST(MessageHeader, PackedLittleEndian)
{
    const MessageHeader header{0x0C0B, 0xFFFFFFFF};
    const auto encoded = header.encode();
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), testsupport::fromHex("0b0cffffffff"));
    const Bytes bytes = testsupport::fromHex("07000e000100");
    const MessageHeader decoded = MessageHeader::decode(std::span<const std::uint8_t, 6>(bytes.data(), 6));
    EXPECT_EQ(decoded.identifier, 7);
    EXPECT_EQ(decoded.bodyLength, 0x0001000Eu);
}

} // namespace

namespace {

// --- Messages the writer refuses ----------------------------------------------------------

TEST(MessageWriter, AMessageItRefusesLeavesTheOutputAsItWas)
{
    // Each of these throws after its header and some fields were placed: what was placed must
    // go again, or the next gathering write would send a zeroed header (a Stop) and loose bytes.
    struct Case
    {
        const char* what;
        std::function<void(MessageWriter&)> write;
    } cases[] = {
        {"FileData block above 65535 bytes", [](MessageWriter& w) { w.writeFileData({0, 7, Bytes(65536, 1)}); }},
        {"SerialData block above 65535 bytes", [](MessageWriter& w) { w.writeSerialData({2, Bytes(70000, 1)}); }},
        {"StartupInfo above the body cap",
         [](MessageWriter& w) { w.writeStartupInfo(std::string(MaxBodyLength, 'x')); }},
        {"Alert above the body cap", [](MessageWriter& w) { w.writeAlert({1, std::string(MaxBodyLength, 'a')}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MessageBuffer> output;
        MessageWriter writer(output);
        writer.writeStart();
        const std::vector<MessageBuffer> before = output;
        EXPECT_ANY_THROW(c.write(writer));
        EXPECT_EQ(output, before);
        // The writer goes on with whole messages only.
        writer.writeKeyEvent(3);
        EXPECT_EQ(joined(output), testsupport::fromHex("050000000000" "0b0002000000" "0300"));
    }
}

// --- Reads the other end cannot steer past the body ---------------------------------------

TEST(MessageRecord, SizesFromTheWireNeverReachPastTheBody)
{
    const Bytes body = testsupport::fromHex("0102030405");
    struct Case
    {
        const char* what;
        std::size_t size;
    } cases[] = {
        {"one past the end", 6},
        {"the largest size", std::numeric_limits<std::size_t>::max()},
        {"a size that wraps the cursor", std::numeric_limits<std::size_t>::max() - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Message::Record record(8, body);
        record.readU8();
        EXPECT_THROW(record.readBlock(c.size), Message::RecordExceptionRead);
        EXPECT_EQ(record.remaining(), 4u);
    }

    // A u16 length of 0xFFFF over a short body, and one that lands exactly on the end.
    const Bytes longBlock = testsupport::fromHex("ffff" "0102");
    Message::Record tooLong(8, longBlock);
    EXPECT_THROW(tooLong.readBlock16(), Message::RecordExceptionRead);
    const Bytes exactBlock = testsupport::fromHex("0200" "0102");
    Message::Record exact(8, exactBlock);
    const std::span<const std::uint8_t> block = exact.readBlock16();
    EXPECT_EQ(Bytes(block.begin(), block.end()), testsupport::fromHex("0102"));
    EXPECT_EQ(exact.remaining(), 0u);
}

} // namespace
