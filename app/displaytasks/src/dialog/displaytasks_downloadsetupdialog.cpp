/*
 * Fetches a display's setup into a temporary file, then saves it where the user chooses and hands
 * the saved file to the main window. The base dialog runs the task that makeTask creates; when it
 * succeeds, taskEnded calls saveDownloadedFile, which reads the temporary file, asks for a target
 * and writes the copy. Only after a completed save does the dialog close and openSaved run the
 * callbacks in m_opening. m_downloadedFile links the task to the save, and m_savedFile links the
 * save to the opening.
 */
#include "dialog/displaytasks_downloadsetupdialog.h"

#include "progress/displaytasks_taskprogresspage.h"

#include "filebrowser_browsesetupdialog.h"
#include "settings_appservices.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_tempfolder.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <obsidia5/obsidia5.h>

#include <exception>
#include <string>

namespace displaytasks {

namespace gui = kelm::gui::wx;

namespace {

// Fields not set here, such as abortNote, keep the family's defaults.
DisplayTaskDialogTexts downloadTexts()
{
    DisplayTaskDialogTexts texts;
    texts.windowName = L"DownloadSetupDialog";
    texts.startIcon = "download.png";
    texts.startLabel = L"Download";
    texts.startHelpId = "DownloadSetup/downloadButton";
    texts.cancelHelpId = "DownloadSetup/cancel";
    texts.closeOkHelpId = "DownloadSetup/closeOk";
    texts.closeErrorHelpId = "DownloadSetup/closeError";
    texts.displayBoxHelpId = "DownloadSetupOptions/displayBox";
    texts.geometryKey = L"DownloadSetupDialog/geometry";
    texts.abortHeading = L"Abort?";
    texts.abortText = L"Download is currently in progress.\r\n";
    texts.abortLabel = L"Abort";
    return texts;
}

// A null item and a detached one both count as missing. Null is tested first, so
// OB5_isItemDetached is not called with it.
bool attached(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

// The last component of a name written on any system.
bool hasParentStep(const std::wstring& name)
{
    // Cuts the name at both kinds of separator and looks for a part that is exactly "..": "a\..\b"
    // gives "a" and then "..", so true, while "a..b" is a single part and gives false. After a
    // trailing separator start equals the size, which substr still accepts; the last part is then
    // empty and the loop ends.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of(L"/\\", start);
        const std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part == L"..")
            return true;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace

kelm::String suggestedDownloadPath(const kelm::String& storedName, std::uint16_t displayType,
                                   const kelm::String& lastSetupFolder,
                                   const std::function<bool(const kelm::String&)>& folderExists)
{
    // The stored name is returned whole only if it is absolute, has no backslash and no ".." part,
    // and its parent folder exists here. So "/data/race.x" stays as it is when "/data" exists, and
    // otherwise becomes "race.x" in lastSetupFolder. A leaf that is empty, "." or ".." is replaced
    // by "setup." with the type's extension and goes into lastSetupFolder too.
    const std::wstring stored = storedName.toStdWString();
    std::wstring name = kelm::LeafName(storedName).toStdWString();
    if (name.empty() || name == L"." || name == L"..")
        name = L"setup." + setupExtension(displayType).toStdWString();
    else if (kelm::IsAbsolutePath(storedName) && stored.find(L'\\') == std::wstring::npos && !hasParentStep(stored)) {
        const kelm::String folder = kelm::ParentFolder(storedName);
        if (!folder.empty() && folderExists(folder))
            return storedName;
    }
    return kelm::JoinPath(lastSetupFolder, kelm::String(name));
}

// The outer lambda runs while the base is being built, before m_opening and m_downloadedFile
// exist, so it may only store this. The inner one uses the members, but runs no earlier than the
// start. It keeps a reference to the controller, which must outlive the dialog.
DownloadSetupDialog::DownloadSetupDialog(wxWindow* parent, Display::DriverController& controller, SetupOpening opening)
    : DisplayTaskDialog(parent, kelm::translate(L"Download Setup"), downloadTexts(),
                        [this, &controller](wxWindow* pageParent) {
                            return new DisplayTaskOptionsPage(pageParent, controller,
                                                              [this, &controller] { return makeTask(controller); });
                        }),
      m_opening(std::move(opening))
{
}

std::shared_ptr<Display::Task> DownloadSetupDialog::makeTask(Display::DriverController& controller)
{
    // The name is stored before the task is made, so that the task writes to the file which
    // saveDownloadedFile later reads.
    m_downloadedFile = makeTempFileName(L"dlsetup");
    return controller.createDownloadSetupTask(m_downloadedFile);
}

void DownloadSetupDialog::taskEnded(int state)
{
    if (state != Job::Succeeded) {
        showResult(false);
        return;
    }
    // Either kind of exception becomes a line on the progress page and an error result; the dialog
    // stays open so that the user can read it.
    bool saved = false;
    try {
        saved = saveDownloadedFile();
    } catch (const kelm::Exception& error) {
        progressPage()->addMessage(1, error.message());
        showResult(false);
        return;
    } catch (const std::exception& error) {
        progressPage()->addMessage(1, kelm::String::fromUtf8(error.what()));
        showResult(false);
        return;
    }
    // The user left the save dialog without saving. The download itself succeeded, so the result
    // is shown as a success and nothing is opened.
    if (!saved) {
        showResult(true);
        return;
    }
    // The base let the task go before this call, so Close meets no abort prompt. openSaved still
    // reads members, so the object must outlive Close.
    Close(false);
    openSaved();
}

void DownloadSetupDialog::openSaved()
{
    if (m_savedFile.empty())
        return;
    if (!kelm::PathExists(m_savedFile)) {
        gui::msgbox::showWarningBox(kelm::translate(L"Selected file does not exist"));
        return;
    }
    // Without a closeSetup callback, or when the user keeps the open setup, the saved file stays
    // on disk unopened.
    if (!m_opening.closeSetup || !m_opening.closeSetup())
        return;
    if (m_opening.openSetupFile)
        m_opening.openSetupFile(m_savedFile);
}

bool DownloadSetupDialog::saveDownloadedFile()
{
    Obsidia5::Session session;
    const std::wstring source = m_downloadedFile.toStdWString();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = source.c_str();
    if (session.open(location) != OB5_OK)
        throw kelm::Exception(kelm::translate(L"Failed to read downloaded file - it may be corrupted"));
    const OB5_Item root = OB5_getRoot(session.handle());

    // The display is the first EQUIP_PX76 item below the root, or else the first TID_SCREEN_PAGES
    // item. With neither, the name stays empty and the type 0.
    OB5_Item display = Obsidia5::firstChild(root, EQUIP_PX76);
    if (!attached(display))
        display = Obsidia5::firstChild(root, TID_SCREEN_PAGES);

    OB5_Item namedPage = nullptr;
    kelm::String storedName;
    std::uint16_t displayType = 0;
    if (attached(display)) {
        const std::uint64_t noId = 0;
        // The stored name is kept in the page whose id number is 0. A detached result is set to
        // null, since the write further down tests for null alone.
        namedPage = OB5_findShallow(display, TID_SCREEN_PAGES, VID_IDNUM, &noId);
        if (attached(namedPage))
            storedName = StorageItemValues(namedPage).getString(VID_LOCAL_FILENAME);
        else
            namedPage = nullptr;
        displayType = Obsidia5::getU16Or(display, VID_DISPLAY_TYPE, 0);
    }

    gui::BrowseSetupDialog dialog(this, kelm::translate(L"Save Downloaded Setup"), 2, kelm::String(), displayType);
    const kelm::String suggestion = suggestedDownloadPath(
        storedName, displayType, lastSetupFolder(), [](const kelm::String& folder) { return kelm::PathExists(folder); });
    dialog.setInitialPath(suggestion);

    const OB5_Item notes = Obsidia5::firstChild(root, TID_NOTES);
    dialog.setNotes(attached(notes) ? StorageItemValues(notes).getString(VID_LONG_VARSTR) : kelm::String());

    if (gui::presentModal(dialog) != gui::Dialog::OkId)
        return false;
    // Remembered before the file is written, so the folder is kept even when the save fails.
    setLastSetupFolder(dialog.currentFolder());

    // The notes and the chosen name are put into the session before saveToFile, so that the saved
    // setup contains them. If no notes item can be added, the notes are left out and the save goes
    // on.
    OB5_Item notesItem = attached(notes) ? notes : Obsidia5::appendItem(root, TID_NOTES);
    if (notesItem != nullptr)
        StorageItemValues(notesItem).setString(VID_LONG_VARSTR, dialog.notes());

    const kelm::String chosen = dialog.selectedPath();
    if (namedPage != nullptr)
        StorageItemValues(namedPage).setString(VID_LOCAL_FILENAME, chosen);

    if (session.saveToFile(chosen.toStdWString()) != OB5_OK) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, "Saving the downloaded setup failed: ", session.lastErrorString());
        throw kelm::Exception(kelm::translate(L"Failed to save downloaded file - is the target file read-only?"));
    }
    // Set only after the write succeeded, so a failed save gives openSaved nothing to open.
    m_savedFile = chosen;
    session.close();
    return true;
}

} // namespace displaytasks
