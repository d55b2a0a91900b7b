// What a font file tells the designer: its name-table texts, its faces with the names the
// system knows them by, the rows stored for them, its hash and identifier, and the default
// registrar's record.
#include "setup_embeddedfonts.h"
#include "setup_fontfaces.h"
#include "setup_fontfileinfo.h"
#include "setup_fontregistrar.h"
#include "setup_freetype.h"

#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "system/kelm_fileio.h"
#include "text/kelm_hex.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const kelm::String SansPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const kelm::String SerifBoldItalicPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf");

std::vector<std::uint8_t> fileBytes(const kelm::String& path)
{
    std::vector<char> bytes;
    kelm::ReadWholeFile(path, bytes);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

TEST(FontFileInfo, NameTableTextsOfAFontAndNothingForOtherFiles)
{
    const std::optional<FontFileInfo> sans = readFontFileInfo(SansPath);
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->family, L"DejaVu Sans");
    EXPECT_EQ(sans->style, L"Book");
    EXPECT_EQ(sans->fullName, L"DejaVu Sans");
    EXPECT_NE(sans->copyright.toUtf8().find("Bitstream"), std::string::npos) << sans->copyright.toUtf8();

    const std::optional<FontFileInfo> serif = readFontFileInfo(fileBytes(SerifBoldItalicPath));
    ASSERT_TRUE(serif);
    EXPECT_EQ(serif->fullName, L"DejaVu Serif Bold Italic");

    testsupport::TempDir dir;
    EXPECT_FALSE(readFontFileInfo(kelm::String((dir / "missing.ttf").wstring())));
    EXPECT_FALSE(readFontFileInfo(textBytes("not a font at all")));
    EXPECT_FALSE(readFontFileInfo(std::vector<std::uint8_t>{}));
    std::vector<std::uint8_t> truncated = fileBytes(SansPath);
    truncated.resize(200);
    EXPECT_FALSE(readFontFileInfo(truncated));
}

TEST(FontFaces, FreeTypeFacesAndWindowsNamesOfFiles)
{
    const FreeTypeLibrary library;
    const std::vector<std::uint8_t> serif = fileBytes(SerifBoldItalicPath);
    const std::vector<FreeTypeFaceEntry> faces = listFreeTypeFaces(library, serif);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].family, "DejaVu Serif");
    EXPECT_EQ(faces[0].style, "Bold Italic");
    EXPECT_EQ(faces[0].faceIndex, 0);
    EXPECT_EQ(faces[0].instanceIndex, 0);
    EXPECT_EQ(listWindowsFaceNames(library, serif), std::vector<kelm::String>{L"DejaVu Serif"});
    EXPECT_EQ(freeTypeFaceCount(serif), 1u);

    const std::vector<std::uint8_t> junk = textBytes("\x00\x01\x00\x00 truncated table directory");
    EXPECT_TRUE(listFreeTypeFaces(library, junk).empty());
    EXPECT_TRUE(listWindowsFaceNames(library, junk).empty());
    EXPECT_EQ(freeTypeFaceCount(junk), 0u);
}

TEST(FontFaces, RowsTakeTheSystemNameOrTheStyleWords)
{
    struct Case
    {
        const char* family;
        const char* style;
        std::vector<kelm::String> windowsNames;
        const wchar_t* windowsName;
        std::uint32_t styleBits;
    };
    const Case cases[] = {
        // The full name is known: taken as it is, without style bits.
        {"Family", "Bold Italic", {L"Family Bold Italic", L"Family"}, L"Family Bold Italic", 0},
        // Not known: the style words become bits and the family remains.
        {"Family", "Bold Italic", {L"Family"}, L"Family", 3},
        {"Family", "Italic Bold", {}, L"Family", 3},
        // Other words stay in order when the system knows that name.
        {"Family", "Condensed Bold Oblique", {L"Family Condensed Oblique"}, L"Family Condensed Oblique", 1},
        {"Family", "Condensed  Italic", {L"Family"}, L"Family", 2},
        // The words are compared exactly.
        {"Family", "bold ITALIC", {L"Family bold ITALIC"}, L"Family bold ITALIC", 0},
        {"Family", "bold", {L"Family"}, L"Family", 0},
    };
    for (const Case& c : cases) {
        const std::vector<FontFaceRow> rows = fontFaceRows({{0, 0, c.family, c.style}}, c.windowsNames);
        ASSERT_EQ(rows.size(), 1u) << c.style;
        EXPECT_EQ(rows[0].name, kelm::String::fromUtf8(std::string(c.family) + " " + c.style));
        EXPECT_EQ(rows[0].windowsName, c.windowsName) << c.style;
        EXPECT_EQ(rows[0].styleBits, c.styleBits) << c.style;
    }

    // A repeated key is skipped; faces and named instances keep their indexes.
    const std::vector<FontFaceRow> rows = fontFaceRows(
        {{0, 0, "Var", "Regular"}, {0, 1, "Var", "Regular"}, {0, 2, "Var", "Bold"}, {1, 0, "Var", "Light"}}, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].variationIndex, 2);
    EXPECT_EQ(rows[1].freeTypeFaceIndex, 0x20000u);
    EXPECT_EQ(rows[2].faceIndex, 1);
    EXPECT_EQ(rows[2].freeTypeFaceIndex, 1u);
}

TEST(FontFaces, SfntTextsDecodeUtf16BigEndian)
{
    // "A", U+1D11E as a surrogate pair, a lone high surrogate, and an odd last byte.
    const FT_Byte utf16[] = {0x00, 0x41, 0xD8, 0x34, 0xDD, 0x1E, 0xD8, 0x00, 0x00, 0x42, 0x00};
    FT_SfntName record{};
    record.platform_id = NamePlatformWindows;
    record.encoding_id = 1;
    record.string = const_cast<FT_Byte*>(utf16);
    record.string_len = sizeof utf16;
    EXPECT_EQ(sfntNameText(record), kelm::String(std::wstring{L'A', wchar_t(0x1D11E), L'\uFFFD', L'B'}));
    // A Windows encoding that is not Unicode is not read.
    record.encoding_id = 3;
    EXPECT_FALSE(sfntNameText(record));
}

TEST(FontHash, LowerCaseSha1AndTheIdentifierRule)
{
    EXPECT_EQ(fontHash(textBytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::string hash = fontHash(fileBytes(SansPath));
    const kelm::Sha1::Digest digest = kelm::FileHash<kelm::Sha1>(SansPath);
    EXPECT_EQ(hash, kelm::BytesToHexString(digest.data(), digest.size()));

    std::wstring grouped = kelm::bytesToGroupedString(hash.data(), 39).toStdWString();
    std::erase(grouped, L'-');
    const kelm::String identifier = fontIdentifier(L"/some/folder/DejaVuSans.tar.ttf", hash);
    EXPECT_EQ(identifier, kelm::String(L"DejaVuSans-" + grouped.substr(0, 6)));
}

TEST(FontRegistrar, TheDefaultRecordsLiveRegistrationsOfFonts)
{
    RecordingFontRegistrar registrar;
    const FontRegistration sans = registrar.registerFont(fileBytes(SansPath));
    EXPECT_EQ(sans.fontCount, 1u);
    EXPECT_NE(sans.handle, 0u);
    const FontRegistration junk = registrar.registerFont(textBytes("no font"));
    EXPECT_EQ(junk.fontCount, 0u);
    EXPECT_EQ(junk.handle, 0u);
    EXPECT_EQ(registrar.registerCalls(), 2u);
    EXPECT_EQ(registrar.liveRegistrations().size(), 1u);
    registrar.unregisterFont(sans.handle);
    EXPECT_TRUE(registrar.liveRegistrations().empty());
}
