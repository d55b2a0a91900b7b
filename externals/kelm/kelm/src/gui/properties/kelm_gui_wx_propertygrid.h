// The property sheet: a two-column tree grid over a PropertyModel whose value cells are edited
// in place by the editors the properties make, with the keyboard habits of a sheet (Tab opens,
// Page Up/Down move the open editor, Enter commits); the panel that puts it above a read-only
// description of the current property; and the panel that owns its own model.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "core/kelm_slot.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "model/kelm_propertymodel.h"

#include <map>

class wxBoxSizer;

namespace kelm {
class Archive;
}

namespace kelm::gui::wx {

class RichTextEdit;
class Splitter;

class PropertyGrid : public TreeGrid
{
public:
    static constexpr int NameColumnWidthDip = 160;
    // A left press on a cell, and Enter or F2 on the current cell, open its editor.
    static constexpr int EditTriggers = 0x11;

    explicit PropertyGrid(wxWindow* parent);
    ~PropertyGrid() override;

    // A PropertyModel also becomes the grid's editor factory; the grid keeps only a guarded
    // pointer to it, so a model destroyed while bound leaves no factory behind.
    void setModel(Model* model) override;
    PropertyModel* propertyModel() const { return m_propertyModel.get(); }

    void SetFocusFromKbd() override;
    // Always edits the value column; an editor opened with the focus gets the key hook.
    wxWindow* beginEdit(int row, int column, int focusMode) override;
    void destroyEditor(wxWindow*& editor, CloseEditorAction action) override;
    wxWindow* createEditor(int row, int column) override;
    void releaseEditor(wxWindow* editor, int row, int column) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onCellMouseDown(GridCellEvent& event) override;
    void onNavigationKey(wxNavigationKeyEvent& event) override;
    // Every row gets a grey square at its left edge.
    void drawExpanderBackground(GridCellRenderInfo& info, const wxRect& rect) override;

    void commitAndFocus();
    bool editorKeyHookInstalled() const noexcept { return m_hookInstalled; }

    // Posted when Enter is pressed inside an open editor, so the editor sees the key first.
    Signal<> commitRequested;

private:
    static int editorKeyHook(void* context, wxEvent& event);
    int onEditorKey(wxKeyEvent& event);
    bool focusInEditor() const;
    void installEditorKeyHook();
    void removeEditorKeyHook();
    void onViewportFocus(wxFocusEvent& event);
    void selectFirstRowIfNone();
    // Moves the cursor by dy rows and opens the editor of the row it lands on.
    void moveAndEdit(int dy);
    void focusCells();

    GuardedPtr<PropertyModel> m_propertyModel;
    bool m_hookInstalled = false;
    SignalConnection m_commitConnection;
};

class PropertyGridPanel : public Panel
{
public:
    // The description keeps this height in pixels when the panel is resized.
    static constexpr int DescriptionHeight = 80;

    PropertyGridPanel(wxWindow* parent, long border);
    ~PropertyGridPanel() override;

    void SetFocusFromKbd() override;

    PropertyGrid* grid() const { return m_grid.get(); }
    RichTextEdit* description() const { return m_description.get(); }
    Splitter* splitter() const { return m_splitter.get(); }
    const std::map<String, bool>& expandedStates() const noexcept { return m_expandedStates; }

    // Shows the name (bold), key (small) and description of the current row.
    void updateDescription();
    void clearModel();
    // Expands or collapses the top-level rows the user gave a state, by their text.
    void restoreExpandedStates();
    // Stores the description height as "sash".
    void serialize(Archive& archive);

private:
    void onSelectionChanged(const ModelSelection& selection);
    void onExpanded(const ModelIndex& index, bool expanded);

    wxWeakRef<Splitter> m_splitter;
    wxWeakRef<PropertyGrid> m_grid;
    wxWeakRef<RichTextEdit> m_description;
    std::map<String, bool> m_expandedStates;
    SignalConnection m_selectionConnection;
    SignalConnection m_expandedConnection;
};

// The grid panel with a model of its own, drawn by the property cell renderer.
class SimplePropertyPanel : public PropertyGridPanel
{
public:
    explicit SimplePropertyPanel(wxWindow* parent);
    ~SimplePropertyPanel() override;

    PropertyModel& model() noexcept { return m_model; }

private:
    PropertyModel m_model;
};

} // namespace kelm::gui::wx
