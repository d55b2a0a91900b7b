/*
 * Starts xdg-open for a path, a folder, or the folder that holds an item. The three public
 * functions pass through startOpener, which refuses empty text, adjusts the argument and logs a
 * failed start under the caller's name.
 */
#include "system/kelm_shell.h"

#include "base/kelm_logging.h"
#include "system/kelm_path.h"
#include "system/kelm_process.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <exception>

namespace kelm {

namespace {

constexpr const wchar_t* Opener = L"xdg-open";

bool startOpener(const char* caller, const String& target)
{
    if (target.empty())
        return false;
    // Separators are converted first, so the test below sees the final text. "-x.txt" becomes
    // "./-x.txt", which names the same file.
    String argument = NativeSeparators(target);
    // xdg-open reads any argument beginning with "-" as an option, "--" included.
    if (argument.startsWith(L"-"))
        argument.prepend(L"./");
    if (startDetached({String(Opener), argument}))
        return true;
    // Saved at once, since the logging calls may change errno.
    const int error = errno;
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Warning, caller, ": cannot start ", Opener, " for \"", target,
                    "\": ", SystemErrorText(error));
    return false;
}

} // namespace

bool OpenWithShell(const String& path)
{
    return startOpener("OpenWithShell", path);
}

bool OpenInExplorer(const String& folder)
{
    return startOpener("OpenInExplorer", folder);
}

bool ShowInExplorer(const String& path)
{
    if (path.empty())
        return false;
    try {
        // Made absolute first: a bare "a.txt" has no folder part to open.
        return startOpener("ShowInExplorer", ParentFolder(AbsolutePath(path)));
    } catch (const std::exception&) {
        return false;   // no working folder to make a relative path absolute against
    }
}

} // namespace kelm
