// The designer's temporary folder: a private sub-folder of the base temporary folder (the
// configured one when it can be used, else the system's), and the check made at start-up.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>
#include <optional>

// The fixed name of the sub-folder; the user id is appended so that users sharing a base
// folder never share (or remove) each other's files.
extern const wchar_t TempSubFolderName[];
kelm::String tempSubFolderName();

// The configured base temporary folder, held for the whole process under a lock; the system
// temporary folder until one is set. The user settings will forward their base temporary
// folder setting to these, and keep no copy of their own.
kelm::String configuredTempBaseFolderSetting();
void setConfiguredTempBaseFolderSetting(const kelm::String& folder);

// The configured base folder, created with its parents when missing; empty when there is
// none or it cannot be made.
kelm::String configuredTempBaseFolder();
// The base folder in use: the configured one, else the system temporary folder.
kelm::String tempBaseFolder();
// The designer's private temporary folder, made when missing; empty when the base folder is
// empty, the folder cannot be made, or what stands at its name is not a private folder of
// this user (a link, a file, or another user's folder).
kelm::String tempFolderPath();
// The temporary folder, the stem, "-", a new UUID text and ".tmp". kelm::Exception "Failed
// to generate temporary file name" when there is no temporary folder.
kelm::String makeTempFileName(const kelm::String& stem);

// The questions the check asks of the system; tests replace them to make each one fail.
struct TempFolderQueries
{
    std::function<bool(const kelm::String&)> isWritable;
    // Bytes free to the caller, nothing when the query fails.
    std::function<std::optional<std::uint64_t>(const kelm::String&)> freeBytes;
    std::function<int(const kelm::String&)> driveType;

    static TempFolderQueries system();
};

// Below this many free bytes the folder is reported (decimal, as disks are sold).
constexpr std::uint64_t RecommendedTempFreeBytes = 2'000'000'000;

// The problems of the temporary folder, each message followed by an empty line, the line
// feeds at the end removed; empty when the folder is fine.
kelm::String checkTemporaryFolder(const TempFolderQueries& queries = TempFolderQueries::system());
