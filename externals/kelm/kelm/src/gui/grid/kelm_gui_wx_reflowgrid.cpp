/*
 * Wraps a list into as many columns as fit the client width by placing a reflow proxy between the
 * list and the grid. A resize or a new target width leads to reflow, which changes the proxy's
 * column count and carries the selection across.
 */
#include "gui/grid/kelm_gui_wx_reflowgrid.h"

#include <algorithm>

namespace kelm::gui::wx {

std::int32_t reflowColumnCount(int clientWidth, std::int32_t targetColumnWidth)
{
    if (targetColumnWidth < 1)
        return 1;
    // A width of 350 at a target of 100 gives 3 columns; a width of 80 gives 0, raised to 1.
    return std::max<std::int32_t>(1, clientWidth / targetColumnWidth);
}

ReflowGrid::ReflowGrid(wxWindow* parent) : AbstractModelGrid(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME)
{
    themedBorder = true;
    setEllipsizeText(true);
    setToolTipsEnabled(true);
    reflow();
}

ReflowGrid::~ReflowGrid()
{
    // The proxy dies before the base: the grid must not keep it.
    AbstractModelGrid::setModel(nullptr);
}

void ReflowGrid::setModel(Model* model)
{
    const GuardedPtr<ReflowGrid> self(this);
    // The grid is detached before the proxy changes its source, so it is never bound to a
    // half-switched proxy.
    AbstractModelGrid::setModel(nullptr);
    if (!self)
        return;
    m_proxy.setSourceModel(model);
    if (model != nullptr)
        AbstractModelGrid::setModel(&m_proxy);
}

void ReflowGrid::setTargetColumnWidth(std::int32_t width)
{
    m_targetColumnWidth = width;
    reflow();
}

void ReflowGrid::reflow()
{
    const std::int32_t columns = reflowColumnCount(GetClientSize().GetWidth(), m_targetColumnWidth);
    if (columns == m_proxy.reflowColumns())
        return;
    Model* const source = m_proxy.sourceModel(ModelIndex::invalid());
    // Kept in the list's terms, because the cells move: item 5 is at row 1, column 2 of three
    // columns, but at row 1, column 1 of four.
    const ModelSelection kept = source != nullptr ? selectionInModel(source) : ModelSelection();
    const GuardedPtr<ReflowGrid> self(this);
    m_proxy.setColumnCount(columns);
    if (!self)
        return;
    if (source != nullptr && model() == &m_proxy)
        setSelectionFromModel(kept, source);
}

void ReflowGrid::onSize(wxSizeEvent& event)
{
    const GuardedPtr<ReflowGrid> self(this);
    AbstractModelGrid::onSize(event);
    if (self)
        reflow();
}

} // namespace kelm::gui::wx
