#include "comms/kelmcom_protocol.h"

#include "base/kelmcom_failures.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace kelmcom {

namespace {

using Bytes = IProtocol::Bytes;
using ByteVector = IProtocol::ByteVector;
using Command = ProtocolCommand;

// Wire bytes of the compact and extended forms and of the control letters.
constexpr std::uint8_t CompactWrite = 0x80;
constexpr std::uint8_t CompactRead = 0xC0;
constexpr std::uint8_t CompactTwoBytes = 0x20;
constexpr std::uint8_t ExtendedWrite = 0x20;
constexpr std::uint8_t ExtendedRead = 0x30;
constexpr std::uint8_t LongReadByte = 0x03;
constexpr std::uint8_t LongWriteByte = 0x02;
constexpr std::uint8_t LongSizelessCode = 15;
constexpr std::uint8_t BlockByte = 0x08;
constexpr std::uint8_t Control4Byte = 0x60;
constexpr std::uint32_t CompactAddressMask = 0x1FFF;
constexpr std::uint32_t LargestCompactAddress1 = 0x1FFF;
constexpr std::uint32_t LargestCompactAddress2 = 0x1FFE;

// Lengths are computed in 64 bits: a size from the wire may be anything.
std::int32_t saturated(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

[[noreturn]] void commandError()
{
    throw kelm::Exception(kelm::translate(L"Protocol command error"));
}

// The number of the highest set bit; 0 for 0.
std::uint32_t highestBit(std::uint32_t value)
{
    return value == 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(value) - 1);
}

std::uint8_t xorOf(Bytes bytes)
{
    std::uint8_t x = 0;
    for (const std::uint8_t byte : bytes)
        x ^= byte;
    return x;
}

std::uint32_t bigEndian32(Bytes bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
}

void appendBigEndian32(ByteVector& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

bool isAllOnesFrame(Bytes bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF;
}

bool isReadOrWrite(const Command& command)
{
    return command.type == Command::Read || command.type == Command::Write;
}

// A read that the compact form can carry.
bool fitsCompactRead(const Command& command)
{
    const auto address = static_cast<std::uint32_t>(command.address);
    return (command.size == 1 && address <= LargestCompactAddress1) ||
           (command.size == 2 && address <= LargestCompactAddress2);
}

Command freshCommand()
{
    Command command;
    command.option = 1;
    return command;
}

void setData(ByteVector* data, Bytes bytes)
{
    if (data != nullptr)
        data->assign(bytes.begin(), bytes.end());
}

// The shared codec of the 13-bit and the extended protocol; `extended` tells which.
struct KelmCodec
{
    bool extended;

    bool usesExtendedForm(const ProtocolSettings& settings, const Command& command) const
    {
        if (!extended || (command.flags & Command::CompactFormFlag) != 0)
            return false;
        if ((command.flags & Command::ExtendedFormFlag) != 0)
            return true;
        if (command.type == Command::Write)
            return true;
        if (command.type == Command::Read)
            return !(settings.shortReads && command.size <= 2 && (command.address == -1 || fitsCompactRead(command)));
        return false;
    }

    // The encoder's own choice differs for a read at address -1, which it sends extended.
    bool encodesCompact(const ProtocolSettings& settings, const Command& command) const
    {
        if (!extended || (command.flags & Command::CompactFormFlag) != 0)
            return true;
        return command.type == Command::Read && fitsCompactRead(command) && settings.shortReads &&
               (command.flags & Command::ExtendedFormFlag) == 0;
    }

    void encode(const ProtocolSettings& settings, ByteVector& out, const Command& command) const
    {
        out.clear();
        const auto address = static_cast<std::uint32_t>(command.address);
        const auto size = static_cast<std::uint32_t>(command.size);
        switch (command.type) {
        case Command::Read:
        case Command::Write:
            if (encodesCompact(settings, command))
                encodeCompact(out, command);
            else
                encodeExtended(out, command);
            return;
        case Command::Control4:
            out.push_back(static_cast<std::uint8_t>(Control4Byte | (address & 0x1F)));
            return;
        case Command::ControlL:
            out.push_back('L');
            return;
        case Command::Control5C:
        case Command::ControlX:
            out.push_back(command.type == Command::Control5C ? 0x5C : 'X');
            out.push_back(static_cast<std::uint8_t>(size >> 16));
            out.push_back(static_cast<std::uint8_t>(size >> 8));
            out.push_back(static_cast<std::uint8_t>(size));
            return;
        case Command::ControlH:
            out.push_back('H');
            return;
        case Command::ControlN:
            out.push_back('N');
            return;
        case Command::ControlJ:
            out.push_back('J');
            return;
        case Command::LongRead:
        case Command::LongWrite:
        case Command::LongSizeless:
            encodeLong(out, command);
            return;
        case Command::CommandG:
        case Command::CheckedG:
            out.push_back('G');
            return;
        case Command::CheckedData:
            out.assign(command.data.begin(), command.data.end());
            appendCheckBytes(command.option, out);
            return;
        case Command::CheckedF:
            out.push_back('f');
            return;
        case Command::CommandZ:
            out.push_back('Z');
            return;
        case Command::CommandX:
            out.push_back('X');
            return;
        case Command::CommandS:
            out.push_back('S');
            out.insert(out.end(), command.data.begin(), command.data.end());
            return;
        case Command::CommandY:
        case Command::CommandY2:
            out.push_back('Y');
            return;
        case 35:
        case 36:
        case 37:
            throw kelm::Exception(kelm::translate(L"ECU File type not handled by this version of software"));
        case Command::RawData:
            out.assign(command.data.begin(), command.data.end());
            return;
        default:
            commandError();
        }
    }

    static void encodeCompact(ByteVector& out, const Command& command)
    {
        const auto address = static_cast<std::uint32_t>(command.address);
        const std::uint8_t width = command.size == 2 ? CompactTwoBytes : 0;
        const auto high = static_cast<std::uint8_t>((address >> 8) & 0x1F);
        const auto low = static_cast<std::uint8_t>(address & 0xFF);
        if (command.type == Command::Read) {
            out.assign({static_cast<std::uint8_t>(CompactRead | width | high), low});
            return;
        }
        // A write sends at least one data byte; none would leave nothing to send.
        const std::size_t n = command.data.size();
        if (n == 0)
            commandError();
        const std::uint8_t first = n == 1 || command.size != 2 ? 0 : command.data[n - 2];
        out.assign({static_cast<std::uint8_t>(CompactWrite | width | high), low, first, command.data[n - 1]});
    }

    static void encodeExtended(ByteVector& out, const Command& command)
    {
        const auto address = static_cast<std::uint32_t>(command.address);
        const auto size = static_cast<std::uint32_t>(command.size);
        const auto k = static_cast<std::uint8_t>(highestBit(size));
        const auto high = static_cast<std::uint8_t>(address >> 8);
        const auto low = static_cast<std::uint8_t>(address);
        if (command.type == Command::Read) {
            out.assign({static_cast<std::uint8_t>(ExtendedRead | k), high, low});
            return;
        }
        // The value is size bytes of the data; less data than that is refused, not read past.
        if (command.size < 0 || command.data.size() < size)
            commandError();
        out.reserve(size + 4);
        out.assign({static_cast<std::uint8_t>(ExtendedWrite | k), high, low});
        out.insert(out.end(), command.data.begin(), command.data.begin() + size);
        out.push_back(xorOf(out));
    }

    static void encodeLong(ByteVector& out, const Command& command)
    {
        const std::uint32_t segment = boost::any_cast<std::uint32_t>(command.parameter);
        const auto size = static_cast<std::uint32_t>(command.size);
        const bool carriesData = command.type == Command::LongWrite;
        if (carriesData && (command.size < 0 || command.data.size() < size))
            commandError();
        const std::uint32_t k = command.type == Command::LongSizeless ? LongSizelessCode : highestBit(size);
        out.push_back(command.type == Command::LongRead ? LongReadByte : LongWriteByte);
        out.push_back(static_cast<std::uint8_t>((segment << 4) | k));
        appendBigEndian32(out, static_cast<std::uint32_t>(command.address));
        if (command.type == Command::LongRead)
            return;
        if (carriesData)
            out.insert(out.end(), command.data.begin(), command.data.begin() + size);
        out.push_back(xorOf(out));
    }

    std::int32_t decode(Bytes in, Command* command, ByteVector* data) const
    {
        if (in.empty())
            return 0;
        const std::uint8_t b0 = in[0];
        if (extended && (b0 & 0xE0) == 0x20)
            return decodeExtended(in, command, data);
        if (extended && (b0 == LongReadByte || b0 == LongWriteByte))
            return decodeLong(in, command, data);
        if (b0 >= 0x80)
            return decodeCompact(in, command, data);
        if ((b0 & 0xFE) == BlockByte)
            return decodeBlock(in, command, data);
        return decodeControl(in, command, data);
    }

    static std::int32_t decodeCompact(Bytes in, Command* command, ByteVector* data)
    {
        if (isAllOnesFrame(in)) {
            if (command != nullptr)
                command->type = Command::AllOnes;
            if (data != nullptr)
                data->clear();
            return 4;
        }
        const std::uint8_t b0 = in[0];
        const std::uint16_t type = (b0 & 0x40) != 0 ? Command::Read : Command::Write;
        if (in.size() == 1) {
            if (command != nullptr) {
                *command = freshCommand();
                command->address = -1;
                command->size = 1;
                command->type = type;
                command->flags = Command::DecodedFlag;
            }
            return 1;
        }
        const std::int32_t size = (b0 & 0x20) != 0 ? 2 : 1;
        if (command != nullptr) {
            *command = freshCommand();
            command->address = static_cast<std::int32_t>(((std::uint32_t{b0} << 8) | in[1]) & CompactAddressMask);
            command->size = size;
            command->type = type;
            command->flags = Command::DecodedFlag;
        }
        if (in.size() >= 4)
            setData(data, size == 2 ? in.subspan(2, 2) : in.subspan(3, 1));
        return 4;
    }

    static std::int32_t decodeExtended(Bytes in, Command* command, ByteVector* data)
    {
        const std::uint8_t b0 = in[0];
        const std::int32_t size = std::int32_t{1} << (b0 & 0x0F);
        const std::uint16_t type = (b0 & 0x10) != 0 ? Command::Read : Command::Write;
        if (command != nullptr) {
            *command = freshCommand();
            command->size = size;
            command->type = type;
            command->address = in.size() >= 3 ? static_cast<std::int32_t>((std::uint32_t{in[1]} << 8) | in[2]) : -1;
            command->flags = Command::DecodedFlag | Command::ExtendedFormFlag;
        }
        if (in.size() >= 4)
            setData(data, in.subspan(3, std::min<std::size_t>(in.size() - 3, static_cast<std::size_t>(size))));
        else if (in.size() == 3 && data != nullptr)
            data->clear();
        return type == Command::Read ? size + 4 : 4;
    }

    static std::int32_t decodeLong(Bytes in, Command* command, ByteVector* data)
    {
        std::uint16_t type = (in[0] & 1) != 0 ? Command::LongRead : Command::LongWrite;
        std::int32_t size = 0;
        boost::any parameter;
        if (in.size() >= 2) {
            const std::uint8_t c = in[1] & 0x0F;
            if (c == LongSizelessCode) {
                type = Command::LongSizeless;
                size = LongSizelessCode;
            } else {
                size = std::int32_t{1} << c;
            }
            parameter = std::uint32_t{static_cast<std::uint32_t>(in[1] >> 4)};
        }
        if (command != nullptr) {
            *command = freshCommand();
            command->type = type;
            command->size = size;
            command->parameter = std::move(parameter);
            command->address = in.size() >= 6 ? static_cast<std::int32_t>(bigEndian32(in, 2)) : -1;
            command->flags = Command::DecodedFlag | Command::ExtendedFormFlag;
        }
        if (in.size() >= 7)
            setData(data, in.subspan(6, std::min<std::size_t>(in.size() - 6, static_cast<std::size_t>(size))));
        else if (in.size() == 6 && data != nullptr)
            data->clear();
        return size + 6;
    }

    static std::int32_t decodeBlock(Bytes in, Command* command, ByteVector* data)
    {
        if (in.size() < 9) {
            if (command != nullptr)
                command->type = Command::Unrecognised;
            return 0;
        }
        const std::uint32_t size = bigEndian32(in, 1);
        const bool withData = (in[0] & 1) != 0;
        if (command != nullptr) {
            *command = freshCommand();
            command->type = withData ? Command::BlockWithData : Command::Block;
            command->size = static_cast<std::int32_t>(size);
            command->address = static_cast<std::int32_t>(bigEndian32(in, 5));
            command->flags = Command::DecodedFlag | Command::ExtendedFormFlag;
        }
        if (withData)
            setData(data, in.subspan(9));
        return saturated(std::int64_t{size} + 9);
    }

    static std::int32_t decodeControl(Bytes in, Command* command, ByteVector* data)
    {
        const std::uint8_t b0 = in[0];
        std::uint16_t type = Command::Unrecognised;
        std::int32_t result = 0;
        if (b0 >= 0x60 && b0 <= 0x7F) {
            type = Command::Control4;
            result = saturated(static_cast<std::int64_t>(in.size()));
        } else if (b0 >= 0x40 && b0 <= 0x5F) {
            const bool x = (b0 & 0x10) != 0;
            const bool bit2 = (b0 & 0x04) != 0;
            if ((b0 & 0x02) != 0)
                type = x ? Command::Unrecognised : bit2 ? Command::ControlN : Command::ControlJ;
            else
                type = bit2 ? (x ? Command::Control5C : Command::ControlL) : x ? Command::ControlX : Command::ControlH;
            result = 4;
        }
        if (command != nullptr)
            command->type = type;
        setData(data, in);
        return result;
    }

    std::int32_t decodeResponse(ProtocolTransaction& transaction, Bytes received) const
    {
        ByteVector decoded;
        const std::int32_t result = decode(received, nullptr, &decoded);
        transaction.response = std::move(decoded);
        return result;
    }

    static std::int64_t checkBytes(const Command& command)
    {
        return static_cast<std::int64_t>(checkByteCount(command.option));
    }

    std::int32_t responseLength(const ProtocolSettings& settings, const Command& command) const
    {
        const std::int64_t s = command.size;
        switch (command.type) {
        case Command::Read:
            return usesExtendedForm(settings, command) ? saturated(s + 4) : 4;
        case Command::Write:
            return command.option == Command::NoResponseOption ? 0 : 4;
        case Command::Control4:
            return saturated(s + 1);
        case Command::ControlL:
        case Command::Control5C:
        case Command::ControlX:
        case Command::ControlH:
        case Command::ControlN:
        case Command::ControlJ:
            return 4;
        case Command::CommandG:
        case Command::CheckedData:
        case Command::CommandZ:
        case Command::CommandX:
        case Command::CommandY:
        case Command::CommandY2:
            return 1;
        case Command::CheckedG:
        case Command::CheckedF:
        case Command::CheckedResponse:
            return saturated(s + checkBytes(command));
        case Command::LongRead:
            return saturated(s + 7);
        case Command::LongWrite:
        case Command::LongSizeless:
            return 7;
        default:
            return 0;
        }
    }

    // The request length for a payload (requestLength), or the one requestIncomplete waits
    // for (forIncomplete), which counts the command's own size instead.
    std::int32_t requestLengthOf(const Command& command, std::int64_t payload, bool extendedForm,
                                 bool forIncomplete) const
    {
        const std::int64_t s = command.size;
        switch (command.type) {
        case Command::Read:
            return extendedForm ? 3 : 2;
        case Command::Write:
            return extendedForm ? saturated((forIncomplete ? s : payload) + 4) : 4;
        case Command::Control5C:
        case Command::ControlX:
            return forIncomplete ? 1 : 4;
        case Command::Control4:
        case Command::ControlL:
        case Command::ControlH:
        case Command::ControlN:
        case Command::ControlJ:
        case Command::CommandG:
        case Command::CheckedG:
        case Command::CheckedF:
        case Command::CommandZ:
        case Command::CommandX:
        case Command::CommandY:
        case Command::CommandY2:
            return 1;
        case Command::CheckedData:
            return saturated((forIncomplete ? s : payload) + checkBytes(command));
        case Command::CommandS:
            return forIncomplete ? 5 : saturated(payload + 1);
        case Command::LongRead:
            return forIncomplete ? 6 : 5;
        case Command::LongWrite:
            return saturated(s + (forIncomplete ? 7 : 6));
        case Command::LongSizeless:
            return forIncomplete ? 7 : 6;
        case Command::RawData:
            return saturated(static_cast<std::int64_t>(command.data.size()));
        default:
            return 0;
        }
    }

    static bool incomplete(std::int32_t expected, std::size_t received, std::int32_t& missing)
    {
        const std::int64_t gap = std::int64_t{expected} - static_cast<std::int64_t>(received);
        if (gap > 0) {
            missing = saturated(gap);
            return true;
        }
        missing = 0;
        return false;
    }

    bool responseIncomplete(const ProtocolSettings& settings, const Command& command, Bytes received,
                            std::int32_t& missing) const
    {
        if (extended && isAllOnesFrame(received))
            return false;
        return incomplete(responseLength(settings, command), received.size(), missing);
    }

    bool requestIncomplete(const ProtocolSettings& settings, const Command& command, Bytes received,
                           std::int32_t& missing) const
    {
        bool extendedForm = false;
        if (extended)
            extendedForm = received.empty() ? usesExtendedForm(settings, command) : (received[0] & 0xE0) == 0x20;
        return incomplete(requestLengthOf(command, 0, extendedForm, true), received.size(), missing);
    }

    IProtocol::ResponseCheck responseCheck(const ProtocolSettings& settings, const Command& command) const
    {
        if (extended) {
            if (command.type == Command::LongRead)
                return &longReadCheck;
            if (command.type == Command::LongWrite || command.type == Command::LongSizeless)
                return &longWriteCheck;
            if (isReadOrWrite(command) && usesExtendedForm(settings, command))
                return command.type == Command::Read ? &extendedReadCheck : &extendedWriteCheck;
        }
        switch (command.type) {
        case Command::Read:
            return [](Bytes request, Bytes response) {
                return request.size() >= 2 && response.size() >= 2 && request[0] == response[0] &&
                       request[1] == response[1];
            };
        case Command::Write:
        case Command::Control5C:
        case Command::ControlX:
        case Command::CommandG:
        case Command::CommandZ:
        case Command::CommandX:
            return [](Bytes request, Bytes response) { return std::ranges::equal(request, response); };
        case Command::Control4:
            return [](Bytes request, Bytes response) {
                return !request.empty() && !response.empty() && request[0] == response[0];
            };
        case Command::ControlL:
        case Command::ControlH:
        case Command::ControlN:
        case Command::ControlJ:
            return [](Bytes, Bytes response) { return !(response.size() == 4 && isAllOnesFrame(response)); };
        case Command::CheckedG:
        case Command::CheckedF:
        case Command::CheckedResponse:
            if (const MessageCheck check = messageCheckOf(command.option))
                return [check](Bytes, Bytes response) { return check(response); };
            return {};
        default:
            return {};
        }
    }

    static bool extendedReadCheck(Bytes request, Bytes response)
    {
        return response.size() >= 5 && sameShortHeader(request, response) &&
               static_cast<std::int64_t>(response.size()) == (std::int64_t{1} << (request[0] & 0x0F)) + 4 &&
               xorOf(response.first(response.size() - 1)) == response.back();
    }

    static bool extendedWriteCheck(Bytes request, Bytes response)
    {
        return request.size() > 3 && response.size() > 3 && sameShortHeader(request, response) &&
               request.back() == response.back();
    }

    static bool longReadCheck(Bytes request, Bytes response)
    {
        return response.size() >= 7 && sameLongHeader(request, response) &&
               static_cast<std::int64_t>(response.size()) == (std::int64_t{1} << (request[1] & 0x0F)) + 7 &&
               xorOf(response.first(response.size() - 1)) == response.back();
    }

    static bool longWriteCheck(Bytes request, Bytes response)
    {
        return request.size() > 6 && response.size() > 6 && sameLongHeader(request, response) &&
               request.back() == response.back();
    }

    void fitCommand(const ProtocolSettings& settings, Command& command) const
    {
        if (extended) {
            if (command.type >= Command::LongRead && command.type <= Command::LongSizeless)
                return;
            if (usesExtendedForm(settings, command)) {
                const std::int32_t limit = command.type == Command::Read ? settings.maxReadSize : settings.maxWriteSize;
                const std::uint32_t fitted =
                    std::min(static_cast<std::uint32_t>(command.size), static_cast<std::uint32_t>(limit));
                command.size = fitted == 0 ? 1 : std::int32_t{1} << std::min<std::uint32_t>(highestBit(fitted), 15);
                return;
            }
        }
        if (!isReadOrWrite(command) || command.size <= 1)
            return;
        command.size = command.type == Command::Read || settings.maxWriteSize >= 2 ? 2 : 1;
    }
};

constexpr KelmCodec Compact13bit{false};
constexpr KelmCodec Extended{true};

bool isControl(const Command& command)
{
    return command.type >= Command::Control4 && command.type <= Command::ControlJ;
}

} // namespace

ProtocolCommand::ProtocolCommand(const ProtocolCommand& other)
    : address(other.address),
      size(other.size),
      addressExtension(other.addressExtension),
      type(other.type),
      option(other.option),
      flags(other.flags & FlagMask),
      parameter(other.parameter),
      data(other.data)
{
}

ProtocolCommand& ProtocolCommand::operator=(const ProtocolCommand& other)
{
    if (this != &other) {
        ProtocolCommand copy(other);
        *this = std::move(copy);
    }
    return *this;
}

IProtocol::~IProtocol() = default;

bool sameShortHeader(IProtocol::Bytes a, IProtocol::Bytes b)
{
    return a.size() >= 3 && b.size() >= 3 && std::equal(a.begin(), a.begin() + 3, b.begin());
}

bool sameLongHeader(IProtocol::Bytes a, IProtocol::Bytes b)
{
    return a.size() >= 6 && b.size() >= 6 && std::equal(a.begin(), a.begin() + 6, b.begin());
}

const ProtocolSettings& ProtocolSettings::ofId(int id)
{
    // Made at first use; constant afterwards.
    static const ProtocolSettings none{&IProtocolInvalid::instance(), 0, 0, true};
    static const ProtocolSettings compact{&IProtocolKelm13bit::instance(), 2, 1, true};
    static const ProtocolSettings extended{&IProtocolKelmExtended::instance(), 2, 1, true};
    static const ProtocolSettings xcp{&IProtocolXcp::instance(), 2, 1, true};
    switch (id) {
    case NoProtocolId:
        return none;
    case Kelm13bitId:
        return compact;
    case KelmExtendedId:
        return extended;
    case XcpId:
        return xcp;
    default:
        throw InvalidProtocolException();
    }
}

int ProtocolSettings::id() const
{
    for (const int candidate : {NoProtocolId, Kelm13bitId, KelmExtendedId, XcpId})
        if (ofId(candidate).protocol == protocol)
            return candidate;
    return NoProtocolId;
}

// The two empty codecs.
#define KELMCOM_EMPTY_PROTOCOL(Class)                                                                               \
    const Class& Class::instance()                                                                                  \
    {                                                                                                               \
        static const Class codec;                                                                                   \
        return codec;                                                                                               \
    }                                                                                                               \
    void Class::encode(const ProtocolSettings&, ByteVector&, const ProtocolCommand&) const {}                       \
    std::int32_t Class::decodeResponse(const ProtocolSettings&, ProtocolTransaction&, Bytes) const { return 0; }   \
    std::int32_t Class::decode(const ProtocolSettings&, Bytes, ProtocolCommand*, ByteVector*) const { return 0; } \
    bool Class::responseIncomplete(const ProtocolSettings&, const ProtocolCommand&, Bytes, std::int32_t&) const   \
    {                                                                                                               \
        return false;                                                                                               \
    }                                                                                                               \
    bool Class::requestIncomplete(const ProtocolSettings&, const ProtocolCommand&, Bytes, std::int32_t&) const    \
    {                                                                                                               \
        return false;                                                                                               \
    }                                                                                                               \
    std::int32_t Class::responseLength(const ProtocolSettings&, const ProtocolCommand&) const { return 0; }        \
    std::int32_t Class::requestLength(const ProtocolSettings&, const ProtocolCommand&, std::int32_t) const         \
    {                                                                                                               \
        return 0;                                                                                                   \
    }                                                                                                               \
    IProtocol::ResponseCheck Class::responseCheck(const ProtocolSettings&, const ProtocolCommand&) const { return {}; } \
    void Class::fitCommand(const ProtocolSettings&, ProtocolCommand&) const {}                                      \
    bool Class::isControlCommand(const ProtocolSettings&, const ProtocolCommand&) const { return false; }          \
    bool Class::usesExtendedForm(const ProtocolSettings&, const ProtocolCommand&) const { return false; }

KELMCOM_EMPTY_PROTOCOL(IProtocolInvalid)
KELMCOM_EMPTY_PROTOCOL(IProtocolXcp)
#undef KELMCOM_EMPTY_PROTOCOL

// The two codecs of the library's own protocol, over the shared codec.
#define KELMCOM_KELM_PROTOCOL(Class, codec)                                                                         \
    const Class& Class::instance()                                                                                  \
    {                                                                                                               \
        static const Class instance;                                                                                \
        return instance;                                                                                            \
    }                                                                                                               \
    void Class::encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const     \
    {                                                                                                               \
        try {                                                                                                       \
            codec.encode(settings, out, command);                                                                   \
        } catch (...) {                                                                                             \
            out.clear();                                                                                            \
            throw;                                                                                                  \
        }                                                                                                           \
    }                                                                                                               \
    std::int32_t Class::decodeResponse(const ProtocolSettings&, ProtocolTransaction& transaction, Bytes received)  \
        const                                                                                                       \
    {                                                                                                               \
        return codec.decodeResponse(transaction, received);                                                         \
    }                                                                                                               \
    std::int32_t Class::decode(const ProtocolSettings&, Bytes received, ProtocolCommand* command, ByteVector* data) \
        const                                                                                                       \
    {                                                                                                               \
        return codec.decode(received, command, data);                                                               \
    }                                                                                                               \
    bool Class::responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command,               \
                                   Bytes received, std::int32_t& missing) const                                     \
    {                                                                                                               \
        return codec.responseIncomplete(settings, command, received, missing);                                      \
    }                                                                                                               \
    bool Class::requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received, \
                                  std::int32_t& missing) const                                                      \
    {                                                                                                               \
        return codec.requestIncomplete(settings, command, received, missing);                                       \
    }                                                                                                               \
    std::int32_t Class::responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const     \
    {                                                                                                               \
        return codec.responseLength(settings, command);                                                             \
    }                                                                                                               \
    std::int32_t Class::requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,            \
                                      std::int32_t payload) const                                                   \
    {                                                                                                               \
        return codec.requestLengthOf(command, payload, codec.usesExtendedForm(settings, command), false);           \
    }                                                                                                               \
    IProtocol::ResponseCheck Class::responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) \
        const                                                                                                       \
    {                                                                                                               \
        return codec.responseCheck(settings, command);                                                              \
    }                                                                                                               \
    void Class::fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const                        \
    {                                                                                                               \
        codec.fitCommand(settings, command);                                                                        \
    }                                                                                                               \
    bool Class::isControlCommand(const ProtocolSettings&, const ProtocolCommand& command) const                    \
    {                                                                                                               \
        return isControl(command);                                                                                  \
    }                                                                                                               \
    bool Class::usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const           \
    {                                                                                                               \
        return codec.usesExtendedForm(settings, command);                                                           \
    }

KELMCOM_KELM_PROTOCOL(IProtocolKelm13bit, Compact13bit)
KELMCOM_KELM_PROTOCOL(IProtocolKelmExtended, Extended)
#undef KELMCOM_KELM_PROTOCOL

} // namespace kelmcom
