// Received bytes through both protocol codecs: every prefix decodes to a frame or to 0 without
// reading past it, and every length, incomplete and check query on the decoded command
// answers. Reads and writes built from the input are encoded and decoded again and give back
// their type, address, size and data, in the compact, extended and long forms; an extended
// read's response built from the request passes its check.
#include "fuzz_support.h"

#include "comms/kelmcom_protocol.h"

#include "base/kelm_exception.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

using kelmcom::IProtocol;
using kelmcom::ProtocolCommand;
using kelmcom::ProtocolSettings;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string show(const ProtocolCommand& command)
{
    return "type " + std::to_string(command.type) + " address " + std::to_string(command.address) + " size " +
           std::to_string(command.size) + " data " + fuzz::hex(Bytes(command.data.begin(), command.data.end()));
}

void query(const IProtocol& codec, const ProtocolSettings& settings, const ProtocolCommand& command, const Bytes& bytes)
{
    std::int32_t missing = 0;
    (void)codec.responseIncomplete(settings, command, bytes, missing);
    (void)codec.requestIncomplete(settings, command, bytes, missing);
    (void)codec.responseLength(settings, command);
    (void)codec.requestLength(settings, command, static_cast<std::int32_t>(bytes.size()));
    if (const IProtocol::ResponseCheck check = codec.responseCheck(settings, command))
        (void)check(bytes, bytes);
    ProtocolCommand fitted = command;
    codec.fitCommand(settings, fitted);
    (void)codec.usesExtendedForm(settings, command);
    Bytes out;
    try {
        codec.encode(settings, out, command);
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(out.empty(), "a failed encoding left bytes");
    } catch (const boost::bad_any_cast&) {
        FUZZ_CHECK(out.empty(), "a failed encoding left bytes");
    }
}

void decodeAll(const IProtocol& codec, const ProtocolSettings& settings, const Bytes& received)
{
    for (std::size_t length = 0; length <= received.size(); ++length) {
        // A copy of exactly this length, so the sanitizer sees any read past it.
        const Bytes prefix(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(length));
        ProtocolCommand command;
        Bytes data;
        const std::int32_t result = codec.decode(settings, prefix, &command, &data);
        FUZZ_CHECK(length != 0 || result == 0, "empty input recognised");
        FUZZ_CHECK(data.size() <= prefix.size(), "decoded more data than received");
        kelmcom::ProtocolTransaction transaction;
        FUZZ_CHECK(codec.decodeResponse(settings, transaction, prefix) == result, "decodeResponse differs");
        query(codec, settings, command, prefix);
    }
}

// Encodes, decodes and compares; data is compared when the form carries it.
void roundTrip(const IProtocol& codec, const ProtocolSettings& settings, const ProtocolCommand& command, bool withData)
{
    Bytes wire;
    codec.encode(settings, wire, command);
    ProtocolCommand back;
    Bytes data;
    const std::int32_t result = codec.decode(settings, wire, &back, &data);
    FUZZ_CHECK(result > 0, show(command) + " -> " + fuzz::hex(wire));
    FUZZ_CHECK(back.type == command.type && back.address == command.address && back.size == command.size,
               show(command) + " came back as " + show(back) + " from " + fuzz::hex(wire));
    if (withData)
        FUZZ_CHECK(data == Bytes(command.data.begin(), command.data.end()), show(command) + " data " + fuzz::hex(data));
    if (command.parameter.type() == typeid(std::uint32_t))
        FUZZ_CHECK(boost::any_cast<std::uint32_t>(back.parameter) == boost::any_cast<std::uint32_t>(command.parameter),
                   show(command));
}

ProtocolCommand made(std::uint16_t type, std::int32_t address, std::int32_t size, fuzz::Input& input, bool withData)
{
    ProtocolCommand command;
    command.type = type;
    command.address = address;
    command.size = size;
    if (withData)
        for (std::int32_t i = 0; i < size; ++i)
            command.data.push_back(input.byte());
    return command;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0xF2, 0x34},
        {0xB2, 0x34, 0x01, 0x02},
        {0x20, 0x00, 0x10, 0x7F, 0x4F},
        {0x31, 0x1F, 0xFF, 0xAA, 0xBB, 0xCC},
        {0x03, 0x22, 0x00, 0x01, 0x23, 0x45},
        {0x02, 0x2F, 0, 0, 0, 0x10, 0x3D},
        {0x09, 0, 0, 0, 2, 0, 0, 0x12, 0x34, 0xAA, 0xBB},
        {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF},
        {0x4C, 0, 0, 0},
        {0x65, 1},
        {0xC0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const IProtocol& compact = kelmcom::IProtocolKelm13bit::instance();
    const IProtocol& extended = kelmcom::IProtocolKelmExtended::instance();
    const Bytes received(data, data + size);
    for (const int id : {0, 1}) {
        ProtocolSettings settings = ProtocolSettings::ofId(id);
        decodeAll(compact, settings, received);
        settings.shortReads = false;
        settings.maxReadSize = 1 << 20;
        settings.maxWriteSize = -1;
        decodeAll(extended, settings, received);
    }

    fuzz::Input input(data, size);
    const auto address = input.value<std::uint32_t>();
    const std::uint8_t choice = input.byte();
    const ProtocolSettings& settings = ProtocolSettings::ofId(1);

    // The compact form: 1 or 2 bytes at a 13-bit address.
    const std::int32_t compactSize = (choice & 1) != 0 ? 2 : 1;
    const auto address13 = static_cast<std::int32_t>(address & 0x1FFF);
    roundTrip(compact, settings, made(ProtocolCommand::Read, address13, compactSize, input, false), false);
    roundTrip(compact, settings, made(ProtocolCommand::Write, address13, compactSize, input, true), true);

    // The extended form: power-of-two sizes at 16-bit addresses.
    const auto address16 = static_cast<std::int32_t>(address & 0xFFFF);
    ProtocolCommand read = made(ProtocolCommand::Read, address16, 1 << ((choice >> 1) & 0x0F), input, false);
    read.flags = ProtocolCommand::ExtendedFormFlag;
    roundTrip(extended, settings, read, false);
    ProtocolCommand write = made(ProtocolCommand::Write, address16, 1 << ((choice >> 5) & 0x03), input, true);
    roundTrip(extended, settings, write, true);

    // A response that repeats the read's header, carries its value and ends with the XOR.
    Bytes request;
    extended.encode(settings, request, read);
    Bytes response = request;
    std::uint8_t x = 0;
    for (int i = 0; i < read.size; ++i)
        response.push_back(input.byte());
    for (const std::uint8_t byte : response)
        x ^= byte;
    response.push_back(x);
    FUZZ_CHECK(extended.responseCheck(settings, read)(request, response), "a sound extended read response refused");

    // The long form: 32-bit addresses in segments 0 to 15.
    const auto segment = std::uint32_t{input.byte()} & 0x0F;
    ProtocolCommand longRead = made(ProtocolCommand::LongRead, static_cast<std::int32_t>(address), 1 << ((choice & 0x0F) % 15), input, false);
    longRead.parameter = segment;
    roundTrip(extended, settings, longRead, false);
    ProtocolCommand longWrite = made(ProtocolCommand::LongWrite, static_cast<std::int32_t>(address), 1 << ((choice >> 4) & 0x03), input, true);
    longWrite.parameter = segment;
    roundTrip(extended, settings, longWrite, true);
    return 0;
}
