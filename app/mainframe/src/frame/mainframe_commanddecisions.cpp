/*
 * Builds the main frame's texts and looks up two files below the program folder, with no window
 * involved. Both lookups share one helper that turns a missing, irregular or unreadable path into
 * an empty string, so callers test for empty instead of catching.
 */
#include "frame/mainframe_commanddecisions.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "system/kelm_pathpredicate.h"

#include <filesystem>

namespace mainframe {

namespace {

kelm::String regularFileIn(const kelm::String& folder, const wchar_t* name)
{
    // Without this check an empty folder could leave a bare relative name, resolved against the
    // working directory.
    if (folder.empty())
        return {};
    const kelm::String path = kelm::JoinPath(folder, name);
    try {
        return kelm::IsRegularFile(path) ? path : kelm::String();
    } catch (const std::filesystem::filesystem_error&) {
        // A folder we may not search, a name too long: nothing we could open either.
        return {};
    }
}

} // namespace

kelm::String windowTitle(bool hasSetup, const kelm::String& fileName, bool modified,
                         const kelm::String& applicationName)
{
    if (!hasSetup)
        return applicationName;
    // The placeholder goes in before the marks, so a modified setup without a file name reads
    // "*Untitled [Modified]" ahead of the application name.
    kelm::String name = fileName.empty() ? kelm::String(UntitledName) : fileName;
    if (modified)
        name = L"*" + name + L" [Modified]";
    return name + L" - " + applicationName;
}

kelm::String helpFileIn(const kelm::String& programFolder)
{
    return regularFileIn(programFolder, HelpFileName);
}

kelm::String tqhToolIn(const kelm::String& programFolder)
{
    return regularFileIn(programFolder, TqhToolName);
}

kelm::String helpFileMissingText(const kelm::String& programFolder)
{
    return kelm::translate(L"Help file not found.\n\nIt is looked for at:\n%0")
        .arg(kelm::JoinPath(programFolder, HelpFileName));
}

kelm::String fullScreenNotice(const kelm::String& accelerator)
{
    return kelm::translate(L"<b>Fullscreen Mode</b><p>Press '%0' to exit full screen mode.</p>").arg(accelerator);
}

} // namespace mainframe
