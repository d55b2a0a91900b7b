// Where cell renderers put labels and check boxes, which check-box look a state asks for, the
// bounded list of bold fonts, and the default renderer drawing into a grid.
#include "test_abstractgrid_support.h"

#include "base/kelm_exception.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <gdk/gdk.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kelm::gui;
using kelm::String;
using kelm::gui::wx::GridCellRenderInfo;

// Seven pixels per character, so every width below is countable by hand.
int sevenPerChar(const String& text)
{
    return 7 * static_cast<int>(text.length());
}

TEST(GridCellLabel, AlignmentsPlaceTheLabel)
{
    const wxRect r(10, 20, 100, 30);
    struct Case {
        const char* name;
        const wchar_t* text;
        wxRect rect;
        int h, v;
        bool ellipsize;
        const wchar_t* wantText;
        wxRect want;
        int flags;
    } cases[] = {
        {"left top", L"abc", r, 0, 0, false, L"abc", r, 0},
        {"centre", L"abc", r, 1, 0, false, L"abc", {49, 20, 21, 30}, 0x100},
        {"right", L"abc", r, 2, 0, false, L"abc", {88, 20, 21, 30}, 0x200},
        {"middle", L"abc", r, 0, 1, false, L"abc", {10, 30, 100, 10}, 0x800},
        {"bottom", L"abc", r, 0, 2, false, L"abc", {10, 39, 100, 10}, 0x400},
        {"centre middle", L"abc", r, 1, 1, false, L"abc", {49, 30, 21, 10}, 0x900},
        {"right bottom", L"abc", r, 2, 2, false, L"abc", {88, 39, 21, 10}, 0x600},
        // A centred text wider than the rectangle overflows both sides unless it is ellipsized,
        // which keeps the rectangle and cuts the text to it.
        {"wide centred", L"abcdefghijklmnop", r, 1, 0, false, L"abcdefghijklmnop", {4, 20, 112, 30}, 0x100},
        {"wide centred cut", L"abcdefghijklmnop", r, 1, 0, true, L"abcdefghijklm\u2026", r, 0x100},
        {"wide left cut", L"abcdefghijklmnop", r, 0, 0, true, L"abcdefghijklm\u2026", r, 0},
        {"short middle cut", L"abc", {10, 20, 100, 6}, 0, 1, true, L"abc", {10, 20, 100, 6}, 0x800},
        {"short middle", L"abc", {10, 20, 100, 6}, 0, 1, false, L"abc", {10, 18, 100, 10}, 0x800},
    };
    for (const auto& c : cases) {
        const CellLabelLayout got = layoutCellLabel(c.text, c.rect, c.h, c.v, c.ellipsize, 10, sevenPerChar);
        EXPECT_EQ(got.text, String(c.wantText)) << c.name;
        EXPECT_EQ(got.rect, c.want) << c.name;
        EXPECT_EQ(got.flags, c.flags) << c.name;
        // Only a centred text kept in a rectangle smaller than itself does not start at its corner.
        EXPECT_EQ(got.exact, std::string(c.name) != "wide centred cut" && std::string(c.name) != "short middle cut")
            << c.name;
    }
}

TEST(GridCellLabel, RightAlignedEllipsisEndsOnePixelBeforeTheEdge)
{
    // A 40-pixel column less the renderer's padding of 2 on each side.
    const wxRect content(2, 2, 36, 12);
    const CellLabelLayout got = layoutCellLabel(L"Temperature", content, 2, 0, true, 10, sevenPerChar);
    ASSERT_FALSE(got.text.empty());
    EXPECT_EQ(got.text.Last(), L'\u2026');
    EXPECT_LE(sevenPerChar(got.text), content.width);
    EXPECT_EQ(got.rect.x + got.rect.width, content.x + content.width - 1);
}

TEST(GridCellLabel, MeasuresEachTextOnce)
{
    // Alignment and the ellipsis fit need the same width; a text that fits is measured once, a
    // left and top one without ellipsis not at all.
    struct Case {
        const char* name;
        const wchar_t* text;
        int h, v;
        bool ellipsize;
        int measurements;
    } cases[] = {
        {"left", L"abc", 0, 0, false, 0},
        {"left bottom", L"abc", 0, 2, false, 0},
        {"left cut fits", L"abc", 0, 0, true, 1},
        {"centre", L"abc", 1, 1, false, 1},
        {"centre cut fits", L"abc", 1, 0, true, 1},
        {"right", L"abc", 2, 0, false, 1},
        {"right cut fits", L"abc", 2, 2, true, 1},
        // Cut: the whole text once, then the candidate where the average width puts the cut and
        // the one after it, which no longer fits; the cut text's width is not asked again.
        {"right cut", L"abcdefghijklmnop", 2, 0, true, 3},
        {"centre cut", L"abcdefghijklmnop", 1, 0, true, 3},
    };
    for (const auto& c : cases) {
        int calls = 0;
        const CellLabelLayout got =
            layoutCellLabel(c.text, wxRect(10, 20, 100, 30), c.h, c.v, c.ellipsize, 10, [&](const String& t) {
                ++calls;
                return sevenPerChar(t);
            });
        EXPECT_EQ(calls, c.measurements) << c.name;
        // The same layout as an uncounted measurer gives.
        const CellLabelLayout plain =
            layoutCellLabel(c.text, wxRect(10, 20, 100, 30), c.h, c.v, c.ellipsize, 10, sevenPerChar);
        EXPECT_EQ(got.text, plain.text) << c.name;
        EXPECT_EQ(got.rect, plain.rect) << c.name;
    }
}

TEST(GridCellCheckBox, PlacementByAlignment)
{
    const wxSize box(13, 13);
    const wxRect cell(0, 0, 100, 20);
    struct Case { int alignment; wxRect want; } cases[] = {
        {1, {43, 3, 13, 13}},   // centred in the cell
        {0, {5, 3, 13, 13}},    // the padding from the left
        {2, {5, 3, 13, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkBoxRect(cell, c.alignment, 5, box), c.want) << c.alignment;
    // Text starts after the box and two paddings.
    EXPECT_EQ(contentRectAfterCheckBox(wxRect(2, 2, 96, 16), 5, box), wxRect(25, 2, 73, 16));
    EXPECT_EQ(centredRect(wxRect(10, 10, 4, 4), box), wxRect(6, 6, 13, 13));
}

TEST(GridCellCheckBox, StateGivesKindAndNativeFlags)
{
    struct Case { int state, kind, flags; } cases[] = {
        {0x04, 0, 0x00},
        {0x04 | 0x10, 2, 0x80},          // undetermined
        {0x04 | 0x08 | 0x20, 1, 0x41},   // checked, disabled
        {0x04 | 0x02, 0, 0x10},          // current
        {0x04 | 0x08 | 0x10, 1, 0x40},   // checked wins over undetermined
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkBoxKind(c.state), c.kind) << c.state;
        EXPECT_EQ(checkBoxFlags(checkBoxKind(c.state), c.state), c.flags) << c.state;
    }
}

TEST(GridBoldFonts, KeepsTheEightMostRecentlyUsed)
{
    std::vector<wxFont> fonts;
    for (int i = 0; i < 9; ++i)
        fonts.emplace_back(wxFontInfo(8 + i).Family(wxFONTFAMILY_SWISS));
    for (int i = 0; i < 8; ++i) {
        const wxFont bold = wx::boldFontOf(fonts[i]);
        EXPECT_EQ(bold.GetNumericWeight(), 700);
        EXPECT_EQ(bold.GetPointSize(), fonts[i].GetPointSize());
    }
    // Using the oldest again makes the second oldest the one to go.
    const wxFont again = wx::boldFontOf(fonts[0]);
    EXPECT_TRUE(again.IsSameAs(wx::boldFontOf(fonts[0])));
    wx::boldFontOf(fonts[8]);
    EXPECT_EQ(wx::boldFontCacheSize(), 8u);
    EXPECT_TRUE(wx::boldFontCacheHolds(fonts[0]));
    EXPECT_FALSE(wx::boldFontCacheHolds(fonts[1]));
    for (int i = 2; i < 9; ++i)
        EXPECT_TRUE(wx::boldFontCacheHolds(fonts[i])) << i;
}

// Stands in for the native renderer: remembers the check boxes it is asked to draw.
class CheckBoxRecorder : public wxDelegateRendererNative
{
public:
    CheckBoxRecorder() : m_old(wxRendererNative::Set(this)) {}
    ~CheckBoxRecorder() override { wxRendererNative::Set(m_old); }

    void DrawCheckBox(wxWindow* win, wxDC& dc, const wxRect& rect, int flags) override
    {
        boxes.emplace_back(rect, flags);
        wxDelegateRendererNative::DrawCheckBox(win, dc, rect, flags);
    }

    std::vector<std::pair<wxRect, int>> boxes;

private:
    wxRendererNative* m_old;
};

TEST(GridCellRenderer, NullRendererBecomesTheDefaultOne)
{
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    grid.setRowHeight(30);
    grid.setRowCount(1);
    grid.setCellRendererRaw(nullptr);
    ASSERT_NE(dynamic_cast<wx::DefaultGridCellRenderer*>(grid.cellRenderer()), nullptr);
    EXPECT_FLOAT_EQ(grid.rowAxis().size(0), static_cast<float>(grid.GetCharHeight() + 4));
}

TEST(GridCellRenderer, CheckBoxesByStateAndAlignment)
{
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    grid.setRowCount(1);
    grid.setColumnAlignment(1, 1);
    const wxSize box = wx::themedCheckBoxSize(&grid);
    const int pad = wx::dpiScale(&grid, 5);
    struct Case { int column, state, flags, x; } cases[] = {
        {0, 0x04, 0x00, pad},
        {1, 0x04, 0x00, (100 - box.x) / 2},
        {0, 0x04 | 0x10, 0x80, pad},
        {0, 0x04 | 0x08 | 0x20, 0x41, pad},
        {1, 0x04 | 0x08 | 0x02, 0x50, (100 - box.x) / 2},
    };
    wxBitmap bitmap(100, 20, 32);
    wxMemoryDC dc(bitmap);
    wx::DefaultGridCellRenderer renderer;
    for (const auto& c : cases) {
        const CheckBoxRecorder recorder;
        GridCellRenderInfo info(grid, dc, wxRect(0, 0, 100, 20), 0, c.column, c.state);
        renderer.draw(info);
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.state;
        EXPECT_EQ(recorder.boxes[0].second, c.flags) << c.state;
        EXPECT_EQ(recorder.boxes[0].first, wxRect(c.x, (20 - box.y) / 2, box.x, box.y)) << c.state;
        // The text starts after the padding, the box and two gaps.
        EXPECT_EQ(info.contentRect.x, 2 + box.x + 2 * pad) << c.state;
    }
    const CheckBoxRecorder recorder;
    GridCellRenderInfo plain(grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
    renderer.draw(plain);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(plain.contentRect, wxRect(2, 2, 96, 16));
    EXPECT_EQ(plain.text, kelm::String(L"0,0"));
}

TEST(GridCellRenderer, DrawPartsByBit)
{
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(1);
    grid.setRowCount(1);
    grid.texts = [](int, int) -> kelm::String { return L"WWWW"; };
    const wxColour untouched(255, 0, 255);
    struct Case { int parts; wxRect content; bool background; bool text; } cases[] = {
        {0, {0, 0, 100, 20}, false, false},
        {1, {2, 2, 96, 16}, false, false},
        {2, {0, 0, 100, 20}, true, false},
        {4, {0, 0, 100, 20}, false, true},
        {1 | 2 | 4, {2, 2, 96, 16}, true, true},
    };
    wx::DefaultGridCellRenderer renderer;
    for (const auto& c : cases) {
        wxBitmap bitmap(100, 20, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(untouched));
        dc.Clear();
        dc.SetFont(grid.GetFont());
        GridCellRenderInfo info(grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
        renderer.prepare(info);
        renderer.drawParts(info, c.parts);
        dc.SelectObject(wxNullBitmap);
        EXPECT_EQ(info.contentRect, c.content) << c.parts;
        const wxImage image = bitmap.ConvertToImage();
        const wxColour corner(image.GetRed(99, 19), image.GetGreen(99, 19), image.GetBlue(99, 19));
        EXPECT_EQ(corner == info.backgroundColour, c.background) << c.parts;
        int inked = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) {
                const wxColour px(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                inked += px != untouched && px != info.backgroundColour;
            }
        EXPECT_EQ(inked > 0, c.text) << c.parts;
    }
}

TEST(GridCellRenderer, RightAlignedTextInANarrowColumn)
{
    // A 40-pixel cell, content 2..37: the ellipsized text ends before x = 37 and starts inside;
    // without ellipsis the long text runs out of the content on the left.
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(1);
    grid.setRowCount(1);
    grid.setColumnAlignment(2, 0);
    grid.texts = [](int, int) -> kelm::String { return L"Temperature of the second sensor"; };
    wx::DefaultGridCellRenderer renderer;
    for (const bool ellipsize : {true, false}) {
        grid.setEllipsizeText(ellipsize);
        wxBitmap bitmap(40, 20, 24);
        wxMemoryDC dc(bitmap);
        dc.SetFont(grid.GetFont());
        GridCellRenderInfo info(grid, dc, wxRect(0, 0, 40, 20), 0, 0, 0);
        renderer.draw(info);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        int first = -1, last = -1;
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 20; ++y)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != info.backgroundColour) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        ASSERT_GE(first, 0) << ellipsize;
        if (ellipsize) {
            // The ellipsis has no overhang, so its ink ends inside its advance.
            EXPECT_LT(last, 37) << "one pixel kept free before the content's edge";
            EXPECT_GE(first, 2) << "the shortened text fits the content";
        } else {
            EXPECT_LT(first, 2) << "the whole text overflows to the left";
        }
    }
}

// Grids share renderers by count: a new one must be nobody's yet, or its first holder's
// release would never delete it.
TEST(GridCellRenderer, ANewBasicRendererHasMarginsTwoDefaultDrawingObjectsAndNoHolder)
{
    const wx::BasicGridCellRenderer basic;
    const wx::DefaultGridCellRenderer fallback;
    for (const wx::BasicGridCellRenderer* renderer : {&basic, static_cast<const wx::BasicGridCellRenderer*>(&fallback)}) {
        EXPECT_EQ(renderer->policy.paddingX, 2);
        EXPECT_EQ(renderer->policy.paddingY, 2);
        EXPECT_EQ(renderer->policy.pen, wxPen());
        EXPECT_EQ(renderer->policy.brush, wxBrush());
        EXPECT_EQ(renderer->refCount(), 0);
    }
}

TEST(GridCellRenderer, DrawDefaultAlwaysThrows)
{
    testgrid::GridFrame f;
    wxBitmap bitmap(10, 10, 32);
    wxMemoryDC dc(bitmap);
    GridCellRenderInfo info(*f.grid, dc, wxRect(0, 0, 10, 10), 0, 0, 0);
    wx::DefaultGridCellRenderer renderer;
    try {
        renderer.drawDefault(info);
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"IGridCellRenderer::drawDefault not overridden"));
    }
}

TEST(GridCellRenderer, PreferredSizesAddThePadding)
{
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    wxBitmap bitmap(10, 10, 32);
    wxMemoryDC dc(bitmap);
    dc.SetFont(grid.GetFont());
    GridCellRenderInfo info(grid, dc, wxRect(0, 0, 10, 10), 0, 0, 0);
    info.text = L"Pressure";
    wx::DefaultGridCellRenderer renderer;
    const wxSize extent = dc.GetTextExtent(info.text);
    EXPECT_EQ(renderer.preferredSize(info), wxSize(extent.x + 4, extent.y + 4));
    EXPECT_EQ(renderer.preferredWidth(info), extent.x + 2 * wx::dpiScale(&grid, 5) + 4);
    info.bold = true;
    EXPECT_GT(renderer.preferredWidth(info), extent.x + 2 * wx::dpiScale(&grid, 5) + 4) << "bold is wider";
    EXPECT_GE(wx::gridHeaderHeight(&grid), wx::dpiScale(&grid, 20));
}

// The pixels of a bitmap, for comparing two pictures.
std::vector<unsigned char> pixelsOf(const wxBitmap& bitmap, const wxRect& area)
{
    const wxImage image = bitmap.ConvertToImage().GetSubImage(area);
    return std::vector<unsigned char>(image.GetData(), image.GetData() + area.width * area.height * 3);
}

// Names the first pixel where two pictures of the given width differ.
testing::AssertionResult samePicture(const std::vector<unsigned char>& got,
                                     const std::vector<unsigned char>& want, int width)
{
    if (got.size() != want.size())
        return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
    std::size_t at = 0;
    while (at < want.size() && got[at] == want[at])
        ++at;
    if (at == want.size())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "first differing pixel " << at / 3 % width << "," << at / 3 / width;
}

// One line of text drawn on white, through the grid's text line or by the DC itself: its
// pixels and its width as the same drawer measures it.
enum class LineDrawer { GridLine, Dc };

struct DrawnLine
{
    std::vector<unsigned char> pixels;
    int width = 0;
};

DrawnLine drawnLine(const wxSize& size, const wxFont& font, const wxColour& colour, const String& text,
                    const wxPoint& at, LineDrawer drawer, double scale = 1.0, int depth = 32)
{
    wxBitmap bitmap(size, depth);
    int width = 0;
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetUserScale(scale, scale);
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        if (drawer == LineDrawer::GridLine) {
            wx::gridCellDrawTextLine(dc, text, at);
            width = wx::gridCellTextLineWidth(dc, text);
        } else {
            dc.DrawText(text, at);
            width = dc.GetTextExtent(text).x;
        }
    }
    return DrawnLine{pixelsOf(bitmap, wxRect(size)), width};
}

TEST(GridCellRenderer, TextLooksAsTheDCDrawsIt)
{
    // The renderer draws single lines past the DC; its picture must be the DC's own one, in the
    // DC's font, colour and origin, whatever brush and pen the DC held before.
    testgrid::GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(3);
    grid.setRowCount(1);
    grid.setColumnAlignment(1, 1);
    grid.setColumnAlignment(2, 2);
    const wxColour textColour(200, 30, 40);
    struct Case {
        const char* name;
        const wchar_t* text;
        int column;
        bool ellipsize, bold;
        wxPoint origin;
        int brushBefore;   // 0 none, 1 hatched in the cell's colour, 2 another colour
        wxPen penBefore;
    } cases[] = {
        {"left", L"Channel 12.3", 0, false, false, {0, 0}, 0, wxNullPen},
        {"left moved origin", L"Channel 12.3", 0, false, false, {37, 21}, 0, wxNullPen},
        {"left bold", L"Channel 12.3", 0, false, true, {5, 3}, 0, wxNullPen},
        {"centre", L"Channel 12.3", 1, false, false, {0, 0}, 0, wxNullPen},
        {"right cut", L"Temperature of the second sensor", 2, true, false, {11, 0}, 0, wxNullPen},
        {"left cut bold", L"Temperature of the second sensor", 0, true, true, {0, 9}, 0, wxNullPen},
        {"centre overflowing", L"Temperature of the second sensor", 1, false, false, {0, 0}, 0,
         wxNullPen},
        {"two lines", L"two\nlines", 0, false, false, {0, 0}, 0, wxNullPen},
        {"empty", L"", 2, true, false, {0, 0}, 0, wxNullPen},
        // A brush of the cell's colour but hatched, and a visible pen, held before.
        {"hatched brush before", L"x", 0, false, false, {0, 0}, 1, *wxBLACK_PEN},
        {"other brush before", L"x", 2, false, false, {3, 3}, 2, *wxGREEN_PEN},
    };
    const wxSize size(90, 24);
    wx::DefaultGridCellRenderer renderer;
    for (const auto& c : cases) {
        grid.setEllipsizeText(c.ellipsize);
        grid.texts = [&c](int, int) -> kelm::String { return c.text; };
        const wxRect cell(c.origin, size);
        // Through the renderer.
        wxBitmap drawn(size, 24);
        wxColour background, text;
        wxRect content;
        {
            wxMemoryDC dc(drawn);
            dc.SetDeviceOrigin(-c.origin.x, -c.origin.y);
            dc.SetFont(grid.GetFont());
            dc.SetTextForeground(textColour);
            if (c.brushBefore == 1)
                dc.SetBrush(wxBrush(grid.backgroundColour(), wxBRUSHSTYLE_CROSSDIAG_HATCH));
            else if (c.brushBefore == 2)
                dc.SetBrush(*wxRED_BRUSH);
            if (c.penBefore.IsOk())
                dc.SetPen(c.penBefore);
            GridCellRenderInfo info(grid, dc, cell, 0, c.column, 0);
            info.bold = c.bold;
            renderer.draw(info);
            background = info.backgroundColour;
            text = info.textColour;
            content = info.contentRect;
        }
        if (c.brushBefore == 1) {
            ASSERT_EQ(background, grid.backgroundColour()) << "the held brush has the cell's colour";
        }
        // The DC alone: the cell filled, the label laid out and drawn by the DC.
        wxBitmap reference(size, 24);
        {
            wxMemoryDC dc(reference);
            dc.SetDeviceOrigin(-c.origin.x, -c.origin.y);
            dc.SetFont(c.bold ? wx::boldFontOf(grid.GetFont()) : grid.GetFont());
            dc.SetBrush(wxBrush(background));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(cell);
            dc.SetTextForeground(text);
            const CellLabelLayout label = layoutCellLabel(c.text, content, grid.columnAlignment(c.column), 0,
                                                          c.ellipsize, 0, wx::dcTextMeasurer(dc));
            if (label.exact && label.text.Find(L'\n') == wxNOT_FOUND)
                dc.DrawText(label.text, label.rect.GetTopLeft());
            else
                dc.DrawLabel(label.text, wxNullBitmap, label.rect, label.flags, -1);
        }
        EXPECT_TRUE(samePicture(pixelsOf(drawn, wxRect(size)), pixelsOf(reference, wxRect(size)), size.x))
            << c.name;
    }
}

TEST(GridCellTextLine, DrawsAndMeasuresAsTheDCDoes)
{
    // The line drawing keeps one text layout across calls, DCs and fonts: each case, drawn after
    // the others, must still give the DC's own pixels and width, in a scaled DC too (the layout
    // takes each context's transformation) and with fonts it leaves to the DC (underlined).
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    struct Case {
        const char* name;
        const wchar_t* text;
        wxFont font;
        wxColour colour;
        double scale;
        wxPoint at;
        int depth;
    } cases[] = {
        {"plain", L"Channel 12345.3", base, *wxBLACK, 1.0, {2, 2}, 32},
        {"bold", L"Channel 12345.3", base.Bold(), wxColour(200, 30, 40), 1.0, {2, 2}, 32},
        {"plain again", L"Channel 12345.3", base, wxColour(0, 0, 160), 1.0, {7, 5}, 24},
        {"large italic", L"Wavy \u00e4\u00f6\u00fc \u2026", wxFontInfo(17).Italic(), *wxBLACK, 1.0, {1, 0}, 32},
        {"scaled", L"Scaled text", base, *wxBLACK, 2.0, {1, 1}, 32},
        {"unscaled after scaled", L"Scaled text", base, *wxBLACK, 1.0, {1, 1}, 32},
        {"underlined", L"Underlined", base.Underlined(), *wxBLACK, 1.0, {3, 3}, 32},
        {"struck", L"Struck", base.Strikethrough(), *wxRED, 1.0, {3, 3}, 32},
        {"tab", L"a\tb", base, *wxBLACK, 1.0, {0, 0}, 32},
        {"empty", L"", base, *wxBLACK, 1.0, {0, 0}, 32},
    };
    const wxSize size(220, 48);
    for (const auto& c : cases) {
        const DrawnLine line = drawnLine(size, c.font, c.colour, c.text, c.at, LineDrawer::GridLine, c.scale, c.depth);
        const DrawnLine own = drawnLine(size, c.font, c.colour, c.text, c.at, LineDrawer::Dc, c.scale, c.depth);
        EXPECT_TRUE(samePicture(line.pixels, own.pixels, size.x)) << c.name;
        EXPECT_EQ(line.width, own.width) << c.name;
        if (std::string(c.name) != "empty") {
            EXPECT_GT(own.width, 0) << c.name << ": the case draws something";
        }
    }
}

TEST(GridCellTextLine, HostileTextsInEveryFontDrawAndMeasureAsTheDCDoes)
{
    // Every text in every font, one after the other through the one kept layout: shaping,
    // direction, fallback glyphs, controls and a line far wider than the picture must come out
    // as the DC's own text drawing and width.
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const struct {
        const char* name;
        wxFont font;
    } fonts[] = {
        {"default", base},
        {"bold italic", base.Bold().Italic()},
        {"tiny", wxFontInfo(6)},
        {"fractional", wxFontInfo(13.5)},
        {"pixel sized", wxFontInfo(wxSize(0, 19))},
        {"monospace", wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)},
        {"serif light", wxFontInfo(12).Family(wxFONTFAMILY_ROMAN).Light()},
        {"unknown face", wxFontInfo(11).FaceName("No Such Face At All")},
    };
    String longLine;
    for (int i = 0; i < 150; ++i)
        longLine += L"Long line 0123456789 ";
    const String texts[] = {
        L"\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645",   // joined, right to left
        L"abc \u05e9\u05dc\u05d5\u05dd 123 def",                      // a right-to-left run amid
        L"Cafe\u0301 a\u0308\u0323 \u0915\u094d\u0937\u093f",         // combining marks, a conjunct
        L"\U0001F600 \U0001F44D\U0001F3FD x",                          // emoji, a modifier
        L"\uE000\U000F0000\u4E2D\u6587",                              // no glyph in any font
        L"a\u200Bb\u200Dc\u00ADd\uFEFFe",                             // zero-width characters
        L"a\rb",                                                      // controls pango breaks at
        L"a\u2028b\u2029c",
        L"tab\tand\ttab",
        L" ",
        longLine,
    };
    const wxSize size(300, 64);
    for (const auto& f : fonts)
        for (const String& text : texts) {
            const wxColour ink(20, 40, 200, 160);
            const DrawnLine line = drawnLine(size, f.font, ink, text, {3, 2}, LineDrawer::GridLine);
            const DrawnLine own = drawnLine(size, f.font, ink, text, {3, 2}, LineDrawer::Dc);
            EXPECT_TRUE(samePicture(line.pixels, own.pixels, size.x)) << f.name << ": " << text.Left(24);
            EXPECT_EQ(line.width, own.width) << f.name << ": " << text.Left(24);
        }
}

TEST(GridCellTextLine, AtAnotherFontResolutionDrawsAndMeasuresAsTheDCDoes)
{
    // Where the screen's font resolution is not 96, the DC's text is scaled by it.
    GdkScreen* const screen = gdk_screen_get_default();
    ASSERT_NE(screen, nullptr);
    const double resolution = gdk_screen_get_resolution(screen);
    const std::unique_ptr<GdkScreen, std::function<void(GdkScreen*)>> restore(
        screen, [resolution](GdkScreen* s) { gdk_screen_set_resolution(s, resolution); });
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxSize size(220, 48);
    for (const double dpi : {120.0, 72.0, 96.0}) {
        gdk_screen_set_resolution(screen, dpi);
        for (const wxFont& font : {base, base.Bold(), wxFont(wxFontInfo(15))}) {
            const DrawnLine line = drawnLine(size, font, *wxBLACK, L"Channel 12345.3", {2, 2}, LineDrawer::GridLine);
            const DrawnLine own = drawnLine(size, font, *wxBLACK, L"Channel 12345.3", {2, 2}, LineDrawer::Dc);
            EXPECT_TRUE(samePicture(line.pixels, own.pixels, size.x)) << dpi << " dpi";
            EXPECT_EQ(line.width, own.width) << dpi << " dpi";
        }
    }
}

TEST(GridCellRenderer, RepaintsAfterAChangeMatchAFreshGrid)
{
    // A grid painted before a change, then painted again, shows what a grid made in the changed
    // state shows: no width, font, brush or text of the first paint is carried over.
    const auto setUp = [](testgrid::TestGrid& grid) {
        grid.setCellRendererRaw(nullptr);
        grid.setGridLineWidth(1);
        grid.setColumnCount(3);
        grid.setRowCount(12);
        for (int c = 0; c < 3; ++c)
            grid.setColWidth(c, 90);
        grid.setColumnAlignment(1, 1);
        grid.setColumnAlignment(2, 2);
        grid.setEllipsizeText(true);
        grid.selectedRows = {1, 4};
        grid.texts = [](int row, int column) -> kelm::String {
            return kelm::String::Format(L"Sensor %d of bank %d", row, column);
        };
        grid.relayoutAll();
    };
    struct Case {
        const char* name;
        std::function<void(testgrid::TestGrid&)> change;
    } cases[] = {
        {"font", [](testgrid::TestGrid& g) { g.SetFont(wxFontInfo(14).Family(wxFONTFAMILY_SWISS)); }},
        {"bold font",
         [](testgrid::TestGrid& g) { g.SetFont(wx::boldFontOf(g.GetFont())); }},
        {"text of a cell",
         [](testgrid::TestGrid& g) {
             g.texts = [](int row, int column) -> kelm::String {
                 return row == 2 ? kelm::String(L"W") : kelm::String::Format(L"Sensor %d of bank %d", row, column);
             };
         }},
        {"narrower columns",
         [](testgrid::TestGrid& g) {
             for (int c = 0; c < 3; ++c)
                 g.setColWidth(c, 45);
         }},
        {"wider columns",
         [](testgrid::TestGrid& g) {
             for (int c = 0; c < 3; ++c)
                 g.setColWidth(c, 160);
         }},
        {"selection", [](testgrid::TestGrid& g) { g.selectedRows = {0, 2, 3}; }},
    };
    for (const auto& c : cases) {
        testgrid::GridFrame before(wxSize(300, 160));
        setUp(*before.grid);
        before.render();
        c.change(*before.grid);
        before.grid->relayoutAll();
        before.grid->invalidate();
        before.render();

        testgrid::GridFrame fresh(wxSize(300, 160));
        setUp(*fresh.grid);
        c.change(*fresh.grid);
        fresh.grid->relayoutAll();
        fresh.render();

        const wxSize client = before.grid->viewport()->GetClientSize();
        ASSERT_EQ(client, fresh.grid->viewport()->GetClientSize()) << c.name;
        EXPECT_TRUE(samePicture(pixelsOf(before.grid->backBuffer(), wxRect(client)),
                                pixelsOf(fresh.grid->backBuffer(), wxRect(client)), client.x))
            << c.name;
    }
}

} // namespace
