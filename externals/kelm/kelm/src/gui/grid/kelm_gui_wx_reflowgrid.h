// A one-column list shown as a wrapped table, like the icon view of a file manager: the rows
// fill the grid row by row and the number of columns follows the grid's width.
#pragma once

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelproxyreflow.h"

#include <cstdint>

namespace kelm::gui::wx {

class ReflowGrid : public AbstractModelGrid
{
public:
    explicit ReflowGrid(wxWindow* parent);
    ~ReflowGrid() override;

    // The list to wrap; null shows nothing.
    void setModel(Model* model) override;

    // The width a column should get, in pixels; below 1 keeps one column.
    void setTargetColumnWidth(std::int32_t width);
    std::int32_t targetColumnWidth() const noexcept { return m_targetColumnWidth; }

    ModelProxyReflow& reflowProxy() noexcept { return m_proxy; }

    // Columns from the client width; the selected items stay selected in their new cells.
    void reflow();

    void onSize(wxSizeEvent& event) override;

private:
    ModelProxyReflow m_proxy;
    std::int32_t m_targetColumnWidth = 100;
};

// The columns a client width holds at the target width: at least 1.
std::int32_t reflowColumnCount(int clientWidth, std::int32_t targetColumnWidth);

} // namespace kelm::gui::wx
