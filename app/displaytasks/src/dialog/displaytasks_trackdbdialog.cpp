/*
 * Shows the track library in a sorted grid and starts the tasks that write it to a display or read
 * a display's tracks into it. The check box and the library's selection follow each other through
 * onCheckAll and updateCheckAll. Programming passes m_model to the task after its prompts, while
 * reading fills a separate m_readModel that is merged into m_model when the task finishes. Both
 * run in a modeless task dialog, and m_taskDialog ensures that a second one is not opened beside
 * it.
 */
#include "dialog/displaytasks_trackdbdialog.h"

#include "filebrowser_fileicons.h"

#include "model/setup_setupfactory.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"
#include "system/kelm_shell.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

namespace displaytasks {

namespace gui = kelm::gui::wx;

namespace {

// openTaskDialog gives this title to reading as well as to programming.
const wchar_t* const TaskTitle = L"Program Track Database";
const kelm::String GeometryKey = L"TrackDbDialog/geometry";

// Shared by both prompts. Their callers go on only for the id of the command link, so this button
// always means no.
gui::TaskDialog::Button cancelButton()
{
    gui::TaskDialog::Button cancel;
    cancel.id = gui::Dialog::CancelId;
    cancel.alignment = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    return cancel;
}

} // namespace

// The factory may be empty or give no library. The grid then has no source, and the handlers that
// need m_model do nothing.
TrackDbDialog::TrackDbDialog(wxWindow* parent, Display::DriverController& controller, TrackLibraryFactory factory)
    : Dialog(parent, kelm::translate(L"Track Database"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"TrackDbDialog"),
      m_controller(controller), m_factory(std::move(factory))
{
    if (m_factory)
        m_model = m_factory();

    // The grid shows the sorted model, not the library itself, so a grid row is no library row:
    // the first row shown may be row 7 of the library. currentLibraryRow translates between them.
    m_sortedModel.setSort(0, kelm::ModelSortMode::Ascending);
    if (m_model)
        m_sortedModel.setSourceModel(&m_model->listModel());
    m_grid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->setRowHeight(static_cast<float>(RowHeight));
    m_grid->setModel(&m_sortedModel);

    // Without wxCHK_ALLOW_3RD_STATE_FOR_USER a click only switches between checked and unchecked;
    // the mixed state is left for updateCheckAll to set.
    m_checkAll = new gui::CheckBox(this, kelm::translate(L"Check All / None"), wxCHK_3STATE);
    m_openFileButton = new gui::Button(this, kelm::fileTypeIcon(L"kml"), kelm::translate(L"Open File"));
    m_programButton = new gui::Button(this, gui::findIcon("upload-go.png"), kelm::translate(L"Program Display"));
    m_readButton = new gui::Button(this, gui::findIcon("download.png"), kelm::translate(L"Read Display"));
    m_exploreButton = new gui::Button(this, gui::findIcon("folder-open.png"), kelm::translate(L"Explore"));

    const int padding = gui::standardPadding();
    // The list's own controls under it, the display's operations on a row of their own: the
    // five do not fit the dialog's width in one row.
    auto* const listRow = new wxBoxSizer(wxHORIZONTAL);
    listRow->Add(m_checkAll, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, padding);
    listRow->AddStretchSpacer(1);
    listRow->Add(m_openFileButton, 0, wxRIGHT, padding);
    listRow->Add(m_exploreButton, 0);
    auto* const displayRow = new wxBoxSizer(wxHORIZONTAL);
    displayRow->AddStretchSpacer(1);
    displayRow->Add(m_readButton, 0, wxRIGHT, padding);
    displayRow->Add(m_programButton, 0);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, padding);
    sizer->Add(listRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(displayRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);

    gui::AssignHelpId("TrackDbDialog/grid", m_grid);
    gui::AssignHelpId("TrackDbDialog/checkAll", m_checkAll);
    gui::AssignHelpId("TrackDbDialog/openFile", m_openFileButton);
    gui::AssignHelpId("TrackDbDialog/explore", m_exploreButton);
    gui::AssignHelpId("TrackDbDialog/readDisplay", m_readButton);
    gui::AssignHelpId("TrackDbDialog/programDisplay", m_programButton);

    m_exploreButton->clicked.connect(this, &TrackDbDialog::explore);
    m_openFileButton->clicked.connect(this, &TrackDbDialog::openFile);
    m_programButton->clicked.connect(this, &TrackDbDialog::programDisplay);
    m_readButton->clicked.connect(this, &TrackDbDialog::readDisplay);
    m_checkAll->toggled.connect(this, &TrackDbDialog::onCheckAll);
    if (m_model)
        m_changedConnection = m_model->changed.connect(this, &TrackDbDialog::updateCheckAll);

    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    if (parent != nullptr)
        CentreOnParent(wxBOTH);
    else
        Centre(wxBOTH);
    // Loaded after the default size and position, so that a stored geometry takes their place.
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.loadFromApp();

    updateCheckAll();
    // Started last, when the grid and the changed handler are already there to follow what the
    // loader brings in.
    if (m_model)
        m_model->startLoader();
}

TrackDbDialog::~TrackDbDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.saveToApp();
    // An open task dialog is a child window and is deleted after this body has run. With the
    // connections cut here, neither its task nor the library can call back into a dialog being
    // destroyed.
    m_changedConnection.disconnect();
    m_readConnection.disconnect();
    // The grid must not draw a model that is going.
    m_grid->setModel(nullptr);
    // Taken apart from the outside in: the grid lets go of the sorted model first, then the sorted
    // model of the library.
    m_sortedModel.setSourceModel(nullptr);
}

// Nothing selected is a valid order to clear the display's database, so it has to be confirmed by
// its own command link.
gui::TaskDialog::Config TrackDbDialog::clearPromptConfig(const kelm::String& caption)
{
    gui::TaskDialog::Config config;
    config.title = caption;
    config.mainInstruction = kelm::translate(L"Clear Track Database?");
    config.content = kelm::translate(L"There are no tracks selected - this will clear the track database.");
    config.icon = gui::FindPng("warning.48x48.png");
    gui::TaskDialog::Button clear;
    clear.id = YesId;
    clear.label = kelm::translate(L"Clear");
    clear.icon = gui::findIcon("cross.png");
    config.commandLinks.push_back(clear);
    config.buttons.push_back(cancelButton());
    return config;
}

gui::TaskDialog::Config TrackDbDialog::conflictPromptConfig(const kelm::String& caption,
                                                            const std::vector<kelm::String>& names)
{
    gui::TaskDialog::Config config;
    config.title = caption;
    config.mainInstruction = kelm::translate(L"Conflicting Items");
    std::wstring text =
        kelm::translate(L"The following tracks conflict with each other either by name or location:\n\n").toStdWString();
    // Lists at most ConflictNamesShown names. With exactly that many all are listed and no dots
    // follow; one more adds "..." in place of the rest.
    for (std::size_t i = 0; i < names.size() && i < ConflictNamesShown; ++i)
        text += names[i].toStdWString() + L"\n";
    if (names.size() > ConflictNamesShown)
        text += L"...";
    config.content = kelm::String(text);
    config.icon = gui::FindPng("warning.48x48.png");
    gui::TaskDialog::Button ignore;
    ignore.id = IgnoreId;
    ignore.label = kelm::translate(L"Continue Anyway");
    ignore.icon = gui::findIcon("warning.png");
    config.commandLinks.push_back(ignore);
    config.buttons.push_back(cancelButton());
    return config;
}

void TrackDbDialog::explore()
{
    kelm::OpenInExplorer(tracksFolder());
}

void TrackDbDialog::openFile()
{
    // A negative row means that nothing is selected or that the row has no counterpart in the
    // library. An entry without a file path is passed over silently as well.
    const int row = currentLibraryRow();
    if (!m_model || row < 0)
        return;
    const kelm::String path = m_model->filePath(row);
    if (path.empty())
        return;
    if (!kelm::OpenWithShell(path))
        gui::msgbox::showErrorBox(kelm::translate(L"Failed to open file: ") + path, this);
}

int TrackDbDialog::currentLibraryRow() const
{
    const kelm::ModelSelection selected = m_grid->selectionInModel(&m_sortedModel);
    if (selected.isEmpty())
        return -1;
    // There can be selected rows without a valid current one; the first selected row is used then.
    const kelm::ModelIndex shown = selected.current().isValid() ? selected.current() : selected.at(0);
    const kelm::ModelIndex row = m_sortedModel.mapToSource(shown);
    return row.isValid() ? row.row() : -1;
}

void TrackDbDialog::programDisplay()
{
    if (!m_model)
        return;
    // The questions come before any task is made, and any answer but the command link's leaves the
    // display untouched. A selection can meet both prompts, one after the other.
    const kelm::String caption = applicationDisplayName();
    if (m_model->selectionState() == TrackLibrary::NoneSelected) {
        gui::TaskDialog prompt(this, clearPromptConfig(caption));
        if (gui::presentModal(prompt) != YesId)
            return;
    }
    const std::vector<kelm::String> conflicts = m_model->findConflicts();
    if (!conflicts.empty()) {
        gui::TaskDialog prompt(this, conflictPromptConfig(caption, conflicts));
        if (gui::presentModal(prompt) != IgnoreId)
            return;
    }
    // The task dialog is modeless, so one from an earlier click may still be open.
    if (refuseSecondTask())
        return;
    // The factory runs later, when the user presses start. It holds its own copy of the library
    // pointer and a reference to the controller, so it does not need this.
    const TrackLibraryPtr model = m_model;
    Display::DriverController& controller = m_controller;
    openTaskDialog([model, &controller] { return controller.createProgramTrackDbTask(model); });
}

void TrackDbDialog::readDisplay()
{
    // The check must come first: replacing m_readModel during a read would make onReadFinished
    // merge the new, unfilled library instead of the one being read.
    if (refuseSecondTask() || !m_factory)
        return;
    m_readConnection.disconnect();
    m_readModel = m_factory();
    openTaskDialog([this] {
        // Runs when the user starts the read. The finished handler is connected before the task is
        // returned, and so before the task dialog starts it. A null task is passed on, and the
        // dialog then starts nothing.
        std::shared_ptr<Display::Task> task = m_controller.createReadTrackDbTask(m_readModel);
        if (task) {
            m_readConnection.disconnect();
            m_readConnection = task->finished.connect(this, &TrackDbDialog::onReadFinished);
        }
        return task;
    });
}

void TrackDbDialog::onReadFinished()
{
    // Disconnected first, so that each task is merged no more than once.
    m_readConnection.disconnect();
    if (m_readModel && m_model)
        m_model->mergeFrom(*m_readModel);
}

void TrackDbDialog::onCheckAll(bool checked)
{
    if (m_model)
        m_model->setAllSelected(checked);
    // Sets the box from the library's real state; without a library it goes back to unchecked.
    updateCheckAll();
}

void TrackDbDialog::updateCheckAll()
{
    // A missing library counts as nothing selected.
    const TrackLibrary::SelectionState state = m_model ? m_model->selectionState() : TrackLibrary::NoneSelected;
    switch (state) {
    case TrackLibrary::AllSelected:
        m_checkAll->Set3StateValue(wxCHK_CHECKED);
        break;
    case TrackLibrary::SomeSelected:
        m_checkAll->Set3StateValue(wxCHK_UNDETERMINED);
        break;
    case TrackLibrary::NoneSelected:
    default:
        m_checkAll->Set3StateValue(wxCHK_UNCHECKED);
        break;
    }
}

DisplayTaskDialog* TrackDbDialog::taskDialog() const
{
    // A dialog that has ended or is waiting for deletion counts as none, so a new task need not
    // wait until it is gone. The cast relies on openTaskDialog, which stores a DisplayTaskDialog
    // here.
    gui::Dialog* const open = m_taskDialog.get();
    if (open == nullptr || open->IsBeingDeleted() || open->hasEnded())
        return nullptr;
    return static_cast<DisplayTaskDialog*>(open);
}

bool TrackDbDialog::refuseSecondTask()
{
    // An open task dialog blocks a second one whether or not its task has been started. It is
    // brought to the front before the warning, so the user sees which dialog is meant.
    DisplayTaskDialog* const open = taskDialog();
    if (open == nullptr)
        return false;
    open->Show();
    open->Raise();
    gui::msgbox::showWarningBox(kelm::translate(L"A display task is already running"), wxOK, this);
    return true;
}

void TrackDbDialog::openTaskDialog(TaskFactory factory)
{
    auto* const dialog = new DisplayTaskDialog(this, kelm::translate(TaskTitle), m_controller, std::move(factory));   // our child
    // Show returns at once and no caller keeps the dialog to delete it, so it must destroy itself
    // when closed. m_taskDialog is set before it is shown, so that taskDialog finds it from then
    // on.
    dialog->setDestroyOnClose(true);
    m_taskDialog = dialog;
    dialog->Show();
}

} // namespace displaytasks
