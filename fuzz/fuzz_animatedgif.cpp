// Animated GIF files: any bytes either load within the limits (a screen of 1 to 4096 pixels a
// side, at least one frame, end times that never go back) or leave the object empty. A loaded
// animation gives every frame asked for at the screen's size, and a frame is the same picture
// whether the frames before it were composed in order or after a jump back.
#include "fuzz_support.h"

#include "graphics/setup_animatedgif.h"
#include "graphics/test_animatedgif.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <string>

namespace {

// Keeps the frames a small input can claim to a size the runs get through quickly.
constexpr std::size_t HeldLimit = std::size_t{16} << 20;
// Frames composed for each input.
constexpr int FramesChecked = 4;

std::string pixelsOf(AnimatedGif& gif, int index)
{
    const wxBitmap bitmap = gif.frameBitmap(index);
    FUZZ_CHECK(bitmap.IsOk(), "frame " + std::to_string(index) + " of a loaded animation is missing");
    FUZZ_CHECK(bitmap.GetWidth() == gif.width() && bitmap.GetHeight() == gif.height(),
               "a frame is not of the screen's size");
    const wxImage image = bitmap.ConvertToImage();
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()) * 3);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using giftest::Control;
    using giftest::filledFrame;
    const std::vector<giftest::Colour> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    giftest::Frame interlaced = filledFrame(1, 0, 3, 9, 2, Control{5, 0, DISPOSE_PREVIOUS});
    interlaced.interlaced = true;
    interlaced.indexes[4] = 0;
    giftest::Frame local = filledFrame(0, 0, 2, 2, 1);
    local.localColours = {{9, 8, 7}, {6, 5, 4}};
    return {
        giftest::writeGif(4, 4, colours, {filledFrame(0, 0, 4, 4, 1, Control{10, 3, DISPOSE_BACKGROUND}),
                                          filledFrame(1, 1, 2, 2, 2, Control{20, NO_TRANSPARENT_COLOR, DISPOSE_PREVIOUS}),
                                          filledFrame(0, 0, 1, 1, 3)}),
        giftest::writeGif(6, 9, colours, {interlaced, local, filledFrame(5, 5, 4, 8, 3)}),
        giftest::writeGif(1, 1, colours, {filledFrame(0, 0, 1, 1, 2, Control{0})}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    AnimatedGif gif(HeldLimit);
    const bool loaded = gif.load(bytes);
    FUZZ_CHECK(bytes.empty(), "load left the bytes with the caller");
    FUZZ_CHECK(loaded == gif.loaded(), "load and loaded disagree");
    if (!loaded) {
        FUZZ_CHECK(gif.frameCount() == 0 && gif.width() == 0 && gif.fileData().empty() && gif.frameEndTimes().empty(),
                   "a refused file left something behind");
        FUZZ_CHECK(!gif.frameBitmap(0).IsOk(), "an empty animation gave a frame");
        return 0;
    }
    FUZZ_CHECK(gif.width() >= 1 && gif.width() <= AnimatedGif::MaxScreenSide && gif.height() >= 1
                   && gif.height() <= AnimatedGif::MaxScreenSide,
               "a screen beyond the limits loaded");
    FUZZ_CHECK(gif.frameCount() >= 1, "an animation without frames loaded");
    const std::vector<std::uint32_t>& ends = gif.frameEndTimes();
    FUZZ_CHECK(static_cast<int>(ends.size()) == gif.frameCount(), "one end time a frame");
    FUZZ_CHECK(std::is_sorted(ends.begin(), ends.end()), "the end times go back");

    const int checked = std::min(gif.frameCount(), FramesChecked);
    std::vector<std::string> inOrder;
    for (int i = 0; i < checked; ++i)
        inOrder.push_back(pixelsOf(gif, i));
    for (int i = checked - 1; i >= 0; --i)
        FUZZ_CHECK(pixelsOf(gif, i) == inOrder[static_cast<std::size_t>(i)],
                   "frame " + std::to_string(i) + " differs after a jump back");
    FUZZ_CHECK(!gif.frameBitmap(gif.frameCount()).IsOk(), "a frame past the last");
    return 0;
}
