/*
 * Builds the dialog that asks for a CAN port and a direction, and runs the DBC export around it.
 * exportCanSignalDatabase() shows that dialog, then a save dialog, reads the choice back through
 * selection() and passes it with the path to exportCanToDbc(); a cancel at either dialog ends the
 * command before the export starts. Each combo entry carries a number next to its translated text,
 * and only these numbers travel on.
 */
#include "dbc/can_exportcandialog.h"

#include "helpids_tables.h"
#include "settings_usersettings.h"

#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <string>



namespace kelm::gui::wx {

ExportCANDialog::ExportCANDialog(wxWindow* parent, SetupModel& setup, const ExportCANSelection& initial)
    : Dialog(parent, kelm::translate(L"Export CAN Signal Database"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
             L"ExportCANDialog"),
      m_setup(setup)
{
    const auto& ids = app::helpIds().ExportCANDialog;
    m_portLabel = new Label(this, kelm::translate(L"Port:"));
    m_port = new DataBoundComboBox<std::uint32_t>(this);
    const std::uint32_t ports = m_setup.displayDefinition().nCAN;
    // Ports count from 0 in the data and from 1 in the text: with nCAN at 2 the entries are CAN 1
    // carrying 0 and CAN 2 carrying 1.
    for (std::uint32_t port = 0; port < ports; ++port)
        m_port->appendValue(kelm::translate(L"CAN %0").arg(kelm::String(std::to_wstring(port + 1))), port);
    m_port->selectValue(initial.port);

    m_directionLabel = new Label(this, kelm::translate(L"Direction:"));
    m_direction = new DataBoundComboBox<std::uint32_t>(this);
    m_direction->appendValue(kelm::translate(L"All"), ExportCANSelection::All);
    m_direction->appendValue(kelm::translate(L"Receive (Rx)"), ExportCANSelection::Receive);
    m_direction->appendValue(kelm::translate(L"Transmit (Tx)"), ExportCANSelection::Transmit);
    m_direction->selectValue(static_cast<std::uint32_t>(initial.direction));

    m_ok = createOkButton(this);
    m_cancel = createCancelButton(this);

    AssignHelpId(*ids.portCombo, m_port);
    AssignHelpId(*ids.directionLabel, m_directionLabel);
    AssignHelpId(*ids.directionCombo, m_direction);
    AssignHelpId(*ids.okButton, m_ok);
    AssignHelpId(*ids.cancelButton, m_cancel);

    const int s = standardPadding();
    auto* grid = new wxFlexGridSizer(2, s, s);
    grid->AddGrowableCol(1);
    grid->Add(m_portLabel, 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(m_port, 1, wxEXPAND);
    grid->Add(m_directionLabel, 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(m_direction, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_ok, 0);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel, 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, s);
    // The gap takes what the dialog grows by, so the buttons stay at the bottom.
    column->AddStretchSpacer(1);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, s);
    // Fits the dialog to the finished layout, so it follows the last Add() and precedes the
    // centring, which needs the final size.
    SetSizerAndFit(column);
    CentreOnParent(wxBOTH);
}

ExportCANSelection ExportCANDialog::selection() const
{
    ExportCANSelection chosen;
    chosen.port = m_port->currentValue();
    chosen.direction = static_cast<ExportCANSelection::Direction>(m_direction->currentValue());
    return chosen;
}

void exportCanSignalDatabase(wxWindow* parent, SetupModel& setup, const ExportCANSelection& selection)
{
    // The guarded pointer turns null when the dialog is deleted elsewhere, which can happen while
    // a modal loop runs events; hence the tests of it further down.
    const kelm::GuardedPtr<ExportCANDialog> dialog(new ExportCANDialog(parent, setup, selection));
    // Whatever ends the command, the dialog goes with it.
    struct DestroyAtEnd
    {
        // A reference, so the pointer has to be declared first: locals die in reverse order, and
        // it still exists when this destructor tests it.
        const kelm::GuardedPtr<ExportCANDialog>& dialog;
        ~DestroyAtEnd()
        {
            if (dialog)
                dialog->Destroy();
        }
    } destroyAtEnd{dialog};
    if (presentModal(*dialog) != Dialog::OkId || !dialog)
        return;

    UserSettings& settings = UserSettings::instance();
    // Works both ways: title, start folder and filter go in, and path and directory are read from
    // it once the file dialog was accepted.
    FileDialogOptions options;
    options.title = kelm::translate(L"Export CAN");
    options.directory = settings.readLastFolderSetting(L"dbc", L"CAN");
    options.wildcard = kelm::translate(L"Signal Database Files (%0)|%0").arg(L"*.dbc");
    options.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    if (!runFileDialog(options, parent))
        return;
    settings.setLastFolder(L"dbc", options.directory);

    // If the dialog vanished while the file dialog was open, the selection the caller passed in is
    // exported instead.
    const ExportCANSelection chosen = dialog ? dialog->selection() : selection;
    // Declared outside the block so that the busy cursor is gone before the error box appears; an
    // empty text means success.
    kelm::String failure;
    {
        const wxBusyCursor busy;
        failure = exportCanToDbc(options.path, setup, chosen);
    }
    if (!failure.empty())
        msgbox::showErrorBox(
            kelm::translate(L"The signal database could not be written to \"%0\": %1").arg(options.path).arg(failure),
            parent);
}

} // namespace kelm::gui::wx
