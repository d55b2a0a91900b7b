// The cell renderer of property grids: the value column of a property is drawn by the
// property itself, in bold while the value is not the default; every other cell the basic way.
#pragma once

#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

namespace kelm {

class Property;

class PropertyGridCellRenderer : public gui::wx::BasicGridCellRenderer
{
public:
    void draw(gui::wx::GridCellRenderInfo& info) override;

    // The property of the cell when it is a value cell of a grid over a PropertyModel.
    static Property* valueProperty(gui::wx::GridCellRenderInfo& info);
};

} // namespace kelm
