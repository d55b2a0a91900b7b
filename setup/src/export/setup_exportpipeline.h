// One setup export from the saved file to the display setup binary: the file is opened
// again as a working copy in a session of its own, rewritten for the display, written to
// temporary files and released unsaved. The user's file is never changed.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_displayerror.h"
#include "export/setup_exportcontext.h"
#include "export/setup_exporttypes.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Display {

// The logger's record table, built into the working copy's root.
class RecordTableBuilder
{
public:
    virtual ~RecordTableBuilder() = default;
    // False: no record table is built and no report is made.
    virtual bool available() const = 0;
    virtual Error build(Obsidia5::Session& session, bool variant) = 0;

protected:
    RecordTableBuilder() = default;
    RecordTableBuilder(const RecordTableBuilder&) = default;
    RecordTableBuilder& operator=(const RecordTableBuilder&) = default;
};

// The display's logger setup of the working copy, written to a file.
class LogSetupWriter
{
public:
    virtual ~LogSetupWriter() = default;
    // False: nothing is written and the export warns that it cannot write one.
    virtual bool available() const = 0;
    // Code 2 "Failed to save log setup to "<path>"." when the file cannot be written.
    virtual Error write(const Obsidia5::Session& session, const kelm::String& path, bool variant) = 0;

protected:
    LogSetupWriter() = default;
    LogSetupWriter(const LogSetupWriter&) = default;
    LogSetupWriter& operator=(const LogSetupWriter&) = default;
};

// What a locked setup gives up of its stored content.
class LockedSetupReader
{
public:
    virtual ~LockedSetupReader() = default;
    // The stored setup binary; empty when it cannot be extracted.
    virtual std::vector<std::uint8_t> extractBinary(OB5_Item lockedSetup) = 0;
    // The feature requirements stored with it.
    virtual std::vector<FeatureRequirement> readRequirements(OB5_Item lockedSetup) = 0;

protected:
    LockedSetupReader() = default;
    LockedSetupReader(const LockedSetupReader&) = default;
    LockedSetupReader& operator=(const LockedSetupReader&) = default;
};

// The parts an export takes from outside; null members take the built-in ones (the logger's
// record table and log setup file of setup_exportlogging, the locked setups of
// setup_lockedsetup).
struct ExportServices
{
    RecordTableBuilder* recordTable = nullptr;
    LogSetupWriter* logSetup = nullptr;
    LockedSetupReader* lockedSetup = nullptr;
    // Replaces the definition of the stored display type.
    const DisplayDefinition* definition = nullptr;
};

using ExportResult = std::pair<Error, ExportedSetupInfo>;

// Runs one export. Safe on any thread and for several files at once: nothing is shared but
// the toolkit's image handlers, which must have been registered (kelm::EnsureImageHandlers)
// before workers start. Exceptions of a step (an invalid embedded font reference, a store
// failure) leave the call after its temporary files are deleted.
ExportResult exportSetup(const ExportSetupParams& params);
ExportResult exportSetup(const ExportSetupParams& params, const ExportServices& services);

} // namespace Display

// One export from start to end; lives for one call of Display::exportSetup.
class SetupBinaryExporter
{
public:
    SetupBinaryExporter(const Display::ExportSetupParams& params, const Display::ExportServices& services);
    SetupBinaryExporter(const SetupBinaryExporter&) = delete;
    SetupBinaryExporter& operator=(const SetupBinaryExporter&) = delete;
    // Deletes the temporary files of an export that did not succeed.
    ~SetupBinaryExporter();

    Display::Error run();
    Display::Error writeBinary();

    const Display::ExportedSetupInfo& info() const { return m_info; }

private:
    Display::Error open();
    Display::Error prepare();
    Display::Error writeLoggerSetup();
    void report(kelm::logging::Level level, const kelm::String& message) const;
    kelm::String newTempFile();

    Display::ExportSetupParams m_params;
    Display::ExportServices m_services;
    Obsidia5::LegacySession m_session;
    OB5_Item m_root = nullptr;
    OB5_Item m_setupItem = nullptr;
    bool m_locked = false;
    DisplayDefinition m_definition;
    Display::ExportedSetupInfo m_info;
    std::vector<kelm::String> m_tempFiles;
    bool m_succeeded = false;
    std::optional<Display::ExportContext> m_context;
};
