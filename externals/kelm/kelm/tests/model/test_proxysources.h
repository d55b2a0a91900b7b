// Small source models for the proxy tests: a flat list of words and a tree of named nodes whose
// expansion the tree keeps.
#pragma once

#include "base/kelm_narrowcast.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_model.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Rows of text in column 0 and "r:c" in further columns; column titles "T0", "T1", ...
// insertRow(-1) appends an empty row, role 5 writes a row's text.
class WordList : public kelm::Model
{
public:
    // Fills the list without emitting signals, since nothing can be connected to a model still
    // being built. Without arguments it is an empty list of one column.
    explicit WordList(std::initializer_list<const wchar_t*> words = {}, int columns = 1) : m_columns(columns)
    {
        for (const wchar_t* word : words)
            m_words.emplace_back(word);
    }


    // The word is stored before the signal goes out, so a listener asking for the row count or the
    // text already sees the new row. With two words present, the third is announced as rows 2 to
    // 2.
    void append(const kelm::String& word)
    {
        m_words.push_back(word);
        const int row = kelm::narrow_cast<int>(m_words.size()) - 1;
        rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    }
    // The row must exist, as it is not checked. Listeners are told after the erase, so they can no
    // longer read the removed text from the model.
    void removeAt(int row)
    {
        m_words.erase(m_words.begin() + row);
        rowsRemoved.emit(kelm::ModelIndex::invalid(), row, row);
    }
    // Without a signal: the owner announces.
    std::vector<kelm::String>& rows() { return m_words; }

    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override
    {
        // Only the invalid index, which stands for the top level, has rows; a row used as parent
        // has none, and that keeps the list flat.
        return parent.isInvalid() ? kelm::narrow_cast<int>(m_words.size()) : 0;
    }
    int columnCount(const kelm::ModelIndex& /*parent*/) const override { return m_columns; }
    kelm::String columnTitle(int column, const kelm::ModelIndex& /*parent*/) const override
    {
        return kelm::String(L"T" + std::to_wstring(column));
    }
    kelm::String displayText(const kelm::ModelIndex& index, int /*role*/) const override
    {
        if (!isValidIndex(index))
            return kelm::String();
        if (index.column() == 0)
            return m_words[static_cast<std::size_t>(index.row())];
        // These cells are not stored but built from the position, so they change when rows above
        // them are removed: row 2, column 1 gives "2:1" and becomes "1:1".
        return kelm::String(std::to_wstring(index.row()) + L":" + std::to_wstring(index.column()));
    }
    // Any position other than -1 is refused without a change. The append goes through append(),
    // which also announces the row.
    bool insertRow(int row, const kelm::ModelIndex& /*parent*/) override
    {
        if (row != -1)
            return false;
        append(kelm::String());
        return true;
    }
    // An invalid index or another role returns false with nothing changed and no signal. Otherwise
    // the text is stored first and the change announced after, so listeners read the new text.
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override
    {
        if (!isValidIndex(index) || role != kelm::ValueRole::DisplayText)
            return false;
        m_words[static_cast<std::size_t>(index.row())] = value.toString();
        emitChanged(kelm::ModelSelection(index));
        return true;
    }

private:
    std::vector<kelm::String> m_words;
    int m_columns;
};

// A node of NamedTree: a name, children, and whether the tree keeps it expanded.
class NamedNode : public kelm::ModelPrivate
{
public:
    explicit NamedNode(const wchar_t* name, NamedNode* parent = nullptr) : name(name), parent(parent) {}

    // Returns the new child so that deeper levels can be built by chaining. The reference survives
    // later additions, because the vector moves only the counted pointers and not the nodes. No
    // signal is sent, so this is for building a tree before anything listens to it.
    NamedNode& add(const wchar_t* childName)
    {
        children.push_back(kelm::makeRC<NamedNode>(childName, this));
        return *children.back();
    }
    // Positions are searched for rather than stored, so inserting or removing siblings needs no
    // renumbering. Gives -1 for a node that is not a direct child.
    int rowOf(const NamedNode* child) const
    {
        for (std::size_t row = 0; row < children.size(); ++row) {
            if (children[row].get() == child)
                return kelm::narrow_cast<int>(row);
        }
        return -1;
    }

    kelm::String name;
    // Not an owning pointer: parents own their children through counted pointers, and a counted
    // pointer back up would form a cycle that is never freed. Null for the root.
    NamedNode* parent;
    bool expanded = false;
    int flags = kelm::ModelFlag::Default;
    std::vector<kelm::RCPtr<NamedNode>> children;
};

// A tree of named nodes; indexes carry their node. A node with children can expand.
class NamedTree : public kelm::Model
{
public:
    // The root has no name and is never given out as an index; the invalid index stands for it.
    NamedTree() : m_root(kelm::makeRC<NamedNode>(L"")) {}

    NamedNode& root() { return *m_root; }

    // Null for a valid index that carries no node, such as index() returns for a row out of range,
    // so rowCount() and index() check the result.
    NamedNode* nodeOf(const kelm::ModelIndex& index) const
    {
        return index.isInvalid() ? m_root.get() : static_cast<NamedNode*>(index.node());
    }
    kelm::ModelIndex indexOf(NamedNode& node) const
    {
        if (&node == m_root.get())
            return kelm::ModelIndex::invalid();
        return kelm::ModelIndex(node.parent->rowOf(&node), 0, &node);
    }
    // Inserts before row and announces it.
    void insert(NamedNode& parent, int row, const wchar_t* name)
    {
        // The row may equal the number of children, which appends. The tree changes before the
        // signal, so listeners can already look up the new row.
        parent.children.insert(parent.children.begin() + row, kelm::makeRC<NamedNode>(name, &parent));
        rowsInserted.emit(indexOf(parent), row, row);
    }
    // Both ends are included, hence the + 1: removing 1 to 2 from four children erases the two in
    // the middle and leaves the old rows 0 and 3.
    void remove(NamedNode& parent, int first, int last)
    {
        parent.children.erase(parent.children.begin() + first, parent.children.begin() + last + 1);
        rowsRemoved.emit(indexOf(parent), first, last);
    }

    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override
    {
        const NamedNode* node = nodeOf(parent);
        return node != nullptr ? kelm::narrow_cast<int>(node->children.size()) : 0;
    }
    int columnCount(const kelm::ModelIndex& /*parent*/) const override { return 1; }
    // A row out of range still gives an index with that row and column but without a node, for
    // which displayText() is empty and flags() is 0.
    kelm::ModelIndex index(int row, int column, const kelm::ModelIndex& parent) const override
    {
        NamedNode* node = nodeOf(parent);
        if (node == nullptr || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
            return kelm::ModelIndex(row, column);
        return kelm::ModelIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
    }
    // A child of the root reports the invalid index as its parent, in keeping with nodeOf(), which
    // maps that index back to the root.
    kelm::ModelIndex parent(const kelm::ModelIndex& index) const override
    {
        const NamedNode* node = static_cast<NamedNode*>(index.node());
        if (node == nullptr || node->parent == nullptr || node->parent == m_root.get())
            return kelm::ModelIndex::invalid();
        return indexOf(*node->parent);
    }
    kelm::String displayText(const kelm::ModelIndex& index, int /*role*/) const override
    {
        const NamedNode* node = static_cast<NamedNode*>(index.node());
        return node != nullptr ? node->name : kelm::String();
    }
    int flags(const kelm::ModelIndex& index) const override
    {
        const NamedNode* node = static_cast<NamedNode*>(index.node());
        return node != nullptr ? node->flags : 0;
    }
    bool hasChildren(const kelm::ModelIndex& index) const override
    {
        const NamedNode* node = static_cast<NamedNode*>(index.node());
        return node != nullptr && !node->children.empty();
    }
    bool isExpanded(const kelm::ModelIndex& index) const override
    {
        const NamedNode* node = static_cast<NamedNode*>(index.node());
        return node != nullptr && node->expanded;
    }
    // Stores the state without emitting a signal; an index without a node is ignored.
    void setExpanded(const kelm::ModelIndex& index, bool expanded) override
    {
        if (NamedNode* node = static_cast<NamedNode*>(index.node()))
            node->expanded = expanded;
    }

private:
    kelm::RCPtr<NamedNode> m_root;
};

} // namespace testsupport
