// How models order rows for a sorting view: the sort mode (stored by name), the policy interface
// a model that sorts itself hands to the sorting proxy, and two general-purpose policies that
// apply the mode with comparisons supplied by their owners.
#pragma once

#include "data/kelm_enumnametable.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelm {

class Model;

// Stored with sort states, by name in text and by number in binary archives: never renumber.
enum class ModelSortMode : std::int32_t
{
    None = 0,
    Ascending = 1,
    Descending = 2,
};

// "None" 0, "Ascending" 1, "Descending" 2; default None.
void fillEnumNames(EnumNameTable<ModelSortMode>& table);

// How a model orders rows for a sorting view.
class ModelSortPolicy
{
public:
    virtual ~ModelSortPolicy() = default;

    // Orders rows, row numbers of model (this model or a view of it), by the cells of column.
    // Modes other than Ascending and Descending leave rows as they are unless a policy says
    // otherwise.
    virtual void sort(const Model& model, std::vector<int>& rows, int column, ModelSortMode mode) const = 0;

protected:
    ModelSortPolicy() = default;
    ModelSortPolicy(const ModelSortPolicy&) = default;
    ModelSortPolicy& operator=(const ModelSortPolicy&) = default;
};

// Two comparisons owned elsewhere, one for Ascending and one for Descending, each a function
// called for its object. Unstable: rows that compare equal may change places.
class ModelSortPolicyGeneric : public ModelSortPolicy
{
public:
    // Whether row a goes before row b.
    using Function = bool (*)(const void* object, const Model& source, std::int32_t column, std::uint32_t a,
                              std::uint32_t b);
    struct Comparator
    {
        Function function = nullptr;
        const void* object = nullptr;
    };

    ModelSortPolicyGeneric(Comparator ascending, Comparator descending)
        : m_ascending(ascending), m_descending(descending)
    {
    }

    // Ascending sorts with the first comparison, Descending with the second; any other mode
    // leaves rows as they are.
    void sort(const Model& model, std::vector<int>& rows, int column, ModelSortMode mode) const override;

private:
    Comparator m_ascending;
    Comparator m_descending;
};

// One owned comparison that ignores the column and the direction: every mode but None sorts
// with it. Unstable, as ModelSortPolicyGeneric.
class ModelSortPolicyGenericFixed : public ModelSortPolicy
{
public:
    using Compare = std::function<bool(const Model& source, std::uint32_t a, std::uint32_t b)>;

    explicit ModelSortPolicyGenericFixed(Compare compare) : m_compare(std::move(compare)) {}

    void sort(const Model& model, std::vector<int>& rows, int column, ModelSortMode mode) const override;

private:
    Compare m_compare;
};

} // namespace kelm
