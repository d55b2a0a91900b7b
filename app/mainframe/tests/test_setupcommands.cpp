// The frame's setup commands over real files in a test folder: what opens and becomes
// current (and what is refused by name), what each save writes and reports, the screen
// package import's refusals, and files that cannot be read leaving everything as it was.
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_setupdecisions.h"
#include "usertask/mainframe_usertaskdelegate.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "filebrowser_browserpanel.h"
#include "filebrowser_browsesetupdialog.h"
#include "settings_appservices.h"
#include "settings_recentfilelist.h"

#include "catalogue/setup_displaytypes.h"
#include "files/setup_save.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_commandhistory.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using kelm::String;
using mainframetest::DialogScript;
using mainframetest::FileChoiceScript;
using mainframetest::pathOf;
using mainframetest::setupFileName;
using mainframetest::SuppressedBoxes;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace fs = std::filesystem;

namespace {

class SetupCommandsTest : public mainframetest::FrameTest
{
protected:
    SetupCommandsTest()
    {
        // The slots hold shared pointers, so a reported setup stays alive for the comparison and
        // two reports of one setup count twice.
        m_frame->userTaskDelegate().setupSaved.connect([this](std::shared_ptr<::Setup> setup) { saved.push_back(setup); });
        m_frame->setupChanged.connect([this](std::shared_ptr<::Setup> setup) { changes.push_back(setup); });
    }
    // saveFileOps is shared by the whole process; a test that replaces one of its functions must
    // not leave it so for the next, even when it stops at a failed assertion.
    ~SetupCommandsTest() override { saveFileOps() = SaveFileOps::system(); }

    fs::path file(const std::string& stem) const { return m_dir / setupFileName(stem); }
    // An ordinary setup on disk, opened in the frame.
    void openSaved(const std::string& stem)
    {
        mainframetest::savedSetup(file(stem));
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(m_frame->openSetupFile(pathOf(file(stem))));
    }

    std::vector<std::shared_ptr<::Setup>> saved;
    std::vector<std::shared_ptr<::Setup>> changes;
};

TEST(SetupDecisions, OrdinaryAndLockedSetupsAreEditableScreenPackagesAreNot)
{
    // Of the five values tried only 0 and 2 pass. The -1 shows that a value outside the known
    // kinds is refused, not let through.
    EXPECT_TRUE(mainframe::isEditableSetupKind(0));
    EXPECT_TRUE(mainframe::isEditableSetupKind(2));
    EXPECT_FALSE(mainframe::isEditableSetupKind(1));
    EXPECT_FALSE(mainframe::isEditableSetupKind(3));
    EXPECT_FALSE(mainframe::isEditableSetupKind(-1));
}

TEST(SetupDecisions, TheOpenFilterListsTheSetupsThenAllFiles)
{
    // wxWidgets reads the wildcard as pairs of description and pattern split by bars, so the setup
    // filter sits between two descriptions.
    EXPECT_EQ(mainframe::setupOpenWildcard(), L"Setup Files|" + setupOpenFilter() + L"|All Files (*)|*");
}

TEST_F(SetupCommandsTest, OpeningAFileMakesItCurrentAndTellsTheTabsOnce)
{
    mainframetest::savedSetup(file("dash"));
    DialogScript script;
    ASSERT_TRUE(m_frame->openSetupFile(pathOf(file("dash"))));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->filePath(), pathOf(file("dash")));
    // One signal and no more, carrying the setup that is now current; the listeners see the
    // replacement as a single change.
    EXPECT_THAT(changes, ElementsAre(m_frame->currentSetup()));
    // The frame's setup edits go to the process-wide history, which starts empty.
    EXPECT_EQ(current()->undoHandler(), &kelm::CommandHistory::instance());
    EXPECT_FALSE(kelm::CommandHistory::instance().canUndo());
    EXPECT_TRUE(current()->deferViewUpdates());
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(logged("AppMainFrame::openSetup_i: " + pathOf(file("dash")).toUtf8()));
}

TEST_F(SetupCommandsTest, TheReplacedSetupLeavesTheHistory)
{
    openSaved("first");
    // Kept so that the replaced setup still exists when its undo handler is read below.
    const std::shared_ptr<::Setup> first = m_frame->currentSetup();
    // The edit serves twice: it puts a command into the history for the replacement to clear, and
    // it makes the second opening ask, which the scripted Discard answers.
    current()->setNotes(L"edited");
    ASSERT_TRUE(kelm::CommandHistory::instance().canUndo());
    DialogScript script({mainframe::SavePromptDiscardId});
    openSaved("second");
    EXPECT_EQ(first->undoHandler(), nullptr);
    // A command left behind would undo an edit in a setup that the frame no longer shows.
    EXPECT_FALSE(kelm::CommandHistory::instance().canUndo());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(SetupCommandsTest, TheOpenDialogOffersSetupsInTheLastFolderAndOpensTheChoice)
{
    mainframetest::savedSetup(file("chosen"));
    // The empty choice stands for a cancelled dialog, which gives false and leaves the frame
    // without a setup; the second choice is opened.
    FileChoiceScript files({String(), pathOf(file("chosen"))});
    EXPECT_FALSE(m_frame->openSetup());
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    EXPECT_TRUE(m_frame->openSetup());
    ASSERT_EQ(files.shown.size(), 2u);
    EXPECT_EQ(files.shown[0].title, L"Open Setup");
    EXPECT_EQ(files.shown[0].wildcard, mainframe::setupOpenWildcard());
    EXPECT_NE(files.shown[0].style & wxFD_OPEN, 0);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->filePath(), pathOf(file("chosen")));
    EXPECT_EQ(lastSetupFolder(), pathOf(m_dir.path()));
}

TEST_F(SetupCommandsTest, AScreenPackageIsRefusedByNameAndTheCurrentSetupStays)
{
    openSaved("dash");
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    const String package = mainframetest::writeScreenPackage(m_dir / "p.ksmp");
    {
        DialogScript script({wxID_OK});
        EXPECT_FALSE(m_frame->openSetupFile(package));
        EXPECT_THAT(script.texts(), ElementsAre(String(L"\"p.ksmp\" is not an editable display setup.")));
    }
    {
        // The same through the open dialog.
        SuppressedBoxes suppressed;
        // The open filter includes All Files, so a package can be chosen and has to be refused
        // after the choice.
        FileChoiceScript files({package});
        EXPECT_FALSE(m_frame->openSetup());
        EXPECT_EQ(suppressed.text(), L"\"p.ksmp\" is not an editable display setup.");
    }
    EXPECT_EQ(m_frame->currentSetup(), before);
    // The one change is from opening dash; neither refusal told the listeners anything.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SetupCommandsTest, ALockedSetupBecomesCurrentAndRefusesAScreenPackage)
{
    const String locked = mainframetest::writeLockedSetup(file("locked"));
    ASSERT_TRUE(m_frame->openSetupFile(locked));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->setupKind(), 2);

    SuppressedBoxes suppressed;
    // The package is a valid one, so the refusal comes from the locked setup and not from the
    // file.
    m_frame->importScreenPackage(mainframetest::writeScreenPackage(m_dir / "p.ksmp"));
    EXPECT_EQ(suppressed.text(), L"Can't import into a locked setup.");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SetupCommandsTest, ScreenPackageImportStopsAtTheFirstStepThatCannotGoOn)
{
    const String package = mainframetest::writeScreenPackage(m_dir / "p.ksmp");
    mainframetest::savedSetup(file("other"));
    testsupport::writeFile(m_dir / "broken.ksmp", "not a store");
    {
        DialogScript script;
        m_frame->importScreenPackage(package);   // no setup open: nothing at all
        EXPECT_TRUE(script.shown.empty());
    }
    openSaved("dash");
    // Each file stops at a different step. An ordinary setup can be read but is no package; the
    // valid package gets as far as the page check, and neither page is showing; the broken file
    // cannot be read at all.
    struct Case
    {
        String path;
        std::string shown;
    } cases[] = {
        {pathOf(file("other")), "File does not appear to be a screen package."},
        {package, "Can only drop screen packages on either the Screens or Design pages."},
        {pathOf(m_dir / "broken.ksmp"), "Could not open setup file"},
    };
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    for (const Case& c : cases) {
        SuppressedBoxes suppressed;
        m_frame->importScreenPackage(c.path);
        // Only the start is compared, because the message for an unreadable file goes on with more
        // text.
        EXPECT_THAT(suppressed.text().toUtf8(), StartsWith(c.shown)) << c.path.toUtf8();
        EXPECT_EQ(m_frame->currentSetup(), before);
        EXPECT_FALSE(current()->isModified());
    }
}

TEST_F(SetupCommandsTest, WithoutASetupEverySaveIsFalseAndSilent)
{
    DialogScript script;
    FileChoiceScript files;
    EXPECT_FALSE(m_frame->saveSetup());
    EXPECT_FALSE(m_frame->saveSetupAs());
    EXPECT_FALSE(m_frame->saveSetupNewVersion());
    // A given path makes no difference without a setup: no file may appear there.
    EXPECT_FALSE(m_frame->saveSetup(pathOf(file("x"))));
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(files.shown.empty());
    EXPECT_FALSE(fs::exists(file("x")));
    EXPECT_TRUE(saved.empty());
}

TEST_F(SetupCommandsTest, SaveOfANeverSavedSetupRunsSaveAsAndWritesAReadableFile)
{
    ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    current()->setNotes(L"to keep");
    // The choice has no extension; the file is expected as setupFileName("fresh"), so the save
    // adds it.
    FileChoiceScript files({pathOf(m_dir / "fresh")});
    EXPECT_TRUE(m_frame->saveSetup());
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].title, L"Save Setup");
    const fs::path written = file("fresh");
    ASSERT_TRUE(fs::exists(written));
    // Read back from disk into a separate model, so the checks see what was written and not what
    // is in memory.
    const auto reopened = openSetupModel(pathOf(written));
    EXPECT_EQ(reopened->notes(), L"to keep");
    EXPECT_EQ(reopened->displayDefinition().displayTypeId, mainframetest::offeredType());
    EXPECT_THAT(saved, ElementsAre(m_frame->currentSetup()));
    EXPECT_FALSE(current()->isModified());
    EXPECT_TRUE(logged("UserTask: Save Setup As"));

    // Saved again under its file: no dialog, one more signal.
    current()->setNotes(L"again");
    EXPECT_TRUE(m_frame->saveSetup());
    EXPECT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(openSetupModel(pathOf(written))->notes(), L"again");
}

// The user's own typing in the setup browser: a bare name in the last folder and new notes.
TEST_F(SetupCommandsTest, SaveAsWritesTheTypedNameWithItsExtensionAndTheNotesTypedInTheBrowser)
{
    ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    current()->setNotes(L"before");
    std::vector<String> offeredNotes;
    // Stands in for the user while the dialog is modal. Any other dialog is cancelled, so an
    // unexpected question shows up as a save that fails.
    const kelm::gui::wx::ModalPresenter previous = kelm::gui::wx::setModalPresenter([&](wxDialog& dialog) {
        auto* const browse = dynamic_cast<kelm::gui::wx::BrowseSetupDialog*>(&dialog);
        if (browse == nullptr)
            return static_cast<int>(wxID_CANCEL);
        offeredNotes.push_back(browse->notes());
        browse->setInitialPath(pathOf(m_dir.path()));
        // ChangeValue sets the text without a text event; the bare name gets its folder from the
        // initial path set above.
        browse->browser()->nameField()->ChangeValue(L"typed");
        browse->setNotes(L"typed in the browser");
        browse->acceptChoice();
        // acceptChoice may refuse the name and leave the dialog open; that is answered as Cancel,
        // since the presenter has to return a code.
        return browse->hasEnded() ? browse->GetReturnCode() : static_cast<int>(wxID_CANCEL);
    });
    const bool savedAs = m_frame->saveSetupAs();
    // Put back before any assertion: a fatal one would leave the test with a presenter that refers
    // to its dead locals.
    kelm::gui::wx::setModalPresenter(previous);

    ASSERT_TRUE(savedAs);
    EXPECT_THAT(offeredNotes, ElementsAre(String(L"before")));
    const fs::path written = file("typed");
    ASSERT_TRUE(fs::exists(written)) << written;
    EXPECT_EQ(current()->filePath(), pathOf(written));
    EXPECT_EQ(openSetupModel(pathOf(written))->notes(), L"typed in the browser");
    EXPECT_FALSE(current()->isModified());
    EXPECT_EQ(lastSetupFolder(), pathOf(m_dir.path()));
}

// The frame's answer to a save: the recent files and the title (the frame's own commands).
TEST_F(SetupCommandsTest, ASavedSetupLeadsTheRecentFilesAndLosesItsModifiedMark)
{
    ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    current()->setNotes(L"edited");
    // The title is brought up to date by hand on both sides of the save, so the star depends on
    // the modified mark and not on when the frame refreshes itself.
    m_frame->updateTitle();
    EXPECT_THAT(String(m_frame->GetTitle()).toUtf8(), StartsWith("*"));
    FileChoiceScript files({pathOf(m_dir / "titled")});
    ASSERT_TRUE(m_frame->saveSetup());
    m_frame->updateTitle();
    EXPECT_THAT(String(m_frame->GetTitle()).toUtf8(), testing::Not(StartsWith("*")));
    EXPECT_EQ(RecentFileList::instance().entry(0), pathOf(file("titled")));
}

TEST_F(SetupCommandsTest, SaveToAPathAndSaveAsNewVersionWriteWhereTheySay)
{
    openSaved("dash");
    DialogScript script;
    FileChoiceScript files;
    // Saving to a path moves the setup there: copy becomes its file, and the new version is then
    // numbered from copy, not from dash.
    EXPECT_TRUE(m_frame->saveSetup(pathOf(file("copy"))));
    EXPECT_EQ(current()->filePath(), pathOf(file("copy")));
    EXPECT_TRUE(m_frame->saveSetupNewVersion());
    // The first new version appends 000 to the stem, copy giving copy000.
    EXPECT_EQ(current()->filePath(), pathOf(file("copy000")));
    EXPECT_TRUE(fs::exists(file("copy000")));
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(logged("UserTask: Save Setup As New Version"));
}

TEST_F(SetupCommandsTest, AFailingSaveAnswersCancelAndThePromptDoesNotGoOn)
{
    openSaved("dash");
    current()->setNotes(L"unsaved");
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    // The save writes through a copy whose path comes from here. Pointing it into a folder that
    // does not exist makes the write fail before the target is touched.
    saveFileOps().copyPath = [this](const String& target) {
        return pathOf(m_dir / "missing-folder" / "copy") + kelm::FileNameOf(target);
    };
    // Save As in the prompt, the write refused and reported, the prompt again: Cancel.
    DialogScript script({mainframe::SavePromptSaveAsId, wxID_OK, wxID_CANCEL});
    FileChoiceScript files({pathOf(file("elsewhere"))});
    EXPECT_FALSE(m_frame->closeSetup());
    ASSERT_EQ(script.shown.size(), 3u);
    EXPECT_EQ(script.shown[0].title, L"Save Changes?");
    EXPECT_THAT(script.shown[1].text.toUtf8(), HasSubstr("could not be saved"));
    EXPECT_EQ(script.shown[2].title, L"Save Changes?");
    EXPECT_EQ(m_frame->currentSetup(), before);
    EXPECT_TRUE(current()->isModified());
    // A refused write must not move the setup: it keeps its old file, its edit and its place in
    // the frame.
    EXPECT_EQ(current()->filePath(), pathOf(file("dash")));
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(fs::exists(file("elsewhere")));
}

TEST_F(SetupCommandsTest, AMissingFileIsNamedAndNothingElseRuns)
{
    openSaved("dash");
    // The edit would raise the save prompt if that came before the check for the file. One box,
    // the missing file's, shows that the check comes first.
    current()->setNotes(L"edited");
    DialogScript script({wxID_OK});
    EXPECT_FALSE(m_frame->openSetupFile(pathOf(file("gone"))));
    EXPECT_THAT(script.texts(), ElementsAre(String(L"Selected file does not exist")));
    // An empty path is turned down without a box, so the count stays at one.
    EXPECT_FALSE(m_frame->openSetupFile(String()));
    EXPECT_EQ(script.shown.size(), 1u);
    EXPECT_TRUE(current()->isModified());
}

TEST_F(SetupCommandsTest, FilesThatCannotBeReadGiveTheGuardedErrorAndChangeNothing)
{
    openSaved("dash");
    const std::shared_ptr<::Setup> before = m_frame->currentSetup();
    const std::size_t recent = RecentFileList::instance().count();

    const std::string good = testsupport::readFile(file("dash"));
    // A real file cut in half begins correctly and breaks off later, which reaches deeper into the
    // reader than plain rubbish.
    testsupport::writeFile(file("corrupt"), good.substr(0, good.size() / 2));
    testsupport::writeFile(file("foreign"), std::string("OBSIDIA") + std::string(64, '\x01'));
    // A directory exists under the setup name, so it passes a check for existence and fails in the
    // reading.
    fs::create_directory(file("folder"));
    mainframetest::savedSetup(file("unreadable"));
    ::chmod(file("unreadable").c_str(), 0);

    struct Case
    {
        const char* stem;
        const char* shown;
        const char* detail;
    } cases[] = {
        {"corrupt", "Could not open setup file", ""},
        {"foreign", "Could not open setup file", "files of the Windows version cannot be read"},
        {"folder", "Could not open setup file", ""},
        {"unreadable", "Could not open setup file", ""},
    };
    for (const Case& c : cases) {
        // Mode 0 does not stop root from reading, so the permissions have to be in force around
        // the opening for the unreadable case to mean anything.
        const mainframetest::FilePermissionsHonoured permissions;
        DialogScript script({wxID_OK});
        EXPECT_FALSE(m_frame->openSetupFile(pathOf(file(c.stem)))) << c.stem;
        ASSERT_EQ(script.shown.size(), 1u) << c.stem;
        EXPECT_THAT(script.shown[0].text.toUtf8(), StartsWith(c.shown)) << c.stem;
        EXPECT_THAT(script.shown[0].text.toUtf8(), HasSubstr(pathOf(file(c.stem)).toUtf8())) << c.stem;
        EXPECT_THAT(script.shown[0].text.toUtf8(), HasSubstr(c.detail)) << c.stem;
        EXPECT_EQ(m_frame->currentSetup(), before) << c.stem;
    }
    // Still the one change from opening dash, and no failed file has entered the recent list.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(RecentFileList::instance().count(), recent);
    EXPECT_FALSE(current()->isModified());
}

// Every command names itself in the log as it starts, whatever it then does.
TEST_F(SetupCommandsTest, EveryCommandLogsItsName)
{
    ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    DialogScript script;      // every question cancelled
    FileChoiceScript files;   // every file dialog cancelled
    const String target = pathOf(file("logged"));
    // The commands run one after another in the same frame, so a later one meets the setup and
    // file the earlier ones left behind.
    struct Case
    {
        std::string line;
        std::function<void()> run;
    } cases[] = {
        {"AppMainFrame::openSetup", [&] { m_frame->openSetup(); }},
        {"AppMainFrame::newSetup", [&] { m_frame->newSetup(mainframetest::offeredType()); }},
        {"AppMainFrame::newSetupDialog", [&] { m_frame->newSetupDialog(); }},
        {"AppMainFrame::onMenuNewSetup", [&] { m_frame->onMenuNewSetup(); }},
        {"AppMainFrame::closeSetup", [&] { m_frame->closeSetup(); }},
        {"AppMainFrame::doCloseSetup (1)", [&] { m_frame->doCloseSetup(); }},
        {"AppMainFrame::checkAndPromptSaveSetup", [&] { m_frame->checkAndPromptSaveSetup(); }},
        {"AppMainFrame::promptSaveSetup", [&] { m_frame->promptSaveSetup(AppMainFrame::OfferDiscard); }},
        {"AppMainFrame::saveSetupAs", [&] { m_frame->saveSetupAs(); }},
        {"AppMainFrame::saveSetupNewVersion", [&] { m_frame->saveSetupNewVersion(); }},
        {"AppMainFrame::saveSetup: " + target.toUtf8(), [&] { m_frame->saveSetup(target); }},
        {"AppMainFrame::saveSetup", [&] { m_frame->saveSetup(); }},
        {"AppMainFrame::saveScreenPackage", [&] { m_frame->saveScreenPackage(mainframetest::screenPackage()); }},
        {"AppMainFrame::convertSetup", [&] { m_frame->convertSetup(); }},
    };
    // The whole line: "saveSetup" must not pass on the "saveSetupAs" it runs.
    const auto loggedLine = [this](const std::string& text) {
        // The colon ties the text to the start of the message: a line ending in
        // AppMainFrame::saveSetupAs does not end in :AppMainFrame::saveSetup, so it does not
        // match.
        return std::any_of(m_log->lines.begin(), m_log->lines.end(),
                           [&](const std::string& line) { return line.ends_with(":" + text); });
    };
    for (const Case& c : cases) {
        // Emptied for each case, because one command runs others and would leave their lines for
        // later cases to find.
        m_log->lines.clear();
        c.run();
        EXPECT_TRUE(loggedLine(c.line)) << c.line;
    }
}

TEST_F(SetupCommandsTest, TheNewSetupDialogIsAskedForTheTypeAndCancelChangesNothing)
{
    DialogScript script({wxID_CANCEL});
    EXPECT_FALSE(m_frame->onMenuNewSetup());
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].title, L"New Setup");
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    // Cancel must take effect before anything is replaced, so no listener hears of a change.
    EXPECT_TRUE(changes.empty());
}

TEST_F(SetupCommandsTest, OkInTheNewSetupDialogMakesASetupOfThePreselectedType)
{
    // dash has no edits, so no save prompt comes first to use up the scripted OK.
    openSaved("dash");
    DialogScript script({wxID_OK});
    EXPECT_TRUE(m_frame->newSetupDialog());
    ASSERT_NE(current(), nullptr);
    // The empty path tells the new setup from dash, which has a file.
    EXPECT_TRUE(current()->filePath().empty());
    EXPECT_EQ(current()->displayDefinition().displayTypeId, mainframetest::offeredType());
}

} // namespace
