/*
 * Runs the two XML transfer commands from file dialog to outcome dialog. Both check that their
 * hook is present, ask for a path and then, under the command guard, call the hook and pass its
 * messages to reportXmlTransfer. That function writes the log first and derives the outcome from
 * the flags it gets back, so "Open Log" is offered only for a log just written. An exception from
 * the hook or from writing the log ends the command before an outcome dialog appears.
 */
#include "transfer/mainframe_xmltransfer.h"

#include "services/mainframe_commandguard.h"
#include "transfer/mainframe_shellopen.h"
#include "transfer/mainframe_xmltransferlog.h"

#include "settings_usersettings.h"

#include "model/setup_setupmodel.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace mainframe {

namespace {

namespace gui = kelm::gui::wx;

constexpr const wchar_t* XmlWildcard = L"XML Files (*.xml)|*.xml";

void logInfo(const char* text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, text);
}

// The parent of the error box: the active top-level window, else the application's top one.
wxWindow* guardParent()
{
    if (wxWindow* const active = wxGetActiveWindow())
        return wxGetTopLevelParent(active);
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

// The chosen XML file; empty when the user cancelled.
kelm::String chooseXmlFile(const XmlTransferFrame& frame, const kelm::String& defaultPath, long style)
{
    gui::FileDialogOptions options;
    options.title = frame.title;
    options.directory = xmlStartFolder();
    options.path = defaultPath;
    options.wildcard = XmlWildcard;
    options.style = style;
    if (!gui::runFileDialog(options, frame.window))
        return {};
    // options.path went in as the preselection and now holds the user's choice.
    return options.path;
}

} // namespace

kelm::String xmlStartFolder()
{
    // One folder for both directions: on a file system that tells "xml" from "Xml" the two
    // spellings would otherwise be two folders.
    return UserSettings::instance().readLastFolderSetting(L"xml", L"Xml");
}

void reportXmlTransfer(wxWindow* parent, const XmlTransferMessages& messages, const kelm::String& xmlPath,
                       bool setupCameBack, bool import)
{
    const kelm::String logPath = xmlTransferLogPath(xmlPath);
    const XmlTransferLog log = writeXmlTransferLog(messages, logPath);
    const XmlTransferOutcome outcome = xmlTransferOutcome(setupCameBack, log);
    // Info and Debug messages alone end here too: their log is written, but no dialog appears.
    if (outcome == XmlTransferOutcome::Quiet)
        return;

    const XmlTransferDialogTexts texts = xmlTransferDialogTexts(outcome, import, log.written);
    gui::TaskDialog::Config config;
    config.title = gui::msgbox::applicationTitle();
    config.icon = gui::findIcon(texts.icon.toUtf8());
    config.mainInstruction = texts.heading;
    config.content = texts.text;
    if (texts.offerOpenLog) {
        gui::addTaskButton(config.commandLinks, OpenLogCommandId, kelm::translate(L"Open Log"), 0, 0,
                           gui::findIcon("folder-open.png"), kelm::translate(L"Open the log file in the default text editor."));
    }
    config.buttons = gui::makeOkButtonList();
    // The window-free log code carries its own number for the OK button; this keeps it equal to
    // the toolkit's.
    static_assert(CloseCommandId == wxID_OK);

    // The dialog can be destroyed along with its parent while the modal loop runs; the weak
    // reference is then null and Destroy is skipped.
    const wxWeakRef<gui::TaskDialog> dialog(new gui::TaskDialog(parent, config));
    const int answer = gui::presentModal(*dialog);
    if (dialog)
        dialog->Destroy();
    if (answer == OpenLogCommandId)
        openWithShell(logPath);
}

void exportSetupXml(const XmlTransferFrame& frame)
{
    logInfo("AppMainFrame::exportSetupXml");
    // The shared pointer keeps the setup alive while the file dialog is open. The cast gives null
    // both for no setup and for one that is not a SetupModel.
    const std::shared_ptr<SetupModel> setup = std::dynamic_pointer_cast<SetupModel>(frame.setup);
    const XmlTransferHooks& hooks = xmlTransferHooks();
    if (!setup || !hooks.exportSetup)
        return;
    const kelm::String path =
        chooseXmlFile(frame, defaultXmlExportPath(frame.setupFilePath), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (path.empty())
        return;
    runCommandReportingErrors(
        [&] {
            const XmlTransferMessages messages = xmlTransferHooks().exportSetup(*setup, path);
            // An export always reports that a setup came back, so its outcome is Quiet or
            // SuccessWithProblems; a failed export arrives as an exception instead.
            reportXmlTransfer(frame.window, messages, path, true, false);
            return true;
        },
        guardParent());
}

void importSetupXml(const XmlTransferFrame& frame)
{
    logInfo("AppMainFrame::importSetupXml");
    if (!xmlTransferHooks().importSetup)
        return;
    // A frame without a save prompt counts as consent.
    if (frame.promptSave && !frame.promptSave())
        return;
    const kelm::String path = chooseXmlFile(frame, {}, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (path.empty())
        return;
    runCommandReportingErrors(
        [&] {
            XmlImportResult result;
            {
                // The inner scope ends the busy cursor before the setup becomes current and a
                // dialog may open.
                const wxBusyCursor busy;
                result = xmlTransferHooks().importSetup(path);
            }
            const bool cameBack = result.setup != nullptr;
            // Done before the log is written, so an exception from writing the log does not undo
            // the import.
            if (cameBack && frame.makeCurrent)
                frame.makeCurrent(result.setup);
            reportXmlTransfer(frame.window, result.messages, path, cameBack, true);
            return true;
        },
        guardParent());
}

} // namespace mainframe
