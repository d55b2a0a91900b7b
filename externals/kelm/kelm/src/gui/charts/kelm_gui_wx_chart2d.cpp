#include "gui/charts/kelm_gui_wx_chart2d.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"
#include "text/kelm_numbertext.h"

#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kelm::gui::wx {

namespace {

// Cairo keeps coordinates in 24.8 fixed point: segments reaching far outside the plot are cut
// at this distance, which the plot's clip hides anyway.
constexpr double CoordinateLimit = 1.0e6;
constexpr int MaxCursorDecimals = 15;

// The loops over every sample in versions for wider vectors as well, picked when the program
// loads. The results are the same bits: AVX2 has no fused multiply-add, so no product is
// fused into a sum (AVX-512 would bring it in, and C++ lets the compiler contract). Not under
// ThreadSanitizer: the picker would call the sanitizer's hooks while the loader relocates the
// shared library, before the sanitizer's own library is relocated, and the program would crash
// before it starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define KELM_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KELM_WIDE_VECTORS
#endif

// A double's bits without the sign order as its magnitude does, NaN above infinity. Offset so
// that the top bit is set exactly when the value is outside the square of CoordinateLimit (or
// not finite), they can be ORed over a block in a loop that vectorises.
constexpr std::uint64_t MagnitudeBits = 0x7FFF'FFFF'FFFF'FFFF;
constexpr std::uint64_t OutsideBias = MagnitudeBits - std::bit_cast<std::uint64_t>(CoordinateLimit);

std::uint64_t outsideBits(double v) noexcept
{
    return (std::bit_cast<std::uint64_t>(v) & MagnitudeBits) + OutsideBias;
}

bool hasOutside(std::uint64_t bits) noexcept
{
    return (bits >> 63) != 0;
}

// Maps n values from from into to (which may be from) and returns their outside bits ORed.
KELM_WIDE_VECTORS std::uint64_t mapValues(const double* from, double* to, std::size_t n, ChartMapping mapping)
{
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = mapping.map(from[i]);
        to[i] = v;
        outside |= outsideBits(v);
    }
    return outside;
}

const wxString MarginText = L"0000";

// Samples guessed at a time; 0, 1, 2, ... as doubles, the multiples of a stride.
constexpr std::size_t StepRun = 64;
// The sign and exponent of a double are its bits above these.
constexpr std::uint64_t FractionBits = (std::uint64_t{1} << 52) - 1;
constexpr std::array<double, StepRun> StepMultiples = [] {
    std::array<double, StepRun> multiples{};
    for (std::size_t j = 0; j < StepRun; ++j)
        multiples[j] = static_cast<double>(j);
    return multiples;
}();

// A run of parameters known to be t plus multiples of the stride; t + 0 * stride is t, as t is
// neither -0 nor infinite there.
KELM_WIDE_VECTORS void fillRun(double* run, double t, double stride)
{
    for (std::size_t j = 0; j < StepRun; ++j)
        run[j] = t + StepMultiples[j] * stride;
}

// Sets the renderer the tick metrics measure with for one call, and puts the previous back.
class MetricsRendererScope
{
public:
    MetricsRendererScope(ChartAxisTickGenMetrics& metrics, ChartRenderer& renderer)
        : m_metrics(metrics), m_previous(metrics.renderer())
    {
        m_metrics.setRenderer(&renderer);
    }
    ~MetricsRendererScope() { m_metrics.setRenderer(m_previous); }
    MetricsRendererScope(const MetricsRendererScope&) = delete;
    MetricsRendererScope& operator=(const MetricsRendererScope&) = delete;

private:
    ChartAxisTickGenMetrics& m_metrics;
    ChartRenderer* m_previous;
};

double rangeWidth(const std::pair<double, double>& range)
{
    const double width = range.second - range.first;
    return width == 0.0 ? 1.0 : width;
}

// Whether off(k) holds for any k from from to before to. The flags are gathered as doubles and
// combined as bits: a sum of doubles is added up in order, each addition waiting for the one
// before, and the compiler does not vectorise flags kept as bool or as integers.
template <class Off>
[[gnu::always_inline]] inline bool anyOf(std::size_t from, std::size_t to, Off&& off)
{
    constexpr std::size_t Chunk = 128;
    double flags[Chunk];
    for (std::size_t c = from; c < to; c += Chunk) {
        const std::size_t m = std::min(Chunk, to - c);
        for (std::size_t j = 0; j < m; ++j)
            flags[j] = off(c + j) ? 1.0 : 0.0;
        std::uint64_t bits = 0;
        for (std::size_t j = 0; j < m; ++j)
            bits |= std::bit_cast<std::uint64_t>(flags[j]);
        if (bits != 0)
            return true;
    }
    return false;
}

// The directions a straight stretch from an anchor may take: an arc of less than half a turn
// from lo counter-clockwise to hi (the sense in which the cross product is positive), or any
// direction while nothing constrains it. Directions are vectors of any length.
class DirectionArc
{
public:
    bool contains(double vx, double vy) const noexcept
    {
        if (m_any)
            return true;
        if (m_empty || (vx == 0.0 && vy == 0.0))
            return false;
        return inArc(m_lox, m_loy, m_hix, m_hiy, vx, vy);
    }

    // Keeps what lies in the arc from (lx, ly) to (hx, hy) as well.
    void intersect(double lx, double ly, double hx, double hy) noexcept
    {
        if (m_empty)
            return;
        if (m_any) {
            m_any = false;
            m_lox = lx;
            m_loy = ly;
            m_hix = hx;
            m_hiy = hy;
            return;
        }
        // Two arcs under half a turn overlap in one arc, which starts at the start of one of
        // them and ends at the end of one of them.
        double sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0;
        if (inArc(m_lox, m_loy, m_hix, m_hiy, lx, ly)) {
            sx = lx;
            sy = ly;
        } else if (inArc(lx, ly, hx, hy, m_lox, m_loy)) {
            sx = m_lox;
            sy = m_loy;
        } else {
            m_empty = true;
            return;
        }
        if (inArc(m_lox, m_loy, m_hix, m_hiy, hx, hy)) {
            ex = hx;
            ey = hy;
        } else if (inArc(lx, ly, hx, hy, m_hix, m_hiy)) {
            ex = m_hix;
            ey = m_hiy;
        } else {
            m_empty = true;
            return;
        }
        m_lox = sx;
        m_loy = sy;
        m_hix = ex;
        m_hiy = ey;
    }

private:
    static double cross(double ax, double ay, double bx, double by) noexcept { return ax * by - ay * bx; }

    static bool inArc(double lx, double ly, double hx, double hy, double vx, double vy) noexcept
    {
        // The dot products shut out the opposite direction of an arc that has shrunk to a ray.
        return cross(lx, ly, vx, vy) >= 0.0 && cross(vx, vy, hx, hy) >= 0.0 &&
               (lx * vx + ly * vy > 0.0 || hx * vx + hy * vy > 0.0);
    }

    bool m_any = true;
    bool m_empty = false;
    double m_lox = 0.0, m_loy = 0.0, m_hix = 0.0, m_hiy = 0.0;
};

// Of each run of points in one pixel column: its first, lowest, highest (the first of equals)
// and last point, and between those the points where the line bends. A point is left out only
// on a straight stretch: within StraightTolerance of the chord that replaces it, and with each
// segment turned from the chord by less than the angle of StraightTurnTangent. Where the line
// turns more sharply than two such angles, the points on either side stay as well, so that the
// join is stroked from the same segments (the graphics context rounds coordinates to a fixed
// grid, which turns a short segment's direction). The line then strokes to the pixels of the
// full line. Non-finite points break the line.
class ColumnReducer
{
public:
    ColumnReducer(std::vector<wxPoint2DDouble>& points, std::vector<std::size_t>& lineStarts)
        : m_points(points), m_lineStarts(lineStarts)
    {
    }

    void add(wxPoint2DDouble point)
    {
        if (!std::isfinite(point.m_x) || !std::isfinite(point.m_y)) {
            breakLine();
            return;
        }
        const long column = columnOf(point.m_x);
        if (m_xs.empty() || column != m_column) {
            flush(&point);
            m_column = column;
        }
        m_xs.push_back(point.m_x);
        m_ys.push_back(point.m_y);
    }

    // The same as add() for each point up to the first one outside the square of
    // CoordinateLimit (or not finite), whose index it returns. Sorted: all points are inside
    // and x never falls, so that a run ends where the column first changes.
    std::size_t addInside(const double* xs, const double* ys, std::size_t n, bool sorted)
    {
        std::size_t i = 0;
        while (i < n) {
            if (!sorted && !isInside(xs[i], ys[i]))
                return i;
            const long column = columnOf(xs[i]);
            std::size_t j = i + 1;
            if (sorted) {
                j = static_cast<std::size_t>(
                    std::partition_point(xs + j, xs + n, [column](double x) { return columnOf(x) == column; }) - xs);
            } else {
                while (j < n && isInside(xs[j], ys[j]) && columnOf(xs[j]) == column)
                    ++j;
            }
            const bool continued = !m_xs.empty() && column == m_column;
            if (!continued) {
                const wxPoint2DDouble first(xs[i], ys[i]);
                flush(&first);
            }
            // A run ends inside the block when the next point lies inside in another column;
            // the points of a run wholly inside the block are reduced where they are.
            const bool ends = j < n && isInside(xs[j], ys[j]);
            const wxPoint2DDouble next = ends ? wxPoint2DDouble(xs[j], ys[j]) : wxPoint2DDouble();
            if (ends && !continued) {
                reduce(xs + i, ys + i, j - i, &next);
            } else {
                m_column = column;
                m_xs.insert(m_xs.end(), xs + i, xs + j);
                m_ys.insert(m_ys.end(), ys + i, ys + j);
                if (ends)
                    flush(&next);
            }
            i = j;
        }
        return n;
    }

    // Not finite fails the comparison too.
    static bool isInside(double x, double y)
    {
        return std::fabs(x) <= CoordinateLimit && std::fabs(y) <= CoordinateLimit;
    }

    void breakLine()
    {
        flush(nullptr);
        m_newLine = true;
    }

    // Ends the run so far; next is the point the line goes on to, if known.
    void flush(const wxPoint2DDouble* next = nullptr)
    {
        if (m_xs.empty())
            return;
        reduce(m_xs.data(), m_ys.data(), m_xs.size(), next);
        m_xs.clear();
        m_ys.clear();
    }

private:
    // Shifted to be positive, truncation is the floor, without a library call per point.
    static long columnOf(double x) { return static_cast<long>(x + CoordinateLimit); }

    void keep(const double* xs, const double* ys, std::size_t k) { m_points.emplace_back(xs[k], ys[k]); }

    // Whether the line turns at v from u to w by more than two of the angles a straight
    // stretch allows.
    static bool isSharp(double ux, double uy, double vx, double vy, double wx, double wy) noexcept
    {
        const double ax = vx - ux;
        const double ay = vy - uy;
        const double bx = wx - vx;
        const double by = wy - vy;
        if ((ax == 0.0 && ay == 0.0) || (bx == 0.0 && by == 0.0))
            return false;
        const double along = ax * bx + ay * by;
        return along <= 0.0 || std::fabs(ax * by - ay * bx) > SharpTangent * along;
    }

    static bool isSharpAt(const double* xs, const double* ys, std::size_t k) noexcept
    {
        return isSharp(xs[k - 1], ys[k - 1], xs[k], ys[k], xs[k + 1], ys[k + 1]);
    }

    // One run of n points in one column; next is the point after it, if known.
    void reduce(const double* xs, const double* ys, std::size_t n, const wxPoint2DDouble* next)
    {
        const bool continues = !m_newLine;
        if (m_newLine) {
            m_lineStarts.push_back(m_points.size());
            m_newLine = false;
        }
        const wxPoint2DDouble previous = continues ? m_points.back() : wxPoint2DDouble();
        keep(xs, ys, 0);
        if (n >= 3) {
            // A line's end caps are squared along its end segments, kept for that as well.
            const bool keepSecond = !continues || isSharp(previous.m_x, previous.m_y, xs[0], ys[0], xs[1], ys[1]);
            const bool keepBeforeLast =
                !next || isSharp(xs[n - 2], ys[n - 2], xs[n - 1], ys[n - 1], next->m_x, next->m_y);
            // Mostly the run is one straight stretch whose ends are its lowest and highest
            // points: no point between them lies lower than the lower end (or as low, when that
            // is the last point: the first of equals counts), nor higher than the higher end.
            const double first = ys[0];
            const double last = ys[n - 1];
            const double below = first <= last ? first : std::nextafter(last, Infinity);
            const double above = first >= last ? first : std::nextafter(last, -Infinity);
            if (keepSecond || keepBeforeLast || !isStraight(xs, ys, 0, n - 1, below, above))
                keepTurns(xs, ys, n, keepSecond, keepBeforeLast);
        }
        if (n >= 2)
            keep(xs, ys, n - 1);
    }

    // The points between the first and the last of a run that is not one straight stretch.
    void keepTurns(const double* xs, const double* ys, std::size_t n, bool keepSecond, bool keepBeforeLast)
    {
        std::size_t low = 0;
        std::size_t high = 0;
        for (std::size_t k = 1; k < n; ++k) {
            if (ys[k] < ys[low])
                low = k;
            if (ys[k] > ys[high])
                high = k;
        }
        // The corners, and on either side of each sharp one the next point, which may be sharp
        // in turn.
        m_corner.assign(n, 0);
        m_corners.clear();
        const auto corner = [this](std::size_t k) {
            if (!m_corner[k]) {
                m_corner[k] = 1;
                m_corners.push_back(k);
            }
        };
        corner(0);
        corner(low);
        corner(high);
        corner(n - 1);
        if (keepSecond)
            corner(1);
        if (keepBeforeLast)
            corner(n - 2);
        for (std::size_t c = 0; c < m_corners.size(); ++c) {
            const std::size_t k = m_corners[c];
            if (k > 0 && k + 1 < n && isSharpAt(xs, ys, k)) {
                corner(k - 1);
                corner(k + 1);
            }
        }
        std::size_t from = 0;
        for (std::size_t to = 1; to < n; ++to) {
            if (!m_corner[to])
                continue;
            if (to - from >= 2 && !isStraight(xs, ys, from, to, -Infinity, Infinity))
                keepBends(xs, ys, from, to);
            if (to != n - 1)
                keep(xs, ys, to);
            from = to;
        }
    }

    // Whether the chord from..to may stand for the points between, none of the points from
    // from to before to lying below below or above above.
    KELM_WIDE_VECTORS static bool isStraight(const double* xs, const double* ys, std::size_t from, std::size_t to,
                                             double below, double above)
    {
        const double ax = xs[from];
        const double ay = ys[from];
        const double dx = xs[to] - ax;
        const double dy = ys[to] - ay;
        const double length2 = dx * dx + dy * dy;
        if (!(length2 > 0.0))
            return false;
        const double reach = StraightTolerance * std::sqrt(length2);
        // Offsets from the chord and advances along it come times the chord's length.
        return !anyOf(from + 1, to + 1, [=](std::size_t k) {
            const double sx = xs[k] - xs[k - 1];
            const double sy = ys[k] - ys[k - 1];
            const double offset = (xs[k] - ax) * dy - (ys[k] - ay) * dx;
            const double turn = sx * dy - sy * dx;
            const double advance = sx * dx + sy * dy;
            const double y = ys[k - 1];
            return (std::fabs(offset) > reach) | (std::fabs(turn) > StraightTurnTangent * advance) | (y < below) |
                   (y > above);
        });
    }

    // Keeps the points strictly between from and to where a straight stretch from the last
    // kept point has to end: each stretch as long as its chord stays straight for all the
    // points it stands for. Every end of a stretch is one as well, so a sharp turn can keep
    // the point before it.
    void keepBends(const double* xs, const double* ys, std::size_t from, std::size_t to)
    {
        const double tolerance2 = StraightTolerance * StraightTolerance;
        std::size_t anchor = from;
        DirectionArc arc;
        for (std::size_t k = from + 1; k <= to;) {
            const double vx = xs[k] - xs[anchor];
            const double vy = ys[k] - ys[anchor];
            const double sx = xs[k] - xs[k - 1];
            const double sy = ys[k] - ys[k - 1];
            DirectionArc next = arc;
            if (sx != 0.0 || sy != 0.0)
                next.intersect(sx + StraightTurnTangent * sy, sy - StraightTurnTangent * sx,
                               sx - StraightTurnTangent * sy, sy + StraightTurnTangent * sx);
            if (k != anchor + 1 && !next.contains(vx, vy)) {
                // The stretch could have ended at any point before, so sharp turns just
                // before the bend keep their points too, and those just after it.
                const std::size_t bend = k - 1;
                std::size_t back = bend;
                while (back > anchor + 1 && isSharpAt(xs, ys, back))
                    --back;
                for (std::size_t b = back; b <= bend; ++b)
                    keep(xs, ys, b);
                anchor = bend;
                while (anchor + 1 < to && isSharpAt(xs, ys, anchor))
                    keep(xs, ys, ++anchor);
                k = anchor + 1;
                arc = DirectionArc();
                continue;
            }
            arc = next;
            // Later chords pass within the tolerance of this point.
            const double r2 = vx * vx + vy * vy;
            if (r2 > tolerance2) {
                const double c = std::sqrt(r2 - tolerance2);
                const double e = StraightTolerance;
                arc.intersect(c * vx + e * vy, c * vy - e * vx, c * vx - e * vy, c * vy + e * vx);
            }
            ++k;
        }
    }

    static constexpr double Infinity = std::numeric_limits<double>::infinity();
    static constexpr double StraightTolerance = ChartLayer2DLine::StraightTolerance;
    static constexpr double StraightTurnTangent = ChartLayer2DLine::StraightTurnTangent;
    // The tangent of twice the angle.
    static constexpr double SharpTangent =
        2.0 * StraightTurnTangent / (1.0 - StraightTurnTangent * StraightTurnTangent);

    std::vector<wxPoint2DDouble>& m_points;
    std::vector<std::size_t>& m_lineStarts;
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    std::vector<std::size_t> m_corners;
    std::vector<char> m_corner;
    long m_column = 0;
    bool m_newLine = true;
};

// Cuts each segment to the square of CoordinateLimit before the reducer sees it. Pulling each
// point in on its own would turn the segment and draw a wrong line across the plot; a part
// of the line outside the square is left out, so leaving and entering again breaks the line.
class SegmentCutter
{
public:
    explicit SegmentCutter(ColumnReducer& reducer) : m_reducer(reducer) {}

    void add(wxPoint2DDouble point)
    {
        const bool inside = isInside(point);
        if (!m_havePrevious) {
            if (inside)
                m_reducer.add(point);
        } else if (inside && m_previousInside) {
            m_reducer.add(point);
        } else {
            wxPoint2DDouble from = m_previous;
            wxPoint2DDouble to = point;
            if (cut(from, to)) {
                if (!m_previousInside) {
                    m_reducer.breakLine();
                    m_reducer.add(from);
                }
                m_reducer.add(to);
            }
        }
        m_previous = point;
        m_previousInside = inside;
        m_havePrevious = true;
    }

    void breakLine()
    {
        m_reducer.breakLine();
        m_havePrevious = false;
    }

    // Whether points inside the square would pass straight to the reducer now.
    bool passesInside() const noexcept { return !m_havePrevious || m_previousInside; }

    // After points inside the square went to the reducer directly, the last of them.
    void passedInside(wxPoint2DDouble last) noexcept
    {
        m_previous = last;
        m_previousInside = true;
        m_havePrevious = true;
    }

    static bool isInside(wxPoint2DDouble p)
    {
        return std::fabs(p.m_x) <= CoordinateLimit && std::fabs(p.m_y) <= CoordinateLimit;
    }

private:
    // The part of from..to inside the square (Liang-Barsky); false when none.
    static bool cut(wxPoint2DDouble& from, wxPoint2DDouble& to)
    {
        const double dx = to.m_x - from.m_x;
        const double dy = to.m_y - from.m_y;
        double enter = 0.0;
        double leave = 1.0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {from.m_x + CoordinateLimit, CoordinateLimit - from.m_x, from.m_y + CoordinateLimit,
                             CoordinateLimit - from.m_y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0)
                    return false;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0.0)
                enter = std::max(enter, r);
            else
                leave = std::min(leave, r);
        }
        if (!(enter <= leave))
            return false;
        const wxPoint2DDouble start = from;
        if (enter > 0.0)
            from = wxPoint2DDouble(start.m_x + enter * dx, start.m_y + enter * dy);
        if (leave < 1.0)
            to = wxPoint2DDouble(start.m_x + leave * dx, start.m_y + leave * dy);
        // Rounding may leave a cut end a hair outside.
        for (wxPoint2DDouble* end : {&from, &to}) {
            end->m_x = std::clamp(end->m_x, -CoordinateLimit, CoordinateLimit);
            end->m_y = std::clamp(end->m_y, -CoordinateLimit, CoordinateLimit);
        }
        return true;
    }

    ColumnReducer& m_reducer;
    wxPoint2DDouble m_previous;
    bool m_previousInside = false;
    bool m_havePrevious = false;
};

// Turns parameters into pixel points a block at a time, so that each value function runs in
// a loop of its own and a block of straight line wholly inside the square skips the cutter.
class LineSampler
{
public:
    LineSampler(const ChartDataSet::Column& x, const ChartDataSet::Column& y, const ChartMapping& xMapping,
                const ChartMapping& yMapping, bool straight, SegmentCutter& cutter, ColumnReducer& reducer)
        : m_xValue(x.value)
        , m_yValue(y.value)
        , m_xIsParameter(ChartDataSet::isIdentity(x.value))
        , m_xMapping(xMapping)
        , m_yMapping(yMapping)
        , m_straight(straight)
        , m_cutter(cutter)
        , m_reducer(reducer)
    {
    }

    static constexpr std::size_t BlockSize = 1024;

    // Where the parameters of a block go, BlockSize of them at most.
    double* parameters() noexcept { return m_t.data(); }

    // The first n parameters are a block's.
    void addBlock(std::size_t n)
    {
        if (n == 0)
            return;
        const ChartMapping xm = m_xMapping;
        const ChartMapping ym = m_yMapping;
        const double* const xs = m_x.data();
        // Points outside the square or x falling.
        bool irregular = false;
        std::uint64_t outside = 0;
        // Held here, the functions are not looked up again after each call.
        const ChartDataSet::Function& xValue = m_xValue;
        const ChartDataSet::Function& yValue = m_yValue;
        if (!m_xIsParameter) {
            for (std::size_t i = 0; i < n; ++i)
                m_x[i] = xm.map(xValue(m_t[i]));
            for (std::size_t i = 0; i < n; ++i)
                outside |= outsideBits(m_x[i]);
            irregular = anyOf(1, n, [xs](std::size_t k) { return !(xs[k - 1] <= xs[k]); });
        }
        for (std::size_t i = 0; i < n; ++i)
            m_y[i] = yValue(m_t[i]);
        if (m_xIsParameter) {
            mapValues(m_t.data(), m_x.data(), n, xm);
            // The parameters never fall: with a positive scale neither does x, which then lies
            // between its ends.
            irregular = !(xm.scale > 0.0) || hasOutside(outsideBits(m_x[0]) | outsideBits(m_x[n - 1]));
        }
        outside |= mapValues(m_y.data(), m_y.data(), n, ym);
        irregular = irregular || hasOutside(outside);
        const double* const ys = m_y.data();

        // A straight line inside the square needs no cutting: the cutter would pass it on.
        std::size_t i = 0;
        if (m_straight && m_cutter.passesInside()) {
            i = m_reducer.addInside(xs, ys, n, !irregular);
            if (i > 0) {
                m_previous = wxPoint2DDouble(m_x[i - 1], m_y[i - 1]);
                m_havePrevious = true;
                m_cutter.passedInside(m_previous);
            }
        }
        for (; i < n; ++i)
            addOne(wxPoint2DDouble(m_x[i], m_y[i]));
    }

    void finish() { m_reducer.flush(); }

private:
    void addOne(wxPoint2DDouble point)
    {
        if (!std::isfinite(point.m_x) || !std::isfinite(point.m_y)) {
            m_cutter.breakLine();
            m_havePrevious = false;
            return;
        }
        if (!m_straight && m_havePrevious)
            m_cutter.add(wxPoint2DDouble(point.m_x, m_previous.m_y));
        m_cutter.add(point);
        m_previous = point;
        m_havePrevious = true;
    }

    const ChartDataSet::Function& m_xValue;
    const ChartDataSet::Function& m_yValue;
    const bool m_xIsParameter;
    const ChartMapping& m_xMapping;
    const ChartMapping& m_yMapping;
    const bool m_straight;
    SegmentCutter& m_cutter;
    ColumnReducer& m_reducer;
    std::array<double, BlockSize> m_t{};
    std::array<double, BlockSize> m_x{};
    std::array<double, BlockSize> m_y{};
    wxPoint2DDouble m_previous;
    bool m_havePrevious = false;
};

} // namespace

ChartDataSet::ChartDataSet()
    : lineColour(isDarkTheme() ? wxColour(238, 51, 51) : wxColour(255, 0, 0))
{
}

bool ChartDataSet::isIdentity(const Function& function) noexcept
{
    using Plain = double (*)(double);
    const Plain* const plain = function.target<Plain>();
    return plain && *plain == &ChartDataSet::identity;
}

const ChartDataSet::Column* ChartDataSet::xColumn() const
{
    for (const Column& column : columns)
        if (column.axis && column.axis->horizontal)
            return &column;
    return nullptr;
}

const ChartDataSet::Column* ChartDataSet::yColumn() const
{
    for (const Column& column : columns)
        if (column.axis && !column.axis->horizontal)
            return &column;
    return nullptr;
}

ChartLayer2DLine::ChartLayer2DLine(std::shared_ptr<ChartDataSet> dataSet) : m_dataSet(std::move(dataSet)) {}

ChartLayer2DLine::Steps ChartLayer2DLine::fillSteps(double* buffer, std::size_t from, std::size_t stop, double t,
                                                     double step, double end)
{
    std::size_t k = from;
    // Each sum waits for the one before. But while the sums stay between two powers of two,
    // each rounds to a multiple of the same last digit u, so t + step rounds to t plus the same
    // stride each time (a multiple of u) unless the step lies half way between two multiples,
    // where the tie goes to the even last bit: the stride then alternates or stays from the
    // second sum on. So when t and the last guess t + 63 * stride share sign and exponent, and
    // the second stride equals the first, the whole run is t plus multiples of the stride,
    // each guess exact. Below t's power of two the last digit halves: for a negative t the last
    // guess must not be that power itself, or the final sum could round on the finer digit.
    // A run that fails is summed one by one. Adding a positive step never lowers t, so when the
    // last of a run is below the end, all of it is.
    while (stop - k >= StepRun) {
        double* const run = buffer + k;
        const double first = t + step;
        const double stride = first - t;
        const double last = t + StepMultiples[StepRun - 1] * stride;
        const std::uint64_t tBits = std::bit_cast<std::uint64_t>(t);
        const std::uint64_t lastBits = std::bit_cast<std::uint64_t>(last);
        if ((tBits >> 52) == (lastBits >> 52) && (lastBits & FractionBits) != 0 && (first + step) - first == stride &&
            last < end) {
            fillRun(run, t, stride);
            t = last + step;
            k += StepRun;
            continue;
        }
        const std::size_t runEnd = k + StepRun;
        for (; k < runEnd && t < end; ++k, t += step)
            buffer[k] = t;
        if (k < runEnd)
            return {k, t};
    }
    // Adding a positive step never lowers t, so when the fourth of four is below the end, all
    // four are: one comparison for four samples.
    for (; k + 4 <= stop; k += 4) {
        const double t1 = t + step;
        const double t2 = t1 + step;
        const double t3 = t2 + step;
        if (!(t3 < end))
            break;
        buffer[k] = t;
        buffer[k + 1] = t1;
        buffer[k + 2] = t2;
        buffer[k + 3] = t3;
        t = t3 + step;
    }
    for (; k < stop && t < end; ++k, t += step)
        buffer[k] = t;
    return {k, t};
}

bool ChartLayer2DLine::updateMappings(const Chart2D& chart, const ChartDataSet::Column& x,
                                      const ChartDataSet::Column& y)
{
    const wxRect& plot = chart.plotRect();
    const auto xRange = x.axis->range();
    const auto yRange = y.axis->range();
    m_xMapping.scale = plot.width / rangeWidth(xRange);
    m_xMapping.offset = plot.x - xRange.first * m_xMapping.scale;
    m_yMapping.scale = -plot.height / rangeWidth(yRange);
    m_yMapping.offset = plot.y + plot.height - yRange.first * m_yMapping.scale;
    for (const ChartMapping* mapping : {&m_xMapping, &m_yMapping})
        if (!std::isfinite(mapping->scale) || !std::isfinite(mapping->offset) || mapping->scale == 0.0)
            return false;
    return true;
}

void ChartLayer2DLine::draw(Chart2D& chart, ChartRenderer& renderer)
{
    m_points.clear();
    m_lineStarts.clear();
    if (!m_dataSet)
        return;
    const ChartDataSet::Column* const x = m_dataSet->xColumn();
    const ChartDataSet::Column* const y = m_dataSet->yColumn();
    if (!x || !y || !x->value || !y->value || !updateMappings(chart, *x, *y))
        return;

    ColumnReducer reducer(m_points, m_lineStarts);
    SegmentCutter cutter(reducer);
    // Blocks of samples live on the heap: a paint may run on a small stack.
    const auto sampler = std::make_unique<LineSampler>(*x, *y, m_xMapping, m_yMapping, m_straight, cutter, reducer);
    sampleParameterBlocks(m_dataSet->parameterStart, m_dataSet->parameterEnd, m_dataSet->step,
                          sampler->parameters(), LineSampler::BlockSize,
                          [&sampler](const double*, std::size_t count) { sampler->addBlock(count); });
    sampler->finish();
    if (m_points.empty())
        return;

    renderer.clip(chart.plotRect());
    renderer.setPen(m_dataSet->lineColour, m_lineWidth);
    for (std::size_t line = 0; line < m_lineStarts.size(); ++line) {
        const std::size_t from = m_lineStarts[line];
        const std::size_t to = line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_points.size();
        if (to - from >= 2)
            renderer.polyline(m_points.data() + from, to - from);
    }
    renderer.clip(chart.outerRect());
}

std::pair<double, double> ChartLayer2DLine::cursorValues(const Chart2D& chart, int x) const
{
    const ChartDataSet::Column* const xColumn = m_dataSet ? m_dataSet->xColumn() : nullptr;
    if (!xColumn) {
        const double v = m_xMapping.unmap(x);
        return {v, v};
    }
    const wxRect& plot = chart.plotRect();
    const auto range = xColumn->axis->range();
    const double width = rangeWidth(range);
    double v = plot.width > 0 ? range.first + (x - plot.x) * width / plot.width : range.first;
    const double magnitude = std::log10(std::fabs(width));
    if (std::isfinite(magnitude) && std::isfinite(v)) {
        const int decimals = std::clamp(-static_cast<int>(std::trunc(magnitude - 3.0)), 0, MaxCursorDecimals);
        const double power = std::pow(10.0, decimals);
        const double scaled = v * power;
        if (std::isfinite(scaled))
            v = roundHalfAwayFromZero(scaled) / power;
    }
    const ChartDataSet::Column* const yColumn = m_dataSet->yColumn();
    if (yColumn && yColumn->value && xColumn->inverse)
        return {v, yColumn->value(xColumn->inverse(v))};
    return {v, v};
}

const Chart2D::Palette& Chart2D::lightPalette()
{
    static const Palette palette = {wxColour(238, 238, 238), wxColour(255, 255, 255), wxColour(0, 0, 0),
                                    wxColour(238, 238, 255), wxColour(221, 221, 255), wxColour(170, 170, 238),
                                    wxColour(0, 0, 0),       wxColour(0, 0, 0)};
    return palette;
}

const Chart2D::Palette& Chart2D::darkPalette()
{
    static const Palette palette = {wxColour(34, 34, 34),    wxColour(34, 34, 34),    wxColour(241, 241, 241),
                                    wxColour(40, 40, 40),    wxColour(52, 52, 52),    wxColour(102, 102, 102),
                                    wxColour(136, 136, 136), wxColour(136, 136, 136)};
    return palette;
}

Chart2D::Chart2D()
    : m_palette(isDarkTheme() ? darkPalette() : lightPalette())
    , m_labelFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))
    , m_titleFont(m_labelFont.Bold())
    , m_metrics(std::make_shared<ChartAxisTickGenMetrics>())
{
}

Chart2D::~Chart2D() = default;

void Chart2D::setFonts(const wxFont& label, const wxFont& title)
{
    m_labelFont = label;
    m_titleFont = title;
    markDirty();
}

void Chart2D::clearLayers()
{
    m_layers.clear();
    markDirty();
}

void Chart2D::addLayer(std::shared_ptr<ChartLayer2D> layer)
{
    if (!layer)
        return;
    m_layers.push_back(std::move(layer));
    markDirty();
}

void Chart2D::markDirty()
{
    m_dirty = true;
}

const ChartAxisLayout* Chart2D::axisLayout(const ChartAxis* axis) const
{
    for (const ChartAxisLayout* layout : m_all)
        if (layout->axis.get() == axis)
            return layout;
    return nullptr;
}

void Chart2D::rebuild()
{
    for (auto& side : m_sides)
        side.clear();
    m_all.clear();
    m_horizontal.clear();
    m_vertical.clear();
    m_records.clear();
    for (const auto& layer : m_layers) {
        const auto* const line = dynamic_cast<const ChartLayer2DLine*>(layer.get());
        if (!line || !line->dataSet())
            continue;
        for (const ChartDataSet::Column* column : {line->dataSet()->xColumn(), line->dataSet()->yColumn()}) {
            if (!column || axisLayout(column->axis.get()))
                continue;
            auto record = std::make_unique<ChartAxisLayout>();
            record->axis = column->axis;
            record->labelFont = m_labelFont;
            record->titleFont = m_titleFont;
            ChartAxisLayout* const layout = record.get();
            m_records.push_back(std::move(record));
            m_all.push_back(layout);
            const ChartAxis& axis = *layout->axis;
            (axis.horizontal ? m_horizontal : m_vertical).push_back(layout);
            const Side side = axis.horizontal ? (axis.oppositeSide ? Top : Bottom) : (axis.oppositeSide ? Right : Left);
            m_sides[side].push_back(layout);
        }
    }
    if (ChartRenderer* const renderer = m_metrics->renderer())
        measureAxes(*renderer);
}

void Chart2D::layout(const wxRect& outer, ChartRenderer& renderer)
{
    const MetricsRendererScope scope(*m_metrics, renderer);
    renderer.setFont(m_labelFont, *wxBLACK);
    m_outer = outer;
    if (m_dirty) {
        rebuild();
        m_dirty = false;
    }
    placeAxes(renderer);
}

void Chart2D::computeTicks(ChartAxisLayout& layout, unsigned pixelLength)
{
    const ChartAxis& axis = *layout.axis;
    const auto [min, max] = axis.range();
    layout.ticks.setAutoDecimals(true);
    layout.ticks.setRotatedLabels(axis.rotatedLabels);
    layout.ticks.setFont(layout.labelFont);
    layout.ticks.setup(min, max, pixelLength, m_metrics, axis.timeFormat, axis.horizontal, axis.logarithmic);
}

int Chart2D::labelGap(ChartRenderer& renderer) const
{
    return m_labelGap >= 0 ? m_labelGap : renderer.textExtent(L" ").GetWidth();
}

void Chart2D::measureAxes(ChartRenderer& renderer)
{
    m_plot = m_outer;
    for (ChartAxisLayout* layout : m_all) {
        computeTicks(*layout, static_cast<unsigned>(std::max(layout->axis->horizontal ? m_plot.width : m_plot.height, 0)));
        measureAxis(*layout, renderer);
    }
}

void Chart2D::measureAxis(ChartAxisLayout& layout, ChartRenderer& renderer)
{
    const ChartAxis& axis = *layout.axis;
    renderer.setFont(layout.labelFont, *wxBLACK);
    layout.labelGap = labelGap(renderer);
    layout.labelExtent = wxSize(0, 0);
    if (axis.labelsShown) {
        const String longest = layout.ticks.longestLabel();
        if (!longest.empty())
            layout.labelExtent = renderer.textExtent(longest);
    }
    layout.titleExtent = wxSize(0, 0);
    if (axis.titleShown && !axis.title.empty()) {
        renderer.setFont(layout.titleFont, *wxBLACK);
        layout.titleExtent = renderer.textExtent(axis.title);
        renderer.setFont(layout.labelFont, *wxBLACK);
    }
    if (axis.verticalTitle)
        layout.titleExtent = wxSize(layout.titleExtent.GetHeight(), layout.titleExtent.GetWidth());
    if (axis.rotatedLabels)
        layout.labelExtent = wxSize(layout.labelExtent.GetHeight(), layout.labelExtent.GetWidth());
}

void Chart2D::placeAxes(ChartRenderer& renderer)
{
    const int margin = renderer.textExtent(MarginText).GetWidth();
    int left = m_outer.x;
    int top = m_outer.y;
    int right = m_outer.x + m_outer.width;
    int bottom = m_outer.y + m_outer.height;

    const auto& bottoms = m_sides[Bottom];
    for (auto it = bottoms.rbegin(); it != bottoms.rend(); ++it) {
        ChartAxisLayout& l = **it;
        const int title = l.titleExtent.GetHeight() + l.labelGap;
        const int band = l.labelExtent.GetHeight() + l.majorTick + l.labelGap;
        l.titleRect = wxRect(0, bottom - title, 0, title);
        l.band = wxRect(0, l.titleRect.y - band, 0, band);
        bottom -= l.labelGap + band + title;
    }
    const int plotBottom = bottoms.empty() ? m_outer.y + m_outer.height - margin : bottoms.front()->band.y + 1;

    const auto& tops = m_sides[Top];
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        ChartAxisLayout& l = **it;
        const int title = l.titleExtent.GetHeight() + l.labelGap;
        const int band = l.labelExtent.GetHeight() + l.majorTick + l.labelGap;
        l.titleRect = wxRect(0, top, 0, title);
        l.band = wxRect(0, top + title, 0, band);
        top += l.labelGap + band + title;
    }
    const int plotTop = tops.empty() ? m_outer.y + margin : tops.front()->band.y + tops.front()->band.height;

    const auto& lefts = m_sides[Left];
    for (auto it = lefts.rbegin(); it != lefts.rend(); ++it) {
        ChartAxisLayout& l = **it;
        const int title = l.titleExtent.GetWidth() + l.labelGap;
        const int band = l.labelExtent.GetWidth() + l.majorTick + l.labelGap;
        l.titleRect = wxRect(left, 0, title, 0);
        l.band = wxRect(left + title - 1, 0, band, 0);
        left += l.labelGap + band + title;
    }
    const int plotLeft = lefts.empty() ? m_outer.x + margin : lefts.front()->band.x + lefts.front()->band.width;

    const auto& rights = m_sides[Right];
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
        ChartAxisLayout& l = **it;
        const int title = l.titleExtent.GetWidth() + l.labelGap;
        const int band = l.labelExtent.GetWidth() + l.majorTick + l.labelGap;
        l.titleRect = wxRect(right - title, 0, title, 0);
        l.band = wxRect(l.titleRect.x - band, 0, band, 0);
        right -= l.labelGap + band + title;
    }
    const int plotRight = rights.empty() ? m_outer.x + m_outer.width - margin : rights.front()->band.x + 1;

    m_plot = wxRect(plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop);

    for (ChartAxisLayout* l : m_horizontal) {
        l->band.x = m_plot.x;
        l->band.width = m_plot.width;
        l->titleRect.x = m_plot.x + (m_plot.width - l->titleExtent.GetWidth()) / 2;
        l->titleRect.width = l->titleExtent.GetWidth();
    }
    for (ChartAxisLayout* l : m_vertical) {
        l->band.y = m_plot.y;
        l->band.height = m_plot.height;
        l->titleRect.y = m_plot.y + (m_plot.height - l->titleExtent.GetHeight()) / 2;
        l->titleRect.height = l->titleExtent.GetHeight();
    }
    for (ChartAxisLayout* l : m_all) {
        l->bounds = wxRect(l->band).Union(l->titleRect);
        computeTicks(*l, static_cast<unsigned>(std::max(l->axis->horizontal ? m_plot.width : m_plot.height, 0)));
    }
}

void Chart2D::paint(ChartRenderer& renderer)
{
    const MetricsRendererScope scope(*m_metrics, renderer);
    fillBackground(renderer);
    paintHook(renderer);
    if (m_plot.width > 0 && m_plot.height > 0)
        drawPlotArea(renderer);
    drawAxisTitles(renderer);
    if (m_plot.width > 0 && m_plot.height > 0) {
        drawLayers(renderer);
        drawBorder(renderer);
    }
}

void Chart2D::fillBackground(ChartRenderer& renderer)
{
    renderer.setBrush(m_palette[Background]);
    renderer.fillRectangle(m_outer.x, m_outer.y, m_outer.width, m_outer.height);
}

void Chart2D::paintHook(ChartRenderer& renderer)
{
    (void)renderer;
}

void Chart2D::drawPlotArea(ChartRenderer& renderer)
{
    renderer.setBrush(m_palette[PlotBackground]);
    renderer.fillRectangle(m_plot.x, m_plot.y, m_plot.width, m_plot.height);
    for (const ChartAxisLayout* layout : m_all)
        drawGrid(*layout, renderer, false);
    for (const ChartAxisLayout* layout : m_all)
        drawGrid(*layout, renderer, true);
    for (const ChartAxisLayout* layout : m_all)
        drawAxis(*layout, renderer);
}

void Chart2D::drawGrid(const ChartAxisLayout& layout, ChartRenderer& renderer, bool major)
{
    const ChartAxis& axis = *layout.axis;
    if (!axis.gridLines)
        return;
    const AxisTickGen& ticks = layout.ticks;
    const int bottomRow = m_plot.GetBottom();
    renderer.setPen(m_palette[major ? MajorGrid : MinorGrid], 1.0);
    for (int i = 0; ticks.hasTicks() && i <= ticks.tickCount(); ++i) {
        if (ticks.isMajor(i) != major)
            continue;
        const int position = ticks.tickPosition(i);
        if (position < 0)
            continue;
        if (axis.horizontal) {
            const int x = m_plot.x + position;
            if (x <= m_plot.GetRight())
                renderer.dcLine(wxPoint(x, m_plot.y), wxPoint(x, bottomRow + 1));
        } else {
            const int y = bottomRow - position;
            if (y >= m_plot.y)
                renderer.dcLine(wxPoint(m_plot.x, y), wxPoint(m_plot.GetRight() + 1, y));
        }
    }
    if (!major || axis.logarithmic)
        return;
    const int zero = ticks.zeroPosition();
    renderer.setPen(m_palette[ZeroLine], 1.0);
    if (axis.horizontal) {
        const int x = m_plot.x + zero;
        if (m_plot.x < x && x < m_plot.x + m_plot.width - 1)
            renderer.dcLine(wxPoint(x, m_plot.y), wxPoint(x, bottomRow + 1));
    } else {
        const int y = bottomRow - zero;
        if (m_plot.y <= y && y < m_plot.y + m_plot.height - 1)
            renderer.dcLine(wxPoint(m_plot.x, y), wxPoint(m_plot.GetRight() + 1, y));
    }
}

void Chart2D::drawAxis(const ChartAxisLayout& layout, ChartRenderer& renderer)
{
    const ChartAxis& axis = *layout.axis;
    const AxisTickGen& ticks = layout.ticks;
    const wxRect& band = layout.band;
    const int gap = layout.labelGap;
    renderer.setPen(m_palette[AxisLines], 1.0);
    renderer.setFont(layout.labelFont, m_palette[Text]);

    // Each axis line lies on the plot's border row or column, the ticks point away from the plot.
    int line = 0;
    int outward = 1;
    if (axis.horizontal) {
        line = axis.oppositeSide ? band.y + band.height - 1 : band.y + 1;
        outward = axis.oppositeSide ? -1 : 1;
        renderer.dcLine(wxPoint(m_plot.x, line), wxPoint(m_plot.GetRight() + 1, line));
    } else {
        line = axis.oppositeSide ? band.x + 1 : band.GetRight();
        outward = axis.oppositeSide ? 1 : -1;
        renderer.dcLine(wxPoint(line, m_plot.y), wxPoint(line, m_plot.GetBottom() + 1));
    }

    for (int i = 0; ticks.hasTicks() && i <= ticks.tickCount(); ++i) {
        const int position = ticks.tickPosition(i);
        if (position < 0)
            continue;
        const int length = ticks.isMajor(i) ? layout.majorTick : layout.minorTick;
        int tick = 0;
        if (axis.horizontal) {
            tick = band.x + position;
            if (tick > band.GetRight())
                continue;
            renderer.dcLine(wxPoint(tick, line), wxPoint(tick, line + outward * length));
        } else {
            tick = band.GetBottom() - position;
            if (tick < band.y)
                continue;
            renderer.dcLine(wxPoint(line, tick), wxPoint(line + outward * length, tick));
        }
        if (!axis.labelsShown || !ticks.isLabelled(i))
            continue;
        const String text = ticks.labelText(i);
        if (text.empty())
            continue;
        wxSize extent = renderer.textExtent(text);
        if (axis.rotatedLabels)
            extent = wxSize(extent.GetHeight(), extent.GetWidth());
        const int offset = gap + layout.majorTick;
        int x = 0;
        int y = 0;
        if (axis.horizontal) {
            x = tick - extent.GetWidth() / 2;
            y = axis.oppositeSide ? line - offset - extent.GetHeight() : line + offset;
        } else {
            y = tick - extent.GetHeight() / 2;
            x = axis.oppositeSide ? line + offset : line - offset - extent.GetWidth();
        }
        if (axis.rotatedLabels)
            renderer.drawRotatedText(text, x, y + extent.GetHeight() + 1, std::numbers::pi / 2);
        else
            renderer.drawText(text, x, y - 2);
    }
}

void Chart2D::drawAxisTitles(ChartRenderer& renderer)
{
    for (const ChartAxisLayout* layout : m_all)
        drawAxisTitle(*layout, renderer);
}

void Chart2D::drawAxisTitle(const ChartAxisLayout& layout, ChartRenderer& renderer)
{
    const wxRect& rect = layout.titleRect;
    if (rect.IsEmpty() || !layout.axis->titleShown || layout.axis->title.empty())
        return;
    renderer.setFont(layout.titleFont, m_palette[Text]);
    if (layout.axis->verticalTitle)
        renderer.drawRotatedText(layout.axis->title, rect.x, rect.y + rect.height, std::numbers::pi / 2);
    else
        renderer.drawText(layout.axis->title, rect.x, rect.y);
}

void Chart2D::drawLayers(ChartRenderer& renderer)
{
    for (const auto& layer : m_layers)
        layer->draw(*this, renderer);
}

void Chart2D::drawBorder(ChartRenderer& renderer)
{
    renderer.setPen(m_palette[PlotBorder], 1.0);
    renderer.dcStrokeRectangle(m_plot.x - 1, m_plot.y - 1, m_plot.width + 2, m_plot.height + 2);
}

} // namespace kelm::gui::wx
