/*
 * Turns one request into flags and carries none of them out; the disk is reached only through the
 * caller's exists.
 */
#include "ipc/mainframe_openfilesteps.h"

namespace mainframe {

OpenFileSteps openFileSteps(const OpenFileRequest& request, int nestingDepth,
                            const std::function<bool(const kelm::String&)>& exists)
{
    OpenFileSteps steps;
    if (request.id == RaiseRequestId) {
        steps.raise = true;
    } else if (request.id == OpenFileRequestId) {
        // A refused path is not looked up: 1226 at depth 2 gives refused and raise, even for a
        // missing file.
        if (!request.path.empty() && nestingDepth >= 2) {
            steps.refused = true;
        } else if (!request.path.empty()) {
            const bool found = exists(request.path);
            steps.reportMissing = !found;
            steps.closeAndOpen = found;
        }
        steps.raise = true;
    }
    return steps;
}

} // namespace mainframe
