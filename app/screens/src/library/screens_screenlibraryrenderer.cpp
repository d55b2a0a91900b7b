/*
 * Paints a library row as a tile. TileLayout first divides the cell into rectangles, then
 * drawCell() paints from back to front: tile, thumbnail frame, picture, events mark, name and, for
 * a disabled screen, a veil over it all. The row comes from mapping the grid cell through the
 * proxies to the root model. One layout object serves cell after cell, so its rectangles describe
 * the cell drawn last, and its compact state carries over to the next.
 */
#include "library/screens_screenlibraryrenderer.h"

#include "library/screens_screenlibrarymodel.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_preferencefallback.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <string_view>

namespace gui = kelm::gui::wx;

namespace {

// The tile colours until the theme registers them.
gui::SmartColour tileColourDefault(std::wstring_view name, bool dark)
{
    // One function serves three registered colours and tells them apart by name; a name not tested
    // here gets the plain tile colour.
    if (name == L"ScreenLibraryTileHighlight")
        return gui::SmartColour(dark ? wxColour(38, 79, 120) : wxColour(204, 228, 247));
    if (name == L"ScreenLibraryThumbnail")
        return gui::SmartColour(dark ? wxColour(24, 24, 24) : wxColour(200, 200, 200));
    return gui::SmartColour(dark ? wxColour(50, 50, 52) : wxColour(240, 240, 240));
}

wxColour wxColourOf(const gui::SmartColour& colour)
{
    const gui::Rgba value = colour.colour();
    return {value.red, value.green, value.blue, value.alpha};
}

} // namespace

// ---- TileLayout

void TileLayout::layout(const wxRect& cell, const Scale& scale, const std::array<int, LineCount>& lineHeights)
{
    const int gap = scale(Gap);
    // Both sides are in window pixels, so the limit grows with the display scaling. Nothing sets
    // m_compact back, and the file lines go off with it.
    if (cell.height < scale(CompactBelow)) {
        m_compact = true;
        m_showFileLines = false;
    }
    const int pad = scale(m_compact ? CompactPad : Pad);
    m_tile = cell;
    // At scale 1 a 300 × 100 cell at the origin gives a tile of 280 × 80 at (10, 10) and an inner
    // area of 260 × 60 at (20, 20).
    m_tile.Deflate(pad, pad);
    wxRect inner = m_tile;
    inner.Deflate(pad, pad);
    m_thumbnail = inner;
    // The width follows from the height: 60 high gives 60 * 800 / 480 = 100 wide. The frame, one
    // pad larger on each side, then starts at the tile's own corner.
    m_thumbnail.width = m_thumbnail.height * ThumbnailWidthRatio / ThumbnailHeightRatio;
    m_frame = m_thumbnail;
    m_frame.Inflate(pad, pad);
    m_textArea = inner;
    // The distance to the picture uses the full Pad even in compact form; the smaller pad is then
    // taken off both ends. In the example the text area starts at 139 and is 130 wide.
    m_textArea.x = m_thumbnail.x + m_thumbnail.width + scale(Pad) - 1;
    m_textArea.width -= m_thumbnail.width + scale(Pad);
    m_textArea.x += pad;
    m_textArea.width -= 2 * pad;

    // The object is reused, so lines from the previous cell are cleared; those not laid out below
    // stay empty.
    m_lines.fill(wxRect());
    if (m_compact) {
        wxRect& heading = m_lines[Heading];
        heading = m_textArea;
        heading.height = lineHeights[Heading];
        heading.y = m_textArea.y + (m_textArea.height - heading.height) / 2;
        return;
    }
    int top = m_textArea.y;
    for (int line = Heading; line < LineCount; ++line) {
        // A hidden line takes no height, so Tags moves up to directly below the heading.
        if (!m_showFileLines && (line == File || line == Date))
            continue;
        m_lines[line] = wxRect(m_textArea.x, top, m_textArea.width, lineHeights[line]);
        top += lineHeights[line] + gap;
    }
}

// ---- ScreenLibraryModelRenderer

ScreenLibraryModelRenderer::ScreenLibraryModelRenderer()
    : m_tileColour(gui::followPreferenceColour(L"ScreenLibraryTile", &tileColourDefault)),
      m_highlightColour(gui::followPreferenceColour(L"ScreenLibraryTileHighlight", &tileColourDefault)),
      m_thumbnailColour(gui::followPreferenceColour(L"ScreenLibraryThumbnail", &tileColourDefault)),
      m_eventsIcon(gui::findIcon(EventsIcon))
{
}

ScreenLibraryModel* ScreenLibraryModelRenderer::libraryModelOf(gui::GridCellRenderInfo& info, int& row)
{
    // Set before the early returns, so the caller never sees a stale row. A model can come back
    // with row still −1 when the index maps to nothing.
    row = -1;
    if (info.grid == nullptr || info.grid->model() == nullptr)
        return nullptr;
    // Proxies between the grid and the library can sort or filter, so the grid's row number can't
    // be used on the root model directly.
    const kelm::ModelIndex index = info.grid->mapToRoot(info.grid->indexOf(info.row, info.column));
    auto* const model = dynamic_cast<ScreenLibraryModel*>(info.grid->model()->rootModel());
    if (model != nullptr && index.isValid())
        row = index.row();
    return model;
}

void ScreenLibraryModelRenderer::draw(gui::GridCellRenderInfo& info)
{
    prepare(info);
    // The base class contributes just the cell background. The tile has its own picture, so the
    // policy's bitmap is emptied.
    policy.bitmap = wxBitmap();
    drawParts(info, gui::DrawPart::Background);
    drawCell(info);
}

void ScreenLibraryModelRenderer::drawCell(gui::GridCellRenderInfo& info)
{
    int row = -1;
    ScreenLibraryModel* const model = libraryModelOf(info, row);
    // A cell without a library row behind it keeps the plain background painted by draw().
    if (model == nullptr || !model->isValidRow(row))
        return;
    wxDC& dc = *info.dc;
    const wxWindow* const window = info.grid;
    const TileLayout::Scale scale = [window](int value) { return gui::dpiScale(window, value); };
    std::array<int, TileLayout::LineCount> heights{};
    heights.fill(dc.GetCharHeight());
    m_layout.layout(info.cellRect, scale, heights);

    const bool selected = (info.state & kelm::gui::CellState::Selected) != 0;
    const wxColour tileFill = wxColourOf(selected ? m_highlightColour : m_tileColour);
    const wxPen linePen(gui::BlendColour(info.backgroundColour, *wxBLACK, LinePenBlend));
    const wxPen outlinePen(gui::BlendColour(info.backgroundColour, *wxBLACK, OutlineBlend));
    const wxRect& tile = m_layout.tile();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(tileFill));
    dc.DrawRectangle(tile);
    dc.SetPen(linePen);
    // Runs one pixel below the tile, whose last row is y + height - 1, and gives it a lower edge.
    dc.DrawLine(tile.x + 1, tile.y + tile.height, tile.x + tile.width - 1, tile.y + tile.height);
    if (selected) {
        dc.SetBrush(wxBrush(tileFill));
        dc.SetPen(linePen);
    } else {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(outlinePen);
    }
    dc.DrawRectangle(tile);

    dc.SetBrush(wxBrush(wxColourOf(m_thumbnailColour)));
    dc.SetPen(linePen);
    dc.DrawRectangle(m_layout.frame());

    const wxRect& picture = m_layout.thumbnail();
    wxBitmap thumbnail;
    // The item may give a picture smaller than this area. False shows the loading text, while true
    // with an invalid bitmap leaves the frame empty.
    if (picture.width > 0 && picture.height > 0 && model->thumbnail(row, thumbnail, picture.GetSize())) {
        if (thumbnail.IsOk()) {
            // Centres the picture: a 60 × 60 thumbnail in a 100 × 60 area starts 20 pixels in.
            const wxPoint at(picture.x + (picture.width - thumbnail.GetWidth()) / 2,
                             picture.y + (picture.height - thumbnail.GetHeight()) / 2);
            dc.SetPen(*wxTRANSPARENT_PEN);
            // Black lies behind the bitmap, so its masked pixels show black and not the frame's
            // colour.
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(wxRect(at, thumbnail.GetSize()));
            dc.DrawBitmap(thumbnail, at, true);
        }
    } else {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel(L"[loading]", picture, wxALIGN_CENTRE);
    }

    const ScreenInfo& screen = model->screenInfo(row);
    wxRect heading = m_layout.line(TileLayout::Heading);
    if (m_showEventsMarker && screen.hasEvents && !m_eventsIcon.isEmpty()) {
        const wxBitmap mark = m_eventsIcon.bitmapForWindow(window);
        // Layout works in logical units, and a bitmap for a scaled display can hold more pixels
        // than that. The pixel size is the fallback when no logical size is given.
        const int markWidth = mark.GetLogicalWidth() > 0 ? static_cast<int>(mark.GetLogicalWidth()) : mark.GetWidth();
        const int markHeight = mark.GetLogicalHeight() > 0 ? static_cast<int>(mark.GetLogicalHeight()) : mark.GetHeight();
        const wxPoint at(tile.x + tile.width - markWidth - scale(TileLayout::CompactPad) * 2,
                         tile.y + (tile.height - markHeight) / 2);
        dc.DrawBitmap(mark, at, true);
        // The name must end before the mark. On a narrow tile the result can be negative, which
        // the width test below catches.
        heading.width = std::min(heading.width, at.x - heading.x - scale(TileLayout::Gap));
    }
    if (m_layout.textArea().width > MinTextWidth && heading.width > 0) {
        // A copy, because the truncation changes the text it is given and screen refers to the
        // item's own record.
        kelm::String name = screen.name;
        gui::truncateWithEllipsis(name, heading.width, dc);
        // The tile's own fill lies under the text, not the grid's selection colour.
        dc.SetTextForeground(selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT) : info.textColour);
        dc.DrawText(name, heading.GetTopLeft());
    }

    if (!screen.enabled && tile.width > 0 && tile.height > 0) {
        // A single half-transparent pixel is stretched over the tile. It is drawn last so that
        // picture, mark and name are dimmed alike; a tile grey of 240 comes out near 184.
        wxImage veil(1, 1);
        veil.SetRGB(0, 0, VeilGrey, VeilGrey, VeilGrey);
        veil.InitAlpha();
        veil.SetAlpha(0, 0, VeilAlpha);
        veil.Rescale(tile.width, tile.height);
        dc.DrawBitmap(wxBitmap(veil), tile.GetTopLeft(), false);
    }
}
