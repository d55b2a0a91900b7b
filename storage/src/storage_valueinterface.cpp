/*
 * Converts between the stored values of an item and the designer's types: texts, numbers, colours,
 * UUIDs, byte blocks and variants. The conversions in ValueInterface reach the item through
 * virtual primitives such as getValue, setValue and getUtf16, so implementations share them.
 * StorageItemValues supplies those primitives by handing its item to the engine, and reduces the
 * engine's status to a bool on writes. Variants are dispatched on the value type of the value id,
 * with the same type numbers for writing and reading. Text reads through readString share one wide
 * buffer per thread.
 */
#include "storage_valueinterface.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace {

bool isSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The texts storedTextForm gives back as they are.
bool isStoredAsIs(std::wstring_view text)
{
    // This test must name the same units that the loop in storedTextForm alters; a unit missed
    // here would skip the conversion. The cast to unsigned turns a negative wchar_t into a number
    // above 0x10FFFF, so it is caught too.
    return std::none_of(text.begin(), text.end(), [](wchar_t ch) {
        const auto unit = static_cast<std::uint32_t>(ch);
        return unit == 0 || unit > 0x10FFFF || isSurrogate(unit);
    });
}

} // namespace

std::wstring storedTextForm(std::wstring_view text)
{
    if (isStoredAsIs(text))
        return std::wstring(text);
    std::wstring stored;
    stored.reserve(text.size());
    // A NUL ends the result, even with more text behind it.
    for (std::size_t at = 0; at < text.size() && text[at] != L'\0'; ++at) {
        const auto unit = static_cast<std::uint32_t>(text[at]);
        // The bounds test lets a high surrogate at the very end fall through to the replacement
        // below.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size()) {
            const auto next = static_cast<std::uint32_t>(text[at + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half carries 10 bits: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200
                // = 0x1F600. The extra step of at then passes over the low half.
                stored.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++at;
                continue;
            }
        }
        // Only the unpaired unit is replaced. After 0xD83D followed by 'A', the 'A' is looked at
        // by itself in the next round and kept.
        stored.push_back(unit > 0x10FFFF || isSurrogate(unit) ? L'\uFFFD' : text[at]);
    }
    return stored;
}

kelm::String storedTextForm(const kelm::String& text)
{
    const std::wstring& units = text.ToStdWstring();
    // Nearly every text is stored as it is: one copy of it, not a wide copy copied again.
    if (isStoredAsIs(units))
        return text;
    return kelm::String(storedTextForm(std::wstring_view(units)));
}

bool ValueInterface::setStringIfChanged(std::uint16_t vid, const kelm::String& text)
{
    const std::wstring wanted = text.ToStdWstring();
    std::wstring stored;
    // The hasValue test keeps an absent value apart from an empty one: an empty text is still
    // written where nothing is stored.
    if (hasValue(vid) && getUtf16(vid, stored) && stored == wanted)
        return false;
    return setUtf16(vid, wanted.c_str());
}

void ValueInterface::getValues(std::span<OB5_ValueRead> reads)
{
    // A failed read reports 0 copied bytes, whatever it may have left in its buffer.
    for (OB5_ValueRead& read : reads)
        read.copied = getValue(read.vid, read.buffer, read.size) ? static_cast<std::uint32_t>(read.size) : 0;
}

void StorageItemValues::getValues(std::span<OB5_ValueRead> reads)
{
    Obsidia5::readStoredValues(m_item, reads);
}

bool StorageItemValues::getValue(std::uint16_t vid, void* buffer, std::size_t size)
{
    return Obsidia5::getValueExact(m_item, vid, buffer, size);
}

bool StorageItemValues::setValue(std::uint16_t vid, const void* data, std::size_t size)
{
    return OB5_setValue(m_item, vid, data, size) == OB5_OK;
}

bool StorageItemValues::hasValue(std::uint16_t vid)
{
    return OB5_valueHandle(m_item, vid) != nullptr;
}

std::uint32_t StorageItemValues::valueSize(std::uint16_t vid, int flag)
{
    // The item plays no part, so the answer is the same for a null one.
    return OB5_vidSize(vid, flag);
}

bool StorageItemValues::setUtf16(std::uint16_t vid, const wchar_t* text)
{
    return OB5_setUtf16(m_item, vid, text) == OB5_OK;
}

bool StorageItemValues::getUtf16(std::uint16_t vid, std::wstring& out)
{
    return Obsidia5::getUtf16(m_item, vid, out);
}

bool StorageItemValues::valueIds(std::vector<std::uint16_t>& out)
{
    Obsidia5::getValueList(m_item, out);
    return true;
}

std::uint32_t StorageItemValues::storedSize(std::uint16_t vid)
{
    return OB5_getValueSize(m_item, vid);
}

bool StorageItemValues::deleteValue(std::uint16_t vid)
{
    return OB5_deleteValue(m_item, vid) == OB5_OK;
}

bool StorageItemValues::setRawString(std::uint16_t vid, const char* text)
{
    // Size 0 tells the engine to take the length from the terminating NUL, so text must have one.
    return OB5_setValue(m_item, vid, text, 0) == OB5_OK;
}

bool StorageItemValues::setUtf8(std::uint16_t vid, const char* text)
{
    return OB5_setUtf8(m_item, vid, text) == OB5_OK;
}

bool StorageItemValues::setData(std::uint32_t size, const void* data)
{
    // The braces zero the fields not set below. The record lives only for this call, and it refers
    // to the caller's bytes without copying them.
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = size;
    block.pointer = data;
    return OB5_insertData(m_item, &block, 0) == OB5_OK;
}

bool StorageItemValues::insertData(const OB5_Location& source)
{
    return OB5_insertData(m_item, &source, 0) == OB5_OK;
}

bool StorageItemValues::getRawString(std::uint16_t vid, std::string& out)
{
    return Obsidia5::getRawString(m_item, vid, out);
}

bool StorageItemValues::getUtf8(std::uint16_t vid, std::string& out)
{
    return Obsidia5::getUtf8(m_item, vid, out);
}

std::uint32_t StorageItemValues::getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size)
{
    return OB5_getUtf8(m_item, vid, buffer, size);
}

std::uint32_t StorageItemValues::getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size)
{
    return OB5_getUtf16(m_item, vid, buffer, size);
}

bool ValueInterface::isVarStrVid(std::uint16_t vid)
{
    return isShortTextVid(vid);
}

bool ValueInterface::isLongVarStrVid(std::uint16_t vid)
{
    return isLongTextVid(vid);
}

kelm::String ValueInterface::getString(std::uint16_t vid)
{
    kelm::String text;
    readString(vid, text);
    return text;
}

namespace {

// The room readString reads into, kept from call to call: nearly every text read is longer
// than a string holds inline, and a room made for each read cost a block taken and given back.
// A read taken up meanwhile (a getUtf16 that reads texts itself) finds the room empty and
// makes its own.
thread_local std::wstring t_readRoom;

} // namespace

bool ValueInterface::readString(std::uint16_t vid, kelm::String& out)
{
    // Moving the buffer out leaves a nested read on this thread nothing to overwrite. If getUtf16
    // throws, the buffer is lost and a later read allocates a new one.
    std::wstring text = std::move(t_readRoom);
    const bool found = getUtf16(vid, text);
    if (found)
        out.wxString::assign(text.data(), text.size());
    else
        out.clear();
    // clear drops the characters but keeps the capacity, which is what the next read reuses.
    text.clear();
    t_readRoom = std::move(text);
    return found;
}

bool ValueInterface::setString(std::uint16_t vid, const kelm::String& text)
{
    const std::wstring wide = text.ToStdWstring();
    // No length is passed, so a text with a NUL inside is written only up to it.
    return setUtf16(vid, wide.c_str());
}

bool ValueInterface::getBytes(std::uint16_t vid, std::vector<std::uint8_t>& out)
{
    const std::uint32_t size = storedSize(vid);
    // Done before the size test so that out is also emptied when nothing is stored.
    out.assign(size, 0);
    if (size == 0)
        return false;
    if (!getValue(vid, out.data(), size)) {
        out.clear();
        return false;
    }
    return true;
}

bool ValueInterface::setBytes(std::uint16_t vid, const std::vector<std::uint8_t>& bytes)
{
    // An empty vector must not reach setValue: StorageItemValues would pass on size 0, which
    // setRawString uses for NUL-terminated text.
    if (bytes.empty())
        return deleteValue(vid);
    return setValue(vid, bytes.data(), bytes.size());
}

bool ValueInterface::getDataBlob(std::vector<std::uint8_t>& out)
{
    const std::uint32_t size = getValueOr<std::uint32_t>(VID_DATA_SIZE, 0);
    out.clear();
    // The announced size comes from the file: check it against what is stored before
    // allocating, so a lying size cannot force a huge allocation.
    if (size == 0 || storedSize(VID_DATA) < size)
        return false;
    // A stored block may be longer than announced; only the announced bytes are read.
    out.assign(size, 0);
    if (!getValue(VID_DATA, out.data(), size)) {
        out.clear();
        return false;
    }
    return true;
}

bool ValueInterface::setColour(std::uint16_t vid, std::uint32_t packed)
{
    return insertValueT<std::uint32_t>(vid, packed & 0x00FFFFFFu);
}

wxColour ValueInterface::getColour(std::uint16_t vid, std::uint32_t fallback)
{
    // The read's answer is not checked, so packed has to hold the fallback beforehand.
    std::uint32_t packed = fallback & 0x00FFFFFFu;
    getValueTP(vid, packed);
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return wxColour(static_cast<unsigned char>(packed & 0xFF), static_cast<unsigned char>((packed >> 8) & 0xFF),
                    static_cast<unsigned char>((packed >> 16) & 0xFF), wxALPHA_OPAQUE);
}

kelm::Uuid ValueInterface::getUuid()
{
    kelm::Uuid uuid;
    std::string text;
    if (!getRawString(VID_UUID_STR, text))
        return uuid;
    // Both tests are needed before fromPacked: 32 characters with a 'g' among them go to parse
    // instead. Taking each character as unsigned char keeps bytes above 0x7F valid arguments for
    // isxdigit.
    const bool packed = text.size() == kelm::Uuid::PackedLength
                        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (packed)
        return kelm::Uuid::fromPacked(text);
    kelm::Uuid::parse(uuid, text.c_str());
    return uuid;
}

bool ValueInterface::setUuid(const kelm::Uuid& uuid)
{
    const std::string text = uuid.toPacked();
    // The NUL makes 33 bytes, the largest size readUuid still takes for the compact form.
    return setValue(VID_UUID_STR, text.c_str(), text.size() + 1);
}

bool ValueInterface::setVariant(std::uint16_t vid, const kelm::Variant& value)
{
    const kelm::VariantKind kind = value.kind();
    if (kind == kelm::VariantKind::Empty || kind == kelm::VariantKind::Null)
        return deleteValue(vid);
    // The conversions report failure through ok, and each case tests it before writing, so a
    // number that does not convert leaves the stored value as it was.
    bool ok = true;
    switch (valueTypeOfVid(vid)) {
    case 1: {
        const bool flag = value.toBool(&ok);
        return ok && insertValueT<bool>(vid, flag);
    }
    case 2: {
        const std::int64_t number = value.toInt64(&ok);
        return ok && insertValueT<std::uint8_t>(vid, static_cast<std::uint8_t>(number));
    }
    case 3: {
        const std::int64_t number = value.toInt64(&ok);
        return ok && insertValueT<std::uint16_t>(vid, static_cast<std::uint16_t>(number));
    }
    case 4: {
        // Through 64 bits, so that both negative numbers and unsigned ones above 2^31 keep
        // their 32 bits.
        const std::int64_t number = value.toInt64(&ok);
        return ok && insertValueT<std::uint32_t>(vid, static_cast<std::uint32_t>(number));
    }
    case 5:
    case 6: {
        const double number = value.toDouble(&ok);
        return ok && insertValueT<double>(vid, number);
    }
    case 7:
    case 8:
    case 10:
    case 11:
        return setString(vid, value.toString());
    case 9: {
        if (kind != kelm::VariantKind::Bytes)
            return false;
        const kelm::VariantBytes bytes = value.toBytes();
        // vid is not passed on: setData writes to VID_DATA and VID_DATA_SIZE.
        return setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    case 12: {
        // An unsigned source is read as unsigned because values from 2^63 up do not fit toInt64.
        // Other kinds go through the signed read, so -1 is stored with all 64 bits set.
        const std::uint64_t number = kind == kelm::VariantKind::UInt64 ? value.toUInt64(&ok)
                                                                      : static_cast<std::uint64_t>(value.toInt64(&ok));
        return ok && insertValueT<std::uint64_t>(vid, number);
    }
    default:
        return false;
    }
}

namespace {

// A number of the value; 0 when it cannot be read (a partial read may have touched it).
template <class T>
T readNumber(ValueInterface& values, std::uint16_t vid)
{
    T number{};
    if (!values.getValue(vid, &number, sizeof(T)))
        number = T{};
    return number;
}

} // namespace

kelm::Variant ValueInterface::getVariant(std::uint16_t vid)
{
    // Absence has to be settled first, since readNumber answers 0 for a failed read and a stored 0
    // alike.
    if (!hasValue(vid))
        return {};
    switch (valueTypeOfVid(vid)) {
    case 1:
        // Read as a byte and compared, because copying a stored byte other than 0 or 1 straight
        // into a bool would be undefined.
        return kelm::Variant(readNumber<std::uint8_t>(*this, vid) != 0);
    case 2:
        return kelm::Variant(static_cast<std::uint32_t>(readNumber<std::uint8_t>(*this, vid)));
    case 3:
        return kelm::Variant(static_cast<std::uint32_t>(readNumber<std::uint16_t>(*this, vid)));
    case 4:
        // Read as signed: a stored 0xFFFFFFFF comes back as -1.
        return kelm::Variant(readNumber<std::int32_t>(*this, vid));
    case 5:
    case 6:
        return kelm::Variant(readNumber<double>(*this, vid));
    case 7:
    case 8:
    case 10:
    case 11:
        return kelm::Variant(getString(vid));
    case 9: {
        std::vector<std::uint8_t> bytes;
        // When the read fails, bytes is empty and the result is a variant of no bytes, not an
        // empty variant.
        getBytes(vid, bytes);
        return kelm::Variant(bytes);
    }
    case 12:
        return kelm::Variant(readNumber<std::int64_t>(*this, vid));
    default:
        return {};
    }
}
