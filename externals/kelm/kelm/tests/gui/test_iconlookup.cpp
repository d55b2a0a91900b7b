// Icons by name from the App's image collection: the collection itself, PNG resources, the
// missing-name log and its limit, the dark theme's counterparts and derived forms, SVG
// documents by name, and the XML form of icons. Writes a strip of looked-up icons for people.

#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_base64.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "xml/kelm_archivexmldoc.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"
#include "test_icofixture.h"
#include "testsupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kelm::gui::wx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The three calculate.png entries that SetUp registers differ in colour, so one centre pixel tells
// which entry was decoded: Orange for scale 100, DeepOrange for 200, SkyBlue for the dark
// counterpart.
constexpr Rgba Orange{255, 140, 0, 255};
constexpr Rgba DeepOrange{230, 80, 0, 255};
constexpr Rgba SkyBlue{120, 190, 255, 255};
constexpr Rgba CogGrey{70, 80, 100, 255};

// A disc of the colour on a transparent ground, a ring cut out of it.
wxImage discImage(int size, const Rgba& colour)
{
    wxImage image(size, size, true);
    image.InitAlpha();
    // Pixel coordinates run from 0 to size - 1, so the middle of a 16 px disc lies at 7.5, between
    // two pixels. Pixel (8, 8) is then hypot(0.5, 0.5) / 8 = 0.09 away, well inside the inner
    // 0.35.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - centre, y - centre) / (size / 2.0);
            // The colour goes into the transparent pixels as well. With the same RGB everywhere,
            // averaging neighbours on a resize changes alpha but cannot pull another colour into
            // the centre that the tests compare.
            image.SetRGB(x, y, colour.red, colour.green, colour.blue);
            image.SetAlpha(x, y, r < 0.35 || (r > 0.55 && r < 0.95) ? colour.alpha : 0);
        }
    return image;
}

Bytes pngOf(const wxImage& image)
{
    // wxImage writes PNG only once a handler for it is registered, so this has to come before
    // SaveFile.
    kelm::EnsureImageHandlers();
    wxMemoryOutputStream stream;
    // A failed save is recorded but does not stop the function; the caller then gets whatever
    // bytes reached the stream.
    EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
    Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Converts the whole bitmap for a single pixel, which is fine at icon sizes. The bitmap must be
// valid and x, y inside it. An image without an alpha channel reads as opaque, so it compares
// equal to constants with alpha 255.
Rgba pixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return Rgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                image.HasAlpha() ? image.GetAlpha(x, y) : static_cast<unsigned char>(255)};
}

// Flips each channel and keeps alpha: CogGrey (70, 80, 100) becomes (185, 175, 155). This is what
// the tests expect of findThemedIcon in the dark theme when there is no "dark-" entry.
Rgba inverted(const Rgba& c)
{
    return Rgba{static_cast<unsigned char>(255 - c.red), static_cast<unsigned char>(255 - c.green),
                static_cast<unsigned char>(255 - c.blue), c.alpha};
}

// Expected value for the derived form of findIcon. It calls invertLightness instead of restating
// its formula, so the tests check that the inversion is applied, not its arithmetic. Alpha is
// carried round the call because the wxColour is built from three channels.
Rgba lightnessInverted(const Rgba& c)
{
    const wxColour out = invertLightness(wxColour(c.red, c.green, c.blue));
    return Rgba{out.Red(), out.Green(), out.Blue(), c.alpha};
}

// The centre of a disc is always drawn.
Rgba centreOf(const wxBitmap& bitmap)
{
    // For a 16 px disc this is pixel (8, 8), in the inner disc and clear of the cut-out ring
    // between 0.35 and 0.55. The bitmap has to be valid.
    return pixelAt(bitmap, bitmap.GetWidth() / 2, bitmap.GetHeight() / 2);
}

// serialize works in both directions, steered by the archive's mode, so it may write to the icon.
// Taking the icon by value keeps the caller's copy out of it. The element name must match the one
// loadXml opens.
std::string saveXml(Icon icon)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"icon");
    icon.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// The second argument is the state the icon has before loading. It matters for XML that holds no
// known form, which leaves that state in place; BadXmlGivesAnEmptyIconOrAnError relies on this.
// Exceptions from parsing or from serialize pass through to the caller.
Icon loadXml(const std::string& text, Icon icon = Icon())
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"icon");
    icon.serialize(archive);
    archive.endElement();
    return icon;
}

// Registers a small known set of entries in the collection of the one test App. That collection
// and the missing-name counter are shared by all tests of the process, so both are reset before
// and after each test.
class IconLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing comes first so that entries added earlier cannot answer a look-up. It also
        // drops the views of the buffers that add is about to replace.
        collection().clear();
        add("png", "calculate.png", 100, pngOf(discImage(16, Orange)));
        add("png", "calculate.png", 200, pngOf(discImage(32, DeepOrange)));
        // The dark counterpart exists at scale 100 only, and cog.png below has none at all, which
        // gives the dark-theme tests both cases: a counterpart to take and a form to derive.
        add("png", "dark-calculate.png", 100, pngOf(discImage(16, SkyBlue)));
        add("png", "cog.png", 100, pngOf(discImage(16, CogGrey)));
        // The "__" prefix is what findPngIcon falls back to, and names that carry it are left
        // alone by the dark theme.
        add("png", "__hidden.png", 100, pngOf(discImage(16, CogGrey)));
        // Present in the collection but not decodable, which is a different case from a name that
        // is absent.
        add("png", "broken.png", 100, Bytes{1, 2, 3, 4});
        add("svg", "arrow.svg", 100,
            text("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path d=\"M 6,12 10,8 6,4 Z\"/></svg>"));
        // The Q command has no coordinates, so the path fails to parse although the entry is
        // found.
        add("svg", "bad.svg", 100, text("<svg><path d=\"M 6,12 Q\"/></svg>"));
        // Set after the entries are in place, so each test counts its missing names from 0.
        setMissingResourceLogCount(0);
    }
    void TearDown() override
    {
        collection().clear();
        setMissingResourceLogCount(0);
    }

    static ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }

    // The bytes stay for the run: the collection holds views.
    static void add(const std::string& kind, const std::string& name, int scale, Bytes bytes)
    {
        // Keyed by kind, name and scale, as in "png/calculate.png/200". References into a std::map
        // stay valid when other keys are added, so the views of other entries hold. Adding the
        // same key again replaces its buffer, so an old view of it must be gone or replaced by the
        // add that follows.
        static std::map<std::string, Bytes> storage;
        Bytes& kept = storage[kind + "/" + name + "/" + std::to_string(scale)];
        kept = std::move(bytes);
        collection().add(ImageResourceRecord{kind, name, scale, kept});
    }
    static Bytes text(const std::string& text) { return Bytes(text.begin(), text.end()); }
};

TEST(ImageResourceCollection, EntriesBySizeNextLargerElseLargest)
{
    // Static because the collection keeps views of the bytes, not copies. Each array holds one
    // distinct byte that identifies the entry found later.
    static const std::uint8_t a[] = {1};
    static const std::uint8_t b[] = {2};
    static const std::uint8_t c[] = {3};
    ImageResourceCollection collection;
    // Added out of order and with scale 200 twice. The later record replaces the earlier one, so
    // two entries remain and scale 200 yields byte 3, not 2.
    collection.add({"png", "x.png", 200, b});
    collection.add({"png", "x.png", 100, a});
    collection.add({"png", "x.png", 200, c});
    ASSERT_NE(collection.find("png", "x.png"), nullptr);
    EXPECT_EQ(collection.find("png", "x.png")->size(), 2u);
    // Scale 50 takes the entry at 100 and 125 takes the one at 200, the next larger in both cases.
    // For 400 nothing is larger, so the largest, 200, is used.
    const struct
    {
        int scale;
        int want;
        std::uint8_t byte;
    } cases[] = {{100, 100, 1}, {50, 100, 1}, {125, 200, 3}, {200, 200, 3}, {400, 200, 3}};
    for (const auto& k : cases) {
        const ImageResourceEntry* entry = collection.find("png", "x.png", k.scale);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->scale, k.want) << k.scale;
        EXPECT_EQ(entry->bytes[0], k.byte) << k.scale;
    }
    // The kind is part of the key: a PNG name is not found among the SVG entries. Both forms of
    // find report a miss with a null pointer.
    EXPECT_EQ(collection.find("svg", "x.png"), nullptr);
    EXPECT_EQ(collection.find("png", "y.png", 100), nullptr);
}

TEST_F(IconLookup, PngResourceDecodesTheNextLargerEntryAndScalesIt)
{
    IconSourcePngResource source("calculate.png", &collection());
    // With entries at 100 and 200 the base scale is the larger one.
    EXPECT_EQ(source.baseScale(), 200);
    EXPECT_EQ(source.resourceName(), L"calculate.png");
    const wxBitmap at150 = source.bitmap(150);
    // Scale 150 uses the 32 px entry made for 200: 32 * 150 / 200 = 24 px. The scale factor of 1.5
    // lets the bitmap keep its logical size of 16.
    EXPECT_EQ(at150.GetSize(), wxSize(24, 24));
    EXPECT_DOUBLE_EQ(at150.GetScaleFactor(), 1.5);
    EXPECT_EQ(centreOf(at150), DeepOrange);
    // IsSameAs compares the shared bitmap data, not the pixels, so this holds only if the second
    // call returns the bitmap already made for that scale.
    EXPECT_TRUE(source.bitmap(150).IsSameAs(at150));
    EXPECT_EQ(centreOf(source.bitmap(100)), Orange);
    // The square keeps its proportions, so the smaller side of the box decides: 48, not 64.
    EXPECT_EQ(source.scaledInside(wxSize(64, 48)).GetSize(), wxSize(48, 48));

    // Bytes that do not decode and a name that is absent both end in an invalid bitmap without an
    // exception. Only the null collection below throws, and not before a bitmap is asked for:
    // baseScale still answers 100.
    EXPECT_FALSE(IconSourcePngResource("broken.png", &collection()).bitmap(100).IsOk());
    EXPECT_FALSE(IconSourcePngResource("nothing.png", &collection()).bitmap(100).IsOk());

    IconSourcePngResource orphan("calculate.png", nullptr);
    EXPECT_EQ(orphan.baseScale(), 100);
    try {
        orphan.bitmap(100);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid resource collection");
    }
}

// Entries at 100 (16 px) and 200 (32 px): a scale below the first takes the first, one between
// them the next larger, one above the last the last, each resized by s / E.
TEST_F(IconLookup, PngResourceScalesBetweenAndBeyondItsEntries)
{
    // Scale 101 is the telling row: 32 * 101 / 200 = 16.16 gives 16 px, the same size as at 100,
    // and only the colour shows that the larger entry was used. At 50 the first entry is halved to
    // 8 px; at 400 the last is doubled to 64.
    const struct
    {
        int scale;
        int pixels;
        Rgba centre;
    } cases[] = {
        {50, 8, Orange}, {100, 16, Orange}, {101, 16, DeepOrange}, {125, 20, DeepOrange},
        {200, 32, DeepOrange}, {300, 48, DeepOrange}, {400, 64, DeepOrange},
    };
    IconSourcePngResource source("calculate.png", &collection());
    for (const auto& c : cases) {
        const wxBitmap bitmap = source.bitmap(c.scale);
        ASSERT_TRUE(bitmap.IsOk()) << c.scale;
        EXPECT_EQ(bitmap.GetSize(), wxSize(c.pixels, c.pixels)) << c.scale;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), c.scale / 100.0) << c.scale;
        // Resampling may take the centre's alpha off 255 by a step; the colour tells the entry.
        const Rgba centre = centreOf(bitmap);
        EXPECT_EQ((Rgba{centre.red, centre.green, centre.blue, 255}), c.centre) << c.scale;
        EXPECT_TRUE(bitmap.HasAlpha()) << c.scale;
    }
}

TEST_F(IconLookup, MissingPngsLogUpToTheSharedLimit)
{
    const testgui::LogRecorder log;
    // The same name is looked up twice and logged twice: repeats are not merged, and each one
    // counts towards the limit.
    EXPECT_TRUE(FindPng("nothing.png").isEmpty());
    EXPECT_TRUE(FindPng("nothing.png").isEmpty());
    EXPECT_EQ(log.lines("Warning"), (std::vector<std::string>{"FindPng: Resource not found: nothing.png",
                                                                "FindPng: Resource not found: nothing.png"}));
    // A missing SVG still yields a document that can be dereferenced, with empty source text. Its
    // warning raises the same counter, so two PNG misses and this one make 3.
    EXPECT_TRUE(FindSvg("nothing.svg")->sourceText().empty());
    EXPECT_EQ(missingResourceLogCount(), 3);

    // One line is left below the limit of 1024. last.png uses it up and the two look-ups after it
    // stay silent, so the log holds the three earlier warnings and one more.
    setMissingResourceLogCount(1023);
    FindPng("last.png");
    FindPng("beyond.png");
    FindSvg("beyond.svg");
    const std::vector<std::string> warnings = log.lines("Warning");
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings.back(), "FindPng: Resource not found: last.png");
}

TEST_F(IconLookup, FindPngFallsBackToTheHiddenName)
{
    // There is no "hidden.png" entry, so "__hidden.png" is used. The icon reports the second
    // argument as its resource name, while the inner PNG source keeps the name that was really
    // found.
    const Icon icon = findPngIcon("hidden.png", "shown.png");
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(icon.source()->resourceName(), L"shown.png");
    const auto* resource = dynamic_cast<const IconSourceResource*>(icon.source().get());
    ASSERT_NE(resource, nullptr);
    // The cast to a reference throws std::bad_cast if the inner source is of another type, which
    // fails the test just as a false expectation would.
    EXPECT_EQ(dynamic_cast<const IconSourcePngResource&>(*resource->inner()).name(), "__hidden.png");
    EXPECT_TRUE(icon.name().empty());
}

// A name with no PNG is drawn from an SVG entry of that name, at the width the name stands
// for, and its dark counterpart is the "dark-" entry as for PNGs.
TEST_F(IconLookup, NamesWithoutAPngAreDrawnFromTheirSvgEntry)
{
    // The square fills the whole viewBox, so the centre pixel has the fill colour at any size.
    const auto square = [](const char* fill) {
        return text(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                "<path fill=\"") + fill + "\" d=\"M 0,0 24,0 24,24 0,24 Z\"/></svg>");
    };
    // The fills are the constants above in hex: ff8c00 is Orange, 78beff is SkyBlue and 465064 is
    // CogGrey.
    add("svg", "gear.png", 100, square("#ff8c00"));
    add("svg", "dark-gear.png", 100, square("#78beff"));
    add("svg", "gear.48x48.png", 100, square("#ff8c00"));
    add("svg", "plain.png", 100, square("#465064"));
    // Orange on purpose: SetUp registered a CogGrey PNG under the same name, so the centre colour
    // shows which of the two kinds won.
    add("svg", "cog.png", 100, square("#ff8c00"));
    add("svg", "unparsable.png", 100, text("<svg><path d=\"M 6,12 Q\"/></svg>"));

    // A plain name stands for a width of 16, while "48x48" in the name asks for 48. plain.png has
    // no "dark-" entry, so in the dark theme its colour is derived by inverting the lightness.
    const struct
    {
        const char* name;
        int theme;
        Rgba centre;
        int widthAt100;
    } cases[] = {
        {"gear.png", 0, Orange, 16},
        {"gear.png", 1, SkyBlue, 16},
        {"gear.48x48.png", 0, Orange, 48},
        {"plain.png", 1, lightnessInverted(CogGrey), 16},
        {"cog.png", 0, CogGrey, 16},  // a PNG of the name comes first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in theme " << c.theme);
        // Must cover the look-up, the drawing and the loading below, since findIcon and loading by
        // name both choose by the theme in force.
        const testgui::ScopedTheme theme(c.theme);
        const Icon icon = findIcon(c.name);
        ASSERT_FALSE(icon.isEmpty());
        EXPECT_EQ(icon.source()->resourceName(), kelm::String::fromUtf8(c.name));
        const wxBitmap normal = icon.source()->bitmap(100);
        EXPECT_EQ(normal.GetSize(), wxSize(c.widthAt100, c.widthAt100));
        EXPECT_EQ(centreOf(normal), c.centre);
        EXPECT_EQ(icon.source()->bitmap(200).GetSize(), wxSize(2 * c.widthAt100, 2 * c.widthAt100));
        // Saved by name, it loads back drawing the same.
        const std::string xml = saveXml(icon);
        EXPECT_NE(xml.find(std::string("name=\"") + c.name + "\""), std::string::npos) << xml;
        EXPECT_EQ(centreOf(loadXml(xml).source()->bitmap(100)), c.centre);
    }
    {
        const testgui::ScopedTheme dark(1);
        EXPECT_EQ(centreOf(findThemedIcon("gear.png").source()->bitmap(100)), SkyBlue);
    }
    // Two look-ups of one drawing draw the same.
    EXPECT_EQ(findIcon("gear.png"), findIcon("gear.png"));

    // A drawing that does not parse is a missing name.
    const testgui::LogRecorder log;
    // The entry exists but cannot be drawn, so the look-up reports it with the same line as a name
    // that is absent.
    EXPECT_TRUE(findIcon("unparsable.png").isEmpty());
    EXPECT_EQ(log.lines("Warning"), (std::vector<std::string>{"FindPng: Resource not found: unparsable.png"}));
}

TEST_F(IconLookup, DarkThemeTakesTheCounterpartOrDerivesOne)
{
    const testgui::ScopedTheme dark(1);
    const Icon calculate = findIcon("calculate.png");
    // Drawn from the "dark-" entry, yet the icon keeps the plain name. The saved XML has the plain
    // name too, so it is not tied to the theme in which it was written.
    EXPECT_EQ(calculate.source()->resourceName(), L"calculate.png");
    EXPECT_EQ(centreOf(calculate.source()->bitmap(100)), SkyBlue);
    EXPECT_NE(saveXml(calculate).find("name=\"calculate.png\""), std::string::npos) << saveXml(calculate);
    EXPECT_EQ(centreOf(findThemedIcon("calculate.png").source()->bitmap(100)), SkyBlue);

    const Icon cog = findIcon("cog.png");
    EXPECT_EQ(cog.source()->resourceName(), L"cog.png");
    // Without a counterpart the two look-ups differ: findIcon inverts the lightness,
    // findThemedIcon below inverts each colour channel.
    EXPECT_EQ(centreOf(cog.source()->bitmap(100)), lightnessInverted(CogGrey));
    const Icon themedCog = findThemedIcon("cog.png");
    EXPECT_EQ(themedCog.source()->resourceName(), L"cog.png");
    EXPECT_EQ(centreOf(themedCog.source()->bitmap(100)), inverted(CogGrey));

    // Hidden names stay as they are.
    const Icon hidden = findIcon("__hidden.png");
    EXPECT_EQ(centreOf(hidden.source()->bitmap(100)), CogGrey);

    const testgui::LogRecorder log;
    EXPECT_TRUE(findIcon("nothing.png").isEmpty());
    EXPECT_TRUE(findThemedIcon("nothing.png").isEmpty());
    // One line for each look-up: a search for a "dark-" name must not add a warning of its own.
    EXPECT_EQ(log.lines("Warning").size(), 2u);
}

// The lightness-inverted form of findIcon decides at every draw; the dark counterpart and the
// colour-inverted form of findThemedIcon were decided at the look-up.
TEST_F(IconLookup, ThemeChangesAfterADarkLookUp)
{
    // Declared outside the block so that the icons outlive the dark theme they were looked up in.
    Icon derived;
    Icon counterpart;
    Icon themed;
    {
        const testgui::ScopedTheme dark(1);
        derived = findIcon("cog.png");
        counterpart = findIcon("calculate.png");
        themed = findThemedIcon("cog.png");
        EXPECT_EQ(centreOf(derived.source()->bitmap(100)), lightnessInverted(CogGrey));
    }
    const testgui::ScopedTheme light(0);
    // This source was already drawn at scale 100 in the dark theme, so a bitmap kept from then
    // must not be handed out again. Going back to dark below checks the other direction.
    EXPECT_EQ(centreOf(derived.source()->bitmap(100)), CogGrey);
    EXPECT_EQ(centreOf(counterpart.source()->bitmap(100)), SkyBlue);
    EXPECT_EQ(centreOf(themed.source()->bitmap(100)), inverted(CogGrey));
    {
        const testgui::ScopedTheme darkAgain(1);
        EXPECT_EQ(centreOf(derived.source()->bitmap(100)), lightnessInverted(CogGrey));
    }
}

TEST_F(IconLookup, IconsLookedUpInTheLightThemeStayLight)
{
    const Icon plain = findIcon("cog.png");
    const Icon themed = findThemedIcon("cog.png");
    const Icon calculate = findIcon("calculate.png");
    // The theme changes after the look-ups. In the light theme none of the three gets a dark form,
    // so even cog.png from findIcon stays grey, unlike one looked up while dark.
    const testgui::ScopedTheme dark(1);
    EXPECT_EQ(centreOf(plain.source()->bitmap(100)), CogGrey);
    EXPECT_EQ(centreOf(themed.source()->bitmap(100)), CogGrey);
    EXPECT_EQ(centreOf(calculate.source()->bitmap(100)), Orange);
}

// The limit is one for every kind of line of both look-ups: the SVG parse errors count, are
// cut off with the rest, and the counter stops at the limit.
TEST_F(IconLookup, SvgErrorsShareTheLimitAndTheCounterStopsThere)
{
    const testgui::LogRecorder log;
    // Leaves room for two lines: the parse error takes the count to 1023 and the missing name to
    // 1024. The nine look-ups in the loop then write nothing and leave the counter where it is.
    setMissingResourceLogCount(1022);
    EXPECT_TRUE(FindSvg("bad.svg")->sourceText().empty());
    EXPECT_EQ(missingResourceLogCount(), 1023);
    EXPECT_TRUE(FindSvg("nothing.svg")->sourceText().empty());
    EXPECT_EQ(missingResourceLogCount(), 1024);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FindSvg("bad.svg")->sourceText().empty());
        EXPECT_TRUE(FindPng("nothing.png").isEmpty());
        EXPECT_TRUE(FindSvg("nothing.svg")->sourceText().empty());
    }
    EXPECT_EQ(missingResourceLogCount(), 1024);
    // The exception writes its own line when thrown; only the look-up's lines are limited.
    std::vector<std::string> lookUpErrors;
    // A find anchored at position 0 is a "starts with" test. It separates the look-up's own lines
    // from those the exception writes, which go on past the limit.
    for (const std::string& line : log.lines("Error"))
        if (line.rfind("FindSvg(", 0) == 0)
            lookUpErrors.push_back(line);
    EXPECT_EQ(lookUpErrors.size(), 1u) << testing::PrintToString(lookUpErrors);
    // No FindPng line appears, because the limit was reached before the first PNG was asked for.
    EXPECT_EQ(log.lines("Warning"), (std::vector<std::string>{"FindSvg: Resource not found: nothing.svg"}));
    // Found resources write nothing and count nothing.
    setMissingResourceLogCount(0);
    EXPECT_FALSE(FindPng("cog.png").isEmpty());
    EXPECT_FALSE(FindSvg("arrow.svg")->sourceText().empty());
    EXPECT_EQ(missingResourceLogCount(), 0);
}

TEST_F(IconLookup, SvgDocumentsByName)
{
    const std::unique_ptr<SvgDocument> arrow = FindSvg("arrow.svg");
    EXPECT_FALSE(arrow->sourceText().empty());
    // The document gives no width or height, so the extent comes from its viewBox of 16 by 16.
    EXPECT_EQ(arrow->extent().width, 16.0);

    const testgui::LogRecorder log;
    EXPECT_TRUE(FindSvg("bad.svg")->sourceText().empty());
    const std::vector<std::string> errors = log.lines("Error");
    ASSERT_FALSE(errors.empty());
    // The look-up's line comes last, after anything written while the parse failed, and it names
    // the entry at fault.
    EXPECT_EQ(errors.back().rfind("FindSvg(bad.svg): ", 0), 0u) << errors.back();
}

TEST_F(IconLookup, XmlNamesLoadThePlainResource)
{
    // Names are normalised on loading: "cog_png" becomes "cog.png" and a leading "dark-" is
    // dropped. A resource colourized with ButtonText comes back as the resource source itself, not
    // as a colourized one.
    const struct
    {
        const char* xml;
        const wchar_t* resource;
    } cases[] = {
        {"<icon name=\"cog_png\"/>", L"cog.png"},
        {"<icon name=\"dark-cog.png\"/>", L"cog.png"},
        {"<icon name=\"calculate.png\"/>", L"calculate.png"},
        {"<icon><colourized colour=\"ButtonText\"><source name=\"cog.png\"/></colourized></icon>", L"cog.png"},
    };
    for (const auto& c : cases) {
        const Icon icon = loadXml(c.xml);
        ASSERT_FALSE(icon.isEmpty()) << c.xml;
        EXPECT_EQ(icon.source()->resourceName(), c.resource) << c.xml;
        EXPECT_NE(dynamic_cast<const IconSourceResource*>(icon.source().get()), nullptr) << c.xml;
    }
    // The same must hold when the file has the system colour as colour text instead of by its
    // name.
    const kelm::String buttonText = colourToText(colourToRgba(systemColour(18)));
    const Icon colourized =
        loadXml("<icon><colourized colour=\"" + buttonText.toUtf8() + "\"><source name=\"cog.png\"/></colourized></icon>");
    EXPECT_NE(dynamic_cast<const IconSourceResource*>(colourized.source().get()), nullptr);
}

TEST_F(IconLookup, XmlFormsRoundTrip)
{
    wxImage pixels = discImage(12, Rgba{10, 200, 30, 255});
    kelm::EnsureImageHandlers();
    // Has to live to the end of the test: an icon saved with src= is read from this file again on
    // each load.
    testsupport::TempDir folder;
    const kelm::String path = (folder / "disc.png").wstring();
    ASSERT_TRUE(pixels.SaveFile(path, wxBITMAP_TYPE_PNG));
    Icon fromFile;
    ASSERT_TRUE(fromFile.loadFile(path));

    const Icon bitmapIcon{wxBitmap(pixels)};
    using namespace testgui::ico;
    const Icon ico(std::make_shared<IconSourceIco>(icoFile({pngBytes(16, 9), dibBytes(32, 7)}), 32));
    const Icon svg = findIconSized("M 6,12 10,8 6,4 Z", wxColour(0, 128, 255));
    auto document = std::make_unique<SvgDocument>();
    // Loaded before the document is moved into the source, which owns it from then on.
    document->load("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><path d=\"M 0,0 8,8 0,8 Z\"/></svg>");
    const Icon sizedSvg(std::make_shared<IconSourceSvg>(std::move(document), 24));
    // A half-transparent colour, so that losing the alpha in the colour's text would show up as an
    // unequal icon.
    const Icon colourized = bitmapIcon.colourized(wxColour(200, 0, 0, 128));
    const Icon autoTheme(std::make_shared<IconSourceAutoTheme>(bitmapIcon.source()));

    // The last column is a piece of text that must occur in the saved XML. It makes sure that each
    // icon is written in its own form and does not merely survive as pixel data.
    const struct
    {
        const char* name;
        Icon icon;
        const char* form;
    } cases[] = {
        {"bitmap", bitmapIcon, "<data>"},
        {"file", fromFile, "src="},
        {"ico", ico, "<ico>"},
        {"path", svg, "<svg>"},
        {"svg with a base size", sizedSvg, "base_size=\"24\""},
        {"colourized", colourized, "<colourized"},
        {"autotheme", autoTheme, "<autotheme>"},
    };
    for (const auto& c : cases) {
        const std::string xml = saveXml(c.icon);
        EXPECT_NE(xml.find(c.form), std::string::npos) << c.name << ": " << xml;
        const Icon back = loadXml(xml);
        EXPECT_EQ(back, c.icon) << c.name << ": " << xml;
        EXPECT_EQ(back.source()->baseScale(), c.icon.source()->baseScale()) << c.name;
    }
    EXPECT_EQ(loadXml(saveXml(fromFile)).name(), path);
    EXPECT_TRUE(saveXml(Icon()).find("<icon/>") != std::string::npos) << saveXml(Icon());
    EXPECT_EQ(dynamic_cast<const IconSourceIco&>(*loadXml(saveXml(ico)).source()).baseSize(), 32);
    // The path icon has no base size of its own, reported as -1, and this must not turn into a
    // real size on the way. It is then drawn 16 px wide at scale 100, hence 32 at 200.
    EXPECT_EQ(dynamic_cast<const IconSourceSvg&>(*loadXml(saveXml(svg)).source()).baseSize(), -1);
    EXPECT_EQ(loadXml(saveXml(svg)).source()->bitmap(200).GetSize(), wxSize(32, 32));
}

// The data form of opaque, translucent and masked bitmaps: back as a 32-bit bitmap icon at
// scale 100 with the same colours, masked pixels transparent.
TEST_F(IconLookup, DataFormKeepsThePixelsOfEveryKindOfBitmap)
{
    wxImage opaque(3, 2, false);
    opaque.SetRGB(wxRect(0, 0, 3, 2), 40, 90, 160);
    // One odd pixel in the corner makes flipped or swapped rows and columns visible, which a plain
    // fill would hide.
    opaque.SetRGB(2, 1, 250, 5, 7);
    wxImage masked = opaque.Copy();
    // The mask colour is given to a single pixel and occurs nowhere else in the image, so exactly
    // (0, 0) is masked.
    masked.SetRGB(0, 0, 1, 2, 3);
    masked.SetMaskColour(1, 2, 3);
    wxImage translucent = opaque.Copy();
    translucent.InitAlpha();
    // InitAlpha starts out opaque here, so (1, 0) is the one pixel with an alpha other than 255.
    translucent.SetAlpha(1, 0, 60);
    const struct
    {
        const char* name;
        wxImage image;
    } cases[] = {{"opaque", opaque}, {"masked", masked}, {"translucent", translucent}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = saveXml(Icon(wxBitmap(c.image)));
        ASSERT_NE(xml.find("<data>"), std::string::npos) << xml;
        const Icon back = loadXml(xml);
        ASSERT_FALSE(back.isEmpty());
        ASSERT_NE(dynamic_cast<const IconSourceScaled*>(back.source().get()), nullptr);
        EXPECT_EQ(back.source()->baseScale(), 100);
        const wxBitmap bitmap = back.source()->bitmap(100);
        EXPECT_EQ(bitmap.GetDepth(), 32);
        const wxImage image = bitmap.ConvertToImage();
        ASSERT_EQ(image.GetSize(), c.image.GetSize());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The masked pixel must come back with alpha 0. Its colour is not compared below,
                // as it has no meaning once the pixel is transparent.
                const bool hidden = c.image.HasMask() && x == 0 && y == 0;
                const unsigned char alpha = c.image.HasAlpha() ? c.image.GetAlpha(x, y) : 255;
                EXPECT_EQ(image.HasAlpha() ? image.GetAlpha(x, y) : 255, hidden ? 0 : alpha) << x << "," << y;
                if (!hidden) {
                    EXPECT_EQ((Rgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255}),
                              (Rgba{c.image.GetRed(x, y), c.image.GetGreen(x, y), c.image.GetBlue(x, y), 255}))
                        << x << "," << y;
                }
            }
        // The first trip may change the kind of bitmap, for instance from a mask to alpha. From
        // then on, saving and loading must give an equal icon.
        EXPECT_EQ(loadXml(saveXml(back)), back);
    }
}

// Looked-up icons, plain, disabled or on a colour, save by their plain names and come back
// drawing as findIcon draws them in the theme of the loading: a plain PNG icon comes back
// themed.
TEST_F(IconLookup, LookedUpIconsRoundTripInBothThemes)
{
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        const Icon calculate = findIcon("calculate.png");
        const Icon cog = findIcon("cog.png");
        // drawnAs is the icon the loaded one must look like. It differs from the saved icon in the
        // last row: FindPng ignores the theme, but loading by name does not, so in the dark theme
        // the grey PNG comes back lightness-inverted like cog.
        const struct
        {
            const char* name;
            Icon icon;
            Icon drawnAs;
        } cases[] = {
            {"counterpart", calculate, calculate},
            {"derived", cog, cog},
            {"disabled", cog.disabledVersion(), cog.disabledVersion()},
            {"colourized", calculate.colourized(wxColour(10, 20, 30)), calculate.colourized(wxColour(10, 20, 30))},
            {"plain png", FindPng("cog.png"), cog},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in theme " << theme);
            const std::string xml = saveXml(c.icon);
            // The name of the dark entry must not leak into the file, or the icon would be bound
            // to the theme of its saving.
            EXPECT_EQ(xml.find("dark-"), std::string::npos) << xml;
            const Icon back = loadXml(xml);
            ASSERT_FALSE(back.isEmpty()) << xml;
            EXPECT_EQ(back.source()->resourceName(), c.icon.source()->resourceName());
            EXPECT_EQ(centreOf(back.source()->bitmap(100)), centreOf(c.drawnAs.source()->bitmap(100))) << xml;
        }
    }
}

TEST_F(IconLookup, BadXmlGivesAnEmptyIconOrAnError)
{
    // A non-empty starting icon, so that a load which empties it can be told from one which leaves
    // it alone.
    const Icon before(wxBitmap(discImage(4, Orange)));
    const std::string notPng = kelm::base64Encode("not a png", 9);
    // The size claimed is 10,000,000,000 pixels. Loading must end in an empty icon, neither an
    // exception nor an attempt to hold that many pixels.
    const Bytes huge = testgui::ico::pngClaimingSize(100000, 100000);
    const std::string hugePng = kelm::base64Encode(huge.data(), huge.size());
    const Bytes& pastLimit = testgui::ico::pngJustPastTheLimit();
    const std::string pastLimitPng = kelm::base64Encode(pastLimit.data(), pastLimit.size());
    // Missing resources and files and undecodable PNG data give an empty icon without an
    // exception. Broken base64, a bad ico and a bad svg throw. An element with no known form does
    // neither and keeps the icon it was given.
    const struct
    {
        const char* name;
        std::string xml;
        bool throws;
        bool empty;
    } cases[] = {
        {"missing resource", "<icon name=\"nothing.png\"/>", false, true},
        {"png that does not decode", "<icon><data><![CDATA[" + notPng + "]]></data></icon>", false, true},
        {"empty data", "<icon><data></data></icon>", false, true},
        {"png claiming 100000 x 100000", "<icon><data><![CDATA[" + hugePng + "]]></data></icon>", false, true},
        {"png one row past the pixel limit", "<icon><data><![CDATA[" + pastLimitPng + "]]></data></icon>", false, true},
        {"empty src", "<icon src=\"\"/>", false, true},
        {"missing file", "<icon src=\"/nonexistent/x.png\"/>", false, true},
        {"broken base64", "<icon><data><![CDATA[@@@@]]></data></icon>", true, false},
        {"ico that is no ico", "<icon base_size=\"16\"><ico><![CDATA[" + notPng + "]]></ico></icon>", true, false},
        {"svg that does not parse", "<icon><svg><![CDATA[<svg><path d=\"M 1 Q\"/></svg>]]></svg></icon>", true, false},
        {"no form", "<icon other=\"1\"/>", false, false},
    };
    for (const auto& c : cases) {
        const testgui::LogRecorder log;
        if (c.throws) {
            EXPECT_THROW(loadXml(c.xml, before), kelm::Exception) << c.name;
            continue;
        }
        const Icon icon = loadXml(c.xml, before);
        EXPECT_EQ(icon.isEmpty(), c.empty) << c.name;
        if (!c.empty) {
            // Compares the source pointers, which shows that the icon was left untouched and not
            // replaced by an equal one.
            EXPECT_EQ(icon.source(), before.source()) << c.name;
        }
    }
    // Past the look-ups' limit this warning is still written.
    setMissingResourceLogCount(1024);
    const testgui::LogRecorder log;
    loadXml("<icon name=\"nothing_png\"/>");
    const std::vector<std::string> warnings = log.lines("Warning");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings, (std::vector<std::string>{"Icon::serialize cannot find resource nothing.png"}));
}

// Forms with parts missing or out of range: each loads an icon that draws (or draws nothing),
// saves and loads again, or fails with a kelm::Exception.
TEST_F(IconLookup, IncompleteOrOutOfRangeXmlFormsLoadDrawAndSave)
{
    using namespace testgui::ico;
    // Both temporary vectors live until the whole expression ends, so the pointer from the first
    // stays valid during the encoding.
    const std::string ico = kelm::base64Encode(icoFile({pngBytes(16, 9)}).data(), icoFile({pngBytes(16, 9)}).size());
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><path d=\"M 0,0 8,8 0,8 Z\"/></svg>";
    // The huge and negative base sizes are the ends of the 32-bit int range, where multiplying by
    // a scale would overflow. The names "_png" and "dark-" leave next to nothing once the suffix
    // or prefix is handled.
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"colourized without a source", "<icon><colourized colour=\"#ff0000\"/></icon>"},
        {"colourized with an empty source", "<icon><colourized colour=\"#ff0000\"><source/></colourized></icon>"},
        {"colourized with a colour that does not parse", "<icon><colourized colour=\"no colour\"><source name=\"cog.png\"/></colourized></icon>"},
        {"colourized without a colour", "<icon><colourized><source name=\"cog.png\"/></colourized></icon>"},
        {"autotheme without a source", "<icon><autotheme/></icon>"},
        {"autotheme over a missing resource", "<icon><autotheme><source name=\"nothing.png\"/></autotheme></icon>"},
        {"ico of base size 0", "<icon base_size=\"0\"><ico><![CDATA[" + ico + "]]></ico></icon>"},
        {"ico of a huge base size", "<icon base_size=\"2147483647\"><ico><![CDATA[" + ico + "]]></ico></icon>"},
        {"ico of a negative base size", "<icon base_size=\"-2147483648\"><ico><![CDATA[" + ico + "]]></ico></icon>"},
        {"ico of no bytes", "<icon base_size=\"16\"><ico></ico></icon>"},
        {"ico with a base size that is no number", "<icon base_size=\"x\"><ico><![CDATA[" + ico + "]]></ico></icon>"},
        {"svg of base size 0", "<icon base_size=\"0\"><svg><![CDATA[" + svg + "]]></svg></icon>"},
        {"svg of a huge base size", "<icon base_size=\"2147483647\"><svg><![CDATA[" + svg + "]]></svg></icon>"},
        {"svg of no text", "<icon><svg></svg></icon>"},
        {"svg without an extent", "<icon base_size=\"16\"><svg><![CDATA[<svg xmlns=\"http://www.w3.org/2000/svg\"/>]]></svg></icon>"},
        {"name of only the suffix", "<icon name=\"_png\"/>"},
        {"name of only the prefix", "<icon name=\"dark-\"/>"},
        {"png resource that does not decode", "<icon name=\"broken.png\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testgui::LogRecorder log;
        Icon icon;
        try {
            icon = loadXml(c.xml);
        } catch (const kelm::Exception&) {
            continue;
        }
        if (icon.isEmpty())
            continue;
        for (const int scale : iconScales()) {
            const wxBitmap bitmap = icon.source()->bitmap(scale);
            // An invalid bitmap is accepted as "draws nothing". A valid one must have a width from
            // 1 to 4096, so a base size of 2147483647 cannot lead to a giant bitmap.
            if (bitmap.IsOk()) {
                EXPECT_GT(bitmap.GetWidth(), 0) << scale;
                EXPECT_LE(bitmap.GetWidth(), 4096) << scale;
            }
        }
        // The value is not checked; the call is there to show that the size can be asked for
        // without an exception.
        static_cast<void>(icon.pixelSize());
        const std::string saved = saveXml(icon);
        EXPECT_NO_THROW(loadXml(saved)) << saved;
    }
}

// A user file can nest derived forms as deep as the XML reader allows (each level is two
// elements): such an icon loads, draws, saves and loads again, and is dropped, without
// running out of stack.
TEST_F(IconLookup, DeeplyNestedXmlFormsLoadDrawAndRoundTrip)
{
    const Bytes bytes = pngOf(discImage(8, Orange));
    const std::string png = kelm::base64Encode(bytes.data(), bytes.size());
    // Builds the nesting from the outside in, with the PNG data innermost. At depth 500 that makes
    // 1000 nested elements, plus the icon and data elements around and inside them.
    const auto nested = [&](int depth, const std::string& open, const std::string& close) {
        std::string xml = "<icon>";
        for (int i = 0; i < depth; ++i)
            xml += open + "<source>";
        xml += "<data><![CDATA[" + png + "]]></data>";
        for (int i = 0; i < depth; ++i)
            xml += "</source>" + close;
        return xml + "</icon>";
    };
    const struct
    {
        const char* name;
        std::string open;
        std::string close;
    } cases[] = {
        {"colourized", "<colourized colour=\"#102030\">", "</colourized>"},
        {"autotheme", "<autotheme>", "</autotheme>"},
    };
    for (const auto& c : cases)
        for (const int depth : {3, 500}) {
            const Icon icon = loadXml(nested(depth, c.open, c.close));
            ASSERT_FALSE(icon.isEmpty()) << c.name << depth;
            EXPECT_EQ(icon.source()->bitmap(100).GetSize(), wxSize(8, 8)) << c.name << depth;
            // Saving, loading and comparing each have to get through all 500 levels, and the icons
            // are destroyed at the end of each pass, which covers dropping them.
            EXPECT_EQ(loadXml(saveXml(icon)), icon) << c.name << depth;
        }
}

// For people to look at: looked-up icons at 100 % and 200 %, light theme row then dark.
TEST_F(IconLookup, StripOfLookedUpIcons)
{
    const std::vector<std::string> names = {"calculate.png", "cog.png"};
    const int scales[] = {100, 200};
    constexpr int Cell = 40;
    // Two names and one path icon at two scales make six cells in a row: 40 * 3 * 2 = 240 px wide
    // and 80 high, one row for each theme.
    wxImage strip(Cell * static_cast<int>(names.size() + 1) * 2, Cell * 2, true);
    strip.SetRGB(wxRect(0, 0, strip.GetWidth(), Cell), 240, 240, 240);
    strip.SetRGB(wxRect(0, Cell, strip.GetWidth(), Cell), 40, 40, 40);
    for (int theme = 0; theme < 2; ++theme) {
        // Stays in force while the icons are drawn as well, since the derived form of cog.png
        // follows the theme at each draw.
        const testgui::ScopedTheme scoped(theme);
        std::vector<Icon> icons;
        for (const std::string& name : names)
            icons.push_back(findIcon(name));
        icons.push_back(findIconTinted("M 6,12 10,8 6,4 Z"));
        int column = 0;
        for (const int scale : scales)
            for (const Icon& icon : icons) {
                const wxBitmap bitmap = icon.source()->bitmap(scale);
                ASSERT_TRUE(bitmap.IsOk());
                wxImage image = bitmap.ConvertToImage();
                // Composing blends the transparent parts with the row's background instead of
                // overwriting it. The 4 px offset leaves a margin: a 32 px disc ends at 36 of the
                // 40 px cell.
                strip.Paste(image, column * Cell + 4, theme * Cell + 4, wxIMAGE_ALPHA_BLEND_COMPOSE);
                ++column;
            }
    }
    const std::filesystem::path folder = testsupport::screenshotFolder();
    // SaveFile does not create folders, so the target must exist first. The test checks that the
    // icons draw and the file is written; how the strip looks is left to the viewer.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(strip.SaveFile((folder / "icon_lookup_strip.png").wstring(), wxBITMAP_TYPE_PNG));
}

} // namespace
