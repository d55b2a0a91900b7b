// The Logger page and the Unique Fonts dialog on the display, over setups made for them: a
// logging display with analogue inputs and a maths channel, and pages and gauges with fonts.
#include "fonts/setuppanels_fontlocationdialog.h"
#include "fonts/setuppanels_fontsinuse.h"
#include "fonts/setuppanels_uniquefontsdialog.h"
#include "logger/setuppanels_loggertab.h"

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
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

std::uint16_t loggingDisplayType()
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging)
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

struct SuppressedBoxes
{
    SuppressedBoxes()
    {
        ++gui::msgbox::messageBoxSuppression();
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

struct FrameDeleter
{
    void operator()(wxFrame* window) const
    {
        if (window != nullptr)
            window->Destroy();
    }
};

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
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
    }

    std::shared_ptr<SetupModel> shared() { return std::dynamic_pointer_cast<SetupModel>(model().shared_from_this()); }

    // The raw analogue channels: what rates are stored on.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> analogueChannels()
    {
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

    LoggerTab* makeTab()
    {
        auto* const tab = new LoggerTab(frame.get());
        testsupport::showAloneInFrame(*frame, *tab, wxSize(760, 560), true);
        tab->setSetup(shared());
        return tab;
    }

    int rowOf(LoggerTab& tab, const kelm::GuardedPtr<Channel>& channel)
    {
        for (int row = 0; row < tab.rows().rowCount(); ++row) {
            if (tab.rows().rowAt(row).item() == LoggerChannel::fromChannel(channel).item())
                return row;
        }
        return -1;
    }

    void selectRows(LoggerTab& tab, const std::vector<int>& rows)
    {
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.add(kelm::ModelIndex(row, 1));
        tab.grid()->setSelectionFromModel(selection, &tab.rows());
    }

    XmlSetupCompanions m_companions;
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Setup panels", wxPoint(40, 40))};
};

} // namespace

TEST_F(SetupPanelsTest, RatesFromTheMenuForThreeRowsAreOneStep)
{
    ASSERT_NE(loggingDisplayType(), 0);
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 3u);
    LoggerTab* const tab = makeTab();
    ASSERT_GE(tab->rows().rowCount(), 3);
    for (int row = 0; row < tab->rows().rowCount(); ++row)
        EXPECT_TRUE(tab->rows().rowAt(row).channel()->canBeLogged());

    const std::vector<int> rows{rowOf(*tab, sources[0]), rowOf(*tab, sources[1]), rowOf(*tab, sources[2])};
    for (const int row : rows)
        ASSERT_GE(row, 0);
    selectRows(*tab, rows);
    ASSERT_EQ(tab->selectedRows().size(), 3u);
    const std::size_t steps = history().size();

    // The menu's "10Hz" entry, as the user picks it.
    std::vector<std::string> shown;
    const LoggerTab::MenuPresenter previous =
        LoggerTab::setMenuPresenter([&shown](wxWindow&, gui::MenuPopup& menu, const wxPoint&) {
            int pick = -1;
            for (wxMenuItem* item : menu.GetMenuItems()) {
                shown.push_back(item->GetItemLabelText().ToStdString());
                if (item->GetItemLabelText() == L"10Hz")
                    pick = item->GetId();
            }
            wxCommandEvent event(wxEVT_MENU, pick);
            menu.onMenu(event);
        });
    tab->showRateMenu(wxPoint(10, 10));
    LoggerTab::setMenuPresenter(previous);

    EXPECT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown.back(), "-");
    for (const int row : rows)
        EXPECT_EQ(logRateText(tab->rows().rowAt(row).rate()).toUtf8(), "10Hz");
    const std::vector<std::string> after = history();
    ASSERT_EQ(after.size(), steps + 1);
    EXPECT_NE(after.back().find("Set channel log rates"), std::string::npos) << after.back();
    m_history.undo();
    for (const int row : rows)
        EXPECT_EQ(tab->rows().rowAt(row).rate(), NotLogged);
}

TEST_F(SetupPanelsTest, RunTimeOfTheRatesAndOwnEstimateMakesNoRebuild)
{
    LoggerTab* const tab = makeTab();
    EXPECT_EQ(tab->runTimeLabel()->GetLabel().ToStdString(), "Run time: 0d:0h:0m:0s  -  Log Rate: 0.00kBytes/s");
    testsupport::runPendingEvents();
    tab->processPending();
    const int rebuilds = tab->rebuildCount();
    tab->refresh();
    tab->processPending();
    EXPECT_EQ(tab->rebuildCount(), rebuilds);
    EXPECT_FALSE(tab->idleState().refreshPending);
}

TEST_F(SetupPanelsTest, SaveWithNothingLoggedWarnsAndLeavesTheFileThenSaveAndLoadCarryRates)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 2u);
    LoggerTab* const tab = makeTab();
    const std::filesystem::path path = tempDir() / "rates.milllogsetup";
    {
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
    LoggerChannel::fromChannel(sources[0]).setRate(3);
    LoggerChannel::fromChannel(sources[1]).setRate(6);
    {
        const ChosenFile chosen(path);
        const SuppressedBoxes boxes;
        tab->saveLogSetup();
        EXPECT_EQ(boxes.last(), "");
    }
    // Cleared, then loaded back: the rates return by file name.
    tab->clearRates();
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
        EXPECT_FALSE(boxes.last().empty());
    }
    EXPECT_EQ(LoggerChannel::fromChannel(sources[0]).rate(), 3);
}

TEST_F(SetupPanelsTest, ALockedSetupLeavesThePageEmptyAndTheWarningFollowsTheFlag)
{
    LoggerTab* const tab = makeTab();
    EXPECT_GT(tab->rows().rowCount(), 0);
    EXPECT_FALSE(tab->warning()->IsShown());
    tab->setLoggingSupported(false);
    EXPECT_TRUE(tab->warning()->IsShown());
    tab->setLoggingSupported(true);
    EXPECT_FALSE(tab->warning()->IsShown());
    tab->setSetup(nullptr);
    EXPECT_EQ(tab->rows().rowCount(), 0);
    const std::size_t steps = history().size();
    tab->clearRates();
    tab->setLogAlways(true);
    EXPECT_EQ(history().size(), steps);
}

TEST_F(SetupPanelsTest, LoggerTabScreenshot)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = analogueChannels();
    ASSERT_GE(sources.size(), 2u);
    LoggerChannel::fromChannel(sources[0]).setRate(3);
    LoggerChannel::fromChannel(sources[1]).setRate(6);
    LoggerTab* const tab = makeTab();
    selectRows(*tab, {rowOf(*tab, sources[0])});
    testsupport::runPendingEvents();
    tab->processPending();
    EXPECT_NE(tab->runTimeLabel()->GetLabel().ToStdString().find("Run time: "), std::string::npos);
    testsupport::saveScreenshot(frame.get(), "loggertab");
}

// ---- Unique fonts ----

namespace {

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
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 47);
    EXPECT_EQ(b->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 57);
    EXPECT_EQ(fromSetupItem(*two), moved);
    EXPECT_EQ(two->hasValue(VID_POSX), false);
    m_history.undo();
    EXPECT_EQ(a->storedValueTP<std::int16_t>(VID_POSX).value_or(-1), 50);
    EXPECT_EQ(fromSetupItem(*a), arial);

    // Deleted gauges: a location row of one does nothing.
    auto locations = std::make_shared<FontLocationModel>();
    const std::vector<FontLocationRow> rows = setuppanels::fontLocations(setupItem(), mono);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first.toUtf8(), "Gauge: D");
    locations->rows().assign(rows.begin(), rows.end());
    int shownItems = 0;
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
    EXPECT_FALSE(setuppanels::fontFromClipboardText(L"gaugefont<obsidia/>").has_value());
    EXPECT_FALSE(setuppanels::fontFromClipboardText(L"Hello").has_value());
    EXPECT_THROW(setuppanels::fontFromClipboardText(setuppanels::fontClipboardText(kelm::GaugeFont())), kelm::Exception);
}
