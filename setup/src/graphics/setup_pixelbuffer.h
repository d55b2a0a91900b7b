// The pixels a gauge page is drawn into: 24 bits a pixel in the byte order blue, green, red,
// each row padded to a multiple of 4 bytes, top row first. The aliased surface (RasterDc) and
// the anti-aliased canvas write the same bytes, so the two kinds of drawing mix freely.
#pragma once

#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelBgr
{
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;

    bool operator==(const PixelBgr& other) const = default;
};

class PixelBuffer
{
public:
    static constexpr int BytesPerPixel = 3;
    static constexpr int RowAlignment = 4;

    PixelBuffer() = default;
    // Black pixels. A side that is not positive, or more pixels than the graphics ever make
    // (MaxImagePixels), gives the empty buffer.
    PixelBuffer(int width, int height);

    // The image's colours; its alpha and mask are not kept. Empty for an invalid image.
    static PixelBuffer fromImage(const wxImage& image);
    // An RGB image of the pixels, without alpha; invalid for the empty buffer.
    wxImage toImage() const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }
    bool empty() const { return m_width == 0; }

    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    std::uint8_t* row(int y) { return m_bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride); }
    const std::uint8_t* row(int y) const
    {
        return m_bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride);
    }

    // The pixel at (x, y), which must lie inside.
    PixelBgr at(int x, int y) const
    {
        const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * BytesPerPixel;
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, PixelBgr pixel)
    {
        std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * BytesPerPixel;
        p[0] = pixel.blue;
        p[1] = pixel.green;
        p[2] = pixel.red;
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    void fill(PixelBgr pixel);

    bool operator==(const PixelBuffer& other) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::vector<std::uint8_t> m_bytes;
};
