// The DBC import tree: a CAN database read from a DBC file, or from the protected CAN data of a
// setup document, shown as networks, the nodes that transmit, their messages and the messages'
// signals, each row with a check box. Ticking a row ticks everything below it, brings its
// ancestors to the common state of their children (2 where they differ) and brings the
// database's selection flags, which the import reads, in line with the rows. GUI thread only.
#pragma once

#include "import/can_importtreenodes.h"

#include "sdb_database.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_treemodel.h"

#include <memory>

class ImportDbcModel;

// One untitled column: the name, the comment as the row's second text, the check box and the
// icon of the row's kind.
class ImportDbcModelTraits : public kelm::ModelTraits<ImportDbcNode>
{
public:
    // The role that carries the second text.
    static constexpr int SecondTextRole = kelm::ValueRole::UserData;

    ImportDbcModelTraits();
    // The model check box writes go to; set by the model.
    void setModel(ImportDbcModel* model) { m_model = model; }

private:
    ImportDbcModel* m_model = nullptr;
};

class ImportDbcModel : public kelm::TTreeModel<ImportDbcNode, ImportDbcModelTraits>
{
public:
    // Message rows start expanded only in a small file.
    static constexpr int ExpandSignalLimit = 24;
    static constexpr int ExpandMessageLimit = 5;

    ImportDbcModel();
    ~ImportDbcModel() override;

    // The protected data of a setup document at path, else the DBC text of the file.
    // kelm::Exception "Error opening file" when neither reads, "No CAN networks present in
    // this file." for a database without a network; the reader's exceptions pass on.
    void open(const kelm::String& path);
    bool loadFromDocument(const kelm::String& path);
    bool loadFromFile(const kelm::String& path);
    // Reads DBC text from memory as a file's text (fromDocument false); the tree as open builds
    // it. False when the reader fails.
    bool loadFromText(const std::string& text, const kelm::String& sourcePath, bool fromDocument);

    // The row and its subtree take the state, its ancestors the common state of their
    // children, and the database's selection follows the rows; then a reset.
    void setCheckState(Node& row, int state);
    bool isRowExpanded(const ImportDbcNode& row) const;
    bool isExpanded(const kelm::ModelIndex& index) const override;

    sdb::dbc::Database& database() const { return *m_database; }
    bool fromDocument() const { return m_fromDocument; }
    const kelm::String& path() const { return m_path; }
    int signalCount() const { return m_signalCount; }
    int messageCount() const { return m_messageCount; }

private:
    bool adoptDatabase(std::unique_ptr<sdb::dbc::Database> database, bool fromDocument);
    void buildTree();
    void applySelection(Node& row);

    std::unique_ptr<sdb::dbc::Database> m_database;
    bool m_fromDocument = false;
    kelm::String m_path;
    int m_signalCount = 0;
    int m_messageCount = 0;
};

// The name a message row shows: the message name, and unless the database came from a
// document " (0x...)" with the identifier in upper-case hexadecimal, 8 digits for an extended
// identifier (bit 31 of id) and 3 for a standard one.
kelm::String importMessageRowName(const sdb::dbc::Message& message, bool fromDocument);
// Code unit by code unit over the UTF-16 form; a prefix comes first.
bool importRowNameLess(const kelm::String& left, const kelm::String& right);
