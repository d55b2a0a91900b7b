#include "import/can_importtreenodes.h"

#include <utility>

namespace {

template <class V>
kelm::TTreeModelValueNode<V>* appendNode(kelm::TTreeModelValueNode<V>& parent, const V& value,
                                         kelm::TTreeModelBase<V>* model)
{
    auto node = kelm::makeRC<kelm::TTreeModelValueNode<V>>(value);
    if (model != nullptr)
        return model->appendChild(&parent, std::move(node));
    return parent.insertChild(parent.childCount(), std::move(node));
}

template <class V, class Matches>
kelm::TTreeModelValueNode<V>* findBelow(const kelm::TTreeModelValueNode<V>& parent, const Matches& matches)
{
    for (const auto& child : parent.children())
        if (matches(std::as_const(*child).value()))
            return child.get();
    for (const auto& child : parent.children())
        if (auto* found = findBelow(*child, matches))
            return found;
    return nullptr;
}

template <class V, class Set>
void setBelow(kelm::TTreeModelValueNode<V>& node, const Set& set)
{
    for (const auto& child : node.children())
        set(child->value());
    for (const auto& child : node.children())
        setBelow(*child, set);
}

} // namespace

const void* ImportDbcNode::objectAddress() const
{
    return std::visit([](auto* object) -> const void* { return object; }, object);
}

ImportDbcTreeNode* appendImportNode(ImportDbcTreeNode& parent, const ImportDbcNode& value,
                                    kelm::TTreeModelBase<ImportDbcNode>* model)
{
    return appendNode(parent, value, model);
}

ImportObdiiTreeNode* appendImportNode(ImportObdiiTreeNode& parent, const ImportObdiiNode& value,
                                      kelm::TTreeModelBase<ImportObdiiNode>* model)
{
    return appendNode(parent, value, model);
}

ImportDbcTreeNode* findImportNode(const ImportDbcTreeNode& parent, const ImportDbcNode& wanted)
{
    const int tag = wanted.tag();
    const void* const object = tag == -1 ? nullptr : wanted.objectAddress();
    return findBelow(parent, [tag, object](const ImportDbcNode& row) {
        return row.tag() == tag && (tag == -1 || row.objectAddress() == object);
    });
}

ImportObdiiTreeNode* findImportNode(const ImportObdiiTreeNode& parent, const ImportObdiiNode& wanted)
{
    const std::uint64_t key = wanted.key;
    return findBelow(parent, [key](const ImportObdiiNode& row) { return row.key == key; });
}

void setSubtreeState(ImportDbcTreeNode& node, int state)
{
    setBelow(node, [state](ImportDbcNode& row) { row.checkState = state; });
}

void setSubtreeState(ImportObdiiTreeNode& node, int state)
{
    setBelow(node, [state](ImportObdiiNode& row) { row.state = state; });
}
