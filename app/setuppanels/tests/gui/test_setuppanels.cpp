// The Logger page and the Unique Fonts dialog on the display, over setups made for them: a
// logging display with analogue inputs and a maths channel, and pages and gauges with fonts.
#include "fonts/setuppanels_fonteditor.h"
#include "fonts/setuppanels_fontlocationdialog.h"
#include "fonts/setuppanels_fontsinuse.h"
#include "fonts/setuppanels_uniquefontsdialog.h"
#include "logger/setuppanels_loggertab.h"

#include "lists/channeleditors_channelpicker.h"
#include "tab/mainframe_configuretab.h"

#include "support/actions_testresources.h"
#include "support/test_setupchannelfixture.h"
#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_valueinterface.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// Walks the display type table and returns the id of the first entry whose definition reports
// logging. Zero means that no entry does, so a test that depends on a logging display can check
// for it.
std::uint16_t loggingDisplayType()
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        // A fresh definition for each entry, so nothing set for the previous type can influence
        // the answer for this one.
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging)
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

// Keeps message boxes from opening while it lives and exposes the text they would have shown.
// Suppression is a counter, not a flag, so guards can nest and an inner one ending does not bring
// the boxes back.
struct SuppressedBoxes
{
    SuppressedBoxes()
    {
        ++gui::msgbox::messageBoxSuppression();
        // The last error text is shared by the whole program. Clearing it here means that last()
        // reports what happened since this guard began, and an empty string means that no error
        // was recorded.
        gui::msgbox::setLastErrorText(kelm::String());
    }
    ~SuppressedBoxes() { --gui::msgbox::messageBoxSuppression(); }
    SuppressedBoxes(const SuppressedBoxes&) = delete;
    SuppressedBoxes& operator=(const SuppressedBoxes&) = delete;
    std::string last() const { return gui::msgbox::lastErrorText().toUtf8(); }
};

// Every file dialog answers path (or is cancelled for an empty one) while it lives.
class ChosenFile
{
public:
    // The runner copies the path, so it does not depend on the caller's variable. Installing it
    // returns the runner that was in place, which the destructor puts back. Guards must therefore
    // end in the reverse order of their creation, as scopes do.
    explicit ChosenFile(const std::filesystem::path& path)
        : m_previous(gui::setFileDialogRunner([path](gui::FileDialog&) {
              gui::FileDialogResult result;
              result.accepted = !path.empty();
              if (result.accepted) {
                  result.paths.push_back(kelm::String(path.wstring()));
                  result.directory = kelm::String(path.parent_path().wstring());
              }
              return result;
          }))
    {
    }
    ~ChosenFile() { gui::setFileDialogRunner(std::move(m_previous)); }
    ChosenFile(const ChosenFile&) = delete;
    ChosenFile& operator=(const ChosenFile&) = delete;

private:
    gui::FileDialogRunner m_previous;
};

// Lets unique_ptr hold a frame. A top-level wxWidgets window is closed down with Destroy(), which
// defers the real deletion until its pending events are done; a plain delete could leave events
// addressed to a dead window.
struct FrameDeleter
{
    void operator()(wxFrame* window) const
    {
        if (window != nullptr)
            window->Destroy();
    }
};

// Gives each test a setup for a logging display and one frame to put pages and dialogs in. Pages
// are created with plain new and belong to the frame as their wx parent, so tests do not delete
// them.
class SetupPanelsTest : public SetupChannelTest
{
protected:
    SetupPanelsTest()
    {
        actions_test::loadShippedIcons();
        useSetup(newSetupModel(loggingDisplayType()));
    }

    ~SetupPanelsTest() override
    {
        // The frame is released first, or the unique_ptr would destroy it a second time. The event
        // loop then runs until wxWidgets has really deleted it, so the child windows go while the
        // setup in the base fixture still exists. After Destroy() the pointer serves just as a key
        // for the lookup and is not dereferenced.
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
    }

    std::shared_ptr<SetupModel> shared() { return std::dynamic_pointer_cast<SetupModel>(model().shared_from_this()); }

    // The raw analogue channels: what rates are stored on.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> analogueChannels()
    {
        // Takes the raw filter's rows and keeps those whose main channel is stored as a TID_A2D
        // item. A null filter model gives an empty list, and a channel without a main channel or
        // item is skipped. Callers check the size before they index the result.
        std::vector<kelm::GuardedPtr<UnifiedChannel>> sources;
        const auto raw = model().channelFilterModel(ChannelFilterFlag::Raw);
        for (int row = 0; raw && row < raw->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = raw->channelAt(row);
            const kelm::GuardedPtr<SetupChannel> main = channel ? channel->mainChannel() : nullptr;
            if (main && main->item() && main->item()->typeId() == TID_A2D)
                sources.push_back(channel);
        }
        return sources;
    }

    // A scalar output on an analogue input of its own: a row whose rate no other row shares.
    std::string loggedOutput(const char* name, std::uint16_t input)
    {
        // Callers pass a different input number for each output, such as 211, 212 and 213. With a
        // shared input, setting the rate of one row would show up in another as well.
        const kelm::RCPtr<SetupItem> source = analogue((std::string(name) + " input").c_str(), input);
        const kelm::RCPtr<SetupItem> channel = output(name);
        connect(channel, 1, source);
        // Delivers the queued node events now, so a page built next starts from the finished
        // connection. The name is returned because tests find the row by name and do not assume
        // its position.
        model().flushNodeEvents();
        return name;
    }

    // Gives the row in the page's own model, or -1 when no row has the name; the first match wins.
    // The grid can number its rows differently, so use mapFromRoot before treating this as a grid
    // row.
    int rowNamed(LoggerTab& tab, const std::string& name)
    {
        for (int row = 0; row < tab.rows().rowCount(); ++row) {
            if (tab.rows().rowAt(row).name().toUtf8() == name)
                return row;
        }
        return -1;
    }

    // The page is put in the frame and shown before it receives the setup. Tests about refreshing
    // still have to drain the pending events afterwards if they want a quiet starting point.
    LoggerTab* makeTab()
    {
        auto* const tab = new LoggerTab(frame.get());
        testsupport::showAloneInFrame(*frame, *tab, wxSize(760, 560), true);
        tab->setSetup(shared());
        return tab;
    }

    // The rows are those of the page's model, and passing that model along tells the grid which
    // numbering the indexes use. Column 1 is the rate column. The list must not be empty, because
    // the first row starts the selection.
    void selectRows(LoggerTab& tab, const std::vector<int>& rows)
    {
        kelm::ModelSelection selection(kelm::ModelIndex(rows.front(), 1));
        for (std::size_t at = 1; at < rows.size(); ++at)
            selection.add(kelm::ModelIndex(rows[at], 1));
        tab.grid()->setSelectionFromModel(selection, &tab.rows());
    }

    XmlSetupCompanions m_companions;
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Setup panels", wxPoint(40, 40))};
};

} // namespace

TEST_F(SetupPanelsTest, TheColumnsAndTheirRateTexts)
{
    const std::string name = loggedOutput("Oil Pressure", 201);
    LoggerTab* const tab = makeTab();
    const LoggerChannelModelTraits& traits = tab->rows().traits();
    ASSERT_EQ(traits.columnCount(), 2);
    EXPECT_EQ(traits.column(0)->title.toUtf8(), "Channel");
    EXPECT_EQ(traits.column(1)->title.toUtf8(), "Log Rate");
    EXPECT_EQ(traits.column(0)->attribute, 0);
    EXPECT_EQ(traits.column(1)->attribute, 1);
    EXPECT_TRUE(traits.column(0)->icon);
    EXPECT_FALSE(traits.rowIcon().isEmpty());
    EXPECT_FALSE(traits.rateMarker().isEmpty());
    EXPECT_EQ(LoggerChannelModelTraits::widthSample(0).toUtf8(), "Longish Channel Name");
    EXPECT_EQ(LoggerChannelModelTraits::widthSample(1).toUtf8(), "9999 Seconds");

    const int row = rowNamed(*tab, name);
    ASSERT_GE(row, 0);
    // Held by value, yet setRate() on it changes what the page shows: a LoggerChannel is a handle
    // on the channel, not a copy of its rate.
    const LoggerChannel logged = tab->rows().rowAt(row);
    const auto shown = [&] { return tab->rows().displayText(kelm::ModelIndex(row, 1), kelm::ValueRole::DisplayText).toUtf8(); };
    struct Case
    {
        int code;
        const char* text;
    };
    // Codes of other programs are kept as they are and shown as not logged.
    for (const Case& c : {Case{255, "-"}, Case{40, "-"}, Case{10, "2s"}, Case{16, "5m"}, Case{6, "10Hz"}}) {
        // The cast lets codes through that have no rate text here. Code 10 reads "2s" and 6 reads
        // "10Hz", while 40 and 255 both read "-".
        logged.setRate(static_cast<LogRate>(c.code));
        EXPECT_EQ(shown(), c.text) << c.code;
        // The sort value gives the stored code back. Code 40 is shown as "-" but still reads as
        // 40, so displaying an unknown rate must not rewrite it.
        EXPECT_EQ(tab->rows().data(kelm::ModelIndex(row, 1), kelm::ValueRole::SortValue).toInt32(), c.code) << c.code;
    }
}

// Showing and refreshing the page reads the setup: an untouched setup stays untouched, so
// closing it asks nothing.
TEST_F(SetupPanelsTest, ThePageLeavesAnUntouchedSetupUnchanged)
{
    loggedOutput("Out A", 211);
    // Taken after the output is made, because building it changes the setup too. Anything beyond
    // this baseline comes from the page.
    const std::vector<std::string> before = history();
    const std::int64_t revision = model().revision();
    LoggerTab* const tab = makeTab();
    // Some of the page's work is deferred. Running the events and then processPending() brings
    // that work into the comparison, which would otherwise see just what happens at construction.
    testsupport::runPendingEvents();
    tab->processPending();
    tab->refresh();
    EXPECT_EQ(history(), before);
    EXPECT_EQ(model().revision(), revision);
}

// Picks one menu entry for a selection of three rows and checks that all three change in a single
// undo step.
TEST_F(SetupPanelsTest, RatesFromTheMenuForThreeRowsAreOneStep)
{
    // Zero would mean that the fixture's setup was made without a logging display, and the checks
    // below would then say nothing about logging.
    ASSERT_NE(loggingDisplayType(), 0);
    const std::string names[] = {loggedOutput("Out A", 211), loggedOutput("Out B", 212), loggedOutput("Out C", 213)};
    LoggerTab* const tab = makeTab();
    ASSERT_GE(tab->rows().rowCount(), 3);
    for (int row = 0; row < tab->rows().rowCount(); ++row)
        EXPECT_TRUE(tab->rows().rowAt(row).channel()->canBeLogged());

    const std::vector<int> rows{rowNamed(*tab, names[0]), rowNamed(*tab, names[1]), rowNamed(*tab, names[2])};
    for (const int row : rows)
        ASSERT_GE(row, 0);
    selectRows(*tab, rows);
    ASSERT_EQ(tab->selectedRows().size(), 3u);
    // Counted after the outputs and the selection are in place, so the difference further down
    // belongs to the menu choice alone.
    const std::size_t steps = history().size();

    // The menu's "10Hz" entry, as the user picks it.
    std::vector<std::string> shown;
    // Replaces the popup, which would wait for a user, with a function that reads the entries and
    // chooses one. The presenter is static and this one refers to a local vector, so the previous
    // one must be put back before the test ends.
    const LoggerTab::MenuPresenter previous =
        LoggerTab::setMenuPresenter([&shown](wxWindow&, gui::MenuPopup& menu, const wxPoint&) {
            int pick = -1;
            for (wxMenuItem* item : menu.GetMenuItems()) {
                shown.push_back(item->GetItemLabelText().ToStdString());
                if (item->GetItemLabelText() == L"10Hz")
                    pick = item->GetId();
            }
            // Handing the menu a wxEVT_MENU event with the entry's id takes the same route as a
            // real choice. If no entry read "10Hz", the id would stay -1 and the rate checks below
            // would fail.
            wxCommandEvent event(wxEVT_MENU, pick);
            menu.onMenu(event);
        });
    tab->showRateMenu(wxPoint(10, 10));
    LoggerTab::setMenuPresenter(previous);

    // Ten rates and, at the end, the "-" entry that stands for not logged.
    EXPECT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown.back(), "-");
    for (const int row : rows)
        EXPECT_EQ(logRateText(tab->rows().rowAt(row).rate()).toUtf8(), "10Hz");
    const std::vector<std::string> after = history();
    // Three rows changed but the history grew by one, so the single undo below has to bring all
    // three back to NotLogged.
    ASSERT_EQ(after.size(), steps + 1);
    EXPECT_NE(after.back().find("Set channel log rates"), std::string::npos) << after.back();
    m_history.undo();
    for (const int row : rows)
        EXPECT_EQ(tab->rows().rowAt(row).rate(), NotLogged);
}

TEST_F(SetupPanelsTest, RunTimeOfTheRatesAndOwnEstimateMakesNoRebuild)
{
    LoggerTab* const tab = makeTab();
    // With no rate set there is nothing to log, so both the time and the data rate read zero.
    EXPECT_EQ(tab->runTimeLabel()->GetLabel().ToStdString(), "Run time: 0d:0h:0m:0s  -  Log Rate: 0.00kBytes/s");
    testsupport::runPendingEvents();
    tab->processPending();
    // Taken once the page has settled. Building the page schedules work of its own, which would
    // otherwise be counted against the refresh below.
    const int rebuilds = tab->rebuildCount();
    tab->refresh();
    tab->processPending();
    EXPECT_EQ(tab->rebuildCount(), rebuilds);
    // A refresh that scheduled another one would show up here; such a page would keep refreshing
    // itself without end.
    EXPECT_FALSE(tab->idleState().refreshPending);
}

TEST_F(SetupPanelsTest, SaveWithNothingLoggedWarnsAndLeavesTheFileThenSaveAndLoadCarryRates)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 2u);
    LoggerTab* const tab = makeTab();
    const std::filesystem::path path = tempDir() / "rates.milllogsetup";
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the save is tried. The file exists beforehand to show that a refused save does not even
        // truncate it.
        std::ofstream(path) << "earlier";
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->saveLogSetup();
        EXPECT_EQ(boxes.last(), "Current log setup does not log any outputs.");
        std::ifstream in(path);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "earlier");
    }
    // The rates are set on the channels directly, not through the page, so the save has to read
    // them from the setup.
    LoggerChannel::fromChannel(sources[0]).setRate(3);
    LoggerChannel::fromChannel(sources[1]).setRate(6);
    {
        // New guards for each operation: the file dialog answers this path, and the error text
        // starts empty again.
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->saveLogSetup();
        EXPECT_EQ(boxes.last(), "");
    }
    // Cleared, then loaded back: the rates return by file name.
    tab->clearRates();
    // Confirms that the rates are really gone. Without this check, the load below could appear to
    // work simply because nothing had been cleared.
    EXPECT_EQ(LoggerChannel::fromChannel(sources[0]).rate(), NotLogged);
    {
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->loadLogSetup();
        EXPECT_EQ(boxes.last(), "");
    }
    EXPECT_EQ(LoggerChannel::fromChannel(sources[0]).rate(), 3);
    EXPECT_EQ(LoggerChannel::fromChannel(sources[1]).rate(), 6);

    // Not a store: the engine's error, nothing changed.
    const std::filesystem::path junk = tempDir() / "junk.milllogsetup";
    std::ofstream(junk) << "not a store at all";
    {
        const ChosenFile chosen(junk);
        const SuppressedBoxes boxes;
        tab->loadLogSetup();
        // The wording comes from the storage engine, so the test asks just for some text.
        EXPECT_FALSE(boxes.last().empty());
    }
    // A successful load clears the rates that its file does not name. A failed one must leave
    // them, so the 3 from the previous load is still there.
    EXPECT_EQ(LoggerChannel::fromChannel(sources[0]).rate(), 3);
}

TEST_F(SetupPanelsTest, ALockedSetupLeavesThePageEmptyAndTheWarningFollowsTheFlag)
{
    LoggerTab* const tab = makeTab();
    EXPECT_GT(tab->rows().rowCount(), 0);
    EXPECT_FALSE(tab->warning()->IsShown());
    // The flag works in both directions and on a page already shown, without setting the setup
    // again.
    tab->setLoggingSupported(false);
    EXPECT_TRUE(tab->warning()->IsShown());
    tab->setLoggingSupported(true);
    EXPECT_FALSE(tab->warning()->IsShown());
    // A null setup is a valid state of the page. The rows go, and the calls below must do nothing
    // instead of reaching for a setup or adding an undo step.
    tab->setSetup(nullptr);
    EXPECT_EQ(tab->rows().rowCount(), 0);
    const std::size_t steps = history().size();
    tab->clearRates();
    tab->setLogAlways(true);
    EXPECT_EQ(history().size(), steps);
}

namespace {

// A log setup file of the entries: (name, rate or none).
void writeFile(const std::filesystem::path& path, const std::vector<std::pair<kelm::String, std::optional<std::uint8_t>>>& entries,
               bool withLogger = true)
{
    // A failed ASSERT in here returns from this helper but not from the test that called it. With
    // withLogger false the store has an empty root; with no entries it has a logger item without
    // outputs. Entries are written in the given order, duplicates included, so a test can control
    // which one comes last.
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    if (withLogger) {
        ASSERT_EQ(OB5_appendItems(root, TID_PXXX_LOGGER, 1), OB5_OK);
        const OB5_Item logger = OB5_getItem(root, TID_PXXX_LOGGER, 0);
        for (const auto& [name, rate] : entries) {
            ASSERT_EQ(OB5_appendItems(logger, TID_OUTPUT, 1), OB5_OK);
            // Items are appended at the end, so the count minus one is the index of the output
            // just added.
            StorageItemValues output(OB5_getItem(logger, TID_OUTPUT, OB5_getItemCount(logger, TID_OUTPUT) - 1));
            output.setUtf16(VID_NAME, name.ToStdWstring().c_str());
            // An entry without a rate stores its name alone. Reading it back sets the channel to
            // NotLogged, which differs from a channel the file does not mention at all.
            if (rate)
                output.setValue(VID_ABS_RATE, &*rate, 1);
        }
    }
    ASSERT_EQ(session.saveToFile(path.wstring()), OB5_OK);
}

} // namespace

TEST_F(SetupPanelsTest, AMathsChannelShowsItsSlowestInput)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 2u);
    const kelm::RCPtr<SetupItem> sum = model().addChannelWithTID(TID_MATHS, L"Sum");
    // The item has only just been added, so its events are delivered before its channel is looked
    // up.
    model().flushNodeEvents();
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(sum);
    ASSERT_TRUE(channel);
    channel->setSource(1, sources[0]);
    channel->setSource(2, sources[1]);
    // The inputs get codes 3 and 6. The sum must read "10Hz", the text of code 6, as the slower of
    // the two.
    LoggerChannel::fromChannel(sources[0]).setRate(3);
    LoggerChannel::fromChannel(sources[1]).setRate(6);
    LoggerTab* const tab = makeTab();
    // Reads the text from the page's rows at each call. The fallback "no row" keeps an absent
    // channel from being mistaken for one that shows "-".
    const auto sumText = [&] {
        for (const LoggerChannel& row : tab->rows().rows()) {
            if (row.name() == L"Sum")
                return logRateText(row.rate()).toUtf8();
        }
        return std::string("no row");
    };
    EXPECT_EQ(sumText(), "10Hz");
    // One input that is not logged is enough to make the sum not logged, whatever the other one
    // has. The page is not refreshed in between, so the row works out its rate when asked.
    LoggerChannel::fromChannel(sources[1]).setRate(NotLogged);
    EXPECT_EQ(sumText(), "-");
}

// A single trigger cannot stand beside a start or stop trigger, and logging always excludes all
// three. The setup changes at once, while the pickers catch up in processPending().
TEST_F(SetupPanelsTest, TriggersExcludeEachOtherAndThePickersFollowAtIdle)
{
    const kelm::RCPtr<SetupItem> a = output("Trigger A");
    const kelm::RCPtr<SetupItem> b = output("Trigger B");
    const kelm::RCPtr<SetupItem> c = output("Trigger C");
    model().flushNodeEvents();
    LoggerTab* const tab = makeTab();
    LoggerSetup& logger = tab->loggerSetup();
    tab->setTrigger(LoggerSetup::StartTrigger, a);
    tab->setTrigger(LoggerSetup::StopTrigger, b);
    // Setting the single trigger must clear both of the others, and setting the start trigger
    // again must clear the single one.
    tab->setTrigger(LoggerSetup::SingleTrigger, c);
    EXPECT_TRUE(logger.trigger(LoggerSetup::SingleTrigger));
    EXPECT_FALSE(logger.trigger(LoggerSetup::StartTrigger));
    EXPECT_FALSE(logger.trigger(LoggerSetup::StopTrigger));
    tab->setTrigger(LoggerSetup::StartTrigger, a);
    EXPECT_FALSE(logger.trigger(LoggerSetup::SingleTrigger));
    testsupport::runPendingEvents();
    tab->processPending();
    EXPECT_TRUE(tab->startTrigger()->pickedChannel());

    // Start trigger A is still set at this point, so there is something for the switch to remove.
    tab->setLogAlways(true);
    testsupport::runPendingEvents();
    tab->processPending();
    for (const std::uint16_t id : {LoggerSetup::SingleTrigger, LoggerSetup::StartTrigger, LoggerSetup::StopTrigger})
        EXPECT_FALSE(logger.trigger(id)) << id;
    EXPECT_TRUE(tab->logAlwaysBox()->GetValue());
    for (ChannelPicker* const picker : {tab->singleTrigger(), tab->startTrigger(), tab->stopTrigger()})
        EXPECT_FALSE(picker->pickedChannel());
}

TEST_F(SetupPanelsTest, MergeKeepsUnnamedRatesLoadClearsThemAndTheLaterEntryWins)
{
    const std::string names[] = {loggedOutput("Out A", 211), loggedOutput("Out B", 212), loggedOutput("Out C", 213)};
    LoggerTab* const tab = makeTab();
    // These handles are taken once and used through the merge, the load and the undo, so they must
    // keep following their channels.
    const LoggerChannel first = tab->rows().rowAt(rowNamed(*tab, names[0]));
    const LoggerChannel second = tab->rows().rowAt(rowNamed(*tab, names[1]));
    const LoggerChannel third = tab->rows().rowAt(rowNamed(*tab, names[2]));
    const std::filesystem::path path = tempDir() / "merge.milllogsetup";
    // The first channel appears twice, with 3 and then 5; the second appears without a rate; the
    // third is not named. An unknown name sits between them to show that it is skipped and does
    // not stop the reading.
    writeFile(path, {{first.fileName(), 3}, {L"No Such Channel", 1}, {first.fileName(), 5}, {second.fileName(), std::nullopt}});

    // Starts both operations from rates 9, 9 and 7, none of which the file contains, so each
    // result can be traced to the file or to the starting value.
    const auto reset = [&] {
        first.setRate(9);
        second.setRate(9);
        third.setRate(7);
    };
    reset();
    {
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->mergeLogSetup();
        EXPECT_EQ(boxes.last(), "");
    }
    // The later entry gives 5, the entry without a rate gives NotLogged, and the unnamed third
    // channel keeps its 7.
    EXPECT_EQ(first.rate(), 5);
    EXPECT_EQ(second.rate(), NotLogged);
    EXPECT_EQ(third.rate(), 7);
    EXPECT_NE(history().back().find("Merge log setup"), std::string::npos);

    reset();
    {
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->loadLogSetup();
    }
    EXPECT_EQ(first.rate(), 5);
    // This is where loading differs from merging: the third channel is not in the file, so its 7
    // is cleared.
    EXPECT_EQ(third.rate(), NotLogged);
    EXPECT_NE(history().back().find("Load log setup"), std::string::npos);
    // One undo takes the whole load back.
    m_history.undo();
    // Back to the values from reset(), which shows that clearing and applying the rates share one
    // step.
    EXPECT_EQ(first.rate(), 9);
    EXPECT_EQ(third.rate(), 7);
}

TEST_F(SetupPanelsTest, AFileWithoutALoggerSetupChangesNothing)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 1u);
    LoggerTab* const tab = makeTab();
    const LoggerChannel first = LoggerChannel::fromChannel(sources[0]);
    first.setRate(4);
    const std::size_t steps = history().size();
    // The first file has no logger item and the second has one without outputs. Both count as
    // having no logger setup, and the check must come before any rate is cleared, or the 4 would
    // be lost.
    for (const bool withLogger : {false, true}) {
        const std::filesystem::path path = tempDir() / (withLogger ? "empty.milllogsetup" : "none.milllogsetup");
        writeFile(path, {}, withLogger);
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->loadLogSetup();
        EXPECT_EQ(boxes.last(), "File does not contain a logger setup.") << withLogger;
        EXPECT_EQ(first.rate(), 4) << withLogger;
    }
    EXPECT_EQ(history().size(), steps);
}

TEST_F(SetupPanelsTest, ABurstOfValueChangesRefreshesOnceWithoutRebuilding)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 1u);
    LoggerTab* const tab = makeTab();
    // Lets the page finish its first round of work, so the counts below start from rest.
    testsupport::runPendingEvents();
    tab->processPending();
    const int rebuilds = tab->rebuildCount();
    const int refreshes = tab->refreshCount();
    const LoggerChannel first = LoggerChannel::fromChannel(sources[0]);
    // Neighbouring values differ, so the writes do not collapse into repeats of the same rate.
    // Twenty changes may still lead to no more than one refresh.
    for (int i = 0; i < 20; ++i)
        first.setRate(static_cast<LogRate>(i % 10));
    model().flushNodeEvents();
    tab->processPending();
    EXPECT_EQ(tab->rebuildCount(), rebuilds);
    EXPECT_EQ(tab->refreshCount(), refreshes + 1);

    // A new channel is more than a value change: the rows are built again.
    output("New Output");
    model().flushNodeEvents();
    tab->processPending();
    EXPECT_EQ(tab->rebuildCount(), rebuilds + 1);
}

TEST_F(SetupPanelsTest, TheConfigureTabsLoggingFlagShowsThePagesWarning)
{
    // Registered before the ConfigureTab is made, so that the logger page is among the panels it
    // builds. The registration is static and outlives this test, hence the null factory at the
    // end.
    ConfigureTab::registerPage(L"logger", [](ConfigureTab& tab) -> wxWindow* { return new LoggerTab(&tab); });
    auto* const configure = new ConfigureTab(frame.get(), nullptr);
    testsupport::showAloneInFrame(*frame, *configure, wxSize(900, 600), true);
    LoggerTab* page = nullptr;
    // The built panels are handed out as AppPanel pointers, so the page is recognised by its type.
    for (AppPanel* const panel : configure->builtPanels()) {
        if (auto* const logger = dynamic_cast<LoggerTab*>(panel))
            page = logger;
    }
    ASSERT_NE(page, nullptr);
    configure->setLoggerEnabled(false);
    EXPECT_TRUE(page->warning()->IsShown());
    EXPECT_EQ(page->warning()->label()->GetLabel().ToStdString(), "The attached display does not support logging");
    configure->setLoggerEnabled(true);
    EXPECT_FALSE(page->warning()->IsShown());
    ConfigureTab::registerPage(L"logger", nullptr);
}

TEST_F(SetupPanelsTest, LoggerTabScreenshot)
{
    const std::string a = loggedOutput("Out A", 211);
    const std::string b = loggedOutput("Out B", 212);
    LoggerTab* const tab = makeTab();
    tab->rows().rowAt(rowNamed(*tab, a)).setRate(3);
    tab->rows().rowAt(rowNamed(*tab, b)).setRate(6);
    tab->setTrigger(LoggerSetup::StartTrigger, tab->rows().rowAt(rowNamed(*tab, a)).item());
    tab->setTrigger(LoggerSetup::StopTrigger, tab->rows().rowAt(rowNamed(*tab, b)).item());
    testsupport::runPendingEvents();
    tab->processPending();
    selectRows(*tab, {rowNamed(*tab, a)});
    // Checks just the start of the label, as the figures after it vary with the rates.
    EXPECT_NE(tab->runTimeLabel()->GetLabel().ToStdString().find("Run time: "), std::string::npos);
    testsupport::saveScreenshot(frame.get(), "loggertab");
}

namespace {

// Hands the event straight to the window's handler, so the test needs neither keyboard focus nor
// real key presses. No modifier key is set, and the handler has finished when this returns.
void sendKey(wxWindow& window, wxEventType type, int key)
{
    wxKeyEvent event(type);
    event.m_keyCode = key;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST_F(SetupPanelsTest, EnterOpensTheMenuBelowTheFirstSelectedRateCellAndEscapeKeepsOneCell)
{
    const std::string names[] = {loggedOutput("Out A", 211), loggedOutput("Out B", 212)};
    LoggerTab* const tab = makeTab();
    // The grid's viewport takes the keys, so the events go there and not to the grid or the page.
    wxWindow& keys = *tab->grid()->viewport();
    std::vector<wxPoint> opened;
    const LoggerTab::MenuPresenter previous = LoggerTab::setMenuPresenter(
        [&opened](wxWindow&, gui::MenuPopup&, const wxPoint& at) { opened.push_back(at); });

    // Nothing selected: the key goes on, no menu.
    tab->grid()->clearSelection();
    sendKey(keys, wxEVT_KEY_DOWN, WXK_RETURN);
    sendKey(keys, wxEVT_KEY_UP, WXK_RETURN);
    EXPECT_TRUE(opened.empty());

    const int first = rowNamed(*tab, names[0]);
    const int second = rowNamed(*tab, names[1]);
    // Selected in reverse on purpose: the menu belongs at the topmost row as shown, not at the row
    // selected first.
    selectRows(*tab, {second, first});
    const std::vector<int> shownRows = tab->grid()->selection().sortedRows();
    ASSERT_EQ(shownRows.size(), 2u);
    // The position is compared in view coordinates, so the cell is scrolled into view before the
    // menu opens.
    tab->grid()->ensureIndexVisible(kelm::ModelIndex(shownRows.front(), 1));
    // A release without its press (the press went to another window) opens nothing.
    sendKey(keys, wxEVT_KEY_UP, WXK_NUMPAD_ENTER);
    EXPECT_TRUE(opened.empty());
    // The menu opens on the release, and just when the press arrived here too.
    sendKey(keys, wxEVT_KEY_DOWN, WXK_NUMPAD_ENTER);
    sendKey(keys, wxEVT_KEY_UP, WXK_NUMPAD_ENTER);
    ASSERT_EQ(opened.size(), 1u);
    const wxRect cell = tab->grid()->cellRectInView(shownRows.front(), 1);
    // GetBottom() is the last pixel row inside the cell, so one more is the first below it. A cell
    // with top 20 and height 18 has its bottom at 37, and the menu opens at 38.
    EXPECT_EQ(opened[0], wxPoint(cell.GetLeft(), cell.GetBottom() + 1));

    sendKey(keys, wxEVT_KEY_DOWN, WXK_ESCAPE);
    // Of the two selected rows, the one shown first stays selected.
    EXPECT_EQ(tab->grid()->selection().sortedRows(), std::vector<int>{shownRows.front()});
    LoggerTab::setMenuPresenter(previous);
}

TEST_F(SetupPanelsTest, AClickOnARateCellPostsTheMenuAndTheContextRequestOpensItAtTheMouse)
{
    const std::string name = loggedOutput("Out A", 211);
    LoggerTab* const tab = makeTab();
    std::vector<wxPoint> opened;
    const LoggerTab::MenuPresenter previous = LoggerTab::setMenuPresenter(
        [&opened](wxWindow&, gui::MenuPopup&, const wxPoint& at) { opened.push_back(at); });
    const kelm::ModelIndex rate = tab->grid()->mapFromRoot(kelm::ModelIndex(rowNamed(*tab, name), 1));
    ASSERT_TRUE(rate.isValid());
    // A click in the name column comes first. Only one menu is counted afterwards, so this click
    // must not have opened any.
    tab->grid()->cellClicked.emit(kelm::ModelIndex(rate.row(), 0));
    tab->grid()->cellClicked.emit(rate);
    // Posted: the click is handled first.
    EXPECT_TRUE(opened.empty());
    testsupport::runPendingEvents();
    ASSERT_EQ(opened.size(), 1u);
    const wxRect cell = tab->grid()->cellRectInView(rate.row(), rate.column());
    EXPECT_EQ(opened[0], wxPoint(cell.GetLeft(), cell.GetBottom() + 1));

    // The context request carries screen coordinates while the presenter receives coordinates
    // within the viewport. Converting (30, 40) to the screen and getting (30, 40) back shows that
    // the page converts them. This menu opens at once, with no events to run.
    const wxPoint screen = tab->grid()->viewport()->ClientToScreen(wxPoint(30, 40));
    tab->grid()->contextMenuAt.emit(rate, screen);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], wxPoint(30, 40));
    LoggerTab::setMenuPresenter(previous);
}

// The menu as the user sees it, opened by a click on a rate cell: the screen is taken while the
// popup is up, then the popup is closed without a choice.
TEST_F(SetupPanelsTest, RateMenuScreenshot)
{
    const std::string name = loggedOutput("Out A", 211);
    LoggerTab* const tab = makeTab();
    const int row = rowNamed(*tab, name);
    ASSERT_GE(row, 0);
    tab->rows().rowAt(row).setRate(3);
    ASSERT_GE(row, 0);
    selectRows(*tab, {row});
    const kelm::ModelIndex shownCell = tab->grid()->mapFromRoot(kelm::ModelIndex(row, 1));
    ASSERT_TRUE(shownCell.isValid());
    bool shot = false;
    wxPoint openedAt;
    const LoggerTab::MenuPresenter previous =
        LoggerTab::setMenuPresenter([this, &shot, &openedAt](wxWindow& window, gui::MenuPopup& menu, const wxPoint& at) {
            openedAt = at;
            // PopupMenu() does not return while the popup is up, so the timer has to be started
            // first. Its event arrives from the loop that runs behind the popup, and the delay
            // leaves time for the menu to be drawn.
            wxTimer timer;
            timer.Bind(wxEVT_TIMER, [this, &shot, &menu](wxTimerEvent&) {
                testsupport::saveScreenshot(frame.get(), "loggertab-ratemenu");
                shot = true;
                // Closing the popup is what lets PopupMenu() return; otherwise the test would wait
                // for a user.
                gtk_menu_popdown(GTK_MENU(menu.m_menu));
            });
            timer.StartOnce(300);
            window.PopupMenu(&menu, at);
            // Covers a popup that closed before the time was up, since the timer's handler refers
            // to this menu.
            timer.Stop();
        });
    tab->onItemClicked(shownCell);
    // The click just posts the menu, so the event loop has to run before anything appears.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&shot] { return shot; }));
    LoggerTab::setMenuPresenter(previous);
    // Below the cell that was clicked.
    const wxRect cell = tab->grid()->cellRectInView(shownCell.row(), shownCell.column());
    EXPECT_EQ(openedAt, wxPoint(cell.GetLeft(), cell.GetBottom() + 1));
    // Closing the menu without a choice leaves the rate as it was.
    EXPECT_EQ(tab->rows().rowAt(row).rate(), 3);
}

// ---- Unique fonts ----

namespace {

// Adds pages and gauges with known fonts to the fixture. A page carries a font of its own, so a
// font can be in use without any gauge having it.
class UniqueFontsTest : public SetupPanelsTest
{
protected:
    kelm::RCPtr<SetupItem> page(std::uint16_t number, const char* name, const kelm::GaugeFont& font)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> made(setupItem().appendChild(TID_SCREEN_PAGES).get());
            made->insertValueT(VID_IDNUM, number);
            made->setString(VID_NAME, kelm::String::fromUtf8(name));
            toItem(font, *made);
            return made;
        });
    }

    // Inserts at the current gauge count, so gauges stay in the order of the calls. Tests rely on
    // that order when they ask for the first gauge with a font. The vertical position is 10 for
    // each gauge.
    kelm::RCPtr<SetupItem> gauge(const kelm::RCPtr<SetupItem>& on, const char* name, const kelm::GaugeFont& font,
                                 std::int16_t x)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> made = on->insertChild(TID_GAUGE, on->childCount(TID_GAUGE));
            made->setString(VID_NAME, kelm::String::fromUtf8(name));
            made->insertValueT(VID_POSX, x);
            made->insertValueT(VID_POSY, std::int16_t{10});
            toItem(font, *made);
            return made;
        });
    }

    // The key text holds the face and size but not the style, so arial and arialBold both give
    // "Arial,12". Use rowOfFont() to tell such fonts apart.
    std::vector<std::string> listed(UniqueFontsDialog& dialog)
    {
        std::vector<std::string> texts;
        for (const kelm::GaugeFont& font : dialog.fonts().rows())
            texts.push_back(font.keyText().toUtf8());
        return texts;
    }

    const kelm::GaugeFont arial{L"Arial", 12};
    const kelm::GaugeFont arialBold = [] {
        kelm::GaugeFont font(L"Arial", 12);
        font.style = kelm::GaugeFont::Bold;
        return font;
    }();
    const kelm::GaugeFont mono{L"Mono", 20};
    // For pages: no gauge is given this font, which makes it the case where there is a screen to
    // find but no gauge to delete.
    const kelm::GaugeFont screenOnly{L"Screen Face", 30};
};

} // namespace

TEST_F(UniqueFontsTest, DistinctFontsOnceEditMovesGaugesAndDeleteNeedsAGauge)
{
    const kelm::RCPtr<SetupItem> one = page(1, "One", screenOnly);
    const kelm::RCPtr<SetupItem> a = gauge(one, "A", arial, 50);
    const kelm::RCPtr<SetupItem> b = gauge(one, "B", arial, 60);
    gauge(one, "C", arialBold, 70);
    const kelm::RCPtr<SetupItem> two = page(2, "Two", arial);
    gauge(two, "D", mono, 80);

    auto* const dialog = new UniqueFontsDialog(frame.get(), shared());
    dialog->Show();
    std::vector<std::string> fonts = listed(*dialog);
    // Each font once, in first-use order; the two Arial fonts differ in their style.
    ASSERT_GE(fonts.size(), 4u);
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), "Arial,12"), 2);
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), "Mono,20"), 1);

    // A font used only by a screen: no gauge goes, no step.
    const std::size_t steps = history().size();
    EXPECT_FALSE(setuppanels::deleteGaugesWithFont(model(), screenOnly));
    EXPECT_EQ(history().size(), steps);

    // Moved by the change of offset, the pages changed but not moved; one undo restores both.
    kelm::GaugeFont moved = arial;
    moved.offsetX = 3;
    setuppanels::updateFontDefinitions(model(), arial, moved);
    // The gauges move against the change of offset, so position plus offset stays the same: 50
    // becomes 47 with an offset of 3, and 60 becomes 57.
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 47);
    EXPECT_EQ(b->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 57);
    EXPECT_EQ(fromSetupItem(*two), moved);
    // A page has no position, and the update must not give it one.
    EXPECT_EQ(two->hasValue(VID_POSX), false);
    m_history.undo();
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 50);
    EXPECT_EQ(fromSetupItem(*a), arial);

    // Deleted gauges: a location row of one does nothing.
    auto locations = std::make_shared<FontLocationModel>();
    // The rows are collected while gauge D still exists. The dialog then holds a row whose gauge
    // is deleted underneath it, as happens when the list stays open during a delete.
    const std::vector<FontLocationRow> rows = setuppanels::fontLocations(setupItem(), mono);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first.toUtf8(), "Gauge: D");
    locations->rows().assign(rows.begin(), rows.end());
    int shownItems = 0;
    // Counts the requests to show an item, so the test can prove that activating the stale row
    // asks for nothing. The hook is shared by the program and refers to a local counter, so it is
    // put back below.
    const SetupItemShower previous = setSetupItemShower([&shownItems](const kelm::RCPtr<SetupItem>&) {
        ++shownItems;
        return true;
    });
    auto* const where = new FontLocationDialog(frame.get(), L"Associated Gauges / Screens", locations);
    EXPECT_TRUE(setuppanels::deleteGaugesWithFont(model(), mono));
    where->activateRow(0);
    EXPECT_EQ(shownItems, 0);
    setSetupItemShower(previous);
    where->Destroy();

    // The changes above schedule a refresh of the list. Selecting a row before it has run could
    // pick one that is about to be replaced.
    testsupport::runEventLoopUntil([dialog] { return !dialog->refreshPending(); });
    dialog->selectRow(0);
    testsupport::saveScreenshot(dialog, "uniquefonts");
    dialog->Destroy();
}

TEST_F(UniqueFontsTest, ClipboardTextOfAFontRoundTripsAndOtherTextIsNoFont)
{
    kelm::GaugeFont font(L"Arial", 12);
    font.offsetX = -2;
    font.style = kelm::GaugeFont::Italic;
    const kelm::String text = setuppanels::fontClipboardText(font);
    EXPECT_TRUE(text.startsWith(L"GaugeFont"));
    EXPECT_EQ(setuppanels::fontFromClipboardText(text), font);
    // The prefix is matched with its case: "GaugeFont" begins a copied font, "gaugefont" does not.
    EXPECT_FALSE(setuppanels::fontFromClipboardText(L"gaugefont<obsidia/>").has_value());
    EXPECT_FALSE(setuppanels::fontFromClipboardText(L"Hello").has_value());
    // There are three outcomes: a font, no value for text that is something else, and an exception
    // for text that has the form of a copied font but cannot be read back, as with a font made by
    // default.
    EXPECT_THROW(setuppanels::fontFromClipboardText(setuppanels::fontClipboardText(kelm::GaugeFont())), kelm::Exception);
}

namespace {

void putOnClipboard(const kelm::String& text)
{
    // The locker opens the clipboard and closes it at the end of the scope. It offers just
    // operator!, hence the negated check. The clipboard takes ownership of the data object, so it
    // is not deleted here.
    wxClipboardLocker locker;
    ASSERT_FALSE(!locker);
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

void clearClipboard()
{
    wxClipboardLocker locker;
    // A clipboard that cannot be opened is left alone, because this is just tidying up and should
    // not fail a test.
    if (!!locker)
        wxTheClipboard->Clear();
}

// Compares whole fonts, so style and offsets count as well as face and size. A font whose offset
// was edited is no longer found under its old value, and the result is then -1.
int rowOfFont(UniqueFontsDialog& dialog, const kelm::GaugeFont& font)
{
    for (int row = 0; row < dialog.fonts().rowCount(); ++row) {
        if (dialog.fonts().rowAt(row) == font)
            return row;
    }
    return -1;
}

} // namespace

TEST_F(UniqueFontsTest, CopyInOneSetupAndPasteInAnotherReplacesTheFontThere)
{
    // Starts without leftovers from another test or program, since the clipboard is shared by the
    // desktop.
    clearClipboard();
    const kelm::RCPtr<SetupItem> one = page(1, "One", arial);
    gauge(one, "A", arial, 20);

    const std::shared_ptr<SetupModel> other = newSetupModel(loggingDisplayType());
    kelm::CommandHistory otherHistory;
    // The second setup records into a history of its own, so its steps can be counted apart from
    // the fixture's. The setup is given the address of a local, so the handler is removed before
    // the test ends.
    other->setUndoHandler(&otherHistory);
    kelm::RCPtr<SetupItem> target;
    kelm::RCPtr<SetupItem> targetPage;
    {
        // Building the fixture is one undo scope that closes before the steps are counted, so it
        // does not mix with the paste.
        const kelm::SetupUndoScope scope(*other, kelm::String(L"fixture"));
        targetPage = kelm::RCPtr<SetupItem>(other->setupItem()->appendChild(TID_SCREEN_PAGES).get());
        targetPage->insertValueT(VID_IDNUM, std::uint16_t{1});
        toItem(mono, *targetPage);
        target = targetPage->insertChild(TID_GAUGE, 0);
        toItem(mono, *target);
    }

    auto* const source = new UniqueFontsDialog(frame.get(), shared());
    auto* const destination = new UniqueFontsDialog(frame.get(), other);
    source->selectRow(rowOfFont(*source, arial));
    destination->selectRow(rowOfFont(*destination, mono));
    // Pasting replaces the font selected in the destination, so the outcome depends on mono being
    // the selected row.
    ASSERT_EQ(destination->selectedFont(), mono);

    // Text that is no copied font pastes nothing.
    const SuppressedBoxes quiet;
    const int steps = otherHistory.rowCount();
    putOnClipboard(L"Hello");
    destination->pasteFont();
    EXPECT_EQ(fromSetupItem(*target), mono);
    EXPECT_EQ(otherHistory.rowCount(), steps);

    // Copying replaces the "Hello" on the clipboard, so the same paste call now finds a font. Both
    // the gauge and the page that used mono must change to arial.
    source->copyFont();
    destination->pasteFont();
    EXPECT_EQ(quiet.last(), "");
    EXPECT_EQ(fromSetupItem(*target), arial);
    EXPECT_EQ(fromSetupItem(*targetPage), arial);
    clearClipboard();

    source->Destroy();
    destination->Destroy();
    other->setUndoHandler(nullptr);
}

TEST_F(UniqueFontsTest, FindShowsTheFirstGaugeElseTheScreenAndTheListNamesBoth)
{
    const kelm::RCPtr<SetupItem> one = page(1, "One", screenOnly);
    const kelm::RCPtr<SetupItem> a = gauge(one, "A", arial, 20);
    const kelm::RCPtr<SetupItem> two = page(2, "Two", arial);
    std::vector<SetupItem*> shown;
    // Records which items the dialog asks to show. The pointers are compared for identity and
    // nothing more.
    const SetupItemShower previous = setSetupItemShower([&shown](const kelm::RCPtr<SetupItem>& item) {
        shown.push_back(item.get());
        return true;
    });
    auto* const dialog = new UniqueFontsDialog(frame.get(), shared());
    dialog->selectRow(rowOfFont(*dialog, screenOnly));
    EXPECT_TRUE(dialog->findFont());
    dialog->selectRow(rowOfFont(*dialog, arial));
    EXPECT_TRUE(dialog->findFont());
    ASSERT_EQ(shown.size(), 2u);
    // No gauge uses this font, so the page itself is shown. For arial, gauge A is preferred over
    // page Two, which has the same font.
    EXPECT_EQ(shown[0], one.get());
    EXPECT_EQ(shown[1], a.get());

    const std::vector<FontLocationRow> rows = setuppanels::fontLocations(setupItem(), arial);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first.toUtf8(), "Gauge: A");
    EXPECT_EQ(rows[1].first.toUtf8(), "Screen: Two");
    dialog->listAssociatedGauges();
    ASSERT_NE(dialog->locationDialog(), nullptr);
    auto* const where = dynamic_cast<FontLocationDialog*>(dialog->locationDialog());
    ASSERT_NE(where, nullptr);
    where->activateRow(1);
    ASSERT_EQ(shown.size(), 3u);
    // Row 1 is the screen entry, because gauges are listed before screens.
    EXPECT_EQ(shown[2], two.get());
    setSetupItemShower(previous);
    dialog->Destroy();
}

TEST_F(UniqueFontsTest, EditThroughTheInstalledEditorChangesTheFontEverywhereInOneStep)
{
    const kelm::RCPtr<SetupItem> one = page(1, "One", arial);
    const kelm::RCPtr<SetupItem> a = gauge(one, "A", arial, 50);
    {
        // Without an editor there is nothing to edit with.
        auto* const plain = new UniqueFontsDialog(frame.get(), shared());
        // The state of the button depends on the installed editor, so the dialog used for editing
        // is created after the editor is set.
        EXPECT_FALSE(plain->editButton()->IsEnabled());
        plain->Destroy();
    }
    std::vector<std::string> titles;
    // Stands in for the editor window and answers at once with a font shifted by 3 and -2. It is
    // installed for the whole program and refers to a local list, so it is removed right after the
    // edit.
    setuppanels::setGaugeFontEditor([&titles](wxWindow*, const kelm::String& title, const kelm::GaugeFont& font,
                                              const std::shared_ptr<::Setup>& setup) -> std::optional<kelm::GaugeFont> {
        titles.push_back(title.toUtf8());
        EXPECT_TRUE(setup);
        kelm::GaugeFont edited = font;
        edited.offsetX = static_cast<std::int16_t>(font.offsetX + 3);
        edited.offsetY = static_cast<std::int16_t>(font.offsetY - 2);
        return edited;
    });
    auto* const dialog = new UniqueFontsDialog(frame.get(), shared());
    EXPECT_TRUE(dialog->editButton()->IsEnabled());
    const int row = rowOfFont(*dialog, arial);
    ASSERT_GE(row, 0);
    const std::size_t steps = history().size();
    dialog->editFont(row);
    setuppanels::setGaugeFontEditor({});
    EXPECT_EQ(titles, std::vector<std::string>{"Edit Font"});
    // The gauge moves against both offsets: 50 - 3 gives 47 across, and 10 - (-2) gives 12 down.
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 47);
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSY).value_or(-1), 12);
    EXPECT_EQ(fromSetupItem(*one).offsetX, 3);
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_NE(history().back().find("Update Font Definitions"), std::string::npos);
    // The list follows at the next turn of the message queue.
    testsupport::runEventLoopUntil([dialog] { return !dialog->refreshPending(); });
    // The list now holds the edited font, and the one with the old offsets is gone because nothing
    // uses it any more.
    EXPECT_LT(rowOfFont(*dialog, arial), 0);
    dialog->Destroy();
}
