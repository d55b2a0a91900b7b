// The text form of a grid's selection read back: what a script hands the "selection" view
// property, the same JSON the grid writes for its selection.
#pragma once

#include <optional>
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
// inside it; without one, inside the extent when one is given (a grid without a model knows its
// rows and columns), else the numbers are kept as they stand, and a range then spans at most
// maxUnboundedRangeCells cells: nothing else would bound the cells it adds. On failure the
// selection is left as it was.
struct SelectionExtent
{
    int rows = 0;
    int columns = 0;
};
inline constexpr long long maxUnboundedRangeCells = 4096;
SelectionTextResult readSelectionText(const kelm::Model* model, std::string_view utf8, kelm::ModelSelection& selection,
                                      std::optional<SelectionExtent> extent = std::nullopt);

} // namespace automation
