// The setup commands at their edges, with real setup files: the order of the close steps, files
// that are empty or no setup, the folders the open dialog starts in and remembers, numbered
// versions saved one after another, the busy cursor after failures, the current file opened
// again, and names that are not ASCII.
#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "frame/mainframe_setupdecisions.h"

#include "options/automation_fileoptions.h"
#include "settings_appservices.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_commandhistory.h"
#include "storage_ids.h"
#include "storage_session.h"
#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mainframetest::DialogScript;
using mainframetest::FileChoiceScript;
using mainframetest::offeredType;
using mainframetest::pathOf;
using mainframetest::setupFileName;

namespace {

// Each test calls the frame's own commands while scripts stand in for the user: DialogScript
// answers message boxes in order and FileChoiceScript answers file dialogs, and both record what
// was shown. A test therefore checks three things together: the command's result, which setup is
// current afterwards, and exactly which dialogs appeared. An answer list as long as the expected
// dialogs documents the flow.
class SetupCommandsPaths : public mainframetest::FrameTest
{
protected:
    // A new setup made current and then changed, so that replacing it asks.
    std::shared_ptr<SetupModel> modifiedCurrent()
    {
        // The setup is made current before its notes change, so the change happens to the current
        // setup and can be undone from the shared history, which the undo test relies on.
        auto model = newSetupModel(offeredType());
        m_frame->setSetup(model);
        model->setNotes(L"changed");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(model->isModified());
        return model;
    }
};

// Counts exact title matches instead of looking for one, so a prompt shown twice fails a test as
// surely as one not shown.
std::size_t countTitled(const DialogScript& script, const kelm::String& title)
{
    std::size_t count = 0;
    for (const auto& shown : script.shown)
        count += shown.title == title ? 1 : 0;
    return count;
}

} // namespace

// ---- The save prompt

TEST_F(SetupCommandsPaths, ClosingLogsItsStepsInOrder)
{
    DialogScript script({5104});
    modifiedCurrent();
    // Whatever was logged while the setup was made current must not count towards the close steps.
    m_log->lines.clear();
    ASSERT_TRUE(m_frame->closeSetup());
    const std::vector<std::string> steps = {
        "AppMainFrame::closeSetup", "AppMainFrame::newSetup", "AppMainFrame::doCloseSetup",
        "AppMainFrame::checkAndPromptSaveSetup", "AppMainFrame::promptSaveSetup", "AppMainFrame::doCloseSetup (1)",
    };
    // The steps are matched as a subsequence: other lines may come between, but a step logged
    // before its turn is not counted. If the fourth step never comes, at stays 3 and the failure
    // names steps[3].
    std::size_t at = 0;
    for (const std::string& line : m_log->lines) {
        // The bound is tested first, since after the last match at equals the size and steps[at]
        // would read past the end.
        if (at < steps.size() && line.find(steps[at]) != std::string::npos)
            ++at;
    }
    EXPECT_EQ(at, steps.size()) << "missing from " << (at < steps.size() ? steps[at] : "");
}

// ---- Opening

// Beyond damaged files: an empty file and a file that is no setup by its name.
TEST_F(SetupCommandsPaths, EmptyAndForeignNamedFilesGiveOneErrorAfterThePromptAndChangeNothing)
{
    testsupport::writeFile(m_dir / setupFileName("empty"), "");
    testsupport::writeFile(m_dir / "notes.txt", "not a setup at all\n");
    for (const fs::path& file : {m_dir / setupFileName("empty"), m_dir / "notes.txt"}) {
        const auto model = modifiedCurrent();
        // One answer for the save prompt and one for the error box, in that order.
        DialogScript script({5117, wxID_OK});
        EXPECT_FALSE(m_frame->openSetupFile(pathOf(file))) << file;
        EXPECT_EQ(countTitled(script, L"Save Changes?"), 1u) << file;
        // Fatal, because the next check reads shown[1].
        ASSERT_EQ(script.shown.size(), 2u) << "the prompt, then the one error: " << file;
        EXPECT_FALSE(script.shown[1].text.empty()) << file;
        EXPECT_EQ(m_frame->currentSetup(), model) << file;
        EXPECT_TRUE(model->isModified()) << file;
    }
}

TEST_F(SetupCommandsPaths, OpenAsksForTheFileInTheLastSetupFolderAndRemembersTheFolderChosen)
{
    const fs::path folder = m_dir / "chosen";
    fs::create_directory(folder);
    const fs::path file = folder / setupFileName("a");
    mainframetest::savedSetup(file);
    // The remembered folder is set to the parent of the chosen file's folder, so the check of
    // where the dialog starts and the check of what is remembered afterwards cannot pass on the
    // same value.
    setLastSetupFolder(pathOf(m_dir.path()));

    DialogScript script;
    FileChoiceScript files({pathOf(file)});
    ASSERT_TRUE(m_frame->openSetup());
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].wildcard, mainframe::setupOpenWildcard());
    EXPECT_TRUE(files.shown[0].style & wxFD_OPEN);
    EXPECT_EQ(fs::path(files.shown[0].directory.ToStdWstring()), m_dir.path());
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(fs::path(current()->filePath().ToStdWstring()), file);
    EXPECT_EQ(fs::path(lastSetupFolder().ToStdWstring()), folder);

    // The only scripted file was used by the first open, so this dialog ends as cancelled and the
    // setup opened before must stay.
    EXPECT_FALSE(m_frame->openSetup()) << "cancelled";
    EXPECT_EQ(fs::path(current()->filePath().ToStdWstring()), file);
}

// ---- Saving

TEST_F(SetupCommandsPaths, ANewVersionGoesBesideTheFileUnderTheNextNumber)
{
    DialogScript script;
    FileChoiceScript files;
    const fs::path original = m_dir / setupFileName("dash");
    m_frame->setSetup(mainframetest::savedSetup(original));
    ASSERT_TRUE(m_frame->saveSetupNewVersion());
    // The number is worked out without asking, so no file dialog may appear.
    EXPECT_TRUE(files.shown.empty());
    const fs::path version = m_dir / setupFileName("dash000");
    EXPECT_TRUE(fs::exists(version));
    // The new version becomes the current file, and the next one counts on from it: dash gives
    // dash000, then dash000 gives dash001.
    EXPECT_EQ(fs::path(current()->filePath().ToStdWstring()), version);
    ASSERT_TRUE(m_frame->saveSetupNewVersion());
    EXPECT_TRUE(fs::exists(m_dir / setupFileName("dash001")));
    EXPECT_TRUE(logged("AppMainFrame::saveSetupNewVersion"));
}

TEST_F(SetupCommandsPaths, TheBusyCursorEndsAfterEveryFailure)
{
    const auto model = newSetupModel(offeredType());
    m_frame->setSetup(model);
    // The current setup is unmodified, so no save prompt uses up an answer: both are for error
    // boxes, one from the open and one from the import.
    DialogScript script({wxID_OK, wxID_OK});
    testsupport::writeFile(m_dir / setupFileName("corrupt"), std::string(512, '\x01'));
    EXPECT_FALSE(m_frame->openSetup_i(pathOf(m_dir / setupFileName("corrupt"))));
    // The busy state is counted across the whole application, so it is checked after each call to
    // show which one left it on.
    EXPECT_FALSE(wxIsBusy());
    m_frame->importScreenPackage(pathOf(m_dir / setupFileName("corrupt")));
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(script.shown.size(), 2u) << "each failure reported once";
    // Throwing and returning are both accepted here; what matters is that the cursor is released
    // and a setup is still current.
    try {
        m_frame->newSetup(0xffff);   // no such display type
    } catch (...) {
    }
    EXPECT_FALSE(wxIsBusy());
    EXPECT_NE(m_frame->currentSetup(), nullptr);
}

TEST_F(SetupCommandsPaths, MakingASetupCurrentTellsTheTabsOnceEachTimeAndNoneIsAnEmptySetup)
{
    DialogScript script;
    std::vector<std::shared_ptr<::Setup>> told;
    [[maybe_unused]] const auto connection = m_frame->setupChanged.connect([&](std::shared_ptr<::Setup> setup) { told.push_back(setup); });
    const auto first = newSetupModel(offeredType());
    const auto second = newSetupModel(offeredType());
    m_frame->setSetup(first);
    m_frame->setSetup(second);
    m_frame->setSetup({});
    EXPECT_EQ(told, (std::vector<std::shared_ptr<::Setup>>{first, second, nullptr}));
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    // With nothing current, saving fails quietly, without a message or a file dialog.
    EXPECT_FALSE(m_frame->saveSetup());
    EXPECT_TRUE(script.shown.empty());
}

TEST_F(SetupCommandsPaths, TheFileOfTheCurrentSetupOpensAgainAndSavesAgain)
{
    const fs::path file = m_dir / setupFileName("same");
    mainframetest::savedSetup(file);
    DialogScript script({5104});
    ASSERT_TRUE(m_frame->openSetupFile(pathOf(file)));
    // Holding the first setup keeps its address in use, so the later inequality really means that
    // a new object was made.
    const auto first = m_frame->currentSetup();
    current()->setNotes(L"given up");
    ASSERT_TRUE(m_frame->openSetupFile(pathOf(file))) << (script.shown.size() > 1 ? script.shown[1].text.toUtf8() : "");
    EXPECT_NE(m_frame->currentSetup(), first);
    EXPECT_EQ(current()->notes(), L"");
    EXPECT_EQ(script.shown.size(), 1u) << "the prompt only";

    current()->setNotes(L"kept");
    EXPECT_TRUE(m_frame->saveSetup());
    // Read back through a separate model, so the notes must have reached the disk and not just the
    // setup in memory.
    EXPECT_EQ(openSetupModel(pathOf(file))->notes(), L"kept");
}

TEST_F(SetupCommandsPaths, SetupsInFoldersWithSpacesAndNonAsciiNamesSaveAndOpen)
{
    DialogScript script;
    // Paths are kept as their UTF-8 bytes, as the file system holds them.
    const std::string folder = m_dir.path().string() + "/Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac";
    fs::create_directories(folder);
    // The t and the dot end their hex escapes by themselves. In the folder name the e after \x9f
    // is a hex digit, so that literal had to be split.
    const std::string file = folder + "/Tacho \xc3\xa9t\xc3\xa9." + setupExtension(offeredType()).toUtf8();
    const kelm::String path = kelm::String::fromUtf8(file);
    const auto model = modifiedCurrent();
    ASSERT_TRUE(m_frame->saveSetup(path)) << (script.shown.empty() ? "" : script.shown[0].text.toUtf8());
    ASSERT_TRUE(fs::exists(file));
    // Dropping the setup first means the notes checked below can only come from the file.
    m_frame->setSetup({});
    ASSERT_TRUE(m_frame->openSetupFile(path)) << (script.shown.empty() ? "" : script.shown[0].text.toUtf8());
    EXPECT_EQ(current()->notes(), L"changed");
    EXPECT_EQ(current()->filePath(), path);
    EXPECT_TRUE(script.shown.empty());
}

// The old setup stays current after a failed open, and so must its edits stay undoable.
TEST_F(SetupCommandsPaths, AFailedOpenKeepsTheCurrentSetupsUndoHistory)
{
    const auto model = modifiedCurrent();
    kelm::CommandHistory& history = kelm::CommandHistory::instance();
    // Without an undoable step beforehand, the checks after the failed open would prove nothing.
    ASSERT_TRUE(history.canUndo());
    testsupport::writeFile(m_dir / setupFileName("corrupt"), std::string(1024, '\x33'));
    DialogScript script({5104, wxID_OK});
    EXPECT_FALSE(m_frame->openSetupFile(pathOf(m_dir / setupFileName("corrupt"))));
    EXPECT_EQ(m_frame->currentSetup(), model);
    ASSERT_TRUE(history.canUndo());
    // The single edit took the notes from empty to "changed", so undoing it must bring back the
    // empty text in the same model.
    history.undo();
    EXPECT_EQ(model->notes(), L"");
}

// A setup file of the first format is upgraded when it opens and must then get a new name:
// Save asks for one rather than writing the upgrade over the file the older program reads.
TEST_F(SetupCommandsPaths, ASetupThatMustBeRenamedIsSavedUnderANewName)
{
    const fs::path old = m_dir / setupFileName("first-format");
    {
        // The old file is built directly in storage, with one setup item holding only a display
        // type and format 0. The inner block ends the session before the frame opens the file.
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        ASSERT_EQ(OB5_appendItems(root, 23, 1), OB5_OK);
        const OB5_Item setup = OB5_getItem(root, 23, 0);
        // Values are stored by address and size, so the variable's type decides how many bytes are
        // written: two here, four for the format.
        const std::uint16_t type = offeredType();
        const std::int32_t firstFormat = 0;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &type, sizeof type);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &firstFormat, sizeof firstFormat);
        ASSERT_EQ(session.saveToFile(old.wstring()), OB5_OK);
    }
    const std::string before = testsupport::readFile(old);
    DialogScript script;
    ASSERT_TRUE(m_frame->openSetupFile(pathOf(old)));
    ASSERT_TRUE(current()->mustRename());
    // An upgraded setup reports no file of its own, which is why the plain Save below has to ask
    // for a name.
    ASSERT_FALSE(current()->hasFile());

    const fs::path renamed = m_dir / setupFileName("upgraded");
    // The first choice is cancelled and the second gives the new name, so one script serves both
    // saves.
    FileChoiceScript files({L"", pathOf(renamed)});
    EXPECT_FALSE(m_frame->saveSetup()) << "Save As, cancelled";
    ASSERT_EQ(files.shown.size(), 1u);
    // Compared byte for byte with the copy taken before opening, so neither the upgrade nor the
    // cancelled save may have touched the old file.
    EXPECT_EQ(testsupport::readFile(old), before);
    EXPECT_TRUE(m_frame->saveSetup());
    EXPECT_EQ(files.shown.size(), 2u);
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(testsupport::readFile(old), before);
    EXPECT_TRUE(current()->hasFile());

    // Under its new name Save writes in place again.
    current()->setNotes(L"later");
    EXPECT_TRUE(m_frame->saveSetup());
    // Still two, so this save did not ask again.
    EXPECT_EQ(files.shown.size(), 2u);
    EXPECT_TRUE(script.shown.empty());
}
