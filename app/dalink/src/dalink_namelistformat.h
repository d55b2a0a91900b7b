// The channel-name list that the data-analysis program exchanges through the clipboard: its
// custom-format bytes, read and written by one routine over the binary archive, and its text
// form. The bytes, all integers little-endian, with no header, padding or terminator:
//
//   offset 0  i32  version, written as 0; a positive one is a layout we do not know
//   offset 4  u32  n, the number of names
//   offset 8       n records, one after another:
//                    u32 L, the name's length in UTF-16 code units
//                    u8  wide flag
//                    2 x L bytes of UTF-16LE when the flag is not 0, else L code-page-1252 bytes
//
// Clipboard bytes come from another program: every count is checked against the bytes left
// before anything is reserved for it.
#pragma once

#include "data/kelm_archive.h"
#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dalink {

inline constexpr std::int32_t NameListVersion = 0;
// The length and the wide flag: the least a record can take.
inline constexpr std::size_t NameRecordHeaderSize = 5;
// The mode bit the binary clipboard formats pass to their archives (kept, never read).
inline constexpr int ClipboardArchiveFlag = 8;

// The binary archive over clipboard bytes: a reading one takes them from a span and knows how
// many are left, a writing one appends them to a byte vector. Bytes that end early raise the
// archive's read error.
class NameListArchive final : public kelm::Archive
{
public:
    // Reads input, which must outlive the archive.
    explicit NameListArchive(std::span<const std::uint8_t> input);
    // Writes; every name record carries the wide flag 1 (UTF-16 keeps every character).
    NameListArchive();

    void readBytes(char* data, int count) override;
    void writeBytes(const char* data, int count) override;

    std::size_t bytesLeft() const noexcept { return m_input.size(); }
    // The next bytes, at most count of them, left unread.
    std::span<const std::uint8_t> peek(std::size_t count) const noexcept;

    const std::vector<std::uint8_t>& written() const noexcept { return m_output; }

private:
    std::span<const std::uint8_t> m_input;
    std::vector<std::uint8_t> m_output;
};

// Both directions of the custom format: writes the version and names when the archive writes;
// when it reads, takes the version and, for version 0 or below, replaces names with the list
// read. A positive version leaves names as they were, and so does any error: the list is read
// into a new one that replaces names only once it is whole. A count n or a length L that the
// bytes left cannot hold raises the archive's read error before anything is reserved.
// Returns false only when a positive version left the list.
bool serializeNameList(NameListArchive& archive, std::vector<kelm::String>& names);

// The custom-format bytes of names.
std::vector<std::uint8_t> nameListBytes(std::vector<kelm::String> names);

// Reads bytes into names as serializeNameList does; true when names were replaced, false when
// a positive version left them. Throws the archive's read error
// (kelm::ArchiveReadFailException), or kelm::ArchiveException for a string count above the
// archive's cap, and then leaves names untouched.
bool readNameList(std::span<const std::uint8_t> bytes, std::vector<kelm::String>& names);

// The text form: the names joined by "\r\n", nothing after the last.
kelm::String nameListText(const std::vector<kelm::String>& names);

// The names of a pasted text: it is cut at every tab, carriage return, line feed and comma;
// empty pieces are dropped, the others trimmed of white space at both ends (so a piece of
// blanks gives an empty name).
std::vector<kelm::String> splitNameListText(const kelm::String& text);

} // namespace dalink
