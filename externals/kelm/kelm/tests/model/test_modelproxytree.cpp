#include "model/kelm_modelproxytree.h"

#include "model/kelm_treemodel.h"
#include "test_modelrecorder.h"
#include "test_proxysources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelProxyTree;
using kelm::String;
using testsupport::ModelRecorder;
using testsupport::NamedNode;
using testsupport::NamedTree;

namespace {

using Events = std::vector<std::string>;

std::vector<String> lines(const ModelProxyTree& proxy)
{
    std::vector<String> texts;
    for (int line = 0; line < proxy.rowCount(); ++line)
        texts.push_back(proxy.displayText(ModelIndex(line, 0), 5));
    return texts;
}

// A (A.0 (A.0.x), A.1), B, C.
class TreeProxyTest : public ::testing::Test
{
protected:
    TreeProxyTest()
    {
        NamedNode& a = m_tree.root().add(L"A");
        a.add(L"A.0").add(L"A.0.x");
        a.add(L"A.1");
        m_tree.root().add(L"B");
        m_tree.root().add(L"C");
        m_proxy.setSourceModel(&m_tree);
    }

    NamedNode& node(int row) { return *m_tree.root().children[static_cast<std::size_t>(row)]; }

    NamedTree m_tree;
    ModelProxyTree m_proxy;
};

TEST_F(TreeProxyTest, ExpandingShowsChildrenAsLines)
{
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C"}));
    ModelRecorder recorder(m_proxy);
    EXPECT_TRUE(m_proxy.expand(ModelIndex(0, 0)));
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.1", L"B", L"C"}));
    EXPECT_TRUE(node(0).expanded) << "the source keeps the expansion";
    EXPECT_EQ(m_proxy.mapFromSource(m_tree.indexOf(node(2))), ModelIndex(4, 0));
    EXPECT_EQ(m_proxy.mapToSource(ModelIndex(2, 0)), m_tree.indexOf(*node(0).children[1]));
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(0, 0)));
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(1, 0)));

    EXPECT_FALSE(m_proxy.expand(ModelIndex(0, 0))) << "already expanded";
    EXPECT_FALSE(m_proxy.expand(ModelIndex(3, 0))) << "B cannot expand";
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(m_proxy.mapFromSource(m_tree.indexOf(*node(0).children[0]->children[0])), ModelIndex::invalid())
        << "below a collapsed ancestor";
}

TEST_F(TreeProxyTest, CollapsingKeepsTheSubTreeForTheNextExpansion)
{
    m_proxy.expand(ModelIndex(0, 0));
    m_proxy.expand(ModelIndex(1, 0));
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
    EXPECT_TRUE(m_proxy.collapse(ModelIndex(0, 0)));
    EXPECT_FALSE(node(0).expanded);
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C"}));
    EXPECT_FALSE(m_proxy.collapse(ModelIndex(0, 0))) << "not expanded";
    EXPECT_TRUE(m_proxy.expand(ModelIndex(0, 0)));
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
}

TEST_F(TreeProxyTest, DepthCountsEveryAncestorWhereIndentationSkipsNoIndentOnes)
{
    m_proxy.expandAll(true);   // A A.0 A.0.x A.1 B C
    node(0).flags |= kelm::ModelFlag::NoIndent;
    struct Case { int line; int depth; int indent; } cases[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 1, 0}, {4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_proxy.depth(ModelIndex(c.line, 0)), c.depth) << c.line;
        EXPECT_EQ(m_proxy.indentLevel(ModelIndex(c.line, 0)), c.indent) << c.line;
    }
    EXPECT_EQ(m_proxy.depth(ModelIndex::invalid()), 0);
    m_proxy.setSourceModel(nullptr);
    EXPECT_EQ(m_proxy.depth(ModelIndex(2, 0)), 0) << "no source";
}

TEST_F(TreeProxyTest, FlatModeListsEveryNodeInPreOrderAndLeavesTheExpansionAlone)
{
    m_proxy.expand(ModelIndex(0, 0));   // A A.0 A.1 B C: A.0 collapsed
    ModelRecorder recorder(m_proxy);
    m_proxy.setFlat(true);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
    NamedNode& a0 = *node(0).children[0];
    struct Case { int line; NamedNode* node; int depth; } cases[] = {
        {0, &node(0), 0}, {1, &a0, 1}, {2, a0.children[0].get(), 2},
        {3, node(0).children[1].get(), 1}, {4, &node(1), 0}, {5, &node(2), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_proxy.mapToSource(ModelIndex(c.line, 0)), m_tree.indexOf(*c.node)) << c.line;
        EXPECT_EQ(m_proxy.mapFromSource(m_tree.indexOf(*c.node)), ModelIndex(c.line, 0)) << c.line;
        EXPECT_EQ(m_proxy.depth(ModelIndex(c.line, 0)), c.depth) << c.line;
    }
    EXPECT_EQ(m_proxy.mapToSource(ModelIndex(6, 0)), ModelIndex::invalid());
    EXPECT_EQ(m_proxy.mapFromSource(ModelIndex::invalid()), ModelIndex::invalid());

    EXPECT_FALSE(m_proxy.collapse(ModelIndex(0, 0)));
    EXPECT_FALSE(m_proxy.expand(ModelIndex(1, 0)));
    m_proxy.toggle(ModelIndex(0, 0));
    EXPECT_TRUE(recorder.take().empty()) << "expansion does nothing while flat";
    EXPECT_TRUE(node(0).expanded);
    EXPECT_FALSE(a0.expanded);
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(0, 0)));
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(1, 0)));

    m_tree.insert(a0, 0, L"new");   // under a collapsed node: still a line
    EXPECT_EQ(recorder.take(), Events{"reset"});
    m_tree.remove(m_tree.root(), 1, 1);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"new", L"A.0.x", L"A.1", L"C"}));

    m_proxy.setFlat(false);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.1", L"C"})) << "the tree as it was shown";
}

TEST(ModelProxyTreeFlat, EveryLineOfARandomTreeMapsBothWays)
{
    NamedTree tree;
    std::mt19937 random(7);
    std::vector<NamedNode*> nodes{&tree.root()};
    std::vector<NamedNode*> preOrder;
    for (int i = 0; i < 300; ++i) {
        NamedNode* parent = nodes[random() % nodes.size()];
        nodes.push_back(&parent->add(std::to_wstring(i).c_str()));
    }
    const auto walk = [&preOrder](const auto& self, NamedNode& n) -> void {
        for (const auto& child : n.children) {
            preOrder.push_back(child.get());
            self(self, *child);
        }
    };
    walk(walk, tree.root());
    ModelProxyTree proxy;
    proxy.setFlat(true);
    proxy.setSourceModel(&tree);
    ASSERT_EQ(proxy.rowCount(), static_cast<int>(preOrder.size()));
    for (int line = 0; line < proxy.rowCount(); ++line) {
        const ModelIndex inSource = tree.indexOf(*preOrder[static_cast<std::size_t>(line)]);
        ASSERT_EQ(proxy.mapToSource(ModelIndex(line, 0)), inSource) << line;
        ASSERT_EQ(proxy.mapFromSource(inSource), ModelIndex(line, 0)) << line;
    }
}

TEST_F(TreeProxyTest, ExpandAllAndBack)
{
    m_proxy.expandAll(true);
    EXPECT_EQ(m_proxy.rowCount(), 6);
    EXPECT_EQ(m_proxy.indentLevel(ModelIndex(0, 0)), 0);
    EXPECT_EQ(m_proxy.indentLevel(ModelIndex(2, 0)), 2);
    node(0).flags |= kelm::ModelFlag::NoIndent;
    EXPECT_EQ(m_proxy.indentLevel(ModelIndex(1, 0)), 0) << "under a parent without indentation";
    m_proxy.expandAll(false);
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C"}));
}

TEST_F(TreeProxyTest, ToggleAndReveal)
{
    m_proxy.toggle(ModelIndex(0, 0));
    EXPECT_EQ(m_proxy.rowCount(), 5);
    m_proxy.toggle(ModelIndex(0, 0));
    EXPECT_EQ(m_proxy.rowCount(), 3);
    m_proxy.reveal(m_tree.indexOf(*node(0).children[0]->children[0]));
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
}

TEST_F(TreeProxyTest, NewSourceTakesItsStoredExpansion)
{
    node(0).expanded = true;
    node(0).children[0]->expanded = true;
    ModelProxyTree other;
    other.setSourceModel(&m_tree);
    EXPECT_EQ(other.rowCount(), 6);
}

TEST_F(TreeProxyTest, SourceRowsRemovedAndInserted)
{
    m_proxy.expand(ModelIndex(0, 0));   // A A.0 A.1 B C
    ModelRecorder recorder(m_proxy);
    m_tree.remove(m_tree.root(), 1, 2);
    EXPECT_EQ(recorder.take(), Events{"removed(-1,3,4)"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.1"}));

    m_tree.insert(m_tree.root(), 0, L"Z");
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,0,0)"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"Z", L"A", L"A.0", L"A.1"}));
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(1, 0))) << "A's record moved down with it";

    m_tree.remove(m_tree.root(), 1, 1);
    EXPECT_EQ(recorder.take(), Events{"removed(-1,1,3)"}) << "A with its shown children";
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"Z"}));
}

TEST_F(TreeProxyTest, RowsOfAParentWithoutRecordAreIgnored)
{
    ModelRecorder recorder(m_proxy);
    m_tree.insert(*node(0).children[0], 0, L"new");
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(m_proxy.rowCount(), 3);
}

TEST_F(TreeProxyTest, StructureChangedRebuilds)
{
    m_proxy.expand(ModelIndex(0, 0));
    node(0).expanded = false;
    ModelRecorder recorder(m_proxy);
    m_tree.structureChanged.emit();
    // A's record stays with A, and collapses as the source says, which is announced.
    EXPECT_EQ(recorder.take(), (Events{"reset", "structure", "reset", "reset"}));
    EXPECT_EQ(m_proxy.rowCount(), 3);
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(0, 0)));
}

// After a reset the source's stored expansion rules again, top down, as when the proxy is
// attached: a shown line follows it, and so does a record no line shows, once its ancestor
// opens.
TEST_F(TreeProxyTest, AResetTakesTheStoredExpansionAgainTopDown)
{
    NamedNode& a0 = *node(0).children[0];
    ASSERT_TRUE(m_proxy.expand(ModelIndex(0, 0)));
    ASSERT_TRUE(m_proxy.expand(ModelIndex(1, 0)));
    ASSERT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));

    a0.expanded = false;
    m_tree.emitReset();
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.1", L"B", L"C"}));
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(1, 0)));

    a0.expanded = true;
    m_tree.emitReset();
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(1, 0)));

    // Under a collapsed A, A.0's record takes what the source stores while no line shows it.
    node(0).expanded = false;
    m_tree.emitReset();
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C"}));
    a0.expanded = false;
    m_tree.emitReset();
    node(0).expanded = true;
    m_tree.emitReset();
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.1", L"B", L"C"}));
    ASSERT_TRUE(m_proxy.collapse(ModelIndex(0, 0)));
    a0.expanded = true;
    m_tree.emitReset();
    ASSERT_TRUE(m_proxy.expand(ModelIndex(0, 0)));
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));

    // The same as a proxy attached to the source as it stands.
    ModelProxyTree fresh;
    fresh.setSourceModel(&m_tree);
    EXPECT_EQ(lines(fresh), lines(m_proxy));
}

TEST(ModelProxyTree, SourceDestroyedLeavesAPlainModel)
{
    auto tree = std::make_unique<NamedTree>();
    tree->root().add(L"A").add(L"A.0");
    ModelProxyTree proxy;
    proxy.setSourceModel(tree.get());
    proxy.expand(ModelIndex(0, 0));
    ASSERT_EQ(proxy.rowCount(), 2);
    tree.reset();
    EXPECT_EQ(proxy.sourceModel(ModelIndex::invalid()), nullptr);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(1, 0)), ModelIndex::invalid());
    EXPECT_FALSE(proxy.expand(ModelIndex(0, 0)));
    proxy.expandAll(true);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
}


// A, A.0 and A.0.x shown; a row inserted before A.0 moves A.0's record and its sub-tree down.
TEST_F(TreeProxyTest, NestedRecordsFollowInsertionsAndRemovals)
{
    m_proxy.expand(ModelIndex(0, 0));
    m_proxy.expand(ModelIndex(1, 0));   // A A.0 A.0.x A.1 B C
    ModelRecorder recorder(m_proxy);
    m_tree.insert(node(0), 0, L"A.new");
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,1,1)"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.new", L"A.0", L"A.0.x", L"A.1", L"B", L"C"}));
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(2, 0)));
    EXPECT_EQ(m_proxy.mapToSource(ModelIndex(3, 0)), m_tree.indexOf(*node(0).children[1]->children[0]));
    EXPECT_EQ(m_proxy.mapFromSource(m_tree.indexOf(node(1))), ModelIndex(5, 0));
    EXPECT_EQ(m_proxy.indentLevel(ModelIndex(3, 0)), 2);

    m_tree.remove(node(0), 1, 1);   // A.0 with its shown child
    EXPECT_EQ(recorder.take(), Events{"removed(-1,2,3)"});
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.new", L"A.1", L"B", L"C"}));
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(1, 0)));
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(2, 0)));
}

TEST_F(TreeProxyTest, RowsBelowACollapsedRecordChangeNoLine)
{
    m_proxy.expand(ModelIndex(0, 0));
    m_proxy.expand(ModelIndex(1, 0));
    m_proxy.collapse(ModelIndex(0, 0));   // A B C, A keeps its records
    ModelRecorder recorder(m_proxy);
    m_tree.remove(node(0), 0, 0);
    m_tree.insert(node(0), 1, L"A.2");
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C"}));
    m_proxy.expand(ModelIndex(0, 0));
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"A.1", L"A.2", L"B", L"C"}))
        << "the removed row's record went with it";
}

TEST_F(TreeProxyTest, InsertedRowTheSourceKeepsExpandedShowsExpanded)
{
    NamedNode& d = m_tree.root().add(L"D");
    d.add(L"D.0");
    d.expanded = true;
    m_tree.rowsInserted.emit(ModelIndex::invalid(), 3, 3);
    EXPECT_EQ(lines(m_proxy), (std::vector<String>{L"A", L"B", L"C", L"D", L"D.0"}));
    EXPECT_TRUE(m_proxy.isRowExpanded(ModelIndex(3, 0)));
}

TEST_F(TreeProxyTest, CollapsedLinesAndOutsideLinesTranslateToNothing)
{
    EXPECT_EQ(m_proxy.mapToSource(ModelIndex(3, 0)), ModelIndex::invalid());
    EXPECT_EQ(m_proxy.mapToSource(ModelIndex(-1, 0)), ModelIndex::invalid());
    EXPECT_FALSE(m_proxy.isRowExpanded(ModelIndex(7, 0)));
    EXPECT_FALSE(m_proxy.collapse(ModelIndex(7, 0)));
    m_proxy.toggle(ModelIndex(7, 0));
    EXPECT_EQ(m_proxy.rowCount(), 3);
    m_proxy.toggle(ModelIndex(1, 0));
    EXPECT_EQ(m_proxy.rowCount(), 3) << "B has no children";
}

// Rows of the tree model below: a name, and a key that reorders sort by.
struct Entry
{
    String name;
    int key = 0;
};

class EntryTraits : public kelm::ModelTraits<Entry>
{
public:
    EntryTraits() { addColumn(L"Name").displayText = [](const Entry& entry) { return entry.name; }; }
};

using EntryTree = kelm::TTreeModel<Entry, EntryTraits>;
using EntryNode = EntryTree::Node;

bool byKey(const Entry& a, const Entry& b)
{
    return a.key < b.key;
}

// X (X.0, X.1), Y, Z (Z.0) with X expanded; the top level reordered to Z, Y, X: X's children
// stay under X, and Z, which the proxy never expanded, stays collapsed.
TEST(ModelProxyTreeOverTreeModel, ReorderedRowsTakeTheirExpansionAlong)
{
    EntryTree tree;
    EntryNode* const x = tree.appendChild(nullptr, Entry{L"X", 3});
    tree.appendChild(x, Entry{L"X.0"});
    EntryNode* const x1 = tree.appendChild(x, Entry{L"X.1"});
    EntryNode* const y = tree.appendChild(nullptr, Entry{L"Y", 2});
    EntryNode* const z = tree.appendChild(nullptr, Entry{L"Z", 1});
    tree.appendChild(z, Entry{L"Z.0"});
    ModelProxyTree proxy;
    proxy.setSourceModel(&tree);
    ASSERT_TRUE(proxy.expand(ModelIndex(0, 0)));
    ASSERT_EQ(lines(proxy), (std::vector<String>{L"X", L"X.0", L"X.1", L"Y", L"Z"}));

    ModelRecorder recorder(proxy);
    tree.reorderChildren(nullptr, byKey);
    EXPECT_EQ(lines(proxy), (std::vector<String>{L"Z", L"Y", L"X", L"X.0", L"X.1"}));
    EXPECT_FALSE(proxy.isRowExpanded(ModelIndex(0, 0)));
    EXPECT_TRUE(proxy.isRowExpanded(ModelIndex(2, 0)));
    EXPECT_EQ(proxy.mapFromSource(tree.indexOf(x1)), ModelIndex(4, 0));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(4, 0)), tree.indexOf(x1));
    const auto events = recorder.take();
    EXPECT_NE(std::find(events.begin(), events.end(), "structure"), events.end()) << "views lay the rows out again";

    // Collapsed, reordered back and expanded again, X shows its sub-tree as it was.
    tree.appendChild(x1, Entry{L"X.1.0"});
    ASSERT_TRUE(proxy.expand(ModelIndex(4, 0)));
    ASSERT_TRUE(proxy.collapse(ModelIndex(2, 0)));
    x->value().key = 1;
    y->value().key = 2;
    z->value().key = 3;
    tree.reorderChildren(nullptr, byKey);
    EXPECT_EQ(lines(proxy), (std::vector<String>{L"X", L"Y", L"Z"}));
    ASSERT_TRUE(proxy.expand(ModelIndex(0, 0)));
    EXPECT_EQ(lines(proxy), (std::vector<String>{L"X", L"X.0", L"X.1", L"X.1.0", L"Y", L"Z"}));
}

// Random expansions, collapses and reorders at every level of a random tree; after each step
// the proxy's lines, their expansion and the mapping back must equal a recomputation: the
// tree in pre-order, descending into the nodes expanded through the proxy. A reorder reaches
// the proxy either as the tree model's structure change or, as a careless source would tell
// it, as a plain reset.
TEST(ModelProxyTreeOverTreeModel, LinesEqualARecomputationAfterRandomReorders)
{
    std::mt19937 random(61);
    const auto below = [&random](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };

    EntryTree tree;
    std::vector<EntryNode*> parents{&tree.root()};
    int made = 0;
    const auto grow = [&](EntryNode* parent, int children) {
        std::vector<EntryNode*> added;
        for (int i = 0; i < children; ++i)
            added.push_back(tree.appendChild(parent, Entry{String(L"n" + std::to_wstring(made++))}));
        return added;
    };
    for (EntryNode* top : grow(nullptr, 6)) {
        for (EntryNode* middle : grow(top, below(4))) {
            grow(middle, below(4));
            parents.push_back(middle);
        }
        parents.push_back(top);
    }

    ModelProxyTree proxy;
    proxy.setSourceModel(&tree);
    std::set<const EntryNode*> expanded;
    const auto expectedLines = [&tree, &expanded] {
        std::vector<const EntryNode*> shown;
        const auto walk = [&shown, &expanded](const EntryNode& node, const auto& self) -> void {
            for (const EntryTree::NodePtr& child : node.children()) {
                shown.push_back(child.get());
                if (expanded.count(child.get()) != 0)
                    self(*child, self);
            }
        };
        walk(tree.root(), walk);
        return shown;
    };
    const auto nodeAt = [&](int line) { return tree.nodeOf(proxy.mapToSource(ModelIndex(line, 0))); };

    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int action = below(4);
        if (action < 2 && proxy.rowCount() > 0) {
            const int line = below(proxy.rowCount());
            const EntryNode* node = nodeAt(line);
            ASSERT_NE(node, nullptr);
            const bool wasExpanded = expanded.count(node) != 0;
            if (action == 0) {
                EXPECT_EQ(proxy.expand(ModelIndex(line, 0)), !wasExpanded && node->childCount() > 0);
                if (node->childCount() > 0)
                    expanded.insert(node);
            } else {
                EXPECT_EQ(proxy.collapse(ModelIndex(line, 0)), wasExpanded);
                expanded.erase(node);
            }
        } else {
            EntryNode* parent = parents[static_cast<std::size_t>(below(static_cast<int>(parents.size())))];
            for (const EntryTree::NodePtr& child : parent->children())
                child->value().key = below(1000);
            if (action == 2) {
                tree.reorderChildren(parent, byKey);
            } else {
                parent->sortChildren(byKey);
                tree.emitReset();
            }
        }

        const std::vector<const EntryNode*> want = expectedLines();
        ASSERT_EQ(proxy.rowCount(), static_cast<int>(want.size()));
        for (int line = 0; line < proxy.rowCount(); ++line) {
            const EntryNode* node = want[static_cast<std::size_t>(line)];
            ASSERT_EQ(nodeAt(line), node) << "line " << line;
            ASSERT_EQ(proxy.isRowExpanded(ModelIndex(line, 0)), expanded.count(node) != 0) << "line " << line;
            ASSERT_EQ(proxy.mapFromSource(tree.indexOf(const_cast<EntryNode*>(node))), ModelIndex(line, 0)) << "line " << line;
        }
    }
}

} // namespace
