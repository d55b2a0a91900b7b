/*
 * Collects SVG paths as vertices in one shared storage, with a record of attributes for each path,
 * and paints them through AGG's rasterizer into RGBA or RGB pixels. A path is opened with
 * begin_path, filled by segment calls or parse_path, and closed with end_path; the attribute
 * setters change the top of a stack, which must hold an entry first. Gradients are opened and
 * closed in the same way, and closing one builds its colour table. Paths name their gradients by
 * id and the lookup happens while rendering, so a gradient may be defined after the path that uses
 * it. Rendering walks the records in order, flattens curves, strokes in path coordinates,
 * transforms to pixels, and leaves out what exceeds the numeric or vertex limits.
 */
#include "gui/icons/kelm_gui_svgpathrenderer.h"

#include "gui/icons/kelm_gui_svgexception.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace agg::svg {

namespace {

// Beyond these the rasterizer's work stops being bounded: curves are flattened until they
// deviate by half a pixel, so their size sets how often they are split (and products of
// larger coordinates overflow to infinity, which splits them without end), and round joins
// of a stroke take more steps the wider it is. Icons come nowhere near either, in their own
// coordinates or in pixels.
constexpr double MaxCoordinate = 1e9;
// Compared with the stroke width times the path's scale: a width of 200 at scale 1000 gives 2e5,
// so that stroke is skipped.
constexpr double MaxDeviceStrokeWidth = 1e5;
// Caps the scale given to the curve and stroke converters, so a path magnified 1e7 times is still
// flattened as if at 1e6.
constexpr double MaxApproximationScale = 1e6;
constexpr double CurveFlatteningScale = 4.0;
// The span interpolator keeps gradient coordinates in integers of 1/256.
constexpr double MaxLinearGradientCoordinate = 4e6;
// Beyond either end the end colours continue, so gradient values are clamped well outside
// -128..128 (in AGG's 1/16 units) to keep the table index arithmetic in range.
constexpr int GradientValueLimit = 8192;

// Turns an opacity of 0..1 into an 8-bit alpha: 0.5 gives 127.5, which rounds to 128. NaN fails
// the comparison and becomes 0, so the cast stays in range.
rgba8::value_type unit_alpha(double value)
{
    const double clamped = value > 0.0 ? std::min(value, 1.0) : 0.0;
    return static_cast<rgba8::value_type>(std::lround(clamped * 255.0));
}

// NaN becomes 0 here too, which makes the paint transparent and keeps NaN out of later products.
double clamp_opacity(double opacity) { return opacity > 0.0 ? std::min(opacity, 1.0) : 0.0; }

// Scales the alpha the colour already has, so 128 at opacity 0.5 becomes 64. The opacity must
// already be within 0..1, because the result is cast to 8 bits without a clamp.
rgba8 with_opacity(rgba8 colour, double opacity)
{
    colour.a = static_cast<rgba8::value_type>(std::lround(colour.a * opacity));
    return colour;
}

// gradient_x and gradient_circle with their values kept in range.
struct gradient_x_bounded
{
    // The gradient end 128 arrives as 2048 in these units, so the limit of 8192 lies four times as
    // far out and clamping changes no visible colour.
    static int calculate(int x, int, int) { return std::clamp(x, -GradientValueLimit, GradientValueLimit); }
};

struct gradient_circle_bounded
{
    // The squares are taken in double because the products of two large int coordinates would
    // overflow. The limit is tested before the cast, so the cast sees only small values.
    static int calculate(int x, int y, int)
    {
        const double r = std::sqrt(double(x) * double(x) + double(y) * double(y));
        return r >= GradientValueLimit ? GradientValueLimit : static_cast<int>(r);
    }
};

// The inverse transform evaluated at each pixel, its result clamped: for gradient
// transforms so small that the linear interpolator's integers would overflow.
class span_interpolator_clamped
{
public:
    // AGG's span_gradient reads subpixel_shift to scale coordinates down to its own 1/16 units, so
    // this must agree with the factor used in to_subpixel.
    enum subpixel_scale_e { subpixel_shift = 8, subpixel_scale = 1 << subpixel_shift };
    using trans_type = trans_affine;

    // Only the address is kept, so the transform must outlive the interpolator.
    explicit span_interpolator_clamped(const trans_affine& transform) : m_transform(&transform) {}
    // The span length goes unused: the linear interpolator needs it to step between end points,
    // while here each pixel is transformed on its own.
    void begin(double x, double y, unsigned) { m_x = x, m_y = y; }
    void operator++() { m_x += 1.0; }
    void coordinates(int* x, int* y) const
    {
        double tx = m_x;
        double ty = m_y;
        m_transform->transform(&tx, &ty);
        *x = to_subpixel(tx);
        *y = to_subpixel(ty);
    }

private:
    // Converts to units of 1/256, so 1.5 becomes 384. Clamping to 2^28 before the cast keeps the
    // value within an int; that bound corresponds to 1048576 gradient units, far beyond the end
    // colours.
    static int to_subpixel(double v)
    {
        constexpr double Limit = double(1 << 28);
        const double scaled = v * double(subpixel_scale);
        return scaled > 0.0 ? static_cast<int>(std::min(scaled, Limit)) : static_cast<int>(std::max(scaled, -Limit));
    }

    const trans_affine* m_transform;
    double m_x = 0.0;
    double m_y = 0.0;
};

// A determinant can pass its own test and still be so small that dividing by it overflows an
// element, so the inverse is checked element by element.
bool finite_affine(const trans_affine& m)
{
    return std::isfinite(m.sx) && std::isfinite(m.shy) && std::isfinite(m.shx) && std::isfinite(m.sy) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// A vertex source that ends after limit vertices and tells that it did: the rasterizer then
// holds part of a path, which the renderer throws away.
template <class Source>
class bounded_source
{
public:
    // Holds the source by reference. One wrapper serves all paths of a render call, since rewind
    // clears its state.
    bounded_source(Source& source, unsigned limit) : m_source(source), m_limit(limit) {}
    // The rasterizer's add_path rewinds before it reads, so the count and the flag describe the
    // path added last.
    void rewind(unsigned path_id)
    {
        m_count = 0;
        m_exceeded = false;
        m_source.rewind(path_id);
    }
    unsigned vertex(double* x, double* y)
    {
        // With a limit of 3, three vertices pass and the fourth call returns stop and sets the
        // flag, without asking the source whether it had ended.
        if (m_count >= m_limit) {
            m_exceeded = true;
            return path_cmd_stop;
        }
        const unsigned cmd = m_source.vertex(x, y);
        // Polygon ends and closes carry no point and are not counted.
        if (is_vertex(cmd))
            ++m_count;
        return cmd;
    }
    bool exceeded() const { return m_exceeded; }

private:
    Source& m_source;
    unsigned m_limit;
    unsigned m_count = 0;
    bool m_exceeded = false;
};

// Paints the shape already held by the rasterizer. Gradient values d1 and d2 fall on the two ends
// of the colour table, and values outside them take the end colours.
template <class Renderer, class Interpolator, class GradientFunction>
void render_gradient_spans(path_renderer::rasterizer& ras, scanline_u8& sl, Renderer& ren, Interpolator& inter,
                           gradient::colour_table& table, double d1, double d2)
{
    GradientFunction function;
    span_allocator<rgba8> alloc;
    span_gradient<rgba8, Interpolator, GradientFunction, gradient::colour_table> spans(inter, function, table, d1,
                                                                                        d2);
    render_scanlines_aa(ras, sl, ren, alloc, spans);
}

} // namespace

void path_renderer::remove_all()
{
    m_storage.remove_all();
    m_attr_storage = {};
    m_attr_stack = {};
    m_gradients.clear();
    // The pointer refers to an object owned by the list just cleared, so it would dangle if it
    // were kept.
    m_current_gradient = nullptr;
}

// The new entry starts as a copy of the one below it, which is how nested elements inherit
// attributes; the first entry starts from the defaults.
void path_renderer::push_attr() { m_attr_stack.add(m_attr_stack.empty() ? path_attributes{} : m_attr_stack.last()); }

void path_renderer::pop_attr()
{
    if (m_attr_stack.empty())
        throw exception("pop_attr : Attribute stack is empty");
    m_attr_stack.remove_last();
}

// The attribute setters below all go through this, so calling one before any push_attr throws
// instead of touching an empty stack.
path_attributes& path_renderer::cur_attr()
{
    if (m_attr_stack.empty())
        throw exception("cur_attr : Attribute stack is empty");
    return m_attr_stack.last();
}

// Replaces the whole colour with its alpha, so an opacity set by fill_opacity has to come after
// this call to last.
void path_renderer::fill(const rgba8& colour)
{
    path_attributes& attr = cur_attr();
    attr.fill_color = colour;
    attr.fill_flag = true;
}

// Clears only the flag; the colour stays and does not paint until fill sets the flag again.
void path_renderer::fill_none() { cur_attr().fill_flag = false; }

void path_renderer::stroke(const rgba8& colour)
{
    path_attributes& attr = cur_attr();
    attr.stroke_color = colour;
    attr.stroke_flag = true;
}

void path_renderer::stroke_none() { cur_attr().stroke_flag = false; }
void path_renderer::even_odd(bool flag) { cur_attr().even_odd_flag = flag; }
void path_renderer::stroke_width(double width) { cur_attr().stroke_width = width; }
void path_renderer::line_join(line_join_e join) { cur_attr().line_join = join; }
void path_renderer::line_cap(line_cap_e cap) { cur_attr().line_cap = cap; }
void path_renderer::miter_limit(double limit) { cur_attr().miter_limit = limit; }
void path_renderer::fill_opacity(double opacity) { cur_attr().fill_color.a = unit_alpha(opacity); }
void path_renderer::stroke_opacity(double opacity) { cur_attr().stroke_color.a = unit_alpha(opacity); }
// Multiplies instead of replacing, because the entry already holds the opacity inherited from its
// parent: 0.5 inside 0.5 gives 0.25.
void path_renderer::opacity(double opacity) { cur_attr().opacity *= clamp_opacity(opacity); }
void path_renderer::fill_gradient_id(const std::string& id) { cur_attr().fill_gradient_id = id; }
void path_renderer::stroke_gradient_id(const std::string& id) { cur_attr().stroke_gradient_id = id; }
trans_affine& path_renderer::transform() { return cur_attr().transform; }

void path_renderer::begin_path()
{
    // The path works on its own stack entry, so attributes set while it is being read do not reach
    // its siblings. end_path removes the entry.
    push_attr();
    // A path is its vertices up to the next stop. One that added none (an empty rectangle, a
    // path begun and failed) would share its index with this one and draw it in its own
    // attributes: a stop of its own keeps it empty.
    if (!m_attr_storage.empty() && m_attr_storage.last().index == m_storage.total_vertices())
        m_storage.vertices().add_vertex(0.0, 0.0, path_cmd_stop);
    // start_new_path ends the previous path with a stop if it has none and returns the index where
    // this path's first vertex will go.
    const unsigned index = m_storage.start_new_path();
    path_attributes attr = cur_attr();
    attr.index = index;
    // The record is stored at once with the attributes known so far; end_path replaces them with
    // the final ones.
    m_attr_storage.add(attr);
}

void path_renderer::end_path()
{
    if (m_attr_storage.empty())
        throw exception("end_path : The path was not begun");
    path_attributes& last = m_attr_storage.last();
    // The index is saved across the copy because only the record was given it; the stack entry
    // still carries the value it inherited.
    const unsigned index = last.index;
    last = cur_attr();
    last.index = index;
    pop_attr();
}

// Adds the current point to a relative one: from (10, 20), the offset (3, 4) gives (13, 24). When
// the last entry is a stop, a close or missing, nothing is added, so a path that opens with a
// relative move starts at absolute coordinates.
void path_renderer::rel_base(double& x, double& y) const
{
    double x0 = 0.0;
    double y0 = 0.0;
    if (m_storage.total_vertices() > 0 && is_vertex(m_storage.last_vertex(&x0, &y0))) {
        x += x0;
        y += y0;
    }
}

void path_renderer::move_to(double x, double y, bool rel)
{
    if (rel) {
        if (is_end_poly(m_storage.vertices().last_command())) {
            // After a close the base is the last vertex that draws.
            for (unsigned i = m_storage.total_vertices(); i-- > 0;) {
                double x0 = 0.0;
                double y0 = 0.0;
                if (is_vertex(m_storage.vertex(i, &x0, &y0))) {
                    x += x0;
                    y += y0;
                    break;
                }
            }
        } else {
            rel_base(x, y);
        }
    }
    m_storage.move_to(x, y);
}

void path_renderer::line_to(double x, double y, bool rel)
{
    if (rel)
        rel_base(x, y);
    m_storage.line_to(x, y);
}

// Only x is given; the storage takes y from the last vertex. vline_to does the same with the axes
// swapped.
void path_renderer::hline_to(double x, bool rel)
{
    if (rel)
        m_storage.hline_rel(x);
    else
        m_storage.hline_to(x);
}

void path_renderer::vline_to(double y, bool rel)
{
    if (rel)
        m_storage.vline_rel(y);
    else
        m_storage.vline_to(y);
}

// In the relative form both the control point and the end point are offsets from the same current
// point, not from each other.
void path_renderer::curve3(double x1, double y1, double x, double y, bool rel)
{
    if (rel)
        m_storage.curve3_rel(x1, y1, x, y);
    else
        m_storage.curve3(x1, y1, x, y);
}

namespace {

// The first control point of a smooth curve: the one before the current point reflected
// about it when the segment that ends there is a curve of the kind asked for (its last
// vertex carries that command), else the current point. Nothing without a current point.
bool smooth_control(const path_storage& storage, unsigned kind, double& x0, double& y0, double& cx, double& cy)
{
    // x0 and y0 receive the current point, which the callers also need as the base of relative
    // coordinates.
    const unsigned last = storage.total_vertices() == 0 ? unsigned(path_cmd_stop) : storage.last_vertex(&x0, &y0);
    if (!is_vertex(last))
        return false;
    cx = x0;
    cy = y0;
    if (storage.total_vertices() >= 2 && (last & path_cmd_mask) == kind) {
        double px = 0.0;
        double py = 0.0;
        // A curve stores its control points before its end point, so the vertex before the last is
        // the control point to reflect: control (2, 4) with end (5, 5) gives (8, 6).
        storage.prev_vertex(&px, &py);
        cx = x0 + x0 - px;
        cy = y0 + y0 - py;
    }
    return true;
}

} // namespace

// The smooth form, where only the end point is given. Without a current point there is nothing to
// reflect about, and the segment is dropped without an error.
void path_renderer::curve3(double x, double y, bool rel)
{
    double x0 = 0.0;
    double y0 = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    if (!smooth_control(m_storage, path_cmd_curve3, x0, y0, cx, cy))
        return;
    if (rel) {
        x += x0;
        y += y0;
    }
    m_storage.curve3(cx, cy, x, y);
}

void path_renderer::curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel)
{
    if (rel)
        m_storage.curve4_rel(x1, y1, x2, y2, x, y);
    else
        m_storage.curve4(x1, y1, x2, y2, x, y);
}

void path_renderer::curve4(double x2, double y2, double x, double y, bool rel)
{
    double x0 = 0.0;
    double y0 = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    if (!smooth_control(m_storage, path_cmd_curve4, x0, y0, cx, cy))
        return;
    // The control point from smooth_control is already absolute, so only the points given by the
    // caller are shifted.
    if (rel) {
        x2 += x0;
        y2 += y0;
        x += x0;
        y += y0;
    }
    m_storage.curve4(cx, cy, x2, y2, x, y);
}

void path_renderer::arc_to(double rx, double ry, double angle, bool large_arc_flag, bool sweep_flag, double x,
                           double y, bool rel)
{
    if (rel)
        rel_base(x, y);
    // Only the end point can be relative; the radii and the rotation are used as given. The angle
    // arrives in degrees, so 90 is passed on as about 1.571 radians.
    m_storage.arc_to(rx, ry, deg2rad(angle), large_arc_flag, sweep_flag, x, y);
}

// AGG adds the close only after a real vertex, so closing twice in a row leaves one mark.
void path_renderer::close_subpath() { m_storage.end_poly(path_flags_close); }

// Each pass of the loop reads one segment with all its numbers. If the data is wrong an exception
// leaves the loop, and the vertices stored up to then remain in the path.
void path_renderer::parse_path(path_tokenizer& tok)
{
    while (tok.next()) {
        // Numbers that come before any command letter are read as relative lines.
        const char cmd = tok.last_command() != 0 ? tok.last_command() : 'l';
        // The number read with the command letter is the first argument; a letter alone
        // takes it from what follows.
        const auto first = [&] { return tok.number_read() ? tok.last_number() : tok.next(cmd); };
        // Each read advances the tokenizer and C++ does not fix the order in which call arguments
        // are evaluated, so multi-number commands store their numbers here in separate statements.
        // An arc needs the most, seven.
        double arg[7];
        switch (cmd) {
        case 'M':
        case 'm':
            arg[0] = first();
            arg[1] = tok.next(cmd);
            move_to(arg[0], arg[1], cmd == 'm');
            // Further pairs draw lines.
            tok.set_last_command(cmd == 'm' ? 'l' : 'L');
            break;
        case 'L':
        case 'l':
            arg[0] = first();
            arg[1] = tok.next(cmd);
            line_to(arg[0], arg[1], cmd == 'l');
            break;
        case 'V':
        case 'v':
            vline_to(first(), cmd == 'v');
            break;
        case 'H':
        case 'h':
            hline_to(first(), cmd == 'h');
            break;
        case 'Q':
        case 'q':
            arg[0] = first();
            for (int i = 1; i < 4; ++i)
                arg[i] = tok.next(cmd);
            curve3(arg[0], arg[1], arg[2], arg[3], cmd == 'q');
            break;
        case 'T':
        case 't':
            arg[0] = first();
            arg[1] = tok.next(cmd);
            curve3(arg[0], arg[1], cmd == 't');
            break;
        case 'C':
        case 'c':
            arg[0] = first();
            for (int i = 1; i < 6; ++i)
                arg[i] = tok.next(cmd);
            curve4(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5], cmd == 'c');
            break;
        case 'S':
        case 's':
            arg[0] = first();
            for (int i = 1; i < 4; ++i)
                arg[i] = tok.next(cmd);
            curve4(arg[0], arg[1], arg[2], arg[3], cmd == 's');
            break;
        case 'A':
        case 'a':
            arg[0] = first();
            arg[1] = tok.next(cmd);
            arg[2] = tok.next(cmd);
            // The flags are single characters: "0110" is two flags and a number.
            arg[3] = tok.next_flag(cmd);
            arg[4] = tok.next_flag(cmd);
            arg[5] = tok.next(cmd);
            arg[6] = tok.next(cmd);
            arc_to(arg[0], arg[1], arg[2], arg[3] != 0.0, arg[4] != 0.0, arg[5], arg[6], cmd == 'a');
            break;
        case 'Z':
        case 'z': {
            // The current point after a close is the sub-path's first point: the last move
            // of this path, or its first vertex when it has no move.
            double fx = 0.0;
            double fy = 0.0;
            bool found = false;
            for (unsigned i = m_storage.total_vertices(); i-- > 0;) {
                double x = 0.0;
                double y = 0.0;
                const unsigned vertex_cmd = m_storage.vertex(i, &x, &y);
                // A stop belongs to the path before this one, so the search must not cross it.
                if (is_stop(vertex_cmd))
                    break;
                if (is_vertex(vertex_cmd)) {
                    // Scanning backwards, each vertex replaces the one found before, so without a
                    // move the path's earliest vertex is what remains.
                    fx = x, fy = y, found = true;
                    if (is_move_to(vertex_cmd))
                        break;
                }
            }
            // The move follows the close, so that later relative commands find a real vertex:
            // after "M 10 10 h 5 z", the command "l 0 5" draws from (10, 10) to (10, 15).
            close_subpath();
            if (found)
                move_to(fx, fy);
            break;
        }
        default:
            // A letter outside the set above ends the parsing.
            throw exception(std::string("parse_path: Invalid Command ") + cmd);
        }
    }
}

void path_renderer::StartGradient(bool radial)
{
    // The earlier gradient stays in the list, but as Finish was not called it has no colour table.
    if (m_current_gradient != nullptr)
        std::fprintf(stderr, "path_renderer::StartGradient() - ERROR: previous gradient (%s) not finished!\n",
                     m_current_gradient->id().c_str());
    if (radial)
        m_gradients.push_back(std::make_unique<radial_gradient>());
    else
        m_gradients.push_back(std::make_unique<linear_gradient>());
    // The list owns the gradient through a unique_ptr, so this address stays valid when the vector
    // grows.
    m_current_gradient = m_gradients.back().get();
}

void path_renderer::EndGradient()
{
    if (m_current_gradient == nullptr) {
        std::fputs("path_renderer::EndGradient() - ERROR: no gradient started!\n", stderr);
        return;
    }
    // Finish needs the attributes and stops to be complete, since it computes the transform and
    // the table from them.
    m_current_gradient->Finish();
    m_current_gradient = nullptr;
}

// A linear search in creation order, so the first of several gradients with the same id wins.
// Gives null for an unknown id.
const gradient* path_renderer::find_gradient(const std::string& id) const
{
    for (const auto& g : m_gradients)
        if (g->id() == id)
            return g.get();
    return nullptr;
}

// Returns the index of the stop that ends the path, or the vertex total for the last path. A path
// without vertices gives back first itself.
unsigned path_renderer::path_end(unsigned first) const
{
    const unsigned total = m_storage.total_vertices();
    double x = 0.0;
    double y = 0.0;
    unsigned i = first;
    while (i < total && !is_stop(m_storage.vertex(i, &x, &y)))
        ++i;
    return i;
}

rect_xywh path_renderer::bounding_rect() const
{
    // With no vertices these values survive and the result is a width and height of -1, which
    // tells an empty drawing from a single point, whose size is 0.
    double x1 = 1.0;
    double y1 = 1.0;
    double x2 = 0.0;
    double y2 = 0.0;
    bool first = true;
    for (std::size_t i = 0; i < m_attr_storage.size(); ++i) {
        const path_attributes& attr = m_attr_storage[i];
        const unsigned end = path_end(attr.index);
        for (unsigned v = attr.index; v < end; ++v) {
            double x = 0.0;
            double y = 0.0;
            // Curve control points count as vertices, so the box can be larger than the curve
            // itself. Stroke widths are not included.
            if (!is_vertex(m_storage.vertex(v, &x, &y)))
                continue;
            attr.transform.transform(&x, &y);
            if (first) {
                x1 = x2 = x;
                y1 = y2 = y;
                first = false;
            } else {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
        }
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

// Built once per render call, so painting many paths does not search the whole gradient list for
// each of them.
path_renderer::gradient_index path_renderer::index_gradients() const
{
    gradient_index index;
    index.reserve(m_gradients.size());
    // emplace keeps the entry already there: the first in creation order.
    for (const auto& g : m_gradients)
        index.emplace(g->id(), g.get());
    return index;
}

// Fills the shape in the rasterizer with the gradient called id. It paints nothing when the id is
// unknown, no colour table is available or the transform cannot be inverted.
template <class Renderer>
void path_renderer::paint_gradient(rasterizer& ras, scanline_u8& sl, Renderer& ren, const gradient_index& gradients,
                                   const std::string& id, const trans_affine& mtx, const rect_d& clip_box,
                                   double opacity)
{
    const auto find = [&](std::string_view name) -> const gradient* {
        const auto found = gradients.find(name);
        return found != gradients.end() ? found->second : nullptr;
    };
    const gradient* g = find(id);
    if (g == nullptr)
        return;
    // A gradient without stops of its own borrows those of the one it links to.
    const gradient* stops = g;
    if (g->stop_count() == 0) {
        // The link is written "#name", so its first character is dropped before the lookup. The
        // test for an empty link is needed because substr(1) throws on an empty string. One link
        // is followed, not a chain.
        const auto link = g->attributes().find("xlink:href");
        if (link != g->attributes().end() && !link->second.empty())
            if (const gradient* target = find(std::string_view(link->second).substr(1)))
                stops = target;
    }
    if (!stops->has_table())
        return;

    // The geometry comes from the gradient itself even when its stops are borrowed. The product
    // leads from gradient space through path coordinates to pixels, and is inverted because the
    // painter asks for the gradient position of each pixel.
    trans_affine inverse = g->transform();
    inverse *= mtx;
    const double det = inverse.determinant();
    if (!std::isfinite(det) || std::fabs(det) < std::numeric_limits<double>::min())
        return;
    inverse.invert();
    if (!finite_affine(inverse))
        return;

    // A copy, because the opacity of this path must not change the table that other paths share.
    gradient::colour_table table = stops->table();
    if (opacity < 1.0)
        for (rgba8& colour : table)
            colour = with_opacity(colour, opacity);
    const bool radial = g->kind() == gradient::radial;
    // A radial gradient is measured from its centre, so its table spans 0..128, while a linear one
    // spans -128..128. Entry 128 is thus reached at distance 64 or at x = 0.
    const double d1 = radial ? 0.0 : -128.0;
    constexpr double d2 = 128.0;

    // The linear interpolator holds 1/256 units in integers: check the corners of the target.
    bool linear_fits = true;
    // An affine map takes its extremes over a rectangle at the corners, so four tests cover all
    // pixels inside. The extra pixel on each side is a margin.
    const double xs[2] = {clip_box.x1 - 1.0, clip_box.x2 + 1.0};
    const double ys[2] = {clip_box.y1 - 1.0, clip_box.y2 + 1.0};
    for (double cx : xs)
        for (double cy : ys) {
            double x = cx;
            double y = cy;
            inverse.transform(&x, &y);
            // The limit times 256 is about 1.02e9, which fits an int. Because the comparison is
            // negated, NaN also selects the clamped interpolator.
            if (!(std::fabs(x) < MaxLinearGradientCoordinate && std::fabs(y) < MaxLinearGradientCoordinate))
                linear_fits = false;
        }

    if (linear_fits) {
        span_interpolator_linear<> inter(inverse);
        if (radial)
            render_gradient_spans<Renderer, span_interpolator_linear<>, gradient_circle_bounded>(ras, sl, ren, inter,
                                                                                               table, d1, d2);
        else
            render_gradient_spans<Renderer, span_interpolator_linear<>, gradient_x_bounded>(ras, sl, ren, inter,
                                                                                          table, d1, d2);
    } else {
        span_interpolator_clamped inter(inverse);
        if (radial)
            render_gradient_spans<Renderer, span_interpolator_clamped, gradient_circle_bounded>(ras, sl, ren, inter,
                                                                                              table, d1, d2);
        else
            render_gradient_spans<Renderer, span_interpolator_clamped, gradient_x_bounded>(ras, sl, ren, inter,
                                                                                         table, d1, d2);
    }
}

// Both pixel formats share this body. The converters are set up once and reused, so settings that
// one path changes have to be set again for the next.
template <class Renderer>
void path_renderer::render_paths(rasterizer& ras, scanline_u8& sl, Renderer& ren, const trans_affine& mtx,
                                 const rect_d& clip_box, double opacity)
{
    opacity = clamp_opacity(opacity);
    m_refused_paths = 0;
    ras.clip_box(clip_box.x1, clip_box.y1, clip_box.x2, clip_box.y2);
    const gradient_index gradients = index_gradients();

    // The transform converters below keep a pointer to this matrix, so assigning it in the loop
    // redirects them to the current path.
    trans_affine path_mtx;
    conv_curve<path_storage> curved(m_storage);
    // Stroking comes before the transform, so a path scaled unevenly gets a stroke that is uneven
    // in the same way.
    conv_stroke<conv_curve<path_storage>> curved_stroked(curved);
    conv_transform<conv_curve<path_storage>> curved_trans(curved, path_mtx);
    conv_transform<conv_stroke<conv_curve<path_storage>>> curved_stroked_trans(curved_stroked, path_mtx);
    bounded_source<decltype(curved_trans)> fill_source(curved_trans, MaxPathEdges);
    bounded_source<decltype(curved_stroked_trans)> stroke_source(curved_stroked_trans, MaxPathEdges);

    for (std::size_t i = 0; i < m_attr_storage.size(); ++i) {
        const path_attributes& attr = m_attr_storage[i];
        // The path's own transform applies first, then the one that places the drawing on the
        // target.
        path_mtx = attr.transform;
        path_mtx *= mtx;

        // The rasterizer is not made for NaN, infinity or coordinates without bound.
        bool drawable = true;
        // The vertices are checked as stored, before flattening, so a bad path costs one pass over
        // its points. NaN fails the comparisons and rules the path out as well.
        const unsigned end = path_end(attr.index);
        for (unsigned v = attr.index; v < end && drawable; ++v) {
            double x = 0.0;
            double y = 0.0;
            if (!is_vertex(m_storage.vertex(v, &x, &y)))
                continue;
            // Curves are flattened and stroked in the path's own coordinates.
            drawable = std::fabs(x) <= MaxCoordinate && std::fabs(y) <= MaxCoordinate;
            path_mtx.transform(&x, &y);
            drawable = drawable && std::fabs(x) <= MaxCoordinate && std::fabs(y) <= MaxCoordinate;
        }
        if (!drawable)
            continue;

        double scl = path_mtx.scale();
        if (!std::isfinite(scl))
            scl = 1.0;
        scl = std::min(scl, MaxApproximationScale);
        // Curves flattened to within an eighth of a pixel (AGG's half a pixel over this
        // scale), about what other SVG renderers keep: a small icon's round edges then
        // shade as theirs do.
        curved.approximation_scale(scl * CurveFlatteningScale);
        // The curve converter is shared, and the stroke of an earlier path may have left its
        // tolerance at 0.2.
        curved.angle_tolerance(0.0);

        // Combines the opacity of the call with that of the path for solid colours; the gradient
        // calls below are given the path's opacity alone.
        const double path_opacity = opacity * clamp_opacity(attr.opacity);
        if (attr.fill_flag) {
            ras.reset();
            ras.filling_rule(attr.even_odd_flag ? fill_even_odd : fill_non_zero);
            ras.add_path(fill_source, attr.index);
            // Known only after add_path has read the source. By then the rasterizer holds part of
            // the outline, which is dropped so that no cut-off shape appears.
            if (fill_source.exceeded()) {
                ras.reset();
                ++m_refused_paths;
            } else if (!attr.fill_gradient_id.empty()) {
                paint_gradient(ras, sl, ren, gradients, attr.fill_gradient_id, path_mtx, clip_box,
                               clamp_opacity(attr.opacity));
            } else {
                render_scanlines_aa_solid(ras, sl, ren, with_opacity(attr.fill_color, path_opacity));
            }
        }

        if (attr.stroke_flag) {
            const double device_width = attr.stroke_width * scl;
            // The tests are negated so that NaN skips the stroke too. The fill has already been
            // painted by now and stays.
            if (!(std::fabs(device_width) <= MaxDeviceStrokeWidth) || !(std::fabs(attr.stroke_width) <= MaxCoordinate) ||
                !std::isfinite(attr.miter_limit))
                continue;
            curved_stroked.width(attr.stroke_width);
            curved_stroked.line_join(attr.line_join);
            curved_stroked.line_cap(attr.line_cap);
            curved_stroked.miter_limit(attr.miter_limit);
            curved_stroked.inner_join(inner_round);
            // The stroker gets the plain scale without the flattening factor: at scale 2 its joins
            // use 2 while the curves use 8.
            curved_stroked.approximation_scale(scl);
            // Wide strokes show the corners of a flattened curve.
            if (device_width > 1.0)
                curved.angle_tolerance(0.2);
            ras.reset();
            // A stroke's outline can overlap itself, and even-odd would leave holes there, so the
            // path's own filling rule is not used.
            ras.filling_rule(fill_non_zero);
            ras.add_path(stroke_source, attr.index);
            if (stroke_source.exceeded()) {
                ras.reset();
                ++m_refused_paths;
            } else if (!attr.stroke_gradient_id.empty()) {
                paint_gradient(ras, sl, ren, gradients, attr.stroke_gradient_id, path_mtx, clip_box,
                               clamp_opacity(attr.opacity));
            } else {
                render_scanlines_aa_solid(ras, sl, ren, with_opacity(attr.stroke_color, path_opacity));
            }
        }
    }
}

// The public overloads fix the pixel format, so the template can stay in this source file.
void path_renderer::render(rasterizer& ras, scanline_u8& sl, renderer_base<pixfmt_rgba32_plain>& ren,
                           const trans_affine& mtx, const rect_d& clip_box, double opacity)
{
    render_paths(ras, sl, ren, mtx, clip_box, opacity);
}

void path_renderer::render(rasterizer& ras, scanline_u8& sl, renderer_base<pixfmt_rgb24>& ren,
                           const trans_affine& mtx, const rect_d& clip_box, double opacity)
{
    render_paths(ras, sl, ren, mtx, clip_box, opacity);
}

} // namespace agg::svg
