/*
 * Shows a setup's gauge kinds as a reflowing palette of icon cells, from which a kind can be
 * activated or dragged out as text. The grid lays the rows of m_model out in several columns
 * through its reflow proxy, so a grid cell must be mapped to a source row before the model is
 * asked. A press on a cell starts a drag with the panel as its handler: beginDrag prepares text
 * and picture, dragMoved and dropAt use them, and dragEnded releases them. A null m_dragData means
 * there is nothing to drag, and the later steps check for it.
 */
#include "tab/screens_gaugelistpanel.h"

#include "view/screens_canvasediting.h"
#include "view/screens_themecolours.h"

#include "gauges/setup_gauge.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace gui = kelm::gui::wx;

namespace {

constexpr int ApplicationWorkspace = 12;

// The list's cells, drawn by the panel.
class GaugeIconRenderer final : public gui::AbstractBitmapGridCellRenderer
{
public:
    explicit GaugeIconRenderer(GaugeListPanel& panel) : m_panel(panel) {}
    void draw(gui::GridCellRenderInfo& info) override { m_panel.drawCell(info); }

private:
    GaugeListPanel& m_panel;
};

int mouseButtonOf(const wxMouseEvent* event)
{
    if (event == nullptr)
        return 1;
    if (event->MiddleDown())
        return 2;
    if (event->RightDown())
        return 3;
    return 1;
}

} // namespace

GaugeListPanel::GaugeListPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle,
               L"GaugeListPanel")
{
    setBackgroundColour(screenEditorColour());
    m_grid = new gui::ReflowGrid(this);
    // The palette is a strip of cells, without the grid's frame.
    m_grid->SetWindowStyleFlag((m_grid->GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_NONE);
    m_grid->themedBorder = false;
    m_grid->setBackgroundColour(screenEditorColour());
    m_grid->setGridLineWidth(0);
    // One value serves as row height and column width, making the cells square. fitColumns and
    // neededHeight calculate with the same cellSize, so they agree with the grid.
    const int cell = cellSize();
    m_grid->setCellRenderer(gui::GridCellRendererPtr(new GaugeIconRenderer(*this)));
    m_grid->setRowHeight(static_cast<float>(cell));
    m_grid->setDefaultColWidth(static_cast<float>(cell));
    m_grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, MinColumnWidth)));
    m_grid->setTargetColumnWidth(cell);
    wxFont font = GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    // A 10 point panel font becomes 8 points in the grid.
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 0.8);
    m_grid->SetFont(font);
    m_grid->setModel(&m_model);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);

    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { selectionChanged.emit(); });
    m_grid->activated.connect(this, [this](const kelm::ModelIndex& index) {
        // The index names a grid cell, not a model row; in a grid of 4 columns, row 1 column 2 is
        // the seventh gauge. Code 0 stands for no kind and is not announced.
        const kelm::ModelIndex source = m_grid->reflowProxy().mapToSource(index);
        const std::uint16_t code = m_model.codeAt(source.row());
        if (code != 0)
            kindActivated.emit(code);
        m_grid->Refresh();
    });
    // The signal carries only the cell, so button and position are taken from the live mouse
    // state.
    m_grid->cellClicked.connect(this, [this](const kelm::ModelIndex&) {
        onCellPressed(gui::pressedButton(wxGetMouseState()), wxGetMousePosition());
    });
}

GaugeListPanel::~GaugeListPanel()
{
    // A running drag calls back into this panel, so it is ended while the members still exist.
    if (gui::isActiveDragHandler(this))
        gui::endDragDrop(true);
    // The picture's frame has no parent window, so it would not be destroyed along with the panel.
    if (wxWindow* const image = m_dragImage.get())
        image->Destroy();
    // The grid is a child window and goes after the model: it must not keep it.
    m_grid->setModel(nullptr);
}

void GaugeListPanel::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    // Returning early for the same setup leaves the grid's model attached and its layout
    // untouched.
    if (setup == m_model.setup())
        return;
    // The grid is detached while the rows are exchanged, then gets the model back and lays it out
    // anew.
    m_grid->setModel(nullptr);
    m_model.setSetup(std::move(setup));
    m_grid->setModel(&m_model);
    m_grid->reflow();
}

int GaugeListPanel::cellSize() const
{
    return gui::dpiScale(this, CellSize);
}

std::uint16_t GaugeListPanel::currentKind()
{
    // The selection is translated into model rows, and only its first entry counts; 0 means that
    // nothing is selected.
    const kelm::ModelSelection selection = m_grid->selectionInModel(&m_model);
    if (selection.isEmpty())
        return 0;
    return m_model.codeAt(selection.at(0).row());
}

int GaugeListPanel::fitColumns(int width)
{
    const int cell = cellSize();
    // The grid reflows by its client width: what its window keeps off it counts too.
    const int inset = m_grid->GetSize().GetWidth() - m_grid->GetClientSize().GetWidth();
    // The division rounds down and at least one column remains. With 30 pixel cells, a width of
    // 100 and an inset of 4, 96 / 30 gives 3 columns and the result is 90, which leaves out the
    // inset.
    const int columns = std::max(1, (width - std::max(0, inset)) / cell);
    kelm::ModelProxyReflow& proxy = m_grid->reflowProxy();
    if (columns != proxy.reflowColumns()) {
        const int rowsBefore = proxy.rowCount();
        proxy.setColumnCount(columns);
        // The height depends on the row count alone, so the parent is laid out only when that
        // changes. If the layout comes back here with the same width, the columns already match
        // and it ends there.
        if (proxy.rowCount() != rowsBefore) {
            InvalidateBestSize();
            if (wxWindow* const parent = GetParent())
                parent->Layout();
        }
    }
    return columns * cell;
}

int GaugeListPanel::neededHeight()
{
    // Holds for the column count set last, so fitColumns has to run first when the width changes.
    return m_grid->reflowProxy().rowCount() * cellSize();
}

void GaugeListPanel::clearSelection()
{
    m_grid->clearSelection();
}

int GaugeListPanel::sourceRowOfCell(int row, int column)
{
    const kelm::ModelIndex index = m_grid->indexOf(row, column);
    return m_grid->reflowProxy().mapToSource(index).row();
}

void GaugeListPanel::drawCell(gui::GridCellRenderInfo& info)
{
    wxDC& dc = *info.dc;
    wxRect rect = info.cellRect;
    // One pixel more each way puts the right and bottom border on the next cell's first pixels, so
    // neighbours share one line. A cell at 0 with width 24 paints pixels 0 to 24.
    rect.width += 1;
    rect.height += 1;
    const bool selected = (info.state & kelm::gui::CellState::Selected) != 0;
    if (selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    } else {
        dc.SetPen(wxPen(gui::rgbaToColour(gui::SmartColour(ApplicationWorkspace).colour())));
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    }
    dc.DrawRectangle(rect);
    const int row = sourceRowOfCell(info.row, info.column);
    // Cells after the last gauge in the final grid row have no source row; they keep their
    // background and get no icon.
    if (!m_model.isValidRow(row) || !m_model.rowAt(row) || !m_model.rowAt(row)->gauge)
        return;
    const kelm::String name = m_model.rowAt(row)->gauge->icon(kelm::String(L".16x16"));
    const wxBitmap bitmap = gui::findThemedIcon(name.toUtf8()).bitmapForWindow(info.grid);
    if (!bitmap.IsOk())
        return;
    // Centred in the cell itself, not in the enlarged rectangle: a 16 pixel icon in a 24 pixel
    // cell starts at 4.
    dc.DrawBitmap(bitmap, info.cellRect.x + (info.cellRect.width - bitmap.GetWidth()) / 2,
                  info.cellRect.y + (info.cellRect.height - bitmap.GetHeight()) / 2, true);
}

void GaugeListPanel::onCellPressed(int button, const wxPoint& screenPoint)
{
    gui::beginDragDrop(this, button, screenPoint, this);
}

void GaugeListPanel::beginDrag(const gui::DragInfo& /*info*/)
{
    const std::uint16_t code = currentKind();
    m_dragPicture = wxBitmap();
    // Dropping the old data makes dragMoved and dropAt do nothing for this drag.
    if (code == 0) {
        m_dragData.reset();
        return;
    }
    m_dragData = std::make_unique<wxTextDataObject>(wxString::FromUTF8(gaugeDropText(code)));
    // The selected cell as it is drawn, for the picture that follows the pointer.
    const kelm::ModelSelection selection = m_grid->selection();
    const int cell = cellSize();
    wxBitmap picture(cell, cell, 24);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is copied and
        // shown.
        wxMemoryDC dc(picture);
        dc.SetFont(m_grid->GetFont());
        // Row and column come from the grid's own selection, because drawCell does the mapping to
        // the source row itself. Entry 0 exists, since a non-zero code needs a selected cell.
        gui::GridCellRenderInfo render(*m_grid, dc, wxRect(0, 0, cell, cell), selection.at(0).row(),
                                       selection.at(0).column(), kelm::gui::CellState::Selected);
        drawCell(render);
    }
    m_dragPicture = picture;
    // A borderless window over everything carries the picture beside the pointer.
    auto* const image = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(cell, cell),
                                    wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE | wxFRAME_TOOL_WINDOW);
    // The frame is the parent and so owns this control. It stays hidden until dragMoved has given
    // it a position.
    new wxStaticBitmap(image, wxID_ANY, picture, wxPoint(0, 0), wxSize(cell, cell));
    m_dragImage = image;
}

void GaugeListPanel::dragMoved(const gui::DragInfo& info)
{
    if (!m_dragData)
        return;
    if (wxWindow* const image = m_dragImage.get()) {
        // Moved before it is first shown, so the picture does not appear at the default position.
        image->Move(info.point + wxPoint(gui::dpiScale(this, DragPictureOffset), 0));
        if (!image->IsShown())
            image->Show();
    }
    const int result = gui::dragOverAt(info, info.point);
    const bool accepted = result == wxDragCopy || result == wxDragMove || result == wxDragLink;
    wxSetCursor(wxCursor(accepted ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
}

bool GaugeListPanel::dropAt(bool cancelled, const gui::DragInfo& info)
{
    if (cancelled || !m_dragData)
        return false;
    // True only if the target answered with copy, move or link, the same results that show the
    // hand cursor in dragMoved.
    const int result = gui::dropAtPoint(info, info.point);
    return result == wxDragCopy || result == wxDragMove || result == wxDragLink;
}

void GaugeListPanel::dragEnded(bool /*failed*/, const gui::DragInfo& /*info*/)
{
    m_dragData.reset();
    m_dragPicture = wxBitmap();
    if (wxWindow* const image = m_dragImage.get())
        image->Destroy();
    // Destroy on a top-level window is deferred, so the reference is cleared here to keep later
    // code off a dying frame.
    m_dragImage = nullptr;
    wxSetCursor(wxNullCursor);
    m_grid->Refresh();
}

wxDataObject* GaugeListPanel::dragData() const
{
    // The panel keeps ownership; the pointer is good until dragEnded or the next beginDrag, and
    // null when nothing is dragged.
    return m_dragData.get();
}
