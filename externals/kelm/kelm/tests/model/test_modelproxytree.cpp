#include "model/kelm_modelproxytree.h"

#include "test_modelrecorder.h"
#include "test_proxysources.h"

#include <gtest/gtest.h>

#include <memory>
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
    EXPECT_EQ(recorder.take(), (Events{"structure", "reset", "reset"}));
    EXPECT_EQ(m_proxy.rowCount(), 3);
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

} // namespace
