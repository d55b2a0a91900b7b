/*
 * Checks how a byte order mark is recognised and how the bytes after it become text. The two steps
 * are meant to run in that order on one stream: detectByteOrderMark returns a code page and leaves
 * the position just behind the mark, then decodeStreamText reads from there to the end. Two tables
 * drive most tests, and the mark table is run over both a standard stream and a TStream, as
 * detection accepts either. Failures are told apart by message, and a refused call must leave
 * position or output text unchanged.
 */
#include "data/kelm_textencoding.h"

#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

using kelm::String;

namespace {

const std::wstring NotAtStart = L"Byte order mark may only be read when stream is at start position";

// The offset is the length of the mark, and so the position expected afterwards. Without a mark
// the answer is 28591 at offset 0.
struct MarkCase
{
    std::string_view bytes;
    int codePage;
    std::int64_t offset;
};

// Rows with zero bytes give their length, because a view made from a bare literal would stop at
// the first zero. FF FE begins the marks of both 1200 and 12000: in FF FE 3C 00 the third byte
// rules out 12000, so detection has to go back from the bytes it looked at to offset 2.
constexpr MarkCase MarkCases[] = {
    {std::string_view("\xFF\xFE\x00\x00\x3C", 5), 12000, 4},   // the longest complete mark wins
    {std::string_view("\xFF\xFE\x3C\x00", 4), 1200, 2},
    {"\x3C\x3F", 28591, 0},
    {"\xEF\xBB\xBF<", 65001, 3},
    {std::string_view("\xFE\xFF\x00<", 4), 1201, 2},
    {std::string_view("\x00\x00\xFE\xFF\x00", 5), 12001, 4},
    {"\xFF\xFE", 1200, 2},                                    // data ends while 12000 is in play
    {std::string_view("\xFF\xFE\x00", 3), 1200, 2},
    {"\xEF\xBB", 28591, 0},                                   // a cut mark is no mark
    {std::string_view("\x00\x00\xFE<", 4), 28591, 0},
    {"", 28591, 0},
};

std::string bytesOf(std::string_view text)
{
    return std::string(text);
}

// An empty result means that nothing was thrown, which never equals NotAtStart, so the comparison
// in the caller fails.
template <typename Stream>
std::wstring markError(Stream& stream)
{
    try {
        kelm::detectByteOrderMark(stream);
    } catch (const kelm::ArchiveException& e) {
        return e.message().ToStdWstring();
    }
    return {};
}

struct DecodeCase
{
    // Raw input without a mark, given with its length wherever it contains a zero byte. Example
    // for the fallback: in 61 E2 82 the E2 opens a three-byte sequence that lacks its last byte,
    // so all three bytes go through the 1252 table and 82 becomes U+201A.
    std::string_view bytes;
    int codePage;
    std::wstring_view text;
};

// Where 65001 falls back, the whole input (past a zero byte too) is read as 1252.
const DecodeCase DecodeCases[] = {
    {std::string_view("A\0\xAC\x20", 4), 1200, L"A\u20AC"},
    {std::string_view("A\0B", 3), 1200, L"A"},                        // odd last byte dropped
    {std::string_view("\x3D\xD8\x00\xDE", 4), 1200, L"\U0001F600"},   // surrogate pair
    {std::string_view("A\0\0\0B\0", 6), 1200, std::wstring_view(L"A\0B", 3)},
    {std::string_view("\0A\x20\xAC", 4), 1201, L"A\u20AC"},
    {"\x80\xE9\x41", 28591, L"\u20AC\u00E9A"},                         // the 1252 table, not Latin-1
    {"\x81\x9D", 28591, L"\u0081\u009D"},                              // undefined in 1252: kept
    {"A", 1200, L"A"},                                                 // nothing as UTF-16
    {"h\xC3\xA9", 65001, L"h\u00E9"},
    {std::string_view("h\xC3\xA9\0junk", 8), 65001, L"h\u00E9"},
    {"\xEF\xBF\xBD", 65001, L"\uFFFD"},                                 // a real U+FFFD is valid
    {"\xF0\x9F\x98\x80", 65001, L"\U0001F600"},
    {"caf\xE9", 65001, L"caf\u00E9"},                                  // invalid: all as 1252
    {"\xC0\xAF", 65001, L"\u00C0\u00AF"},                              // overlong
    {"\xED\xA0\x80", 65001, L"\u00ED\u00A0\u20AC"},                     // surrogate
    {"\xF4\x90\x80\x80", 65001, L"\u00F4\u0090\u20AC\u20AC"},           // beyond U+10FFFF
    {"a\xE2\x82", 65001, L"a\u00E2\u201A"},                             // cut sequence
    {std::string_view("\xC3\0\x80", 3), 65001, std::wstring_view(L"\u00C3\0\u20AC", 3)},
    {std::string_view("\0AB", 3), 65001, std::wstring_view(L"\0AB", 3)},   // UTF-8 gave nothing
    {"", 65001, L""},
    {"", 1200, L""},
};

} // namespace

TEST(ByteOrderMark, DetectsOverStdStream)
{
    for (const MarkCase& c : MarkCases) {
        std::istringstream in(bytesOf(c.bytes));
        EXPECT_EQ(kelm::detectByteOrderMark(in), c.codePage) << testing::PrintToString(c.bytes);
        // For a lone FF FE detection runs into the end of the data. It has to clear the
        // end-of-file state again, or tellg would return -1 here and not 2.
        EXPECT_EQ(static_cast<std::int64_t>(in.tellg()), c.offset) << testing::PrintToString(c.bytes);
        // Usable after the mark, also when detection read to the end of the data.
        EXPECT_TRUE(in.good()) << testing::PrintToString(c.bytes);
        // Comes last because it consumes the stream. What is left must be exactly the input
        // without its mark.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  bytesOf(c.bytes.substr(static_cast<std::size_t>(c.offset))))
            << testing::PrintToString(c.bytes);
    }
}

TEST(ByteOrderMark, DetectsOverTStream)
{
    for (const MarkCase& c : MarkCases) {
        kelm::TConstMemRefStream in(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(kelm::detectByteOrderMark(in), c.codePage) << testing::PrintToString(c.bytes);
        EXPECT_EQ(in.position(), c.offset) << testing::PrintToString(c.bytes);
    }
}

TEST(ByteOrderMark, OnlyAtStartAndPositionKept)
{
    // Starts with a valid UTF-8 mark, so the refusals below come from the position alone and not
    // from the bytes.
    const std::string bytes("\xEF\xBB\xBF<a/>xyz");

    std::istringstream in(bytes);
    in.seekg(5);
    EXPECT_EQ(markError(in), NotAtStart);
    EXPECT_EQ(in.tellg(), std::istream::pos_type(5));

    kelm::TConstMemRefStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(stream.seek(5, kelm::TStream::FromBeginning));
    EXPECT_EQ(markError(stream), NotAtStart);
    EXPECT_EQ(stream.position(), 5);
}

TEST(ByteOrderMark, StreamAtEofFromEarlierReadReportsItsPosition)
{
    // tellg reports no position while eof is set; the check must still see where the stream is.
    std::istringstream end(std::string("\xFF\xFE"));
    std::string all;
    // Finds no newline and reads to the end, which sets eof but not fail, since characters were
    // extracted. The stream stands at 2, so detection must refuse it.
    std::getline(end, all, '\n');
    ASSERT_TRUE(end.eof());
    EXPECT_EQ(markError(end), NotAtStart);

    std::istringstream start(std::string("<a"));
    // The opposite case: eof is set although nothing has been read. The position is 0, so
    // detection goes ahead, finds no mark and leaves the stream usable.
    start.setstate(std::ios_base::eofbit);
    EXPECT_EQ(kelm::detectByteOrderMark(start), 28591);
    EXPECT_EQ(start.tellg(), std::istream::pos_type(0));

    // A failed read leaves no position at all.
    std::istringstream failed{std::string()};
    // Reading from an empty stream sets fail as well as eof, and this case is reported with an
    // exception type of its own.
    failed.get();
    ASSERT_TRUE(failed.fail());
    EXPECT_THROW(kelm::detectByteOrderMark(failed), kelm::ArchiveReadFailException);
}

TEST(StreamText, DecodesInEachCodePage)
{
    for (const DecodeCase& c : DecodeCases) {
        std::istringstream in(bytesOf(c.bytes));
        // Starts non-empty to show that decoding replaces the text and does not append, also in
        // the rows that expect an empty result.
        String out(L"stale");
        kelm::decodeStreamText(in, out, c.codePage);
        EXPECT_EQ(out.ToStdWstring(), std::wstring(c.text))
            << c.codePage << " " << testing::PrintToString(c.bytes);
    }
}

TEST(StreamText, DecodesTheRestAfterTheMark)
{
    std::istringstream in(std::string("\xEF\xBB\xBF<a>\xC3\xA9</a>"));
    const int codePage = kelm::detectByteOrderMark(in);
    String out;
    kelm::decodeStreamText(in, out, codePage);
    EXPECT_EQ(out, String(L"<a>\u00E9</a>"));

    std::istringstream utf16(std::string("\xFE\xFF\0<\0a", 6));
    // The inner call finishes before decoding starts, as arguments are evaluated first. Both calls
    // work on the same stream, so decoding begins at offset 2.
    kelm::decodeStreamText(utf16, out, kelm::detectByteOrderMark(utf16));
    EXPECT_EQ(out, String(L"<a"));
}

TEST(StreamText, OtherCodePagesThrowAndKeepTheText)
{
    // 12000 and 12001 can come out of detection but cannot be decoded. 1252 is refused as a number
    // too, although its table serves 28591.
    for (const int codePage : {0, 1252, 437, 12000, 12001}) {
        std::istringstream in("abc");
        String out(L"kept");
        try {
            kelm::decodeStreamText(in, out, codePage);
            ADD_FAILURE() << codePage << " decoded";
        } catch (const kelm::ArchiveException& e) {
            EXPECT_EQ(e.message(), String(L"Unhandled codepage")) << codePage;
        }
        EXPECT_EQ(out, String(L"kept")) << codePage;
    }
}
