// A grid over a list of shared standard items of its own, for simple lists built in code.
#pragma once

#include "core/kelm_rcobject.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_standarditemmodel.h"

namespace kelm::gui::wx {

class StandardItemGrid : public AbstractModelGrid
{
public:
    explicit StandardItemGrid(wxWindow* parent);
    ~StandardItemGrid() override;

    StandardItemModel& items() noexcept { return m_items; }
    ModelProxySort& sortProxy() noexcept { return m_sortProxy; }

    // The item becomes the last row.
    void appendItem(const RCPtr<StandardModelItem>& item);
    // The item shown in the grid row; null for a row that is not there.
    RCPtr<StandardModelItem> itemAt(int row) const;
    // Ends editing, clears the selection, then removes every item.
    void clear();

private:
    StandardItemModel m_items;
    ModelProxySort m_sortProxy;
};

} // namespace kelm::gui::wx
