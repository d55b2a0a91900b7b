#include "testsupport_gui.h"

#include "testsupport_toolkitrun.h"

#include "system/kelm_path.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

TestApp* g_app = nullptr;

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// A toolkit assertion fails the running test instead of opening a dialog that nobody answers.
void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << function.utf8_str() << ": "
                                          << condition.utf8_str() << " " << message.utf8_str();
}

class GuiRun : public RunScope
{
public:
    GuiRun(int& argc, char** argv)
    {
        if (!hasDisplay())
            throw std::runtime_error(NeedDisplayText);
        m_previousAssert = wxSetAssertHandler(&failOnAssert);
        // Made before the toolkit starts, as a program's application object is; the toolkit
        // owns it from here on.
        g_app = new TestApp;
        try {
            m_toolkit = std::make_unique<ToolkitRun>(argc, argv, g_app, NeedDisplayText);
        } catch (...) {
            g_app = nullptr;
            wxSetAssertHandler(m_previousAssert);
            throw;
        }
        // The toolkit's own messages go to standard error, not into message boxes. Its start
        // replaces any target set before, and its clean-up deletes the one active then.
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }

    ~GuiRun() override
    {
        m_toolkit.reset();
        g_app = nullptr;
        wxSetAssertHandler(m_previousAssert);
    }

    GuiRun(const GuiRun&) = delete;
    GuiRun& operator=(const GuiRun&) = delete;

private:
    wxAssertHandler_t m_previousAssert = nullptr;
    std::unique_ptr<ToolkitRun> m_toolkit;
};

[[maybe_unused]] const bool g_guiRegistered = registerRunScope(
    [](int& argc, char** argv) -> std::unique_ptr<RunScope> { return std::make_unique<GuiRun>(argc, argv); });

} // namespace

kelm::String TestApp::tempFileName(const kelm::String& stem)
{
    return kelm::TempFolder() + stem + kelm::String::Format(L"-%u.tmp", ++m_tempCount);
}

TestApp& testApp()
{
    if (g_app == nullptr)
        throw std::logic_error("the GUI test support has no application object");
    return *g_app;
}

} // namespace testsupport
