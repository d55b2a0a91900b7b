// UndoHistoryPanel: the dockable list of the process-wide command history. Selecting a row
// moves the history there in one move (undoing or redoing every command in between), and every
// move of the history selects its row again. One panel per process, reached through instance;
// the window registry makes it under "UndoHistoryPanel" when a saved layout names it.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "core/kelm_signal.h"

namespace kelm {
class ModelSelection;
}
namespace kelm::gui::wx {
class ModelGridAuto;
}

class UndoHistoryPanel : public AppPanel
{
public:
    static constexpr const wchar_t* ClassName = L"UndoHistoryPanel";

    // The one panel: made with parent on the first call; later calls with another parent move
    // it there (out of the sizer that held it first). Never null.
    static UndoHistoryPanel* instance(wxWindow* parent);
    // The panel when one exists, else null.
    static UndoHistoryPanel* existing() noexcept;

    explicit UndoHistoryPanel(wxWindow* parent);
    // Forgets the process-wide reference when it names this panel.
    ~UndoHistoryPanel() override;

    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }

    // The grid's selection: the history moves to its first row, then the row is scrolled into
    // view. An empty selection changes nothing.
    void onSelectionChanged(const kelm::ModelSelection& selection);

private:
    kelm::gui::wx::ModelGridAuto* m_grid;   // child window
    kelm::SignalConnection m_positionConnection;
    kelm::SignalConnection m_selectionConnection;
};
