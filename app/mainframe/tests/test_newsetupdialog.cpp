// The new-setup dialog: its rows (names, resolutions, tool tips, the numeric resolution key,
// the column widths), the grid's sorting through the header, the selection in row-model rows,
// when it accepts (OK, Enter, numeric-keypad Enter, double click) and when not, the conversion
// controls, and the size and column widths kept between runs. The screenshot "newsetupdialog"
// shows it as a user sees it.
#include "dialogs/mainframe_newsetupdialog.h"

#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"

#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/dcclient.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

// These keys have to match the ones the dialog stores under. With a different spelling
// forgetSettings would remove nothing, and a size stored by one test would reach the next.
constexpr const wchar_t* GeometryKey = L"NewSetupDialog/geometry";
constexpr const wchar_t* ColumnsKey = L"NewSetupDialog/columns";

// Builds a row through the real makeNewSetupItem, so name, resolution and summary are derived as
// in the dialog. The folder is a filler. The model code comes from the id, item(5, ...) giving
// "CODE-5", and would show only if the name were empty.
NewSetupItem item(std::int16_t id, const wchar_t* name, std::uint32_t width, std::uint32_t height,
                  const wchar_t* description = L"Dash Display")
{
    return makeNewSetupItem(DisplayTypeEntry{id, name, L"folder"}, L"CODE-" + String::number(int{id}), description,
                            width, height);
}

TEST(NewSetupItem, NameResolutionAndSummaryFromTheEntryAndTheDefinition)
{
    struct Case
    {
        const char* what;
        const wchar_t* entryName;
        const wchar_t* modelCode;
        std::uint32_t width, height;
        const wchar_t* name;
        const wchar_t* resolution;
    };
    // The second case is the fallback: the entry name is empty, so the row's name becomes the
    // model code "QMB-255". In the others the entry's name wins, even where the code differs, as
    // "PX76" does from "PX-76".
    const Case cases[] = {
        {"the entry's name", L"PX76", L"PX-76", 640, 480, L"PX76", L"640x480"},
        {"an empty name shows the model code", L"", L"QMB-255", 800, 480, L"QMB-255", L"800x480"},
        {"plain decimals, no grouping", L"Wide", L"W", 1920, 10000, L"Wide", L"1920x10000"},
        {"zero sizes", L"Z", L"Z", 0, 0, L"Z", L"0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NewSetupItem row =
            makeNewSetupItem(DisplayTypeEntry{22, c.entryName, L"qmb255"}, c.modelCode, L"Display Module", c.width, c.height);
        EXPECT_EQ(row.displayTypeId, 22);
        // In the fallback case this stays empty while the row's name is "QMB-255": the fallback
        // changes what is shown, not the stored entry.
        EXPECT_EQ(row.entry.model, String(c.entryName)) << "the entry is kept as it is";
        EXPECT_EQ(row.name, String(c.name));
        EXPECT_EQ(row.resolution, String(c.resolution));
        EXPECT_EQ(row.description, L"Display Module");
        // The summary uses the name after the fallback, then the resolution and the description,
        // one to a line.
        EXPECT_EQ(row.summary, String(c.name) + L"\n" + c.resolution + L"\nDisplay Module");
        EXPECT_EQ(row.width, c.width);
        EXPECT_EQ(row.height, c.height);
    }
}

TEST(NewSetupItem, ARealDisplayTypeTakesItsDefinitionsSizeAndDescription)
{
    // This test reads the real catalogue, so it depends on ids 1 and 15 being there with these
    // definitions.
    const DisplayTypeEntry* px76 = findDisplayType(1);
    // A fatal check, because the pointer is dereferenced next.
    ASSERT_NE(px76, nullptr);
    const NewSetupItem row = newSetupItemFor(*px76);
    EXPECT_EQ(row.name, L"PX76");
    EXPECT_EQ(row.resolution, L"640x480");
    EXPECT_EQ(row.description, L"Driver / Co-Driver Display");
    // A type built on another takes the other's size.
    const DisplayTypeEntry* vzve9 = findDisplayType(15);
    ASSERT_NE(vzve9, nullptr);
    EXPECT_EQ(newSetupItemFor(*vzve9).resolution, L"800x480");
}

TEST(NewSetupItem, RowsFollowTheIdsAndLeaveOutUnknownOnes)
{
    // The table is out of order and holds id 1 twice. Asking for 2, 99, 1, 3 gives B, nothing for
    // 99, A rather than A2, then C: the order is that of the ids, not of the table.
    const std::vector<DisplayTypeEntry> table = {{3, L"C", L"c"}, {1, L"A", L"a"}, {2, L"B", L"b"}, {1, L"A2", L"a2"}};
    // The function that makes a row is passed in, so these invented entries need no display
    // definition behind them.
    const auto rows = newSetupItemsFor({2, 99, 1, 3}, table, [](const DisplayTypeEntry& entry) {
        return makeNewSetupItem(entry, L"", L"", 1, 1);
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, L"B");
    EXPECT_EQ(rows[1].name, L"A") << "the first entry of an id";
    EXPECT_EQ(rows[2].name, L"C");
}

TEST(NewSetupItemTraits, TitlesToolTipsAndTheResolutionKey)
{
    NewSetupRows rows;
    rows.rows().push_back(item(4, L"PX86", 800, 480, L"Driver / Co-Driver Display"));
    // The row was pushed straight into the row vector, so the reset announces the new content
    // afterwards.
    rows.emitReset();
    const kelm::ModelIndex& root = kelm::ModelIndex::invalid();
    ASSERT_EQ(rows.columnCount(root), 3);
    const wchar_t* titles[] = {L"Display", L"Resolution", L"Description"};
    const wchar_t* texts[] = {L"PX86", L"800x480", L"Driver / Co-Driver Display"};
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        // Row -1 with a column addresses the title of that column instead of a cell.
        EXPECT_EQ(rows.headerData(kelm::ModelIndex(-1, column), kelm::ValueRole::DisplayText).toString(), String(titles[column]));
        const kelm::ModelIndex index = rows.index(0, column, root);
        EXPECT_EQ(rows.displayText(index, kelm::ValueRole::DisplayText), String(texts[column]));
        // Every cell's tool tip is the row's three lines.
        EXPECT_EQ(rows.displayText(index, kelm::ValueRole::EditText), L"PX86\n800x480\nDriver / Co-Driver Display");
    }
    // The key puts width and height into one number: 800 * 10000 + 480 = 8000480. Comparing keys
    // therefore compares widths first and heights only where the widths are equal.
    EXPECT_EQ(rows.data(rows.index(0, NewSetupItemTraits::columnResolution, root), kelm::ValueRole::SortValue),
              kelm::Variant(std::int32_t{8000480}));
    // An empty variant as the sort value means there is no key of its own, so the comparison falls
    // back to the displayed text.
    EXPECT_EQ(rows.data(rows.index(0, NewSetupItemTraits::columnName, root), kelm::ValueRole::SortValue).kind(),
              kelm::VariantKind::Empty)
        << "the other columns sort by their texts";
}

TEST(NewSetupColumnWidth, SampleWithFourSpacesElseTheDefault)
{
    // Each character measures 7 pixels, so the four spaces show as 28.
    const auto measure = [](const String& text) { return static_cast<int>(text.length()) * 7; };
    struct Case
    {
        const wchar_t* sample;
        int defaultWidth;
        int width;
    };
    // The sample beats the default: "ABC" gives (3 + 4) * 7 = 49 although 100 is offered. Without
    // a sample the default is taken as it stands, with no spaces added, and 0 counts as a real
    // width. Only -1 stands for no default.
    const Case cases[] = {
        {L"88888x88888", -1, (11 + 4) * 7},
        {L"ABC", 100, (3 + 4) * 7},
        {L"", 100, 100},
        {L"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::wx::sampledColumnWidth({c.sample, c.defaultWidth}, measure), c.width) << String(c.sample);
    // Caught by hand because the message is compared too. Returning normally has to be reported as
    // a failure here, or a missing exception would pass unnoticed.
    try {
        kelm::gui::wx::sampledColumnWidth({String(), -1}, measure);
        ADD_FAILURE() << "a column with neither sample nor default width";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(String(error.message()), L"Default col width not specified");
    }
    // With a sample for each of the three columns, none of them depends on a default width or can
    // run into the exception above.
    for (int column = 0; column < 3; ++column)
        EXPECT_FALSE(NewSetupItemTraits::widthSample(column).empty()) << column;
}

// Each test starts without stored size or widths and leaves none behind.
class NewSetupDialogTest : public testing::Test
{
protected:
    NewSetupDialogTest() { forgetSettings(); }
    // The order matters. Destroy only schedules a top-level window for deletion, so the event loop
    // runs until the weak reference is empty. The settings are cleared last because closing the
    // dialog writes its size and widths; cleared earlier, they would be stored again.
    ~NewSetupDialogTest() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        testsupport::runEventLoopUntil([this] { return !m_dialog; });
        forgetSettings();
    }

    static void forgetSettings()
    {
        testsupport::testApp().settings().remove(GeometryKey);
        testsupport::testApp().settings().remove(ColumnsKey);
    }

    // The dialog has no parent to delete it, and the fixture tracks just one. A test that calls
    // this again first destroys the old dialog and waits until m_dialog is empty; otherwise the
    // old one would be lost to the clean-up.
    NewSetupDialog& make(const String& title = L"New Setup")
    {
        m_dialog = new NewSetupDialog(nullptr, title);
        return *m_dialog;
    }

    // Three types whose names, resolutions and descriptions sort three different ways.
    NewSetupDialog& makeWithThree()
    {
        NewSetupDialog& dialog = make();
        // By name the ids run 7, 5, 6; by resolution 6, 5, 7; by description 6, 7, 5. Each sorted
        // column thus gives an order that cannot be mistaken for another's. The rows replace those
        // the dialog starts with.
        dialog.setItems({item(7, L"Alpha", 1024, 600, L"Middle"), item(5, L"Bravo", 800, 480, L"Zulu"),
                         item(6, L"Charlie", 640, 480, L"Able")});
        return dialog;
    }

    // The texts of a column top to bottom, as the grid shows them.
    static std::vector<String> shown(NewSetupDialog& dialog, int column)
    {
        std::vector<String> texts;
        // The count comes from the sort proxy because the grid's rows are the proxy's rows, so row
        // 0 is the top line after sorting and not the first row of the model.
        const int count = dialog.sortProxy().rowCount(kelm::ModelIndex::invalid());
        for (int row = 0; row < count; ++row)
            texts.push_back(dialog.grid()->cellText(row, column));
        return texts;
    }

    // The sort indicator belongs to the header view, which sits behind an adapter in the grid. The
    // result is null if the grid's column header is of another kind.
    static gui::HeaderView* header(NewSetupDialog& dialog)
    {
        auto* const adapter = dynamic_cast<gui::HeaderViewGridAdapter*>(dialog.grid()->columnHeader());
        return adapter != nullptr ? adapter->headerView() : nullptr;
    }

    // Hands the key straight to the viewport's event handler, the window that has the focus when
    // the dialog is shown. The handling is finished on return, and the dialog needs neither to be
    // visible nor to be active.
    static void pressKey(NewSetupDialog& dialog, int code)
    {
        wxWindow* const cells = dialog.grid()->viewport();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(key);
    }

    // The button's state is refreshed by UI update events, which normally wait for idle time. No
    // event loop runs between a selection and this check, so the update is sent by hand; without
    // it the button could still show its earlier state.
    static bool okEnabled(NewSetupDialog& dialog)
    {
        dialog.UpdateWindowUI();
        return dialog.okButton()->IsEnabled();
    }

    // Becomes null by itself when the window is really deleted, which is what the event loops in
    // these tests wait for.
    wxWeakRef<NewSetupDialog> m_dialog;
};

TEST_F(NewSetupDialogTest, ListsTheOfferedTypesSortedByNameInAResizableDialog)
{
    NewSetupDialog& dialog = make(L"Convert PX76 Setup To");
    EXPECT_EQ(dialog.GetTitle(), L"Convert PX76 Setup To");
    // Masking with the four flags ignores other style bits, while comparing with the full set
    // demands that all four are present.
    EXPECT_EQ(dialog.GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    // The default size appears only because the fixture removed the stored one before the dialog
    // was made.
    EXPECT_EQ(dialog.GetSize(), gui::dpiScaleSize(&dialog, wxSize(480, 480)));

    const std::vector<int>& offered = offeredDisplayTypes(false);
    // Fatal on a mismatch, since the loop below uses one row number for both lists.
    ASSERT_EQ(dialog.rows().rowCount(), static_cast<int>(offered.size()));
    for (int row = 0; row < dialog.rows().rowCount(); ++row)
        EXPECT_EQ(dialog.rows().rowAt(row).displayTypeId, offered[static_cast<std::size_t>(row)])
            << "the row model keeps the offered order";
    const std::vector<String> names = shown(dialog, NewSetupItemTraits::columnName);
    // Neighbours are compared without regard to case, and equal names are allowed, so the check
    // does not depend on what the catalogue holds.
    for (std::size_t row = 1; row < names.size(); ++row)
        EXPECT_LE(kelm::compareTextNoCase(names[row - 1], names[row]), 0) << names[row - 1] << " " << names[row];
    ASSERT_NE(header(dialog), nullptr);
    EXPECT_EQ(dialog.sortProxy().sortColumn(), NewSetupItemTraits::columnName);
    EXPECT_EQ(dialog.sortProxy().sortMode(), kelm::ModelSortMode::Ascending);

    // Each column is as wide as its sample and four spaces in the grid's font.
    wxClientDC dc(dialog.grid());
    dc.SetFont(dialog.grid()->GetFont());
    for (int column = 0; column < 3; ++column) {
        const int want = gui::textWidth(dc, NewSetupItemTraits::widthSample(column) + L"    ");
        EXPECT_EQ(static_cast<int>(dialog.grid()->colAxis().size(column)), want) << column;
    }
}

TEST_F(NewSetupDialogTest, HeaderClicksSortTheResolutionNumerically)
{
    NewSetupDialog& dialog = makeWithThree();
    EXPECT_EQ(shown(dialog, NewSetupItemTraits::columnName), (std::vector<String>{L"Alpha", L"Bravo", L"Charlie"}));
    gui::HeaderView* const view = header(dialog);
    ASSERT_NE(view, nullptr);

    struct Case
    {
        int column;
        kelm::ModelSortMode mode;
        std::vector<String> resolutions;
    };
    // The keys are 6400480, 8000480 and 10240600, so 1024x600 comes last in ascending order.
    const Case cases[] = {
        // Alphabetically "1024x600" would come first.
        {NewSetupItemTraits::columnResolution, kelm::ModelSortMode::Ascending, {L"640x480", L"800x480", L"1024x600"}},
        {NewSetupItemTraits::columnResolution, kelm::ModelSortMode::Descending, {L"1024x600", L"800x480", L"640x480"}},
        {NewSetupItemTraits::columnDescription, kelm::ModelSortMode::Ascending, {L"640x480", L"1024x600", L"800x480"}},
        {NewSetupItemTraits::columnName, kelm::ModelSortMode::Descending, {L"640x480", L"800x480", L"1024x600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " mode " << static_cast<int>(c.mode));
        // Sets the indicator on the header view in place of a mouse click. One dialog serves all
        // cases, so each sort also starts from the order the previous one left.
        view->setSortIndicator(c.column, c.mode);
        // The resolutions are read whichever column is sorted, because they identify the rows. By
        // description the order is Able, Middle, Zulu, which is 640x480, 1024x600, 800x480.
        EXPECT_EQ(shown(dialog, NewSetupItemTraits::columnResolution), c.resolutions);
    }
}

TEST_F(NewSetupDialogTest, ResolutionSortsByWidthThenHeight)
{
    NewSetupDialog& dialog = make();
    // Two pairs share a width, so height has to decide: 4800272 before 4800320, and 8000480 before
    // 8000600. The key of 1920x720, 19200720, has a digit more and goes last, where text order
    // would put it first.
    dialog.setItems({item(1, L"A", 800, 600), item(2, L"B", 480, 320), item(3, L"C", 800, 480), item(4, L"D", 480, 272),
                     item(5, L"E", 1920, 720)});
    header(dialog)->setSortIndicator(NewSetupItemTraits::columnResolution, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(shown(dialog, NewSetupItemTraits::columnResolution),
              (std::vector<String>{L"480x272", L"480x320", L"800x480", L"800x600", L"1920x720"}));
}

TEST_F(NewSetupDialogTest, ResolutionSortsByItsNumbersBothWays)
{
    NewSetupDialog& dialog = make();
    // Text order would put 1024x600 first and 800x480 last.
    dialog.setItems(
        {item(1, L"A", 800, 480), item(2, L"B", 1024, 600), item(3, L"C", 640, 480), item(4, L"D", 800, 600)});
    gui::HeaderView* const view = header(dialog);
    ASSERT_NE(view, nullptr);
    const int col = NewSetupItemTraits::columnResolution;

    view->setSortIndicator(col, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(shown(dialog, col), (std::vector<String>{L"640x480", L"800x480", L"800x600", L"1024x600"}));
    view->setSortIndicator(col, kelm::ModelSortMode::Descending);
    EXPECT_EQ(shown(dialog, col), (std::vector<String>{L"1024x600", L"800x600", L"800x480", L"640x480"}));

    // The top row of the view is the row model's second.
    dialog.selectDisplayType(2);
    EXPECT_EQ(dialog.selectedDisplayType(), 2);
    // selection() counts rows as the sorted view shows them. Id 2 is row 1 of the model, but
    // 1024x600 leads the descending order, so the view row is 0.
    ASSERT_FALSE(dialog.grid()->selection().isEmpty());
    EXPECT_EQ(dialog.grid()->selection().at(0).row(), 0);
}

TEST_F(NewSetupDialogTest, AnEmptyTypeNameShowsTheModelCode)
{
    NewSetupDialog& dialog = make();
    // Passes the fallback through the dialog, the sorting and the grid. With a single row, row 0
    // is this one under any sorting.
    dialog.setItems({makeNewSetupItem(DisplayTypeEntry{22, L"", L"qmb255"}, L"QMB-255", L"Display Module", 800, 480)});
    EXPECT_EQ(dialog.grid()->cellText(0, NewSetupItemTraits::columnName), L"QMB-255");
}

TEST_F(NewSetupDialogTest, SelectionIsInRowModelRows)
{
    NewSetupDialog& dialog = makeWithThree();
    // 0 is the answer for no selection, not the id of a row.
    EXPECT_EQ(dialog.selectedDisplayType(), 0) << "nothing selected";

    // Charlie is row 2 of the row model and shows at the bottom; Bravo in the middle of both.
    dialog.selectDisplayType(6);
    EXPECT_EQ(dialog.selectedDisplayType(), 6);
    ASSERT_FALSE(dialog.grid()->rootSelection().isEmpty());
    EXPECT_EQ(dialog.grid()->rootSelection().at(0).row(), 2);
    // Under the name order Charlie is row 2 in both the model and the view, so that check could
    // not tell the two apart. Sorting by resolution moves it to view row 0 while its model row
    // stays 2.
    header(dialog)->setSortIndicator(NewSetupItemTraits::columnResolution, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(dialog.selectedDisplayType(), 6) << "sorting again keeps the row";
    ASSERT_FALSE(dialog.grid()->selection().isEmpty());
    EXPECT_EQ(dialog.grid()->selection().at(0).row(), 0) << "640x480 shows first now";

    dialog.selectDisplayType(99);
    EXPECT_EQ(dialog.selectedDisplayType(), 6) << "an id that is not listed changes nothing";
    dialog.selectDisplayType(7);
    EXPECT_EQ(dialog.selectedDisplayType(), 7);
    dialog.grid()->clearSelection();
    EXPECT_EQ(dialog.selectedDisplayType(), 0);
}

TEST_F(NewSetupDialogTest, TheFirstRowOfAnIdIsSelected)
{
    NewSetupDialog& dialog = make();
    // By name the view shows Earlier, Later, Zed. A search through the view would find Earlier,
    // model row 2; a search through the model finds Later, row 1.
    dialog.setItems({item(3, L"Zed", 480, 272), item(8, L"Later", 800, 480), item(8, L"Earlier", 800, 480)});
    dialog.selectDisplayType(8);
    ASSERT_FALSE(dialog.grid()->rootSelection().isEmpty());
    EXPECT_EQ(dialog.grid()->rootSelection().at(0).row(), 1) << "model order, not the sorted view's";
}

TEST_F(NewSetupDialogTest, NewRowsTakeTheSelectionWithTheOldOnes)
{
    NewSetupDialog& dialog = make();
    dialog.setItems({item(3, L"Alpha", 800, 480), item(4, L"Bravo", 640, 480)});
    dialog.selectDisplayType(4);
    ASSERT_EQ(dialog.selectedDisplayType(), 4);
    ASSERT_TRUE(okEnabled(dialog));

    // The same id among the new rows is no reason to keep a selection the user never made.
    dialog.setItems({item(4, L"Bravo", 640, 480), item(9, L"Zulu", 1024, 600)});
    // Bravo has moved from row 1 to row 0. A kept row number would now point at Zulu, a type
    // nobody chose, so the selection is dropped altogether and OK goes back to disabled.
    EXPECT_EQ(dialog.selectedDisplayType(), 0);
    EXPECT_FALSE(okEnabled(dialog));
    dialog.selectDisplayType(9);
    EXPECT_EQ(dialog.selectedDisplayType(), 9);
    EXPECT_TRUE(okEnabled(dialog));

    // An empty list is valid input and also takes the selection away.
    dialog.setItems({});
    EXPECT_EQ(dialog.selectedDisplayType(), 0);
    EXPECT_FALSE(okEnabled(dialog));
}

TEST_F(NewSetupDialogTest, OkIsEnabledExactlyWithASelection)
{
    NewSetupDialog& dialog = makeWithThree();
    EXPECT_FALSE(okEnabled(dialog));
    dialog.selectDisplayType(99);
    EXPECT_FALSE(okEnabled(dialog)) << "an unlisted id selects nothing";
    dialog.selectDisplayType(5);
    EXPECT_TRUE(okEnabled(dialog));
    // Checks the way back as well: OK has to follow the selection when it is cleared, not only
    // when it is made.
    dialog.grid()->clearSelection();
    EXPECT_FALSE(okEnabled(dialog));
}

TEST_F(NewSetupDialogTest, EnterNumpadEnterDoubleClickAndOkAcceptOnlyWithASelection)
{
    enum class Way
    {
        Enter,
        NumpadEnter,
        OtherKey,
        DoubleClick,
        OkButton,
    };
    struct Case
    {
        const char* what;
        Way way;
        bool selected;
        bool accepts;
    };
    const Case cases[] = {
        {"Enter", Way::Enter, true, true},
        {"numeric-keypad Enter", Way::NumpadEnter, true, true},
        {"another key", Way::OtherKey, true, false},
        {"double click", Way::DoubleClick, true, true},
        {"OK", Way::OkButton, true, true},
        {"Enter without a selection", Way::Enter, false, false},
        {"numeric-keypad Enter without a selection", Way::NumpadEnter, false, false},
        {"double click without a selection", Way::DoubleClick, false, false},
        {"OK without a selection", Way::OkButton, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh dialog, since one that has accepted stays ended and would spoil
        // the next case.
        NewSetupDialog& dialog = makeWithThree();
        int accepted = 0;
        // The slot refers to a local counter, which is sound because the dialog is destroyed
        // before the iteration ends. Counting instead of setting a flag also reveals a signal sent
        // twice.
        dialog.accepted.connect([&accepted] { ++accepted; });
        if (c.selected)
            dialog.selectDisplayType(5);
        switch (c.way) {
        case Way::Enter: pressKey(dialog, WXK_RETURN); break;
        case Way::NumpadEnter: pressKey(dialog, WXK_NUMPAD_ENTER); break;
        case Way::OtherKey: pressKey(dialog, 'A'); break;
        case Way::DoubleClick: {
            gui::GridCellEvent click;
            // View row 1 under the name order is Bravo, id 5. The grid's callback is called
            // directly, so no mouse press selects the row beforehand; in the case without a
            // selection the dialog must refuse although the event names a valid row.
            click.row = 1;
            click.column = 0;
            dialog.grid()->onCellDoubleClick(click);
            break;
        }
        case Way::OkButton: {
            // The command event goes straight to the button's handler. A disabled button would not
            // send it for a real click, so the case without a selection tests the dialog's own
            // check and not just the greyed button.
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.okButton());
            dialog.okButton()->GetEventHandler()->ProcessEvent(click);
            break;
        }
        }
        EXPECT_EQ(dialog.hasEnded(), c.accepts);
        EXPECT_EQ(accepted, c.accepts ? 1 : 0);
        if (c.accepts) {
            EXPECT_EQ(dialog.GetReturnCode(), gui::Dialog::OkId);
            // The chosen type can still be read after the dialog has ended, which is when a caller
            // asks for it.
            EXPECT_EQ(dialog.selectedDisplayType(), 5);
        }
        dialog.Destroy();
        // The old dialog must be gone before makeWithThree assigns m_dialog again.
        testsupport::runEventLoopUntil([this] { return !m_dialog; });
    }
}

// Shown, the list holds the keyboard: Enter takes the type selected at start without a click.
TEST_F(NewSetupDialogTest, ShownTheListHoldsTheKeysForEnter)
{
    NewSetupDialog& dialog = makeWithThree();
    dialog.selectDisplayType(5);
    // Shown without being modal, so control returns here and the test can run the event loop
    // itself.
    dialog.Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&dialog] { return dialog.IsShownOnScreen(); }));
    // The focus may arrive with later events, so it is awaited instead of being checked once. The
    // viewport is expected, not the grid around it, because the viewport receives the keys.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&dialog] { return wxWindow::FindFocus() == dialog.grid()->viewport(); }))
        << "the focus is on " << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetName().ToStdString() : "nothing");
    dialog.Destroy();
    testsupport::runEventLoopUntil([this] { return !m_dialog; });
}

TEST_F(NewSetupDialogTest, ConversionControlsAreHiddenUntilShown)
{
    NewSetupDialog& dialog = makeWithThree();
    EXPECT_FALSE(dialog.fileNameLabel()->IsShown());
    EXPECT_FALSE(dialog.resizeCheckBox()->IsShown());
    EXPECT_EQ(dialog.resizeCheckBox()->GetLabel(), L"Resize Gauges and Fonts");
    EXPECT_TRUE(dialog.resizeGaugesAndFonts()) << "checked from the start";

    // Taken while the label is hidden, so that the later comparison shows the grid has moved down
    // to make room.
    const int gridTop = dialog.grid()->GetPosition().y;
    dialog.showConversionControls();
    dialog.setFileNameText(L"/home/user/setups/race.px76.ksm");
    EXPECT_TRUE(dialog.fileNameLabel()->IsShown());
    EXPECT_TRUE(dialog.resizeCheckBox()->IsShown());
    EXPECT_EQ(dialog.fileNameLabel()->value(), L"/home/user/setups/race.px76.ksm");
    EXPECT_GT(dialog.grid()->GetPosition().y, gridTop) << "laid out again: the label sits above the grid";
    EXPECT_GT(dialog.resizeCheckBox()->GetPosition().y, dialog.grid()->GetRect().GetBottom());

    // The answer follows the check box itself, so a change takes effect without OK.
    dialog.resizeCheckBox()->SetValue(false);
    EXPECT_FALSE(dialog.resizeGaugesAndFonts());
}

TEST_F(NewSetupDialogTest, SizeAndColumnWidthsComeBackNextTime)
{
    {
        NewSetupDialog& dialog = make();
        // Neither value is a default: the size differs from the starting 480 by 480, and 321 is
        // set by hand instead of coming from the column's sample. Finding them again can only mean
        // they were stored and read back.
        dialog.SetSize(wxSize(610, 530));
        dialog.grid()->setColWidth(NewSetupItemTraits::columnDescription, 321.0f);
        dialog.Destroy();
        // The settings may be read only after this wait, because they are written while the dialog
        // goes away.
        testsupport::runEventLoopUntil([this] { return !m_dialog; });
    }
    kelm::Settings& store = testsupport::testApp().settings();
    // A missing key yields the empty variant given as the default, whose text is empty. A text
    // that is not empty therefore proves that something was stored.
    EXPECT_FALSE(store.value(GeometryKey, kelm::Variant()).toString().empty());
    EXPECT_FALSE(store.value(ColumnsKey, kelm::Variant()).toString().empty());

    NewSetupDialog& again = make();
    EXPECT_EQ(again.GetSize(), wxSize(610, 530));
    EXPECT_EQ(static_cast<int>(again.grid()->colAxis().size(NewSetupItemTraits::columnDescription)), 321);
}

// In the theme start-up chooses from the user settings, with its colours, whatever theme the
// tests before left behind: a dark grid on a light dialog is no look a user ever gets.
TEST_F(NewSetupDialogTest, Screenshot)
{
    // The application is shared by all tests, so its theme is remembered here and put back at the
    // end.
    const int theme = testsupport::testApp().theme();
    {
        // Nothing reads this object; it is made for its effect on the application's theme. That
        // has to happen before the dialog is created, so that the dialog is built with the right
        // colours.
        const UserSettings settings;
    }
    NewSetupDialog& dialog = make();
    dialog.selectDisplayType(static_cast<std::uint16_t>(offeredDisplayTypes(false).front()));
    dialog.Show();
    // Recursive, so the child controls are brought up to date too and the picture shows OK enabled
    // for the selected row.
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog.IsShownOnScreen(); }));
    // Works off the events still waiting after the window appears, so that the picture is not
    // taken of a half-drawn dialog.
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(&dialog, "newsetupdialog").empty());
    testsupport::testApp().setTheme(theme);
    // Putting the theme number back is not enough: the colour overrides are held separately, so
    // each one is set back to all zeros to keep this theme's colours out of later tests.
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
}

} // namespace
