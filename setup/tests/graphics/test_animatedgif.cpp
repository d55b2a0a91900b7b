/*
 * Builds small GIF files in memory, loads them into AnimatedGif and compares the composed frames,
 * end times and error states with known results. Some expected pictures are written out by hand;
 * others come from a second, simple compositor here that is run on animations made from a seed.
 * Loading empties the vector it is given, so tests fill or copy the bytes again before each load.
 * Frames are asked for in order, backwards and repeatedly, because the picture of a frame depends
 * on those before it but must not depend on which was drawn last.
 */
#include "graphics/setup_animatedgif.h"

#include "graphics/test_animatedgif.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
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
// These follow Palette entry by entry, so a pixel painted with index 2 reads back as Green. Black
// is also what an unpainted pixel reads as.
constexpr Rgb Black = {0, 0, 0};
constexpr Rgb Red = {255, 0, 0};
constexpr Rgb Green = {0, 255, 0};
constexpr Rgb Blue = {0, 0, 255};
constexpr Rgb White = {255, 255, 255};

Rgb rgbAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Asking for a frame also makes it the current one, so calling this changes the animation's state.
// An index that is refused comes back as an image whose IsOk() is false.
wxImage frameImage(AnimatedGif& gif, int index)
{
    const wxBitmap bitmap = gif.frameBitmap(index);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

// Three bytes per pixel, row by row and without alpha, the same layout as the canvases of
// referenceFrames, so the two can be compared as strings.
std::string imageBytes(const wxImage& image)
{
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<std::size_t>(image.GetWidth() * image.GetHeight() * 3));
}

// The state wanted after clear() and after a refused load. The file bytes are not looked at here;
// tests that care about them check fileData() themselves.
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
    giftest::Frame first = filledFrame(0, 0, 4, 4, 1, Control{10, 4, DISPOSAL_UNSPECIFIED});
    // Index 15 is row 3, column 3 of the 4 x 4 frame. Index 4 is white in the palette, so a reader
    // that ignored the transparency would show white there, not black.
    first.indexes[15] = 4;
    return writeGif(4, 4, Palette,
                    {first, filledFrame(1, 1, 2, 2, 2, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_BACKGROUND}),
                     filledFrame(0, 0, 1, 1, 3, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_PREVIOUS}),
                     filledFrame(2, 2, 2, 2, 4, Control{10, NO_TRANSPARENT_COLOR, DISPOSE_DO_NOT})});
}

// The canvas after each frame, worked out from the frames as the format describes them: a
// zeroed canvas, each frame painting its pixels on the screen except the transparent index,
// then disposal 2 clearing its rectangle and 3 putting back what was there before it.
std::vector<std::string> referenceFrames(int width, int height, const std::vector<Colour>& global,
                                         const std::vector<giftest::Frame>& frames)
{
    std::vector<std::string> out;
    // Zero bytes are black, so pixels that no frame paints compare equal to black ones.
    std::string canvas(static_cast<std::size_t>(width * height * 3), '\0');
    for (const giftest::Frame& frame : frames) {
        // Taken before painting, as DISPOSE_PREVIOUS has to bring back the canvas this frame was
        // drawn on.
        const std::string before = canvas;
        const std::vector<Colour>& colours = frame.localColours.empty() ? global : frame.localColours;
        // Without a control block no index is transparent: NO_TRANSPARENT_COLOR is negative and
        // the indexes are bytes, so the two never match.
        const int transparent = frame.control ? frame.control->transparentIndex : NO_TRANSPARENT_COLOR;
        // Only the right and bottom edges are tested, because the frames handed in never start
        // left of or above the screen.
        const auto onScreen = [&](int x, int y) { return x < width && y < height; };
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // The indexes run from the top row down even for an interlaced frame; that flag
                // only changes the order of rows in the file, so it plays no part here.
                const int index = frame.indexes[static_cast<std::size_t>(y * frame.width + x)];
                if (index == transparent || !onScreen(frame.left + x, frame.top + y))
                    continue;
                // On a screen 4 wide, pixel (1, 0) of a frame placed at (1, 1) lands on (2, 1): (1
                // * 4 + 2) * 3 = byte 18.
                const std::size_t at = static_cast<std::size_t>(((frame.top + y) * width + frame.left + x) * 3);
                for (int c = 0; c < 3; ++c)
                    canvas[at + static_cast<std::size_t>(c)] = static_cast<char>(colours[static_cast<std::size_t>(index)][static_cast<std::size_t>(c)]);
            }
        }
        // Stored before the disposal, which changes only what the next frame is drawn over.
        out.push_back(canvas);
        const int disposal = frame.control ? frame.control->disposal : DISPOSAL_UNSPECIFIED;
        if (disposal == DISPOSE_PREVIOUS) {
            canvas = before;
        } else if (disposal == DISPOSE_BACKGROUND) {
            // The whole rectangle is cleared, including pixels the frame left alone because they
            // were transparent. Parts beyond the screen are skipped.
            for (int y = frame.top; y < frame.top + frame.height; ++y)
                for (int x = frame.left; x < frame.left + frame.width; ++x)
                    if (onScreen(x, y))
                        canvas.replace(static_cast<std::size_t>((y * width + x) * 3), 3, 3, '\0');
        }
    }
    return out;
}

// An animation made up from a seed: frames of random rectangles (some reaching beyond the
// screen), indexes, disposals, transparency, local colours, interlacing and delays.
struct RandomAnimation
{
    int width;
    int height;
    std::vector<Colour> global;
    std::vector<giftest::Frame> frames;
};

// Equal seeds give equal animations within one standard library. Each value is drawn from the same
// generator, so adding, removing or reordering a draw changes everything that follows it.
RandomAnimation randomAnimation(unsigned seed)
{
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Braces evaluate their arguments from left to right, which fixes that the width is drawn
    // before the height.
    RandomAnimation animation{between(1, 12), between(1, 12), {}, {}};
    // The first component is at least 1, so no painted pixel is black and a missing one cannot
    // pass for unpainted canvas. The local colours below are not black either.
    for (int i = 0; i < 6; ++i)
        animation.global.push_back({static_cast<std::uint8_t>(between(1, 255)), static_cast<std::uint8_t>(between(0, 255)),
                                    static_cast<std::uint8_t>(between(0, 255))});
    const int count = between(1, 7);
    for (int f = 0; f < count; ++f) {
        giftest::Frame frame;
        // The position may equal the screen's width or height, which puts the frame wholly
        // outside; sizes up to 9 x 11 let others reach over the edge.
        frame.left = between(0, animation.width);
        frame.top = between(0, animation.height);
        frame.width = between(1, 9);
        frame.height = between(1, 11);
        frame.interlaced = between(0, 2) == 0;
        if (between(0, 3) == 0)
            frame.localColours = {{17, 34, 51}, {68, 85, 102}, {119, 136, 153}};
        // Keeps each index, and any transparent index, within the table the frame uses: 0 to 5 for
        // the global colours, 0 to 2 for the local ones.
        const int colours = frame.localColours.empty() ? 6 : 3;
        for (int p = 0; p < frame.width * frame.height; ++p)
            frame.indexes.push_back(static_cast<std::uint8_t>(between(0, colours - 1)));
        // About one frame in five has no control block, which covers the default delay, disposal
        // and lack of transparency.
        if (between(0, 4) != 0)
            frame.control = Control{between(0, 30), between(0, 1) == 0 ? between(0, colours - 1) : NO_TRANSPARENT_COLOR,
                                    between(0, 3)};
        animation.frames.push_back(frame);
    }
    return animation;
}

// What the frames of fourFrames hold: their records and 16 + 4 + 1 + 4 indexes.
constexpr std::size_t FourFramesHeld = 4 * AnimatedGif::FrameCharge + 25;

} // namespace

TEST(AnimatedGifTimes, FrameEndTimesAreRunningSumsOfTheDelays)
{
    struct Case
    {
        const char* what;
        std::vector<std::optional<int>> delays;   // none: no control extension
        // In milliseconds, while the delays are in hundredths of a second: 10, 20 and 5 end at
        // 100, 300 and 350. The longest delay gives 65535 * 10 = 655350, which would not fit in 16
        // bits.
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
        // load() takes the bytes over, so the vector cannot be used for a second load without
        // filling it again.
        EXPECT_TRUE(bytes.empty()) << c.what;
        EXPECT_EQ(gif.frameCount(), static_cast<int>(c.delays.size())) << c.what;
        EXPECT_EQ(gif.frameEndTimes(), c.want) << c.what;
    }
}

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
    // The cases never step backwards, so this covers playing forward, with some frames asked for
    // more than once.
    for (const Case& c : cases) {
        const wxImage image = frameImage(gif, c.frame);
        ASSERT_TRUE(image.IsOk()) << c.frame;
        // In a composed frame transparency shows as black canvas, not as alpha; only firstFrame()
        // gives an image with alpha.
        EXPECT_FALSE(image.HasAlpha());
        EXPECT_EQ(rgbAt(image, c.x, c.y), c.want) << "frame " << c.frame << " at " << c.x << "," << c.y;
        EXPECT_EQ(gif.currentFrame(), c.frame);
    }
    EXPECT_EQ(gif.frameBitmap(0).GetDepth(), 24);
}

TEST(AnimatedGifFrames, ComposingIsTheSameWhicheverOrderFramesAreAskedIn)
{
    std::vector<std::uint8_t> bytes = fourFrames();
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    // The pictures from one pass forward serve as the reference for the jumps below.
    std::vector<std::string> inOrder;
    for (int i = 0; i < 4; ++i)
        inOrder.push_back(imageBytes(frameImage(gif, i)));

    // All sequences run on the same object, so each starts from the frame the previous one ended
    // on. The last must end on frame 3, which the check of refused indexes below expects to be
    // current.
    for (const auto& sequence : std::vector<std::vector<int>>{{3, 1}, {2, 2}, {3, 0, 2}, {1, 3, 3, 1}, {2, 3}}) {
        std::string trail;
        for (const int index : sequence) {
            trail += std::to_string(index) + " ";
            EXPECT_EQ(imageBytes(frameImage(gif, index)), inOrder[static_cast<std::size_t>(index)]) << trail;
        }
    }

    // The nearest indexes on either side of the valid range 0 to 3.
    for (const int index : {-1, 4}) {
        EXPECT_FALSE(gif.frameBitmap(index).IsOk()) << index;
        EXPECT_EQ(gif.currentFrame(), 3) << "a refused index leaves the current frame";
    }
}

TEST(AnimatedGifFrames, InterlacedAndClippedFramesLandWhereTheyBelong)
{
    // Eight rows of one pixel, row y in colour y % 5, stored interlaced.
    giftest::Frame interlaced = filledFrame(0, 0, 1, 8, 0);
    // Given from the top row down; the file holds them in the order 0, 4, 2, 6, 1, 3, 5, 7. A
    // reader that ignored the flag would show row 4's white in row 1 where red belongs.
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
    local.localColours = {{9, 8, 7}};
    bytes = writeGif(2, 2, Palette, {filledFrame(1, 1, 3, 3, 2), filledFrame(5, 0, 2, 2, 3), local});
    ASSERT_TRUE(gif.load(bytes));
    // Frame 1 lies wholly beyond the screen, so its picture is what frame 0 left: a single green
    // pixel.
    const wxImage clipped = frameImage(gif, 1);
    EXPECT_EQ(rgbAt(clipped, 1, 1), Green);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}})
        EXPECT_EQ(rgbAt(clipped, x, y), Black) << x << "," << y;
    // Index 0 is black in the global table, so this colour can only come from the local one.
    EXPECT_EQ(rgbAt(frameImage(gif, 2), 0, 0), (Rgb{9, 8, 7}));
}

TEST(AnimatedGifStill, TheFirstFrameKeepsItsTransparency)
{
    // A 3 x 2 screen; the frame covers the left 2 x 2, its top-left pixel transparent.
    giftest::Frame frame = filledFrame(0, 0, 2, 2, 2, Control{0, 4});
    frame.indexes[0] = 4;
    // The second frame would paint the whole screen blue; none of it may show in the still.
    const std::vector<std::uint8_t> bytes = writeGif(3, 2, Palette, {frame, filledFrame(0, 0, 3, 2, 3)});
    const wxImage still = AnimatedGif::firstFrame(bytes);
    ASSERT_TRUE(still.IsOk());
    ASSERT_TRUE(still.HasAlpha());
    EXPECT_EQ(still.GetSize(), wxSize(3, 2));
    EXPECT_EQ(rgbAt(still, 1, 1), Green);
    EXPECT_EQ(still.GetAlpha(1, 1), 255);
    EXPECT_EQ(still.GetAlpha(0, 0), 0) << "transparent";
    // Column 2 lies outside the frame, which is 2 wide. Unpainted pixels get alpha 0 just like
    // transparent ones.
    EXPECT_EQ(still.GetAlpha(2, 0), 0) << "never painted";

    // Only the last byte is missing, so the first frame is still complete, yet a file that ends
    // early yields no picture at all.
    EXPECT_FALSE(AnimatedGif::firstFrame(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)).IsOk());
}

TEST(AnimatedGifLoad, ClearAndANewLoadReleaseTheEarlierAnimation)
{
    std::vector<std::uint8_t> bytes = fourFrames();
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    // Drawing a frame first means clear() has composed pixels and a current frame to reset, not
    // just a freshly loaded file.
    ASSERT_TRUE(gif.frameBitmap(2).IsOk());
    gif.clear();
    expectEmpty(gif, "cleared");
    EXPECT_TRUE(gif.fileData().empty());
    EXPECT_FALSE(gif.frameBitmap(0).IsOk());

    // The gauge may put the bytes in place itself.
    gif.fileData() = writeGif(3, 2, Palette, {filledFrame(0, 0, 3, 2, 3)});
    // initialise() reads what fileData() holds and, unlike load(), takes no argument. The bytes
    // stay there afterwards, so it can be called again.
    ASSERT_TRUE(gif.initialise());
    EXPECT_EQ(gif.width(), 3);
    EXPECT_EQ(rgbAt(frameImage(gif, 0), 2, 1), Blue);
    EXPECT_FALSE(gif.fileData().empty());

    // The first load emptied this vector. The new one goes into an object that still holds the 3 x
    // 2 picture, whose size and frame count must be replaced.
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
        if (colourTable)
            bytes.insert(bytes.end(), {0, 0, 0, 255, 255, 255});
        // An image block at (0, 0), side x side pixels, with no local colours. The 2 is the LZW
        // code size, which makes 4 the clear code and 5 the end code; the last byte is the length
        // of the data that follows.
        bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, side, 0, side, 0, 0, 2, static_cast<std::uint8_t>(codes.size())});
        bytes.insert(bytes.end(), codes.begin(), codes.end());
        // The zero ends the image data and 0x3B ends the file.
        bytes.insert(bytes.end(), {0, 0x3B});
        return bytes;
    };
    // Codes of 3 bits: clear, index 0, end. The bad data starts with code 7, which no table
    // holds yet.
    const std::vector<std::uint8_t> goodCodes = {0x44, 0x01};
    const std::vector<std::uint8_t> badCodes = {0xFF, 0xFF};
    // A complete header with neither a colour table nor an image, followed at once by the end of
    // the file.
    const std::vector<std::uint8_t> noFrames = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Only the last case sets its own limit; the others are refused under the normal one for
        // what is wrong in their bytes.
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
    // Not const, because load() empties the bytes of the case.
    for (Case& c : cases) {
        AnimatedGif gif(c.limit);
        EXPECT_FALSE(gif.load(c.bytes)) << c.what;
        expectEmpty(gif, c.what);
        EXPECT_TRUE(gif.fileData().empty()) << c.what;
        // A refused load consumes the caller's bytes too, so they cannot be tried again from the
        // same vector.
        EXPECT_TRUE(c.bytes.empty()) << c.what;
        EXPECT_FALSE(gif.frameBitmap(0).IsOk()) << c.what;
    }

    // The bad-codes and no-colour-table cases each differ from this picture in one respect, so its
    // loading shows that they are refused for that reason alone.
    std::vector<std::uint8_t> good = smallest(true, goodCodes);
    EXPECT_TRUE(AnimatedGif().load(good)) << "the hand-made picture itself is sound";
    // A frame of no pixels: its data (clear, end) is passed over and it paints nothing.
    std::vector<std::uint8_t> emptyFrame = smallest(true, {0x2C}, 0);
    AnimatedGif empty;
    ASSERT_TRUE(empty.load(emptyFrame));
    EXPECT_EQ(empty.frameCount(), 1);
    EXPECT_EQ(rgbAt(frameImage(empty, 0), 0, 0), Black);
    // With the table's case one byte below, this pins the limit as inclusive.
    std::vector<std::uint8_t> atLimit = fourFrames();
    EXPECT_TRUE(AnimatedGif(FourFramesHeld).load(atLimit)) << "exactly at the limit";
    // A side of exactly MaxScreenSide is accepted; one more is refused in the table above.
    std::vector<std::uint8_t> widest = writeGif(AnimatedGif::MaxScreenSide, 1, Palette, {filledFrame(0, 0, 1, 1, 1)});
    EXPECT_TRUE(AnimatedGif().load(widest));
}

TEST(AnimatedGifLoad, EveryTruncationIsRefused)
{
    const std::vector<std::uint8_t> whole = fourFrames();
    // The longest prefix lacks just one byte. Prefixes that already hold whole frames are refused
    // as well: there is no partly loaded animation.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        AnimatedGif gif;
        EXPECT_FALSE(gif.load(bytes)) << length;
        expectEmpty(gif, std::to_string(length));
    }
}

TEST(AnimatedGifFrames, AgreeWithTheCompositingRulesOnMadeUpAnimations)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const RandomAnimation animation = randomAnimation(seed);
        // Both this and the file are made from the same frames, so a difference points to the
        // writing, reading or composing of the GIF.
        const std::vector<std::string> want =
            referenceFrames(animation.width, animation.height, animation.global, animation.frames);
        std::vector<std::uint8_t> bytes = writeGif(animation.width, animation.height, animation.global, animation.frames);
        AnimatedGif gif;
        ASSERT_TRUE(gif.load(bytes)) << seed;
        ASSERT_EQ(gif.frameCount(), static_cast<int>(animation.frames.size())) << seed;
        std::uint32_t end = 0;
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            const std::optional<Control>& control = animation.frames[i].control;
            // Delays of 7 and then no control block would end at 70 and 1070.
            end += static_cast<std::uint32_t>(control ? control->delay * 10 : 1000);
            EXPECT_EQ(gif.frameEndTimes()[i], end) << seed << " frame " << i;
        }
        // In order, then in an order of jumps both ways and repeats.
        std::mt19937 random(seed);
        std::vector<int> order;
        for (int i = 0; i < gif.frameCount(); ++i)
            order.push_back(i);
        for (int i = 0; i < 12; ++i)
            order.push_back(std::uniform_int_distribution<int>(0, gif.frameCount() - 1)(random));
        std::string trail;
        for (const int index : order) {
            trail += std::to_string(index) + " ";
            const wxImage image = frameImage(gif, index);
            // Stops here because the byte comparison below needs a usable image.
            ASSERT_TRUE(image.IsOk()) << seed << ": " << trail;
            // The bytes alone would not tell a 2 x 6 picture from a 3 x 4 one: both have 36.
            ASSERT_EQ(image.GetSize(), wxSize(animation.width, animation.height));
            EXPECT_EQ(imageBytes(image), want[static_cast<std::size_t>(index)]) << "seed " << seed << ": " << trail;
            EXPECT_EQ(gif.currentFrame(), index);
        }
    }
}

TEST(AnimatedGifFrames, DisposalOfTheFirstFrameAndTransparencyOverEarlierFrames)
{
    // Frame 0 paints red and is restored away (3), frame 1 paints green with a transparent
    // left half over the empty canvas and is cleared (2), frame 2 paints blue in the middle
    // with a transparent border over the canvas frame 1's disposal left.
    giftest::Frame halfClear = filledFrame(0, 0, 4, 2, 2, Control{1, 0, DISPOSE_BACKGROUND});
    // In a frame 4 wide these are columns 0 and 1 of both rows.
    for (const int i : {0, 1, 4, 5})
        halfClear.indexes[static_cast<std::size_t>(i)] = 0;
    giftest::Frame bordered = filledFrame(0, 0, 4, 2, 3, Control{1, 0, DISPOSE_DO_NOT});
    // The top-left pixel (0, 0) and the bottom-right pixel (3, 1); all others stay blue.
    bordered.indexes[0] = bordered.indexes[7] = 0;
    std::vector<std::uint8_t> bytes = writeGif(
        4, 2, Palette, {filledFrame(0, 0, 4, 2, 1, Control{1, NO_TRANSPARENT_COLOR, DISPOSE_PREVIOUS}), halfClear, bordered});
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    struct Case
    {
        int frame;
        // Frame 1's left half must be black, not red, because frame 0 was taken away before it.
        // Frame 2's corners are black for the same reason and because frame 1 was cleared.
        std::vector<Rgb> pixels;   // row by row
    } cases[] = {
        {0, {Red, Red, Red, Red, Red, Red, Red, Red}},
        {1, {Black, Black, Green, Green, Black, Black, Green, Green}},
        {2, {Black, Blue, Blue, Blue, Blue, Blue, Blue, Black}},
        {1, {Black, Black, Green, Green, Black, Black, Green, Green}},
    };
    // The last case goes back from frame 2 to frame 1, whose picture must not keep any blue.
    for (const Case& c : cases) {
        const wxImage image = frameImage(gif, c.frame);
        ASSERT_TRUE(image.IsOk());
        // Pixel 6, for example, is at (6 % 4, 6 / 4) = (2, 1).
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(rgbAt(image, i % 4, i / 4), c.pixels[static_cast<std::size_t>(i)]) << c.frame << " pixel " << i;
    }
}

TEST(AnimatedGifFrames, InterlacedRowsLandInPlaceForEveryHeight)
{
    // Interlacing stores the rows in four passes, and small heights leave some of them empty: with
    // 3 rows the second pass, which starts at row 4, has none. 17 rows give the first pass three:
    // 0, 8 and 16.
    for (int height = 1; height <= 17; ++height) {
        // Placed one row down, so that the frame's own offset is tested together with the order of
        // its rows.
        giftest::Frame frame = filledFrame(0, 1, 1, height, 0);
        for (int y = 0; y < height; ++y)
            frame.indexes[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(y % 5);
        frame.interlaced = true;
        std::vector<std::uint8_t> bytes = writeGif(1, height + 1, Palette, {frame});
        AnimatedGif gif;
        ASSERT_TRUE(gif.load(bytes)) << height;
        const wxImage image = frameImage(gif, 0);
        EXPECT_EQ(rgbAt(image, 0, 0), Black) << height;
        const Rgb colours[] = {Black, Red, Green, Blue, White};
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(rgbAt(image, 0, y + 1), colours[y % 5]) << height << " row " << y;
    }
}

TEST(AnimatedGifTimes, OtherExtensionsNeitherTakeNorLoseTheControlBlock)
{
    // A comment between a control block and its frame, and a loop count after the colour
    // table: the delay still belongs to the frame and the loop count changes nothing.
    std::vector<std::uint8_t> bytes =
        writeGif(2, 2, Palette, {filledFrame(0, 0, 2, 2, 1, Control{7}), filledFrame(0, 0, 2, 2, 2, Control{3})});
    // The low three bits n of the flags byte stand for 2^(n + 1) colours of 3 bytes. With n = 2
    // that is 3 << 3 = 24 bytes, and the first block starts at 13 + 24 = 37, after the 13 bytes of
    // signature and screen.
    const std::size_t colourTable = 3u << ((bytes[10] & 7) + 1);
    const std::size_t afterHeader = 13 + colourTable;
    // The insertions below count on the first frame's control block standing right here, so the
    // test stops if it does not.
    ASSERT_EQ(bytes[afterHeader], 0x21);
    ASSERT_EQ(bytes[afterHeader + 1], 0xF9);
    const std::vector<std::uint8_t> comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    // The control block is 8 bytes long, so this lands between it and its image. It has to come
    // before the next insertion, which moves everything from afterHeader on by 19 bytes.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterHeader + 8), comment.begin(), comment.end());
    const std::vector<std::uint8_t> loop = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0};
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterHeader), loop.begin(), loop.end());
    AnimatedGif gif;
    ASSERT_TRUE(gif.load(bytes));
    // If the comment used up the control block, the first frame would last 1000 ms instead of 70.
    EXPECT_EQ(gif.frameEndTimes(), (std::vector<std::uint32_t>{70, 100}));
    EXPECT_EQ(rgbAt(frameImage(gif, 1), 1, 1), Green);
}

TEST(AnimatedGifLoad, EveryTruncationOfARicherFileIsRefused)
{
    // Interlacing, local colours, transparency and every disposal in one file.
    const RandomAnimation animation = [] {
        // Searching for a seed, not naming one, keeps the test valid where the library's
        // distributions give other numbers.
        for (unsigned seed = 1;; ++seed) {
            RandomAnimation candidate = randomAnimation(seed);
            bool interlaced = false;
            bool local = false;
            for (const giftest::Frame& frame : candidate.frames) {
                interlaced |= frame.interlaced;
                local |= !frame.localColours.empty();
            }
            // Interlacing, a local table and at least four frames are demanded; the disposals and
            // transparency are whatever the seed brings.
            if (interlaced && local && candidate.frames.size() >= 4)
                return candidate;
        }
    }();
    const std::vector<std::uint8_t> whole = writeGif(animation.width, animation.height, animation.global, animation.frames);
    std::vector<std::uint8_t> copy = whole;
    // Shows that the whole file loads, so the refusals below come from the missing bytes. It uses
    // a copy because the loop still needs the original.
    ASSERT_TRUE(AnimatedGif().load(copy));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        AnimatedGif gif;
        EXPECT_FALSE(gif.load(bytes)) << length;
        expectEmpty(gif, std::to_string(length));
        // The cut bytes must not stay behind, or a later initialise() would read them.
        EXPECT_TRUE(gif.fileData().empty()) << length;
    }
}
