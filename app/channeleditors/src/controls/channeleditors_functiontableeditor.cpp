/*
 * Edits a function table as rows of raw and real numbers. The grid shows m_model through
 * m_inserter, which adds the blank row, so a row number equal to the number of entries means that
 * blank row and entry rows have the same numbers in both. Each edit changes the model's rows, sets
 * m_modified and calls reset(), which refreshes the grid and raises changed. m_table lags behind
 * the rows until table() is called. Commands that add or delete rows first commit an open cell
 * editor and only then look at the rows, because that commit can itself change them.
 */
#include "controls/channeleditors_functiontableeditor.h"

#include "helpids_tables.h"

#include "sensors/setup_functiontableclipboard.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelselection.h"

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>

namespace gui = kelm::gui::wx;

namespace {

using Entry = FunctionTable::Entry;

} // namespace

// The list editor whose Add and Remove are the panel's.
class FunctionTableEditorPanel::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(FunctionTableEditorPanel& panel) : m_panel(panel) {}
    void onAdd() override { m_panel.addEntry(); }
    void onRemove() override { m_panel.removeEntry(); }

private:
    FunctionTableEditorPanel& m_panel;
};

// The cells' editor: a borderless text edit whose committed text goes to commitCellText.
class FunctionTableEditorPanel::CellEditors : public gui::ModelEditorFactory
{
public:
    explicit CellEditors(FunctionTableEditorPanel& panel) : m_panel(panel) {}

    bool editsRootModel() const override { return false; }

    // Row and column are captured by value when the editor opens and come back unchanged in
    // commitCellText. The blank row lies past the entries, so it opens with no text. The same goes
    // for an editor opened by typing, where the old text would get in the way of the typed
    // character.
    wxWindow* createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                           const gui::ModelEditorStyle& style, kelm::ModelEditorHost*) override
    {
        const int row = index.row();
        const int column = index.column();
        const bool entry = row >= 0 && row < static_cast<int>(m_panel.model().rows().size());
        const kelm::String text = entry && !style.startedByTyping
                                      ? model.displayText(index, kelm::ValueRole::EditText)
                                      : kelm::String();
        auto* edit = new gui::TextEdit(parent, text, wxBORDER_NONE | wxTE_CENTRE);
        edit->useBorderlessMargins();
        // With the old value selected, the first key replaces it instead of adding to it.
        edit->SelectAll();
        // The connection belongs to the edit, not to the panel, so the handler checks that the
        // panel still exists before it calls it.
        const kelm::GuardedPtr<FunctionTableEditorPanel> panel(&m_panel);
        edit->valueChanged.connect(edit, [panel, row, column](const kelm::String& typed) {
            if (panel)
                panel->commitCellText(row, column, typed);
        });
        return edit;
    }

private:
    FunctionTableEditorPanel& m_panel;
};

// The helpers only store the reference to the panel here, which is why they can be made in the
// initializer list before the windows exist. The rest builds the windows, then links the models,
// then connects the signals.
FunctionTableEditorPanel::FunctionTableEditorPanel(wxWindow* parent)
    : Panel(parent), m_table(kelm::makeRC<FunctionTable>()), m_model(new FunctionTableEntryModel()),
      m_inserter(new kelm::ModelProxyBackInserter()), m_cellEditors(std::make_unique<CellEditors>(*this)),
      m_editor(std::make_unique<Editor>(*this))
{
    wxBoxSizer* editorSizer = m_editor->createGrid(this, EditorOptions);
    m_interpolate = new gui::CheckBox(this, kelm::translate(L"Interpolate"));
    m_signed = new gui::CheckBox(this, kelm::translate(L"Signed"));
    m_interpolate->SetValue(m_table->interpolate);
    m_signed->SetValue(m_table->isSigned);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(m_interpolate, 0, wxALIGN_CENTRE_VERTICAL);
    boxes->AddSpacer(gui::standardPadding());
    boxes->Add(m_signed, 0, wxALIGN_CENTRE_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editorSizer, 1, wxEXPAND);
    sizer->Add(boxes, 0, wxEXPAND | wxTOP, gui::standardPadding());
    SetSizer(sizer);

    // The chain runs from the entries to the inserter to the editor. The destructor takes it apart
    // from the other end.
    m_inserter->setSourceModel(m_model.get());
    m_editor->setModel(m_inserter.get());
    m_editor->setEditorFactory(m_cellEditors.get());
    gui::AbstractGrid* grid = m_editor->grid();
    grid->setGridLineWidth(1);
    grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, 48)));

    const auto& ids = app::helpIds().FunctionTableEditorPanel;
    gui::AssignHelpId(*ids.interpolate, m_interpolate);
    gui::AssignHelpId(*ids.isSigned, m_signed);

    // An empty selection stands for a reset of the whole model, and only that is passed on. A cell
    // commit that appends a row thus reaches the panel's listeners through its reset. setTable
    // resets as well, so loading a table also raises changed.
    m_model->changed.connect(this, [this](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            changed.emit();
    });
    // The flag goes into m_table at once, but m_modified still makes the next table() call
    // rebuild, since the entries may have to be read with the new setting.
    m_interpolate->toggled.connect(this, [this](bool on) {
        m_table->interpolate = on;
        m_modified = true;
        reset();
    });
    m_signed->toggled.connect(this, [this](bool on) {
        m_table->isSigned = on;
        m_modified = true;
        reset();
    });
    m_editor->grid()->contextMenu.connect(this, [this](int x, int y) {
        // The row starts as -1, which the menu takes as "no entry": Delete is then disabled and
        // Insert appends.
        int row = -1;
        int column = -1;
        m_editor->grid()->cellAt(x, y, &row, &column);
        showContextMenu(row, wxPoint(x, y));
    });

    // Escape ends at the grid: it drops the cell editor and the selection, and goes no
    // further (a dialog around the panel stays open).
    m_editor->grid()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
        m_editor->grid()->clearSelection();
    });

    // The shortcuts have ids of their own and call the clipboard methods directly. The menu's Copy
    // and Paste go through runMenuCommand instead, which first commits an open cell editor and
    // resets the model afterwards.
    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_CTRL, 'C', CopyId);
    keys[1].Set(wxACCEL_CTRL, 'V', PasteId);
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { copyToClipboard(); }, CopyId);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { pasteFromClipboard(); }, PasteId);
}

// The grid is a child window, so the base class destroys it after this panel's members are gone.
// Taking the factory and the models away here keeps it from using freed objects during that time.
FunctionTableEditorPanel::~FunctionTableEditorPanel()
{
    m_editor->setEditorFactory(nullptr);
    m_editor->setModel(nullptr);
    m_inserter->setSourceModel(nullptr);
}

gui::GenericModelEditor& FunctionTableEditorPanel::editor() const noexcept
{
    return *m_editor;
}

// The one way to announce a change of the rows: code that writes to m_model->rows() directly must
// call this afterwards, or the grid and the listeners of changed keep the old state.
void FunctionTableEditorPanel::reset()
{
    m_model->emitReset();
}

// The rows are copied before rebuild(), which works on the table's own entries, so the grid keeps
// the order in which the user typed them. The pointer returned shares the panel's object: a later
// setTable or a toggled box changes what the caller holds.
kelm::RCPtr<FunctionTable> FunctionTableEditorPanel::table()
{
    if (m_modified) {
        m_table->entries.assign(m_model->rows().begin(), m_model->rows().end());
        m_table->interpolate = m_interpolate->GetValue();
        m_table->isSigned = m_signed->GetValue();
        m_table->rebuild();
        m_modified = false;
    }
    return m_table;
}

// Copies field by field into the existing object, so holders of an earlier table() result see the
// new content. The bounds are taken as given, without a rebuild. If m_modified is set, as it is in
// a new panel, the next table() call computes them again from the rows.
void FunctionTableEditorPanel::setTable(const FunctionTable& table)
{
    m_table->entries = table.entries;
    m_table->lowReal = table.lowReal;
    m_table->highReal = table.highReal;
    m_table->lowRaw = table.lowRaw;
    m_table->highRaw = table.highRaw;
    m_table->interpolate = table.interpolate;
    m_table->isSigned = table.isSigned;
    m_interpolate->SetValue(table.interpolate);
    m_signed->SetValue(table.isSigned);
    m_model->rows().assign(table.entries.begin(), table.entries.end());
    reset();
}

// Gives the first valid row of the selection, or -1. It can be the blank row, one past the last
// entry, so callers must check the result against the number of rows before using it as an index.
int FunctionTableEditorPanel::currentRow() const
{
    for (const kelm::ModelIndex& index : m_editor->rootSelection())
        if (index.isValid())
            return index.row();
    return -1;
}

// Column 0 is the raw value, column 1 the real one. With three entries, "2.5" typed in row 3,
// column 1, finds no such entry: a default entry gets 2.5 as its real value, is appended at index
// 3 and is announced as inserted rows 3 to 3. The same text in row 1 only overwrites that entry's
// real value.
void FunctionTableEditorPanel::commitCellText(int row, int column, const kelm::String& text)
{
    if (column != 0 && column != 1)
        return;
    m_modified = true;
    kelm::NumberValue value = kelm::NumberValue::parseTyped(text);
    if (column == 1)
        value.convertTo(kelm::NumberValue::Double);
    auto& rows = m_model->rows();
    if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) {
        (column == 0 ? rows[static_cast<std::size_t>(row)].raw : rows[static_cast<std::size_t>(row)].real) = value;
    } else {
        Entry entry = FunctionTable::defaultEntry();
        (column == 0 ? entry.raw : entry.real) = value;
        rows.push_back(entry);
        const int added = static_cast<int>(rows.size()) - 1;
        // Announced after the append, so that a listener asking for the new row finds it.
        m_model->rowsInserted.emit(kelm::ModelIndex::invalid(), added, added);
    }
    reset();
    // The text is already stored, so the editor is closed without asking it to commit again.
    m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
}

// With entries A, B, C and current row 1 the result is A, new, B, C. The blank row (3) and no
// selection (-1) both fail the range check and append.
void FunctionTableEditorPanel::addEntry()
{
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    m_modified = true;
    auto& rows = m_model->rows();
    const int row = currentRow();
    const auto at = row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows.begin() + row : rows.end();
    rows.insert(at, FunctionTable::defaultEntry());
    reset();
}

void FunctionTableEditorPanel::removeEntry()
{
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    auto& rows = m_model->rows();
    const int row = currentRow();
    // Without an entry to remove, nothing is marked as modified and no reset goes out.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    m_modified = true;
    rows.erase(rows.begin() + row);
    reset();
}

void FunctionTableEditorPanel::runMenuCommand(int id, int row)
{
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    auto& rows = m_model->rows();
    // Checked after the commit above, against the rows as they are now, since the row number was
    // taken before the menu opened.
    const bool entry = row >= 0 && static_cast<std::size_t>(row) < rows.size();
    switch (id) {
    case InsertId:
        m_modified = true;
        rows.insert(entry ? rows.begin() + row : rows.end(), FunctionTable::defaultEntry());
        break;
    case DeleteId:
        if (entry) {
            m_modified = true;
            rows.erase(rows.begin() + row);
        }
        break;
    case CopyMenuId:
        copyToClipboard();
        break;
    case PasteMenuId:
        pasteFromClipboard();
        break;
    default:
        break;
    }
    // Shared by all commands, so changed is raised after Copy too.
    reset();
}

void FunctionTableEditorPanel::showContextMenu(int row, const wxPoint& point)
{
    const bool entry = row >= 0 && static_cast<std::size_t>(row) < m_model->rows().size();
    wxMenu menu;
    menu.Append(InsertId, kelm::translate(L"Insert"));
    menu.Append(DeleteId, kelm::translate(L"Delete"))->Enable(entry);
    menu.AppendSeparator();
    menu.Append(CopyMenuId, kelm::translate(L"Copy (excel friendly)\tCtrl+C"));
    menu.Append(PasteMenuId, kelm::translate(L"Paste\tCtrl+V"));
    // Returns the id of the chosen item, or wxID_NONE when the menu is dismissed. The choice is
    // handled here and not by the bound menu events.
    const int chosen = m_editor->grid()->GetPopupMenuSelectionFromUser(menu, point);
    if (chosen == wxID_NONE) {
        reset();
        return;
    }
    runMenuCommand(chosen, row);
}

// Writes the rows as the grid shows them, in their order and without the rebuild that table()
// does. The locker closes the clipboard when it leaves scope, and the clipboard takes ownership of
// the data object, which must not be deleted here.
void FunctionTableEditorPanel::copyToClipboard()
{
    wxClipboardLocker locker;
    if (!locker)
        return;
    const std::vector<Entry> entries(m_model->rows().begin(), m_model->rows().end());
    wxTheClipboard->SetData(new wxTextDataObject(functionTableClipboardText(entries)));
}

void FunctionTableEditorPanel::pasteFromClipboard()
{
    kelm::String text;
    {
        // The inner block closes the clipboard before pasteText, which may open a modal message
        // box. Held open that long, the clipboard would be blocked for other programs.
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return;
        wxTextDataObject data;
        wxTheClipboard->GetData(data);
        text = kelm::String(data.GetText());
    }
    pasteText(text);
}

// A paste replaces all rows rather than adding to them. The text is read completely first, so a
// refused one leaves the rows and m_modified untouched. While message boxes are suppressed, the
// refusal is recorded as the last error text instead of being shown.
bool FunctionTableEditorPanel::pasteText(const kelm::String& text)
{
    const std::vector<Entry> entries = functionTableFromClipboardText(text);
    if (entries.empty()) {
        if (gui::msgbox::messageBoxSuppression() > 0)
            gui::msgbox::setLastErrorText(functionTableClipboardRefusal());
        else
            gui::msgbox::AppMessageBox(functionTableClipboardRefusal(), wxOK | wxICON_INFORMATION, this);
        return false;
    }
    m_modified = true;
    m_model->rows().assign(entries.begin(), entries.end());
    reset();
    return true;
}
