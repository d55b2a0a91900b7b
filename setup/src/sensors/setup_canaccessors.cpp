#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

namespace {

using CanIdentifier::ExtendedMark;
using CanIdentifier::ExtendedMask;
using CanIdentifier::StandardMask;

// Transmit identifiers sit above the flag bits the display keeps below them.
constexpr int StandardShift = 5;
constexpr int ExtendedShift = 3;
constexpr std::uint8_t DefaultByteCount = 8;

bool isExtended(std::uint32_t identifier)
{
    return (identifier & ExtendedMark) != 0;
}

template <class T>
void storeIfChanged(ValueInterface& item, std::uint16_t vid, T value)
{
    T stored{};
    if (item.getValueTP(vid, stored) && stored == value)
        return;
    item.insertValueT(vid, value);
}

constexpr std::uint16_t swapBytes(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value << 8) | (value >> 8));
}

// The two bytes of each 16-bit half exchanged, the halves staying in place.
constexpr std::uint32_t swapHalfBytes(std::uint32_t value)
{
    return ((value & 0x00FF00FFu) << 8) | ((value >> 8) & 0x00FF00FFu);
}

// A delete of a value the item lacks would still record a change.
void deleteIfHeld(ValueInterface& item, std::uint16_t vid)
{
    if (item.hasValue(vid))
        item.deleteValue(vid);
}

// Writes the value id of the identifier's kind and deletes the other one. The standard
// encoder takes the whole identifier: each form keeps the bits it stores.
template <class Encode16, class Encode32>
void storeIdentifier(ValueInterface& item, std::uint32_t identifier, std::uint16_t standardVid,
                     std::uint16_t extendedVid, Encode16 encodeStandard, Encode32 encodeExtended)
{
    if (isExtended(identifier)) {
        storeIfChanged(item, extendedVid, encodeExtended(identifier & ExtendedMask));
        deleteIfHeld(item, standardVid);
    } else {
        storeIfChanged(item, standardVid, encodeStandard(identifier));
        deleteIfHeld(item, extendedVid);
    }
}

} // namespace

std::uint32_t canTransmitIdentifier(ValueInterface& item)
{
    if (const auto extended = item.storedValueTP<std::uint32_t>(VID_EXT_CAN_OUTPUT))
        return canTransmitIdentifier(&*extended, nullptr);
    const auto standard = item.storedValueTP<std::uint16_t>(VID_CAN_OUTPUT);
    return canTransmitIdentifier(nullptr, standard ? &*standard : nullptr);
}

std::uint32_t canTransmitIdentifier(const std::uint32_t* extendedValue, const std::uint16_t* standardValue)
{
    if (extendedValue != nullptr)
        return ((*extendedValue >> ExtendedShift) & ExtendedMask) | ExtendedMark;
    if (standardValue != nullptr)
        return *standardValue >> StandardShift;
    return 0;
}

bool hasTransmitIdentifier(ValueInterface& item, std::uint32_t identifier)
{
    // 0 is also the answer for an item without either value.
    if (identifier == 0 || isExtended(identifier))
        return canTransmitIdentifier(item) == identifier;
    const auto standard = item.storedValueTP<std::uint16_t>(VID_CAN_OUTPUT);
    return standard && (std::uint32_t{*standard} >> StandardShift) == identifier &&
           !item.storedValueTP<std::uint32_t>(VID_EXT_CAN_OUTPUT);
}

void setCanTransmitIdentifier(ValueInterface& item, std::uint32_t identifier)
{
    storeIdentifier(
        item, identifier, VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT,
        [](std::uint32_t id) { return static_cast<std::uint16_t>((id & StandardMask) << StandardShift); },
        [](std::uint32_t id) { return id << ExtendedShift; });
}

std::uint32_t CanRequestAccess::requestId() const
{
    return canTransmitIdentifier(m_item);
}

void CanRequestAccess::setRequestId(std::uint32_t identifier)
{
    setCanTransmitIdentifier(m_item, identifier);
}

bool CanRequestAccess::hasRespondTo() const
{
    return m_item.hasValue(VID_RESPOND_TO_EXT_CAN_CODE) || m_item.hasValue(VID_RESPOND_TO_CAN_CODE);
}

std::uint32_t CanRequestAccess::respondTo() const
{
    if (const auto extended = m_item.storedValueTP<std::uint32_t>(VID_RESPOND_TO_EXT_CAN_CODE))
        return ((swapHalfBytes(*extended) >> ExtendedShift) & ExtendedMask) | ExtendedMark;
    if (const auto standard = m_item.storedValueTP<std::uint16_t>(VID_RESPOND_TO_CAN_CODE))
        return swapBytes(*standard) >> StandardShift;
    return 0;
}

void CanRequestAccess::setRespondTo(std::uint32_t identifier)
{
    storeIdentifier(
        m_item, identifier, VID_RESPOND_TO_CAN_CODE, VID_RESPOND_TO_EXT_CAN_CODE,
        [](std::uint32_t id) { return swapBytes(static_cast<std::uint16_t>((id & StandardMask) << StandardShift)); },
        [](std::uint32_t id) { return swapHalfBytes(id << ExtendedShift); });
}

std::uint64_t CanRequestAccess::data() const
{
    return m_item.storedValueTP<std::uint64_t>(VID_RAW_VALUE_64).value_or(0);
}

void CanRequestAccess::setData(std::uint64_t data)
{
    storeIfChanged(m_item, VID_RAW_VALUE_64, data);
}

std::uint8_t CanRequestAccess::byte(int k) const
{
    return static_cast<std::uint8_t>(data() >> (8 * (k % MaxBytes)));
}

void CanRequestAccess::setByte(int k, std::uint8_t value)
{
    const int shift = 8 * (k % MaxBytes);
    const std::uint64_t cleared = data() & ~(std::uint64_t{0xFF} << shift);
    setData(cleared | (std::uint64_t{value} << shift));
}

std::uint8_t CanRequestAccess::byteCount() const
{
    return m_item.storedValueTP<std::uint8_t>(VID_CAN_DLC).value_or(DefaultByteCount);
}

std::uint32_t readCanIdValue(ValueInterface& item, std::uint16_t standardVid, std::uint16_t extendedVid, bool* found)
{
    std::uint32_t identifier = 0;
    bool held = true;
    if (const auto standard = item.storedValueTP<std::uint16_t>(standardVid))
        identifier = swapBytes(*standard) & StandardMask;
    else if (const auto extended = item.storedValueTP<std::uint32_t>(extendedVid))
        identifier = (swapHalfBytes(*extended) & ExtendedMask) | ExtendedMark;
    else
        held = false;
    if (found)
        *found = held;
    return identifier;
}

void writeCanIdValue(ValueInterface& item, std::uint32_t identifier, std::uint16_t standardVid,
                     std::uint16_t extendedVid)
{
    storeIdentifier(
        item, identifier, standardVid, extendedVid,
        [](std::uint32_t id) { return swapBytes(static_cast<std::uint16_t>(id)); },
        [](std::uint32_t id) { return swapHalfBytes(id); });
}
