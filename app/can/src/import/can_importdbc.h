// The DBC import: the signals ticked in a DBC import tree into one CAN port. "Import CAN"
// (mode 0) adds to the port, asking about each clash; "Replace CAN" (mode 1) replaces every
// clash without a question and removes afterwards every receive definition the port had that
// was not replaced, so the port ends with exactly the imported signals.
#pragma once

#include "import/can_importcan.h"

#include <cstdint>

class ImportDbcModel;

namespace sdb::dbc {
class Database;
class Message;
} // namespace sdb::dbc

class ImportDbc : public ImportCan
{
public:
    static constexpr int ImportMode = 0;
    static constexpr int ReplaceMode = 1;

    // The model is not owned and must outlive the import.
    ImportDbc(ImportDbcModel& model, int port, int mode, const UserTaskContext& task, DuplicateResolver resolver);

    bool usesProtectedValues() const override;
    void importData() override;

    // The engine's identifier word of a DBC message identifier (bit 31 marks an extended frame).
    static std::uint32_t canIdWordOf(std::uint32_t messageId);

private:
    void importMessage(const sdb::dbc::Message& message);
    void removeUnreplacedSources();

    ImportDbcModel& model;
    int mode;
    sdb::dbc::Database& database;
};
