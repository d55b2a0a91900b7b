/*
 * Merges the properties of several models into one, checks names of LED rules and groups, and
 * gives a rule its first condition. PropertyMerger collects through add, grouping by category and
 * property name; fill then writes the groups out in the order first met, a name met more than once
 * becoming one multi-property. The free functions work directly on the setup's item tree.
 */
#include "leds/setup_ledediting.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "model/kelm_property.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <cstdint>
#include <span>

namespace {

// The comparator "not equal to" of a new condition.
constexpr std::uint8_t NotEqualTo = 4;

// The exception is matched by address, so an item being renamed does not clash with its own name;
// a null except compares every item.
bool nameTaken(SetupItem& item, const kelm::String& stored, const SetupItem* except)
{
    return &item != except && item.getString(VID_NAME) == stored;
}

} // namespace

// ---- PropertyMerger ----

PropertyMerger::Category& PropertyMerger::categoryNamed(const kelm::String& name, kelm::Property* node)
{
    for (Category& category : m_categories) {
        if (category.node && category.name == name)
            return category;
    }
    m_categories.push_back(Category{name, kelm::RCPtr<kelm::Property>(node), {}});
    return m_categories.back();
}

void PropertyMerger::addTo(Category& category, kelm::Property& property)
{
    const kelm::String& name = property.name();
    for (Named& named : category.named) {
        if (named.name == name) {
            named.properties.emplace_back(&property);
            return;
        }
    }
    category.named.push_back(Named{name, {kelm::RCPtr<kelm::Property>(&property)}});
}

void PropertyMerger::add(const kelm::PropertyModel& model)
{
    for (const kelm::RCPtr<kelm::PropertyNode>& node : model.root().children) {
        kelm::Property* const property = node->property.get();
        if (property == nullptr)
            continue;
        if (property->isCategory()) {
            // The reference is used up within this step, since a later categoryNamed call may
            // append to m_categories. Only direct children are taken; anything nested deeper is
            // not visited.
            Category& category = categoryNamed(property->name(), property);
            for (const kelm::RCPtr<kelm::PropertyNode>& child : node->children) {
                if (child->property)
                    addTo(category, *child->property);
            }
        } else {
            // A property outside a category goes to the first entry, so m_categories must not be
            // empty here.
            addTo(m_categories.front(), *property);
        }
    }
}

void PropertyMerger::fill(kelm::PropertyModel& model) const
{
    for (const Category& category : m_categories) {
        kelm::Property* parent = nullptr;
        // A category is requested even when it holds no properties, under the label of the first
        // node met with its name.
        if (category.node)
            parent = model.category(category.node->name(), category.node->label());
        for (const Named& named : category.named) {
            if (named.properties.size() == 1) {
                model.addProperty(named.properties.front(), parent);
                continue;
            }
            std::vector<kelm::Property*> members;
            members.reserve(named.properties.size());
            for (const kelm::RCPtr<kelm::Property>& property : named.properties)
                members.push_back(property.get());
            // The first member builds the merged property from all of them. A null result leaves
            // the name out of the model altogether.
            if (kelm::RCPtr<kelm::Property> multi = members.front()->makeMultiProperty(std::span(members)))
                model.addProperty(std::move(multi), parent);
        }
    }
}

// ---- names ----

bool isRuleNameFree(Setup& setup, const kelm::String& name, const SetupItem* except)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return true;
    // What the store would keep of the name: a NUL ends it, so "A" and "A\0B" are one name.
    const kelm::String stored = storedTextForm(name);
    for (std::int32_t g = 0, groups = channels->childCount(TID_LED_GROUP); g < groups; ++g) {
        const kelm::RCPtr<SetupItem> group = channels->childAt(TID_LED_GROUP, g);
        // A null group counts as having no rules. Rule names are compared across all groups, so
        // equal names in two groups clash.
        for (std::int32_t r = 0, rules = group ? group->childCount(TID_LED_RULE) : 0; r < rules; ++r) {
            const kelm::RCPtr<SetupItem> rule = group->childAt(TID_LED_RULE, r);
            if (rule && nameTaken(*rule, stored, except))
                return false;
        }
    }
    return true;
}

bool isGroupNameFree(Setup& setup, const kelm::String& name, const SetupItem* except)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return true;
    const kelm::String stored = storedTextForm(name);
    for (std::int32_t g = 0, groups = channels->childCount(TID_LED_GROUP); g < groups; ++g) {
        // Only groups are compared, so a group may share its name with a rule.
        const kelm::RCPtr<SetupItem> group = channels->childAt(TID_LED_GROUP, g);
        if (group && nameTaken(*group, stored, except))
            return false;
    }
    return true;
}

kelm::RCPtr<SetupItem> addFirstCondition(SetupItem& rule)
{
    if (!rule.isAttached())
        return {};
    kelm::RCPtr<SetupItem> condition = rule.insertChild(TID_CONDITION, -1);
    if (!condition)
        return {};
    // Both values are set before the condition is returned, so the caller receives it as "not
    // equal to 0".
    condition->insertValueT(VID_COMPARATOR, NotEqualTo);
    condition->insertValueT(VID_DOUBLE, 0.0);
    return condition;
}
