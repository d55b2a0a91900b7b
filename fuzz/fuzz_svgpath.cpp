// SVG path data as icon sources pass it (glyph paths, the close buttons' texts): a path
// either reads or fails with agg::svg::exception, the attribute stack is as before either
// way, and the document draws.
#include "fuzz_support.h"

#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/icons/kelm_gui_svgexception.h"

#include <cstdint>
#include <exception>
#include <vector>

using kelm::gui::wx::SvgDocument;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("M 6,12 10,8 6,4 Z"),
            bytesOf("M 0,4 v 8 h 9 1 6 V 4 Z m 1,1 h 2 v 6 H 1 Z"),
            bytesOf("M1.5.5L3-2"),
            bytesOf("M 0 0 A 5 5 30 0 1 10 0 a 2 3 45 1 0 -4 -4"),
            bytesOf("M 1 1 c 1 2 3 4 5 6 s 1 1 2 2 q 1 1 2 0 t 3 0 z"),
            bytesOf("M 0 0 L 10 Z"),
            bytesOf("M 0 10 a5 5 0 0110 0 V 20 S 1 1 2 2 L 4 4 T 3 3"),
            bytesOf("m 1e308 1e308 l 1e308 -1e308 Z")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    SvgDocument document;
    document.setViewBox(0, 0, 16, 16);
    try {
        document.addPath(path, {255, 0, 0, 255});
    } catch (const agg::svg::exception&) {
        // The vertices read before the error stay and draw.
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("addPath threw another exception: ") + e.what());
    }
    FUZZ_CHECK(document.renderer().attr_stack_size() == 0, "addPath left attributes on the stack");
    FUZZ_CHECK(document.renderer().path_count() == 1, "addPath made other than one path");
    std::vector<std::uint8_t> pixels(24 * 24 * 4, 0);
    document.draw(pixels.data(), 24, 24, 24 * 4, SvgDocument::PixelLayout::Rgba32, {0.0, 0.0, 24.0, 24.0});
    // Without a view box the paths' own bounding box is fitted.
    document.setViewBox(0, 0, 0, 0);
    document.draw(pixels.data(), 24, 24, 24 * 4, SvgDocument::PixelLayout::Rgba32, {0.0, 0.0, 24.0, 24.0});
    return 0;
}
