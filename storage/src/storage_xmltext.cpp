/*
 * Translates ids to short names and values to text, and both back again. The names come from the
 * id tables with a prefix cut off, and the reverse lookup uses maps built from the same tables by
 * the same function, so the two directions agree. valueToText and setValueFromText switch on the
 * same type codes and have to be changed together, or a document written by one is not readable by
 * the other. The setter converts before it stores, so a refused text leaves the value as it was.
 */
#include "storage_xmltext.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The engine's value type codes (OB5_vidType).
namespace ValueType {
constexpr int Bool = 1;
constexpr int UInt8 = 2;
constexpr int UInt16 = 3;
constexpr int UInt32 = 4;
constexpr int Real = 5;
constexpr int Date = 6;
constexpr int ShortText = 7;
constexpr int LongText = 8;
constexpr int RecordAddress = 10;
constexpr int Version = 11;
constexpr int UInt64 = 12;
} // namespace ValueType

// From here on the 8-byte values of the real type hold unsigned 64-bit numbers.
constexpr std::uint16_t FirstWideIntegerVid = 13500;
// The version value: up to five 8-bit characters, zero-padded.
constexpr std::size_t VersionBytes = 5;
constexpr unsigned Windows1252 = 1252;

constexpr std::string_view TidPrefix = "TID_";
constexpr std::string_view VidPrefix = "VID_";

// A table name without the prefix is kept whole. substr shortens its count to the length of the
// name, so a name shorter than the prefix simply compares unequal.
kelm::String shortName(const char* tableName, std::string_view prefix, std::uint16_t id)
{
    if (tableName == nullptr)
        return L"_" + kelm::String::number(id);
    std::string_view name(tableName);
    if (name.substr(0, prefix.size()) == prefix)
        name.remove_prefix(prefix.size());
    return kelm::String::fromUtf8(name.data(), name.size());
}

using NameMap = std::unordered_map<std::wstring, std::uint16_t>;

// emplace keeps the entry that is already there, so if two ids share a short name, the earlier one
// in the table wins. Several names may lead to one id.
NameMap buildNameMap(std::span<const IdName> table, std::string_view prefix)
{
    NameMap map;
    for (const IdName& entry : table) {
        // Just the low 16 bits of a table id count: 0x10005 is entered as 5.
        const auto id = static_cast<std::uint16_t>(entry.id & 0xFFFFu);
        map.emplace(shortName(entry.name, prefix, id).ToStdWstring(), id);
    }
    return map;
}

// The table is asked before the number form, so a table name that itself starts with "_" is still
// found. Without a table entry, "_1040" gives 1040, and "_12x" or a plain unknown word gives 0,
// which callers take as not found.
std::uint16_t idFromShortName(const NameMap& map, const kelm::String& name)
{
    if (const auto found = map.find(name.ToStdWstring()); found != map.end())
        return found->second;
    if (!name.startsWith(L"_"))
        return 0;
    bool ok = false;
    const std::int64_t number = kelm::StringToInt64(name.mid(1), &ok, 10);
    return ok ? static_cast<std::uint16_t>(number) : 0;
}

// When the read fails, a fresh zero is answered instead of the local, so nothing that the failed
// call may have left there gets out.
template <class T>
T readNumber(OB5_Item item, std::uint16_t vid)
{
    T value{};
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof(value)))
        return T{};
    return value;
}

// The engine declares the record address narrower than four bytes (the width the display
// reads): it is read and written at that width, so that a stored address travels whole.
std::size_t recordAddressWidth(std::uint16_t vid)
{
    const std::size_t width = OB5_vidSize(vid, 0);
    // Widths of 0 or above four fall back to four. Both users rely on that bound: the reader fills
    // a four-byte buffer, and the writer takes its bytes from a 32-bit number.
    return width == 0 || width > sizeof(std::uint32_t) ? sizeof(std::uint32_t) : width;
}

std::uint32_t readRecordAddress(OB5_Item item, std::uint16_t vid)
{
    const std::size_t width = recordAddressWidth(vid);
    std::uint8_t bytes[sizeof(std::uint32_t)] = {};
    if (!Obsidia5::getValueExact(item, vid, bytes, width))
        return 0;
    std::uint32_t value = 0;
    // Puts the number together from the highest byte down, the lowest being stored first. With
    // width 3 and the bytes 01 02 03, value becomes 0x03, then 0x0302, then 0x030201. The
    // condition compares before it decrements, so the unsigned index ends the loop correctly at 0.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// A NaN reads back whatever its sign: "-nan" would not.
kelm::String realText(double value)
{
    return std::isnan(value) ? kelm::String(L"nan") : kelm::doubleToString(value);
}

kelm::String versionText(OB5_Item item, std::uint16_t vid)
{
    std::string bytes;
    Obsidia5::getRawString(item, vid, bytes);
    return kelm::String(kelm::codePageToWide(bytes.data(), bytes.size(), Windows1252));
}

[[noreturn]] void throwConversionError()
{
    throw kelm::Exception(kelm::translate(L"Type conversion error"));
}

// width must not exceed sizeof(T), or bytes beyond value would be stored. A smaller width drops
// the high bytes: 0x01020304 at width 3 is stored as 04 03 02.
template <class T>
void storeNumber(OB5_Item item, std::uint16_t vid, T value, std::size_t width = sizeof(T))
{
    // Little-endian: the first width bytes are the low ones.
    OB5_setValue(item, vid, &value, width);
}

// Parses in 64 bits so that -1 and 4294967295 both fit, then limits the range; 4294967296 throws.
// Callers cut the result to their own width, so "-1" into a two-byte value stores 65535.
std::int64_t readInteger(const kelm::String& text)
{
    bool ok = false;
    const std::int64_t number = kelm::StringToInt64(text, &ok, 10);
    // Every value a 32-bit type writes reads back, signed texts included.
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::uint32_t>::max())
        throwConversionError();
    return number;
}

// Takes any converter that reports through a bool pointer and has its result type. Callers get a
// value only from a conversion that succeeded, so they can store it without a further check.
template <class Convert>
auto convertOrThrow(const kelm::String& text, Convert convert)
{
    bool ok = false;
    const auto value = convert(text, &ok);
    if (!ok)
        throwConversionError();
    return value;
}

double readReal(const kelm::String& text)
{
    return convertOrThrow(text, [](const kelm::String& t, bool* ok) { return kelm::StringToDouble(t, ok); });
}

// Does not go through readInteger, whose 32-bit limits would refuse large 64-bit numbers.
std::uint64_t readUInt64(const kelm::String& text)
{
    return convertOrThrow(text, [](const kelm::String& t, bool* ok) { return kelm::StringToUInt64(t, ok, 10); });
}

void storeVersion(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    const std::wstring& units = text.ToStdWstring();
    const std::string bytes = kelm::wideToCodePage(units.data(), units.size(), Windows1252);
    char padded[VersionBytes] = {};
    // The smaller length bounds the copy on both sides. "5.1" fills three bytes and leaves two
    // zeros, while a text of seven characters loses its last two. Five bytes are stored in either
    // case.
    std::memcpy(padded, bytes.data(), std::min(bytes.size(), VersionBytes));
    OB5_setValue(item, vid, padded, VersionBytes);
}

} // namespace

kelm::String shortTidName(std::uint16_t tid)
{
    return shortName(tidName(tid), TidPrefix, tid);
}

kelm::String shortVidName(std::uint16_t vid)
{
    return shortName(vidName(vid), VidPrefix, vid);
}

std::uint16_t tidFromShortName(const kelm::String& name)
{
    // Built by the first call and kept for the life of the program. The language guarantees that a
    // static local is initialised once, even when several threads get here together.
    static const NameMap map = buildNameMap(typeIdNameTable(), TidPrefix);
    return idFromShortName(map, name);
}

std::uint16_t vidFromShortName(const kelm::String& name)
{
    static const NameMap map = buildNameMap(valueIdNameTable(), VidPrefix);
    return idFromShortName(map, name);
}

kelm::String valueToText(OB5_Item item, std::uint16_t vid)
{
    switch (valueTypeOfVid(vid)) {
    case ValueType::Bool:
        // Any byte other than zero gives "1", so a stored 2 reads back as 1.
        return readNumber<std::uint8_t>(item, vid) != 0 ? L"1" : L"0";
    case ValueType::UInt8:
        return kelm::String::number(static_cast<unsigned>(readNumber<std::uint8_t>(item, vid)));
    case ValueType::UInt16:
        return kelm::String::number(readNumber<std::uint16_t>(item, vid));
    case ValueType::UInt32:
        return kelm::String::number(static_cast<unsigned>(readNumber<std::uint32_t>(item, vid)));
    case ValueType::RecordAddress:
        return kelm::String::number(static_cast<unsigned>(readRecordAddress(item, vid)));
    case ValueType::Real:
        // The same eight bytes mean different things on the two sides of this bound, and the
        // setter must split at the same id. Value id 13499 is read as a double and 13500 as an
        // integer; the integer 1 taken for a double would show as roughly 4.9e-324.
        if (vid >= FirstWideIntegerVid)
            return kelm::String::number(static_cast<unsigned long long>(readNumber<std::uint64_t>(item, vid)));
        return realText(readNumber<double>(item, vid));
    case ValueType::Date:
        return realText(readNumber<double>(item, vid));
    case ValueType::UInt64:
        return kelm::String::number(static_cast<unsigned long long>(readNumber<std::uint64_t>(item, vid)));
    case ValueType::ShortText:
    case ValueType::LongText: {
        std::wstring text;
        Obsidia5::getUtf16(item, vid, text);
        return kelm::String(text);
    }
    case ValueType::Version:
        return versionText(item, vid);
    // A data block ends here too, with an empty text; writeValues tests for that type first and
    // does not ask for its text.
    default:
        return kelm::String();
    }
}

void setValueFromText(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    switch (valueTypeOfVid(vid)) {
    case ValueType::Bool: {
        const bool value = convertOrThrow(text, [](const kelm::String& t, bool* ok) { return kelm::StringToBool(t, ok); });
        storeNumber<std::uint8_t>(item, vid, value ? 1 : 0);
        return;
    }
    case ValueType::UInt8:
        storeNumber(item, vid, static_cast<std::uint8_t>(readInteger(text)));
        return;
    case ValueType::UInt16:
        storeNumber(item, vid, static_cast<std::uint16_t>(readInteger(text)));
        return;
    case ValueType::UInt32:
        storeNumber(item, vid, static_cast<std::uint32_t>(readInteger(text)));
        return;
    case ValueType::RecordAddress: {
        const auto value = static_cast<std::uint32_t>(readInteger(text));
        // Stored at the width readRecordAddress reads; four bytes for a narrower value would not
        // match the declared size.
        storeNumber(item, vid, value, recordAddressWidth(vid));
        return;
    }
    case ValueType::Real:
        if (vid >= FirstWideIntegerVid)
            storeNumber(item, vid, readUInt64(text));
        else
            storeNumber(item, vid, readReal(text));
        return;
    case ValueType::Date:
        storeNumber(item, vid, readReal(text));
        return;
    case ValueType::UInt64:
        storeNumber(item, vid, readUInt64(text));
        return;
    case ValueType::ShortText:
    case ValueType::LongText:
        // No length is passed, so the text ends at its first NUL character.
        OB5_setUtf16(item, vid, text.ToStdWstring().c_str());
        return;
    case ValueType::Version:
        storeVersion(item, vid, text);
        return;
    default:
        // Reached by a data block named as an attribute, and by a numbered id such as "_N" that
        // passes the name lookup but has no value type.
        throwConversionError();
    }
}
