/*
 * Holds a vector picture as paths in an AGG renderer and draws it, scaled and centred, into raw
 * pixels or a wxBitmap. load fills it from SVG text and addPath adds single filled paths; both
 * write to the same renderer, which reset replaces. The view box set by load or setViewBox decides
 * the scale; without one, extent measures the paths. These methods use m_renderer unchecked, so it
 * must exist before they are called.
 */
#include "gui/icons/kelm_gui_svgdocument.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "data/kelm_aggbitmap.h"
#include "gui/icons/kelm_gui_svgreader.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

namespace {

// Draws straight into the caller's pixels, without a copy; a canvas that can't attach leaves them
// as they were.
template <class PixelFormat>
void renderInto(agg::svg::path_renderer& renderer, std::uint8_t* pixels, unsigned width, unsigned height, int stride,
                const agg::trans_affine& mtx, double opacity)
{
    AggBitmap<PixelFormat> canvas;
    canvas.attach(pixels, width, height, stride);
    if (!canvas.attached())
        return;
    const agg::rect_d clip(0.0, 0.0, width, height);
    renderer.render(canvas.rasterizer(), canvas.scanline(), canvas.base(), mtx, clip, opacity);
}

} // namespace

void SvgDocument::load(const std::string& text)
{
    try {
        agg::svg::document_reader reader(*m_renderer);
        reader.parse(text);
        const double* box = reader.view_box();
        // If this has a zero width or height and the svg element is 24 by 16, the box becomes {0,
        // 0, 24, 16}. If that size is missing too, the zero stays and extent falls back to the
        // bounds of the paths.
        m_viewBox = {box[0], box[1], box[2], box[3]};
        // Without a viewBox the svg element's size is the picture, from the origin.
        if ((m_viewBox.width == 0.0 || m_viewBox.height == 0.0) && reader.width() > 0.0 && reader.height() > 0.0)
            m_viewBox = {0.0, 0.0, reader.width(), reader.height()};
        // Reached after a parse without error, so a failed load keeps the previous source text.
        m_sourceText = text;
    } catch (const std::exception& e) {
        throw Exception(String(e.what()));
    }
}

void SvgDocument::reset()
{
    m_viewBox = {};
    m_refusalLogged = false;
    m_tokenizer = std::make_unique<agg::svg::path_tokenizer>();
    m_renderer = std::make_unique<agg::svg::path_renderer>();
    m_sourceText.clear();
}

void SvgDocument::setViewBox(double x, double y, double width, double height) { m_viewBox = {x, y, width, height}; }

SvgRect SvgDocument::extent() const
{
    // A zero in either direction means no view box, so setViewBox with zero sizes switches back to
    // the measured bounds.
    if (m_viewBox.width != 0.0 && m_viewBox.height != 0.0)
        return m_viewBox;
    const agg::svg::rect_xywh box = m_renderer->bounding_rect();
    return {box.x, box.y, box.width, box.height};
}

void SvgDocument::addPath(const std::string& pathData, ColourRgba<unsigned char> colour)
{
    agg::svg::path_renderer& renderer = *m_renderer;
    // The fill is set after the push, so the pop takes this colour away again for paths added
    // later.
    renderer.push_attr();
    renderer.fill(agg::rgba8(colour.red, colour.green, colour.blue, colour.alpha));
    renderer.begin_path();
    try {
        m_tokenizer->set_path_str(pathData.c_str());
        renderer.parse_path(*m_tokenizer);
    } catch (...) {
        // The tokenizer must not keep pointing into the caller's text, and the stack stays
        // as it was for the paths added after this one.
        m_tokenizer->set_path_str(nullptr);
        renderer.end_path();
        renderer.pop_attr();
        throw;
    }
    m_tokenizer->set_path_str(nullptr);
    renderer.end_path();
    renderer.pop_attr();
}

void SvgDocument::draw(std::uint8_t* pixels, unsigned width, unsigned height, int stride, PixelLayout layout,
                       const SvgRect& rect, double opacity)
{
    const SvgRect e = extent();
    // These would divide by zero or put unusable numbers into the matrix.
    if (e.width == 0.0 || e.height == 0.0 || !std::isfinite(e.width) || !std::isfinite(e.height))
        return;
    // The smaller ratio fits the whole picture in without distortion. An extent of 20 by 10 at the
    // origin and a rect {10, 0, 100, 100} give s = min(5, 10) = 5, tx = 50 + 10 - 50 = 10 and ty =
    // 50 + 0 - 25 = 25: the picture fills x 10 to 110 and y 25 to 75.
    const double s = std::min(rect.width / e.width, rect.height / e.height);
    const double tx = rect.width * 0.5 + rect.x - s * e.width * 0.5 - s * e.x;
    const double ty = rect.height * 0.5 + rect.y - s * e.height * 0.5 - s * e.y;
    const agg::trans_affine mtx(s, 0.0, 0.0, s, tx, ty);
    if (layout == PixelLayout::Rgba32)
        renderInto<agg::pixfmt_rgba32_plain>(*m_renderer, pixels, width, height, stride, mtx, opacity);
    else
        renderInto<agg::pixfmt_rgb24>(*m_renderer, pixels, width, height, stride, mtx, opacity);
    // The exchange runs just when paths were refused, and sets the flag even without a logger, so
    // there is at most one warning until reset.
    if (m_renderer->refused_paths() > 0 && !std::exchange(m_refusalLogged, true)) {
        if (const std::shared_ptr<logging::Logger> logger = logging::Logger::instance())
            logger->log(logging::Level::Warning, "SvgDocument: ", m_renderer->refused_paths(),
                        " path(s) left out: more than ", agg::svg::path_renderer::MaxPathEdges,
                        " edges to draw in one fill or stroke");
    }
}

void SvgDocument::draw(wxBitmap& bitmap, const SvgRect& rect, double opacity)
{
    if (!bitmap.IsOk())
        return;
    wxImage image = bitmap.ConvertToImage();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool withAlpha = bitmap.GetDepth() == 32 || bitmap.HasAlpha();
    unsigned char* rgb = image.GetData();
    if (withAlpha) {
        if (!image.HasAlpha())
            image.InitAlpha();
        unsigned char* alpha = image.GetAlpha();
        std::vector<std::uint8_t> buffer(count * 4);
        // wxImage keeps colour and alpha apart, while the renderer wants them together: pixel 2
        // takes rgb bytes 6 to 8 into buffer bytes 8 to 10 and alpha[2] into byte 11.
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&buffer[i * 4], &rgb[i * 3], 3);
            buffer[i * 4 + 3] = alpha[i];
        }
        draw(buffer.data(), width, height, width * 4, PixelLayout::Rgba32, rect, opacity);
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&rgb[i * 3], &buffer[i * 4], 3);
            alpha[i] = buffer[i * 4 + 3];
        }
        bitmap = wxBitmap(image, 32);
    } else {
        // Without alpha the image's own bytes already have the layout drawn into, so no buffer is
        // needed.
        draw(rgb, width, height, width * 3, PixelLayout::Rgb24, rect, opacity);
        bitmap = wxBitmap(image, 24);
    }
}

// This is the reset of unique_ptr: it deletes the document and leaves null, whereas
// SvgDocument::reset empties a document that stays.
void destroySvgDocument(std::unique_ptr<SvgDocument>& document) { document.reset(); }

} // namespace kelm::gui::wx
