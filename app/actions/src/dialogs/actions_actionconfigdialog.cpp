/*
 * Implements the shortcut dialog as a chain of selections over a working copy. The selected group
 * decides which rows the action grid shows, and the selected action decides the label and whether
 * Setup and Clear are enabled. Scheme choices and captured keys go through the decisions object,
 * and edits are followed by refreshActions, which redraws the rows and keeps the selection. The
 * registry is not changed by these handlers; OK applies the copy, updates the action handler,
 * saves the user file and closes. Handlers fetch the selected rows from the grids each time and
 * keep no pointers between calls.
 */
#include "dialogs/actions_actionconfigdialog.h"

#include "dialogs/actions_keycapturedialog.h"
#include "dialogs/actions_schemesconfigdialog.h"
#include "registry/actions_registry.h"
#include "schemes/actions_userfile.h"

#include "settings_dialogbuttons.h"

#include "base/kelm_stringarg.h"
#include "gui/commands/kelm_gui_actionlabels.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "model/kelm_modelselection.h"

#include <wx/dc.h>
#include <wx/sizer.h>

#include <algorithm>

namespace actions {

namespace {

using kelm::String;
using kelm::translate;
namespace gui = kelm::gui::wx;

// Scheme box entries before the schemes of the folder.
constexpr int CustomEntry = 0;
constexpr int DefaultEntry = 1;
// Box index and scheme row differ by this offset: row 3 of m_schemes is entry 5. fillSchemes must
// append the two fixed entries first, in this order.
constexpr int FirstSchemeEntry = 2;

constexpr int Border = 5;
constexpr int SashPosition = 150;
constexpr int IconIndent = 16;
constexpr int IndentGap = 2;
constexpr int MinimumColumnWidth = 48;
constexpr float ActionColumnShare = 0.7f;
// The splitter lays its panes side by side for any orientation but 0.
constexpr int SideBySide = 1;

// The grids select single rows, so the first index is the whole selection. Returns -1 when nothing
// is selected.
int selectedRow(gui::AbstractModelGrid& grid)
{
    const kelm::ModelSelection& selection = grid.selection();
    return selection.isEmpty() ? -1 : selection.at(0).row();
}

// A missing model or a row out of range, -1 included, clears the selection, so callers may pass
// row 0 for an empty list.
void selectRow(gui::AbstractModelGrid& grid, int row)
{
    kelm::Model* const model = grid.model();
    if (model == nullptr || row < 0 || row >= model->rowCount(kelm::ModelIndex::invalid())) {
        grid.clearSelection();
        return;
    }
    grid.setSelection(kelm::ModelSelection(model->index(row, 0, kelm::ModelIndex::invalid())));
}

gui::ModelGrid* makeGrid(wxWindow* parent)
{
    // Not leaked: the parent window deletes its children.
    auto* const grid = new gui::ModelGrid(parent);
    grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    grid->setSelectionMode(kelm::gui::SelectionMode::Single);
    gui::createGridHeaderPanel(*grid);
    return grid;
}

} // namespace

// The text moves to the indent but keeps its right edge. With a cell at x 0, an indent of 18 and
// content from 4 to 95, the text starts at 18 and is 95 + 1 - 18 = 78 wide. In a cell narrower
// than the indent the width stops at 0.
ActionCellLayout actionCellLayout(const wxRect& cell, const wxRect& content, const wxSize& icon, int indent)
{
    ActionCellLayout layout;
    layout.iconAt = wxPoint(cell.x, cell.y + (cell.height - icon.y) / 2);
    const int left = cell.x + indent;
    layout.text = content;
    layout.text.width = std::max(0, content.GetRight() + 1 - left);
    layout.text.x = left;
    return layout;
}

// The steps hand their result on through info.contentRect: padding shrinks it, the background step
// moves it past the icon, and the text is drawn in what remains. Their order must stay.
void ActionGridCellRenderer::drawParts(gui::GridCellRenderInfo& info, int parts)
{
    if (parts & gui::DrawPart::Padding)
        info.contentRect.Deflate(policy.paddingX, policy.paddingY);
    if (parts & gui::DrawPart::Background) {
        gui::gridCellDrawBackground(policy, info);
        // The cast gives null for a grid without a model or with another kind of model; the cell
        // is then drawn without icon or indent.
        const auto* const rows = dynamic_cast<const ActionRows*>(info.grid->model());
        if (info.column == ActionFieldTraits::ActionColumn && rows != nullptr && rows->isValidRow(info.row)) {
            const gui::Icon& icon = rows->rowAt(info.row).action->icon;
            const wxBitmap bitmap = icon.isEmpty() ? wxBitmap() : icon.bitmapForWindow(info.grid);
            // A row without an icon counts as size 0 but still gets the indent, so all texts in
            // the column line up.
            const wxSize size = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
            const ActionCellLayout layout = actionCellLayout(info.cellRect, info.contentRect, size, policy.indent);
            if (bitmap.IsOk())
                info.dc->DrawBitmap(bitmap, layout.iconAt, true);
            info.contentRect = layout.text;
        }
    }
    if (parts & gui::DrawPart::Text)
        gui::gridCellDrawText(policy, info);
}

ActionConfigDialog::ActionConfigDialog(wxWindow* parent, ActionRegistry& registry)
    : Dialog(parent, translate(L"Configure Keyboard Shortcuts"),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, WindowName),
      m_workingCopy(registry), m_decisions(m_workingCopy, boxAnswers(this), userSchemeSettings()),
      m_customText(translate(L"Custom")), m_defaultText(translate(L"Default"))
{
    // Must be set before fillSchemes, which picks the box entry from the working copy.
    m_workingCopy.schemeName = registry.schemeName;
    // Kept as a replaceable function so that onSetup can get its keys without opening the window.
    captureKeys = [this] {
        KeyCaptureDialog capture(this);
        return capture.run();
    };
    setDestroyOnClose(true);
    build();
    m_groupGrid->setModel(&m_workingCopy);
    // Gives the action grid its model, so it has to come before shareColumns measures that grid's
    // columns. fillSchemes comes last, because choosing an entry refreshes the selected group's
    // rows.
    selectGroup(0);
    shareColumns();
    fillSchemes();
}

// Members are destroyed after this body but before the base class deletes the child windows, so
// the grids must let go of the models here.
ActionConfigDialog::~ActionConfigDialog()
{
    // The grids outlive the models they show, which are members.
    m_actionGrid->setModel(nullptr);
    m_groupGrid->setModel(nullptr);
}

void ActionConfigDialog::build()
{
    m_schemeBox = new gui::ComboBox(this, wxCB_READONLY);
    m_configureSchemes = new gui::Button(this, translate(L"Confi&gure Schemes..."));
    m_splitter = new gui::Splitter(this);
    m_groupGrid = makeGrid(m_splitter);
    m_actionGrid = makeGrid(m_splitter);
    m_actionGrid->setGridLineWidth(1);
    m_actionGrid->setMinColWidth(static_cast<float>(FromDIP(MinimumColumnWidth)));
    m_actionGrid->setStretchLastColumn(true);
    const auto renderer = kelm::makeRC<ActionGridCellRenderer>();
    // The icon's width scales with the display while the gap does not: 16 + 2 = 18 pixels at
    // normal scale.
    renderer->policy.indent = FromDIP(IconIndent) + IndentGap;
    m_actionGrid->setCellRenderer(renderer);
    m_groupGrid->setStretchLastColumn(true);
    m_splitter->split(m_groupGrid, m_actionGrid, SideBySide);
    m_splitter->setSashPositions(FromDIP(SashPosition), -1);

    m_shortcutLabel = new gui::Label(this, String());
    m_shortcutLabel->SetFont(m_shortcutLabel->GetFont().Bold());
    m_setup = new gui::Button(this, translate(L"&Setup..."));
    m_clear = new gui::Button(this, translate(L"C&lear"));
    // Both buttons stay disabled until onActionSelected finds a row.
    m_setup->Enable(false);
    m_clear->Enable(false);

    auto* const schemeRow = new wxBoxSizer(wxHORIZONTAL);
    schemeRow->Add(m_schemeBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(Border));
    schemeRow->Add(m_configureSchemes, 0, wxALIGN_CENTER_VERTICAL);

    auto* const keyRow = new wxBoxSizer(wxHORIZONTAL);
    keyRow->Add(new gui::Label(this, translate(L"Keyboard Command:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                FromDIP(Border));
    keyRow->Add(m_shortcutLabel, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(Border));
    keyRow->Add(m_setup, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(Border));
    keyRow->Add(m_clear, 0, wxALIGN_CENTER_VERTICAL);

    auto* const buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddStretchSpacer();
    buttonRow->Add(createOkButtonWithIcon(this), 0, wxRIGHT, FromDIP(Border));
    buttonRow->Add(createCancelButtonWithIcon(this), 0);

    const int border = FromDIP(Border);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new gui::LabelDivider(this, translate(L"Scheme")), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(schemeRow, 0, wxEXPAND | wxALL, border);
    sizer->Add(new gui::LabelDivider(this, String()), 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    // The only row with a stretch factor, so the grids take all the extra height when the dialog
    // grows.
    sizer->Add(m_splitter, 1, wxEXPAND | wxALL, border);
    sizer->Add(new gui::LabelDivider(this, translate(L"Configure")), 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    sizer->Add(keyRow, 0, wxEXPAND | wxALL, border);
    sizer->Add(new gui::LabelDivider(this, String()), 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    sizer->Add(buttonRow, 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);
    SetMinSize(FromDIP(wxSize(300, 150)));
    SetSize(FromDIP(wxSize(700, 600)));
    Layout();
    Centre();

    // Connected last, when every control the handlers touch exists.
    m_schemeBox->currentIndexChanged.connect(this, &ActionConfigDialog::onSchemeSelected);
    m_configureSchemes->clicked.connect(this, &ActionConfigDialog::onConfigureSchemes);
    m_groupGrid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onGroupSelected(); });
    m_actionGrid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onActionSelected(); });
    m_setup->clicked.connect(this, &ActionConfigDialog::onSetup);
    m_clear->clicked.connect(this, &ActionConfigDialog::onClear);
}

// Sets the action column to 0.7 of the present total, 420 of 600 for example. The last column
// stretches to fill the rest.
void ActionConfigDialog::shareColumns()
{
    kelm::gui::GridAxis& columns = m_actionGrid->colAxis();
    float total = 0.0f;
    for (int column = 0; column < columns.count(); ++column)
        total += columns.size(column);
    m_actionGrid->setColWidth(ActionFieldTraits::ActionColumn, ActionColumnShare * total);
}

void ActionConfigDialog::fillSchemes()
{
    m_schemes.clear();
    m_schemeBox->clear();
    m_schemeBox->append(m_customText, &m_customText);
    m_schemeBox->append(m_defaultText, &m_defaultText);
    for (ActionScheme& scheme : schemesInFolder(actionSchemesFolder()))
        m_schemes.rows().push_back(std::move(scheme));
    // One reset after all rows are in, instead of a notice for each scheme.
    m_schemes.emitReset();
    for (const ActionScheme& scheme : m_schemes.rows())
        m_schemeBox->append(scheme.name, nullptr);

    switch (schemeBoxEntry(m_workingCopy)) {
    case SchemeBoxEntry::Custom:
        showEntry(CustomEntry);
        // Called directly, since showEntry only changes what the box displays. This way the
        // working copy and the action grid follow the entry too.
        onSchemeSelected(CustomEntry);
        return;
    case SchemeBoxEntry::Default:
        showEntry(DefaultEntry);
        onSchemeSelected(DefaultEntry);
        return;
    case SchemeBoxEntry::Named:
        break;
    }
    for (int row = 0; row < m_schemes.rowCount(); ++row) {
        // The first scheme with the name wins if the list holds duplicates.
        if (m_schemes.rowAt(row).name == m_workingCopy.schemeName) {
            showEntry(FirstSchemeEntry + row);
            onSchemeSelected(FirstSchemeEntry + row);
            return;
        }
    }
    // A scheme deleted meanwhile: its name stays in view, no entry is chosen.
    m_schemeBox->setSelection(-1);
    m_schemeBox->SetText(m_workingCopy.schemeName);
}

void ActionConfigDialog::showEntry(int index)
{
    m_schemeBox->setSelection(index);
}

void ActionConfigDialog::onSchemeSelected(int index)
{
    // The index counts box entries, the two fixed ones included, not rows of m_schemes.
    m_decisions.chooseSchemeEntry(index, m_schemes);
    refreshActions();
}

void ActionConfigDialog::onConfigureSchemes()
{
    {
        // The inner block destroys the schemes dialog, which works on m_schemes, before
        // fillSchemes empties and refills that list.
        ActionSchemesConfigDialog schemes(this, m_schemes, m_decisions);
        gui::presentModal(schemes);
    }
    fillSchemes();
}

void ActionConfigDialog::onGroupSelected()
{
    ActionGroup* const group = selectedGroup();
    // The action grid keeps its old rows here, but selectedAction returns null as long as no group
    // is selected.
    if (group == nullptr)
        return;
    // The model is set only when the group really changes; the first action is selected in either
    // case.
    if (m_actionGrid->model() != &group->rows())
        m_actionGrid->setModel(&group->rows());
    selectAction(0);
}

void ActionConfigDialog::onActionSelected()
{
    const ActionInfo* const row = selectedAction();
    m_shortcutLabel->SetLabel(row != nullptr ? gui::acceleratorDisplayText(row->accelerator) : String());
    m_setup->Enable(row != nullptr);
    m_clear->Enable(row != nullptr);
}

void ActionConfigDialog::onSetup()
{
    ActionInfo* const row = selectedAction();
    if (row == nullptr || !captureKeys)
        return;
    // The row pointer stays in use after this call, so captureKeys must not add or remove rows of
    // the group.
    const std::optional<CapturedKeys> keys = captureKeys();
    // No keys or a refused assignment leaves the box entry and the rows as they are.
    if (!keys || !m_decisions.assignShortcut(*row, *keys))
        return;
    // The edited shortcuts now count as the custom set. Only the display changes; choosing the
    // entry again is not wanted here.
    showEntry(CustomEntry);
    refreshActions();
}

void ActionConfigDialog::onClear()
{
    ActionInfo* const row = selectedAction();
    if (row == nullptr)
        return;
    row->clearShortcut();
    refreshActions();
}

// The registry has to be updated before the action handler refreshes from it. Closing comes last,
// because the dialog is set to destroy itself on close.
void ActionConfigDialog::onOk()
{
    m_workingCopy.apply();
    gui::ActionHandler::instance().update();
    m_workingCopy.saveUserFile();
    // Named with its class on purpose: the override below calls onOk, so a plain accept() would
    // recurse without end.
    Dialog::accept();
}

void ActionConfigDialog::accept()
{
    onOk();
}

ActionGroup* ActionConfigDialog::selectedGroup() const
{
    const int row = selectedRow(*m_groupGrid);
    // Without a selection the row is -1, which isValidRow has to reject.
    return m_workingCopy.isValidRow(row) ? m_workingCopy.rowAt(row).get() : nullptr;
}

ActionInfo* ActionConfigDialog::selectedAction() const
{
    ActionGroup* const group = selectedGroup();
    // While the group selection has changed and the action grid still shows the former group, its
    // row number would point into the wrong list.
    if (group == nullptr || m_actionGrid->model() != &group->rows())
        return nullptr;
    const int row = selectedRow(*m_actionGrid);
    return group->rows().isValidRow(row) ? &group->rows().rowAt(row) : nullptr;
}

void ActionConfigDialog::selectAction(int row)
{
    selectRow(*m_actionGrid, row);
    // Called even if the grid has already signalled the change: selecting the row that was
    // selected before may send no signal, and the label must still follow the new model.
    onActionSelected();
}

void ActionConfigDialog::selectGroup(int row)
{
    selectRow(*m_groupGrid, row);
    onGroupSelected();
}

void ActionConfigDialog::refreshActions()
{
    ActionGroup* const group = selectedGroup();
    if (group == nullptr)
        return;
    // Read before the reset, which can drop or move the selection. With -1, selectRow clears the
    // selection again.
    const int row = selectedRow(*m_actionGrid);
    group->rows().emitReset();
    if (selectedRow(*m_actionGrid) != row)
        selectRow(*m_actionGrid, row);
    // Needed even when the row stayed selected, because its shortcut text may have changed.
    onActionSelected();
}

} // namespace actions
