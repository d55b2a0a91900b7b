#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"

#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_model.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelsort.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::gui::wx {

namespace {

// Whole pixels toward zero; out-of-range sizes are held at the int range, so the header
// control refuses a negative one as it refuses any.
int truncatedWidth(double size) noexcept
{
    constexpr double Largest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(size), -1.0, Largest));
}

std::int32_t headerTextFormat(int alignment) noexcept
{
    if ((alignment & 1) != 0)
        return KelmWxHeaderItem::FormatCentre;
    if ((alignment & 2) != 0)
        return KelmWxHeaderItem::FormatRight;
    return KelmWxHeaderItem::FormatLeft;
}

} // namespace

HeaderViewGridAdapterPanel::HeaderViewGridAdapterPanel(wxWindow* parent) : Panel(parent, 0L)
{
}

HeaderViewGridAdapter::HeaderViewGridAdapter(AbstractGrid& grid, HeaderView& headerView)
    : m_grid(&grid), m_headerView(&headerView)
{
    auto* const panel = new HeaderViewGridAdapterPanel(&grid);
    m_panel = panel;
    if (headerView.GetParent() != panel) {
        if (wxSizer* const sizer = headerView.GetContainingSizer())
            sizer->Detach(&headerView);
        headerView.Reparent(panel);
    }
    panel->SetSize(headerView.GetSize());

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(&headerView, 1, wxEXPAND, 0);
    sizer->AddSpacer(dpiScale(panel, SeparatorHeight));
    // The spacer shows the panel's background: a line in the button shadow colour of the
    // moment, kept when the theme changes later.
    panel->setBackgroundColour(SmartColour(systemColour(wxSYS_COLOUR_BTNSHADOW)));
    panel->SetSizer(sizer);
    panel->Layout();

    m_resizeConnection = headerView.columnResized.connect(this, &HeaderViewGridAdapter::onHeaderColumnResized);
}

HeaderViewGridAdapter::~HeaderViewGridAdapter()
{
    m_resizeConnection.disconnect();
    m_sortConnection.disconnect();
    m_closeEditorConnection.disconnect();
    // The header view goes with its panel.
    if (HeaderViewGridAdapterPanel* const panel = m_panel.get())
        panel->Destroy();
}

wxWindow* HeaderViewGridAdapter::window()
{
    return m_panel.get();
}

void HeaderViewGridAdapter::setModel(Model* model)
{
    if (HeaderView* const view = m_headerView.get())
        view->setModel(GuardedPtr<Model>(model));
}

wxSize HeaderViewGridAdapter::headerSize()
{
    const HeaderViewGridAdapterPanel* const panel = m_panel.get();
    return panel != nullptr ? panel->GetSize() : wxSize(0, 0);
}

int HeaderViewGridAdapter::itemCount()
{
    const HeaderView* const view = m_headerView.get();
    return view != nullptr ? view->itemCount() : 0;
}

void HeaderViewGridAdapter::applyWidth(int column, double width)
{
    HeaderView* const view = m_headerView.get();
    if (view == nullptr || std::isnan(width))
        return;
    // Put back when a slot throws; left alone when a slot destroys the adapter.
    const GuardedPtr<HeaderViewGridAdapter> self(this);
    ScopedFlag applying(m_applyingGridWidths);
    view->setColumnWidth(column, truncatedWidth(width));
    if (!self)
        applying.release();
}

void HeaderViewGridAdapter::setItemSize(int index, float size)
{
    applyWidth(index, size);
}

void HeaderViewGridAdapter::setUniformItemSize(double size)
{
    const GuardedPtr<HeaderViewGridAdapter> self(this);
    const int count = itemCount();
    for (int column = 0; column < count && self; ++column)
        applyWidth(column, size);
}

void HeaderViewGridAdapter::setGeometry(const wxRect& rect)
{
    if (HeaderViewGridAdapterPanel* const panel = m_panel.get()) {
        panel->SetSize(rect);
        panel->Layout();
    }
}

void HeaderViewGridAdapter::scrollTo(int pixels)
{
    HeaderView* const view = m_headerView.get();
    if (view == nullptr)
        return;
    const int offset = pixels > std::numeric_limits<int>::min() ? -pixels : std::numeric_limits<int>::max();
    if (view->horizontalOffset() != offset) {
        view->setHorizontalOffset(offset);
        view->Refresh();
    }
    view->Refresh();
}

void HeaderViewGridAdapter::setItemAlignment(int index, int alignment)
{
    HeaderView* const view = m_headerView.get();
    if (view == nullptr)
        return;
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskFormat;
    item.format = headerTextFormat(alignment);
    // An item update also writes the sort indicator: the one shown stays.
    item.sort = view->GetSortIndicator(index);
    view->SetItem(index, item);
}

HeaderView* HeaderViewGridAdapter::setSortProxy(ModelProxySort& proxy)
{
    HeaderView* const view = m_headerView.get();
    if (view == nullptr)
        return nullptr;
    m_sortConnection.disconnect();
    m_closeEditorConnection.disconnect();
    view->enableSorting();
    m_sortConnection = view->sortModeChanged.connect(
        &proxy, [target = &proxy](int column, ModelSortMode mode) { target->setSort(column, mode); });
    if (AbstractGrid* const grid = m_grid.get()) {
        m_closeEditorConnection = view->sortModeChanged.connect(
            grid, [grid](int, ModelSortMode) { grid->closeEditor(CloseEditorAction::Commit); });
    }
    // Any mode but the two directions shows none.
    view->setSortIndicator(proxy.sortColumn(), proxy.sortMode());
    return m_headerView.get();
}

void HeaderViewGridAdapter::onHeaderColumnResized(int column, int width)
{
    if (m_applyingGridWidths)
        return;
    AbstractGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return;
    const GuardedPtr<HeaderViewGridAdapter> self(this);
    const GuardedPtr<AbstractGrid> liveGrid(grid);
    grid->resizeColumnFromHeader(column, static_cast<float>(width));
    // The grid may refuse the width (a stretched last column keeps filling the cells) or
    // take another: the divider shows the column as the grid has it.
    if (self && liveGrid && column >= 0 && column < grid->colAxis().count())
        applyWidth(column, grid->colAxis().size(column));
}

RefCountedGuardedPtr<HeaderViewGridAdapter> createGridHeaderPanel(AbstractGrid& grid)
{
    auto* const view = new HeaderView(&grid);
    // A new window's size is the toolkit's placeholder; the strip is as tall as a header is.
    view->SetSize(0, 0, 0, view->GetBestSize().y);
    RefCountedGuardedPtr<HeaderViewGridAdapter> adapter(new HeaderViewGridAdapter(grid, *view));
    adapter->setModel(grid.model());
    if (auto* const modelGrid = dynamic_cast<AbstractModelGrid*>(&grid)) {
        HeaderViewGridAdapter* const header = adapter.get();
        modelGrid->modelChanged.connect(header, [header](Model* model) { header->setModel(model); });
    }
    // The grid's reference: its destructor ends the adapter by deleting it.
    adapter->addRef();
    grid.setColumnHeader(adapter.guarded());
    return adapter;
}

} // namespace kelm::gui::wx
