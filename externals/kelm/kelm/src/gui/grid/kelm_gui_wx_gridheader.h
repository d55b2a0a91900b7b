// Grid headers made of a second grid: a small header grid in a panel inside the main grid,
// its axis and its scrolling coupled to the main grid's, and the variant that shows the main
// model's header texts through a header proxy.
#pragma once

#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "model/kelm_modelproxyheader.h"

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <memory>

namespace kelm::gui::wx {

// The header grid and the panel holding it are windows of the main grid; the adapter owns
// neither grid, but destroys the panel, and the header grid in it, when it goes itself. Across
// its orientation the panel is as large as the header grid's axis, so the header grid, laid
// out larger still, never shows a scroll bar.
class GridAxisGridAdapterBase : public wxEvtHandler, public GridHeader
{
public:
    ~GridAxisGridAdapterBase() override;
    GridAxisGridAdapterBase(const GridAxisGridAdapterBase&) = delete;
    GridAxisGridAdapterBase& operator=(const GridAxisGridAdapterBase&) = delete;

    // ---- GridHeader
    wxWindow* window() override;
    int orientation() override { return m_orientation; }
    wxSize headerSize() override;
    int itemCount() override;
    void setItemSize(int index, float size) override;
    void setUniformItemSize(double size) override;
    void setGeometry(const wxRect& rect) override;
    void scrollTo(int pixels) override;
    // The header grid keeps its own alignments.
    void setItemAlignment(int /*index*/, int /*alignment*/) override {}

    // The panel takes the header grid's axis total across the orientation; the main grid
    // lays its headers out again.
    void relayoutHeader();
    // The header grid gets the panel's size, enlarged across the orientation by its axis
    // total and a scroll bar's thickness.
    void layoutHeaderGrid();
    // The user resized an entry of the header grid: the main grid's entry follows.
    void applyHeaderItemSize(int index, int size);
    // The header grid scrolled by itself (wheel, keys): the main grid follows along the
    // orientation and keeps its other position.
    void followHeaderScroll(int x, int y);

    AbstractGrid* mainGrid() const { return m_mainGrid.get(); }
    AbstractGrid* headerGrid() const { return m_headerGrid.get(); }
    wxPanel* panel() const { return m_panel.get(); }
    bool scrolling() const noexcept { return m_scrolling; }

protected:
    // The panel is made in mainGrid and headerGrid moves into it.
    GridAxisGridAdapterBase(AbstractGrid* mainGrid, AbstractGrid* headerGrid, int orientation);
    // Destroys the panel and the header grid in it, when they are still there.
    void destroyPanel();

private:
    bool isColumnHeader() const noexcept { return m_orientation == wxHORIZONTAL; }
    // The header grid's axis along the orientation, and the one across it.
    GridAxis& alongAxis(AbstractGrid& grid) const;
    GridAxis& acrossAxis(AbstractGrid& grid) const;
    void onPanelSize(wxSizeEvent& event);

    wxWeakRef<wxPanel> m_panel;
    GuardedPtr<AbstractGrid> m_mainGrid;
    GuardedPtr<AbstractGrid> m_headerGrid;
    int m_orientation;
    // True while scrollTo runs: the header grid's own scroll report is not sent back.
    bool m_scrolling = false;
    // True while the main grid's sizes are copied in: the header grid's resize reports are
    // not sent back, so a fractional main size is not truncated by the round trip.
    bool m_following = false;
};

// Shows the main model's column titles (column header) or row header texts (row header).
class GridAxisGridAdapter : public GridAxisGridAdapterBase
{
public:
    GridAxisGridAdapter(AbstractGrid* mainGrid, AbstractGrid* headerGrid, int orientation);
    ~GridAxisGridAdapter() override;

    // The header proxy shows model; the header is laid out again.
    void setModel(Model* model) override;

    ModelProxyHeader& headerModel() noexcept { return *m_headerModel; }

private:
    std::unique_ptr<ModelProxyHeader> m_headerModel;
};

// A header grid that shows a model of its own: the main grid's model is not handed on.
class GenericGridAxisGridAdapter : public GridAxisGridAdapterBase
{
public:
    GenericGridAxisGridAdapter(AbstractGrid* mainGrid, AbstractGrid* headerGrid, int orientation)
        : GridAxisGridAdapterBase(mainGrid, headerGrid, orientation)
    {
    }

    void setModel(Model* /*model*/) override {}
};

} // namespace kelm::gui::wx
