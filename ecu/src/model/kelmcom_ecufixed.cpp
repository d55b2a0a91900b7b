/*
 * Moves fixed-length texts between ECU memory and strings, and archives the small fixed objects of
 * a document. Text access picks a calibration, checks address, length and element size, then
 * transfers the whole field at once, converting byte order around the UTF-16LE conversion. The
 * security record owns its characters by value, hands each the document and stores their
 * references only while enabled.
 */
#include "model/kelmcom_ecufixed.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"

#include "base/kelm_codepage.h"
#include "base/kelm_stringarg.h"

#include <string>
#include <utility>
#include <vector>

namespace kelmcom {

void EcuString::accept(kelm::Visitor& visitor)
{
    // A visitor that does not handle this type is offered the object again as its base type.
    if (!kelm::visitAs<EcuString>(visitor, *this))
        EcuObject::accept(visitor);
}

kelm::String EcuString::readText(ICalibration* calibration, const ElementIndex& /*element*/) const
{
    return readText(calibration, nullptr);
}

kelm::String EcuString::readText(ICalibration* calibration, std::uint8_t* state) const
{
    ICalibration* used = calibrationFor(calibration);
    const std::uint32_t width = ref().size;
    if (!used || !ref().hasAddress() || m_length == 0 || (width != 1 && width != 2))
        return {};
    // The object's reference spans one element, so the copy is widened to the full text: width 2
    // and length 10 read 20 bytes. Padding is not trimmed from the result.
    DataRef range = ref();
    range.size = width * m_length;
    std::vector<std::uint8_t> bytes(range.size);
    std::vector<std::uint8_t> states(range.size);
    used->readBytes(range, bytes.data(), states.data());
    // There is one state per byte, and the checks above guarantee at least one byte.
    if (state)
        *state = states[0];
    if (width == 1)
        return kelm::String::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The conversion below expects little-endian units, so big-endian bytes are swapped in pairs
    // first.
    if (byteOrder() == BigEndian)
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    const std::wstring text =
        kelm::codePageToWide(reinterpret_cast<const char*>(bytes.data()), bytes.size(), kelm::CodePage::Utf16LE);
    return kelm::String(text.data(), text.size());
}

bool EcuString::writeText(ICalibration* calibration, const kelm::String& text, const ElementIndex& /*element*/,
                          std::uint8_t /*state*/)
{
    ICalibration* used = calibrationFor(calibration);
    const std::uint32_t width = ref().size;
    if (!used || !ref().hasAddress() || m_length == 0 || (width != 1 && width != 2))
        return false;
    std::string bytes = width == 1 ? text.toUtf8()
                                   : kelm::wideToCodePage(text.wc_str(), text.length(), kelm::CodePage::Utf16LE);
    // A cut keeps whole characters only, so ECU memory never holds half of one.
    if (width == 1)
    {
        // If the first dropped byte is a UTF-8 continuation byte (10xxxxxx), the cut lies inside a
        // character and moves back to its lead byte. With length 4, "abcé" is 5 bytes; byte 4 is a
        // continuation, so the cut becomes 3 and one space fills the field.
        std::size_t cut = std::min<std::size_t>(bytes.size(), m_length);
        if (cut < bytes.size())
            while (cut > 0 && (static_cast<std::uint8_t>(bytes[cut]) & 0xC0) == 0x80)
                --cut;
        bytes.resize(cut);
        bytes.resize(m_length, ' ');
    }
    else
    {
        const std::size_t units = bytes.size() / 2;
        std::size_t cut = std::min<std::size_t>(units, m_length);
        if (cut < units && cut > 0)
        {
            // Rebuilds the last kept unit from its little-endian bytes. A high surrogate there has
            // lost its partner to the cut, so it is dropped as well.
            const unsigned last = static_cast<std::uint8_t>(bytes[2 * cut - 2]) |
                                  static_cast<unsigned>(static_cast<std::uint8_t>(bytes[2 * cut - 1])) << 8;
            if (last >= 0xD800 && last <= 0xDBFF)
                --cut;
        }
        bytes.resize(2 * cut);
        // The explicit length 2 matters: without it the string would end at the zero byte and each
        // pad would be half a unit.
        while (bytes.size() < 2u * m_length)
            bytes.append(std::string(" \0", 2));
        // Swapping comes last, because the surrogate test and the padding both work on
        // little-endian units.
        if (byteOrder() == BigEndian)
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
    }
    // The buffer now fills the field exactly, so a shorter text also overwrites the tail of the
    // previous one.
    DataRef range = ref();
    range.size = static_cast<std::uint32_t>(bytes.size());
    return used->writeBytes(range, reinterpret_cast<const std::uint8_t*>(bytes.data()), KeepState);
}

void EcuString::serializeKyn(KynArchive& archive)
{
    serializeRecord(archive);
    archive.transfer16(m_length);
}

void EcuLogBuffer::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<EcuLogBuffer>(visitor, *this))
        EcuObject::accept(visitor);
}

void EcuLogBuffer::serializeKyn(KynArchive& archive)
{
    serializeRecord(archive);
    archive.transfer16(m_length);
}

void SecurityChar::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<SecurityChar>(visitor, *this))
        EcuObject::accept(visitor);
}

void EcuRegister::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<EcuRegister>(visitor, *this))
        EcuObject::accept(visitor);
}

Security::Security(Kyn* document)
{
    for (int i = 0; i < CharacterCount; ++i)
    {
        SecurityChar& character = m_characters[static_cast<std::size_t>(i)];
        character.setName(kelm::translate(L"Security%1").arg(i));
        character.setPosition(i);
        character.setDocument(document);
    }
}

void Security::setDocument(Kyn* document)
{
    for (SecurityChar& character : m_characters)
        character.setDocument(document);
}

SecurityChar* Security::at(int index) noexcept
{
    if (index < 0 || index >= CharacterCount)
        return nullptr;
    return &m_characters[static_cast<std::size_t>(index)];
}

void Security::serializeKyn(KynArchive& archive)
{
    // When reading, this fills the flag before it is tested, so the archive decides whether
    // references follow. When disabled, the characters keep the references they had.
    archive.transfer8(m_enabled);
    if (!m_enabled)
        return;
    for (SecurityChar& character : m_characters)
    {
        // The reference travels through a copy and returns through setRef, which tells the
        // document that addresses changed.
        DataRef ref = character.ref();
        writeDataRef(ref, archive);
        character.setRef(ref);
    }
}

} // namespace kelmcom
