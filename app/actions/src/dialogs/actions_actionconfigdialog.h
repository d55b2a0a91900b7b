// ActionConfigDialog: "Configure Keyboard Shortcuts". The user picks a scheme or edits single
// shortcuts in a working copy of the shortcut groups; OK puts the copy in force and writes the
// user's shortcut file, Cancel forgets it. Modeless: the main window keeps one at a time.
#pragma once

#include "dialogs/actions_shortcutdecisions.h"
#include "schemes/actions_groupmodel.h"

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

#include <functional>
#include <optional>

namespace kelm::gui::wx {
class Button;
class ComboBox;
class Label;
class ModelGrid;
class Splitter;
} // namespace kelm::gui::wx

namespace actions {

class ActionRegistry;

// The action grid's cells: in the first column the row's action icon at the cell's left edge
// and the text after indent pixels; the other columns as the basic renderer draws them.
struct ActionGridCellRenderPolicy : kelm::gui::wx::BasicGridCellRenderPolicy
{
    int indent = 0;
};

class ActionGridCellRenderer : public kelm::gui::wx::TemplateGridCellRenderer<ActionGridCellRenderPolicy>
{
public:
    void drawParts(kelm::gui::wx::GridCellRenderInfo& info, int parts) override;
};

// The icon's and the text's places in the first column's cell: the icon at the left edge,
// centred vertically; the text from indent on.
struct ActionCellLayout
{
    wxPoint iconAt;
    wxRect text;
};
ActionCellLayout actionCellLayout(const wxRect& cell, const wxRect& content, const wxSize& icon, int indent);

class ActionConfigDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* WindowName = L"ShortcutsDialog";

    // The working copy starts with the registry's shortcuts and scheme name; the registry
    // must outlive the dialog. The caller shows it.
    ActionConfigDialog(wxWindow* parent, ActionRegistry& registry);
    ~ActionConfigDialog() override;

    // The scheme list and box again from the scheme folder, showing the working copy's entry.
    void fillSchemes();
    void onSchemeSelected(int index);
    void onConfigureSchemes();
    void onGroupSelected();
    void onActionSelected();
    void onSetup();
    void onClear();
    // Puts the working copy in force, writes the user file and destroys the dialog.
    void onOk();

    // How onSetup gets the keys: the capture window by default.
    std::function<std::optional<CapturedKeys>()> captureKeys;

    ActionGroupModel& workingCopy() noexcept { return m_workingCopy; }
    ActionSchemeList& schemes() noexcept { return m_schemes; }
    ShortcutDecisions& decisions() noexcept { return m_decisions; }
    const kelm::String& customText() const noexcept { return m_customText; }
    const kelm::String& defaultText() const noexcept { return m_defaultText; }

    kelm::gui::wx::ComboBox* schemeBox() const noexcept { return m_schemeBox; }
    kelm::gui::wx::Button* configureSchemesButton() const noexcept { return m_configureSchemes; }
    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    kelm::gui::wx::ModelGrid* groupGrid() const noexcept { return m_groupGrid; }
    kelm::gui::wx::ModelGrid* actionGrid() const noexcept { return m_actionGrid; }
    kelm::gui::wx::Label* shortcutLabel() const noexcept { return m_shortcutLabel; }
    kelm::gui::wx::Button* setupButton() const noexcept { return m_setup; }
    kelm::gui::wx::Button* clearButton() const noexcept { return m_clear; }

    // The group and action rows the grids have selected, or null.
    ActionGroup* selectedGroup() const;
    ActionInfo* selectedAction() const;
    // Selects one action row of the shown group.
    void selectAction(int row);
    void selectGroup(int row);

protected:
    void accept() override;

private:
    void build();
    // The action column gets its share of the columns' width.
    void shareColumns();
    // Shows the working copy's entry in the box without choosing it again.
    void showEntry(int index);
    // The shown group's rows drawn again, the selected row and the label with them.
    void refreshActions();

    ActionGroupModel m_workingCopy;
    ActionSchemeList m_schemes;
    ShortcutDecisions m_decisions;
    kelm::String m_customText;
    kelm::String m_defaultText;

    kelm::gui::wx::ComboBox* m_schemeBox = nullptr;
    kelm::gui::wx::Button* m_configureSchemes = nullptr;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::gui::wx::ModelGrid* m_groupGrid = nullptr;
    kelm::gui::wx::ModelGrid* m_actionGrid = nullptr;
    kelm::gui::wx::Label* m_shortcutLabel = nullptr;
    kelm::gui::wx::Button* m_setup = nullptr;
    kelm::gui::wx::Button* m_clear = nullptr;
};

} // namespace actions
