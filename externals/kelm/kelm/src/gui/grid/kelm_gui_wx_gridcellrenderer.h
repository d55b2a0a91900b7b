// Cell renderers: the objects, shared by counted reference between grids, that draw one cell
// from a render-info record; the basic text renderer every grid starts with, and the drawing
// routines and metrics the renderers and grids share.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_metrics.h"

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

class wxDC;
class wxWindow;

namespace kelm::gui::wx {

class AbstractGrid;

// One cell being drawn. contentRect starts as cellRect and is narrowed by padding and check box;
// the colours and the text are filled by prepare.
struct GridCellRenderInfo
{
    GridCellRenderInfo(AbstractGrid& grid, wxDC& dc, const wxRect& rect, int row, int column, int state);

    AbstractGrid* grid;
    wxDC* dc;
    wxRect cellRect;
    wxRect contentRect;
    int row;
    int column;
    int state;   // the cell state bits (kelm::gui::CellState)
    wxColour textColour;
    wxColour backgroundColour;
    String text;
    bool bold = false;
};

// What a check box's placement depends on: the column's alignment and the window for its metrics.
struct GridColumnStyle
{
    int alignment = 0;
    const wxWindow* window = nullptr;
};

class IGridCellRenderer : public RCObject
{
public:
    ~IGridCellRenderer() override = default;

    virtual void draw(GridCellRenderInfo& info) = 0;
    virtual int preferredHeight(wxWindow* window) = 0;
    virtual int preferredWidth(GridCellRenderInfo& info) = 0;
    virtual wxRect contentRect(GridCellRenderInfo& info) = 0;
    virtual wxSize preferredSize(GridCellRenderInfo& info) = 0;
    // Bits: 1 narrow contentRect by the padding, 2 the background, 4 the text.
    virtual void drawParts(GridCellRenderInfo& info, int parts) = 0;
    virtual wxRect checkBoxRect(wxRect rect, const GridColumnStyle& style);
    // The cell's text and colours from the grid; the DC's text colour.
    virtual void prepare(GridCellRenderInfo& info);
    // No renderer draws this way; throws Exception.
    virtual void drawDefault(GridCellRenderInfo& info);

protected:
    IGridCellRenderer() = default;
};

using GridCellRendererPtr = RCPtr<IGridCellRenderer>;

namespace DrawPart {
inline constexpr int Padding = 1;
inline constexpr int Background = 2;
inline constexpr int Text = 4;
} // namespace DrawPart

class GridCellRenderer : public IGridCellRenderer
{
};

// Plain text on a filled background, with an optional check box at the left.
struct BasicGridCellRenderPolicy
{
    int paddingX = 2;
    int paddingY = 2;
    wxPen pen;
    wxBrush brush;
};

// ---------------------------------------------------------------------------------------------
// Drawing routines shared by the policies

// info.text = the grid's text of the cell.
void gridCellFetchText(GridCellRenderInfo& info);
// The text's width on info.dc, in the bold font when info.bold.
int gridCellTextWidth(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info);
// Fills the cell; with a check box, draws it and narrows contentRect past it.
void gridCellDrawBackground(BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info);
// The label in the column's alignment and the grid's vertical alignment.
void gridCellDrawText(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info);
void drawCellLabel(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info, int horizontal,
                   int vertical);
// kind 0 unchecked, 1 checked, 2 undetermined, centred in info.cellRect.
void drawCellCheckBox(int kind, GridCellRenderInfo& info);
wxSize themedCheckBoxSize(const wxWindow* window);
// A rectangle of the window's check-box size centred in rect.
wxRect centredRect(const wxRect& rect, const wxWindow* window);
wxRect checkBoxRect(const wxRect& rect, const GridColumnStyle& style);
// One line of text with its top-left corner at `at`, in the DC's font and text colour, and a
// line's width. On a DC over a Cairo context both go through one Pango layout kept for every
// call instead of a new one each; other DCs, and fonts the layout does not carry the same way
// (underlined, struck through, or a system font scaling), use the DC's own text calls. The
// pixels and widths are those of the DC's own text calls either way.
void gridCellDrawTextLine(wxDC& dc, const String& text, const wxPoint& at);
int gridCellTextLineWidth(wxDC& dc, const String& text);
// The bold variant of font, from a most-recently-used list of eight.
wxFont boldFontOf(const wxFont& font);
// How many fonts the bold list holds now, and whether it holds font (for tests of its bound).
std::size_t boldFontCacheSize();
bool boldFontCacheHolds(const wxFont& font);

// ---------------------------------------------------------------------------------------------
// Metrics of grids, headers and editors

int gridHeaderHeight(const wxWindow* window);
int verticalScrollBarWidth();
int gridCellPadding();          // standardPadding
int gridEditorPadding();        // standardPadding
int gridSmallPadding(const wxWindow* window);   // 4 DIP
inline constexpr int gridIndent() { return 8; }
int gridLineHeight();           // defaultGuiFontHeight + 8
int gridCompactLineHeight();    // defaultGuiFontHeight + 6
int paddedTextWidth(wxDC& dc, const String& text);   // textWidth + 8
inline constexpr int gridSeparatorWidth() { return 1; }
wxFont defaultGuiFont();

struct GridMargins
{
    int left = 3;
    int top = 4;
    int right = 3;
    int bottom = 2;
};
inline constexpr GridMargins gridMargins() { return {}; }

// ---------------------------------------------------------------------------------------------
// The policy-based renderer

template <class Policy>
class TemplateGridCellRenderer : public GridCellRenderer
{
public:
    void draw(GridCellRenderInfo& info) override
    {
        prepare(info);
        drawParts(info, DrawPart::Padding | DrawPart::Background | DrawPart::Text);
    }

    int preferredHeight(wxWindow* window) override;
    int preferredWidth(GridCellRenderInfo& info) override;
    wxRect contentRect(GridCellRenderInfo& info) override { return info.contentRect; }
    wxSize preferredSize(GridCellRenderInfo& info) override;

    void drawParts(GridCellRenderInfo& info, int parts) override
    {
        if (parts & DrawPart::Padding)
            info.contentRect.Deflate(policy.paddingX, policy.paddingY);
        if (parts & DrawPart::Background)
            gridCellDrawBackground(policy, info);
        if (parts & DrawPart::Text)
            gridCellDrawText(policy, info);
    }

    Policy policy;
};

int rendererPreferredHeight(const BasicGridCellRenderPolicy& policy, wxWindow* window);
int rendererPreferredWidth(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info);
wxSize rendererPreferredSize(const BasicGridCellRenderPolicy& policy, GridCellRenderInfo& info);

template <class Policy>
int TemplateGridCellRenderer<Policy>::preferredHeight(wxWindow* window)
{
    return rendererPreferredHeight(policy, window);
}

template <class Policy>
int TemplateGridCellRenderer<Policy>::preferredWidth(GridCellRenderInfo& info)
{
    return rendererPreferredWidth(policy, info);
}

template <class Policy>
wxSize TemplateGridCellRenderer<Policy>::preferredSize(GridCellRenderInfo& info)
{
    return rendererPreferredSize(policy, info);
}

class BasicGridCellRenderer : public TemplateGridCellRenderer<BasicGridCellRenderPolicy>
{
};

class DefaultGridCellRenderer : public BasicGridCellRenderer
{
};

} // namespace kelm::gui::wx
