// Shared helpers of the window tests: an App of a test's own beside the run's (for what its
// construction and destruction do), the theme for a scope, the log for a scope, and frames
// that go away with the test.
#pragma once

#include "gui/app/kelm_gui_wx_app.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_logging.h"
#include "xml/kelm_settingsstore.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testgui {

// An App made by a test. While it lives it is App::instance() and owns the postSignal route;
// the toolkit's application object stays the run's.
class ExtraApp : public kelm::gui::wx::App
{
public:
    kelm::ISettings& userSettings() override { return m_settings; }
    kelm::String tempFileName(const kelm::String& stem) override { return stem + L".tmp"; }
    void closeSplash() override { ++closeSplashCalls; }

    int closeSplashCalls = 0;

private:
    kelm::Settings m_settings;
};

// Makes an ExtraApp and destroys it with the scope (or earlier, through destroy), keeping
// the run's application object the toolkit's: wxWidgets makes every new application object
// the current one (put back here) and clears the pointer when one is destroyed (put back by
// the App itself, before posts from other threads may read it again).
class ScopedExtraApp
{
public:
    ScopedExtraApp()
    {
        wxAppConsole* const run = wxAppConsole::GetInstance();
        m_app = std::make_unique<ExtraApp>();
        wxAppConsole::SetInstance(run);
    }
    ~ScopedExtraApp() { destroy(); }
    ScopedExtraApp(const ScopedExtraApp&) = delete;
    ScopedExtraApp& operator=(const ScopedExtraApp&) = delete;

    ExtraApp& operator*() const { return *m_app; }
    ExtraApp* operator->() const { return m_app.get(); }
    ExtraApp* get() const { return m_app.get(); }

    void destroy()
    {
        if (!m_app)
            return;
        m_app.reset();
    }

private:
    std::unique_ptr<ExtraApp> m_app;
};

// The run's App in theme for a scope.
class ScopedTheme
{
public:
    explicit ScopedTheme(int theme) : m_old(testsupport::testApp().theme()) { testsupport::testApp().setTheme(theme); }
    ~ScopedTheme() { testsupport::testApp().setTheme(m_old); }
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;

private:
    int m_old;
};

// Records the log's lines for a scope.
class LogRecorder
{
public:
    LogRecorder() : m_scope(testsupport::recordingLogger(m_log)) {}

    // The texts of the lines of one level ("Info", "Warning", "Error"), without the line
    // head.
    std::vector<std::string> lines(const std::string& level) const
    {
        std::vector<std::string> texts;
        const std::string mark = "<" + level + "> :";
        for (const std::string& line : m_log->lines) {
            const std::size_t at = line.find(mark);
            if (at != std::string::npos)
                texts.push_back(line.substr(at + mark.size()));
        }
        return texts;
    }
    std::size_t count() const { return m_log->lines.size(); }

private:
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_scope;
};

// A top-level window destroyed with the test, also when an assertion ends it early.
template <class Window>
class Owned
{
public:
    explicit Owned(Window* window) : m_window(window) {}
    ~Owned()
    {
        if (Window* const window = m_window.get()) {
            window->Destroy();
            testsupport::runEventLoopUntil([this] { return !m_window; });
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Window* operator->() const { return m_window.get(); }
    Window* get() const { return m_window.get(); }
    explicit operator bool() const { return m_window.get() != nullptr; }

private:
    wxWeakRef<Window> m_window;
};

} // namespace testgui
