/*
 * Moves the settings of CAN transmit, CAN request and event manager items between the setup model
 * and the XML archive. One body of code serves both directions: archive.isLoading() decides
 * whether text is built from the item or parsed and stored into it. Plain values go through
 * exchangeSetting, while identifiers, signals, data bytes and input references have helpers here
 * that parse what was read before it is stored. The helpers share no state except the archive's
 * current element, so elements are entered and left through scope objects.
 */
#include "sensors/setup_sensorsettingscan.h"

#include "document/setup_node.h"
#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "text/kelm_hex.h"
#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The reference through which a CAN transmit signal names its input channel.
constexpr std::uint16_t SignalInputReference = 1;
constexpr char ByteSeparator = ' ';

// Every setup item is a node of the setup model; references by name are its own. Checked,
// so that an item of another kind fails instead of being misread.
SetupItemImpl& nodeOf(SetupItem& item)
{
    return dynamic_cast<SetupItemImpl&>(item);
}

// The same property objects serve every signal in turn: they describe a setting, while its value
// lives on the signal item passed in. The input goes through exchangeInputElement, which follows
// the archive's direction by itself.
void exchangeSignal(const CanOutputSensorProperties& p, kelm::ArchiveXmlDoc& archive, SetupItem& signal)
{
    exchangeSetting(archive, L"data_type", p.dataType, signal);
    exchangeSetting(archive, L"byte_pos", p.bytePosition, signal);
    exchangeSetting(archive, L"multiplier", p.multiplier, signal);
    exchangeSetting(archive, L"offset", p.offset, signal);
    exchangeSetting(archive, L"units", p.units, signal);
    exchangeInputElement(archive, L"input", signal, SignalInputReference);
}

void exchangeSignals(const CanOutputSensorProperties& p, kelm::ArchiveXmlDoc& archive, SetupItem& channel)
{
    kelm::ArchiveElementScope signals(archive, true);
    const bool present = archive.beginElement(L"signals");
    if (!archive.isLoading()) {
        const std::int32_t count = channel.childCount(TID_GROUP);
        for (std::int32_t index = 0; index < count; ++index) {
            const kelm::RCPtr<SetupItem> signal = channel.childAt(TID_GROUP, index);
            const kelm::ArchiveElement element(archive, L"signal");
            exchangeSignal(p, archive, *signal);
        }
        return;
    }
    // The old signals go before the test for the element. Moved below that test, the removal would
    // leave stale signals on a channel whose archive has no list.
    if (const kelm::RCPtr<SetupGroup> list = channel.childGroup(TID_GROUP, false))
        list->removeAll();
    if (!present)
        return;
    kelm::ArchiveChildElementCursor cursor(L"signal", archive);
    while (cursor.nextChildElement()) {
        const kelm::RCPtr<SetupItem> signal = channel.insertChild(TID_GROUP, -1);
        // An entry that could not be inserted is passed over, and the cursor moves on to the next
        // element.
        if (signal)
            exchangeSignal(p, archive, *signal);
    }
}

std::string bytesText(const CanRequestAccess& request)
{
    // A byte count above 8 is stored as 8 by every editor; a larger stored one names no
    // further data.
    const int count = std::min<int>(request.byteCount(), CanRequestAccess::MaxBytes);
    // With a byte count of 3 and the bytes 01, A0 and FF the result is "01 A0 FF"; a count of 0
    // gives an empty text.
    std::string text;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            text += ByteSeparator;
        text += kelm::HexByteText(request.byte(k));
    }
    return text;
}

// Every token is checked before anything is stored, so a bad token leaves the data whole.
std::uint64_t dataWithBytes(std::uint64_t data, std::string_view text)
{
    // k counts tokens, not blanks, so a run of blanks uses up no byte position. Bytes without a
    // token keep their old value: data 0x1111 with the text "AB" becomes 0x11AB.
    int k = 0;
    std::size_t start = 0;
    // The bound includes text.size(), so an empty text or a trailing blank ends in one empty
    // token, which is skipped; start then becomes size + 1 and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find(ByteSeparator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            const kelm::CharRange token(text.data() + start, text.data() + end);
            const auto byte = kelm::narrow_cast<std::uint8_t>(kelm::parseUnsigned(token, 16));
            // Byte k sits at bit 8 * k, lowest first: "12 34" on zero data gives 0x3412. The old
            // byte is masked out first, as a plain OR would mix both values. A ninth token has k =
            // 8 and wraps to shift 0.
            const int shift = 8 * (k % CanRequestAccess::MaxBytes);
            data = (data & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{byte} << shift);
            ++k;
        }
        start = end + 1;
    }
    return data;
}

void exchangeBytes(kelm::ArchiveXmlDoc& archive, CanRequestAccess& request)
{
    std::string text;
    if (!archive.isLoading())
        text = bytesText(request);
    {
        kelm::ArchiveElementScope element(archive, true);
        if (archive.beginElement(L"bytes"))
            archive.serializeValue(text);
    }
    // Without the element the text stays empty and dataWithBytes returns the old data, so storing
    // it changes nothing. The byte count is not derived from the number of tokens.
    if (archive.isLoading())
        request.setData(dataWithBytes(request.data(), text));
}

// Ties an archive element to the two value ids under which its identifier can be held, one for
// each form.
struct EventManagerIdentifier
{
    const wchar_t* element;
    std::uint16_t standardVid;
    std::uint16_t extendedVid;
};

// serializeSensor walks this table in both directions, so a further identifier of this kind needs
// only a row here.
constexpr EventManagerIdentifier EventManagerIdentifiers[] = {
    {L"legacy_page_select_id", VID_CANCODE, VID_EXT_CAN_CODE},
    {L"external_buttons_id", VID_EXTERNAL_BUTTONS, VID_EXT_EXTERNAL_BUTTONS},
};

} // namespace

std::optional<std::uint32_t> readCanIdElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element)
{
    kelm::String text;
    archive.serializeChild(element, text);
    std::uint32_t identifier = 0;
    // Empty and malformed text both come out as no value. The callers store only on success, so
    // the item then keeps the identifier it already has.
    if (!kelm::canIdFromText(text, identifier))
        return std::nullopt;
    return identifier;
}

void writeCanIdElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element, std::uint32_t identifier)
{
    kelm::String text = kelm::canIdToText(identifier);
    archive.serializeChild(element, text);
}

void exchangeInputElement(kelm::ArchiveXmlDoc& archive, const wchar_t* element, SetupItem& owner,
                          std::uint16_t referenceId)
{
    SetupItemImpl& node = nodeOf(owner);
    if (!archive.isLoading()) {
        kelm::String name = node.referencedName(referenceId);
        // Tested before the element is entered; afterwards an empty element would already stand in
        // the archive.
        if (name.empty())
            return;
        std::uint16_t type = node.attributeU16(referenceId);
        const kelm::ArchiveElement entered(archive, element);
        if (type != TID_OUTPUT)
            archive.serializeAttribute(L"type", type);
        archive.serializeText(name);
        return;
    }
    // Preset to the type that writing leaves out. The two have to stay the same, or an element
    // without the attribute would read back as another type.
    std::uint16_t type = TID_OUTPUT;
    kelm::String name;
    {
        kelm::ArchiveElementScope scope(archive, true);
        if (!archive.beginElement(element))
            return;
        archive.serializeAttribute(L"type", type);
        archive.serializeText(name);
    }
    // The reference needs type and name together, so it waits until both are read. An element
    // without text still gets here, with an empty name.
    node.setReferenceByName(referenceId, type, name);
}

void CanOutputSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void CanOutputSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    if (!archive.isLoading())
        writeCanIdElement(archive, L"can_id", canTransmitIdentifier(channel));
    else if (const auto identifier = readCanIdElement(archive, L"can_id"))
        setCanTransmitIdentifier(channel, *identifier);
    exchangeSetting(archive, L"can_port", canPort, channel);
    exchangeSetting(archive, L"rate", rate, channel);
    exchangeSetting(archive, L"dlc", dlc, channel);
    exchangeSetting(archive, L"wait_for_all", waitForAll, channel);
    exchangeSetting(archive, L"enabled", enabled, channel);
    // The signal properties are members of this same object, hence *this; their values go to the
    // list entries under the channel.
    exchangeSignals(*this, archive, channel);
}

void CanRequestSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void CanRequestSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"can_port", canPort, channel);
    exchangeSetting(archive, L"rate", rate, channel);
    exchangeSetting(archive, L"dlc", dlc, channel);
    CanRequestAccess request(channel);
    if (!archive.isLoading()) {
        writeCanIdElement(archive, L"can_id", request.requestId());
        if (request.hasRespondTo())
            writeCanIdElement(archive, L"rsp_can_id", request.respondTo());
    } else {
        if (const auto identifier = readCanIdElement(archive, L"can_id"))
            request.setRequestId(*identifier);
        if (const auto identifier = readCanIdElement(archive, L"rsp_can_id"))
            request.setRespondTo(*identifier);
    }
    exchangeBytes(archive, request);
}

void EventManagerSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    for (const EventManagerIdentifier& setting : EventManagerIdentifiers) {
        if (!archive.isLoading()) {
            // Tells a sensor without the identifier from one whose identifier is 0, so an element
            // is written only for a value that exists.
            bool found = false;
            const std::uint32_t identifier = readCanIdValue(sensor, setting.standardVid, setting.extendedVid, &found);
            if (found)
                writeCanIdElement(archive, setting.element, identifier);
        } else if (const auto identifier = readCanIdElement(archive, setting.element)) {
            writeCanIdValue(sensor, *identifier, setting.standardVid, setting.extendedVid);
        }
    }
}

void EventManagerSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"screen_bright_normal", screenBrightNormal, channel);
    exchangeSetting(archive, L"screen_bright_night", screenBrightNight, channel);
    exchangeSetting(archive, L"lights_bright_normal", lightsBrightNormal, channel);
    exchangeSetting(archive, L"lights_bright_night", lightsBrightNight, channel);
    exchangeSetting(archive, L"use_aim_beacon", useAimBeacon, channel);
}
