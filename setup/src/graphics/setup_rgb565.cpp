#include "graphics/setup_rgb565.h"

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Rgba8 = kelm::ColourRgba<unsigned char>;

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Below this many bytes raw pixels are left as they are, signature or not.
constexpr std::size_t PngGuardMinimumBytes = 16;

// One channel of the dithering: its shift to the pixel's precision and the largest value
// there.
struct DitherChannel
{
    int shift;
    int maximum;
};
constexpr std::array<DitherChannel, 3> DitherChannels = {{{3, 31}, {2, 63}, {3, 31}}};

using ErrorCell = std::array<int, 3>;

// The resampler computes positions in 1/256 pixel in an int: positions stay well inside it.
constexpr double MaxResamplePosition = 1 << 20;

// Raw pixel data is read back with format detection first; data that happened to begin with
// the PNG signature would be taken for a broken PNG file.
void breakPngSignature(std::vector<std::uint16_t>& pixels)
{
    if (pixels.size() * 2 < PngGuardMinimumBytes)
        return;
    const std::vector<std::uint8_t> head = rgb565Bytes(std::span(pixels).first(PngSignature.size() / 2));
    if (std::equal(head.begin(), head.end(), PngSignature.begin()))
        ++pixels[0];   // the low byte is 0x89: the first byte becomes 0x8A
}

unsigned char premultiplied(unsigned char channel, unsigned char alpha)
{
    return static_cast<unsigned char>((channel * alpha + 127) / 255);
}

// The image's pixels as premultiplied RGBA, four bytes each.
std::vector<std::uint8_t> premultipliedPixels(const wxImage& image)
{
    const int count = image.GetWidth() * image.GetHeight();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const unsigned char a = alpha ? alpha[i] : 255;
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = premultiplied(rgb[i * 3 + c], a);
        out[i * 4 + 3] = a;
    }
    return out;
}

std::array<std::uint8_t, 4> premultipliedPixel(const Rgba8& colour)
{
    return {premultiplied(colour.red, colour.alpha), premultiplied(colour.green, colour.alpha),
            premultiplied(colour.blue, colour.alpha), colour.alpha};
}

// The premultiplied pixels back as an image with alpha. A pixel that holds the fill as it was
// laid down (every pixel the picture does not reach) gives the fill itself: premultiplying a
// partly transparent colour loses bits that dividing by its alpha cannot bring back.
wxImage imageFromPremultiplied(const std::vector<std::uint8_t>& pixels, const wxSize& size, const Rgba8& fill)
{
    wxImage image(size, false);
    image.SetAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const std::array<unsigned char, 3> fillColour = {fill.red, fill.green, fill.blue};
    const std::array<std::uint8_t, 4> fillPixel = premultipliedPixel(fill);
    const int count = size.GetWidth() * size.GetHeight();
    for (int i = 0; i < count; ++i) {
        const auto pixel = pixels.begin() + static_cast<std::ptrdiff_t>(i) * 4;
        const unsigned a = pixel[3];
        alpha[i] = static_cast<unsigned char>(a);
        const bool isFill = std::equal(fillPixel.begin(), fillPixel.end(), pixel);
        for (int c = 0; c < 3; ++c) {
            const unsigned value = pixel[c];
            rgb[i * 3 + c] = a == 0 || isFill ? fillColour[c]
                                              : static_cast<unsigned char>(std::min(255u, (value * 255 + a / 2) / a));
        }
    }
    return image;
}

// Whether every output corner maps to a finite source position inside the resampler's range;
// the mapping is affine, so the corners bound the whole rectangle.
bool mappingFits(const agg::trans_affine& outputToSource, const wxSize& outputSize)
{
    const double width = outputSize.GetWidth();
    const double height = outputSize.GetHeight();
    const std::array<std::array<double, 2>, 4> corners = {{{0, 0}, {width, 0}, {0, height}, {width, height}}};
    for (auto [x, y] : corners) {
        outputToSource.transform(&x, &y);
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > MaxResamplePosition
            || std::abs(y) > MaxResamplePosition)
            return false;
    }
    return true;
}

template <class Accessor>
void renderResampled(agg::rendering_buffer& output, Accessor& accessor, const agg::trans_affine& outputToSource)
{
    using PixelFormat = agg::pixfmt_rgba32_pre;
    PixelFormat target(output);
    agg::renderer_base<PixelFormat> renderer(target);

    agg::rasterizer_scanline_aa<> rasterizer;
    const double width = output.width();
    const double height = output.height();
    rasterizer.move_to_d(0, 0);
    rasterizer.line_to_d(width, 0);
    rasterizer.line_to_d(width, height);
    rasterizer.line_to_d(0, height);
    rasterizer.close_polygon();

    agg::image_filter_lut filter;
    filter.calculate(agg::image_filter_mitchell(1.0 / 3.0, 1.0 / 3.0), true);
    agg::span_interpolator_linear<> interpolator(const_cast<agg::trans_affine&>(outputToSource));
    agg::span_image_resample_rgba_affine<Accessor> spans(accessor, interpolator, filter);
    agg::span_allocator<agg::rgba8> allocator;
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa(rasterizer, scanline, renderer, allocator, spans);
}

} // namespace

std::vector<std::uint16_t> toRgb565Dithered(const wxImage& image)
{
    if (!image.IsOk())
        return {};
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* rgb = image.GetData();

    // Two rows of error cells; the cell of pixel x is x + 1, so x - 1 and x + 1 always exist.
    std::vector<ErrorCell> current(static_cast<std::size_t>(width) + 2);
    std::vector<ErrorCell> next(current.size());
    for (int y = 0; y < height; ++y) {
        ErrorCell carry{};
        for (int x = 0; x < width; ++x) {
            std::array<int, 3> quantised{};
            for (std::size_t c = 0; c < 3; ++c) {
                const int value = rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                const int error = carry[c] + current[x + 1][c];
                const int adjusted = value + error / 16;   // truncates toward zero
                const DitherChannel channel = DitherChannels[c];
                quantised[c] = std::clamp(adjusted, 0, 255) >> channel.shift;
                const int residue = adjusted - quantised[c] * 255 / channel.maximum;
                carry[c] = 7 * residue;
                next[x][c] += 3 * residue;
                next[x + 1][c] += 5 * residue;
                next[x + 2][c] = residue;
            }
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(quantised[0] << 11 | quantised[1] << 5 | quantised[2]);
        }
        current.swap(next);
        std::fill(next.begin(), next.end(), ErrorCell{});
    }
    breakPngSignature(pixels);
    return pixels;
}

std::vector<std::uint8_t> rgb565Bytes(std::span<const std::uint16_t> pixels)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 2);
    for (const std::uint16_t pixel : pixels) {
        bytes.push_back(static_cast<std::uint8_t>(pixel & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
    }
    return bytes;
}

wxImage imageFromRgb565(std::span<const std::uint8_t> bytes, const wxSize& size)
{
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    if (width <= 0 || height <= 0)
        return {};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes.size() / 2 < count)
        return {};
    wxImage image(size, false);
    if (!image.IsOk())
        return {};
    unsigned char* rgb = image.GetData();
    for (std::size_t i = 0; i < count; ++i) {
        const auto pixel = static_cast<std::uint16_t>(bytes[i * 2] | bytes[i * 2 + 1] << 8);
        rgb[i * 3] = redOfRgb565(pixel);
        rgb[i * 3 + 1] = greenOfRgb565(pixel);
        rgb[i * 3 + 2] = blueOfRgb565(pixel);
    }
    return image;
}

wxImage imageWithAlpha(const wxImage& image)
{
    wxImage out = image.Copy();
    if (out.IsOk() && !out.HasAlpha())
        out.InitAlpha();
    return out;
}

wxImage resampleAffine(const wxImage& source, const agg::trans_affine& outputToSource, const wxSize& outputSize,
                       SourceEdge edge, const Rgba8& fill)
{
    if (outputSize.GetWidth() <= 0 || outputSize.GetHeight() <= 0)
        return {};
    const unsigned width = static_cast<unsigned>(outputSize.GetWidth());
    const unsigned height = static_cast<unsigned>(outputSize.GetHeight());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const std::array<std::uint8_t, 4> fillPixel = premultipliedPixel(fill);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::copy(fillPixel.begin(), fillPixel.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));

    if (source.IsOk() && source.HasAlpha() && mappingFits(outputToSource, outputSize)) {
        std::vector<std::uint8_t> sourcePixels = premultipliedPixels(source);
        agg::rendering_buffer sourceBuffer(sourcePixels.data(), static_cast<unsigned>(source.GetWidth()),
                                           static_cast<unsigned>(source.GetHeight()), source.GetWidth() * 4);
        agg::pixfmt_rgba32_pre sourceFormat(sourceBuffer);
        agg::rendering_buffer output(pixels.data(), width, height, static_cast<int>(width * 4));
        if (edge == SourceEdge::Repeat) {
            agg::image_accessor_clone<agg::pixfmt_rgba32_pre> accessor(sourceFormat);
            renderResampled(output, accessor, outputToSource);
        } else {
            agg::image_accessor_clip<agg::pixfmt_rgba32_pre> accessor(sourceFormat, agg::rgba8(0, 0, 0, 0));
            renderResampled(output, accessor, outputToSource);
        }
    }
    return imageFromPremultiplied(pixels, outputSize, fill);
}

wxBitmap rotateBitmap(const wxBitmap& source, double angle, const wxPoint2DDouble& centre)
{
    if (!source.IsOk() || !std::isfinite(angle) || !std::isfinite(centre.m_x) || !std::isfinite(centre.m_y))
        return wxNullBitmap;
    const wxSize size = source.GetSize();
    // An output position goes to the source position it shows: about the centre, back by
    // the angle. With y pointing down this turns the picture clockwise for a positive angle.
    const agg::trans_affine outputToSource = agg::trans_affine_translation(-centre.m_x, -centre.m_y)
                                             * agg::trans_affine_rotation(-angle * std::numbers::pi / 180.0)
                                             * agg::trans_affine_translation(centre.m_x, centre.m_y);
    if (!mappingFits(outputToSource, size))
        return wxNullBitmap;
    const int depth = source.GetDepth();
    const wxImage drawn = depth == 24 || depth == 32 ? imageWithAlpha(source.ConvertToImage()) : wxImage();
    return wxBitmap(resampleAffine(drawn, outputToSource, size, SourceEdge::Repeat, Rgba8{}), 32);
}
