/*
 * Drives FontManagerWx through its public calls: what native font it makes for a GaugeFont, what
 * metrics it hands out, and which faces its configuration files name. The usual order is to write
 * configuration files into the data folders, construct a manager, then ask it. createFont and
 * metrics work on one cache, so several tests call both for the same font and compare pointers and
 * cacheSize. Bitmap fonts are checked against the native font's own measurements, vector fonts
 * against a separate FreeTypeTextEngine fed the same bytes.
 */
#include "fonts/setup_fontmanager.h"

#include "document/setup_setup.h"

#include "data/kelm_gaugefont.h"
#include "system/kelm_path.h"
#include "fonts/test_fontconfigscope.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string DejaVuSansPath = DejaVuFolder + "/DejaVuSans.ttf";

using Mode = FontManagerWx::Mode;

// The tests use kind 3 for the common folder and kind 1 for the roaming one.
std::filesystem::path dataFolder(int kind)
{
    return kelm::fsPath(kelm::StandardFolder(kind, true));
}

// Leaves the embedded flag alone, which is the one difference from vectorFont: such a font
// measures through its native font.
kelm::GaugeFont bitmapFont(const kelm::String& face, std::uint16_t size)
{
    return kelm::GaugeFont(face, size);
}

// The embedded flag alone makes a font a vector font here. Its face then names a file to be
// fetched through ISetupResourceAccess, and its measurements come from that file.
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
    // Takes over the bytes, and fontData hands out pointers into them, so a FontFiles has to
    // outlive whoever still reads the font. The tests declare it before the manager for that
    // reason.
    FontFiles(kelm::String name, std::string bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

    const DisplayDefinition& displayDefinition() const override { return m_display; }
    // Records the request before comparing the name, so a lookup that misses is noted as well. A
    // miss answers with a value-initialised FontData.
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override
    {
        m_lastName = fontName;
        m_lastStyle = style;
        if (fontName != m_name)
            return {};
        return {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), static_cast<std::uint32_t>(m_bytes.size()), 0};
    }

    mutable kelm::String m_lastName;
    // -1 until the first request, which keeps "never asked" apart from a request for style 0.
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
    // Runs before each test body, so files left by an aborted run cannot leak in. remove_all
    // accepts a name that does not exist, deletes a folder as readily as a file, and removes a
    // link without following it; the tests put all of these under the two names.
    FontManagerTest()
    {
        for (const int kind : {1, 3}) {
            std::filesystem::remove_all(dataFolder(kind) / "cleartype.ini");
            std::filesystem::remove_all(dataFolder(kind) / "logfontbypass.txt");
        }
    }

    // Cleans up again so that tests outside this fixture do not find the files either.
    ~FontManagerTest() override
    {
        for (const int kind : {1, 3}) {
            std::filesystem::remove_all(dataFolder(kind) / "cleartype.ini");
            std::filesystem::remove_all(dataFolder(kind) / "logfontbypass.txt");
        }
    }

    // A null font yields 0, which is neither of the two qualities the tests compare with, so a
    // font that could not be made fails the comparison instead of crashing it.
    static std::uint8_t qualityOf(FontManagerWx& manager, const kelm::GaugeFont& font)
    {
        const std::shared_ptr<NativeFont> native = manager.createFont(font);
        return native ? native->logFont().quality : 0;
    }

    FontConfigScope m_fontConfig{{DejaVuFolder}};
};

// The cases spell out one rule: a font turns NONANTIALIASED only if it is made from a LOGFONT, its
// face is not listed, and the manager is in display mode or the font asks for ClearType. DejaVu
// Serif, for example, is unlisted: in screen mode it stays natural with useClearType off and turns
// monochrome with it on. With useLogFont off it stays natural even in display mode.
TEST_F(FontManagerTest, LogFontQualityFollowsModeClearTypeAndTheListedFaces)
{
    // The section is in lower case while the case asks for "DejaVu Sans", so this entry also
    // covers the comparison without regard to letter case.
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
    // Both managers are built after the two files exist and serve all cases; the mode belongs to
    // the manager, the other switches to the font.
    FontManagerWx screen(nullptr, Mode::Screen);
    FontManagerWx display(nullptr, Mode::Display);
    for (const Case& c : cases) {
        kelm::GaugeFont font = bitmapFont(c.face, 18);
        font.useClearType = c.clearType;
        font.useLogFont = c.useLogFont;
        EXPECT_EQ(qualityOf(c.mode == Mode::Screen ? screen : display, font), c.quality) << c.what;
    }
}

// The byte count is given because UTF-16 text is full of zero bytes: a plain C string would end
// after the "[". The 16 bytes are the 2 of the mark plus 7 characters of 2 bytes each, the line
// feed included.
TEST_F(FontManagerTest, ClearTypeFileIsReadInTheEncodingItsBytesShow)
{
    // UTF-16LE with its byte order mark: "[Wäre]".
    testsupport::writeFile(dataFolder(3) / "cleartype.ini",
                           std::string("\xFF\xFE[\0W\0\xE4\0r\0e\0]\0\n\0", 16));
    FontManagerWx manager(nullptr, Mode::Display);
    EXPECT_TRUE(manager.isClearTypeFace(L"W\u00E4re"));
    // The built-in face stays listed next to those read from a file, and is found in lower case
    // too.
    EXPECT_TRUE(manager.isClearTypeFace(L"rudeza"));
}

// Each kind of non-file is put under both configuration names in the common folder, while the
// roaming folder keeps a proper cleartype.ini. The manager must get past the first and still read
// the second.
TEST_F(FontManagerTest, ConfigurationNamesThatAreNoFileAreSkipped)
{
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "[Kept Face]\n");
    // A folder, a pipe (reading it would wait for a writer forever) and a dangling link.
    const auto makeFolder = [](const std::filesystem::path& path) { std::filesystem::create_directory(path); };
    const auto makePipe = [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    // The target is a sibling name that nothing creates, so the link exists but leads nowhere.
    const auto makeLink = [](const std::filesystem::path& path) {
        std::filesystem::create_symlink(path.parent_path() / "missing", path);
    };
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have three different types and could not share one braced list.
    for (const auto& make : {+makeFolder, +makePipe, +makeLink}) {
        make(dataFolder(3) / "cleartype.ini");
        make(dataFolder(3) / "logfontbypass.txt");
        // Constructed anew in each round, while the odd entries are in place. With a pipe there, a
        // blocking open or read would hang the test rather than fail it.
        FontManagerWx manager(nullptr, Mode::Display);
        EXPECT_TRUE(manager.isClearTypeFace(L"Kept Face"));
        EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI"));
        // The names must be free again before the next round, since mkfifo and create_symlink both
        // fail on a name that exists.
        std::filesystem::remove_all(dataFolder(3) / "cleartype.ini");
        std::filesystem::remove_all(dataFolder(3) / "logfontbypass.txt");
    }
}

// Unlike the ClearType list, this one respects letter case: the file lists "dejavu sans", so
// "DejaVu Sans" is not bypassed.
TEST_F(FontManagerTest, BypassedFacesAreComparedExactly)
{
    // The first line ends in CR LF and the others in LF. "dejavu sans" has to match below, so the
    // carriage return must not become part of the name.
    testsupport::writeFile(dataFolder(3) / "logfontbypass.txt", "dejavu sans\r\nDejaVu Serif\nF\xC3\xBC" "nf\n");
    FontManagerWx manager(nullptr, Mode::Display);

    EXPECT_FALSE(manager.isLogFontBypassed(L"DejaVu Sans"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"dejavu sans"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"F\u00FCnf"));
    EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI Medium"));
    // In display mode an unlisted face made from a LOGFONT turns monochrome; a bypassed one
    // is a plain toolkit font and stays grey.
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"DejaVu Sans", 18)), NONANTIALIASED_QUALITY);
    // Listed in its exact spelling, so it escapes the monochrome rule that catches "DejaVu Sans"
    // one check earlier. No cleartype.ini exists in this test, so the bypass alone makes the
    // difference.
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"DejaVu Serif", 18)), CLEARTYPE_NATURAL_QUALITY);
    EXPECT_EQ(qualityOf(manager, bitmapFont(L"VARKO Next UI", 18)), CLEARTYPE_NATURAL_QUALITY);
}

// Checks the LOGFONT field by field: face, height and style follow the GaugeFont, while the
// remaining fields are expected at fixed values.
TEST_F(FontManagerTest, NativeFontDescribesTheGaugeFont)
{
    FontManagerWx manager(nullptr, Mode::Screen);
    const kelm::String longFace = L"DejaVu Sans Condensed With A Long Suffix";
    // Keeps the sample longer than the limit under test. A LOGFONT face holds 32 characters with
    // its terminator, so of these 40 only the first 31 survive, ending in "With A Lo".
    ASSERT_EQ(longFace.length(), 40u);
    kelm::GaugeFont bold = bitmapFont(longFace, 22);
    bold.style = kelm::GaugeFont::Bold | kelm::GaugeFont::Italic;
    const LogFont cut = manager.createFont(bold)->logFont();
    EXPECT_EQ(cut.faceName, longFace.substr(0, 31));
    // The size goes in as a positive number, which in a LOGFONT means the height of the character
    // cell. This fits the line height of 18 that other tests expect of a size 18 font.
    EXPECT_EQ(cut.height, 22);
    EXPECT_EQ(cut.weight, FW_BOLD);
    EXPECT_TRUE(cut.italic);
    EXPECT_FALSE(cut.underline);
    EXPECT_FALSE(cut.strikeOut);
    EXPECT_EQ(cut.width, 0);
    EXPECT_EQ(cut.escapement, 0);
    EXPECT_EQ(cut.orientation, 0);
    EXPECT_EQ(cut.charSet, DEFAULT_CHARSET);
    EXPECT_EQ(cut.outPrecision, 0);
    EXPECT_EQ(cut.clipPrecision, 0);
    EXPECT_EQ(cut.pitchAndFamily, 0);
    // An assignment, not an addition: Bold and Italic are gone, so the weight must fall back to
    // FW_NORMAL. The changed style also makes it another font for the cache.
    bold.style = kelm::GaugeFont::Underline;
    const LogFont underlined = manager.createFont(bold)->logFont();
    EXPECT_EQ(underlined.weight, FW_NORMAL);
    EXPECT_FALSE(underlined.italic);
    EXPECT_TRUE(underlined.underline);

    // A vector font asks for its embedded face by the name the face gives itself.
    kelm::GaugeFont vector = vectorFont(L"DejaVuSans-0a1b", 18);
    vector.embeddedDisplayName = L"DejaVu Serif";
    EXPECT_EQ(manager.createFont(vector)->logFont().faceName, L"DejaVu Serif");
    kelm::GaugeFont unnamed = vectorFont(L"DejaVuSans-0a1b", 18);
    EXPECT_EQ(manager.createFont(unnamed)->logFont().faceName, L"DejaVuSans-0a1b");
    kelm::GaugeFont bitmap = bitmapFont(L"DejaVu Sans", 18);
    bitmap.embeddedDisplayName = L"DejaVu Serif";
    EXPECT_EQ(manager.createFont(bitmap)->logFont().faceName, L"DejaVu Sans");
}

// The whole font description is the key: a different offsetX is enough for a separate entry,
// though face and size are the same.
TEST_F(FontManagerTest, EveryDistinctFontHasItsOwnEntryAndMetrics)
{
    FontManagerWx manager(nullptr, Mode::Screen);
    const kelm::GaugeFont plain = bitmapFont(L"DejaVu Sans", 18);
    kelm::GaugeFont shifted = plain;
    shifted.offsetX = 1;

    // Both results are held in variables, so the two objects are alive together and different
    // pointers do prove different objects.
    const std::shared_ptr<FontMetricsImpl> first = manager.metrics(plain);
    const std::shared_ptr<FontMetricsImpl> second = manager.metrics(shifted);
    EXPECT_EQ(manager.cacheSize(), 2u);
    EXPECT_NE(first, second);
    // The entries were made by metrics; createFont now fills in or finds the native fonts of the
    // same two entries, which is why the count below is still 2.
    EXPECT_NE(manager.createFont(plain), manager.createFont(shifted));

    EXPECT_EQ(manager.metrics(plain), first);
    EXPECT_EQ(manager.createFont(shifted), manager.createFont(shifted));
    EXPECT_EQ(manager.cacheSize(), 2u);
}

// Asks the native font for the same text directly and expects the metrics to pass its answer on
// unchanged as long as there is no crop height.
TEST_F(FontManagerTest, BitmapFontMeasuresThroughItsNativeFont)
{
    FontManagerWx manager(nullptr, Mode::Display);
    const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(bitmapFont(L"DejaVu Sans", 18));
    const std::optional<TextExtent> native = manager.createFont(bitmapFont(L"DejaVu Sans", 18))->textExtent(L"A\nB");
    ASSERT_TRUE(native);
    EXPECT_EQ(metrics->textExtent(L"A\nB"), *native);
    // The native font measures a line feed as a character and the text as one line.
    const TextExtent twoLines = metrics->textExtent(L"A\nB");
    // The line feed has a width of its own here, so the text with it is wider than "AB" alone.
    EXPECT_GT(twoLines.width, metrics->textExtent(L"AB").width);
    EXPECT_EQ(twoLines.height, 18);
    EXPECT_EQ(metrics->lineHeight(), 18);
    EXPECT_EQ(metrics->textHeight(), 18);
    EXPECT_EQ(metrics->charWidth(L'A'), metrics->textExtent(L"A").width);

    kelm::GaugeFont cropped = bitmapFont(L"DejaVu Sans", 18);
    cropped.cropY = 20;
    const std::shared_ptr<FontMetricsImpl> croppedMetrics = manager.metrics(cropped);
    // A crop height changes the height only: "A\nB" counts as 2 lines of 20, giving 40, and the
    // width stays what the native font measured.
    EXPECT_EQ(croppedMetrics->textExtent(L"A\nB"), (TextExtent{twoLines.width, 40}));
    EXPECT_EQ(croppedMetrics->lineHeight(), 20);
}

// Counts the measurements that reach it.
class CountingMeasurer : public GaugeTextMeasurer
{
public:
    // The count lives in the test and is held by reference, because the measurer is handed over to
    // the metrics and can no longer be asked. The variable must outlive both.
    explicit CountingMeasurer(int& count) : m_count(count) {}
    // 10 units per character makes results easy to predict, "12:30" being 50 wide, and makes two
    // texts of equal length measure alike.
    TextExtent extent(const kelm::String& text) override
    {
        ++m_count;
        return {static_cast<int>(text.length()) * 10, 16};
    }
    int lineHeight() override { return 16; }

private:
    int& m_count;
};

// The metrics remember exactly one text. Without a crop height the measured extent comes back as
// it is, so the counter tells a repeated answer from a new measurement.
TEST(FontMetricsImplWxGdi, KeepsTheLastTextMeasured)
{
    int count = 0;
    FontMetricsImplWxGdi metrics(kelm::GaugeFont(L"Face", 16), std::make_unique<CountingMeasurer>(count));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    EXPECT_EQ(count, 1);
    // Same length and same extent as the text before, so only the counter can show that it was
    // measured again.
    EXPECT_EQ(metrics.textExtent(L"12:31"), (TextExtent{50, 16}));
    EXPECT_EQ(metrics.textExtent(L"12:30"), (TextExtent{50, 16}));
    // The third measurement is the return to "12:30": "12:31" had pushed it out of the single
    // slot.
    EXPECT_EQ(count, 3);
    // Only the text decides, not its length: an empty text is a text like any other.
    EXPECT_EQ(metrics.textExtent(L""), (TextExtent{0, 16}));
    EXPECT_EQ(count, 4);
    // Letter case makes another text.
    metrics.textExtent(L"ab");
    metrics.textExtent(L"AB");
    EXPECT_EQ(count, 6);
}

// A font whose file cannot be had still gets metrics, with width 0 and no height of its own. A
// crop height works regardless: "A\nB" with crop 12 is 2 lines, hence 24.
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
    // Holds a good font under another name, so asking for "DejaVu Sans" misses although resource
    // access exists.
    FontFiles files(L"Other", testsupport::readFile(DejaVuSansPath));
    for (const Case& c : cases) {
        FontManagerWx manager(c.withResources ? &files : nullptr, Mode::Screen);
        kelm::GaugeFont font = vectorFont(L"DejaVu Sans", 18);
        font.cropY = c.cropY;
        const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(font);
        EXPECT_EQ(metrics->textExtent(L"A\nB"), c.extent) << c.what;
        EXPECT_EQ(metrics->lineHeight(), c.lineHeight) << c.what;
        // Without resource access the manager itself has to answer with empty data.
        if (!c.withResources) {
            EXPECT_EQ(manager.fontData(font).data, nullptr) << c.what;
            EXPECT_EQ(manager.fontData(font).size, 0u) << c.what;
        }
    }
}

// Follows the embedded file from the resource access into the measurements, then compares them
// with an engine set up by hand.
TEST_F(FontManagerTest, VectorFontMeasuresWithTheEngineOverItsEmbeddedFile)
{
    const std::string bytes = testsupport::readFile(DejaVuSansPath);
    FontFiles files(L"DejaVu Sans", bytes);
    FontManagerWx manager(&files, Mode::Screen);
    kelm::GaugeFont font = vectorFont(L"DejaVu Sans", 18);
    // Expected to arrive at the resource access as the style argument, which the check on
    // m_lastStyle confirms.
    font.embeddedRefIndex = 2;
    const std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(font);
    EXPECT_EQ(files.m_lastName, L"DejaVu Sans");
    EXPECT_EQ(files.m_lastStyle, 2);

    // Built from the same bytes, size and face as the manager's font, so it serves as the
    // reference. The text goes to it as UTF-8 and to the metrics as wide characters, so equal
    // widths also prove the conversion of the accented letter.
    FreeTypeTextEngine engine;
    engine.selectFont(engine.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     static_cast<std::int32_t>(bytes.size())),
                      18, 0);
    EXPECT_EQ(metrics->lineHeight(), 21);
    // The engine measures the whole text; the height stays one line.
    EXPECT_EQ(metrics->textExtent(L"AV\u00E9\nB"), (TextExtent{engine.textWidthInt("AV\xC3\xA9\nB"), 21}));
    // Two widths of zero would be equal as well; this rules that out.
    EXPECT_GT(metrics->textExtent(L"AV\u00E9\nB").width, 0);
}

// Only section names are faces. The built-in name and the sections of both folders' files form one
// list, compared without regard to letter case.
TEST_F(FontManagerTest, ClearTypeFacesAreTheSectionsOfBothFilesInAnyLetterCase)
{
    testsupport::writeFile(dataFolder(3) / "cleartype.ini", "[dejavu sans]\nKeyOnly=1\n");
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "; comment\n[Second Face]\n[Third]\nx=y\n");
    FontManagerWx manager(nullptr, Mode::Display);
    for (const wchar_t* face : {L"Rudeza", L"RUDEZA", L"DejaVu Sans", L"second face", L"Third"})
        EXPECT_TRUE(manager.isClearTypeFace(face)) << kelm::String(face).toUtf8();
    // Keys, comment text, unlisted faces and the empty name must all be refused.
    for (const wchar_t* face : {L"KeyOnly", L"x", L"DejaVu Serif", L"comment", L""})
        EXPECT_FALSE(manager.isClearTypeFace(face)) << kelm::String(face).toUtf8();
}

// The environment has to point at the empty home before the manager is constructed, as that is
// when the folders are made. Objects go in reverse order, so the temporary folder is the last to
// disappear. With no files in it, the built-in face is still known.
TEST_F(FontManagerTest, MissingDataFoldersAreCreated)
{
    const testsupport::TempDir home;
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    const FontManagerWx manager(nullptr, Mode::Display);
    EXPECT_TRUE(std::filesystem::is_directory(home / "data/KELM/ScreenMill"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "config/KELM/ScreenMill"));
    EXPECT_TRUE(manager.isClearTypeFace(L"Rudeza"));
}

// The mark must be dropped before parsing, or the first line would not start with "[" and its
// section would be lost. The literal is split after \x89 because the "c" that follows would
// otherwise be read as another hex digit.
TEST_F(FontManagerTest, ClearTypeFileInUtf8WithByteOrderMark)
{
    // UTF-8 with its byte order mark, in the roaming folder.
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "\xEF\xBB\xBF[\xC3\x89" "cran]\n");
    FontManagerWx manager(nullptr, Mode::Display);
    EXPECT_TRUE(manager.isClearTypeFace(L"\u00C9cran"));
}

TEST_F(FontManagerTest, UnreadableConfigurationFilesAreSkippedSilently)
{
    // Lies in the roaming folder, so it shows that a failure in the common folder does not stop
    // the reading of the other file.
    testsupport::writeFile(dataFolder(1) / "cleartype.ini", "[Still Read]\n");
    // Bytes that are no text at all, then regular files whose every read fails (even for
    // a privileged user, so the case does not depend on who runs the tests).
    const auto writeBinary = [](const std::filesystem::path& ini, const std::filesystem::path& txt) {
        // The length is given explicitly since the text starts with a zero byte; taken as a C
        // string it would be empty.
        testsupport::writeFile(ini, std::string("\x00\xFF\xC3[\x80\xFE]\n\x01", 10));
        testsupport::writeFile(txt, std::string("\xFF\xFE\xC3\n\x00Good Face\n", 15));
    };
    const auto linkUnreadable = [](const std::filesystem::path& ini, const std::filesystem::path& txt) {
        // This Linux file opens normally, but a read from its start fails because nothing is
        // mapped at address zero of the process.
        std::filesystem::create_symlink("/proc/self/mem", ini);
        std::filesystem::create_symlink("/proc/self/mem", txt);
    };
    for (const auto& make : {+writeBinary, +linkUnreadable}) {
        make(dataFolder(3) / "cleartype.ini", dataFolder(3) / "logfontbypass.txt");
        FontManagerWx manager(nullptr, Mode::Display);
        EXPECT_TRUE(manager.isClearTypeFace(L"Still Read"));
        EXPECT_TRUE(manager.isClearTypeFace(L"Rudeza"));
        EXPECT_TRUE(manager.isLogFontBypassed(L"VARKO Next UI Medium"));
        // Deletes the link and not what it points to. The names must be free for the next round,
        // as create_symlink throws on an existing one.
        std::filesystem::remove(dataFolder(3) / "cleartype.ini");
        std::filesystem::remove(dataFolder(3) / "logfontbypass.txt");
    }
}

// The common file's first line must match without its byte order mark and its last one without a
// line end. Literals are split wherever a letter such as "d" or "c" would extend the hex escape
// before it.
TEST_F(FontManagerTest, BypassFacesAreExactUtf8LinesOfTheCommonFileOnly)
{
    // Saved with a byte order mark, the last line without its line end.
    testsupport::writeFile(dataFolder(3) / "logfontbypass.txt", "\xEF\xBB\xBF" "dejavu sans\n\xC3\x89" "cran F\xC3\xAAte\nLast Line");
    // Has the right name but lies in the roaming folder, so its face must not be bypassed, unlike
    // with cleartype.ini, where both folders count.
    testsupport::writeFile(dataFolder(1) / "logfontbypass.txt", "Roaming Face\n");
    FontManagerWx manager(nullptr, Mode::Screen);
    struct Case
    {
        const wchar_t* face;
        bool bypassed;
    };
    // The built-in faces are compared as strictly as those from the file: "varko next ui" is
    // refused.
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

// Three fonts are asked for in changing order to show that lookups find the right entry wherever
// it has moved, and that no lookup adds one.
TEST_F(FontManagerTest, CacheKeepsOneEntryPerDistinctValidFont)
{
    FontManagerWx manager(nullptr, Mode::Screen);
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

    // Metrics join the entries that createFont made, so the count stays at 3.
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

// An empty face, a size of 0 and a default-made font are the invalid ones. The two calls answer
// differently: createFont returns null, metrics throws.
TEST_F(FontManagerTest, InvalidFontsAreNeverCachedAndHaveNoMetrics)
{
    FontManagerWx manager(nullptr, Mode::Display);
    for (const kelm::GaugeFont& font : {kelm::GaugeFont(L"", 18), kelm::GaugeFont(L"DejaVu Sans", 0), kelm::GaugeFont()}) {
        EXPECT_EQ(manager.createFont(font), nullptr);
        // Caught by hand because the message matters as well as the type. An exception of another
        // type passes through and GoogleTest reports it as a failure.
        try {
            manager.metrics(font);
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "FontManagerWx unexpected cache fail");
        }
    }
    EXPECT_EQ(manager.cacheSize(), 0u);
}

// Colons, commas, dashes, equals signs and backslashes have a meaning in Fontconfig patterns.
// Parsed as one, the first name would become the family "DejaVu Sans" plus a weight; it must
// remain a single face name, and the font still gets made at its full height of 18.
TEST_F(FontManagerTest, FaceNamesWithFontconfigSyntaxStayFaceNames)
{
    FontManagerWx manager(nullptr, Mode::Display);
    for (const wchar_t* face : {L"DejaVu Sans:weight=200", L"Mono=bold:slant=100", L"\\:,-"}) {
        std::shared_ptr<NativeFont> native = manager.createFont(bitmapFont(face, 18));
        ASSERT_TRUE(native);
        EXPECT_EQ(native->logFont().faceName, kelm::String(face));
        std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(bitmapFont(face, 18));
        EXPECT_EQ(metrics->lineHeight(), 18);
    }
}

} // namespace
