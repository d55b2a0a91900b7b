// The main frame's own commands: recent files by number, the storage-file editor started on
// the saved setup, the layout lock's label, full screen with its notice, undo and redo with
// their enabling, value drags as one undo step, quitting, the status and archive forwarders,
// the dark theme's restart and the panel around the keyboard focus.
#include "dialogs/mainframe_aboutbox.h"
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_commanddecisions.h"
#include "panel/mainframe_apppanel.h"
#include "panel/mainframe_panelframe.h"

#include "services/mainframe_lockedsetupautosave.h"
#include "support/mainframe_answeredboxes.h"
#include "support/mainframe_recordingprogram.h"
#include "support/mainframe_testframe.h"

#include "filebrowser_browsesetupdialog.h"
#include "registry/actions_hooks.h"
#include "settings_appservices.h"
#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "options/automation_fileoptions.h"

#include "model/setup_setupfactory.h"

#include "core/kelm_command.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/edits/kelm_gui_wx_dragvalue.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include <wx/dialog.h>
#include "xml/kelm_settingsstore.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::String;
using kelm::gui::wx::Action;
using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = std::filesystem;
namespace gui = kelm::gui::wx;

namespace {

String text(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

class FrameCommandsTest : public testing::Test
{
protected:
    bool logged(const std::string& line) const
    {
        for (const std::string& l : m_log->lines) {
            if (l.find(line) != std::string::npos)
                return true;
        }
        return false;
    }

    // A setup saved under path and made current, unmodified.
    std::shared_ptr<SetupModel> openSaved(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::shared_ptr<SetupModel> setup = newSetupModel(1);
        EXPECT_TRUE(setup->saveAs(text(path)));
        m_frame->setSetup(setup);
        setup->setUndoHandler(&m_history);
        return setup;
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_log)};
    kelm::CommandHistory m_history;
    mainframe::test::TestFrame m_frame;
};

// ---- Recent files

class RecentFilesTest : public FrameCommandsTest
{
protected:
    RecentFilesTest()
    {
        const fs::path list = m_dir / "recent_files.xml";
        testsupport::writeFile(list, "<recent_files last_file=\"" + m_setupPath.string() + "\"><files length=\"2\"><item>" +
                                         m_setupPath.string() + "</item><item>" + (m_dir / "gone.px76.ksm").string() +
                                         "</item></files></recent_files>");
        RecentFileList::instance().load(text(list));
    }
    ~RecentFilesTest() override { RecentFileList::instance().load(text(m_dir / "none.xml")); }

    const fs::path m_setupPath = m_dir / "setups" / "race.px76.ksm";
};

TEST_F(RecentFilesTest, AnIndexOutsideTheTenIsIgnored)
{
    {
        fs::create_directories(m_setupPath.parent_path());
        ASSERT_TRUE(newSetupModel(1)->saveAs(text(m_setupPath)));
    }
    const mainframe::test::AnsweredBoxes boxes;
    for (const int index : {-1, 10, 11, 1000, -1000}) {
        m_frame->onRecentFileIndex(index);
        EXPECT_EQ(m_frame->currentSetup(), nullptr) << index;
    }
    // In range past the list's end: no path, nothing opened.
    m_frame->onRecentFileIndex(9);
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(logged("AppMainFrame::onRecentFile"));

    ASSERT_EQ(recentFile(0), text(m_setupPath));
    ASSERT_TRUE(m_frame->openSetupFile(text(m_setupPath)));
    m_frame->setSetup(nullptr);
    // The action of the first recent file opens it.
    gui::ActionEventArgs args(&m_frame->actions().recentFiles[0]);
    m_frame->onRecentFile(false, args);
    const auto* opened = dynamic_cast<const SetupModel*>(m_frame->currentSetup().get());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->filePath(), text(m_setupPath));
}

// An action that is not one of the recent files opens none of them.
TEST_F(RecentFilesTest, AnotherActionOpensNothing)
{
    fs::create_directories(m_setupPath.parent_path());
    ASSERT_TRUE(newSetupModel(1)->saveAs(text(m_setupPath)));
    const mainframe::test::AnsweredBoxes boxes;
    gui::ActionEventArgs args(&m_frame->actions().fileSave);
    m_frame->onRecentFile(false, args);
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    EXPECT_TRUE(boxes.texts.empty());
}

// Only interactive use (and calls that ask for it) puts a path in the list.
TEST_F(RecentFilesTest, AddingFollowsTheUpdateRecentFilesOption)
{
    const struct
    {
        automation::FileOptions options;
        bool added;
    } cases[] = {
        {automation::interactiveFileOptions, true},
        {automation::defaultCallFileOptions, false},
        {automation::updateRecentFiles, true},
    };
    for (const auto& c : cases) {
        const String path = text(m_dir / ("new " + std::to_string(c.options) + ".px76.ksm"));
        const automation::FileOptionsScope scope(c.options);
        m_frame->addRecentFile(path);
        EXPECT_EQ(RecentFileList::instance().entry(0) == path, c.added) << c.options;
    }
}

// ---- After a save

// The frame's save hands the file on to the locked copy only as the user chose.
TEST_F(FrameCommandsTest, ASavedSetupGetsItsLockedCopyOnlyOnSave)
{
    constexpr const wchar_t* ModeKey = L"auto_save_locked_setup";
    const std::shared_ptr<SetupModel> setup = openSaved(m_dir / "race.px76.ksm");
    const mainframe::test::AnsweredBoxes boxes(wxID_CANCEL);
    const struct
    {
        const wchar_t* mode;
        bool requested;
    } cases[] = {{L"Never", false}, {L"WhenProgramming", false}, {L"OnSave", true}};
    for (const auto& c : cases) {
        destroyLockedSetupService();
        UserSettings::instance().setValue(ModeKey, kelm::Variant(String(c.mode)));
        m_frame->onSetupSaved(setup);
        EXPECT_EQ(lockedSetupServiceExists(), c.requested) << String(c.mode);
    }
    destroyLockedSetupService();
    UserSettings::instance().remove(ModeKey);
}

// ---- The storage-file editor

class EditorTest : public FrameCommandsTest
{
protected:
    const fs::path m_program = m_dir / "program files";
    mainframe::test::ProgramFolder m_programFolder{m_program};
    const fs::path m_setupPath = m_dir / "my setups" / "race one.px76.ksm";
};

TEST_F(EditorTest, TheToolGetsTheSavedSetupsPathAsItsOneArgument)
{
    const mainframe::test::RecordingProgram tool(m_program / "KELM" / "TQH" / "tqh");
    openSaved(m_setupPath);
    m_frame->editInTqh();
    EXPECT_THAT(tool.waitForRuns(1), ElementsAre(m_setupPath.string() + "\n"));
}

// Nothing else is ever run in its place: not a tool on PATH, not one in a folder of the
// setup's.
TEST_F(EditorTest, WithoutTheToolNothingHappens)
{
    const mainframe::test::RecordingProgram onPath(m_dir / "bin" / "tqh");
    const testsupport::ScopedEnv path("PATH", (m_dir / "bin").string() + ":/usr/bin:/bin");
    const mainframe::test::RecordingProgram besideSetup(m_setupPath.parent_path() / "KELM" / "TQH" / "tqh");
    openSaved(m_setupPath);
    const mainframe::test::AnsweredBoxes boxes;
    EXPECT_NO_THROW(m_frame->onEditObsidia());
    EXPECT_TRUE(boxes.texts.empty());

    // The tool installed afterwards runs once: the attempt before left no run behind.
    const mainframe::test::RecordingProgram tool(m_program / "KELM" / "TQH" / "tqh");
    m_frame->editInTqh();
    EXPECT_EQ(tool.waitForRuns(1).size(), 1U);
    EXPECT_TRUE(onPath.runs().empty());
    EXPECT_TRUE(besideSetup.runs().empty());
}

TEST_F(EditorTest, WithoutASetupNothingHappens)
{
    const mainframe::test::RecordingProgram tool(m_program / "KELM" / "TQH" / "tqh");
    EXPECT_NO_THROW(m_frame->editInTqh());
    openSaved(m_setupPath);
    m_frame->editInTqh();
    EXPECT_EQ(tool.waitForRuns(1).size(), 1U);
}

// Every file dialog and setup browser cancelled for a scope.
class FileDialogsCancelled
{
public:
    FileDialogsCancelled() : m_previous(gui::setFileDialogRunner([](gui::FileDialog&) { return gui::FileDialogResult{}; }))
    {
        m_previousPresenter = gui::setModalPresenter([this](wxDialog& dialog) {
            if (dynamic_cast<gui::BrowseSetupDialog*>(&dialog) != nullptr)
                return static_cast<int>(wxID_CANCEL);
            return m_previousPresenter ? m_previousPresenter(dialog) : dialog.ShowModal();
        });
    }
    ~FileDialogsCancelled()
    {
        gui::setFileDialogRunner(std::move(m_previous));
        gui::setModalPresenter(std::move(m_previousPresenter));
    }
    FileDialogsCancelled(const FileDialogsCancelled&) = delete;
    FileDialogsCancelled& operator=(const FileDialogsCancelled&) = delete;

private:
    gui::FileDialogRunner m_previous;
    gui::ModalPresenter m_previousPresenter;
};

// A modified setup is saved first; when that save does not happen the tool is not started on
// the stale file.
TEST_F(EditorTest, AModifiedSetupWhoseSaveIsCancelledStartsNothing)
{
    const FileDialogsCancelled cancelled;
    const mainframe::test::RecordingProgram tool(m_program / "KELM" / "TQH" / "tqh");
    const std::shared_ptr<SetupModel> setup = openSaved(m_setupPath);
    setup->setNotes(L"front wing 3");
    ASSERT_TRUE(setup->isModified());
    m_frame->editInTqh();
    EXPECT_TRUE(setup->isModified());

    ASSERT_TRUE(setup->save());
    m_frame->editInTqh();
    EXPECT_EQ(tool.waitForRuns(1).size(), 1U);
    EXPECT_EQ(tool.runs().size(), 1U);
}

// Without the tool a modified setup is left as it is: no save is asked for a tool that is
// not there.
TEST_F(EditorTest, WithoutTheToolAModifiedSetupIsNotSaved)
{
    int dialogs = 0;
    const gui::FileDialogRunner previous = gui::setFileDialogRunner([&dialogs](gui::FileDialog&) {
        ++dialogs;
        return gui::FileDialogResult{};
    });
    const std::shared_ptr<SetupModel> setup = openSaved(m_setupPath);
    setup->setNotes(L"front wing 3");
    m_frame->editInTqh();
    gui::setFileDialogRunner(previous);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(setup->isModified());
}

// A tool that cannot be started is told to the user from the menu, not left to end the
// program; called directly, the failure is the caller's.
TEST_F(EditorTest, AToolThatCannotStartIsReported)
{
    const fs::path tool = m_program / "KELM" / "TQH" / "tqh";
    fs::create_directories(tool.parent_path());
    testsupport::writeFile(tool, "not a program");
    fs::permissions(tool, fs::perms::owner_read | fs::perms::owner_write);
    openSaved(m_setupPath);

    EXPECT_THROW(m_frame->editInTqh(), kelm::WinApiException);
    const mainframe::test::AnsweredBoxes boxes;
    m_frame->onEditObsidia();
    ASSERT_EQ(boxes.texts.size(), 1U);
    EXPECT_THAT(boxes.texts.front(), HasSubstr("CreateProcess"));
}

// ---- Layout lock, full screen

TEST_F(FrameCommandsTest, TheLayoutLockNamesWhatItsItemWouldDo)
{
    Action& lock = m_frame->actions().lockLayout;
    for (const bool checked : {true, false, true}) {
        gui::ActionEventArgs args(&lock);
        m_frame->toggleLockLayout(checked, args);
        EXPECT_EQ(lock.label, checked ? L"Unlock Layout" : L"Lock Layout");
    }
    // The user's click turns the checked state first and the label follows it.
    const bool before = (lock.flags & Action::Checked) != 0;
    gui::ActionEventArgs args(&lock);
    EXPECT_TRUE(gui::ActionHandler::instance().trigger(args));
    EXPECT_EQ(lock.label, before ? L"Lock Layout" : L"Unlock Layout");
    EXPECT_TRUE(logged("AppMainFrame::toggleLockLayout"));
}

class FullScreenTest : public FrameCommandsTest
{
protected:
    // Null until the frame builds its tool bar.
    static wxWindow* toolBarOf(AppMainFrame* frame) { return frame->toolBar(); }

    static std::vector<String> notices()
    {
        std::vector<String> found;
        for (const auto& notification : gui::NotificationController::instance().notifications())
            found.push_back(notification->text);
        return found;
    }
};

TEST_F(FullScreenTest, OnShowsHowToLeaveOffClosesTheNotice)
{
    m_frame.show();
    // The key of the user's shortcut scheme, not the shipped one.
    gui::setActionAccelerator(m_frame->actions().toggleFullscreen, wxACCEL_CTRL | wxACCEL_SHIFT, 'F');
    const std::vector<String> before = notices();
    m_frame->toggleFullScreen();
    EXPECT_TRUE(m_frame->IsFullScreen());
    EXPECT_TRUE(logged("AppMainFrame::setFullScreen: 1"));
    if (wxWindow* const toolBar = toolBarOf(m_frame.get())) {
        EXPECT_FALSE(toolBar->IsShown());
    }
    std::vector<String> shown = before;
    // The key as the menus write it.
    shown.push_back(L"<b>Fullscreen Mode</b><p>Press 'Shift+Ctrl+F' to exit full screen mode.</p>");
    EXPECT_EQ(notices(), shown);

    m_frame->toggleFullScreen();
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_TRUE(logged("AppMainFrame::setFullScreen: 0"));
    if (wxWindow* const toolBar = toolBarOf(m_frame.get())) {
        EXPECT_TRUE(toolBar->IsShown());
    }
    EXPECT_EQ(notices(), before);
}

TEST_F(FullScreenTest, UnderAutomationNoNoticeIsShown)
{
    m_frame.show();
    const std::vector<String> before = notices();
    {
        const gui::msgbox::AutomationScope automation;
        m_frame->setFullScreen(true);
    }
    EXPECT_TRUE(m_frame->IsFullScreen());
    EXPECT_EQ(notices(), before);
    m_frame->setFullScreen(false);
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_EQ(notices(), before);
}

// ---- Undo and redo

// Counts its runs; named so that the history can show it.
class CountedCommand : public kelm::Command
{
public:
    explicit CountedCommand(int& undone, int& redone) : m_undone(undone), m_redone(redone) {}
    void undo() override { ++m_undone; }
    void redo() override { ++m_redone; }
    String text() const override { return L"Counted"; }

private:
    int& m_undone;
    int& m_redone;
};

class HistoryTest : public FrameCommandsTest
{
protected:
    HistoryTest() { history().clearUndo(); }
    ~HistoryTest() override { history().clearUndo(); }
    static kelm::CommandHistory& history() { return kelm::CommandHistory::instance(); }

    bool enabled(const Action& action) const { return (action.flags & Action::Enabled) != 0; }

    int m_undone = 0;
    int m_redone = 0;
};

TEST_F(HistoryTest, UndoAndRedoAreOnWhereTheHistoryHasSteps)
{
    const struct
    {
        int steps;
        int undoneFirst;
        bool undo;
        bool redo;
    } cases[] = {
        {0, 0, false, false}, {2, 0, true, false}, {2, 1, true, true}, {2, 2, false, true}, {1, 1, false, true},
    };
    for (const auto& c : cases) {
        history().clearUndo();
        for (int i = 0; i < c.steps; ++i)
            history().addUndoCommand(std::make_unique<CountedCommand>(m_undone, m_redone));
        for (int i = 0; i < c.undoneFirst; ++i)
            history().undo();
        m_frame->onCommandHistoryChanged(static_cast<int>(history().undoPosition()));
        EXPECT_EQ(enabled(m_frame->actions().undo), c.undo) << c.steps << " " << c.undoneFirst;
        EXPECT_EQ(enabled(m_frame->actions().redo), c.redo) << c.steps << " " << c.undoneFirst;
    }
}

// The frame starts with both off and follows the process history's own moves.
TEST_F(HistoryTest, TheHistorysMovesReachTheActions)
{
    EXPECT_FALSE(enabled(m_frame->actions().undo));
    EXPECT_FALSE(enabled(m_frame->actions().redo));

    history().addUndoCommand(std::make_unique<CountedCommand>(m_undone, m_redone));
    EXPECT_TRUE(enabled(m_frame->actions().undo));
    EXPECT_FALSE(enabled(m_frame->actions().redo));
    history().undo();
    EXPECT_FALSE(enabled(m_frame->actions().undo));
    EXPECT_TRUE(enabled(m_frame->actions().redo));
}

TEST_F(HistoryTest, UndoAndRedoStepTheProcessHistory)
{
    history().addUndoCommand(std::make_unique<CountedCommand>(m_undone, m_redone));
    m_frame->onUndo();
    EXPECT_EQ(m_undone, 1);
    EXPECT_EQ(history().undoPosition(), 0U);
    m_frame->onRedo();
    EXPECT_EQ(m_redone, 1);
    EXPECT_EQ(history().undoPosition(), 1U);
    EXPECT_TRUE(logged("AppMainFrame::onUndo"));
    EXPECT_TRUE(logged("AppMainFrame::onRedo"));
    EXPECT_FALSE(m_frame->IsFrozen());
}

// A value dragged with the mouse: every edit of the drag is one undo step, named by the
// first.
TEST_F(FrameCommandsTest, AValueDragIsOneUndoStep)
{
    m_frame->onValueAdjustBegin();   // no setup: nothing to group
    m_frame->onValueAdjustEnd();

    const std::shared_ptr<SetupModel> setup = openSaved(m_dir / "race.px76.ksm");
    const std::uint32_t start = m_history.undoPosition();
    m_frame->onValueAdjustBegin();
    setup->setNotes(L"one");
    setup->setNotes(L"two");
    setup->setNotes(L"three");
    m_frame->onValueAdjustEnd();
    EXPECT_EQ(m_history.undoPosition(), start + 1);
    ASSERT_NE(m_history.entryCommand(start), nullptr);
    EXPECT_EQ(m_history.entryCommand(start)->text(), L"Set Notes");
    m_history.undo();
    EXPECT_EQ(setup->notes(), L"");

    // The toolkit's drag signals, as a dragged control sends them, do the same.
    gui::dragStarted().emit();
    setup->setNotes(L"six");
    setup->setNotes(L"seven");
    gui::dragFinished().emit();
    EXPECT_EQ(m_history.undoPosition(), start + 1);

    // Outside a drag each edit is a step of its own.
    m_history.clearUndo();
    setup->setNotes(L"four");
    setup->setNotes(L"five");
    EXPECT_EQ(m_history.undoPosition(), 2U);
}

// ---- Quitting, forwarders

TEST_F(FrameCommandsTest, QuitClosesTheFrameForGood)
{
    m_frame.show();
    m_frame->onQuit();
    EXPECT_TRUE(m_frame.get() == nullptr || m_frame->quitting());
    EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame.get() == nullptr; }));
    EXPECT_TRUE(logged("AppMainFrame::onQuit"));
}

// Shown modal over the frame and gone once answered.
TEST_F(FrameCommandsTest, TheAboutBoxIsShownModalAndDestroyed)
{
    int shown = 0;
    wxWeakRef<wxDialog> box;
    const gui::ModalPresenter previous = gui::setModalPresenter([&](wxDialog& dialog) {
        ++shown;
        box = &dialog;
        EXPECT_NE(dynamic_cast<AboutBox*>(&dialog), nullptr);
        EXPECT_EQ(dialog.GetParent(), AppMainFrame::instance());
        return wxID_OK;
    });
    m_frame->onAbout();
    gui::setModalPresenter(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&box] { return !box; }));
    EXPECT_TRUE(logged("AppMainFrame::onAbout"));
}

TEST_F(FrameCommandsTest, StatusTextGoesToTheFirstFieldOfAStatusBarOnly)
{
    wxStatusBar* const bar = m_frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    m_frame->SetStatusBar(nullptr);
    EXPECT_NO_THROW(m_frame->setStatusText(L"no bar"));
    m_frame->SetStatusBar(bar);
    m_frame->setStatusText(L"Saved");
    EXPECT_EQ(bar->GetStatusText(0), L"Saved");
    EXPECT_EQ(bar->GetStatusText(1), L"");
}

TEST_F(FrameCommandsTest, AnArchiveWarningIsLogged)
{
    m_frame->onArchiveWarning(L"unknown element \"dock\"");
    EXPECT_THAT(m_log->lines, testing::Contains(AllOf(HasSubstr("Warning"),
                                                      HasSubstr("AppMainFrame::onArchiveWarning: unknown element \"dock\""))));
}

// ---- Dark theme

class DarkThemeTest : public FrameCommandsTest
{
protected:
    // Never a real restart; the theme file is put back as it was, later tests read it.
    DarkThemeTest()
        : m_previousStarter(gui::App::setRestartStarter([](const std::vector<String>&) { return true; })),
          m_hadThemeFile(fs::exists(themeFile())),
          m_themeFile(testsupport::readFile(themeFile()))
    {
    }
    ~DarkThemeTest() override
    {
        gui::App::restartOnExit = false;
        gui::App::setRestartStarter(m_previousStarter);
        if (m_hadThemeFile)
            testsupport::writeFile(themeFile(), m_themeFile);
        else
            fs::remove(themeFile());
    }
    static fs::path themeFile() { return fs::path(themePath().utf8_string()); }

    static String themePath() { return kelm::JoinPath(kelm::AppDataFolder(), L"theme.xml"); }
    // The stored choice; none without a theme file.
    static std::optional<bool> storedDark()
    {
        if (!fs::exists(themeFile()))
            return std::nullopt;
        kelm::Settings theme(themePath());
        if (!theme.contains(L"theme/dark"))
            return std::nullopt;
        return theme.value(L"theme/dark", kelm::Variant()).toBool();
    }

    gui::App::ProcessStarter m_previousStarter;
    bool m_hadThemeFile;
    std::string m_themeFile;
};

TEST_F(DarkThemeTest, NoKeepsEverything)
{
    m_frame.show();
    const std::optional<bool> before = storedDark();
    const mainframe::test::AnsweredBoxes boxes(wxID_NO);
    m_frame->toggleDarkTheme();
    EXPECT_THAT(boxes.texts, ElementsAre("Changing the theme will require restarting KELM Screen Mill\n\nContinue?"));
    EXPECT_EQ(storedDark(), before);
    EXPECT_NE(m_frame.get(), nullptr);
    EXPECT_FALSE(gui::App::restartOnExit);
}

TEST_F(DarkThemeTest, YesStoresTheOtherThemeAndRestarts)
{
    fs::remove(themeFile());
    m_frame.show();
    const bool dark = testsupport::testApp().theme() != 0;
    const mainframe::test::AnsweredBoxes boxes(wxID_YES);
    m_frame->toggleDarkTheme();
    ASSERT_EQ(boxes.texts.size(), 1U);
    // The frame closed (its close was not vetoed): the program starts again as it exits.
    EXPECT_TRUE(gui::App::restartOnExit);
    EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame.get() == nullptr; }));
    EXPECT_EQ(storedDark(), !dark);
}

// ---- The focused panel

// Every panel made while the frame lives follows its current setup; the frame gone, panels
// made later find no frame to follow.
TEST_F(FrameCommandsTest, PanelsFollowTheFramesSetupWhileItLives)
{
    auto* const first = new AppPanel(m_frame.get());   // the frame's children
    auto* const second = new AppPanel(m_frame.get());
    const std::shared_ptr<SetupModel> setup = newSetupModel(1);
    m_frame->setSetup(setup);
    EXPECT_EQ(first->setup(), setup);
    EXPECT_EQ(second->setup(), setup);
    EXPECT_EQ(panelFrameHooks().setupChanged, &m_frame->setupChanged);

    delete m_frame.get();
    EXPECT_EQ(panelFrameHooks().setupChanged, nullptr);
    EXPECT_FALSE(panelFrameHooks().focusedPanel);
    EXPECT_EQ(actions::currentAppPanel(), nullptr);
}

TEST_F(FrameCommandsTest, TheFocusedPanelIsTheOneAroundTheFocusInThisFrame)
{
    auto* const panel = new AppPanel(m_frame.get());   // the frame's child
    auto* const inside = new wxTextCtrl(panel, wxID_ANY);
    auto* const outside = new wxTextCtrl(m_frame.get(), wxID_ANY, L"", wxPoint(0, 300));
    ASSERT_EQ(nearestAppPanel(inside), panel);
    m_frame.show();

    inside->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([inside] { return wxWindow::FindFocus() == inside; }));
    EXPECT_EQ(m_frame->focusedPanel(), panel);
    // The panel the edit and screen actions reach.
    EXPECT_EQ(actions::currentAppPanel(), panel);

    outside->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([outside] { return wxWindow::FindFocus() == outside; }));
    EXPECT_EQ(m_frame->focusedPanel(), nullptr);

    // A panel of another window is not this frame's, even with the focus.
    auto* const other = new wxFrame(nullptr, wxID_ANY, L"other");
    auto* const otherPanel = new AppPanel(other);
    auto* const otherText = new wxTextCtrl(otherPanel, wxID_ANY);
    other->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([other] { return other->IsShownOnScreen(); }));
    otherText->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([otherText] { return wxWindow::FindFocus() == otherText; }));
    EXPECT_EQ(m_frame->focusedPanel(), nullptr);
    EXPECT_EQ(actions::currentAppPanel(), nullptr);
    other->Destroy();
    testsupport::runPendingEvents();
}

} // namespace

// "Unique Fonts..." opens through the opener its library installs: one dialog at a time, a
// second request raising it, a new one once it is gone, nothing without a setup.
TEST(UniqueFontsCommand, OneDialogAtATimeThroughTheInstalledOpener)
{
    mainframe::test::TestFrame frame;
    int opened = 0;
    const AppMainFrame::UniqueFontsOpener previous =
        AppMainFrame::setUniqueFontsOpener([&opened](AppMainFrame& parent, const std::shared_ptr<::Setup>& setup) -> wxWindow* {
            EXPECT_TRUE(setup);
            ++opened;
            return new wxDialog(&parent, wxID_ANY, L"Unique Fonts");
        });
    frame->onUniqueFonts();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(frame->uniqueFontsDialog(), nullptr);

    frame->setSetup(newSetupModel(1));
    frame->onUniqueFonts();
    wxWindow* const first = frame->uniqueFontsDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    frame->onUniqueFonts();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(frame->uniqueFontsDialog(), first);

    delete first;
    EXPECT_EQ(frame->uniqueFontsDialog(), nullptr);
    frame->onUniqueFonts();
    EXPECT_EQ(opened, 2);
    delete frame->uniqueFontsDialog();
    AppMainFrame::setUniqueFontsOpener(previous);
}
