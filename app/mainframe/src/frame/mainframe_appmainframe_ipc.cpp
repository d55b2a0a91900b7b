#include "frame/mainframe_appmainframe.h"

#include "ipc/mainframe_openfileserver.h"
#include "ipc/mainframe_openfilesteps.h"
#include "messages/mainframe_appmessagelist.h"
#include "services/mainframe_commandguard.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"

#include <wx/app.h>

#include <cstdint>
#include <exception>
#include <string>


void AppMainFrame::startOpenFileServer()
{
    startOpenFileServer(mainframe::OpenFileServerSettings{});
}

void AppMainFrame::startOpenFileServer(const mainframe::OpenFileServerSettings& settings)
{
    if (m_openFileServer)
        return;
    const kelm::String path = mainframe::defaultOpenFileSocketPath();
    if (path.empty()) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning,
                        "AppMainFrame: no open-file socket: the runtime folder was refused");
        return;
    }
    // Made here, on the GUI thread, before the worker first posts.
    kelm::MessageDelegateServer& poster = kelm::MessageDelegateServer::instance();
    const kelm::GuardedPtr<AppMainFrame> self(this);
    auto server = std::make_unique<mainframe::OpenFileServer>([self, &poster](const mainframe::OpenFileRequest& request) {
        // The path crosses as a deep copy: nothing of the worker's text is shared with the GUI
        // thread's.
        poster.post(kelm::makeMessageDelegate(
            [self](std::uint32_t id, const std::wstring& path) {
                if (AppMainFrame* const frame = self.get())
                    frame->onOpenFileRequest({id, kelm::String(path)});
            },
            request.id, request.path.ToStdWstring()));
    }, settings);
    if (server->start(path))   // the reason it did not is logged
        m_openFileServer = std::move(server);
}

void AppMainFrame::stopOpenFileServer()
{
    m_openFileServer.reset();
}

void AppMainFrame::onOpenFileRequest(const mainframe::OpenFileRequest& request)
{
    if (closedForGood())
        return;
    const mainframe::OpenFileSteps steps = mainframe::openFileSteps(
        request, nestingDepth(), [](const kelm::String& path) { return kelm::PathExists(path); });
    if (steps.refused)
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning, "AppMainFrame: \"", request.path.toUtf8(),
                        "\" not opened: a dialog is open");
    if (steps.reportMissing)
        kelm::gui::wx::msgbox::showWarningBox(kelm::translate(L"Selected file does not exist"), wxOK, this);
    // Asked for by another program, not by the user at this window: a file that does not open
    // as a setup is told in the message list, not in a box that would stop the frame.
    if (steps.closeAndOpen && doCloseSetup()) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info, "AppMainFrame::onOpenFileRequest: ", request.path.toUtf8());
        try {
            openSetupOrThrow(request.path);
        } catch (...) {
            postAppError(kelm::translate(L"\"%0\" was not opened: %1")
                             .arg(request.path)
                             .arg(mainframe::commandErrorText(std::current_exception())));
        }
    }
    if (steps.raise)
        Raise();
}

kelm::String AppMainFrame::openFileSocketPath() const
{
    return m_openFileServer ? m_openFileServer->socketPath() : kelm::String();
}
