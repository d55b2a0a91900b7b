/*
 * Works out where temporary files go: the configured base folder, else the system one, then a
 * private subfolder for the user, in which file names are made. An empty path means failure at
 * each stage, and only makeTempFileName turns it into an exception. checkTemporaryFolder walks the
 * same path and collects readable problems, asking the system through queries the caller supplies.
 */
#include "document/setup_tempfolder.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"
#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"
#include "system/kelm_pathpredicate.h"

#include <mutex>
#include <string>

#include <unistd.h>

const wchar_t TempSubFolderName[] = L"KSMTMP-CD9A7FEB-30B2-4506-9CF4-3CD5626BD0B6";

namespace {

// The folder starts as the system temporary folder and is read or replaced only under the mutex.
struct BaseFolderSetting
{
    std::mutex mutex;
    kelm::String folder = kelm::TempFolder();
};

BaseFolderSetting& baseFolderSetting()
{
    // Built on first use, which the language makes thread-safe, so the mutex exists before anyone
    // locks it.
    static BaseFolderSetting setting;
    return setting;
}

} // namespace

// The effective user id keeps users who share a base folder apart: for id 1000 the name ends in
// "-1000".
kelm::String tempSubFolderName()
{
    return kelm::String(TempSubFolderName) + L"-" + kelm::String(std::to_wstring(::geteuid()));
}

kelm::String configuredTempBaseFolderSetting()
{
    BaseFolderSetting& setting = baseFolderSetting();
    const std::lock_guard lock(setting.mutex);
    // The copy is made before the lock is released, so callers never hold a reference into the
    // shared setting.
    return setting.folder;
}

void setConfiguredTempBaseFolderSetting(const kelm::String& folder)
{
    BaseFolderSetting& setting = baseFolderSetting();
    const std::lock_guard lock(setting.mutex);
    setting.folder = folder;
}

kelm::String configuredTempBaseFolder()
{
    const kelm::String folder = configuredTempBaseFolderSetting();
    if (folder.empty())
        return {};
    if (!kelm::DirectoryExists(folder))
        kelm::CreateDirectories(folder);
    // Existence is tested again rather than trusting the creation call, so a folder that something
    // else made meanwhile counts too.
    return kelm::DirectoryExists(folder) ? folder : kelm::String();
}

kelm::String tempBaseFolder()
{
    kelm::String folder = configuredTempBaseFolder();
    // An unusable configured folder falls back silently here; checkTemporaryFolder is what reports
    // it.
    if (folder.empty()) {
        folder = kelm::TempFolder();
        if (!folder.empty())
            kelm::CreateDirectories(folder);
    }
    return folder;
}

kelm::String tempFolderPath()
{
    const kelm::String base = tempBaseFolder();
    if (base.empty())
        return {};
    const kelm::String folder = kelm::JoinPath(base, tempSubFolderName());
    // Others may write in the base folder: whatever stands at our name must be our own
    // private folder before anything of ours goes into it.
    if (!kelm::CreateDirectories(base) || !kelm::EnsurePrivateFolder(folder, true))
        return {};
    return folder;
}

// Only a name is made, not the file. The fresh UUID keeps two calls with the same stem apart.
kelm::String makeTempFileName(const kelm::String& stem)
{
    const kelm::String folder = tempFolderPath();
    if (folder.empty())
        throw kelm::Exception(kelm::translate(L"Failed to generate temporary file name"));
    return kelm::JoinPath(folder, stem + L"-" + kelm::Uuid(kelm::Uuid::Create).toString() + L".tmp");
}

TempFolderQueries TempFolderQueries::system()
{
    return {
        .isWritable = [](const kelm::String& folder) { return kelm::IsFolderWritable(folder); },
        .freeBytes = [](const kelm::String& folder) -> std::optional<std::uint64_t> {
            std::uint64_t bytes = 0;
            // A failed query becomes nullopt, which keeps it distinct from a disk with 0 bytes
            // free.
            if (!kelm::DiskFreeBytes(folder, &bytes))
                return std::nullopt;
            return bytes;
        },
        .driveType = [](const kelm::String& folder) { return kelm::DriveTypeOf(folder); },
    };
}

kelm::String checkTemporaryFolder(const TempFolderQueries& queries)
{
    kelm::String problems;
    const auto add = [&problems](const wchar_t* message) {
        problems += kelm::translate(kelm::String(message) + L"\n\n");
    };

    const kelm::String setting = configuredTempBaseFolderSetting();
    // An empty setting is no problem, as the system folder then serves; only a non-empty one that
    // cannot be used is reported.
    if (configuredTempBaseFolder().empty() && !setting.empty())
        problems += kelm::translate(L"Base temporary folder path is invalid or inaccessible:\n") + setting + L"\n\n";

    // Without the folder the later tests look at an empty path: the system queries then
    // fail, so each of them reports its own problem too.
    const kelm::String folder = tempFolderPath();
    if (folder.empty() || !kelm::DirectoryExists(folder))
        add(L"Could not create temporary sub folder.");
    if (!queries.isWritable(folder))
        add(L"Temporary folder is not writable.");
    // Stays 0 when the query fails, so the low space message follows the query message.
    std::uint64_t freeBytes = 0;
    if (const std::optional<std::uint64_t> queried = queries.freeBytes(folder))
        freeBytes = *queried;
    else
        add(L"Could not query free space in folder.");
    if (freeBytes < RecommendedTempFreeBytes)
        add(L"Temporary folder has less than the recommended 2GB of free space.");
    if (queries.driveType(folder) != kelm::DriveType::Fixed)
        add(L"Temporary folder does not appear to be on a fixed disk.\nIt is recommended that you use a fast, "
            L"fixed local disk.");

    // Each message ends in line breaks to separate it from the next; the last one's are dropped
    // here. With no problems the text is empty.
    while (problems.endsWith(L"\n"))
        problems.RemoveLast();
    return problems;
}
