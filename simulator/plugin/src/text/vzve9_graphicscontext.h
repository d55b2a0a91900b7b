// Anti-aliased text in the setup's TrueType fonts: faces opened from memory by FreeType through
// AGG's font engine (at most 32 open, y growing downward, hinting on), glyphs cached per font
// signature (at most 32 caches), drawn as 8-bit coverage into a 24-bit blue-first buffer.
// One context serves one font at a time; the text fonts attach it and select their font right
// before they draw.
#pragma once

#include <cstdint>
#include <memory>

namespace vzve9 {

// Alignment flags of GraphicsContext::drawText.
constexpr std::uint8_t AlignHorizontalMask = 0x03;
constexpr std::uint8_t AlignCentre = 0x01;
constexpr std::uint8_t AlignRight = 0x02;
constexpr std::uint8_t AlignVerticalMask = 0x0C;
constexpr std::uint8_t AlignMiddle = 0x04;

// The code point at the cursor, which moves past the bytes taken. 0 for a malformed sequence
// (a stray continuation byte, a lead byte of five or more, a missing continuation byte); the
// cursor then stands after the bytes examined that were valid.
std::uint32_t nextUtf8CodePoint(const char*& cursor) noexcept;

class GraphicsContext
{
public:
    // Unloaded; when memory for the engine runs out, it stays so and draws nothing.
    GraphicsContext() noexcept;
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The current layer's pixels, clipped to the layer.
    void attachToLayer() noexcept;
    // A caller's own 24-bit buffer; first row is the pixel row 0, stride in bytes.
    void attachToBuffer(std::uint8_t* buffer, std::uint8_t* firstRow, std::uint16_t width, std::uint16_t height,
                        int stride) noexcept;

    // Glyphs are rendered whole into memory: larger sizes, which no 800 x 480 screen can show,
    // would cost gigabytes for one glyph.
    static constexpr int MaxPixelSize = 1024;

    // The loaded flag. A font index without face memory, or a pixel size outside 1 to
    // MaxPixelSize, answers false and keeps the font selected before; a face FreeType refuses
    // unloads the context.
    bool selectFont(int fontIndex, int pixelSize, int faceIndex) noexcept;
    // UTF-8 text; y is the top of the line; colour 0x00RRGGBB.
    void drawText(const char* text, std::uint8_t alignment, double x, double y, std::uint32_t colour) noexcept;
    // The advance width in pixels, kerning included; 0 while unloaded.
    double textWidth(const char* text) noexcept;
    int textWidthPixels(const char* text) noexcept;

    bool loaded() const noexcept { return m_loaded; }
    // The engine's name of the selected face ("<font index>-<face index>"); empty when none.
    const char* faceName() const noexcept;
    int pixelSize() const noexcept { return m_lastSize; }

private:
    struct Engine;

    void renderString(const char* text, double x, double y, std::uint32_t colour) noexcept;
    // The height of the glyph 'X' of the current font, 0 without one.
    int capitalHeight() noexcept;

    std::unique_ptr<Engine> m_engine;
    bool m_loaded = false;
    bool m_attached = false;
    int m_lastFont = -1;
    int m_lastSize = 0;
    int m_lastFace = 0;
    double m_textYOffset = 0;
};

// The process-wide context the text fonts draw with; null before the boot makes one.
GraphicsContext* graphicsContext() noexcept;
void setGraphicsContext(GraphicsContext* context) noexcept;

}   // namespace vzve9
