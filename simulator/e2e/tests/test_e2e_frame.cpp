// The golden comparison of copied frames: exact outside the text boxes, a tolerance and a
// share of pixels inside them, and pictures that survive a trip through a PNG file.
#include "e2e_frame.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// 8 x 4, a gradient, so that a swapped row or column shows.
e2e::Picture gradient()
{
    e2e::Picture picture;
    picture.width = 8;
    picture.height = 4;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<std::uint32_t>(x * 30) << 16 | static_cast<std::uint32_t>(y * 60) << 8 |
                                     static_cast<std::uint32_t>(x + y));
    return picture;
}

void shift(e2e::Picture& picture, int x, int y, int shiftBits, int by)
{
    std::uint32_t& pixel = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    const int channel = static_cast<int>(pixel >> shiftBits & 0xFF) + by;
    pixel = (pixel & ~(0xFFu << shiftBits)) | static_cast<std::uint32_t>(channel) << shiftBits;
}

} // namespace

TEST(EndToEndFrameComparison, ExactOutsideTheBoxesLooseInside)
{
    // The box covers x 4..7, y 0..1: 8 pixels.
    const std::vector<e2e::Box> boxes = {{4, 0, 4, 2}};
    struct Change
    {
        int x, y, shiftBits, by;
    };
    const struct
    {
        const char* what;
        std::vector<Change> changes;
        std::size_t exactMismatches;
        std::size_t looseWithin;
    } cases[] = {
        {"unchanged", {}, 0, 8},
        {"one step of blue outside", {{0, 3, 0, 1}}, 1, 8},
        {"one step of red just left of the box", {{3, 0, 16, 1}}, 1, 8},
        {"the tolerance inside", {{4, 0, 8, 24}, {7, 1, 0, 24}}, 0, 8},
        {"one past the tolerance inside", {{5, 1, 16, 25}}, 0, 7},
        {"below the box is outside", {{4, 2, 8, 2}}, 1, 8},
    };
    for (const auto& c : cases)
    {
        e2e::Picture actual = gradient();
        for (const Change& change : c.changes)
            shift(actual, change.x, change.y, change.shiftBits, change.by);
        const e2e::Comparison result = e2e::compare(gradient(), actual, boxes, 24);
        EXPECT_TRUE(result.sameSize) << c.what;
        EXPECT_EQ(result.exactMismatches, c.exactMismatches) << c.what;
        EXPECT_EQ(result.loosePixels, 8u) << c.what;
        EXPECT_EQ(result.looseWithin, c.looseWithin) << c.what;
        EXPECT_EQ(result.passes(1.0), c.exactMismatches == 0 && c.looseWithin == 8) << c.what;
        // The diff marks exactly the failing pixels.
        std::size_t marked = 0;
        for (const std::uint32_t pixel : result.diff.pixels)
            marked += pixel == 0x00FF0000u || pixel == 0x00FFFF00u;
        EXPECT_EQ(marked, c.exactMismatches + (8 - c.looseWithin)) << c.what;
    }
}

// The share the end-to-end run asks for inside the text boxes: 99.5 % within the tolerance.
// A box of 400 pixels may hold 2 strays, not 3; a text that is missing or drawn elsewhere
// fails however close the rest of the picture is.
TEST(EndToEndFrameComparison, TheBoxesPassOnlyWithTheirShareOfClosePixels)
{
    constexpr int Width = 60;
    constexpr int Height = 20;
    const e2e::Box box{10, 5, 40, 10};
    e2e::Picture golden;
    golden.width = Width;
    golden.height = Height;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            golden.pixels.push_back(box.contains(x, y) && (x + y) % 3 == 0 ? 0x00C0C0C0u : 0x00101010u);
    const auto paintBox = [&](e2e::Picture& picture, std::uint32_t colour) {
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                picture.pixels[static_cast<std::size_t>(y * Width + x)] = colour;
    };
    const struct
    {
        const char* what;
        int strays;           // pixels of the box's first row changed far beyond the tolerance
        bool blank;           // the whole box in the background colour: the text not drawn
        int everywhereBy;     // every pixel of the box moved by this much in green
        bool passes;
    } cases[] = {
        {"two strays", 2, false, 0, true},
        {"three strays", 3, false, 0, false},
        {"the whole box within the tolerance", 0, false, 24, true},
        {"the whole box just past it", 0, false, 25, false},
        {"the text missing", 0, true, 0, false},
    };
    for (const auto& c : cases)
    {
        e2e::Picture actual = golden;
        if (c.blank)
            paintBox(actual, 0x00101010u);
        for (int y = box.y; y < box.y + box.height && c.everywhereBy != 0; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                shift(actual, x, y, 8, c.everywhereBy);
        for (int i = 0; i < c.strays; ++i)
            actual.pixels[static_cast<std::size_t>(box.y * Width + box.x + i)] ^= 0x00FFFFFFu;
        const e2e::Comparison result = e2e::compare(golden, actual, {box}, 24);
        EXPECT_EQ(result.exactMismatches, 0u) << c.what;
        EXPECT_EQ(result.loosePixels, 400u) << c.what;
        EXPECT_EQ(result.passes(0.995), c.passes) << c.what << ": " << result.looseWithin << " within";
    }
}

TEST(EndToEndFrameComparison, PicturesOfAnotherSizeNeverPass)
{
    e2e::Picture wider = gradient();
    wider.width = 16;
    wider.height = 2;
    const e2e::Comparison result = e2e::compare(gradient(), wider, {}, 24);
    EXPECT_FALSE(result.sameSize);
    EXPECT_FALSE(result.passes(0.0));
}

TEST(EndToEndFrameComparison, APictureReadsBackFromItsPngFile)
{
    testsupport::TempDir folder;
    const e2e::Picture written = gradient();
    ASSERT_TRUE(e2e::writePicture(written, folder / "gradient.png"));
    const std::optional<e2e::Picture> read = e2e::readPicture(folder / "gradient.png");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, written.width);
    EXPECT_EQ(read->height, written.height);
    EXPECT_EQ(read->pixels, written.pixels);
    EXPECT_FALSE(e2e::readPicture(folder / "missing.png"));
}
