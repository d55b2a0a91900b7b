/*
 * Checks that FontNameTableReader takes the names and style flags out of a font, on disk or in
 * memory, and stays within the bytes it is given. Most tests build a small font with fontFile,
 * pass it to readBytes and compare the names; the tests of damaged input overwrite or cut fields
 * at fixed offsets first. A read replaces whatever the reader held before, so one reader can serve
 * several reads, but its results must be checked before the next one. A read that fails returns
 * false and leaves the names and flags empty.
 */
#include "fonts/setup_fontnametable.h"

#include "fonts/test_fontnametable.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using fonttest::Bytes;
using fonttest::fontFile;
using fonttest::Macintosh;
using fonttest::NameRecord;
using fonttest::Unicode;
using fonttest::utf16be;
using fonttest::Windows;

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Collects the names by identifier, so an index in the result is the name identifier of the font's
// record: 1 is the family, 4 the full name. Tests compare the vector with eight expected entries,
// so a name filed under a wrong identifier shows up, and so does a change of NameCount.
std::vector<kelm::String> allNames(const FontNameTableReader& reader)
{
    std::vector<kelm::String> names;
    for (std::size_t id = 0; id < FontNameTableReader::NameCount; ++id)
        names.push_back(reader.name(static_cast<FontNameTableReader::NameId>(id)));
    return names;
}

// True when every name is empty and no style flag is set. The file name is not looked at, because
// a failed readBytes still reports the name it was given.
bool nothingRead(const FontNameTableReader& reader)
{
    for (const kelm::String& name : allNames(reader)) {
        if (!name.empty())
            return false;
    }
    return !reader.isBold() && !reader.isItalic() && !reader.isRegular();
}

// Overwrites two bytes in place, high byte first, so nothing behind them moves and the fixture's
// other offsets stay valid. Both at and at + 1 must lie inside bytes: 0xFFF0 written at 60 puts
// 0xFF at 60 and 0xF0 at 61.
void putBe16At(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Where the fixture's name table and its records start.
constexpr std::size_t NameTableAt = 44;
// The name table's header takes 6 bytes, so its records start at 44 + 6 = 50. A record is 12 bytes
// long, with the text's length at + 8 and its offset into the string storage at + 10. Both
// constants depend on fontFile's layout and must follow any change to it.
constexpr std::size_t FirstRecordAt = NameTableAt + 6;

} // namespace

// Reads real fonts, so that the reader is not only tried on the hand-made layout of fontFile. A
// missing font fails the test instead of skipping it.
TEST(FontNameTable, InstalledFontFile)
{
    ASSERT_TRUE(std::filesystem::exists(DejaVuSans)) << "fonts-dejavu-core is a build dependency";
    FontNameTableReader reader;
    ASSERT_TRUE(reader.read(DejaVuSans));
    EXPECT_EQ(reader.fileName(), DejaVuSans);
    EXPECT_EQ(reader.family(), L"DejaVu Sans");
    EXPECT_EQ(reader.subFamily(), L"Book");
    EXPECT_EQ(reader.fullName(), L"DejaVu Sans");
    EXPECT_EQ(reader.postScriptName(), L"DejaVuSans");
    EXPECT_FALSE(reader.copyright().empty());
    // "Book" is none of the words that set a flag, so all three can be false at once: isRegular
    // does not mean "neither bold nor italic".
    EXPECT_FALSE(reader.isBold() || reader.isItalic() || reader.isRegular());

    ASSERT_TRUE(reader.read(DejaVuSansBold));
    EXPECT_EQ(reader.family(), L"DejaVu Sans");
    EXPECT_TRUE(reader.isBold());
    EXPECT_FALSE(reader.isItalic());
}

TEST(FontNameTable, ReadsTheNamesOfAFileOnDisk)
{
    testsupport::TempDir folder;
    const std::filesystem::path path = folder / "Test Sans.ttf";
    const Bytes bytes = fontFile(fonttest::boldItalicNames());
    // The string is built from iterators to keep its zero bytes. Built from a char pointer it
    // would be empty, since the file starts with 00 01 00 00.
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));

    FontNameTableReader reader;
    ASSERT_TRUE(reader.read(kelm::String(path.wstring())));
    EXPECT_EQ(reader.fileName(), path.wstring());
    EXPECT_EQ(allNames(reader),
              (std::vector<kelm::String>{L"(c) Test Foundry", L"Test Sans", L"Bold Italic", L"TestSans-BoldItalic 1.0",
                                         L"Test Sans Bold Italic", L"Version 1.0", L"TestSans-BoldItalic",
                                         L"Test is a trademark"}));
    EXPECT_TRUE(reader.isBold());
    EXPECT_TRUE(reader.isItalic());
    EXPECT_FALSE(reader.isRegular());

    // What cannot be opened as a file reads false and leaves nothing.
    EXPECT_FALSE(reader.read(kelm::String((folder / "missing.ttf").wstring())));
    EXPECT_TRUE(nothingRead(reader));
    EXPECT_FALSE(reader.read(kelm::String(folder.path().wstring())));
    EXPECT_TRUE(nothingRead(reader));
}

TEST(FontNameTable, RecordsAndTheirTexts)
{
    // Only names 0 and 1 are compared, and a name without a record is expected empty. Identifier
    // 257 has 1 as its low byte, so a reader that cut identifiers to eight bits would take that
    // text for the family. The odd text is five bytes, 00 4F 00 64 41, which gives 5 / 2 = 2
    // units. A name table without records still counts as read.
    struct Case
    {
        const char* what;
        std::vector<NameRecord> records;
        std::wstring copyright;
        std::wstring family;
    } cases[] = {
        {"Windows names in UTF-16, beyond the BMP too",
         {{Windows, 0, utf16be(u"\u00A9 2024 M\u00FCller")}, {Windows, 1, utf16be(u"Fam\U0001F600")}},
         L"\u00A9 2024 M\u00FCller", L"Fam\U0001F600"},
        // The first record wins whatever its platform: the Macintosh text in the ANSI code page.
        {"Macintosh copyright before a Windows one",
         {{Macintosh, 0, "\xA9 Mac"}, {Windows, 0, utf16be(u"(c) Windows")}, {Windows, 1, utf16be(u"F")}},
         L"\u00A9 Mac", L"F"},
        {"Windows copyright before a Macintosh one",
         {{Windows, 0, utf16be(u"(c) Windows")}, {Macintosh, 0, "\xA9 Mac"}}, L"(c) Windows", L""},
        {"Unicode platform", {{Unicode, 1, utf16be(u"Uni")}}, L"", L"Uni"},
        {"1252 above 0x7F", {{Macintosh, 1, "\x80\x99\xE9"}}, L"", L"\u20AC\u2122\u00E9"},
        {"texts end at their first zero",
         {{Windows, 0, utf16be(u"Ab") + std::string("\0\0", 2) + utf16be(u"cd")},
          {Macintosh, 1, std::string("Ef\0gh", 5)}},
         L"Ab", L"Ef"},
        {"an odd last byte of UTF-16 is dropped", {{Windows, 1, utf16be(u"Od") + "\x41"}}, L"", L"Od"},
        {"identifiers beyond 7 are ignored", {{Windows, 8, utf16be(u"x")}, {Windows, 256 + 1, utf16be(u"y")}}, L"",
         L""},
        {"an empty table", {}, L"", L""},
    };
    for (const Case& c : cases) {
        FontNameTableReader reader;
        EXPECT_TRUE(reader.readBytes(fontFile(c.records), L"mem.ttf")) << c.what;
        EXPECT_EQ(reader.copyright(), c.copyright) << c.what;
        EXPECT_EQ(reader.family(), c.family) << c.what;
        EXPECT_EQ(reader.fileName(), L"mem.ttf") << c.what;
    }
}

TEST(FontNameTable, SubFamilyFlags)
{
    // The words are found anywhere in the sub-family and in any case, so "Demibold Italic" is
    // bold. The flags do not exclude each other: "Italic Regular" sets two of them. "Standard" and
    // "normal" count as regular, while "Oblique" does not count as italic.
    struct Case
    {
        std::u16string subFamily;
        bool bold;
        bool italic;
        bool regular;
    } cases[] = {
        {u"Bold Italic", true, true, false},
        {u"Standard", false, false, true},
        {u"Regular", false, false, true},
        {u"normal", false, false, true},
        {u"BOLD", true, false, false},
        {u"Demibold Italic", true, true, false},
        {u"Oblique", false, false, false},
        {u"", false, false, false},
        {u"BOLDITALIC", true, true, false},
        {u"Italic Regular", false, true, true},
        {u"Book", false, false, false},
    };
    for (const Case& c : cases) {
        FontNameTableReader reader;
        ASSERT_TRUE(reader.readBytes(fontFile({{Windows, 2, utf16be(c.subFamily)}})));
        EXPECT_EQ(reader.isBold(), c.bold) << reader.subFamily();
        EXPECT_EQ(reader.isItalic(), c.italic) << reader.subFamily();
        EXPECT_EQ(reader.isRegular(), c.regular) << reader.subFamily();
    }
}

TEST(FontNameTable, FindsTheTableByItsTagInAnyCase)
{
    // The fixture's first table is tagged "namx", so a match on fewer than four letters would stop
    // at that entry, whose offset is 0, and never reach the second one.
    FontNameTableReader reader;
    ASSERT_TRUE(reader.readBytes(fontFile({{Windows, 1, utf16be(u"Upper")}}, "NAME")));
    EXPECT_EQ(reader.family(), L"Upper");
    ASSERT_TRUE(reader.readBytes(fontFile({{Windows, 1, utf16be(u"Mixed")}}, "NaMe")));
    EXPECT_EQ(reader.family(), L"Mixed");
    // Only the four letters: a tag holding "name" with anything else is another table.
    EXPECT_FALSE(reader.readBytes(fontFile({{Windows, 1, utf16be(u"x")}}, "nam ")));
    EXPECT_FALSE(reader.readBytes(fontFile({{Windows, 1, utf16be(u"x")}}, "head")));
}

TEST(FontNameTable, ASecondReadKeepsNothingOfTheFirst)
{
    FontNameTableReader reader;
    ASSERT_TRUE(reader.readBytes(fontFile(fonttest::boldItalicNames()), L"first.ttf"));
    ASSERT_TRUE(reader.isBold());

    ASSERT_TRUE(reader.readBytes(fontFile({{Windows, 1, utf16be(u"Second")}}), L"second.ttf"));
    EXPECT_EQ(reader.fileName(), L"second.ttf");
    // The second font has a record for the family alone, so the seven empty entries show that the
    // first font's names were cleared.
    EXPECT_EQ(allNames(reader), (std::vector<kelm::String>{L"", L"Second", L"", L"", L"", L"", L"", L""}));
    EXPECT_FALSE(reader.isBold() || reader.isItalic() || reader.isRegular());

    // A full set of names and flags is loaded again, so that the failing read has something to
    // clear. Its ten bytes are fewer than the 12 of an offset table.
    ASSERT_TRUE(reader.readBytes(fontFile(fonttest::boldItalicNames())));
    EXPECT_FALSE(reader.readBytes(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, L"third"));
    EXPECT_EQ(reader.fileName(), L"third");
    EXPECT_TRUE(nothingRead(reader));
}

// Offsets, lengths and counts come from the file: what lies outside it is never read.
TEST(FontNameTable, HostileTables)
{
    // In this 90-byte file the directory records start at 12 and 28, the name records at 50 and
    // 62, and the strings at 74. With a record count of 0xFFFF the strings are taken for a third
    // record: its identifier, at 80, is 00 64 = 100 and is ignored, and a fourth record would run
    // past the end.
    const Bytes good = fontFile({{Windows, 1, utf16be(u"Good")}, {Windows, 4, utf16be(u"Full")}});
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> change;
        // False when the name table or its whole header cannot be reached. A string out of bounds
        // only leaves its own name empty, and the read still succeeds.
        bool read;
        std::wstring family;
        std::wstring fullName;
    } cases[] = {
        {"as made", [](Bytes&) {}, true, L"Good", L"Full"},
        {"more tables than the file holds", [](Bytes& b) { putBe16At(b, 4, 0xFFFF); }, true, L"Good", L"Full"},
        {"more records than the file holds", [](Bytes& b) { putBe16At(b, NameTableAt + 2, 0xFFFF); }, true, L"Good",
         L"Full"},
        {"name table past the end", [](Bytes& b) { putBe16At(b, 12 + 16 + 8, 0xFFFF); }, false, L"", L""},
        {"name table offset near 2^32",
         [](Bytes& b) {
             // The two halves make the offset 0xFFFFFFFE. Adding the 6 bytes of the header in 32
             // bits would wrap round to 4 and pass a check against the file's size.
             putBe16At(b, 12 + 16 + 8, 0xFFFF);
             putBe16At(b, 12 + 16 + 10, 0xFFFE);
         },
         false, L"", L""},
        {"directory cut inside the name table's record", [](Bytes& b) { b.resize(12 + 16 + 15); }, false, L"", L""},
        {"name table header cut by the end", [](Bytes& b) { b.resize(NameTableAt + 5); }, false, L"", L""},
        {"string storage past the end", [](Bytes& b) { putBe16At(b, NameTableAt + 4, 0xFFFF); }, true, L"", L""},
        {"one string past the end", [](Bytes& b) { putBe16At(b, FirstRecordAt + 10, 0xFFF0); }, true, L"", L"Full"},
        {"one string longer than the file", [](Bytes& b) { putBe16At(b, FirstRecordAt + 8, 0xFFFF); }, true, L"",
         L"Full"},
        {"no tables", [](Bytes& b) { putBe16At(b, 4, 0); }, false, L"", L""},
        {"shorter than the offset table", [](Bytes& b) { b.resize(11); }, false, L"", L""},
        {"empty", [](Bytes& b) { b.clear(); }, false, L"", L""},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.change(bytes);
        FontNameTableReader reader;
        EXPECT_EQ(reader.readBytes(bytes), c.read) << c.what;
        EXPECT_EQ(reader.family(), c.family) << c.what;
        EXPECT_EQ(reader.fullName(), c.fullName) << c.what;
    }

    // A string skipped for lying outside the file leaves its name to a later record.
    Bytes bytes = fontFile({{Windows, 1, utf16be(u"Lost")}, {Macintosh, 1, "Kept"}});
    // The string would now start at 74 + 0xFFF0, far past the end. Unlike an empty text, which
    // takes its name, such a record leaves the name open.
    putBe16At(bytes, FirstRecordAt + 10, 0xFFF0);
    FontNameTableReader reader;
    ASSERT_TRUE(reader.readBytes(bytes));
    EXPECT_EQ(reader.family(), L"Kept");
}

// Every prefix of a font file reads inside its bytes (the sanitizers watch the reads) and
// gives each name either whole or not at all.
TEST(FontNameTable, EveryTruncationStaysInsideTheFile)
{
    const Bytes full = fontFile(fonttest::boldItalicNames());
    FontNameTableReader whole;
    ASSERT_TRUE(whole.readBytes(full));
    const std::vector<kelm::String> wholeNames = allNames(whole);
    for (std::size_t length = 0; length < full.size(); ++length) {
        // Its own copy, so that a read past the prefix is a read past an allocation.
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        FontNameTableReader reader;
        const bool read = reader.readBytes(prefix);
        // From 50 bytes on the header is whole and the read succeeds, whether or not the records
        // are there. With eight records the strings start at 50 + 96 = 146, and the first, 32
        // bytes long, fits only from a length of 178.
        EXPECT_EQ(read, length >= FirstRecordAt) << length;
        const std::vector<kelm::String> names = allNames(reader);
        for (std::size_t id = 0; id < names.size(); ++id)
            EXPECT_TRUE(names[id].empty() || names[id] == wholeNames[id]) << length << " " << id;
    }
}

// Every platform but Unicode and Windows is 8-bit text in code page 1252, whose undefined
// bytes read as the C1 controls of the same value; UTF-16 units are read unsigned.
TEST(FontNameTable, EightBitPlatformsAndWideUnits)
{
    // A byte or unit must not be sign-extended into a wider wchar_t: 0xFF has to give U+00FF, and
    // 0xFF21 must not become 0xFFFFFF21. Byte 0x9F tells code page 1252 from Latin-1, as it reads
    // as U+0178.
    struct Case
    {
        const char* what;
        NameRecord record;
        const wchar_t* family;
    } cases[] = {
        {"undefined 1252 bytes", {Macintosh, 1, "\x81\x8D\x8F\x90\x9D"}, L"\u0081\u008D\u008F\u0090\u009D"},
        {"ISO platform", {2, 1, "\x9F\xA9"}, L"\u0178\u00A9"},
        {"custom platform", {4, 1, "\xFF"}, L"\u00FF"},
        {"units with their high bit set", {Windows, 1, utf16be(u"\uFF21\u8000")}, L"\uFF21\u8000"},
    };
    for (const Case& c : cases) {
        FontNameTableReader reader;
        ASSERT_TRUE(reader.readBytes(fontFile({c.record}))) << c.what;
        EXPECT_EQ(reader.family(), c.family) << c.what;
    }
}

// The first record of an id takes the name even when its text is empty, and the sub-family
// flags come from that first record.
TEST(FontNameTable, TheFirstRecordTakesItsNameEvenWhenEmpty)
{
    // Name 6 is taken by a text that its leading zero cuts to nothing, so the later "Post" comes
    // too late. The second record of name 2 must not add bold and italic to the flags of
    // "Regular".
    FontNameTableReader reader;
    ASSERT_TRUE(reader.readBytes(fontFile({
        {Unicode, 5, ""},
        {Windows, 5, utf16be(u"Version 2")},
        {Windows, 2, utf16be(u"Regular")},
        {Macintosh, 2, "Bold Italic"},
        {Macintosh, 6, std::string("\0PS", 3)},
        {Windows, 6, utf16be(u"Post")},
    })));
    EXPECT_EQ(reader.version(), L"");
    EXPECT_EQ(reader.postScriptName(), L"");
    EXPECT_EQ(reader.subFamily(), L"Regular");
    EXPECT_TRUE(reader.isRegular());
    EXPECT_FALSE(reader.isBold() || reader.isItalic());
}

// Big-endian UTF-16 from the file need not be well formed: an unpaired surrogate unit is kept
// as it stands (length / 2 characters, as the native wide text held them), and the rest of
// the text and the later names are still read.
TEST(FontNameTable, UnpairedSurrogatesDoNotStopTheReading)
{
    // The literals are split because a hex escape would swallow a following A, B, C or D as
    // another digit. The explicit lengths keep the zero bytes.
    FontNameTableReader reader;
    ASSERT_TRUE(reader.readBytes(fontFile({
        {Windows, 1, std::string("\x00" "A\xD8\x00\x00" "B", 6)},
        {Windows, 4, std::string("\xDC\x00\x00" "C", 4)},
        {Unicode, 6, std::string("\x00" "D\xD8\x3D", 4)},
        {Windows, 2, utf16be(u"Bold")},
    })));
    EXPECT_EQ(reader.family().ToStdWstring(), (std::wstring{L'A', wchar_t(0xD800), L'B'}));
    EXPECT_EQ(reader.fullName().ToStdWstring(), (std::wstring{wchar_t(0xDC00), L'C'}));
    EXPECT_EQ(reader.postScriptName().ToStdWstring(), (std::wstring{L'D', wchar_t(0xD83D)}));
    // UTF-8 has no form for a lone surrogate, so the conversion gives U+FFFD, the bytes EF BF BD,
    // while the stored text keeps 0xD800.
    EXPECT_EQ(reader.family().toUtf8(), "A\xEF\xBF\xBD" "B");
    // Bold comes from the last record, behind the three malformed texts, so it shows that the
    // reading went on.
    EXPECT_TRUE(reader.isBold());
}
