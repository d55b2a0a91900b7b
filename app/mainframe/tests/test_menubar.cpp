// The main window's menus and tool bar made from the registry's actions: the seven menus with
// their items in order, the items that depend on the run (Edit Obsidia, the testing update
// check), the recent-files submenu, the tools with the web-site link at the right end and the
// link's background; then the same on the built main frame, with its enabling, and its tools'
// icons standing out from the bar in the light and the dark theme.
#include "frame/mainframe_appmainframe.h"
#include "menus/mainframe_actionstates.h"
#include "menus/mainframe_menubuilders.h"
#include "menus/mainframe_toolbarart.h"
#include "menus/mainframe_toolbarlink.h"
#include "menus/mainframe_website.h"
#include "support/mainframe_testactions.h"

#include "dialogs/actions_actionconfigdialog.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;
using mainframe_test::menuItemNames;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

const std::vector<std::string> MenuTitles = {"&File", "&Edit", "&Screen", "&View", "&Tools", "&Configure", "&Help"};

const std::vector<std::string> FileItems = {
    "actions/fileNew",
    "actions/fileOpen",
    "-",
    "Recent Files []",
    "-",
    "actions/fileSave",
    "actions/fileSaveAs",
    "actions/fileSaveNewVersion",
    "-",
    "actions/fileConvertSetup",
    "-",
    "actions/uploadToDisplay",
    "actions/downloadFromDisplay",
    "actions/exportLockedSetup",
    "actions/exportLoggerSetup",
    "Export Raw [actions/exportRawSetup, actions/exportSetupBinary]",
    "-",
    "actions/exportXml",
    "actions/importXml",
    "-",
    "actions/lockLayout",
    "-",
    "actions/audit",
    "actions/editObsidia",
    "-",
    "actions/exit",
};

const std::vector<std::string> ToolItems = {
    "actions/fileNew", "actions/fileOpen", "actions/fileSave", "-",  "actions/uploadToDisplay", "-",
    "actions/editCut", "actions/editCopy", "actions/editPaste", "-", "actions/undo",            "actions/redo",
    "-",               "actions/unitPreferences", "stretch 1",  "control hyperlink",
};

std::vector<std::string> menuTitles(const wxMenuBar& bar)
{
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
        titles.push_back(bar.GetMenuLabel(i).utf8_string());
    return titles;
}

// The tool bar's own item kinds, which it keeps private: after the toolkit's last kind.
constexpr int ControlKind = wxITEM_MAX;
constexpr int SpacerKind = wxITEM_MAX + 2;

std::vector<std::string> toolNames(wxAuiToolBar& toolBar)
{
    std::vector<std::string> names;
    for (int i = 0; i < static_cast<int>(toolBar.GetToolCount()); ++i) {
        wxAuiToolBarItem* const item = toolBar.FindToolByIndex(i);
        switch (item->GetKind()) {
        case wxITEM_SEPARATOR:
            names.emplace_back("-");
            break;
        case SpacerKind:
            names.push_back("stretch " + std::to_string(item->GetProportion()));
            break;
        case ControlKind:
            names.push_back("control " + item->GetWindow()->GetName().utf8_string());
            break;
        default: {
            const gui::Action* const action = gui::ActionHandler::instance().findAction(item->GetId());
            names.push_back(action != nullptr ? action->idText.utf8_string() : "unknown");
        }
        }
    }
    return names;
}

wxMenu* recentFilesMenuOf(const wxMenu& fileMenu)
{
    for (const wxMenuItem* const item : fileMenu.GetMenuItems()) {
        if (item->GetSubMenu() != nullptr && item->GetItemLabelText() == L"Recent Files")
            return item->GetSubMenu();
    }
    return nullptr;
}

std::vector<std::string> itemLabels(const wxMenu& menu)
{
    std::vector<std::string> labels;
    for (const wxMenuItem* const item : menu.GetMenuItems())
        labels.push_back(item->GetItemLabel().utf8_string());
    return labels;
}

// A recent-files store holding paths (an empty path is an empty entry).
void writeRecentFiles(const std::filesystem::path& file, const std::vector<std::string>& paths)
{
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recent_files last_file=\"\"><files length=\"" << paths.size()
        << "\">";
    for (const std::string& path : paths)
        out << "<item>" << path << "</item>";
    out << "</files></recent_files>\n";
}

RecentFileList recentFiles(const testsupport::TempDir& dir, const std::vector<std::string>& paths)
{
    const std::filesystem::path file = dir / ("recent" + std::to_string(paths.size()) + ".xml");
    writeRecentFiles(file, paths);
    RecentFileList list;
    list.load(kelm::String(file.wstring()));
    return list;
}

class MenuBarTest : public testing::Test
{
protected:
    mainframe::MainMenus build(const mainframe::MenuOptions& options = {})
    {
        return mainframe::makeMainMenus(m_window.registry(), options);
    }

    mainframe_test::RegistryWindow m_window;
};

TEST_F(MenuBarTest, SevenMenusWithTheirItemsInOrder)
{
    const mainframe::MainMenus menus = build();
    const wxMenuBar& bar = *menus.bar;
    ASSERT_THAT(menuTitles(bar), ElementsAreArray(MenuTitles));
    EXPECT_EQ(menus.file, bar.GetMenu(0));
    EXPECT_EQ(menus.screen, bar.GetMenu(2));
    EXPECT_EQ(menus.configure, bar.GetMenu(5));
    EXPECT_EQ(menus.recentFiles, recentFilesMenuOf(*menus.file));

    EXPECT_THAT(menuItemNames(*bar.GetMenu(0)), ElementsAreArray(FileItems));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(1)),
                ElementsAre("actions/undo", "actions/redo", "actions/undoHistory", "-", "actions/editCut",
                            "actions/editCopy", "actions/editPaste", "actions/editDelete", "-", "actions/selectAll",
                            "actions/selectNone", "-", "actions/group", "actions/ungroup", "-", "actions/raise",
                            "actions/lower", "actions/raiseToTop", "actions/lowerToBottom", "-",
                            "actions/selectPrevious", "actions/selectNext"));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(2)),
                ElementsAre("actions/screenClear", "actions/screenMove", "actions/screenDuplicate",
                            "actions/screenImport", "actions/screenExport", "-", "actions/screenSelect",
                            "actions/screenEnable"));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(3)),
                ElementsAre("actions/toggleFullscreen", "-", "actions/resetWorkspaceLayout", "-",
                            "actions/hexCanIDs", "-", "actions/setupCheck"));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(4)),
                ElementsAre("actions/programClock", "actions/uploadFirmware", "actions/uniqueFonts", "actions/trackDB"));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(5)),
                ElementsAre("actions/unitPreferences", "actions/preferences", "actions/keyboardShortcuts",
                            "actions/openLastSetupAtStartup", "actions/darkTheme"));
    EXPECT_THAT(menuItemNames(*bar.GetMenu(6)), ElementsAre("actions/help", "actions/about", "-",
                                                            "actions/checkForUpdate", "actions/updateUseBetaChannel"));

    // Labels and texts are the help entries'; the submenu's text is its own.
    const wxMenuItem* const save = bar.GetMenu(0)->FindItem(m_window.registry().fileSave.id);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetItemLabelText(), L"Save Setup");
    EXPECT_EQ(save->GetHelp(), L"Save setup to disk");
    EXPECT_EQ(bar.GetMenu(0)->FindItemByPosition(3)->GetHelp(), L"Select from recently opened or saved setup files.");
}

TEST_F(MenuBarTest, NoMenuShowsCloseSetup)
{
    const mainframe::MainMenus menus = build({false, true});
    for (std::size_t i = 0; i < menus.bar->GetMenuCount(); ++i)
        EXPECT_FALSE(mainframe_test::menuHoldsId(*menus.bar->GetMenu(i), m_window.registry().closeSetup.id)) << i;
}

TEST_F(MenuBarTest, HelpGenerationLeavesOutEditObsidia)
{
    const mainframe::MainMenus menus = build({true, false});
    std::vector<std::string> expected = FileItems;
    std::erase(expected, "actions/editObsidia");
    EXPECT_THAT(menuItemNames(*menus.file), ElementsAreArray(expected));
}

TEST_F(MenuBarTest, TheTestingUpdateCheckOnlyWithItsVariableSet)
{
    const struct
    {
        const char* value;
        bool shown;
    } cases[] = {{nullptr, false}, {"", false}, {"https://updates.test/ksm.xml", true}};
    for (const auto& c : cases) {
        const testsupport::ScopedEnv variable(mainframe::UpdatesTestingUrlVariable, c.value);
        EXPECT_EQ(mainframe::updatesTestingUrlSet(), c.shown) << (c.value ? c.value : "unset");
        const mainframe::MainMenus menus = build({false, mainframe::updatesTestingUrlSet()});
        const std::vector<std::string> help = menuItemNames(*menus.bar->GetMenu(6));
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.back() == "actions/checkForUpdateTest", c.shown) << (c.value ? c.value : "unset");
    }
}

// Rebuilding the File menu in place gives the same items, a fresh empty submenu, and items that
// still follow their actions.
TEST_F(MenuBarTest, TheFileMenuRebuildsInPlace)
{
    const mainframe::MainMenus menus = build();
    gui::MenuPopup* const recent = mainframe::fillFileMenu(*menus.file, m_window.registry(), {});
    EXPECT_EQ(recent, recentFilesMenuOf(*menus.file));
    EXPECT_THAT(menuItemNames(*menus.file), ElementsAreArray(FileItems));

    gui::setActionEnabled(m_window.registry().fileSave, false);
    gui::update();
    EXPECT_FALSE(menus.file->FindItem(m_window.registry().fileSave.id)->IsEnabled());
    gui::setActionEnabled(m_window.registry().fileSave, true);
    gui::update();
    EXPECT_TRUE(menus.file->FindItem(m_window.registry().fileSave.id)->IsEnabled());
}

TEST_F(MenuBarTest, RecentFilesShowOnlyTheListsEntriesNumberedFromOne)
{
    const testsupport::TempDir dir;
    const mainframe::MainMenus menus = build();
    gui::MenuPopup& recent = *menus.recentFiles;
    actions::ActionRegistry& registry = m_window.registry();

    mainframe::fillRecentFilesMenu(recent, registry, recentFiles(dir, {}), false);
    EXPECT_EQ(recent.GetMenuItemCount(), 0U);

    mainframe::fillRecentFilesMenu(recent, registry, recentFiles(dir, {"/s/a.ksm", "/s/b&c.ksm", "/s/d.ksm", "/s/e.ksm"}),
                                   false);
    EXPECT_THAT(itemLabels(recent), ElementsAre("&1 /s/a.ksm", "&2 /s/b&&c.ksm", "&3 /s/d.ksm", "&4 /s/e.ksm"));

    // A shorter list after a longer one: the old fourth entry is gone.
    mainframe::fillRecentFilesMenu(recent, registry, recentFiles(dir, {"/s/x.ksm", "/s/y.ksm"}), true);
    EXPECT_THAT(itemLabels(recent), ElementsAre("&1 /s/x.ksm", "&2 /s/y.ksm"));

    // An empty entry is not shown; the others keep their places' numbers.
    mainframe::fillRecentFilesMenu(recent, registry, recentFiles(dir, {"/s/p.ksm", "", "/s/q.ksm"}), false);
    EXPECT_THAT(itemLabels(recent), ElementsAre("&1 /s/p.ksm", "&3 /s/q.ksm"));

    // The items are the recent-file actions, so choosing one names its index.
    EXPECT_EQ(recent.FindItemByPosition(1)->GetId(), registry.recentFiles[2].id);
}

class MainToolBarTest : public testing::Test
{
protected:
    explicit MainToolBarTest(long style = wxAUI_TB_DEFAULT_STYLE)
        : m_toolBar(new gui::AuiToolBar(&m_window.frame(), wxID_ANY, wxDefaultPosition, wxDefaultSize, style))
    {
        m_toolBar->SetArtProvider(std::make_unique<CustomToolBarArt>().release());   // the tool bar owns it
        auto sizer = std::make_unique<wxBoxSizer>(wxVERTICAL);
        sizer->Add(m_toolBar, 0, wxEXPAND);
        m_window.frame().SetSizer(sizer.release());
        m_window.frame().SetClientSize(900, 300);
    }

    gui::Hyperlink* fill(gui::Hyperlink* link = nullptr)
    {
        return mainframe::fillMainToolBar(*m_toolBar, m_window.registry(), link);
    }

    mainframe_test::RegistryWindow m_window;
    gui::AuiToolBar* m_toolBar;   // the frame's child
};

TEST_F(MainToolBarTest, ToolsInOrderWithTheLinkAtTheRightEnd)
{
    gui::Hyperlink* const link = fill();
    ASSERT_NE(link, nullptr);
    EXPECT_THAT(toolNames(*m_toolBar), ElementsAreArray(ToolItems));
    EXPECT_EQ(link->GetParent(), m_toolBar);

    m_window.frame().Show();
    m_window.frame().Layout();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_toolBar->GetClientSize().x > 800; }));
    m_window.frame().Layout();
    testsupport::runPendingEvents();
    const int right = m_toolBar->GetClientSize().x;
    EXPECT_GT(link->GetRect().GetLeft(), right / 2);
    EXPECT_LE(link->GetRect().GetRight(), right);
    EXPECT_GE(link->GetRect().GetRight(), right - 12);
    testsupport::saveScreenshot(&m_window.frame(), "mainframe-toolbar");
}

TEST_F(MainToolBarTest, TheLinkIsMadeOnceAndKeptAcrossRebuilds)
{
    gui::Hyperlink* const link = fill();
    EXPECT_EQ(fill(link), link);
    EXPECT_THAT(toolNames(*m_toolBar), ElementsAreArray(ToolItems));
    int links = 0;
    for (const wxWindow* const child : m_toolBar->GetChildren())
        links += dynamic_cast<const gui::Hyperlink*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(links, 1);
}

TEST_F(MainToolBarTest, TheLinkShowsTheSiteInABoldUnderlinelessFont)
{
    gui::Hyperlink* const link = fill();
    EXPECT_EQ(link->GetName(), L"hyperlink");
    EXPECT_EQ(link->GetLabel(), mainframe::WebSiteLabel);
    EXPECT_EQ(link->GetURL(), mainframe::WebSiteAddress);
    EXPECT_TRUE(link->HasFlag(wxHL_ALIGN_CENTRE));
    EXPECT_TRUE(link->HasFlag(wxHL_CONTEXTMENU));
    EXPECT_FALSE(link->HasFlag(wxHL_ALIGN_LEFT));

    const wxFont font = link->GetFont();
    EXPECT_EQ(font.GetPointSize(), 10);
    EXPECT_EQ(font.GetNumericWeight(), 700);
    EXPECT_FALSE(font.GetUnderlined());
    const int width = link->GetTextExtent(mainframe::WebSiteLabel).GetWidth() + 8;
    EXPECT_EQ(link->GetMinSize().GetWidth(), width);
    EXPECT_EQ(link->GetSize().GetWidth(), width);
    EXPECT_EQ(link->GetHoverColour(), wxColour(181, 131, 14));

    // A click opens the site.
    std::vector<kelm::String> opened;
    const gui::Hyperlink::Opener previous = gui::Hyperlink::setOpener([&opened](const kelm::String& url) {
        opened.push_back(url);
        return true;
    });
    wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(click);
    gui::Hyperlink::setOpener(previous);
    EXPECT_THAT(opened, ElementsAre(kelm::String(mainframe::WebSiteAddress)));
}

// Normal and visited text alike: white on the dark tool bar, the dark slate otherwise; the
// hover colour does not change with the theme.
TEST_F(MainToolBarTest, TheLinksTextFollowsTheTheme)
{
    const int theme = testsupport::testApp().theme();
    const struct
    {
        int theme;
        wxColour text;
    } cases[] = {{0, wxColour(44, 59, 62)}, {1, wxColour(255, 255, 255)}, {2, wxColour(255, 255, 255)}};
    for (const auto& c : cases) {
        testsupport::testApp().setTheme(c.theme);
        auto* const link = new mainframe::ToolBarLink(m_toolBar, mainframe::WebSiteLabel, mainframe::WebSiteAddress);
        EXPECT_EQ(link->GetNormalColour(), c.text) << "theme " << c.theme;
        EXPECT_EQ(link->GetVisitedColour(), c.text) << "theme " << c.theme;
        EXPECT_EQ(link->GetHoverColour(), wxColour(181, 131, 14)) << "theme " << c.theme;
        link->Destroy();
    }
    testsupport::testApp().setTheme(theme);
}

// The colour of each pixel row of image at column x.
std::vector<std::uint32_t> column(const wxImage& image, int x, int top, int rows)
{
    std::vector<std::uint32_t> colours;
    for (int y = top; y < top + rows; ++y)
        colours.push_back((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
    return colours;
}

wxImage drawn(const wxSize& size, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

// Behind the text the link shows the section of the tool bar's background it covers.
TEST_F(MainToolBarTest, TheLinksBackgroundIsTheToolBarsUnderIt)
{
    gui::Hyperlink* const link = fill();
    m_toolBar->SetSize(900, 40);
    link->SetSize(60, 20);
    link->Move(300, 11);
    auto* const ownLink = dynamic_cast<mainframe::ToolBarLink*>(link);
    ASSERT_NE(ownLink, nullptr);

    const wxImage whole = drawn(m_toolBar->GetClientSize(), [this](wxDC& dc) {
        m_toolBar->GetArtProvider()->DrawBackground(dc, m_toolBar, wxRect(m_toolBar->GetClientSize()));
    });
    const wxImage behind = drawn(link->GetClientSize(), [ownLink](wxDC& dc) { ownLink->drawBackground(dc); });
    // The tool bar's background changes from top to bottom, so a section taken from the wrong
    // height shows.
    ASSERT_NE(column(whole, 0, 0, 1), column(whole, 0, 39, 1));
    EXPECT_EQ(column(behind, 5, 0, 20), column(whole, 305, 11, 20));
    EXPECT_EQ(column(behind, 50, 0, 20), column(whole, 350, 11, 20));
}

class PlainToolBarTest : public MainToolBarTest
{
protected:
    PlainToolBarTest() : MainToolBarTest(wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND) {}
};

TEST_F(PlainToolBarTest, OnAPlainToolBarTheLinkFillsWithItsColour)
{
    gui::Hyperlink* const link = fill();
    m_toolBar->SetBackgroundColour(wxColour(10, 120, 200));
    link->SetSize(60, 20);
    auto* const ownLink = dynamic_cast<mainframe::ToolBarLink*>(link);
    ASSERT_NE(ownLink, nullptr);
    const wxImage behind = drawn(link->GetClientSize(), [ownLink](wxDC& dc) { ownLink->drawBackground(dc); });
    const std::vector<std::uint32_t> plain(20, 0x0A78C8);
    EXPECT_EQ(column(behind, 0, 0, 20), plain);
    EXPECT_EQ(column(behind, 59, 0, 20), plain);
}

// The frame reads the process-wide user settings, whose making applies the stored theme: the
// run makes them before any test, so a first use inside a test changes neither the theme nor
// the colours the later tests draw their tools and links in.
TEST(MainFrameTestRun, TheUserSettingsFirstUseLeavesTheRunsThemeAndColours)
{
    const int theme = testsupport::testApp().theme();
    const gui::Rgba face = gui::systemColourSource(15)->overrideColour();
    static_cast<void>(UserSettings::instance());
    EXPECT_EQ(testsupport::testApp().theme(), theme);
    EXPECT_TRUE(gui::systemColourSource(15)->overrideColour() == face);
}

// The main frame itself: its menus and tools as built, the enabling on it, its recent files.
class BuiltFrameTest : public testing::Test
{
protected:
    BuiltFrameTest()
    {
        mainframe_test::loadShippedHelp();
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(kelm::String::fromUtf8((m_dir / "shutdown_check.txt").string()));
        // The list is process-wide: a save in an earlier test leaves its path there.
        RecentFileList::instance().load(kelm::String::fromUtf8((m_dir / "no_recent_files.xml").string()));
    }
    ~BuiltFrameTest() override
    {
        delete m_frame;
        kelm::ShutdownChecker::resetForTests();
        AppMainFrame::setHelpGeneration(false);
    }

    // The frame with its menus built; a second build is the same as the first.
    AppMainFrame& frame()
    {
        if (m_frame == nullptr) {
            m_frame = new AppMainFrame;   // a top window: deleted by the fixture
            m_frame->buildMenuBar();
        }
        return *m_frame;
    }
    static bool isOn(const gui::Action& action) { return (action.flags & gui::Action::Enabled) != 0; }

    testsupport::TempDir m_dir;
    AppMainFrame* m_frame = nullptr;
};

TEST_F(BuiltFrameTest, TheMenuBarHasTheSevenMenus)
{
    const wxMenuBar* const bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_THAT(menuTitles(*bar), ElementsAreArray(MenuTitles));
    EXPECT_THAT(menuItemNames(*bar->GetMenu(0)), ElementsAreArray(FileItems));
    // Built again: one bar, the same menus, and the action changes reach the new bar's items
    // while the handler has let go of the old bar's menus, deleted with it.
    frame().buildMenuBar();
    wxMenuBar* const rebuilt = frame().GetMenuBar();
    EXPECT_THAT(menuTitles(*rebuilt), ElementsAreArray(MenuTitles));
    gui::Action& save = frame().actions().fileSave;
    for (const bool on : {false, true}) {
        gui::setActionEnabled(save, on);
        gui::update();
        EXPECT_EQ(rebuilt->GetMenu(0)->FindItem(save.id)->IsEnabled(), on);
    }
}

TEST_F(BuiltFrameTest, TheToolBarHasTheToolsAndTheLinkAtTheRightEnd)
{
    ASSERT_NE(frame().toolBar(), nullptr);
    EXPECT_THAT(toolNames(*frame().toolBar()), ElementsAreArray(ToolItems));
    frame().Show();
    testsupport::runPendingEvents();
    const wxWindow* const link = frame().toolBar()->FindWindow(L"hyperlink");
    ASSERT_NE(link, nullptr);
    EXPECT_GE(link->GetRect().GetRight(), frame().toolBar()->GetClientSize().x - 12);
}

TEST_F(BuiltFrameTest, TheFrameReadsItsRunsOptionsWhenItBuildsItsMenus)
{
    const testsupport::ScopedEnv variable(mainframe::UpdatesTestingUrlVariable, "https://updates.test/ksm.xml");
    AppMainFrame::setHelpGeneration(true);
    const wxMenuBar* const bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(mainframe_test::menuHoldsId(*bar->GetMenu(0), frame().actions().editObsidia.id));
    EXPECT_TRUE(mainframe_test::menuHoldsId(*bar->GetMenu(6), frame().actions().checkForUpdateTest.id));
}

// Without a setup or a focused panel: nothing to save or edit, the Screen menu's title off,
// Open on, the held actions off; the static forwarder reaches the same frame.
TEST_F(BuiltFrameTest, EnablingWithoutASetupOrAPanel)
{
    actions::ActionRegistry& registry = frame().actions();
    wxMenuBar* const bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsEnabledTop(2));
    gui::setActionEnabled(registry.fileSave, true);
    gui::setActionEnabled(registry.editCut, true);
    gui::setActionEnabled(registry.fileConvertSetup, true);

    AppMainFrame::updateMainFrameActionStates();
    EXPECT_FALSE(isOn(registry.fileSave));
    EXPECT_FALSE(isOn(registry.fileSaveAs));
    EXPECT_FALSE(isOn(registry.fileSaveNewVersion));
    EXPECT_FALSE(isOn(registry.editCut));
    EXPECT_FALSE(isOn(registry.screenClear));
    EXPECT_TRUE(isOn(registry.fileOpen));
    EXPECT_TRUE(isOn(registry.fileNew));
    for (const std::string_view identifier : mainframe::heldActions())
        EXPECT_FALSE(isOn(*registry.find(kelm::String::fromUtf8(std::string(identifier))))) << identifier;
    EXPECT_FALSE(bar->IsEnabledTop(2));
    // Applied to the items at once, not at the next idle time.
    EXPECT_FALSE(bar->GetMenu(0)->FindItem(registry.fileSave.id)->IsEnabled());
    EXPECT_TRUE(bar->GetMenu(0)->FindItem(registry.fileOpen.id)->IsEnabled());
}

// Held actions are off as soon as the menus exist, before any update of the states, and so
// are the items and tools that show them.
TEST_F(BuiltFrameTest, HeldActionsAreOffOnceTheMenusAreBuilt)
{
    actions::ActionRegistry& registry = frame().actions();
    for (const std::string_view identifier : mainframe::heldActions())
        EXPECT_FALSE(isOn(*registry.find(kelm::String::fromUtf8(std::string(identifier))))) << identifier;
    const wxMenuBar* const bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->GetMenu(0)->FindItem(registry.fileConvertSetup.id)->IsEnabled());
    EXPECT_FALSE(bar->FindItem(registry.checkForUpdate.id)->IsEnabled());
    EXPECT_FALSE(bar->FindItem(registry.trackDB.id)->IsEnabled());
    EXPECT_TRUE(bar->GetMenu(5)->FindItem(registry.openLastSetupAtStartup.id)->IsEnabled());
    EXPECT_TRUE(bar->GetMenu(5)->FindItem(registry.preferences.id)->IsEnabled());
    EXPECT_TRUE(bar->GetMenu(5)->FindItem(registry.keyboardShortcuts.id)->IsEnabled());
    if (frame().toolBar() != nullptr) {
        // Released: the upload command is built.
        EXPECT_TRUE(frame().toolBar()->GetToolEnabled(registry.uploadToDisplay.id));
        EXPECT_TRUE(frame().toolBar()->GetToolEnabled(registry.fileOpen.id));
    }
}

// A menu command reaches the frame's action once the menus are built: Keyboard Shortcuts opens
// the shortcut dialog as the frame's child.
TEST_F(BuiltFrameTest, MenuCommandsReachTheFramesActions)
{
    AppMainFrame& main = frame();
    const auto shortcutDialog = [&main]() -> wxWindow* {
        for (wxWindow* const child : main.GetChildren()) {
            if (dynamic_cast<actions::ActionConfigDialog*>(child) != nullptr)
                return child;
        }
        return nullptr;
    };
    ASSERT_EQ(shortcutDialog(), nullptr);
    wxCommandEvent command(wxEVT_MENU, main.actions().keyboardShortcuts.id);
    command.SetEventObject(&main);
    main.GetEventHandler()->ProcessEvent(command);
    wxWindow* const dialog = shortcutDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    dialog->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(BuiltFrameTest, EnableTopMenuFindsTheMenuByPointer)
{
    wxMenuBar* const bar = frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    frame().enableTopMenu(bar->GetMenu(4), false);
    EXPECT_FALSE(bar->IsEnabledTop(4));
    EXPECT_TRUE(bar->IsEnabledTop(3));
    frame().enableTopMenu(bar->GetMenu(4), true);
    EXPECT_TRUE(bar->IsEnabledTop(4));
    // A menu not in the bar changes nothing.
    gui::MenuPopup stray;
    frame().enableTopMenu(&stray, false);
    frame().enableTopMenu(nullptr, false);
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
        EXPECT_TRUE(bar->IsEnabledTop(i)) << i;
}

// The theme for a scope, as start-up applies it: the light one without overrides, or the dark
// one with its colours as a fresh installation chooses it. The theme and the overrides the
// process had come back after.
class RunTheme
{
public:
    explicit RunTheme(bool dark) : m_theme(testsupport::testApp().theme())
    {
        for (int i = 0; i < gui::SystemColourCount; ++i)
            m_overrides[static_cast<std::size_t>(i)] = gui::systemColourSource(i)->overrideColour();
        if (dark) {
            const UserSettings settings;
            return;
        }
        testsupport::testApp().setTheme(0);
        for (int i = 0; i < gui::SystemColourCount; ++i)
            gui::setSystemColourOverride(i, gui::Rgba{0, 0, 0, 0});
    }
    ~RunTheme()
    {
        testsupport::testApp().setTheme(m_theme);
        for (int i = 0; i < gui::SystemColourCount; ++i)
            gui::setSystemColourOverride(i, m_overrides[static_cast<std::size_t>(i)]);
    }
    RunTheme(const RunTheme&) = delete;
    RunTheme& operator=(const RunTheme&) = delete;

private:
    const int m_theme;
    std::array<gui::Rgba, gui::SystemColourCount> m_overrides{};
};

int luminance(const wxImage& image, int x, int y)
{
    return (299 * image.GetRed(x, y) + 587 * image.GetGreen(x, y) + 114 * image.GetBlue(x, y)) / 1000;
}

// The pixels inside tool's rect that stand out from the bar's ground: the bar's own art draws
// the ground, then the tool at the place the bar gives it, on a canvas reaching past the tool.
int standingOut(wxAuiToolBar& bar, wxAuiToolBarItem& tool)
{
    constexpr int Contrast = 64;
    constexpr int Margin = 8;
    const wxRect rect = bar.GetToolRect(tool.GetId());
    const wxSize canvas(rect.GetRight() + 1 + Margin, rect.GetBottom() + 1 + Margin);
    wxAuiToolBarArt& art = *bar.GetArtProvider();
    const wxImage ground = drawn(canvas, [&](wxDC& dc) { art.DrawBackground(dc, &bar, wxRect(canvas)); });
    const wxImage withTool = drawn(canvas, [&](wxDC& dc) {
        art.DrawBackground(dc, &bar, wxRect(canvas));
        if (tool.HasDropDown())
            art.DrawDropDownButton(dc, &bar, tool, rect);
        else
            art.DrawButton(dc, &bar, tool, rect);
    });
    int count = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x)
            count += std::abs(luminance(withTool, x, y) - luminance(ground, x, y)) >= Contrast ? 1 : 0;
    return count;
}

// Its own suite, so its theme changes run in a process of their own.
class BuiltFrameToolIconsTest : public BuiltFrameTest
{
};

// Every tool of the frame's bar, enabled or not, shows its icon in the theme the frame was
// made in: a tool without a bitmap, one sized below its icon or one of the other theme's ink
// (dark strokes on the dark bar) leaves the ground as it was.
TEST_F(BuiltFrameToolIconsTest, EveryToolShowsItsIconOnTheBarsGroundInBothThemes)
{
    constexpr int IconSide = 16;
    constexpr int FewestInkPixels = 12;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark theme" : "light theme");
        const RunTheme theme(dark);
        ASSERT_EQ(testsupport::testApp().theme(), dark ? 1 : 0);
        wxAuiToolBar& bar = *frame().toolBar();
        int tools = 0;
        for (int i = 0; i < static_cast<int>(bar.GetToolCount()); ++i) {
            wxAuiToolBarItem& tool = *bar.FindToolByIndex(i);
            if (tool.GetKind() != wxITEM_NORMAL && tool.GetKind() != wxITEM_CHECK)
                continue;
            ++tools;
            const gui::Action* const action = gui::ActionHandler::instance().findAction(tool.GetId());
            ASSERT_NE(action, nullptr);
            SCOPED_TRACE(action->idText.utf8_string());
            ASSERT_TRUE(tool.GetBitmapBundle().IsOk());
            EXPECT_EQ(tool.GetBitmapFor(&bar).GetLogicalWidth(), IconSide);
            const wxSize size = bar.GetToolRect(tool.GetId()).GetSize();
            EXPECT_GE(size.x, IconSide);
            EXPECT_GE(size.y, IconSide);
            const bool enabled = (tool.GetState() & wxAUI_BUTTON_STATE_DISABLED) == 0;
            EXPECT_GE(standingOut(bar, tool), FewestInkPixels) << (enabled ? "enabled" : "disabled");
        }
        EXPECT_EQ(tools, 10);
        delete m_frame;
        m_frame = nullptr;
    }
}

TEST_F(BuiltFrameTest, TheRecentFilesMenuFollowsTheList)
{
    // Built first: the frame reads the user's own list when it is made.
    frame();
    const std::filesystem::path file = m_dir / "recent_files.xml";
    writeRecentFiles(file, {"/setups/b.ksm", "/setups/a.ksm"});
    RecentFileList::instance().load(kelm::String(file.wstring()));
    frame().updateRecentFilesMenu(true);
    const wxMenu* const recent = recentFilesMenuOf(*frame().GetMenuBar()->GetMenu(0));
    ASSERT_NE(recent, nullptr);
    EXPECT_THAT(itemLabels(*recent), ElementsAre("&1 /setups/b.ksm", "&2 /setups/a.ksm"));

    // Rebuilding the File menu brings the entries back in its new submenu.
    frame().buildFileMenu();
    const wxMenu* const rebuilt = recentFilesMenuOf(*frame().GetMenuBar()->GetMenu(0));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_THAT(itemLabels(*rebuilt), ElementsAre("&1 /setups/b.ksm", "&2 /setups/a.ksm"));

    writeRecentFiles(file, {});
    RecentFileList::instance().load(kelm::String(file.wstring()));
    frame().updateRecentFilesMenu(false);
    EXPECT_EQ(recentFilesMenuOf(*frame().GetMenuBar()->GetMenu(0))->GetMenuItemCount(), 0U);
}

} // namespace
