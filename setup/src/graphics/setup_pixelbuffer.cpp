/*
 * Keeps pixels in padded blue-green-red rows and converts them from and to wxImage, whose rows are
 * packed red-green-blue, so each copy walks the buffer by row() and the image by one running
 * pointer.
 */
#include "graphics/setup_pixelbuffer.h"

#include "graphics/setup_rgb565.h"


PixelBuffer::PixelBuffer(int width, int height)
{
    // Widened to 64 bits before multiplying, as two large int sides would overflow; returning here
    // leaves all sizes at 0, which empty() tests.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > MaxImagePixels)
        return;
    m_width = width;
    m_height = height;
    // Rounds the row up to whole 4-byte units: width 5 needs 15 bytes and gets a stride of 16.
    m_stride = (width * BytesPerPixel + RowAlignment - 1) / RowAlignment * RowAlignment;
    m_bytes.assign(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(height), 0);
}

PixelBuffer PixelBuffer::fromImage(const wxImage& image)
{
    if (!image.IsOk())
        return {};
    PixelBuffer buffer(image.GetWidth(), image.GetHeight());
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < buffer.m_height; ++y) {
        std::uint8_t* out = buffer.row(y);
        for (int x = 0; x < buffer.m_width; ++x, rgb += 3, out += BytesPerPixel) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    return buffer;
}

wxImage PixelBuffer::toImage() const
{
    if (empty())
        return {};
    // The false skips clearing, since the loops write every pixel.
    wxImage image(m_width, m_height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* in = row(y);
        for (int x = 0; x < m_width; ++x, rgb += 3, in += BytesPerPixel) {
            rgb[0] = in[2];
            rgb[1] = in[1];
            rgb[2] = in[0];
        }
    }
    return image;
}

void PixelBuffer::fill(PixelBgr pixel)
{
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* out = row(y);
        for (int x = 0; x < m_width; ++x, out += BytesPerPixel) {
            out[0] = pixel.blue;
            out[1] = pixel.green;
            out[2] = pixel.red;
        }
    }
}
