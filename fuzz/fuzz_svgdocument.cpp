// SVG icon text from packed resources and from icons saved inside user files: loading takes
// any bytes and either reads a document (possibly partial) or fails with a kelm::Exception,
// and the document then draws at 16 x 16 and 48 x 48 into 32-bit and 24-bit buffers. Drawing
// changes nothing of the document: a second drawing gives the same pixels.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "gui/icons/kelm_gui_svgdocument.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace {

using kelm::gui::wx::SvgDocument;

// Draws into a fresh buffer of its own on each call and returns it by value, so the caller can
// compare two drawings byte for byte without one overwriting the other.
std::vector<std::uint8_t> drawn(SvgDocument& document, unsigned size, SvgDocument::PixelLayout layout)
{
    const unsigned channels = layout == SvgDocument::PixelLayout::Rgba32 ? 4 : 3;
    // Every byte starts at the same value, so pixels the drawing leaves untouched also compare
    // equal between two calls. At 48 pixels and four channels this is 48 * 48 * 4 = 9216 bytes.
    std::vector<std::uint8_t> pixels(size * size * channels, 0x40);
    // The rows are packed without padding: 48 pixels in Rgb24 make a stride of 144 bytes, 16
    // pixels in Rgba32 one of 64. The target rectangle covers the whole buffer.
    document.draw(pixels.data(), size, size, static_cast<int>(size * channels), layout,
                  {0.0, 0.0, double(size), double(size)}, 0.75);
    return pixels;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The later seeds are broken on purpose: a repeated stroke attribute, a group left unclosed,
    // and numbers at the edge of a double, where 1e999 overflows and 1e-320 is subnormal.
    return {
        bytesOf("<?xml version=\"1.0\"?><!DOCTYPE svg><!-- icon --><svg viewBox=\"0 0 16 16\">"
                "<path d=\"M 6,12 10,8 6,4 Z\" fill=\"#3080ff\" stroke=\"black\"/></svg>"),
        bytesOf("<svg viewBox=\"0 0 24 24\"><g transform=\"rotate(45, 12, 12) scale(0.5)\" style=\"fill:red;"
                "stroke:rgb(0,0,100%);stroke-width:2\"><rect x=\"2\" y=\"2\" width=\"20\" height=\"10\" rx=\"3\"/>"
                "<circle cx=\"12\" cy=\"12\" r=\"5\"/><ellipse cx=\"4\" cy=\"4\" rx=\"2\" ry=\"1\"/>"
                "<line x1=\"0\" y1=\"0\" x2=\"24\" y2=\"24\"/><polyline points=\"1,1 2,5 7,3\"/>"
                "<polygon points=\"3 3 9 3 6 9\"/></g></svg>"),
        bytesOf("<svg><defs><linearGradient id=\"a\" x1=\"0\" x2=\"16\" gradientTransform=\"skewX(10)\">"
                "<stop offset=\"0\" style=\"stop-color:white;stop-opacity:0.5\"/><stop offset=\"1\" stop-color=\"navy\"/>"
                "</linearGradient><radialGradient id=\"b\" xlink:href=\"#a\" cx=\"8\" cy=\"8\" r=\"6\"/></defs>"
                "<clipPath id=\"c\"><rect width=\"4\" height=\"4\"/></clipPath>"
                "<path d=\"M0 0h16v16H0z\" fill=\"url(#a)\" stroke=\"url(#b)\" stroke=\"red\"/>"
                "<path d=\"M 8 1 A 7 7 0 1 1 7.9 1 Q 3 3 1 8 T 4 12 C 1 1 2 2 3 3 S 5 5 6 6\" fill=\"url(#b)\"/></svg>"),
        bytesOf("<svg><![CDATA[x]]><text>hi</text><use xlink:href=\"#p\"/><g><g></g></svg>"),
        bytesOf("<svg><path d=\"M 1e300 0 L -1e308 1e-320 l 1e999 0\" transform=\"matrix(1e200 0 0 1e-200 0 0)\"/></svg>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with an explicit length, so zero bytes inside the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Declared outside the try block, so whatever a failed load had already read is still there to
    // draw.
    SvgDocument document;
    try {
        document.load(text);
        FUZZ_CHECK(document.sourceText() == text, "the source text is not the bytes loaded");
    } catch (const kelm::Exception&) {
        // A partial document still draws.
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("loading threw another exception: ") + e.what());
    }
    try {
        // One document serves all four pairs of size and layout, so later pairs draw after earlier
        // ones have used it.
        for (unsigned px : {16u, 48u}) {
            for (const auto layout : {SvgDocument::PixelLayout::Rgba32, SvgDocument::PixelLayout::Rgb24}) {
                const std::vector<std::uint8_t> first = drawn(document, px, layout);
                FUZZ_CHECK(drawn(document, px, layout) == first, "a second drawing gives other pixels");
            }
        }
    } catch (const std::exception& e) {
        // Loading may refuse its input, but drawing has no accepted exception, even after a failed
        // load.
        FUZZ_CHECK(false, std::string("drawing threw: ") + e.what());
    }
    return 0;
}
