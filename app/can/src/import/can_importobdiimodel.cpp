#include "import/can_importobdiimodel.h"

#include "import/can_importdbcmodel.h"

#include "can/setup_obdiiscanlog.h"
#include "model/setup_setupfactory.h"

#include "sdb_database.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "system/kelm_filestream.h"
#include "system/kelm_path.h"

#include <cstdio>
#include <string>
#include <utility>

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
    const int at = kind - 1;
    return kelm::gui::wx::iconToVariant(at >= 0 && at < 4 ? icons[at] : kelm::gui::wx::Icon());
}

int commonState(const ImportObdiiTreeNode& node)
{
    const auto& children = node.children();
    if (children.empty())
        return node.value().state;
    const int first = children.front()->value().state;
    for (const auto& child : children)
        if (child->value().state != first)
            return 2;
    return first;
}

std::string pidHex(std::int64_t pid, bool alone)
{
    char digits[24];
    const auto value = static_cast<unsigned long long>(pid);
    if (pid >= 0 && pid < 256)
        std::snprintf(digits, sizeof digits, "%02llX", value);
    else if (alone && pid > 0xFFFF)
        std::snprintf(digits, sizeof digits, "%08llX", value);
    else
        std::snprintf(digits, sizeof digits, "%04llX", value);
    return digits;
}

} // namespace

ImportObdiiModelTraits::ImportObdiiModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const ImportObdiiNode& row) { return row.name; };
    column.texts[SecondTextRole] = [](const ImportObdiiNode& row) { return row.detail; };
    column.values[kelm::ValueRole::CheckState] = [](const ImportObdiiNode& row) { return kelm::Variant(row.state); };
    column.values[kelm::ValueRole::Image] = [](const ImportObdiiNode& row) { return iconOfKind(row.kind); };
    column.icon = true;
    column.setter = [this](ImportObdiiNode&, const kelm::ModelIndex& index, int role, const kelm::Variant& value) {
        if (role != kelm::ValueRole::CheckState || m_model == nullptr)
            return false;
        ImportObdiiModel::Node* const node = m_model->nodeOf(index);
        if (node == nullptr)
            return false;
        const std::int32_t state = value.toInt32();
        m_model->setCheckState(*node, state == 0 ? 0 : state == 2 ? 2 : 1);
        return true;
    };
}

ImportObdiiModel::ImportObdiiModel()
{
    traits().setModel(this);
    root().value().kind = RootRow;
}

ImportObdiiModel::~ImportObdiiModel()
{
    traits().setModel(nullptr);
}

std::unique_ptr<ImportObdiiModel> ImportObdiiModel::fromDatabase(const kelm::String& path, int port)
{
    auto model = std::make_unique<ImportObdiiModel>();
    if (port >= 0)
        model->setPort(port);
    model->loadDatabase(path);
    return model;
}

std::unique_ptr<ImportObdiiModel> ImportObdiiModel::fromScanLog(const kelm::String& path, int port)
{
    auto model = std::make_unique<ImportObdiiModel>();
    if (port >= 0)
        model->setPort(port);
    model->loadScanLog(path);
    return model;
}

kelm::String ImportObdiiModel::obdiiDefinitionsPath()
{
    return kelm::JoinPath(kelm::StandardFolder(3, true), kelm::String(L"OBDII_PIDs.obdiidefs"));
}

ObdiiPort* ImportObdiiModel::portOf(const ImportObdiiNode& row)
{
    if (row.port < 0 || static_cast<std::size_t>(row.port) >= m_ports.size())
        return nullptr;
    return &m_ports[static_cast<std::size_t>(row.port)];
}

ObdiiEcu* ImportObdiiModel::ecuOf(const ImportObdiiNode& row)
{
    ObdiiPort* const port = portOf(row);
    if (port == nullptr || row.ecu < 0 || static_cast<std::size_t>(row.ecu) >= port->ecus.size())
        return nullptr;
    return &port->ecus[static_cast<std::size_t>(row.ecu)];
}

ImportObdiiModel::Node* ImportObdiiModel::appendRow(Node& parent, ImportObdiiNode value)
{
    value.key = m_nextKey++;
    return appendImportNode(parent, value, this);
}

void ImportObdiiModel::clearRows()
{
    while (root().childCount() > 0)
        removeChild(&root(), root().childCount() - 1);
    m_currentPort = nullptr;
    m_networkSeen = false;
}

const sdb::dbc::Network* ImportObdiiModel::firstNetwork() const
{
    if (!m_dbc || m_dbc->database().networkCount() == 0)
        return nullptr;
    return &m_dbc->database().networkAt(0);
}

void ImportObdiiModel::adoptDatabase(std::unique_ptr<ImportDbcModel> dbc)
{
    m_dbc = std::move(dbc);
    m_definedLow16.assign(0x10000, false);
    m_messageById.clear();
    m_definitionByPid.clear();
    const sdb::dbc::Network* const network = firstNetwork();
    if (network == nullptr)
        return;
    // One pass in file order gives every answer of the walks over the messages: a PID is
    // defined by a message before the first hidden one, names and definitions are the first.
    bool hiddenSeen = false;
    for (std::size_t m = 0; m < network->messageCount(); ++m) {
        const sdb::dbc::Message& message = network->messageAt(m);
        const ObdiiPidDescriptor descriptor = parsePidDescriptor(message.name(), message.id());
        hiddenSeen = hiddenSeen || descriptor.hidden;
        if (!hiddenSeen)
            m_definedLow16[message.id() & 0xFFFF] = true;
        m_messageById.try_emplace(message.id(), &message);
        m_definitionByPid.try_emplace(descriptor.pid, &message);
    }
}

bool ImportObdiiModel::isPidDefined(std::int64_t pid) const
{
    if (pid < 0 || pid > 0xFFFF || m_definedLow16.empty())
        return false;
    return m_definedLow16[static_cast<std::size_t>(pid)];
}

kelm::String ImportObdiiModel::pidDisplayName(std::int64_t pid) const
{
    if (pid >= 0 && pid <= 0xFFFFFFFF) {
        const auto found = m_messageById.find(static_cast<std::uint32_t>(pid));
        if (found != m_messageById.end())
            return kelm::String::fromUtf8(pidHex(pid, false) + " " + found->second->name());
    }
    return kelm::String::fromUtf8(pidHex(pid, true));
}

const sdb::dbc::Message* ImportObdiiModel::definitionOf(std::int64_t pid) const
{
    const auto found = m_definitionByPid.find(pid);
    return found != m_definitionByPid.end() ? found->second : nullptr;
}

void ImportObdiiModel::loadDatabase(const kelm::String& path)
{
    auto dbc = std::make_unique<ImportDbcModel>();
    try {
        dbc->open(path);
    } catch (const kelm::Exception&) {
        throw kelm::Exception(kelm::translate(L"Failed to load %0").arg(path));
    }
    if (dbc->database().networkCount() == 0)
        throw kelm::Exception(kelm::translate(L"Failed to load %0").arg(path));
    clearRows();
    adoptDatabase(std::move(dbc));
    walkDatabaseRow(m_dbc->root());
}

void ImportObdiiModel::walkDatabaseRow(const ImportDbcTreeNode& row)
{
    const ImportDbcNode& value = row.value();
    switch (value.kind) {
    case ImportDbcNode::NetworkRow:
        if (!m_networkSeen) {
            m_networkSeen = true;
            ObdiiPort port;
            port.busSpeedKhz = obdiiBusSpeedKhz(m_dbc->database());
            port.hasEcus = true;
            m_ports.assign(1, std::move(port));
            ImportObdiiNode portRow;
            portRow.kind = PortRow;
            portRow.name = kelm::String(L"OBDII");
            portRow.port = 0;
            m_currentPort = appendRow(root(), portRow);
        }
        break;
    case ImportDbcNode::NodeRow: {
        const auto* const object = std::get_if<sdb::dbc::Node*>(&value.object);
        if (m_currentPort == nullptr || object == nullptr || *object == nullptr)
            break;
        const sdb::dbc::Node& node = **object;
        const std::uint32_t id = obdiiEcuAddress(node);
        const std::string displayName = obdiiEcuDisplayName(node.name(), id);
        ObdiiPort& port = *portOf(m_currentPort->value());
        bool known = false;
        for (const ObdiiEcu& ecu : port.ecus)
            known = known || ecu.displayName == displayName;
        if (known)
            break;
        ObdiiEcu ecu;
        ecu.canId = id;
        ecu.displayName = displayName;
        ecu.nodeName = node.name();
        port.ecus.push_back(std::move(ecu));
        ImportObdiiNode ecuRow;
        ecuRow.kind = EcuRow;
        ecuRow.name = kelm::String::fromUtf8(displayName);
        ecuRow.port = m_currentPort->value().port;
        ecuRow.ecu = static_cast<std::int64_t>(port.ecus.size() - 1);
        ecuRow.state = m_currentPort->value().state;
        appendRow(*m_currentPort, ecuRow);
        break;
    }
    case ImportDbcNode::MessageRow: {
        const auto* const object = std::get_if<sdb::dbc::Message*>(&value.object);
        if (object == nullptr || *object == nullptr)
            throw kelm::InternalException(kelm::String(L"Expected SDBFrame object"));
        const sdb::dbc::Message& message = **object;
        const ObdiiPidDescriptor descriptor = parsePidDescriptor(message.name(), message.id());
        if (descriptor.hidden || m_currentPort == nullptr)
            break;
        Node* ecuRow = nullptr;
        for (const auto& child : m_currentPort->children()) {
            const ObdiiEcu* const ecu = ecuOf(child->value());
            if (ecu != nullptr && (ecu->displayName == message.transmitter() || ecu->nodeName == message.transmitter())) {
                ecuRow = child.get();
                break;
            }
        }
        if (ecuRow == nullptr)
            break;
        ImportObdiiNode pidRow;
        pidRow.kind = PidRow;
        pidRow.name = kelm::String::fromUtf8(descriptor.baseName);
        pidRow.descriptor = descriptor;
        pidRow.port = ecuRow->value().port;
        pidRow.ecu = ecuRow->value().ecu;
        pidRow.state = ecuRow->value().state;
        appendRow(*ecuRow, pidRow);
        break;
    }
    default:
        break;
    }
    for (const auto& child : row.children())
        walkDatabaseRow(*child);
}

void ImportObdiiModel::loadScanLog(const kelm::String& path)
{
    loadScanLog(path, obdiiDefinitionsPath());
}

void ImportObdiiModel::loadScanLog(const kelm::String& path, const kelm::String& definitionsPath)
{
    kelm::TFileStream file(path, kelm::FileHandle::Read);
    const std::int64_t size = file.size();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
    if (!bytes.empty())
        file.read(bytes.data(), bytes.size());
    file.close();
    loadScanLogBytes(bytes, definitionsPath);
}

void ImportObdiiModel::loadScanLogBytes(std::span<const std::uint8_t> bytes, const kelm::String& definitionsPath)
{
    ObdiiScanLog log = readObdiiScanLog(bytes);
    for (ObdiiPort& port : log.ports)
        m_ports.push_back(std::move(port));

    auto definitions = std::make_unique<ImportDbcModel>();
    bool loaded = false;
    try {
        definitions->open(definitionsPath);
        loaded = definitions->database().networkCount() > 0;
    } catch (const std::exception&) {
        loaded = false;
    }
    if (loaded)
        adoptDatabase(std::move(definitions));
    if (firstNetwork() == nullptr)
        throw kelm::Exception(
            kelm::translate(L"OBDII definitions file not found. Please reinstall %0").arg(applicationDisplayName()));
    clearRows();
    buildScanLogTree();
}

void ImportObdiiModel::buildScanLogTree()
{
    bool firstMarked = true;
    for (std::size_t p = 0; p < m_ports.size(); ++p) {
        ObdiiPort& port = m_ports[p];
        ImportObdiiNode portRow;
        portRow.kind = PortRow;
        portRow.port = static_cast<std::int64_t>(p);
        const int number = static_cast<int>(p) + 1;
        if (port.busSpeedKhz != 0 && !port.ecus.empty()) {
            port.hasEcus = true;
            portRow.name = kelm::translate(L"Port %0: %1 kHz").arg(number).arg(static_cast<int>(port.busSpeedKhz));
            portRow.state = firstMarked ? 1 : 0;
            firstMarked = false;
        } else {
            port.hasEcus = false;
            portRow.name = kelm::translate(L"Port %0: No ECUs Found").arg(number);
        }
        Node* const portNode = appendRow(root(), portRow);
        for (std::size_t e = 0; e < port.ecus.size(); ++e) {
            ObdiiEcu& ecu = port.ecus[e];
            ImportObdiiNode ecuRow;
            ecuRow.kind = EcuRow;
            ecuRow.port = portRow.port;
            ecuRow.ecu = static_cast<std::int64_t>(e);
            ecuRow.name = kelm::translate(L"ECU ID %0").arg(kelm::String::fromUtf8(obdiiCanIdText(ecu.canId)));
            // A log names no ECU: the prompt for an unknown identifier names the row.
            if (ecu.displayName.empty())
                ecu.displayName = ecuRow.name.toUtf8();
            ecuRow.state = portRow.state;
            Node* const ecuNode = appendRow(*portNode, ecuRow);
            for (int pid = 1; pid <= 256; ++pid) {
                if (pid % 32 == 0 || !ecu.supportsPid(pid) || !isPidDefined(pid))
                    continue;
                ImportObdiiNode pidRow;
                pidRow.kind = PidRow;
                pidRow.port = ecuRow.port;
                pidRow.ecu = ecuRow.ecu;
                pidRow.name = pidDisplayName(pid);
                pidRow.descriptor.hidden = false;
                pidRow.descriptor.mode = 1;
                pidRow.descriptor.size = 0;
                pidRow.descriptor.pid = pid;
                pidRow.state = ecuRow.state;
                appendRow(*ecuNode, pidRow);
            }
        }
    }
}

void ImportObdiiModel::setCheckState(Node& row, int state)
{
    row.value().state = state;
    setSubtreeState(row, state);
    for (Node* ancestor = row.parent(); ancestor != nullptr; ancestor = ancestor->parent())
        ancestor->value().state = commonState(*ancestor);
    notifyReset();
}

void ImportObdiiModel::countSelectedPids()
{
    m_selectedEcus.clear();
    for (const auto& portRow : root().children()) {
        const ObdiiPort* const port = portOf(portRow->value());
        if (port == nullptr || !port->hasEcus || portRow->value().state == 0)
            continue;
        for (const auto& ecuRow : portRow->children()) {
            if (ecuRow->value().state == 0)
                continue;
            for (const auto& pidRow : ecuRow->children())
                if (pidRow->value().state == 1)
                    ++m_selectedEcus[pidRow->value().descriptor.pid];
        }
    }
}

int ImportObdiiModel::selectedEcuCount(std::int64_t pid) const
{
    const auto found = m_selectedEcus.find(pid);
    return found != m_selectedEcus.end() ? found->second : 0;
}
