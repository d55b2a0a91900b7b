#include "model/kelm_modelindex.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <utility>

using kelm::ModelIndex;
using kelm::ModelPrivate;

namespace {

// A node that reports its deletion and compares equal to nodes of the same key.
class KeyedNode : public ModelPrivate
{
public:
    KeyedNode(int key, bool& deleted) : m_key(key), m_deleted(deleted) {}
    ~KeyedNode() override { m_deleted = true; }

    bool isEquivalent(const ModelPrivate& other) const noexcept override
    {
        const auto* keyed = dynamic_cast<const KeyedNode*>(&other);
        return keyed != nullptr && keyed->m_key == m_key;
    }

private:
    int m_key;
    bool& m_deleted;
};

// A node with the default equivalence: identity.
class PlainNode : public ModelPrivate
{
};

} // namespace

TEST(ModelIndex, InvalidIndexIsTheRootWithoutNode)
{
    const ModelIndex& invalid = ModelIndex::invalid();
    EXPECT_EQ(invalid.row(), -1);
    EXPECT_EQ(invalid.column(), ModelIndex::AllColumns);
    EXPECT_EQ(invalid.node(), nullptr);
    EXPECT_TRUE(invalid.isInvalid());
    EXPECT_EQ(ModelIndex(), invalid);
    EXPECT_EQ(&ModelIndex::invalid(), &invalid);
    EXPECT_TRUE(ModelIndex(0, 0).isValid());
}

TEST(ModelIndex, ColumnIsCutToThirtyOneBits)
{
    struct Case
    {
        int given;
        int stored;
    } cases[] = {
        {-1, ModelIndex::AllColumns}, {0x7FFFFFFF, ModelIndex::AllColumns}, {0x40000000, -0x40000000},
        {0x3FFFFFFF, 0x3FFFFFFF},     {7, 7},
    };
    for (const Case& c : cases) {
        const ModelIndex index(3, c.given);
        EXPECT_EQ(index.column(), c.stored) << c.given;
        EXPECT_FALSE(index.ownsNode());
    }
    EXPECT_TRUE(ModelIndex(3, -1).isWholeRow());
    // Row -1 of every column is the invalid index, whatever the top bit said.
    EXPECT_TRUE(ModelIndex(-1, 0x7FFFFFFF).isInvalid());
}

TEST(ModelIndex, CopiesCountTheNodeAndTheLastReleaseDeletesIt)
{
    bool deleted = false;
    auto* node = new KeyedNode(1, deleted);
    {
        const ModelIndex first(2, 0, node);
        EXPECT_TRUE(first.ownsNode());
        EXPECT_EQ(node->refCount(), 1);
        {
            const ModelIndex copy(first);
            EXPECT_EQ(node->refCount(), 2);
            ModelIndex assigned;
            assigned = copy;
            EXPECT_EQ(node->refCount(), 3);
            assigned = assigned;
            EXPECT_EQ(node->refCount(), 3);
        }
        EXPECT_EQ(node->refCount(), 1);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(ModelIndex, MoveTransfersTheReferenceAndLeavesRowAndColumn)
{
    bool deleted = false;
    auto* node = new KeyedNode(1, deleted);
    ModelIndex source(4, 5, node);
    const ModelIndex moved(std::move(source));
    EXPECT_EQ(node->refCount(), 1);
    EXPECT_EQ(moved.node(), node);
    EXPECT_TRUE(moved.ownsNode());
    EXPECT_EQ(source.node(), nullptr);
    EXPECT_FALSE(source.ownsNode());
    EXPECT_EQ(source.row(), 4);
    EXPECT_EQ(source.column(), 5);

    ModelIndex target(9, 9, new KeyedNode(2, deleted));
    deleted = false;
    ModelIndex again(moved);
    target = std::move(again);
    EXPECT_TRUE(deleted) << "the node target held before";
    EXPECT_EQ(node->refCount(), 2);
}

TEST(ModelIndex, EqualityAsksTheNodesEquivalence)
{
    bool deleted = false;
    const ModelIndex a(1, 2, new KeyedNode(7, deleted));
    const ModelIndex sameKey(1, 2, new KeyedNode(7, deleted));
    const ModelIndex otherKey(1, 2, new KeyedNode(8, deleted));
    EXPECT_EQ(a, sameKey);
    EXPECT_NE(a, otherKey);
    EXPECT_NE(a, ModelIndex(1, 3, a.node()));
    EXPECT_NE(a, ModelIndex(1, 2)) << "a node never matches no node";

    const ModelIndex plain(1, 2, new PlainNode);
    const ModelIndex otherPlain(1, 2, new PlainNode);
    EXPECT_NE(plain, otherPlain);
    EXPECT_EQ(plain, ModelIndex(1, 2, plain.node()));
}

TEST(ModelIndex, SetRowWithoutModel)
{
    ModelIndex flat(1, 2);
    flat.setRow(5, nullptr);
    EXPECT_EQ(flat, ModelIndex(5, 2));

    bool deleted = false;
    ModelIndex tree(1, 2, new KeyedNode(1, deleted));
    tree.setRow(1, nullptr);   // the same row: nothing to do
    EXPECT_EQ(testsupport::thrownMessage([&] { tree.setRow(2, nullptr); }), L"ModelIndex::setRow suspicious state");
    EXPECT_EQ(tree.row(), 1);
}

// Tree nodes hold indexes of their own children: assigning such an index over the last index
// of its node frees the node, and the child must be counted before that happens.
TEST(ModelIndex, AssigningAnIndexThatLivesInsideTheReleasedNode)
{
    struct Holder : ModelPrivate
    {
        explicit Holder(bool& deleted) : child(0, 0, new KeyedNode(5, deleted)) {}
        ModelIndex child;
    };
    for (const bool move : {false, true}) {
        bool childDeleted = false;
        auto* holder = new Holder(childDeleted);
        ModelPrivate* const child = holder->child.node();
        ModelIndex index(1, 0, holder);
        if (move)
            index = std::move(holder->child);
        else
            index = holder->child;
        EXPECT_EQ(index.node(), child) << move;
        EXPECT_EQ(child->refCount(), 1) << move;
        EXPECT_FALSE(childDeleted) << move;
        index = ModelIndex::invalid();
        EXPECT_TRUE(childDeleted) << move;
    }
}
