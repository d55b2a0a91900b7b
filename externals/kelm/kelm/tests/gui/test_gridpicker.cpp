/*
 * Drives grid-based text pickers with hand-made key, wheel and navigation events and checks the
 * chosen row, the signals, the popup and the completion list. The picker fixture shows a frame
 * over a small text model and records text and index signals in one list, which tests clear
 * between phases. The popup grid's selection and the picker's current index are separate: popup
 * keys move the selection, and the index follows when a row is chosen. Many tests skip themselves
 * where the display opens no popup. The last part replaces the tag picker's dialog with a scoped
 * runner function and checks what becomes of its answer.
 */
#include "gui/choosers/kelm_gui_wx_gridpicker.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelselection.h"
#include "test_gui_app.h"
#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::gui::wx::AbstractModelGridPicker;
using kelm::gui::wx::GridPicker;
using kelm::gui::wx::ModelGrid;
using kelm::gui::wx::TagPicker;

// Each row is a plain string that serves as its own display text and value, so the tests can
// compare the picker's text with the strings they put in.
struct TextTraits : kelm::ModelTraits<String>
{
    TextTraits()
    {
        auto& text = addColumn(L"Text");
        text.displayText = [](const String& row) { return row; };
        kelm::bindValue(text, kelm::ValueRole::Value, [](const String& row) { return row; });
    }
    String getDisplayText(const String& row, int) const override { return row; }
};

using Texts = kelm::DequeModel<String, TextTraits>;

// Row numbers follow the order of the input, and duplicates or texts differing just in case are
// kept: {"Red", "beta", "Beta", "Blue"} puts "Beta" at row 2.
std::unique_ptr<Texts> makeTexts(const std::vector<String>& rows)
{
    auto model = std::make_unique<Texts>();
    for (const String& row : rows)
        model->rows().push_back(row);
    return model;
}

// Counts from 0, so 30 rows end with "Row 29" at row 29. A count of zero gives an empty model.
std::unique_ptr<Texts> numberedTexts(int count)
{
    std::vector<String> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(String(L"Row " + std::to_wstring(i)));
    return makeTexts(rows);
}

// The event is only built here; the caller hands it to a handler, so the tests need no real
// keyboard focus. No modifier keys are set.
wxKeyEvent keyEvent(int code, wxWindow* source)
{
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(source);
    return e;
}

// With a delta of 120, a rotation of -60 is half a step towards the user and 360 is three steps
// away from the user.
wxMouseEvent wheelEvent(int rotation)
{
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    return e;
}

// The first selected row of the picker's grid; -1 when none.
int selectedRow(GridPicker& picker)
{
    const ModelSelection& selection = picker.grid()->selection();
    // at(0) needs a selection that is not empty, hence the check first.
    return selection.isEmpty() ? -1 : selection.at(0).row();
}

class GridPickerTest : public ::testing::Test
{
protected:
    GridPickerTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Picker", wxPoint(120, 120), wxSize(420, 360)))
    {
        // The panel and the picker are owned by their parent windows and go away with the frame,
        // so the raw pointers are never deleted here.
        panel = new wxPanel(frame.get());
        picker = new AbstractModelGridPicker(panel);
        picker->SetSize(wxRect(10, 10, 240, picker->GetBestSize().y));
        // The grid gets a plain pointer; the fixture keeps the ownership. The model already exists
        // at this point because members are initialised before the constructor's body runs.
        picker->grid()->setModel(model.get());
        // Both signals write into the same list, so a comparison also checks their order: choosing
        // row 2 must give "text Beta" before "index 2".
        picker->currentIndexChanged.connect(
            [this](const ModelIndex& index) { reports.push_back("index " + std::to_string(index.row())); });
        picker->currentTextChanged.connect([this](const String& text) { reports.push_back("text " + text.ToStdString()); });
        frame->Show();
        testsupport::runPendingEvents();
    }

    // Calls the handler directly instead of posting the event, so the effect is complete on return
    // and an exception from the handler reaches the test.
    void key(int code) // on the picker: the open popup's keys
    {
        wxKeyEvent e = keyEvent(code, picker);
        picker->onPopupKey(e);
    }

    // The answer is read after the pending events have run, so it is also false for a popup that
    // was shown and closed again at once.
    bool openPopup()
    {
        picker->showPopup();
        testsupport::runPendingEvents();
        return picker->isPopupShown();
    }

    // The grid is switched to the new rows first, and the assignment then frees the old model. The
    // other way round, the grid would still point at the old model while it is destroyed. Null
    // leaves the grid without a model.
    void use(std::unique_ptr<Texts> rows)
    {
        picker->grid()->setModel(rows.get());
        model = std::move(rows);
    }

    testgui::ScopedDesktopColours colours{false};
    // Declared before the frame, so it is destroyed after it: the windows go first and the grid
    // does not lose its model during the teardown.
    std::unique_ptr<Texts> model = makeTexts({L"Red", L"beta", L"Beta", L"Blue"});
    testgui::Owned<wxFrame> frame;
    wxPanel* panel = nullptr;
    AbstractModelGridPicker* picker = nullptr;
    std::vector<std::string> reports;
};

// Setting the current row again from code is silent, while choosing it again with Return in the
// popup repeats both signals and closes the popup.
TEST_F(GridPickerTest, ChoosingTheCurrentRowInThePopupReportsItCodeDoesNot)
{
    ASSERT_TRUE(picker->setCurrentIndex(ModelIndex(2, 0)));
    EXPECT_EQ(reports, (std::vector<std::string>{"text Beta", "index 2"}));
    EXPECT_EQ(picker->textEdit()->value(), L"Beta");
    reports.clear();
    EXPECT_TRUE(picker->setCurrentIndex(ModelIndex(2, 0)));
    EXPECT_TRUE(reports.empty()) << "the same index from code";

    if (!openPopup())
        GTEST_SKIP() << "the popup did not open on this display";
    EXPECT_EQ(selectedRow(*picker), 2) << "the popup opens on the current row";
    key(WXK_RETURN);
    EXPECT_EQ(reports, (std::vector<std::string>{"text Beta", "index 2"}));
    EXPECT_FALSE(picker->isPopupShown());

    reports.clear();
    ASSERT_TRUE(openPopup());
    // The popup reopens on row 2, so one Down selects row 3, and the keypad's Enter chooses it
    // just as Return does.
    key(WXK_DOWN);
    key(WXK_NUMPAD_ENTER);
    EXPECT_EQ(picker->currentIndex().row(), 3);
    EXPECT_EQ(reports, (std::vector<std::string>{"text Blue", "index 3"}));
}

// A text is looked up exactly over all rows first, and ignoring case only when that finds nothing.
// "beta" and "Beta" at rows 1 and 2 make the two passes distinguishable.
TEST_F(GridPickerTest, CommittedTextMatchesExactlyFirstThenIgnoringCase)
{
    picker->setCurrentIndex(ModelIndex(2, 0));
    reports.clear();
    picker->setText(L"Beta");
    EXPECT_TRUE(reports.empty()) << "the current row's own text";
    EXPECT_EQ(picker->currentIndex().row(), 2);

    struct Case
    {
        const wchar_t* typed;
        int row;
    } cases[] = {
        {L"BETA", 1},   // the first row ignoring case, not the current one
        {L"Beta", 2},   // an exact match wins over an earlier one ignoring case
        {L"blue", 3},
        {L"nothing", -1},
        {L"RED", 0},
    };
    // The cases build on each other, since each starts from the row the one before left: "BETA"
    // moves from row 2 to row 1, "Beta" back to 2, and "RED" finds row 0 from no choice at all.
    for (const Case& c : cases) {
        // Typed into the edit and committed as the user would leave it.
        picker->textEdit()->ChangeValue(c.typed);
        // ChangeValue sends no text event, so the edit is told of the change by hand before the
        // commit.
        wxCommandEvent typed(wxEVT_TEXT);
        picker->textEdit()->onText(typed);
        picker->textEdit()->commit();
        EXPECT_EQ(picker->currentIndex().row(), c.row) << c.typed;
    }
}

TEST_F(GridPickerTest, UnknownTextMakesTheIndexInvalidAndReportsIt)
{
    picker->setCurrentIndex(ModelIndex(0, 0));
    reports.clear();
    picker->setText(L"Purple");
    EXPECT_FALSE(picker->currentIndex().isValid());
    // Losing the choice is reported like any other change: first the text, now empty, then the
    // index, whose row is -1 when invalid.
    EXPECT_EQ(reports, (std::vector<std::string>{"text ", "index -1"}));
    reports.clear();
    // The index is already invalid, so neither another unknown text nor an empty one changes
    // anything that could be reported.
    picker->setText(L"Purple");
    picker->setText(L"");
    EXPECT_TRUE(reports.empty()) << "already no choice";
}

// The height is the number of shown rows times the row height plus its grid line, and 2 more
// pixels for the border. With a height of 20 and a line of 1, 3 rows need 3 * 21 + 2 = 65 pixels,
// and 30 rows are cut to 12 * 21 + 2 = 254.
TEST_F(GridPickerTest, PopupIsAsHighAsItsRowsUpToTwelve)
{
    struct Case
    {
        int rows;
        int shown;
    } cases[] = {{3, 3}, {30, 12}};
    for (const Case& c : cases) {
        use(numberedTexts(c.rows));
        if (!openPopup())
            GTEST_SKIP() << "the popup did not open on this display";
        const auto& axis = picker->grid()->rowAxis();
        // Axis sizes need not be whole numbers, so the height is rounded to pixels before it is
        // multiplied.
        const int rowHeight = static_cast<int>(std::lround(axis.size(0)));
        EXPECT_EQ(picker->popupWindow()->GetSize().y, c.shown * (rowHeight + axis.lineWidth()) + 2) << c.rows;
        // Closed before the next round swaps the model, so that the second height comes from a new
        // opening.
        picker->dismiss();
        EXPECT_FALSE(picker->isPopupShown());
    }
}

TEST_F(GridPickerTest, PopupKeysMoveTheSelectionByPagesAndToTheEnds)
{
    use(numberedTexts(30));
    picker->setCurrentIndex(ModelIndex(0, 0));
    if (!openPopup())
        GTEST_SKIP() << "the popup did not open on this display";
    // The steps add up from row 0. A page is 10 rows, so the third Page Down would reach 30 and is
    // held at 29, the last row. Up at row 0 and Down at row 29 stay in place, and a letter changes
    // nothing.
    struct Step
    {
        int key;
        int row;
    } steps[] = {
        {WXK_PAGEDOWN, 10}, {WXK_PAGEDOWN, 20}, {WXK_PAGEDOWN, 29}, {WXK_UP, 28},   {WXK_PAGEUP, 18},
        {WXK_HOME, 0},      {WXK_UP, 0},        {WXK_END, 29},      {WXK_DOWN, 29}, {'q', 29},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(selectedRow(*picker), s.row) << "key " << s.key;
        EXPECT_TRUE(picker->isPopupShown());
    }
    // The selection stands at row 29 now while the current index is still 0. Escape must therefore
    // drop the moved selection rather than take it over.
    reports.clear();
    key(WXK_ESCAPE);
    EXPECT_FALSE(picker->isPopupShown());
    EXPECT_EQ(picker->currentIndex().row(), 0) << "Escape keeps the choice";
    EXPECT_TRUE(reports.empty());
}

TEST_F(GridPickerTest, OpenPopupScreenshot)
{
    picker->setCurrentIndex(ModelIndex(1, 0));
    // As after a click into the frame. Without a window manager the frame's first focus raises
    // it above every window shown before, the popup included, and the capture shows the frame.
    picker->SetFocus();
    // Waits up to a second for the frame to become active. The result is not checked, so the test
    // goes on when that never happens.
    testsupport::runEventLoopUntil([this] { return frame->IsActive(); }, std::chrono::milliseconds(1000));
    if (!openPopup())
        GTEST_SKIP() << "the popup did not open on this display";
    // Asked before the capture: while it is taken, a window another test process shows on the
    // shared display may take the focus, which closes a popup.
    EXPECT_TRUE(picker->isPopupShown());
    // The popup's grid draws its rows: the chosen row stands out from the one above it.
    const wxImage drawn = testgui::drawnImage(picker->grid());
    // The pixel reads below need a valid image, so the test ends here without one.
    ASSERT_TRUE(drawn.IsOk());
    const auto& rows = picker->grid()->rowAxis();
    // The distance from one row to the next, grid line included. If it is 21, the two samples are
    // taken at y = 10 in row 0 and y = 31 in row 1, the chosen one.
    const int rowHeight = static_cast<int>(std::lround(rows.size(0))) + rows.lineWidth();
    const int x = drawn.GetWidth() - 8; // right of the texts
    const wxColour plain(drawn.GetRed(x, rowHeight / 2), drawn.GetGreen(x, rowHeight / 2), drawn.GetBlue(x, rowHeight / 2));
    const int y = rowHeight + rowHeight / 2;
    const wxColour chosen(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
    EXPECT_NE(plain, chosen) << "the chosen row is not drawn";
    // The popup is a window of its own, below the picker.
    testsupport::saveScreenshot(picker->popupWindow(), "gridpicker-open");
}

TEST_F(GridPickerTest, HidingThePickersWindowClosesThePopupAtIdleTime)
{
    if (!openPopup())
        GTEST_SKIP() << "the popup did not open on this display";
    // No events are processed between hiding and the next check, so the popup must still be open
    // there; the event loop below then gives the picker its idle time.
    frame->Hide();
    EXPECT_TRUE(picker->isPopupShown()) << "not before idle time";
    testsupport::runEventLoopUntil([this] { return !picker->isPopupShown(); });
    EXPECT_FALSE(picker->isPopupShown());
}

// Wheel movement below one delta is kept as a rest in the picker that received it. Two half turns
// of -60 add up to -120, which is one row down with nothing left over.
TEST_F(GridPickerTest, WheelRestAccumulatesPerPicker)
{
    // Both pickers show the same model, but each has its own grid, current index and wheel rest.
    auto* other = new AbstractModelGridPicker(panel);
    other->grid()->setModel(model.get());
    other->setCurrentIndex(ModelIndex(0, 0));
    picker->setCurrentIndex(ModelIndex(0, 0));
    reports.clear();

    wxMouseEvent half = wheelEvent(-60);
    picker->onWheel(half);
    EXPECT_EQ(picker->currentIndex().row(), 0) << "below one delta";
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(picker->wheelRemainder(), -60);
    EXPECT_EQ(other->wheelRemainder(), 0) << "the other picker keeps its own rest";
    other->onWheel(half);
    EXPECT_EQ(other->currentIndex().row(), 0);

    picker->onWheel(half);
    EXPECT_EQ(picker->currentIndex().row(), 1) << "towards the user moves down";
    EXPECT_EQ(picker->wheelRemainder(), 0);
    // Three whole steps up from row 1 would end at row -2, so the move is held at row 0.
    wxMouseEvent up = wheelEvent(360);
    picker->onWheel(up);
    EXPECT_EQ(picker->currentIndex().row(), 0) << "kept at the first row";
}

TEST_F(GridPickerTest, RefusedIndexLeavesIndexAndPopupAndReportsNothing)
{
    picker->setCurrentIndex(ModelIndex(0, 0));
    reports.clear();
    int asked = 0;
    // The check reaches its state through this pointer, so the lambda captures nothing. The
    // counter has to live as long as the check may be called.
    picker->acceptUserData = &asked;
    picker->acceptIndex = [](void* data, GridPicker*, const ModelIndex&) {
        ++*static_cast<int*>(data);
        return false;
    };
    EXPECT_FALSE(picker->setCurrentIndex(ModelIndex(1, 0)));
    // "Blue" matches row 3, so the check is asked about a real row here and not about a text
    // without a match.
    picker->setText(L"Blue");
    picker->moveCurrent(1);
    EXPECT_EQ(picker->currentIndex().row(), 0);
    EXPECT_TRUE(reports.empty());
    // One question for each of the three attempts: by index, by text and by step.
    EXPECT_EQ(asked, 3);

    if (!openPopup())
        GTEST_SKIP() << "the popup did not open on this display";
    // The selection may move to row 1 without asking; the check comes into play when Return tries
    // to choose that row.
    key(WXK_DOWN);
    key(WXK_RETURN);
    EXPECT_TRUE(picker->isPopupShown());
    EXPECT_EQ(picker->currentIndex().row(), 0);
    EXPECT_TRUE(reports.empty());

    // A throwing check changes nothing either; the exception goes on.
    picker->acceptIndex = [](void*, GridPicker*, const ModelIndex&) -> bool { throw std::runtime_error("no"); };
    EXPECT_THROW(key(WXK_RETURN), std::runtime_error);
    EXPECT_TRUE(picker->isPopupShown());
    EXPECT_EQ(picker->currentIndex().row(), 0);
    EXPECT_TRUE(reports.empty());
}

// With the popup closed, Down opens it and moves in one go, F4 only opens it, and Tab is left to
// the toolkit unless passing is enabled.
TEST_F(GridPickerTest, ClosedKeysOpenThePopupAndPassTabWhenAsked)
{
    picker->setCurrentIndex(ModelIndex(1, 0));
    wxKeyEvent down = keyEvent(WXK_DOWN, picker);
    picker->dispatchKey(down);
    if (!picker->isPopupShown())
        GTEST_SKIP() << "the popup did not open on this display";
    EXPECT_EQ(selectedRow(*picker), 2) << "opened on the current row and moved down";
    EXPECT_EQ(picker->currentIndex().row(), 1) << "nothing chosen yet";

    wxNavigationKeyEvent back;
    // A backward navigation event that does not come from Tab moves the selection one row up, from
    // 2 to 1.
    back.SetDirection(false);
    back.SetFromTab(false);
    picker->onNavigationKey(back);
    EXPECT_EQ(selectedRow(*picker), 1) << "navigation inside the open popup";
    picker->dismiss();

    int parentTabs = 0;
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_TAB)
            ++parentTabs;
    });
    wxKeyEvent tab = keyEvent(WXK_TAB, picker);
    picker->onClosedKey(tab);
    EXPECT_EQ(parentTabs, 0);
    // Skipping lets the toolkit go on with the key, for example to move the focus.
    EXPECT_TRUE(tab.GetSkipped());
    picker->enableTabPassing();
    wxKeyEvent passed = keyEvent(WXK_TAB, picker);
    picker->onClosedKey(passed);
    EXPECT_EQ(parentTabs, 1);

    wxKeyEvent f4 = keyEvent(WXK_F4, picker);
    picker->onClosedKey(f4);
    EXPECT_TRUE(picker->isPopupShown());
}

// Tab pressed in the picker's edit, as the toolkit delivers it: through the edit's handler.
TEST_F(GridPickerTest, PassedTabReachesTheParentOnce)
{
    struct Case
    {
        bool passing;
        int parentTabs;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        picker->passTabEnabled = c.passing;
        int parentTabs = 0;
        // The same counter listens on the panel and on the frame, so a key handed to both would
        // count twice and fail the test.
        auto count = [&](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_TAB)
                ++parentTabs;
            e.Skip();
        };
        panel->Bind(wxEVT_KEY_DOWN, count);
        frame->Bind(wxEVT_KEY_DOWN, count);
        wxKeyEvent tab = keyEvent(WXK_TAB, picker->textEdit());
        picker->textEdit()->GetEventHandler()->ProcessEvent(tab);
        // Unbinding needs the same function object that was bound, which is why the lambda has a
        // name. It refers to variables of this round and must not stay bound after it.
        panel->Unbind(wxEVT_KEY_DOWN, count);
        frame->Unbind(wxEVT_KEY_DOWN, count);
        EXPECT_EQ(parentTabs, c.parentTabs) << c.passing;
    }
}

// A grid that records the tree keys it is asked to apply.
class TreeKeyGrid : public ModelGrid
{
public:
    using ModelGrid::ModelGrid;
    // Records the row and the direction without calling the base class, so nothing is really
    // expanded and the flat text model is enough.
    void expandByKey(const ModelIndex& index, bool expand) override { calls.emplace_back(index.row(), expand); }
    std::vector<std::pair<int, bool>> calls;
};

TEST_F(GridPickerTest, LeftAndRightCollapseAndExpandTheSelectedRow)
{
    // The plain picker gets its grid from the test, so a recording grid can take the usual one's
    // place. It is attached before the index is set and the popup shown.
    auto* plain = new GridPicker(panel);
    plain->SetSize(wxRect(10, 60, 200, 24));
    auto* tree = new TreeKeyGrid(plain);
    plain->attachGrid(tree);
    tree->setModel(model.get());
    plain->setCurrentIndex(ModelIndex(3, 0));
    plain->showPopup();
    auto press = [&](int code) {
        wxKeyEvent e = keyEvent(code, plain);
        plain->onPopupKey(e);
    };
    // Starts on row 3: Left asks to collapse row 3, Up selects row 2, and Right asks to expand
    // that one.
    press(WXK_LEFT);
    press(WXK_UP);
    press(WXK_RIGHT);
    EXPECT_EQ(tree->calls, (std::vector<std::pair<int, bool>>{{3, false}, {2, true}}));
    plain->dismiss();
}

TEST_F(GridPickerTest, AGoneModelAnswersNoChoiceAndNothingDangles)
{
    picker->setCurrentIndex(ModelIndex(1, 0));
    // The model goes away while the grid still shows it. The calls below cover the ways into the
    // picker, and each has to find out that no model is left instead of using the old pointer.
    model.reset();
    reports.clear();
    EXPECT_FALSE(picker->currentIndex().isValid());
    picker->setText(L"Red");
    picker->moveCurrent(1);
    picker->stepCurrentRow(1);
    picker->moveGridSelection(1);
    picker->popup();
    key(WXK_RETURN);
    picker->dismiss();
    EXPECT_FALSE(picker->currentIndex().isValid());
    EXPECT_TRUE(reports.empty());
}

// The fixture gives the grid its model after the picker attached it, as owners do.
TEST_F(GridPickerTest, CompletionOffersTheRowsOfTheModelTheGridShows)
{
    // Empty rows mean that the fixture's model is kept, not that an empty model is set.
    struct Case
    {
        std::vector<String> rows;
        const wchar_t* typed;
        int offered;
    } cases[] = {
        {{}, L"b", 3},                         // the fixture's model: beta, Beta, Blue
        {{L"Green", L"Grey", L"Red"}, L"gre", 2}, // a model set later replaces it
    };
    for (const Case& c : cases) {
        if (!c.rows.empty())
            use(makeTexts(c.rows));
        // Completion ignores case, so "gre" offers "Green" and "Grey" but not "Red".
        picker->updateCompletion(c.typed);
        kelm::gui::wx::ModelGrid* const list = picker->completion()->listGrid();
        ASSERT_TRUE(picker->completion()->isPopupShown()) << c.typed;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->rowAxis().count(), c.offered) << c.typed;
        // Hidden again so that the check in the next round cannot pass on a list left open by this
        // one.
        picker->completion()->hidePopup();
    }
    use(nullptr);
    picker->updateCompletion(L"g");
    EXPECT_FALSE(picker->completion()->isPopupShown()) << "no model, nothing offered";
}

// Unlike in the popup, the arrows in the edit change the current index at once. The steps add up
// from row 3 and stop at the first and last row.
TEST_F(GridPickerTest, UpAndDownInTheEditStepTheCurrentRow)
{
    picker->setCurrentIndex(ModelIndex(3, 0));
    struct Step
    {
        int key;
        int row;
    } steps[] = {{WXK_DOWN, 3}, {WXK_UP, 2}, {WXK_UP, 1}, {WXK_UP, 0}, {WXK_UP, 0}, {WXK_DOWN, 1}};
    for (const Step& s : steps) {
        wxKeyEvent e = keyEvent(s.key, picker->textEdit());
        picker->onEditKey(e);
        EXPECT_EQ(picker->currentIndex().row(), s.row) << s.key;
    }
    EXPECT_FALSE(picker->isPopupShown()) << "the edit's arrows do not open the popup";

    std::vector<String> entered;
    picker->enterPressed.connect([&](const String& text) { entered.push_back(text); });
    wxKeyEvent enter = keyEvent(WXK_RETURN, picker->textEdit());
    picker->onEditKey(enter);
    // The steps above ended on row 1, so Enter reports that row's text.
    EXPECT_EQ(entered, (std::vector<String>{L"beta"}));
}

// ---------------------------------------------------------------------------------------------
// The tag picker

class ScopedDialogRunner
{
public:
    // Installing a runner returns the one before, which is kept and put back by the destructor.
    // The runner is shared by the tag pickers, so nested scopes have to end in reverse order.
    explicit ScopedDialogRunner(TagPicker::DialogRunner runner) : m_previous(TagPicker::setDialogRunner(std::move(runner))) {}
    ~ScopedDialogRunner() { TagPicker::setDialogRunner(std::move(m_previous)); }
    // A copy would put the earlier runner back a second time, possibly over one installed since.
    ScopedDialogRunner(const ScopedDialogRunner&) = delete;
    ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

private:
    TagPicker::DialogRunner m_previous;
};

// Each emission is stored as a list of its own, so the tests can tell no signal from a signal with
// an empty list, and one from two.
class TagPickerTest : public ::testing::Test
{
protected:
    TagPickerTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Tags", wxPoint(160, 160), wxSize(360, 200)))
    {
        panel = new wxPanel(frame.get());
        // The tag set travels as std::any. It is made a std::string explicitly because the cast in
        // the runner must name the stored type exactly; a string literal would be stored as a
        // pointer and the cast would throw.
        picker = new TagPicker(panel, std::string("tag set"));
        picker->SetSize(wxRect(10, 10, 220, picker->GetBestSize().y));
        picker->tagsChosen.connect([this](const std::vector<String>& names) { chosen.push_back(names); });
        frame->Show();
        testsupport::runPendingEvents();
    }

    testgui::Owned<wxFrame> frame;
    wxPanel* panel = nullptr;
    TagPicker* picker = nullptr;
    std::vector<std::vector<String>> chosen;
};

TEST_F(TagPickerTest, AnsweredTagsAreEmittedAndTheTextCleared)
{
    wxWindow* askedParent = nullptr;
    std::string askedSet;
    // The runner stands in for the dialog and answers at once, so the results can be checked right
    // after popup() returns. It is declared after the variables it captures and is therefore
    // removed before they go.
    ScopedDialogRunner runner([&](wxWindow* parent, const std::any& tagSet) -> std::optional<std::vector<String>> {
        askedParent = parent;
        askedSet = std::any_cast<std::string>(tagSet);
        return std::vector<String>{L"A", L"B"};
    });
    EXPECT_EQ(picker->textEdit()->GetHint(), L"Add Tag...");
    picker->textEdit()->ChangeValue(L"half typed");
    picker->popup();
    EXPECT_EQ(chosen, (std::vector<std::vector<String>>{{L"A", L"B"}}));
    EXPECT_EQ(picker->textEdit()->value(), L"");
    // The dialog's parent is the picker's own parent, not the picker.
    EXPECT_EQ(askedParent, panel);
    EXPECT_EQ(askedSet, "tag set");
    EXPECT_FALSE(picker->isPopupShown()) << "the grid popup stays closed";
}

TEST_F(TagPickerTest, CancelledOrFailingDialogsEmitNothing)
{
    {
        // An empty optional means cancelled, which differs from an answer with an empty list of
        // tags. The typed text must survive it.
        ScopedDialogRunner cancel([](wxWindow*, const std::any&) -> std::optional<std::vector<String>> { return {}; });
        picker->textEdit()->ChangeValue(L"kept");
        picker->popup();
        EXPECT_TRUE(chosen.empty());
        EXPECT_EQ(picker->textEdit()->value(), L"kept");
    }
    {
        ScopedDialogRunner fail([](wxWindow*, const std::any&) -> std::optional<std::vector<String>> {
            throw std::runtime_error("dialog failed");
        });
        // The exception passes through popup() to the caller, before the text is cleared or
        // anything is emitted.
        EXPECT_THROW(picker->popup(), std::runtime_error);
        EXPECT_TRUE(chosen.empty());
        EXPECT_EQ(picker->textEdit()->value(), L"kept");
    }
    // The default runner, with none installed, answers nothing.
    ScopedDialogRunner none{TagPicker::DialogRunner()};
    picker->popup();
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TagPickerTest, ARunnerThatDestroysTheParentLeavesThePickerAlone)
{
    ScopedDialogRunner runner([](wxWindow* parent, const std::any&) -> std::optional<std::vector<String>> {
        // Deletes the panel and with it the picker, whose popup() is still running. After the
        // runner returns, the picker must not touch its own members or emit the answer.
        delete parent;
        return std::vector<String>{L"A"};
    });
    picker->popup();
    // The fixture's panel and picker pointers are no longer valid here; the recorded list belongs
    // to the fixture and can still be read.
    EXPECT_TRUE(chosen.empty());
}

} // namespace
