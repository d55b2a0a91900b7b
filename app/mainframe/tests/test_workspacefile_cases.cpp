// The frame's workspace file and settings as a user meets them: damaged or partial layouts,
// panels that fail to read, unknown window classes, the reset question, the stored options and
// the last setup that has gone from disk; and the window glue's refusals and size forms.
#include "support/mainframe_answeredboxes.h"
#include "support/mainframe_framefixture.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_workspacepanel.h"
#include "support/mainframe_workspacetexts.h"

#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_framedecisions.h"
#include "panel/mainframe_workspacesetupstack.h"
#include "tab/mainframe_configuretab.h"
#include "workspace/mainframe_framesettings.h"
#include "workspace/mainframe_windowarchive.h"

#include "main/docking_maindockpanel.h"
#include "tree/docking_component.h"
#include "tree/docking_panel.h"

#include "registry/actions_registry.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using kelm::String;
using mainframe_test::FrameFixture;
using mainframe_test::WorkspaceTestPanel;
namespace fs = std::filesystem;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

constexpr const char* LoadFailedText = "Could not load the workspace layout.\r\nSetting to default.";

fs::path toPath(const String& path)
{
    return fs::path(path.ToStdString(wxConvUTF8));
}

bool isChecked(const kelm::gui::wx::Action& action)
{
    return (action.flags & kelm::gui::wx::Action::Checked) != 0;
}

void collectPanels(wxWindow* window, std::vector<WorkspaceTestPanel*>& out)
{
    for (wxWindow* const child : window->GetChildren()) {
        if (child->IsBeingDeleted())
            continue;
        if (auto* const panel = dynamic_cast<WorkspaceTestPanel*>(child))
            out.push_back(panel);
        collectPanels(child, out);
    }
}

class WorkspaceFileTest : public FrameFixture
{
protected:
    WorkspaceFileTest()
    {
        static const bool registered = [] {
            WorkspaceTestPanel::registerClass();
            return true;
        }();
        (void)registered;
        forgetStoredState();
    }
    ~WorkspaceFileTest() override
    {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        testsupport::runPendingEvents();
        forgetStoredState();
    }

    static void forgetStoredState()
    {
        std::error_code ignored;
        fs::remove(toPath(mainframe::workspaceFilePath()), ignored);
        fs::remove(toPath(UserSettings::userSettingsPath()), ignored);
        fs::remove(toPath(RecentFileList::recentFilesPath()), ignored);
        RecentFileList::instance().load(RecentFileList::recentFilesPath());
        for (const wchar_t* key : {mainframe::FrameGeometryKey, mainframe::DisplayIndexKey, mainframe::OpenLastSetupKey,
                                   mainframe::BetaChannelKey})
            UserSettings::instance().remove(key);
    }

    AppMainFrame* makeFrame()
    {
        auto* const frame = new AppMainFrame;   // deleted by the fixture
        return frame;
    }

    static void writeWorkspace(const std::string& text)
    {
        testsupport::writeFile(toPath(mainframe::workspaceFilePath()), text);
    }

    static std::vector<WorkspaceTestPanel*> panelsOf(AppMainFrame* frame)
    {
        std::vector<WorkspaceTestPanel*> panels;
        collectPanels(frame, panels);
        return panels;
    }

    // The configure tab is still in the layout tree, under the docking panel's root.
    static bool configureTabDocked(AppMainFrame* frame)
    {
        ConfigureTab* const tab = frame->configureTab();
        if (tab == nullptr)
            return false;
        docking::DockComponent* node = docking::DockPanel::findDockComponent(tab);
        if (node == nullptr)
            return false;
        while (node->parent() != nullptr)
            node = node->parent();
        return node == frame->dockPanel() || node == frame->dockPanel()->root();
    }

    static void expectStacksEmpty()
    {
        EXPECT_TRUE(mainframe::serializedWindowStack().empty());
        EXPECT_TRUE(workspaceSetupStack().empty());
    }
};

// ---- Reading the workspace file

// A file the frame can read but that holds no layout gives the configure tab alone, whatever
// the layout was before.
TEST_F(WorkspaceFileTest, AFileWithoutALayoutResetsToTheConfigureTabAlone)
{
    for (const char* text : {"<other><layout/></other>", "<workspace><other/></workspace>"}) {
        SCOPED_TRACE(text);
        AppMainFrame* const frame = makeFrame();
        writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
        frame->loadWorkspace();
        ASSERT_EQ(panelsOf(frame).size(), 1U);

        writeWorkspace(text);
        frame->loadWorkspace();
        EXPECT_TRUE(panelsOf(frame).empty());
        EXPECT_TRUE(configureTabDocked(frame));
        EXPECT_TRUE(m_presented.empty());
        expectStacksEmpty();
        EXPECT_TRUE(frame->dockPanel()->layoutEnabled());
        delete frame;
    }
}

// What the frame saves it reads back: the docked panel at its place with its title.
TEST_F(WorkspaceFileTest, ASavedLayoutReadsBackWithThePanelAndItsTitle)
{
    AppMainFrame* const frame = makeFrame();
    writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
    frame->loadWorkspace();
    std::vector<WorkspaceTestPanel*> panels = panelsOf(frame);
    ASSERT_EQ(panels.size(), 1U);
    EXPECT_EQ(panels.front()->title(), L"History");
    panels.front()->setTitle(L"Renamed");

    frame->saveWorkspace();
    expectStacksEmpty();
    frame->doResetWorkspace();
    ASSERT_TRUE(panelsOf(frame).empty());

    frame->loadWorkspace();
    panels = panelsOf(frame);
    ASSERT_EQ(panels.size(), 1U);
    EXPECT_EQ(panels.front()->title(), L"Renamed");
    // While it read, the panel itself was on top of the window stack.
    EXPECT_EQ(panels.front()->topWhileSerializing, panels.front());
    EXPECT_TRUE(configureTabDocked(frame));
    expectStacksEmpty();
    EXPECT_TRUE(m_presented.empty());
}

// A file that cannot be read is told with its exact text and leaves the default layout, the
// stacks and the layout updates as they were before the read.
TEST_F(WorkspaceFileTest, AFileThatCannotBeReadIsToldAndGivesTheDefaultLayout)
{
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"not XML", "this is no workspace"},
        {"cut short", "<workspace><layout><component class=\"DockSplitter\""},
    };
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        AppMainFrame* const frame = makeFrame();
        writeWorkspace(text);
        {
            const msgbox::AutomationScope automation;
            frame->loadWorkspace();
            const std::string error = msgbox::lastErrorText().ToStdString(wxConvUTF8);
            EXPECT_EQ(error.substr(0, std::string(LoadFailedText).size()), LoadFailedText);
        }
        EXPECT_TRUE(panelsOf(frame).empty());
        EXPECT_TRUE(configureTabDocked(frame));
        expectStacksEmpty();
        EXPECT_TRUE(frame->dockPanel()->layoutEnabled());
        EXPECT_FALSE(frame->IsFrozen());
        delete frame;
    }
}

// Without automation the same failure is one box.
TEST_F(WorkspaceFileTest, AFileThatCannotBeReadShowsOneBox)
{
    AppMainFrame* const frame = makeFrame();
    writeWorkspace("<workspace><layout>");
    frame->loadWorkspace();
    EXPECT_EQ(m_presented.size(), 1U);
    EXPECT_TRUE(configureTabDocked(frame));
}

// A window the layout cannot make or read is left out with a logged warning; the rest of the
// layout loads, nothing is asked, and the stacks are popped past the failed panel.
TEST_F(WorkspaceFileTest, AWindowThatCannotBeReadIsLoggedAndTheRestLoads)
{
    std::string unknown;
    for (const mainframe_test::WorkspaceText& text : mainframe_test::workspaceTexts())
        if (std::string(text.what) == "an unknown window class")
            unknown = text.text;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {unknown, "NoSuchPanel"},
        {mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel\" fail=\"1", "History"), "broken panel"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(reason);
        AppMainFrame* const frame = makeFrame();
        writeWorkspace(text);
        frame->loadWorkspace();
        EXPECT_GE(countLogged("AppMainFrame::onArchiveWarning: "), 1U);
        EXPECT_TRUE(logged(reason));
        EXPECT_TRUE(m_presented.empty());
        EXPECT_TRUE(panelsOf(frame).empty());
        EXPECT_TRUE(configureTabDocked(frame));
        expectStacksEmpty();
        EXPECT_TRUE(frame->dockPanel()->layoutEnabled());
        delete frame;
    }
}

// Whatever a user's file holds, the read ends with the configure tab in the layout, both
// stacks popped, layout updates running again and the frame thawed; a second save and read
// of the outcome gives the same panels.
TEST_F(WorkspaceFileTest, EveryUsersFileEndsWithTheTabAndTheStateRestored)
{
    for (const mainframe_test::WorkspaceText& text : mainframe_test::workspaceTexts()) {
        SCOPED_TRACE(text.what);
        AppMainFrame* const frame = makeFrame();
        writeWorkspace(text.text);
        {
            const msgbox::AutomationScope automation;
            frame->loadWorkspace();
        }
        EXPECT_TRUE(configureTabDocked(frame));
        expectStacksEmpty();
        EXPECT_TRUE(frame->dockPanel()->layoutEnabled());
        EXPECT_FALSE(frame->IsFrozen());
        const std::size_t panels = panelsOf(frame).size();
        frame->saveWorkspace();
        frame->loadWorkspace();
        EXPECT_EQ(panelsOf(frame).size(), panels);
        EXPECT_TRUE(configureTabDocked(frame));
        delete frame;
    }
}

// An archive with structure whose "layout" breaks as the frame enters it, on reading or on
// writing. Each beginElement, answered or not, is ended once: the archives' own rule.
class BreakingArchive : public kelm::Archive
{
public:
    explicit BreakingArchive(int mode) : kelm::Archive(mode, 0) {}
    bool hasStructure() override { return true; }
    bool hasElement(const wchar_t* /*name*/) override { return true; }
    bool beginElement(const wchar_t* name) override
    {
        ++depth;
        if (String(name) == L"layout")
            throw kelm::ArchiveException(L"the disk went away");
        return true;
    }
    void endElement() override { --depth; }

    int depth = 0;
};

// A throw in the middle of the workspace pops both stacks, leaves every element it entered,
// thaws the frame and lets layout updates run again.
TEST_F(WorkspaceFileTest, AThrowInTheMiddleRestoresEveryHold)
{
    AppMainFrame* const frame = makeFrame();
    for (const int mode : {int(kelm::Archive::Load), int(kelm::Archive::Save)}) {
        SCOPED_TRACE(mode);
        BreakingArchive archive(mode);
        EXPECT_THROW(frame->serializeWorkspace(archive), kelm::ArchiveException);
        EXPECT_EQ(archive.depth, 0);
        expectStacksEmpty();
        EXPECT_TRUE(frame->dockPanel()->layoutEnabled());
        EXPECT_FALSE(frame->IsFrozen());
    }
}

// ---- Reset

TEST_F(WorkspaceFileTest, ResetAsksAndOnlyYesLeavesTheConfigureTabAlone)
{
    struct Case
    {
        int answer;
        std::size_t panelsLeft;
    };
    for (const Case& c : {Case{wxID_NO, 1U}, Case{wxID_YES, 0U}}) {
        SCOPED_TRACE(c.answer);
        AppMainFrame* const frame = makeFrame();
        writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
        frame->loadWorkspace();
        ASSERT_EQ(panelsOf(frame).size(), 1U);
        {
            mainframe::test::AnsweredBoxes boxes(c.answer);
            frame->resetWorkspace();
            testsupport::runPendingEvents();
            ASSERT_EQ(boxes.texts.size(), 1U);
            EXPECT_NE(boxes.texts.front().find("Are you sure you wish to reset the workspace?"), std::string::npos);
        }
        EXPECT_EQ(panelsOf(frame).size(), c.panelsLeft);
        EXPECT_TRUE(configureTabDocked(frame));
        delete frame;
    }
}

// A workspace file that cannot be written is told with the reason, under automation as the
// script's error text.
TEST_F(WorkspaceFileTest, AWorkspaceThatCannotBeWrittenIsTold)
{
    AppMainFrame* const frame = makeFrame();
    fs::create_directories(toPath(mainframe::workspaceFilePath()));
    const msgbox::AutomationScope automation;
    frame->saveWorkspace();
    const std::string error = msgbox::lastErrorText().ToStdString(wxConvUTF8);
    EXPECT_EQ(error.rfind("An error occurred whilst saving the workspace layout:\n\n", 0), 0U) << error;
    expectStacksEmpty();
    fs::remove_all(toPath(mainframe::workspaceFilePath()));
}

// Closing the frame writes its layout before the settings, for the next run.
TEST_F(WorkspaceFileTest, ClosingWritesTheLayoutAndThePlacement)
{
    AppMainFrame* const frame = makeFrame();
    writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
    frame->loadWorkspace();
    ASSERT_EQ(panelsOf(frame).size(), 1U);
    fs::remove(toPath(mainframe::workspaceFilePath()));
    kelm::GuardedPtr<AppMainFrame> guarded(frame);
    frame->Close(true);
    testsupport::runEventLoopUntil([&guarded] { return guarded.get() == nullptr; });

    const std::string saved = testsupport::readFile(toPath(mainframe::workspaceFilePath()));
    EXPECT_NE(saved.find("WorkspaceTestPanel"), std::string::npos);
    EXPECT_NE(saved.find("History"), std::string::npos);
    EXPECT_FALSE(mainframe::readFrameSettings(UserSettings::instance()).geometry.empty());
    EXPECT_TRUE(fs::exists(toPath(UserSettings::userSettingsPath())));
}

// ---- Settings

TEST_F(WorkspaceFileTest, AnEmptyStoreGivesTheDefaultOptions)
{
    AppMainFrame* const frame = makeFrame();
    EXPECT_TRUE(isChecked(frame->actions().openLastSetupAtStartup));
    EXPECT_FALSE(isChecked(frame->actions().updateUseBetaChannel));
    EXPECT_TRUE(m_presented.empty());
    // Reading the options stores none of them: a later default still reaches this user.
    const kelm::Variant absent(String(L"absent"));
    for (const wchar_t* key : {mainframe::OpenLastSetupKey, mainframe::BetaChannelKey, mainframe::FrameGeometryKey}) {
        SCOPED_TRACE(String(key).ToStdString(wxConvUTF8));
        EXPECT_EQ(UserSettings::instance().value(key, absent).toString(), L"absent");
    }
}

// The two menu options toggle their stored values; the beta one only writes a change.
TEST_F(WorkspaceFileTest, TheMenuOptionsStoreTheirToggles)
{
    AppMainFrame* const frame = makeFrame();
    for (const bool expected : {false, true}) {
        kelm::gui::wx::ActionEventArgs args(&frame->actions().openLastSetupAtStartup);
        kelm::gui::wx::triggerAction(frame->actions().openLastSetupAtStartup, args);
        EXPECT_EQ(mainframe::readFrameSettings(UserSettings::instance()).openLastSetupAtStartup, expected);
    }
    for (const bool expected : {true, false}) {
        kelm::gui::wx::ActionEventArgs args(&frame->actions().updateUseBetaChannel);
        kelm::gui::wx::triggerAction(frame->actions().updateUseBetaChannel, args);
        EXPECT_EQ(mainframe::readFrameSettings(UserSettings::instance()).useBetaChannel, expected);
    }
}

TEST_F(WorkspaceFileTest, StoredOptionsAreCheckedAtConstruction)
{
    UserSettings::instance().setValue(mainframe::OpenLastSetupKey, kelm::Variant(false));
    UserSettings::instance().setValue(mainframe::BetaChannelKey, kelm::Variant(true));
    AppMainFrame* const frame = makeFrame();
    EXPECT_FALSE(isChecked(frame->actions().openLastSetupAtStartup));
    EXPECT_TRUE(isChecked(frame->actions().updateUseBetaChannel));
}

// A geometry text that does not parse leaves the frame where it was.
TEST_F(WorkspaceFileTest, AnUnreadableGeometryLeavesThePlacement)
{
    AppMainFrame* const frame = makeFrame();
    frame->SetSize(40, 50, 420, 380);
    const wxRect before = frame->GetRect();
    UserSettings::instance().setValue(mainframe::FrameGeometryKey, kelm::Variant(String(L"a window somewhere")));
    frame->loadSettings();
    EXPECT_EQ(frame->GetRect(), before);
}

// Close stores the placement and the display; the stored text puts a frame back.
TEST_F(WorkspaceFileTest, SavedSettingsHoldTheGeometryAndTheDisplay)
{
    AppMainFrame* const frame = makeFrame();
    frame->SetSize(30, 40, 520, 440);
    frame->saveSettings();
    EXPECT_TRUE(m_presented.empty());
    const mainframe::FrameSettings stored = mainframe::readFrameSettings(UserSettings::instance());
    EXPECT_FALSE(stored.geometry.empty());
    const int display = UserSettings::instance().value(mainframe::DisplayIndexKey, kelm::Variant(-7)).toInt32();
    EXPECT_GE(display, -1);
    EXPECT_NE(display, -7);
}

// A settings file that cannot be read is told once; the frame is made with the defaults.
TEST_F(WorkspaceFileTest, AnUnreadableSettingsFileIsToldAndTheDefaultsHold)
{
    testsupport::writeFile(toPath(UserSettings::userSettingsPath()), std::string("\x01\x02 not settings <<<"));
    mainframe::test::AnsweredBoxes boxes;
    AppMainFrame* const frame = makeFrame();
    ASSERT_EQ(boxes.texts.size(), 1U);
    EXPECT_NE(boxes.texts.front().find("Could not load settings file."), std::string::npos) << boxes.texts.front();
    EXPECT_TRUE(isChecked(frame->actions().openLastSetupAtStartup));
    EXPECT_FALSE(isChecked(frame->actions().updateUseBetaChannel));
}

TEST_F(WorkspaceFileTest, ASettingsFileThatCannotBeWrittenIsTold)
{
    AppMainFrame* const frame = makeFrame();
    fs::create_directories(toPath(UserSettings::userSettingsPath()));
    {
        const msgbox::AutomationScope automation;
        frame->saveSettings();
        const std::string error = msgbox::lastErrorText().ToStdString(wxConvUTF8);
        EXPECT_EQ(error.rfind("Could not save settings file.", 0), 0U) << error;
    }
    fs::remove_all(toPath(UserSettings::userSettingsPath()));
}

// The placement stored at one close puts the next frame back there.
TEST_F(WorkspaceFileTest, TheStoredPlacementIsTheNextFramesPlacement)
{
    AppMainFrame* const first = makeFrame();
    first->SetSize(60, 70, 610, 470);
    const wxSize size = first->GetSize();
    first->saveSettings();
    delete first;
    AppMainFrame* const second = makeFrame();
    EXPECT_EQ(second->GetSize(), size);
}

// A store that counts what is written to it.
class CountingSettings : public kelm::ISettings
{
public:
    bool setValue(const String& key, const kelm::Variant& value) override
    {
        ++writes;
        values[key] = value;
        return true;
    }
    kelm::Variant value(const String& key, const kelm::Variant& defaultValue) override
    {
        const auto found = values.find(key);
        return found != values.end() ? found->second : defaultValue;
    }
    void remove(const String& key) override { values.erase(key); }

    std::map<String, kelm::Variant> values;
    int writes = 0;
};

// The beta choice is written only when it changes; absent reads as off.
TEST(FrameSettingsCases, TheBetaChoiceIsWrittenOnlyOnAChange)
{
    struct Case
    {
        const char* what;
        int stored;   // -1: absent
        bool chosen;
        bool written;
    };
    const Case cases[] = {
        {"absent, chosen off", -1, false, false},
        {"absent, chosen on", -1, true, true},
        {"on, chosen on", 1, true, false},
        {"on, chosen off", 1, false, true},
        {"off, chosen off", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingSettings settings;
        if (c.stored >= 0)
            settings.values[mainframe::BetaChannelKey] = kelm::Variant(c.stored == 1);
        EXPECT_EQ(mainframe::storeBetaChannel(settings, c.chosen), c.written);
        EXPECT_EQ(settings.writes, c.written ? 1 : 0);
        EXPECT_EQ(mainframe::readFrameSettings(settings).useBetaChannel, c.chosen);
    }
}

TEST_F(WorkspaceFileTest, TogglingBetaToItsStoredValueChangesNothingStored)
{
    AppMainFrame* const frame = makeFrame();
    frame->onBetaChannelToggled(false);
    EXPECT_EQ(UserSettings::instance().value(mainframe::BetaChannelKey, kelm::Variant(String(L"absent"))).toString(),
              L"absent");
    frame->onBetaChannelToggled(true);
    EXPECT_TRUE(mainframe::readFrameSettings(UserSettings::instance()).useBetaChannel);
    frame->onOpenLastToggled(false);
    EXPECT_FALSE(mainframe::readFrameSettings(UserSettings::instance()).openLastSetupAtStartup);
}

// ---- The last setup

TEST(LastSetupCases, TheLastFileCountsOnlyWhileItExists)
{
    const auto there = [](const String& path) { return path == L"/setups/there.txt"; };
    EXPECT_EQ(mainframe::lastSetupPathOf(L"/setups/there.txt", there), L"/setups/there.txt");
    EXPECT_EQ(mainframe::lastSetupPathOf(L"/setups/gone.txt", there), L"");
    EXPECT_EQ(mainframe::lastSetupPathOf(L"", [](const String&) { return true; }), L"");
}

// A last setup deleted from disk is neither offered nor opened, and nothing is said.
TEST_F(WorkspaceFileTest, ADeletedLastSetupIsNotOfferedAndNotOpened)
{
    const String path = kelm::JoinPath(kelm::String::fromUtf8(m_dir.path().string()),
                                       L"last." + setupExtension(mainframetest::offeredType()));
    AppMainFrame* const frame = makeFrame();
    ASSERT_TRUE(newSetupModel(mainframetest::offeredType())->saveAs(path));
    RecentFileList::instance().add(path);
    ASSERT_EQ(RecentFileList::instance().lastFile(), path);

    const auto offersLast = [] {
        for (const mainframe::StartupChoice& choice : mainframe::startupChoices(
                 mainframe::lastSetupPathOf(RecentFileList::instance().lastFile(),
                                            [](const String& p) { return kelm::PathExists(p); }),
                 1, L"Display"))
            if (choice.id == mainframe::LoadLastSetupChoice)
                return true;
        return false;
    };
    EXPECT_TRUE(offersLast());

    fs::remove(toPath(path));
    EXPECT_FALSE(offersLast());
    EXPECT_FALSE(frame->openLastSetup());
    EXPECT_EQ(frame->currentSetup(), nullptr);
    EXPECT_TRUE(m_presented.empty());
}

// Start-up with a last setup: the option on opens it without asking (a file gone from disk
// opens nothing, and the run goes on with a new setup); the option off asks, offering "Load
// Last Setup" only while the file exists.
TEST_F(WorkspaceFileTest, StartupOpensOrOffersTheLastSetupOnlyWhileItExists)
{
    struct Case
    {
        const char* what;
        bool present;
        bool openLast;
        bool asked;
        bool opened;
        bool offered;
    };
    const Case cases[] = {
        {"option on, file there", true, true, false, true, false},
        {"option on, file gone", false, true, false, false, false},
        {"option off, file there", true, false, true, false, true},
        {"option off, file gone", false, false, true, false, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_presented.clear();
        const String path = kelm::JoinPath(kelm::String::fromUtf8(m_dir.path().string()),
                                           L"startup" + String::fromUtf8(std::to_string(++run)) + L"." +
                                               setupExtension(mainframetest::offeredType()));
        ASSERT_TRUE(newSetupModel(mainframetest::offeredType())->saveAs(path));
        RecentFileList::instance().add(path);
        if (!c.present)
            fs::remove(toPath(path));
        UserSettings::instance().setValue(mainframe::OpenLastSetupKey, kelm::Variant(c.openLast));
        kelm::GuardedPtr<AppMainFrame> frame(makeFrame());
        frame->startup();
        ASSERT_EQ(countPresented("task"), c.asked ? 1U : 0U);
        if (c.asked) {
            const std::vector<int>& choices = m_presented.front().choices;
            EXPECT_EQ(std::count(choices.begin(), choices.end(), mainframe::LoadLastSetupChoice), c.offered ? 1 : 0);
        } else {
            ASSERT_NE(frame.get(), nullptr);
            const auto* const model = dynamic_cast<const SetupModel*>(frame->currentSetup().get());
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->filePath() == path, c.opened);
            EXPECT_TRUE(frame->startupDone());
        }
        testsupport::runEventLoopUntil([&frame] { return frame.get() == nullptr || frame->IsShown(); });
        delete frame.get();
        testsupport::runPendingEvents();
    }
}

// Start-up reads the workspace: a saved layout comes back, and a damaged one is told and the
// run goes on in the default layout with its window.
TEST_F(WorkspaceFileTest, StartupReadsTheWorkspaceAndSurvivesADamagedOne)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t panels;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"saved", mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"), 1U, 0U},
        {"damaged", "<workspace><layout><component", 0U, 1U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_presented.clear();
        writeWorkspace(c.text);
        kelm::GuardedPtr<AppMainFrame> frame(makeFrame());
        frame->startup();
        ASSERT_NE(frame.get(), nullptr);
        EXPECT_TRUE(frame->startupDone());
        EXPECT_EQ(panelsOf(frame.get()).size(), c.panels);
        EXPECT_EQ(m_presented.size(), c.boxes);
        EXPECT_TRUE(configureTabDocked(frame.get()));
        delete frame.get();
        testsupport::runPendingEvents();
    }
}

// ---- Window glue

TEST(WindowGlueCases, AWindowThatIsNoPanelIsRefusedAndTheStackKept)
{
    wxFrame top(nullptr, wxID_ANY, "glue");
    auto* const plain = new wxPanel(&top);   // owned by its parent
    const mainframe::SerializedWindowScope outer(&top);
    std::ostringstream out;
    kelm::ArchiveXml archive(out, kelm::Archive::Save);
    try {
        mainframe::serializePanel(archive, plain);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::ArchiveException& e) {
        EXPECT_EQ(e.message(), L"Cannot serialize non AppPanel derived windows.");
    }
    ASSERT_EQ(mainframe::serializedWindowStack().size(), 1U);
    EXPECT_EQ(mainframe::serializedWindowParent(), &top);
}

// Without element structure a size is two plain integers; with it, two attributes.
TEST(WindowGlueCases, ASizeTakesTheFormOfItsArchive)
{
    {
        std::stringstream bytes;
        {
            kelm::Archive archive(static_cast<std::ostream&>(bytes), kelm::Archive::Save);
            wxSize size(321, -1);
            mainframe::serializeSize(archive, size);
        }
        std::istringstream in(bytes.str());
        kelm::Archive reader(in, kelm::Archive::Load);
        int width = 0;
        int height = 0;
        reader.read(width);
        reader.read(height);
        EXPECT_EQ(width, 321);
        EXPECT_EQ(height, -1);
    }
    {
        kelm::ArchiveXml archive(kelm::Archive::Save);
        archive.beginElement(L"best_size");
        wxSize size(200, 150);
        mainframe::serializeSize(archive, size);
        archive.endElement();
        String text;
        archive.toString(text, false);
        EXPECT_NE(text.find(L"width=\"200\""), String::npos) << text;
        EXPECT_NE(text.find(L"height=\"150\""), String::npos) << text;
    }
    // Reading, an attribute that is absent leaves its part of the size as it was.
    struct Read
    {
        const char* xml;
        wxSize expected;
    };
    for (const Read& read : {Read{"<best_size width=\"200\" height=\"-1\"/>", wxSize(200, -1)},
                             Read{"<best_size width=\"200\"/>", wxSize(200, 6)},
                             Read{"<best_size/>", wxSize(5, 6)}}) {
        SCOPED_TRACE(read.xml);
        kelm::ArchiveXml archive(kelm::Archive::Load);
        archive.parse(String::fromUtf8(read.xml));
        ASSERT_TRUE(archive.beginElement(L"best_size"));
        wxSize size(5, 6);
        mainframe::serializeSize(archive, size);
        archive.endElement();
        EXPECT_EQ(size, read.expected);
    }
}

// Reading one "window" element: a registered class is made under the given parent and read
// with itself on top of the stack; an unknown class makes nothing and warns; a panel whose
// reading throws is destroyed before the exception passes. The stack ends as it began.
TEST(WindowGlueCases, AWindowElementMakesReadsOrLeavesOutItsWindow)
{
    static const bool registered = [] {
        WorkspaceTestPanel::registerClass();
        return true;
    }();
    (void)registered;
    struct Case
    {
        const char* what;
        const char* xml;
        bool made;
        bool warned;
        bool throws;
    };
    const Case cases[] = {
        {"registered", "<window class=\"WorkspaceTestPanel\"><properties><appearance><title value=\"Kept\"/>"
                       "</appearance></properties></window>",
         true, false, false},
        {"unknown", "<window class=\"NoSuchPanel\"/>", false, true, false},
        {"failing", "<window class=\"WorkspaceTestPanel\" fail=\"1\"/>", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxFrame top(nullptr, wxID_ANY, "glue");
        kelm::ArchiveXml archive(kelm::Archive::Load);
        archive.parse(String::fromUtf8(c.xml));
        std::vector<String> warnings;
        archive.warningSignal().connect([&warnings](const String& text) { warnings.push_back(text); });
        ASSERT_TRUE(archive.beginElement(L"window"));
        wxWindow* window = nullptr;
        WorkspaceTestPanel::madeUnder() = nullptr;
        bool threw = false;
        try {
            mainframe::serializeWindowElement(archive, window, &top);
        } catch (const kelm::ArchiveException&) {
            threw = true;
        }
        archive.endElement();
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(!warnings.empty(), c.warned);
        EXPECT_TRUE(mainframe::serializedWindowStack().empty());
        std::vector<WorkspaceTestPanel*> left;
        collectPanels(&top, left);
        EXPECT_EQ(left.size(), c.made ? 1U : 0U);
        EXPECT_EQ(window != nullptr, c.made);
        if (c.made) {
            auto* const panel = dynamic_cast<WorkspaceTestPanel*>(window);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->GetParent(), &top);
            EXPECT_EQ(WorkspaceTestPanel::madeUnder(), &top);
            EXPECT_EQ(panel->topWhileSerializing, panel);
            EXPECT_EQ(panel->title(), L"Kept");
        }
    }
}

// Writing names the registered class; a window of no registered class is refused.
TEST(WindowGlueCases, WritingAWindowNamesItsRegisteredClass)
{
    static const bool registered = [] {
        WorkspaceTestPanel::registerClass();
        return true;
    }();
    (void)registered;
    wxFrame top(nullptr, wxID_ANY, "glue");
    {
        auto* const panel = new WorkspaceTestPanel(&top);   // owned by its parent
        kelm::ArchiveXml archive(kelm::Archive::Save);
        archive.beginElement(L"window");
        wxWindow* window = panel;
        mainframe::serializeWindowElement(archive, window, &top);
        archive.endElement();
        String text;
        archive.toString(text, false);
        EXPECT_NE(text.find(L"class=\"WorkspaceTestPanel\""), String::npos) << text;
    }
    {
        auto* const unregistered = new AppPanel(&top);   // owned by its parent
        kelm::ArchiveXml archive(kelm::Archive::Save);
        archive.beginElement(L"window");
        wxWindow* window = unregistered;
        EXPECT_THROW(mainframe::serializeWindowElement(archive, window, &top), kelm::ArchiveException);
        archive.endElement();
    }
    EXPECT_TRUE(mainframe::serializedWindowStack().empty());
}

} // namespace
