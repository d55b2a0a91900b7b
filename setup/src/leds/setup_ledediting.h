// What the LED editors share: the merge of several selected rows' property models into one
// form, the tests that keep LED rule and LED group names unique, the first condition of a
// new rule, and the accessor through which the LED models' row properties reach their
// model. GUI thread only.
#pragma once

#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_property.h"

#include <functional>
#include <utility>
#include <vector>

class Setup;
class SetupItem;

namespace kelm {
class PropertyModel;
} // namespace kelm

// Collects the property models of the selected rows and writes one model in which every
// property that several rows have stands for all of them.
class PropertyMerger
{
public:
    // Takes every top-level node of the model in order: a category's properties under its
    // name, a property outside any category under the unnamed category.
    void add(const kelm::PropertyModel& model);
    // Into an empty model: the categories in the order first seen, the unnamed one first and
    // without a node of its own; in each, the names in the order first seen, each as its one
    // property or as the first one's multi-property over all of them. A name whose
    // properties cannot be edited together is left out.
    void fill(kelm::PropertyModel& model) const;

private:
    struct Named
    {
        kelm::String name;
        std::vector<kelm::RCPtr<kelm::Property>> properties;
    };
    struct Category
    {
        kelm::String name;
        // The category node of the model it was first seen in; null for the unnamed one.
        kelm::RCPtr<kelm::Property> node;
        std::vector<Named> named;
    };

    Category& categoryNamed(const kelm::String& name, kelm::Property* node);
    static void addTo(Category& category, kelm::Property& property);

    std::vector<Category> m_categories{Category{}};
};

// No TID_LED_RULE of any TID_LED_GROUP of the setup item bears the name as its VID_NAME;
// except (when given) is not counted. Names compare exactly, as the store keeps them.
bool isRuleNameFree(Setup& setup, const kelm::String& name, const SetupItem* except);
// The same among the TID_LED_GROUP children of the setup item.
bool isGroupNameFree(Setup& setup, const kelm::String& name, const SetupItem* except);

// A new TID_CONDITION after the rule's conditions: "not equal to 0". The caller opens the
// undo scope. Null when the rule is detached.
kelm::RCPtr<SetupItem> addFirstCondition(SetupItem& rule);

// The accessor of a row property of an LED model: functions of the model, which it watches,
// so that a property held beyond its model reads as detached instead of reaching a dead one.
template <class Owner, class T>
class LEDPropertyAccessor
{
public:
    using Value = T;
    static constexpr int Writable = 1;

    LEDPropertyAccessor(Owner* owner, std::function<T(Owner&)> get, std::function<void(Owner&, const T&)> set)
        : m_owner(owner), m_get(std::move(get)), m_set(std::move(set))
    {
    }

    // kelm::ObjectExpiredException once the model is gone.
    T get() const { return m_get(live()); }
    void set(const T& value) { m_set(live(), value); }
    bool ownerGone() const noexcept { return m_owner.get() == nullptr; }

private:
    Owner& live() const
    {
        Owner* const owner = m_owner.get();
        if (owner == nullptr)
            throw kelm::ObjectExpiredException();
        return *owner;
    }

    kelm::GuardedPtr<Owner> m_owner;
    std::function<T(Owner&)> m_get;
    std::function<void(Owner&, const T&)> m_set;
};
