/*
 * Keeps a header grid in a panel coupled to its main grid in both directions. Sizes and scroll
 * positions from the main grid are copied into the header grid, and resizes and scrolls made in
 * the header grid are sent back; one flag per kind of copy stops the echo. Grids and panel are
 * held by pointers that turn null when their target goes, because a call into either grid can run
 * slots that delete windows or the adapter. createGridWithHeader builds header grid, proxy model
 * and adapter, and installs the adapter as the main grid's header last.
 */
#include "gui/grid/kelm_gui_wx_gridheader.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

// Sets a flag for a scope and puts the old value back, unless the object holding the flag
// went meanwhile.
class FlagScope
{
public:
    // The old value is kept rather than assumed false, so a nested scope on the same flag leaves
    // it true for the outer one.
    FlagScope(GuardedObject& owner, bool& flag) : m_owner(&owner), m_flag(flag), m_old(flag) { flag = true; }
    ~FlagScope()
    {
        if (m_owner)
            m_flag = m_old;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    GuardedPtr<GuardedObject> m_owner;
    bool& m_flag;
    bool m_old;
};

// A scroll bar's thickness across orientation; the metric may be unknown (-1).
int scrollBarThickness(int orientation, wxWindow* window)
{
    const int thickness =
        wxSystemSettings::GetMetric(orientation == wxHORIZONTAL ? wxSYS_HSCROLL_Y : wxSYS_VSCROLL_X, window);
    // An unknown metric counts as no thickness; a -1 would make the header grid one pixel smaller
    // than its axis total.
    return std::max(thickness, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GridAxisGridAdapterBase

GridAxisGridAdapterBase::GridAxisGridAdapterBase(AbstractGrid* mainGrid, AbstractGrid* headerGrid, int orientation)
    : m_mainGrid(mainGrid), m_headerGrid(headerGrid), m_orientation(orientation)
{
    auto* const panel =
        new wxPanel(mainGrid, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, L"panel");
    m_panel = panel;
    headerGrid->Reparent(panel);
    headerGrid->Move(0, 0);
    // The header grid stays out of the sizer: layoutHeaderGrid sizes it beyond the panel.
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    panel->Bind(wxEVT_SIZE, &GridAxisGridAdapterBase::onPanelSize, this);

    headerGrid->scrolled.connect(this, &GridAxisGridAdapterBase::followHeaderScroll);
    // An entry resized along the header changes the matching main entry. One resized across it,
    // such as the height of a column header's row, changes the header's own thickness, so the
    // panel is laid out again.
    Signal<int, int>& along = isColumnHeader() ? headerGrid->columnResized : headerGrid->rowResized;
    Signal<int, int>& across = isColumnHeader() ? headerGrid->rowResized : headerGrid->columnResized;
    along.connect(this, &GridAxisGridAdapterBase::applyHeaderItemSize);
    across.connect(this, [this] { relayoutHeader(); });
    headerGrid->hideScrollBars();

    layoutHeaderGrid();
    relayoutHeader();
}

GridAxisGridAdapterBase::~GridAxisGridAdapterBase()
{
    // After a derived destructor has already called it, this finds m_panel null and does nothing.
    destroyPanel();
}

void GridAxisGridAdapterBase::destroyPanel()
{
    // The windows go with the adapter: a header replaced in a live grid leaves nothing behind.
    if (wxPanel* const panel = m_panel.get()) {
        // Unbound and cleared before Destroy, so a size event or a call arriving during the
        // teardown no longer finds the panel through this adapter.
        panel->Unbind(wxEVT_SIZE, &GridAxisGridAdapterBase::onPanelSize, this);
        m_panel = nullptr;
        panel->Destroy();
    }
}

wxWindow* GridAxisGridAdapterBase::window()
{
    return m_panel.get();
}

wxSize GridAxisGridAdapterBase::headerSize()
{
    wxPanel* const panel = m_panel.get();
    return panel != nullptr ? panel->GetSize() : wxSize(0, 0);
}

// A column header's items are the header grid's columns, and its thickness is the total of that
// grid's rows; a row header swaps the two axes.
GridAxis& GridAxisGridAdapterBase::alongAxis(AbstractGrid& grid) const
{
    if (isColumnHeader())
        return grid.colAxis();
    return grid.rowAxis();
}

GridAxis& GridAxisGridAdapterBase::acrossAxis(AbstractGrid& grid) const
{
    if (isColumnHeader())
        return grid.rowAxis();
    return grid.colAxis();
}

int GridAxisGridAdapterBase::itemCount()
{
    AbstractGrid* const header = m_headerGrid.get();
    return header != nullptr ? alongAxis(*header).count() : 0;
}

void GridAxisGridAdapterBase::setItemSize(int index, float size)
{
    AbstractGrid* const header = m_headerGrid.get();
    if (header == nullptr)
        return;
    {
        // Without the flag a main width of 80.5 would be reported by the header grid as 80 and
        // written back to the main grid through applyHeaderItemSize.
        const FlagScope following(*this, m_following);
        if (isColumnHeader())
            header->setColWidth(index, size);
        else
            header->setRowHeightAt(index, size);
    }
    layoutHeaderGrid();
}

void GridAxisGridAdapterBase::setUniformItemSize(double size)
{
    AbstractGrid* const header = m_headerGrid.get();
    if (header == nullptr)
        return;
    {
        const FlagScope following(*this, m_following);
        alongAxis(*header).resetSizes(static_cast<float>(size));
        header->relayout();
    }
    layoutHeaderGrid();
}

void GridAxisGridAdapterBase::setGeometry(const wxRect& rect)
{
    // A wxDefaultCoord position keeps the present one, and with wxSIZE_AUTO a wxDefaultCoord width
    // or height takes the panel's default size; createGridWithHeader relies on both.
    if (wxPanel* const panel = m_panel.get())
        panel->SetSize(rect.x, rect.y, rect.width, rect.height, wxSIZE_AUTO);
}

void GridAxisGridAdapterBase::scrollTo(int pixels)
{
    AbstractGrid* const header = m_headerGrid.get();
    if (header == nullptr)
        return;
    const FlagScope scrolling(*this, m_scrolling);
    int unitX = 0, unitY = 0;
    header->GetScrollPixelsPerUnit(&unitX, &unitY);
    // The main grid's rows scroll in units of their height, which follows setRowHeight: a row
    // header in units of its own would drift a few pixels more with every row.
    if (AbstractGrid* const main = m_mainGrid.get(); main != nullptr && !isColumnHeader()) {
        int mainX = 0, mainY = 0;
        main->GetScrollPixelsPerUnit(&mainX, &mainY);
        // With main rows of 20 pixels and a header unit of 18, position 200 would give 200 / 18 =
        // 11 units, or 198 pixels; at the main grid's rate it gives 10 units and exactly 200.
        if (mainY > 0 && mainY != unitY) {
            header->SetScrollRate(unitX, mainY);
            unitY = mainY;
        }
    }
    // Scroll reads -1 as "keep this position", so a negative offset such as -25 at a unit of 20
    // would leave the header where it is instead of at the start.
    pixels = std::max(pixels, 0);
    // Scroll counts in units, not pixels. A unit of 0 means that direction does not scroll, and
    // the test also prevents a division by zero.
    if (isColumnHeader())
        header->Scroll(unitX > 0 ? pixels / unitX : 0, 0);
    else
        header->Scroll(0, unitY > 0 ? pixels / unitY : 0);
}

void GridAxisGridAdapterBase::relayoutHeader()
{
    wxPanel* const panel = m_panel.get();
    AbstractGrid* const header = m_headerGrid.get();
    if (panel == nullptr || header == nullptr)
        return;
    // Only the thickness is replaced; the length along the header stays as the main grid set it.
    // The panel takes its new size before layoutHeaders runs, since headerSize answers with the
    // panel's size.
    wxSize size = panel->GetSize();
    if (isColumnHeader())
        size.y = acrossAxis(*header).total();
    else
        size.x = acrossAxis(*header).total();
    panel->SetSize(size);
    // layoutHeaders may end in this adapter being deleted, so self is tested before m_panel is
    // read again.
    const GuardedPtr<GridHeader> self(this);
    layoutHeaderGrid();
    if (AbstractGrid* const main = m_mainGrid.get())
        main->layoutHeaders();
    if (self && m_panel)
        m_panel->Update();
}

void GridAxisGridAdapterBase::layoutHeaderGrid()
{
    wxPanel* const panel = m_panel.get();
    AbstractGrid* const header = m_headerGrid.get();
    if (panel == nullptr || header == nullptr)
        return;
    wxSize size = panel->GetSize();
    // With rows totalling 24 pixels and a scroll bar of 17, a column header's grid is 41 high in a
    // panel of 24, and the panel clips the lower 17.
    const int across = acrossAxis(*header).total() + scrollBarThickness(m_orientation, panel);
    if (isColumnHeader())
        size.y = across;
    else
        size.x = across;
    header->SetSize(size);
}

void GridAxisGridAdapterBase::applyHeaderItemSize(int index, int size)
{
    // The header following the main grid reports back what it was given.
    if (m_following)
        return;
    AbstractGrid* const main = m_mainGrid.get();
    if (main == nullptr)
        return;
    // Resizing the main entry can run slots that replace the header; after that no member may be
    // touched.
    const GuardedPtr<GridHeader> self(this);
    if (isColumnHeader())
        main->setColWidth(index, static_cast<float>(size));
    else
        main->setRowHeightAt(index, static_cast<float>(size));
    if (!self)
        return;
    layoutHeaderGrid();
    if (wxPanel* const panel = m_panel.get())
        panel->Update();
}

void GridAxisGridAdapterBase::followHeaderScroll(int x, int y)
{
    // A scroll that scrollTo is making came from the main grid, so sending it back would round the
    // position a second time.
    if (m_scrolling)
        return;
    AbstractGrid* const main = m_mainGrid.get();
    if (main == nullptr)
        return;
    int unitX = 0, unitY = 0;
    main->GetScrollPixelsPerUnit(&unitX, &unitY);
    if (isColumnHeader()) {
        // The header reports pixels, while the main grid scrolls in its own units: x = 60 at a
        // unit of 20 scrolls to unit 3.
        if (unitX > 0)
            main->Scroll(x / unitX, -1);
    } else if (unitY > 0) {
        main->Scroll(-1, y / unitY);
    }
}

void GridAxisGridAdapterBase::onPanelSize(wxSizeEvent& event)
{
    // Skipped so that the panel's default size handling still runs.
    event.Skip();
    layoutHeaderGrid();
}

// ---------------------------------------------------------------------------------------------
// GridAxisGridAdapter

GridAxisGridAdapter::GridAxisGridAdapter(AbstractGrid* mainGrid, AbstractGrid* headerGrid, int orientation)
    : GridAxisGridAdapterBase(mainGrid, headerGrid, orientation)
    , m_headerModel(std::make_unique<ModelProxyHeader>(orientation))
{
}

// Members are destroyed before the base class destructor runs, so leaving the panel to the base
// would let m_headerModel go first.
GridAxisGridAdapter::~GridAxisGridAdapter()
{
    // The header grid goes before the header model it shows.
    destroyPanel();
}

void GridAxisGridAdapter::setModel(Model* model)
{
    const GuardedPtr<GridHeader> self(this);
    m_headerModel->setSourceModel(model);
    if (self)
        relayoutHeader();
}

// ---------------------------------------------------------------------------------------------
// AbstractGrid::createGridWithHeader, here because it makes a model-bound grid

GridAxisGridAdapter* AbstractGrid::createGridWithHeader(int orientation)
{
    auto* const headerGrid = new ModelGrid(this, wxBORDER_THEME);
    headerGrid->setOwnScrollBars(false);
    // Until release below, an exception deletes the adapter, and with it the panel and the header
    // grid.
    auto adapter = std::make_unique<GridAxisGridAdapter>(this, headerGrid, orientation);
    ModelProxyHeader& headerModel = adapter->headerModel();
    // The proxy gets its source before the header grid gets the proxy, so the grid starts with the
    // final item count.
    headerModel.setSourceModel(model());
    headerGrid->setModel(&headerModel);

    if (orientation == wxVERTICAL) {
        headerGrid->setGridLineWidth(rowAxis().lineWidth());
        const int width = static_cast<int>(colAxis().sizeHint());
        adapter->setGeometry(wxRect(wxDefaultCoord, wxDefaultCoord, width, wxDefaultCoord));
        // The row header's single column fills the panel: with a hint of 60, both are 60 wide.
        headerGrid->setColWidth(0, static_cast<float>(width));
        headerGrid->setAlternateRows(alternateRows());
        headerGrid->Refresh();
    } else {
        headerGrid->setGridLineWidth(colAxis().lineWidth());
        const int height = static_cast<int>(rowAxis().sizeHint());
        adapter->setGeometry(wxRect(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, height));
        headerGrid->setRowHeightAt(0, static_cast<float>(height));
    }

    // A grid that shows no model of its own has no model changes to pass on.
    if (auto* const modelGrid = dynamic_cast<AbstractModelGrid*>(this))
        modelGrid->modelChanged.connect(adapter.get(), &GridAxisGridAdapter::setModel);
    GridAxisGridAdapter* const raw = adapter.get();
    // A change in the header model can alter the header's thickness, so the panel is fitted again.
    headerModel.changed.connect(raw, [raw] { raw->relayoutHeader(); });

    // The guarded pointer does not own the adapter; once installed it belongs to the main grid,
    // and the returned pointer is only borrowed.
    const GuardedPtr<GridHeader> header(adapter.release());
    if (orientation == wxHORIZONTAL)
        setColumnHeader(header);
    else
        setRowHeader(header);
    return raw;
}

} // namespace kelm::gui::wx
