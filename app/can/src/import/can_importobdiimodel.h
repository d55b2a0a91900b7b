// The OBDII import tree: the ports, ECUs and PIDs of an OBDII database the user picked, or of
// a scan log a display wrote read against the installed OBDII definitions, each row with a
// check box. The model owns the port and ECU records the rows stand for and the database the
// PIDs are defined in. GUI thread only.
#pragma once

#include "import/can_importtreenodes.h"

#include "can/setup_obdiirecords.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_treemodel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class ImportDbcModel;
class ImportObdiiModel;

namespace sdb::dbc {
class Message;
class Network;
} // namespace sdb::dbc

// One untitled column: the row's text, its (empty) second text, the check box and the icon of
// the row's kind.
class ImportObdiiModelTraits : public kelm::ModelTraits<ImportObdiiNode>
{
public:
    static constexpr int SecondTextRole = kelm::ValueRole::UserData;

    ImportObdiiModelTraits();
    void setModel(ImportObdiiModel* model) { m_model = model; }

private:
    ImportObdiiModel* m_model = nullptr;
};

class ImportObdiiModel : public kelm::TTreeModel<ImportObdiiNode, ImportObdiiModelTraits>
{
public:
    // kind of a row.
    static constexpr int RootRow = 0;
    static constexpr int PortRow = 1;
    static constexpr int EcuRow = 3;
    static constexpr int PidRow = 4;

    ImportObdiiModel();
    ~ImportObdiiModel() override;

    // A new model for the port (kept when not negative) loaded from the file; throws what
    // the load throws.
    static std::unique_ptr<ImportObdiiModel> fromDatabase(const kelm::String& path, int port);
    static std::unique_ptr<ImportObdiiModel> fromScanLog(const kelm::String& path, int port);

    // The installed definitions: "OBDII_PIDs.obdiidefs" in the product's common data folder.
    static kelm::String obdiiDefinitionsPath();

    // An OBDII database: one port "OBDII" with its nodes as ECUs and their messages as PIDs.
    // kelm::Exception "Failed to load %0" when the file does not load or holds no network.
    void loadDatabase(const kelm::String& path);
    // A scan log read against the definitions file (obdiiDefinitionsPath unless given). The
    // file stream's open error, the reader's texts, or "OBDII definitions file not found.
    // Please reinstall %0" when the definitions do not load.
    void loadScanLog(const kelm::String& path);
    void loadScanLog(const kelm::String& path, const kelm::String& definitionsPath);
    void loadScanLogBytes(std::span<const std::uint8_t> bytes, const kelm::String& definitionsPath);

    // Whether the walk over the first network's messages in file order meets one whose
    // identifier's low 16 bits are the PID before it meets a hidden one.
    bool isPidDefined(std::int64_t pid) const;
    // The PID in upper-case hexadecimal (2 digits below 256, else 4), a blank and the name of
    // the first message whose identifier is the PID; the PID alone (8 digits above 0xFFFF)
    // without one.
    kelm::String pidDisplayName(std::int64_t pid) const;
    // The first message of the first network whose description names the PID, hidden ones
    // included; null without one or without a database.
    const sdb::dbc::Message* definitionOf(std::int64_t pid) const;

    // The row and its subtree take the state, its ancestors the common state of their
    // children (2 where they differ); then a reset.
    void setCheckState(Node& row, int state);
    // Per PID, the ECUs that import it: ports with ECUs not unchecked, their ECUs not
    // unchecked, PIDs fully checked.
    void countSelectedPids();
    int selectedEcuCount(std::int64_t pid) const;

    bool isExpanded(const kelm::ModelIndex&) const override { return true; }

    ImportDbcModel* dbcModel() const { return m_dbc.get(); }
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    std::vector<ObdiiPort>& ports() { return m_ports; }
    const std::vector<ObdiiPort>& ports() const { return m_ports; }
    ObdiiPort* portOf(const ImportObdiiNode& row);
    ObdiiEcu* ecuOf(const ImportObdiiNode& row);

private:
    void adoptDatabase(std::unique_ptr<ImportDbcModel> dbc);
    void clearRows();
    void walkDatabaseRow(const ImportDbcTreeNode& row);
    void buildScanLogTree();
    Node* appendRow(Node& parent, ImportObdiiNode value);
    const sdb::dbc::Network* firstNetwork() const;

    std::unique_ptr<ImportDbcModel> m_dbc;
    int m_port = -1;
    std::vector<ObdiiPort> m_ports;
    std::map<std::int64_t, int> m_selectedEcus;
    std::uint64_t m_nextKey = 1;
    // The walk over a database's tree.
    bool m_networkSeen = false;
    Node* m_currentPort = nullptr;
    // Looked up per PID of a scan log: indexed once per database.
    std::vector<bool> m_definedLow16;
    std::unordered_map<std::uint32_t, const sdb::dbc::Message*> m_messageById;
    std::unordered_map<std::int64_t, const sdb::dbc::Message*> m_definitionByPid;
};
