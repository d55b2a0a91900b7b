// The drawing model of SVG icons: every path of a document in one AGG path storage, one
// attribute record per path (fill, stroke, transform, gradient paints), the attribute stack
// that carries inherited attributes while a document is read, the gradients, and the render
// of all paths through AGG into 32-bit (straight alpha) or 24-bit pixels.
#pragma once

#include "gui/icons/kelm_gui_svggradient.h"
#include "gui/icons/kelm_gui_svgpathtokenizer.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_math_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace agg::svg {

// Records in blocks of BlockSize that never move once added: a record stays where it is
// while others are added after it.
template <class T, std::size_t BlockSize = 64>
class block_storage
{
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return (*m_blocks[i / BlockSize])[i % BlockSize]; }
    const T& operator[](std::size_t i) const { return (*m_blocks[i / BlockSize])[i % BlockSize]; }
    T& last() { return (*this)[m_size - 1]; }

    void add(const T& value)
    {
        if (m_size / BlockSize == m_blocks.size())
            m_blocks.push_back(std::make_unique<std::array<T, BlockSize>>());
        (*this)[m_size] = value;
        ++m_size;
    }
    // Drops the last record (its block stays for the next one).
    void remove_last()
    {
        last() = T{};
        --m_size;
    }

private:
    std::vector<std::unique_ptr<std::array<T, BlockSize>>> m_blocks;
    std::size_t m_size = 0;
};

struct path_attributes
{
    unsigned index = 0;
    rgba8 fill_color{0, 0, 0, 255};
    rgba8 stroke_color{0, 0, 0, 255};
    bool fill_flag = true;
    bool stroke_flag = false;
    // SVG's default rule is non-zero; a file asks for even-odd with fill-rule.
    bool even_odd_flag = false;
    line_join_e line_join = miter_join;
    line_cap_e line_cap = butt_cap;
    double miter_limit = 4.0;
    double stroke_width = 1.0;
    // The opacity attribute of the element and its groups, multiplied: it scales the alpha
    // of the fill and the stroke alike, gradients included.
    double opacity = 1.0;
    trans_affine transform;
    // Ids are kept and compared in full, whatever their length.
    std::string stroke_gradient_id;
    std::string fill_gradient_id;
};

// x, y, width and height.
struct rect_xywh
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class path_renderer
{
public:
    // Clipping in doubles, so that coordinates far outside the target cannot overflow the
    // rasterizer's integers.
    using rasterizer = rasterizer_scanline_aa<rasterizer_sl_clip_dbl>;

    path_renderer() = default;
    path_renderer(const path_renderer&) = delete;
    path_renderer& operator=(const path_renderer&) = delete;

    void remove_all();

    // Attribute stack.
    void push_attr();
    void pop_attr();
    path_attributes& cur_attr();
    std::size_t attr_stack_size() const { return m_attr_stack.size(); }

    // Setters of the current attributes.
    void fill(const rgba8& colour);
    void fill_none();
    void stroke(const rgba8& colour);
    void stroke_none();
    void even_odd(bool flag);
    void stroke_width(double width);
    void line_join(line_join_e join);
    void line_cap(line_cap_e cap);
    void miter_limit(double limit);
    void fill_opacity(double opacity);
    void stroke_opacity(double opacity);
    // Multiplies into the current opacity (clamped to 0..1): a group's applies to its content.
    void opacity(double opacity);
    void fill_gradient_id(const std::string& id);
    void stroke_gradient_id(const std::string& id);
    trans_affine& transform();

    // A path: attributes set between begin and end apply to all of it.
    void begin_path();
    void end_path();

    // Path commands; rel: relative to the last vertex that carries a drawing command.
    void move_to(double x, double y, bool rel = false);
    void line_to(double x, double y, bool rel = false);
    void hline_to(double x, bool rel = false);
    void vline_to(double y, bool rel = false);
    void curve3(double x1, double y1, double x, double y, bool rel = false);
    // The smooth forms: the first control point is the previous one reflected about the
    // current point when the segment before is a curve of the same kind (quadratic for
    // curve3, cubic for curve4), else the current point itself.
    void curve3(double x, double y, bool rel = false);
    void curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel = false);
    void curve4(double x2, double y2, double x, double y, bool rel = false);
    // The angle in degrees.
    void arc_to(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x, double y,
                bool rel = false);
    void close_subpath();

    // Reads SVG path data into the current path; the vertices read before an error stay.
    void parse_path(path_tokenizer& tok);

    // Gradients; misuse is reported on the standard error stream and reading goes on.
    void StartGradient(bool radial);
    void EndGradient();
    gradient* current_gradient() { return m_current_gradient; }
    // The first gradient, in creation order, whose id is exactly the text.
    const gradient* find_gradient(const std::string& id) const;
    std::size_t gradient_count() const { return m_gradients.size(); }

    // Draws every path, through its transform and then mtx, clipped to the clip box. The
    // opacity scales the alpha of solid fills and strokes. A fill or stroke that would give
    // the rasterizer more than MaxPathEdges edges is left out (its cell sums would overflow
    // where that many edges cross one pixel) and counted in refused_paths().
    void render(rasterizer& ras, scanline_u8& sl, renderer_base<pixfmt_rgba32_plain>& ren, const trans_affine& mtx,
                const rect_d& clip_box, double opacity = 1.0);
    void render(rasterizer& ras, scanline_u8& sl, renderer_base<pixfmt_rgb24>& ren, const trans_affine& mtx,
                const rect_d& clip_box, double opacity = 1.0);

    // Every vertex (control points included) through its path's transform; (1, 1, -1, -1)
    // without vertices.
    rect_xywh bounding_rect() const;

    // Edges of one fill or one stroke after flattening, stroking and clipping: with fewer,
    // no pixel's area sum (at most 2 x 256 x 256 for each edge that crosses it) can leave
    // the rasterizer's int, wherever they lie. A few thousand draw the largest icon.
    static constexpr unsigned MaxPathEdges = 16000;
    // Fills and strokes the last render left out; cleared when a render begins.
    std::size_t refused_paths() const { return m_refused_paths; }

    std::size_t path_count() const { return m_attr_storage.size(); }
    const path_attributes& path_attr(std::size_t i) const { return m_attr_storage[i]; }
    path_storage& storage() { return m_storage; }
    const path_storage& storage() const { return m_storage; }

private:
    template <class Renderer>
    void render_paths(rasterizer& ras, scanline_u8& sl, Renderer& ren, const trans_affine& mtx,
                      const rect_d& clip_box, double opacity);
    // The first gradient of each id, built once a render: documents of many gradients and
    // many paths would otherwise take the product of both to draw.
    using gradient_index = std::unordered_map<std::string_view, const gradient*>;
    gradient_index index_gradients() const;

    template <class Renderer>
    void paint_gradient(rasterizer& ras, scanline_u8& sl, Renderer& ren, const gradient_index& gradients,
                        const std::string& id, const trans_affine& mtx, const rect_d& clip_box, double opacity);
    void rel_base(double& x, double& y) const;
    // The end of the path that begins at vertex first: the next stop, or the end.
    unsigned path_end(unsigned first) const;

    path_storage m_storage;
    block_storage<path_attributes> m_attr_storage;
    block_storage<path_attributes> m_attr_stack;
    std::vector<std::unique_ptr<gradient>> m_gradients;
    gradient* m_current_gradient = nullptr;
    std::size_t m_refused_paths = 0;
};

} // namespace agg::svg
