#include "xml/kelm_parsersource.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_utf8.h"
#include "system/kelm_filehandle.h"
#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parserpath.h"
#include "xml/kelm_parserutf8.h"

#include <algorithm>
#include <array>
#include <functional>
#include <istream>

namespace kelm::parsers {

namespace {

// The decodings the byte-order mark chooses between.
enum class CodePointDecoder
{
    Utf32BigEndian,
    Utf32LittleEndian,
    Utf16BigEndian,
    Utf16LittleEndian,
    Utf8,
    Latin1,
};

struct ByteOrderMark
{
    std::string_view bytes;
    CodePointDecoder decoder;
};

// Tested in this order: a UTF-32LE mark begins like the UTF-16LE one.
constexpr std::array<ByteOrderMark, 5> ByteOrderMarks{{
    {{"\x00\x00\xFE\xFF", 4}, CodePointDecoder::Utf32BigEndian},
    {{"\xFF\xFE\x00\x00", 4}, CodePointDecoder::Utf32LittleEndian},
    {"\xFE\xFF", CodePointDecoder::Utf16BigEndian},
    {"\xFF\xFE", CodePointDecoder::Utf16LittleEndian},
    {"\xEF\xBB\xBF", CodePointDecoder::Utf8},
}};

void appendCodePoint(char32_t codePoint, std::vector<char>& out)
{
    char bytes[4];
    const std::size_t count = writeUtf8Sequence(codePoint, bytes);   // U+FFFD when it has no form
    out.insert(out.end(), bytes, bytes + count);
}

void decodeLatin1(std::string_view bytes, std::vector<char>& out)
{
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            out.push_back(byte);
        } else {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
}

// Through the one UTF-16 rule of the code pages; big-endian units are swapped first.
void decodeUtf16(std::string_view bytes, bool bigEndian, std::vector<char>& out)
{
    std::string units(bytes);
    if (bigEndian)
        for (std::size_t i = 0; i + 1 < units.size(); i += 2)
            std::swap(units[i], units[i + 1]);
    for (const wchar_t unit : codePageToWide(units.data(), units.size(), CodePage::Utf16LE)) {
        if (unit == L'\0')
            break;
        appendCodePoint(static_cast<char32_t>(unit), out);
    }
}

void decodeUtf32(std::string_view bytes, bool bigEndian, std::vector<char>& out)
{
    std::size_t at = 0;
    for (; at + 4 <= bytes.size(); at += 4) {
        char32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
            value = (value << 8) | byte;
        }
        if (value == 0)
            return;
        appendCodePoint(value, out);
    }
    if (at < bytes.size())
        appendCodePoint(Utf8Replacement, out);
}

// Reads what the stream holds from its position; false when a read failed (not merely ended).
bool readRest(std::istream& stream, std::string& out)
{
    std::array<char, 65536> block;
    while (stream) {
        stream.read(block.data(), static_cast<std::streamsize>(block.size()));
        out.append(block.data(), static_cast<std::size_t>(stream.gcount()));
    }
    return !stream.bad();
}

} // namespace

void SourceView::setLast(const char* last)
{
    if (std::less<const char*>()(last, m_first))
        throw InternalException(translate(L"SourceView::setLast: invalid range"));
    m_last = last;
}

SourceFile::SourceFile(Key, std::vector<char> text, std::string name)
    : m_name(std::move(name))
    , m_text(std::move(text))
{
}

bool SourceFile::contains(const char* position) const
{
    const std::less<const char*> before;
    return !m_text.empty() && !before(position, begin()) && before(position, end());
}

std::string SourceFile::directory() const
{
    return directoryOf(m_name);
}

const std::vector<const char*>& SourceFile::lineStarts() const
{
    if (m_lineStarts.empty()) {
        m_lineStarts.push_back(begin());
        for (const char* at = begin(); at != end(); ++at)
            if (*at == '\n')
                m_lineStarts.push_back(at + 1);
    }
    return m_lineStarts;
}

Location SourceFile::location(const char* position) const
{
    const std::vector<const char*>& starts = lineStarts();
    // The last line start not after the position.
    const auto next = std::upper_bound(starts.begin(), starts.end(), position, std::less<const char*>());
    const auto line = next - 1;
    Location location;
    location.fileName = m_name;
    location.offset = position - begin();
    location.line = static_cast<std::int32_t>(line - starts.begin()) + 1;
    location.column = static_cast<std::int32_t>(position - *line) + 1;
    return location;
}

Location SourceFile::location(SourceView view) const
{
    Location location = this->location(view.first());
    location.length = static_cast<std::int64_t>(view.size());
    return location;
}

const SourceFile* SourceFiles::add(std::vector<char> text, std::string name)
{
    m_files.push_back(std::make_shared<SourceFile>(SourceFile::Key{}, std::move(text), std::move(name)));
    return m_files.back().get();
}

const SourceFile* SourceFiles::find(std::string_view name) const
{
    for (const auto& file : m_files)
        if (file->name() == name)
            return file.get();
    return nullptr;
}

SourceFiles::Opened SourceFiles::open(const std::string& name)
{
    if (const SourceFile* loaded = find(name))
        return {loaded, errors::None};
    if (name.empty() || hasWindowsRootName(name))
        return {nullptr, errors::FileOpen};
    FileHandle handle;
    try {
        handle.open(String::fromUtf8(name), FileHandle::Read);
    } catch (const Exception&) {
        return {nullptr, errors::FileOpen};
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(handle.size()));
        handle.read(bytes.data(), bytes.size());
    } catch (const Exception&) {
        return {nullptr, errors::FileRead};
    }
    return {add(decodeSourceBytes(bytes), name), errors::None};
}

SourceFiles::Opened SourceFiles::read(std::istream& stream, const std::string& name)
{
    std::string bytes;
    if (!readRest(stream, bytes))
        return {nullptr, errors::FileRead};
    return {add(decodeSourceBytes(bytes), name), errors::None};
}

const SourceFile* SourceFiles::fileContaining(const char* position) const
{
    for (const auto& file : m_files)
        if (file->contains(position))
            return file.get();
    return nullptr;
}

Location SourceFiles::location(const char* position) const
{
    const SourceFile* file = fileContaining(position);
    return file == nullptr ? Location{} : file->location(position);
}

Location SourceFiles::location(SourceView view) const
{
    const SourceFile* file = fileContaining(view.first());
    return file == nullptr ? Location{} : file->location(view);
}

std::vector<char> decodeSourceBytes(std::string_view bytes)
{
    CodePointDecoder decoder = CodePointDecoder::Latin1;
    for (const ByteOrderMark& mark : ByteOrderMarks) {
        if (bytes.starts_with(mark.bytes)) {
            decoder = mark.decoder;
            bytes.remove_prefix(mark.bytes.size());
            break;
        }
    }
    std::vector<char> text;
    switch (decoder) {
    case CodePointDecoder::Utf32BigEndian:
    case CodePointDecoder::Utf32LittleEndian:
        decodeUtf32(bytes, decoder == CodePointDecoder::Utf32BigEndian, text);
        break;
    case CodePointDecoder::Utf16BigEndian:
    case CodePointDecoder::Utf16LittleEndian:
        decodeUtf16(bytes, decoder == CodePointDecoder::Utf16BigEndian, text);
        break;
    case CodePointDecoder::Utf8:
        // Taken over as it is: a cursor validates what it reads.
        text.assign(bytes.begin(), bytes.end());
        break;
    case CodePointDecoder::Latin1:
        decodeLatin1(bytes, text);
        break;
    }
    return text;
}

SourceCursor::SourceCursor(const SourceFile& file)
    : m_begin(file.begin())
    , m_end(file.end())
    , m_read(file.begin())
    , m_start(file.begin())
    , m_file(&file)
{
    advance();
}

bool SourceCursor::advance()
{
    m_start = m_read;
    char32_t codePoint = Utf8Replacement;   // a sequence cut short leaves it as it is
    ByteRange range{m_read, m_end};
    decodeUtf8(codePoint, range);
    m_read = range.current;
    m_current = codePoint;
    return !(m_read == m_end && m_current == 0);
}

bool SourceCursor::seek(const char* position)
{
    if (!m_file->contains(position))
        return false;
    m_read = position;
    advance();
    return true;
}

void SourceCursor::setCurrent(char32_t codePoint)
{
    m_read = m_start;
    m_current = codePoint;
}

SourceReader::SourceReader()
    : m_files(std::make_shared<SourceFiles>())
{
}

SourceReader::SourceReader(std::shared_ptr<SourceFiles> files)
    : m_files(std::move(files))
{
    if (m_files->size() > 0)
        m_stack.emplace_back(m_files->at(0));
}

SourceReader::SourceReader(SourceView view)
    : SourceReader()
{
    pushText(view);
}

const SourceFile* SourceReader::pushText(SourceView view)
{
    return pushText(view, "source" + std::to_string(m_files->size()));
}

const SourceFile* SourceReader::pushText(SourceView view, std::string name)
{
    return pushText(view.bytes(), std::move(name));
}

const SourceFile* SourceReader::pushText(std::vector<char> bytes, std::string name)
{
    const SourceFile* file = m_files->add(std::move(bytes), std::move(name));
    m_stack.emplace_back(*file);
    return file;
}

std::string SourceReader::resolvedName(const std::string& name) const
{
    const SourceFile* file = currentFile();
    return resolvePath(name, file == nullptr ? std::string() : file->directory());
}

std::int32_t SourceReader::include(const std::string& name)
{
    return includeFile(resolvedName(name));
}

std::int32_t SourceReader::includeFile(const std::string& name)
{
    const auto [file, code] = m_files->open(name);
    if (file == nullptr)
        return code;
    m_stack.emplace_back(*file);
    return errors::None;
}

bool SourceReader::isLoaded(const std::string& name) const
{
    return m_files->find(resolvedName(name)) != nullptr;
}

bool SourceReader::advance()
{
    if (m_stack.empty())
        return false;
    if (m_stack.back().advance())
        return true;
    if (m_stack.size() == 1)
        return false;
    m_stack.pop_back();
    if (m_stack.size() == 1 && m_stack.back().atEnd())
        return false;
    m_stack.back().setCurrent(EndOfIncludeMarker);
    return true;
}

bool SourceReader::seek(const char* position)
{
    for (SourceCursor& cursor : m_stack)
        if (cursor.seek(position))
            return true;
    return false;
}

void SourceReader::abandon()
{
    if (m_stack.empty())
        return;
    m_stack.erase(m_stack.begin() + 1, m_stack.end());
    m_stack.front().moveToEnd();
}

bool SourceReader::atEnd() const
{
    return m_stack.empty() || m_stack.back().atEnd();
}

char32_t SourceReader::current() const
{
    return m_stack.empty() ? 0 : m_stack.back().current();
}

const char* SourceReader::currentPosition() const
{
    return m_stack.empty() ? nullptr : m_stack.back().currentPosition();
}

const char* SourceReader::readPosition() const
{
    return m_stack.empty() ? nullptr : m_stack.back().readPosition();
}

const SourceFile* SourceReader::currentFile() const
{
    return m_stack.empty() ? nullptr : &m_stack.back().file();
}

std::u16string utf8ToWide(std::string_view text)
{
    std::u16string wide;
    ByteRange range{text.data(), text.data() + text.size()};
    while (range.current < range.end) {
        char32_t codePoint = Utf8Replacement;
        decodeUtf8(codePoint, range);
        wide.push_back(codePoint > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(codePoint));
    }
    return wide;
}

std::vector<std::string> splitCommaList(std::string_view text)
{
    std::vector<std::string> segments;
    std::string segment;
    for (const char ch : text) {
        if (isAsciiSpace(static_cast<unsigned char>(ch)))
            continue;
        if (ch == ',') {
            segments.push_back(std::move(segment));
            segment.clear();
        } else {
            segment += ch;
        }
    }
    if (!segment.empty())
        segments.push_back(std::move(segment));
    return segments;
}

} // namespace kelm::parsers
