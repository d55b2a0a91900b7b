// The rows of the import trees: appending with and without a model's announcements, finding a
// row again, subtree states, and the OBDII name-token reader with its bounded reads.
#include "import/can_importtreenodes.h"

#include "model/kelm_fieldtraits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The smallest traits a tree model of OBDII rows can be tried with here: one column without a
// title. The tests read the nodes' values, not the cells.
class ObdiiTraits : public kelm::ModelTraits<ImportObdiiNode>
{
public:
    ObdiiTraits() { addColumn(kelm::String()); }
};

using ObdiiTree = kelm::TTreeModel<ImportObdiiNode, ObdiiTraits>;

// Makes a row from a key and, if wanted, a name; the other fields keep their defaults. The key is
// what findImportNode matches, so a node without a name can serve as the thing to look for.
ImportObdiiNode obdii(std::uint64_t key, const char* name = "")
{
    ImportObdiiNode node;
    node.key = key;
    node.name = kelm::String::fromUtf8(name);
    return node;
}

TEST(ImportTreeNodes, AppendAnnouncesTheRowThenItsChildren)
{
    ObdiiTree tree;
    std::vector<std::tuple<std::uint64_t, int, int>> inserted;
    // Records each announcement as the parent's key with the first and last row. A parent index
    // without a node counts as key 0, so the test's own keys start at 1.
    tree.rowsInserted.connect([&](const kelm::ModelIndex& parent, int first, int last) {
        const ImportObdiiTreeNode* node = tree.nodeOf(parent);
        inserted.emplace_back(node ? node->value().key : 0, first, last);
    });
    ImportObdiiTreeNode* const port = appendImportNode(tree.root(), obdii(1), &tree);
    ASSERT_NE(port, nullptr);
    EXPECT_THAT(inserted, ElementsAre(std::make_tuple(0u, 0, 0)));

    // A subtree built without a model, then appended: its row, then its children.
    auto ecu = kelm::makeRC<ImportObdiiTreeNode>(obdii(2));
    // With a null model the row is linked silently, as this subtree belongs to no tree yet.
    appendImportNode(*ecu, obdii(3), nullptr);
    appendImportNode(*ecu, obdii(4), nullptr);
    // Drops the port's own announcement so that only the next two appends are judged.
    inserted.clear();
    tree.appendChild(port, ecu);
    appendImportNode(*port, obdii(5), &tree);
    // The ECU is announced as row 0 of the port, then its two children together as rows 0 to 1,
    // then the last row as row 1 of the port.
    EXPECT_THAT(inserted, ElementsAre(std::make_tuple(1u, 0, 0), std::make_tuple(2u, 0, 1), std::make_tuple(1u, 1, 1)));
    EXPECT_EQ(port->child(1)->value().key, 5u);
    EXPECT_EQ(port->child(1)->parent(), port);
}

TEST(ImportTreeNodes, FindComparesAllChildrenBeforeDescending)
{
    ImportObdiiTreeNode root;
    // "deep" lies below the first row and "shallow" beside it, with the same key. A search that
    // went down into each child at once would return "deep".
    ImportObdiiTreeNode* const first = appendImportNode(root, obdii(1, "first"), nullptr);
    appendImportNode(*first, obdii(7, "deep"), nullptr);
    appendImportNode(root, obdii(7, "shallow"), nullptr);
    ImportObdiiTreeNode* const found = findImportNode(root, obdii(7));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value().name.toUtf8(), "shallow");
    EXPECT_EQ(findImportNode(root, obdii(9)), nullptr);

    // DBC rows: tag and object both count.
    int objects[2] = {};
    ImportDbcTreeNode dbcRoot;
    // The casts only provide addresses to compare. No Network or Signal exists behind them, so
    // nothing here may read through these pointers.
    ImportDbcNode network{ImportDbcNode::NetworkRow, reinterpret_cast<sdb::dbc::Network*>(&objects[0]), {}, {}, 1};
    ImportDbcNode signal{ImportDbcNode::SignalRow, reinterpret_cast<sdb::dbc::Signal*>(&objects[0]), {}, {}, 1};
    ImportDbcTreeNode* const networkRow = appendImportNode(dbcRoot, network, nullptr);
    ImportDbcTreeNode* const signalRow = appendImportNode(*networkRow, signal, nullptr);
    // Comparing addresses alone would stop at networkRow, which is met one level earlier.
    EXPECT_EQ(findImportNode(dbcRoot, signal), signalRow) << "same address, other tag";
    EXPECT_EQ(findImportNode(dbcRoot, network), networkRow);
    const ImportDbcNode other{ImportDbcNode::SignalRow, reinterpret_cast<sdb::dbc::Signal*>(&objects[1]), {}, {}, 1};
    EXPECT_EQ(findImportNode(dbcRoot, other), nullptr);
    EXPECT_EQ(signal.tag(), 4);
    EXPECT_EQ(network.tag(), 1);
}

TEST(ImportTreeNodes, SubtreeStateLeavesTheNodeItself)
{
    ImportDbcTreeNode root;
    ImportDbcTreeNode* const a = appendImportNode(root, ImportDbcNode{}, nullptr);
    ImportDbcTreeNode* const b = appendImportNode(*a, ImportDbcNode{}, nullptr);
    ImportDbcTreeNode* const c = appendImportNode(*b, ImportDbcNode{}, nullptr);
    EXPECT_EQ(c->value().checkState, 1) << "new rows are ticked";
    // Everything below a is set, at whatever depth, but a keeps its 1; a caller that wants the
    // node changed as well has to set it separately.
    setSubtreeState(*a, 0);
    EXPECT_EQ(a->value().checkState, 1);
    EXPECT_EQ(b->value().checkState, 0);
    EXPECT_EQ(c->value().checkState, 0);

    ImportObdiiTreeNode port;
    ImportObdiiTreeNode* const pid = appendImportNode(port, obdii(1), nullptr);
    // The same function serves OBDII rows, whose field is called state instead of checkState.
    setSubtreeState(port, 2);
    EXPECT_EQ(pid->value().state, 2);
}

TEST(ObdiiNameToken, ReadsModeSizeAndHiddenFlag)
{
    struct Case
    {
        std::string token;
        std::int64_t mode;
        std::uint16_t size;
        bool hidden;
    };
    // M reads hexadecimal and L decimal. A bare M gives 0, not the default 1, since no digit was
    // found. 70000 keeps its low 16 bits, 4464, while 99999999999 is first held at INT_MAX and
    // then cut to 65535. Lower-case letters are unknown tokens and change nothing.
    const Case cases[] = {
        {"M22", 0x22, 0, false},     {"L2", 1, 2, false},          {"H", 1, 0, true},
        {"Hx", 1, 0, true},          {"X5", 1, 0, false},          {"", 1, 0, false},
        {"M", 0, 0, false},          {"Mzz", 0, 0, false},         {"M0x1F", 0x1F, 0, false},
        {"M-2", -2, 0, false},       {"L 12", 1, 12, false},       {"L70000", 1, 70000 & 0xFFFF, false},
        {"L99999999999", 1, static_cast<std::uint16_t>(INT_MAX), false},
        {"MFFFFFFFFFFFFFFFFFFFF", LONG_MAX, 0, false},
        {"m22", 1, 0, false},        {"l2", 1, 0, false},
    };
    for (const Case& c : cases) {
        // A new descriptor for each case, because a token changes only its own field: the others
        // must show the defaults of mode 1, size 0, not hidden and PID -1.
        ObdiiPidDescriptor descriptor;
        applyObdiiNameToken(descriptor, c.token);
        EXPECT_EQ(descriptor.mode, c.mode) << c.token;
        EXPECT_EQ(descriptor.size, c.size) << c.token;
        EXPECT_EQ(descriptor.hidden, c.hidden) << c.token;
        EXPECT_EQ(descriptor.pid, -1);
    }
}

TEST(ObdiiNameToken, NeverReadsPastTheToken)
{
    // The digits after the view's end are not part of the token.
    const std::string text = "M12345";
    ObdiiPidDescriptor descriptor;
    // The view covers "M12" and has no terminator after it; reading on into the string would give
    // 0x12345.
    applyObdiiNameToken(descriptor, std::string_view(text).substr(0, 3));
    EXPECT_EQ(descriptor.mode, 0x12);
    const std::string size = "L7_9";
    applyObdiiNameToken(descriptor, std::string_view(size).substr(0, 2));
    EXPECT_EQ(descriptor.size, 7);
}

} // namespace
