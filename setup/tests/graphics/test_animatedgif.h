// GIF files made in memory with giflib's encoder, for the animated GIF tests, the benchmark
// and the fuzz seeds.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace giftest {

using Colour = std::array<std::uint8_t, 3>;

// Values of the graphics control extension that writeGif puts before a frame. The defaults mean no
// delay, no transparent index and no stated disposal; Control{0, 1} makes index 1 transparent.
struct Control
{
    int delay = 0;   // hundredths of a second
    int transparentIndex = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
};

// One image of the file. writeGif reads indexes[y * width + x] without a bounds check, so indexes
// must hold at least width x height entries.
struct Frame
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // width x height colour indexes, row by row from the top.
    std::vector<std::uint8_t> indexes;
    // Changes only the order in which rows are written; indexes stay in top-down order either way.
    bool interlaced = false;
    std::optional<Control> control;
    // Empty: the frame uses the global colours.
    std::vector<Colour> localColours;
};

// A frame of one colour index.
inline Frame filledFrame(int left, int top, int width, int height, std::uint8_t index, std::optional<Control> control = {})
{
    Frame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.indexes.assign(static_cast<std::size_t>(width * height), index);
    frame.control = control;
    return frame;
}

namespace detail {

struct MapFree
{
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapFree>;

// giflib takes colour tables of a power of two entries only.
inline ColourMap colourMap(const std::vector<Colour>& colours)
{
    // A null map makes giflib write no colour table, which is how a frame falls back to the global
    // one.
    if (colours.empty())
        return nullptr;
    // Starts at 2 and doubles: one colour gives 2 entries, three give 4, five give 8. The entries
    // past the given colours stay black.
    int count = 2;
    while (count < static_cast<int>(colours.size()))
        count *= 2;
    std::vector<GifColorType> table(static_cast<std::size_t>(count), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colours.size(); ++i)
        table[i] = {colours[i][0], colours[i][1], colours[i][2]};
    return ColourMap(GifMakeMapObject(count, table.data()));
}

inline int append(GifFileType* file, const GifByteType* bytes, int count)
{
    // UserData is the vector whose address was passed to EGifOpen. Returning the full count tells
    // giflib that the write succeeded.
    auto& out = *static_cast<std::vector<std::uint8_t>*>(file->UserData);
    out.insert(out.end(), bytes, bytes + count);
    return count;
}

inline void check(int result, const char* what)
{
    if (result == GIF_ERROR)
        throw std::runtime_error(what);
}

} // namespace detail

inline std::vector<std::uint8_t> writeGif(int screenWidth, int screenHeight, const std::vector<Colour>& globalColours,
                                          const std::vector<Frame>& frames)
{
    // Declared before the closer and so destroyed after it: closing during a throw still writes
    // into this vector.
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, &detail::append, &error);
    if (file == nullptr)
        throw std::runtime_error("EGifOpen");
    struct Closer
    {
        GifFileType* file;
        ~Closer()
        {
            int ignored = 0;
            if (file != nullptr)
                EGifCloseFile(file, &ignored);
        }
    } closer{file};

    // Control extensions belong to GIF89a, and the version is written along with the screen
    // descriptor, so it has to be chosen first.
    EGifSetGifVersion(file, true);
    const detail::ColourMap global = detail::colourMap(globalColours);
    detail::check(EGifPutScreenDesc(file, screenWidth, screenHeight, 8, 0, global.get()), "screen");
    for (const Frame& frame : frames) {
        if (frame.control) {
            GraphicsControlBlock block{frame.control->disposal, false, frame.control->delay,
                                       frame.control->transparentIndex};
            GifByteType extension[4];
            const auto length = static_cast<int>(EGifGCBToExtension(&block, extension));
            detail::check(EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, length, extension), "control");
        }
        const detail::ColourMap local = detail::colourMap(frame.localColours);
        detail::check(EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                                       local.get()),
                      "image");
        std::vector<int> rows;
        if (frame.interlaced) {
            // The four interlace passes. A height of 5 gives the rows 0, 4, 2, 1, 3.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < frame.height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                rows.push_back(y);
        }
        // giflib masks the pixels in the buffer it is given, so each row is copied here and the
        // frame stays untouched.
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
        for (const int y : rows) {
            for (int x = 0; x < frame.width; ++x)
                line[static_cast<std::size_t>(x)] = frame.indexes[static_cast<std::size_t>(y * frame.width + x)];
            detail::check(EGifPutLine(file, line.data(), frame.width), "line");
        }
        // giflib keeps its own copy of a local colour table and loses it when the next frame
        // has none.
        GifFreeMapObject(file->Image.ColorMap);
        // Closing frees this pointer too; left set, it would be freed twice.
        file->Image.ColorMap = nullptr;
    }
    // Disarms the closer, as the explicit close below frees the file and reports a failure. That
    // close also writes the trailer, so out is complete only afterwards.
    closer.file = nullptr;
    if (EGifCloseFile(file, &error) == GIF_ERROR)
        throw std::runtime_error("EGifCloseFile");
    return out;
}

} // namespace giftest
