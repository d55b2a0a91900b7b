// ActionSchemesConfigDialog: "Configure Action Schemes", shown modally over the shortcut
// dialog. Its buttons change the scheme files at once; the shortcut dialog reads the folder
// again when it closes.
#pragma once

#include "dialogs/actions_shortcutdecisions.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

namespace kelm::gui::wx {
class Button;
class ModelGrid;
} // namespace kelm::gui::wx

namespace actions {

class ActionSchemesConfigDialog : public kelm::gui::wx::Dialog
{
public:
    // A copy of schemes' rows; decisions (with its working copy and answers) must outlive
    // the dialog.
    ActionSchemesConfigDialog(wxWindow* parent, const ActionSchemeList& schemes, ShortcutDecisions& decisions);
    ~ActionSchemesConfigDialog() override;

    void onSaveNew();
    void onSave();
    void onRename();
    void onDelete();
    void onImport();
    void onExport();

    ActionSchemeList& schemes() noexcept { return m_schemes; }
    kelm::gui::wx::ModelGrid* grid() const noexcept { return m_grid; }
    // The selected row, -1 for none.
    int selectedRow() const;
    void selectRow(int row);

    kelm::gui::wx::Button* saveNewButton() const noexcept { return m_saveNew; }
    kelm::gui::wx::Button* saveButton() const noexcept { return m_save; }
    kelm::gui::wx::Button* renameButton() const noexcept { return m_rename; }
    kelm::gui::wx::Button* deleteButton() const noexcept { return m_delete; }
    kelm::gui::wx::Button* importButton() const noexcept { return m_import; }
    kelm::gui::wx::Button* exportButton() const noexcept { return m_export; }

private:
    void updateButtons();

    ActionSchemeList m_schemes;
    ShortcutDecisions& m_decisions;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
    kelm::gui::wx::Button* m_saveNew = nullptr;
    kelm::gui::wx::Button* m_save = nullptr;
    kelm::gui::wx::Button* m_rename = nullptr;
    kelm::gui::wx::Button* m_delete = nullptr;
    kelm::gui::wx::Button* m_import = nullptr;
    kelm::gui::wx::Button* m_export = nullptr;
};

} // namespace actions
