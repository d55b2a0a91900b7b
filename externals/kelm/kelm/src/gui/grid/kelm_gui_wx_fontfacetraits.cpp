/*
 * Draws a font list row as a readable label followed by a sample in the face itself, both fitted
 * to the row height. The column's draw callback hands each cell to drawRow, which measures on the
 * target dc before it paints, since fitting a font changes the font selected there.
 */
#include "gui/grid/kelm_gui_wx_fontfacetraits.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include <algorithm>

namespace kelm::gui::wx {

namespace {
constexpr int FacePointSize = 12;
constexpr int SmallestPointSize = 4;
constexpr int Margin = 2;
} // namespace

// The rounding lets labels of different widths share one sample position. With margin 2 and a cell
// of 300 by 20, a label of 100 gives max(105, 150) = 150, rounded up to 160; a label of 170 gives
// 175, rounded up to 180. A cell without height skips the rounding, which would divide by zero.
int fontFaceSamplePosition(int labelWidth, int cellWidth, int cellHeight, int margin)
{
    const int v = std::max(labelWidth + 3 * margin - 1, cellWidth / 2);
    if (cellHeight <= 0)
        return v;
    return (v + cellHeight - 1) / cellHeight * cellHeight;
}

wxFont fontFittedToHeight(wxDC& dc, wxFont font, int height, int verticalDpi)
{
    const int dpi = verticalDpi > 0 ? verticalDpi : 96;
    // Counts down from just above the nominal size: 16 pixels at 96 dpi start at 16 * 72 / 96 + 3
    // = 15 points. The smallest size is returned unmeasured, also for a height of zero or less.
    for (int points = height * 72 / dpi + 3; points > SmallestPointSize; --points) {
        font.SetPointSize(points);
        dc.SetFont(font);
        if (dc.GetCharHeight() <= height)
            return font;
    }
    font.SetPointSize(SmallestPointSize);
    return font;
}

wxFont fontFaceFont(const String& face)
{
    return wxFont(FacePointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
}

FontFaceTraits::FontFaceTraits()
{
    Column& faces = addColumn(String());
    faces.displayText = [](const String& face) { return face; };
    faces.draw = [](const String& face, const kelm::FieldTraitsDrawParams& params) {
        if (params.info == nullptr)
            return false;
        drawRow(face, *params.info);
        return true;
    };
}

void FontFaceTraits::drawRow(const String& face, GridCellRenderInfo& info)
{
    wxDC& dc = *info.dc;
    const wxRect cell = info.cellRect;
    wxColour background = info.backgroundColour;
    wxColour text = info.textColour;
    wxWindow* const window = info.grid;
    if (info.grid != nullptr)
        info.grid->cellColours(info, &background, &text);
    const int m = dpiScale(window, Margin);
    // A cell of height 20 with m = 2 leaves 16 pixels for the sample and 4 * 16 / 5 = 12 for the
    // label.
    const int d = cell.height - 2 * m;
    const int dpi = dc.GetPPI().y;

    const wxFont sample = fontFittedToHeight(dc, fontFaceFont(face), d, dpi);
    dc.SetBrush(wxBrush(background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(cell);
    dc.SetTextForeground(text);
    // The default face, so a symbol face still shows a name one can read.
    const wxFont label = fontFittedToHeight(dc, fontFaceFont(String()), 4 * d / 5, dpi);

    // The sample may start or end beyond a narrow cell's right edge; the clip keeps it out of the
    // neighbouring cell.
    wxDCClipper clip(dc, cell);
    dc.SetFont(label);
    const wxSize labelSize = dc.GetTextExtent(face);
    dc.DrawText(face, cell.x + m, cell.y + (cell.height - labelSize.y) / 2);
    dc.SetFont(sample);
    const wxSize sampleSize = dc.GetTextExtent(face);
    const int v = fontFaceSamplePosition(labelSize.x, cell.width, cell.height, m);
    dc.DrawText(face, cell.x + v, cell.y + (cell.height - sampleSize.y) / 2);
}

} // namespace kelm::gui::wx
