/*
 * Checks the path model at three levels: path data turned into stored vertices, the attribute
 * stack and the drawing to pixels, and the gradients a model holds. The tests build a
 * path_renderer directly, without an SVG document, then read its vertex storage back or render it
 * into a small RGBA buffer and look at chosen pixels. begin_path puts a copy of the current
 * attributes on the stack and end_path takes it off again, so a setter called between the two
 * affects that path, and one called outside affects the paths that follow. Setters need an entry
 * on the stack, which is why many tests start with push_attr. Shapes are mostly placed on whole
 * pixels so that coverage is exactly full or empty.
 */
#include "gui/icons/kelm_gui_svgpathrenderer.h"

#include "gui/icons/kelm_gui_svgexception.h"
#include "gui/icons/kelm_gui_svgpathtokenizer.h"

#include "test_svgsupport.h"

#include <agg_bezier_arc.h>
#include <agg_gradient_lut.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using agg::svg::path_renderer;
using agg::svg::path_tokenizer;
using testsvg::Pixel;
using testsvg::Pixels;

namespace {

// One entry of the model's vertex storage, used both for what was read back and for what a test
// expects.
struct Vertex
{
    // AGG's command value, with the flags in the same number: a closed polygon's end carries the
    // close flag and so isn't equal to the bare end-poly command.
    unsigned cmd;
    double x;
    double y;
};

// Reads by index and returns the storage as it is: curves as their control points, not flattened,
// and with closing marks and the stops between paths included.
std::vector<Vertex> vertices(const path_renderer& model)
{
    std::vector<Vertex> out;
    for (unsigned i = 0; i < model.storage().total_vertices(); ++i) {
        Vertex v{};
        v.cmd = model.storage().vertex(i, &v.x, &v.y);
        out.push_back(v);
    }
    return out;
}

// One path of the data, filled in the default black.
void addPath(path_renderer& model, const std::string& data)
{
    // Works on a model whose attribute stack is empty, since begin_path then starts from the
    // defaults. When the data is bad, parse_path throws and end_path isn't reached: the vertices
    // read so far stay in the model and the path remains begun, which callers that go on using the
    // model must end themselves.
    path_tokenizer tok;
    tok.set_path_str(data.c_str());
    model.begin_path();
    model.parse_path(tok);
    model.end_path();
}

// Returns the parser's message, or "(none)" when the data was accepted. A caller that wants to see
// what a failed path left behind passes its own model; otherwise a throwaway one is used.
// Exceptions of other types pass through and fail the test.
std::string errorOf(const std::string& data, path_renderer* model = nullptr)
{
    path_renderer own;
    path_renderer& target = model != nullptr ? *model : own;
    try {
        addPath(target, data);
    } catch (const agg::svg::exception& e) {
        return e.what();
    }
    return "(none)";
}

// The two names belong to different AGG enums, so each is made unsigned before they are joined.
constexpr unsigned EndPolyClose = unsigned{agg::path_cmd_end_poly} | unsigned{agg::path_flags_close};

TEST(SvgPathData, CommandsAndImplicitRepeats)
{
    struct Case
    {
        const char* data;
        // The whole expected sequence, so that a surplus vertex fails as well as a wrong one.
        std::vector<Vertex> want;
    } cases[] = {
        // A move, two implicit lines and a close, then the move back to the first point.
        {"M 6,12 10,8 6,4 Z",
         {{agg::path_cmd_move_to, 6, 12},
          {agg::path_cmd_line_to, 10, 8},
          {agg::path_cmd_line_to, 6, 4},
          {EndPolyClose, 0, 0},
          {agg::path_cmd_move_to, 6, 12}}},
        // Numbers end where the next one starts: a second point, a sign.
        {"M1.5.5L3-2", {{agg::path_cmd_move_to, 1.5, 0.5}, {agg::path_cmd_line_to, 3, -2}}},
        {"M+1e1,2E-1", {{agg::path_cmd_move_to, 10, 0.2}}},
        // Relative moves and lines add the last vertex; pairs after m are relative lines.
        {"m 1 1 2 0 l 0 3", {{agg::path_cmd_move_to, 1, 1}, {agg::path_cmd_line_to, 3, 1}, {agg::path_cmd_line_to, 3, 4}}},
        {"M 2 3 H 7 h 1 V 9 v -2",
         {{agg::path_cmd_move_to, 2, 3},
          {agg::path_cmd_line_to, 7, 3},
          {agg::path_cmd_line_to, 8, 3},
          {agg::path_cmd_line_to, 8, 9},
          {agg::path_cmd_line_to, 8, 7}}},
        {"M 1 1 q 1 2 3 4",
         {{agg::path_cmd_move_to, 1, 1}, {agg::path_cmd_curve3, 2, 3}, {agg::path_cmd_curve3, 4, 5}}},
        {"M 1 1 c 1 0 2 0 3 3",
         {{agg::path_cmd_move_to, 1, 1},
          {agg::path_cmd_curve4, 2, 1},
          {agg::path_cmd_curve4, 3, 1},
          {agg::path_cmd_curve4, 4, 4}}},
        // The smooth forms reflect the previous control point.
        {"M 0 0 Q 1 1 2 0 T 4 0",
         {{agg::path_cmd_move_to, 0, 0},
          {agg::path_cmd_curve3, 1, 1},
          {agg::path_cmd_curve3, 2, 0},
          {agg::path_cmd_curve3, 3, -1},
          {agg::path_cmd_curve3, 4, 0}}},
        {"M 0 0 C 0 1 1 1 1 0 S 2 -1 2 0",
         {{agg::path_cmd_move_to, 0, 0},
          {agg::path_cmd_curve4, 0, 1},
          {agg::path_cmd_curve4, 1, 1},
          {agg::path_cmd_curve4, 1, 0},
          {agg::path_cmd_curve4, 1, -1},
          {agg::path_cmd_curve4, 2, -1},
          {agg::path_cmd_curve4, 2, 0}}},
        // After a close, a relative command starts from the sub-path's first point.
        {"M 4 4 l 2 0 z l 0 1",
         {{agg::path_cmd_move_to, 4, 4},
          {agg::path_cmd_line_to, 6, 4},
          {EndPolyClose, 0, 0},
          {agg::path_cmd_move_to, 4, 4},
          {agg::path_cmd_line_to, 4, 5}}},
    };
    // A close yields two vertices, the end mark and a move back to the sub-path's start. For the
    // smooth forms the control point is mirrored at the current point: after Q 1 1 2 0 the T gets
    // (2*2 - 1, 2*0 - 1) = (3, -1), and after a curve with control point (1, 1) ending at (1, 0)
    // the S gets (1, -1).
    for (const Case& c : cases) {
        path_renderer model;
        addPath(model, c.data);
        const std::vector<Vertex> got = vertices(model);
        // Asserted, not expected, because the loop below indexes both lists up to the same length.
        ASSERT_EQ(got.size(), c.want.size()) << c.data;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cmd, c.want[i].cmd) << c.data << " vertex " << i;
            EXPECT_DOUBLE_EQ(got[i].x, c.want[i].x) << c.data << " vertex " << i;
            EXPECT_DOUBLE_EQ(got[i].y, c.want[i].y) << c.data << " vertex " << i;
        }
    }
}

// A smooth curve reflects the previous control point only when the segment before it is a
// curve of its own kind (S after C or S, T after Q or T); after anything else, a line, a move,
// a close or the other kind of curve, its first control point is the current point.
TEST(SvgPathData, SmoothCurvesReflectOnlyAfterACurveOfTheirKind)
{
    struct Case
    {
        const char* data;
        std::vector<Vertex> tail;   // the last vertices
    } cases[] = {
        {"M 0 0 C 0 5 0 10 0 10 V 20 S 10 20 10 20",
         {{agg::path_cmd_curve4, 0, 20}, {agg::path_cmd_curve4, 10, 20}, {agg::path_cmd_curve4, 10, 20}}},
        {"M 0 0 Q 5 5 10 0 S 20 5 20 0",
         {{agg::path_cmd_curve4, 10, 0}, {agg::path_cmd_curve4, 20, 5}, {agg::path_cmd_curve4, 20, 0}}},
        {"M 0 0 C 0 5 10 5 10 0 T 20 0", {{agg::path_cmd_curve3, 10, 0}, {agg::path_cmd_curve3, 20, 0}}},
        {"M 0 0 L 10 0 T 20 0", {{agg::path_cmd_curve3, 10, 0}, {agg::path_cmd_curve3, 20, 0}}},
        {"M 0 0 Q 5 5 10 0 T 20 0 T 30 0",
         {{agg::path_cmd_curve3, 15, -5}, {agg::path_cmd_curve3, 20, 0}, {agg::path_cmd_curve3, 25, 5},
          {agg::path_cmd_curve3, 30, 0}}},
        {"m 0 0 c 0 5 10 5 10 0 s 10 -5 10 0",
         {{agg::path_cmd_curve4, 10, -5}, {agg::path_cmd_curve4, 20, -5}, {agg::path_cmd_curve4, 20, 0}}},
        {"M 0 0 C 0 5 10 5 10 0 Z S 20 5 20 0",
         {{agg::path_cmd_curve4, 0, 0}, {agg::path_cmd_curve4, 20, 5}, {agg::path_cmd_curve4, 20, 0}}},
        {"M 5 5 S 10 0 15 5", {{agg::path_cmd_curve4, 5, 5}, {agg::path_cmd_curve4, 10, 0}, {agg::path_cmd_curve4, 15, 5}}},
    };
    // The first vertex of a smooth segment is the computed one. In the first case the current
    // point is (0, 20); mirroring the older control point (0, 10) there would give (0, 30). In the
    // chain of two T commands the first gets (2*10 - 5, -5) = (15, -5), and the second mirrors
    // that computed point at (20, 0) and gets (25, 5).
    for (const Case& c : cases) {
        path_renderer model;
        addPath(model, c.data);
        const std::vector<Vertex> got = vertices(model);
        ASSERT_GE(got.size(), c.tail.size()) << c.data;
        for (std::size_t i = 0; i < c.tail.size(); ++i) {
            // Aligns the tail with the end of the storage: with 8 vertices and a tail of 3, the
            // indices are 5, 6 and 7.
            const Vertex& v = got[got.size() - c.tail.size() + i];
            EXPECT_EQ(v.cmd, c.tail[i].cmd) << c.data << " vertex " << i;
            EXPECT_DOUBLE_EQ(v.x, c.tail[i].x) << c.data << " vertex " << i;
            EXPECT_DOUBLE_EQ(v.y, c.tail[i].y) << c.data << " vertex " << i;
        }
    }

    // The outline stays within its 10 x 20 box; reflected after the line it bulged 27
    // pixels below it.
    path_renderer outline;
    outline.push_attr();
    addPath(outline, "M 0 0 C 0 5 0 10 0 10 V 20 S 10 20 10 20 V 0 Z");
    Pixels pixels(16, 48);
    testsvg::render(outline, pixels);
    // The buffer is 48 rows high so that a curve swinging below the box would still land inside it
    // and be seen. The assertion stops at the first painted pixel instead of reporting up to 432
    // of them.
    for (unsigned y = 21; y < 48; ++y)
        for (unsigned x = 0; x < 16; ++x)
            ASSERT_EQ(pixels.at(x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(pixels.at(5, 10)[3], 255);
}

// An arc's flags are one character each and need no separator after them.
TEST(SvgPathData, ArcFlagsAreSingleCharacters)
{
    // A fresh model for each string, so no current point or control point carries over from one to
    // the next.
    const auto verticesOf = [](const char* data) {
        path_renderer model;
        addPath(model, data);
        return vertices(model);
    };
    const std::vector<Vertex> spaced = verticesOf("M 0 10 a 5 5 0 0 1 10 0");
    // In "0110 0" the first two characters are the flags 0 and 1, and the number that follows is
    // 10, then 0. Read as ordinary numbers it would be 110 and 0, and the arc would lack
    // parameters. The last string ends in a blank, which must not be taken for the start of
    // another repeat.
    for (const char* packed : {"M 0 10 a5 5 0 0110 0", "M0 10a5,5,0,0,1,10,0", "M 0 10 a5 5 0 01 10 0",
                               "M 0 10 a 5 5 0 0 1 10 0 "}) {
        const std::vector<Vertex> got = verticesOf(packed);
        ASSERT_EQ(got.size(), spaced.size()) << packed;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].cmd, spaced[i].cmd) << packed;
            EXPECT_DOUBLE_EQ(got[i].x, spaced[i].x) << packed;
            EXPECT_DOUBLE_EQ(got[i].y, spaced[i].y) << packed;
        }
    }
    // Two arcs, the second repeated without its letter.
    EXPECT_EQ(verticesOf("M 0 10 a5 5 0 0110 0 5 5 0 0110 0").back().x, 20.0);
    // A flag must be exactly 0 or 1, so 2 and .5 are refused under the command's own letter. Data
    // that stops after the first flag gives the end-of-path message instead.
    EXPECT_EQ(errorOf("M 0 0 a 5 5 0 2 1 10 0"), "parse_path: Command a: bad or missing parameters");
    EXPECT_EQ(errorOf("M 0 0 A 5 5 0 .5 1 10 0"), "parse_path: Command A: bad or missing parameters");
    EXPECT_EQ(errorOf("M 0 0 a 5 5 0 1"), "parse_path: Unexpected end of path");
}

// What one path may cost is bounded: a fill or stroke of more edges than the rasterizer's
// cell sums can hold where they all cross one pixel (there they overflowed its ints) is left
// out and counted, the other paths of the render drawn.
TEST(SvgPathRenderer, APathOfTooManyEdgesIsLeftOut)
{
    std::string stroked = "M 0 0";
    std::string filled;
    // The stroke runs up and down the same diagonal, and the fill repeats the same triangle, so
    // the edges pile up in the same pixels instead of spreading over the buffer.
    for (int i = 0; i < 20000; ++i) {
        stroked += i % 2 == 0 ? " L 16 16" : " L 0 0";
        filled += " M 0 0 L 16 0 L 16 16 Z";
    }
    // Shows that the data really is long: each pair of lines adds 14 characters, about 140000 in
    // all.
    ASSERT_GT(stroked.size(), 100000u);
    for (const bool stroke : {true, false}) {
        SCOPED_TRACE(stroke ? "stroke" : "fill");
        path_renderer model;
        model.push_attr();
        if (stroke) {
            model.fill_none();
            model.stroke(agg::rgba8(255, 0, 0, 255));
            model.stroke_width(2.0);
        }
        addPath(model, stroke ? stroked : filled);
        // The first path is already ended, so these settings belong to the small rectangle that
        // follows and not to the long path.
        model.fill(agg::rgba8(0, 0, 255, 255));
        model.stroke_none();
        addPath(model, "M 0 12 H 4 V 16 H 0 Z");
        Pixels pixels(16, 16);
        testsvg::render(model, pixels);
        // Counted while rendering; only the long path is refused, the rectangle isn't.
        EXPECT_EQ(model.refused_paths(), 1u);
        // For the fill, this pixel lies inside the repeated triangle, so it would be opaque had
        // the path been drawn.
        EXPECT_EQ(pixels.at(12, 8)[3], 0) << "no part of the refused path is drawn";
        EXPECT_EQ(pixels.at(2, 14), (Pixel{0, 0, 255, 255})) << "the next path still is";
    }

    // Below the bound the same kind of path draws.
    path_renderer fewer;
    fewer.push_attr();
    fewer.fill_none();
    fewer.stroke(agg::rgba8(255, 0, 0, 255));
    fewer.stroke_width(2.0);
    addPath(fewer, "M 0 0 L 16 16 L 0 0 L 16 16 L 0 0");
    Pixels drawn(16, 16);
    testsvg::render(fewer, drawn);
    EXPECT_EQ(fewer.refused_paths(), 0u);
    EXPECT_EQ(drawn.at(8, 8)[3], 255);
}

TEST(SvgPathData, SecondSubPathIsAHoleUnderEvenOdd)
{
    // The outline runs down, right and up, the inner rectangle right, down and left. No rule is
    // set, so the default non-zero one applies, and the opposite directions add up to zero inside
    // the inner rectangle, which leaves it empty just as even-odd would.
    path_renderer model;
    addPath(model, "M 0,4 v 8 h 9 1 6 V 4 Z m 1,1 h 2 v 6 H 1 Z");
    const std::vector<Vertex> got = vertices(model);
    // The second sub-path starts at (1, 5): the first point (0, 4) plus (1, 1).
    std::vector<Vertex> moves;
    for (const Vertex& v : got)
        if (v.cmd == agg::path_cmd_move_to)
            moves.push_back(v);
    // The moves are the M, the move back after the first close, the relative m, and the move back
    // after the second close. The inner sub-path's start is therefore the third of them, index 2.
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moves[2].x, 1.0);
    EXPECT_EQ(moves[2].y, 5.0);

    Pixels pixels(16, 16, {255, 255, 255, 255});
    testsvg::render(model, pixels);
    EXPECT_EQ(pixels.at(2, 8), (Pixel{255, 255, 255, 255})) << "inside the 2 x 6 hole";
    EXPECT_EQ(pixels.at(8, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixels.at(0, 8), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixels.at(8, 2), (Pixel{255, 255, 255, 255})) << "above the outline";

    // Non-zero fills a hole that runs the same way round as the outline.
    path_renderer nonZero;
    // An entry must be on the stack before even_odd can be set.
    nonZero.push_attr();
    nonZero.even_odd(false);
    addPath(nonZero, "M 0,4 v 8 h 9 1 6 V 4 Z m 1,1 v 6 h 2 V 5 Z");
    Pixels filled(16, 16, {255, 255, 255, 255});
    testsvg::render(nonZero, filled);
    // Here the inner rectangle runs down, right and up like the outline, so the windings add to
    // two and not to zero, and the pixel that was empty above is painted.
    EXPECT_EQ(filled.at(2, 8), (Pixel{0, 0, 0, 255}));
}

TEST(SvgPathData, ArcAngleIsInDegrees)
{
    // The circle alone couldn't show a mistaken unit, because turning it changes nothing; the
    // ellipse can.
    const struct
    {
        const char* data;
        double rx, ry;
    } cases[] = {{"M 0 0 A 5 5 30 0 1 10 0", 5, 5}, {"M 0 0 A 8 4 30 0 1 10 0", 8, 4}};
    for (const auto& c : cases) {
        path_renderer model;
        addPath(model, c.data);
        const std::vector<Vertex> got = vertices(model);
        // The reference is AGG's own arc with the same radii, flags and end points, its angle
        // converted from 30 degrees. The second arc takes 30 as radians, which is 4.77 turns and
        // so a tilt of about 279 degrees, clearly not the same ellipse.
        agg::bezier_arc_svg degrees(0, 0, c.rx, c.ry, agg::deg2rad(30), false, true, 10, 0);
        agg::bezier_arc_svg radians(0, 0, c.rx, c.ry, 30, false, true, 10, 0);
        // bezier_arc_svg counts coordinates, not vertices, hence the halving.
        ASSERT_EQ(got.size(), degrees.num_vertices() / 2) << c.data;
        double fromRadians = 0;
        degrees.rewind(0);
        radians.rewind(0);
        // Both arcs are walked in step with the stored vertices. The radians arc may have fewer
        // vertices, so its stop is skipped; of the rest, the largest distance is kept.
        for (std::size_t i = 0; i < got.size(); ++i) {
            double x = 0, y = 0, xr = 0, yr = 0;
            degrees.vertex(&x, &y);
            EXPECT_NEAR(got[i].x, x, 1e-9) << c.data << " vertex " << i;
            EXPECT_NEAR(got[i].y, y, 1e-9) << c.data << " vertex " << i;
            if (!agg::is_stop(radians.vertex(&xr, &yr)))
                fromRadians = std::max(fromRadians, std::fabs(got[i].x - xr) + std::fabs(got[i].y - yr));
        }
        // The circle is the same whatever its rotation; the ellipse is not.
        if (c.rx != c.ry) {
            EXPECT_GT(fromRadians, 0.1) << c.data;
        }
    }
}

TEST(SvgPathData, ErrorsKeepTheVerticesReadBefore)
{
    // What stands where a number was due decides the message. The end of the data gives
    // "Unexpected end of path", a command letter gives "bad or missing parameters" with the letter
    // of the unfinished command, and a character that can't begin a token is refused by the
    // tokenizer. F passes the tokenizer but is no command, while X doesn't get that far. Numbers
    // before the first letter are reported as command l.
    const struct
    {
        const char* data;
        const char* error;
    } cases[] = {
        {"M 0 0 L 10", "parse_path: Unexpected end of path"},
        {"M 0 0 L 10 Z", "parse_path: Command L: bad or missing parameters"},
        {"M 0 0 X 1", "path_tokenizer::next : Invalid Character X"},
        {"M 0 0 L 1;1", "path_tokenizer::next : Invalid Character ;"},
        {"10 10", "parse_path: Command l: bad or missing parameters"},
        {"M 0 0 F 1 1", "parse_path: Invalid Command F"},
        {"M 0 0 L", "parse_path: Unexpected end of path"},
        {"M 0 0 L . 1", "path_tokenizer::next : Invalid Character ."},
        {"M 0 0 C 1 1 2 2 3", "parse_path: Unexpected end of path"},
        // The same letter again is a new command, not the missing number.
        {"M 0 0 L 10 L 5 5 6", "parse_path: Command L: bad or missing parameters"},
        {"M 0 0 L 10 L 5 5", "parse_path: Command L: bad or missing parameters"},
        {"M 0 0 C 1 1 2 2 C 3 3 4 4 5 5", "parse_path: Command C: bad or missing parameters"},
        {"M 0 M 1 1", "parse_path: Command M: bad or missing parameters"},
        {"M 0 0 L 1 1 L", "parse_path: Unexpected end of path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.data), c.error) << c.data;

    path_renderer model;
    // The move and the first line are complete and stay; the second line has an x but no y, so
    // nothing of it is stored.
    EXPECT_EQ(errorOf("M 0 0 L 5 5 L 10", &model), "parse_path: Unexpected end of path");
    const std::vector<Vertex> got = vertices(model);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].x, 5.0);
    // The path was begun and not ended: its attributes are still on the stack.
    EXPECT_EQ(model.attr_stack_size(), 1u);
}

TEST(SvgPathData, NumbersIgnoreTheProgramLocale)
{
    // With a null locale, setlocale only reports the current one. The text it returns may be
    // overwritten by the next call, so it is copied before the loop changes the locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // Names of the same locale differ between systems, so several are tried and the first one
    // installed is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    path_renderer model;
    addPath(model, "M 1.25,2.5");
    // Put back before the skip or any check can leave the test, since the locale belongs to the
    // whole process and would affect the tests that follow. The skip comes after it for the same
    // reason.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::vector<Vertex> got = vertices(model);
    ASSERT_EQ(got.size(), 1u);
    // In a locale with a decimal comma, a reader built on strtod would stop at the point and give
    // 1 here.
    EXPECT_EQ(got[0].x, 1.25);
    EXPECT_EQ(got[0].y, 2.5);
}

TEST(SvgPathRenderer, AttributeStackAndDefaults)
{
    path_renderer model;
    // Runs the call and returns the message of the exception it raised, or "(none)". Both returns
    // build a std::string because the lambda's return type is deduced and must be the same on each
    // path.
    const auto raised = [](auto&& call) {
        try {
            call();
        } catch (const agg::svg::exception& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(raised([&] { model.pop_attr(); }), "pop_attr : Attribute stack is empty");
    EXPECT_EQ(raised([&] { model.cur_attr(); }), "cur_attr : Attribute stack is empty");
    EXPECT_EQ(raised([&] { model.end_path(); }), "end_path : The path was not begun");
    // A setter reaches the attributes through cur_attr, so without a push it fails with cur_attr's
    // message and not one of its own.
    EXPECT_EQ(raised([&] { model.fill_none(); }), "cur_attr : Attribute stack is empty");

    model.push_attr();
    const agg::svg::path_attributes& a = model.cur_attr();
    // The values a path has when nothing was set: filled in opaque black and not stroked, with a
    // stroke width of 1 waiting for when a stroke is switched on.
    EXPECT_EQ(a.fill_color.a, 255);
    EXPECT_EQ(a.stroke_color.r, 0);
    EXPECT_TRUE(a.fill_flag);
    EXPECT_FALSE(a.stroke_flag);
    EXPECT_FALSE(a.even_odd_flag) << "SVG's default rule is non-zero";
    EXPECT_EQ(a.opacity, 1.0);
    EXPECT_EQ(a.line_join, agg::miter_join);
    EXPECT_EQ(a.line_cap, agg::butt_cap);
    EXPECT_EQ(a.miter_limit, 4.0);
    EXPECT_EQ(a.stroke_width, 1.0);
    EXPECT_TRUE(a.transform.is_identity());

    // A push copies the top; a pop gives the one below back.
    model.stroke(agg::rgba8(1, 2, 3, 255));
    // Opacity is kept in the colour's alpha: 0.5 * 255 = 127.5 is stored as 128, which the pushed
    // copy shows below.
    model.stroke_opacity(0.5);
    model.push_attr();
    EXPECT_TRUE(model.cur_attr().stroke_flag);
    EXPECT_EQ(model.cur_attr().stroke_color.a, 128);
    model.stroke_none();
    // Values above 1 are held to 1, so 7.0 gives an alpha of 255 and doesn't wrap round.
    model.fill_opacity(7.0);
    EXPECT_EQ(model.cur_attr().fill_color.a, 255);
    model.pop_attr();
    // stroke_none changed just the pushed copy, so the stroke set before the push is on again.
    EXPECT_TRUE(model.cur_attr().stroke_flag);
}

TEST(SvgPathRenderer, AttributesSetInsideAPathApplyToAllOfIt)
{
    path_renderer model;
    model.push_attr();
    model.fill(agg::rgba8(0, 0, 255, 255));
    model.begin_path();
    model.move_to(0, 0);
    model.line_to(4, 0);
    // Changes the path's own entry halfway through. The attributes kept with a path are those at
    // its end, so the line already added turns red as well, and the entry is dropped by end_path,
    // so the next path is blue again.
    model.fill(agg::rgba8(255, 0, 0, 255));
    model.line_to(4, 4);
    model.end_path();
    model.begin_path();
    model.move_to(8, 8);
    model.end_path();
    ASSERT_EQ(model.path_count(), 2u);
    EXPECT_EQ(model.path_attr(0).fill_color.r, 255);
    EXPECT_EQ(model.path_attr(0).index, 0u);
    // The second path begins after the stop put between them, in the outer colour.
    EXPECT_EQ(model.path_attr(1).index, 4u);
    EXPECT_EQ(model.path_attr(1).fill_color.b, 255);
    EXPECT_EQ(model.attr_stack_size(), 1u);
}

TEST(SvgPathRenderer, PathsWithoutVerticesDrawNothing)
{
    // A wide stroke on an empty path, and on a path whose data failed at once, then a square.
    path_renderer model;
    model.push_attr();
    model.stroke(agg::rgba8(255, 0, 0, 255));
    model.stroke_width(6);
    model.begin_path();
    model.end_path();
    // The data fails at its first character, after begin_path but before any vertex. The end_path
    // that follows closes the path left open; without it the later settings would go to that
    // path's entry and the stack would stay one deeper.
    EXPECT_NE(errorOf("X", &model), "(none)");
    model.end_path();
    model.stroke_none();
    // The empty path gets a translation of its own, so that anything drawn or measured for it
    // would show up far from the square.
    model.transform() = agg::trans_affine_translation(50, 50);
    model.begin_path();
    model.end_path();
    model.transform().reset();
    addPath(model, "M 4 4 H 8 V 8 H 4 Z");
    // Paths without vertices still count: two empty ones, the failed one and the square.
    ASSERT_EQ(model.path_count(), 4u);
    Pixels pixels(12, 12);
    testsvg::render(model, pixels);
    for (unsigned y = 0; y < 12; ++y)
        for (unsigned x = 0; x < 12; ++x) {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(pixels.at(x, y), (inside ? Pixel{0, 0, 0, 255} : Pixel{0, 0, 0, 0})) << x << ", " << y;
        }
    // The box is the square's alone. A point taken from the empty path moved to (50, 50) would
    // have stretched it.
    const agg::svg::rect_xywh box = model.bounding_rect();
    EXPECT_EQ(box.x, 4.0);
    EXPECT_EQ(box.width, 4.0);
}

TEST(SvgPathRenderer, BoundingRectangle)
{
    path_renderer empty;
    // With nothing to measure the result is a box turned inside out, from (1, 1) to (0, 0), so the
    // negative size marks it as empty.
    const agg::svg::rect_xywh none = empty.bounding_rect();
    EXPECT_EQ(none.x, 1.0);
    EXPECT_EQ(none.y, 1.0);
    EXPECT_EQ(none.width, -1.0);
    EXPECT_EQ(none.height, -1.0);

    path_renderer model;
    model.push_attr();
    // Control points count, closing marks (stored at 0, 0) do not.
    addPath(model, "M 2 2 C 2 -8 12 -8 12 2 Z");
    // Set after the first path has ended, so it moves the second one alone, to y 100 to 101.
    model.transform() = agg::trans_affine_translation(0, 100);
    addPath(model, "M 20 0 L 21 1");
    const agg::svg::rect_xywh box = model.bounding_rect();
    // The curve itself rises only to y = -5.5, but its control points at -8 set the edge. The box
    // reaches from 2 to 21 across and from -8 to 101 down, hence 19 and 109.
    EXPECT_EQ(box.x, 2.0);
    EXPECT_EQ(box.y, -8.0);
    EXPECT_EQ(box.width, 19.0);
    EXPECT_EQ(box.height, 109.0);
}

TEST(SvgPathRenderer, IntegerRectangleFillsExactlyItsPixels)
{
    path_renderer model;
    model.push_attr();
    model.fill(agg::rgba8(200, 100, 50, 255));
    addPath(model, "M 2 3 H 9 V 7 H 2 Z");
    Pixels pixels(12, 10);
    // Gives the background a pattern, alpha included, in which neighbouring bytes differ; the cast
    // wraps it at 256. A stray write of any constant colour is then visible, which a blank buffer
    // could hide.
    for (unsigned i = 0; i < pixels.data.size(); ++i)
        pixels.data[i] = static_cast<std::uint8_t>(i * 7);
    const Pixels before = pixels;
    testsvg::render(model, pixels);
    for (unsigned y = 0; y < pixels.height; ++y)
        for (unsigned x = 0; x < pixels.width; ++x) {
            // The edges lie on whole coordinates, so each pixel is either fully covered and
            // replaced by the opaque fill or must equal the copy taken before, bit for bit.
            const bool inside = x >= 2 && x < 9 && y >= 3 && y < 7;
            EXPECT_EQ(pixels.at(x, y), (inside ? Pixel{200, 100, 50, 255} : before.at(x, y))) << x << ", " << y;
        }
}

TEST(SvgPathRenderer, StrokeWidthScalesWithTheMatrix)
{
    path_renderer model;
    model.push_attr();
    model.fill_none();
    model.stroke(agg::rgba8(0, 0, 0, 255));
    // The line lies at a half unit so that the scaled stroke, from 15 to 18, has its edges on
    // whole rows and no row is partly covered.
    addPath(model, "M 0 5.5 L 16 5.5");
    Pixels pixels(48, 32);
    testsvg::render(model, pixels, agg::trans_affine_scaling(3.0));
    // Device y 16.5, three pixels wide: rows 15 to 17 covered, nothing beside them.
    for (unsigned y = 0; y < pixels.height; ++y)
        EXPECT_EQ(pixels.at(20, y)[3], y >= 15 && y <= 17 ? 255 : 0) << "row " << y;
}

TEST(SvgPathRenderer, OpacityScalesSolidPaintsOnly)
{
    path_renderer model;
    model.push_attr();
    model.fill(agg::rgba8(255, 0, 0, 255));
    addPath(model, "M 0 0 H 4 V 4 H 0 Z");
    model.StartGradient(false);
    model.current_gradient()->set_id("g");
    // Both stops are the same green, so the expected colour doesn't depend on where in the
    // gradient a pixel falls.
    model.current_gradient()->AddStop(0, agg::rgba8(0, 255, 0, 255));
    model.current_gradient()->AddStop(1, agg::rgba8(0, 255, 0, 255));
    model.EndGradient();
    model.fill_gradient_id("g");
    addPath(model, "M 8 0 H 12 V 4 H 8 Z");
    model.fill_gradient_id("");
    model.fill_none();
    model.stroke(agg::rgba8(0, 0, 255, 255));
    model.stroke_width(2);
    addPath(model, "M 0 7 H 12");

    Pixels pixels(12, 9);
    // The last argument is the opacity of the whole drawing. It multiplies the alpha of solid
    // paints, 0.5 * 255 giving 128, and leaves the colour channels as they are: the red fill stays
    // 255 and isn't premultiplied.
    testsvg::render(model, pixels, {}, 0.5);
    EXPECT_EQ(pixels.at(2, 2)[3], 128) << "solid fill";
    EXPECT_EQ(pixels.at(2, 2)[0], 255);
    EXPECT_EQ(pixels.at(10, 2), (Pixel{0, 255, 0, 255})) << "gradient fill";
    // The stroke is 2 wide around y = 7 and covers rows 6 and 7 fully, so its alpha is that of the
    // paint and not of a soft edge.
    EXPECT_EQ(pixels.at(5, 7)[3], 128) << "solid stroke";
}

TEST(SvgPathRenderer, UnknownGradientDrawsNoFillButTheStroke)
{
    path_renderer model;
    model.push_attr();
    // An id without a gradient switches the fill off; there is no falling back to the default
    // black.
    model.fill_gradient_id("missing");
    model.stroke(agg::rgba8(0, 0, 255, 255));
    addPath(model, "M 2 2 H 14 V 14 H 2 Z");
    Pixels pixels(16, 16);
    testsvg::render(model, pixels);
    EXPECT_EQ(pixels.at(8, 8), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixels.at(8, 2)[2], 255);
    // The stroke is 1 wide around y = 2 and covers only half of row 2, so the alpha is near 128
    // and a lower bound is asked for.
    EXPECT_GT(pixels.at(8, 2)[3], 100);
}

TEST(SvgPathRenderer, NonFiniteAndHugeCoordinatesAreSkipped)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    path_renderer model;
    model.push_attr();
    model.stroke(agg::rgba8(0, 0, 0, 255));
    // Each bad value stands in two control points of a curve whose ends are ordinary, so checking
    // the end points alone wouldn't find it. Both the fill and the stroke of the path have to cope
    // with it.
    for (double bad : {NaN, Inf, -Inf, 1e300}) {
        model.begin_path();
        model.move_to(0, 0);
        model.curve4(bad, 0, 16, bad, 16, 16);
        model.line_to(0, 16);
        model.end_path();
    }
    // A stroke wider than anything drawable, and a curve that would be split without end.
    model.begin_path();
    // Set inside the path, so the width is dropped with it at end_path and doesn't reach the next
    // paths.
    model.stroke_width(1e12);
    model.move_to(0, 0);
    model.line_to(1, 1);
    model.end_path();
    model.begin_path();
    model.stroke_width(1);
    model.move_to(-1e8, 0);
    model.curve4(1e8, 1e8, -1e8, 1e8, 1e8, -1e8);
    model.end_path();
    model.stroke_none();
    addPath(model, "M 4 4 H 8 V 8 H 4 Z");
    Pixels pixels(16, 16);
    testsvg::render(model, pixels);
    // The square comes last, so its pixel shows that the render went on past all the paths before
    // it.
    EXPECT_EQ(pixels.at(6, 6), (Pixel{0, 0, 0, 255}));
    // Collapsed to a point, the path's own huge coordinates are still not flattened.
    testsvg::render(model, pixels, agg::trans_affine_scaling(0.0));
    // Nothing is compared after these two calls; it is enough that they return with a matrix that
    // collapses the picture and one that has no finite values.
    testsvg::render(model, pixels, agg::trans_affine_scaling(NaN));
}

TEST(SvgGradient, StopsAndColourTable)
{
    agg::svg::linear_gradient g;
    // Offsets are held to 0 to 1 as the stop is added, before Finish has run.
    g.AddStop(-1.0, agg::rgba8(0, 0, 0, 255));
    g.AddStop(2.0, agg::rgba8(255, 255, 255, 255));
    EXPECT_EQ(g.stops()[0].offset, 0.0);
    EXPECT_EQ(g.stops()[1].offset, 1.0);
    // Finish turns the stops into the colour table and the attributes into the transform, so both
    // are read after it.
    g.Finish();
    ASSERT_TRUE(g.has_table());
    EXPECT_TRUE(g.transform().is_identity()) << "the default line is the gradient square's own x axis";
    EXPECT_EQ(g.table()[0], agg::rgba8(0, 0, 0, 255));
    // The entries fit i * 255 / 257: 127 at entry 128 and 253 at entry 255. Pure white would lie
    // just past the end of the table.
    EXPECT_EQ(g.table()[128], agg::rgba8(127, 127, 127, 255));
    EXPECT_EQ(g.table()[255], agg::rgba8(253, 253, 253, 255));

    // Entry by entry as AGG's own table from the same stops.
    agg::svg::radial_gradient two;
    const agg::rgba8 a(10, 200, 30, 255), b(250, 20, 90, 40);
    // Added in falling order to show that Finish sorts them; the reference below gets them in
    // rising order. The alphas differ too, so that channel is interpolated and compared as well.
    two.AddStop(0.75, b);
    two.AddStop(0.2, a);
    two.Finish();
    agg::gradient_lut<agg::color_interpolator<agg::rgba8>, 256> lut;
    lut.add_color(0.2, a);
    lut.add_color(0.75, b);
    lut.build_lut();
    ASSERT_TRUE(two.has_table());
    // With stops at 0.2 and 0.75, AGG fills the entries below 51 with the first colour and those
    // from 192 on with the last, so the comparison covers both flat ends and the slope between
    // them.
    for (unsigned i = 0; i < 256; ++i)
        EXPECT_EQ(two.table()[i], lut[i]) << "entry " << i;
}

TEST(SvgGradient, EqualOffsetsKeepTheFirstStopOnly)
{
    agg::svg::linear_gradient g;
    g.AddStop(0.5, agg::rgba8(255, 0, 0, 255));
    g.AddStop(0.5, agg::rgba8(0, 255, 0, 255));
    g.AddStop(0.5, agg::rgba8(0, 0, 255, 255));
    g.Finish();
    // stop_count tells how many stops were added, while stops() holds those left after Finish. A
    // single remaining stop has nothing to run towards, so no table is built.
    EXPECT_EQ(g.stop_count(), 3u);
    ASSERT_EQ(g.stops().size(), 1u);
    EXPECT_EQ(g.stops()[0].colour, agg::rgba8(255, 0, 0, 255));
    EXPECT_FALSE(g.has_table());
}

TEST(SvgGradient, GeometryFromTheAttributes)
{
    agg::svg::linear_gradient linear;
    linear.attributes()["x1"] = "0";
    linear.attributes()["y1"] = "0";
    linear.attributes()["x2"] = "10";
    linear.attributes()["y2"] = "50%";
    linear.transform() = agg::trans_affine_translation(100, 0);
    linear.Finish();
    // The gradient square reaches from -128 to 128 on both axes, and the transform carries its
    // lower corner to the line's start: (0, 0), moved by the gradient's own translation to (100,
    // 0). The corner at x = 128 goes to the line's end, (10, 50) moved to (110, 50); the "50%" has
    // counted as 50. transform works in place, so the point is set anew before each call.
    double x = -128, y = -128;
    linear.transform().transform(&x, &y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    x = 128, y = -128;
    linear.transform().transform(&x, &y);
    EXPECT_NEAR(x, 110, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);

    agg::svg::radial_gradient radial;
    radial.attributes()["cx"] = "8";
    radial.attributes()["cy"] = "6";
    radial.attributes()["r"] = "4";
    // A focus away from the centre is accepted, but the mapping checked below comes from cx, cy
    // and r.
    radial.attributes()["fx"] = "100";
    radial.Finish();
    // For a radial gradient the square's middle is the centre and a distance of 128 is the radius,
    // so (128, 0) lands at 8 + 4 = 12.
    x = 0, y = 0;
    radial.transform().transform(&x, &y);
    EXPECT_NEAR(x, 8, 1e-9);
    EXPECT_NEAR(y, 6, 1e-9);
    x = 128, y = 0;
    radial.transform().transform(&x, &y);
    EXPECT_NEAR(x, 12, 1e-9);
    EXPECT_EQ(radial.kind(), agg::svg::gradient::radial);
}

TEST(SvgGradient, CloneCopiesEverything)
{
    agg::svg::radial_gradient g;
    g.set_id("glow");
    g.attributes()["r"] = "5";
    g.AddStop(0, agg::rgba8(1, 2, 3, 4));
    g.AddStop(1, agg::rgba8(5, 6, 7, 8));
    g.Finish();
    const std::unique_ptr<agg::svg::gradient> copy = g.Clone();
    // The copy is held through the base class, so the cast makes sure it is a radial gradient and
    // not a sliced base.
    ASSERT_NE(dynamic_cast<agg::svg::radial_gradient*>(copy.get()), nullptr);
    EXPECT_EQ(copy->id(), "glow");
    EXPECT_EQ(copy->attributes(), g.attributes());
    EXPECT_EQ(copy->stop_count(), 2u);
    // The table comes along with the copy, which isn't finished again.
    EXPECT_TRUE(copy->has_table());
    EXPECT_EQ(copy->table(), g.table());
    EXPECT_EQ(copy->transform().sx, g.transform().sx);
}

TEST(SvgGradient, MisuseIsReportedAndDrawingGoesOn)
{
    path_renderer model;
    // The messages go to stderr and nothing is thrown, so the stream is captured around the faulty
    // calls.
    testing::internal::CaptureStderr();
    model.EndGradient();
    model.StartGradient(false);
    model.current_gradient()->set_id("first");
    // Started while "first" is still open. That is reported with its id, and the new gradient is
    // begun all the same.
    model.StartGradient(true);
    model.EndGradient();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path_renderer::EndGradient() - ERROR: no gradient started!\n"), std::string::npos);
    EXPECT_NE(err.find("path_renderer::StartGradient() - ERROR: previous gradient (first) not finished!\n"),
              std::string::npos);
    // The interrupted gradient is kept beside the second, and the EndGradient without a start
    // added none. After the last EndGradient no gradient is open.
    EXPECT_EQ(model.gradient_count(), 2u);
    EXPECT_EQ(model.current_gradient(), nullptr);
    // Ids are found in full, however long.
    const std::string longId(200, 'q');
    model.StartGradient(false);
    model.current_gradient()->set_id(longId);
    model.EndGradient();
    ASSERT_NE(model.find_gradient(longId), nullptr);
    // A prefix of the id must not match, so neither the stored name nor the one looked for may be
    // cut to a fixed length.
    EXPECT_EQ(model.find_gradient(longId.substr(0, 63)), nullptr);
}

} // namespace
