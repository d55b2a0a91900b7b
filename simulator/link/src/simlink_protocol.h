// The framing of the simulator link between the designer and the host program, the same in
// both: a six-byte header, then a body whose layout its identifier fixes.
//
// Header, packed little-endian:   offset 0 u16 identifier, offset 2 u32 body length.
// Bodies: integers little-endian in their own width, no padding; a text is its bytes and one
// zero byte; a block is its length field and that many bytes. A reader finds every field it
// needs inside the body and ignores bytes after the last one.
//
//   id  message            body                                                   bytes
//    0  Stop               -                                                       0
//    1  Alert              i32 code, text                                          5+
//    2  SharedMemoryName   text                                                    1+
//    3  StartupInfo        text (a JSON document)                                  1+
//    4  BackgroundColour   i32 0x00RRGGBB                                          4
//    5  Start              -                                                       0
//    6  FileData           u16 target, u64 offset, u16 length, data                12+
//    7  CanFrame           u8 bus, u8 length, u32 identifier, 8 data bytes         14
//    8  SerialData         u8 port, u16 length, data                               3+
//    9  RegisterValue      i32 code, 16 value bytes                                20
//   10  RegisterRead       i32 code                                                4
//   11  KeyEvent           u16 key                                                 2
//   12  CanFdFrame         u8 bus, u8 length, u8 flags, u32 identifier (at 3),     71
//                          64 data bytes (at 7)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class MessageId : std::uint16_t
{
    Stop = 0,
    Alert = 1,
    SharedMemoryName = 2,
    StartupInfo = 3,
    BackgroundColour = 4,
    Start = 5,
    FileData = 6,
    CanFrame = 7,
    SerialData = 8,
    RegisterValue = 9,
    RegisterRead = 10,
    KeyEvent = 11,
    CanFdFrame = 12,
};

constexpr std::uint16_t LastMessageId = 12;

struct MessageHeader
{
    static constexpr std::size_t Size = 6;

    std::uint16_t identifier = 0;
    std::uint32_t bodyLength = 0;

    static MessageHeader decode(std::span<const std::uint8_t, Size> bytes);
    std::array<std::uint8_t, Size> encode() const;
};

// Readers allocate what a header announces, so no header may announce more than this; the
// largest real body (a setup block of FileData) is below 33 KiB.
constexpr std::uint32_t MaxBodyLength = 16 * 1024 * 1024;

namespace Message {

class RecordException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A read that would leave the body: a body shorter than its fields, a text without its zero
// byte, a block running past the end.
class RecordExceptionRead : public RecordException
{
public:
    RecordExceptionRead() : RecordException("Message Read Error") {}
};

// A received message: its identifier and a cursor over its body. The body's bytes belong to
// the connection and stay valid only while the handler runs.
class Record
{
public:
    Record(std::uint16_t identifier, std::span<const std::uint8_t> body)
        : m_identifier(identifier), m_length(static_cast<std::uint32_t>(body.size())), m_cursor(body.data()),
          m_end(body.data() + body.size())
    {
    }

    std::uint16_t identifier() const { return m_identifier; }
    std::uint32_t length() const { return m_length; }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_cursor); }

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::uint64_t readU64();
    std::int32_t readI32();
    // Exactly size bytes.
    std::span<const std::uint8_t> readBlock(std::size_t size);
    template <std::size_t N>
    std::array<std::uint8_t, N> readArray()
    {
        std::array<std::uint8_t, N> out{};
        const std::span<const std::uint8_t> bytes = readBlock(N);
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
    // A u16 length, then that many bytes.
    std::span<const std::uint8_t> readBlock16();
    // The bytes before the next zero byte; the cursor moves past the zero.
    std::string readText();

private:
    std::uint64_t readLittleEndian(std::size_t width);

    std::uint16_t m_identifier;
    std::uint32_t m_length;
    const std::uint8_t* m_cursor;
    const std::uint8_t* m_end;
};

// The receiver of a link's messages, called once per complete frame on the link's thread.
// What it throws ends the link.
class Handler
{
public:
    virtual ~Handler() = default;
    virtual void handle(Record& record) = 0;
};

// --- Bodies, with their readers. Each reader takes the fields in wire order. ---

struct Alert
{
    std::int32_t code = 0;
    std::string text;
};

struct FileData
{
    std::uint16_t target = 0;   // 0: the setup memory
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> data;
};

struct CanFrame
{
    std::uint8_t bus = 0;
    std::uint8_t length = 0;   // the data bytes in use; all 8 always travel
    std::uint32_t identifier = 0;
    std::array<std::uint8_t, 8> data{};
};

struct SerialData
{
    std::uint8_t port = 0;
    std::vector<std::uint8_t> data;
};

// The code and value bytes of the plug-in's register access block, copied unchanged.
struct RegisterValue
{
    std::int32_t code = 0;
    std::array<std::uint8_t, 16> value{};
};

struct CanFdFrame
{
    std::uint8_t bus = 0;
    std::uint8_t length = 0;
    std::uint8_t flags = 0;
    std::uint32_t identifier = 0;
    std::array<std::uint8_t, 64> data{};
};

constexpr std::size_t CanFrameSize = 14;
constexpr std::size_t RegisterValueSize = 20;
constexpr std::size_t CanFdFrameSize = 71;

Alert readAlert(Record& record);
std::string readSharedMemoryName(Record& record);
std::string readStartupInfo(Record& record);
std::int32_t readBackgroundColour(Record& record);
FileData readFileData(Record& record);
CanFrame readCanFrame(Record& record);
SerialData readSerialData(Record& record);
RegisterValue readRegisterValue(Record& record);
std::int32_t readRegisterRead(Record& record);
std::uint16_t readKeyEvent(Record& record);
CanFdFrame readCanFdFrame(Record& record);

} // namespace Message

// One byte buffer of a message being sent: a header or a piece of a body.
using MessageBuffer = std::vector<std::uint8_t>;

// Builds messages into a list of buffers that one gathering write sends: per message a
// six-byte header buffer, filled last, and body buffers of at least 512 bytes, each a power
// of two large enough for what was left to copy when it was made, the last cut to its use.
class MessageWriter
{
public:
    static constexpr std::size_t MinBodyBuffer = 512;

    explicit MessageWriter(std::vector<MessageBuffer>& output) : m_output(output) {}

    // The steps of one message: reserveHeader, any appends, finish.
    void reserveHeader(MessageId identifier);
    void append(std::span<const std::uint8_t> bytes);
    void appendU8(std::uint8_t value) { appendLittleEndian(value, 1); }
    void appendU16(std::uint16_t value) { appendLittleEndian(value, 2); }
    void appendU32(std::uint32_t value) { appendLittleEndian(value, 4); }
    void appendU64(std::uint64_t value) { appendLittleEndian(value, 8); }
    void appendI32(std::int32_t value) { appendLittleEndian(static_cast<std::uint32_t>(value), 4); }
    // A u16 length and the bytes; more than 65535 bytes throws kelm::narrow_cast_error.
    void appendBlock16(std::span<const std::uint8_t> bytes);
    // The bytes and a zero byte. A text is cut at a zero byte of its own, as a reader would.
    void appendText(std::string_view text);
    // Fills the header. A body above MaxBodyLength throws std::length_error and takes the
    // message's buffers out of the output again.
    void finish();

    // Whole messages. One that throws leaves the output as it was, so that no zeroed header
    // or loose body bytes go out with the next write.
    void writeStop();
    void writeAlert(const Message::Alert& alert);
    void writeSharedMemoryName(std::string_view name);
    void writeStartupInfo(std::string_view json);
    void writeBackgroundColour(std::int32_t colour);
    void writeStart();
    void writeFileData(const Message::FileData& data);
    void writeCanFrame(const Message::CanFrame& frame);
    void writeSerialData(const Message::SerialData& data);
    void writeRegisterValue(const Message::RegisterValue& value);
    void writeRegisterRead(std::int32_t code);
    void writeKeyEvent(std::uint16_t key);
    void writeCanFdFrame(const Message::CanFdFrame& frame);

private:
    void appendLittleEndian(std::uint64_t value, std::size_t width);
    // Takes the message being built out of the output.
    void dropMessage();
    template <class Fields>
    void writeMessage(MessageId identifier, Fields&& fields);

    std::vector<MessageBuffer>& m_output;
    MessageId m_identifier = MessageId::Stop;
    std::size_t m_header = 0;        // index of the header buffer in the output
    bool m_hasBody = false;          // whether the last output buffer is this message's body buffer
    std::size_t m_used = 0;          // bytes written into that body buffer
    std::uint64_t m_bodyLength = 0;  // bytes of the finished body buffers
};
