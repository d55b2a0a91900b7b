#include "editor/logic_pagegrid.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"

namespace logic {

namespace {

int rowCount(kelm::gui::wx::AbstractGrid& grid)
{
    kelm::Model* model = grid.model();
    return model != nullptr ? model->rowCount(kelm::ModelIndex()) : 0;
}

} // namespace

void makeRowCurrent(kelm::gui::wx::AbstractGrid& grid, int row)
{
    if (row < 0 || row >= rowCount(grid))
        return;
    const kelm::ModelIndex cell(row, 0);
    grid.setSelection(kelm::ModelSelection(cell));
    grid.ensureIndexVisible(cell);
}

void makeLastRowCurrent(kelm::gui::wx::AbstractGrid& grid)
{
    makeRowCurrent(grid, rowCount(grid) - 1);
}

} // namespace logic
