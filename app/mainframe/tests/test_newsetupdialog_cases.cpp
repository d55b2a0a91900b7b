// The new-setup dialog once more: rows replaced under a selection, and the resolution order
// both ways through the header, the dialog answering in row-model rows throughout.
#include "dialogs/mainframe_newsetupdialog.h"

#include "catalogue/setup_displaytypes.h"

#include "gui/kelm_gui_wx_button.h"
#include "gui/kelm_gui_wx_headerview.h"
#include "gui/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <string>
#include <vector>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

// The id also makes the second text, so row(3, ...) carries "M-3"; width and height are what the
// resolution column shows, as in "800x480".
NewSetupItem row(std::int16_t id, const wchar_t* name, std::uint32_t width, std::uint32_t height)
{
    return makeNewSetupItem(DisplayTypeEntry{id, name, L"folder"}, L"M-" + String::number(int{id}), L"Display", width,
                            height);
}

class NewSetupDialogCases : public testing::Test
{
protected:
    // Both settings go before a dialog exists and again after it is gone, so no test starts from
    // what another left under these keys.
    NewSetupDialogCases() { forget(); }
    ~NewSetupDialogCases() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        // Destroy() on a top-level window only queues the deletion. The loop has to run until the
        // weak reference turns null, and only then does forget() clear what was stored up to that
        // point.
        testsupport::runEventLoopUntil([this] { return !m_dialog; });
        forget();
    }
    static void forget()
    {
        testsupport::testApp().settings().remove(L"NewSetupDialog/geometry");
        testsupport::testApp().settings().remove(L"NewSetupDialog/columns");
    }
    // Call it once per test: a second call would overwrite the only reference, and the fixture
    // would no longer destroy the first dialog.
    NewSetupDialog& make()
    {
        m_dialog = new NewSetupDialog(nullptr, L"New Setup");   // destroyed by the fixture
        return *m_dialog;
    }
    static bool okEnabled(NewSetupDialog& dialog)
    {
        // Update handlers otherwise run at idle time, which these tests don't wait for, so the
        // button could still show its earlier state.
        dialog.UpdateWindowUI();
        return dialog.okButton()->IsEnabled();
    }
    static gui::HeaderView* header(NewSetupDialog& dialog)
    {
        auto* const adapter = dynamic_cast<gui::HeaderViewGridAdapter*>(dialog.grid()->columnHeader());
        return adapter != nullptr ? adapter->headerView() : nullptr;
    }
    // Texts come in view order: the rows are counted on the sort proxy and read from the grid.
    static std::vector<String> column(NewSetupDialog& dialog, int col)
    {
        std::vector<String> texts;
        const int count = dialog.sortProxy().rowCount(kelm::ModelIndex::invalid());
        for (int r = 0; r < count; ++r)
            texts.push_back(dialog.grid()->cellText(r, col));
        return texts;
    }

    wxWeakRef<NewSetupDialog> m_dialog;
};

TEST_F(NewSetupDialogCases, NewRowsTakeTheSelectionWithTheOldOnes)
{
    NewSetupDialog& dialog = make();
    dialog.setItems({row(3, L"Alpha", 800, 480), row(4, L"Bravo", 640, 480)});
    dialog.selectDisplayType(4);
    ASSERT_EQ(dialog.selectedDisplayType(), 4);
    ASSERT_TRUE(okEnabled(dialog));

    // The same id among the new rows is no reason to keep a selection the user never made.
    dialog.setItems({row(4, L"Bravo", 640, 480), row(9, L"Zulu", 1024, 600)});
    // 0 means no selection, which is why the rows here have ids from 1 up.
    EXPECT_EQ(dialog.selectedDisplayType(), 0);
    EXPECT_FALSE(okEnabled(dialog));
    dialog.selectDisplayType(9);
    EXPECT_EQ(dialog.selectedDisplayType(), 9);
    EXPECT_TRUE(okEnabled(dialog));

    dialog.setItems({});
    EXPECT_EQ(dialog.selectedDisplayType(), 0);
    EXPECT_FALSE(okEnabled(dialog));
}

TEST_F(NewSetupDialogCases, ResolutionSortsByItsNumbersBothWays)
{
    NewSetupDialog& dialog = make();
    // Text order would put 1024x600 first and 800x480 last.
    dialog.setItems({row(1, L"A", 800, 480), row(2, L"B", 1024, 600), row(3, L"C", 640, 480), row(4, L"D", 800, 600)});
    gui::HeaderView* const view = header(dialog);
    ASSERT_NE(view, nullptr);
    const int col = NewSetupItemTraits::columnResolution;

    // Widths decide first, 640 before 800 before 1024; the two rows of width 800 are told apart by
    // height, 480 before 600.
    view->setSortIndicator(col, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(column(dialog, col), (std::vector<String>{L"640x480", L"800x480", L"800x600", L"1024x600"}));
    view->setSortIndicator(col, kelm::ModelSortMode::Descending);
    EXPECT_EQ(column(dialog, col), (std::vector<String>{L"1024x600", L"800x600", L"800x480", L"640x480"}));

    // The top row of the view is the row model's second.
    dialog.selectDisplayType(2);
    // Id 2 is 1024x600, view row 0 in descending order but row 1 as set. Taking the view row for a
    // model row would answer 1, the id of "A".
    EXPECT_EQ(dialog.selectedDisplayType(), 2);
    ASSERT_FALSE(dialog.grid()->selection().isEmpty());
    EXPECT_EQ(dialog.grid()->selection().at(0).row(), 0);
}

} // namespace
