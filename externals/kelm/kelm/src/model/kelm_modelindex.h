// Model indexes: the value that names one cell, one whole row or one whole column of an item
// model. Flat models leave the node empty; tree models put a counted reference to their own
// node of the row into it, so an index keeps its row's node alive while it is held.
#pragma once

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <iosfwd>

namespace kelm {

class Model;

// The node a tree-shaped model keeps for one row. Its count is atomic because indexes may be
// copied on other threads, though they are used on the GUI thread only.
class ModelPrivate : public RCObject
{
public:
    // Whether this node stands for the same row as other. Two indexes with equal rows and
    // columns but different nodes are equal only when this test says so. Nodes compare by
    // identity unless a model's nodes know better.
    virtual bool isEquivalent(const ModelPrivate& other) const noexcept;
};

// Row (32 bits), column (31 bits, all ones meaning every column), whether the index holds a
// counted reference, and the node. The invalid index, which is also the root (the parent of
// every top-level row), is row -1, all columns, no node.
class ModelIndex
{
public:
    static constexpr int AllColumns = -1;

    // The invalid index, one process-wide constant.
    static const ModelIndex& invalid();

    ModelIndex() noexcept;
    // The column is cut to 31 bits. A node is referenced while the index lives.
    ModelIndex(int row, int column, ModelPrivate* node = nullptr) noexcept;
    ModelIndex(const ModelIndex& other) noexcept;
    // The source keeps its row and column but loses its node and ownership.
    ModelIndex(ModelIndex&& other) noexcept;
    ModelIndex& operator=(const ModelIndex& other) noexcept;
    ModelIndex& operator=(ModelIndex&& other) noexcept;
    ~ModelIndex();

    int row() const noexcept { return m_row; }
    int column() const noexcept { return m_column; }
    ModelPrivate* node() const noexcept { return m_node; }
    bool ownsNode() const noexcept { return m_ownsNode != 0; }

    bool isValid() const noexcept { return !isInvalid(); }
    bool isInvalid() const noexcept;
    bool isWholeRow() const noexcept { return m_column == AllColumns; }

    // Nothing when the row is already row. Without a model only the row changes, and an index
    // holding a node throws Exception ("ModelIndex::setRow suspicious state"): its node belongs
    // to the old row. With a model the index becomes model.index(row, its column, its parent).
    void setRow(int row, const Model* model);

    // Same node, or both own a node and the first node finds the second equivalent.
    static bool sameNode(const ModelIndex& a, const ModelIndex& b) noexcept;

    // Rows equal, 31-bit columns equal and the same node.
    friend bool operator==(const ModelIndex& a, const ModelIndex& b) noexcept
    {
        return a.m_row == b.m_row && a.m_column == b.m_column && sameNode(a, b);
    }

    // The column as the index stores it: the low 31 bits, sign-extended.
    static int cutColumn(int column) noexcept
    {
        return static_cast<int>(static_cast<std::uint32_t>(column) << 1) >> 1;
    }

private:
    void releaseNode() noexcept;

    std::int32_t m_row;
    std::int32_t m_column : 31;
    std::uint32_t m_ownsNode : 1;
    ModelPrivate* m_node;
};

// Shows row, column and node in test failures.
void PrintTo(const ModelIndex& index, std::ostream* out);

} // namespace kelm
