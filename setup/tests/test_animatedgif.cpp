/*
 * Exercises AnimatedGif on GIF files that giftest builds in memory, so a case states its pixels
 * instead of depending on a picture on disk. The bytes go in through load, which empties the
 * caller's vector, or through fileData followed by initialise. frameBitmap then composes a frame
 * and makes it the current one, and the helpers below turn that bitmap into an image whose pixels
 * can be compared. The tests cover timing, composition in any order, the still picture with its
 * transparency, and refusals, after which the object has to look like a new one.
 */
#include "setup_animated_gif.h"

#include "test_animatedgif.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using giftest::Colour;
using giftest::Control;
using giftest::filledFrame;
using giftest::writeGif;

namespace {

using Rgb = std::array<int, 3>;

// Indexes 0 to 4 of the global colours.
const std::vector<Colour> Palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// The palette's entries in palette order, in the type rgbAt returns. An index passed to
// filledFrame and the colour expected on screen have to be changed together.
constexpr Rgb Black = {0, 0, 0};
constexpr Rgb Red = {255, 0, 0};
constexpr Rgb Green = {0, 255, 0};
constexpr Rgb Blue = {0, 0, 255};
constexpr Rgb White = {255, 255, 255};

// Widening the channels to int lets a failed comparison print numbers instead of characters. The
// image must be valid and the position inside it.
Rgb rgbAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Asking for a frame also moves gif's current frame, hence the non-const reference. A refused
// index gives an invalid bitmap, which becomes an invalid image here because it can't be
// converted; callers test IsOk.
wxImage frameImage(AnimatedGif& gif, int index)
{
    const wxBitmap bitmap = gif.frameBitmap(index);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

// Packs the pixels into a string so that one EXPECT_EQ compares a whole frame. wxImage keeps three
// bytes per pixel here, with alpha held apart, so a 4 x 4 frame gives 48 bytes.
std::string imageBytes(const wxImage& image)
{
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<std::size_t>(image.GetWidth() * image.GetHeight() * 3));
}

// Takes the object as const, so the check cannot compose a frame and disturb what it looks at. The
// label tells which of many looped cases failed.
void expectEmpty(const AnimatedGif& gif, const std::string& what)
{
    EXPECT_FALSE(gif.loaded()) << what;
    EXPECT_EQ(gif.frameCount(), 0) << what;
    EXPECT_EQ(gif.width(), 0) << what;
    EXPECT_TRUE(gif.frameEndTimes().empty()) << what;
    EXPECT_EQ(gif.currentFrame(), 0) << what;
}

// A 4 x 4 animation of four frames:
//   0: all red, its bottom-right pixel transparent;
//   1: a green 2 x 2 square at (1, 1), cleared when the frame is disposed;
//   2: one blue pixel at (0, 0), the canvas restored after it;
//   3: a white 2 x 2 square at (2, 2).
std::vector<std::uint8_t> fourFrames()
{
    // The control's first two values are the delay and the transparent index. Index 4 is
    // transparent in this frame alone: the last frame paints the same index as opaque white.
    giftest::Frame first = filledFrame(0, 0, 4, 4, 1, Control{10, 4, DISPOSAL_UNSPECIFIED});
    // Pixels are stored row by row, so the pixel at (3, 3) is 3 * 4 + 3 = 15.
    first.indexes[15] = 4;
    return writeGif(4, 4, Palette,
                    {first, filledFrame(1, 1, 2, 2, 2, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_BACKGROUND}),
                     filledFrame(0, 0, 1, 1, 3, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_PREVIOUS}),
                     filledFrame(2, 2, 2, 2, 4, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_DO_NOT})});
}

// What the frames of fourFrames hold: their records and 16 + 4 + 1 + 4 indexes.
constexpr std::size_t FourFramesHeld = 4 * AnimatedGif::FrameCharge + 25;

} // namespace

// GIF delays count hundredths of a second while the end times are milliseconds: 10, 20 and 5
// become 100, then 100 + 200 = 300, then 300 + 50 = 350. The longest delay, 65535, gives 655350,
// which a 16-bit sum could not hold.
TEST(AnimatedGifTimes, FrameEndTimesAreRunningSumsOfTheDelays)
{
    struct Case
    {
        const char* what;
        std::vector<std::optional<int>> delays;   // none: no control extension
        std::vector<std::uint32_t> want;
    } cases[] = {
        {"three delays", {10, 20, 5}, {100, 300, 350}},
        {"one frame without delay", {0}, {0}},
        {"a frame without control extension lasts a second", {10, std::nullopt}, {100, 1100}},
        {"only a frame without control extension", {std::nullopt}, {1000}},
        {"the longest delay", {65535, 1}, {655350, 655360}},
    };
    for (const Case& c : cases) {
        std::vector<giftest::Frame> frames;
        for (const std::optional<int>& delay : c.delays)
            frames.push_back(filledFrame(0, 0, 2, 2, 1, delay ? std::optional(Control{*delay}) : std::nullopt));
        std::vector<std::uint8_t> bytes = writeGif(2, 2, Palette, frames);
        AnimatedGif gif;
        ASSERT_TRUE(gif.load(bytes)) << c.what;
        // load takes the bytes over, so the vector has to be built anew for each case.
        EXPECT_TRUE(bytes.empty()) << c.what;
        EXPECT_EQ(gif.frameCount(), static_cast<int>(c.delays.size())) << c.what;
        EXPECT_EQ(gif.frameEndTimes(), c.want) << c.what;
    }
}

// Follows single pixels through the disposal methods. At (1, 1) the red of frame 0 turns green,
// then black once frame 1 is cleared; at (0, 0) the blue of frame 2 gives way to the earlier red
// in frame 3.
TEST(AnimatedGifFrames, EachFrameIsDrawnOverWhatItsPredecessorLeaves)
{
    std::vector<std::uint8_t> bytes = fourFrames();
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    EXPECT_EQ(gif.width(), 4);
    EXPECT_EQ(gif.height(), 4);

    struct Case
    {
        int frame;
        int x;
        int y;
        Rgb want;
    } cases[] = {
        {0, 0, 0, Red},   {0, 3, 3, Black},  // the transparent pixel of frame 0 is black
        {0, 1, 1, Red},   {1, 1, 1, Green}, {1, 2, 2, Green}, {1, 0, 0, Red}, {1, 3, 3, Black},
        {2, 0, 0, Blue},  {2, 1, 1, Black}, {2, 2, 2, Black}, {2, 3, 0, Red},   // frame 1's square cleared
        {3, 0, 0, Red},   {3, 1, 1, Black}, {3, 2, 2, White}, {3, 3, 3, White}, // blue pixel restored away
    };
    // The cases stand in ascending frame order, so this loop composes forwards only; going back is
    // tested separately.
    for (const Case& c : cases) {
        const wxImage image = frameImage(gif, c.frame);
        ASSERT_TRUE(image.IsOk()) << c.frame;
        // Frames of the animation come out opaque, which is why a transparent pixel shows as
        // black. Only firstFrame hands out alpha.
        EXPECT_FALSE(image.HasAlpha());
        EXPECT_EQ(rgbAt(image, c.x, c.y), c.want) << "frame " << c.frame << " at " << c.x << "," << c.y;
        EXPECT_EQ(gif.currentFrame(), c.frame);
    }
    EXPECT_EQ(gif.frameBitmap(0).GetDepth(), 24);
}

// The four frames rendered once in order serve as reference. The sequences then repeat, skip and
// go back on the same object, so each also starts from whatever frame the one before it ended on.
TEST(AnimatedGifFrames, ComposingIsTheSameWhicheverOrderFramesAreAskedIn)
{
    std::vector<std::uint8_t> bytes = fourFrames();
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    std::vector<std::string> inOrder;
    for (int i = 0; i < 4; ++i)
        inOrder.push_back(imageBytes(frameImage(gif, i)));

    for (const auto& sequence : std::vector<std::vector<int>>{{3, 1}, {2, 2}, {3, 0, 2}, {1, 3, 3, 1}, {2, 3}}) {
        std::string trail;
        for (const int index : sequence) {
            // The trail lists the indexes asked for so far, since a wrong picture depends on the
            // path that led to it.
            trail += std::to_string(index) + " ";
            EXPECT_EQ(imageBytes(frameImage(gif, index)), inOrder[static_cast<std::size_t>(index)]) << trail;
        }
    }

    // The nearest indexes outside 0 to 3. The last sequence ended on frame 3, so that is the frame
    // a refusal must leave current.
    for (const int index : {-1, 4}) {
        EXPECT_FALSE(gif.frameBitmap(index).IsOk()) << index;
        EXPECT_EQ(gif.currentFrame(), 3) << "a refused index leaves the current frame";
    }
}

TEST(AnimatedGifFrames, InterlacedAndClippedFramesLandWhereTheyBelong)
{
    // Eight rows of one pixel, row y in colour y % 5, stored interlaced.
    giftest::Frame interlaced = filledFrame(0, 0, 1, 8, 0);
    // Indexes are given in screen order. The first pass of an eight-row interlaced GIF holds row 0
    // and the second row 4, so a reader that ignored the flag would show row 4's white in row 1,
    // where red is expected.
    interlaced.indexes = {0, 1, 2, 3, 4, 0, 1, 2};
    interlaced.interlaced = true;
    std::vector<std::uint8_t> bytes = writeGif(1, 8, Palette, {interlaced});
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    const wxImage rows = frameImage(gif, 0);
    const Rgb wantRows[] = {Black, Red, Green, Blue, White, Black, Red, Green};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(rgbAt(rows, 0, y), wantRows[y]) << y;

    // On a 2 x 2 screen: a 3 x 3 frame from (1, 1) shows one pixel, a frame beyond the
    // screen none, a local colour table overrides the global one.
    giftest::Frame local = filledFrame(0, 0, 1, 1, 0);
    // Index 0 is black in the global table, so reading 9, 8, 7 proves that the frame's own table
    // was used.
    local.localColours = {{9, 8, 7}};
    bytes = writeGif(2, 2, Palette, {filledFrame(1, 1, 3, 3, 2), filledFrame(5, 0, 2, 2, 3), local});
    ASSERT_TRUE(gif.load(bytes));
    // Frame 1 lies wholly off the screen, so its picture is still what frame 0 left: green at (1,
    // 1) and nothing elsewhere.
    const wxImage clipped = frameImage(gif, 1);
    EXPECT_EQ(rgbAt(clipped, 1, 1), Green);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}})
        EXPECT_EQ(rgbAt(clipped, x, y), Black) << x << "," << y;
    EXPECT_EQ(rgbAt(frameImage(gif, 2), 0, 0), (Rgb{9, 8, 7}));
}

TEST(AnimatedGifStill, TheFirstFrameKeepsItsTransparency)
{
    // A 3 x 2 screen; the frame covers the left 2 x 2, its top-left pixel transparent.
    giftest::Frame frame = filledFrame(0, 0, 2, 2, 2, Control{0, 4});
    frame.indexes[0] = 4;
    const std::vector<std::uint8_t> bytes = writeGif(3, 2, Palette, {frame, filledFrame(0, 0, 3, 2, 3)});
    // firstFrame is static and reads const bytes, so unlike load it leaves the caller's data in
    // place for the truncated copy below.
    const wxImage still = AnimatedGif::firstFrame(bytes);
    ASSERT_TRUE(still.IsOk());
    ASSERT_TRUE(still.HasAlpha());
    EXPECT_EQ(still.GetSize(), wxSize(3, 2));
    EXPECT_EQ(rgbAt(still, 1, 1), Green);
    EXPECT_EQ(still.GetAlpha(1, 1), 255);
    EXPECT_EQ(still.GetAlpha(0, 0), 0) << "transparent";
    EXPECT_EQ(still.GetAlpha(2, 0), 0) << "never painted";

    // One byte short is refused although the first frame's data is complete: the file is judged as
    // a whole.
    EXPECT_FALSE(AnimatedGif::firstFrame(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)).IsOk());
}

TEST(AnimatedGifLoad, ClearAndANewLoadReleaseTheEarlierAnimation)
{
    std::vector<std::uint8_t> bytes = fourFrames();
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    // Composing frame 2 moves the current frame off 0, so that clear has something to reset.
    ASSERT_TRUE(gif.frameBitmap(2).IsOk());
    gif.clear();
    expectEmpty(gif, "cleared");
    EXPECT_TRUE(gif.fileData().empty());
    EXPECT_FALSE(gif.frameBitmap(0).IsOk());

    // The gauge may put the bytes in place itself.
    gif.fileData() = writeGif(3, 2, Palette, {filledFrame(0, 0, 3, 2, 3)});
    ASSERT_TRUE(gif.initialise());
    EXPECT_EQ(gif.width(), 3);
    EXPECT_EQ(rgbAt(frameImage(gif, 0), 2, 1), Blue);
    EXPECT_FALSE(gif.fileData().empty());

    bytes = fourFrames();
    ASSERT_TRUE(gif.load(bytes));
    EXPECT_EQ(gif.width(), 4);
    EXPECT_EQ(gif.frameCount(), 4);
    EXPECT_EQ(gif.currentFrame(), 0);
    EXPECT_TRUE(gif.initialise()) << "the bytes are kept for another reading";
    EXPECT_EQ(gif.frameCount(), 4);
    AnimatedGif empty;
    EXPECT_FALSE(empty.initialise());
}

TEST(AnimatedGifLoad, RefusedFilesLeaveTheObjectEmpty)
{
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // A 1 x 1 picture, with and without a global colour table, followed by its image data.
    const auto smallest = [](bool colourTable, std::vector<std::uint8_t> codes, std::uint8_t side = 1) {
        // Signature, screen 1 x 1, flags (0x80: two colours follow), background, aspect.
        std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, static_cast<std::uint8_t>(colourTable ? 0x80 : 0), 0, 0};
        // The table's two entries are black and white, three bytes each.
        if (colourTable)
            bytes.insert(bytes.end(), {0, 0, 0, 255, 255, 255});
        // Image separator, position, size, flags, then the minimum code size 2 and the length of
        // the data block. With that size, 4 means clear, 5 means end, and codes start at 3 bits.
        bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, side, 0, side, 0, 0, 2, static_cast<std::uint8_t>(codes.size())});
        bytes.insert(bytes.end(), codes.begin(), codes.end());
        bytes.insert(bytes.end(), {0, 0x3B});
        return bytes;
    };
    // Codes of 3 bits: clear, index 0, end. The bad data starts with code 7, which no table
    // holds yet.
    const std::vector<std::uint8_t> goodCodes = {0x44, 0x01};
    const std::vector<std::uint8_t> badCodes = {0xFF, 0xFF};
    const std::vector<std::uint8_t> noFrames = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Each case uses the normal limit unless it names its own.
        std::size_t limit = AnimatedGif::MaxHeldBytes;
    } cases[] = {
        {"PNG bytes", png},
        {"no bytes", {}},
        {"bad LZW codes", smallest(true, badCodes)},
        {"no frames", noFrames},
        {"no colour table", smallest(false, goodCodes)},
        {"a zero screen", writeGif(0, 0, Palette, {filledFrame(0, 0, 1, 1, 1)})},
        {"a zero screen height", writeGif(4, 0, Palette, {filledFrame(0, 0, 1, 1, 1)})},
        {"a screen too wide", writeGif(AnimatedGif::MaxScreenSide + 1, 1, Palette, {filledFrame(0, 0, 1, 1, 1)})},
        {"a screen too high", writeGif(1, AnimatedGif::MaxScreenSide + 1, Palette, {filledFrame(0, 0, 1, 1, 1)})},
        {"frame data over the limit", fourFrames(), FourFramesHeld - 1},
    };
    // Not const, because load empties the bytes of refused files too, as checked below.
    for (Case& c : cases) {
        AnimatedGif gif(c.limit);
        EXPECT_FALSE(gif.load(c.bytes)) << c.what;
        expectEmpty(gif, c.what);
        EXPECT_TRUE(gif.fileData().empty()) << c.what;
        EXPECT_TRUE(c.bytes.empty()) << c.what;
        EXPECT_FALSE(gif.frameBitmap(0).IsOk()) << c.what;
    }

    // Read from the lowest bit, 0x44 0x01 yields 4, 0 and 5. This picture must load, or the
    // refusals built by the same helper would prove nothing about their own defect.
    std::vector<std::uint8_t> good = smallest(true, goodCodes);
    EXPECT_TRUE(AnimatedGif().load(good)) << "the hand-made picture itself is sound";
    // A frame of no pixels: its data (clear, end) is passed over and it paints nothing.
    std::vector<std::uint8_t> emptyFrame = smallest(true, {0x2C}, 0);
    AnimatedGif empty;
    ASSERT_TRUE(empty.load(emptyFrame));
    EXPECT_EQ(empty.frameCount(), 1);
    EXPECT_EQ(rgbAt(frameImage(empty, 0), 0, 0), Black);
    // Together with the refused case at one byte less, this fixes the limit as inclusive; the
    // widest screen below does the same for MaxScreenSide.
    std::vector<std::uint8_t> atLimit = fourFrames();
    EXPECT_TRUE(AnimatedGif(FourFramesHeld).load(atLimit)) << "exactly at the limit";
    std::vector<std::uint8_t> widest = writeGif(AnimatedGif::MaxScreenSide, 1, Palette, {filledFrame(0, 0, 1, 1, 1)});
    EXPECT_TRUE(AnimatedGif().load(widest));
}

// Cuts the file at each length from 0 to one byte short. The last cut still holds all four frames,
// so complete frames alone don't make a file acceptable.
TEST(AnimatedGifLoad, EveryTruncationIsRefused)
{
    const std::vector<std::uint8_t> whole = fourFrames();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        AnimatedGif gif;
        EXPECT_FALSE(gif.load(bytes)) << length;
        expectEmpty(gif, std::to_string(length));
    }
}
