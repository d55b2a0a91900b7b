/*
 * Reads a DBC database, from a setup document's protected data or from a plain file, and presents
 * it as a checkable tree of networks, nodes, messages and signals. The load paths parse into a new
 * database and meet in adoptDatabase, which swaps it in and rebuilds the rows. Rows hold raw
 * pointers into that database, so the two are replaced together. A tick travels from the column's
 * setter to setCheckState, which updates the row states and then copies them to the selection
 * flags that the import reads.
 */
#include "import/can_importdbcmodel.h"

#include "can/setup_protectedcandata.h"

#include "sdb_dbcreader.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr sdb::dbc::Encodings ReadEncodings{sdb::dbc::Encoding::Latin1, sdb::dbc::Encoding::Utf8};

// Gives sort keys that do not depend on the width of wchar_t. Where it has 32 bits, a code above
// 0xFFFF is split into a surrogate pair: 0x1F600 becomes 0xD83D, 0xDE00. Where it has 16 bits, the
// units pass through unchanged.
std::u16string utf16Of(const kelm::String& text)
{
    std::u16string units;
    units.reserve(text.length());
    for (const wchar_t c : text.ToStdWstring()) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0xFFFF && code <= 0x10FFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

kelm::String utf8Text(const std::string& text)
{
    return kelm::String::fromUtf8(text);
}

// The replacement texts are also what the rows are sorted by, so "Vector__XXX" is placed under D,
// as "Default Node".
kelm::String nodeRowName(const std::string& name)
{
    if (name.empty())
        return kelm::String(L"No Tx Node Assigned");
    if (name == "Vector__XXX")
        return kelm::String(L"Default Node");
    return utf8Text(name);
}

// A level of rows sorted by their names before they go into the tree.
struct PendingRow
{
    std::u16string key;
    ImportDbcNode value;
};

// Compares code units, so "Z" comes before "a". The sort is stable: rows with equal names keep
// their database order.
void sortRows(std::vector<PendingRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PendingRow& left, const PendingRow& right) { return left.key < right.key; });
}

PendingRow pendingRow(int kind, ImportDbcObject object, kelm::String name, kelm::String comment = {})
{
    PendingRow row;
    // The key is taken before name is moved into the row below.
    row.key = utf16Of(name);
    row.value.kind = kind;
    row.value.object = object;
    row.value.name = std::move(name);
    row.value.comment = std::move(comment);
    return row;
}

// States are 0 unticked, 1 ticked and 2 mixed. Children 1, 1 give 1, and children 1, 0 give 2; a
// row without children keeps its own state. Only direct children are read, so their states must
// already be up to date.
int commonState(const ImportDbcTreeNode& node)
{
    const auto& children = node.children();
    if (children.empty())
        return node.value().checkState;
    const int first = children.front()->value().checkState;
    for (const auto& child : children)
        if (child->value().checkState != first)
            return 2;
    return first;
}

} // namespace

kelm::String importMessageRowName(const sdb::dbc::Message& message, bool fromDocument)
{
    kelm::String name = utf8Text(message.name());
    if (fromDocument)
        return name;
    const bool extended = (message.id() & 0x80000000u) != 0;
    char digits[16];
    // The mask drops the extended marker in bit 31: 0x98FEF100 prints as 18FEF100, and a standard
    // 0x7B as 07B. At most eight digits and the terminator go into the buffer.
    std::snprintf(digits, sizeof digits, extended ? "%08X" : "%03X", message.id() & 0x1FFFFFFFu);
    return name + kelm::translate(L" (0x%0)").arg(kelm::String::fromUtf8(digits));
}

// The same order as sortRows uses, for callers that have only the names.
bool importRowNameLess(const kelm::String& left, const kelm::String& right)
{
    return utf16Of(left) < utf16Of(right);
}

namespace {

// Looked up when a grid first asks, so that a model without a window (a benchmark, a fuzzer)
// needs no application object.
kelm::Variant iconOfKind(int kind)
{
    static const kelm::gui::wx::Icon icons[] = {
        kelm::gui::wx::findIcon("can-bus.png"),
        kelm::gui::wx::findIcon("can-node.png"),
        kelm::gui::wx::findIcon("can-message.png"),
        kelm::gui::wx::findIcon("can-signal.png"),
    };
    // The table is indexed by distance from NetworkRow, so the row kinds must stay consecutive and
    // in the order of the icons. A kind outside it, such as the root's, gets an empty icon.
    const int at = kind - ImportDbcNode::NetworkRow;
    return kelm::gui::wx::iconToVariant(at >= 0 && at < 4 ? icons[at] : kelm::gui::wx::Icon());
}

} // namespace

ImportDbcModelTraits::ImportDbcModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const ImportDbcNode& row) { return row.name; };
    column.texts[SecondTextRole] = [](const ImportDbcNode& row) { return row.comment; };
    column.values[kelm::ValueRole::CheckState] = [](const ImportDbcNode& row) { return kelm::Variant(row.checkState); };
    column.values[kelm::ValueRole::Image] = [](const ImportDbcNode& row) { return iconOfKind(row.kind); };
    column.icon = true;
    // Works through the index rather than the row value it is given, because a tick also changes
    // parents and children, which only the tree node can reach. False means that nothing was
    // changed.
    column.setter = [this](ImportDbcNode&, const kelm::ModelIndex& index, int role, const kelm::Variant& value) {
        if (role != kelm::ValueRole::CheckState || m_model == nullptr)
            return false;
        ImportDbcModel::Node* const node = m_model->nodeOf(index);
        if (node == nullptr)
            return false;
        const std::int32_t state = value.toInt32();
        // Values other than 0 and 2 count as ticked.
        m_model->setCheckState(*node, state == 0 ? 0 : state == 2 ? 2 : 1);
        return true;
    };
}

ImportDbcModel::ImportDbcModel() : m_database(std::make_unique<sdb::dbc::Database>())
{
    // Lets the column's setter reach this model; the destructor takes the pointer back, after
    // which the setter refuses changes.
    traits().setModel(this);
    root().value().kind = ImportDbcNode::Root;
    root().value().object = m_database.get();
}

ImportDbcModel::~ImportDbcModel()
{
    traits().setModel(nullptr);
}

void ImportDbcModel::open(const kelm::String& path)
{
    // buildTree only increments the counts, so they must start from zero for each load.
    m_signalCount = 0;
    m_messageCount = 0;
    // Set before loading because buildTree names a nameless network after this path's file name.
    m_path = path;
    // The plain file is tried only when the document route returns false. An exception, such as
    // the one for a database without networks, leaves at once and is not turned into this message.
    if (!loadFromDocument(path) && !loadFromFile(path))
        throw kelm::Exception(kelm::translate(L"Error opening file"));
}

bool ImportDbcModel::loadFromDocument(const kelm::String& path)
{
    const std::optional<std::string> text = readProtectedCanDataFile(path);
    if (!text)
        return false;
    // Parsed into a separate object, so a failed read leaves the current database and its rows in
    // place.
    auto database = std::make_unique<sdb::dbc::Database>();
    if (!sdb::dbc::readDatabase(*database, text->data(), text->size(), path.toUtf8(), ReadEncodings))
        return false;
    return adoptDatabase(std::move(database), true);
}

bool ImportDbcModel::loadFromFile(const kelm::String& path)
{
    // A folder or a device opens as a stream too, but holds no DBC text.
    const std::filesystem::path file(path.ToStdWstring());
    std::error_code error;
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open())
        return false;
    auto database = std::make_unique<sdb::dbc::Database>();
    if (!sdb::dbc::readStream(*database, stream, path.toUtf8(), ReadEncodings))
        return false;
    return adoptDatabase(std::move(database), false);
}

bool ImportDbcModel::loadFromText(const std::string& text, const kelm::String& sourcePath, bool fromDocument)
{
    m_signalCount = 0;
    m_messageCount = 0;
    m_path = sourcePath;
    auto database = std::make_unique<sdb::dbc::Database>();
    if (!sdb::dbc::readDatabase(*database, text.data(), text.size(), sourcePath.toUtf8(), ReadEncodings))
        return false;
    return adoptDatabase(std::move(database), fromDocument);
}

bool ImportDbcModel::adoptDatabase(std::unique_ptr<sdb::dbc::Database> database, bool fromDocument)
{
    // The rows point into the database they show: they go before it.
    while (root().childCount() > 0)
        removeChild(&root(), root().childCount() - 1);
    m_database = std::move(database);
    root().value().object = m_database.get();
    root().value().checkState = 1;
    // Must be set before buildTree, which uses it to decide whether message names carry their
    // identifier.
    m_fromDocument = fromDocument;
    buildTree();
    return true;
}

void ImportDbcModel::buildTree()
{
    sdb::dbc::Database& database = *m_database;
    // By now the old rows are gone and the new database is in place, so this exception leaves the
    // model without rows.
    if (database.networkCount() == 0)
        throw kelm::Exception(kelm::translate(L"No CAN networks present in this file."));
    for (std::size_t n = 0; n < database.networkCount(); ++n) {
        sdb::dbc::Network& network = database.networkAt(n);
        kelm::String networkName = utf8Text(network.name());
        if (networkName.empty())
            networkName = kelm::String(std::filesystem::path(m_path.ToStdWstring()).filename().wstring());
        ImportDbcNode networkValue;
        networkValue.kind = ImportDbcNode::NetworkRow;
        networkValue.object = &network;
        networkValue.name = networkName;
        // The subtree is made whole, then announced once with its network row.
        auto networkNode = kelm::makeRC<Node>(networkValue);
        std::vector<PendingRow> nodes;
        for (std::size_t i = 0; i < network.nodeCount(); ++i) {
            sdb::dbc::Node& node = network.nodeAt(i);
            nodes.push_back(pendingRow(ImportDbcNode::NodeRow, &node, nodeRowName(node.name())));
        }
        sortRows(nodes);
        for (PendingRow& nodeRow : nodes) {
            Node* const nodeNode = appendImportNode(*networkNode, nodeRow.value, nullptr);
            // The row holds the pointer type that pendingRow was given, so std::get matches;
            // another type would throw.
            const sdb::dbc::Node& node = *std::get<sdb::dbc::Node*>(nodeRow.value.object);
            std::vector<PendingRow> messages;
            // Messages are taken from the node, not from the network, so only messages listed by a
            // node get a row.
            for (std::size_t m = 0; m < node.messageCount(); ++m) {
                sdb::dbc::Message& message = node.messageAt(m);
                messages.push_back(pendingRow(ImportDbcNode::MessageRow, &message,
                                              importMessageRowName(message, m_fromDocument),
                                              utf8Text(message.comment())));
            }
            sortRows(messages);
            for (PendingRow& messageRow : messages) {
                Node* const messageNode = appendImportNode(*nodeNode, messageRow.value, nullptr);
                ++m_messageCount;
                const sdb::dbc::Message& message = *std::get<sdb::dbc::Message*>(messageRow.value.object);
                std::vector<PendingRow> signalRows;
                for (std::size_t s = 0; s < message.signalCount(); ++s) {
                    sdb::dbc::Signal& signal = message.signalAt(s);
                    signalRows.push_back(pendingRow(ImportDbcNode::SignalRow, &signal, utf8Text(signal.info().name),
                                                    utf8Text(signal.info().comment)));
                }
                sortRows(signalRows);
                for (PendingRow& signalRow : signalRows) {
                    appendImportNode(*messageNode, signalRow.value, nullptr);
                    ++m_signalCount;
                }
            }
        }
        appendChild(&root(), std::move(networkNode));
    }
}

// The order matters: first the row and its subtree, then the ancestors from the bottom up, as each
// one is computed from its children. Unticking one of two ticked signals makes its message 2, and
// every ancestor above it 2 as well.
void ImportDbcModel::setCheckState(Node& row, int state)
{
    row.value().checkState = state;
    setSubtreeState(row, state);
    for (Node* ancestor = row.parent(); ancestor != nullptr; ancestor = ancestor->parent())
        ancestor->value().checkState = commonState(*ancestor);
    // Starts at the root because the change may have altered ancestors too.
    applySelection(root());
    notifyReset();
}

void ImportDbcModel::applySelection(Node& row)
{
    const int state = row.value().checkState;
    // A mixed row leaves its own object alone and lets its children decide. A uniform row makes
    // one call on its object and does not descend, so that call has to cover everything below it.
    if (state == 2) {
        for (const auto& child : row.children())
            applySelection(*child);
        return;
    }
    const bool selected = state == 1;
    std::visit(
        [selected](auto* object) {
            if (object == nullptr)
                return;
            // The database has a differently named call, so the choice is made at compile time for
            // each pointer type in the variant.
            if constexpr (std::is_same_v<decltype(object), sdb::dbc::Database*>)
                object->setAllSelected(selected);
            else
                object->setSelected(selected);
        },
        row.value().object);
}

bool ImportDbcModel::isRowExpanded(const ImportDbcNode& row) const
{
    if (row.kind != ImportDbcNode::MessageRow)
        return true;
    // The counts cover the whole tree, so message rows start either all open or all closed.
    // Reaching either limit is enough to close them.
    return m_signalCount < ExpandSignalLimit && m_messageCount < ExpandMessageLimit;
}

bool ImportDbcModel::isExpanded(const kelm::ModelIndex& index) const
{
    const Node* const node = nodeOf(index);
    // An index without a node counts as collapsed.
    return node != nullptr && isRowExpanded(node->value());
}
