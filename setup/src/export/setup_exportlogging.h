// The export's logging steps over the logger's record table and log setup file: the
// pipeline's own builders for a display with a logger.
#pragma once

#include "export/setup_exportpipeline.h"

namespace Display {

// Builds the record table into the working copy; every failure of the build (a setup
// without display node or page 0, too many CAN messages, a value of the wrong size) is the
// step's error.
class LoggerRecordTable final : public RecordTableBuilder
{
public:
    bool available() const override { return true; }
    Error build(Obsidia5::Session& session, bool variant) override;
};

// Writes the log setup file of the working copy.
class LoggerSetupFile final : public LogSetupWriter
{
public:
    bool available() const override { return true; }
    Error write(const Obsidia5::Session& session, const kelm::String& path, bool variant) override;
};

// The builders an export takes when the caller gives none.
RecordTableBuilder& loggerRecordTable();
LogSetupWriter& loggerSetupFile();

} // namespace Display
