// FunctionTableEditorPanel: a function table in an editable grid with its Interpolate and
// Signed boxes. The grid shows one empty row after the entries; typing into it appends an
// entry. The table the panel holds is rebuilt (sorted, bounds recomputed) from the grid when
// asked for after an edit. Copy and paste exchange the table as spreadsheet text (Ctrl+C,
// Ctrl+V and the grid's context menu); a paste of text without two numbers per line pastes
// nothing and says so.
#pragma once

#include "channels/setup_functiontablemodel.h"
#include "sensors/setup_functiontable.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelproxybackinserter.h"

#include <memory>

namespace kelm::gui::wx {
class CheckBox;
class GenericModelEditor;
} // namespace kelm::gui::wx

class FunctionTableEditorPanel : public kelm::gui::wx::Panel
{
public:
    // The context menu's commands and the accelerators' commands.
    static constexpr int InsertId = 6000;
    static constexpr int DeleteId = 6001;
    static constexpr int CopyMenuId = 6005;
    static constexpr int PasteMenuId = 6006;
    static constexpr int CopyId = 5032;
    static constexpr int PasteId = 5033;
    static constexpr int EditorOptions = 0x1C23;

    explicit FunctionTableEditorPanel(wxWindow* parent);
    ~FunctionTableEditorPanel() override;

    // The panel's table, first rebuilt from the grid when it was edited since.
    kelm::RCPtr<FunctionTable> table();
    // Shows the table's entries, bounds and flags; the modified flag stays as it is.
    void setTable(const FunctionTable& table);
    bool isModified() const noexcept { return m_modified; }

    // After every edit (the model's reset).
    kelm::Signal<> changed;

    // A cell's typed text: the Output converted to float64, the Input as read; the empty last
    // row appends an entry with the default in the other column.
    void commitCellText(int row, int column, const kelm::String& text);
    // Add: the default entry before the current row, or at the end without one.
    void addEntry();
    // Remove: the current row's entry.
    void removeEntry();
    // The context menu's commands for the row under the pointer.
    void runMenuCommand(int id, int row);
    void copyToClipboard();
    void pasteFromClipboard();
    // The paste of a text; false, with the refusal shown, when it gives no entries.
    bool pasteText(const kelm::String& text);

    FunctionTableEntryModel& model() noexcept { return *m_model; }
    kelm::gui::wx::GenericModelEditor& editor() const noexcept;
    kelm::gui::wx::CheckBox* interpolateBox() const noexcept { return m_interpolate; }
    kelm::gui::wx::CheckBox* signedBox() const noexcept { return m_signed; }

private:
    class Editor;
    class CellEditors;

    int currentRow() const;
    void showContextMenu(int row, const wxPoint& point);
    void reset();

    kelm::RCPtr<FunctionTable> m_table;
    bool m_modified = true;
    kelm::RCPtr<FunctionTableEntryModel> m_model;
    kelm::RCPtr<kelm::ModelProxyBackInserter> m_inserter;
    std::unique_ptr<CellEditors> m_cellEditors;
    std::unique_ptr<Editor> m_editor;
    kelm::gui::wx::CheckBox* m_interpolate = nullptr;
    kelm::gui::wx::CheckBox* m_signed = nullptr;
};
