#include "fonts/setup_fontcodepage.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char32_t Euro = 0x20AC;
constexpr char32_t Zhe = 0x0416;     // Cyrillic capital Zhe
constexpr char32_t Ya = 0x042F;      // Cyrillic capital Ya
constexpr char32_t Omega = 0x03A9;   // Greek capital Omega
constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t FirstIdeograph = 0x4E00;

const char* const GlyphsDoNotFit = "Can't fit all glyphs into custom font code page";

std::string utf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t warningsLogged(const testsupport::RecordedLog& log)
{
    return static_cast<std::size_t>(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("<Warning>") != std::string::npos && line.find(GlyphsDoNotFit) != std::string::npos;
    }));
}

std::string runtimeErrorOf(const Bytes& definition)
{
    try {
        FontCodePageTable::deserialize(definition);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

Bytes definitionWithCount(std::uint32_t count, std::size_t size)
{
    Bytes out = FontCodePageTable().serialize();
    out.resize(size);
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        out[i] = static_cast<std::uint8_t>(count >> (8 * i));
    return out;
}

class FontCodePageLogTest : public ::testing::Test
{
protected:
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_log)};
};

} // namespace

TEST(FontCodePage, BaseIsTheFirstPageThatHoldsEveryCharacter)
{
    struct Case { std::u32string text; std::int32_t base; } cases[] = {
        {U"", 28591},
        {U"Speed 120 km/h", 28591},
        {U"\u00E9t\u00E9 \u00FC", 28591},
        {U"\u20AC 5", 1252},                      // not in ISO 8859-1
        {U"\u0160koda \u20AC", 1252},
        {U"\u010Cesk\u00E1", 1250},                 // C with caron: 1250 only
        {U"\u0416\u0430\u0440", 1251},
        {U"\u0416\u03A9", 0},                       // Cyrillic with Greek: no page holds both
        {U"\u4E00", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildTextCodePage(utf8(c.text)).codePage, c.base) << utf8(c.text);
}

TEST(FontCodePage, Latin1BaseKeepsEveryHighByteAtItsOwnValue)
{
    // Pure ASCII, and é with ü: neither needs a byte of its own.
    for (const std::u32string& text : {std::u32string(U"ASCII only"), std::u32string(U"\u00E9\u00FC")}) {
        const FontCodePageTable table = buildTextCodePage(utf8(text));
        ASSERT_EQ(table.codePage, 28591);
        for (std::uint32_t byte = 0x80; byte <= 0xFF; ++byte) {
            EXPECT_EQ(table.codePointOfByte(static_cast<std::uint8_t>(byte)), byte) << byte;
            EXPECT_EQ(table.byteOf(byte), byte) << byte;
        }
    }
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u00E9\u00FC"));
    EXPECT_EQ(encodeToCodePage(table, utf8(U"d\u00E9j\u00E0 \u00FC")), "d\xE9j\xE0 \xFC");
}

TEST(FontCodePage, EuroTakesItsPlaceInThe1252Base)
{
    const FontCodePageTable table = buildTextCodePage(utf8(U"5 \u20AC"));
    ASSERT_EQ(table.codePage, 1252);
    EXPECT_EQ(table.byteOf(Euro), 0x80);
    EXPECT_EQ(table.codePointOfByte(0x80), Euro);
    EXPECT_EQ(table.codePointOfByte(0x8A), U'\u0160');   // the page's own characters elsewhere
    EXPECT_EQ(table.codePointOfByte(0x81), U'\u0081');   // undefined in 1252: its C1 control
    EXPECT_EQ(table.codePointOfByte(0xE9), U'\u00E9');
}

TEST(FontCodePage, LettersNoBaseHoldsTakeTheHighBytesFromTheFirst)
{
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u0416\u042F \u03A9 caf\u00E9"));
    ASSERT_EQ(table.codePage, 0);
    // Ascending code points in byte order; é, which the ANSI page holds, keeps its byte.
    EXPECT_EQ(table.byteOf(Omega), 0x80);
    EXPECT_EQ(table.byteOf(Zhe), 0x81);
    EXPECT_EQ(table.byteOf(Ya), 0x82);
    EXPECT_EQ(table.byteOf(U'\u00E9'), 0xE9);
    EXPECT_EQ(table.codePointOfByte(0x81), Zhe);
    // Free bytes hold the ANSI page's characters.
    EXPECT_EQ(table.codePointOfByte(0x83), U'\u0192');
    EXPECT_EQ(table.codePointOfByte(0xFF), U'\u00FF');
    EXPECT_EQ(encodeToCodePage(table, utf8(U"\u0416a\u03A9\u00E9")), "\x81" "a\x80\xE9");
}

TEST(FontCodePage, UndefinedBytesOfTheBaseDoNotBreakTheTable)
{
    // 1250 leaves five bytes undefined; they decode to U+FFFD, which keeps the last of their
    // bytes; the others show no character.
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u010C"));
    ASSERT_EQ(table.codePage, 1250);
    EXPECT_EQ(table.byteOf(U'\u010C'), 0xC8);
    EXPECT_EQ(table.byteOf(Replacement), 0x98);
    EXPECT_EQ(table.codePointOfByte(0x98), Replacement);
    for (const std::uint8_t undefined : {0x81, 0x83, 0x88, 0x90})
        EXPECT_EQ(table.codePointOfByte(undefined), 0U) << int(undefined);
    EXPECT_EQ(table.codePointOfByte(0x8A), U'\u0160');
}

TEST_F(FontCodePageLogTest, MoreCharactersThanHighBytesWarnOnceAndTheRestBecomeSpaces)
{
    std::u32string ideographs;
    for (char32_t c = FirstIdeograph; c < FirstIdeograph + 128; ++c)
        ideographs += c;
    const FontCodePageTable fits = buildTextCodePage(utf8(ideographs));
    EXPECT_EQ(warningsLogged(*m_log), 0U);
    EXPECT_EQ(fits.byteOf(FirstIdeograph + 127), 0xFF);

    const char32_t unplaced = FirstIdeograph + 128;
    ideographs += unplaced;
    const FontCodePageTable table = buildTextCodePage(utf8(ideographs));
    EXPECT_EQ(warningsLogged(*m_log), 1U);
    EXPECT_EQ(table.codePage, 0);
    EXPECT_EQ(table.byteOf(FirstIdeograph), 0x80);
    EXPECT_EQ(table.byteOf(unplaced), 0x20);
    EXPECT_EQ(encodeToCodePage(table, utf8(std::u32string{FirstIdeograph, unplaced, U'!'})), "\x80 !");
}

TEST(FontCodePage, ByteOfAsciiUnlistedAndMissingEntries)
{
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u20AC"));
    EXPECT_EQ(table.byteOf(U'A'), 'A');
    EXPECT_EQ(table.byteOf(0x7F), 0x7F);
    EXPECT_EQ(table.byteOf(Zhe), 0x20);
    EXPECT_EQ(table.byteOf(0x10FFFF), 0x20);

    // A stored definition whose entry records no high byte: the character has no byte.
    FontCodePageTable damaged = table;
    damaged.bytes[0] = 0;
    EXPECT_EQ(damaged.byteOf(damaged.codePoints[0]), 0x20);
}

TEST(FontCodePage, ConversionStopsAtTheNulAndAtTheFirstMalformedSequence)
{
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u00E9\u0416"));
    struct Case { std::string text; std::string want; } cases[] = {
        {"a\xC3\xA9" "b", "a\xE9" "b"},
        {std::string("a\0\xC3\xA9", 4), "a"},
        {"a\xFF\xC3\xA9", "a"},              // no lead byte
        {"a\xC3(", "a"},                     // a missing continuation byte
        {"a\xC0\xA9", "a"},                  // overlong
        {"a\xED\xA0\x80", "a"},              // an encoded surrogate
        {"ab\xC3", "ab"},                    // cut short
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeToCodePage(table, c.text), c.want) << testing::PrintToString(c.text);

    // The collection ignores what follows a malformed sequence too.
    EXPECT_EQ(buildTextCodePage("\xC3\xA9\xFF" + utf8(U"\u0416")).codePage, 28591);
    EXPECT_EQ(buildTextCodePage(std::string("\xC3\xA9\0", 3) + utf8(U"\u0416")).codePage, 28591);
    // A plain ASCII start: what follows it counts, unless a NUL ends the text within it.
    EXPECT_NE(buildTextCodePage("plain start " + utf8(U"\u0416")).codePage, 28591);
    EXPECT_EQ(buildTextCodePage(std::string("plain\0", 6) + utf8(U"\u0416")).codePage, 28591);
}

TEST(FontCodePage, RoundTripsCodePageConversions)
{
    struct Case { std::int32_t codePage; char32_t codePoint; std::uint8_t byte; } cases[] = {
        {28591, 0xE9, 0xE9},
        {28591, Euro, 0},
        {1252, Euro, 0x80},
        {1252, 0x81, 0x81},        // undefined bytes round-trip through their C1 controls
        {0, Euro, 0x80},           // no base: the ANSI page
        {1250, 0x010C, 0xC8},
        {1250, 0x81, 0},
        {1251, Zhe, 0xC6},
        {1251, Omega, 0},
        {1252, Replacement, 0},
        {1252, 0x1F600, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontCodePageBuilder::encodeCodePoint(c.codePage, c.codePoint), c.byte)
            << c.codePage << " U+" << std::hex << std::uint32_t(c.codePoint);
        if (c.byte != 0) {
            EXPECT_EQ(FontCodePageBuilder::decodeByte(c.codePage, c.byte), c.codePoint) << c.codePage;
        }
    }
    EXPECT_EQ(FontCodePageBuilder::decodeByte(1251, 0x98), Replacement);
}

TEST(FontCodePageDefinition, SerializesTheStoredLayout)
{
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u0416\u03A9"));
    const Bytes definition = table.serialize();
    ASSERT_EQ(definition.size(), 648U);
    EXPECT_EQ(Bytes(definition.begin(), definition.begin() + 8), (Bytes{128, 0, 0, 0, 0, 0, 0, 0}));
    // Sorted: 1252's C1 controls U+008D, U+008F, U+0090, U+009D at their own bytes, U+00A0 to
    // U+00FF, ten more of 1252's letters below U+03A9 (entries 100 to 109), then Omega and
    // Zhe at the first two high bytes (entries 110 and 111).
    EXPECT_EQ(Bytes(definition.begin() + 8, definition.begin() + 12), (Bytes{0x8D, 0, 0, 0}));
    EXPECT_EQ(definition[520], 0x8D);
    EXPECT_EQ(Bytes(definition.begin() + 448, definition.begin() + 456), (Bytes{0xA9, 0x03, 0, 0, 0x16, 0x04, 0, 0}));
    EXPECT_EQ(definition[630], 0x80);
    EXPECT_EQ(definition[631], 0x81);

    const FontCodePageTable read = FontCodePageTable::deserialize(definition);
    EXPECT_EQ(read, table);   // the byte map included
    EXPECT_EQ(read.codePointOfByte(0x80), Omega);
    EXPECT_EQ(read.serialize(), definition);

    Bytes longer = definition;
    longer.push_back(0xAA);
    EXPECT_EQ(FontCodePageTable::deserialize(longer), table);
}

TEST(FontCodePageDefinition, RefusesShortAndForeignDefinitions)
{
    struct Case { Bytes definition; const char* error; } cases[] = {
        {{}, "read error"},
        {Bytes(7, 0), "read error"},
        {definitionWithCount(128, 8), "read error"},
        {definitionWithCount(128, 647), "read error"},
        {definitionWithCount(127, 648), "Unsupported codepage table format"},
        {definitionWithCount(127, 8), "Unsupported codepage table format"},   // the count is checked first
        {definitionWithCount(129, 648), "Unsupported codepage table format"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runtimeErrorOf(c.definition), c.error) << c.definition.size();
    EXPECT_EQ(runtimeErrorOf(definitionWithCount(128, 648)), "");
}

TEST(FontCodePageOfSetup, CollectsEveryStoredTextButTheDataBlocks)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item setup = setuptest::addChild(root, 23);
    const OB5_Item gauge = setuptest::addChild(setup, TID_GAUGE);
    OB5_setUtf8(setup, VID_NAME, utf8(U"\u20AC").c_str());
    OB5_setUtf8(gauge, VID_LONG_VARSTR, utf8(U"\u00E9").c_str());
    OB5_setUtf8(gauge, 2100, utf8(U"\u00F1").c_str());
    // Bytes that are not UTF-8 read as 1252.
    OB5_setValue(gauge, VID_VARSTR, "\xFC", 2);
    // No text: data blocks, and numbers whose bytes happen to look like UTF-8.
    const std::string zhe = utf8(U"\u0416");
    OB5_setValue(gauge, VID_DATA, zhe.c_str(), zhe.size() + 1);
    OB5_setValue(gauge, VID_RAW_MD5, zhe.c_str(), zhe.size() + 1);
    OB5_setValue(gauge, VID_SHA_DIGEST, zhe.c_str(), zhe.size() + 1);
    const std::uint32_t number = 0x96D0;   // D0 96: Zhe
    OB5_setValue(gauge, VID_CODEPAGE, &number, sizeof number);
    // A text ends at its NUL: what follows is not read, even above ASCII.
    const std::string afterNul = std::string("ab") + '\0' + zhe;
    OB5_setValue(setuptest::addChild(setup, TID_SCALAR), VID_NAME, afterNul.data(), afterNul.size());
    // The last item of a deep chain: the walk reaches any depth.
    OB5_Item deepest = setuptest::addChild(setup, TID_GROUP);
    for (int depth = 0; depth < 2000; ++depth)
        deepest = setuptest::addChild(deepest, TID_GROUP);
    OB5_setUtf8(deepest, VID_NAME, utf8(U"\u00E0").c_str());
    OB5_setUtf8(root, VID_NAME, utf8(U"\u00E7").c_str());

    const FontCodePageTable table = buildSetupCodePage(session);
    EXPECT_EQ(table, buildTextCodePage(utf8(U"\u20AC\u00E9\u00F1\u00FC\u00E0\u00E7")));
    EXPECT_EQ(table.codePage, 1252);
    EXPECT_EQ(table.byteOf(Zhe), 0x20);
}

TEST(FontCodePageOfSetup, EmptySessionGivesTheLatin1Table)
{
    const Obsidia5::Session session;
    const FontCodePageTable table = buildSetupCodePage(session);
    EXPECT_EQ(table, buildTextCodePage(""));
    EXPECT_EQ(table.codePage, 28591);
}

TEST(FontCodePage, RoundTripRefusesBestFitsAndCharactersOutsideThePage)
{
    // A conversion that substitutes a look-alike (Ā as A, U+0080 as the euro byte) does not
    // come back unchanged, so the character gets no byte of that page.
    struct Case { std::int32_t codePage; char32_t codePoint; std::uint8_t byte; } cases[] = {
        {28591, 0x80, 0x80},
        {28591, 0x0100, 0},
        {1252, 0x80, 0},
        {1252, 0x0100, 0},
        {1252, 0xFF21, 0},         // fullwidth A
        {1252, 0x2019, 0x92},
        {1250, 0x0141, 0xA3},
        {1250, 0x0100, 0},
        {1251, 0x0451, 0xB8},
        {1251, 0x00E9, 0},
        {0, 0x0160, 0x8A},
        {0, 0x0416, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontCodePageBuilder::encodeCodePoint(c.codePage, c.codePoint), c.byte)
            << c.codePage << " U+" << std::hex << std::uint32_t(c.codePoint);

    // Ā is in none of the pages: the ANSI base, Ā on the first high byte, the euro sign gone.
    const FontCodePageTable table = buildTextCodePage(utf8(U"\u00E9\u0100"));
    EXPECT_EQ(table.codePage, 0);
    EXPECT_EQ(table.byteOf(U'\u0100'), 0x80);
    EXPECT_EQ(table.byteOf(U'\u00E9'), 0xE9);
    EXPECT_EQ(table.byteOf(Euro), 0x20);
    EXPECT_EQ(encodeToCodePage(table, utf8(U"\u0100\u20AC")), "\x80 ");
}

TEST_F(FontCodePageLogTest, CharactersOfTheBaseShareTheHighBytesWithTheRest)
{
    // A character the base page holds keeps its byte and leaves one byte fewer for the rest.
    struct Case { std::size_t ideographs; std::u32string base; std::size_t warnings; } cases[] = {
        {127, U"\u00E9", 0},
        {127, U"\u20AC", 0},
        {128, U"\u00E9", 1},
        {126, U"\u00E9\u20AC", 0},
        {127, U"\u00E9\u20AC", 1},
    };
    for (const Case& c : cases) {
        std::u32string text = c.base;
        for (char32_t i = 0; i < c.ideographs; ++i)
            text += FirstIdeograph + i;
        const std::size_t before = warningsLogged(*m_log);
        const FontCodePageTable table = buildTextCodePage(utf8(text));
        const std::string trace = std::to_string(c.ideographs) + " + " + utf8(c.base);
        EXPECT_EQ(warningsLogged(*m_log) - before, c.warnings) << trace;
        EXPECT_EQ(table.codePage, 0) << trace;
        for (const char32_t kept : c.base)
            EXPECT_EQ(table.byteOf(kept), kept == Euro ? 0x80 : 0xE9) << trace;
        // Every character that got a byte has one of its own.
        std::set<std::uint8_t> bytes;
        std::size_t placed = 0;
        for (const char32_t ch : text) {
            const std::uint8_t byte = table.byteOf(ch);
            if (byte != 0x20) {
                ++placed;
                bytes.insert(byte);
                EXPECT_EQ(table.codePointOfByte(byte), ch) << trace;
            }
        }
        EXPECT_EQ(bytes.size(), placed) << trace;
        EXPECT_EQ(placed, text.size() - c.warnings) << trace;
    }
}

// A stored text adds its characters above ASCII wherever they stand, and none after its NUL.
// The one byte 80 reads as the euro sign of code page 1252, which the Latin-1 table lacks.
TEST(FontCodePageOfSetup, TextsAboveAsciiAreFoundAtEveryPlaceAndNotPastTheirNul)
{
    const std::string euro = "\x80";
    const FontCodePageTable withEuro = buildTextCodePage(utf8(U"\u20AC"));
    const FontCodePageTable plain = buildTextCodePage("");
    ASSERT_NE(withEuro, plain);
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            const std::string text(length, 'a');
            {
                Obsidia5::Session session;
                std::string marked = text;
                marked[at] = euro[0];
                OB5_setValue(setuptest::addChild(OB5_getRoot(session.handle()), TID_SCALAR), VID_NAME, marked.data(),
                             marked.size());
                EXPECT_EQ(buildSetupCodePage(session), withEuro) << length << " at " << at;
            }
            {
                Obsidia5::Session session;
                std::string ended = text + euro;
                ended[at] = '\0';
                OB5_setValue(setuptest::addChild(OB5_getRoot(session.handle()), TID_SCALAR), VID_NAME, ended.data(),
                             ended.size());
                EXPECT_EQ(buildSetupCodePage(session), plain) << length << " NUL at " << at;
            }
        }
    }
}
