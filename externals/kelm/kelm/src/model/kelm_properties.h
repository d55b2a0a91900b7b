// Properties: the property set of one edited object (a gauge, a screen page, a panel, the
// user settings), shown two ways at once: a flat list with one row per property, and the
// property tree in which they hang under their categories. Owners make their bound
// properties through addProperty.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_property.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_undotarget.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelm {

// One row of the flat list: the property's shared descriptor and the property.
struct FlatProperty : std::enable_shared_from_this<FlatProperty>
{
    FlatProperty(std::shared_ptr<PropertyDescription> descriptor, RCPtr<Property> property)
        : descriptor(std::move(descriptor)), property(std::move(property))
    {
    }

    std::shared_ptr<PropertyDescription> descriptor;
    RCPtr<Property> property;
};

// Column 0 the label, column 1 the value text.
class FlatPropertyTraits : public ModelTraits<std::shared_ptr<FlatProperty>>
{
public:
    FlatPropertyTraits();
    String getDisplayText(const std::shared_ptr<FlatProperty>& row, int column) const override;
};

using FlatPropertyModel = DequeModel<std::shared_ptr<FlatProperty>, FlatPropertyTraits>;

class Properties : public GuardedObject, private PropertyListener
{
public:
    // The themed border of the toolkit's windows.
    static constexpr std::int32_t DefaultEditorStyle = 0x10000000;

    // undoTarget, not owned, is the document in whose undo scope undoable properties store.
    explicit Properties(UndoTarget* undoTarget = nullptr);
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    // Detaches every property in list order, so that one outliving the set reports detached.
    ~Properties() override;

    // Appends a row to the flat list and announces it, then hangs property under the
    // descriptor's category (the top level without one). Returns property. The tree is made
    // when model() is first asked, from every property added, in order.
    RCPtr<Property> add(RCPtr<Property> property, std::shared_ptr<PropertyDescription> descriptor);

    // A bound property reaching its value through accessor, with the set's editor style and,
    // for undoable policies, its undo target put into policy; added as add does.
    template <class Accessor, class Policy>
    RCPtr<Property> addProperty(Accessor accessor, Policy policy, std::shared_ptr<PropertyDescription> descriptor)
    {
        policy.editorStyle = m_editorStyle;
        if constexpr (requires { policy.setUndoTarget(m_undoTarget); })
            policy.setUndoTarget(m_undoTarget);
        RCPtr<Property> property = makeRC<Property2<Accessor, Policy>>(std::move(accessor), descriptor, policy);
        return add(std::move(property), std::move(descriptor));
    }

    // The same through the owner's getter and setter member functions.
    template <class Owner, class Getter, class Setter, class Policy>
    RCPtr<Property> addProperty(Owner* owner, Getter getter, Setter setter, Policy policy,
                                std::shared_ptr<PropertyDescription> descriptor)
    {
        return addProperty(PropertyAccessorMfn<Owner, Getter, Setter>(owner, getter, setter), std::move(policy),
                           std::move(descriptor));
    }

    // Made on first ask: a set that is only walked row by row (a file's import and export)
    // never builds it.
    PropertyModel& model();
    FlatPropertyModel& flatList() noexcept { return *m_flatList; }
    std::int32_t editorStyle() const noexcept { return m_editorStyle; }
    void setEditorStyle(std::int32_t style) noexcept { m_editorStyle = style; }
    UndoTarget* undoTarget() const noexcept { return m_undoTarget; }

private:
    struct Added
    {
        RCPtr<Property> property;
        std::shared_ptr<PropertyDescription> descriptor;
    };

    // Until the tree exists the set keeps its properties' enabled states as the tree would.
    void propertyChanged(Property* property) override;

    // Destroyed in reverse: the flat list, then what the tree holds or will hold.
    RCPtr<PropertyModel> m_model;
    std::vector<Added> m_added;   // the properties the tree is made of, while it is not
    RCPtr<FlatPropertyModel> m_flatList;
    std::int32_t m_editorStyle = DefaultEditorStyle;
    UndoTarget* m_undoTarget = nullptr;
};

} // namespace kelm
