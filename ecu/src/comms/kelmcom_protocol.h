// The ECU protocols: a definition's protocol settings, the abstract command that codecs turn
// into request bytes and back, and the four stateless codecs behind IProtocol (the 13-bit
// protocol, its extended form with 16- and 32-bit addresses, XCP and "none", the last two
// empty). Decoding never fails and never reads past the bytes it is given; encoding fails with
// kelm::Exception for a command without a request form.
#pragma once

#include "comms/kelmcom_messagecheck.h"

#include <boost/any.hpp>
#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelmcom {

class IProtocol;
class KynArchive;

// The codec a definition's connection uses, with its limits. Definitions start from a copy of
// one of the four shared records (ids -1 none, 0 the 13-bit, 1 the extended, 2 XCP).
struct ProtocolSettings
{
    const IProtocol* protocol = nullptr;
    // The largest value one extended read may fetch, in bytes.
    std::int32_t maxReadSize = 0;
    // The largest value one write may carry; in the 13-bit protocol 2 or more allows 2 bytes.
    std::int32_t maxWriteSize = 0;
    // The extended codec still sends reads that fit the compact form in it.
    bool shortReads = true;

    static constexpr int NoProtocolId = -1;
    static constexpr int Kelm13bitId = 0;
    static constexpr int KelmExtendedId = 1;
    static constexpr int XcpId = 2;

    // The shared record of an id; any other id throws InvalidProtocolException.
    static const ProtocolSettings& ofId(int id);
    // The id whose shared record has this codec (tried -1, 0, 1, 2); -1 when none has.
    int id() const;
    // The KYN record: id, maxReadSize and maxWriteSize as signed 32-bit. Reading becomes the
    // shared record of the id read, then takes the sizes.
    void serialize(KynArchive& archive);
};

// One request or response in abstract form.
struct ProtocolCommand
{
    // Inline up to 8 bytes: most values and their echoes fit.
    using Data = boost::container::small_vector<std::uint8_t, 8>;

    // Command types (the request and response forms are the codecs').
    enum Type : std::uint16_t
    {
        Unrecognised = 0,
        AllOnes = 1,
        Read = 2,
        Write = 3,
        Control4 = 4,
        ControlL = 5,
        Control5C = 6,
        ControlX = 7,
        ControlH = 8,
        ControlN = 9,
        ControlJ = 10,
        CommandG = 11,
        CheckedData = 12,
        CheckedG = 13,
        CheckedF = 14,
        CommandZ = 15,
        CommandX = 16,
        CommandS = 17,
        CheckedResponse = 18,
        CommandY = 19,
        CommandY2 = 20,
        LongRead = 21,
        LongWrite = 22,
        LongSizeless = 23,
        BlockWithData = 33,
        Block = 34,
        RawData = 40,
    };

    // Flag bits.
    static constexpr std::uint8_t ExtendedFormFlag = 1;
    static constexpr std::uint8_t DecodedFlag = 2;   // set on every decoded command, read by none
    static constexpr std::uint8_t CompactFormFlag = 4;   // wins over ExtendedFormFlag
    static constexpr std::uint8_t FlagMask = 7;

    // A write with this option expects no response.
    static constexpr std::uint8_t NoResponseOption = 255;

    ProtocolCommand() = default;
    // Copies take the three flag bits only; the parameter is copied by value.
    ProtocolCommand(const ProtocolCommand& other);
    ProtocolCommand& operator=(const ProtocolCommand& other);
    ProtocolCommand(ProtocolCommand&&) noexcept = default;
    ProtocolCommand& operator=(ProtocolCommand&&) noexcept = default;
    ~ProtocolCommand() = default;

    std::int32_t address = -1;   // -1: none
    // The value's width in bytes; control commands 6 and 7 carry a 24-bit number here.
    std::int32_t size = 0;
    std::uint16_t addressExtension = 0;
    std::uint16_t type = Unrecognised;
    // The check bytes of types 12, 13, 14 and 18; for a write 255 means no response.
    std::uint8_t option = 0;
    std::uint8_t flags = 0;
    // The memory segment of the long forms (types 21-23), an unsigned 32-bit integer.
    boost::any parameter;
    // A write's value, most significant byte first, as on the wire.
    Data data;
};

// A command with the response bytes that answer it.
struct ProtocolTransaction
{
    ProtocolCommand command;
    std::vector<std::uint8_t> response;
};

class IProtocol
{
public:
    using Bytes = std::span<const std::uint8_t>;
    using ByteVector = std::vector<std::uint8_t>;
    // Whether a response (second) is acceptable for a request (first).
    using ResponseCheck = std::function<bool(Bytes request, Bytes response)>;

    virtual ~IProtocol();

    // Replaces out by the request; on failure out is left empty.
    virtual void encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const = 0;
    // Decodes the received bytes; the transaction's response becomes the decoded data.
    virtual std::int32_t decodeResponse(const ProtocolSettings& settings, ProtocolTransaction& transaction,
                                        Bytes received) const = 0;
    // The length of the message the bytes begin with (the length it needs when they are too
    // few), 0 when nothing is recognised. Either output may be null.
    virtual std::int32_t decode(const ProtocolSettings& settings, Bytes received, ProtocolCommand* command,
                                ByteVector* data) const = 0;
    // True with the count still missing while fewer bytes than the response (request) needs
    // have arrived; false with missing 0 otherwise.
    virtual bool responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                                    std::int32_t& missing) const = 0;
    virtual bool requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                                   std::int32_t& missing) const = 0;
    virtual std::int32_t responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const = 0;
    virtual std::int32_t requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,
                                       std::int32_t payload) const = 0;
    // Empty when the command's response has no check.
    virtual ResponseCheck responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) const = 0;
    // Lowers the command's size to what one message can carry.
    virtual void fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const = 0;
    // Types 4 to 10; the settings are not looked at.
    virtual bool isControlCommand(const ProtocolSettings& settings, const ProtocolCommand& command) const = 0;
    virtual bool usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const = 0;
    virtual std::uint32_t maxAddress() const = 0;

protected:
    IProtocol() = default;
    IProtocol(const IProtocol&) = delete;
    IProtocol& operator=(const IProtocol&) = delete;
};

// Both empty codecs: nothing is encoded or decoded, no length, no check.
class IProtocolInvalid : public IProtocol
{
public:
    static const IProtocolInvalid& instance();

    void encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const override;
    std::int32_t decodeResponse(const ProtocolSettings& settings, ProtocolTransaction& transaction,
                                Bytes received) const override;
    std::int32_t decode(const ProtocolSettings& settings, Bytes received, ProtocolCommand* command,
                        ByteVector* data) const override;
    bool responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                            std::int32_t& missing) const override;
    bool requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                           std::int32_t& missing) const override;
    std::int32_t responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::int32_t requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,
                               std::int32_t payload) const override;
    ResponseCheck responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    void fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const override;
    bool isControlCommand(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    bool usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::uint32_t maxAddress() const override { return 0; }

private:
    IProtocolInvalid() = default;
};

class IProtocolXcp : public IProtocol
{
public:
    static const IProtocolXcp& instance();

    void encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const override;
    std::int32_t decodeResponse(const ProtocolSettings& settings, ProtocolTransaction& transaction,
                                Bytes received) const override;
    std::int32_t decode(const ProtocolSettings& settings, Bytes received, ProtocolCommand* command,
                        ByteVector* data) const override;
    bool responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                            std::int32_t& missing) const override;
    bool requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                           std::int32_t& missing) const override;
    std::int32_t responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::int32_t requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,
                               std::int32_t payload) const override;
    ResponseCheck responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    void fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const override;
    bool isControlCommand(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    bool usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::uint32_t maxAddress() const override { return 0xFFFFFFFF; }

private:
    IProtocolXcp() = default;
};

// The compact protocol: 13-bit addresses, values of 1 or 2 bytes.
class IProtocolKelm13bit : public IProtocol
{
public:
    static const IProtocolKelm13bit& instance();

    void encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const override;
    std::int32_t decodeResponse(const ProtocolSettings& settings, ProtocolTransaction& transaction,
                                Bytes received) const override;
    std::int32_t decode(const ProtocolSettings& settings, Bytes received, ProtocolCommand* command,
                        ByteVector* data) const override;
    bool responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                            std::int32_t& missing) const override;
    bool requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                           std::int32_t& missing) const override;
    std::int32_t responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::int32_t requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,
                               std::int32_t payload) const override;
    ResponseCheck responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    void fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const override;
    bool isControlCommand(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    bool usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::uint32_t maxAddress() const override { return 0x1FFF; }

private:
    IProtocolKelm13bit() = default;
};

// The extended protocol: the compact form for short reads, an extended form with 16-bit
// addresses and power-of-two sizes, and a long form with 32-bit addresses in segments.
class IProtocolKelmExtended : public IProtocol
{
public:
    static const IProtocolKelmExtended& instance();

    void encode(const ProtocolSettings& settings, ByteVector& out, const ProtocolCommand& command) const override;
    std::int32_t decodeResponse(const ProtocolSettings& settings, ProtocolTransaction& transaction,
                                Bytes received) const override;
    std::int32_t decode(const ProtocolSettings& settings, Bytes received, ProtocolCommand* command,
                        ByteVector* data) const override;
    bool responseIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                            std::int32_t& missing) const override;
    bool requestIncomplete(const ProtocolSettings& settings, const ProtocolCommand& command, Bytes received,
                           std::int32_t& missing) const override;
    std::int32_t responseLength(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::int32_t requestLength(const ProtocolSettings& settings, const ProtocolCommand& command,
                               std::int32_t payload) const override;
    ResponseCheck responseCheck(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    void fitCommand(const ProtocolSettings& settings, ProtocolCommand& command) const override;
    bool isControlCommand(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    bool usesExtendedForm(const ProtocolSettings& settings, const ProtocolCommand& command) const override;
    std::uint32_t maxAddress() const override { return 0xFFFF; }

private:
    IProtocolKelmExtended() = default;
};

// The header comparisons of the response checks: both have at least 3 (6) bytes and their
// first 3 (6) bytes are equal.
bool sameShortHeader(IProtocol::Bytes a, IProtocol::Bytes b);
bool sameLongHeader(IProtocol::Bytes a, IProtocol::Bytes b);

} // namespace kelmcom
