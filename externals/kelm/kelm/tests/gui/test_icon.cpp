// The icon value and its sources: caching per scale, the list and fit rules, equality, the
// pixel rules of the derived kinds, HSL, and the bitmap cache that follows a window's scale.

#include "gui/icons/kelm_gui_wx_icon.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "data/kelm_variant.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"
#include "test_icofixture.h"
#include "testsupport.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace kelm::gui::wx;

namespace {

// Without withAlpha the colour's own alpha is dropped, so the result is a plain opaque image.
// Tests use that to get bitmaps the derived icon kinds treat differently from 32-bit ones.
wxImage filledImage(int width, int height, const Rgba& colour, bool withAlpha = true)
{
    // The false skips clearing the new pixels, so the loop below has to write every one of them.
    wxImage image(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, colour.red, colour.green, colour.blue);
    if (withAlpha) {
        // SetAlpha needs the channel to exist already, so InitAlpha has to come before the loop.
        image.InitAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.SetAlpha(x, y, colour.alpha);
    }
    return image;
}

wxBitmap filledBitmap(int width, int height, const Rgba& colour, bool withAlpha = true)
{
    return wxBitmap(filledImage(width, height, colour, withAlpha));
}

// An image without an alpha channel reads as 255, so opaque and translucent results can be
// compared with the same Rgba values. A mask is not reflected here: a masked-out pixel still reads
// as its stored colour with alpha 255.
Rgba pixelAt(const wxImage& image, int x, int y)
{
    return Rgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                image.HasAlpha() ? image.GetAlpha(x, y) : static_cast<unsigned char>(255)};
}

// Converts the whole bitmap on each call, which is fine for one or two samples. Tests that read
// several pixels convert once and use the image overload.
Rgba pixelAt(const wxBitmap& bitmap, int x, int y)
{
    return pixelAt(bitmap.ConvertToImage(), x, y);
}

// Overrides the DPI for one scope. setDpiOverride returns the value it replaces, which the
// destructor puts back, so nested scopes unwind in reverse order. Copying is deleted because a
// second destructor would restore the old value twice. In these tests 96 stands for scale 100, 144
// for 150 and 192 for 200.
class ScopedDpi
{
public:
    explicit ScopedDpi(unsigned dpi) : m_previous(setDpiOverride(dpi)) {}
    ~ScopedDpi() { setDpiOverride(m_previous); }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    unsigned m_previous;
};

constexpr Rgba Red{255, 0, 0, 255};
// The alpha of 128 is neither 0 nor 255, so a test notices when a step drops, resets or
// premultiplies it.
constexpr Rgba HalfGreen{0, 200, 0, 128};

// IsSameAs compares the shared data behind two bitmap objects, not their pixels, so it tells a
// cached bitmap from an equal one made anew. At scale 150 the 16 pixels become 16 × 150 / 100 =
// 24.
TEST(IconSourceScaled, BaseScaleGivesItsOwnBitmapOthersACachedResize)
{
    const wxBitmap original = filledBitmap(16, 16, Red);
    IconSourceScaled source(original);

    EXPECT_TRUE(source.bitmap(100).IsSameAs(original));
    const wxBitmap at150 = source.bitmap(150);
    EXPECT_EQ(at150.GetSize(), wxSize(24, 24));
    EXPECT_DOUBLE_EQ(at150.GetScaleFactor(), 1.5);
    EXPECT_TRUE(source.bitmap(150).IsSameAs(at150));
    // Another scale replaces the cache.
    EXPECT_EQ(source.bitmap(200).GetSize(), wxSize(32, 32));
    // The request for 200 pushed the 150 bitmap out of the single cache slot, so this one is made
    // again. at150 still holds the old data, so the new bitmap cannot turn up at the same address
    // and pass as the old one.
    EXPECT_FALSE(source.bitmap(150).IsSameAs(at150));
}

TEST(IconSourceScaled, FitsInsideKeepingTheAspect)
{
    // The smaller of the two side ratios wins. Into 10 × 10 they are 0.5 and 1, giving 10 × 5;
    // into 60 × 10 they are 3 and 1, so the bitmap stays 20 × 10 and the spare width is left
    // unused.
    IconSourceScaled source(filledBitmap(20, 10, Red));
    EXPECT_EQ(source.scaledInside(wxSize(10, 10)).GetSize(), wxSize(10, 5));
    EXPECT_EQ(source.scaledInside(wxSize(60, 10)).GetSize(), wxSize(20, 10));
}

TEST(IconSourceBitmaps, EntriesServeTheirScalesTheLargestIsResizedForOthers)
{
    IconSourceBitmaps source;
    const wxBitmap small = filledBitmap(16, 16, Red);
    const wxBitmap large = filledBitmap(32, 32, Red);
    // The larger scale goes in first on purpose: the check of entries()[0] further down then shows
    // that the list sorts by scale instead of keeping the order of the calls.
    source.add(200, large);
    source.add(100, small);

    EXPECT_TRUE(source.bitmap(100).IsSameAs(small));
    EXPECT_TRUE(source.bitmap(200).IsSameAs(large));
    // No entry has this scale, so the largest is resized: 32 × 150 / 200 = 24. The same rule
    // enlarges for 300: 32 × 300 / 200 = 48.
    const wxBitmap at150 = source.bitmap(150);
    EXPECT_EQ(at150.GetSize(), wxSize(24, 24));
    EXPECT_DOUBLE_EQ(at150.GetScaleFactor(), 1.5);
    EXPECT_TRUE(source.bitmap(150).IsSameAs(at150));
    EXPECT_EQ(source.bitmap(300).GetSize(), wxSize(48, 48));
    EXPECT_EQ(source.baseScale(), 200);

    // Same scale replaces, in order.
    const wxBitmap replacement = filledBitmap(30, 30, Red);
    // The 30 × 30 bitmap is a new object for a scale already present. The count has to stay at 2,
    // and the next request for 200 has to return the new bitmap, not the earlier one.
    source.add(200, replacement);
    ASSERT_EQ(source.entries().size(), 2u);
    EXPECT_EQ(source.entries()[0].scale, 100);
    EXPECT_TRUE(source.bitmap(200).IsSameAs(replacement));

    // A list without entries answers with an invalid bitmap, not an exception, and reports 100 as
    // its base scale.
    IconSourceBitmaps empty;
    EXPECT_FALSE(empty.bitmap(100).IsOk());
    EXPECT_EQ(empty.baseScale(), 100);
}

TEST(IconSource, KindsWithoutAFitRuleRefuseScaledInside)
{
    const IconSourcePtr inner = std::make_shared<IconSourceScaled>(filledBitmap(4, 4, Red));
    const struct
    {
        std::shared_ptr<IconSource> source;
        const char* text;
    } cases[] = {
        {std::make_shared<IconSourceBitmaps>(), "IconSourceBitmaps::scaledInside not implemented"},
        {std::make_shared<IconSourceColourized>(inner, *wxBLUE), "IconSourceColourized::scaledInside not implemented"},
        {std::make_shared<IconSourceInverted>(inner), "IconSourceInverted::scaledInside not implemented"},
        {std::make_shared<IconSourceInvertLightness>(inner), "IconSourceInvertLightness::scaledInside not implemented"},
        {std::make_shared<IconSourceBackground>(inner, SmartColour(Red), SmartColour(Red), 1),
         "IconSourceBackground::scaledInside not implemented"},
    };
    for (const auto& c : cases) {
        // Returning normally reaches ADD_FAILURE, so a kind that starts to support fitting fails
        // here until its row is removed. An exception of an unrelated type is not caught and fails
        // the test as well.
        try {
            c.source->scaledInside(wxSize(8, 8));
            ADD_FAILURE() << c.text;
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

TEST(Icon, EqualityComparesKindAndContent)
{
    // a and b are built from separate bitmaps with equal pixels, so they are equal only if the
    // comparison looks at content. fixed has the same pixels in another kind of source and must
    // differ, which is checked from both sides to keep the operator symmetric.
    const Icon a(filledBitmap(8, 8, Red));
    const Icon b(filledBitmap(8, 8, Red));
    const Icon fixed(std::make_shared<IconSourceFixed>(filledBitmap(8, 8, Red)));
    const Icon otherPixels(filledBitmap(8, 8, HalfGreen));
    const Icon copy = a;

    EXPECT_EQ(a, b);
    EXPECT_NE(a, fixed);
    EXPECT_NE(fixed, a);
    EXPECT_NE(a, otherPixels);
    EXPECT_EQ(copy.source(), a.source());
    EXPECT_EQ(Icon(), Icon());
    EXPECT_NE(a, Icon());

    // Derived kinds compare their inner sources by content.
    EXPECT_EQ(a.colourized(*wxBLUE), b.colourized(*wxBLUE));
    EXPECT_NE(a.colourized(*wxBLUE), b.colourized(*wxRED));
    EXPECT_EQ(Icon(std::make_shared<IconSourceEmpty>(wxSize(4, 4))), Icon(std::make_shared<IconSourceEmpty>(wxSize(4, 4))));
    EXPECT_NE(Icon(std::make_shared<IconSourceEmpty>(wxSize(4, 4))), Icon(std::make_shared<IconSourceEmpty>(wxSize(4, 5))));
    // Path icons of different paths differ.
    EXPECT_EQ(findIconSized("M 6,12 10,8 6,4 Z", *wxRED), findIconSized("M 6,12 10,8 6,4 Z", *wxRED));
    EXPECT_NE(findIconSized("M 6,12 10,8 6,4 Z", *wxRED), findIconSized("M 10,12 6,8 10,4 Z", *wxRED));
}

TEST(Icon, CopiesShareTheSourceMovesTakeIt)
{
    Icon icon(filledBitmap(4, 4, Red));
    icon.setName(L"/tmp/red.png");
    // Kept apart from the icon so that the pointer can still be compared once the icon has been
    // moved from.
    const IconSourcePtr source = icon.source();
    const Icon copy = icon;
    EXPECT_EQ(copy.source(), source);
    EXPECT_EQ(copy.name(), icon.name());
    const Icon moved = std::move(icon);
    EXPECT_EQ(moved.source(), source);
    EXPECT_EQ(icon.source(), nullptr);   // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(icon.name(), L"/tmp/red.png");
}

// Only the colour is replaced by the system one; the alpha of 128 from the input has to come
// through unchanged.
TEST(Icon, DisabledVersionIsDrawnInGrayText)
{
    const Icon disabled = Icon(filledBitmap(4, 4, HalfGreen)).disabledVersion();
    const wxColour grey = systemColour(17);
    EXPECT_EQ(pixelAt(disabled.source()->bitmap(100), 1, 1), (Rgba{grey.Red(), grey.Green(), grey.Blue(), 128}));
}

TEST(Icon, InvalidBitmapsAndEmptyIcons)
{
    // The braces matter: with parentheses this line would declare a function taking a function
    // that returns wxBitmap.
    const Icon empty{wxBitmap()};
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.disabledVersion().isEmpty());
    EXPECT_EQ(empty.pixelSize(), wxSize(0, 0));
    EXPECT_FALSE(empty.toBitmapBundle().IsOk());

    // 192 DPI is scale 200, so the 16 × 8 bitmap reports a pixel size of 32 × 16. The bundle is
    // asked for a size in pixels and has to deliver exactly 24 × 12, whatever the scale in force.
    const ScopedDpi dpi(192);
    const Icon icon(filledBitmap(16, 8, Red));
    EXPECT_EQ(icon.pixelSize(), wxSize(32, 16));
    EXPECT_FALSE(icon.disabledVersion().isEmpty());
    EXPECT_EQ(icon.toBitmapBundle().GetBitmap(wxSize(24, 12)).GetSize(), wxSize(24, 12));
}

TEST(Icon, LoadFileTakesThePathAsNameAndFailsEmpty)
{
    kelm::EnsureImageHandlers();
    testsupport::TempDir folder;
    const kelm::String path = (folder / "red.png").wstring();
    ASSERT_TRUE(filledImage(6, 3, Red).SaveFile(path, wxBITMAP_TYPE_PNG));

    // Starts with content, so the first load has something to replace. After the failing load
    // below neither the previous image nor the previous name may survive.
    Icon icon(filledBitmap(2, 2, HalfGreen));
    ASSERT_TRUE(icon.loadFile(path));
    EXPECT_EQ(icon.name(), path);
    EXPECT_EQ(icon.source()->bitmap(100).GetSize(), wxSize(6, 3));
    EXPECT_EQ(icon.source()->baseScale(), 100);

    EXPECT_FALSE(icon.loadFile((folder / "missing.png").wstring()));
    EXPECT_TRUE(icon.isEmpty());
    EXPECT_TRUE(icon.name().empty());
}

// Paths come from user files: a file that is no image, or an image header of no pixels or
// of an enormous size, fails at once and leaves the icon empty.
TEST(Icon, LoadFileOfBrokenImagesFailsEmpty)
{
    kelm::EnsureImageHandlers();
    testsupport::TempDir folder;
    // A 24-bit BMP: file header, 40-byte info header, 4 × 2 pixels.
    const auto bmp = [](std::int32_t width, std::int32_t height) {
        // Rows are padded to 4 bytes: 4 pixels × 3 bytes = 12, times 2 rows. The buffer keeps
        // these 78 bytes whatever width and height the header claims, so the oversized case has
        // far less data than it promises.
        std::vector<unsigned char> bytes(14 + 40 + 12 * 2, 0);
        const auto put = [&](std::size_t at, std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put(2, static_cast<std::uint32_t>(bytes.size()), 4);
        // The pixels start right after both headers, 14 + 40 = 54.
        put(10, 54, 4);
        put(14, 40, 4);
        // The cast keeps the two's complement bits, so a width of -4 is written as FC FF FF FF and
        // a reader of signed sizes sees -4 again.
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(26, 1, 2);
        put(28, 24, 2);
        return bytes;
    };
    const auto png = [](int width, int height) {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 0, 200, 0);
        wxMemoryOutputStream stream;
        EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
        std::vector<unsigned char> bytes(stream.GetSize());
        stream.CopyTo(bytes.data(), bytes.size());
        return bytes;
    };
    // Takes its bytes by value, so the caller's image stays whole. fromEnd must not exceed the
    // size, or the subtraction wraps. The case below removes 12 bytes, exactly a PNG end chunk:
    // length, type and checksum of 4 bytes each and no data.
    const auto cut = [](std::vector<unsigned char> bytes, std::size_t fromEnd) {
        bytes.resize(bytes.size() - fromEnd);
        return bytes;
    };
    // Both header fields are little-endian and their higher bytes are already 0, so one byte each
    // is enough: offset 28 turns 24 bits per pixel into 8, and offset 46 sets the count of colours
    // used to 4.
    const auto shortTable = [](std::vector<unsigned char> bytes) {
        bytes[28] = 8;
        bytes[46] = 4;
        return bytes;
    };
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool loads;
    } cases[] = {
        {"bmp", bmp(4, 2), true},
        {"bmp of width 0", bmp(0, 2), false},
        {"bmp of height 0", bmp(4, 0), false},
        {"bmp of negative width", bmp(-4, 2), false},
        {"bmp claiming 100000 x 100000", bmp(100000, 100000), false},
        {"8-bit bmp of a four-colour table", shortTable(bmp(4, 2)), false},
        {"png", png(4, 2), true},
        {"png whose data chunk runs past its end", testgui::ico::pngWithChunkLength(png(4, 2), "IDAT", 0x5A5A5A5A),
         false},
        {"png without its end chunk", cut(png(4, 2), 12), false},
        {"png claiming 100000 x 100000", testgui::ico::pngClaimingSize(100000, 100000), false},
        {"png one row past the pixel limit", testgui::ico::pngJustPastTheLimit(), false},
        {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, false},
        {"empty file", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses this name, PNG data included. As the plain PNG has to load from a file
        // called .bmp, the format must be judged by content, not by extension.
        const std::filesystem::path file = folder / "image.bmp";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before loadFile opens the path. Truncating keeps the tail of a longer earlier case out
        // of a shorter one.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        // A fresh icon with content for each case: a failed load must empty it, and the 2 × 2 size
        // cannot be mistaken for the expected 4 × 2.
        Icon icon(filledBitmap(2, 2, HalfGreen));
        EXPECT_EQ(icon.loadFile(file.wstring()), c.loads);
        EXPECT_EQ(icon.isEmpty(), !c.loads);
        if (c.loads) {
            EXPECT_EQ(icon.source()->bitmap(100).GetSize(), wxSize(4, 2));
        }
    }
}

TEST(IconPixels, ColourizeOnlyTouchesAlphaOrMaskedBitmaps)
{
    const wxBitmap opaque = filledBitmap(4, 4, Red, false);
    // Guards the premise of the next check: were this bitmap 32 bits deep, it would be colourized
    // and the comparison would say nothing.
    ASSERT_NE(opaque.GetDepth(), 32);
    EXPECT_TRUE(colourizeBitmap(opaque, *wxBLUE).IsSameAs(opaque));

    wxBitmap translucent = filledBitmap(4, 4, HalfGreen);
    // Any value but 1.0 will do; it shows whether the factor is carried over to the new bitmap.
    translucent.SetScaleFactor(2.0);
    const wxBitmap blue = colourizeBitmap(translucent, *wxBLUE);
    EXPECT_EQ(pixelAt(blue, 1, 1), (Rgba{0, 0, 255, 128}));
    EXPECT_DOUBLE_EQ(blue.GetScaleFactor(), 2.0);

    // A masked image keeps its masked pixels.
    wxImage masked = filledImage(4, 1, Red, false);
    // Pixel (0, 0) gets the mask colour and thereby becomes the masked one. It has to keep exactly
    // 1, 2, 3, because a recoloured pixel would no longer match the mask colour and would turn
    // visible.
    masked.SetRGB(0, 0, 1, 2, 3);
    masked.SetMaskColour(1, 2, 3);
    colourizeImage(masked, *wxBLUE);
    EXPECT_EQ(pixelAt(masked, 0, 0), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(masked, 1, 0), (Rgba{0, 0, 255, 255}));
}

// Plain inversion subtracts each channel from 255: 10, 20, 200 become 245, 235, 55. Lightness
// inversion takes white to black. In both the alpha stays as it was.
TEST(IconPixels, InvertedKindsKeepAlpha)
{
    const IconSourcePtr inner = std::make_shared<IconSourceScaled>(filledBitmap(4, 4, Rgba{10, 20, 200, 77}));
    IconSourceInverted inverted(inner);
    EXPECT_EQ(pixelAt(inverted.bitmap(100), 0, 0), (Rgba{245, 235, 55, 77}));

    IconSourceInvertLightness lightness(std::make_shared<IconSourceScaled>(filledBitmap(4, 4, Rgba{255, 255, 255, 90})));
    EXPECT_EQ(pixelAt(lightness.bitmap(100), 3, 3), (Rgba{0, 0, 0, 90}));
    EXPECT_TRUE(lightness.bitmap(100).IsSameAs(lightness.bitmap(100)));
}

// The colourized and inverted kinds change only 32-bit or masked bitmaps, the lightness kind
// every bitmap; all keep alpha, the mask and the scale factor.
TEST(IconPixels, DerivedKindsOverOpaqueTranslucentAndMaskedBitmaps)
{
    // Not pure red, because that has a lightness of 0.5 and inverting the lightness would give it
    // back unchanged, leaving the Lightness rows with nothing to see.
    constexpr Rgba DarkRed{128, 0, 0, 255};
    constexpr Rgba Translucent{10, 20, 200, 77};
    enum class Kind { Colourized, Inverted, Lightness };
    const auto make = [](Kind kind, IconSourcePtr inner) -> IconSourcePtr {
        switch (kind) {
        case Kind::Colourized: return std::make_shared<IconSourceColourized>(std::move(inner), *wxBLUE);
        case Kind::Inverted: return std::make_shared<IconSourceInverted>(std::move(inner));
        case Kind::Lightness: return std::make_shared<IconSourceInvertLightness>(std::move(inner));
        }
        return {};
    };
    // The expected colour for a pixel the kind does change. The Lightness branch calls
    // invertLightness itself, so these cases show only that the kind applies it and keeps the
    // alpha; the numbers of the function are checked in the Hsl tests.
    const auto rule = [](Kind kind, const Rgba& c) {
        if (kind == Kind::Colourized)
            return Rgba{0, 0, 255, c.alpha};
        if (kind == Kind::Inverted)
            return Rgba{static_cast<unsigned char>(255 - c.red), static_cast<unsigned char>(255 - c.green),
                        static_cast<unsigned char>(255 - c.blue), c.alpha};
        const wxColour out = invertLightness(wxColour(c.red, c.green, c.blue));
        return Rgba{out.Red(), out.Green(), out.Blue(), c.alpha};
    };
    enum class Ground { Opaque, Alpha, Masked };
    const auto bitmapOf = [&](Ground ground) {
        wxBitmap bitmap;
        if (ground == Ground::Alpha) {
            bitmap = filledBitmap(4, 4, Translucent);
        } else {
            wxImage image = filledImage(4, 4, DarkRed, false);
            if (ground == Ground::Masked) {
                image.SetRGB(0, 0, 1, 2, 3);
                image.SetMaskColour(1, 2, 3);
            }
            bitmap = wxBitmap(image);
        }
        // Set last, since the assignments above replace the whole bitmap together with its factor.
        bitmap.SetScaleFactor(2.0);
        return bitmap;
    };
    const struct
    {
        Kind kind;
        Ground ground;
        bool changes;
    } cases[] = {
        {Kind::Colourized, Ground::Opaque, false}, {Kind::Colourized, Ground::Alpha, true},
        {Kind::Colourized, Ground::Masked, true},  {Kind::Inverted, Ground::Opaque, false},
        {Kind::Inverted, Ground::Alpha, true},     {Kind::Inverted, Ground::Masked, true},
        {Kind::Lightness, Ground::Opaque, true},   {Kind::Lightness, Ground::Alpha, true},
        {Kind::Lightness, Ground::Masked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", ground " << static_cast<int>(c.ground));
        const wxBitmap inner = bitmapOf(c.ground);
        // The inner source has base scale 200 and is asked for 200 below, so it hands over its own
        // bitmap unresized and the sampled pixels hold no interpolated colours.
        const IconSourcePtr source = make(c.kind, std::make_shared<IconSourceScaled>(inner, 200));
        const wxBitmap out = source->bitmap(200);
        ASSERT_TRUE(out.IsOk());
        EXPECT_DOUBLE_EQ(out.GetScaleFactor(), 2.0);
        EXPECT_EQ(out.GetSize(), inner.GetSize());
        const Rgba original = c.ground == Ground::Alpha ? Translucent : DarkRed;
        // Pixel (2, 2) is away from (0, 0), the one pixel that carries the mask colour, so it
        // shows the ground colour in all three grounds.
        EXPECT_EQ(pixelAt(out, 2, 2), c.changes ? rule(c.kind, original) : original);
        const wxImage image = out.ConvertToImage();
        // The mask has to survive with the same coverage: the corner stays transparent and its
        // neighbour opaque. For the other grounds no mask may appear.
        if (c.ground == Ground::Masked) {
            EXPECT_NE(out.GetMask(), nullptr);
            EXPECT_TRUE(image.IsTransparent(0, 0));
            EXPECT_FALSE(image.IsTransparent(1, 0));
        } else {
            EXPECT_EQ(out.GetMask(), nullptr);
            EXPECT_FALSE(image.HasMask());
        }
    }
}

TEST(Hsl, InvertLightnessSwapsBlackAndWhiteAndKeepsPureColours)
{
    const struct
    {
        wxColour in;
        wxColour want;
    } cases[] = {
        {wxColour(0, 0, 0), wxColour(255, 255, 255)},
        {wxColour(255, 255, 255), wxColour(0, 0, 0)},
        {wxColour(255, 0, 0), wxColour(255, 0, 0)},
        {wxColour(0, 0, 255, 10), wxColour(0, 0, 255, 255)},
        // l = 0.25 -> 0.75 with the same hue and saturation.
        {wxColour(0, 0, 128), wxColour(127, 127, 255)},
    };
    // GetRGBA includes the alpha, so the blue with alpha 10 also shows that the result comes back
    // fully opaque. For 0, 0, 128 the lightness 128 / 510 = 0.251 becomes 0.749, which at full
    // saturation gives 127, 127, 255.
    for (const auto& c : cases) {
        const wxColour out = invertLightness(c.in);
        EXPECT_EQ(out.GetRGBA(), c.want.GetRGBA()) << c.in.GetAsString(wxC2S_HTML_SYNTAX);
    }
}

TEST(Hsl, ColoursSurviveTheRoundTrip)
{
    // The first three have red, green and blue as their largest channel in turn, so the hue is
    // worked out from each of them; the last is nearly black, where rounding errors weigh most.
    // The result has to match exactly after rounding to 8 bits.
    const wxColour colours[] = {wxColour(200, 100, 50), wxColour(12, 250, 90), wxColour(90, 12, 250), wxColour(1, 2, 3)};
    for (const wxColour& colour : colours) {
        const Hsl hsl = rgbToHsl(colour);
        EXPECT_EQ(hslToRgb(hsl.h, hsl.s, hsl.l).GetRGBA(), colour.GetRGBA()) << colour.GetAsString(wxC2S_HTML_SYNTAX);
    }
    const Hsl red = rgbToHsl(wxColour(255, 0, 0));
    EXPECT_FLOAT_EQ(red.l, 0.5F);
    EXPECT_FLOAT_EQ(red.s, 1.0F);
    EXPECT_FLOAT_EQ(red.h, 0.0F);
}

TEST(IconSourceText, FontFollowsTheHeightAndPixelsLoseTheirGround)
{
    IconSourceText text(L"Ab", wxSize(32, 16));
    // The font height is half the height asked for: 16 gives 8 and 32 gives 16.
    EXPECT_EQ(text.fontPixelHeightFor(16), 8);
    EXPECT_EQ(text.fontPixelHeightFor(32), 16);
    const wxBitmap at200 = text.bitmap(200);
    EXPECT_EQ(at200.GetSize(), wxSize(64, 32));
    EXPECT_DOUBLE_EQ(at200.GetScaleFactor(), 2.0);
    // The corner has no text: transparent.
    EXPECT_EQ(pixelAt(at200, 0, 0).alpha, 0);

    EXPECT_FALSE(IconSourceText(L"x", wxSize(0, 0)).bitmap(100).IsOk());
}

// The same pixel as drawn on white and on black; the difference tells how much ground shows
// through. In the last row blue differs most, 201 - 50 = 151, and the alpha is 255 - 151 = 104.
// The wanted colour is the white reading less that 151, so 200 gives 49 and 201 gives 50; it is
// not divided by the alpha. Where only ground is seen, the result is white with alpha 0.
TEST(IconSourceText, AlphaRecoveryOfOnePixel)
{
    const struct
    {
        Rgba white;
        Rgba black;
        Rgba want;
    } cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}},      // background only
        {{10, 20, 30, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},      // fully covered
        {{200, 200, 201, 255}, {50, 50, 50, 255}, {49, 49, 50, 104}},   // partly covered
    };
    for (const auto& c : cases)
        EXPECT_EQ(recoverTextPixel(c.white, c.black), c.want);
}

TEST(IconSourceBackground, FillInsetAndOutlineFollowTheScale)
{
    constexpr Rgba Fill{0, 0, 255, 200};
    constexpr Rgba Border{255, 255, 0, 255};
    constexpr Rgba Clear{0, 0, 0, 0};
    // The inner source is fully transparent too, so each sampled pixel shows the background alone.
    const IconSourcePtr inner = std::make_shared<IconSourceEmpty>(wxSize(10, 10));
    const struct
    {
        int borderWidth;
        int scale;
        int size;
        Rgba corner;
        Rgba inset1;
        Rgba inset2;
    } cases[] = {
        {0, 100, 10, Fill, Fill, Fill},
        {1, 100, 10, Border, Fill, Fill},
        {1, 250, 25, Clear, Border, Fill},
    };
    for (const auto& c : cases) {
        // At scale 250 the 10 units become 25 pixels. The outermost ring is left clear, the next
        // one shows the border and the fill starts at 2. At 100 there is no clear ring: the
        // border, or without one the fill, reaches the edge.
        IconSourceBackground source(inner, SmartColour(Fill), SmartColour(Border), c.borderWidth);
        const wxImage image = source.bitmap(c.scale).ConvertToImage();
        ASSERT_EQ(image.GetWidth(), c.size);
        EXPECT_EQ(pixelAt(image, 0, 0), c.corner) << c.scale;
        // The middle of the right side has to match the corner, so the ring also closes on the far
        // edge.
        EXPECT_EQ(pixelAt(image, c.size - 1, c.size / 2), c.corner) << c.scale;
        EXPECT_EQ(pixelAt(image, 1, 1), c.inset1) << c.scale;
        EXPECT_EQ(pixelAt(image, 2, 5), c.inset2) << c.scale;
    }
    // A width of 1 at 250 is 2.5 and comes down to 2; at 50 it is 0.5 but a wanted border never
    // vanishes, so it becomes 1. A width of 0 means no border and stays 0 at a large scale.
    EXPECT_EQ(backgroundBorderThickness(250, 1), 2);
    EXPECT_EQ(backgroundBorderThickness(50, 1), 1);
    EXPECT_EQ(backgroundBorderThickness(400, 0), 0);
}

// The opaque red hides the blue, while red with alpha 0 leaves the blue fully opaque and adds no
// tint of its own.
TEST(IconSourceBackground, InnerIsDrawnOver)
{
    const Icon icon = Icon(filledBitmap(4, 4, Rgba{255, 0, 0, 255})).withBackground(*wxBLUE);
    EXPECT_EQ(pixelAt(icon.source()->bitmap(100), 2, 2), Red);
    const Icon clear = Icon(filledBitmap(4, 4, Rgba{255, 0, 0, 0})).withBackground(*wxBLUE);
    EXPECT_EQ(pixelAt(clear.source()->bitmap(100), 2, 2), (Rgba{0, 0, 255, 255}));
}

TEST(IconSourceEmpty, TransparentRoundingUp)
{
    // 10 × 1.25 = 12.5 and 3 × 1.25 = 3.75 become 13 and 4, so no fraction of a pixel is cut off.
    IconSourceEmpty source(wxSize(10, 3));
    const wxBitmap at125 = source.bitmap(125);
    EXPECT_EQ(at125.GetSize(), wxSize(13, 4));
    EXPECT_EQ(pixelAt(at125, 5, 1).alpha, 0);
    EXPECT_FALSE(IconSourceEmpty(wxSize(0, 5)).bitmap(100).IsOk());
}

// Every kind that makes bitmaps keeps the last one: asked again for that scale it hands back
// the same bitmap object, and another scale replaces it.
TEST(IconSource, EveryMakingKindReturnsItsCachedBitmapForTheSameScale)
{
    // Base scale 100 is neither of the scales asked for below, so both requests have to make a
    // bitmap instead of returning the original.
    const auto light = [] { return std::make_shared<IconSourceScaled>(filledBitmap(8, 8, HalfGreen), 100); };
    const auto masked = [] {
        wxBitmap bitmap = filledBitmap(8, 8, Red, false);
        // No pixel is blue, so the mask hides nothing, but its presence is what makes the
        // colourized kind act on a bitmap without alpha. The bitmap takes ownership of the new
        // wxMask.
        bitmap.SetMask(new wxMask(bitmap, wxColour(0, 0, 255)));
        return std::make_shared<IconSourceScaled>(bitmap, 100);
    };
    const auto svg = [] {
        auto document = std::make_unique<SvgDocument>();
        document->load("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><path d=\"M 0,0 8,8 0,8 Z\"/></svg>");
        return std::make_shared<IconSourceSvg>(std::move(document), -1);
    };
    const struct
    {
        const char* name;
        std::function<IconSourcePtr()> make;
    } cases[] = {
        {"scaled", light},
        {"bitmap list", [] {
             auto list = std::make_shared<IconSourceBitmaps>();
             list->add(100, filledBitmap(8, 8, Red));
             list->add(200, filledBitmap(16, 16, Red));
             return list;
         }},
        {"ico", [] {
             std::vector<wxImage> images{filledImage(16, 16, Red), filledImage(32, 32, Red)};
             return std::make_shared<IconSourceIco>(std::move(images), 16);
         }},
        {"svg", svg},
        {"text", [] { return std::make_shared<IconSourceText>(kelm::String(L"Ab"), wxSize(16, 8)); }},
        {"colourized", [&] { return std::make_shared<IconSourceColourized>(light(), *wxRED); }},
        {"colourized masked", [&] { return std::make_shared<IconSourceColourized>(masked(), *wxRED); }},
        {"inverted", [&] { return std::make_shared<IconSourceInverted>(light()); }},
        {"lightness inverted", [&] { return std::make_shared<IconSourceInvertLightness>(light()); }},
        {"background", [&] {
             return std::make_shared<IconSourceBackground>(light(), kelm::gui::wx::SmartColour(Rgba{0, 0, 255, 255}),
                                                           kelm::gui::wx::SmartColour(Rgba{0, 0, 0, 255}), 1);
         }},
        {"empty", [] { return std::make_shared<IconSourceEmpty>(wxSize(8, 8)); }},
    };
    for (const auto& c : cases) {
        // A new source for each case, so nothing is cached yet. first and other stay alive through
        // the comparisons, which keeps their data from being freed and reused at the same address.
        const IconSourcePtr source = c.make();
        const wxBitmap first = source->bitmap(150);
        ASSERT_TRUE(first.IsOk()) << c.name;
        EXPECT_DOUBLE_EQ(first.GetScaleFactor(), 1.5) << c.name;
        EXPECT_TRUE(source->bitmap(150).IsSameAs(first)) << c.name;
        const wxBitmap other = source->bitmap(300);
        ASSERT_TRUE(other.IsOk()) << c.name;
        EXPECT_DOUBLE_EQ(other.GetScaleFactor(), 3.0) << c.name;
        EXPECT_FALSE(other.IsSameAs(first)) << c.name;
        EXPECT_GT(other.GetWidth(), first.GetWidth()) << c.name;
        EXPECT_TRUE(source->bitmap(300).IsSameAs(other)) << c.name;
    }
}

// Sources and targets of no pixels give invalid bitmaps (and icons of size (0, 0)), never a
// division by zero or a toolkit assertion.
TEST(IconSource, ZeroSizedSourcesAndTargetsGiveInvalidBitmaps)
{
    // Half a pixel, 1 × 50 / 100, is no pixel: the cases at scale 50 expect an invalid bitmap, not
    // one rounded up to 1 × 1.
    const auto scaledOne = [] { return std::make_shared<IconSourceScaled>(filledBitmap(1, 1, Red), 100); };
    const struct
    {
        const char* name;
        std::function<wxBitmap()> make;
    } cases[] = {
        {"text without height", [] { return IconSourceText(kelm::String(L"A"), wxSize(16, 0)).bitmap(100); }},
        {"text without width", [] { return IconSourceText(kelm::String(L"A"), wxSize(0, 16)).bitmap(200); }},
        {"text into nothing", [] { return IconSourceText(kelm::String(L"A"), wxSize(16, 16)).scaledInside(wxSize()); }},
        {"text of font height 0 at a tiny scale", [] { return IconSourceText(kelm::String(L"A"), wxSize(1, 1)).bitmap(50); }},
        {"empty of no size", [] { return IconSourceEmpty(wxSize()).bitmap(400); }},
        {"empty without height", [] { return IconSourceEmpty(wxSize(5, 0)).bitmap(100); }},
        {"one pixel at half scale", [&] { return scaledOne()->bitmap(50); }},
        {"one pixel at a negative scale", [&] { return scaledOne()->bitmap(-100); }},
        {"one pixel fitted into nothing", [&] { return scaledOne()->scaledInside(wxSize()); }},
        {"list of one pixel at half scale", [] {
             IconSourceBitmaps list;
             list.add(100, filledBitmap(1, 1, Red));
             return list.bitmap(50);
         }},
        {"svg into nothing", [] {
             auto document = std::make_unique<SvgDocument>();
             document->load("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><path d=\"M 0,0 8,8 0,8 Z\"/></svg>");
             return IconSourceSvg(std::move(document), -1).scaledInside(wxSize());
         }},
        {"svg of an empty document", [] { return IconSourceSvg(std::make_unique<SvgDocument>(), 16).bitmap(100); }},
        {"background over nothing", [] {
             return IconSourceBackground(std::make_shared<IconSourceEmpty>(wxSize()), kelm::gui::wx::SmartColour(Rgba{0, 0, 255, 255}),
                                         kelm::gui::wx::SmartColour(Rgba{0, 0, 0, 255}), 1)
                 .bitmap(100);
         }},
        {"colourized over nothing", [] { return IconSourceColourized(std::make_shared<IconSourceEmpty>(wxSize()), *wxRED).bitmap(100); }},
        {"height 0", [] { return scaleBitmapToHeight(filledBitmap(4, 4, Red), 0); }},
        {"negative height", [] { return scaleBitmapToHeight(filledBitmap(4, 4, Red), -4); }},
        {"from an invalid bitmap", [] { return scaleBitmapToHeight(wxBitmap(), 4); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.make().IsOk()) << c.name;

    // Unlike a default icon this one has a source, but one that yields no pixels. Size, bundle and
    // window bitmap have to cope with that as well.
    const Icon nothing(std::make_shared<IconSourceEmpty>(wxSize()));
    EXPECT_EQ(nothing.pixelSize(), wxSize(0, 0));
    EXPECT_FALSE(nothing.toBitmapBundle().IsOk());
    EXPECT_FALSE(nothing.bitmapForWindow().IsOk());
}

TEST(PathIcon, FilledPathAtTwiceTheScale)
{
    // At scale 200 the corners lie at (12, 24), (20, 16) and (12, 8), so pixel (14, 16) is well
    // inside the triangle and away from softened edges, and (4, 4) is outside.
    const Icon icon = pathIcon("M 6,12 10,8 6,4 Z", 0, 0, 16, 16, *wxRED);
    const wxBitmap bitmap = icon.source()->bitmap(200);
    ASSERT_EQ(bitmap.GetSize(), wxSize(32, 32));
    EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0);
    EXPECT_EQ(pixelAt(bitmap, 14, 16), Red);
    EXPECT_EQ(pixelAt(bitmap, 4, 4).alpha, 0);

    // The path fills just the left half of the 8 × 4 view, so the bitmap's size must come from the
    // view, not from the extent of the path.
    const wxBitmap view = iconFromSvgPath("M 0,0 4,0 4,4 0,4 Z", 8, 4, *wxRED).source()->bitmap(100);
    EXPECT_EQ(view.GetSize(), wxSize(8, 4));
}

// With -1 the document's own 16 × 8 is the size at scale 100. A base size replaces the 16 and the
// height follows: 24 gives 24 × 12, which at scale 125 is 30 × 15.
TEST(IconSourceSvg, BaseSizeScalesTheDocument)
{
    const struct
    {
        int baseSize;
        int scale;
        wxSize want;
    } cases[] = {
        {-1, 100, {16, 8}}, {-1, 150, {24, 12}}, {16, 200, {32, 16}}, {32, 100, {32, 16}}, {24, 125, {30, 15}},
    };
    for (const auto& c : cases) {
        auto document = std::make_unique<SvgDocument>();
        document->setViewBox(0, 0, 16, 8);
        document->addPath("M 0,0 16,0 16,8 Z", Red);
        IconSourceSvg source(std::move(document), c.baseSize);
        EXPECT_EQ(source.bitmap(c.scale).GetSize(), c.want) << c.baseSize << " " << c.scale;
    }
}

TEST(IconSourceAutoTheme, DarkSourceIsMadeOnceInTheDarkTheme)
{
    const IconSourcePtr light = std::make_shared<IconSourceScaled>(filledBitmap(4, 4, Rgba{255, 255, 255, 255}));
    IconSourceAutoTheme source(light);
    EXPECT_EQ(pixelAt(source.bitmap(100), 0, 0), (Rgba{255, 255, 255, 255}));
    // The dark source is made on the first request under the dark theme, so until then the pointer
    // is null.
    EXPECT_EQ(source.dark(), nullptr);
    {
        const testgui::ScopedTheme dark(1);
        EXPECT_EQ(pixelAt(source.bitmap(100), 0, 0), (Rgba{0, 0, 0, 255}));
    }
    const IconSourcePtr made = source.dark();
    ASSERT_NE(made, nullptr);
    // Leaving the dark theme brings the light source back at once, while the dark one is kept for
    // later.
    EXPECT_EQ(pixelAt(source.bitmap(100), 0, 0), (Rgba{255, 255, 255, 255}));
    const testgui::ScopedTheme dark(1);
    // Another scale on a second visit to the dark theme: the bitmap is new, but the dark source
    // that makes it must be the one from before.
    source.bitmap(150);
    EXPECT_EQ(source.dark(), made);
}

TEST(IconFunctions, ScaleToHeightRoundsHalfAwayFromZero)
{
    // The width follows the height ratio: 3 × 3 / 2 = 4.5 rounds to 5, and 10 × 3 / 5 is exactly
    // 6.
    const struct
    {
        wxSize in;
        int height;
        wxSize want;
    } cases[] = {{{3, 2}, 3, {5, 3}}, {{10, 5}, 3, {6, 3}}, {{4, 4}, 8, {8, 8}}};
    for (const auto& c : cases)
        EXPECT_EQ(scaleBitmapToHeight(filledBitmap(c.in.x, c.in.y, Red), c.height).GetSize(), c.want);
    EXPECT_FALSE(scaleBitmapToHeight(wxBitmap(), 5).IsOk());

    const IconSourcePtr source = std::make_shared<IconSourceScaled>(filledBitmap(2, 2, HalfGreen));
    EXPECT_EQ(pixelAt(colourizedBitmap(source, *wxRED, 100), 0, 0), (Rgba{255, 0, 0, 128}));
    EXPECT_FALSE(colourizedBitmap(nullptr, *wxRED, 100).IsOk());
    EXPECT_EQ(iconScales(), (std::array<int, 6>{100, 125, 150, 200, 300, 400}));
}

// Makes the calls to render visible. The width of the bitmap encodes the scale, 10 for 100 and 15
// for 150, so a test can tell from the result alone which scale was drawn.
class CountingCache : public ScaledBitmapCache
{
public:
    using ScaledBitmapCache::ScaledBitmapCache;
    int renders = 0;
    int lastScale = 0;

protected:
    wxBitmap render(int scale) override
    {
        ++renders;
        lastScale = scale;
        return filledBitmap(scale / 10, 2, colourToRgba(colour()));
    }
};

TEST(ScaledBitmapCache, RendersAgainOnlyWhenTheScaleOrColourChanges)
{
    testgui::Owned<wxFrame> first(new wxFrame(nullptr, wxID_ANY, L"first"));
    testgui::Owned<wxFrame> second(new wxFrame(nullptr, wxID_ANY, L"second"));
    CountingCache cache(*wxRED);
    {
        const ScopedDpi dpi(96);
        EXPECT_EQ(cache.bitmapFor(first.get()).GetWidth(), 10);
        // Another window at the same scale gets the bitmap already made, because the cache goes by
        // scale and not by window.
        cache.bitmapFor(second.get());
        EXPECT_EQ(cache.renders, 1);
    }
    {
        const ScopedDpi dpi(144);
        EXPECT_EQ(cache.bitmapFor(second.get()).GetWidth(), 15);
        EXPECT_EQ(cache.renders, 2);
        EXPECT_EQ(cache.lastScale, 150);
        // Equal in value to the wxRED it was built with, so setting it must not discard the
        // bitmap. The later colour differs in alpha alone, and that does count as a change.
        cache.setColour(wxColour(255, 0, 0));
        cache.bitmapFor(second.get());
        EXPECT_EQ(cache.renders, 2);
        cache.setColour(wxColour(255, 0, 0, 100));
        cache.bitmapFor(second.get());
        EXPECT_EQ(cache.renders, 3);
    }
}

// The source pointer survives being wrapped, copied with the variant and unwrapped, so no bitmap
// is duplicated. A variant holding a number or nothing gives an empty icon instead of an
// exception.
TEST(IconVariant, IconComesBackSharingItsSource)
{
    const Icon icon(filledBitmap(3, 3, Red));
    const kelm::Variant value = iconToVariant(icon);
    const kelm::Variant copy = value;
    const Icon back = iconFromVariant(copy);
    EXPECT_EQ(back.source(), icon.source());
    EXPECT_EQ(back, icon);
    EXPECT_TRUE(iconFromVariant(kelm::Variant(42)).isEmpty());
    EXPECT_TRUE(iconFromVariant(kelm::Variant()).isEmpty());
}

} // namespace
