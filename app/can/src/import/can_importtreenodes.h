// The rows of the two CAN import trees and the tree operations they share: the DBC tree's
// networks, nodes, messages and signals, the OBDII tree's ports, ECUs and PIDs, appending a
// row (announced to a model that shows the tree), finding a row again, and setting a whole
// subtree's check state.
#pragma once

#include "can/setup_obdiirecords.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_treemodel.h"

#include <cstdint>
#include <variant>

namespace sdb::dbc {
class Database;
class Message;
class Network;
class Node;
class Signal;
} // namespace sdb::dbc

// The database object a DBC row stands for; its tag is the alternative's index, 0 database to
// 4 signal.
using ImportDbcObject =
    std::variant<sdb::dbc::Database*, sdb::dbc::Network*, sdb::dbc::Node*, sdb::dbc::Message*, sdb::dbc::Signal*>;

struct ImportDbcNode
{
    // kind.
    static constexpr int Root = 1;
    static constexpr int NetworkRow = 2;
    static constexpr int NodeRow = 3;
    static constexpr int MessageRow = 4;
    static constexpr int SignalRow = 5;

    int kind = Root;
    ImportDbcObject object;
    kelm::String name;
    kelm::String comment;
    int checkState = 1;   // 0 clear, 1 ticked, 2 partly ticked

    // The object's alternative, -1 for none.
    int tag() const { return static_cast<int>(object.index()); }
    // The object whatever its kind; null for none.
    const void* objectAddress() const;
};

// A row of the OBDII tree. New rows are ticked; the OBDII import keeps the PID's description
// and the indexes of the port and ECU records it came from (-1 for none).
struct ImportObdiiNode
{
    int kind = 0;
    std::uint64_t key = 0;
    kelm::String name;
    kelm::String detail;
    int state = 1;   // 0 clear, 1 ticked, 2 partly ticked
    ObdiiPidDescriptor descriptor;
    std::int64_t port = -1;
    std::int64_t ecu = -1;
};

using ImportDbcTreeNode = kelm::TTreeModelValueNode<ImportDbcNode>;
using ImportObdiiTreeNode = kelm::TTreeModelValueNode<ImportObdiiNode>;

// A new last child of parent holding a copy of value. With a model that holds parent, the
// model announces the new row, then the rows below it; without one nothing is announced. Null
// when a given model does not hold parent.
ImportDbcTreeNode* appendImportNode(ImportDbcTreeNode& parent, const ImportDbcNode& value,
                                    kelm::TTreeModelBase<ImportDbcNode>* model);
ImportObdiiTreeNode* appendImportNode(ImportObdiiTreeNode& parent, const ImportObdiiNode& value,
                                      kelm::TTreeModelBase<ImportObdiiNode>* model);

// The first row below parent, comparing all of a row's children before searching below any of
// them, whose tag is the wanted one and, unless that tag is -1, whose object is the wanted one.
ImportDbcTreeNode* findImportNode(const ImportDbcTreeNode& parent, const ImportDbcNode& wanted);
// The same walk for the row with the wanted key.
ImportObdiiTreeNode* findImportNode(const ImportObdiiTreeNode& parent, const ImportObdiiNode& wanted);

// Every row below node takes the state; node itself is left as it is.
void setSubtreeState(ImportDbcTreeNode& node, int state);
void setSubtreeState(ImportObdiiTreeNode& node, int state);
