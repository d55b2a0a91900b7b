// A grid's column header shown by a HeaderView instead of a header grid: the view sits in a
// panel inside the grid above a thin separator, takes the grid's model and column widths,
// scrolls along with the cells, and hands divider drags and, once a sort proxy is set, sort
// requests back to the grid.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/weakref.h>

namespace kelm {

class Model;
class ModelProxySort;

} // namespace kelm

namespace kelm::gui::wx {

// The panel holding the header view; it never takes the focus, from the mouse or the keys.
class HeaderViewGridAdapterPanel : public Panel
{
public:
    explicit HeaderViewGridAdapterPanel(wxWindow* parent);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

// Counted and guarded through GridHeader: it lives while a strong pointer holds it or until
// the grid it is installed in deletes it; the grid observes it through a guarded pointer.
// Its windows go with it.
class HeaderViewGridAdapter : public GridHeader
{
public:
    // Height of the separator under the header, in device-independent pixels.
    static constexpr int SeparatorHeight = 2;

    // Makes the panel in grid and moves headerView into it (out of any sizer holding it);
    // the panel takes the header view's size.
    HeaderViewGridAdapter(AbstractGrid& grid, HeaderView& headerView);
    ~HeaderViewGridAdapter() override;
    HeaderViewGridAdapter(const HeaderViewGridAdapter&) = delete;
    HeaderViewGridAdapter& operator=(const HeaderViewGridAdapter&) = delete;

    wxWindow* window() override;
    void setModel(Model* model) override;
    int orientation() override { return wxHORIZONTAL; }
    wxSize headerSize() override;
    int itemCount() override;
    // Widths are truncated to whole pixels; NaN changes nothing.
    void setItemSize(int index, float size) override;
    void setUniformItemSize(double size) override;
    void setGeometry(const wxRect& rect) override;
    // The items move left by pixels.
    void scrollTo(int pixels) override;
    // Only the column's text format changes: centred for bit 0, else right for bit 1, else left.
    void setItemAlignment(int index, int alignment) override;

    // Clicks on the header sort proxy (the proxy first, then the grid's in-place editor is
    // closed with commit), and the header shows the proxy's current sort. A proxy set before
    // is let go. Returns the header view.
    HeaderView* setSortProxy(ModelProxySort& proxy);

    AbstractGrid* grid() const { return m_grid.get(); }
    HeaderViewGridAdapterPanel* panel() const { return m_panel.get(); }
    HeaderView* headerView() const { return m_headerView.get(); }

private:
    void onHeaderColumnResized(int column, int width);
    // Sets one width of the header view without reporting it back to the grid.
    void applyWidth(int column, double width);

    GuardedPtr<AbstractGrid> m_grid;
    wxWeakRef<HeaderViewGridAdapterPanel> m_panel;
    wxWeakRef<HeaderView> m_headerView;
    // Set while widths that came from the grid go into the header view: the view reports
    // every width it takes, and the grid's own widths (fractions included) must not come
    // back to it truncated.
    bool m_applyingGridWidths = false;
    SignalConnection m_resizeConnection;
    SignalConnection m_sortConnection;
    SignalConnection m_closeEditorConnection;
};

// Builds a header view over grid's column axis, bound to the grid's model (and to every
// model it takes later), and installs it as the grid's column header. The grid holds a
// reference of its own and deletes the adapter when it is destroyed; the pointer returned
// may be kept or dropped.
RefCountedGuardedPtr<HeaderViewGridAdapter> createGridHeaderPanel(AbstractGrid& grid);

} // namespace kelm::gui::wx
