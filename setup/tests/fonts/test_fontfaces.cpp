// What a font file tells the designer: its name-table texts, its faces with the names the
// system knows them by, the rows stored for them, its hash and identifier, and the default
// registrar's record.
#include "fonts/setup_embeddedfonts.h"
#include "fonts/setup_fontfaces.h"
#include "fonts/setup_fontfileinfo.h"
#include "fonts/setup_fontregistrar.h"
#include "fonts/setup_freetype.h"

#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "system/kelm_fileio.h"
#include "text/kelm_hex.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests open these installed files by absolute path, so the DejaVu fonts must be present on
// the machine, and the expected names below are the ones stored inside these files.
const kelm::String SansPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const kelm::String SerifBoldItalicPath(L"/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf");

// ReadWholeFile fills a vector of char, and the braces pick the iterator-range constructor, which
// converts byte by byte. A byte such as 0xE9, negative where char is signed, becomes 0xE9 again in
// the unsigned result.
std::vector<std::uint8_t> fileBytes(const kelm::String& path)
{
    std::vector<char> bytes;
    kelm::ReadWholeFile(path, bytes);
    return {bytes.begin(), bytes.end()};
}

// No closing NUL is added: "abc" gives exactly three bytes, which the expected hash of "abc"
// further down depends on.
std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

// Uses both forms of readFontFileInfo, by path and by bytes. Whatever is not a readable font has
// to come back as an empty optional; an exception would fail the test.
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
    // 200 bytes keep the 12-byte sfnt header and at most eleven whole 16-byte table records. The
    // start still looks like a font, but the data that the records point to is gone.
    truncated.resize(200);
    EXPECT_FALSE(readFontFileInfo(truncated));
}

TEST(FontFaces, SfntTextsDecodeUtf16BigEndian)
{
    // "A", U+1D11E as a surrogate pair, a lone high surrogate, and an odd last byte.
    const FT_Byte utf16[] = {0x00, 0x41, 0xD8, 0x34, 0xDD, 0x1E, 0xD8, 0x00, 0x00, 0x42, 0x00};
    // The braces zero the fields that the test does not set. The length is in bytes, 11 here, not
    // in UTF-16 units.
    FT_SfntName record{};
    record.platform_id = NamePlatformWindows;
    record.encoding_id = 1;
    // FreeType declares this pointer as non-const while the array is const, so sfntNameText may
    // only read through it.
    record.string = const_cast<FT_Byte*>(utf16);
    record.string_len = sizeof utf16;
    // D834 DD1E combine to 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E. D800 has no low surrogate
    // after it and becomes U+FFFD without swallowing the 0042 that follows, so B survives; the
    // single last byte is dropped. Holding U+1D11E in one wchar_t needs the 32-bit type that Linux
    // has.
    EXPECT_EQ(sfntNameText(record), kelm::String(std::wstring{L'A', wchar_t(0x1D11E), L'\uFFFD', L'B'}));
    // A Windows encoding that is not Unicode is not read.
    record.encoding_id = 3;
    EXPECT_FALSE(sfntNameText(record));
}

// ---- the face-row rule, the file texts and FreeType over hostile bytes ----

namespace {

FreeTypeFaceEntry faceOf(const char* family, const char* style, std::uint16_t face = 0, std::uint16_t instance = 0)
{
    return FreeTypeFaceEntry{face, instance, family, style};
}

std::vector<std::uint8_t> dejaVu(const char* name)
{
    return fileBytes(kelm::String(L"/usr/share/fonts/truetype/dejavu/") + kelm::String(name));
}

} // namespace

// The cases pin down an order of choices. If family plus full style is a known system name, it is
// taken and the style bits stay 0. Otherwise the words Bold and Italic are removed and become
// bits, and family plus the remaining words is taken if that is known. Failing that, the bare
// family is used and the bits are kept.
TEST(FontFaces, TheSystemNameAndStyleBitsOfEachFace)
{
    struct Case
    {
        const char* what;
        const char* family;
        const char* style;
        // The names the system is taken to know for the file; an empty list leaves just the family
        // to fall back on.
        std::vector<kelm::String> windowsNames;
        const char* windowsName;
        // 1 is bold, 2 is italic and 3 is both. The bits cover only what the chosen name does not
        // already say.
        std::uint32_t styleBits;
    };
    // Traced for "Semi Bold Condensed": "Fam Semi Bold Condensed" is unknown, Bold is removed and
    // sets bit 1, and the rest joined in its old order gives "Fam Semi Condensed", which is known.
    // The reversed "Fam Condensed Semi" in the same list must not match.
    const Case cases[] = {
        {"full name known", "Fam", "Bold Italic", {L"Fam", L"Fam Bold Italic"}, "Fam Bold Italic", 0},
        {"family known", "Fam", "Bold Italic", {L"Fam"}, "Fam", 3},
        {"italic before bold", "Fam", "Italic Bold", {L"Fam"}, "Fam", 3},
        {"bold only", "Fam", "Bold", {L"Fam"}, "Fam", 1},
        {"italic only", "Fam", "Italic", {}, "Fam", 2},
        {"kept words known", "Fam", "Condensed Bold Italic", {L"Fam", L"Fam Condensed"}, "Fam Condensed", 3},
        {"kept words in order", "Fam", "Semi Bold Condensed", {L"Fam Condensed Semi", L"Fam Semi Condensed"},
         "Fam Semi Condensed", 1},
        {"kept words unknown", "Fam", "Condensed Bold", {L"Fam"}, "Fam", 1},
        {"runs of blanks", "Fam", "Condensed  Italic", {L"Fam Condensed"}, "Fam Condensed", 2},
        {"case counts", "Fam", "bold ITALIC", {L"Fam"}, "Fam", 0},
        {"case counts in names", "Fam", "Regular", {L"fam regular"}, "Fam", 0},
        {"no style words", "Fam", "Regular", {L"Fam"}, "Fam", 0},
        {"nothing known", "Fam", "Regular", {}, "Fam", 0},
        {"oblique is no italic", "Fam", "Oblique", {L"Fam Oblique"}, "Fam Oblique", 0},
        {"words are whole", "Fam", "Boldface Italics", {L"Fam Boldface Italics"}, "Fam Boldface Italics", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FontFaceRow> rows = fontFaceRows({faceOf(c.family, c.style)}, c.windowsNames);
        ASSERT_EQ(rows.size(), 1u);
        // The row's own name joins family and style unaltered, whatever system name was chosen, so
        // a double blank inside the style stays.
        EXPECT_EQ(rows[0].name.toUtf8(), std::string(c.family) + " " + c.style);
        EXPECT_EQ(rows[0].family, c.family);
        EXPECT_EQ(rows[0].style, c.style);
        EXPECT_EQ(rows[0].windowsName.toUtf8(), c.windowsName);
        EXPECT_EQ(rows[0].styleBits, c.styleBits);
    }
}

TEST(FontFaces, RowsKeepTheFacesOrderIndicesAndSkipRepeatedNames)
{
    // Repeats are judged by family and style alone. Face 2 repeats "Fam Regular" and face 4
    // repeats "Fam Bold", so both drop out although their indices differ, and the first of each
    // name keeps its place.
    const std::vector<FontFaceRow> rows = fontFaceRows(
        {faceOf("Fam", "Regular", 0, 0), faceOf("Fam", "Bold", 1, 0), faceOf("Fam", "Regular", 2, 0),
         faceOf("Var", "Light", 3, 2), faceOf("Fam", "Bold", 4, 7)},
        {L"Fam"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name.toUtf8(), "Fam Regular");
    EXPECT_EQ(rows[1].name.toUtf8(), "Fam Bold");
    EXPECT_EQ(rows[1].faceIndex, 1);
    EXPECT_EQ(rows[2].name.toUtf8(), "Var Light");
    EXPECT_EQ(rows[2].faceIndex, 3);
    EXPECT_EQ(rows[2].variationIndex, 2);
    // FreeType's combined index has the named instance in the upper 16 bits and the face in the
    // lower ones: (2 << 16) | 3 = 0x00020003.
    EXPECT_EQ(rows[2].freeTypeFaceIndex, 0x00020003u);
    EXPECT_EQ(rows[0].freeTypeFaceIndex, 0u);
}

TEST(FontFaces, FreeTypeFacesAndSystemNamesOfSystemFiles)
{
    const FreeTypeLibrary library;
    struct Case
    {
        const char* file;
        const char* family;
        const char* style;
        std::vector<std::string> windowsNames;
    };
    // The condensed font shows why the two name lists are kept apart: FreeType gives family
    // "DejaVu Sans" with style "Condensed Bold", while the system name is "DejaVu Sans Condensed".
    // That is the kept-words case of the rule tested above.
    const Case cases[] = {
        {"DejaVuSans.ttf", "DejaVu Sans", "Book", {"DejaVu Sans"}},
        {"DejaVuSerif-BoldItalic.ttf", "DejaVu Serif", "Bold Italic", {"DejaVu Serif"}},
        {"DejaVuSansCondensed-Bold.ttf", "DejaVu Sans", "Condensed Bold", {"DejaVu Sans Condensed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = dejaVu(c.file);
        const std::vector<FreeTypeFaceEntry> faces = listFreeTypeFaces(library, bytes);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].faceIndex, 0);
        EXPECT_EQ(faces[0].instanceIndex, 0);
        EXPECT_EQ(faces[0].family, c.family);
        EXPECT_EQ(faces[0].style, c.style);
        std::vector<std::string> names;
        for (const kelm::String& name : listWindowsFaceNames(library, bytes))
            names.push_back(name.toUtf8());
        EXPECT_EQ(names, c.windowsNames);
        EXPECT_EQ(freeTypeFaceCount(bytes), 1u);
    }
}

TEST(FontFileInfo, TheCommentFillsItsPlaceholdersOnceInOrder)
{
    FontFileInfo info;
    info.family = L"Family";
    info.style = L"Style";
    info.fullName = L"Full %1 name";
    info.copyright = L"(c) %0 %5";
    info.trademark = L"TM %4";
    // The texts themselves contain placeholder-like marks. A fill that scanned its own result
    // again could replace the %1 inside "Full %1 name", so inserted text has to stay as it is.
    EXPECT_EQ(fontComment(info).toUtf8(), "Font: Full %1 name\nCopyright: (c) %0 %5\nTrademark: TM %4\n");
    EXPECT_EQ(fontComment(FontFileInfo{}).toUtf8(), "Font: \nCopyright: \nTrademark: \n");
}

TEST(FontHash, IdentifiersDropFolderAndEveryExtension)
{
    const std::string hash = fontHash(textBytes("abc"));
    // The hash is SHA-1 written as 40 lowercase hex digits; empty input is hashed like any other.
    EXPECT_EQ(hash, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(fontHash({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The grouping is given 39 of the 40 characters of the hex text, not the 20 raw digest bytes.
    // The dashes go before the cut, so the six characters kept never include one.
    std::string grouped = kelm::bytesToGroupedString(hash.data(), 39).toUtf8();
    std::erase(grouped, '-');
    const std::string six = grouped.substr(0, 6);
    // The folder has to be removed before the cut at the first dot: "/a.b/c.d/My.Font.v2.ttf"
    // becomes "My.Font.v2.ttf" and then "My". Cutting first would stop at the dot in "a.b".
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"/usr/share/fonts/DejaVuSans.ttf", "DejaVuSans-" + six},
        {L"/a.b/c.d/My.Font.v2.ttf", "My-" + six},
        {L"relative/NoExtension", "NoExtension-" + six},
        {L"Plain.otf", "Plain-" + six},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(fontIdentifier(path, hash).toUtf8(), expected);
    }
}

TEST(FontFaces, HostileFontBytesAreResultsNotCrashes)
{
    // Truncations and scattered corruptions of a real font, read by every reader of fonts.
    const std::vector<std::uint8_t> font = dejaVu("DejaVuSans.ttf");
    const FreeTypeLibrary library;
    // The fixed seed repeats the same corruptions on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(36);
    std::vector<std::vector<std::uint8_t>> samples;
    // The order matters: the last loop of this test takes the first four samples, of 0, 1, 4 and
    // 12 bytes, as those that hold no font.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{13},
                               std::size_t{200}, std::size_t{4096}, font.size() / 2, font.size() - 1})
        samples.emplace_back(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(length));
    // Odd rounds damage only the first 1024 bytes, even rounds any place in the file. The bounds
    // of the distribution are inclusive, hence the size less one.
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> bytes = font;
        // The table directory and the first tables are where lengths and offsets live.
        std::uniform_int_distribution<std::size_t> at(0, round % 2 ? 1023 : bytes.size() - 1);
        // Up to eight bytes change, since a position can be drawn twice or receive the value it
        // already had.
        for (int flip = 0; flip < 8; ++flip)
            bytes[at(random)] = static_cast<std::uint8_t>(random());
        samples.push_back(std::move(bytes));
    }
    // A damaged font may still open, so no names are expected here. The readers have to return
    // without throwing, and there can be no more rows than faces because rows only leave out
    // repeats.
    for (const std::vector<std::uint8_t>& bytes : samples) {
        const std::vector<FreeTypeFaceEntry> faces = listFreeTypeFaces(library, bytes);
        const std::vector<kelm::String> names = listWindowsFaceNames(library, bytes);
        const std::vector<FontFaceRow> rows = fontFaceRows(faces, names);
        EXPECT_LE(rows.size(), faces.size());
        (void)readFontFileInfo(bytes);
        (void)freeTypeFaceCount(bytes);
        (void)fontHash(bytes);
    }
    // Nothing, an empty file or a bare table directory header, is no font.
    for (std::size_t sample = 0; sample < 4; ++sample) {
        SCOPED_TRACE(samples[sample].size());
        EXPECT_TRUE(listFreeTypeFaces(library, samples[sample]).empty());
        EXPECT_TRUE(listWindowsFaceNames(library, samples[sample]).empty());
        EXPECT_EQ(freeTypeFaceCount(samples[sample]), 0u);
        EXPECT_FALSE(readFontFileInfo(samples[sample]));
    }
}

// Registering the same bytes twice gives two handles, as this registrar does not look for
// duplicates; EmbeddedFontHandles does that.
TEST(FontRegistration, TheDefaultRegistrarCountsFontsAndKeepsLiveHandles)
{
    RecordingFontRegistrar registrar;
    const std::vector<std::uint8_t> sans = dejaVu("DejaVuSans.ttf");
    const FontRegistration first = registrar.registerFont(sans);
    const FontRegistration second = registrar.registerFont(sans);
    EXPECT_EQ(first.fontCount, 1u);
    EXPECT_NE(first.handle, 0u);
    EXPECT_NE(second.handle, first.handle);
    // A refused font returns handle 0 and adds to the call count, but not to the live
    // registrations: three calls, two live.
    const FontRegistration none = registrar.registerFont(textBytes("not a font"));
    EXPECT_EQ(none.fontCount, 0u);
    EXPECT_EQ(none.handle, 0u);
    EXPECT_EQ(registrar.registerCalls(), 3u);
    EXPECT_EQ(registrar.liveRegistrations().size(), 2u);
    registrar.unregisterFont(first.handle);
    // Giving back a handle twice must change nothing further; the second registration of the same
    // bytes stays live with its count of 1.
    registrar.unregisterFont(first.handle);
    EXPECT_EQ(registrar.liveRegistrations(), (std::map<FontRegistrationHandle, std::uint32_t>{{second.handle, 1}}));
}

TEST(FontRegistration, OneRegistrationPerHashGivenBackToItsRegistrar)
{
    const std::vector<std::uint8_t> sans = dejaVu("DejaVuSans.ttf");
    const std::vector<std::uint8_t> serif = dejaVu("DejaVuSerif-BoldItalic.ttf");
    const std::vector<std::uint8_t> junk = textBytes("junk");
    auto first = std::make_shared<RecordingFontRegistrar>();
    auto second = std::make_shared<RecordingFontRegistrar>();
    // The registrar is shared by the whole process, so the earlier one is kept here and put back
    // at the end; otherwise later tests would go on using this test's recorder.
    const std::shared_ptr<FontRegistrar> previous = setFontRegistrar(first);
    {
        // The inner block ends the life of the handles before the final checks, as their
        // destructor is what gives the registrations back.
        EmbeddedFontHandles handles;
        // The result counts the fonts newly registered by this call: 1 the first time, 0 once the
        // hash is known.
        EXPECT_EQ(handles.registerOnce(fontHash(sans), sans), 1u);
        EXPECT_EQ(handles.registerOnce(fontHash(sans), sans), 0u);
        // A refusal is remembered: the bytes are not offered again.
        EXPECT_EQ(handles.registerOnce(fontHash(junk), junk), 0u);
        EXPECT_EQ(handles.registerOnce(fontHash(junk), junk), 0u);
        EXPECT_TRUE(handles.contains(fontHash(junk)));
        EXPECT_EQ(first->registerCalls(), 2u);
        // Switching registrars while the handles are alive means each handle must go back to the
        // registrar that issued it: sans to the first, serif to the second. Returning both to the
        // current one would leave sans live in the first.
        setFontRegistrar(second);
        EXPECT_EQ(handles.registerOnce(fontHash(serif), serif), 1u);
        EXPECT_EQ(first->liveRegistrations().size(), 1u);
        EXPECT_EQ(second->liveRegistrations().size(), 1u);
    }
    EXPECT_TRUE(first->liveRegistrations().empty());
    EXPECT_TRUE(second->liveRegistrations().empty());
    setFontRegistrar(previous);
}
