// The frames of an animated GIF: the file is read once, record by record, keeping every
// frame's colour indexes (clipped to the logical screen), and frames are composed on demand
// over a canvas of the logical screen, each drawn over the one before it as its predecessor's
// disposal leaves it. Each frame also knows when it ends, counted in milliseconds from the
// start of the animation; the loop count a file may carry is not used.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class AnimatedGif
{
public:
    // A logical screen must lie within these sides.
    static constexpr int MaxScreenSide = 4096;
    // The colour indexes of all frames together, with a fixed charge for each frame's record,
    // may hold no more than this by default.
    static constexpr std::size_t MaxHeldBytes = std::size_t{256} << 20;
    // What each frame's record counts besides its indexes, so that a file of countless empty
    // frames meets the limit too.
    static constexpr std::size_t FrameCharge = 1024;
    // The delay, in hundredths of a second, of a frame without a graphic control extension.
    static constexpr std::uint32_t DefaultDelay = 100;

    // maxHeldBytes bounds the frames' colour indexes; tests pass a small one.
    explicit AnimatedGif(std::size_t maxHeldBytes = MaxHeldBytes) : m_maxHeldBytes(maxHeldBytes) {}
    AnimatedGif(const AnimatedGif&) = delete;
    AnimatedGif& operator=(const AnimatedGif&) = delete;

    // Releases any earlier animation, takes the file's bytes over (bytes is left empty) and
    // initialises; whether the animation is loaded.
    bool load(std::vector<std::uint8_t>& bytes);
    // Reads the bytes in fileData; false when there are none. Any failure (not a GIF, a
    // truncated or damaged file, a screen or frame data beyond the limits above, no frame)
    // releases everything, the bytes too.
    bool initialise();
    // Releases the frames and the bytes; not loaded, current frame 0.
    void clear();

    // The frame composed over the frames before it, 24 bits (alpha dropped, so what no frame
    // painted and transparent pixels are black); the null bitmap when the animation is not
    // loaded or the index is not that of a frame. Frames are composed forward from the
    // current frame; an earlier index starts again at frame 0, and frame 0 is always
    // composed afresh.
    wxBitmap frameBitmap(int index);

    // The first frame of a GIF file as a still picture, with alpha: 0 where the frame paints
    // nothing or is transparent. Invalid when the file does not load.
    static wxImage firstFrame(std::span<const std::uint8_t> bytes);

    // The animation gauge may fill this itself and call initialise.
    std::vector<std::uint8_t>& fileData() { return m_fileData; }
    bool loaded() const { return m_loaded; }
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Per frame, when it ends: the running sum of the delays times 10 ms (saturating). The
    // last entry is the length of the animation.
    const std::vector<std::uint32_t>& frameEndTimes() const { return m_frameEndTimes; }
    // The frame the canvas holds.
    int currentFrame() const { return m_currentFrame; }

private:
    struct Frame
    {
        // The frame's rectangle clipped to the logical screen.
        wxRect area;
        // Row by row, de-interlaced.
        std::vector<std::uint8_t> indexes;
        std::array<std::array<std::uint8_t, 3>, 256> palette{};
        int transparentIndex = -1;
        int disposal = 0;
        std::uint32_t delay = DefaultDelay;
    };
    class Reader;

    // Sets width, height and the frames; false on any failure.
    bool readFile();
    void drawFrame(const Frame& frame);
    // What the frame leaves on the canvas for the next one; saved holds the canvas as it was
    // before the frame was drawn.
    void disposeFrame(const Frame& frame, const std::vector<std::uint8_t>& saved);
    bool composeTo(int index);
    // The canvas as an image, with its alpha or without.
    wxImage canvasImage(bool withAlpha) const;

    std::size_t m_maxHeldBytes;
    std::vector<std::uint8_t> m_fileData;
    bool m_loaded = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<Frame> m_frames;
    std::vector<std::uint32_t> m_frameEndTimes;
    int m_currentFrame = 0;
    // RGBA, four bytes a pixel; valid once a frame was composed.
    std::vector<std::uint8_t> m_canvas;
    // The canvas before the current frame was drawn, kept while that frame restores it.
    std::vector<std::uint8_t> m_beforeCurrent;
    bool m_composed = false;
};
