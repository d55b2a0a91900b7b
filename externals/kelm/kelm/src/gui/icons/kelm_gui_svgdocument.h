// A parsed SVG icon: its view box, the paths with their attributes and gradients, and the
// text it was read from. It draws into bitmaps or pixel buffers at any size, fitted into a
// rectangle with its aspect ratio kept.
#pragma once

#include "data/kelm_colourrgba.h"
#include "gui/icons/kelm_gui_svgpathrenderer.h"
#include "gui/icons/kelm_gui_svgpathtokenizer.h"

#include <cstdint>
#include <memory>
#include <string>

class wxBitmap;

namespace kelm::gui::wx {

// x, y, width and height.
struct SvgRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const SvgRect&, const SvgRect&) = default;
};

class SvgDocument
{
public:
    // Row-major pixel buffers of our own: four bytes red, green, blue and straight alpha, or
    // three bytes red, green, blue.
    enum class PixelLayout { Rgba32, Rgb24 };

    SvgDocument() = default;
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // Reads SVG text into the document. An error of the text raises a kelm::Exception with
    // the reader's message; the paths read before it stay.
    void load(const std::string& text);
    // Back to a new empty document.
    void reset();

    void setViewBox(double x, double y, double width, double height);
    SvgRect viewBox() const { return m_viewBox; }
    // The bytes as loaded; empty for a document never loaded.
    const std::string& sourceText() const { return m_sourceText; }
    // The view box, or the paths' bounding box while its width or height is 0.
    SvgRect extent() const;

    // One path filled in the colour, with the attributes of the paths around it otherwise.
    // An error of the path data raises agg::svg::exception.
    void addPath(const std::string& pathData, ColourRgba<unsigned char> colour);

    // Draws over the pixels (nothing is cleared), the extent centred in rect and scaled
    // uniformly to fit it, the opacity scaling the alpha of solid paints.
    void draw(wxBitmap& bitmap, const SvgRect& rect, double opacity = 1.0);
    void draw(std::uint8_t* pixels, unsigned width, unsigned height, int stride, PixelLayout layout,
              const SvgRect& rect, double opacity = 1.0);

    agg::svg::path_renderer& renderer() { return *m_renderer; }
    const agg::svg::path_renderer& renderer() const { return *m_renderer; }

private:
    SvgRect m_viewBox;
    std::unique_ptr<agg::svg::path_tokenizer> m_tokenizer = std::make_unique<agg::svg::path_tokenizer>();
    std::unique_ptr<agg::svg::path_renderer> m_renderer = std::make_unique<agg::svg::path_renderer>();
    std::string m_sourceText;
    // A path the renderer leaves out for its cost is logged once per document.
    bool m_refusalLogged = false;
};

// Deletes the held document, its renderer with the gradients, its tokenizer and text.
void destroySvgDocument(std::unique_ptr<SvgDocument>& document);

} // namespace kelm::gui::wx
