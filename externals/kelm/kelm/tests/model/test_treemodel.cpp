/*
 * Exercises a typed tree model whose rows are nodes: inserting and removing subtrees, mapping
 * nodes to indexes and back, walking, reordering, expansion, and the defaults given for indexes
 * that are not the tree's. An index carries its node, so tests take nodes from appendChild, turn
 * them into indexes with indexOf and ask the model through those. Sample supplies a tree of five
 * nodes, and a ModelRecorder attached after it is built logs what later calls announce. Insert and
 * remove events read as (parent row, first row, last row), with -1 as the parent row of top-level
 * rows.
 */
#include "model/kelm_treemodel.h"

#include "model/kelm_modelselection.h"
#include "test_modelrecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kelm::makeRC;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::Variant;
using testsupport::ModelRecorder;
namespace Role = kelm::ValueRole;

namespace {

// The value held by each node. Tests brace-initialise it in the order name, state, as in
// Item{L"a1", 9}.
struct Item
{
    String name;
    int state = 0;
};

// Column 0 shows the name and gets no setter; column 1 reads and writes state under the CheckState
// role. The order of the addColumn calls gives the column numbers used in the tests.
class ItemTraits : public kelm::ModelTraits<Item>
{
public:
    ItemTraits()
    {
        // The reference is finished with before the next addColumn call, so nothing here depends
        // on it staying valid while columns are added.
        auto& name = addColumn(L"Name");
        name.displayText = [](const Item& item) { return item.name; };
        name.flags = kelm::ModelFlag::Checkable;
        auto& state = addColumn(L"State");
        kelm::bindValue(state, Role::CheckState, &Item::state, [](Item& item, const Variant& value) {
            item.state = value.toInt32();
        });
    }
};

using Tree = kelm::TTreeModel<Item, ItemTraits>;
using Node = Tree::Node;

// Makes a loose node that is in no tree yet. Branches are put together from such nodes before
// insertChild takes them in.
Tree::NodePtr node(const wchar_t* name)
{
    return makeRC<Node>(Item{name});
}

// The names met by next from the invalid index to the end.
std::vector<String> preorder(const Tree& tree)
{
    std::vector<String> names;
    // The invalid index is both ends of the walk: next of it gives the first row, and next of the
    // last row gives it back, which stops the loop.
    for (ModelIndex at = tree.next(ModelIndex::invalid()); at.isValid(); at = tree.next(at))
        names.push_back(tree.displayText(at, Role::DisplayText));
    return names;
}

// top
//   a
//     a1
//   b
// second
struct Sample
{
    Sample()
    {
        // A null parent means the top level. Member initialisers run before this body, so the tree
        // already exists here.
        top = tree->appendChild(nullptr, Item{L"top"});
        a = tree->appendChild(top, Item{L"a"});
        tree->appendChild(a, Item{L"a1"});
        tree->appendChild(top, Item{L"b"});
        second = tree->appendChild(nullptr, Item{L"second"});
    }

    // Held by pointer so that a test can destroy the tree while indexes to its nodes live on.
    std::unique_ptr<Tree> tree = std::make_unique<Tree>();
    // These pointers do not own their nodes. Once a node is removed from the tree, its pointer
    // here must not be used unless something else still holds the node.
    Node* top = nullptr;
    Node* a = nullptr;
    Node* second = nullptr;
};

} // namespace

TEST(TreeModel, InsertingASubtreeAnnouncesEveryLevel)
{
    Tree tree;
    Node* const top = tree.appendChild(nullptr, Item{L"top"});
    tree.appendChild(top, Item{L"first"});
    auto branch = node(L"branch");
    Node* const leaf = branch->insertChild(0, node(L"x"));
    branch->insertChild(1, node(L"y"));
    leaf->insertChild(0, node(L"x1"));

    ModelRecorder recorder(tree);
    // Position 9 is clamped to 1, behind "first", and the very node passed in is linked, not a
    // copy. Events run from the top down: branch under top (0,1,1), its children x and y under row
    // 1 (1,0,1), then x1 under x (0,0,0). A listener thus hears of a parent before its children.
    Node* const inserted = tree.insertChild(top, 9, branch);
    ASSERT_EQ(inserted, branch.get());
    EXPECT_EQ(inserted->parent(), top);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"inserted(0,1,1)", "inserted(1,0,1)", "inserted(0,0,0)"}));

    EXPECT_EQ(tree.insertChild(top, -5, node(L"front"))->row(), 0) << "positions are clamped";
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"inserted(0,0,0)"}));
}

TEST(TreeModel, IndexesCarryTheirRowsNodes)
{
    Sample sample;
    const Tree& tree = *sample.tree;
    const ModelIndex top = tree.index(0, 0, ModelIndex::invalid());
    EXPECT_EQ(tree.nodeOf(top), sample.top);
    EXPECT_EQ(tree.indexOf(sample.top), top);
    // Both columns of a row share one node; the column travels separately in the index.
    const ModelIndex a = tree.index(0, 1, top);
    EXPECT_EQ(tree.nodeOf(a), sample.a);
    EXPECT_EQ(tree.parent(tree.index(0, 0, top)), top);
    EXPECT_EQ(tree.parent(a), ModelIndex(0, 1, sample.top)) << "the parent in the index's column";
    EXPECT_TRUE(tree.parent(top).isInvalid());

    EXPECT_TRUE(tree.index(2, 0, top).isInvalid());
    // Row -2 is refused like any row out of range, but -1 passes as the row of a whole column and
    // yields an index without a node.
    EXPECT_TRUE(tree.index(-2, 0, top).isInvalid());
    EXPECT_EQ(tree.index(-1, 1, top), ModelIndex(-1, 1)) << "a whole column";
    EXPECT_EQ(tree.nodeOf(ModelIndex::invalid()), nullptr);
    // The root is the hidden parent of the top-level rows and no row itself, so its index is the
    // invalid one.
    EXPECT_TRUE(tree.indexOf(&tree.root()).isInvalid());
    EXPECT_EQ(tree.rowCount(), 2);
    EXPECT_EQ(tree.rowCount(top), 2);
    EXPECT_TRUE(tree.hasChildren(top));
    EXPECT_FALSE(tree.hasChildren(tree.index(1, 0, top)));

    // setRow with the model moves an index to the node of its new row.
    ModelIndex moving = tree.index(0, 0, top);
    moving.setRow(1, &tree);
    EXPECT_EQ(tree.displayText(moving, Role::DisplayText), L"b");
}

TEST(TreeModel, IsEmptyCountsTopLevelRowsOnly)
{
    Tree tree;
    EXPECT_TRUE(tree.isEmpty());
    Node* const top = tree.appendChild(nullptr, Item{L"top"});
    tree.appendChild(top, Item{L"child"});
    EXPECT_FALSE(tree.isEmpty());
}

TEST(TreeModel, NextAndPreviousWalkInPreorder)
{
    Sample sample;
    const Tree& tree = *sample.tree;
    EXPECT_EQ(preorder(tree), (std::vector<String>{L"top", L"a", L"a1", L"b", L"second"}));
    std::vector<String> backwards;
    // Going backwards starts at the last row and is the exact reverse of the forward walk. From b
    // it steps to a1, the last descendant of the sibling before, and only then to a.
    for (ModelIndex at = tree.previous(ModelIndex::invalid()); at.isValid(); at = tree.previous(at))
        backwards.push_back(tree.displayText(at, Role::DisplayText));
    EXPECT_EQ(backwards, (std::vector<String>{L"second", L"b", L"a1", L"a", L"top"}));
}

TEST(TreeModel, CellsComeFromTheColumnsOverTheNodesValue)
{
    Sample sample;
    Tree& tree = *sample.tree;
    ModelRecorder recorder(tree);
    const ModelIndex a = tree.indexOf(sample.a, 1);
    EXPECT_EQ(tree.displayText(tree.indexOf(sample.a), Role::DisplayText), L"a");
    EXPECT_EQ(tree.columnTitle(1, ModelIndex::invalid()), L"State");
    // The traits set only Checkable on the column; the Default part is in the answer as well.
    EXPECT_EQ(tree.flags(tree.indexOf(sample.a)), kelm::ModelFlag::Checkable | kelm::ModelFlag::Default);
    EXPECT_EQ(tree.flags(ModelIndex(0, 0)), 0) << "an index without node is no row of a tree";
    // The 2 passes through the column's setter lambda into Item::state, and the read comes back
    // through the bound member.
    EXPECT_TRUE(tree.setData(a, Role::CheckState, Variant(2)));
    EXPECT_EQ(sample.a->value().state, 2);
    EXPECT_EQ(tree.data(a, Role::CheckState), Variant(2));
    // The state column has no setter for this role. The refused write adds no event, so the single
    // one recorded below belongs to the write before.
    EXPECT_FALSE(tree.setData(a, Role::DisplayText, Variant(L"x")));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"changed(0:1)"}));
}

TEST(TreeModel, RemovedNodesLeaveTheTreeButLiveInTheirIndexes)
{
    Sample sample;
    Tree& tree = *sample.tree;
    // Taken while a is still in the tree; this index is what keeps the a1 node once its branch is
    // removed.
    const ModelIndex a1 = tree.index(0, 0, tree.indexOf(sample.a));
    ModelRecorder recorder(tree);
    EXPECT_FALSE(tree.removeChild(sample.top, 5));
    // Removing a takes a1 out with it, but only the removed row itself is announced, not its
    // descendants.
    EXPECT_TRUE(tree.removeChild(sample.top, 0));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(0,0,0)"}));
    EXPECT_EQ(tree.rowCount(tree.indexOf(sample.top)), 1);
    // The index still carries a node, but the tree no longer counts it as its own, so each query
    // falls back to its default.
    EXPECT_EQ(tree.nodeOf(a1), nullptr);
    EXPECT_FALSE(tree.isValidIndex(a1));
    EXPECT_TRUE(tree.parent(a1).isInvalid());
    EXPECT_EQ(tree.displayText(a1, Role::DisplayText), L"");

    // The index keeps its node past the model.
    sample.tree.reset();
    // Nodes of this tree are of type Node, which makes the cast valid. The value is intact, and
    // the parent reads null now that the branch is gone.
    auto* const node = static_cast<Node*>(a1.node());
    EXPECT_EQ(node->value().name, L"a1");
    EXPECT_EQ(node->parent(), nullptr);
}

TEST(TreeModel, InsertRefusesNodesThatWouldCloseALoopOrLiveTwice)
{
    Sample sample;
    Tree& tree = *sample.tree;
    ModelRecorder recorder(tree);
    // Top is an ancestor of a, so this would close a loop. In the next call a already has a parent
    // and would live in two places, and the last one passes no node at all. Each is refused with
    // null, without an event.
    EXPECT_EQ(tree.insertChild(sample.a, 0, Tree::NodePtr(sample.top)), nullptr);
    EXPECT_EQ(tree.insertChild(sample.second, 0, Tree::NodePtr(sample.a)), nullptr);
    EXPECT_EQ(tree.insertChild(nullptr, 0, Tree::NodePtr()), nullptr);
    auto outside = node(L"outside");
    EXPECT_EQ(tree.appendChild(outside.get(), Item{L"x"}), nullptr) << "the parent is not in this tree";
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(preorder(tree), (std::vector<String>{L"top", L"a", L"a1", L"b", L"second"}));
}

TEST(TreeModel, FindVisitAndReorder)
{
    Sample sample;
    Tree& tree = *sample.tree;
    // A child of top named "a1" as well: found before the grandchild.
    tree.appendChild(sample.top, Item{L"a1", 9});
    // The search goes level by level. State 9 marks the child of top; the a1 below a has state 0,
    // so a depth-first search would have shown up here.
    const Node* found = tree.findNode([](const Item& item) { return item.name == L"a1"; });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value().state, 9);
    // The second argument is the node whose descendants are searched. That node itself is not
    // tested, so top is not found below top.
    EXPECT_EQ(tree.findNode([](const Item& item) { return item.name == L"top"; }, sample.top), nullptr);
    EXPECT_EQ(tree.findNode([](const Item& item) { return item.name == L"none"; }), nullptr);

    std::vector<String> visited;
    // The same level order, again without the starting node: a, b and the new a1 first, then the
    // a1 below a.
    Tree::forEachDescendant(*sample.top, [&visited](Node& node) { visited.push_back(node.value().name); });
    EXPECT_EQ(visited, (std::vector<String>{L"a", L"b", L"a1", L"a1"}));

    ModelRecorder recorder(tree);
    int aboutToChange = 0;
    tree.structureAboutToChange.connect([&aboutToChange] { ++aboutToChange; });
    // Sorts the direct children of top in descending order, from a, b, a1 to b, a1, a.
    // Grandchildren are not sorted but go along with their parent: the old a1 still follows a in
    // the walk.
    tree.reorderChildren(sample.top, [](const Item& x, const Item& y) { return y.name < x.name; });
    EXPECT_EQ(aboutToChange, 1);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"structure", "reset"})) << "rows moved: a structure change";
    EXPECT_EQ(preorder(tree), (std::vector<String>{L"top", L"b", L"a1", L"a", L"a1", L"second"}));

    auto outside = node(L"outside");
    tree.reorderChildren(outside.get(), [](const Item&, const Item&) { return false; });
    EXPECT_TRUE(recorder.events.empty()) << "a parent outside the tree";
}

// The tree keeps each node's expansion on the node, so it moves with the node; the root is
// always expanded and indexes of no node of this tree are not.
TEST(TreeModel, ExpansionIsKeptOnTheNode)
{
    Sample sample;
    Tree& tree = *sample.tree;
    ModelRecorder recorder(tree);
    EXPECT_TRUE(tree.isExpanded(ModelIndex::invalid()));
    EXPECT_FALSE(tree.isExpanded(tree.indexOf(sample.top)));
    tree.setExpanded(tree.indexOf(sample.top), true);
    EXPECT_TRUE(sample.top->isExpanded());
    // With a null parent the top level is sorted. "second" comes before "top", so top moves to row
    // 1 and must bring its expanded state along, while row 0 must not inherit it.
    tree.reorderChildren(nullptr, [](const Item& x, const Item& y) { return x.name < y.name; });
    ASSERT_EQ(sample.top->row(), 1);
    EXPECT_TRUE(tree.isExpanded(tree.index(1, 0, ModelIndex::invalid())));
    EXPECT_FALSE(tree.isExpanded(tree.index(0, 0, ModelIndex::invalid())));
    // An index in column 1 collapses the row just the same; expansion belongs to the row, not to a
    // cell.
    tree.setExpanded(tree.indexOf(sample.top, 1), false);
    EXPECT_FALSE(tree.isExpanded(tree.indexOf(sample.top)));

    // The pointer from makeRC is a temporary that ends with this statement. From then on the index
    // alone keeps the node alive.
    const ModelIndex foreign(0, 0, makeRC<Node>(Item{L"foreign"}).get());
    tree.setExpanded(foreign, true);
    EXPECT_FALSE(tree.isExpanded(foreign));
    EXPECT_FALSE(tree.isExpanded(ModelIndex(0, 0))) << "an index without node";
    // Discards the events of the reordering above, so that the last check sees only what
    // setExpanded causes.
    recorder.take();
    tree.setExpanded(tree.indexOf(sample.a), true);
    EXPECT_TRUE(recorder.events.empty()) << "expansion is no change of the rows";
}

TEST(TreeModel, SelectRangeTakesTheTreesNodes)
{
    Sample sample;
    const Tree& tree = *sample.tree;
    // The two corner indexes carry no nodes. The selection gets the node of each row from the
    // tree, which is what lets it tell equal row numbers under different parents apart.
    const ModelSelection selection(ModelIndex(0, 0), ModelIndex(1, 0), tree);
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(tree.nodeOf(selection.at(0)), sample.top);
    EXPECT_EQ(tree.nodeOf(selection.at(1)), sample.second);
    EXPECT_TRUE(selection.contains(tree.indexOf(sample.second)));
    EXPECT_FALSE(selection.contains(tree.indexOf(sample.a))) << "row 0 of another parent";
}

TEST(TreeModel, ListenerThatDropsTheModelWhileASubtreeIsAnnounced)
{
    auto tree = std::make_unique<Tree>();
    auto branch = node(L"branch");
    branch->insertChild(0, node(L"leaf"));
    int heard = 0;
    // The listener destroys the tree in the middle of insertChild. The leaf's announcement would
    // come next, so heard staying at 1 shows that the insert notices and stops. The local branch
    // pointer keeps the nodes alive for the last check.
    tree->rowsInserted.connect([&heard, &tree] {
        ++heard;
        tree.reset();
    });
    tree->insertChild(nullptr, 0, branch);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(branch->childCount(), 1);
}

TEST(TreeModel, IndexesOutsideTheTreeGetDefaults)
{
    Sample sample;
    Tree& tree = *sample.tree;
    ModelRecorder recorder(tree);
    const ModelIndex foreign(0, 0, makeRC<Node>(Item{L"foreign"}).get());
    // The first three carry no node, the fourth carries a node of no tree, and the last two have a
    // valid node but a column outside the two that exist.
    const ModelIndex cases[] = {
        {0, 0}, {-1, 0}, {5, 0}, foreign, ModelIndex(0, 9, sample.top), ModelIndex(0, -1, sample.top),
    };
    for (const ModelIndex& index : cases) {
        EXPECT_EQ(tree.displayText(index, Role::DisplayText), L"");
        EXPECT_FALSE(tree.setData(index, Role::CheckState, Variant(1)));
        EXPECT_EQ(tree.createEditor(nullptr, tree, index, {}, nullptr), nullptr);
    }
    // Neither a foreign node nor an index without a node is taken for the top level, which would
    // have answered 2.
    EXPECT_EQ(tree.rowCount(foreign), 0);
    EXPECT_EQ(tree.rowCount(ModelIndex(0, 0)), 0);
    EXPECT_TRUE(tree.index(0, 0, foreign).isInvalid());
    EXPECT_TRUE(tree.parent(foreign).isInvalid());
    EXPECT_TRUE(tree.indexOf(static_cast<Node*>(foreign.node())).isInvalid());
    EXPECT_FALSE(tree.removeChild(static_cast<Node*>(foreign.node()), 0));
    EXPECT_TRUE(recorder.events.empty());
}

// Every row reached by the walk maps to its node and back, and its parent's index is the
// index of the node's parent; removal announces the row under the parent's index.
TEST(TreeModel, IndexesNodesAndParentsRoundTripAndRemovalNamesTheParent)
{
    Sample sample;
    Tree& tree = *sample.tree;
    for (ModelIndex at = tree.next(ModelIndex::invalid()); at.isValid(); at = tree.next(at)) {
        Node* const node = tree.nodeOf(at);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(tree.indexOf(node), at);
        EXPECT_EQ(tree.index(at.row(), 0, tree.parent(at)), at);
        // For top-level rows both sides are the invalid index, so the comparison holds there as
        // well.
        EXPECT_EQ(tree.parent(at), tree.indexOf(node->parent()));
        EXPECT_TRUE(tree.isValidIndex(at));
    }

    ModelRecorder recorder(tree);
    const ModelIndex a1 = tree.index(0, 0, tree.indexOf(sample.a));
    // The node a has one child, so 1 is just past the end and -1 just before the start. A refused
    // removal announces nothing.
    EXPECT_FALSE(tree.removeChild(sample.a, 1));
    EXPECT_FALSE(tree.removeChild(sample.a, -1));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(tree.removeChild(sample.top, 0));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(0,0,0)"}));
    EXPECT_EQ(tree.nodeOf(a1), nullptr) << "a node of the removed subtree is no longer the tree's";
    EXPECT_FALSE(tree.isValidIndex(a1));
    EXPECT_EQ(tree.displayText(a1, Role::DisplayText), L"");
    EXPECT_EQ(tree.flags(a1), 0);
    EXPECT_TRUE(tree.parent(a1).isInvalid());
    EXPECT_EQ(preorder(tree), (std::vector<String>{L"top", L"b", L"second"}));

    // The position is clamped and the announcement names the row the node ended up in.
    Node* const last = tree.insertChild(sample.top, 99, node(L"last"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"inserted(0,1,1)"}));
    // A null parent addresses the top level: row 1 is "second", announced under parent row -1. The
    // node added below top is not touched by this.
    EXPECT_TRUE(tree.removeChild(nullptr, 1));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,1,1)"}));
    EXPECT_EQ(tree.parent(tree.indexOf(last)), tree.index(0, 0, ModelIndex::invalid()));
    EXPECT_FALSE(tree.isEmpty());
}
