/*
 * Shows the action schemes in a single-selection grid beside a column of buttons that act on them.
 * Button clicks pass the dialog's own list, and the selected row where one is needed, to
 * m_decisions, which asks the questions and changes files and rows. The grid displays m_schemes
 * directly, so row changes reach it through the model. Selection changes lead back to
 * updateButtons(), which keeps the row buttons in step.
 */
#include "dialogs/actions_schemesconfigdialog.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <wx/sizer.h>

namespace actions {

namespace {

using kelm::translate;
namespace gui = kelm::gui::wx;

constexpr int Border = 5;

} // namespace

ActionSchemesConfigDialog::ActionSchemesConfigDialog(wxWindow* parent, const ActionSchemeList& schemes,
                                                     ShortcutDecisions& decisions)
    : Dialog(parent, translate(L"Configure Action Schemes")), m_decisions(decisions)
{
    // Later additions, renames and removals touch this list alone; the caller's list keeps its
    // rows.
    m_schemes.rows() = schemes.rows();
    m_grid = new gui::ModelGrid(this);
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Single);
    m_grid->setStretchLastColumn(true);
    m_grid->setModel(&m_schemes);

    m_saveNew = new gui::Button(this, translate(L"Save New..."));
    m_save = new gui::Button(this, translate(L"Save"));
    m_rename = new gui::Button(this, translate(L"Rename"));
    m_delete = new gui::Button(this, translate(L"Delete"));
    m_import = new gui::Button(this, translate(L"Import..."));
    m_export = new gui::Button(this, translate(L"Export..."));

    // FromDIP scales the 5 units to the window's display, so the spacing grows with the 300 by 300
    // size below.
    const int border = FromDIP(Border);
    auto* const buttons = new wxBoxSizer(wxVERTICAL);
    for (gui::Button* const button : {m_saveNew, m_save, m_rename, m_delete, m_import, m_export})
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, border);
    auto* const body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_grid, 1, wxEXPAND | wxRIGHT, border);
    body->Add(buttons, 0, wxEXPAND);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, border);
    sizer->Add(gui::createOkButton(this), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(300, 300)));
    Layout();
    Centre();

    m_saveNew->clicked.connect(this, &ActionSchemesConfigDialog::onSaveNew);
    m_save->clicked.connect(this, &ActionSchemesConfigDialog::onSave);
    m_rename->clicked.connect(this, &ActionSchemesConfigDialog::onRename);
    m_delete->clicked.connect(this, &ActionSchemesConfigDialog::onDelete);
    m_import->clicked.connect(this, &ActionSchemesConfigDialog::onImport);
    m_export->clicked.connect(this, &ActionSchemesConfigDialog::onExport);
    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { updateButtons(); });
    // Sets the initial state, since no selection signal has come through the connection yet.
    updateButtons();
}

// Members are destroyed before the wxWindow base deletes its child windows, so the grid has to let
// go of m_schemes here.
ActionSchemesConfigDialog::~ActionSchemesConfigDialog()
{
    // The grid outlives the list it shows, which is a member.
    m_grid->setModel(nullptr);
}

int ActionSchemesConfigDialog::selectedRow() const
{
    const kelm::ModelSelection& selection = m_grid->selection();
    // An empty selection becomes -1; the range check below also turns a row that no longer exists
    // into -1.
    const int row = selection.isEmpty() ? -1 : selection.at(0).row();
    return m_schemes.isValidRow(row) ? row : -1;
}

void ActionSchemesConfigDialog::selectRow(int row)
{
    if (m_schemes.isValidRow(row))
        m_grid->setSelection(kelm::ModelSelection(m_schemes.index(row, 0, kelm::ModelIndex::invalid())));
    else
        m_grid->clearSelection();
    // Called directly, so the buttons are right even if setting the selection emits no signal.
    updateButtons();
}

void ActionSchemesConfigDialog::updateButtons()
{
    const bool rowSelected = schemeRowButtonsEnabled(m_schemes, selectedRow());
    // m_saveNew and m_import are left out because they work without a row.
    for (gui::Button* const button : {m_save, m_rename, m_delete, m_export})
        button->Enable(rowSelected);
}

void ActionSchemesConfigDialog::onSaveNew()
{
    // A cancelled or refused save returns none and leaves the selection alone; otherwise the new
    // or replaced row is selected.
    if (const std::optional<int> row = m_decisions.saveNew(m_schemes))
        selectRow(*row);
}

void ActionSchemesConfigDialog::onSave()
{
    m_decisions.save(m_schemes, selectedRow());
}

void ActionSchemesConfigDialog::onRename()
{
    m_decisions.rename(m_schemes, selectedRow());
}

void ActionSchemesConfigDialog::onDelete()
{
    m_decisions.remove(m_schemes, selectedRow());
    // The removed row may have been the selected or the last one, so the buttons are worked out
    // again from what selectedRow() now finds.
    updateButtons();
}

void ActionSchemesConfigDialog::onImport()
{
    // No list is passed, so an imported scheme does not appear in this grid while the dialog is
    // open.
    m_decisions.importScheme();
}

void ActionSchemesConfigDialog::onExport()
{
    m_decisions.exportScheme(m_schemes, selectedRow());
}

} // namespace actions
