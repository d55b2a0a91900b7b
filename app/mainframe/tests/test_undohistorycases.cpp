// The undo history panel over the process-wide history with three recorded commands that count
// their undos and redos: a selected row moves the history there in one move, the current row
// or no row moves nothing, a move made elsewhere selects its row, and the one panel moves to
// another parent and is docked once by the frame's command.
#include "history/mainframe_undohistorypanel.h"

#include "frame/mainframe_appmainframe.h"
#include "main/docking_maindockpanel.h"
#include "main/docking_windowglue.h"

#include "document/setup_windowregistry.h"
#include "docked/docking_dockedwindow.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"

#include "support/mainframe_testframe.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

namespace {

struct Counts
{
    int undos = 0;
    int redos = 0;
};

class CountingCommand : public kelm::Command
{
public:
    explicit CountingCommand(Counts& counts) : m_counts(counts) {}
    void redo() override { ++m_counts.redos; }
    void undo() override { ++m_counts.undos; }
    kelm::String text() const override { return L"edit"; }

private:
    Counts& m_counts;
};

kelm::CommandHistory& history()
{
    return kelm::CommandHistory::instance();
}

kelm::ModelSelection rowSelection(int row)
{
    return kelm::ModelSelection(history().index(row, 0, kelm::ModelIndex()));
}

// The rows the grid shows selected, in selection order.
std::vector<int> selectedRows(kelm::gui::wx::ModelGridAuto& grid)
{
    std::vector<int> rows;
    for (const kelm::ModelIndex& index : grid.selection()) {
        if (rows.empty() || rows.back() != index.row())
            rows.push_back(index.row());
    }
    return rows;
}

int totalUndos(const std::vector<Counts>& counts)
{
    int sum = 0;
    for (const Counts& c : counts)
        sum += c.undos;
    return sum;
}

int totalRedos(const std::vector<Counts>& counts)
{
    int sum = 0;
    for (const Counts& c : counts)
        sum += c.redos;
    return sum;
}

// Three commands recorded (the history at row 3), and a plain frame to hold the panel.
class UndoHistoryCases : public testing::Test
{
protected:
    UndoHistoryCases() : m_counts(3), m_frame(new wxFrame(nullptr, wxID_ANY, "history"))
    {
        history().clearUndo();
        for (Counts& counts : m_counts)
            history().addUndoCommand(std::make_unique<CountingCommand>(counts));
    }
    ~UndoHistoryCases() override
    {
        if (UndoHistoryPanel* const panel = UndoHistoryPanel::existing())
            panel->Destroy();
        m_frame->Destroy();
        testsupport::runPendingEvents();
        history().clearUndo();
    }

    std::vector<Counts> m_counts;   // one per command, the first recorded first
    wxFrame* m_frame;               // destroyed by the fixture
};

TEST_F(UndoHistoryCases, ANewPanelSelectsTheCurrentRow)
{
    history().setUndoPosition(2);
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame);
    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{2});
    EXPECT_EQ(history().undoPosition(), 2u);
}

TEST_F(UndoHistoryCases, ASelectedRowMovesTheHistoryThereInOneMove)
{
    struct Case
    {
        int from;
        int row;
        int undos;
        int redos;
    };
    const Case cases[] = {
        {3, 1, 2, 0},   // two commands undone
        {3, 0, 3, 0},   // back to the state before the first
        {0, 3, 0, 3},   // everything redone
        {1, 2, 0, 1},
    };
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.row);
        history().setUndoPosition(static_cast<std::uint32_t>(c.from));
        const int undosBefore = totalUndos(m_counts);
        const int redosBefore = totalRedos(m_counts);
        panel->grid()->setSelection(rowSelection(c.row));
        EXPECT_EQ(history().undoPosition(), static_cast<std::uint32_t>(c.row));
        EXPECT_EQ(totalUndos(m_counts) - undosBefore, c.undos);
        EXPECT_EQ(totalRedos(m_counts) - redosBefore, c.redos);
        EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{c.row});
    }
}

TEST_F(UndoHistoryCases, TheCurrentRowOrNoRowMovesNothing)
{
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame);
    history().setUndoPosition(2);
    const int undos = totalUndos(m_counts);
    const int redos = totalRedos(m_counts);

    panel->grid()->setSelection(rowSelection(2));
    panel->onSelectionChanged(rowSelection(2));
    panel->onSelectionChanged(kelm::ModelSelection());
    panel->grid()->clearSelection();

    EXPECT_EQ(history().undoPosition(), 2u);
    EXPECT_EQ(totalUndos(m_counts), undos);
    EXPECT_EQ(totalRedos(m_counts), redos);
}

TEST_F(UndoHistoryCases, AMoveMadeElsewhereSelectsItsRow)
{
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame);
    history().undo();
    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{2});
    history().undo();
    history().redo();
    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{2});
    history().setUndoPosition(0);
    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{0});
    // Following the history moved it no further.
    EXPECT_EQ(history().undoPosition(), 0u);
    EXPECT_EQ(totalUndos(m_counts), 4);
}

TEST_F(UndoHistoryCases, InstanceWithAnotherParentMovesTheOnePanelOutOfItsSizer)
{
    UndoHistoryPanel* const panel = UndoHistoryPanel::instance(m_frame);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);   // owned by the frame
    sizer->Add(panel, 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    EXPECT_EQ(UndoHistoryPanel::instance(m_frame), panel);
    EXPECT_EQ(sizer->GetItemCount(), 1u);

    wxFrame* const other = new wxFrame(nullptr, wxID_ANY, "other");
    EXPECT_EQ(UndoHistoryPanel::instance(other), panel);
    EXPECT_EQ(panel->GetParent(), other);
    EXPECT_EQ(sizer->GetItemCount(), 0u);
    EXPECT_EQ(panel->GetContainingSizer(), nullptr);
    // The old frame no longer lays the panel out (it would reach a window of another parent).
    m_frame->Layout();

    panel->Reparent(m_frame);
    other->Destroy();
}

TEST_F(UndoHistoryCases, DestroyingThePanelForgetsIt)
{
    UndoHistoryPanel* const first = UndoHistoryPanel::instance(m_frame);
    EXPECT_EQ(UndoHistoryPanel::existing(), first);
    delete first;
    EXPECT_EQ(UndoHistoryPanel::existing(), nullptr);

    UndoHistoryPanel* const second = UndoHistoryPanel::instance(m_frame);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(UndoHistoryPanel::existing(), second);
    // A panel that is not the one reached through instance leaves the reference alone.
    {
        auto* const stray = new UndoHistoryPanel(m_frame);
        delete stray;
    }
    EXPECT_EQ(UndoHistoryPanel::existing(), second);
}

TEST_F(UndoHistoryCases, ALayoutNamingThePanelGetsTheOnePanel)
{
    wxWindow* const top = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_frame);
    auto& registry = windowRegistry<wxWindow, wxWindow*>();
    wxWindow* const made = registry.create(L"undohistorypanel", 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, UndoHistoryPanel::existing());
    EXPECT_EQ(made->GetParent(), m_frame);
    EXPECT_EQ(registry.create(L"UndoHistoryPanel", 0), made);
    EXPECT_EQ((windowClassName<wxWindow, wxWindow*>(*made)), kelm::String(L"UndoHistoryPanel"));
    wxTheApp->SetTopWindow(top);
}

// Every docked window below node.
void collectDocked(docking::DockComponent* node, std::vector<docking::DockedWindow*>& out)
{
    if (auto* const docked = dynamic_cast<docking::DockedWindow*>(node))
        out.push_back(docked);
    std::vector<docking::DockComponent*> children;
    node->collectChildren(children);
    for (docking::DockComponent* const child : children)
        collectDocked(child, out);
}

TEST_F(UndoHistoryCases, TheFrameCommandTwiceDocksOneWindowAndUndoMovesItsSelection)
{
    mainframe::test::TestFrame frame;
    frame.show();
    // Recorded again: making the frame may have reset the history.
    history().clearUndo();
    for (Counts& counts : m_counts)
        history().addUndoCommand(std::make_unique<CountingCommand>(counts));
    docking::MainDockPanelDocking* const dock = frame->dockPanel();
    ASSERT_NE(dock, nullptr);
    std::vector<docking::DockedWindow*> before;
    collectDocked(dock, before);

    frame->onUndoHistory();
    UndoHistoryPanel* const panel = UndoHistoryPanel::existing();
    ASSERT_NE(panel, nullptr);
    docking::DockedWindow* const docked = docking::findDockedWindow(panel);
    ASSERT_NE(docked, nullptr);

    frame->onUndoHistory();
    EXPECT_EQ(UndoHistoryPanel::existing(), panel);
    EXPECT_EQ(docking::findDockedWindow(panel), docked);
    std::vector<docking::DockedWindow*> after;
    collectDocked(dock, after);
    EXPECT_EQ(after.size(), before.size() + 1);

    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{3});
    frame->onUndo();
    EXPECT_EQ(history().undoPosition(), 2u);
    EXPECT_EQ(selectedRows(*panel->grid()), std::vector<int>{2});
}

} // namespace
