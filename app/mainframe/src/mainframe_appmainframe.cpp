#include "mainframe_appmainframe.h"

#include "mainframe_appdroptarget.h"

#include "dialogs/actions_actionconfigdialog.h"

#include "base/kelm_logging.h"
#include "gui/kelm_gui_wx_splash.h"
#include "system/kelm_shutdownchecker.h"

#include <wx/event.h>

#include <exception>

namespace {

constexpr const wchar_t* Title = L"KELM Screen Mill";
constexpr const wchar_t* WindowName = L"KelmScreenMill";

AppMainFrame* g_mainFrame = nullptr;
int g_eventLoopDepth = 0;

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

} // namespace

AppMainFrame::AppMainFrame()
    : Frame(nullptr, Title, wxSize(DefaultWidth, DefaultHeight), wxDEFAULT_FRAME_STYLE, WindowName)
{
    g_mainFrame = this;
    m_actions = std::make_unique<actions::ActionRegistry>(*this, *this);
    Centre();
    // The toolkit owns the drop target from here on.
    SetDropTarget(new AppDropTarget(this));
    Bind(wxEVT_CLOSE_WINDOW, &AppMainFrame::onClose, this);
}

AppMainFrame::~AppMainFrame()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::~AppMainFrame");
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
    try {
        kelm::ShutdownChecker::SetShutdownOK(true);
    } catch (const std::exception& e) {
        logLine(kelm::logging::Level::Error, "AppMainFrame::~AppMainFrame: ", e.what());
    }
    logLine(kelm::logging::Level::Info, "AppMainFrame::~AppMainFrame: SetShutdownOK");
}

AppMainFrame* AppMainFrame::instance() noexcept
{
    return g_mainFrame;
}

void AppMainFrame::startup()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::startup");
    Show();
}

void AppMainFrame::onActionConfig()
{
    // A dialog that ended waits for its destruction at idle time: a new one takes its place.
    actions::ActionConfigDialog* dialog = m_actionConfig.get();
    if (dialog == nullptr || dialog->IsBeingDeleted() || dialog->hasEnded()) {
        dialog = new actions::ActionConfigDialog(this, *m_actions);   // the frame's child
        m_actionConfig = dialog;
    }
    dialog->Show();
    dialog->Raise();
}

void AppMainFrame::attachSplash(kelm::gui::wx::SplashFrame* splash)
{
    m_splash = splash;
    if (splash != nullptr)
        splash->closed.connect(this, &AppMainFrame::onSplashDestroyed);
}

void AppMainFrame::onSplashDestroyed()
{
    m_splash.reset();
}

void AppMainFrame::dropFiles(int /*x*/, int /*y*/, const std::vector<kelm::String>& paths)
{
    if (nestingDepth() >= 2 || paths.empty())
        return;
}

void AppMainFrame::onQuit()
{
    // Through the close event, so the frame's close handling (and a later save prompt) runs.
    Close();
}

void AppMainFrame::onClose(wxCloseEvent& event)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::onClose");
    // The frame destroys itself; the last top window gone ends the main loop.
    event.Skip();
}

int AppMainFrame::nestingDepth() noexcept
{
    return g_eventLoopDepth;
}

void AppMainFrame::enterEventLoop() noexcept
{
    ++g_eventLoopDepth;
}

void AppMainFrame::leaveEventLoop() noexcept
{
    if (g_eventLoopDepth > 0)
        --g_eventLoopDepth;
}
