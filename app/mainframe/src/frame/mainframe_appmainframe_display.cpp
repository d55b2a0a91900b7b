// The display commands: each keeps one modeless dialog over the frame's display link and
// shows the open one again on a second use.
#include "frame/mainframe_appmainframe.h"

#include "menus/mainframe_actionstates.h"

#include "dialog/displaytasks_downloadsetupdialog.h"
#include "dialog/displaytasks_programclockdialog.h"
#include "dialog/displaytasks_trackdbdialog.h"
#include "dialog/displaytasks_uploaddialogs.h"

#include "document/setup_setup.h"

#include "base/kelm_logging.h"

#include <vector>

namespace {

template <typename... Args>
void logInfo(const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, args...);
}

// A dialog that ended waits for its destruction at idle time: it counts as gone.
wxDialog* liveDialog(const kelm::GuardedPtr<kelm::gui::wx::Dialog>& dialog)
{
    kelm::gui::wx::Dialog* const open = dialog.get();
    return open != nullptr && !open->IsBeingDeleted() && !open->hasEnded() ? open : nullptr;
}

// The live dialog raised, else a new one from make, kept in slot and shown.
template <class Make>
void showOne(kelm::GuardedPtr<kelm::gui::wx::Dialog>& slot, const Make& make)
{
    // An open dialog is reused as it is: make is not called, so the dialog keeps the arguments it
    // was first built with.
    if (wxDialog* const open = liveDialog(slot)) {
        open->Show();
        open->Raise();
        return;
    }
    kelm::gui::wx::Dialog* const dialog = make();   // the frame's child
    if (dialog == nullptr)
        return;
    // A closed dialog goes by itself. slot only points at it, so the next use of the command finds
    // no live dialog and makes a new one.
    dialog->setDestroyOnClose(true);
    slot = dialog;
    dialog->Show();
}

} // namespace

// Only kind 0 and the locked kind reach the dialog. With kind 1, which importScreenPackage takes
// for a screen package, both comparisons fail and the command ends without a message. m_setup is
// tested first, so setupKind is not called on null.
void AppMainFrame::onUploadToDisplay()
{
    logInfo("AppMainFrame::uploadToDisplay");
    // A screen package is no setup a display runs.
    if (!m_setup || (m_setup->setupKind() != 0 && m_setup->setupKind() != mainframe::LockedSetupKind) ||
        !m_driverController)
        return;
    showOne(m_uploadSetupDialog, [this] { return new displaytasks::UploadSetupDialog(this, *m_driverController); });
}

void AppMainFrame::onDownloadFromDisplay()
{
    logInfo("AppMainFrame::downloadFromDisplay");
    if (!m_driverController)
        return;
    showOne(m_downloadSetupDialog, [this] {
        // The callbacks outlive this call, so they hold a guarded pointer instead of this: once
        // the frame is gone, self tests false and they answer false without touching it.
        const kelm::GuardedPtr<AppMainFrame> self(this);
        displaytasks::SetupOpening opening;
        opening.closeSetup = [self] { return self && self->doCloseSetup(); };
        opening.openSetupFile = [self](const kelm::String& path) { return self && self->openSetupFile(path); };
        return new displaytasks::DownloadSetupDialog(this, *m_driverController, std::move(opening));
    });
}

void AppMainFrame::onProgramClock()
{
    logInfo("AppMainFrame::showProgramClock");
    if (!m_driverController)
        return;
    showOne(m_programClockDialog, [this] { return new displaytasks::ProgramClockDialog(this, *m_driverController); });
}

void AppMainFrame::onUploadFirmware()
{
    logInfo("AppMainFrame::showUploadFirmware");
    if (!m_driverController)
        return;
    showOne(m_uploadFirmwareDialog, [this] { return new displaytasks::UploadFirmwareDialog(this, *m_driverController); });
}

void AppMainFrame::onTrackDatabase()
{
    logInfo("AppMainFrame::showTrackDatabase");
    // While the factory is empty the command does nothing; setTrackLibraryFactory supplies one.
    const displaytasks::TrackLibraryFactory& factory = displaytasks::trackLibraryFactory();
    if (!m_driverController || !factory)
        return;
    // Capturing factory by reference holds because showOne calls make before it returns and does
    // not keep it.
    showOne(m_trackDbDialog, [this, &factory]() -> kelm::gui::wx::Dialog* {
        return new displaytasks::TrackDbDialog(this, *m_driverController, factory);
    });
}

void AppMainFrame::setTrackLibraryFactory(displaytasks::TrackLibraryFactory factory)
{
    displaytasks::setTrackLibraryFactory(std::move(factory));
    // Whether a factory is set decides if onTrackDatabase can open its dialog, so the action
    // states are worked out again at once.
    updateMainFrameActionStates();
}

void AppMainFrame::destroyDisplayDialogs()
{
    // Collected first, deleted after: each delete changes the list GetChildren returns, which
    // would break a loop still walking it. The search goes by type, not by slot, so it also finds
    // an ended dialog whose slot already holds a newer one.
    std::vector<wxWindow*> doomed;
    for (wxWindow* const child : GetChildren()) {
        if (dynamic_cast<displaytasks::DisplayTaskDialog*>(child) != nullptr ||
            dynamic_cast<displaytasks::TrackDbDialog*>(child) != nullptr)
            doomed.push_back(child);
    }
    for (wxWindow* const dialog : doomed)
        delete dialog;   // the frame's child, which its destructor takes off the frame's list
    // With the slots emptied, the accessors below return null and the next command builds a new
    // dialog.
    for (kelm::GuardedPtr<kelm::gui::wx::Dialog>* const slot :
         {&m_uploadSetupDialog, &m_downloadSetupDialog, &m_programClockDialog, &m_uploadFirmwareDialog, &m_trackDbDialog})
        *slot = nullptr;
}

// Null also for a dialog that has ended but is not destroyed yet, as liveDialog filters it out.
wxDialog* AppMainFrame::uploadSetupDialog() const
{
    return liveDialog(m_uploadSetupDialog);
}

wxDialog* AppMainFrame::downloadSetupDialog() const
{
    return liveDialog(m_downloadSetupDialog);
}

wxDialog* AppMainFrame::programClockDialog() const
{
    return liveDialog(m_programClockDialog);
}

wxDialog* AppMainFrame::uploadFirmwareDialog() const
{
    return liveDialog(m_uploadFirmwareDialog);
}

wxDialog* AppMainFrame::trackDbDialog() const
{
    return liveDialog(m_trackDbDialog);
}
