/*
 * Selects and scrolls grid rows, sizes columns once and keeps a Remove button in step with the
 * selection. The functions hold no state between calls; only the column sizing outlives its call,
 * as a size handler bound to the grid.
 */
#include "editor/logic_pagegrid.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"

#include <algorithm>
#include <memory>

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
    // On an empty grid, or one without a model, this passes -1, which the range check refuses.
    makeRowCurrent(grid, rowCount(grid) - 1);
}

void applyColumnFractionsWhenSized(kelm::gui::wx::AbstractGrid& grid, std::vector<float> fractions,
                                   std::vector<int> minimums, bool restored)
{
    if (restored)
        return;
    // Shared, so that copies of the handler see one flag and later resizes leave the widths alone.
    auto applied = std::make_shared<bool>(false);
    kelm::gui::wx::AbstractGrid* const target = &grid;
    grid.Bind(wxEVT_SIZE, [target, applied, fractions = std::move(fractions), minimums = std::move(minimums)](wxSizeEvent& event) {
        event.Skip();
        const int width = event.GetSize().GetWidth();
        // A zero width leaves the flag clear, so a later size event still does the work.
        if (*applied || width <= 0)
            return;
        *applied = true;
        for (std::size_t column = 0; column < fractions.size(); ++column) {
            // With width 400, fraction 0.2 and minimum 120 the share is 80, so the column gets
            // 120; a column past the end of minimums has minimum 0.
            const int minimum = column < minimums.size() ? minimums[column] : 0;
            const float share = fractions[column] * static_cast<float>(width);
            target->setColWidth(static_cast<int>(column), std::max(share, static_cast<float>(minimum)));
        }
    });
}

void updateRemoveButton(kelm::gui::wx::GenericModelEditor& editor)
{
    kelm::gui::wx::AbstractModelGrid* grid = editor.grid();
    editor.setRemoveEnabled(grid != nullptr && !grid->selection().rows().empty());
    editor.updateButtons();
}

} // namespace logic
