// The stored forms of the CAN identifiers and request data of channel items: CAN transmit
// and CAN request messages, and the two identifiers of the event manager. Identifiers are
// 32-bit values whose bits 0 to 28 are the identifier and whose bit 29 marks an extended
// (29-bit) one. Every write stores a value only when it differs from the stored one, so an
// unchanged import records nothing.
#pragma once

#include <cstdint>
#include <optional>

class ValueInterface;

namespace CanIdentifier {
inline constexpr std::uint32_t ExtendedMark = 0x20000000;
inline constexpr std::uint32_t ExtendedMask = 0x1FFFFFFF;
inline constexpr std::uint32_t StandardMask = 0x7FF;
} // namespace CanIdentifier

// The message identifier of a CAN transmit or request channel: VID_EXT_CAN_OUTPUT >> 3 with
// the extended mark, else VID_CAN_OUTPUT >> 5, else 0.
std::uint32_t canTransmitIdentifier(ValueInterface& item);
// canTransmitIdentifier of the two values read already, each null when it did not read.
std::uint32_t canTransmitIdentifier(const std::uint32_t* extendedValue, const std::uint16_t* standardValue);
// canTransmitIdentifier(item) == identifier, for scans over many items that mostly hold other
// identifiers: for a standard one the extended value is read only behind a match.
bool hasTransmitIdentifier(ValueInterface& item, std::uint32_t identifier);
// Extended: VID_EXT_CAN_OUTPUT = identifier << 3 and VID_CAN_OUTPUT deleted; standard:
// VID_CAN_OUTPUT = identifier << 5 (its low 16 bits) and VID_EXT_CAN_OUTPUT deleted.
void setCanTransmitIdentifier(ValueInterface& item, std::uint32_t identifier);

// A CAN request channel item: its message identifier (stored as a transmit identifier), the
// optional respond-to identifier, the eight data bytes and the byte count.
class CanRequestAccess
{
public:
    static constexpr int MaxBytes = 8;

    explicit CanRequestAccess(ValueInterface& item) : m_item(item) {}

    std::uint32_t requestId() const;
    void setRequestId(std::uint32_t identifier);

    // VID_RESPOND_TO_CAN_CODE (standard: identifier << 5, its two bytes exchanged) or
    // VID_RESPOND_TO_EXT_CAN_CODE (extended: identifier << 3, the two bytes of each 16-bit
    // half exchanged); setting one deletes the other.
    bool hasRespondTo() const;
    // 0 when there is none.
    std::uint32_t respondTo() const;
    void setRespondTo(std::uint32_t identifier);

    // VID_RAW_VALUE_64, byte k in bits 8k to 8k+7; 0 when absent.
    std::uint64_t data() const;
    void setData(std::uint64_t data);
    // k from 0 to 7.
    std::uint8_t byte(int k) const;
    void setByte(int k, std::uint8_t value);

    // VID_CAN_DLC; 8 when absent.
    std::uint8_t byteCount() const;

private:
    ValueInterface& m_item;
};

// An identifier kept under one of two value ids of an item: a standard one as a 16-bit value,
// an extended one as a 32-bit value, each 16-bit half big-endian with the low half first (the
// extended 0x12345678 is stored as the bytes 56 78 12 34). The event manager's identifiers and
// the page-select setup use it. Writing stores the identifier's form only when it differs and
// then deletes the other value id when the item holds it; a standard identifier keeps its low
// 16 bits. Reading prefers the standard value (masked to 11 bits), then the extended one
// (marked); 0, with found false, when the item holds neither in its size.
void writeCanIdValue(ValueInterface& item, std::uint32_t identifier, std::uint16_t standardVid,
                     std::uint16_t extendedVid);
std::uint32_t readCanIdValue(ValueInterface& item, std::uint16_t standardVid, std::uint16_t extendedVid,
                             bool* found = nullptr);
