// The Events tab and the Add Effect dialog on the display: the three lists after selections,
// the commands with their undo steps (the dialog run modally and ended from the event loop),
// activation of a screen row, a new setup, and the screenshots.
#include "events/logic_addeffectdialog.h"
#include "events/logic_eventstab.h"

#include "events/test_eventsfixture.h"
#include "support/actions_testresources.h"

#include "tabs/logic_registerpages.h"

#include "library/screens_screenlibrarymodel.h"
#include "tab/mainframe_configuretab.h"
#include "settings_usersettings.h"

#include "document/setup_modelicons.h"
#include "events/setup_eventmodels.h"
#include "events/setup_triggerchannels.h"

#include "base/kelm_exception.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace gui = kelm::gui::wx;

// Lists column 0 of the top-level rows in model order; child rows are not visited. The position in
// the result is therefore the row number, which rowOf relies on.
std::vector<std::string> shown(const kelm::Model& model)
{
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.displayText(model.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
    return texts;
}

// With duplicate texts the first row wins; -1 means the text is not there.
int rowOf(const kelm::Model& model, const std::string& text)
{
    const std::vector<std::string> texts = shown(model);
    const auto found = std::find(texts.begin(), texts.end(), text);
    return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
}

// Takes the first valid index in the order the selection reports, which need not be the topmost
// row; -1 means nothing is selected.
int firstRow(gui::AbstractModelGrid* grid)
{
    for (const kelm::ModelIndex& index : grid->rootSelection())
        if (index.isValid())
            return index.row();
    return -1;
}

// Builds a new selection and sets it whole, so earlier rows are not kept. The rows are added in
// the order given, and tests depend on that order.
void selectRows(gui::AbstractModelGrid& grid, std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.select(grid.model()->index(row, 0, kelm::ModelIndex::invalid()));
    grid.setSelection(selection);
}

} // namespace

// Fixture with a small setup, a frame and an EventsTab that is made on first use. Tests that need
// extra setup content, such as an alarm, can add it before calling tab(), so that the tab sees it
// from the start.
class EventsTabTest : public EventsTest
{
protected:
    EventsTabTest()
    {
        actions_test::loadShippedIcons();
        // The lookup is global to the process, so the destructor sets it back to an empty one.
        setNamedIconLookup([](const std::string& name) { return gui::iconToVariant(gui::findIcon(name)); });
        // Settings outlive a single test: a stored "show unused" would make page 4 visible in
        // tests that expect it hidden. They are removed before any tab can read them.
        for (const wchar_t* key : {EventsTab::MainSplitterKey, EventsTab::EffectsSplitterKey,
                                   EventsTab::ActionsSplitterKey, EventsTab::ShowUnusedKey, AddEffectDialog::GeometryKey})
            UserSettings::instance().remove(key);
        open(eventstest::Ordinary);
        // Three pages in use and one default page.
        for (const std::uint16_t number : {1, 2, 3})
            text(number, ("Page " + std::to_string(number)).c_str());
        // Gets no text, so it counts as a default page and stays hidden until unused screens are
        // shown.
        page(4);
        // Supplies the "Watch : start" and "Watch : reset" effects that later tests pick by text.
        channel(TID_STOPWATCH, L"Watch");
    }
    ~EventsTabTest() override
    {
        // The tab lets go of the setup while both still exist; tests that destroyed their tab have
        // set m_tab to null.
        if (m_tab != nullptr)
            m_tab->setSetup(nullptr);
        // wx deletes a top-level window later, from the event loop, so Destroy alone would leave
        // the frame alive into the next test. The loop runs until the frame is no longer on the
        // list of windows to delete.
        wxFrame* const going = m_frame;
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        setNamedIconLookup({});
    }

    // The page's first gauge holds the text (the page made with its default one).
    void text(std::uint16_t number, const char* value)
    {
        const kelm::RCPtr<SetupItem> item = page(number);
        edit([&] {
            // A gauge already there is reused, so a second call for the same page replaces the
            // text and adds no second gauge.
            kelm::RCPtr<SetupItem> gauge = item->childAt(TID_GAUGE, 0);
            if (!gauge) {
                gauge = item->insertChild(TID_GAUGE, -1);
                gauge->insertValueT<std::uint16_t>(VID_GAUGE, 7);
            }
            gauge->setUtf8(VID_VARSTR, value);
        });
        // Both are needed before a test reads a model: the first delivers the setup's node events,
        // the second runs whatever these have queued in the event loop.
        setup().flushNodeEvents();
        testsupport::runPendingEvents();
    }

    // Makes the tab on the first call, and again after a test has set m_tab to null. The setup
    // comes last, when the tab is already laid out and its handler is in place.
    EventsTab& tab()
    {
        if (m_tab == nullptr) {
            m_tab = new EventsTab(m_frame);
            testsupport::showAloneInFrame(*m_frame, *m_tab, wxSize(1000, 520), true);
            // Stands in for the main window: it records the requested item and reports success, so
            // tests can check what would have been shown.
            m_tab->showSetupItemHandler = [this](const kelm::RCPtr<SetupItem>& item) {
                shownItems.push_back(item);
                return true;
            };
            m_tab->setSetup(setup().shared_from_this());
        }
        return *m_tab;
    }

    // The screens grid's row of the page (through the hiding); -1 when not shown.
    int screenRow(std::uint16_t number)
    {
        kelm::ModelProxyHide& proxy = tab().screensProxy();
        for (int row = 0; row < proxy.rowCount(); ++row) {
            // itemAt counts rows of the unfiltered model. A hidden page above shifts the proxy
            // rows, so the proxy row cannot be used directly.
            const int source = proxy.mapToSource(proxy.index(row, 0, kelm::ModelIndex::invalid())).row();
            if (tab().screensModel()->itemAt(source)->screenNumber() == number)
                return row;
        }
        return -1;
    }
    // Probes the numbers 0 to 4, where 0 is the All Screens row. The result is in number order, so
    // it tells which rows show but not how they are sorted.
    std::vector<int> shownScreens()
    {
        std::vector<int> numbers;
        for (const std::uint16_t number : {0, 1, 2, 3, 4})
            if (screenRow(number) >= 0)
                numbers.push_back(number);
        return numbers;
    }

    // The screen goes first because the action list belongs to the selected page. A missing action
    // ends this helper but not the calling test, since ASSERT returns from the current function
    // alone.
    void pick(std::uint16_t screen, const std::string& action)
    {
        selectRows(*tab().screensGrid(), {screenRow(screen)});
        const int row = rowOf(tab().actionModel(), action);
        ASSERT_GE(row, 0) << action;
        selectRows(*tab().actionsGrid(), {row});
    }

    // The offered "Open screen" row of that page, and its text.
    EffectRow openScreen(std::uint16_t number)
    {
        // Matches kind and baseText, which is the bare page number such as "3", so callers need
        // not know the full display text.
        for (const EffectRow& row : tab().offeredModel().rows())
            if (row.kind == OpenScreenEffect && row.baseText == kelm::String::number(number))
                return row;
        ADD_FAILURE() << "no Open screen " << number;
        return {};
    }
    // Reads the text from the model so that tests compare with what the list really shows. The
    // page has to be among the offered ones.
    std::string openScreenText(std::uint16_t number)
    {
        const int row = offeredRowOf(openScreen(number));
        return shown(tab().offeredModel())[static_cast<std::size_t>(row)];
    }
    int offeredRowOf(const EffectRow& wanted)
    {
        // The index into rows() is also the model's row number; openScreenText and offered both
        // build on that.
        const std::vector<EffectRow>& rows = tab().offeredModel().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == wanted.kind && rows[i].baseText == wanted.baseText)
                return static_cast<int>(i);
        return -1;
    }

    // EXPECT does not stop the test, so an unknown text is reported and an empty EffectRow
    // returned in place of indexing with -1.
    EffectRow offered(const std::string& text)
    {
        const int row = rowOf(tab().offeredModel(), text);
        EXPECT_GE(row, 0) << text;
        return row < 0 ? EffectRow() : tab().offeredModel().rows()[static_cast<std::size_t>(row)];
    }

    // The names of the undo steps done, oldest first.
    std::vector<std::string> undoSteps() const
    {
        // Counts up to the undo position, so a step that was undone drops out of the list although
        // it could still be redone.
        std::vector<std::string> names;
        for (std::size_t i = 0; i < m_history.undoPosition(); ++i)
            if (const kelm::Command* command = m_history.entryCommand(i))
                names.push_back(command->text().toUtf8());
        return names;
    }

    // In child order, with -1 for an event that stores no priority, so a missing value cannot pass
    // for 0.
    std::vector<int> priorities(std::uint16_t onPage)
    {
        std::vector<int> found;
        for (std::int32_t i = 0; i < count(onPage, TID_KEYPAD_EVENT); ++i)
            found.push_back(eventstest::stored<std::uint16_t>(*page(onPage)->childAt(TID_KEYPAD_EVENT, i), VID_PRIORITY).value_or(-1));
        return found;
    }

    // Runs the tab's Add with the dialog ended by then, once it is open.
    void addThroughDialog(const std::function<void(AddEffectDialog&)>& then)
    {
        bool ran = false;
        // Queued before onAdd because onAdd blocks in the dialog's modal loop, and that loop is
        // what runs the callback. The callback has to end the dialog or onAdd would not return.
        // Capturing locals by reference works because they outlive the modal call.
        wxTheApp->CallAfter([&] {
            if (AddEffectDialog* dialog = tab().openDialog()) {
                ran = true;
                then(*dialog);
            }
        });
        tab().onAdd();
        // Without this check a dialog that never opened would pass unnoticed, as the expectations
        // inside the callback would not run.
        EXPECT_TRUE(ran) << "the dialog did not open";
    }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"Events", wxPoint(40, 40));
    EventsTab* m_tab = nullptr;
    std::vector<kelm::RCPtr<SetupItem>> shownItems;
};

TEST_F(EventsTabTest, ANewSetupShowsAllScreensSelectedAndNoEffectsUntilAnActionIsPicked)
{
    EventsTab& events = tab();
    EXPECT_EQ(shownScreens(), (std::vector<int>{0, 1, 2, 3})) << "the default page 4 is hidden";
    // Row 0 is the All Screens row, which the models know as page 0.
    ASSERT_EQ(firstRow(events.screensGrid()), 0);
    EXPECT_EQ(events.selectedModel().page(), 0);
    EXPECT_EQ(events.actionModel().page(), 0);
    EXPECT_EQ(events.selectedModel().rowCount(), 0);
    EXPECT_FALSE(events.effectsEditor().button(gui::AddSlot)->IsEnabled()) << "Add without an action";

    // Setting the value from code is not a click, so the toggle handler is called by hand.
    events.showUnused()->SetValue(true);
    events.onShowUnusedToggled();
    EXPECT_EQ(shownScreens(), (std::vector<int>{0, 1, 2, 3, 4}));
    events.showUnused()->SetValue(false);
    events.onShowUnusedToggled();
    EXPECT_EQ(shownScreens(), (std::vector<int>{0, 1, 2, 3}));

    pick(2, "Select click");
    EXPECT_EQ(events.selectedModel().page(), 2);
    EXPECT_EQ(events.selectedModel().action().text.toUtf8(), "Select click");
    EXPECT_TRUE(events.effectsEditor().button(gui::AddSlot)->IsEnabled());
    // Gives page 2 an effect, so the empty list after the setup is set again shows that the
    // selection was reset and not that there was nothing to show.
    events.addEffects({offered("Revert to switch screen")});
    ASSERT_EQ(events.selectedModel().rowCount(), 1);

    // Another setup: All Screens again, no action, no effects.
    events.setSetup(nullptr);
    EXPECT_EQ(events.screensProxy().rowCount(), 0);
    events.setSetup(setup().shared_from_this());
    EXPECT_EQ(firstRow(events.screensGrid()), 0);
    EXPECT_EQ(events.selectedModel().page(), 0);
    EXPECT_EQ(events.selectedModel().rowCount(), 0);
    EXPECT_FALSE(events.effectsEditor().button(gui::AddSlot)->IsEnabled());
}

TEST_F(EventsTabTest, AddRemoveAndReorderAreOneUndoStepEach)
{
    EventsTab& events = tab();
    pick(2, "Select click");
    // Building the fixture's setup may itself have left steps, so the tests compare with this
    // count and not with zero.
    const std::size_t before = undoSteps().size();
    events.addEffects({offered("Revert to switch screen")});
    events.addEffects({openScreen(3)});
    const std::string open3 = openScreenText(3);
    EXPECT_EQ(shown(events.selectedModel()), (std::vector<std::string>{"Revert to switch screen", open3}));
    // The second effect is stored behind the first: priorities 0 and 1 match the order of adding.
    EXPECT_EQ(priorities(2), (std::vector<int>{0, 1}));
    std::vector<std::string> steps = undoSteps();
    // An ASSERT because the next lines index into the vector.
    ASSERT_EQ(steps.size(), before + 2);
    EXPECT_EQ(steps[before], "Add event effect");
    EXPECT_EQ(steps[before + 1], "Add event effect");

    // The actions list marks the action with effects on the shown page, and only it.
    const kelm::Model& actions = events.actionModel();
    const int selectClick = rowOf(actions, "Select click");
    // The left side is true when a row has no image, the right side for each row but "Select
    // click". So that row must have an image and the others must not.
    for (int row = 0; row < actions.rowCount(); ++row)
        EXPECT_EQ(actions.data(actions.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::Image) == kelm::Variant(),
                  row != selectClick)
            << shown(actions)[static_cast<std::size_t>(row)];

    // Row 1 moved by -1 swaps the pair: revert, open 3 becomes open 3, revert.
    selectRows(*events.effectsGrid(), {1});
    events.onMove(-1);
    EXPECT_EQ(shown(events.selectedModel()), (std::vector<std::string>{open3, "Revert to switch screen"}));
    EXPECT_EQ(undoSteps().back(), "Re-order event effect");
    // At the top nothing moves, and still one step.
    selectRows(*events.effectsGrid(), {0});
    events.onMove(-1);
    EXPECT_EQ(shown(events.selectedModel())[0], open3);

    // Two rows are selected on purpose: the step count may rise by one, not by one per row.
    selectRows(*events.effectsGrid(), {0, 1});
    const std::size_t beforeRemove = undoSteps().size();
    events.onRemove();
    EXPECT_EQ(events.selectedModel().rowCount(), 0);
    EXPECT_EQ(undoSteps().size(), beforeRemove + 1);
    EXPECT_EQ(undoSteps().back(), "Remove event effect");
    m_history.undo();
    // The undo changes the setup nodes; the list follows once their events are delivered.
    setup().flushNodeEvents();
    EXPECT_EQ(events.selectedModel().rowCount(), 2) << "one undo brings both back";

    // Nothing selected: no command, no step.
    events.effectsGrid()->clearSelection();
    const std::size_t idle = undoSteps().size();
    events.onRemove();
    events.onMove(1);
    events.addEffects({});
    EXPECT_EQ(undoSteps().size(), idle);
}

TEST_F(EventsTabTest, TheDialogAddsItsRowsInOrderAndCancelOrNoRowAddsNothing)
{
    EventsTab& events = tab();
    pick(2, "Select click");
    const std::size_t before = undoSteps().size();
    // The first run cancels. The second ends with OK although its button is disabled, so the tab
    // itself has to cope with an accepted dialog that has no row.
    addThroughDialog([](AddEffectDialog& dialog) { dialog.endDialog(dialog.cancelId()); });
    addThroughDialog([](AddEffectDialog& dialog) {
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        dialog.endDialog(dialog.okId());
    });
    EXPECT_EQ(undoSteps().size(), before);

    // Row numbers are taken from the tab's offered model and used in the dialog's grid, which
    // works because both show the same rows.
    const int start = rowOf(events.offeredModel(), "Watch : start");
    const int reset = rowOf(events.offeredModel(), "Watch : reset");
    const int revert = rowOf(events.offeredModel(), "Revert to switch screen");
    addThroughDialog([&](AddEffectDialog& dialog) {
        selectRows(*dialog.grid(), {start, reset, revert});
        EXPECT_TRUE(dialog.okButton()->IsEnabled());
        dialog.endDialog(dialog.okId());
    });
    EXPECT_EQ(shown(events.selectedModel()), (std::vector<std::string>{"Watch : start", "Watch : reset", "Revert to switch screen"}));
    // Three effects from one dialog make a single step, so a single undo has to remove all three.
    ASSERT_EQ(undoSteps().size(), before + 1);
    EXPECT_EQ(undoSteps().back(), "Add event effect");
    m_history.undo();
    setup().flushNodeEvents();
    EXPECT_EQ(events.selectedModel().rowCount(), 0) << "one undo takes all three away";
}

// The alarm channel of the picked action goes while the tab still names it: adding fails with
// the reason shown, the tab and the setup unharmed.
TEST_F(EventsTabTest, AnErrorWhileAddingEndsTheCommandWithItsReasonShown)
{
    // Created before the tab so that "Oil" is among the actions when pick looks for it.
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    EventsTab& events = tab();
    pick(2, "Oil");
    ASSERT_EQ(events.selectedModel().action().name.toUtf8(), "Oil");
    // Removed after picking: the action still carries the name "Oil", but its channel can no
    // longer be found.
    edit([&] { oil->removeFromParent(); });
    setup().flushNodeEvents();
    testsupport::runPendingEvents();
    // A real message box would wait for a click and hang the test. It is a counter, so the
    // decrement below must match.
    ++gui::msgbox::messageBoxSuppression();
    // Emptied first, so that a text left by an earlier error cannot satisfy the check.
    gui::msgbox::setLastErrorText(kelm::String());
    const int revert = rowOf(events.offeredModel(), "Revert to switch screen");
    addThroughDialog([&](AddEffectDialog& dialog) {
        selectRows(*dialog.grid(), {revert});
        dialog.endDialog(dialog.okId());
    });
    --gui::msgbox::messageBoxSuppression();
    EXPECT_EQ(gui::msgbox::lastErrorText().toUtf8(), "Could not find action output channel node");
    EXPECT_EQ(count(2, TID_KEYPAD_EVENT), 0);
    // The same failure by the direct route: addEffects throws, whereas onAdd above caught the
    // error and showed its text.
    EXPECT_THROW(events.addEffects({offered("Revert to switch screen")}), kelm::Exception);
}

TEST_F(EventsTabTest, ActivatingAScreenRowShowsItsPageButAllScreensDoesNothing)
{
    EventsTab& events = tab();
    events.onScreenActivated(0);
    EXPECT_TRUE(shownItems.empty());
    // onScreenActivated expects a row of the unfiltered model, so the proxy row is mapped back
    // first.
    events.onScreenActivated(events.screensProxy().mapToSource(
        events.screensProxy().index(screenRow(2), 0, kelm::ModelIndex::invalid())).row());
    ASSERT_EQ(shownItems.size(), 1u);
    // Compares pointers: the handler must get the page's own item, not an equal one.
    EXPECT_EQ(shownItems[0].get(), page(2).get());
}

TEST_F(EventsTabTest, TheSettingsAreKeptAtDestruction)
{
    // The toggle handler is not called here, so the stored value has to come from the box when the
    // tab is destroyed.
    tab().showUnused()->SetValue(true);
    m_tab->setSetup(nullptr);
    m_tab->Destroy();
    // Keeps the fixture's destructor away from the deleted tab and makes the next tab() call build
    // a new one, which reads the stored settings.
    m_tab = nullptr;
    testsupport::runPendingEvents();
    EXPECT_TRUE(UserSettings::instance().value(EventsTab::ShowUnusedKey, kelm::Variant(false)).toBool());
    // Checks just that something was stored, as the splitter position itself depends on the
    // layout.
    EXPECT_FALSE(UserSettings::instance().value(EventsTab::MainSplitterKey, kelm::Variant()).toString().empty());
    // A new tab starts with the box ticked and every screen shown.
    EXPECT_TRUE(tab().showUnused()->GetValue());
    EXPECT_EQ(shownScreens(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(EventsTabTest, Screenshot)
{
    keypadEvent(0, {2, 5, 0});
    EventsTab& events = tab();
    pick(2, "Select click");
    events.addEffects({offered("Watch : start"), openScreen(3), offered("Revert to switch screen")});
    // Selecting the page again must keep the picked action; otherwise the effects list would be
    // empty in the picture.
    selectRows(*events.screensGrid(), {screenRow(2)});
    EXPECT_EQ(events.selectedModel().rowCount(), 3);
    testsupport::saveScreenshot(m_frame, "eventstab");
}

using AddEffectDialogTest = EventsTabTest;

TEST_F(AddEffectDialogTest, OkFollowsTheSelectionAndAnActivatedRowEndsWithOk)
{
    // Has no setup and therefore no rows, which covers the dialog with nothing to choose from.
    EventEffectModel empty;
    {
        AddEffectDialog dialog(m_frame, empty);
        EXPECT_EQ(dialog.GetTitle().ToStdString(), "Add Effect");
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        EXPECT_TRUE(dialog.selectedEffects().empty());
    }
    EventEffectModel offered;
    offered.setSetup(setup().shared_from_this());
    AddEffectDialog dialog(m_frame, offered);
    // Shown modeless so that the test keeps control; pending events are run by hand in place of a
    // modal loop.
    dialog.Show();
    testsupport::runPendingEvents();
    const int revert = rowOf(offered, "Revert to switch screen");
    // The higher row is selected first. Since "Revert" then comes out as chosen[0],
    // selectedEffects keeps the order of selection and not that of the list.
    selectRows(*dialog.grid(), {revert, 0});
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    const std::vector<EffectRow> chosen = dialog.selectedEffects();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].baseText.toUtf8(), "Revert");
    testsupport::saveScreenshot(&dialog, "addeffectdialog");
    // Emits the grid's signal directly, as a double click on the row would, and the dialog must
    // end by itself.
    dialog.grid()->activated.emit(dialog.grid()->model()->index(revert, 0, kelm::ModelIndex::invalid()));
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(dialog.GetReturnCode(), dialog.okId());
    EXPECT_EQ(dialog.selectedEffects().size(), 2u) << "the selection stays";
    // The button keeps following the selection even after the dialog has ended.
    dialog.grid()->clearSelection();
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
}

TEST_F(EventsTabTest, TheConfigureTabShowsThisTabAsItsEventsPage)
{
    // Fills the ConfigureTab's page registry, which is static; without it there would be no events
    // page to show.
    logic::registerPages();
    auto* const configure = new ConfigureTab(m_frame, nullptr);
    testsupport::showAloneInFrame(*m_frame, *configure, wxSize(1000, 520), true);
    configure->setSetup(setup().shared_from_this());
    configure->showEventsPage();
    auto* const events = dynamic_cast<EventsTab*>(configure->currentPagePanel());
    // The cast gives null when another kind of panel is current, and the lines below dereference
    // the pointer.
    ASSERT_NE(events, nullptr);
    EXPECT_GT(events->screensProxy().rowCount(), 0);
    EXPECT_GT(events->actionModel().rowCount(), 0);
    // Detached by hand because the fixture's destructor does this for m_tab alone, which stays
    // null in this test. The tab itself goes with its parent frame.
    configure->setSetup(nullptr);
    // Overwrites the three entries with empty ones so that later tests in the process do not find
    // these pages registered.
    for (const wchar_t* name : {L"logic", L"events", L"notifications"})
        ConfigureTab::registerPage(name, {});
}
