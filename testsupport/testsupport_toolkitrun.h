// The toolkit started for the whole test run with one event loop, shared by the console part
// and the GUI part of the test support (each registers its own run scope with its own
// application object).
#pragma once

#include "testsupport.h"

#include <memory>
#include <optional>

#include <wx/init.h>

class wxAppConsole;
class wxEventLoopBase;

namespace testsupport {

// The toolkit with app as its application object and one event loop, active from before the
// first test to after the last. Worker threads wake the active loop through its mutex and
// pipe at any time, so it must never be replaced while tests run.
class ToolkitRun : public RunScope
{
public:
    // The toolkit takes app over and deletes it at clean-up, also when it does not start;
    // then failure is thrown as a std::runtime_error.
    ToolkitRun(int& argc, char** argv, wxAppConsole* app, const char* failure);
    ~ToolkitRun() override;
    ToolkitRun(const ToolkitRun&) = delete;
    ToolkitRun& operator=(const ToolkitRun&) = delete;

private:
    std::optional<wxInitializer> m_toolkit;   // first in, last out: the loop goes before it
    std::unique_ptr<wxEventLoopBase> m_loop;
};

} // namespace testsupport
