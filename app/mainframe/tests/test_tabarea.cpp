// The tab area in a real main frame under the display server: the pages the open setup offers,
// pages built once, the sidebar's flyout under a test clock and mouse, the status bar's fields,
// the attached-display indicator and the file info page over small locked setups.

#include "frame/mainframe_appmainframe.h"
#include "statusbar/mainframe_attacheddisplaypanel.h"
#include "statusbar/mainframe_statusbar.h"
#include "status/setupcheck_statuspanel.h"
#include "statusbar/mainframe_statusbarlayout.h"
#include "tab/mainframe_configpagesidebar.h"
#include "tab/mainframe_configuretab.h"
#include "tab/mainframe_fileinfotab.h"

#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "export/setup_lockedsetup.h"
#include "model/setup_setupfactory.h"
#include "document/setup_windowregistry.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <obsidia5/obsidia5.h>

#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using configure::SidebarFlyout;

// An ordinary setup whose display definition offers every page, then as describe changes it. No
// display type of the catalogue lacks alarms, so the definition the model holds (a plain member
// of a model that is not const) is edited in place.
std::shared_ptr<SetupModel> setupOf(const std::function<void(DisplayDefinition&)>& describe)
{
    // A new model on each call, so an edit made here stays with the one setup a test asked for.
    // Unlike ordinarySetup, which keeps the catalogue's definition as it is, this one starts from
    // a known full offering.
    auto setup = newSetupModel(mainframetest::offeredType());
    auto& definition = const_cast<DisplayDefinition&>(setup->displayDefinition());
    // The full offering is put in place before describe runs, so what describe clears or erases
    // wins. In the other order a describe that erases TID_ALARM would be undone by the insert
    // below, and the page a test wants hidden would be offered.
    definition.hasLogging = true;
    definition.hasConfigurableEvents = true;
    definition.supportedTypeIds.insert({TID_ALARM, TID_ERROR_STRING, TID_STOPWATCH, TID_BITMAP_SEL});
    describe(definition);
    // Kind 0 is the ordinary setup; the locked ones opened from a file further down are kind 2.
    // The check keeps a changed factory from quietly turning the offering tests into tests of
    // another kind.
    EXPECT_EQ(setup->setupKind(), 0);
    return setup;
}

// The sidebar's two keys read false while a test runs and afterwards, whatever it stored.
struct SidebarKeysCleared
{
    // Cleared on entry too, so a value stored before the test cannot start the first sidebar
    // expanded or locked.
    SidebarKeysCleared() { clear(); }
    ~SidebarKeysCleared() { clear(); }
    static void clear()
    {
        UserSettings& settings = mainframe::test::userSettingsKeepingTheme();
        settings.setValue(ConfigPageSidebar::ExpandedKey, kelm::Variant(false));
        settings.setValue(ConfigPageSidebar::LockedKey, kelm::Variant(false));
    }
    static bool stored(const wchar_t* key)
    {
        return UserSettings::instance().value(key, kelm::Variant(false)).toBool();
    }
};

// The base of most fixtures here: one real main frame per test, kept in an optional so that
// newFrame can replace it in mid-test. The accessors go through the frame on each call and so
// follow the replacement; a page, sidebar or item pointer saved before newFrame belongs to the old
// frame and must not be used afterwards.
class TabPages : public testing::Test
{
protected:
    TabPages() { m_frame.emplace(); }

    AppMainFrame& frame() { return *m_frame->get(); }
    ConfigureTab& tab() { return *frame().configureTab(); }
    ConfigPageSidebar& sidebar() { return *tab().sidebar(); }

    void newFrame()
    {
        // The old frame is gone before the next is built, so the new sidebar starts from what the
        // old one left in the settings. What a derived fixture injected into the old sidebar, such
        // as the test clock and mouse, is not carried over.
        m_frame.reset();
        m_frame.emplace();
    }

    // Looks the page up by id among all rows, offered or not, and returns the list's own item, so
    // later reads see its current window, panel and warning. An id without a row throws, which
    // gtest reports as a failure of the running test.
    ConfigureItem& entry(std::int32_t id)
    {
        ConfigurePageList& pages = tab().pageList();
        for (int row = 0; row < pages.rowCount(); ++row) {
            if (pages.rowAt(row).id == id)
                return pages.rowAt(row);
        }
        throw std::runtime_error("no page " + std::to_string(id));
    }
    // The row in the full page list, not in the filtered list the sidebar shows; hidden pages
    // count. Returns -1 for an id without a row, where entry would throw.
    int rowOf(std::int32_t id)
    {
        ConfigurePageList& pages = tab().pageList();
        for (int row = 0; row < pages.rowCount(); ++row) {
            if (pages.rowAt(row).id == id)
                return row;
        }
        return -1;
    }

    // The user picking the page's row in the sidebar's list.
    void choose(std::int32_t id)
    {
        // The index is made on the full page list rather than on the filtering proxy, so rowOf's
        // number fits without translation even when rows above it are hidden. A failed ASSERT_GE
        // returns from this helper only; the calling test runs on.
        ConfigurePageList& pages = tab().pageList();
        const int row = rowOf(id);
        ASSERT_GE(row, 0);
        sidebar().list()->setRootSelection(kelm::ModelSelection(pages.index(row, 0, kelm::ModelIndex::invalid())));
    }

    // This can also be the tab's blank page, as it is before the first page has been shown.
    wxWindow* shownPage() { return tab().pageContainer()->currentPage(); }

    std::shared_ptr<SetupModel> ordinarySetup(std::uint16_t type = mainframetest::offeredType())
    {
        auto setup = newSetupModel(type);
        EXPECT_EQ(setup->setupKind(), 0);
        return setup;
    }

    std::shared_ptr<SetupModel> lockedSetup()
    {
        // A locked setup is reached through a file: it is written into the test's temporary
        // directory and opened again, and the kind read back proves that the file was taken as
        // locked.
        const kelm::String path = mainframetest::writeLockedSetup(m_dir / mainframetest::setupFileName("locked"));
        auto setup = openSetupModel(path);
        EXPECT_EQ(setup->setupKind(), 2);
        return setup;
    }

    // Counts the rows left after filtering, whereas pageList().rowCount() counts every page
    // whether offered or not.
    int offeredRows() { return sidebar().proxy().rowCount(kelm::ModelIndex::invalid()); }

    // The order of these members matters. The keys are cleared before the constructor's body
    // builds the frame, and members are destroyed in reverse, so the frame goes first, then the
    // directory with its setup files, and last the keys are cleared again, after anything the
    // sidebar stored.
    SidebarKeysCleared m_keys;
    testsupport::TempDir m_dir;
    std::optional<mainframe::test::TestFrame> m_frame;
};

// ---- Offering

TEST_F(TabPages, WithoutSetupEveryPageButFileInfoIsOffered)
{
    // Page ids run from 1 to PageCount without gaps, which the loops over ids in these tests rely
    // on. With no setup there is nothing to restrict the offering, so File Info alone is missing
    // and the sidebar has PageCount - 1 rows.
    for (std::int32_t id = 1; id <= configure::PageCount; ++id)
        EXPECT_EQ(tab().isPageEnabled(id), id != configure::FileInfoPage) << id;
    EXPECT_EQ(offeredRows(), configure::PageCount - 1);
    // Only the two pages built with the tab exist before any use.
    for (std::int32_t id = 1; id <= configure::PageCount; ++id) {
        const bool withTab = id == configure::ScreensPage || id == configure::LoggerPage;
        EXPECT_EQ(entry(id).window != nullptr, withTab) << id;
    }
    EXPECT_EQ(entry(configure::TimersPage).id, configure::TimersPage);
    EXPECT_EQ(entry(configure::TimersPage).name, kelm::String(L"timers"));
}

TEST_F(TabPages, StartsBlankAndShowsScreensWhenAsked)
{
    // The first row is chosen before the tab listens, so nothing is shown by it.
    EXPECT_EQ(shownPage(), tab().blankPage());
    // Screens was built with the tab, so this only brings forward a window that is already there;
    // entry finds the same one.
    tab().showScreensPage();
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"screens"));

    EXPECT_EQ(ConfigureTab::instance(), &tab());
    const auto& registry = windowRegistry<wxWindow, wxWindow*>();
    EXPECT_EQ(registry.nameOf(tab()), kelm::String(L"ConfigureTab"));
    // A saved layout naming the class finds the tab that exists.
    EXPECT_EQ(registry.create(L"ConfigureTab", 0), static_cast<wxWindow*>(&tab()));
}

TEST_F(TabPages, LockedSetupOffersScreensAndFileInfoAndLeavesAnOtherPage)
{
    // Timers is shown first on purpose: the locked setup does not offer it, so the switch has to
    // leave the page as well as hide its row. Starting from Screens would not show whether the tab
    // moves.
    tab().setSetup(ordinarySetup());
    ASSERT_TRUE(tab().selectPage(L"timers"));
    ASSERT_EQ(tab().currentPageName(), kelm::String(L"timers"));

    tab().setSetup(lockedSetup());
    for (std::int32_t id = 1; id <= configure::PageCount; ++id) {
        const bool offered = id == configure::ScreensPage || id == configure::FileInfoPage;
        EXPECT_EQ(tab().isPageEnabled(id), offered) << id;
    }
    EXPECT_EQ(offeredRows(), 2);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"screens"));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);

    // A refused request has to leave the shown page alone as well as return false.
    EXPECT_FALSE(tab().selectPage(L"timers"));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
    EXPECT_TRUE(tab().selectPage(L"file_info"));
    ASSERT_NE(tab().fileInfoTab(), nullptr);
    EXPECT_EQ(shownPage(), static_cast<wxWindow*>(tab().fileInfoTab()));

    // Back to an ordinary setup: File Info goes, Screens comes.
    tab().setSetup(ordinarySetup());
    EXPECT_FALSE(tab().isPageEnabled(configure::FileInfoPage));
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"screens"));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
}

TEST_F(TabPages, DisplayTypeWithoutAlarmsHidesLogicChannels)
{
    // A factory rather than one shared setup: each call gives the tab a different model, so each
    // setSetup below is a real change of setup.
    const auto withoutAlarms = [] { return setupOf([](DisplayDefinition& d) { d.supportedTypeIds.erase(TID_ALARM); }); };

    // Logic Channels shown: Screens takes its place.
    tab().setSetup(setupOf([](DisplayDefinition&) {}));
    ASSERT_TRUE(tab().selectPage(L"logic"));
    tab().setSetup(withoutAlarms());
    EXPECT_FALSE(tab().isPageEnabled(configure::LogicPage));
    // Two rows are missing: File Info, which an ordinary setup does not offer, and Logic Channels.
    EXPECT_EQ(offeredRows(), configure::PageCount - 2);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"screens"));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
    EXPECT_FALSE(tab().selectPage(L"logic"));

    // An other offered page shown, above or below the hidden row: it stays, and no page is
    // built that nobody asked for.
    for (const wchar_t* other : {L"channels", L"can"}) {
        tab().setSetup(setupOf([](DisplayDefinition&) {}));
        ASSERT_TRUE(tab().selectPage(other));
        wxWindow* const shown = shownPage();
        // Counted after selectPage has built the page under test, so the only thing that could
        // still raise the number is a page built by the change of setup itself.
        const std::size_t built = tab().builtPanels().size();
        tab().setSetup(withoutAlarms());
        EXPECT_EQ(tab().currentPageName(), kelm::String(other)) << other;
        EXPECT_EQ(shownPage(), shown) << other;
        EXPECT_EQ(tab().builtPanels().size(), built) << other;
    }
    // The loop ended on the CAN page; Channels is chosen again so that the page held across the
    // null setup is a known one.
    ASSERT_TRUE(tab().selectPage(L"channels"));
    wxWindow* const channels = shownPage();

    // A null setup changes neither the offering nor the page shown.
    tab().setSetup(nullptr);
    // Logic Channels stays hidden because the last real setup lacked alarms. Had null been treated
    // like the state before any setup, where every page but File Info is offered, this page would
    // be back.
    EXPECT_FALSE(tab().isPageEnabled(configure::LogicPage));
    EXPECT_EQ(shownPage(), channels);
}

TEST_F(TabPages, DefinitionFlagsHideTheirPages)
{
    // One row for each page that depends on the display definition: describe takes away what the
    // page needs, hidden is the page that must go, and name is what selectPage knows it by.
    struct Case
    {
        const char* what;
        std::function<void(DisplayDefinition&)> describe;
        std::int32_t hidden;
        const wchar_t* name;
    };
    const std::vector<Case> cases = {
        {"no logging", [](DisplayDefinition& d) { d.hasLogging = false; }, configure::LoggerPage, L"logger"},
        {"no events", [](DisplayDefinition& d) { d.hasConfigurableEvents = false; }, configure::EventsPage, L"events"},
        {"no timers",
         [](DisplayDefinition& d) {
             // All three timer types are erased, since the catalogue's own definition may support
             // more than the stopwatch that setupOf adds, and any one left over could keep the
             // page offered.
             for (std::uint16_t timer : {TID_STOPWATCH, TID_PX_TIMER_SSR, TID_PERFORMANCE_TIMER})
                 d.supportedTypeIds.erase(timer);
         },
         configure::TimersPage, L"timers"},
        {"no image selectors", [](DisplayDefinition& d) { d.supportedTypeIds.erase(TID_BITMAP_SEL); },
         configure::ImageSelectorsPage, L"image_selectors"},
        {"no error strings", [](DisplayDefinition& d) { d.supportedTypeIds.erase(TID_ERROR_STRING); },
         configure::NotificationsPage, L"notifications"},
    };
    // Each case starts from the full offering with the page in question shown. The second setup
    // then has to hide the row, fall back to Screens and refuse the page by name, and no case
    // depends on what the one before it left.
    for (const Case& c : cases) {
        tab().setSetup(setupOf([](DisplayDefinition&) {}));
        ASSERT_TRUE(tab().selectPage(c.name)) << c.what;
        tab().setSetup(setupOf(c.describe));
        // Every page is checked, not just the hidden one, so a definition flag that took a second
        // page with it would fail here too.
        for (std::int32_t id = 1; id <= configure::PageCount; ++id)
            EXPECT_EQ(tab().isPageEnabled(id), id != c.hidden && id != configure::FileInfoPage) << c.what << " " << id;
        EXPECT_EQ(tab().currentPageName(), kelm::String(L"screens")) << c.what;
        EXPECT_FALSE(tab().selectPage(c.name)) << c.what;
    }

    // Events not offered: the frame's request to show them does nothing.
    tab().setSetup(setupOf([](DisplayDefinition& d) { d.hasConfigurableEvents = false; }));
    ASSERT_TRUE(tab().selectPage(L"channels"));
    wxWindow* const channels = shownPage();
    tab().showEventsPage();
    EXPECT_EQ(shownPage(), channels);
    tab().setSetup(setupOf([](DisplayDefinition&) {}));
    tab().showEventsPage();
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"events"));
}

TEST_F(TabPages, SelectPageByNameOnAnOrdinarySetup)
{
    tab().setSetup(ordinarySetup());
    EXPECT_FALSE(tab().selectPage(L"file_info"));
    // The refusal comes before any building: asking for a page that is not offered must not create
    // its window.
    EXPECT_EQ(entry(configure::FileInfoPage).window, nullptr);
    EXPECT_TRUE(tab().selectPage(L"screens"));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);

    ASSERT_TRUE(tab().selectPage(L"can"));
    wxWindow* const can = shownPage();
    // Names are matched exactly: "Screens" differs from "screens" by its capital and "file info"
    // from "file_info" by its blank, so neither finds a page.
    for (const wchar_t* unknown : {L"", L"Screens", L"nonsense", L"file info"}) {
        EXPECT_FALSE(tab().selectPage(unknown)) << unknown;
        EXPECT_EQ(shownPage(), can) << unknown;
        EXPECT_EQ(tab().currentPageName(), kelm::String(L"can")) << unknown;
    }
}

// ---- Building and routing

TEST_F(TabPages, FirstChoiceOfTimersBuildsItOnceWithTheSetup)
{
    const auto setup = ordinarySetup();
    tab().setSetup(setup);
    ASSERT_EQ(entry(configure::TimersPage).window, nullptr);
    // Taken after setSetup and before the first choice, so built + 1 below stands for the Timers
    // page alone.
    const std::size_t built = tab().builtPanels().size();

    choose(configure::TimersPage);
    wxWindow* const timers = entry(configure::TimersPage).window;
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(shownPage(), timers);
    EXPECT_TRUE(timers->IsShown());
    ASSERT_NE(entry(configure::TimersPage).panel, nullptr);
    // The setup was set while the page did not exist yet, so the tab has to hand it over when it
    // builds the page.
    EXPECT_EQ(entry(configure::TimersPage).panel->setup(), setup);
    EXPECT_EQ(tab().builtPanels().size(), built + 1);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"timers"));

    choose(configure::ScreensPage);
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
    EXPECT_FALSE(timers->IsShown());
    choose(configure::TimersPage);
    // The same window pointer shows that the page was reused; the unchanged count shows that no
    // second one was built beside it. ensurePage keeps to the same rule and returns the existing
    // entry.
    EXPECT_EQ(entry(configure::TimersPage).window, timers);
    EXPECT_EQ(shownPage(), timers);
    EXPECT_EQ(tab().builtPanels().size(), built + 1);
    EXPECT_EQ(tab().ensurePage(configure::TimersPage)->window, timers);
    EXPECT_EQ(tab().builtPanels().size(), built + 1);
}

TEST_F(TabPages, LoggerRowWarnsWhileLoggingIsOff)
{
    ConfigurePageList& pages = tab().pageList();
    // Asks for the warning through the model's role, as a view would, while rowAt reads the item
    // itself. The test compares both, so an item that changes without its role following is
    // noticed.
    const auto warningOf = [&pages](int row) {
        return pages.data(pages.index(row, 0, kelm::ModelIndex::invalid()), ConfigureItemTraits::WarningRole).toBool();
    };
    const int logger = rowOf(configure::LoggerPage);
    EXPECT_FALSE(warningOf(logger));

    tab().setLoggerEnabled(false);
    EXPECT_FALSE(tab().loggerEnabled());
    // All rows are walked so that the warning is shown to sit on the logger's row and on no other.
    for (int row = 0; row < pages.rowCount(); ++row) {
        EXPECT_EQ(pages.rowAt(row).warning, row == logger) << row;
        EXPECT_EQ(warningOf(row), row == logger) << row;
    }
    tab().setLoggerEnabled(true);
    EXPECT_TRUE(tab().loggerEnabled());
    EXPECT_FALSE(pages.rowAt(logger).warning);
    EXPECT_FALSE(warningOf(logger));
}

TEST_F(TabPages, RequestsThatNoPageTakesChangeNothing)
{
    const auto setup = ordinarySetup();
    tab().setSetup(setup);
    ASSERT_TRUE(tab().selectPage(L"channels"));
    wxWindow* const channels = shownPage();

    kelm::RCPtr<SetupItem> screen;
    // Screen numbers need not start at 1, so the loop takes the first number from 1 to 255 that
    // has a screen and stops as soon as the pointer is set. The assertion after it catches a setup
    // without screens.
    for (int number = 1; number < 256 && !screen; ++number)
        screen = setup->page(number);
    ASSERT_TRUE(screen);
    // No page here takes an item, so the request ends in false and Channels must still be the page
    // shown, as with the empty pointer on the next line.
    EXPECT_FALSE(tab().showSetupItem(screen));
    EXPECT_FALSE(tab().showSetupItem({}));
    EXPECT_EQ(shownPage(), channels);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"channels"));
    // The placeholder pages have no page of their own.
    EXPECT_TRUE(tab().currentSubPageName().empty());

    // The ids just outside the valid range, 0 and PageCount + 1, and two further away. An unknown
    // id gives null or does nothing; it neither throws nor changes the page.
    for (std::int32_t unknown : {0, -1, configure::PageCount + 1, 99}) {
        EXPECT_EQ(tab().ensurePage(unknown), nullptr) << unknown;
        tab().showPage(unknown);
        EXPECT_EQ(shownPage(), channels) << unknown;
        EXPECT_EQ(sidebar().itemForId(unknown), nullptr) << unknown;
    }
    EXPECT_FALSE(tab().showPageOf(nullptr));
    // The frame encloses the pages and the sidebar's list lies beside them. Neither is inside a
    // page, so there is none to show.
    EXPECT_FALSE(tab().showPageOf(&frame()));
    EXPECT_FALSE(tab().showPageOf(sidebar().list()));
    EXPECT_EQ(tab().itemForWindow(nullptr), nullptr);
    EXPECT_EQ(tab().itemForWindow(&frame()), nullptr);
    EXPECT_EQ(sidebar().itemForWindow(nullptr), nullptr);
    EXPECT_EQ(shownPage(), channels);

    // A window inside a built page finds that page; the sidebar knows only the page itself.
    auto* const inside = new wxWindow(entry(configure::ScreensPage).window, wxID_ANY);
    EXPECT_EQ(tab().itemForWindow(inside), &entry(configure::ScreensPage));
    EXPECT_EQ(sidebar().itemForWindow(inside), nullptr);
    // Unlike the requests above this one has a page to go to, and it leaves Channels for the page
    // that contains the window.
    EXPECT_TRUE(tab().showPageOf(inside));
    EXPECT_EQ(shownPage(), entry(configure::ScreensPage).window);
}

// ---- Routing to installed pages

// A page that notes what reaches it in a log the test shares, and takes the items it is told.
class RoutedPage : public AppPanel
{
public:
    RoutedPage(wxWindow* parent, std::wstring name, std::vector<std::wstring>& log, const std::wstring& accepting)
        : AppPanel(parent), m_name(std::move(name)), m_log(log), m_accepting(accepting)
    {
    }

    // The call is noted before the answer is given, so refusals are in the log as well, and the
    // order of the lines is the order in which the tab asked the pages.
    bool showSetupItem(const kelm::RCPtr<SetupItem>&) override
    {
        m_log.push_back(L"show " + m_name);
        return m_accepting == m_name;
    }
    kelm::String currentPageName() override { return kelm::String(L"inside " + m_name); }
    bool selectPage(const kelm::String& name) override
    {
        m_log.push_back(L"select " + m_name + L" " + name.toStdWString());
        return true;
    }
    // The tab hands the setup to a page when it builds it, so a "setup" line in the log also tells
    // that the page was built. The base class still gets the setup, as it would for an ordinary
    // page.
    void setSetup(std::shared_ptr<::Setup> setup) override
    {
        m_log.push_back(L"setup " + m_name);
        AppPanel::setSetup(std::move(setup));
    }

private:
    std::wstring m_name;
    // Both references point into the fixture. A test can therefore change which page accepts after
    // the pages are built, and the fixture's strings must outlive every page.
    std::vector<std::wstring>& m_log;
    const std::wstring& m_accepting;
};

// Every page installed as a RoutedPage before the frame builds the tab; the placeholders are
// back afterwards.
class TabPageRouting : public testing::Test
{
protected:
    TabPageRouting()
    {
        // The factories have to be registered before the frame is built, because the tab creates
        // Screens and Logger along with itself; registered later, those two would remain
        // placeholders. File Info is left out and keeps its own page.
        for (const configure::PageEntry& entry : configure::pageTable()) {
            if (entry.id == configure::FileInfoPage)
                continue;
            const std::wstring name = entry.name;
            // The factory is kept outside this object and holds a pointer to it, so it must be
            // taken back before the fixture ends; the destructor does that. The name is captured
            // by value because the loop's variable is gone when the factory runs.
            ConfigureTab::registerPage(name, [this, name](ConfigureTab& tab) -> wxWindow* {
                return new RoutedPage(&tab, name, m_log, m_accepting);   // the tab's child
            });
        }
        m_frame.emplace();
    }
    ~TabPageRouting() override
    {
        // The frame goes first, while the log its pages write to is still there. After that the
        // factories that point to this fixture are replaced by empty ones, so a later test does
        // not run them.
        m_frame.reset();
        for (const configure::PageEntry& entry : configure::pageTable())
            ConfigureTab::registerPage(entry.name, {});
    }

    ConfigureTab& tab() { return *m_frame->get()->configureTab(); }
    // The names of the pages asked to show an item, in the order they were asked. A line counts
    // when it begins with "show ", five characters, which substr then cuts off: "show design"
    // gives "design", while "setup design" is passed over.
    std::vector<std::wstring> shows() const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& line : m_log) {
            if (line.rfind(L"show ", 0) == 0)
                found.push_back(line.substr(5));
        }
        return found;
    }

    // Declared before the frame, so the log and the accepting name are destroyed after the pages
    // that refer to them.
    std::vector<std::wstring> m_log;
    std::wstring m_accepting;
    SidebarKeysCleared m_keys;
    std::optional<mainframe::test::TestFrame> m_frame;
};

TEST_F(TabPageRouting, ScreensAndGaugesTryTheDesignPageFirst)
{
    const auto setup = newSetupModel(mainframetest::offeredType());
    tab().setSetup(setup);
    // Starts on a page other than Design, so that the move to Design can be seen.
    ASSERT_TRUE(tab().selectPage(L"can"));
    kelm::RCPtr<SetupItem> screen;
    for (int number = 1; number < 256 && !screen; ++number)
        screen = setup->page(number);
    ASSERT_TRUE(screen);

    m_accepting = L"design";
    // Clearing drops the lines from building the tab, setting the setup and showing CAN; what is
    // in the log afterwards comes from the request alone. The other routing tests clear it for the
    // same reason.
    m_log.clear();
    EXPECT_TRUE(tab().showSetupItem(screen));
    EXPECT_EQ(shows(), std::vector<std::wstring>{L"design"});
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"design"));
    // Nothing else was built on the way.
    for (const wchar_t* name : {L"simulator", L"channels", L"logic"})
        EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::wstring(L"setup ") + name), 0) << name;
}

TEST_F(TabPageRouting, OtherItemsWalkThePagesInOrderUntilOneTakesIt)
{
    const auto setup = newSetupModel(mainframetest::offeredType());
    tab().setSetup(setup);
    ASSERT_TRUE(tab().selectPage(L"can"));
    // The item of the setup itself, not a screen, so Design is not tried ahead of the others and
    // the walk starts at Screens.
    const kelm::RCPtr<SetupItem> item = setup->setupItem();
    ASSERT_TRUE(item);

    m_accepting = L"channels";
    m_log.clear();
    EXPECT_TRUE(tab().showSetupItem(item));
    EXPECT_EQ(shows(), (std::vector<std::wstring>{L"screens", L"design", L"simulator", L"channels"}));
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"channels"));
    EXPECT_EQ(tab().currentSubPageName(), kelm::String(L"inside channels"));
    // The pages after the one that took it stay unbuilt.
    ConfigurePageList& pages = tab().pageList();
    for (int row = 0; row < pages.rowCount(); ++row) {
        const std::int32_t id = pages.rowAt(row).id;
        // Three reasons for a page to exist by now: the walk passed it (ids up to Channels), it
        // was built with the tab (Logger, and Screens among the first), or the test showed it at
        // the start (CAN).
        const bool expected = id <= configure::ChannelsPage || id == configure::LoggerPage || id == configure::CanPage;
        EXPECT_EQ(pages.rowAt(row).window != nullptr, expected) << id;
    }

    // No page takes it: false, and the shown page stays.
    m_accepting = L"none";
    m_log.clear();
    EXPECT_FALSE(tab().showSetupItem(item));
    // Every page but File Info is asked exactly once, hence PageCount - 1 lines. The walk builds
    // the remaining pages to ask them, yet Channels stays the page shown.
    EXPECT_EQ(shows().size(), static_cast<std::size_t>(configure::PageCount - 1));
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"channels"));
}

TEST_F(TabPageRouting, BuiltPagesGetTheSetupAndTheSubPageRequests)
{
    const auto setup = newSetupModel(mainframetest::offeredType());
    tab().setSetup(setup);
    m_log.clear();
    ASSERT_TRUE(tab().selectPage(L"timers"));
    // One line for building the page. Leaving Timers and coming back must not add a second, which
    // the last line of the test checks with the same count.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::wstring(L"setup timers")), 1);
    tab().selectSubPage(L"second");
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::wstring(L"select timers second")), 1);
    EXPECT_EQ(tab().currentSubPageName(), kelm::String(L"inside timers"));
    ASSERT_TRUE(tab().selectPage(L"screens"));
    ASSERT_TRUE(tab().selectPage(L"timers"));
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::wstring(L"setup timers")), 1);
}

// ---- Sidebar

class TabPageSidebar : public TabPages
{
protected:
    TabPageSidebar()
    {
        // The frame is shown first so that the windows have real screen positions; the helpers
        // below work out their mouse points from those.
        m_frame->show();
        injectInto(sidebar());
    }
    // The frame goes first: the sidebar reads the clock and mouse of this object until then.
    ~TabPageSidebar() override { m_frame.reset(); }

    void injectInto(ConfigPageSidebar& bar)
    {
        // Both functions read the members at the time of the call, so a test moves the mouse or
        // the clock just by assigning m_mouse or m_now. They belong to this derived class and
        // would be destroyed before the base's m_frame, which is why the destructor drops the
        // frame itself.
        bar.setClock([this] { return m_now; });
        bar.setMousePosition([this] { return m_mouse; });
    }

    // Calls the handler directly with the list as the event's source. This starts the delay; the
    // flyout comes out only through the ticks that wait sends.
    void hover()
    {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(sidebar().list());
        sidebar().onMouseMotion(motion);
    }
    // The clock moves on by step, one animation tick per step, until total has passed.
    void wait(std::chrono::milliseconds total, std::chrono::milliseconds step = 10ms)
    {
        // The clock moves before each tick, so a tick sees the new time. wait(40ms) makes four
        // ticks of 10 ms; a total that is not a multiple of step is rounded up, so 15 ms would
        // make two ticks and move the clock by 20 ms.
        for (std::chrono::milliseconds passed{0}; passed < total; passed += step) {
            m_now += step;
            sidebar().onAnimationTick();
        }
    }

    wxPoint overSidebar() { return sidebar().GetScreenRect().GetPosition() + wxPoint(2, 2); }
    // Inside the flyout's expanded area but right of the collapsed strip.
    wxPoint overFlyoutBeyondStrip()
    {
        // GetRight is the last column inside the rectangle: a strip at x 100 with width 31 ends at
        // 130, which puts the point at 138. That is off the strip but still within the flyout once
        // it is out.
        const wxRect strip = sidebar().GetScreenRect();
        return wxPoint(strip.GetRight() + 8, strip.GetTop() + 4);
    }
    wxPoint overPages()
    {
        // Near the bottom right corner of the pages, far from the flyout, which lies over their
        // left side.
        const wxRect pages = tab().pageContainer()->GetScreenRect();
        return wxPoint(pages.GetRight() - 10, pages.GetBottom() - 10);
    }

    int widestTitle()
    {
        // Measures every title in the full list, hidden pages included, because the sidebar's
        // expanded width counts them too.
        int widest = 0;
        ConfigurePageList& pages = tab().pageList();
        for (int row = 0; row < pages.rowCount(); ++row)
            widest = std::max(widest, sidebar().list()->GetTextExtent(pages.rowAt(row).title).x);
        return widest;
    }

    // 160 ms is enough to come out: the hovering test finds the flyout still in after 90 ms and
    // out after 160 ms. The mouse is set before hover because the ticks ask where it is. A failed
    // assertion leaves this helper, not the calling test.
    void popOutByHovering()
    {
        m_mouse = overSidebar();
        hover();
        wait(160ms);
        ASSERT_TRUE(sidebar().isPoppedOut());
    }

    // Collapsed means three things together: not popped out, no longer listening to the
    // application's events, and the flyout back to the size of the strip.
    void expectCollapsed(const std::string& what)
    {
        EXPECT_FALSE(sidebar().isPoppedOut()) << what;
        EXPECT_FALSE(sidebar().eventHookInstalled()) << what;
        EXPECT_EQ(sidebar().flyout()->GetSize(), sidebar().GetSize()) << what;
    }

    std::chrono::steady_clock::time_point m_now{std::chrono::steady_clock::now()};
    wxPoint m_mouse{0, 0};
};

TEST_F(TabPageSidebar, MotionOverTheListAndButtonsStartsTheWait)
{
    m_mouse = overSidebar();
    // Mouse events do not travel up to a parent window in wxWidgets, so the list's cells and the
    // two buttons each have to report motion themselves. collapse at the end of each pass makes
    // the next window start the wait anew.
    for (wxWindow* over : {static_cast<wxWindow*>(sidebar().list()->viewport()),
                           static_cast<wxWindow*>(sidebar().expandButton()),
                           static_cast<wxWindow*>(sidebar().lockButton())}) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(over);
        motion.SetId(over->GetId());
        over->GetEventHandler()->ProcessEvent(motion);
        EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Waiting) << over->GetClassInfo()->GetClassName();
        sidebar().collapse();
        EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Collapsed);
    }
}

// A window too low for every page cuts the list, never puts a page under the buttons: they
// sit below the list's cells.
TEST_F(TabPageSidebar, NoPageLiesUnderTheButtonsInALowWindow)
{
    frame().SetSize(wxSize(frame().GetSize().x, 300));
    frame().Layout();
    testsupport::runPendingEvents();
    // The viewport holds the cells only. Screen rectangles are compared because the cells and the
    // buttons need not share a parent, and client positions of different parents cannot be
    // compared.
    const wxRect cells = sidebar().list()->viewport()->GetScreenRect();
    for (wxWindow* const button : {static_cast<wxWindow*>(sidebar().expandButton()),
                                   static_cast<wxWindow*>(sidebar().lockButton())}) {
        EXPECT_FALSE(cells.Intersects(button->GetScreenRect())) << button->GetClassInfo()->GetClassName();
        EXPECT_TRUE(button->IsShown());
    }
    EXPECT_LE(sidebar().lockButton()->GetScreenRect().GetBottom(), sidebar().flyout()->GetScreenRect().GetBottom());
}

TEST_F(TabPageSidebar, FlyoutKeepsItsWidthWhenTheTabIsResized)
{
    popOutByHovering();
    const int out = sidebar().flyout()->GetSize().x;
    // Only the height grows. The flyout must follow the strip's new height but keep its popped-out
    // width; a layout that simply copied the strip's size onto it would shut it while its state
    // still says it is out.
    frame().SetSize(frame().GetSize() + wxSize(0, 60));
    frame().Layout();
    testsupport::runPendingEvents();
    ASSERT_TRUE(sidebar().isPoppedOut());
    EXPECT_EQ(sidebar().flyout()->GetSize().x, out);
    EXPECT_EQ(sidebar().flyout()->GetSize().y, sidebar().GetSize().y);
    EXPECT_EQ(sidebar().flyout()->GetPosition(), sidebar().GetPosition());
}

TEST_F(TabPageSidebar, LeavingWithinTheDelayNeverPopsOut)
{
    m_mouse = overSidebar();
    hover();
    wait(40ms);
    EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Waiting);
    m_mouse = overPages();
    // No leave event is sent. The ticks ask for the mouse position, and finding it off the sidebar
    // ends the wait.
    wait(40ms);
    EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Collapsed);
    // The stopped animation does nothing even with the mouse back.
    m_mouse = overSidebar();
    wait(200ms);
    expectCollapsed("left within the delay");
}

TEST_F(TabPageSidebar, HoveringOpensTheFlyoutAtTheTitlesWidth)
{
    const int collapsedWidth = sidebar().GetSize().x;
    // Rows are twice as high as "Tp" in the list's font; collapsed, only the icon square shows.
    EXPECT_EQ(sidebar().rowHeight(), 2 * sidebar().list()->GetTextExtent(L"Tp").y);
    EXPECT_EQ(collapsedWidth, sidebar().rowHeight() + 1);
    m_mouse = overSidebar();
    hover();
    // 90 ms and then 70 ms more, 160 ms in all: the first check falls inside the delay, the second
    // after the flyout has opened fully.
    wait(90ms);
    EXPECT_FALSE(sidebar().isPoppedOut());
    EXPECT_EQ(sidebar().flyout()->GetSize().x, collapsedWidth);
    wait(70ms);
    EXPECT_TRUE(sidebar().isPoppedOut());
    EXPECT_TRUE(sidebar().eventHookInstalled());
    // The row height is twice a text height and so even, which makes 3 / 2 of it exact. With a
    // widest title of 100 and rows of 34 the expanded width is 100 + 51 = 151 and the flyout is
    // 152 wide; the collapsed strip has the same extra pixel, 34 + 1 = 35.
    EXPECT_EQ(sidebar().expandedWidth(), widestTitle() + sidebar().rowHeight() * 3 / 2);
    EXPECT_EQ(sidebar().flyout()->GetSize().x, widestTitle() + sidebar().rowHeight() * 3 / 2 + 1);
    EXPECT_EQ(sidebar().flyout()->GetSize().y, sidebar().GetSize().y);
    // The strip itself keeps its width: the flyout lies over the pages.
    EXPECT_EQ(sidebar().GetSize().x, collapsedWidth);
}

TEST_F(TabPageSidebar, ExpandedWidthCountsTheHiddenPagesToo)
{
    // Measured while all rows but File Info are offered; the locked setup then leaves two. A width
    // taken from the visible rows would change here, and the sidebar would jump with each setup.
    const int all = sidebar().expandedWidth();
    tab().setSetup(lockedSetup());
    ASSERT_EQ(offeredRows(), 2);
    EXPECT_EQ(sidebar().expandedWidth(), all);
    sidebar().setExpanded(true);
    EXPECT_EQ(sidebar().GetSize().x, widestTitle() + sidebar().rowHeight() * 3 / 2 + 1);
}

TEST_F(TabPageSidebar, LockedOrExpandedNeverFliesOut)
{
    const int collapsedWidth = sidebar().GetSize().x;
    sidebar().setLocked(true);
    EXPECT_TRUE(SidebarKeysCleared::stored(ConfigPageSidebar::LockedKey));
    m_mouse = overSidebar();
    hover();
    // Longer than the 160 ms that are enough to open the flyout, so a flyout that has not come out
    // by now is held back and not just late.
    wait(200ms);
    EXPECT_FALSE(sidebar().isPoppedOut());
    EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Collapsed);
    EXPECT_EQ(sidebar().GetSize().x, collapsedWidth);
    sidebar().setLocked(false);
    EXPECT_FALSE(SidebarKeysCleared::stored(ConfigPageSidebar::LockedKey));

    sidebar().setExpanded(true);
    EXPECT_TRUE(SidebarKeysCleared::stored(ConfigPageSidebar::ExpandedKey));
    // Expanded, the strip itself takes the width and pushes the pages aside, where the flyout
    // would lie over them. The extra pixel is the same one the flyout has.
    EXPECT_EQ(sidebar().GetSize().x, sidebar().expandedWidth() + 1);
    hover();
    wait(200ms);
    EXPECT_FALSE(sidebar().isPoppedOut());
    EXPECT_FALSE(sidebar().eventHookInstalled());
    EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Expanded);
    sidebar().setExpanded(false);
    EXPECT_FALSE(SidebarKeysCleared::stored(ConfigPageSidebar::ExpandedKey));
    EXPECT_EQ(sidebar().GetSize().x, collapsedWidth);
}

TEST_F(TabPageSidebar, SwitchingAFlagOnTakesTheFlyoutIn)
{
    for (bool expand : {false, true}) {
        const std::string what = expand ? "expanded" : "locked";
        popOutByHovering();
        if (expand)
            sidebar().setExpanded(true);
        else
            sidebar().setLocked(true);
        EXPECT_FALSE(sidebar().isPoppedOut()) << what;
        EXPECT_FALSE(sidebar().eventHookInstalled()) << what;
        // Both flags are reset whichever was set, so the second half and the next pass start from
        // the collapsed state that popOutByHovering needs.
        sidebar().setExpanded(false);
        sidebar().setLocked(false);

        // Still waiting out the delay: the wait ends and never pops out.
        m_mouse = overSidebar();
        hover();
        wait(40ms);
        // The flag has to be set while the delay is running; otherwise the rest of the pass would
        // only repeat that a locked or expanded sidebar does not fly out.
        ASSERT_EQ(sidebar().state(), SidebarFlyout::State::Waiting) << what;
        if (expand)
            sidebar().setExpanded(true);
        else
            sidebar().setLocked(true);
        wait(200ms);
        EXPECT_FALSE(sidebar().isPoppedOut()) << what;
        EXPECT_FALSE(sidebar().eventHookInstalled()) << what;
        sidebar().setExpanded(false);
        sidebar().setLocked(false);
        EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Collapsed) << what;
    }
}

TEST_F(TabPageSidebar, PressesAndDeactivationWhileOut)
{
    // The event is made by a function rather than stored, because its position depends on where
    // the windows are once the flyout is out; the table itself is filled before that.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<wxEvent>()> event;
        bool collapses;
    };
    const auto pressOn = [this](wxEventType type, wxWindow* window, wxPoint screen) {
        // A mouse event carries client coordinates of its window, so the screen point is converted
        // for the window that is said to be pressed.
        auto press = std::make_unique<wxMouseEvent>(type);
        press->SetEventObject(window);
        press->SetPosition(window->ScreenToClient(screen));
        return press;
    };
    const std::vector<Case> cases = {
        {"left press on the flyout's list",
         [&] { return pressOn(wxEVT_LEFT_DOWN, sidebar().list(), overFlyoutBeyondStrip()); }, false},
        {"left press on the strip", [&] { return pressOn(wxEVT_LEFT_DOWN, &sidebar(), overSidebar()); }, false},
        {"left press on the pages",
         [&] { return pressOn(wxEVT_LEFT_DOWN, tab().pageContainer(), overPages()); }, true},
        {"right press on the pages",
         [&] { return pressOn(wxEVT_RIGHT_DOWN, tab().pageContainer(), overPages()); }, true},
        {"middle press on the pages",
         [&] { return pressOn(wxEVT_MIDDLE_DOWN, tab().pageContainer(), overPages()); }, true},
        {"application deactivated", [] { return std::make_unique<wxActivateEvent>(wxEVT_ACTIVATE_APP, false); }, true},
        {"application activated", [] { return std::make_unique<wxActivateEvent>(wxEVT_ACTIVATE_APP, true); }, false},
    };
    for (const Case& c : cases) {
        popOutByHovering();
        // The mouse stays inside the flyout throughout, so a flyout that goes in does so because
        // of the event and not because the mouse has left.
        m_mouse = overFlyoutBeyondStrip();
        const std::unique_ptr<wxEvent> event = c.event();
        sidebar().filterEvent(*event);
        EXPECT_EQ(!sidebar().isPoppedOut(), c.collapses) << c.what;
        EXPECT_EQ(!sidebar().eventHookInstalled(), c.collapses) << c.what;
        // Takes in the flyout for the cases that leave it out, so that each case begins with a
        // fresh pop-out; for the others it changes nothing.
        sidebar().collapse();
        expectCollapsed(c.what);
    }
}

TEST_F(TabPageSidebar, MouseLeavingTheFlyoutTakesItIn)
{
    popOutByHovering();
    wxIdleEvent idle;
    m_mouse = overFlyoutBeyondStrip();
    // An idle event carries no position, so the filter asks for the mouse. Two in a row show that
    // the flyout stays for as long as the mouse is over it.
    sidebar().filterEvent(idle);
    sidebar().filterEvent(idle);
    EXPECT_TRUE(sidebar().isPoppedOut());
    m_mouse = overPages();
    sidebar().filterEvent(idle);
    expectCollapsed("mouse over the pages");
}

TEST_F(TabPageSidebar, ChoosingAPageInTheFlyoutShowsItAndTakesItIn)
{
    popOutByHovering();
    // Where the mouse is decides what a choice does: beyond the strip it would be left lying over
    // the new page, so the flyout goes in; over the strip, as in the second half, it stays.
    m_mouse = overFlyoutBeyondStrip();
    choose(configure::ChannelsPage);
    EXPECT_EQ(tab().currentPageName(), kelm::String(L"channels"));
    EXPECT_EQ(shownPage(), entry(configure::ChannelsPage).window);
    expectCollapsed("page chosen beside the strip");

    // Chosen with the mouse over the strip itself, the flyout stays.
    popOutByHovering();
    m_mouse = overSidebar();
    choose(configure::CanPage);
    EXPECT_EQ(shownPage(), entry(configure::CanPage).window);
    EXPECT_TRUE(sidebar().isPoppedOut());
}

TEST_F(TabPageSidebar, NewSidebarStartsInTheStoredState)
{
    sidebar().setExpanded(true);
    sidebar().setLocked(true);
    // The new frame has a sidebar that nobody told anything, so its state can only come from the
    // stored keys.
    newFrame();
    EXPECT_TRUE(sidebar().isExpanded());
    EXPECT_TRUE(sidebar().isLocked());
    EXPECT_EQ(sidebar().state(), SidebarFlyout::State::Expanded);
    EXPECT_TRUE(tab().isSidebarExpanded());
    EXPECT_TRUE(tab().isSidebarLocked());

    // Goes through the tab instead of the sidebar and must store the same key, without touching
    // the other one.
    tab().setSidebarExpanded(false);
    EXPECT_FALSE(SidebarKeysCleared::stored(ConfigPageSidebar::ExpandedKey));
    EXPECT_TRUE(SidebarKeysCleared::stored(ConfigPageSidebar::LockedKey));
    newFrame();
    EXPECT_FALSE(sidebar().isExpanded());
    EXPECT_TRUE(sidebar().isLocked());

    // A value stored in another form is read as a boolean.
    UserSettings::instance().setValue(ConfigPageSidebar::ExpandedKey, kelm::Variant(1));
    UserSettings::instance().setValue(ConfigPageSidebar::LockedKey, kelm::Variant(0));
    newFrame();
    EXPECT_TRUE(sidebar().isExpanded());
    EXPECT_FALSE(sidebar().isLocked());
}

// ---- Status bar

class TabStatusFields : public TabPages
{
protected:
    TabStatusFields()
    {
        // The pending events are run so that the bar has its final size before a test reads its
        // fields.
        m_frame->show();
        testsupport::runPendingEvents();
    }
    StatusBar& bar() { return *frame().statusBar(); }

    // Measures on a screen DC with the font handed in, apart from the bar's own calculation, so
    // the expected width follows whatever font the system provides.
    static int sixteenEights(const wxFont& font)
    {
        wxScreenDC dc;
        dc.SetFont(font);
        return dc.GetTextExtent(L"8888888888888888").x;
    }
    wxRect field(int index)
    {
        wxRect rect;
        EXPECT_TRUE(bar().GetFieldRect(index, rect));
        return rect;
    }
};

TEST_F(TabStatusFields, FixedFieldsAreEquallyWideSixMoreThanSixteenEights)
{
    ASSERT_EQ(bar().GetFieldsCount(), 4);
    EXPECT_EQ(bar().GetName(), wxString("statusBar"));
    const int w = sixteenEights(bar().GetFont());
    // In wxWidgets a negative width marks a field that takes what the fixed ones leave; -1 gives
    // it one share.
    EXPECT_EQ(bar().GetStatusWidth(0), -1);
    // The 6 is the gauge's margin, 3 pixels on either side. If sixteen eights measure 112, the
    // field is 118 wide and the gauge, 112 wide and placed 3 pixels in, ends 3 pixels before the
    // field does.
    for (int index = 1; index < 4; ++index)
        EXPECT_EQ(bar().GetStatusWidth(index), w + 6) << index;
    EXPECT_EQ(field(1).width, field(2).width);
    EXPECT_EQ(field(2).width, field(3).width);

    wxGauge* const gauge = bar().gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetName(), wxString("gauge"));
    EXPECT_FALSE(gauge->IsShown());
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetSize(), wxSize(w, 15));
}

TEST_F(TabStatusFields, FixedFieldsWidenTogetherWithALargerFont)
{
    const int normal = bar().GetStatusWidth(1);
    auto* const host = new wxFrame(nullptr, wxID_ANY, L"large font");   // destroyed below
    wxFont large = bar().GetFont();
    large.SetPointSize(large.GetPointSize() * 2);
    // The font is set before the bar is created, because a wxWindow takes over its parent's font
    // when it is made.
    host->SetFont(large);
    auto* const larger = new StatusBar(host);
    host->SetStatusBar(larger);
    const int w = sixteenEights(larger->GetFont());
    // Whether the bar inherits the font depends on the platform and theme. Where it does not, the
    // test is skipped; the host is destroyed first because GTEST_SKIP returns at once.
    if (larger->GetFont().GetPointSize() != large.GetPointSize()) {
        host->Destroy();
        GTEST_SKIP() << "the status bar did not take its parent's font";
    }
    EXPECT_GT(w, sixteenEights(bar().GetFont()));
    for (int index = 1; index < 4; ++index) {
        EXPECT_EQ(larger->GetStatusWidth(index), w + 6) << index;
        EXPECT_GT(larger->GetStatusWidth(index), normal) << index;
    }
    // Destroy only schedules a top-level window for deletion; running the pending events lets that
    // happen before the fixture takes down its own frame.
    host->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(TabStatusFields, FieldZeroTextReachesTheLabel)
{
    for (const wchar_t* text : {L"Saving setup", L"", L" x "}) {
        bar().SetStatusText(text, 0);
        EXPECT_EQ(bar().label()->fullText(), kelm::String(text)) << text;
    }
    // Without a field number wxFrame writes to field 0, so this has to end in the label as well.
    frame().SetStatusText(L"From the frame");
    EXPECT_EQ(bar().label()->fullText(), kelm::String(L"From the frame"));
    // Another field's text leaves the label alone.
    bar().SetStatusText(L"elsewhere", 1);
    EXPECT_EQ(bar().label()->fullText(), kelm::String(L"From the frame"));
}

TEST_F(TabStatusFields, ChildrenSitInTheirFieldsAfterASize)
{
    frame().SetSize(wxSize(1100, 700));
    testsupport::runPendingEvents();
    // Narrower by 20 and back again: the bar ends at its old width but has gone through two size
    // changes, so the children are placed by the size handling and not left from creation.
    bar().SetSize(bar().GetSize().x - 20, bar().GetSize().y);
    bar().SetSize(bar().GetSize().x + 20, bar().GetSize().y);
    testsupport::runPendingEvents();

    // The gap depends on the screen's vertical resolution, so it is taken from the layout's own
    // function instead of a fixed number.
    const int gap = statusbar::childGap(wxScreenDC().GetPPI().y);
    wxRect label = field(0);
    // The label moves right by the gap but keeps the field's full width; the attached-display
    // panel below follows the same rule.
    label.x += gap;
    EXPECT_EQ(bar().label()->GetRect(), label);
    EXPECT_EQ(bar().gauge()->GetPosition(), field(1).GetTopLeft() + wxPoint(3, 1));
    wxRect attached = field(2);
    attached.x += gap;
    EXPECT_EQ(static_cast<wxWindow*>(bar().attachedDisplay())->GetRect(), attached);
    // Deflate(3, 1) takes 3 pixels off the left and right and 1 off the top and bottom: a field of
    // 118 by 20 leaves 112 by 18.
    EXPECT_EQ(static_cast<wxWindow*>(bar().setupCheckPanel())->GetRect(), field(3).Deflate(3, 1));
}

// ---- Attached display

TEST_F(TabPages, AttachedDisplaySwitchesBetweenItsTwoStates)
{
    const auto iconIs = [](const AttachedDisplayPanel& panel, const char* file) {
        return panel.image()->icon() == kelm::gui::wx::findIcon(file);
    };
    // Guards the checks that follow: if both names led to the same icon, iconIs would hold for
    // either state and prove nothing.
    ASSERT_FALSE(kelm::gui::wx::findIcon("connect.png") == kelm::gui::wx::findIcon("disconnect.png"));
    auto* const panel = new AttachedDisplayPanel(&frame());   // a child of the frame
    EXPECT_FALSE(panel->isConnected());
    EXPECT_EQ(panel->label()->fullText(), kelm::String(L"Disconnected"));
    EXPECT_TRUE(iconIs(*panel, "disconnect.png"));

    panel->showAttachedDisplay(kelm::String(L"PX76 Pro"));
    EXPECT_TRUE(panel->isConnected());
    EXPECT_EQ(panel->label()->fullText(), kelm::String(L"PX76 Pro"));
    EXPECT_TRUE(iconIs(*panel, "connect.png"));
    EXPECT_TRUE(panel->image()->bitmap().IsOk());

    // No value means no display. It has to undo both the name and the icon, so the panel ends
    // exactly as it started.
    panel->showAttachedDisplay(std::nullopt);
    EXPECT_FALSE(panel->isConnected());
    EXPECT_EQ(panel->label()->fullText(), kelm::String(L"Disconnected"));
    EXPECT_TRUE(iconIs(*panel, "disconnect.png"));

    // The status bar's own indicator starts disconnected.
    AttachedDisplayPanel* const bars = frame().statusBar()->attachedDisplay();
    ASSERT_NE(bars, nullptr);
    EXPECT_FALSE(bars->isConnected());
    EXPECT_TRUE(iconIs(*bars, "disconnect.png"));
}

// ---- File info page

class TabFileInfoPage : public TabPages
{
protected:
    // A locked setup file: its binary's digests and name, and, when asked, the source part.
    std::shared_ptr<SetupModel> lockedFile(bool withSource, const std::string& stem = "info", bool sealed = false)
    {
        // The two parts have digests of their own under the same VID_SHA_DIGEST, once on item and
        // once on templateItem. All values differ, so a control that reads the wrong part shows up
        // as a wrong text. sealed counts only together with withSource, as the data belongs to the
        // source part.
        LockedSetup locked;
        locked.create();
        locked.setDisplayType(mainframetest::offeredType());
        locked.setSetupName("Race car");
        OB5_setUtf8(locked.item(), VID_RAW_MD5, "0123456789ABCDEF0123456789ABCDEF");
        OB5_setUtf8(locked.item(), VID_SHA_DIGEST, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        if (withSource) {
            locked.setFileName(L"/home/user/setups/car.ksm");
            OB5_setUtf8(locked.templateItem(), VID_FILE_MD5, "FEDCBA9876543210FEDCBA9876543210");
            OB5_setUtf8(locked.templateItem(), VID_SHA_DIGEST, "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
            const std::uint8_t data[] = {9, 8, 7};
            if (sealed)
                OB5_setValue(locked.templateItem(), VID_DATA, data, sizeof data);
        }
        // A test that needs two files gives each its own stem, since both land in the same
        // temporary directory.
        const kelm::String path = mainframetest::pathOf(m_dir / mainframetest::setupFileName(stem));
        // 0 is success; the setup is then opened from disk, so the page is tested on what the file
        // really holds.
        EXPECT_EQ(locked.save(path), 0);
        auto setup = openSetupModel(path);
        EXPECT_EQ(setup->setupKind(), 2);
        return setup;
    }

    FileInfoTab& page()
    {
        // Made on first use, so a test that works with the tab's own file info page gets no second
        // one. The frame owns the page and m_page is not reset, so newFrame must not be called
        // once a test has used this.
        if (m_page == nullptr)
            m_page = new FileInfoTab(&frame());   // a child of the frame
        return *m_page;
    }
    static kelm::String text(wxTextCtrl* control) { return kelm::String(control->GetValue().ToStdWstring()); }

    FileInfoTab* m_page = nullptr;
};

TEST_F(TabFileInfoPage, LockedSetupWithoutSourceShowsTheBinary)
{
    page().setSetup(lockedFile(false));
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(text(page().binaryShaText()), kelm::String(L"da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(text(page().setupNameText()), kelm::String(L"Race car"));
    // Without the source part its three controls are empty, and there is nothing to explore or
    // extract.
    EXPECT_TRUE(text(page().fileNameText()).empty());
    EXPECT_TRUE(text(page().sourceMd5Text()).empty());
    EXPECT_TRUE(text(page().sourceShaText()).empty());
    EXPECT_FALSE(page().exploreButton()->IsEnabled());
    EXPECT_FALSE(page().extractButton()->IsEnabled());
    EXPECT_EQ(page().GetName(), wxString("FileInfoTab"));
}

TEST_F(TabFileInfoPage, SourcePartEnablesExploreAndAnotherSetupReplacesIt)
{
    page().setSetup(lockedFile(true, "with-source"));
    EXPECT_EQ(text(page().fileNameText()), kelm::String(L"/home/user/setups/car.ksm"));
    EXPECT_EQ(text(page().sourceMd5Text()), kelm::String(L"FEDCBA9876543210FEDCBA9876543210"));
    EXPECT_EQ(text(page().sourceShaText()), kelm::String(L"2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"));
    EXPECT_TRUE(page().exploreButton()->IsEnabled());
    // No extraction installed: held disabled.
    EXPECT_FALSE(page().extractButton()->IsEnabled());

    // A second locked setup without source: its empty texts replace the first's.
    page().setSetup(lockedFile(false, "without-source"));
    EXPECT_TRUE(text(page().fileNameText()).empty());
    EXPECT_TRUE(text(page().sourceMd5Text()).empty());
    EXPECT_FALSE(page().exploreButton()->IsEnabled());
}

// The extraction installed for one test.
struct ScopedExtractHandler
{
    // The handler belongs to the class, not to a page, so it would stay for the tests that follow;
    // the destructor takes it away even when an assertion ends the test early.
    explicit ScopedExtractHandler(FileInfoTab::ExtractHandler handler) { FileInfoTab::setExtractHandler(std::move(handler)); }
    ~ScopedExtractHandler() { FileInfoTab::setExtractHandler({}); }
};

TEST_F(TabFileInfoPage, ExtractNeedsTheInstalledHandlerAndTheSealedSource)
{
    // Declared before the handler that writes to it, so the list is still there until the handler
    // has been removed.
    std::vector<std::pair<wxWindow*, std::shared_ptr<::Setup>>> runs;
    const ScopedExtractHandler installed(
        [&runs](wxWindow* parent, const std::shared_ptr<::Setup>& setup) { runs.emplace_back(parent, setup); });

    page().setSetup(lockedFile(true, "plain"));
    // The handler is installed, but this file has a source part without data. Extract needs both,
    // as the sealed file shows.
    EXPECT_FALSE(page().extractButton()->IsEnabled());
    const auto sealed = lockedFile(true, "sealed", true);
    page().setSetup(sealed);
    EXPECT_TRUE(page().extractButton()->IsEnabled());
    page().onExtract();
    ASSERT_EQ(runs.size(), 1u);
    // The handler is given the frame as its parent window, not the page, along with the very setup
    // the page shows.
    EXPECT_EQ(runs[0].first, static_cast<wxWindow*>(&frame()));
    EXPECT_EQ(runs[0].second, std::shared_ptr<::Setup>(sealed));
}

TEST_F(TabFileInfoPage, OrdinarySetupLeavesTheControlsAsTheyWere)
{
    page().setSetup(lockedFile(true));
    // The ordinary setup does not clear the page: texts and buttons still show the locked one.
    // Hiding and showing, which reads the setup again, must not empty them either.
    page().setSetup(ordinarySetup());
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(text(page().fileNameText()), kelm::String(L"/home/user/setups/car.ksm"));
    EXPECT_TRUE(page().exploreButton()->IsEnabled());
    page().Show(false);
    page().Show(true);
    EXPECT_EQ(text(page().setupNameText()), kelm::String(L"Race car"));
}

TEST_F(TabFileInfoPage, ChangedUpdateAndShowReadTheStoreAgain)
{
    const auto setup = lockedFile(false);
    page().setSetup(setup);
    // Goes through the model, and the page follows without being shown again.
    setup->setNotes(L"Fitted for the 2026 season");
    EXPECT_EQ(text(page().notesEdit()), kelm::String(L"Fitted for the 2026 season"));

    // A value changed under the page shows when the page is shown again, not when hidden.
    OB5_Item item = OB5_getItem(OB5_getRoot(setup->session().handle()), TID_SETUP, 0);
    ASSERT_NE(item, nullptr);
    // Written straight into the store and not through the model as the notes were, so the page
    // keeps its old text until something makes it read again.
    OB5_setUtf8(item, VID_RAW_MD5, "11111111111111111111111111111111");
    page().Show(false);
    // Hiding alone reads nothing; the new value appears with Show(true).
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"0123456789ABCDEF0123456789ABCDEF"));
    page().Show(true);
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"11111111111111111111111111111111"));

    // An update bracket that ends without changes reads nothing.
    OB5_setUtf8(item, VID_RAW_MD5, "22222222222222222222222222222222");
    page().onSetupUpdateEnd(false);
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"11111111111111111111111111111111"));
    // Same store, same value as for the call before; only the flag differs, so it is the flag that
    // makes the page read.
    page().onSetupUpdateEnd(true);
    EXPECT_EQ(text(page().binaryChecksumText()), kelm::String(L"22222222222222222222222222222222"));
}

TEST_F(TabFileInfoPage, TabBuildsThePageWithTheLockedSetup)
{
    const auto setup = lockedFile(false);
    // The tab has the setup before the page exists. selectPage builds the page and has to hand
    // over that same setup; this is the tab's own page, not the one page() makes.
    tab().setSetup(setup);
    ASSERT_TRUE(tab().selectPage(L"file_info"));
    FileInfoTab* const info = tab().fileInfoTab();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->setup(), std::shared_ptr<::Setup>(setup));
    EXPECT_EQ(text(info->binaryChecksumText()), kelm::String(L"0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_TRUE(tab().currentSubPageName().empty());
}

} // namespace
