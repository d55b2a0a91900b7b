// GaugeListPanel: the palette of gauge kinds above the screen editor. Every kind the open
// setup's display supports is one square cell with the kind's icon, the cells wrapping to the
// panel's width. Selecting a kind arms the canvas for click-to-place, activating it adds a
// gauge beside the selection, and pressing on it starts a drag whose text the canvas reads
// to add a gauge where it is dropped.
#pragma once

#include "view/screens_gaugelistmodel.h"

#include "panel/mainframe_apppanel.h"

#include "core/kelm_signal.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>

class wxDataObject;
class wxTextDataObject;

namespace kelm::gui::wx {
class ReflowGrid;
struct GridCellRenderInfo;
} // namespace kelm::gui::wx

class GaugeListPanel : public AppPanel, public kelm::gui::wx::IDragHandler, public kelm::gui::wx::IDragSource
{
public:
    // The cell's side (both column width and row height) and the narrowest column, at 96 DPI.
    static constexpr int CellSize = 32;
    static constexpr int MinColumnWidth = 24;
    // How far right of the pointer the drag picture follows it.
    static constexpr int DragPictureOffset = 16;

    explicit GaugeListPanel(wxWindow* parent);
    ~GaugeListPanel() override;
    GaugeListPanel(const GaugeListPanel&) = delete;
    GaugeListPanel& operator=(const GaugeListPanel&) = delete;

    // The kind of an activated cell.
    kelm::Signal<std::uint16_t> kindActivated;
    // Any change of the grid's selection.
    kelm::Signal<> selectionChanged;

    // Hands the setup to the model (same setup: no work).
    void setSetup(std::shared_ptr<Setup> setup) override;

    // The selected kind's type code; 0 with no row selected.
    std::uint16_t currentKind();
    // Columns for the width (at least one); the proxy takes a changed count. Answers the width
    // the columns fill.
    int fitColumns(int width);
    // The height the cells need at the present column count.
    int neededHeight();
    // The cell side at the window's DPI.
    int cellSize() const;
    void clearSelection();

    GaugeListModel& model() noexcept { return m_model; }
    kelm::gui::wx::ReflowGrid& grid() const noexcept { return *m_grid; }
    // The text of the drag in progress; null outside a drag.
    wxTextDataObject* dragText() const noexcept { return m_dragData.get(); }
    // The picture that follows the pointer while a drag runs (invalid outside one), and the
    // window that shows it (null outside a drag).
    const wxBitmap& dragPicture() const noexcept { return m_dragPicture; }
    wxWindow* dragImageWindow() const { return m_dragImage.get(); }

    // Draws one cell: the highlight when selected, else the button face outlined in the
    // application-workspace colour; the kind's small icon centred.
    void drawCell(kelm::gui::wx::GridCellRenderInfo& info);

    // ---- the drag; tests call them directly ----
    // The first selected kind's drag text and picture; without a kind nothing is dragged.
    void beginDrag(const kelm::gui::wx::DragInfo& info) override;
    void dragMoved(const kelm::gui::wx::DragInfo& info) override;
    bool dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info) override;
    void dragEnded(bool failed, const kelm::gui::wx::DragInfo& info) override;
    wxDataObject* dragData() const override;
    // A press on a cell arms the drag with its button.
    void onCellPressed(int button, const wxPoint& screenPoint);

private:
    int sourceRowOfCell(int row, int column);

    GaugeListModel m_model;
    kelm::gui::wx::ReflowGrid* m_grid = nullptr;
    std::unique_ptr<wxTextDataObject> m_dragData;
    wxBitmap m_dragPicture;
    wxWeakRef<wxWindow> m_dragImage;
};
