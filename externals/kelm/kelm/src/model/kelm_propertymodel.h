// kelm::PropertyModel: properties as a tree of nodes, shown as a two-column item model (the
// label, then the value) by property grids and forms, which create value editors through it.
// Top-level nodes are usually categories. The model also saves and loads its properties by
// name in element archives. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_property.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"

#include <functional>
#include <optional>
#include <vector>

namespace kelm {

class Archive;
class PropertyCategory;

// One node of the tree: its property (null only in the root), its parent (null in the root)
// and its children.
class PropertyNode : public ModelPrivate
{
public:
    RCPtr<Property> property;
    PropertyNode* parent = nullptr;
    std::vector<RCPtr<PropertyNode>> children;
};

// An index addresses a node by its row in the child list of the index's node, which is the
// parent node (none at the top level). Column 0 is the label, column 1 the value.
class PropertyModel : public Model, public gui::wx::ModelEditorFactory, public PropertyListener
{
public:
    // The colour of a system colour number; the toolkit supplies the real one.
    using SystemColourLookup = std::function<std::optional<ModelColour>(int)>;

    static constexpr int CategoryBackgroundColour = 15;
    static constexpr int DisabledTextColour = 17;

    PropertyModel();
    PropertyModel(const PropertyModel&) = delete;
    PropertyModel& operator=(const PropertyModel&) = delete;
    // Unregisters from every property first, so that no property calls a dead model.
    ~PropertyModel() override;

    // Emitted by the owner after it changed the tree; never by the model.
    Signal<> rebuilt;
    Signal<Property*> propertyModified;

    // The first top-level category named name, else a new one appended at the top level.
    PropertyCategory* category(const String& name, const String& label);
    // Appends property under the node holding parent (the top level when parent is null),
    // which must be in the tree, and listens to its changes. Sends no notification.
    void addProperty(RCPtr<Property> property, Property* parent = nullptr);
    // A property reading and writing owner through its member functions, made with policy
    // unchanged, added as addProperty does.
    template <class Owner, class Getter, class Setter, class Policy>
    void addBoundProperty(const String& name, const String& label, const String& help, Owner* owner, Getter getter,
                          Setter setter, const Policy& policy, Property* parent = nullptr)
    {
        using Accessor = PropertyAccessorMfn<Owner, Getter, Setter>;
        addProperty(makeRC<Property2<Accessor, Policy>>(Accessor(owner, getter, setter),
                                                        makePropertyDescription(name, label, help), policy),
                    parent);
    }

    // The node holding property: the top level first, then each top-level subtree in order.
    PropertyNode* nodeOf(const Property* property) const;
    // The first property of that name, depth first, a node before its children.
    Property* findProperty(const String& name) const;
    Property* propertyAt(const ModelIndex& index) const;
    // Unregisters from every property, drops the tree and announces it.
    void clear();
    const PropertyNode& root() const noexcept { return *m_root; }
    void setSystemColourLookup(SystemColourLookup lookup) { m_systemColour = std::move(lookup); }

    // For each child of node that is loaded or should be saved and has a name: its element
    // (skipped when absent on loading) with the property's serialize and then the child's own
    // children inside. Exception "PropertyModel::serializeNode: null property" for a node
    // without a property.
    void serializeNode(Archive& archive, const PropertyNode& node);
    // Top-level categories are transparent (their children are serialised at this level);
    // every other top-level property gets its element, whatever it should save.
    void serializeTopLevel(Archive& archive);

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;                 // 2
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    String displayText(const ModelIndex& index, int role) const override;
    int flags(const ModelIndex& index) const override;
    std::optional<ModelColour> attribute(const ModelIndex& index, int role) const override;
    bool hasChildren(const ModelIndex& index) const override;
    bool canExpand(const ModelIndex& index) const override;                   // true
    int columnSpan(const ModelIndex& index) const override;
    bool isExpanded(const ModelIndex& index) const override;
    void setExpanded(const ModelIndex& index, bool expanded) override;

    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override;
    void destroyEditor(wxWindow* editor, Model& model, const ModelIndex& index) override;

    // Re-evaluates every enabled state in pre-order, then propertyModified and a reset while
    // the model lives.
    void propertyChanged(Property* property) override;

private:
    PropertyNode* nodeAt(const ModelIndex& index) const;
    void unregisterAll();

    RCPtr<PropertyNode> m_root;
    SystemColourLookup m_systemColour;
};

} // namespace kelm
