// The built main frame seen from a user's side once more: which commands the menus offer for
// each kind of current setup, open requests that must leave a modified setup alone, a demo
// file that cannot be read, and the file dialog and path edit the frame's commands stand on.
#include "support/mainframe_dialogscript.h"
#include "support/mainframe_framefixture.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_framedecisions.h"
#include "ipc/mainframe_openfileframe.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_variant.h"
#include "gui/kelm_gui_wx_action.h"
#include "gui/kelm_gui_wx_filebrowseedit.h"
#include "gui/kelm_gui_wx_filedialog.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using kelm::String;
namespace fs = std::filesystem;
namespace gui = kelm::gui::wx;

namespace {

// ---- Enabling on the built frame

class FrameEnablingCases : public mainframetest::FrameTest
{
protected:
    // Flags is a bit mask, so the Enabled bit is singled out; the other bits may be set or clear
    // without changing the answer.
    static bool isOn(const gui::Action& action) { return (action.flags & gui::Action::Enabled) != 0; }
    // Finds the top-level menu by its label, not its position, so reordering the menu bar leaves
    // the test intact. Without a bar the loop body never runs.
    bool screenMenuOn() const
    {
        const wxMenuBar* const bar = m_frame->GetMenuBar();
        for (std::size_t i = 0; bar != nullptr && i < bar->GetMenuCount(); ++i) {
            if (bar->GetMenuLabelText(i) == L"Screen")
                return bar->IsEnabledTop(i);
        }
        // The caller expects false. Without this failure, a renamed or missing menu would pass for
        // a disabled one.
        ADD_FAILURE() << "no Screen menu";
        return false;
    }
};

// The cases run in order on one frame, each starting from the setup the previous one left. "None
// again" therefore proves that commands switched on earlier go off again, which the first case
// cannot show.
TEST_F(FrameEnablingCases, TheFileCommandsFollowTheCurrentSetupsKind)
{
    const String saved = mainframetest::pathOf(m_dir / mainframetest::setupFileName("saved"));
    mainframetest::savedSetup(m_dir / mainframetest::setupFileName("saved"));
    const String locked = mainframetest::writeLockedSetup(m_dir / mainframetest::setupFileName("locked"));
    mainframetest::DialogScript script({5104, 5104, 5104, 5104});

    // A case pairs the step that brings the frame into a state with the three save commands
    // expected there. Example: a new setup has no file yet, so save and saveAs are true and
    // newVersion false; opened from its file, all three are true.
    struct Case
    {
        const char* name;
        // An ASSERT inside one of these lambdas returns from the lambda, not from the test. After
        // a failed step the loop still goes on to check the flags, so read the first failure
        // reported.
        std::function<void()> make;
        bool save, saveAs, newVersion;
    } cases[] = {
        {"no setup", [&] { m_frame->setSetup(nullptr); }, false, false, false},
        {"new, never saved", [&] { ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType())); }, true, true, false},
        {"opened from its file", [&] { ASSERT_TRUE(m_frame->openSetupFile(saved)); }, true, true, true},
        {"locked", [&] { ASSERT_TRUE(m_frame->openSetupFile(locked)); }, false, false, false},
        {"none again", [&] { m_frame->setSetup(nullptr); }, false, false, false},
    };
    actions::ActionRegistry& registry = m_frame->actions();
    for (const Case& c : cases) {
        c.make();
        // No events are run in this loop, so the states are brought up to date by hand before the
        // flags are read.
        m_frame->updateActionStates();
        EXPECT_TRUE(isOn(registry.fileOpen)) << c.name;
        EXPECT_EQ(isOn(registry.fileSave), c.save) << c.name;
        EXPECT_EQ(isOn(registry.fileSaveAs), c.saveAs) << c.name;
        EXPECT_EQ(isOn(registry.fileSaveNewVersion), c.newVersion) << c.name;
        // No tab holds the focus: nothing to edit, no screen to work on.
        EXPECT_FALSE(isOn(registry.editCut)) << c.name;
        EXPECT_FALSE(isOn(registry.screenClear)) << c.name;
        EXPECT_FALSE(screenMenuOn()) << c.name;
        EXPECT_FALSE(isOn(registry.exportLoggerSetup)) << c.name;
        EXPECT_FALSE(isOn(registry.fileConvertSetup)) << c.name;
    }
}

// ---- Title requests outliving their frame

TEST(FrameTitleCases, ARequestOfAFrameDestroyedBeforeItsTurnRunsNowhere)
{
    // Each pass builds a frame of its own and leaves one, two or three title requests waiting,
    // covering a single request as well as repeated ones.
    for (int requests = 1; requests <= 3; ++requests) {
        mainframe::test::TestFrame frame;
        frame->setSetup(newSetupModel(mainframetest::offeredType()));
        for (int i = 0; i < requests; ++i)
            frame->requestTitleUpdate();
        // Deleted directly, while the requests still wait for their turn; the holder must then
        // give null rather than the old address.
        delete frame.get();
        EXPECT_EQ(frame.get(), nullptr);
        // Gives a request that outlived the frame its turn. It has to happen inside the pass,
        // before the next frame exists.
        testsupport::runPendingEvents();
    }
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
}

// ---- Open requests that must not cost a modified setup

class OpenRequestCases : public mainframetest::FrameTest
{
protected:
    // Makes a fresh setup, edits it and only then makes it current, so the frame receives it
    // already modified. The caller keeps the returned pointer to recognise the same object later.
    std::shared_ptr<SetupModel> modifiedCurrent()
    {
        auto model = newSetupModel(mainframetest::offeredType());
        model->setUndoHandler(&m_history);
        model->setNotes(L"work in progress");
        EXPECT_TRUE(model->isModified());
        m_frame->setSetup(model);
        return model;
    }
    // Passed to the models by address; all the models made within one test share it.
    kelm::CommandHistory m_history;
};

// Runs each request through the frame's own handler and compares the current setup by identity: an
// equal copy or a reloaded setup would not do.
TEST_F(OpenRequestCases, ARefusedOrFailedOpenKeepsTheModifiedSetup)
{
    const String ordinary = mainframetest::pathOf(m_dir / mainframetest::setupFileName("ordinary"));
    mainframetest::savedSetup(m_dir / mainframetest::setupFileName("ordinary"));
    const String package = mainframetest::writeScreenPackage(m_dir / "p.ksmp");
    const String corrupt = mainframetest::pathOf(m_dir / mainframetest::setupFileName("corrupt"));
    // The name is built like a real setup's, so it is the content that must cause the refusal.
    testsupport::writeFile(m_dir / mainframetest::setupFileName("corrupt"), "not a setup store at all");
    const String folder = mainframetest::pathOf(m_dir / mainframetest::setupFileName("folder"));
    fs::create_directories(m_dir / mainframetest::setupFileName("folder"));

    struct Case
    {
        const char* name;
        String path;
        std::vector<int> answers;   // the save prompt first
        std::size_t boxes;          // the prompt included; 0: not counted
    } cases[] = {
        {"Cancel at the save prompt", ordinary, {wxID_CANCEL}, 1},
        {"a screen package", package, {5104, wxID_OK}, 2},
        {"a damaged file", corrupt, {5104, wxID_OK}, 2},
        // Whether a folder counts as missing or as a file that cannot be opened, it is no setup.
        {"a folder", folder, {5104, wxID_OK}, 0},
    };
    for (const Case& c : cases) {
        // A new modified setup for each case keeps one case's outcome out of the next. Holding it
        // here also keeps its address from being reused, so the comparison of pointers below means
        // what it says.
        const std::shared_ptr<SetupModel> before = modifiedCurrent();
        // Lives for one pass, so the boxes counted below belong to this case alone.
        mainframetest::DialogScript script(c.answers);
        m_frame->onOpenFileRequest({mainframe::OpenFileRequestId, c.path});
        EXPECT_EQ(m_frame->currentSetup(), before) << c.name;
        // Getting past the save prompt must not clear the modified mark when the open then fails.
        EXPECT_TRUE(before->isModified()) << c.name;
        if (c.boxes != 0)
            EXPECT_EQ(script.shown.size(), c.boxes) << c.name;
        // Also covers the folder, whose boxes are not counted: the user must have been shown
        // something.
        EXPECT_FALSE(script.shown.empty()) << c.name;
        // The size is tested first because shown[1] would otherwise read past the end. The message
        // carries the file name alone: "p.ksmp", without the folder.
        if (c.path == package && script.shown.size() == 2)
            EXPECT_EQ(script.shown[1].text, L"\"p.ksmp\" is not an editable display setup.") << c.name;
    }
}

TEST_F(OpenRequestCases, AnExistingSetupAfterDiscardBecomesCurrentAndLeadsTheRecentFiles)
{
    const fs::path file = m_dir / mainframetest::setupFileName("next");
    mainframetest::savedSetup(file);
    const std::shared_ptr<SetupModel> before = modifiedCurrent();
    mainframetest::DialogScript script({5104});
    m_frame->onOpenFileRequest({mainframe::OpenFileRequestId, mainframetest::pathOf(file)});
    // An ASSERT, because current() is dereferenced below.
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(m_frame->currentSetup(), before);
    // Both sides are compared as file system paths, after the model's path has been turned into
    // the system's form.
    EXPECT_EQ(fs::path(kelm::systemPath(current()->filePath())), file);
    EXPECT_FALSE(current()->isModified());
    EXPECT_EQ(script.shown.size(), 1u) << "the save prompt only";
    // The title is updated by a request that waits for the event loop, so pending events must run
    // before it is read.
    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->GetTitle(), String::fromUtf8(mainframetest::setupFileName("next") + " - KELM Screen Mill"));
}

// ---- A demo file that cannot be read

class UnreadableDemoCases : public mainframe_test::FrameFixture
{
protected:
    static fs::path toPath(const String& path) { return fs::path(path.ToStdString(wxConvUTF8)); }
    static String demoFile() { return kelm::JoinPath(kelm::AppDataFolder(), L"demosetup.txt"); }
    static String setupsFolder() { return kelm::DocumentsPath(L"setups", true); }
    // The list is a process-wide singleton, so deleting its file would leave the entries in
    // memory. Loading from the path just removed resets those too.
    static void forgetRecentFiles()
    {
        std::error_code ignored;
        fs::remove(toPath(RecentFileList::recentFilesPath()), ignored);
        RecentFileList::instance().load(RecentFileList::recentFilesPath());
    }
    // With no recent files and the reopening of the last one switched off, the demo file is what
    // is left to name a setup at start-up.
    UnreadableDemoCases()
    {
        forgetRecentFiles();
        UserSettings::instance().setValue(OpenLastSetting, kelm::Variant(false));
    }
    // Undoes what a test leaves in the shared settings and data folder, also after an early
    // return. The error_code overloads matter: a missing demo file must not throw out of a
    // destructor, which would end the program.
    ~UnreadableDemoCases() override
    {
        UserSettings::instance().remove(OpenLastSetting);
        std::error_code ignored;
        fs::permissions(toPath(demoFile()), fs::perms::owner_all, ignored);
        fs::remove_all(toPath(demoFile()), ignored);
        forgetRecentFiles();
    }
    static constexpr const wchar_t* OpenLastSetting = L"open_last_file_at_startup";
};

TEST_F(UnreadableDemoCases, AFileThatCannotBeReadOpensNothingAndTheChoiceIsAsked)
{
    const std::string name = mainframetest::setupFileName("demo-unreadable");
    const std::shared_ptr<SetupModel> demo = newSetupModel(mainframetest::offeredType());
    // The setup named in the demo file really exists. Otherwise start-up would open nothing for
    // that reason, and the test would prove nothing about the unreadable file.
    ASSERT_TRUE(demo->saveAs(kelm::JoinPath(setupsFolder(), String::fromUtf8(name))));
    testsupport::writeFile(toPath(demoFile()), name + "\n");
    ASSERT_EQ(::chmod(toPath(demoFile()).c_str(), 0), 0);
    const mainframetest::FilePermissionsHonoured honoured;
    // Mode 0 does not stop a privileged user from reading. If the probe opens the file, the
    // condition under test cannot be produced and the test is skipped.
    if (std::FILE* const probe = std::fopen(toPath(demoFile()).c_str(), "rb")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user reads files whatever their permissions say";
    }

    auto* const frame = new AppMainFrame;   // deleted by the fixture
    frame->startup();
    EXPECT_EQ(countPresented("task"), 1u) << "the start-up choice, answered with Exit";
    // Together with the count above, one box in all means that the choice was the sole thing
    // presented.
    EXPECT_EQ(m_presented.size(), 1u) << "no error box: the file is only not there to read";
    // Exit may already have destroyed the frame, so the pointer from new is not touched after
    // startup(); the instance is asked for instead and may be null.
    const AppMainFrame* const living = AppMainFrame::instance();
    if (living != nullptr)
        EXPECT_EQ(living->currentSetup(), nullptr);
}

// A line that goes on after a NUL byte names no file that can exist: the part before it must
// not be opened in its place.
TEST_F(UnreadableDemoCases, ALineWithANulByteNamesNothing)
{
    const std::string name = mainframetest::setupFileName("demo-nul");
    const std::shared_ptr<SetupModel> demo = newSetupModel(mainframetest::offeredType());
    ASSERT_TRUE(demo->saveAs(kelm::JoinPath(setupsFolder(), String::fromUtf8(name))));
    // The NUL is added as a one-character string because a literal appended as "\0junk" would end
    // at its first character. The part before the NUL names the setup saved above, so cutting the
    // line there would open it.
    testsupport::writeFile(toPath(demoFile()), name + std::string(1, '\0') + "junk\n");

    auto* const frame = new AppMainFrame;   // deleted by the fixture
    frame->startup();
    EXPECT_EQ(countPresented("task"), 1u) << "the start-up choice, answered with Exit";
    if (const AppMainFrame* const living = AppMainFrame::instance())
        EXPECT_EQ(living->currentSetup(), nullptr);
}

// ---- The file dialog behind its seam

class FileDialogCases : public testing::Test
{
protected:
    // The runner is global and the tests' lambdas capture locals by reference, so it must not
    // outlast the test, even when an ASSERT ends it early.
    ~FileDialogCases() override { gui::setFileDialogRunner(nullptr); }
};

TEST_F(FileDialogCases, PreselectionAndTheChosenFilterComeBack)
{
    // Wildcards are label and pattern pairs, indexed from 0. First case: "bin" matches "*.bin", so
    // filter 0 is preselected; the runner picks 1, whose pattern is "*", and that comes back as
    // the extension.
    struct Case
    {
        const char* name;
        const wchar_t* wildcard;
        const wchar_t* extension;
        int preselected;
        int picked;
        const wchar_t* pattern;
    } cases[] = {
        {"bare extension", L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*", L"bin", 0, 1, L"*"},
        {"bare extension kept", L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*", L"bin", 0, 0, L"*.bin"},
        {"pattern of the third", L"A (*.a)|*.a|B (*.b)|*.b|C (*.c)|*.c", L"*.c", 2, 2, L"*.c"},
        {"pattern of the second, first picked", L"A (*.a)|*.a|B (*.b)|*.b|C (*.c)|*.c", L"*.b", 1, 0, L"*.a"},
    };
    for (const Case& c : cases) {
        // No filter has the index -1, so a runner that was never called shows up as a mismatch.
        int seen = -1;
        gui::setFileDialogRunner([&](gui::FileDialog& dialog) {
            seen = dialog.GetFilterIndex();
            gui::FileDialogResult result;
            result.accepted = true;
            result.paths = {L"/chosen/file.bin"};
            result.directory = L"/chosen";
            result.filterIndex = c.picked;
            return result;
        });
        gui::FileDialogOptions options;
        options.wildcard = c.wildcard;
        options.extension = c.extension;
        options.style = wxFD_OPEN;
        ASSERT_TRUE(gui::runFileDialog(options, nullptr)) << c.name;
        EXPECT_EQ(seen, c.preselected) << c.name;
        // What comes back is the pattern, even if the choice was kept: "bin" goes in and "*.bin"
        // comes out.
        EXPECT_EQ(options.extension, String(c.pattern)) << c.name;
        EXPECT_EQ(options.path, String(L"/chosen/file.bin")) << c.name;
        EXPECT_EQ(options.directory, String(L"/chosen")) << c.name;
    }
}

// One chosen file is tried as well as two: with wxFD_MULTIPLE the result goes into paths whatever
// the count.
TEST_F(FileDialogCases, MultipleSelectionFillsThePathsAndEmptiesThePath)
{
    const std::vector<String> choices[] = {{L"/d/one.ksm", L"/d/two.ksm"}, {L"/d/only.ksm"}};
    for (const std::vector<String>& chosen : choices) {
        String name;
        gui::setFileDialogRunner([&](gui::FileDialog& dialog) {
            name = dialog.GetName();
            EXPECT_NE(dialog.GetWindowStyle() & wxFD_MULTIPLE, 0);
            gui::FileDialogResult result;
            result.accepted = true;
            result.paths = chosen;
            result.directory = L"/d";
            return result;
        });
        gui::FileDialogOptions options;
        // Set beforehand so that the empty path at the end shows it was cleared, not merely never
        // filled.
        options.path = L"/d/default.ksm";
        options.wildcard = L"Setups (*.ksm)|*.ksm";
        options.style = wxFD_OPEN | wxFD_MULTIPLE;
        ASSERT_TRUE(gui::runFileDialog(options, nullptr));
        EXPECT_EQ(name, String(L"filedlg"));
        EXPECT_EQ(options.paths, chosen);
        EXPECT_TRUE(options.path.empty()) << chosen.size() << " chosen";
    }
}

TEST_F(FileDialogCases, ACancelledDialogChangesNoOption)
{
    gui::setFileDialogRunner([](gui::FileDialog&) {
        // The result's accepted member is left at its default, which means cancelled. The other
        // members are filled so that a value copied regardless would show: filter 1 would turn the
        // extension into "*".
        gui::FileDialogResult result;
        result.paths = {L"/ignored"};
        result.directory = L"/ignored";
        result.filterIndex = 1;
        return result;
    });
    gui::FileDialogOptions options;
    options.path = L"/d/default.ksm";
    options.directory = L"/d";
    options.extension = L"*.ksm";
    options.wildcard = L"Setups (*.ksm)|*.ksm|All Files (*.*)|*";
    options.style = wxFD_OPEN;
    EXPECT_FALSE(gui::runFileDialog(options, nullptr));
    EXPECT_EQ(options.path, String(L"/d/default.ksm"));
    EXPECT_EQ(options.directory, String(L"/d"));
    EXPECT_EQ(options.extension, String(L"*.ksm"));
    EXPECT_TRUE(options.paths.empty());
}

// Calls the drop target directly, with no real drag. Three names must give one path and a single
// change signal, not one signal for each file.
TEST(FileBrowseEditCases, OfThreeDroppedFilesThePathIsTheFirst)
{
    wxFrame frame(nullptr, wxID_ANY, L"edit");
    auto* const edit = new gui::FileBrowseEdit(&frame, L"...");   // owned by the frame
    std::vector<String> changes;
    edit->pathChanged.connect([&changes](const String& path) { changes.push_back(path); });
    ASSERT_NE(edit->dropTarget(), nullptr);
    // A source that offers a copy is answered with a link.
    EXPECT_EQ(edit->dropTarget()->OnDragOver(0, 0, wxDragCopy), wxDragLink);
    wxArrayString names;
    names.Add(L"/d/first.bin");
    names.Add(L"/d/second.bin");
    names.Add(L"/d/third.bin");
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(0, 0, names));
    EXPECT_EQ(edit->path(), String(L"/d/first.bin"));
    EXPECT_EQ(changes, (std::vector<String>{L"/d/first.bin"}));
}

} // namespace
