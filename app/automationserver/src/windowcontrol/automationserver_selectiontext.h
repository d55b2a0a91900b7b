// The text form of a grid's selection read back: what a script hands the "selection" view
// property, the same JSON the grid writes for its selection.
#pragma once

#include <string>
#include <string_view>

namespace kelm {
class Model;
class ModelSelection;
}

namespace automation {

struct SelectionTextResult
{
    bool ok = false;
    std::string error;
};

// The text is an array of indices, each selected, or an object whose "range" holds two
// indices (the cells from the first to the second, which become anchor and current) and whose
// "indices" holds indices each selected; other keys are skipped. An index is [row] or
// [row, column] (the column defaults to the whole row), or a path of [row, column] pairs from
// the top level down, each resolved below the one before. With a model every index must lie
// inside it; without one the numbers are kept as they stand. On failure the selection is left
// as it was.
SelectionTextResult readSelectionText(const kelm::Model* model, std::string_view utf8, kelm::ModelSelection& selection);

} // namespace automation
