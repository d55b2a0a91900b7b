// The member-level conversions of persistent objects: each reads when the archive loads and
// writes when it saves, in binary archives (raw values) and structured text archives alike.
// Integers and containers follow the archive's own rules (Archive::serialize,
// Archive::serializeSequence); enumerations and flag sets are stored by the names of their
// EnumNameTable.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_enumnametable.h"

#include <cstdint>
#include <limits>
#include <list>
#include <set>
#include <type_traits>
#include <vector>

namespace kelm {

// Raw bytes, the typed operations (Archive::Typed), or decimal text; reading text accepts the
// radix markers of DetectRadix and raises BadStringConversion, leaving the member unchanged,
// for text that is no number. A 16-bit member keeps the low bits of an unsigned 32-bit read.
void serializeInteger(Archive& archive, std::int32_t& value);
void serializeInteger(Archive& archive, std::uint32_t& value);
void serializeInteger(Archive& archive, std::uint16_t& value);
void serializeInteger(Archive& archive, std::uint64_t& value);

// Raw bytes in a binary archive, the typed operations (Archive::Typed), otherwise fixed
// notation with 8 decimals in the classic locale less trailing zeros and then the point
// ("1.5", "2", "0.1"); a NaN is written "nan", the infinities "inf" and "-inf". Reading text
// takes what a classic-locale stream reads as a number ("1.5abc" is 1.5), else "nan", "inf",
// "+inf" or "-inf" in any letter case; any other text, the empty one too, raises
// BadStringConversion naming it and leaves the member unchanged.
void serializeFloat(Archive& archive, float& value);
// The value inside the attribute name in a structured archive: whether it was there (a
// missing attribute leaves the member unchanged). Elsewhere the plain value, and true.
bool serializeFloat(Archive& archive, const wchar_t* name, float& value);

// The archive's String operations, and its UTF-8 ones for a narrow text.
void serializeText(Archive& archive, String& text);
void serializeText(Archive& archive, std::string& utf8);

// The object's serialize inside the named element, when it is there; the element is always
// ended. Whether it was there.
template <class T>
bool serializeElement(Archive& archive, const wchar_t* name, T& object)
{
    return archive.serializeChild(name, object);
}

// Binary: width and height as 32-bit integers. Otherwise the attributes "width" and
// "height", each read only when present.
void serializeSize(Archive& archive, std::int32_t& width, std::int32_t& height);

// "item" elements in the set's order; a text read twice is kept once. An archive without
// structure raises InternalException "Binary serialization of std::set not implemented.".
void serializeTextSet(Archive& archive, std::set<String>& texts);

// The container rule of Archive::serializeSequence.
void serializeTextList(Archive& archive, std::list<String>& texts);

template <class T>
void serializeVector(Archive& archive, std::vector<T>& items)
{
    archive.serializeSequence(items);
}

// An enumeration's value as a signed 32-bit integer.
template <class E>
void serializeAsInt32(Archive& archive, E& value)
{
    auto raw = static_cast<std::int32_t>(value);
    archive.serialize(raw);
    value = static_cast<E>(raw);
}

// Binary: the value as a 32-bit integer. Otherwise its name; a name the table does not know
// reads as the table's default value.
template <class E>
void serializeEnumByName(Archive& archive, E& value)
{
    if (archive.isBinary()) {
        serializeAsInt32(archive, value);
        return;
    }
    const EnumNameTable<E>& table = EnumNameTable<E>::instance();
    String name = archive.isLoading() ? String() : table.nameOf(value);
    archive.serializeText(name);
    if (archive.isLoading())
        value = table.valueOf(name);
}

// The set bits' names from the lowest bit up, joined by "|" (bits without a name are left
// out; 0 is the empty text). Reading adds the flag of every part that is a name, compared
// without regard to case and trimmed of blanks; other parts are ignored.
template <class E>
void serializeFlagsByName(Archive& archive, E& flags)
{
    using Bits = std::make_unsigned_t<std::underlying_type_t<E>>;
    if (archive.isBinary()) {
        serializeAsInt32(archive, flags);
        return;
    }
    const EnumNameTable<E>& table = EnumNameTable<E>::instance();
    if (!archive.isLoading()) {
        const auto bits = static_cast<Bits>(flags);
        std::vector<String> names;
        for (int bit = 0; bit < std::numeric_limits<Bits>::digits; ++bit) {
            const auto flag = static_cast<Bits>(Bits{1} << bit);
            if ((bits & flag) == 0)
                continue;
            String name = table.nameOf(static_cast<E>(flag));
            if (!name.empty())
                names.push_back(std::move(name));
        }
        String text = joinStrings(names, L"|");
        archive.serializeText(text);
        return;
    }
    String text;
    archive.serializeText(text);
    Bits bits = 0;
    for (String& part : splitString(text, L'|', false))
        if (const auto flag = table.find(part.trimBoth()))
            bits |= static_cast<Bits>(*flag);
    flags = static_cast<E>(bits);
}

} // namespace kelm
