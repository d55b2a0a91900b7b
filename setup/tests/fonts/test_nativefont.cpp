#include "fonts/setup_nativefont.h"

#include "data/kelm_gaugefont.h"
#include "fonts/test_fontconfigscope.h"
#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t Bold = kelm::GaugeFont::Bold;
constexpr std::uint32_t Italic = kelm::GaugeFont::Italic;
constexpr std::uint32_t Underline = kelm::GaugeFont::Underline;
// A private-use character DejaVu has no glyph for.
constexpr wchar_t NoGlyph = L'\xE000';

class NativeFontTest : public ::testing::Test
{
protected:
    std::unique_ptr<NativeFont> font(const kelm::String& face, std::uint16_t size, std::uint32_t style = 0,
                                     std::uint8_t quality = CLEARTYPE_NATURAL_QUALITY)
    {
        return std::make_unique<NativeFont>(m_resolver, makeLogFont(face, size, style, quality));
    }

    std::string fileNameOf(const kelm::String& face, std::uint32_t style)
    {
        const std::optional<FontFileMatch> match = m_resolver.match(makeLogFont(face, 20, style, 6));
        return match ? std::filesystem::path(match->path).filename().string() : std::string("(none)");
    }

    FontConfigScope m_config{{DejaVuFolder}};
    NativeFontResolver m_resolver;
};

// The smallest box around every inked pixel; nothing when none is.
struct InkBox
{
    int left;
    int top;
    int right;   // past the last column
    int bottom;
};

std::optional<InkBox> inkBox(const GlyphCanvas& canvas)
{
    std::optional<InkBox> box;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.at(x, y) == 0)
                continue;
            if (!box)
                box = InkBox{x, y, x + 1, y + 1};
            box->left = std::min(box->left, x);
            box->top = std::min(box->top, y);
            box->right = std::max(box->right, x + 1);
            box->bottom = std::max(box->bottom, y + 1);
        }
    }
    return box;
}

TEST(LogFont, IsMadeByTheGaugeFontRules)
{
    const kelm::String face40 = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    const kelm::String face31 = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    ASSERT_EQ(face40.length(), 40u);
    ASSERT_EQ(face31.length(), 31u);
    struct Case
    {
        kelm::String face;
        std::uint32_t style;
        std::uint8_t quality;
        std::int32_t weight;
        bool italic;
        bool underline;
        kelm::String wantFace;
    } cases[] = {
        {L"DejaVu Sans", 0, 6, FW_NORMAL, false, false, L"DejaVu Sans"},
        {L"DejaVu Sans", Bold, 3, FW_BOLD, false, false, L"DejaVu Sans"},
        {L"DejaVu Sans", Italic | Underline, 6, FW_NORMAL, true, true, L"DejaVu Sans"},
        {L"DejaVu Sans", Bold | Italic | Underline | 8, 3, FW_BOLD, true, true, L"DejaVu Sans"},
        {face40, 0, 6, FW_NORMAL, false, false, face31},
        {face31, 0, 6, FW_NORMAL, false, false, face31},
        {L"", 0, 6, FW_NORMAL, false, false, L""},
    };
    for (const Case& c : cases) {
        const LogFont logFont = makeLogFont(c.face, 23, c.style, c.quality);
        LogFont want;
        want.height = 23;
        want.weight = c.weight;
        want.italic = c.italic;
        want.underline = c.underline;
        want.charSet = DEFAULT_CHARSET;
        want.quality = c.quality;
        want.faceName = c.wantFace;
        EXPECT_EQ(logFont, want) << c.face.toUtf8() << " style " << c.style;
        EXPECT_EQ(logFont.charSet, 1);
        EXPECT_LE(logFont.faceName.length(), LF_FACESIZE - 1);
    }
}

TEST_F(NativeFontTest, ResolvesFamilyWeightAndSlantToTheFile)
{
    struct Case
    {
        const wchar_t* face;
        std::uint32_t style;
        const char* file;
    } cases[] = {
        {L"DejaVu Sans", 0, "DejaVuSans.ttf"},
        {L"DejaVu Sans", Bold, "DejaVuSans-Bold.ttf"},
        {L"DejaVu Sans", Italic, "DejaVuSans-Oblique.ttf"},
        {L"DejaVu Sans", Bold | Italic, "DejaVuSans-BoldOblique.ttf"},
        {L"dejavu sans mono", Bold, "DejaVuSansMono-Bold.ttf"},
        {L"DejaVu Serif", Italic, "DejaVuSerif-Italic.ttf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileNameOf(c.face, c.style), c.file) << kelm::String(c.face).toUtf8() << " style " << c.style;
        const std::optional<FontFileMatch> match = m_resolver.match(makeLogFont(c.face, 20, c.style, 6));
        ASSERT_TRUE(match);
        EXPECT_TRUE(match->familyMatched);
        EXPECT_EQ(match->faceIndex, 0);
    }
}

TEST_F(NativeFontTest, FontconfigSyntaxInAFaceNameAddsNoProperty)
{
    for (const wchar_t* face : {L"DejaVu Sans:bold", L"DejaVu Sans:weight=200:slant=100", L"DejaVu Sans:style=Bold Oblique",
                                L"DejaVu Sans,DejaVu Sans Mono:bold", L"DejaVu Sans-20:bold",
                                L"DejaVu\\ Sans:style=Bold Oblique", L"DejaVu Sans Mono-12:italic:weight=40"}) {
        const std::optional<FontFileMatch> match = m_resolver.match(makeLogFont(face, 20, 0, 6));
        ASSERT_TRUE(match) << kelm::String(face).toUtf8();
        EXPECT_FALSE(match->familyMatched) << "the whole text is one family name: " << kelm::String(face).toUtf8();
        const std::string file = std::filesystem::path(match->path).filename().string();
        EXPECT_EQ(file.find("Bold"), std::string::npos) << kelm::String(face).toUtf8() << " gave " << file;
        EXPECT_EQ(file.find("Oblique"), std::string::npos) << kelm::String(face).toUtf8() << " gave " << file;
        EXPECT_EQ(file.find("Italic"), std::string::npos) << kelm::String(face).toUtf8() << " gave " << file;
        EXPECT_EQ(file.find("ExtraLight"), std::string::npos) << kelm::String(face).toUtf8() << " gave " << file;
    }
}

TEST_F(NativeFontTest, UnknownFamilyTakesTheBestMatchLoggedOnce)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    const std::unique_ptr<NativeFont> first = font(L"No Such Family", 20);
    const std::unique_ptr<NativeFont> second = font(L"No Such Family", 30, Bold);
    const std::unique_ptr<NativeFont> known = font(L"DejaVu Sans", 20);
    EXPECT_TRUE(first->isOk());
    EXPECT_TRUE(second->isOk());
    EXPECT_FALSE(first->file().familyMatched);
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("No Such Family"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[0].find("Info"), std::string::npos) << log->lines[0];
}

TEST_F(NativeFontTest, CellIsThePixelHeight)
{
    for (const std::uint16_t size : {std::uint16_t{8}, std::uint16_t{20}, std::uint16_t{57}}) {
        const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", size);
        ASSERT_TRUE(sans->isOk());
        EXPECT_EQ(sans->characterHeight(), size);
        EXPECT_GT(sans->ascent(), size / 2);
        EXPECT_LT(sans->ascent(), size);
        EXPECT_EQ(sans->textExtent(L"Hg")->height, size);
    }
}

TEST_F(NativeFontTest, ExtentIsTheSumOfAdvancesWithLineFeedsCounted)
{
    for (const std::uint8_t quality : {NONANTIALIASED_QUALITY, CLEARTYPE_NATURAL_QUALITY}) {
        const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 20, 0, quality);
        ASSERT_TRUE(sans->isOk());
        auto width = [&](std::wstring_view text) { return sans->textExtent(text)->width; };
        EXPECT_EQ(sans->textExtent(L""), (TextExtent{0, 20}));
        EXPECT_GT(width(L"A"), 0);
        EXPECT_EQ(width(L"AV"), width(L"A") + width(L"V")) << "no kerning";
        EXPECT_GT(width(L"\n"), 0) << "a line feed is measured as a character";
        EXPECT_EQ(width(L"A\nB"), width(L"A") + width(L"\n") + width(L"B")) << "and does not start a line";

        for (const wchar_t character : {L'A', L'V', L'j', L'f', L' ', L'\x00E9', L'\n'}) {
            const std::optional<AbcWidths> abc = sans->abcWidths(character);
            ASSERT_TRUE(abc) << static_cast<int>(character);
            EXPECT_EQ(abc->a + static_cast<std::int32_t>(abc->b) + abc->c, width(std::wstring(1, character)))
                << static_cast<int>(character);
        }
        EXPECT_GT(sans->abcWidths(L'A')->b, 0u);
        EXPECT_LT(sans->abcWidths(L'j')->a, 1) << "j reaches back under the glyph before it";
    }
}

TEST_F(NativeFontTest, MissingGlyphFailsTheCall)
{
    const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 20);
    ASSERT_TRUE(sans->isOk());
    EXPECT_FALSE(sans->textExtent(std::wstring(L"AB") + NoGlyph));
    EXPECT_FALSE(sans->abcWidths(NoGlyph));
    EXPECT_FALSE(sans->abcWidths(static_cast<wchar_t>(0x110000)));
    GlyphCanvas canvas(64, 32);
    EXPECT_FALSE(sans->drawText(canvas, 0, 0, std::wstring(L"AB") + NoGlyph));
    EXPECT_FALSE(inkBox(canvas)) << "nothing is drawn";
}

TEST_F(NativeFontTest, DrawsInkInsideTheGlyphBoxAndTheCell)
{
    for (const std::uint8_t quality : {NONANTIALIASED_QUALITY, CLEARTYPE_NATURAL_QUALITY}) {
        const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 20, 0, quality);
        GlyphCanvas canvas(60, 40);
        ASSERT_TRUE(sans->drawText(canvas, 7, 5, L"A"));
        const std::optional<InkBox> box = inkBox(canvas);
        ASSERT_TRUE(box);
        const AbcWidths abc = *sans->abcWidths(L'A');
        EXPECT_EQ(box->left, 7 + abc.a);
        EXPECT_EQ(box->right, 7 + abc.a + static_cast<int>(abc.b));
        EXPECT_GE(box->top, 5);
        EXPECT_EQ(box->bottom, 5 + sans->ascent()) << "A stands on the baseline";

        const auto& pixels = canvas.pixels();
        const bool onlyFull = std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0 || p == 255; });
        if (quality == NONANTIALIASED_QUALITY)
            EXPECT_TRUE(onlyFull) << "monochrome text has no grey";
        else
            EXPECT_FALSE(onlyFull) << "anti-aliased text has grey edges";
    }
}

TEST_F(NativeFontTest, DrawingStaysInsideTheClip)
{
    const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 20, Bold);
    GlyphCanvas canvas(40, 40);
    canvas.setClip(10, 10, 8, 8);
    ASSERT_TRUE(sans->drawText(canvas, 6, 4, L"WM"));
    const std::optional<InkBox> box = inkBox(canvas);
    ASSERT_TRUE(box);
    EXPECT_GE(box->left, 10);
    EXPECT_GE(box->top, 10);
    EXPECT_LE(box->right, 18);
    EXPECT_LE(box->bottom, 18);

    canvas.clearClip();
    ASSERT_TRUE(sans->drawText(canvas, 6, 4, L"WM"));
    EXPECT_LT(inkBox(canvas)->left, 10);
    // A clip reaching past the canvas is cut to it.
    canvas.setClip(-50, -50, 500, 500);
    EXPECT_TRUE(sans->drawText(canvas, -30, 30, L"WMWMWM"));
}

TEST_F(NativeFontTest, UnderlineRunsBelowTheBaselineUnderTheWholeText)
{
    auto fullRowBelowBaseline = [](NativeFont& native, int x, int y) {
        GlyphCanvas canvas(80, 40);
        EXPECT_TRUE(native.drawText(canvas, x, y, L"A B"));
        const int width = native.textExtent(L"A B")->width;
        for (int row = y + native.ascent(); row < y + native.characterHeight(); ++row) {
            bool full = true;
            for (int column = x; column < x + width; ++column)
                full = full && canvas.at(column, row) == 255;
            if (full)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(fullRowBelowBaseline(*font(L"DejaVu Sans", 20, Underline, NONANTIALIASED_QUALITY), 3, 4));
    EXPECT_FALSE(fullRowBelowBaseline(*font(L"DejaVu Sans", 20, 0, NONANTIALIASED_QUALITY), 3, 4));
}

TEST_F(NativeFontTest, FontWithoutCellOrFontsFailsEveryCall)
{
    const std::unique_ptr<NativeFont> zero = font(L"DejaVu Sans", 0);
    FontConfigScope noFonts({});
    NativeFontResolver empty;
    NativeFont none(empty, makeLogFont(L"DejaVu Sans", 20, 0, 6));
    EXPECT_FALSE(empty.match(makeLogFont(L"DejaVu Sans", 20, 0, 6)));
    for (NativeFont* native : {zero.get(), &none}) {
        EXPECT_FALSE(native->isOk());
        EXPECT_EQ(native->characterHeight(), 0);
        EXPECT_FALSE(native->textExtent(L"A"));
        EXPECT_FALSE(native->abcWidths(L'A'));
        GlyphCanvas canvas(10, 10);
        EXPECT_FALSE(native->drawText(canvas, 0, 0, L"A"));
    }
}

TEST_F(NativeFontTest, FontsOutliveTheirResolverAndShareFiles)
{
    std::unique_ptr<NativeFont> kept;
    {
        NativeFontResolver resolver;
        kept = std::make_unique<NativeFont>(resolver, makeLogFont(L"DejaVu Sans", 20, 0, 6));
        const NativeFont other(resolver, makeLogFont(L"DejaVu Sans", 30, 0, 3));
        EXPECT_EQ(resolver.fileBytes(kept->file().path), resolver.fileBytes(other.file().path)) << "read once";
    }
    ASSERT_TRUE(kept->isOk());
    EXPECT_GT(kept->textExtent(L"Kept")->width, 0);
}

// Resolvers made one after another share a loaded configuration while it stands: one made
// under another configuration, or after the configuration's file or a font folder changed,
// must see what a configuration loaded afresh sees, while the resolvers made before keep theirs.
class NativeFontResolverConfigTest : public ::testing::Test
{
protected:
    // A configuration file listing the folders given, its cache beside it; its time is set a
    // few seconds on, so that a rewrite is a change however soon it follows the last.
    void writeConfig(const std::vector<std::filesystem::path>& folders)
    {
        std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        for (const std::filesystem::path& folder : folders)
            config += "  <dir>" + folder.string() + "</dir>\n";
        config += "  <cachedir>" + (m_folder / "cache").string() + "</cachedir>\n</fontconfig>\n";
        testsupport::writeFile(configFile(), config);
        bumpTime(configFile());
    }

    std::filesystem::path configFile() const { return m_folder / "fonts.conf"; }

    // A folder of copies of the DejaVu files named.
    std::filesystem::path fontFolder(const std::string& name, const std::vector<std::string>& files)
    {
        const std::filesystem::path folder = m_folder / name;
        std::filesystem::create_directories(folder);
        for (const std::string& file : files)
            addFont(folder, file);
        return folder;
    }

    static void addFont(const std::filesystem::path& folder, const std::string& file)
    {
        std::filesystem::copy_file(std::filesystem::path(DejaVuFolder) / file, folder / file,
                                   std::filesystem::copy_options::overwrite_existing);
        bumpTime(folder);
    }

    static void bumpTime(const std::filesystem::path& path)
    {
        static int step = 0;
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(10 + ++step));
    }

    // The file the resolver takes for DejaVu Sans, as a path, and whether the family matched.
    static std::pair<std::filesystem::path, bool> sansOf(NativeFontResolver& resolver)
    {
        const std::optional<FontFileMatch> match = resolver.match(makeLogFont(L"DejaVu Sans", 20, 0, 6));
        if (!match)
            return {"(none)", false};
        return {std::filesystem::path(match->path), match->familyMatched};
    }

    testsupport::TempDir m_folder;
};

TEST_F(NativeFontResolverConfigTest, ALaterResolverSeesTheConfigurationInForceThen)
{
    const std::filesystem::path dejavu(DejaVuFolder);
    const std::filesystem::path serifOnly = fontFolder("serif", {"DejaVuSerif.ttf"});
    const std::filesystem::path sansFile = dejavu / "DejaVuSans.ttf";
    struct Case
    {
        const char* name;
        // Made between the first resolver's match and the second's; what it returns keeps the
        // change in force until the case ends.
        std::function<std::shared_ptr<void>()> change;
        std::filesystem::path secondSans;
        bool secondMatched;
    } cases[] = {
        {"nothing changed", [] { return nullptr; }, sansFile, true},
        {"the file lists other folders",
         [this, &serifOnly] {
             writeConfig({serifOnly});
             return nullptr;
         },
         serifOnly / "DejaVuSerif.ttf", false},
        {"another file is in force",
         [&serifOnly] {
             return std::make_shared<FontConfigScope>(std::vector<std::string>{serifOnly.string()});
         },
         serifOnly / "DejaVuSerif.ttf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig({dejavu});
        const testsupport::ScopedEnv env("FONTCONFIG_FILE", configFile().string());
        NativeFontResolver first;
        EXPECT_EQ(sansOf(first), std::make_pair(sansFile, true));
        const std::shared_ptr<void> change = c.change();
        NativeFontResolver second;
        EXPECT_EQ(sansOf(second), std::make_pair(c.secondSans, c.secondMatched));
        // The first keeps the configuration it took.
        EXPECT_EQ(sansOf(first), std::make_pair(sansFile, true));
    }
}

TEST_F(NativeFontResolverConfigTest, AFontAddedToAFolderIsSeenByTheNextResolver)
{
    const std::filesystem::path folder = fontFolder("fonts", {"DejaVuSerif.ttf"});
    writeConfig({folder});
    const testsupport::ScopedEnv env("FONTCONFIG_FILE", configFile().string());
    NativeFontResolver first;
    EXPECT_EQ(sansOf(first), std::make_pair(folder / "DejaVuSerif.ttf", false));
    addFont(folder, "DejaVuSans.ttf");
    NativeFontResolver second;
    EXPECT_EQ(sansOf(second), std::make_pair(folder / "DejaVuSans.ttf", true));
}

TEST_F(NativeFontResolverConfigTest, ASharedConfigurationOutlivesTheResolverThatLoadedIt)
{
    writeConfig({DejaVuFolder});
    const testsupport::ScopedEnv env("FONTCONFIG_FILE", configFile().string());
    auto first = std::make_unique<NativeFontResolver>();
    ASSERT_TRUE(first->match(makeLogFont(L"DejaVu Sans", 20, 0, 6)));
    NativeFontResolver second;
    ASSERT_TRUE(second.match(makeLogFont(L"DejaVu Serif", 20, 0, 6)));
    first.reset();
    const std::optional<FontFileMatch> match = second.match(makeLogFont(L"DejaVu Sans Mono", 20, Bold, 6));
    ASSERT_TRUE(match);
    EXPECT_EQ(std::filesystem::path(match->path).filename(), "DejaVuSansMono-Bold.ttf");
    NativeFont font(second, makeLogFont(L"DejaVu Sans", 20, 0, 6));
    ASSERT_TRUE(font.isOk());
    EXPECT_GT(font.textExtent(L"Shared")->width, 0);
}

// Resolvers sharing a configuration take the answers the first of them was given: each must be
// the answer a configuration loaded afresh gives, for every part of a request (family, its
// letter case, weight, slant, an unknown family), and each resolver still notes a substituted
// family once.
TEST_F(NativeFontResolverConfigTest, SharedAnswersAreTheAnswersOfAFreshConfiguration)
{
    struct Case
    {
        const wchar_t* face;
        std::uint32_t style;
    } cases[] = {
        {L"DejaVu Sans", 0}, {L"DejaVu Sans", Bold},         {L"DejaVu Sans", Italic}, {L"dejavu sans", Bold | Italic},
        {L"DejaVu Serif", 0}, {L"DejaVu Sans Mono", Italic}, {L"No Such Family", 0},   {L"No Such Family", Bold},
        {L"", 0},
    };
    const auto matchAll = [&](NativeFontResolver& resolver) {
        std::vector<std::optional<FontFileMatch>> answers;
        for (const Case& c : cases)
            answers.push_back(resolver.match(makeLogFont(c.face, 20, c.style, 6)));
        return answers;
    };
    const auto same = [](const std::optional<FontFileMatch>& a, const std::optional<FontFileMatch>& b) {
        if (!a || !b)
            return !a && !b;
        return a->path == b->path && a->faceIndex == b->faceIndex && a->familyMatched == b->familyMatched;
    };

    writeConfig({DejaVuFolder});
    std::vector<std::optional<FontFileMatch>> fresh;
    {
        // Another environment: a configuration of its own, whose every answer is new.
        const testsupport::ScopedEnv env("FONTCONFIG_FILE", configFile().string());
        const testsupport::ScopedEnv otherHome("XDG_CACHE_HOME", (m_folder / "other").string());
        NativeFontResolver alone;
        fresh = matchAll(alone);
    }
    const testsupport::ScopedEnv env("FONTCONFIG_FILE", configFile().string());
    NativeFontResolver first;
    std::vector<std::vector<std::optional<FontFileMatch>>> rounds{matchAll(first), matchAll(first)};
    auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        NativeFontResolver second;
        rounds.push_back(matchAll(second));
        rounds.push_back(matchAll(second));
    }
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_TRUE(same(rounds[round][i], fresh[i]))
                << "round " << round << ": " << kelm::String(cases[i].face).toUtf8() << " style " << cases[i].style;
        }
    }
    EXPECT_EQ(std::filesystem::path(rounds.back()[1]->path).filename(), "DejaVuSans-Bold.ttf");
    ASSERT_EQ(log->lines.size(), 1u) << "the second resolver notes the unknown family once";
    EXPECT_NE(log->lines[0].find("No Such Family"), std::string::npos) << log->lines[0];
}

// A file comes back byte for byte whatever its size says: none, less than one read buffer, more
// than several, and a file whose reported size (0) is not its length; a missing one is null.
TEST(NativeFontResolverFiles, FileBytesAreTheWholeFile)
{
    const testsupport::TempDir folder;
    const auto bytesOf = [](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) % 251);
        return bytes;
    };
    NativeFontResolver resolver;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{1} << 20 | 3}) {
        const std::vector<std::uint8_t> want = bytesOf(size);
        const std::filesystem::path path = folder.path() / ("font-" + std::to_string(size) + ".bin");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(want.data()), static_cast<std::streamsize>(want.size()));
        }
        const std::shared_ptr<const std::vector<std::uint8_t>> got = resolver.fileBytes(path.string());
        ASSERT_NE(got, nullptr) << size;
        EXPECT_EQ(*got, want) << size;
    }

    std::ifstream procFile("/proc/self/cmdline", std::ios::binary);
    const std::vector<std::uint8_t> cmdline{std::istreambuf_iterator<char>(procFile), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(cmdline.empty());
    const std::shared_ptr<const std::vector<std::uint8_t>> got = resolver.fileBytes("/proc/self/cmdline");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, cmdline) << "a reported size of 0 is no end";

    EXPECT_EQ(resolver.fileBytes((folder.path() / "missing.ttf").string()), nullptr);
}

// Coordinates at the ends of the int range clip instead of overflowing.
TEST_F(NativeFontTest, ExtremeCoordinatesClip)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 20, Underline);
    ASSERT_TRUE(sans->isOk());
    GlyphCanvas canvas(40, 40);
    canvas.setClip(Max - 1, Max - 1, Max, Max);
    canvas.setClip(10, 10, Max, Max);
    ASSERT_TRUE(sans->drawText(canvas, 6, 4, L"WM"));
    EXPECT_GE(inkBox(canvas)->left, 10);
    canvas.setClip(Min, Min, Max, Max);
    EXPECT_TRUE(sans->drawText(canvas, 0, 0, L"W"));
    EXPECT_EQ(inkBox(canvas)->left, 10) << "the clip ends before the canvas starts";
    canvas.clearClip();
    EXPECT_TRUE(sans->drawText(canvas, Max - 30, Max - 30, L"WMWM"));
    EXPECT_TRUE(sans->drawText(canvas, Min + 1, Min + 1, L"WMWM"));
    EXPECT_TRUE(sans->drawText(canvas, Min + 1, 4, L"WMWM"));
    EXPECT_EQ(inkBox(canvas)->left, 10) << "nothing drawn far outside";
}

// An extent beyond the int range saturates instead of wrapping.
TEST_F(NativeFontTest, ExtentSaturatesAtTheIntRange)
{
    const std::unique_ptr<NativeFont> sans = font(L"DejaVu Sans", 65535);
    ASSERT_TRUE(sans->isOk());
    const int w = sans->textExtent(L"W")->width;
    ASSERT_GT(w, 30000);
    const std::wstring text(std::numeric_limits<int>::max() / w + 1, L'W');
    EXPECT_EQ(sans->textExtent(text), (TextExtent{std::numeric_limits<int>::max(), 65535}));
}

} // namespace
