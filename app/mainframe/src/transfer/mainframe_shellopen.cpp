/*
 * Opens a path through a replaceable function kept in one function-local static; while that is
 * empty, as it is at the start, kelm::OpenWithShell does the work.
 */
#include "transfer/mainframe_shellopen.h"

#include "system/kelm_shell.h"

#include <utility>

namespace mainframe {

namespace {

ShellOpenFunction& installed()
{
    static ShellOpenFunction open;
    return open;
}

} // namespace

ShellOpenFunction setShellOpenFunction(ShellOpenFunction open)
{
    return std::exchange(installed(), std::move(open));
}

bool openWithShell(const kelm::String& path)
{
    if (const ShellOpenFunction& open = installed())
        return open(path);
    return kelm::OpenWithShell(path);
}

} // namespace mainframe
