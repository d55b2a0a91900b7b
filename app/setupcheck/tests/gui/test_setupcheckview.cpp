// The check view over a model of the test's: its parts, the rows it shows for a model, none or
// a model that went; sorting by a header click; row activation by the grid's signal and by
// Return or the numeric pad's Enter, through the sort to the model's row, while other keys
// reach the grid; Refresh; texts with markup and line breaks shown as they are.
#include "view/setupcheck_setupcheckview.h"

#include "test_setupcheckfixture.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelselection.h"

#include <wx/event.h>

#include <memory>
#include <vector>

namespace gui = kelm::gui::wx;
using setupcheck_test::FixtureModel;

namespace {

class SetupCheckViewTest : public setupcheck_test::SetupCheckWindowTest
{
protected:
    SetupCheckViewTest()
    {
        view = new SetupCheckView(frame);   // the frame's child
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        view->setLocationCallback([this](const SetupLocation& location) { shown.push_back(location.item); });
        first = setup->setupItem();
        for (int number = 0; number < 256 && !second; ++number)
            second = setup->page(number);
        EXPECT_TRUE(second);
    }

    gui::AbstractModelGrid& grid() { return *view->grid(); }
    wxWindow& keyWindow() { return grid().viewport() != nullptr ? *static_cast<wxWindow*>(grid().viewport()) : grid(); }
    int rows() { return grid().model()->rowCount(kelm::ModelIndex::invalid()); }
    kelm::String cell(int row, int column) { return grid().cellText(row, column); }

    // The row shown at the top becomes the grid's current cell.
    void select(int row) { grid().setSelection(kelm::ModelSelection(grid().model()->index(row, 1, kelm::ModelIndex::invalid()))); }
    void press(int key, wxEventType type = wxEVT_KEY_DOWN)
    {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.SetEventObject(&keyWindow());
        keyWindow().GetEventHandler()->ProcessEvent(event);
    }
    void clickHeader(int column)
    {
        gui::HeaderView* const header = view->editor().header();
        gui::KelmWxHeaderEvent event(gui::EVT_HEADER_CLICK, header->GetId());
        event.column = column;
        event.SetEventObject(header);
        header->GetEventHandler()->ProcessEvent(event);
    }

    // Three messages: an error about the setup, a warning about a page, information without an
    // item; in that row order.
    void fillThree()
    {
        model.add(SetupCheckSeverity::Error, L"b error", first);
        model.add(SetupCheckSeverity::Warning, L"c warning", second);
        model.add(SetupCheckSeverity::Info, L"a info");
        view->setModel(&model);
    }

    FixtureModel model;
    SetupCheckView* view = nullptr;
    std::vector<kelm::RCPtr<SetupItem>> shown;
    kelm::RCPtr<SetupItem> first;
    kelm::RCPtr<SetupItem> second;
};

TEST_F(SetupCheckViewTest, ItsPartsAsBuilt)
{
    EXPECT_EQ(view->GetName(), L"SetupCheckView");
    EXPECT_EQ(view->editor().options(), 0x20E0);
    ASSERT_NE(view->editor().sortProxy(), nullptr);
    EXPECT_EQ(view->editor().sortProxy()->sourceModel(kelm::ModelIndex::invalid()), &view->proxy());
    EXPECT_EQ(grid().model(), view->editor().sortProxy());
    ASSERT_NE(view->editor().header(), nullptr);
    EXPECT_EQ(gui::helpIdOf(&grid()), "SetupCheckView/grid");
    EXPECT_EQ(gui::helpIdOf(view->refreshButton()), "SetupCheckView/refresh");
    EXPECT_TRUE(view->refreshButton()->GetLabel().empty());
    EXPECT_EQ(view->proxy().columnCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(view->proxy().columnTitle(0, kelm::ModelIndex::invalid()), L"Severity");
    EXPECT_EQ(view->proxy().columnTitle(1, kelm::ModelIndex::invalid()), L"Message");
    // The button sits beside the grid, at its top.
    show();
    EXPECT_GT(view->refreshButton()->GetPosition().x, grid().GetPosition().x + grid().GetSize().x - 1);
    EXPECT_EQ(view->refreshButton()->GetPosition().y, grid().GetPosition().y);
}

TEST_F(SetupCheckViewTest, TheRowsOfTheModelOfNoneAndOfOneThatWent)
{
    EXPECT_EQ(rows(), 0);
    fillThree();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, 0), L"Error");
    EXPECT_EQ(cell(0, 1), L"b error");
    EXPECT_EQ(cell(1, 0), L"Warning");
    EXPECT_EQ(cell(2, 1), L"a info");
    // The severity's icon is the picture of its cell; the message has none.
    const kelm::ModelIndex severity = view->proxy().index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_FALSE(gui::iconFromVariant(view->proxy().data(severity, kelm::ValueRole::Image)).isEmpty());
    const kelm::ModelIndex message = view->proxy().index(0, 1, kelm::ModelIndex::invalid());
    EXPECT_TRUE(gui::iconFromVariant(view->proxy().data(message, kelm::ValueRole::Image)).isEmpty());
    // A message posted later shows at once.
    model.add(SetupCheckSeverity::Error, L"d error");
    EXPECT_EQ(rows(), 4);

    view->setModel(nullptr);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(view->model(), nullptr);

    auto other = std::make_unique<FixtureModel>();
    other->add(SetupCheckSeverity::Warning, L"short-lived");
    view->setModel(other.get());
    EXPECT_EQ(rows(), 1);
    other.reset();
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_EQ(rows(), 0);
    // Refresh and activation on a model that went do nothing.
    view->onRefresh();
    view->onRowActivated(0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SetupCheckViewTest, AHeaderClickSortsAndActivationFindsTheModelsRow)
{
    fillThree();
    clickHeader(1);
    // By message, ascending: "a info", "b error", "c warning".
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, 1), L"a info");
    EXPECT_EQ(cell(1, 1), L"b error");
    EXPECT_EQ(cell(2, 1), L"c warning");

    grid().activated.emit(grid().model()->index(2, 0, kelm::ModelIndex::invalid()));
    grid().activated.emit(grid().model()->index(1, 1, kelm::ModelIndex::invalid()));
    // The information has no item: the callback gets the empty location.
    view->onRowActivated(0);
    EXPECT_EQ(shown, (std::vector<kelm::RCPtr<SetupItem>>{second, first, {}}));
    // A row past the end is nothing.
    view->onRowActivated(3);
    EXPECT_EQ(shown.size(), 3U);
}

TEST_F(SetupCheckViewTest, ReturnAndNumericPadEnterActivateTheCurrentRowOnceAndOtherKeysReachTheGrid)
{
    fillThree();
    clickHeader(1);
    show();
    // No current cell: nothing.
    press(WXK_RETURN);
    EXPECT_TRUE(shown.empty());

    select(2);
    press(WXK_RETURN);
    press(WXK_RETURN, wxEVT_KEY_UP);
    EXPECT_EQ(shown, std::vector<kelm::RCPtr<SetupItem>>{second}) << "one activation for one press";
    select(1);
    press(WXK_NUMPAD_ENTER);
    press(WXK_NUMPAD_ENTER, wxEVT_KEY_UP);
    EXPECT_EQ(shown, (std::vector<kelm::RCPtr<SetupItem>>{second, first}));

    // Down goes on to the grid, which moves its current cell.
    select(0);
    press(WXK_DOWN);
    ASSERT_FALSE(grid().selection().isEmpty());
    EXPECT_EQ(grid().selection().at(0).row(), 1);
    EXPECT_EQ(shown.size(), 2U);

    // Without a callback Return does nothing.
    view->setLocationCallback({});
    press(WXK_RETURN);
    EXPECT_EQ(shown.size(), 2U);
}

TEST_F(SetupCheckViewTest, RefreshClearsEverythingAndListsWhatTheChecksFindNow)
{
    fillThree();
    model.findings = {{SetupCheckSeverity::Warning, L"found now", first}};
    view->refreshButton()->clicked.emit();
    EXPECT_EQ(model.editRuns, 1);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 1), L"found now");

    // With no model the button does nothing.
    view->setModel(nullptr);
    view->onRefresh();
    EXPECT_EQ(model.editRuns, 1);
}

// Channel names are the user's: markup characters, line breaks and great length show as typed.
TEST_F(SetupCheckViewTest, MessageTextsShowAsTheyAre)
{
    const kelm::String markup = L"<b>Oil & \"Temp\"</b>\nline two";
    const kelm::String longText(100000, L'y');
    model.add(SetupCheckSeverity::Error, markup);
    model.add(SetupCheckSeverity::Error, longText);
    view->setModel(&model);
    EXPECT_EQ(cell(0, 1), markup);
    EXPECT_EQ(cell(1, 1), longText);
    show();
}

} // namespace
