// kelm::PropertyMerger: one property model made of several, as a form over a multi-selection
// shows it. Each added model contributes its categories and, per category, its properties
// grouped by name, both in the order they first appear. Writing puts each category into the
// target and, per name, the property itself when it occurs once, else the multi-selection
// property its first occurrence makes over all of them; a name for which that gives nothing
// (properties of different types, or one that refuses multi-selection) is left out.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_property.h"

#include <vector>

namespace kelm {

class PropertyModel;

class PropertyMerger
{
public:
    struct KeyGroup
    {
        String name;
        std::vector<RCPtr<Property>> occurrences;
    };
    // A category by name; top-level properties outside any category gather in the group
    // without category, written at the top level.
    struct CategoryGroup
    {
        bool isCategory = false;
        String name;
        String label;
        std::vector<KeyGroup> keys;
    };

    // The model's top level in order; the properties stay shared with it.
    void add(const PropertyModel& model);
    const std::vector<CategoryGroup>& groups() const noexcept { return m_groups; }
    // Appends to target what the groups give.
    void write(PropertyModel& target) const;

private:
    CategoryGroup& groupOf(bool isCategory, const String& name, const String& label);

    std::vector<CategoryGroup> m_groups;
};

} // namespace kelm
