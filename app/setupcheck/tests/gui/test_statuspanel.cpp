// The status bar's summary over a model of the test's, with the clock injected: what it shows
// for each kind of list and for none, the tint from its start to the background and the end of
// its listening, one update for many changes within one operation, Refresh from its menu,
// the double click, and the process-wide panel.
#include "status/setupcheck_statuspanel.h"

#include "test_setupcheckfixture.h"

#include "rules/setupcheck_statusrules.h"

#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/event.h>

#include <cstdint>
#include <memory>

namespace gui = kelm::gui::wx;
using setupcheck_test::FixtureModel;

namespace {

// Each test drives one panel in a frame and moves the clock by hand. Without a pass of the event
// loop, the panel shows only what setModel or a direct update gave it.
class StatusPanelTest : public setupcheck_test::SetupCheckWindowTest
{
protected:
    StatusPanelTest()
    {
        panel = new SetupCheckStatusPanel(frame);   // the frame's child
        frame->GetSizer()->Add(panel, 0, wxEXPAND);
        panel->SetMinSize(wxSize(200, 22));
        // The lambda reads the member through this, so a test moves the panel's time just by
        // assigning now.
        panel->setClock([this] { return now; });
    }
    // The frame and its panel go after this fixture: the clock must not reach it then.
    ~StatusPanelTest() override { panel->setClock({}); }

    kelm::String tip() const { return SetupCheckStatusPanel::registeredTip(); }
    // Reads the text back from the window itself, so the tests compare what the user would see,
    // not what the panel meant to set.
    kelm::String toolTip() const { return kelm::String(panel->GetToolTipText().ToStdWstring()); }

    // The update, as the model's change runs it, at the clock's time.
    void updateAt(std::int64_t at)
    {
        now = at;
        // Called directly instead of through a posted event, so the tint starts exactly at the
        // given time.
        panel->setupCheckStatusText();
    }

    std::int64_t now = 10000;
    // Destroyed before the frame and the panel. A test that leaves it set relies on the panel
    // letting go of a dying model.
    FixtureModel model;
    SetupCheckStatusPanel* panel = nullptr;
};

TEST_F(StatusPanelTest, ThreeErrorsAndTwoWarningsShowTheErrorsRedTinted)
{
    // The first letter picks the severity. Errors and warnings are mixed on purpose: the tool tip
    // below must pick out e1, e2 and e3 in list order and leave w1 and w2 out.
    for (const wchar_t* text : {L"w1", L"e1", L"e2", L"w2", L"e3"})
        model.add(text[0] == L'e' ? SetupCheckSeverity::Error : SetupCheckSeverity::Warning, text);
    panel->setModel(&model);
    EXPECT_EQ(panel->severity(), 1);
    EXPECT_EQ(panel->text(), L"3 Error(s)");
    EXPECT_EQ(panel->iconName(), L"error.png");
    EXPECT_EQ(toolTip(), tip() + L"\n\ne1\ne2\ne3\n");
    // The clock has stood at 10000 since setModel, so no time has passed and the tint is still at
    // full strength.
    EXPECT_EQ(panel->fillColour(), wxColour(170, 127, 127));
    EXPECT_TRUE(panel->listensToTimer());
    show();
}

TEST_F(StatusPanelTest, InformationOnlyAndEightWarnings)
{
    model.add(SetupCheckSeverity::Info, L"i1");
    model.add(SetupCheckSeverity::Info, L"i2");
    panel->setModel(&model);
    EXPECT_EQ(panel->text(), L"2 Messages(s)");
    EXPECT_EQ(panel->iconName(), L"info.png");
    EXPECT_EQ(panel->fillColour(), wxColour(127, 127, 170));

    // A local model dies before the panel does, hence the setModel(nullptr) that ends this test.
    FixtureModel warnings;
    for (int i = 1; i <= 8; ++i)
        warnings.add(SetupCheckSeverity::Warning, kelm::String(L"w") + kelm::String(std::to_wstring(i)));
    panel->setModel(&warnings);
    EXPECT_EQ(panel->text(), L"8 Warning(s)");
    EXPECT_EQ(panel->iconName(), L"warning.png");
    // The count in the text covers all eight warnings, but the tool tip stops after the sixth: w7
    // and w8 are missing.
    EXPECT_EQ(toolTip(), tip() + L"\n\nw1\nw2\nw3\nw4\nw5\nw6\n");
    EXPECT_EQ(panel->fillColour(), wxColour(170, 170, 127));
    panel->setModel(nullptr);
}

TEST_F(StatusPanelTest, EmptyNullAndDestroyedModelsShowNoIssuesAndRefreshDoesNothing)
{
    EXPECT_EQ(panel->text(), L"No Issues") << "as made";
    EXPECT_EQ(panel->iconName(), L"tick.png");
    EXPECT_EQ(toolTip(), tip());

    // Held by pointer so that the test can destroy it while the panel still shows it.
    auto doomed = std::make_unique<FixtureModel>();
    doomed->add(SetupCheckSeverity::Error, L"e1");
    panel->setModel(doomed.get());
    ASSERT_EQ(panel->text(), L"1 Error(s)");
    // Made while the model lives, so its Refresh handler outlasts the model it was made for.
    const std::unique_ptr<gui::MenuPopup> menu = panel->makeContextMenu();
    doomed.reset();
    // The panel must notice the destruction by itself; nobody has called setModel yet.
    EXPECT_EQ(panel->model(), nullptr);
    // Null again after the model went: the panel no longer shows what it showed.
    panel->setModel(nullptr);
    EXPECT_EQ(panel->text(), L"No Issues");
    EXPECT_EQ(panel->iconName(), L"tick.png");
    EXPECT_EQ(toolTip(), tip());
    EXPECT_EQ(panel->fillColour(), wxColour(127, 127, 127));
    // The menu of the gone model: Refresh runs nothing.
    ASSERT_EQ(menu->GetMenuItemCount(), 1U);
    auto* const item = dynamic_cast<gui::MenuItem*>(menu->FindItemByPosition(0));
    ASSERT_NE(item, nullptr);
    // Calling an empty std::function would throw, so the test stops here if there is no handler.
    ASSERT_TRUE(item->handler);
    // Nothing is checked afterwards: the call passes by returning without touching the destroyed
    // model.
    item->handler();

    FixtureModel empty;
    panel->setModel(&empty);
    EXPECT_EQ(panel->text(), L"No Issues");
    EXPECT_EQ(toolTip(), tip());
}

TEST_F(StatusPanelTest, TheMenusRefreshClearsTheListAndRunsTheChecks)
{
    model.add(SetupCheckSeverity::Error, L"repaired earlier");
    // What the model's checks will report when run. It is not in the list yet, which so far holds
    // only the old error.
    model.findings = {{SetupCheckSeverity::Warning, L"found now", {}}};
    panel->setModel(&model);
    const std::unique_ptr<gui::MenuPopup> menu = panel->makeContextMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 1U);
    auto* const item = dynamic_cast<gui::MenuItem*>(menu->FindItemByPosition(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(kelm::String(item->GetItemLabelText().ToStdWstring()), L"Refresh");
    EXPECT_EQ(kelm::String(item->GetHelp().ToStdWstring()), L"Clear setup check messages and re-check the setup");
    EXPECT_FALSE(item->icon.isEmpty());
    item->handler();
    EXPECT_EQ(model.editRuns, 1);
    // Stops the test when the list is empty, since rowAt(0) below needs a row. One row also proves
    // that the old error went.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowAt(0)->text, L"found now");
    // The model has changed already, but the panel's text follows only when the posted update
    // runs.
    testsupport::runPendingEvents();
    EXPECT_EQ(panel->text(), L"1 Warning(s)");
}

TEST_F(StatusPanelTest, TheTintFadesToTheBackgroundAndTheTimerIsLeftAfterASecond)
{
    model.add(SetupCheckSeverity::Error, L"e1");
    panel->setModel(&model);
    const wxColour tint(170, 127, 127);
    const wxColour background = panel->backgroundColour();
    updateAt(20000);
    EXPECT_EQ(panel->fillColour(), tint);

    now = 20500;
    panel->onTimer();
    // 500 of 1000 ms have passed, so the colour is halfway between tint and background.
    EXPECT_EQ(panel->fillColour(), gui::BlendColour(tint, background, 0.5));
    EXPECT_TRUE(panel->listensToTimer());

    // At exactly 1000 ms the fade is complete but the timer is still held; one millisecond more
    // releases it.
    now = 21000;
    panel->onTimer();
    EXPECT_EQ(panel->fillColour(), background);
    EXPECT_TRUE(panel->listensToTimer()) << "more than 1000 ms must pass";
    now = 21001;
    panel->onTimer();
    EXPECT_FALSE(panel->listensToTimer());
    EXPECT_EQ(panel->fillColour(), background);

    // The next change tints again and listens again.
    updateAt(30000);
    EXPECT_EQ(panel->fillColour(), tint);
    EXPECT_TRUE(panel->listensToTimer());
}

TEST_F(StatusPanelTest, TwentyPostsInOneOperationGiveOneUpdateAfterIt)
{
    panel->setModel(&model);
    // Runs whatever setModel may have left pending, so that the count taken next moves only for
    // the changes below.
    testsupport::runPendingEvents();
    const std::uint64_t before = panel->updateCount();
    for (int i = 0; i < 20; ++i)
        model.add(SetupCheckSeverity::Warning, kelm::String(L"w") + kelm::String(std::to_wstring(i)));
    EXPECT_EQ(panel->updateCount(), before) << "nothing during the operation";
    EXPECT_TRUE(panel->updatePending());
    // The old text stays while the update is pending, although the model already holds twenty
    // rows.
    EXPECT_EQ(panel->text(), L"No Issues");
    testsupport::runPendingEvents();
    // The first add leaves an update pending and the other nineteen share it, so the count rises
    // by 1, not 20.
    EXPECT_EQ(panel->updateCount(), before + 1);
    EXPECT_FALSE(panel->updatePending());
    EXPECT_EQ(panel->text(), L"20 Warning(s)");
    // A later change is one more update.
    model.clear();
    testsupport::runPendingEvents();
    EXPECT_EQ(panel->updateCount(), before + 2);
    EXPECT_EQ(panel->text(), L"No Issues");
}

TEST_F(StatusPanelTest, TheSameModelAgainChangesNothingAndTheOldModelIsLeft)
{
    panel->setModel(&model);
    const std::uint64_t before = panel->updateCount();
    panel->setModel(&model);
    // Setting the model it already has returns without an update, so a tint that is fading would
    // not start over.
    EXPECT_EQ(panel->updateCount(), before);

    FixtureModel other;
    panel->setModel(&other);
    testsupport::runPendingEvents();
    const std::uint64_t after = panel->updateCount();
    // Goes to the model that was replaced. If the panel still listened to it, the count would rise
    // in the next event pass.
    model.add(SetupCheckSeverity::Error, L"not shown");
    testsupport::runPendingEvents();
    EXPECT_EQ(panel->updateCount(), after);
    EXPECT_EQ(panel->text(), L"No Issues");
}

TEST_F(StatusPanelTest, ADoubleClickRunsTheOwnersActivation)
{
    int activations = 0;
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(panel);
    // No handler is installed yet, so this click must pass without effect; the final count of 1
    // belongs to the second click alone.
    panel->GetEventHandler()->ProcessEvent(click);
    panel->setActivationHandler([&activations] { ++activations; });
    panel->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(activations, 1);
}

TEST_F(StatusPanelTest, OneLivePanelForTheProcess)
{
    EXPECT_EQ(SetupCheckStatusPanel::instance(), panel);
    auto* const second = new SetupCheckStatusPanel(frame);
    // The newest panel takes the place of the first, which stays alive in the frame.
    EXPECT_EQ(SetupCheckStatusPanel::instance(), second);
    delete second;
    // Deleting the newest leaves none registered: the first panel is not put back, though it still
    // exists.
    EXPECT_EQ(SetupCheckStatusPanel::instance(), nullptr);
}

// A message of 100 000 characters and markup goes into the tool tip whole, as plain text.
TEST_F(StatusPanelTest, LongAndMarkedUpTextsReachTheToolTipWhole)
{
    // Tags, an ampersand and a line break would all come out changed if the text were read as
    // markup.
    const kelm::String markup = L"<i>Fuel</i> & <b>Level</b>\n2";
    const kelm::String longText(100000, L'z');
    model.add(SetupCheckSeverity::Warning, markup);
    model.add(SetupCheckSeverity::Warning, longText);
    panel->setModel(&model);
    EXPECT_EQ(toolTip(), tip() + L"\n\n" + markup + L"\n" + longText + L"\n");
    show();
}

} // namespace
