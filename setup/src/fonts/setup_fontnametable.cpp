#include "fonts/setup_fontnametable.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "system/kelm_filehandle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned Utf16BigEndian = 1201;

// The layout as read; every integer is big-endian. Offset table at 0: version (4 bytes), the
// number of tables (2), three search fields (2 each). Then one table record per table: tag (4
// characters), checksum (4), the table's offset from the file start (4), its length (4).
constexpr std::uint64_t OffsetTableSize = 12;
constexpr std::size_t TableCountAt = 4;
constexpr std::uint64_t TableRecordSize = 16;
constexpr std::size_t TagLength = 4;
constexpr std::size_t TableOffsetAt = 8;
// Name table header: format (2), the number of name records (2), the string storage's offset
// from the table start (2). Then the name records: platform, encoding, language, name
// identifier, string length in bytes, string offset from the string storage (2 each).
constexpr std::uint64_t NameHeaderSize = 6;
constexpr std::size_t NameCountAt = 2;
constexpr std::size_t StorageOffsetAt = 4;
constexpr std::uint64_t NameRecordSize = 12;
constexpr std::size_t PlatformAt = 0;
constexpr std::size_t NameIdAt = 6;
constexpr std::size_t StringLengthAt = 8;
constexpr std::size_t StringOffsetAt = 10;

constexpr std::uint16_t PlatformUnicode = 0;
constexpr std::uint16_t PlatformWindows = 3;

constexpr std::uint8_t AllNamesTaken = 0xFF;

// The bytes of a font file, read at checked places only: the size is known before anything is
// read, and every read lies inside it.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly out.size() bytes at offset; false when they could not be read (a file cut short
    // while it is read).
    virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

    // The bytes at offset when count of them lie inside the source; none otherwise.
    std::optional<std::vector<std::uint8_t>> bytesAt(std::uint64_t offset, std::uint64_t count)
    {
        if (offset > size() || count > size() - offset)
            return std::nullopt;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        if (!readAt(offset, out))
            return std::nullopt;
        return out;
    }

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// Seeks straight to each piece, so a large font file is never read whole.
class FileSource final : public ByteSource
{
public:
    explicit FileSource(const kelm::String& path) : m_file(path, kelm::FileHandle::Read)
    {
        const std::int64_t size = m_file.size();
        m_size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }

    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        if (out.empty())
            return true;
        try {
            if (!m_file.seek(static_cast<std::int64_t>(offset), 0))
                return false;
            m_file.read(out.data(), out.size());
            return true;
        } catch (const kelm::Exception&) {
            return false;
        }
    }

private:
    kelm::FileHandle m_file;
    std::uint64_t m_size = 0;
};

std::uint16_t be16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t be32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

char lowerAscii(std::uint8_t byte)
{
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
}

// The offset of the first table whose tag lowers to "name"; the count of records is bounded
// by what the file holds after the offset table.
std::optional<std::uint32_t> nameTableOffset(ByteSource& source)
{
    const std::optional<std::vector<std::uint8_t>> offsetTable = source.bytesAt(0, OffsetTableSize);
    if (!offsetTable)
        return std::nullopt;
    const std::uint64_t fitting = (source.size() - OffsetTableSize) / TableRecordSize;
    const std::uint64_t count = std::min<std::uint64_t>(be16(offsetTable->data() + TableCountAt), fitting);
    const std::optional<std::vector<std::uint8_t>> records = source.bytesAt(OffsetTableSize, count * TableRecordSize);
    if (!records)
        return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* record = records->data() + i * TableRecordSize;
        std::string tag;
        std::transform(record, record + TagLength, std::back_inserter(tag), lowerAscii);
        if (tag == "name")
            return be32(record + TableOffsetAt);
    }
    return std::nullopt;
}

kelm::String cutAtZero(const std::wstring& text)
{
    return kelm::String(text.substr(0, text.find(L'\0')));
}

kelm::String decodeName(std::uint16_t platform, const std::vector<std::uint8_t>& bytes)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    if (platform == PlatformUnicode || platform == PlatformWindows)
        return cutAtZero(kelm::codePageToWide(data, bytes.size() / 2 * 2, Utf16BigEndian));
    return cutAtZero(kelm::codePageToWide(data, bytes.size(), kelm::CodePage::Windows1252));
}

using Names = std::array<kelm::String, FontNameTableReader::NameCount>;

// The first eight names of the file's name table; none without a readable one.
std::optional<Names> readNames(ByteSource& source)
{
    const std::optional<std::uint32_t> tableOffset = nameTableOffset(source);
    if (!tableOffset)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> header = source.bytesAt(*tableOffset, NameHeaderSize);
    if (!header)
        return std::nullopt;
    const std::uint64_t recordsStart = *tableOffset + NameHeaderSize;
    const std::uint64_t fitting = (source.size() - recordsStart) / NameRecordSize;
    const std::uint64_t count = std::min<std::uint64_t>(be16(header->data() + NameCountAt), fitting);
    const std::uint64_t storage = *tableOffset + std::uint64_t{be16(header->data() + StorageOffsetAt)};
    const std::optional<std::vector<std::uint8_t>> records = source.bytesAt(recordsStart, count * NameRecordSize);
    if (!records)
        return std::nullopt;

    Names names;
    std::uint8_t taken = 0;
    for (std::uint64_t i = 0; i < count && taken != AllNamesTaken; ++i) {
        const std::uint8_t* record = records->data() + i * NameRecordSize;
        const std::uint16_t nameId = be16(record + NameIdAt);
        if (nameId >= FontNameTableReader::NameCount || (taken & (1u << nameId)) != 0)
            continue;
        const std::uint64_t stringAt = storage + be16(record + StringOffsetAt);
        const std::optional<std::vector<std::uint8_t>> bytes = source.bytesAt(stringAt, be16(record + StringLengthAt));
        if (!bytes)
            continue;
        names[nameId] = decodeName(be16(record + PlatformAt), *bytes);
        taken = static_cast<std::uint8_t>(taken | (1u << nameId));
    }
    return names;
}

} // namespace

bool FontNameTableReader::read(const kelm::String& path)
{
    clear(path);
    std::optional<FileSource> source;
    try {
        source.emplace(path);
    } catch (const kelm::Exception&) {
        return false;
    }
    return take(readNames(*source));
}

bool FontNameTableReader::readBytes(std::span<const std::uint8_t> bytes, const kelm::String& fileName)
{
    clear(fileName);
    MemorySource source(bytes);
    return take(readNames(source));
}

void FontNameTableReader::clear(const kelm::String& fileName)
{
    m_fileName = fileName;
    m_names = {};
    m_bold = false;
    m_regular = false;
    m_italic = false;
}

bool FontNameTableReader::take(std::optional<Names> names)
{
    if (!names)
        return false;
    m_names = std::move(*names);
    const std::wstring subFamily = m_names[SubFamily].toLower().ToStdWstring();
    auto holds = [&subFamily](const wchar_t* word) { return subFamily.find(word) != std::wstring::npos; };
    m_bold = holds(L"bold");
    m_italic = holds(L"italic");
    m_regular = holds(L"regular") || holds(L"normal") || holds(L"standard");
    return true;
}
