/*
 * Holds properties in a tree of reference-counted nodes and answers item-model queries by turning
 * an index into a node: the index carries the parent node and a row, nodeAt picks the child, and
 * propertyAt gives its property. Adding a property makes the model its listener, and clear and the
 * destructor undo that. A change comes back through propertyChanged, which refreshes the enabled
 * states of the whole tree before it tells listeners. Saving and loading walk the same tree,
 * matching elements to properties by name.
 */
#include "model/kelm_propertymodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "model/kelm_propertycategory.h"

#include <cstddef>
#include <utility>

namespace kelm {

namespace {

// The help text of a property.
constexpr int DescriptionRole = 8;

// A node before its children, children in order.
template <class Visit>
void visitPreOrder(const PropertyNode& node, Visit& visit)
{
    // The node passed in is not visited itself, so a walk from the root skips the root's null
    // property. visit must not add or remove children, because the loops hold iterators into the
    // lists.
    for (const RCPtr<PropertyNode>& child : node.children) {
        visit(*child);
        visitPreOrder(*child, visit);
    }
}

PropertyNode* findNode(const PropertyNode& node, const Property* property)
{
    // Compares addresses, not names. All children of a node are tested before any is entered: if X
    // stands both inside category A and beside A at the top level, the top-level node is found.
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (child->property.get() == property)
            return child.get();
    }
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (PropertyNode* const found = findNode(*child, property))
            return found;
    }
    return nullptr;
}

int rowIn(const PropertyNode& parent, const PropertyNode* child)
{
    // Nodes do not store their row, so it is counted afresh, and it stays right after children are
    // added. -1 means that child is not directly under parent.
    for (std::size_t row = 0; row < parent.children.size(); ++row) {
        if (parent.children[row].get() == child)
            return narrow_cast<int>(row);
    }
    return -1;
}

void throwNullProperty()
{
    throw Exception(String(L"PropertyModel::serializeNode: null property"));
}

} // namespace

PropertyModel::PropertyModel() : m_root(makeRC<PropertyNode>()) {}

PropertyModel::~PropertyModel()
{
    unregisterAll();
}

PropertyCategory* PropertyModel::category(const String& name, const String& label)
{
    // A property of that name that is no category is passed over, so a new category may end up
    // beside it. The label counts only when a category is created; an existing one keeps its own.
    for (const RCPtr<PropertyNode>& node : m_root->children) {
        if (node->property && node->property->name() == name) {
            if (PropertyCategory* const found = node->property->asCategory())
                return found;
        }
    }
    const RCPtr<PropertyCategory> created = makeRC<PropertyCategory>(name, label);
    addProperty(created);
    // The tree's node keeps the category alive once created goes out of scope. The caller gets a
    // borrowed pointer.
    return created.get();
}

void PropertyModel::addProperty(RCPtr<Property> property, Property* parent)
{
    PropertyNode* parentNode = m_root.get();
    if (parent != nullptr) {
        // The parent is looked up before anything is changed, so the exception leaves neither a
        // listener nor a node behind.
        parentNode = nodeOf(parent);
        if (parentNode == nullptr)
            throw InternalException(String(L"PropertyModel::addProperty: parent not in the model"));
    }
    if (property)
        property->addChangeListener(this);
    RCPtr<PropertyNode> node = makeRC<PropertyNode>();
    node->property = std::move(property);
    node->parent = parentNode;
    parentNode->children.push_back(std::move(node));
}

PropertyNode* PropertyModel::nodeOf(const Property* property) const
{
    return findNode(*m_root, property);
}

Property* PropertyModel::findProperty(const String& name) const
{
    Property* found = nullptr;
    auto visit = [&found, &name](const PropertyNode& node) {
        // The walk cannot stop early, so the test for null is what keeps the first match from
        // being replaced by a later one.
        if (found == nullptr && node.property && node.property->name() == name)
            found = node.property.get();
    };
    visitPreOrder(*m_root, visit);
    return found;
}

Property* PropertyModel::propertyAt(const ModelIndex& index) const
{
    const PropertyNode* const node = nodeAt(index);
    return node != nullptr ? node->property.get() : nullptr;
}

void PropertyModel::clear()
{
    // Taken before the list is emptied, because the notification needs it: three top-level nodes
    // are announced as rows 0 to 2.
    const int count = narrow_cast<int>(m_root->children.size());
    if (count == 0)
        return;
    // Must come before the children are dropped, since it finds the properties by walking the
    // tree.
    unregisterAll();
    // A node that is still referenced elsewhere outlives the list, and must not go on pointing to
    // a root it no longer belongs to.
    for (const RCPtr<PropertyNode>& node : m_root->children)
        node->parent = nullptr;
    m_root->children.clear();
    // A handler of rowsRemoved may destroy the model, so the reset is sent only if it still
    // exists. Handlers already see the empty tree.
    const GuardedPtr<PropertyModel> self(this);
    rowsRemoved.emit(ModelIndex::invalid(), 0, count - 1);
    if (self)
        emitReset();
}

void PropertyModel::serializeNode(Archive& archive, const PropertyNode& node)
{
    // A copy: loading a property may change the tree.
    const std::vector<RCPtr<PropertyNode>> children = node.children;
    for (const RCPtr<PropertyNode>& child : children) {
        Property* const property = child->property.get();
        if (property == nullptr)
            throwNullProperty();
        // On loading the archive decides instead, by having the element or not. A property skipped
        // here takes its whole subtree with it, as does one without a name.
        if (!archive.isLoading() && !property->shouldSerialize())
            continue;
        const String name = property->name();
        if (name.empty())
            continue;
        // endElement follows a missing element too: the XML archives count it, and every
        // later element would read as missing.
        ArchiveElementScope element(archive, true);
        if (!archive.beginElement(name.wc_str()))
            continue;
        // The property's own data comes first and its children follow inside the same element;
        // loading runs through the same order.
        property->serialize(archive);
        serializeNode(archive, *child);
    }
}

void PropertyModel::serializeTopLevel(Archive& archive)
{
    const std::vector<RCPtr<PropertyNode>> top = m_root->children;
    for (const RCPtr<PropertyNode>& node : top) {
        Property* const property = node->property.get();
        if (property == nullptr)
            throwNullProperty();
        // The category's own serialize is not called and its name is not written: a property Width
        // in a category Size becomes an element Width at this level.
        if (property->isCategory()) {
            serializeNode(archive, *node);
            continue;
        }
        const String name = property->name();
        // Only the property itself is handled here; nodes below it are not visited.
        ArchiveElementScope element(archive, true);
        if (archive.beginElement(name.wc_str()))
            property->serialize(archive);
    }
}

PropertyNode* PropertyModel::nodeAt(const ModelIndex& index) const
{
    if (index.row() < 0)
        return nullptr;
    // An index without a node counts from the root, so row 2 is then the third top-level node. The
    // cast is unchecked: the node must be one that this model put into an index. A row past the
    // end gives null.
    const auto* parent = index.node() != nullptr ? static_cast<const PropertyNode*>(index.node()) : m_root.get();
    if (static_cast<std::size_t>(index.row()) >= parent->children.size())
        return nullptr;
    return parent->children[static_cast<std::size_t>(index.row())].get();
}

void PropertyModel::unregisterAll()
{
    // The counterpart of the registration in addProperty, for the whole tree at any depth.
    auto unregister = [this](const PropertyNode& node) {
        if (node.property)
            node.property->removeChangeListener(this);
    };
    visitPreOrder(*m_root, unregister);
}

int PropertyModel::rowCount(const ModelIndex& parent) const
{
    if (!parent.isValid())
        return narrow_cast<int>(m_root->children.size());
    const PropertyNode* const node = nodeAt(parent);
    return node != nullptr ? narrow_cast<int>(node->children.size()) : 0;
}

int PropertyModel::columnCount(const ModelIndex& /*parent*/) const
{
    return 2;
}

ModelIndex PropertyModel::index(int row, int column, const ModelIndex& parent) const
{
    // The index carries the parent's node, not the addressed one, and row is stored unchecked;
    // nodeAt tests the range when the index is used.
    PropertyNode* const node = parent.isValid() ? nodeAt(parent) : nullptr;
    return ModelIndex(row, column, node);
}

ModelIndex PropertyModel::parent(const ModelIndex& index) const
{
    auto* const parentNode = static_cast<PropertyNode*>(index.node());
    if (parentNode == nullptr || parentNode->parent == nullptr)
        return ModelIndex::invalid();
    // For a property in a category that is the third top-level node, the index carries the
    // category's node, and the result is row 2 with no node. That is the form index gives
    // top-level rows, hence the root is replaced by null.
    PropertyNode* const grandparent = parentNode->parent;
    return ModelIndex(rowIn(*grandparent, parentNode), index.column(),
                      grandparent == m_root.get() ? nullptr : grandparent);
}

String PropertyModel::displayText(const ModelIndex& index, int role) const
{
    const Property* const property = propertyAt(index);
    if (property == nullptr)
        return String();
    switch (role) {
    case ValueRole::DisplayText:
        if (index.column() == 0)
            return property->label();
        if (index.column() == 1)
            return property->valueText();
        return String();
    case DescriptionRole:
        return property->description();
    case ValueRole::IdText:
        return property->name();
    default:
        return String();
    }
}

int PropertyModel::flags(const ModelIndex& index) const
{
    const Property* const property = propertyAt(index);
    if (property == nullptr)
        return 0;
    // The bits add up: an editable property that holds its default gives 5 | 2 | 8 = 15, and a
    // category adds 16.
    int result = 5;
    if (property->isEditable())
        result |= 2;
    if (property->isDefault())
        result |= 8;
    if (property->isCategory())
        result |= 0x10;
    return result;
}

std::optional<ModelColour> PropertyModel::attribute(const ModelIndex& index, int role) const
{
    const Property* const property = propertyAt(index);
    if (property == nullptr || !m_systemColour)
        return std::nullopt;
    if (role == ValueRole::BackgroundColour && property->isCategory())
        return m_systemColour(CategoryBackgroundColour);
    if (role == ValueRole::TextColour) {
        // Each column has its own reason to be dimmed: the label when the property is disabled,
        // the value when it is inherited or asks for dimming. An enabled, inherited property thus
        // shows a normal label beside a dimmed value.
        const bool dimmed = index.column() == 0 ? !property->isEnabled()
                                                : index.column() == 1 && (property->isInherited() || property->isValueDimmed());
        if (dimmed)
            return m_systemColour(DisabledTextColour);
    }
    return std::nullopt;
}

bool PropertyModel::hasChildren(const ModelIndex& index) const
{
    const PropertyNode* const node = nodeAt(index);
    return node != nullptr && !node->children.empty();
}

bool PropertyModel::canExpand(const ModelIndex& /*index*/) const
{
    return true;
}

int PropertyModel::columnSpan(const ModelIndex& index) const
{
    const Property* const property = propertyAt(index);
    if (property == nullptr || !property->isCategory())
        return 1;
    // A category's label covers both columns, so column 0 spans 2 and column 1, being covered,
    // spans 0.
    return index.column() == 0 ? columnCount(ModelIndex::invalid()) : 0;
}

bool PropertyModel::isExpanded(const ModelIndex& index) const
{
    const Property* const property = propertyAt(index);
    return property == nullptr || property->isExpanded();
}

void PropertyModel::setExpanded(const ModelIndex& index, bool expanded)
{
    if (Property* const property = propertyAt(index))
        property->setExpanded(expanded);
}

wxWindow* PropertyModel::createEditor(wxWindow* parent, Model& /*model*/, const ModelIndex& index,
                                      const gui::wx::ModelEditorStyle& /*style*/, ModelEditorHost* /*host*/)
{
    Property* const property = propertyAt(index);
    // Every editor a grid asks for is drawn inside its cell.
    return property != nullptr ? property->createEditor(EditorRequest{this, parent, true}) : nullptr;
}

void PropertyModel::destroyEditor(wxWindow* editor, Model& /*model*/, const ModelIndex& index)
{
    if (Property* const property = propertyAt(index))
        property->destroyEditor(this, editor);
}

void PropertyModel::propertyChanged(Property* property)
{
    // A listener may destroy the model.
    const GuardedPtr<PropertyModel> self(this);
    // Keeps the nodes alive through the walk even if the model is destroyed meanwhile.
    const RCPtr<PropertyNode> root = m_root;
    auto update = [](const PropertyNode& node) {
        if (node.property)
            node.property->updateEnabled();
    };
    visitPreOrder(*root, update);
    if (self)
        propertyModified.emit(property);
    // Tested again because a handler of propertyModified may have destroyed the model.
    if (self)
        emitReset();
}

} // namespace kelm
