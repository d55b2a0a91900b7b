// The list-editing block of dialogs and panels: a model-bound grid, optionally with a sorting
// column header, and the buttons Add, Remove, Up, Down and two extras. It is no window: the
// owner keeps it as a member, calls createGrid once and puts the returned sizer in its layout.
// Grid, header and buttons are windows of the parent and die with it; the editor watches them
// through guarded pointers, so either may go first.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_genericeditorlogic.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_modelselection.h"

#include <array>
#include <memory>

class wxBoxSizer;
class wxSizer;
class wxWindow;

namespace kelm {
class Model;
class ModelProxySort;
class SettingsProperty;
} // namespace kelm

namespace kelm::gui::wx {

class AbstractModelGrid;
class Button;
class HeaderView;
class ModelEditorFactory;

class GenericModelEditor
{
public:
    GenericModelEditor();
    virtual ~GenericModelEditor();
    GenericModelEditor(const GenericModelEditor&) = delete;
    GenericModelEditor& operator=(const GenericModelEditor&) = delete;

    // For editors constructed afterwards.
    static void setDefaultAddRemoveIcons(const Icon& add, const Icon& remove);
    static void setDefaultMoveIcons(const Icon& up, const Icon& down);
    // Before createGrid.
    void setAddRemoveIcons(const Icon& add, const Icon& remove);
    void setExtraIcon(const Icon& icon);

    // Once. The returned sizer goes into the owner's layout, which then owns it.
    wxBoxSizer* createGrid(wxWindow* parent, const int& options);

    void setModel(Model* model);
    void setCellRenderer(const GridCellRendererPtr& renderer);
    void setEditorFactory(ModelEditorFactory* factory);
    void closeEditor(CloseEditorAction action);
    ModelSelection selection() const;
    ModelSelection rootSelection() const;
    Model* rootModel() const;
    void setAddEnabled(bool on);
    void setRemoveEnabled(bool on);
    // Off disables every button.
    void setEnabled(bool on);
    void updateButtons();
    // Only for editors made with a sort proxy.
    void sortByColumnOne();

    std::shared_ptr<SettingsProperty> stateSetting(const String& name);
    String stateToText();
    void stateFromText(const String& text);
    void captureColumnWidths();
    void applyColumnWidths();

    wxBoxSizer* mainSizer() const noexcept { return m_mainSizer; }
    wxSizer* buttonSizer() const noexcept { return m_buttonSizer; }
    AbstractModelGrid* grid() const noexcept { return m_grid.get(); }
    ModelProxySort* sortProxy() const noexcept { return m_sortProxy.get(); }
    HeaderView* header() const noexcept { return m_header.get(); }
    int options() const noexcept { return m_options; }
    // Null when not created.
    Button* button(EditorButton slot) const noexcept { return m_buttons[slot].get(); }

    // Each first commits the cell editor. A subclass's override receives the click.
    virtual void onAdd();
    virtual void onRemove();
    virtual void onMoveUp();
    virtual void onMoveDown();

protected:
    void onGridSelectionChanged();
    void onSortedModelChanged();

private:
    class StateGrid;
    struct Receiver : GuardedObject
    {
    };

    void createButtons(wxWindow* parent);
    void layOut();
    void move(int delta);

    wxBoxSizer* m_mainSizer = nullptr;
    wxSizer* m_buttonSizer = nullptr;
    GuardedPtr<AbstractModelGrid> m_grid;
    std::unique_ptr<ModelProxySort> m_sortProxy;
    GridKbdFindController m_findController;
    GuardedPtr<HeaderView> m_header;
    int m_options = 0;
    std::array<GuardedPtr<Button>, ButtonSlots> m_buttons;
    std::array<Icon, ButtonSlots> m_icons;
    EditorButtonFlags m_flags;
    ModelSelection m_rememberedSelection;
    TaggedGridColumnWidths m_columnWidths;
    // The receiver of every connection: it goes before the rest of the editor.
    Receiver m_receiver;
};

} // namespace kelm::gui::wx
