/*
 * Converts between typed messages and their little-endian wire bytes, in both directions. On
 * receipt, the header is decoded first, then a Record cursor walks the body while a reader
 * function takes the fields in order, each read checked against the end. On sending, each message
 * reserves a zeroed header buffer, appends its fields to growing body buffers, and fills in the
 * header once the length is known. A reader and its writer must list the same fields in the same
 * order, since nothing on the wire marks them.
 */
#include "simlink_protocol.h"

#include "base/kelm_narrowcast.h"

#include <bit>

// Any identifier and length are accepted here; checking them is the caller's part. The bytes 01 00
// 05 02 00 00 give identifier 1 and length 5 + 2 * 256 = 517.
MessageHeader MessageHeader::decode(std::span<const std::uint8_t, Size> bytes)
{
    MessageHeader header;
    header.identifier = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    // Each byte is widened to 32 bits unsigned first; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    header.bodyLength = static_cast<std::uint32_t>(bytes[2]) | static_cast<std::uint32_t>(bytes[3]) << 8 |
                        static_cast<std::uint32_t>(bytes[4]) << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
    return header;
}

std::array<std::uint8_t, MessageHeader::Size> MessageHeader::encode() const
{
    return {static_cast<std::uint8_t>(identifier), static_cast<std::uint8_t>(identifier >> 8),
            static_cast<std::uint8_t>(bodyLength), static_cast<std::uint8_t>(bodyLength >> 8),
            static_cast<std::uint8_t>(bodyLength >> 16), static_cast<std::uint8_t>(bodyLength >> 24)};
}

namespace Message {

// --- Record ---

std::uint64_t Record::readLittleEndian(std::size_t width)
{
    // The width must not exceed 8, the size of the result. The bytes 34 12 read with width 2 give
    // 0x1234.
    const std::span<const std::uint8_t> bytes = readBlock(width);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

std::uint8_t Record::readU8()
{
    return static_cast<std::uint8_t>(readLittleEndian(1));
}

std::uint16_t Record::readU16()
{
    return static_cast<std::uint16_t>(readLittleEndian(2));
}

std::uint32_t Record::readU32()
{
    return static_cast<std::uint32_t>(readLittleEndian(4));
}

std::uint64_t Record::readU64()
{
    return readLittleEndian(8);
}

std::int32_t Record::readI32()
{
    // The bit pattern is kept, so FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(readU32());
}

std::span<const std::uint8_t> Record::readBlock(std::size_t size)
{
    // Compared with what remains before the cursor moves, so a failed read leaves the cursor where
    // it was. The result is a view into the body, not a copy.
    if (size > remaining())
        throw RecordExceptionRead();
    const std::span<const std::uint8_t> bytes(m_cursor, size);
    m_cursor += size;
    return bytes;
}

std::span<const std::uint8_t> Record::readBlock16()
{
    // The length field is already consumed when the block turns out too short, so the cursor then
    // stands behind it.
    return readBlock(readU16());
}

std::string Record::readText()
{
    // The search stops at the end of the body, so a missing zero byte throws instead of running
    // on. A zero right at the cursor gives an empty text.
    const std::uint8_t* const zero = std::find(m_cursor, m_end, std::uint8_t{0});
    if (zero == m_end)
        throw RecordExceptionRead();
    std::string text(reinterpret_cast<const char*>(m_cursor), static_cast<std::size_t>(zero - m_cursor));
    m_cursor = zero + 1;
    return text;
}

// --- Body readers ---

namespace {

// Lets the data outlive the handler call, after which the record's bytes are no longer valid.
std::vector<std::uint8_t> copied(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

Alert readAlert(Record& record)
{
    // Separate statements fix the order of the reads; as arguments of one function call, their
    // order would be unspecified.
    Alert alert;
    alert.code = record.readI32();
    alert.text = record.readText();
    return alert;
}

std::string readSharedMemoryName(Record& record)
{
    return record.readText();
}

std::string readStartupInfo(Record& record)
{
    return record.readText();
}

std::int32_t readBackgroundColour(Record& record)
{
    return record.readI32();
}

FileData readFileData(Record& record)
{
    FileData data;
    data.target = record.readU16();
    data.offset = record.readU64();
    data.data = copied(record.readBlock16());
    return data;
}

CanFrame readCanFrame(Record& record)
{
    CanFrame frame;
    // The length is passed on as received and does not steer the read: 8 data bytes are taken
    // whatever it says.
    frame.bus = record.readU8();
    frame.length = record.readU8();
    frame.identifier = record.readU32();
    frame.data = record.readArray<8>();
    return frame;
}

SerialData readSerialData(Record& record)
{
    SerialData data;
    data.port = record.readU8();
    data.data = copied(record.readBlock16());
    return data;
}

RegisterValue readRegisterValue(Record& record)
{
    RegisterValue value;
    value.code = record.readI32();
    value.value = record.readArray<16>();
    return value;
}

std::int32_t readRegisterRead(Record& record)
{
    return record.readI32();
}

std::uint16_t readKeyEvent(Record& record)
{
    return record.readU16();
}

CanFdFrame readCanFdFrame(Record& record)
{
    CanFdFrame frame;
    frame.bus = record.readU8();
    frame.length = record.readU8();
    frame.flags = record.readU8();
    frame.identifier = record.readU32();
    frame.data = record.readArray<64>();
    return frame;
}

} // namespace Message

// --- MessageWriter ---

void MessageWriter::reserveHeader(MessageId identifier)
{
    m_output.emplace_back(MessageHeader::Size, std::uint8_t{0});
    // An index, not a pointer: adding body buffers may reallocate the output and move its
    // elements.
    m_header = m_output.size() - 1;
    m_identifier = identifier;
    m_hasBody = false;
    m_used = 0;
    m_bodyLength = 0;
}

void MessageWriter::append(std::span<const std::uint8_t> bytes)
{
    // Empty input adds no buffer. 600 bytes into an empty body make a buffer of 1024; 500 more put
    // 424 there and the other 76 into a new buffer of 512.
    while (!bytes.empty()) {
        if (!m_hasBody || m_used == m_output.back().size()) {
            // A full buffer is counted as it is left behind; the current one is added in finish.
            if (m_hasBody)
                m_bodyLength += m_used;
            m_output.emplace_back(std::max(std::bit_ceil(bytes.size()), MinBodyBuffer), std::uint8_t{0});
            m_hasBody = true;
            m_used = 0;
        }
        // Taken after emplace_back, which would invalidate an earlier reference.
        MessageBuffer& buffer = m_output.back();
        const std::size_t count = std::min(bytes.size(), buffer.size() - m_used);
        std::copy_n(bytes.begin(), count, buffer.begin() + static_cast<std::ptrdiff_t>(m_used));
        m_used += count;
        bytes = bytes.subspan(count);
    }
}

void MessageWriter::appendLittleEndian(std::uint64_t value, std::size_t width)
{
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    append(std::span<const std::uint8_t>(bytes.data(), width));
}

void MessageWriter::appendBlock16(std::span<const std::uint8_t> bytes)
{
    // The size is converted before anything is appended, so a block that is too long throws with
    // none of its bytes written.
    appendU16(kelm::narrow_cast<std::uint16_t>(bytes.size()));
    append(bytes);
}

void MessageWriter::appendText(std::string_view text)
{
    // Without a zero byte, find returns npos and the whole text stays. For the bytes a, b, 0, c
    // this sends a, b and the closing zero.
    text = text.substr(0, text.find('\0'));
    append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    appendU8(0);
}

void MessageWriter::finish()
{
    if (m_hasBody) {
        // Cuts the unused tail, which would otherwise be sent as extra bytes beyond the announced
        // length.
        m_output.back().resize(m_used);
        m_bodyLength += m_used;
        m_hasBody = false;
    }
    // Tested on the 64-bit sum, before the cast to the header's 32 bits could shorten it.
    if (m_bodyLength > MaxBodyLength) {
        dropMessage();
        throw std::length_error("Body length exceeds limit");
    }
    const MessageHeader header{static_cast<std::uint16_t>(m_identifier), static_cast<std::uint32_t>(m_bodyLength)};
    const std::array<std::uint8_t, MessageHeader::Size> bytes = header.encode();
    std::copy(bytes.begin(), bytes.end(), m_output[m_header].begin());
}

void MessageWriter::dropMessage()
{
    // Earlier messages in the list stay. This relies on nobody else adding to the output while a
    // message is being built.
    m_output.erase(m_output.begin() + static_cast<std::ptrdiff_t>(m_header), m_output.end());
    m_hasBody = false;
    m_used = 0;
    m_bodyLength = 0;
}

template <class Fields>
void MessageWriter::writeMessage(MessageId identifier, Fields&& fields)
{
    // Kept outside the try: if it threw, m_header could still point at an earlier message, which
    // dropMessage would then erase.
    reserveHeader(identifier);
    try {
        fields();
    } catch (...) {
        dropMessage();
        throw;
    }
    finish();
}

void MessageWriter::writeStop()
{
    // With no fields, just the header goes out, with body length 0.
    writeMessage(MessageId::Stop, [] {});
}

void MessageWriter::writeAlert(const Message::Alert& alert)
{
    writeMessage(MessageId::Alert, [&] {
        appendI32(alert.code);
        appendText(alert.text);
    });
}

void MessageWriter::writeSharedMemoryName(std::string_view name)
{
    writeMessage(MessageId::SharedMemoryName, [&] {
        appendText(name);
    });
}

void MessageWriter::writeStartupInfo(std::string_view json)
{
    writeMessage(MessageId::StartupInfo, [&] {
        appendText(json);
    });
}

void MessageWriter::writeBackgroundColour(std::int32_t colour)
{
    writeMessage(MessageId::BackgroundColour, [&] {
        appendI32(colour);
    });
}

void MessageWriter::writeStart()
{
    writeMessage(MessageId::Start, [] {});
}

void MessageWriter::writeFileData(const Message::FileData& data)
{
    writeMessage(MessageId::FileData, [&] {
        appendU16(data.target);
        appendU64(data.offset);
        // More than 65535 bytes throws here, when target and offset are already appended;
        // writeMessage then removes them too. With 100 data bytes the body is 2 + 8 + 2 + 100 =
        // 112 bytes.
        appendBlock16(data.data);
    });
}

void MessageWriter::writeCanFrame(const Message::CanFrame& frame)
{
    writeMessage(MessageId::CanFrame, [&] {
        appendU8(frame.bus);
        appendU8(frame.length);
        appendU32(frame.identifier);
        // The array goes out whole, without a length field, so the body is 1 + 1 + 4 + 8 = 14
        // bytes whatever frame.length says.
        append(frame.data);
    });
}

void MessageWriter::writeSerialData(const Message::SerialData& data)
{
    writeMessage(MessageId::SerialData, [&] {
        appendU8(data.port);
        appendBlock16(data.data);
    });
}

void MessageWriter::writeRegisterValue(const Message::RegisterValue& value)
{
    writeMessage(MessageId::RegisterValue, [&] {
        appendI32(value.code);
        // Always 16 bytes, matching readArray<16> on the other end.
        append(value.value);
    });
}

void MessageWriter::writeRegisterRead(std::int32_t code)
{
    writeMessage(MessageId::RegisterRead, [&] {
        appendI32(code);
    });
}

void MessageWriter::writeKeyEvent(std::uint16_t key)
{
    writeMessage(MessageId::KeyEvent, [&] {
        appendU16(key);
    });
}

void MessageWriter::writeCanFdFrame(const Message::CanFdFrame& frame)
{
    writeMessage(MessageId::CanFdFrame, [&] {
        // Three single bytes put the identifier at offset 3 without padding; 3 + 4 + 64 gives the
        // 71 bytes of CanFdFrameSize.
        appendU8(frame.bus);
        appendU8(frame.length);
        appendU8(frame.flags);
        appendU32(frame.identifier);
        append(frame.data);
    });
}
