// The source side of the parser framework: the loaded texts, ranges inside them, the
// translation of a position into file, line and column, and the reading of a text one code
// point at a time with a stack of included texts.
//
// Every text is held as UTF-8 bytes and never changes once loaded, so a position (a pointer to
// one byte of a loaded text) stays valid as long as the SourceFiles that holds the text lives.
// Lexers keep positions and turn them into locations only when they report a problem.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::parsers {

// The code point a reader delivers when an included text ends and the outer text resumes.
inline constexpr char32_t EndOfIncludeMarker = 3;

// Where a position lies. The empty location (no file, line 0, column 0) stands for a position
// that no loaded text holds, the end of a text included.
struct Location
{
    std::string fileName;
    std::int32_t line = 0;
    std::int32_t column = 0;      // 1-based, in bytes from the start of the line
    std::int64_t offset = 0;      // bytes from the start of the text
    std::int64_t length = 0;      // bytes of the range described; 0 for one position

    bool operator==(const Location&) const = default;
};

// A range of one text, last never before first.
class SourceView
{
public:
    SourceView() = default;
    SourceView(const char* first, const char* last) : m_first(first), m_last(last) {}
    explicit SourceView(std::string_view text) : m_first(text.data()), m_last(text.data() + text.size()) {}

    const char* first() const noexcept { return m_first; }
    const char* last() const noexcept { return m_last; }
    bool empty() const noexcept { return m_first == m_last; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_last - m_first); }
    std::string_view text() const noexcept { return empty() ? std::string_view() : std::string_view(m_first, size()); }
    std::vector<char> bytes() const { return {m_first, m_last}; }

    // Moves the end of the range; an end before the start throws kelm::InternalException
    // "SourceView::setLast: invalid range".
    void setLast(const char* last);

private:
    const char* m_first = nullptr;
    const char* m_last = nullptr;
};

class SourceFiles;

// One loaded text with its name: the path it was opened under, a name given by the caller, or
// "source" and a number. Created only through SourceFiles.
class SourceFile
{
    struct Key
    {
    };

public:
    SourceFile(Key, std::vector<char> text, std::string name);

    const std::string& name() const noexcept { return m_name; }
    const char* begin() const noexcept { return m_text.data(); }
    const char* end() const noexcept { return m_text.data() + m_text.size(); }
    std::size_t size() const noexcept { return m_text.size(); }

    // begin <= position < end: the end belongs to no file.
    bool contains(const char* position) const;
    // directoryOf(name).
    std::string directory() const;
    // The file must contain the position (the view its first).
    Location location(const char* position) const;
    Location location(SourceView view) const;

private:
    friend class SourceFiles;

    // Built by the first location asked for; one thread reads a source at a time.
    const std::vector<const char*>& lineStarts() const;

    std::string m_name;
    std::vector<char> m_text;
    mutable std::vector<const char*> m_lineStarts;
};

// The texts a parse has loaded, in the order they were added. Files are only ever appended,
// never removed or replaced, so positions into them stay valid while the list lives.
class SourceFiles
{
public:
    // An error code of the parser diagnostics: 0, or 3000 (the file cannot be opened) or
    // 3001 (reading it failed).
    using Opened = std::pair<const SourceFile*, std::int32_t>;

    // Takes the text over under the name; a name already present is added again and look-ups
    // find the first.
    const SourceFile* add(std::vector<char> text, std::string name);
    // The first file of exactly that name, or null.
    const SourceFile* find(std::string_view name) const;
    // find, else the file read from disk by its UTF-8 path and decoded by its byte-order mark
    // (readBytes). Only regular files open; a name with a Windows root name ("C:", "\\server")
    // names nothing here and gives 3000.
    Opened open(const std::string& name);
    // The decoding half of open for a binary stream positioned at the text's start.
    Opened read(std::istream& stream, const std::string& name);

    const SourceFile* fileContaining(const char* position) const;
    // The empty location when no file holds the position.
    Location location(const char* position) const;
    Location location(SourceView view) const;

    std::size_t size() const noexcept { return m_files.size(); }
    // The file added index-th (index below size()).
    const SourceFile& at(std::size_t index) const { return *m_files.at(index); }

private:
    std::vector<std::shared_ptr<SourceFile>> m_files;
};

// The whole text as UTF-8, chosen by its byte-order mark: UTF-32 and UTF-16 (either byte
// order) and UTF-8 after their marks, ISO-8859-1 without one, so text without a mark is never
// taken for UTF-8. UTF-16 and UTF-32 stop at the first character 0; invalid sequences, lone
// surrogates and values beyond U+10FFFF read as U+FFFD.
std::vector<char> decodeSourceBytes(std::string_view bytes);

// The reading state inside one text; a plain value, copied freely.
class SourceCursor
{
public:
    explicit SourceCursor(const SourceFile& file);

    // Decodes the next character (malformed UTF-8 as U+FFFD); false when nothing was left.
    bool advance();
    // False, changing nothing, when the file does not hold the position; else the character
    // there becomes current.
    bool seek(const char* position);
    // The current character reads as codePoint; the next advance reads the real one again.
    void setCurrent(char32_t codePoint);
    void moveToEnd() noexcept { m_read = m_end; }
    bool atEnd() const noexcept { return m_read == m_end && m_current == 0; }

    char32_t current() const noexcept { return m_current; }
    const char* currentPosition() const noexcept { return m_start; }
    // One past the current character's bytes.
    const char* readPosition() const noexcept { return m_read; }
    const SourceFile& file() const noexcept { return *m_file; }

private:
    const char* m_begin;
    const char* m_end;
    const char* m_read;
    char32_t m_current = 0;
    const char* m_start;
    const SourceFile* m_file;
};

// What a lexer reads from: the main text at the bottom of a stack of cursors, an included text
// on top of it for every include. When an included text is exhausted the outer text's current
// character reads once as EndOfIncludeMarker and then again as itself.
class SourceReader
{
public:
    // A new, empty list of files and no cursor: only pushText and include may follow.
    SourceReader();
    // A cursor on the first file when the list has one.
    explicit SourceReader(std::shared_ptr<SourceFiles> files);
    // A copy of the view's bytes as the main text.
    explicit SourceReader(SourceView view);

    // The bytes as a new text named "source" and the number of files already loaded (or the
    // name given), read next.
    const SourceFile* pushText(SourceView view);
    const SourceFile* pushText(SourceView view, std::string name);
    const SourceFile* pushText(std::vector<char> bytes, std::string name);

    // resolvePath of the name against the folder of the file being read, then includeFile.
    std::int32_t include(const std::string& name);
    // 0 with the file's text read next (a file loaded before is not read again); else the
    // error code, with nothing changed.
    std::int32_t includeFile(const std::string& name);
    bool isLoaded(const std::string& name) const;

    bool advance();
    // Moves the first cursor from the bottom whose file holds the position; the stack stays.
    bool seek(const char* position);
    // Reading stops: the main text is at its end and every include is dropped.
    void abandon();

    // Of the top cursor; with no cursor at all: at the end, character 0, no position, no file.
    bool atEnd() const;
    char32_t current() const;
    const char* currentPosition() const;
    const char* readPosition() const;
    const SourceFile* currentFile() const;

    Location location(const char* position) const { return m_files->location(position); }
    Location location(SourceView view) const { return m_files->location(view); }
    const std::shared_ptr<SourceFiles>& files() const noexcept { return m_files; }

private:
    std::string resolvedName(const std::string& name) const;

    std::shared_ptr<SourceFiles> m_files;
    std::vector<SourceCursor> m_stack;
};

// The UTF-8 text decoded as UTF-16 units; malformed sequences, surrogates and values beyond
// U+FFFF become U+FFFD.
std::u16string utf8ToWide(std::string_view text);

// The symbol-name tables of the lexers: white-space bytes are dropped wherever they stand,
// every "," ends a segment (even an empty one), and what follows the last "," counts only when
// it is not empty.
std::vector<std::string> splitCommaList(std::string_view text);

} // namespace kelm::parsers
