// The tab area under the display: the configure tab's offered rows, pages built once, the
// sidebar's flyout driven by an injected clock and mouse, the status bar's fields and the
// attached-display panel, and the file info page over locked setups written for the test.
// Screenshots "configuretab", "configuretab-flyout" and "fileinfotab" are for people.
#include "statusbar/mainframe_attacheddisplaypanel.h"
#include "statusbar/mainframe_statusbar.h"
#include "status/setupcheck_statuspanel.h"
#include "tab/mainframe_configpagesidebar.h"
#include "tab/mainframe_configuretab.h"
#include "tab/mainframe_fileinfotab.h"

#include "services/mainframe_themecolours.h"
#include "support/mainframe_testframe.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "export/setup_lockedsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "settings_usersettings.h"

#include "storage_ids.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

// Takes the front of the catalogue's offered types, so the list has to hold at least one entry:
// front() on an empty container is undefined. The cast narrows the id to the 16 bits that
// setDisplayType takes.
std::uint16_t firstOfferedType()
{
    return static_cast<std::uint16_t>(offeredDisplayTypes(false).front());
}

// A locked setup written with the binary's digests and a name, and optionally a source part.
String writeLocked(const testsupport::TempDir& dir, const char* name, const wchar_t* sourceFile)
{
    LockedSetup locked;
    locked.create();
    locked.setDisplayType(firstOfferedType());
    // The file info test works out its expected checksum from these same five bytes, so a change
    // here has to be made there too.
    locked.writeData({1, 2, 3, 4, 5});
    locked.setSetupName("Dash");
    // A null name leaves the source part unset, which the file info page shows as an empty file
    // name and a disabled explore button. A path such as /setups/dash.ksm enables the button.
    if (sourceFile != nullptr)
        locked.setFileName(sourceFile);
    const String path = String::fromUtf8((dir.path() / name).string());
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a String. A failed save is therefore reported and the path still handed back.
    EXPECT_EQ(locked.save(path), 0);
    return path;
}

// Gives each test its own frame with one tab in it. The frame is the tab's parent and destroys it,
// so a test that deletes m_tab or m_frame itself has to put a new one in the member before the
// destructor runs.
class TabAreaTest : public testing::Test
{
protected:
    TabAreaTest()
    {
        mainframe::test::userSettingsKeepingTheme();
        // Both keys go before the tab is built, because a new sidebar starts from the stored
        // values. A leftover expanded flag would otherwise change the widths and the hover
        // behaviour the tests expect.
        UserSettings::instance().remove(ConfigPageSidebar::ExpandedKey);
        UserSettings::instance().remove(ConfigPageSidebar::LockedKey);
        m_frame = new wxFrame(nullptr, wxID_ANY, L"tab", wxDefaultPosition, wxSize(900, 600));
        m_tab = makeTab();
    }
    ~TabAreaTest() override
    {
        // Deleted directly, not through Destroy(), which puts off the deletion of a top-level
        // window. The tab is gone with its frame before the keys are cleared for the next test.
        delete m_frame;
        UserSettings::instance().remove(ConfigPageSidebar::ExpandedKey);
        UserSettings::instance().remove(ConfigPageSidebar::LockedKey);
    }

    // Can be called again on the same frame once the earlier tab is deleted: SetSizer deletes the
    // sizer it replaces. The explicit Layout gives the tab its size although the frame may not be
    // shown yet.
    ConfigureTab* makeTab()
    {
        auto* const tab = new ConfigureTab(m_frame, nullptr);
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tab, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Layout();
        return tab;
    }

    // Names of the rows the sidebar lists, in its order. The proxy's visibleRows are row numbers
    // of the unfiltered page list, so they index rowAt directly.
    std::vector<String> offeredNames()
    {
        std::vector<String> names;
        for (const int row : m_tab->sidebar()->proxy().visibleRows())
            names.push_back(m_tab->pageList().rowAt(row).name);
        return names;
    }

    wxWindow* shown() const { return m_tab->pageContainer()->currentPage(); }

    testsupport::TempDir m_dir;
    wxFrame* m_frame = nullptr;
    ConfigureTab* m_tab = nullptr;
};

TEST_F(TabAreaTest, OfferedRowsFollowTheSetupKindAndTheShownPageFallsBackToScreens)
{
    std::vector<String> allButFileInfo;
    // The expected names come from the page table itself, so a page added there is expected here
    // without a change. File info is the one page left out while no setup is set.
    for (const configure::PageEntry& entry : configure::pageTable()) {
        if (entry.id != configure::FileInfoPage)
            allButFileInfo.push_back(entry.name);
    }
    EXPECT_EQ(offeredNames(), allButFileInfo) << "no setup";
    EXPECT_EQ(ConfigureTab::instance(), m_tab);
    EXPECT_EQ(shown(), m_tab->blankPage());

    auto ordinary = newSetupModel(firstOfferedType());
    m_tab->setSetup(ordinary);
    EXPECT_FALSE(m_tab->selectPage(L"file_info"));
    EXPECT_TRUE(m_tab->selectPage(L"screens"));
    EXPECT_EQ(m_tab->currentPageName(), L"screens");
    // Channels is left showing on purpose: the locked setup set next does not offer it, which
    // forces the tab to choose another page.
    ASSERT_TRUE(m_tab->selectPage(L"channels"));
    EXPECT_EQ(m_tab->currentPageName(), L"channels");

    auto locked = openSetupModel(writeLocked(m_dir, "locked.ksm", nullptr));
    ASSERT_EQ(locked->setupKind(), 2);
    m_tab->setSetup(locked);
    EXPECT_EQ(offeredNames(), (std::vector<String>{L"screens", L"file_info"}));
    EXPECT_EQ(m_tab->currentPageName(), L"screens") << "Channels is not offered any more";
    // Compares the window as well as the name, so a tab that renamed its current page without
    // switching the container would fail.
    EXPECT_EQ(shown(), m_tab->ensurePage(configure::ScreensPage)->window);
    EXPECT_TRUE(m_tab->selectPage(L"file_info"));
    EXPECT_NE(m_tab->fileInfoTab(), nullptr);

    // A null setup keeps what is offered and shown.
    m_tab->setSetup(nullptr);
    EXPECT_EQ(m_tab->currentPageName(), L"file_info");
}

TEST_F(TabAreaTest, PagesOfADisplayTypeWithoutAlarmsOrLoggingAreHidden)
{
    // Zero means that no such type has been found yet. Each variable keeps the first match in
    // table order, so later types with the same trait do not replace it.
    std::uint16_t withAlarms = 0, withoutAlarms = 0, withoutLogging = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        const auto id = static_cast<std::uint16_t>(entry.id);
        // The reference picks which of the two variables this type may fill. If the first two
        // types have alarms and the third has none, withAlarms keeps the first id and
        // withoutAlarms gets the third.
        std::uint16_t& slot = definition.hasTypeId(TID_ALARM) ? withAlarms : withoutAlarms;
        if (slot == 0)
            slot = id;
        if (!definition.hasLogging && withoutLogging == 0)
            withoutLogging = id;
    }
    // Both kinds are needed to see a page disappear. A type without logging is optional, and its
    // checks below are skipped when there is none.
    if (withAlarms == 0 || withoutAlarms == 0)
        GTEST_SKIP() << "the catalogue has no pair of types with and without alarms";

    m_tab->setSetup(newSetupModel(withAlarms));
    ASSERT_TRUE(m_tab->selectPage(L"logic"));
    m_tab->setSetup(newSetupModel(withoutAlarms));
    EXPECT_FALSE(m_tab->isPageEnabled(configure::LogicPage));
    EXPECT_EQ(m_tab->currentPageName(), L"screens") << "the shown Logic page gave way to Screens";

    // The same change of type again, but from a page that does not depend on alarms. Together the
    // two rounds show that the tab leaves a page because it is hidden, not because the setup
    // changed.
    m_tab->setSetup(newSetupModel(withAlarms));
    ASSERT_TRUE(m_tab->selectPage(L"images"));
    m_tab->setSetup(newSetupModel(withoutAlarms));
    EXPECT_EQ(m_tab->currentPageName(), L"images") << "another offered page stays";

    if (withoutLogging != 0) {
        m_tab->setSetup(newSetupModel(withoutLogging));
        EXPECT_FALSE(m_tab->isPageEnabled(configure::LoggerPage));
        EXPECT_FALSE(m_tab->selectPage(L"logger"));
    }
}

TEST_F(TabAreaTest, APageIsBuiltOnceWithTheSetupAndPlaceholdersRefuseItems)
{
    auto setup = newSetupModel(firstOfferedType());
    m_tab->setSetup(setup);
    const std::size_t builtBefore = m_tab->builtPanels().size();
    EXPECT_EQ(builtBefore, 2u) << "Screens and Logger come with the tab";

    ConfigureItem* const timers = m_tab->sidebar()->itemForId(configure::TimersPage);
    ASSERT_NE(timers, nullptr);
    // The row exists before its page does: window stays null until the item is first selected.
    EXPECT_EQ(timers->window, nullptr);
    m_tab->onItemSelected(timers);
    ASSERT_NE(timers->window, nullptr);
    ASSERT_NE(timers->panel, nullptr);
    // The setup was set before this page existed, so building the page has to hand it over. The
    // leading :: is needed because inside a fixture a plain Setup finds a member that gtest
    // declares to catch a misspelt SetUp.
    EXPECT_EQ(timers->panel->setup(), std::shared_ptr<::Setup>(setup));
    EXPECT_EQ(shown(), timers->window);
    EXPECT_EQ(m_tab->builtPanels().size(), builtBefore + 1);
    wxWindow* const built = timers->window;
    m_tab->onItemSelected(timers);
    EXPECT_EQ(timers->window, built);
    EXPECT_EQ(m_tab->builtPanels().size(), builtBefore + 1) << "not rebuilt";
    EXPECT_EQ(m_tab->currentSubPageName(), String()) << "a placeholder has no page of its own";

    // No page takes an item: false, and the shown page stays.
    EXPECT_FALSE(m_tab->showSetupItem(kelm::RCPtr<SetupItem>()));
    EXPECT_EQ(shown(), built);

    // Unknown ids, names and windows change nothing.
    EXPECT_EQ(m_tab->ensurePage(99), nullptr);
    m_tab->showPage(99);
    EXPECT_FALSE(m_tab->selectPage(L"no such page"));
    EXPECT_EQ(m_tab->itemForWindow(m_frame), nullptr);
    EXPECT_EQ(m_tab->itemForWindow(nullptr), nullptr);
    EXPECT_FALSE(m_tab->showPageOf(m_frame));
    EXPECT_EQ(shown(), built);
    // The new window is a child of the built page and is destroyed with it. Finding its item means
    // climbing from the window through its parents, which is why the frame, an ancestor of the
    // pages, matched none above.
    auto* const inside = new wxWindow(built, wxID_ANY);
    EXPECT_EQ(m_tab->itemForWindow(inside), timers);
    EXPECT_TRUE(m_tab->showPageOf(inside));
}

// A page that takes the items it is given and refuses every other.
class AcceptingPage : public AppPanel
{
public:
    // The log is held by reference and the accepted items as plain pointers. Both belong to the
    // test, which has to keep them alive for as long as the page can be asked.
    AcceptingPage(wxWindow* parent, std::vector<const SetupItem*>& shownLog, std::vector<const SetupItem*> takes)
        : AppPanel(parent), m_shown(shownLog), m_takes(std::move(takes))
    {
    }
    // Items are compared by address, and a refused one is not logged. An empty log thus proves
    // that the page was not asked only when the item is one it would have taken, as is the case
    // where the tests expect an empty log.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override
    {
        if (std::find(m_takes.begin(), m_takes.end(), item.get()) == m_takes.end())
            return false;
        m_shown.push_back(item.get());
        return true;
    }

private:
    std::vector<const SetupItem*>& m_shown;
    std::vector<const SetupItem*> m_takes;
};

// Installs a page for a test and puts the placeholder back after it.
class RegisteredPage
{
public:
    // Registration belongs to the class and not to one tab, so it would last into later tests. The
    // name is kept because the destructor needs it to register the null factory.
    RegisteredPage(const wchar_t* name, ConfigureTab::PageFactory factory) : m_name(name)
    {
        ConfigureTab::registerPage(m_name, std::move(factory));
    }
    ~RegisteredPage() { ConfigureTab::registerPage(m_name, nullptr); }
    // A copy would take the page out when it is destroyed, while the first object still counts on
    // it being installed.
    RegisteredPage(const RegisteredPage&) = delete;
    RegisteredPage& operator=(const RegisteredPage&) = delete;

private:
    String m_name;
};

TEST_F(TabAreaTest, AnItemIsShownOnTheDesignPageFirstElseOnTheFirstPageThatTakesIt)
{
    auto setup = newSetupModel(firstOfferedType());
    const kelm::RCPtr<SetupItemImpl> root = setup->rootItem();
    const kelm::RCPtr<SetupItem> screens(root->firstOrNewChild(TID_SCREEN_PAGES));
    const kelm::RCPtr<SetupItem> other(root->appendChild(TID_GROUP));
    ASSERT_TRUE(screens && other);

    // Design takes the screens only; Channels and CAN both take either, Channels first.
    std::vector<const SetupItem*> onDesign, onChannels, onCan;
    // The factories capture the logs and items by reference. Locals are destroyed in reverse
    // order, so declaring the registrations after them unregisters the factories before what they
    // refer to is gone.
    const RegisteredPage design(L"design", [&](ConfigureTab& tab) {
        return new AcceptingPage(&tab, onDesign, {screens.get()});
    });
    const RegisteredPage channels(L"channels", [&](ConfigureTab& tab) {
        return new AcceptingPage(&tab, onChannels, {screens.get(), other.get()});
    });
    const RegisteredPage can(L"can", [&](ConfigureTab& tab) {
        return new AcceptingPage(&tab, onCan, {screens.get(), other.get()});
    });
    delete m_tab;   // a tab built after the pages are installed
    m_tab = makeTab();
    ConfigureTab* const tab = m_tab;
    tab->setSetup(setup);
    const auto shownHere = [tab] { return tab->pageContainer()->currentPage(); };

    // All three pages would take this item, so the log that fills shows which was asked first.
    EXPECT_TRUE(tab->showSetupItem(screens));
    EXPECT_EQ(onDesign, (std::vector<const SetupItem*>{screens.get()}));
    EXPECT_TRUE(onChannels.empty()) << "the design page is asked before the walk";
    EXPECT_EQ(shownHere(), tab->sidebar()->itemForId(configure::DesignPage)->window);
    EXPECT_EQ(tab->sidebar()->currentItem(), tab->sidebar()->itemForId(configure::DesignPage));

    // Design refuses this item, so the tab goes through the pages in order: Channels takes it and
    // the walk ends before CAN, which would have taken it as well.
    EXPECT_TRUE(tab->showSetupItem(other));
    EXPECT_EQ(onChannels, (std::vector<const SetupItem*>{other.get()}));
    EXPECT_TRUE(onCan.empty()) << "the first page in order that takes it";
    EXPECT_EQ(shownHere(), tab->sidebar()->itemForId(configure::ChannelsPage)->window);
    EXPECT_EQ(tab->currentPageName(), L"channels");
}

TEST_F(TabAreaTest, AChannelItemIsShownOnTheChannelsPageOnly)
{
    auto setup = newSetupModel(firstOfferedType());
    const kelm::RCPtr<SetupItemImpl> root = setup->rootItem();
    const kelm::RCPtr<SetupItem> taken(root->appendChild(TID_GROUP));
    const kelm::RCPtr<SetupItem> refused(root->appendChild(TID_GROUP));
    const kelm::RCPtr<SetupItem> detached(root->appendChild(TID_GROUP));
    // The item leaves the setup's tree but stays alive through the reference held here, so it can
    // still be passed to the tab.
    detached->removeFromParent();
    std::vector<const SetupItem*> onChannels, onDesign;
    const RegisteredPage design(L"design", [&](ConfigureTab& tab) {
        return new AcceptingPage(&tab, onDesign, {taken.get()});
    });
    const RegisteredPage channels(L"channels", [&](ConfigureTab& tab) {
        return new AcceptingPage(&tab, onChannels, {taken.get()});
    });
    delete m_tab;
    m_tab = makeTab();
    ConfigureTab* const tab = m_tab;
    tab->setSetup(setup);
    ConfigureItem* const channelsItem = tab->sidebar()->itemForId(configure::ChannelsPage);

    // A detached or null item counts as handled and gives true without changing the selection.
    // showSetupItem differs: it answers false for a null item, so the two results cannot be read
    // the same way.
    EXPECT_TRUE(tab->showChannelItem(detached)) << "nothing to show";
    EXPECT_TRUE(tab->showChannelItem(kelm::RCPtr<SetupItem>()));
    EXPECT_NE(tab->sidebar()->currentItem(), channelsItem);
    // This item is still attached but is not in the page's list, so false here is the page's
    // refusal. The sidebar must not move to Channels before the page has accepted.
    EXPECT_FALSE(tab->showChannelItem(refused));
    EXPECT_NE(tab->sidebar()->currentItem(), channelsItem) << "a refusal selects nothing";
    EXPECT_TRUE(tab->showChannelItem(taken));
    EXPECT_EQ(onChannels, (std::vector<const SetupItem*>{taken.get()}));
    EXPECT_TRUE(onDesign.empty()) << "the design page is not asked";
    EXPECT_EQ(tab->sidebar()->currentItem(), channelsItem);
}

TEST(ConfigureTabInFrame, TheFrameShowsChannelItemsOnlyOfAnOpenSetup)
{
    mainframe::test::TestFrame frame;
    auto setup = newSetupModel(firstOfferedType());
    const kelm::RCPtr<SetupItem> item(setup->rootItem()->appendChild(TID_GROUP));
    EXPECT_FALSE(frame->showChannelItem(item)) << "no setup open";
    frame->newSetup(firstOfferedType());
    // Now the item belongs to the frame's own setup, so the refusal can no longer come from having
    // none open. No Channels page is registered in this test, which leaves the placeholder to
    // answer.
    const kelm::RCPtr<SetupItem> other(frame->currentSetup()->rootItem()->appendChild(TID_GROUP));
    EXPECT_FALSE(frame->showChannelItem(other)) << "the placeholder refuses it";
}

TEST(ConfigureTabInFrame, TheFrameShowsOnlyItemsOfAnOpenSetup)
{
    mainframe::test::TestFrame frame;
    auto setup = newSetupModel(firstOfferedType());
    const kelm::RCPtr<SetupItem> item(setup->rootItem()->appendChild(TID_GROUP));
    EXPECT_FALSE(frame->showSetupItem(item)) << "no setup open";
    frame->newSetup(firstOfferedType());
    EXPECT_FALSE(frame->showSetupItem(kelm::RCPtr<SetupItem>()));
    const kelm::RCPtr<SetupItem> detached(frame->currentSetup()->rootItem()->appendChild(TID_GROUP));
    detached->removeFromParent();
    EXPECT_FALSE(detached->isAttached());
    // The item was made in the setup that is open and then taken out of it. The frame answers
    // false for it, where the tab's showChannelItem answers true for a detached item.
    EXPECT_FALSE(frame->showSetupItem(detached));
    EXPECT_FALSE(frame->showSetupItem(item)) << "every placeholder refuses it";
}

TEST_F(TabAreaTest, TheLoggerRowCarriesAWarningWhileLoggingIsOff)
{
    // Page ids count from one and rows of the page list from zero, in the same order, so the row
    // is the id less one. This is a row of the full list, not of the filtered one the sidebar
    // shows.
    const int row = configure::LoggerPage - 1;
    const auto warning = [this, row] {
        ConfigurePageList& list = m_tab->pageList();
        return list.data(list.index(row, 0, kelm::ModelIndex::invalid()), ConfigureItemTraits::WarningRole).toBool();
    };
    EXPECT_FALSE(warning());
    m_tab->setLoggerEnabled(false);
    EXPECT_TRUE(warning());
    m_tab->setLoggerEnabled(true);
    EXPECT_FALSE(warning());
}

// Adds a time and a mouse position that the test sets itself, so the flyout's delays pass without
// waiting and without a real pointer.
class SidebarTest : public TabAreaTest
{
protected:
    SidebarTest()
    {
        m_frame->Show();
        // The hover position is taken from the sidebar's screen rectangle, so the window has to be
        // really on screen before a test reads it.
        testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); });
        wire(m_tab->sidebar());
    }

    void wire(ConfigPageSidebar* sidebar)
    {
        // Both functions read the fixture's members at the time of the call, so changing m_now or
        // m_mouse is enough and the sidebar need not be wired again. A sidebar built later has to
        // be wired itself.
        sidebar->setClock([this] { return m_now; });
        sidebar->setMousePosition([this] { return m_mouse; });
    }

    // Puts the mouse two pixels inside the strip's top left corner and hands the sidebar the
    // motion directly. The position is set first so that it already holds when the handler asks
    // for it.
    void hover(ConfigPageSidebar* sidebar)
    {
        m_mouse = sidebar->GetScreenRect().GetTopLeft() + wxPoint(2, 2);
        wxMouseEvent motion(wxEVT_MOTION);
        sidebar->onMouseMotion(motion);
    }
    // Moves the clock on and then runs exactly one tick, however long the step: after(200) is a
    // single tick 200 ms later, not a series of them.
    void after(int ms, ConfigPageSidebar* sidebar)
    {
        m_now += std::chrono::milliseconds(ms);
        sidebar->onAnimationTick();
    }

    std::chrono::steady_clock::time_point m_now{};
    wxPoint m_mouse{0, 0};
};

TEST_F(SidebarTest, HoveringPopsOutAfterTheDelayLeavingEarlyDoesNot)
{
    using State = configure::SidebarFlyout::State;
    ConfigPageSidebar* const sidebar = m_tab->sidebar();
    // Still over the frame but well away from the strip.
    const wxPoint outside = m_frame->GetScreenRect().GetBottomRight() - wxPoint(5, 5);

    hover(sidebar);
    EXPECT_EQ(sidebar->state(), State::Waiting);
    // Traced from the hover: a tick at 60 ms with the mouse on the strip, then one at 90 ms with
    // it outside, which drops the wait. The second hover stays put and has popped out by its tick
    // at 150 ms.
    after(60, sidebar);
    m_mouse = outside;
    after(30, sidebar);
    EXPECT_EQ(sidebar->state(), State::Collapsed);
    EXPECT_FALSE(sidebar->eventHookInstalled());

    hover(sidebar);
    after(150, sidebar);
    EXPECT_EQ(sidebar->state(), State::PoppedOut);
    EXPECT_TRUE(sidebar->eventHookInstalled());
    // The widest title in the list's font and one and a half rows, and the one pixel.
    wxClientDC dc(sidebar->list());
    dc.SetFont(sidebar->list()->GetFont());
    int widest = 0;
    for (const ConfigureItem& item : m_tab->pageList().rows())
        widest = std::max(widest, dc.GetTextExtent(item.title).x);
    // The halves are cut off by integer division. With a widest title of 100 and rows of 21, the
    // flyout is 100 + 31 + 1 = 132 pixels wide while the strip stays at 22.
    EXPECT_EQ(sidebar->flyout()->GetSize().x, widest + sidebar->rowHeight() * 3 / 2 + 1);
    EXPECT_EQ(sidebar->GetSize().x, sidebar->rowHeight() + 1) << "the strip itself stays narrow";
    testsupport::saveScreenshot(m_frame, "configuretab-flyout");

    // A press inside the flyout keeps it; one outside takes it in.
    wxMouseEvent inside(wxEVT_LEFT_DOWN);
    // filterEvent is called by hand, so the event has to carry its target window and a position
    // relative to that window, as a real press would.
    inside.SetEventObject(sidebar->list()->viewport());
    inside.SetPosition(wxPoint(4, 4));
    sidebar->filterEvent(inside);
    EXPECT_TRUE(sidebar->isPoppedOut());
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(m_tab->pageContainer());
    const wxSize area = m_tab->pageContainer()->GetClientSize();
    // Taken near the far corner because the popped-out flyout is wider than the strip and lies
    // over the near side of the pages.
    press.SetPosition(wxPoint(area.x - 3, area.y - 3));
    sidebar->filterEvent(press);
    EXPECT_FALSE(sidebar->isPoppedOut());
    EXPECT_FALSE(sidebar->eventHookInstalled());
    EXPECT_EQ(sidebar->flyout()->GetSize(), sidebar->GetSize());

    // The application's deactivation takes it in as well.
    hover(sidebar);
    after(200, sidebar);
    ASSERT_TRUE(sidebar->isPoppedOut());
    // The false is the event's active flag: the application is losing activation, not gaining it.
    wxActivateEvent deactivated(wxEVT_ACTIVATE_APP, false);
    sidebar->filterEvent(deactivated);
    EXPECT_FALSE(sidebar->isPoppedOut());
}

TEST_F(SidebarTest, APageChosenInTheFlyoutIsShownAndTheFlyoutCloses)
{
    ConfigPageSidebar* const sidebar = m_tab->sidebar();
    hover(sidebar);
    after(150, sidebar);
    ASSERT_TRUE(sidebar->isPoppedOut());
    // Over the titles, right of the strip.
    m_mouse = sidebar->flyout()->GetScreenRect().GetTopRight() + wxPoint(-3, 3);
    const int row = configure::CanPage - 1;
    // The index is one of the full page list, not of the filtered rows, and selecting it stands in
    // for a click on the title.
    sidebar->list()->setRootSelection(kelm::ModelSelection(m_tab->pageList().index(row, 0, kelm::ModelIndex::invalid())));
    EXPECT_EQ(m_tab->currentPageName(), L"can");
    EXPECT_EQ(shown(), m_tab->pageList().rowAt(row).window);
    EXPECT_FALSE(sidebar->isPoppedOut());
}

TEST_F(SidebarTest, LockedOrExpandedNeverFliesOutAndEachChoiceIsStoredAtOnce)
{
    ConfigPageSidebar* const sidebar = m_tab->sidebar();
    m_tab->setSidebarLocked(true);
    // The default passed is the opposite of the value expected, here and in the two reads below,
    // so a key that was never written fails the check.
    EXPECT_TRUE(UserSettings::instance().value(ConfigPageSidebar::LockedKey, false).toBool());
    hover(sidebar);
    // Past the 150 ms at which an unlocked, collapsed sidebar has popped out in the tests above,
    // so a longer delay cannot be what keeps it in.
    after(200, sidebar);
    EXPECT_FALSE(sidebar->isPoppedOut());
    m_tab->setSidebarLocked(false);
    EXPECT_FALSE(UserSettings::instance().value(ConfigPageSidebar::LockedKey, true).toBool());

    m_tab->setSidebarExpanded(true);
    EXPECT_TRUE(UserSettings::instance().value(ConfigPageSidebar::ExpandedKey, false).toBool());
    m_frame->Layout();
    // The frame is laid out first so that the new width has reached the window. The extra pixel is
    // the same one the collapsed strip has beside its row height.
    EXPECT_EQ(sidebar->GetSize().x, sidebar->expandedWidth() + 1);
    hover(sidebar);
    after(200, sidebar);
    EXPECT_FALSE(sidebar->isPoppedOut());

    // A new sidebar starts as stored.
    delete m_frame;
    m_frame = new wxFrame(nullptr, wxID_ANY, L"tab", wxDefaultPosition, wxSize(900, 600));
    m_tab = makeTab();
    EXPECT_TRUE(m_tab->isSidebarExpanded());
    EXPECT_FALSE(m_tab->isSidebarLocked());
}

TEST(StatusBarWindow, FixedFieldsFollowTheFontAndChildrenSitInTheirFields)
{
    mainframe::test::userSettingsKeepingTheme();
    std::vector<int> widths;
    for (const double scale : {1.0, 2.0}) {
        auto* const frame = new wxFrame(nullptr, wxID_ANY, L"bar", wxDefaultPosition, wxSize(900, 200));
        wxFont font = frame->GetFont();
        font.SetFractionalPointSize(font.GetFractionalPointSize() * scale);
        // The font is set before the bar is created, so that the bar takes it over from its parent
        // and measures its fields with it.
        frame->SetFont(font);
        auto* const bar = new StatusBar(frame);
        frame->SetStatusBar(bar);
        frame->Show();
        testsupport::runEventLoopUntil([frame] { return frame->IsShownOnScreen(); });
        bar->placeChildren();
        EXPECT_EQ(bar->GetName(), L"statusBar");
        ASSERT_EQ(bar->GetFieldsCount(), 4);
        // A negative width makes a field share the space that the fixed ones leave, so the message
        // field grows with the window.
        EXPECT_EQ(bar->GetStatusWidth(0), -1);
        // The six pixels are a margin of three on each side of a child. A sample width of 80 gives
        // a field of 86, and a child placed three pixels in is 80 wide again.
        for (int field = 1; field < 4; ++field)
            EXPECT_EQ(bar->GetStatusWidth(field), bar->sampleWidth() + 6) << field;
        widths.push_back(bar->GetStatusWidth(1));

        // The label starts with a single space, but an empty text set later is kept empty and not
        // turned back into that space.
        EXPECT_EQ(bar->label()->fullText(), L" ");
        bar->SetStatusText(L"Ready", 0);
        EXPECT_EQ(bar->label()->fullText(), L"Ready");
        bar->SetStatusText(L"", 0);
        EXPECT_EQ(bar->label()->fullText(), L"");
        EXPECT_FALSE(bar->gauge()->IsShown());
        EXPECT_EQ(bar->gauge()->GetName(), L"gauge");
        EXPECT_EQ(bar->gauge()->GetRange(), 100);

        wxRect field3;
        bar->GetFieldRect(3, field3);
        EXPECT_EQ(bar->setupCheckPanel()->GetRect(),
                  wxRect(field3.x + 3, field3.y + 1, field3.width - 6, field3.height - 2));
        delete frame;
    }
    EXPECT_GT(widths[1], widths[0]) << "a larger font widens the fixed fields";
}

TEST(FramePreferenceColours, ANameTheThemeHasNotRegisteredGetsItsLightValueARegisteredOneKeepsItsOwn)
{
    using gui::Rgba;
    // Compares the colours the two resolve to, so a fixed colour and a system colour count as the
    // same when they look the same.
    const auto same = [](const gui::SmartColour& a, const gui::SmartColour& b) { return a.colour() == b.colour(); };
    EXPECT_EQ(mainframe::preferenceDefault(L"MainTabBackground", false).colour(), (Rgba{0xF4, 0xF4, 0xF4, 255}));
    EXPECT_TRUE(same(mainframe::preferenceDefault(L"MainTabBackground", true), gui::SmartColour(wxSYS_COLOUR_APPWORKSPACE)))
        << "the dark theme's workspace, not a light strip in a dark window";
    for (const bool dark : {false, true}) {
        EXPECT_TRUE(same(mainframe::preferenceDefault(L"StatusBar", dark), gui::SmartColour(wxSYS_COLOUR_BTNFACE)));
        EXPECT_TRUE(same(mainframe::preferenceDefault(L"StatusText", dark), gui::SmartColour(wxSYS_COLOUR_BTNTEXT)));
    }
    EXPECT_NE(mainframe::preferenceColour(L"MainTabBackground").colour(), gui::OpaqueBlack)
        << "never the invalid source's black";
    // A colour registered here follows the theme in use when it is asked for again.
    gui::App* const app = gui::App::instance();
    ASSERT_NE(app, nullptr);
    // The application object outlives this test, so the theme in use is put back after the loop.
    const int theme = app->theme();
    // Dark comes first and light second, so the colour has to follow a change in both directions
    // and cannot pass by keeping its first value.
    for (const int shown : {1, 0}) {
        app->setTheme(shown);
        EXPECT_TRUE(same(mainframe::preferenceColour(L"MainTabBackground"),
                         mainframe::preferenceDefault(L"MainTabBackground", shown != 0)))
            << "theme " << shown;
    }
    app->setTheme(theme);

    gui::ColourGroupPreferences& group = gui::preferencesColourGroup();
    constexpr const wchar_t* themed = L"FramePreferenceColoursThemed";
    auto source = std::make_unique<gui::ColourSourcePreference>(nullptr, String(themed));
    // The colour is set before the source is added, because the group takes ownership and the
    // local pointer is null after the move.
    source->smartColour().setFixedColour(Rgba{0x12, 0x34, 0x56, 255});
    group.add(std::move(source));
    EXPECT_EQ(mainframe::preferenceColour(themed).colour(), (Rgba{0x12, 0x34, 0x56, 255}));
    // Counted after the name has already been asked for once, so the second request is what would
    // show up as a duplicate.
    const int count = group.count();
    mainframe::preferenceColour(themed);
    EXPECT_EQ(group.count(), count) << "registered once";
}

TEST(AttachedDisplayPanelWindow, DisconnectedUntilANameComesAndBackAgain)
{
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"display");
    auto* const panel = new AttachedDisplayPanel(frame);
    // Icons are compared by what their sources describe, not by address. Both have to have a
    // source, so a missing icon fails the check instead of two empty ones matching.
    const auto showsIcon = [panel](const char* name) {
        const gui::Icon expected = gui::findIcon(name);
        const gui::Icon& shown = panel->image()->icon();
        return shown.source() && expected.source() && shown.source()->equals(*expected.source());
    };
    EXPECT_FALSE(panel->isConnected());
    EXPECT_EQ(panel->label()->fullText(), L"Disconnected");
    EXPECT_TRUE(showsIcon("disconnect.png"));
    panel->showAttachedDisplay(String(L"PX76"));
    EXPECT_TRUE(panel->isConnected());
    EXPECT_EQ(panel->label()->fullText(), L"PX76");
    EXPECT_TRUE(showsIcon("connect.png"));
    // An empty optional, not an empty name, is what marks the display as gone.
    panel->showAttachedDisplay(std::nullopt);
    EXPECT_EQ(panel->label()->fullText(), L"Disconnected");
    EXPECT_TRUE(showsIcon("disconnect.png"));
    delete frame;
}

TEST_F(TabAreaTest, FileInfoShowsALockedSetupsValuesAndFollowsItsNotes)
{
    auto locked = openSetupModel(writeLocked(m_dir, "nosource.ksm", nullptr));
    ASSERT_EQ(locked->setupKind(), 2);
    m_tab->setSetup(locked);
    ASSERT_TRUE(m_tab->selectPage(L"file_info"));
    FileInfoTab* const info = m_tab->fileInfoTab();
    ASSERT_NE(info, nullptr);
    // Given to the page directly as well as through the tab. The later calls do the same, so from
    // there on they test the page's own handling and not the tab's choice of pages.
    info->setSetup(locked);
    EXPECT_EQ(info->binaryChecksumText()->GetValue(), String::fromUtf8(setupBinaryChecksum({1, 2, 3, 4, 5})));
    // Only checked for being filled in, whereas the checksum above is compared with one computed
    // from the data.
    EXPECT_FALSE(info->binaryShaText()->GetValue().empty());
    EXPECT_EQ(info->setupNameText()->GetValue(), L"Dash");
    EXPECT_EQ(info->fileNameText()->GetValue(), L"");
    EXPECT_EQ(info->sourceMd5Text()->GetValue(), L"");
    EXPECT_EQ(info->sourceShaText()->GetValue(), L"");
    EXPECT_FALSE(info->exploreButton()->IsEnabled());
    EXPECT_FALSE(info->extractButton()->IsEnabled()) << "no extraction installed";

    // Changing the notes ends an update bracket with changes, which the page follows.
    EXPECT_EQ(info->notesEdit()->GetValue(), L"");
    locked->setNotes(L"Round 3 setup");
    EXPECT_EQ(info->notesEdit()->GetValue(), L"Round 3 setup");
    m_frame->Show();
    testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); });
    testsupport::saveScreenshot(m_frame, "fileinfotab");

    // An ordinary setup leaves the page as it was.
    info->setSetup(newSetupModel(firstOfferedType()));
    EXPECT_EQ(info->setupNameText()->GetValue(), L"Dash");
    EXPECT_EQ(info->notesEdit()->GetValue(), L"Round 3 setup");

    // With the source's file name the folder can be explored.
    auto withSource = openSetupModel(writeLocked(m_dir, "source.ksm", L"/setups/dash.ksm"));
    info->setSetup(withSource);
    EXPECT_EQ(info->fileNameText()->GetValue(), L"/setups/dash.ksm");
    EXPECT_TRUE(info->exploreButton()->IsEnabled());
}

TEST_F(TabAreaTest, FileInfoOfALockedSetupWithoutValuesIsEmpty)
{
    // Neither data nor a name is written, only the display type. The binary's digests therefore
    // have to come out blank, not as the digest of empty data.
    LockedSetup bare;
    bare.create();
    bare.setDisplayType(firstOfferedType());
    const String path = String::fromUtf8((m_dir.path() / "bare.ksm").string());
    ASSERT_EQ(bare.save(path), 0);
    auto locked = openSetupModel(path);
    ASSERT_EQ(locked->setupKind(), 2);
    m_tab->setSetup(locked);
    ASSERT_TRUE(m_tab->selectPage(L"file_info"));
    FileInfoTab* const info = m_tab->fileInfoTab();
    ASSERT_NE(info, nullptr);
    for (gui::LabelSelectable* const text : {info->setupNameText(), info->fileNameText(), info->sourceMd5Text(),
                                             info->sourceShaText(), info->binaryChecksumText(), info->binaryShaText()})
        EXPECT_EQ(text->GetValue(), L"");
    EXPECT_EQ(info->notesEdit()->GetValue(), L"");
    EXPECT_FALSE(info->exploreButton()->IsEnabled());
}

TEST(ConfigureTabInFrame, TheFrameShowsTheTabWithItsStatusBarAndFallsBackToTheCurrentPage)
{
    mainframe::test::TestFrame frame;
    ConfigureTab* const tab = frame->configureTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(ConfigureTab::instance(), tab);
    EXPECT_EQ(gui::helpIdOf(tab), "AppMainFrame/main\t");
    ASSERT_NE(frame->statusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar(), frame->statusBar());
    EXPECT_EQ(frame->statusBar()->label()->fullText(), L"Ready");
    // Goes through the free function, which is given no frame, and is read back from the bar's
    // first field.
    showStatusMessage(L"Saved");
    EXPECT_EQ(frame->statusBar()->GetStatusText(0), L"Saved");

    frame->newSetup(firstOfferedType());
    EXPECT_EQ(tab->setup(), frame->currentSetup());
    tab->showScreensPage();
    // The test gives the focus to no panel, so a result here has to come from the page that is
    // showing.
    EXPECT_EQ(frame->focusedPanel() != nullptr, true);
    tab->setSidebarExpanded(true);
    frame.show();
    testsupport::saveScreenshot(frame.get(), "configuretab");
    // The sidebar stores this choice in the user settings at once, and this test has no fixture to
    // clear the key. Left expanded, it would widen the sidebar of tabs built later.
    tab->setSidebarExpanded(false);
}

} // namespace
