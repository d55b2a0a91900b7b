// The text form of a grid's selection read back: what a script hands the "selection" view
// property, the same JSON the grid writes for its selection. The reading itself is the model
// selection's own (kelm::ModelSelection::readJsonText), shared with every other reader of the
// text; scripts get its answer as it stands.
#pragma once

#include "model/kelm_modelselection.h"

#include <optional>
#include <string_view>

namespace automation {

using SelectionTextResult = kelm::SelectionTextResult;
// What a grid without a model knows of itself: its rows and columns.
using SelectionExtent = kelm::SelectionTextExtent;
inline constexpr long long maxUnboundedRangeCells = kelm::MaxUnboundedRangeCells;

inline SelectionTextResult readSelectionText(const kelm::Model* model, std::string_view utf8,
                                             kelm::ModelSelection& selection,
                                             std::optional<SelectionExtent> extent = std::nullopt)
{
    return kelm::ModelSelection::readJsonText(model, utf8, selection, extent);
}

} // namespace automation
