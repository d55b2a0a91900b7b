/*
 * Decodes a GIF from memory with giflib and composes its frames into full pictures. Loading from a
 * buffer and taking a still picture both go through initialise, which has the records turned into
 * clipped frames of colour indexes and then sums the delays into end times. Pixels are made on
 * request: composeTo moves the canvas forward, disposing of one frame and drawing the next, and
 * canvasImage copies the result out. The canvas, the saved canvas and the current frame number
 * describe one moment together, so they must change together.
 */
#include "graphics/setup_animatedgif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

// Hands giflib the file's bytes from memory.
class AnimatedGif::Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Called by giflib whenever it wants more bytes. The span shrinks by what was handed out; at
    // the end of the data the count returned is smaller than the one asked for, which giflib
    // treats as a read error, so a truncated file fails.
    static int read(GifFileType* file, GifByteType* out, int count)
    {
        auto& self = *static_cast<Reader*>(file->UserData);
        // A negative count would turn into a huge size_t, so it is raised to 0 first. With 10
        // bytes left and a count of 256, 10 are taken.
        const std::size_t taken = std::min(static_cast<std::size_t>(std::max(count, 0)), self.m_bytes.size());
        std::memcpy(out, self.m_bytes.data(), taken);
        self.m_bytes = self.m_bytes.subspan(taken);
        return static_cast<int>(taken);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

namespace {

struct GifClose
{
    void operator()(GifFileType* file) const
    {
        int error = 0;
        // The error code is dropped: a deleter has no caller to report it to.
        DGifCloseFile(file, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

// Interlaced rows arrive in four passes: every eighth row from 0, every eighth from 4,
// every fourth from 2, every second from 1.
constexpr int InterlaceStart[] = {0, 4, 2, 1};
constexpr int InterlaceStep[] = {8, 8, 4, 2};

// The rows of a frame in the order the file holds them.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. A pass that starts beyond the
    // last row adds nothing.
    for (int pass = 0; pass < 4; ++pass)
        for (int y = InterlaceStart[pass]; y < height; y += InterlaceStep[pass])
            rows.push_back(y);
    return rows;
}

// The graphic control extension that applies to the next frame.
struct Control
{
    // Tells a block that was read from the zeroed one, whose transparent colour 0 would otherwise
    // hide index 0.
    bool present = false;
    GraphicsControlBlock block{};
};

// giflib replaces a frame's local colour table with the next frame's without always freeing
// it; the frame has taken its colours, so the table goes now.
void releaseLocalColours(GifFileType* file)
{
    GifFreeMapObject(file->Image.ColorMap);
    // Without the null, giflib would free the same table again at the next image descriptor or on
    // closing.
    file->Image.ColorMap = nullptr;
}

// Reads one extension with its sub-blocks; a graphic control extension is kept in control.
bool readExtension(GifFileType* file, Control& control)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(file, &code, &block) == GIF_ERROR)
        return false;
    // A control block of the wrong length is ignored, like any extension not understood.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock read{};
        // A sub-block starts with its length and the data follow. If several control blocks
        // precede a frame, the last valid one wins.
        if (DGifExtensionToGCB(block[0], block + 1, &read) == GIF_OK)
            control = {true, read};
    }
    // The sub-blocks are read up to the terminator, where giflib hands back null; otherwise the
    // next record would be looked for in the middle of this extension.
    while (block != nullptr)
        if (DGifGetExtensionNext(file, &block) == GIF_ERROR)
            return false;
    return true;
}

} // namespace

bool AnimatedGif::load(std::vector<std::uint8_t>& bytes)
{
    // The caller must pass a buffer of its own: fileData() would already be emptied here, before
    // its bytes are taken.
    clear();
    m_fileData = std::move(bytes);
    bytes.clear();
    return initialise();
}

bool AnimatedGif::initialise()
{
    m_loaded = false;
    m_frames.clear();
    m_frameEndTimes.clear();
    m_currentFrame = 0;
    m_composed = false;
    // readFile can fail after it has set the sizes and stored some frames, so a failure releases
    // everything.
    if (m_fileData.empty() || !readFile()) {
        clear();
        return false;
    }
    std::uint32_t end = 0;
    for (const Frame& frame : m_frames) {
        // Delays of 10, 0 and 25 give the end times 100, 100 and 350. Adding in 64 bits and
        // capping keeps the times from wrapping round and running backwards.
        const std::uint64_t sum = std::uint64_t{end} + std::uint64_t{frame.delay} * 10;
        end = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
        m_frameEndTimes.push_back(end);
    }
    m_loaded = true;
    return true;
}

// Restores the state of a new object, except for the limit on held bytes given to the constructor.
void AnimatedGif::clear()
{
    m_fileData = {};
    m_loaded = false;
    m_width = m_height = 0;
    m_frames = {};
    m_frameEndTimes = {};
    m_currentFrame = 0;
    m_canvas = {};
    m_beforeCurrent = {};
    m_composed = false;
}

bool AnimatedGif::readFile()
{
    // Declared before the file handle so that it outlives it: giflib keeps a pointer to the
    // reader.
    Reader reader(m_fileData);
    int error = 0;
    const GifFile file(DGifOpen(&reader, &Reader::read, &error));
    if (!file)
        return false;
    // Sides of at most 4096 also bound the canvas: 4096 x 4096 x 4 bytes is 64 MiB.
    if (file->SWidth < 1 || file->SHeight < 1 || file->SWidth > MaxScreenSide || file->SHeight > MaxScreenSide)
        return false;
    m_width = file->SWidth;
    m_height = file->SHeight;

    std::size_t held = 0;
    Control control;
    std::vector<GifPixelType> line;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file.get(), &record) == GIF_ERROR)
            return false;
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!readExtension(file.get(), control))
                return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(file.get()) == GIF_ERROR)
            return false;

        const GifImageDesc& desc = file->Image;
        // A frame's own colour table takes precedence over the global one; a frame with neither
        // fails the file.
        const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
        if (colours == nullptr || desc.Width < 0 || desc.Height < 0)
            return false;
        Frame frame;
        // Clipping to a screen 100 wide: a frame at 90 with width 20 keeps 10 columns, and one at
        // 120 gets left and right both 100 and so width 0.
        const long right = std::min<long>(long{desc.Left} + desc.Width, m_width);
        const long bottom = std::min<long>(long{desc.Top} + desc.Height, m_height);
        const int left = std::min(desc.Left, m_width);
        const int top = std::min(desc.Top, m_height);
        frame.area = wxRect(left, top, static_cast<int>(std::max<long>(right - left, 0)),
                            static_cast<int>(std::max<long>(bottom - top, 0)));
        // Counted and tested before the indexes are allocated, so a frame beyond the limit costs
        // no memory. A 100 x 50 frame counts 1024 + 5000 = 6024.
        held += FrameCharge + static_cast<std::size_t>(frame.area.width) * static_cast<std::size_t>(frame.area.height);
        if (held > m_maxHeldBytes)
            return false;
        frame.indexes.resize(static_cast<std::size_t>(frame.area.width) * static_cast<std::size_t>(frame.area.height));
        // Entries past the end of the table stay black, so every index a byte can hold has a
        // palette entry.
        for (int i = 0; i < std::min(colours->ColorCount, 256); ++i)
            frame.palette[i] = {colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue};
        if (control.present) {
            frame.delay = static_cast<std::uint32_t>(std::max(control.block.DelayTime, 0));
            // giflib gives -1 when the block declares no transparent colour, which no index can
            // equal.
            frame.transparentIndex = control.block.TransparentColor;
            frame.disposal = control.block.DisposalMode;
        }
        // A control block serves one frame only; without the reset the next frame would inherit
        // its delay, transparency and disposal.
        control = {};

        if (desc.Width == 0 || desc.Height == 0) {
            // No pixels to decode: the compressed data is skipped as it stands.
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(file.get(), &codeSize, &block) == GIF_ERROR)
                return false;
            while (block != nullptr)
                if (DGifGetCodeNext(file.get(), &block) == GIF_ERROR)
                    return false;
        } else {
            line.resize(static_cast<std::size_t>(desc.Width));
            // Rows off the screen are decoded as well, because the compressed data can only be
            // read in sequence. Each line is read at full width and only the clipped part is
            // copied.
            for (const int row : rowOrder(desc.Height, desc.Interlace)) {
                if (DGifGetLine(file.get(), line.data(), desc.Width) == GIF_ERROR)
                    return false;
                // For a frame that starts on the screen this is simply the row. For one that
                // starts below it the clipped height is 0, so the test that follows drops every
                // row.
                const int y = desc.Top + row - frame.area.y;
                if (y < 0 || y >= frame.area.height || frame.area.width == 0)
                    continue;
                // A frame with columns on the screen starts on it: its left edge is the clip's.
                std::copy_n(line.begin(), frame.area.width,
                            frame.indexes.begin() + static_cast<std::ptrdiff_t>(y) * frame.area.width);
            }
        }
        m_frames.push_back(std::move(frame));
        releaseLocalColours(file.get());
    }
    return !m_frames.empty();
}

// Transparent pixels are skipped, so what earlier frames painted there shows through.
void AnimatedGif::drawFrame(const Frame& frame)
{
    for (int y = 0; y < frame.area.height; ++y) {
        const std::uint8_t* indexes = frame.indexes.data() + static_cast<std::size_t>(y) * frame.area.width;
        // Four bytes a pixel: on a screen 100 wide, row 2 of a frame at x 10, y 5 starts at ((5 +
        // 2) * 100 + 10) * 4 = 2840.
        std::uint8_t* pixel = m_canvas.data() + (static_cast<std::size_t>(frame.area.y + y) * m_width + frame.area.x) * 4;
        for (int x = 0; x < frame.area.width; ++x, pixel += 4) {
            if (indexes[x] == frame.transparentIndex)
                continue;
            const auto& colour = frame.palette[indexes[x]];
            std::copy(colour.begin(), colour.end(), pixel);
            pixel[3] = 255;
        }
    }
}

// Runs when the next frame is due, not right after drawing, so the canvas shows the frame until
// then. Background disposal clears the area to transparent black, not to a colour from the file;
// other disposal values leave the canvas as it is.
void AnimatedGif::disposeFrame(const Frame& frame, const std::vector<std::uint8_t>& saved)
{
    if (frame.disposal == DISPOSE_PREVIOUS) {
        m_canvas = saved;
    } else if (frame.disposal == DISPOSE_BACKGROUND) {
        for (int y = frame.area.y; y < frame.area.y + frame.area.height; ++y) {
            const auto row = m_canvas.begin() + (static_cast<std::ptrdiff_t>(y) * m_width + frame.area.x) * 4;
            std::fill(row, row + static_cast<std::ptrdiff_t>(frame.area.width) * 4, 0);
        }
    }
}

bool AnimatedGif::composeTo(int index)
{
    if (!m_loaded || index < 0 || index >= frameCount())
        return false;
    // The canvas can only move forward. Going from frame 5 to 7 takes two steps, while going from
    // 5 to 3 starts at 0 and draws 1, 2 and 3 again.
    if (index == 0 || index < m_currentFrame || !m_composed) {
        m_canvas.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, 0);
        if (m_frames[0].disposal == DISPOSE_PREVIOUS)
            m_beforeCurrent = m_canvas;
        drawFrame(m_frames[0]);
        m_currentFrame = 0;
        m_composed = true;
    }
    while (m_currentFrame < index) {
        // The order matters: the old frame is disposed of first, then the canvas is saved if the
        // new frame will need it back, and only then is the new frame drawn.
        disposeFrame(m_frames[m_currentFrame], m_beforeCurrent);
        ++m_currentFrame;
        if (m_frames[m_currentFrame].disposal == DISPOSE_PREVIOUS)
            m_beforeCurrent = m_canvas;
        drawFrame(m_frames[m_currentFrame]);
    }
    return true;
}

wxImage AnimatedGif::canvasImage(bool withAlpha) const
{
    wxImage image(m_width, m_height, false);
    // Allocates the alpha plane. Without this call GetAlpha returns null, which the loop tests
    // for.
    if (withAlpha)
        image.SetAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    for (std::size_t i = 0; i < count; ++i) {
        std::copy_n(m_canvas.data() + i * 4, 3, rgb + i * 3);
        if (alpha != nullptr)
            alpha[i] = m_canvas[i * 4 + 3];
    }
    return image;
}

wxBitmap AnimatedGif::frameBitmap(int index)
{
    return composeTo(index) ? wxBitmap(canvasImage(false), 24) : wxNullBitmap;
}

// The whole file is read although one frame is wanted, so damage in a later frame also gives an
// invalid image.
wxImage AnimatedGif::firstFrame(std::span<const std::uint8_t> bytes)
{
    AnimatedGif gif;
    gif.m_fileData.assign(bytes.begin(), bytes.end());
    return gif.initialise() && gif.composeTo(0) ? gif.canvasImage(true) : wxImage();
}
