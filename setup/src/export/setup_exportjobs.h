// The side exports of a saved setup as background jobs: the setup binary, the logger setup,
// the raw setup and the locked setup. Each job owns copies of its inputs, reports through
// the caller's sink from its own thread and answers a JobStatus; a failure, an escaping
// exception included, is one error line and JobStatus::Failed. Also the helpers that the
// save steps of these exports need on the GUI thread.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "export/setup_exportpipeline.h"
#include "export/setup_exporttypes.h"
#include "export/setup_lockedsetup.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace JobStatus {
enum Value : int
{
    Running = 1,
    Completed = 3,
    Failed = 4,
    Aborted = 5,
};
} // namespace JobStatus

// Bytes 10 to 13 of a binary longer than 14 bytes become its total length, u32
// little-endian; shorter binaries are left alone. kelm::narrow_cast_error when the length
// does not fit 32 bits.
void stampBinaryLength(std::vector<std::uint8_t>& binary);

// The parameters every side export passes: the setup copy, the sink, the display's
// font-table flag, logging and re-encoding on, the tolerance rewrites on, no firmware check.
Display::ExportSetupParams sideExportParams(const kelm::String& copyPath, const DisplayDefinition& definition,
                                            ExportMessageSink* progress);

// What the raw setup file holds: one EQUIP_PX76 item with the display's raw-setup index
// and the binary.
inline constexpr const wchar_t* RawSetupExtension = L"rawsetup";
inline constexpr const wchar_t* LockedSetupExtension = L"ksmp";
inline constexpr const wchar_t* LoggerSetupExtension = L"stu";

struct SetupBinaryJob
{
    Display::ExportSetupParams params;
    kelm::String outputPath;
    Display::ExportServices services;
    JobStatus::Value operator()() const;
};

struct LoggerSetupJob
{
    Display::ExportSetupParams params;
    kelm::String outputPath;
    Display::ExportServices services;
    JobStatus::Value operator()() const;
};

struct RawSetupJob
{
    Display::ExportSetupParams params;
    std::uint32_t rawSetupIndex = 0;
    bool stampLength = true;
    kelm::String outputPath;
    Display::ExportServices services;
    JobStatus::Value operator()() const;
};

struct LockedSetupJob
{
    kelm::String copyPath;
    Display::ExportSetupParams params;
    std::uint16_t displayType = 0;
    std::string setupNameUtf8;
    bool embedSource = false;
    kelm::String password;
    bool embedFileName = false;
    kelm::String fileNameText;
    kelm::String outputPath;
    std::uint32_t passwordIterations = lockedsetup::DefaultPasswordIterations;
    Display::ExportServices services;
    JobStatus::Value operator()();
};

// Runs the job on a thread of its own; the future gives its status.
std::future<JobStatus::Value> startExportJob(std::function<JobStatus::Value()> job);

// Opens the exported file in the session. On failure reports "Failed to re-open exported
// setup\n\n%0\n\nObsidia Error %1" at level 1 and answers false.
bool reopenExportedSetup(const kelm::String& path, Obsidia5::Session& session, ExportMessageSink* sink);

// The notes offered when saving a locked setup: a line for each known digest, an empty line
// when any was written, then the setup's notes.
kelm::String lockedSetupNotes(const LockedSetup& locked, const kelm::String& setupNotes);

// The setup's path with all extensions of its file name removed, "." and the extension.
kelm::String suggestedExportPath(const kelm::String& setupPath, const kelm::String& extension);
