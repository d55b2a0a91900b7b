/*
 * Turns an enumeration's values into texts and back by scanning the entries in stored order, so
 * the first match wins when a value or a text occurs twice. The records come in two independent
 * forms: write and read handle the older one, which has neither a name nor an invalid-value text,
 * while serialize handles both directions of the newer one. Nothing here picks between the two;
 * the caller has to know which form the archive holds.
 */
#include "model/kelmcom_enumeration.h"

#include "archive/kelmcom_kynarchive.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_archiveexception.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace kelmcom {

namespace {

constexpr int NameWidth = 20;
// Below V3.23 the name is a fixed OEM field.
constexpr int FirstStringNameVersion = 24;

// The length test comes first so that b[i] exists for every i. Folding goes one character at a
// time, so texts whose case forms differ in length do not match.
bool sameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

} // namespace

int Enumeration::indexOf(const kelm::NumberValue& value) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return static_cast<int>(i);
    return -1;
}

kelm::String Enumeration::textOf(const kelm::NumberValue& value) const
{
    const int index = indexOf(value);
    return index < 0 ? invalidText : entries[static_cast<std::size_t>(index)].text;
}

bool Enumeration::valueOf(const kelm::String& text, kelm::NumberValue& value) const
{
    const std::wstring wanted = text.toStdWString();
    for (const Entry& entry : entries)
        if (sameIgnoringCase(entry.text.toStdWString(), wanted)) {
            value = entry.value;
            return true;
        }
    return false;
}

void Enumeration::write(KynArchive& archive) const
{
    // The count field holds at most 32 767 entries; the rest cannot be stored in this form.
    const std::size_t stored = std::min<std::size_t>(entries.size(), 0x7FFF);
    auto count = static_cast<std::int16_t>(stored);
    archive.transfer16(count);
    for (std::size_t i = 0; i < stored; ++i) {
        // A copy is converted because write must leave the entry as it is. The low 16 bits of the
        // Int32 carry the sign: -2 goes out as 0xFFFE, and read widens it to -2 again.
        kelm::NumberValue as32 = entries[i].value;
        as32.convertTo(kelm::NumberValue::Int32);
        auto value = static_cast<std::int16_t>(as32.payload() & 0xFFFF);
        archive.transfer16(value);
        std::string bytes = kelm::wideToCodePage(entries[i].text.wc_str(), entries[i].text.length(), kelm::CodePage::Oem437);
        // Cut after the conversion, because the length field counts OEM bytes and not wide
        // characters.
        if (bytes.size() > 0x7FFF)
            bytes.resize(0x7FFF);
        auto length = static_cast<std::int16_t>(bytes.size());
        archive.transfer16(length);
        archive.write(bytes.data(), bytes.size());
    }
}

void Enumeration::read(KynArchive& archive)
{
    std::int16_t count = 0;
    archive.transfer16(count);
    // Checked before the clear, so a bad count leaves the old entries; a bad length further on
    // throws with the entries read so far in place.
    if (count < 0)
        throw kelm::ArchiveReadFailException();
    entries.clear();
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        std::int16_t value = 0;
        std::int16_t length = 0;
        archive.transfer16(value);
        archive.transfer16(length);
        if (length < 0)
            throw kelm::Exception(kelm::translate(L"Enumeration: Invalid length value"));
        bytes.assign(static_cast<std::size_t>(length), '\0');
        archive.read(bytes.data(), bytes.size());
        const std::wstring wide = kelm::codePageToWide(bytes.data(), bytes.size(), kelm::CodePage::Oem437);
        entries.push_back({kelm::NumberValue::fromInt64(value, kelm::NumberValue::Int32), kelm::String(wide.data(), wide.size())});
    }
}

void Enumeration::serialize(KynArchive& archive)
{
    kelm::String name = this->name();
    if (archive.version() < FirstStringNameVersion)
        archive.transferFixedOemText(name, NameWidth);
    else
        archive.transferString(name);
    // Only a read sets the name, so saving does not go through setName.
    if (archive.isReading())
        setName(name);
    archive.transferString(invalidText);
    archive.transferList(entries, [](KynArchive& a, Entry& entry) {
        entry.value.transfer(a, kelm::NumberValue::Stored::Typed);
        a.transferString(entry.text);
    });
    serializeExtendedFields(archive);
}

} // namespace kelmcom
