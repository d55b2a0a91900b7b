/*
 * Checks how SVG text becomes paths, gradients and pixels, and which error text comes out when it
 * cannot. The SvgReader tests mostly parse a text into a path_renderer and inspect its path count,
 * attributes, vertices and the attribute stack left behind. The SvgDocument tests go one layer up:
 * load or addPath fills the document, setViewBox may fix the frame, and testsvg::draw renders it
 * into a Pixels buffer whose single pixels are compared. Expected values record the reader's
 * behaviour as it is, including lenient or partial results, so a change in the reader shows up
 * here as a changed number or message.
 */
#include "gui/icons/kelm_gui_svgreader.h"

#include "base/kelm_exception.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/icons/kelm_gui_svgexception.h"

#include "test_svgsupport.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

using agg::svg::document_reader;
using agg::svg::path_renderer;
using kelm::gui::wx::SvgDocument;
using kelm::gui::wx::SvgRect;
using testsvg::Pixel;
using testsvg::Pixels;

namespace {

// The body goes in as it is, so a caller can pass unbalanced or broken markup on purpose. The svg
// element has no viewBox, width or height, so a document loaded from it is fitted by its paths'
// bounding box unless the test calls setViewBox.
std::string svg(const std::string& body) { return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>"; }

// The error text of reading the document, "(none)" when it reads.
std::string readError(path_renderer& model, const std::string& text)
{
    try {
        // The model belongs to the caller, so what was read before an error can still be
        // inspected. Other exception types are not caught here and would fail the test.
        document_reader(model).parse(text);
    } catch (const agg::svg::exception& e) {
        return e.what();
    }
    return "(none)";
}

// For tests that need only the message; the model is thrown away with whatever was read into it.
std::string readError(const std::string& text)
{
    path_renderer model;
    return readError(model, text);
}

// Same "(none)" convention as readError, but for a single colour text, since parse_color is called
// without a reader or a model.
std::string colourError(const char* text)
{
    try {
        document_reader::parse_color(text);
    } catch (const agg::svg::exception& e) {
        return e.what();
    }
    return "(none)";
}

TEST(SvgReader, XmlConstructsAroundTheElements)
{
    // The path inside the CDATA section must stay text. If it were parsed as markup, the count
    // below would be 2 instead of 1. The spaces around the equals signs, the single quotes and the
    // space in the closing tag are there to be accepted.
    const std::string text = "<?xml version=\"1.0\" encoding='UTF-8'?>\n"
                             "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x\">\n"
                             "<!-- a comment - with a dash -->"
                             "<svg viewBox = '0 0 16 16' >"
                             "<![CDATA[ <path d=\"M 0 0 L 9 9 Z\"/> ]]>"
                             "<metadata>text &amp; more</metadata>"
                             "<path d = \"M 0 0 L 4 0 L 4 4 Z\" />"
                             "</svg >";
    path_renderer model;
    document_reader reader(model);
    reader.parse(text);
    EXPECT_EQ(model.path_count(), 1u);
    EXPECT_EQ(reader.view_box()[2], 16.0);
}

// Text the parser does not accept ends the reading at that point without an exception, and the
// paths finished before it stay in the model. A caller therefore cannot tell a cut-off document
// from a complete one by the absence of an error.
TEST(SvgReader, RejectedBytesEndReadingSilently)
{
    const std::string path = "<path d=\"M 0 0 L 4 0 L 4 4 Z\"/>";
    const struct
    {
        std::string text;
        // Paths read before the stop. Where the body is path, bad piece, path, the value 1 shows
        // both that the first was kept and that reading did not resume after the bad piece. In the
        // unterminated case the second path never ends its tag, so it does not count.
        std::size_t paths;
    } cases[] = {
        {"\xEF\xBB\xBF" + svg(path), 0},
        {"text " + svg(path), 0},
        {svg(path + "<!-- a -- b -->" + path), 1},
        {svg(path + "< path d=\"M 0 0 L 1 1\"/>" + path), 1},
        {svg(path + "<path d=M/>" + path), 1},
        {svg(path + "<path d=\"M 0 0 L 1 1\"x=\"1\"/>" + path), 1},
        {svg(path + "<path d=\"M 0 0 L 4 4 Z"), 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        path_renderer model;
        EXPECT_EQ(readError(model, c.text), "(none)") << c.text;
        EXPECT_EQ(model.path_count(), c.paths) << c.text;
    }
}

// The numbers of a viewBox are separated by white space; a comma ends the reading and the
// remaining numbers stay 0. So "3 4" gives 3, 4, 0, 0, and width and height attributes leave
// view_box() at zeros.
TEST(SvgReader, ViewBox)
{
    const struct
    {
        const char* attribute;
        double want[4];
    } cases[] = {
        {"viewBox=\"1 2 16 24\"", {1, 2, 16, 24}},
        {"viewBox=\"  0\t0\n32 32 \"", {0, 0, 32, 32}},
        {"viewBox=\"0,0,16,16\"", {0, 0, 0, 0}},
        {"viewBox=\"3 4\"", {3, 4, 0, 0}},
        {"width=\"16\" height=\"16\"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        path_renderer model;
        document_reader reader(model);
        reader.parse(std::string("<svg ") + c.attribute + "/>");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(reader.view_box()[i], c.want[i]) << c.attribute << " number " << i;
    }

    // Only x of the commas form is read, so the extent is the paths' bounding box.
    SvgDocument document;
    document.load("<svg viewBox=\"0,0,16,16\"><path d=\"M 2 3 L 6 9\"/></svg>");
    // The path spans x from 2 to 6 and y from 3 to 9, which makes position 2, 3 and size 4 by 6.
    EXPECT_EQ(document.extent(), (SvgRect{2, 3, 4, 6}));
}

// Counts which elements add a path. A path inside defs is counted like any other, use and text add
// nothing, and a rect or ellipse without an area still adds one, so path indexes follow the
// elements and not what is visible.
TEST(SvgReader, WhatIsDrawnAndWhatIsNot)
{
    const struct
    {
        std::string body;
        std::size_t paths;
    } cases[] = {
        {"<defs><path d=\"M 0 0 L 1 1\"/></defs>", 1},
        {"<use xlink:href=\"#p\"/><text>Hi</text>", 0},
        {"<g><circle r=\"2\"/><ellipse rx=\"1\" ry=\"1\"/><line x2=\"3\"/></g>", 3},
        {"<polyline points=\"0,0 1,1\"/><polygon points=\"0 0 1 1 2 0\"/>", 2},
        {"<rect width=\"0\" height=\"4\"/><rect/><ellipse rx=\"0\" ry=\"2\"/>", 3},
    };
    for (const auto& c : cases) {
        path_renderer model;
        EXPECT_EQ(readError(model, svg(c.body)), "(none)") << c.body;
        EXPECT_EQ(model.path_count(), c.paths) << c.body;
    }

    // Empty rectangles and ellipses are paths without vertices (stops only, that keep them apart).
    path_renderer model;
    document_reader(model).parse(svg("<rect width=\"0\" height=\"4\"/><ellipse rx=\"0\" ry=\"2\"/>"));
    for (unsigned i = 0; i < model.storage().total_vertices(); ++i) {
        double x = 0, y = 0;
        EXPECT_TRUE(agg::is_stop(model.storage().vertex(i, &x, &y))) << "vertex " << i;
    }
    EXPECT_EQ(model.path_count(), 2u);
}

// Everything within a clipPath is skipped, including its own fill and nested groups. The inner
// empty clipPath must not end the skipping early: the rect after it would then be counted as a
// second path. The path that follows must get the outer group's green, and the stack must come
// back to empty.
TEST(SvgReader, ClipPathContentChangesNothing)
{
    path_renderer model;
    document_reader(model).parse(svg("<g fill=\"#00ff00\">"
                                     "<clipPath id=\"c\" fill=\"red\"><clipPath/><rect width=\"5\" height=\"5\"/>"
                                     "<g fill=\"blue\"></g></clipPath>"
                                     "<path d=\"M 0 0 L 1 1\"/></g>"));
    // An ASSERT and not an EXPECT, because the next line indexes the first path.
    ASSERT_EQ(model.path_count(), 1u);
    EXPECT_EQ(model.path_attr(0).fill_color, agg::rgba8(0, 255, 0, 255));
    EXPECT_EQ(model.attr_stack_size(), 0u);
}

TEST(SvgReader, PresentationAttributesAndStyles)
{
    // Reads one element and gives back its attributes by value, since the model ends with the
    // call. When the element did not yield exactly one path, default attributes are returned so
    // that nothing is indexed out of range; the EXPECT has already reported it.
    const auto attrOf = [](const std::string& element) {
        path_renderer model;
        document_reader(model).parse(svg(element));
        EXPECT_EQ(model.path_count(), 1u) << element;
        return model.path_count() == 1 ? model.path_attr(0) : agg::svg::path_attributes{};
    };
    EXPECT_FALSE(attrOf("<path style=\"fill:none\" d=\"M0 0\"/>").fill_flag);
    EXPECT_FALSE(attrOf("<path style=\" fill : none ; \" d=\"M0 0\"/>").fill_flag);
    EXPECT_FALSE(attrOf("<path fill=\"none\" d=\"M0 0\"/>").fill_flag);

    // A url paint names the gradient but switches nothing on.
    const agg::svg::path_attributes plain = attrOf("<path style=\"stroke:url(#g)\" d=\"M0 0\"/>");
    EXPECT_EQ(plain.stroke_gradient_id, "g");
    EXPECT_FALSE(plain.stroke_flag);
    // The group has switched the stroke on, and the url paint leaves that flag as inherited while
    // still recording the id. Compare the case above, where nothing was inherited and the flag
    // stays off.
    const agg::svg::path_attributes inherited = attrOf("<g stroke=\"red\"><path style=\"stroke:url(#g)\" d=\"M0 0\"/></g>");
    EXPECT_EQ(inherited.stroke_gradient_id, "g");
    EXPECT_TRUE(inherited.stroke_flag);
    // A missing closing parenthesis still gives the id, but without the # there is no id at all.
    EXPECT_EQ(attrOf("<path fill=\"url(#grad\" d=\"M0 0\"/>").fill_gradient_id, "grad");
    EXPECT_EQ(attrOf("<path fill=\"url(grad)\" d=\"M0 0\"/>").fill_gradient_id, "");

    // One style with many properties, to show that they do not disturb each other: an unknown one
    // (font-family) and one without a colon or value (stroke-dasharray) are passed over and the
    // others still apply.
    const agg::svg::path_attributes styled =
        attrOf("<path d=\"M0 0\" style=\"stroke:#123456;stroke-width:2.5px;stroke-linecap:round;"
               "stroke-linejoin:bevel;stroke-miterlimit:7;stroke-opacity:0.5;fill-opacity:2;"
               "fill-rule:nonzero;opacity:0.1;font-family:x;stroke-dasharray\"/>");
    EXPECT_TRUE(styled.stroke_flag);
    // The stroke opacity goes into the alpha of the colour: 0.5 * 255 = 127.5, rounded to 128. The
    // separate opacity of 0.1 does not show in this alpha.
    EXPECT_EQ(styled.stroke_color, agg::rgba8(0x12, 0x34, 0x56, 128));
    EXPECT_EQ(styled.stroke_width, 2.5);
    EXPECT_EQ(styled.line_cap, agg::round_cap);
    EXPECT_EQ(styled.line_join, agg::bevel_join);
    EXPECT_EQ(styled.miter_limit, 7.0);
    // A fill-opacity of 2 is clamped to 1, so alpha is 255 and does not overflow the byte. The
    // opacity of 0.1 is not folded in here either.
    EXPECT_EQ(styled.fill_color.a, 255);
    EXPECT_FALSE(styled.even_odd_flag);
    EXPECT_TRUE(attrOf("<path fill-rule=\"evenodd\" d=\"M0 0\"/>").even_odd_flag);
    // An unknown keyword raises no error, unlike an unknown colour name; the cap stays butt.
    EXPECT_EQ(attrOf("<path stroke-linecap=\"wide\" d=\"M0 0\"/>").line_cap, agg::butt_cap);

    // Attributes set anywhere in the element apply to the whole path.
    EXPECT_EQ(attrOf("<path d=\"M0 0\" fill=\"blue\"/>").fill_color, agg::rgba8(0, 0, 255, 255));
    // A style inside a style is not followed.
    EXPECT_TRUE(attrOf("<path style=\"style:fill:none\" d=\"M0 0\"/>").fill_flag);
}

// Hex colours of other lengths than three digits are read as one number whose low 24 bits count:
// "#12" is 0x000012, so only blue is set, and "#11223344" loses its leading 11. Three digits are
// doubled, so "#abc" is aa, bb, cc. Channels over 255 are clamped, channels not given are 0, and
// an alpha of 0.5 or 50% becomes 128.
TEST(SvgReader, Colours)
{
    const struct
    {
        const char* text;
        agg::rgba8 want;
    } cases[] = {
        {"rgb(255,0,0)", {255, 0, 0, 255}},
        {"rgb(100%,0%,0%)", {255, 0, 0, 255}},
        {"#f00", {255, 0, 0, 255}},
        {"  #FF0000", {255, 0, 0, 255}},
        {"#abc", {0xaa, 0xbb, 0xcc, 255}},
        {"#11223344", {0x22, 0x33, 0x44, 255}},
        {"#12", {0, 0, 0x12, 255}},
        {"#", {0, 0, 0, 255}},
        {"rgba(0,0,255,0.5)", {0, 0, 255, 128}},
        {"rgba(0, 0, 255, 50%)", {0, 0, 255, 128}},
        {"rgb( 10 , 20 , 30 )", {10, 20, 30, 255}},
        {"rgb(300,0,0)", {255, 0, 0, 255}},
        {"rgb(1)", {1, 0, 0, 255}},
        {"none", {0, 0, 0, 0}},
        {"zzzzzzzzzzz", {0, 0, 0, 0}},
        {"aliceblue", {240, 248, 255, 255}},
        {"lightgoldenrodyellow", {250, 250, 210, 255}},
        {"grey", {128, 128, 128, 255}},
        {"yellowgreen", {154, 205, 50, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(document_reader::parse_color(c.text), c.want) << c.text;

    // Names match exactly: a capital letter or extra letters after a known name make it unknown,
    // and the empty text is an unknown name too, not a default colour.
    EXPECT_EQ(colourError("Red"), "parse_color: Invalid color name 'Red'");
    EXPECT_EQ(colourError("reddish"), "parse_color: Invalid color name 'reddish'");
    EXPECT_EQ(colourError(""), "parse_color: Invalid color name ''");
    // The message must carry the whole name however long it is; 200 characters would show any cut
    // to a fixed length.
    const std::string longName(200, 'a');
    EXPECT_EQ(colourError(longName.c_str()), "parse_color: Invalid color name '" + longName + "'");
    EXPECT_EQ(colourError("zzzzzzzzzzzzzzzzzzzzzz"), "parse_color: Invalid color name 'zzzzzzzzzzzzzzzzzzzzzz'");
}

// Reads one gradient whose stops give colour and opacity in different ways and orders, then
// compares the sorted list. The order of attributes within a stop matters: opacity has an effect
// only when it comes after the colour, as the stops at 0.6 and 0.8 show with 255 and 128.
TEST(SvgReader, GradientStops)
{
    path_renderer model;
    document_reader(model).parse(svg("<linearGradient id=\"g\" x1=\"0\" x2=\"16\" gradientUnits=\"userSpaceOnUse\">"
                                     "<stop offset=\"0\"/>"
                                     "<stop offset=\"0.2\" style=\"stop-color:red;stop-opacity:0.5\"/>"
                                     "<stop offset=\"40%\" style=\"stop-opacity:1\"/>"
                                     "<stop offset=\"0.6\" stop-opacity=\"0.5\" stop-color=\"blue\"/>"
                                     "<stop offset=\"0.8\" stop-color=\"blue\" stop-opacity=\"0.5\"/>"
                                     "</linearGradient>"));
    ASSERT_EQ(model.gradient_count(), 1u);
    const agg::svg::gradient* g = model.find_gradient("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->attributes().at("gradientUnits"), "userSpaceOnUse");
    // The id serves to find the gradient and is not kept among its attributes.
    EXPECT_EQ(g->attributes().count("id"), 0u);
    // The stops as the table was built from them, sorted by offset.
    const struct
    {
        double offset;
        agg::rgba8 colour;
    } want[] = {
        {0.0, {0, 0, 0, 0}},         // no colour given
        {0.2, {255, 0, 0, 128}},     // the style's colour and opacity
        {0.6, {0, 0, 255, 255}},     // stop-opacity before stop-color is overwritten
        {0.8, {0, 0, 255, 128}},
        {1.0, {255, 0, 0, 255}},     // "40%" reads 40, clamped; the style colour stays red
    };
    // Must hold before the loop, which indexes both lists in step. The third stop in the text ends
    // up last here, because its offset is clamped to 1.0 before the sorting.
    ASSERT_EQ(g->stops().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_DOUBLE_EQ(g->stops()[i].offset, want[i].offset) << "stop " << i;
        EXPECT_EQ(g->stops()[i].colour, want[i].colour) << "stop " << i;
    }

    // The message ends with a line break, which is part of the text compared.
    EXPECT_EQ(readError(svg("<stop offset=\"0\"/>")), "parse_gradient_stop() outside of gradient tag!\n");
}

// Each case moves one point, so a wrong order or sign shows in the numbers. For rotate(90, 8, 8)
// the point (8, 0) lies at (0, -8) from the centre, turns to (8, 0) and ends at (16, 8). In
// "translate(10) scale(2)" the rightmost applies first: (3, 4) becomes (6, 8) and then (16, 8).
// Unknown functions are skipped, and an empty text is the identity.
TEST(SvgReader, Transforms)
{
    const struct
    {
        const char* text;
        double x, y;
        double wantX, wantY;
    } cases[] = {
        {"rotate(90, 8, 8)", 8, 0, 16, 8},
        {"rotate(90)", 1, 0, 0, 1},
        {"scale(2)", 3, 4, 6, 8},
        {"scale(2 3)", 3, 4, 6, 12},
        {"translate(10) scale(2)", 3, 4, 16, 8},
        {"translate(10,5)", 0, 0, 10, 5},
        {"matrix(1 0 0 1 5 6)", 1, 1, 6, 7},
        {"skewX(45)", 0, 2, 2, 2},
        {"skewY(45)", 2, 0, 2, 2},
        {"unknown(7) , translate(1e1 -2)", 0, 0, 10, -2},
        {"", 3, 4, 3, 4},
    };
    for (const auto& c : cases) {
        // transform() overwrites the coordinates it is given, so it works on copies of the case's
        // values.
        double x = c.x, y = c.y;
        document_reader::parse_transform(c.text).transform(&x, &y);
        EXPECT_NEAR(x, c.wantX, 1e-9) << c.text;
        EXPECT_NEAR(y, c.wantY, 1e-9) << c.text;
    }

    const struct
    {
        const char* text;
        const char* error;
    } errors[] = {
        {"rotate(90, 8)", "parse_rotate: Invalid number of arguments"},
        {"matrix(1 0 0 1 5)", "parse_matrix: Invalid number of arguments"},
        {"scale(1 2 3)", "parse_transform_args: Too many arguments"},
        {"matrix(1 2 3 4 5 6 7 8 9 10 11 12)", "parse_transform_args: Too many arguments"},
        {"translate 5", "parse_transform_args: Invalid syntax"},
        {"translate(5", "parse_transform_args: Invalid syntax"},
    };
    for (const auto& e : errors) {
        // The start value stays when nothing is thrown, so a text that is wrongly accepted shows
        // up as a mismatch against the expected message.
        std::string got = "(none)";
        try {
            document_reader::parse_transform(e.text);
        } catch (const agg::svg::exception& ex) {
            got = ex.what();
        }
        EXPECT_EQ(got, e.error) << e.text;
    }

    // A transform attribute applies before the inherited one.
    path_renderer model;
    document_reader(model).parse(svg("<g transform=\"translate(10)\"><path transform=\"scale(2)\" d=\"M 1 1\"/></g>"));
    ASSERT_EQ(model.path_count(), 1u);
    // The path's scale comes first, then the group's shift: (1, 1) becomes (2, 2) and then (12,
    // 2). The other order would give 22 for x.
    double x = 1, y = 1;
    model.path_attr(0).transform.transform(&x, &y);
    EXPECT_EQ(x, 12.0);
    EXPECT_EQ(y, 2.0);
}

TEST(SvgReader, Shapes)
{
    // Corners of radius 2 from rx alone: the outline passes 2 units from each corner.
    path_renderer model;
    document_reader(model).parse(svg("<rect x=\"0\" y=\"0\" width=\"10\" height=\"8\" rx=\"2\"/>"));
    ASSERT_EQ(model.path_count(), 1u);
    const agg::svg::rect_xywh box = model.bounding_rect();
    EXPECT_NEAR(box.width, 10, 1e-9);
    EXPECT_NEAR(box.height, 8, 1e-9);
    // Any start value above the real distance does. The arc's centre is (2, 2), at 2 * sqrt(2) =
    // 2.83 from the origin, so with radius 2 the outline comes as near as 0.83. A square corner
    // would give 0, and a cut straight from (0, 2) to (2, 0) would give up to 1.41 or its end
    // points' 2.
    double nearest = 100;
    for (unsigned i = 0; i < model.storage().total_vertices(); ++i) {
        double x = 0, y = 0;
        if (agg::is_vertex(model.storage().vertex(i, &x, &y)))
            nearest = std::min(nearest, std::hypot(x, y));
    }
    EXPECT_NEAR(nearest, 2 * std::sqrt(2.0) - 2, 0.05) << "the arc's distance from the corner";

    // The circle's outline: a move and four curves, not closed.
    path_renderer circle;
    document_reader(circle).parse(svg("<circle cx=\"5\" cy=\"5\" r=\"2\"/>"));
    // One vertex for the move and three for each of the four curves: 1 + 4 * 3 = 13. Asserted
    // because the lines below read vertices up to index 12.
    ASSERT_EQ(circle.storage().total_vertices(), 13u);
    double x = 0, y = 0;
    EXPECT_EQ(circle.storage().vertex(0, &x, &y), unsigned(agg::path_cmd_move_to));
    // The outline starts at the centre plus the radius in y, 5 + 2 = 7, which is the lowest point
    // as y runs downwards.
    EXPECT_EQ(y, 7.0);
    circle.storage().vertex(1, &x, &y);
    EXPECT_NEAR(x, 5 + 2 * 0.55191502449, 1e-12);
    EXPECT_EQ(circle.storage().vertex(12, &x, &y), unsigned(agg::path_cmd_curve4));

    path_renderer ellipse;
    document_reader(ellipse).parse(svg("<ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\"/>"));
    // Thirteen vertices as for the circle, plus one that closes the polygon.
    ASSERT_EQ(ellipse.storage().total_vertices(), 14u);
    ellipse.storage().vertex(1, &x, &y);
    // The ellipse uses a factor of 0.56 for its control points, where the circle uses
    // 0.55191502449. An ellipse with equal radii therefore does not have quite the same vertices
    // as a circle.
    EXPECT_NEAR(x, 5 + 4 * 0.56, 1e-12);
    EXPECT_EQ(ellipse.storage().vertex(13, &x, &y), unsigned{agg::path_cmd_end_poly} | unsigned{agg::path_flags_close});

    // Sizes of zero are accepted, as an earlier test shows, but negative ones stop the reading
    // with an error. The number in the message has six decimals.
    const struct
    {
        const char* element;
        const char* error;
    } errors[] = {
        {"<rect width=\"-1\" height=\"4\"/>", "parse_rect: Invalid width: -1.000000"},
        {"<rect width=\"1\" height=\"-2.5\"/>", "parse_rect: Invalid height: -2.500000"},
        {"<ellipse rx=\"-1\" ry=\"1\"/>", "parse_ellipse: Invalid x-radius: -1.000000"},
        {"<ellipse rx=\"1\" ry=\"-1\"/>", "parse_ellipse: Invalid y-radius: -1.000000"},
        {"<polygon points=\"\"/>", "parse_poly: Too few coordinates"},
        {"<polygon points=\"1\"/>", "parse_poly: Too few coordinates"},
        {"<polyline points=\"1 2 3\"/>", "parse_poly: Odd number of coordinates"},
        {"<path d=\"M 0 0\"><path d=\"M 1 1\"/></path>", "start_element: Nested path"},
        {"<g></g></g>", "pop_attr : Attribute stack is empty"},
        {"<path d=\"M 0 0\" fill=\"Red\"/>", "parse_color: Invalid color name 'Red'"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(readError(svg(e.element)), e.error) << e.element;
    // A huge negative width is formatted in full.
    EXPECT_EQ(readError(svg("<rect width=\"-1e300\" height=\"1\"/>")).size(), std::string("parse_rect: Invalid width: ").size() + 309);

    // A polygon closes its outline, a polyline does not.
    path_renderer polygon;
    document_reader(polygon).parse(svg("<polygon points=\"0,0 4,0\t4,4\n\"/>"));
    // Three points and the closing command. Comma, tab and line break all count as separators
    // between the numbers.
    EXPECT_EQ(polygon.storage().total_vertices(), 4u);
}

// Reaching the end of the text with groups still open is no error. Each open group leaves its
// record on the stack, and the closing svg tag removes none.
TEST(SvgReader, UnbalancedInputLeavesTheStackAsRead)
{
    path_renderer open;
    document_reader(open).parse(svg("<g><g fill=\"red\"><path d=\"M 0 0 L 1 1\"/>"));
    EXPECT_EQ(open.attr_stack_size(), 2u);
    EXPECT_EQ(open.path_count(), 1u);

    // A path that fails keeps its attributes on the stack.
    path_renderer failed;
    // The line has an x of 1 but no y, so the path data ends too early.
    EXPECT_EQ(readError(failed, svg("<path d=\"M 0 0 L 1\"/>")), "parse_path: Unexpected end of path");
    EXPECT_EQ(failed.attr_stack_size(), 1u);
}

TEST(SvgReader, ElementsThatDrawNothingTakeNothingOfTheNextPath)
{
    // Each empty element comes before a blue line 2 wide at y 8 (rows 7 and 8).
    const char* empties[] = {
        "<rect width=\"0\" height=\"4\" stroke=\"red\" stroke-width=\"5\"/>",
        "<ellipse rx=\"0\" ry=\"2\" stroke=\"red\" stroke-width=\"5\"/>",
        "<rect stroke=\"red\"/><rect/>",
        "<g stroke=\"red\" stroke-width=\"5\"><rect/><path d=\"\"/></g>",
        "<g transform=\"translate(100, 100)\"><rect/></g>",
    };
    // A leak from the empty element would show in two ways: its box would widen the extent, or its
    // stroke would turn the line red or 5 wide.
    for (const char* empty : empties) {
        SvgDocument document;
        document.load(svg(std::string(empty) +
                          "<path d=\"M 2 8 H 14\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2\"/>"));
        // The line runs from x 2 to 14 at y 8, so the box is 12 wide and 0 high. The stroke width
        // is not part of the extent.
        EXPECT_EQ(document.extent(), (SvgRect{2, 8, 12, 0})) << empty;
        // Fixes the scale at one pixel per unit. Without it the box of height 0 would be what is
        // fitted, and the rows checked below would not correspond to y.
        document.setViewBox(0, 0, 16, 16);
        Pixels pixels(16, 16);
        testsvg::draw(document, pixels);
        for (unsigned y = 0; y < 16; ++y)
            EXPECT_EQ(pixels.at(8, y), (y == 7 || y == 8 ? Pixel{0, 0, 255, 255} : Pixel{0, 0, 0, 0}))
                << empty << " row " << y;
    }
}

// Each case states the error, the paths kept and the records left, which together tell how far the
// reading got. A stray closing tag is an error only where it takes a record off the stack:
// clipPath does, path and linearGradient do not. An open clipPath swallows the rest, so no path
// counts. A shape or path that fails half-way has already been counted and leaves its own record,
// as with the stroke of "Blue": one path, and two records from the group and the path.
TEST(SvgReader, UnbalancedStructureEndsInADocumentOrOneError)
{
    const std::string path = "<path d=\"M 0 0 L 4 0 L 4 4 Z\"/>";
    const struct
    {
        std::string body;
        const char* error;
        std::size_t paths;
        std::size_t stack; // attribute records left on the stack
    } cases[] = {
        {path + "</clipPath>" + path, "pop_attr : Attribute stack is empty", 1, 0},
        {path + "</path>" + path, "(none)", 2, 0},
        {path + "</linearGradient>" + path, "(none)", 2, 0},
        {"<clipPath>" + path + "<g>" + path, "(none)", 0, 1},
        {"<g><clipPath></g>" + path + "</clipPath>" + path + "</g>", "(none)", 1, 0},
        {"<path d=\"M 0 0 L 1 1\">" + path + "</path>", "start_element: Nested path", 1, 0},
        {"<g fill=\"red\"><path d=\"M 0 0 L 1 1\" stroke=\"Blue\"/></g>" + path, "parse_color: Invalid color name 'Blue'",
         1, 2},
        {"<g transform=\"rotate(1 2)\">" + path, "parse_rotate: Invalid number of arguments", 0, 1},
        {"<polygon points=\"1 2 3\"/>" + path, "parse_poly: Odd number of coordinates", 1, 1},
        {"<linearGradient id=\"a\"><stop offset=\"0\" style=\"fill:red\"/></linearGradient>",
         "cur_attr : Attribute stack is empty", 0, 0},
    };
    for (const auto& c : cases) {
        path_renderer model;
        // Keeps whatever is written to stderr during the reading out of the test output.
        // googletest allows only one capture at a time, so it must be fetched again before the
        // next round; the text itself is not checked.
        testing::internal::CaptureStderr();
        EXPECT_EQ(readError(model, svg(c.body)), c.error) << c.body;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(model.path_count(), c.paths) << c.body;
        EXPECT_EQ(model.attr_stack_size(), c.stack) << c.body;
    }

    // A gradient never ended has no table: the fill naming it paints nothing, the rest draws.
    SvgDocument document;
    document.load(svg("<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                      "<stop offset=\"1\" stop-color=\"red\"/>"
                      "<rect width=\"8\" height=\"16\" fill=\"url(#g)\"/><rect x=\"8\" width=\"8\" height=\"16\"/>"));
    document.setViewBox(0, 0, 16, 16);
    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    // The middle of the left rect, which names the unfinished gradient; the other pixel is in the
    // right rect, which has the default black fill.
    EXPECT_EQ(pixels.at(4, 8), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixels.at(12, 8), (Pixel{0, 0, 0, 255}));
}

TEST(SvgReader, DeepAndLargeDocuments)
{
    // Nesting takes no stack: 100 000 groups deep.
    std::string deep = "<svg>";
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    deep += "<path d=\"M 0 0 L 4 0 L 4 4 Z\"/>";
    path_renderer model;
    document_reader(model).parse(deep);
    EXPECT_EQ(model.attr_stack_size(), 100000u);
    EXPECT_EQ(model.path_count(), 1u);

    // Each round adds 18 characters and two vertices, so 10 000 000 characters make about 555 000
    // rounds and 1.1 million vertices, just over the limit checked below. A shorter step or text
    // would change that balance.
    std::string data = "M 0 0";
    while (data.size() < 10'000'000)
        data += " L 1.5 2.5 l -1 -2";
    SvgDocument document;
    document.load(svg("<path d=\"" + data + " Z\"/>"));
    EXPECT_GT(document.renderer().storage().total_vertices(), 1'000'000u);
    Pixels pixels(16, 16);
    // No pixel is compared; the drawing only has to come to an end.
    testsvg::draw(document, pixels);
}

// Nothing is said about the result: each body may load or be refused with a kelm::Exception. Any
// other exception type leaves the test body and fails it.
TEST(SvgDocument, OutlandishNumbersDrawOrFailCleanly)
{
    const char* bodies[] = {
        "<rect width=\"1e300\" height=\"1e300\" rx=\"1e300\"/>",
        "<rect width=\"4\" height=\"4\" rx=\"1e17\" ry=\"1e-300\"/>",
        "<circle r=\"1e308\" stroke=\"red\"/>",
        "<ellipse rx=\"1e-300\" ry=\"1e300\"/>",
        "<path d=\"M 0 0 L 1e999 5 L 3 3\" stroke=\"red\"/>",
        "<path d=\"M 0 0 C 1e300 0 0 1e300 1 1\" stroke=\"red\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>",
        "<path d=\"M 0 0 L 5 5 Z\" transform=\"scale(1e-320)\" stroke=\"red\"/>",
        "<path d=\"M 0 0 L 5 5 Z\" transform=\"matrix(1e200 1e200 1e200 1e200 0 0)\"/>",
        "<path d=\"M 0 0 L 5 5 L 0 5\" stroke=\"red\" stroke-width=\"1e300\" stroke-linejoin=\"round\"/>",
        "<path d=\"M 0 0 L 5 5 L 0 5\" stroke=\"red\" stroke-width=\"-3\" stroke-miterlimit=\"1e308\"/>",
        "<path d=\"M 0 0 A 1e308 1e-308 1e308 1 1 5 5 a 0 0 0 0 0 1 1\" stroke=\"red\"/>",
        "<radialGradient id=\"g\" r=\"0\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>"
        "</radialGradient><rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>",
        "<linearGradient id=\"g\" x1=\"0\" x2=\"0\" y2=\"-128\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient><rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>",
        "<linearGradient id=\"g\" x2=\"1e300\" gradientTransform=\"scale(1e300)\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient><rect width=\"16\" height=\"16\" stroke=\"url(#g)\"/>",
        "<g transform=\"scale(0)\"><rect width=\"16\" height=\"16\"/></g>",
    };
    for (const char* body : bodies) {
        SvgDocument document;
        try {
            document.load(svg(body));
        } catch (const kelm::Exception&) {
        }
        // Runs after a refused load as well, so a document holding only part of its paths must
        // also be drawable. The two sizes give two different scales.
        for (unsigned size : {16u, 48u}) {
            Pixels pixels(size, size);
            testsvg::draw(document, pixels);
        }
        // Empty, negative and enormous target rectangles, and an empty buffer.
        Pixels pixels(16, 16);
        // The stride of 64 is 16 pixels of 4 bytes each.
        for (const SvgRect rect : {SvgRect{0, 0, 0, 0}, SvgRect{0, 0, -16, -16}, SvgRect{-1e300, 0, 1e300, 1e300}})
            document.draw(pixels.data.data(), 16, 16, 64, SvgDocument::PixelLayout::Rgba32, rect);
        document.draw(nullptr, 0, 0, 0, SvgDocument::PixelLayout::Rgb24, {0, 0, 16, 16});
    }
}

TEST(SvgDocument, TinyRadialGradientPaintsItsLastColourOutside)
{
    // The gradient's own coordinates grow far beyond the span interpolator's integers.
    SvgDocument document;
    document.load(svg("<radialGradient id=\"g\" cx=\"1\" cy=\"1\" r=\"1e-6\"><stop offset=\"0\" stop-color=\"red\"/>"
                      "<stop offset=\"1\" stop-color=\"blue\"/></radialGradient>"
                      "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>"));
    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    // Compared with the table's last entry and not with pure blue, because the last step of the
    // table does not quite reach the stop at offset 1.
    const agg::rgba8 last = document.renderer().find_gradient("g")->table()[255];
    EXPECT_EQ(last, agg::rgba8(1, 0, 253, 255)) << "the table ends just short of the last stop";
    // With a radius of 1e-6 around (1, 1), all three pixels lie far outside the circle, in three
    // different directions.
    for (const auto& [x, y] : {std::pair{12u, 12u}, std::pair{0u, 15u}, std::pair{15u, 0u}})
        EXPECT_EQ(pixels.at(x, y), (Pixel{last.r, last.g, last.b, last.a})) << x << ", " << y;
}

// Both gradients are of one colour, so a single pixel tells which one the fill found: lime from
// the first, red from the second.
TEST(SvgDocument, DuplicateGradientIdsFindTheFirst)
{
    SvgDocument document;
    document.load(svg("<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"lime\"/><stop offset=\"1\" stop-color=\"lime\"/>"
                      "</linearGradient><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                      "<stop offset=\"1\" stop-color=\"red\"/></linearGradient>"
                      "<rect width=\"16\" height=\"16\" fill=\"url(#g)\"/>"));
    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    EXPECT_EQ(pixels.at(8, 8), (Pixel{0, 255, 0, 255}));
}

TEST(SvgDocument, LoadKeepsTheTextAndTurnsErrorsIntoKelmExceptions)
{
    SvgDocument document;
    EXPECT_EQ(document.sourceText(), "");
    const std::string text = svg("<path d=\"M 0 0 L 4 4\"/>");
    document.load(text);
    EXPECT_EQ(document.sourceText(), text);

    SvgDocument failing;
    try {
        // The fill comes before the path data, and the count of 2 below includes this second path
        // although it failed on its colour.
        failing.load(svg("<path d=\"M 0 0 L 4 4\"/><path fill=\"Red\" d=\"M 0 0\"/>"));
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"parse_color: Invalid color name 'Red'"));
    }
    EXPECT_EQ(failing.renderer().path_count(), 2u) << "the paths read before stay";

    document.reset();
    EXPECT_EQ(document.sourceText(), "");
    EXPECT_EQ(document.renderer().path_count(), 0u);
    EXPECT_EQ(document.viewBox(), SvgRect{});

    std::unique_ptr<SvgDocument> held = std::make_unique<SvgDocument>();
    // Takes the pointer by reference and leaves it null, so the owner does not keep a pointer to a
    // destroyed document.
    kelm::gui::wx::destroySvgDocument(held);
    EXPECT_EQ(held, nullptr);
}

TEST(SvgDocument, AddPathFillsInTheColour)
{
    SvgDocument document;
    // Without a view box the triangle's own box would be stretched over the 16 x 16 target, and
    // the pixels checked below would lie elsewhere.
    document.setViewBox(0, 0, 16, 16);
    // Pairs after the first one of M are lines, so this is a triangle with its tip at (10, 8) and
    // its left side at x 6. Pixel (7, 8) lies inside it, (4, 8) to its left.
    document.addPath("M 6,12 10,8 6,4 Z", {255, 0, 0, 255});
    ASSERT_EQ(document.renderer().path_count(), 1u);
    EXPECT_EQ(document.renderer().path_attr(0).fill_color, agg::rgba8(255, 0, 0, 255));
    EXPECT_EQ(document.renderer().attr_stack_size(), 0u);

    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    EXPECT_EQ(pixels.at(7, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixels.at(4, 8), (Pixel{0, 0, 0, 0}));

    try {
        document.addPath("M 0 0 L 10", {0, 0, 255, 255});
        FAIL() << "no exception";
    } catch (const agg::svg::exception& e) {
        // Unlike load, addPath lets the agg::svg::exception through as it is and does not turn it
        // into a kelm::Exception.
        EXPECT_STREQ(e.what(), "parse_path: Unexpected end of path");
    }
    // A failed addPath removes its record again, whereas a path failing within parse leaves one. A
    // record left here would pass its colour on to the paths added later.
    EXPECT_EQ(document.renderer().attr_stack_size(), 0u);
    document.addPath("M 0 0 L 1 1", {0, 0, 255, 255});
    // Index 2, since the failed path still occupies index 1.
    EXPECT_EQ(document.renderer().path_attr(2).fill_color, agg::rgba8(0, 0, 255, 255));
}

// The smaller of the two scales is taken and the picture is centred in the space left over. For a
// view box of 8 in 32 x 16 the scales are 4 and 2, so it is drawn 16 wide with (32 - 16) / 2 = 8
// free on each side: pixels 8 to 23.
TEST(SvgDocument, FittingIntoTheRectangle)
{
    const struct
    {
        const char* viewBox;
        const char* size;
        unsigned width, height;
        unsigned firstX, lastX;
    } cases[] = {
        {"0 0 16 16", "16", 32, 16, 8, 23},
        {"0 0 24 24", "24", 48, 24, 12, 35},
        {"0 0 8 8", "8", 32, 16, 8, 23},
    };
    for (const auto& c : cases) {
        SvgDocument document;
        document.load(std::string("<svg viewBox=\"") + c.viewBox + "\"><rect width=\"" + c.size + "\" height=\"" +
                      c.size + "\"/></svg>");
        Pixels pixels(c.width, c.height);
        testsvg::draw(document, pixels);
        const unsigned y = c.height / 2;
        EXPECT_EQ(pixels.at(c.firstX - 1, y)[3], 0) << c.viewBox;
        EXPECT_EQ(pixels.at(c.firstX, y)[3], 255) << c.viewBox;
        EXPECT_EQ(pixels.at(c.lastX, y)[3], 255) << c.viewBox;
        EXPECT_EQ(pixels.at(c.lastX + 1, y)[3], 0) << c.viewBox;
    }

    // Without a view box the paths' bounding box is fitted; without vertices nothing is drawn.
    SvgDocument boxed;
    boxed.load("<svg><rect x=\"100\" y=\"100\" width=\"4\" height=\"2\"/></svg>");
    EXPECT_EQ(boxed.extent(), (SvgRect{100, 100, 4, 2}));
    Pixels wide(16, 16);
    testsvg::draw(boxed, wide);
    // The 4 x 2 box is scaled by 4 to 16 x 8 and centred vertically, so it covers rows 4 to 11
    // over the full width. Row 3 stays clear.
    EXPECT_EQ(wide.at(0, 8)[3], 255);
    EXPECT_EQ(wide.at(8, 3)[3], 0);

    SvgDocument empty;
    empty.load("<svg><g/></svg>");
    // With no vertices the extent has a negative size, so a caller can tell it from a real box,
    // even one of height 0.
    EXPECT_EQ(empty.extent(), (SvgRect{1, 1, -1, -1}));
    // Filled with an unusual colour, so that a clearing of the buffer would show as well as a
    // painted pixel.
    Pixels untouched(8, 8, {1, 2, 3, 4});
    testsvg::draw(empty, untouched);
    EXPECT_EQ(untouched.at(4, 4), (Pixel{1, 2, 3, 4}));
}

// SVG's defaults: the non-zero fill rule, the opacity attribute scaling what an element (or
// a group, for everything in it) paints, and the svg element's width and height as the
// picture's size when it has no viewBox.
TEST(SvgDocument, TheStandardsDefaults)
{
    // Loads, draws into a square buffer of the given size and hands back the pixels, which outlive
    // the document.
    const auto drawn = [](const std::string& text, unsigned size = 16) {
        SvgDocument document;
        document.load(text);
        Pixels pixels(size, size);
        testsvg::draw(document, pixels);
        return pixels;
    };
    // A square with a hole running the same way round: filled under non-zero.
    const std::string square = "<path d=\"M 0 0 H 16 V 16 H 0 Z M 4 4 H 12 V 12 H 4 Z\"";
    EXPECT_EQ(drawn("<svg viewBox=\"0 0 16 16\">" + square + "/></svg>").at(8, 8)[3], 255);
    EXPECT_EQ(drawn("<svg viewBox=\"0 0 16 16\">" + square + " fill-rule=\"evenodd\"/></svg>").at(8, 8)[3], 0);
    EXPECT_EQ(drawn("<svg viewBox=\"0 0 16 16\"><g fill-rule=\"evenodd\">" + square + "/></g></svg>").at(8, 8)[3], 0);

    // Opacity multiplies down the groups and applies to fill and stroke, after the colours.
    const struct
    {
        const char* body;
        int alpha;
    } opacities[] = {
        {"<rect width=\"16\" height=\"16\" opacity=\"0.5\"/>", 128},
        {"<rect width=\"16\" height=\"16\" opacity=\"0.5\" fill=\"#ff0000\"/>", 128},
        {"<g opacity=\"0.5\"><rect width=\"16\" height=\"16\" opacity=\"0.5\"/></g>", 64},
        {"<g opacity=\"0.5\"><rect width=\"16\" height=\"16\" fill-opacity=\"0.5\"/></g>", 64},
        {"<rect width=\"16\" height=\"16\" style=\"opacity:0.25\"/>", 64},
        {"<rect width=\"16\" height=\"16\" opacity=\"7\"/>", 255},
        {"<rect width=\"16\" height=\"16\" opacity=\"-1\"/>", 0},
        {"<rect width=\"16\" height=\"16\" opacity=\"0.5\" fill=\"none\" stroke=\"black\" stroke-width=\"40\"/>", 128},
    };
    for (const auto& o : opacities) {
        const Pixels pixels = drawn("<svg viewBox=\"0 0 16 16\">" + std::string(o.body) + "</svg>");
        // One step of tolerance leaves room for rounding in the blending.
        EXPECT_NEAR(pixels.at(8, 8)[3], o.alpha, 1) << o.body;
    }

    // Without a viewBox, width and height are the picture: a 4 x 4 square in a 16 x 16 one
    // stays a quarter of it, where and as large as drawn, not zoomed to fill the target.
    const struct
    {
        const char* svg;
        SvgRect extent;
    } sizes[] = {
        {"<svg width=\"16\" height=\"16\">", {0, 0, 16, 16}},
        {"<svg width=\"16px\" height=\" 16px \">", {0, 0, 16, 16}},
        {"<svg width=\"16\" height=\"16\" viewBox=\"4 4 8 8\">", {4, 4, 8, 8}},
        {"<svg width=\"100%\" height=\"100%\">", {4, 4, 4, 4}},
        {"<svg width=\"2em\" height=\"16\">", {4, 4, 4, 4}},
        {"<svg width=\"-16\" height=\"16\">", {4, 4, 4, 4}},
    };
    for (const auto& c : sizes) {
        SvgDocument document;
        document.load(std::string(c.svg) + "<rect x=\"4\" y=\"4\" width=\"4\" height=\"4\"/></svg>");
        EXPECT_EQ(document.extent(), c.extent) << c.svg;
    }
    // A picture of 16 in a target of 32 is scaled by 2, so the square from 4 to 8 covers pixels 8
    // to 15 in both directions.
    const Pixels quarter = drawn("<svg width=\"16\" height=\"16\"><rect x=\"4\" y=\"4\" width=\"4\" height=\"4\"/></svg>", 32);
    EXPECT_EQ(quarter.at(7, 7)[3], 0);
    EXPECT_EQ(quarter.at(8, 8)[3], 255);
    EXPECT_EQ(quarter.at(15, 15)[3], 255);
    EXPECT_EQ(quarter.at(16, 16)[3], 0);
}

// The view box origin has to be taken off before scaling and the rectangle's position added after
// it. In the second case the scale is min(32 / 16, 32 / 8) = 2, the height becomes 16, and (32 -
// 16) / 2 = 8 is the first row.
TEST(SvgDocument, FittingTakesTheViewBoxOriginAndTheRectangleOffset)
{
    // The view box starts at (8, 4); the rectangle fills it exactly.
    SvgDocument document;
    document.load("<svg viewBox=\"8 4 16 8\"><rect x=\"8\" y=\"4\" width=\"16\" height=\"8\"/></svg>");
    const struct
    {
        SvgRect rect;
        unsigned x1, y1, x2, y2; // the covered pixels, inclusive
    } cases[] = {
        {{0, 0, 16, 8}, 0, 0, 15, 7},
        {{0, 0, 32, 32}, 0, 8, 31, 23},  // scale 2, centred vertically
        {{4, 2, 16, 8}, 4, 2, 19, 9},    // shifted with the rectangle
        {{0, 0, 8, 32}, 0, 14, 7, 17},   // scale 0.5, centred vertically
    };
    for (const auto& c : cases) {
        Pixels pixels(32, 32);
        document.draw(pixels.data.data(), 32, 32, pixels.stride(), SvgDocument::PixelLayout::Rgba32, c.rect);
        // Goes over the whole buffer and not just the edges, so paint outside the rectangle is
        // found too.
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 0; x < 32; ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                EXPECT_EQ(pixels.at(x, y)[3], inside ? 255 : 0)
                    << "rect " << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << " x " << c.rect.height
                    << " pixel " << x << ", " << y;
            }
    }
}

// b has no stops of its own and takes those of a through the link, but keeps its own line. Were
// a's line used instead, the colours would not run from top to bottom.
TEST(SvgDocument, GradientPaintsThroughTheLinkedStops)
{
    SvgDocument document;
    document.load(svg("<linearGradient id=\"a\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                      "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"
                      "<linearGradient id=\"b\" xlink:href=\"#a\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"16\"/>"
                      "<rect width=\"16\" height=\"16\" fill=\"url(#b)\"/>"));
    document.setViewBox(0, 0, 16, 16);
    Pixels pixels(16, 16);
    testsvg::draw(document, pixels);
    // b's own line runs downwards: red at the top, blue at the bottom, the same along a row.
    EXPECT_GT(pixels.at(8, 0)[0], 200);
    EXPECT_LT(pixels.at(8, 0)[2], 50);
    EXPECT_GT(pixels.at(8, 15)[2], 200);
    EXPECT_EQ(pixels.at(0, 4), pixels.at(15, 4));
    EXPECT_EQ(pixels.at(8, 8)[3], 255);
}

TEST(SvgDocument, DrawsIntoBitmaps)
{
    SvgDocument document;
    // The square would otherwise be fitted to the whole bitmap, and pixel (1, 1), expected
    // untouched, would be covered.
    document.setViewBox(0, 0, 16, 16);
    document.addPath("M 4 4 H 12 V 12 H 4 Z", {0, 128, 255, 255});

    wxImage transparent(16, 16);
    transparent.InitAlpha();
    // InitAlpha leaves the image opaque, so the alpha has to be zeroed for the bitmap to start out
    // transparent. There is one alpha byte per pixel, against three colour bytes in the white
    // image below.
    std::memset(transparent.GetAlpha(), 0, 16 * 16);
    wxBitmap withAlpha(transparent, 32);
    document.draw(withAlpha, {0, 0, 16, 16}, 1.0);
    const wxImage drawn = withAlpha.ConvertToImage();
    // wxImage's GetAlpha needs an image that has alpha data, so the test ends here if the drawing
    // or conversion lost it.
    ASSERT_TRUE(drawn.HasAlpha());
    EXPECT_EQ(drawn.GetAlpha(8, 8), 255);
    EXPECT_EQ(drawn.GetBlue(8, 8), 255);
    EXPECT_EQ(drawn.GetAlpha(1, 1), 0);

    wxImage white(16, 16);
    std::memset(white.GetData(), 255, 16 * 16 * 3);
    wxBitmap plain(white, 24);
    document.draw(plain, {0, 0, 16, 16}, 1.0);
    const wxImage drawnPlain = plain.ConvertToImage();
    EXPECT_EQ(drawnPlain.GetGreen(8, 8), 128);
    // The painted colour has a red of 0, so 255 here shows that the white background was kept
    // outside the square.
    EXPECT_EQ(drawnPlain.GetRed(1, 1), 255);
}

} // namespace
