/*
 * Supplies the sort mode names and the two policies' in-place sorts of row-number vectors. Each
 * sort first returns early if it has no comparison to use or fewer than two rows, then gives
 * std::sort a lambda that forwards both row numbers, cast to unsigned, to the held comparison.
 */
#include "model/kelm_modelsort.h"

#include <algorithm>

namespace kelm {

void fillEnumNames(EnumNameTable<ModelSortMode>& table)
{
    table.setDefaultValue(ModelSortMode::None);
    table.add(ModelSortMode::None, L"None");
    table.add(ModelSortMode::Ascending, L"Ascending");
    table.add(ModelSortMode::Descending, L"Descending");
}

void ModelSortPolicyGeneric::sort(const Model& model, std::vector<int>& rows, int column, ModelSortMode mode) const
{
    const Comparator* chosen = nullptr;
    if (mode == ModelSortMode::Ascending)
        chosen = &m_ascending;
    else if (mode == ModelSortMode::Descending)
        chosen = &m_descending;
    if (chosen == nullptr || chosen->function == nullptr || rows.size() < 2)
        return;
    // The comparison must be a strict weak ordering: one that answers true for equal rows makes
    // std::sort undefined.
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        return chosen->function(chosen->object, model, column, static_cast<std::uint32_t>(a),
                                static_cast<std::uint32_t>(b));
    });
}

void ModelSortPolicyGenericFixed::sort(const Model& model, std::vector<int>& rows, int /*column*/,
                                       ModelSortMode mode) const
{
    // An empty std::function would throw when called, so it counts as nothing to sort by.
    if (mode == ModelSortMode::None || !m_compare || rows.size() < 2)
        return;
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        return m_compare(model, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
    });
}

} // namespace kelm
