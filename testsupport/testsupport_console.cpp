// The console toolkit part's run scope: the toolkit without a display, as a console program.

#include "testsupport_toolkitrun.h"

#include <wx/app.h>

namespace testsupport {

namespace {

[[maybe_unused]] const bool g_toolkitRegistered = registerRunScope([](int& argc, char** argv) -> std::unique_ptr<RunScope> {
    // No display, yet an application object; the toolkit owns it and deletes it at clean-up.
    return std::make_unique<ToolkitRun>(argc, argv, new wxAppConsole, "the toolkit did not start");
});

} // namespace

} // namespace testsupport
