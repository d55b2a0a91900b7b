// The store of the setup's fonts: the TrueType faces registered from the font page, used in
// place in memory region 1, their names, the bitmap fonts decoded on first use, and the line
// height of every font, size and face asked for. Nothing is ever removed.
//
// Bitmap font image at its offset of region 1 (little-endian):
//   0  u32  n, the size of the decoded font
//   4  u32  L, the length of the whole image, these 8 bytes included
//   8  L - 8 bytes of run-length code: a byte is produced once; when the next byte equals it,
//      the byte after that is a count k and k more copies follow (value, value, k consumed)
// The image is outside input: it is decoded only when header and code lie inside the region,
// n is within [MinBitmapFontBytes, MaxBitmapFontBytes] and the decoded sheet fits in n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vzve9 {

struct FontFaceMemory
{
    std::uint32_t length = 0;
    const std::uint8_t* start = nullptr;
};

// A decoded bitmap font as the text renderer reads it; data null when there is none.
struct BitmapFontData
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    explicit operator bool() const noexcept { return data != nullptr; }
};

// Bytes produced from a run-length stream into out (at most n); the rest of out is untouched.
std::size_t runLengthDecode(const std::uint8_t* stream, std::size_t streamBytes, std::uint8_t* out,
                            std::size_t n) noexcept;

class FontManager
{
public:
    // Memory region 1, where the setup image and its fonts lie.
    static constexpr std::uint64_t RegionBytes = std::uint64_t{64} << 20;
    static constexpr std::uint32_t BitmapImageHeaderBytes = 8;
    // The sheet width and height and 224 glyph records of 12 bytes come before the sheet.
    static constexpr std::uint32_t BitmapSheetOffset = 2696;
    static constexpr std::uint32_t MinBitmapFontBytes = BitmapSheetOffset;
    static constexpr std::uint32_t MaxBitmapFontBytes = std::uint32_t{8} << 20;
    static constexpr std::size_t MaxNameBytes = 255;

    FontManager() noexcept = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // A name already registered keeps its font; the bytes are not copied.
    void addFont(std::string_view name, const std::uint8_t* start, std::uint32_t length) noexcept;
    // -1 for an unknown name.
    std::int16_t fontIndex(std::string_view name) const noexcept;
    // None for an index (as a signed 16-bit number) outside the faces, and for a face whose
    // bytes do not lie inside region 1.
    std::optional<FontFaceMemory> faceMemory(int index) const noexcept;
    // Decoded once and kept, a missing font as well; null data when there is none.
    BitmapFontData bitmapFont(std::int32_t offset) noexcept;
    // Whole pixels; 0 when it cannot be measured (a negative face index is no face).
    std::int32_t lineHeight(int index, std::uint16_t pixelSize, std::int32_t faceIndex) noexcept;

    std::size_t faceCount() const noexcept { return m_faces.size(); }

private:
    struct Name
    {
        std::string name;
        std::int16_t index;
    };
    struct Bitmap
    {
        std::int32_t offset;
        std::unique_ptr<std::uint8_t[]> bytes;   // null: no font at the offset
        std::uint32_t size;
    };
    struct LineHeight
    {
        std::int16_t index;
        std::uint16_t pixelSize;
        std::int32_t faceIndex;
        std::int32_t height;
    };

    static Bitmap decodeImage(std::int32_t offset) noexcept;
    static std::int32_t measureLineHeight(const FontFaceMemory& face, std::uint16_t pixelSize,
                                          std::int32_t faceIndex) noexcept;

    std::vector<FontFaceMemory> m_faces;
    std::vector<Name> m_names;           // by name, bytes unsigned, the shorter first on a tie
    std::vector<Bitmap> m_bitmaps;       // by offset
    std::vector<LineHeight> m_heights;   // by index, size, face
};

// The process-wide font manager the text fonts and the graphics context use; null before the
// boot makes one.
FontManager* fontManager() noexcept;
void setFontManager(FontManager* fonts) noexcept;

}   // namespace vzve9
