/*
 * Checks the way of source text from raw bytes to the code points a parser reads. Bytes are
 * decoded to UTF-8 by their byte order mark and kept as named files; a reader then steps through
 * those files, putting an included text in front of the rest of the current one. Positions are
 * plain pointers into the stored texts, and the file collection turns them back into line, column
 * and offset. The last tests cover the small text and character helpers.
 */
#include "xml/kelm_parserchars.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parsersource.h"

#include "base/kelm_exception.h"
#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace kelm::parsers;

namespace {

std::string decoded(const std::string& bytes)
{
    const std::vector<char> text = decodeSourceBytes(bytes);
    return std::string(text.begin(), text.end());
}

// Every code point the reader delivers, markers included, until it reports the end.
std::u32string readAll(SourceReader& reader)
{
    std::u32string seen;
    while (!reader.atEnd()) {
        seen += reader.current();
        // The current character is taken before the step, so the last one is already stored when
        // advance() returns false.
        if (!reader.advance())
            break;
    }
    return seen;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given; text mode may translate line feeds on some
    // platforms. The stream closes on return, so the file is complete before a test opens it.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A stream whose reading fails after it has delivered a few bytes.
class FailingBuffer : public std::streambuf
{
protected:
    int_type underflow() override
    {
        // The stream buffer asks again once both bytes are consumed, so the failure arrives in the
        // middle of a read and not at its start.
        if (m_given)
            throw std::runtime_error("device gone");
        m_given = true;
        setg(m_bytes, m_bytes, m_bytes + 2);
        // underflow() must return the current character without stepping over it; the get area set
        // above still starts at 'a'.
        return traits_type::to_int_type(m_bytes[0]);
    }

private:
    char m_bytes[2] = {'a', 'b'};
    bool m_given = false;
};

} // namespace

TEST(SourceFiles, ChoosesTheDecodingByTheByteOrderMark)
{
    struct Case
    {
        // Cases with zero bytes pass an explicit length, since building the string from a bare
        // literal would stop at the first NUL.
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("\xFF\xFE\x41\x00", 4), "A"},
        {std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8), "A"},
        {std::string("\x00\x00\xFE\xFF\x00\x01\xF6\x00", 8), "\xF0\x9F\x98\x80"},
        {std::string("\xFE\xFF\x00\xE9", 4), "\xC3\xA9"},
        // A surrogate pair joins; a lone surrogate and a cut unit read as U+FFFD.
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), "\xEF\xBF\xBD" "A"},
        {std::string("\xFE\xFF\xDC\x00\x00\x41\x00", 7), "\xEF\xBF\xBD" "A" "\xEF\xBF\xBD"},
        {std::string("\xFF\xFE\x00\x00\x00\x00\x11\x00", 8), "\xEF\xBF\xBD"},
        // The first character 0 ends a UTF-16 or UTF-32 text.
        {std::string("\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), "A"},
        // UTF-8 after its mark is taken as it is; without a mark every text is ISO-8859-1.
        {"\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"\xE9", "\xC3\xA9"},
        {"\xC3\xA9", "\xC3\x83\xC2\xA9"},
        // Shorter than a mark probe: still read.
        {"ab", "ab"},
        {"", ""},
    };
    // The mark FF FE also begins the UTF-32 mark FF FE 00 00, so the longer one has to win: read
    // as UTF-16, the second case would start with character 0 and be empty. For the pair D83D
    // DE00, 0x10000 + (0x3D << 10) + 0x200 gives U+1F600, the bytes F0 9F 98 80.
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(SourceFiles, OpensFilesByTheirPathOnce)
{
    const testsupport::TempDir dir;
    writeFile(dir / "a.inc", std::string("\xFF\xFE\x41\x00", 4));
    const std::string path = (dir / "a.inc").string();

    SourceFiles files;
    const auto [file, code] = files.open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(code, errors::None);
    EXPECT_EQ(std::string(file->begin(), file->end()), "A");
    EXPECT_EQ(file->name(), path);
    EXPECT_EQ(file->directory(), dir.path().string());
    // Opened again, the file loaded before answers.
    EXPECT_EQ(files.open(path).first, file);
    EXPECT_EQ(files.size(), 1u);

    struct Refused
    {
        std::string name;
        ErrorCode code;
    } refused[] = {
        {(dir / "missing.inc").string(), errors::FileOpen},
        {dir.path().string(), errors::FileOpen},   // a folder
        {"/dev/zero", errors::FileOpen},           // no regular file: never read endlessly
        {R"(C:\setups\a.inc)", errors::FileOpen},  // a Windows root names nothing here
        {"", errors::FileOpen},
    };
    // A refused open gives a null file together with its code, and the size check below shows that
    // it adds no entry.
    for (const Refused& r : refused)
        EXPECT_EQ(files.open(r.name), (SourceFiles::Opened{nullptr, r.code})) << r.name;
    EXPECT_EQ(files.size(), 1u);
}

TEST(SourceFiles, AFailingStreamGivesTheReadCode)
{
    FailingBuffer buffer;
    std::istream stream(&buffer);
    SourceFiles files;
    EXPECT_EQ(files.read(stream, "s"), (SourceFiles::Opened{nullptr, errors::FileRead}));
    // The two bytes delivered before the failure are dropped rather than kept as a short file.
    EXPECT_EQ(files.size(), 0u);

    std::istringstream good(std::string("\xE9", 1));
    const SourceFile* file = files.read(good, "s").first;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->begin(), file->end()), "\xC3\xA9");
}

TEST(SourceFiles, LocatesPositions)
{
    SourceFiles files;
    const std::string text = "ab\ncd";
    const SourceFile* file = files.add({text.begin(), text.end()}, "t.inc");
    const char* c = file->begin() + 3;

    EXPECT_EQ(files.location(c), (Location{"t.inc", 2, 1, 3, 0}));
    EXPECT_EQ(files.location(file->begin()), (Location{"t.inc", 1, 1, 0, 0}));
    // Given a view instead of a pointer, the location also carries the length, here 2.
    EXPECT_EQ(files.location(SourceView(c, c + 2)), (Location{"t.inc", 2, 1, 3, 2}));
    // The end of a text belongs to no file.
    EXPECT_EQ(files.location(file->end()), Location{});
    EXPECT_EQ(files.location(nullptr), Location{});

    // A carriage return is an ordinary byte: the last column of its line.
    const std::string crlf = "ab\r\ncd";
    const SourceFile* second = files.add({crlf.begin(), crlf.end()}, "crlf");
    EXPECT_EQ(second->location(second->begin() + 2), (Location{"crlf", 1, 3, 2, 0}));
    EXPECT_EQ(second->location(second->begin() + 4), (Location{"crlf", 2, 1, 4, 0}));
    // A text ending in a line feed: its last line starts at the end.
    const std::string trailing = "x\n";
    const SourceFile* third = files.add({trailing.begin(), trailing.end()}, "third");
    EXPECT_EQ(third->location(third->begin() + 1), (Location{"third", 1, 2, 1, 0}));

    SourceView view(c, c + 1);
    // c - 1 is still inside the file's text, so the pointer itself is valid and it is the order of
    // first and last that gets refused. The view keeps its old size of 1 afterwards.
    EXPECT_EQ(testsupport::thrownMessage([&] { view.setLast(c - 1); }), L"SourceView::setLast: invalid range");
    EXPECT_THROW(view.setLast(c - 1), kelm::InternalException);
    EXPECT_EQ(view.size(), 1u);
}

TEST(SourceReader, NamesItsTextsAndReadsIncludesBeforeTheRest)
{
    SourceReader reader;
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.current(), 0u);
    EXPECT_FALSE(reader.advance());

    EXPECT_EQ(reader.pushText(SourceView(std::string_view("x")))->name(), "source0");
    EXPECT_EQ(reader.pushText(SourceView(std::string_view("y")), "y.inc")->name(), "y.inc");
    // The text pushed last is read first, and a marker separates its end from the text that
    // resumes.
    EXPECT_EQ(readAll(reader), (std::u32string{U'y', EndOfIncludeMarker, U'x'}));
    EXPECT_TRUE(reader.atEnd());

    SourceReader third(reader.files());
    // The number in a default name counts the texts already held, named ones included: "source0"
    // and "y.inc" come before it, so this is "source2".
    EXPECT_EQ(third.pushText(SourceView(std::string_view("z")))->name(), "source2");
    EXPECT_EQ(third.currentFile()->name(), "source2");
    // With nothing pushed, a reader made over existing files starts at the first of them.
    EXPECT_EQ(SourceReader(reader.files()).currentFile()->name(), "source0");
}

TEST(SourceReader, IncludesFilesRelativeToTheIncludingText)
{
    const testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "lib");
    writeFile(dir / "lib" / "y.inc", "y");
    writeFile(dir / "main.txt", "xz");

    SourceReader reader;
    ASSERT_EQ(reader.includeFile((dir / "main.txt").string()), errors::None);
    EXPECT_EQ(reader.current(), U'x');
    // This moves on to 'z' before the include; 'z' is then held back and delivered after the
    // included text and its marker.
    reader.advance();
    // Names resolve against the folder of the text being read, so the same file is "lib/y.inc"
    // here and "y.inc" once the include is entered.
    EXPECT_FALSE(reader.isLoaded("lib/y.inc"));
    EXPECT_EQ(reader.include("./lib/y.inc"), errors::None);
    // Now relative to the included file.
    EXPECT_TRUE(reader.isLoaded("y.inc"));
    // A failed include leaves the reading position alone: 'y' is still the next character below.
    EXPECT_EQ(reader.include("missing.inc"), errors::FileOpen);
    EXPECT_EQ(readAll(reader), (std::u32string{U'y', EndOfIncludeMarker, U'z'}));
}

TEST(SourceReader, AbandonAndSeek)
{
    SourceReader reader(SourceView(std::string_view("abc")));
    // Taken before the push, while the position still points into "abc"; the seeks below need a
    // pointer into that text.
    const char* begin = reader.currentPosition();
    reader.pushText(SourceView(std::string_view("12")));
    reader.abandon();
    // The main text's current character stays; the next advance reports the end.
    EXPECT_EQ(reader.current(), U'a');
    EXPECT_FALSE(reader.advance());
    EXPECT_TRUE(reader.atEnd());

    // Seeking works even after the end was reported, but the position one past the last character
    // is refused.
    EXPECT_TRUE(reader.seek(begin + 2));
    EXPECT_EQ(reader.current(), U'c');
    EXPECT_FALSE(reader.seek(begin + 3));
}

TEST(SourceReader, MalformedUtf8ReadsAsReplacementCharacters)
{
    SourceReader reader(SourceView(std::string_view("a\xC3(\xF0\x9F\x98\x80\xED\xA0\x80\xE2\x82")));
    // C3 without a continuation gives one replacement and '(' is still read. The encoded surrogate
    // ED A0 80 gives three, one per byte, and the cut sequence E2 82 at the end gives a single
    // one.
    EXPECT_EQ(readAll(reader), (std::u32string{U'a', 0xFFFD, U'(', 0x1F600, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
    // A character above U+FFFF becomes one U+FFFD, not a surrogate pair, so the emoji and the bad
    // byte FF look the same here.
    EXPECT_EQ(utf8ToWide("a\xC3\xA9\xF0\x9F\x98\x80\xFF"), (std::u16string{u'a', 0xE9, 0xFFFD, 0xFFFD}));
}

TEST(ParserText, SplitsCommaLists)
{
    EXPECT_EQ(splitCommaList(" a , b,,c, "), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(splitCommaList(""), (std::vector<std::string>{}));
    // An empty item is kept between commas but dropped after the last one.
    EXPECT_EQ(splitCommaList("x,"), (std::vector<std::string>{"x"}));
}

TEST(ParserChars, Classes)
{
    EXPECT_TRUE(isWhitespace(0x3000));
    EXPECT_TRUE(isWhitespace(0xFEFF));
    EXPECT_TRUE(isWhitespace(0x0B));
    EXPECT_FALSE(isWhitespace(0x200B));
    // U+FEFF counts as whitespace for the parser but not as a Unicode space, so the two tests are
    // not interchangeable.
    EXPECT_FALSE(isUnicodeSpace(0xFEFF));
    EXPECT_TRUE(isHexDigit('F'));
    EXPECT_FALSE(isHexDigit('g'));
    EXPECT_EQ(hexDigitValue('f'), 15u);
    EXPECT_TRUE(isOneOf('$', "_$"));
    EXPECT_FALSE(isOneOf('a', ""));
    EXPECT_TRUE(inRange('5', '0', '9'));
    EXPECT_EQ(toUtf16Unit(0x1F600), u'\uFFFD');
    EXPECT_EQ(toUtf16Unit(0xD800), u'\uFFFD');
    EXPECT_EQ(toUtf16Unit(0xE9), u'\u00E9');
    EXPECT_EQ(toNarrowChar('\''), '\'');
    // The cast matters where char is signed: the expected value is then -1, not 255.
    EXPECT_EQ(toNarrowChar(0xE9), static_cast<char>(0xFF));
}
