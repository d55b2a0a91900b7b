// Font name tables: any bytes as a font file, read from memory and from a file on disk. Every
// offset, length and count comes from the input, so the reader must stay inside the bytes
// (the sanitizers watch) and give the same answer both ways and on a second read; a refused
// file leaves no names; no name holds a zero character; the style flags follow the
// sub-family's text.
#include "fuzz_support.h"

#include "fonts/setup_fontnametable.h"

#include "fonts/test_fontnametable.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fonttest::fontFile;
using fonttest::Macintosh;
using fonttest::utf16be;
using fonttest::Windows;

std::vector<kelm::String> namesOf(const FontNameTableReader& reader)
{
    std::vector<kelm::String> names;
    for (std::size_t id = 0; id < FontNameTableReader::NameCount; ++id)
        names.push_back(reader.name(static_cast<FontNameTableReader::NameId>(id)));
    return names;
}

struct Answer
{
    bool read;
    std::vector<kelm::String> names;
    bool bold;
    bool italic;
    bool regular;

    bool operator==(const Answer&) const = default;
};

Answer answerOf(const FontNameTableReader& reader, bool read)
{
    return {read, namesOf(reader), reader.isBold(), reader.isItalic(), reader.isRegular()};
}

// The input as a file on disk, one for the run, removed when the run ends.
class ScratchFile
{
public:
    ScratchFile()
        : m_path(std::filesystem::temp_directory_path() / ("fuzz_fontnametable-" + std::to_string(::getpid()) + ".ttf"))
    {
    }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& scratchFile()
{
    static const ScratchFile file;
    return file.path();
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fontFile(fonttest::boldItalicNames()),
        fontFile({{Macintosh, 0, "\xA9 Mac"}, {Windows, 0, utf16be(u"(c) Win")}, {Windows, 2, utf16be(u"Standard")}},
                 "NAME"),
        fontFile({{Windows, 1, utf16be(u"Ab") + std::string("\0\0", 2)}, {Macintosh, 1, std::string("x\0y", 3)}}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    FontNameTableReader reader;
    const Answer fromBytes = answerOf(reader, reader.readBytes(bytes));

    if (!fromBytes.read)
        FUZZ_CHECK(fromBytes == answerOf(FontNameTableReader(), false), "a refused file left names or flags");
    for (const kelm::String& name : fromBytes.names)
        FUZZ_CHECK(name.find(L'\0') == kelm::String::npos, "a name holds a zero character");
    const kelm::String subFamily = reader.subFamily().toLower();
    FUZZ_CHECK(fromBytes.bold == (subFamily.find(L"bold") != kelm::String::npos),
               "bold does not follow the sub-family");
    FUZZ_CHECK(fromBytes.italic == (subFamily.find(L"italic") != kelm::String::npos),
               "italic does not follow the sub-family");

    // A read of another font in between leaves nothing behind.
    reader.readBytes(fontFile(fonttest::boldItalicNames()));
    FUZZ_CHECK(answerOf(reader, reader.readBytes(bytes)) == fromBytes, "a second read differs: " + fuzz::hex(bytes));

    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FontNameTableReader fromFile;
    const bool read = fromFile.read(kelm::String(scratchFile().wstring()));
    FUZZ_CHECK(answerOf(fromFile, read) == fromBytes, "the file and its bytes read differently: " + fuzz::hex(bytes));
    return 0;
}
