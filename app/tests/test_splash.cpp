// The splash card: its layout arithmetic without a display, the display "display_index"
// chooses, and the picture and window under the display. The screenshot "splash" shows the
// card as a user sees it while the designer starts.
#include "app_splash.h"

#include "test_programpictures.h"

#include "cache/kelm_pngfile.h"
#include "gui/app/kelm_gui_wx_splash.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/weakref.h>

#include <cstdint>
#include <ostream>
#include <vector>

// Readable failures: the toolkit's geometry as numbers.
inline void PrintTo(const wxPoint& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}
// gtest finds PrintTo by argument-dependent lookup, so these overloads stand in the global
// namespace beside the wx types. In the unnamed namespace below they would not be found, and a
// failure would fall back to gtest's default printing.
inline void PrintTo(const wxSize& s, std::ostream* out)
{
    *out << s.x << " x " << s.y;
}
inline void PrintTo(const wxRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

using app::SplashLayout;
using app::SplashMeasures;
using app::splashLayout;

namespace {

// The rows fill this type by position, nested braces included, so a field moved in SplashMeasures
// or SplashLayout shifts the numbers without changing the row's look.
struct LayoutRow
{
    const char* what;
    SplashMeasures measures;
    SplashLayout expected;
};

// How the expected numbers arise, in the first row: the width is the largest of the minimum 320,
// the allowance 200 and the logo plus a tenth, 165. The height is 320 * 1.414 = 452. The logo band
// is the larger of the logo's height plus a tenth, 165, and a quarter of the card, 113. The
// version band starts two "8" heights above the bottom, 452 - 24 = 428. The title's middle lies a
// quarter of the way from the logo's last row, 156, to 428, which is 224, so its top is 224 - 15 =
// 209.
TEST(SplashLayout, SizesAndPlacesEveryPartWithIntegerArithmetic)
{
    // logo, title allowance, title, "8" height, minimum width, scale ->
    // W, H, T, logical size, logo, version band, title.
    const LayoutRow rows[] = {
        {"150 x 150 logo, narrow title at 1.0", {{150, 150}, 200, {120, 30}, 12, 320, 1.0},
         {320, 452, 165, {320, 452}, {85, 7}, {0, 428, 320, 12}, {100, 209}}},
        {"a title wider than the minimum", {{150, 150}, 400, {330, 30}, 12, 320, 1.0},
         {400, 565, 165, {400, 565}, {125, 7}, {0, 541, 400, 12}, {35, 237}}},
        {"a logo wider than both", {{400, 100}, 200, {120, 30}, 12, 320, 1.0},
         {440, 622, 155, {440, 622}, {20, 27}, {0, 598, 440, 12}, {160, 229}}},
        {"no logo: nothing above the title", {{0, 0}, 200, {120, 30}, 12, 320, 1.0},
         {320, 452, 113, {320, 452}, {160, 56}, {0, 428, 320, 12}, {100, 133}}},
        {"at 200 %", {{300, 300}, 400, {240, 60}, 24, 640, 2.0},
         {640, 904, 330, {320, 452}, {170, 15}, {0, 856, 640, 24}, {200, 419}}},
        {"at 125 %, the logical size truncated", {{188, 188}, 300, {150, 38}, 15, 400, 1.25},
         {400, 565, 206, {320, 452}, {106, 9}, {0, 535, 400, 15}, {125, 261}}},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.what);
        const SplashLayout got = splashLayout(row.measures);
        EXPECT_EQ(got.width, row.expected.width);
        EXPECT_EQ(got.height, row.expected.height);
        EXPECT_EQ(got.logoBand, row.expected.logoBand);
        // Pixels divided by the scale: 400 x 565 at 1.25 gives 320 x 452, the same logical card as
        // at 1.0.
        EXPECT_EQ(got.logicalSize, row.expected.logicalSize);
        EXPECT_EQ(got.logo, row.expected.logo);
        EXPECT_EQ(got.versionBand, row.expected.versionBand);
        EXPECT_EQ(got.title, row.expected.title);
    }
}

// A setting outside 0 to count - 1, or one that is no number, falls back to display 0 instead of
// failing.
TEST(SplashDisplay, TheSettingChoosesADisplayOnlyWhenItNamesOne)
{
    struct Row
    {
        const char* what;
        kelm::Variant setting;
        unsigned count;
        unsigned expected;
    };
    // The range has to be checked on the 64-bit value. Cut to 32 bits, 2^32 + 1 would become 1 and
    // pass as the second of two displays; 2^40 would become 0 and hide the mistake, so the row
    // with low word 1 is the one that tells.
    const Row rows[] = {
        {"the default", kelm::Variant(0), 2, 0},
        {"the second of two", kelm::Variant(1), 2, 1},
        {"the last of three", kelm::Variant(std::int64_t{2}), 3, 2},
        {"one past the last", kelm::Variant(2), 2, 0},
        {"5 of two", kelm::Variant(5), 2, 0},
        {"negative", kelm::Variant(-1), 2, 0},
        {"huge", kelm::Variant(std::int64_t{1} << 40), 2, 0},
        {"beyond 32 bits, low word 1", kelm::Variant((std::int64_t{1} << 32) + 1), 2, 0},
        {"a number text", kelm::Variant(L"1"), 2, 1},
        {"not a number", kelm::Variant(L"second"), 2, 0},
        {"empty", kelm::Variant(), 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(app::splashDisplayIndex(row.setting, row.count), row.expected);
    }
}

TEST(SplashPicture, AnOpaqueDarkCardInTheProportionOfTheSquareRootOfTwo)
{
    const wxBitmap picture = app::drawSplash();
    ASSERT_TRUE(picture.IsOk());
    const double scale = app::splashScale();
    const int width = picture.GetWidth();
    // Only a lower bound, because the title is measured in the display's font and may make the
    // card wider than the minimum.
    EXPECT_GE(width, static_cast<int>(320 * scale));
    EXPECT_EQ(picture.GetHeight(), static_cast<int>(width * 1.414));

    const wxImage image = picture.ConvertToImage();
    // An assertion that ends the test, since GetAlpha below may only be called on an image that
    // has an alpha channel.
    ASSERT_TRUE(image.HasAlpha());
    int transparent = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetAlpha(x, y) != 255)
                ++transparent;
        }
    }
    EXPECT_EQ(transparent, 0);
    // The corners show the background: nothing is drawn there.
    for (const wxPoint corner : {wxPoint(0, 0), wxPoint(width - 1, picture.GetHeight() - 1)}) {
        EXPECT_EQ(image.GetRed(corner.x, corner.y), 22);
        EXPECT_EQ(image.GetGreen(corner.x, corner.y), 29);
        EXPECT_EQ(image.GetBlue(corner.x, corner.y), 31);
    }
    // White text in the title's rows (the middle) and in the version band (the bottom sixth).
    const auto brightRows = [&image](int top, int bottom) {
        int bright = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                // The high threshold passes over the background and the darker blended edges of
                // the letters, so what counts is the solid part of the strokes.
                if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200)
                    ++bright;
            }
        }
        return bright;
    };
    const int height = image.GetHeight();
    // At 320 x 452 these are rows 113 to 338. They hold the title whether its top is at 209 under
    // a 150-pixel logo or at 133 without one.
    EXPECT_GT(brightRows(height / 4, height * 3 / 4), 0);
    // At a height of 452 this starts at row 376, well above the version band at 428.
    EXPECT_GT(brightRows(height * 5 / 6, height), 0);
}

TEST(SplashPicture, TheLogoSitsCentredInTheTopBand)
{
    // A plain red square in the logo's place, as the program's resources would file it.
    kelm::EnsureImageHandlers();
    // The PNG handler has to be registered before this runs, or SaveFile could not write the
    // format. The bytes are built once and live until the program ends.
    static const std::vector<std::uint8_t> png = [] {
        wxImage square(150, 150);
        square.SetRGB(wxRect(0, 0, 150, 150), 200, 40, 40);
        wxMemoryOutputStream out;
        square.SaveFile(out, wxBITMAP_TYPE_PNG);
        std::vector<std::uint8_t> bytes(out.GetSize());
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    }();
    const apptest::FiledPictures filed;
    apptest::FiledPictures::collection().add({"png", "kelm_logo_150.png", 100, png});
    ASSERT_EQ(app::splashScale(), 1.0) << "the rows below are for a display at 100 %";

    const wxImage image = app::drawSplash().ConvertToImage();
    // Taken from the real width, not from 320, because a wide title font widens the card and moves
    // the logo with it.
    const int left = (image.GetWidth() - 150) / 2;
    const auto isLogo = [&image](int x, int y) {
        // An exact match works because PNG is lossless and the logo is drawn at its own size; a
        // rescaled picture would blend its border pixels.
        return image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 40 && image.GetBlue(x, y) == 40;
    };
    // The logo's band is 165 rows: the square starts at row 7 and ends at row 156.
    EXPECT_TRUE(isLogo(left, 7));
    EXPECT_TRUE(isLogo(left + 149, 156));
    // Two opposite corners inside and their four neighbours outside fix both position and size: a
    // shift or a stretch by one pixel fails at least one check.
    EXPECT_FALSE(isLogo(left - 1, 7));
    EXPECT_FALSE(isLogo(left, 6));
    EXPECT_FALSE(isLogo(left + 150, 156));
    EXPECT_FALSE(isLogo(left + 149, 157));
}

TEST(SplashPicture, ACorruptLogoIsLeftOutAsAMissingOne)
{
    const apptest::FiledPictures filed;
    // The eight bytes that open a PNG, with no chunk after them: the format is recognised, but
    // decoding finds no picture.
    const std::vector<std::uint8_t> signatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    apptest::FiledPictures::collection().add({"png", "kelm_logo_150.png", 100, signatureOnly});
    ASSERT_EQ(app::splashScale(), 1.0) << "the rows below are for a display at 100 %";

    const wxBitmap picture = app::drawSplash();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetHeight(), static_cast<int>(picture.GetWidth() * 1.414));
    // Without a logo the top band is a quarter of the card, and only the background is drawn there.
    const wxImage image = picture.ConvertToImage();
    int drawn = 0;
    // With 452 rows this covers 0 to 112. The title's first row would be about 133, so a pixel of
    // another colour up here could only come from a logo.
    for (int y = 0; y < image.GetHeight() / 4; ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) != 22 || image.GetGreen(x, y) != 29 || image.GetBlue(x, y) != 31)
                ++drawn;
        }
    }
    EXPECT_EQ(drawn, 0);
}

TEST(SplashWindow, FadesInCentredOnTheChosenDisplayAndCloses)
{
    // The program's own pictures, so the screenshot shows the card as the designer starts.
    const apptest::ProgramPictures pictures;
    // The weak reference turns null when the window is destroyed, which is how the end of the test
    // sees that the window is really gone.
    const wxWeakRef<kelm::gui::wx::SplashFrame> splash(app::createSplash());
    ASSERT_TRUE(splash);
    const wxRect area = app::splashArea();
    const wxSize size = splash->picture().GetSize();
    EXPECT_EQ(splash->GetPosition(), wxPoint(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2));
    // The window starts fully transparent. fade(true) returns only when the card is opaque, so the
    // screenshot can follow at once.
    EXPECT_EQ(splash->alpha(), 0.0);
    splash->fade(true);
    EXPECT_EQ(splash->alpha(), 1.0);
    testsupport::saveScreenshot(splash.get(), "splash");

    int closed = 0;
    // Connected before close(), so that the signal cannot be missed; the counter also catches a
    // second emission.
    splash->closed.connect([&closed] { ++closed; });
    EXPECT_TRUE(splash->close());
    // The window outlives close() until the event loop gets to delete it, so the loop has to run
    // here before the reference can become null.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&splash] { return !splash; }));
    EXPECT_EQ(closed, 1);
}

} // namespace
