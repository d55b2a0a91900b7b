/*
 * Exercises FontManagerWx from its configuration files to measured text: which faces count as
 * ClearType faces or bypass the LOGFONT, what a gauge font turns into as a native font, what is
 * cached and how texts are measured. Both fixtures clear the same two configuration files around
 * each test, and the tests write what they need before they construct a manager. Vector fonts get
 * their bytes from a small in-memory resource access. The memory for the last measured text is
 * tested on the metrics class directly, with a measurer that counts.
 */
#include "setup_font_manager.h"

#include "setup_setup.h"

#include "data/kelm_gaugefont.h"
#include "system/kelm_path.h"
#include "test_fontconfig_scope.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Serves two purposes: it is the folder native fonts are looked up in, and the source of the bytes
// handed out as an embedded font.
const std::string DejaVuFolder = "/usr/share/fonts/truetype/dejavu";
const std::string DejaVuSansPath = DejaVuFolder + "/DejaVuSans.ttf";

using Mode = FontManagerWx::Mode;

// Kind 3 is the common data folder and kind 1 the roaming one, as common() and roaming() further
// down name them.
std::filesystem::path dataFolder(int kind)
{
    return kelm::fsPath(kelm::StandardFolder(kind, true));
}

// Leaves useLogFont at its default. The quality tests count on that default being on, since an
// unlisted face made this way turns monochrome in display mode.
kelm::GaugeFont bitmapFont(const kelm::String& face, std::uint16_t size)
{
    return kelm::GaugeFont(face, size);
}

// The embedded flag is what makes a gauge font a vector font here. The display name stays empty,
// so a test that needs one sets it itself.
kelm::GaugeFont vectorFont(const kelm::String& face, std::uint16_t size)
{
    kelm::GaugeFont font(face, size);
    font.embedded = true;
    return font;
}

// Embedded fonts of a setup: one file under one name, and the last request.
class FontFiles : public ISetupResourceAccess
{
public:
    // Owns the bytes and hands out pointers into them, so the object has to outlive a manager that
    // uses it. The tests declare it before the manager for that reason.
    FontFiles(kelm::String name, std::string bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

    const DisplayDefinition& displayDefinition() const override { return m_display; }
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override
    {
        // The request is noted before the name is compared, so a miss is recorded too. The members
        // are mutable because the interface makes this method const.
        m_lastName = fontName;
        m_lastStyle = style;
        if (fontName != m_name)
            return {};
        // The style is recorded but not checked: a request for style 2 gets the same bytes and
        // face index 0.
        return {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), static_cast<std::uint32_t>(m_bytes.size()), 0};
    }

    mutable kelm::String m_lastName;
    mutable std::int32_t m_lastStyle = -1;

private:
    DisplayDefinition m_display;
    kelm::String m_name;
    std::string m_bytes;
};

// Native fonts resolve among the DejaVu fonts only, and the configuration files start out
// absent; each test writes the ones it needs into the sandbox's data folders.
class FontManagerTest : public ::testing::Test
{
protected:
    // Writes a fontconfig file that lists the DejaVu folder alone and keeps its cache in the
    // temporary folder, so the results do not depend on the other fonts of the machine. It has to
    // be in place before the first font is created.
    FontManagerTest()
    {
        testsupport::writeFile(m_fontConfig / "fonts.conf",
                               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                               "  <dir>" + DejaVuFolder + "</dir>\n  <cachedir>" + (m_fontConfig / "cache").string()
                                   + "</cachedir>\n</fontconfig>\n");
        for (const int kind : {1, 3}) {
            // remove_all also copes with a name that is absent, a folder, a pipe or a link, and
            // tests below put each of these in place of the file.
            std::filesystem::remove_all(dataFolder(kind) / "cleartype.ini");
            std::filesystem::remove_all(dataFolder(kind) / "logfontbypass.txt");
        }
    }

    ~FontManagerTest() override
    {
        for (const int kind : {1, 3}) {
            std::filesystem::remove_all(dataFolder(kind) / "cleartype.ini");
            std::filesystem::remove_all(dataFolder(kind) / "logfontbypass.txt");
        }
    }

    // A missing native font gives 0, which equals neither of the two qualities the tests expect,
    // so it shows as a plain mismatch instead of a null access.
    static std::uint8_t qualityOf(FontManagerWx& manager, const kelm::GaugeFont& font)
    {
        const std::shared_ptr<NativeFont> native = manager.createFont(font);
        return native ? native->logFont().quality : 0;
    }

    testsupport::TempDir m_fontConfig;
    // Declared after the folder because its initialiser uses the folder's path. It is also
    // destroyed first, so the variable no longer points into the folder when that is deleted.
    testsupport::ScopedEnv m_fontConfigFile{"FONTCONFIG_FILE", (m_fontConfig / "fonts.conf").string()};
};

// An unlisted face made from a LOGFONT is monochrome in display mode, and in screen mode only if
// the font has useClearType set. DejaVu Serif shows this: NONANTIALIASED_QUALITY in display mode,
// CLEARTYPE_NATURAL_QUALITY on a screen without the flag, and NONANTIALIASED_QUALITY again on a
// screen with it. A listed face keeps the natural quality in both modes.
TEST_F(FontManagerTest, LogFontQualityFollowsModeClearTypeAndTheListedFaces)
{
    testsupport::writeFile(dataFolder(3) / "cleartype.ini", "[dejavu sans]\nkey=ignored\n");
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "[DejaVu Sans Mono]\n");

    struct Case
    {
        const char* what;
        Mode mode;
        const wchar_t* face;
        bool clearType;
        bool useLogFont;
        std::uint8_t quality;
    } cases[] = {
        {"listed in other letter case", Mode::Display, L"DejaVu Sans", false, true, CLEARTYPE_NATURAL_QUALITY},
        {"not listed", Mode::Display, L"DejaVu Serif", false, true, NONANTIALIASED_QUALITY},
        {"listed in the roaming folder", Mode::Display, L"DejaVu Sans Mono", false, true, CLEARTYPE_NATURAL_QUALITY},
        {"built in", Mode::Display, L"Rudeza", false, true, CLEARTYPE_NATURAL_QUALITY},
        {"screen without ClearType", Mode::Screen, L"DejaVu Serif", false, true, CLEARTYPE_NATURAL_QUALITY},
        {"screen, ClearType, not listed", Mode::Screen, L"DejaVu Serif", true, true, NONANTIALIASED_QUALITY},
        {"screen, ClearType, listed", Mode::Screen, L"DejaVu Sans", true, true, CLEARTYPE_NATURAL_QUALITY},
        {"no LOGFONT", Mode::Display, L"DejaVu Serif", false, false, CLEARTYPE_NATURAL_QUALITY},
    };
    // The managers are constructed after both files were written, so they see the listed faces.
    // One of each mode is enough for all cases, as the files do not change in between.
    FontManagerWx screen(nullptr, Mode::Screen);
    FontManagerWx display(nullptr, Mode::Display);
    for (const Case& c : cases) {
        kelm::GaugeFont font = bitmapFont(c.face, 18);
        font.useClearType = c.clearType;
        font.useLogFont = c.useLogFont;
        EXPECT_EQ(qualityOf(c.mode == Mode::Screen ? screen : display, font), c.quality) << c.what;
    }
}

// The length 16 is passed explicitly because the text contains zero bytes: 2 for the byte order
// mark and 2 for each of the 7 characters, the line feed included.
TEST_F(FontManagerTest, ClearTypeFileIsReadInTheEncodingItsBytesShow)
{
    // UTF-16LE with its byte order mark: "[Wäre]".
    testsupport::writeFile(dataFolder(3) / "cleartype.ini",
                           std::string("\xFF\xFE[\0W\0\xE4\0r\0e\0]\0\n\0", 16));
    FontManagerWx manager(nullptr, Mode::Display);
    EXPECT_TRUE(manager.isClearTypeFace(L"W\u00E4re"));
    // The built-in face is there without being listed, and it too is matched in any letter case.
    EXPECT_TRUE(manager.isClearTypeFace(L"rudeza"));
}

// Puts something that is not a regular file under both names in the common folder. The roaming
// file and the built-in names must still work, so one unusable entry may not stop the rest of the
// configuration from being read.
TEST_F(FontManagerTest, ConfigurationNamesThatAreNoFileAreSkipped)
{
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "[Kept Face]\n");
    // A folder, a pipe (reading it would wait for a writer forever) and a dangling link.
    const auto makeFolder = [](const std::filesystem::path& path) { std::filesystem::create_directory(path); };
    // ASSERT_EQ returns from the function it stands in, here the lambda, which must therefore
    // return void.
    const auto makePipe = [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto makeLink = [](const std::filesystem::path& path) {
        // The target is never created, so the link exists while the file behind it does not.
        std::filesystem::create_symlink(path.parent_path() / "missing", path);
    };
    // The unary plus turns each lambda into a plain function pointer. The three lambdas have
    // different types, and the braced list needs a single one.
    for (const auto& make : {+makeFolder, +makePipe, +makeLink}) {
        make(dataFolder(3) / "cleartype.ini");
        make(dataFolder(3) / "logfontbypass.txt");
        FontManagerWx manager(nullptr, Mode::Display);
        EXPECT_TRUE(manager.isClearTypeFace(L"Kept Face"));
        EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI"));
        // Clears both names for the next round, since mkfifo and create_symlink fail on a name
        // that is already taken.
        std::filesystem::remove_all(dataFolder(3) / "cleartype.ini");
        std::filesystem::remove_all(dataFolder(3) / "logfontbypass.txt");
    }
}

TEST_F(FontManagerTest, BypassedFacesAreComparedExactly)
{
    // Mixes line ends on purpose. The first face must match without the carriage return, or the
    // exact comparison further down would fail.
    testsupport::writeFile(dataFolder(3) / "logfontbypass.txt", "dejavu sans\r\nDejaVu Serif\nF\xC3\xBC" "nf\n");
    FontManagerWx manager(nullptr, Mode::Display);

    // The list has this face in lower case only. Bypassed names are compared letter by letter,
    // unlike the ClearType faces.
    EXPECT_FALSE(manager.isLogFontBypassed(L"DejaVu Sans"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"dejavu sans"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"F\u00FCnf"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI Medium"));
    // In display mode an unlisted face made from a LOGFONT turns monochrome; a bypassed one
    // is a plain toolkit font and stays grey.
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"DejaVu Sans", 18)), NONANTIALIASED_QUALITY);
    // This face is listed with exactly these letters, so it avoids the LOGFONT path that makes
    // DejaVu Sans monochrome one step earlier.
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"DejaVu Serif", 18)), CLEARTYPE_NATURAL_QUALITY);
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"VARKO Next UI", 18)), CLEARTYPE_NATURAL_QUALITY);
}

TEST_F(FontManagerTest, NativeFontDescribesTheGaugeFont)
{
    FontManagerWx manager(nullptr, Mode::Screen);
    const kelm::String longFace = L"DejaVu Sans Condensed With A Long Suffix";
    // The length is asserted so that the cut below is certain to happen. A LOGFONT face name has
    // room for 32 characters including the terminator, which leaves 31: "DejaVu Sans Condensed
    // With A Lo".
    ASSERT_EQ(longFace.length(), 40u);
    kelm::GaugeFont bold = bitmapFont(longFace, 22);
    bold.style = kelm::GaugeFont::Bold | kelm::GaugeFont::Italic;
    const LogFont cut = manager.createFont(bold)->logFont();
    EXPECT_EQ(cut.faceName, longFace.substr(0, 31));
    EXPECT_EQ(cut.height, 22);
    EXPECT_EQ(cut.weight, FW_BOLD);
    EXPECT_TRUE(cut.italic);

    // A vector font asks for its embedded face by the name the face gives itself.
    kelm::GaugeFont vector = vectorFont(L"DejaVuSans-0a1b", 18);
    vector.embeddedDisplayName = L"DejaVu Serif";
    EXPECT_EQ(manager.createFont(vector)->logFont().faceName, L"DejaVu Serif");
    // Without a display name the font falls back to its own face name.
    kelm::GaugeFont unnamed = vectorFont(L"DejaVuSans-0a1b", 18);
    EXPECT_EQ(manager.createFont(unnamed)->logFont().faceName, L"DejaVuSans-0a1b");
    kelm::GaugeFont bitmap = bitmapFont(L"DejaVu Sans", 18);
    // A display name on a font that is not embedded is ignored.
    bitmap.embeddedDisplayName = L"DejaVu Serif";
    EXPECT_EQ(manager.createFont(bitmap)->logFont().faceName, L"DejaVu Sans");
}

// A difference in the offset alone is enough for a second entry, although both fonts name the same
// face and size. The metrics and the native font of a gauge font share one entry, so asking for
// both leaves the count at 2.
TEST_F(FontManagerTest, EveryDistinctFontHasItsOwnEntryAndMetrics)
{
    FontManagerWx manager(nullptr, Mode::Screen);
    const kelm::GaugeFont plain = bitmapFont(L"DejaVu Sans", 18);
    kelm::GaugeFont shifted = plain;
    shifted.offsetX = 1;

    const std::shared_ptr<FontMetricsImpl> first = manager.metrics(plain);
    const std::shared_ptr<FontMetricsImpl> second = manager.metrics(shifted);
    EXPECT_EQ(manager.cacheSize(), 2u);
    EXPECT_NE(first, second);
    EXPECT_NE(manager.createFont(plain), manager.createFont(shifted));

    EXPECT_EQ(manager.metrics(plain), first);
    EXPECT_EQ(manager.createFont(shifted), manager.createFont(shifted));
    EXPECT_EQ(manager.cacheSize(), 2u);
}

// A font is invalid without a face name or with size 0. createFont answers null for it, while
// metrics has no empty result to give and throws. Neither call may leave an entry behind.
TEST_F(FontManagerTest, InvalidFontIsNeverCached)
{
    FontManagerWx manager(nullptr, Mode::Screen);
    for (const kelm::GaugeFont& font : {bitmapFont(L"", 18), bitmapFont(L"DejaVu Sans", 0)}) {
        EXPECT_EQ(manager.createFont(font), nullptr);
        try {
            manager.metrics(font);
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "FontManagerWx unexpected cache fail");
        }
    }
    EXPECT_EQ(manager.cacheSize(), 0u);
}

TEST_F(FontManagerTest, BitmapFontMeasuresThroughItsNativeFont)
{
    FontManagerWx manager(nullptr, Mode::Display);
    const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(bitmapFont(L"DejaVu Sans", 18));
    // The native font measures a line feed as a character and the text as one line.
    const TextExtent twoLines = metrics->textExtent(L"A\nB");
    // The line feed adds a width of its own, so the text with it is wider than the two letters
    // alone.
    EXPECT_GT(twoLines.width, metrics->textExtent(L"AB").width);
    EXPECT_EQ(twoLines.height, 18);
    EXPECT_EQ(metrics->lineHeight(), 18);
    EXPECT_EQ(metrics->textHeight(), 18);
    EXPECT_EQ(metrics->charWidth(L'A'), metrics->textExtent(L"A").width);

    kelm::GaugeFont cropped = bitmapFont(L"DejaVu Sans", 18);
    // A crop replaces the height of a line, and then the lines do count: "A\nB" has two lines of
    // 20, which gives 40, while the width stays as measured.
    cropped.cropY = 20;
    const std::shared_ptr<FontMetricsImpl> croppedMetrics = manager.metrics(cropped);
    EXPECT_EQ(croppedMetrics->textExtent(L"A\nB"), (TextExtent{twoLines.width, 40}));
    EXPECT_EQ(croppedMetrics->lineHeight(), 20);
}

// Counts the measurements that reach it.
class CountingMeasurer : public GaugeTextMeasurer
{
public:
    // The counter belongs to the test and must outlive the metrics that own this measurer.
    explicit CountingMeasurer(int& count) : m_count(count) {}
    TextExtent extent(const kelm::String& text) override
    {
        ++m_count;
        // A width of 10 per character makes texts of equal length equally wide, so the count is
        // what reveals whether a text was measured again.
        return {static_cast<int>(text.length()) * 10, 16};
    }
    int lineHeight() override { return 16; }

private:
    int& m_count;
};

// Walks through a memory of one text: the first "12:30" is measured, the second is remembered,
// "12:31" is measured and takes its place, and so the third "12:30" has to be measured again. That
// makes 3 calls for 4 questions.
TEST(FontMetricsImplWxGdi, KeepsTheLastTextMeasured)
{
    int count = 0;
    FontMetricsImplWxGdi metrics(kelm::GaugeFont(L"Face", 16), std::make_unique<CountingMeasurer>(count));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(metrics.textExtent(L"12:31"), (TextExtent{50, 16}));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    EXPECT_EQ(count, 3);
    // Only the text decides, not its length: an empty text is a text like any other.
    EXPECT_EQ(metrics.textExtent(L""), (TextExtent{0, 16}));
    EXPECT_EQ(count, 4);
}

// Without the embedded bytes nothing is measured, even though fontconfig knows a native DejaVu
// Sans: the native font does not step in. The crop still applies, so "A\nB" with a crop of 12 is 0
// wide and 24 high.
TEST_F(FontManagerTest, VectorFontWithoutItsFileMeasuresNothingButItsCrop)
{
    struct Case
    {
        const char* what;
        bool withResources;
        std::int16_t cropY;
        TextExtent extent;
        int lineHeight;
    } cases[] = {
        {"no resource access", false, 0, {0, 0}, 0},
        {"no such file", true, 0, {0, 0}, 0},
        {"cropped", false, 12, {0, 24}, 12},
    };
    // Holds a real font, but under a name the test does not ask for, so the lookup itself works
    // and comes back empty.
    FontFiles files(L"Other", testsupport::readFile(DejaVuSansPath));
    for (const Case& c : cases) {
        FontManagerWx manager(c.withResources ? &files : nullptr, Mode::Screen);
        kelm::GaugeFont font = vectorFont(L"DejaVu Sans", 18);
        font.cropY = c.cropY;
        const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(font);
        EXPECT_EQ(metrics->textExtent(L"A\nB"), c.extent) << c.what;
        EXPECT_EQ(metrics->lineHeight(), c.lineHeight) << c.what;
    }
}

TEST_F(FontManagerTest, VectorFontMeasuresWithTheEngineOverItsEmbeddedFile)
{
    const std::string bytes = testsupport::readFile(DejaVuSansPath);
    FontFiles files(L"DejaVu Sans", bytes);
    FontManagerWx manager(&files, Mode::Screen);
    kelm::GaugeFont font = vectorFont(L"DejaVu Sans", 18);
    // The reference index is what reaches the resource access as the style, together with the face
    // name.
    font.embeddedRefIndex = 2;
    const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(font);
    EXPECT_EQ(files.m_lastName, L"DejaVu Sans");
    EXPECT_EQ(files.m_lastStyle, 2);

    // A second engine over the same bytes and size serves as the yardstick for the width, so the
    // test needs no pixel numbers that depend on the FreeType build.
    FreeTypeTextEngine engine;
    engine.selectFont(engine.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     static_cast<std::int32_t>(bytes.size())),
                      18, 0);
    EXPECT_EQ(metrics->lineHeight(), 21);
    // The engine measures the whole text; the height stays one line.
    EXPECT_EQ(metrics->textExtent(L"AV\u00E9\nB"), (TextExtent{engine.textWidthInt("AV\xC3\xA9\nB"), 21}));
    // Rules out that the widths agree merely because both are 0.
    EXPECT_GT(metrics->textExtent(L"AV\u00E9\nB").width, 0);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The two data folders the manager reads its configuration from, emptied of it before and
// after each test (the sandbox is shared by every test of the run).
class FontManagerConfigFiles : public ::testing::Test
{
protected:
    void SetUp() override { removeAll(); }
    void TearDown() override { removeAll(); }

    static fs::path common() { return fs::path(kelm::StandardFolder(3, true).toStdWString()); }
    static fs::path roaming() { return fs::path(kelm::StandardFolder(1, true).toStdWString()); }

    static void write(const fs::path& file, const std::string& bytes)
    {
        // Binary mode keeps the bytes as given. The encoding and line-end tests depend on that.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Sets useLogFont explicitly, so these tests do not lean on the default of the gauge font.
    static kelm::GaugeFont logFontFont(const wchar_t* face, bool clearType = false)
    {
        kelm::GaugeFont font(face, 18);
        font.useLogFont = true;
        font.useClearType = clearType;
        return font;
    }

private:
    // The error code overload keeps the clean-up from throwing, and the result is not looked at.
    // remove_all is needed because one test creates folders under these names.
    static void removeAll()
    {
        std::error_code ignored;
        for (const fs::path& folder : {common(), roaming()})
            for (const char* name : {"cleartype.ini", "logfontbypass.txt"})
                fs::remove_all(folder / name, ignored);
    }

    FontConfigScope m_fontConfig{{DejaVuFolder}};
};

// The names come from the section headers of both files, joined with the built-in face. Keys,
// values and comments do not count as faces, and neither does an empty name.
TEST_F(FontManagerConfigFiles, ClearTypeFacesAreTheSectionsOfBothFilesInAnyLetterCase)
{
    write(common() / "cleartype.ini", "[dejavu sans]\nKeyOnly=1\n");
    write(roaming() / "cleartype.ini", "; comment\n[Second Face]\n[Third]\nx=y\n");
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    for (const wchar_t* face : {L"Rudeza", L"RUDEZA", L"DejaVu Sans", L"second face", L"Third"})
        EXPECT_TRUE(manager.isClearTypeFace(face)) << kelm::String(face).toUtf8();
    for (const wchar_t* face : {L"KeyOnly", L"x", L"DejaVu Serif", L"comment", L""})
        EXPECT_FALSE(manager.isClearTypeFace(face)) << kelm::String(face).toUtf8();
}

TEST_F(FontManagerConfigFiles, ClearTypeFileEncodingIsDetected)
{
    // UTF-16 little-endian with its byte order mark.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Wide Face]\r\n"))
        utf16 += std::string{c, '\0'};
    write(common() / "cleartype.ini", utf16);
    // UTF-8 with its own byte order mark, which must not become part of the first section. The
    // literal is split because the "c" after \x89 would otherwise be read as a further hex digit.
    write(roaming() / "cleartype.ini", "\xEF\xBB\xBF[\xC3\x89" "cran]\n");
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    EXPECT_TRUE(manager.isClearTypeFace(L"Wide Face"));
    EXPECT_TRUE(manager.isClearTypeFace(L"\u00C9cran"));
}

TEST_F(FontManagerConfigFiles, BadConfigurationFilesAreSkippedSilently)
{
    // A folder named like the file, and bytes that are no text at all.
    fs::create_directory(common() / "cleartype.ini");
    fs::create_directory(common() / "logfontbypass.txt");
    write(roaming() / "cleartype.ini", "[Still Read]\n");
    {
        FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
        EXPECT_TRUE(manager.isClearTypeFace(L"Still Read"));
        EXPECT_TRUE(manager.isClearTypeFace(L"Rudeza"));
        EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI"));
    }
    // The folders have to go before files can be written under the same names.
    fs::remove(common() / "cleartype.ini");
    fs::remove(common() / "logfontbypass.txt");
    // The length is given because the text starts with a zero byte and would otherwise be empty.
    // The 10 bytes include the literal's own terminator.
    write(common() / "cleartype.ini", std::string("\x00\xFF\xC3[\x80\xFE]\n\x01", 10));
    // Begins with the UTF-16 byte order mark but does not go on as proper text. The test does not
    // settle whether "Good Face" is found; it checks that the built-in names survive.
    write(common() / "logfontbypass.txt", std::string("\xFF\xFE\xC3\n\x00Good Face\n", 15));
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    EXPECT_TRUE(manager.isClearTypeFace(L"Still Read"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI Medium"));
}

// Differs from the ClearType list in two ways: the roaming file is not consulted, and letter case
// matters. A last line without a line feed still counts.
TEST_F(FontManagerConfigFiles, BypassFacesAreExactUtf8LinesOfTheCommonFileOnly)
{
    write(common() / "logfontbypass.txt", "dejavu sans\n\xC3\x89" "cran F\xC3\xAAte\nLast Line");
    write(roaming() / "logfontbypass.txt", "Roaming Face\n");
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Screen);
    struct Case
    {
        const wchar_t* face;
        bool bypassed;
    };
    const Case cases[] = {
        {L"VARKO Next UI", true},
        {L"VARKO Next UI Medium", true},
        {L"varko next ui", false},
        {L"dejavu sans", true},
        {L"DejaVu Sans", false},
        {L"\u00C9cran F\u00EAte", true},
        {L"Last Line", true},
        {L"Roaming Face", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.isLogFontBypassed(c.face), c.bypassed) << kelm::String(c.face).toUtf8();
}

// Adds the pair that shows useClearType has no effect in display mode: DejaVu Serif is monochrome
// there with and without it. Each case gets a manager of its own, so no answer can come from an
// earlier cache entry.
TEST_F(FontManagerConfigFiles, LogFontQualityFollowsModeClearTypeAndTheListedFaces)
{
    write(common() / "cleartype.ini", "[dejavu sans]\n");
    struct Case
    {
        FontManagerWx::Mode mode;
        const wchar_t* face;
        bool clearType;
        std::uint8_t quality;
    };
    const Case cases[] = {
        {FontManagerWx::Mode::Display, L"DejaVu Sans", false, CLEARTYPE_NATURAL_QUALITY},
        {FontManagerWx::Mode::Display, L"DejaVu Serif", false, NONANTIALIASED_QUALITY},
        {FontManagerWx::Mode::Display, L"Rudeza", false, CLEARTYPE_NATURAL_QUALITY},
        {FontManagerWx::Mode::Display, L"DejaVu Serif", true, NONANTIALIASED_QUALITY},
        {FontManagerWx::Mode::Screen, L"DejaVu Serif", false, CLEARTYPE_NATURAL_QUALITY},
        {FontManagerWx::Mode::Screen, L"DejaVu Sans", false, CLEARTYPE_NATURAL_QUALITY},
        {FontManagerWx::Mode::Screen, L"DejaVu Serif", true, NONANTIALIASED_QUALITY},
        {FontManagerWx::Mode::Screen, L"DejaVu Sans", true, CLEARTYPE_NATURAL_QUALITY},
    };
    for (const Case& c : cases) {
        FontManagerWx manager(nullptr, c.mode);
        std::shared_ptr<NativeFont> font = manager.createFont(logFontFont(c.face, c.clearType));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->logFont().quality, c.quality)
            << kelm::String(c.face).toUtf8() << " mode " << static_cast<int>(c.mode) << " clearType " << c.clearType;
    }
}

TEST_F(FontManagerConfigFiles, LogFontFieldsComeFromTheGaugeFont)
{
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    const kelm::String longFace(L"DejaVu Sans Mono Extra Condensed Oblique Z");   // 42 characters
    kelm::GaugeFont font = logFontFont(longFace.c_str());
    font.size = 23;
    font.style = kelm::GaugeFont::Bold | kelm::GaugeFont::Underline;
    std::shared_ptr<NativeFont> native = manager.createFont(font);
    ASSERT_TRUE(native);
    // The reference points into the native font, which the shared pointer above keeps alive to the
    // end of the test.
    const LogFont& logFont = native->logFont();
    EXPECT_EQ(logFont.faceName, longFace.substr(0, 31));
    EXPECT_EQ(logFont.height, 23);
    EXPECT_EQ(logFont.weight, FW_BOLD);
    // Bold and underline were set, italic and strike-out were not, so each style bit must end up
    // in its own field.
    EXPECT_FALSE(logFont.italic);
    EXPECT_TRUE(logFont.underline);
    EXPECT_FALSE(logFont.strikeOut);
    EXPECT_EQ(logFont.charSet, DEFAULT_CHARSET);
    EXPECT_EQ(logFont.width, 0);
    EXPECT_EQ(logFont.pitchAndFamily, 0);
}

// The display name wins when the font is embedded and the name is not empty. In the other two
// cases the font's own face name is asked for.
TEST_F(FontManagerConfigFiles, VectorFontsAskForTheirDisplayName)
{
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    struct Case
    {
        bool vector;
        const wchar_t* displayName;
        const wchar_t* face;
    };
    const Case cases[] = {
        {true, L"DejaVu Serif", L"DejaVu Serif"},
        {true, L"", L"DejaVuSans.ttf"},
        {false, L"DejaVu Serif", L"DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        kelm::GaugeFont font(L"DejaVuSans.ttf", 18);
        font.embedded = c.vector;
        font.embeddedDisplayName = c.displayName;
        std::shared_ptr<NativeFont> native = manager.createFont(font);
        ASSERT_TRUE(native);
        EXPECT_EQ(native->logFont().faceName, kelm::String(c.face)) << c.vector << kelm::String(c.displayName).toUtf8();
    }
}

// The native fonts come first here and the metrics later. The count stays at 3 when the metrics
// are added, so they join the existing entries, and asking again returns the same objects.
TEST_F(FontManagerConfigFiles, CacheKeepsOneEntryPerDistinctValidFont)
{
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Screen);
    kelm::GaugeFont first(L"DejaVu Sans", 18);
    kelm::GaugeFont shifted = first;
    shifted.offsetX = 2;
    kelm::GaugeFont other(L"DejaVu Serif", 12);

    std::shared_ptr<NativeFont> a = manager.createFont(first);
    std::shared_ptr<NativeFont> b = manager.createFont(shifted);
    std::shared_ptr<NativeFont> c = manager.createFont(other);
    EXPECT_EQ(manager.cacheSize(), 3u);
    EXPECT_NE(a, b);
    // Hits (which reorder the cache) keep returning each entry's own font.
    EXPECT_EQ(manager.createFont(other), c);
    EXPECT_EQ(manager.createFont(first), a);
    EXPECT_EQ(manager.createFont(shifted), b);
    EXPECT_EQ(manager.createFont(other), c);
    EXPECT_EQ(manager.cacheSize(), 3u);

    std::shared_ptr<FontMetricsImpl> ma = manager.metrics(first);
    std::shared_ptr<FontMetricsImpl> mb = manager.metrics(shifted);
    EXPECT_NE(ma, mb);
    EXPECT_EQ(manager.metrics(first), ma);
    EXPECT_EQ(manager.metrics(shifted), mb);
    EXPECT_EQ(manager.cacheSize(), 3u);

    // A font asked for through its metrics first is cached as well.
    kelm::GaugeFont fresh(L"DejaVu Sans Mono", 9);
    std::shared_ptr<FontMetricsImpl> mf = manager.metrics(fresh);
    EXPECT_EQ(manager.cacheSize(), 4u);
    EXPECT_EQ(manager.metrics(fresh), mf);
}

TEST_F(FontManagerConfigFiles, InvalidFontsAreNeverCachedAndHaveNoMetrics)
{
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    // A default-constructed font counts as invalid too.
    for (const kelm::GaugeFont& font : {kelm::GaugeFont(L"", 18), kelm::GaugeFont(L"DejaVu Sans", 0), kelm::GaugeFont()}) {
        EXPECT_EQ(manager.createFont(font), nullptr);
        try {
            manager.metrics(font);
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "FontManagerWx unexpected cache fail");
        }
    }
    EXPECT_EQ(manager.cacheSize(), 0u);
}

// Colon, equals sign, comma, hyphen and backslash have a meaning in fontconfig patterns. Parsed as
// a pattern, "DejaVu Sans:weight=200" would become the face "DejaVu Sans" with a weight; here the
// whole text must remain the face name.
TEST_F(FontManagerConfigFiles, FaceNamesWithFontconfigSyntaxStayFaceNames)
{
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    for (const wchar_t* face : {L"DejaVu Sans:weight=200", L"Mono=bold:slant=100", L"\\:,-"}) {
        std::shared_ptr<NativeFont> native = manager.createFont(logFontFont(face));
        ASSERT_TRUE(native);
        EXPECT_EQ(native->logFont().faceName, kelm::String(face));
        std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(logFontFont(face));
        // No installed face has such a name, yet the font stays usable and measures with the
        // requested size of 18.
        EXPECT_EQ(metrics->lineHeight(), 18);
    }
}

} // namespace
