// The address bar's two folder lists and the popup that shows the drop-down one: a tree of
// the location's neighbourhood, one indentation step per folder level, and the completions
// of a typed path with their icons.
#pragma once

#include "filebrowser_addressbardroplogic.h"
#include "filebrowser_addressbarthread.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelrenderer.h"

namespace kelm::gui::wx {

class ModelGrid;

// Each folder level moves a drop-down row this far right.
inline constexpr int DropListIndent = 12;

class FileAddressBarItemTraits : public ModelTraits<FileAddressBarItem>
{
public:
    FileAddressBarItemTraits();
    String getDisplayText(const FileAddressBarItem& row, int column) const override;
};

class FileAddressBarItemAutocompleteTraits : public ModelTraits<FileAddressBarItem>
{
public:
    FileAddressBarItemAutocompleteTraits();
    String getDisplayText(const FileAddressBarItem& row, int column) const override;
};

// A list of folders with the one renderer every grid showing it shares.
template <class Traits>
class FileAddressBarListModel : public DequeModel<FileAddressBarItem, Traits>
{
public:
    // Made on the first request, then the same one while the model lives.
    ModelCellRendererPtr cellRenderer() { return m_renderer.get(*this); }

    // Copies of items become the rows: clear, append, rows inserted, reset. GUI thread: the
    // copies build their paths and load their icons here. Items whose path cannot be rebuilt
    // are left out.
    void replaceRows(const FileAddressBarItems& items);

private:
    SharedModelRenderer m_renderer;
};

using FileAddressBarDropModel = FileAddressBarListModel<FileAddressBarItemTraits>;
using FileAddressBarCompletionModel = FileAddressBarListModel<FileAddressBarItemAutocompleteTraits>;

extern template class FileAddressBarListModel<FileAddressBarItemTraits>;
extern template class FileAddressBarListModel<FileAddressBarItemAutocompleteTraits>;

// The drop-down list below the bar. It never takes the focus: keys and the mouse reach it
// through the frame's application hook while it is shown.
class FileAddressBarDropWindow : public TransientFrame
{
public:
    static constexpr long Style = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT;

    explicit FileAddressBarDropWindow(wxWindow* parent);

    void setModel(Model* model);
    // The row height × the rows clamped to 1 … 12, + 4.
    int listHeight() const;
    ModelGrid* grid() const noexcept { return m_grid; }
    int hoverRow() const noexcept { return m_hoverRow; }
    const ModelIndex& currentIndex() const noexcept { return m_currentIndex; }

    // The row the user chose; invalid when Enter came before any arrow key.
    Signal<ModelIndex> rowChosen;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    int onHookMouse(wxMouseEvent& event) override;
    int onHookKeyDown(wxKeyEvent& event) override;
    int onHookKeyUp(wxKeyEvent& event) override;

private:
    void moveBy(int delta);
    int selectedRow() const;
    void selectRow(int row);

    ModelGrid* m_grid;
    int m_hoverRow = -1;
    ModelIndex m_currentIndex;
};

} // namespace kelm::gui::wx
