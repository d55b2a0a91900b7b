// The DBC export command: the dialog that picks a port and a direction, the file dialog, and
// the export of the setup's CAN definitions to the chosen file.
#pragma once

#include "can/setup_candbcexport.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"

#include <cstdint>

class SetupModel;
class wxWindow;

namespace kelm::gui::wx {

class Button;
class Label;

class ExportCANDialog : public Dialog
{
public:
    // One "CAN n" entry per CAN bus of the setup's display, the initial choice selected
    // where an entry carries it.
    ExportCANDialog(wxWindow* parent, SetupModel& setup, const ExportCANSelection& initial);

    // What the two combo boxes carry; 0 for one without a selection.
    ExportCANSelection selection() const;

    DataBoundComboBox<std::uint32_t>* portCombo() const { return m_port; }
    DataBoundComboBox<std::uint32_t>* directionCombo() const { return m_direction; }
    Button* okButton() const { return m_ok; }
    Button* cancelButton() const { return m_cancel; }

private:
    SetupModel& m_setup;
    Label* m_portLabel = nullptr;
    DataBoundComboBox<std::uint32_t>* m_port = nullptr;
    Label* m_directionLabel = nullptr;
    DataBoundComboBox<std::uint32_t>* m_direction = nullptr;
    Button* m_ok = nullptr;
    Button* m_cancel = nullptr;
};

// The whole command: the dialog, the file dialog from the remembered DBC folder (remembered
// again once accepted), then the export under a busy cursor; a failed write is shown in an
// error box and leaves the target as it was. Exceptions of the export reach the caller.
void exportCanSignalDatabase(wxWindow* parent, SetupModel& setup, const ExportCANSelection& selection);

} // namespace kelm::gui::wx
