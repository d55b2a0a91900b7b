/*
 * Turns a list of names into clipboard bytes or text and back. For bytes, nameListBytes and
 * readNameList each set up an archive and hand it to serializeNameList, whose serialize calls end
 * in writeBytes or readBytes according to the archive's mode. Reading shrinks m_input from the
 * front, so bytesLeft is the limit that the count and length checks compare against. The text form
 * uses no archive.
 */
#include "dalink_namelistformat.h"

#include "data/kelm_archiveexception.h"
#include "base/kelm_narrowcast.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dalink {

namespace {

constexpr wchar_t LineBreak[] = L"\r\n";

bool isNameSeparator(wchar_t unit)
{
    return unit == L'\t' || unit == L'\r' || unit == L'\n' || unit == L',';
}

// Refuses a record whose characters the bytes left cannot hold, before the archive sizes a
// buffer for them. A record too short for its own header is left to the archive's read.
void checkNameRecord(const NameListArchive& archive)
{
    const std::span<const std::uint8_t> header = archive.peek(NameRecordHeaderSize);
    if (header.size() < NameRecordHeaderSize)
        return;
    std::uint32_t length = 0;
    std::memcpy(&length, header.data(), sizeof length);
    const bool wide = header[sizeof length] != 0;
    // Widened to 64 bits before doubling: a wide length of 0xFFFFFFFF needs 8589934590 bytes,
    // which would wrap in 32 bits. The subtraction below cannot wrap, since a full header was just
    // peeked.
    const std::uint64_t payload = std::uint64_t{length} * (wide ? 2 : 1);
    if (payload > archive.bytesLeft() - NameRecordHeaderSize)
        throw kelm::ArchiveReadFailException();
}

} // namespace

NameListArchive::NameListArchive(std::span<const std::uint8_t> input)
    : kelm::Archive(Load | ClipboardArchiveFlag, 0), m_input(input)
{
}

NameListArchive::NameListArchive() : kelm::Archive(Save | ClipboardArchiveFlag, 0)
{
    setWideStrings(true);
}

void NameListArchive::readBytes(char* data, int count)
{
    if (count <= 0)
        return;
    const auto wanted = static_cast<std::size_t>(count);
    // Checked before the copy, so a read that fails consumes nothing.
    if (wanted > m_input.size())
        throw kelm::ArchiveReadFailException();
    std::memcpy(data, m_input.data(), wanted);
    m_input = m_input.subspan(wanted);
}

void NameListArchive::writeBytes(const char* data, int count)
{
    if (count <= 0)
        return;
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(data);
    m_output.insert(m_output.end(), bytes, bytes + count);
}

std::span<const std::uint8_t> NameListArchive::peek(std::size_t count) const noexcept
{
    // The count is clamped because span::first requires one no larger than the span.
    return m_input.first(std::min(count, m_input.size()));
}

bool serializeNameList(NameListArchive& archive, std::vector<kelm::String>& names)
{
    std::int32_t version = NameListVersion;
    archive.serialize(version);
    if (!archive.isLoading()) {
        auto count = kelm::narrow_cast<std::uint32_t>(names.size());
        archive.serialize(count);
        for (kelm::String& name : names)
            archive.serializeText(name);
        return true;
    }
    if (version > NameListVersion)
        return false;
    std::uint32_t count = 0;
    archive.serialize(count);
    // Dividing avoids a product that could overflow. With 13 bytes in all, 5 are left after
    // version and count, room for one record at most, so a count of 2 is refused here.
    if (count > archive.bytesLeft() / NameRecordHeaderSize)
        throw kelm::ArchiveReadFailException();
    std::vector<kelm::String> read;
    read.reserve(std::min(count, kelm::Archive::MaxReserve));
    for (std::uint32_t i = 0; i < count; ++i) {
        // Must come before each serializeText, since the count check above allows only for
        // headers, not for characters.
        checkNameRecord(archive);
        archive.serializeText(read.emplace_back());
    }
    names = std::move(read);
    return true;
}

// Taken by value because serializeNameList, which serves both directions, needs a list it may
// modify.
std::vector<std::uint8_t> nameListBytes(std::vector<kelm::String> names)
{
    NameListArchive archive;
    serializeNameList(archive, names);
    return archive.written();
}

bool readNameList(std::span<const std::uint8_t> bytes, std::vector<kelm::String>& names)
{
    NameListArchive archive(bytes);
    return serializeNameList(archive, names);
}

kelm::String nameListText(const std::vector<kelm::String>& names)
{
    return kelm::joinStrings(names, LineBreak);
}

std::vector<kelm::String> splitNameListText(const kelm::String& text)
{
    std::vector<kelm::String> names;
    const std::wstring units = text.ToStdWstring();
    std::size_t begin = 0;
    // An end without a separator sets begin to size + 1, which stops the loop. "RPM, Speed" has
    // size 10: the comma at 3 gives "RPM", then begin 4 and end 10 give " Speed", trimmed to
    // "Speed", and begin becomes 11. Between "\r" and "\n" the piece is empty and is dropped.
    while (begin <= units.size()) {
        const auto separator =
            std::find_if(units.begin() + static_cast<std::ptrdiff_t>(begin), units.end(), isNameSeparator);
        const auto end = static_cast<std::size_t>(separator - units.begin());
        if (end > begin) {
            kelm::String name(units.substr(begin, end - begin));
            kelm::trimRight(name);
            kelm::trimLeft(name);
            names.push_back(std::move(name));
        }
        begin = end + 1;
    }
    return names;
}

} // namespace dalink
