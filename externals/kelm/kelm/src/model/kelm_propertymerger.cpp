/*
 * Merges in two phases: add files shared pointers to one model's properties under category and
 * name, and write turns the collected groups into nodes of a target. Only the top level and the
 * direct children of categories are read. Groups and names are found by linear scans that append
 * on a miss, which is what keeps the order of first appearance. add must have run for each source
 * model before write, which leaves the groups unchanged.
 */
#include "model/kelm_propertymerger.h"

#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <span>

namespace kelm {

PropertyMerger::CategoryGroup& PropertyMerger::groupOf(bool isCategory, const String& name, const String& label)
{
    // The label is no part of the key: a category that comes again under another label joins the
    // first group and keeps the first label.
    for (CategoryGroup& group : m_groups)
        if (group.isCategory == isCategory && group.name == name)
            return group;
    // The returned reference lasts only until the next call, since a further emplace_back may move
    // the groups.
    CategoryGroup& group = m_groups.emplace_back();
    group.isCategory = isCategory;
    group.name = name;
    group.label = label;
    return group;
}

namespace {

void addToKeys(std::vector<PropertyMerger::KeyGroup>& keys, const RCPtr<Property>& property)
{
    // Two properties of one name within a single model also count as two occurrences.
    for (PropertyMerger::KeyGroup& key : keys)
        if (key.name == property->name()) {
            key.occurrences.push_back(property);
            return;
        }
    keys.push_back({property->name(), {property}});
}

} // namespace

void PropertyMerger::add(const PropertyModel& model)
{
    for (const RCPtr<PropertyNode>& node : model.root().children) {
        if (!node || !node->property)
            continue;
        if (node->property->isCategory()) {
            CategoryGroup& group = groupOf(true, node->property->name(), node->property->label());
            for (const RCPtr<PropertyNode>& child : node->children)
                if (child && child->property)
                    addToKeys(group.keys, child->property);
        } else {
            addToKeys(groupOf(false, String(), String()).keys, node->property);
        }
    }
}

void PropertyMerger::write(PropertyModel& target) const
{
    for (const CategoryGroup& group : m_groups) {
        Property* const parent = group.isCategory ? target.category(group.name, group.label) : nullptr;
        for (const KeyGroup& key : group.keys) {
            // A name that one of three models has is still written, as that model's own property;
            // with two or three occurrences a multi-selection property takes their place.
            if (key.occurrences.size() == 1) {
                target.addProperty(key.occurrences.front(), parent);
                continue;
            }
            std::vector<Property*> members;
            members.reserve(key.occurrences.size());
            for (const RCPtr<Property>& property : key.occurrences)
                members.push_back(property.get());
            if (RCPtr<Property> multi = members.front()->makeMultiProperty(std::span<Property* const>(members)))
                target.addProperty(std::move(multi), parent);
        }
    }
}

} // namespace kelm
