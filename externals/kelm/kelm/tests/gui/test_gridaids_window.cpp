// Type-to-find and the completion popup on real windows, driven by key events with chosen
// time stamps and by the popup's mouse hook.
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_standarditemmodel.h"
#include "model/kelm_treemodel.h"
#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::StandardItemModel;
using kelm::StandardModelItem;
using kelm::gui::wx::AutoCompleteHandler;
using kelm::gui::wx::GridKbdFindController;
using kelm::gui::wx::ModelGrid;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

void fill(StandardItemModel& model, const std::vector<const wchar_t*>& texts)
{
    for (const wchar_t* t : texts)
        model.rows().push_back(kelm::makeRC<StandardModelItem>(t, 0x07));
    model.emitReset();
}

wxKeyEvent key(int code, long time)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetTimestamp(time);
    return event;
}

class KbdFindTest : public ::testing::Test
{
protected:
    KbdFindTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"find", wxPoint(300, 200), wxSize(300, 300)))
    {
        m_grid = new ModelGrid(m_frame.get());
        m_frame->Show();
        runPendingEvents();
    }
    void setRows(const std::vector<const wchar_t*>& texts)
    {
        fill(m_model, texts);
        m_grid->setModel(&m_model);
        m_find.attach(m_grid);
    }
    // Sends the key to the window type-to-find listens on; true when it went on to the grid.
    bool press(int code, long time, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event = key(code, time);
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetEventObject(m_grid->viewport());
        m_skipped = false;
        m_grid->viewport()->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }
    int currentRow()
    {
        const ModelIndex& c = m_grid->selection().current();
        return c.isValid() ? c.row() : -1;
    }

    StandardItemModel m_model;
    Owned<wxFrame> m_frame;
    ModelGrid* m_grid = nullptr;
    GridKbdFindController m_find;
    bool m_skipped = false;
};

TEST_F(KbdFindTest, PrefixWithinTheTimeoutThenAPause)
{
    setRows({L"alpha", L"bravo", L"beta"});
    press('B', 10000);
    EXPECT_EQ(currentRow(), 1);
    press('E', 11000);
    EXPECT_EQ(currentRow(), 2);
    press('T', 12000);
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(m_find.prefix(), L"BET");
    // A failed letter stays: nothing matches until 1.5 s after the last find.
    press('Q', 12500);
    press('A', 13000);
    EXPECT_EQ(m_find.prefix(), L"BETQA");
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(m_find.lastMatchTime(), 12000);
    press('A', 13600);
    EXPECT_EQ(m_find.prefix(), L"A");
    EXPECT_EQ(currentRow(), 0);
    // 1.6 s after that find: "b" alone again.
    press('B', 15200);
    EXPECT_EQ(m_find.prefix(), L"B");
    EXPECT_EQ(currentRow(), 1);
}

TEST_F(KbdFindTest, APauseLongerThanTheTimeoutSearchesTheNewLetterAlone)
{
    setRows({L"alpha", L"bravo", L"beta", L"echo"});
    press('B', 10000);
    EXPECT_EQ(currentRow(), 1);
    EXPECT_TRUE(press('E', 11501) == false);   // consumed
    EXPECT_EQ(m_find.prefix(), L"E");
    EXPECT_EQ(currentRow(), 3);
    // Exactly the timeout is no pause.
    press('C', 13001);
    EXPECT_EQ(m_find.prefix(), L"EC");
    EXPECT_EQ(currentRow(), 3);
}

TEST_F(KbdFindTest, WrapsAndDoubledLetters)
{
    setRows({L"apple", L"apricot", L"avocado"});
    press('A', 1000);
    EXPECT_EQ(currentRow(), 0);
    press('A', 1100);
    EXPECT_EQ(currentRow(), 1);
    press('A', 1200);   // "aaa" starts no row: the doubled-letter rule is for two only
    EXPECT_EQ(currentRow(), 1);
    press('A', 5000);
    EXPECT_EQ(currentRow(), 2);
    press('A', 9000);   // last row selected: wraps to the first row from the top
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(KbdFindTest, OtherKeysReachTheGridAndAttachMoves)
{
    setRows({L"alpha", L"bravo", L"charlie"});
    for (int code : {int(WXK_LEFT), int(WXK_F1), int(WXK_F12), 127, 31})
        press(code, 100);
    EXPECT_TRUE(m_find.prefix().empty());
    press('A', 200);
    EXPECT_EQ(currentRow(), 0);
    press(WXK_DOWN, 300);   // the grid's own key
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(m_find.prefix(), L"A");
    m_find.attach(nullptr);
    press('C', 400);
    EXPECT_EQ(m_find.prefix(), L"A");
}

TEST_F(KbdFindTest, LettersHeldWithControlOrAltAreShortcutsForTheGrid)
{
    setRows({L"alpha", L"bravo", L"charlie"});
    EXPECT_TRUE(press('C', 100, wxMOD_CONTROL));
    EXPECT_TRUE(press('B', 150, wxMOD_ALT));
    EXPECT_TRUE(m_find.prefix().empty());
    EXPECT_NE(currentRow(), 2);
    EXPECT_FALSE(press('C', 200, wxMOD_SHIFT));   // a capital is still typed text
    EXPECT_EQ(currentRow(), 2);
}

class CompletionTest : public ::testing::Test
{
protected:
    CompletionTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"completion", wxPoint(300, 200), wxSize(400, 120)))
    {
        m_field = new wxTextCtrl(m_frame.get(), wxID_ANY, L"", wxPoint(10, 10), wxSize(250, 28));
        m_frame->Show();
        runPendingEvents();
        m_handler.emplace(m_field);
        m_handler->accepted.connect([this](const ModelIndex& i) { m_accepted.push_back(i.isValid() ? i.row() : -1); });
    }
    ~CompletionTest() override { m_handler.reset(); }
    void setRows(const std::vector<const wchar_t*>& texts)
    {
        fill(m_model, texts);
        m_handler->setModel(&m_model);
    }
    void type(const wchar_t* text) { m_handler->update(text, m_field->GetScreenRect(), 7); }
    int selectedSource()
    {
        const ModelIndex i = m_handler->currentIndex();
        return i.isValid() ? i.row() : -1;
    }
    void keyDown(int code)
    {
        wxKeyEvent event = key(code, 0);
        m_handler->onKeyDown(event);
    }

    StandardItemModel m_model;
    Owned<wxFrame> m_frame;
    wxTextCtrl* m_field = nullptr;
    std::optional<AutoCompleteHandler> m_handler;
    std::vector<int> m_accepted;
};

TEST_F(CompletionTest, FilterModesAndPrefixMatch)
{
    setRows({L"Start", L"stop", L"list", L"other"});
    type(L"st");
    ASSERT_TRUE(m_handler->isPopupShown());
    EXPECT_EQ(m_handler->listGrid()->rowAxis().count(), 3);
    EXPECT_EQ(selectedSource(), 0);
    type(L"");
    EXPECT_FALSE(m_handler->isPopupShown());
    m_handler->setFilterMode(AutoCompleteHandler::FilterShowAllWhenEmpty);
    type(L"");
    ASSERT_TRUE(m_handler->isPopupShown());
    EXPECT_EQ(m_handler->listGrid()->rowAxis().count(), 4);
    type(L"zz");
    EXPECT_FALSE(m_handler->isPopupShown());
    EXPECT_EQ(m_handler->context(), 7);
}

TEST_F(CompletionTest, NearestModeAndKeys)
{
    setRows({L"speedo", L"speed", L"spade"});
    m_handler->setNearestMatch();
    m_handler->setFilterMode(AutoCompleteHandler::FilterShowAll);   // "sped" is inside no row
    type(L"sped");
    ASSERT_TRUE(m_handler->isPopupShown());
    EXPECT_EQ(selectedSource(), 1);
    keyDown(WXK_DOWN);
    EXPECT_EQ(selectedSource(), 2);
    keyDown(WXK_PAGEDOWN);
    EXPECT_EQ(selectedSource(), 2);
    keyDown(WXK_PAGEUP);
    EXPECT_EQ(selectedSource(), 0);
    keyDown(WXK_RETURN);
    EXPECT_EQ(m_accepted, (std::vector<int>{0}));
    EXPECT_FALSE(m_handler->isPopupShown());
    // Closed: keys go on to the field.
    wxKeyEvent down = key(WXK_DOWN, 0);
    m_handler->onKeyDown(down);
    EXPECT_TRUE(down.GetSkipped());
}

TEST_F(CompletionTest, WithoutAutoSelectDownTakesTheFirstRowAndUpTheLast)
{
    setRows({L"aa", L"ab", L"ac"});
    m_handler->setAutoSelect(false);
    for (auto [code, want] : {std::pair{WXK_DOWN, 0}, std::pair{WXK_UP, 2}}) {
        type(L"a");
        ASSERT_TRUE(m_handler->isPopupShown());
        m_handler->listGrid()->clearSelection();
        keyDown(code);
        EXPECT_EQ(selectedSource(), want) << code;
        keyDown(WXK_ESCAPE);
        EXPECT_FALSE(m_handler->isPopupShown());
    }
    EXPECT_TRUE(m_accepted.empty());
}

TEST_F(CompletionTest, PopupHeightFollowsTheMatchesUpToTwelveRows)
{
    // Real desktop colours for the screenshot a person looks at.
    const testgui::ScopedDesktopColours colours(false);
    std::vector<std::wstring> names;
    for (int i = 0; i < 25; ++i)
        names.push_back(L"match " + std::to_wstring(i));
    std::vector<const wchar_t*> texts;
    for (const auto& n : names)
        texts.push_back(n.c_str());
    texts.push_back(L"zeta");
    setRows(texts);
    type(L"match");
    ASSERT_TRUE(m_handler->isPopupShown());
    ModelGrid* grid = m_handler->listGrid();
    const int row = static_cast<int>(grid->rowAxis().size(0)) + grid->rowAxis().lineWidth();
    EXPECT_EQ(m_handler->popup()->GetSize().y, 12 * row + 2);
    runPendingEvents();
    testsupport::showAndSaveScreenshot(m_handler->popup(), "completion-popup");
    type(L"match 1");   // match 1, 10 … 19
    EXPECT_EQ(grid->rowAxis().count(), 11);
    type(L"match 2");   // match 2, 20 … 24
    EXPECT_EQ(grid->rowAxis().count(), 6);
    type(L"match 24");
    type(L"h 2");
    EXPECT_EQ(m_handler->popup()->GetSize().y, 6 * row + 2);
}

TEST_F(CompletionTest, AcceptedIndexesAreSourceRowsOfTheFilteredList)
{
    // List rows 0, 1, 2 are source rows 1, 2, 4.
    setRows({L"other", L"Start", L"list", L"none", L"x-stop"});
    type(L"st");
    ASSERT_TRUE(m_handler->isPopupShown());
    ASSERT_EQ(m_handler->listGrid()->rowAxis().count(), 3);
    EXPECT_EQ(m_handler->current().row(), 1);
    keyDown(WXK_DOWN);
    EXPECT_EQ(m_handler->current().row(), 2);
    keyDown(WXK_PAGEDOWN);
    EXPECT_EQ(m_handler->current().row(), 4);
    keyDown(WXK_TAB);
    EXPECT_EQ(m_accepted, (std::vector<int>{4}));
    EXPECT_FALSE(m_handler->isPopupShown());

    type(L"st");
    ASSERT_TRUE(m_handler->isPopupShown());
    runPendingEvents();
    ModelGrid* grid = m_handler->listGrid();
    const wxRect cell = grid->cellRectInView(1, 0);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(grid->viewport());
    up.SetPosition(cell.GetPosition() + wxPoint(4, cell.height / 2));
    AutoCompleteHandler::mouseHook(&*m_handler, up);
    EXPECT_EQ(m_accepted, (std::vector<int>{4, 2}));
}

struct Named
{
    kelm::String name;
};

class NamedTraits : public kelm::ModelTraits<Named>
{
public:
    NamedTraits() { addColumn(L"Name").displayText = [](const Named& n) { return n.name; }; }
};

TEST_F(CompletionTest, EveryTreeNodeIsOneRowWhateverItsExpansion)
{
    using Tree = kelm::TTreeModel<Named, NamedTraits>;
    Tree tree;
    Tree::Node* top = tree.appendChild(nullptr, Named{L"top"});
    Tree::Node* a = tree.appendChild(top, Named{L"a"});
    tree.appendChild(a, Named{L"a1"});
    tree.appendChild(top, Named{L"b"});
    tree.appendChild(nullptr, Named{L"second"});
    tree.emitReset();
    m_handler->setModel(&tree);
    const auto listed = [&] {
        std::vector<std::wstring> names;
        ModelGrid* grid = m_handler->listGrid();
        for (int row = 0; row < grid->rowAxis().count(); ++row) {
            m_handler->listGrid()->setSelection(kelm::ModelSelection(grid->indexOf(row, ModelIndex::AllColumns)));
            names.push_back(tree.displayText(m_handler->currentIndex(), kelm::ValueRole::DisplayText).ToStdWstring());
        }
        return names;
    };
    m_handler->setFilterMode(AutoCompleteHandler::FilterShowAll);
    type(L"x");
    ASSERT_TRUE(m_handler->isPopupShown());
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"top", L"a", L"a1", L"b", L"second"}));
    m_handler->setFilterMode(AutoCompleteHandler::FilterByText);
    type(L"A");
    ASSERT_TRUE(m_handler->isPopupShown());
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"a", L"a1"}));
    keyDown(WXK_ESCAPE);
    m_handler->setModel(nullptr);
}

TEST_F(CompletionTest, SelectionKeepsItsFullColourWhileTheFieldHasTheFocus)
{
    setRows({L"red", L"green", L"grey"});
    type(L"gre");
    ASSERT_TRUE(m_handler->isPopupShown());
    ModelGrid* grid = m_handler->listGrid();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_handler->popup()->IsShownOnScreen(); }));
    ASSERT_FALSE(grid->hasFocusFlag());
    ASSERT_EQ(selectedSource(), 1);
    grid->Refresh();
    runPendingEvents();
    const wxImage image = testgui::drawnImage(grid->viewport());
    ASSERT_TRUE(image.IsOk());
    // Right of the texts, in the middle of list rows 0 (selected) and 1.
    const int x = image.GetWidth() - 3;
    const wxRect selectedRow = grid->cellRectInView(0, 0);
    const wxRect otherRow = grid->cellRectInView(1, 0);
    const int ys = selectedRow.y + selectedRow.height / 2;
    const int yo = otherRow.y + otherRow.height / 2;
    const wxColour highlight = kelm::gui::wx::systemColour(wxSYS_COLOUR_HIGHLIGHT);
    EXPECT_EQ(wxColour(image.GetRed(x, ys), image.GetGreen(x, ys), image.GetBlue(x, ys)), highlight);
    EXPECT_NE(wxColour(image.GetRed(x, yo), image.GetGreen(x, yo), image.GetBlue(x, yo)), highlight);
}

TEST_F(CompletionTest, ButtonUpOverARowThroughTheHookAcceptsIt)
{
    setRows({L"red", L"green", L"grey", L"graphite"});
    type(L"r");
    ASSERT_TRUE(m_handler->isPopupShown());
    runPendingEvents();
    ModelGrid* grid = m_handler->listGrid();
    const wxRect cell = grid->cellRectInView(2, 0);
    wxWindow* target = grid->viewport();
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(target);
    up.SetPosition(cell.GetPosition() + wxPoint(4, cell.height / 2));
    EXPECT_EQ(AutoCompleteHandler::mouseHook(&*m_handler, up), -1);
    EXPECT_EQ(m_accepted, (std::vector<int>{2}));
    EXPECT_FALSE(m_handler->isPopupShown());
}

TEST_F(CompletionTest, LongAndOddQueriesAndAModelThatDies)
{
    setRows({L"", L"alpha", L"\U0001F600 smile"});
    type(std::wstring(5000, L'a').c_str());
    EXPECT_FALSE(m_handler->isPopupShown());
    type(L"\U0001F600");
    EXPECT_TRUE(m_handler->isPopupShown());
    type(kelm::String(L"\0\uFFFF\x7F", 3));
    {
        StandardItemModel shortLived;
        fill(shortLived, {L"one", L"two"});
        m_handler->setModel(&shortLived);
        type(L"o");
        EXPECT_TRUE(m_handler->isPopupShown());
    }
    runPendingEvents();
    m_handler->refresh();
    keyDown(WXK_DOWN);
    keyDown(WXK_RETURN);
    EXPECT_FALSE(m_handler->isPopupShown());
}

} // namespace
