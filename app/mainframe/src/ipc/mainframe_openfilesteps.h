// What the frame does with a request from the open-file socket, decided without a window.
#pragma once

#include "ipc/mainframe_openfileframe.h"

#include "base/kelm_string.h"

#include <functional>

namespace mainframe {

struct OpenFileSteps
{
    bool reportMissing = false;   // "Selected file does not exist"
    bool closeAndOpen = false;    // the save prompt, then the path opens when the close went through
    bool raise = false;           // the frame comes to the front, last
    bool refused = false;         // a path not opened because a modal loop runs (logged)

    bool operator==(const OpenFileSteps&) const = default;
};

// 1227 only raises; 1226 raises in every case, after the report of a missing path or the
// close-and-open of an existing one (an empty path does neither); other ids do nothing.
// While nestingDepth event loops run (2 or more: a dialog is up) a path is refused, as a drop
// is: replacing the setup under a dialog would leave the dialog working on a setup that is gone.
OpenFileSteps openFileSteps(const OpenFileRequest& request, int nestingDepth,
                            const std::function<bool(const kelm::String&)>& exists);

} // namespace mainframe
