// The user-task delegate's save operations over real setups in a test folder: when "save
// first" asks, skips or saves silently, what Save, Save As, Save As New Version, the save to a
// path and the screen-package save write, what they ask, and how every failure is reported
// and answered with Cancel without the saved signal.
#include "usertask/mainframe_usertaskdelegate.h"

#include "tasks/display_usertask.h"
#include "usertask/mainframe_usertaskrules.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "options/automation_fileoptions.h"
#include "settings_appservices.h"

#include "files/setup_save.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::String;
using mainframe::SaveFirstStep;
using mainframetest::DialogScript;
using mainframetest::FileChoiceScript;
using mainframetest::pathOf;
using testing::ElementsAre;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// ---- The rules without windows

TEST(SaveFirstRules, TheFlagsDecideWhetherAModifiedSetupIsAskedForSkippedOrSavedSilently)
{
    // The rows fix an order of precedence. An unmodified setup proceeds under any of the listed
    // flags. For a modified one, bit 8 asks even when 4 and 2 are set too (8 | 4 | 2); without 8,
    // bit 4 skips even beside 2 (6); 2 without those saves silently; with none of the three it is
    // skipped. Bits 1 and 16 change nothing: 25 is 16 + 8 + 1 and asks because of the 8, while 2 |
    // 1 | 16 still saves silently.
    struct Case
    {
        bool modified;
        std::uint32_t flags;
        SaveFirstStep step;
    } cases[] = {
        {false, 25, SaveFirstStep::Proceed}, {false, 0, SaveFirstStep::Proceed}, {false, 2, SaveFirstStep::Proceed},
        {true, 25, SaveFirstStep::Ask},      {true, 8, SaveFirstStep::Ask},      {true, 8 | 4 | 2, SaveFirstStep::Ask},
        {true, 6, SaveFirstStep::Skip},      {true, 0, SaveFirstStep::Skip},     {true, 1, SaveFirstStep::Skip},
        {true, 4, SaveFirstStep::Skip},      {true, 2, SaveFirstStep::SaveSilently},
        {true, 2 | 1 | 16, SaveFirstStep::SaveSilently},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::saveFirstStep(c.modified, c.flags), c.step) << c.modified << " " << c.flags;
}

TEST(SaveFirstRules, SaveIsOfferedOnlyForASetupWithAFile)
{
    // Reduces the choices to their ids in order, so that one comparison covers which buttons are
    // offered and how they are arranged.
    const auto ids = [](const std::vector<mainframe::PromptChoice>& choices) {
        std::vector<int> all;
        for (const auto& choice : choices)
            all.push_back(choice.id);
        return all;
    };
    // Without a file there is nothing to save back to, so 5003 is missing and the list starts with
    // 5004. With a file 5003 comes first and its note names that file.
    EXPECT_THAT(ids(mainframe::saveFirstChoices(false, {})), ElementsAre(5004, 5101));
    const auto withFile = mainframe::saveFirstChoices(true, L"dash.px76.ksm");
    EXPECT_THAT(ids(withFile), ElementsAre(5003, 5004, 5101));
    EXPECT_EQ(withFile[0].note, L"dash.px76.ksm");
    EXPECT_EQ(withFile[0].icon, "save.png");
    EXPECT_EQ(withFile[2].icon, "cross.png");
}

TEST(SaveFirstRules, AFilterEntryRepeatsASinglePatternButNotAList)
{
    // An entry is the label, a bar and the pattern. A lone pattern is also shown in brackets after
    // the label; a list joined by semicolons is left out of the label.
    EXPECT_EQ(mainframe::fileFilterEntry(L"All Files", L"*"), L"All Files (*)|*");
    EXPECT_EQ(mainframe::fileFilterEntry(L"Setup Files", L"*.ksm;*.vqt"), L"Setup Files|*.ksm;*.vqt");
}

TEST(SaveFirstRules, TheSaveFiltersNameTheDisplayTypesOwnPattern)
{
    for (int type : offeredDisplayTypes(false)) {
        const DisplayTypeEntry* const entry = findDisplayType(type);
        // Fatal on purpose: entry is dereferenced next, so a type without an entry ends the test
        // here.
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(mainframe::setupSaveWildcard(type),
                  entry->model + L" Setup Files (" + setupPattern(type) + L")|" + setupPattern(type));
        EXPECT_EQ(mainframe::screenPackageSaveWildcard(type),
                  L"Screen Packages (" + screenPackagePattern(type) + L")|" + screenPackagePattern(type));
    }
}

// Numbers are counted for each extension on its own. With 000 and 001 taken for px76.ksm the next
// is 002, while for vqt, where only 000 exists, it is 001. Existence alone decides: the files hold
// just an "x".
TEST(SaveFirstRules, TheUntitledNameIsTheFirstFreeNumberedOne)
{
    const testsupport::TempDir dir;
    const String folder = pathOf(dir.path());
    EXPECT_EQ(mainframe::untitledSetupPath(folder, L"px76.ksm"), pathOf(dir / "Untitled000.px76.ksm"));
    testsupport::writeFile(dir / "Untitled000.px76.ksm", "x");
    testsupport::writeFile(dir / "Untitled001.px76.ksm", "x");
    testsupport::writeFile(dir / "Untitled000.vqt", "x");
    EXPECT_EQ(mainframe::untitledSetupPath(folder, L"px76.ksm"), pathOf(dir / "Untitled002.px76.ksm"));
    EXPECT_EQ(mainframe::untitledSetupPath(folder, L"vqt"), pathOf(dir / "Untitled001.vqt"));
}

TEST(UserTaskContextTest, MakingAContextLogsItsName)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // A context accepts a null window and a null setup; it is ensureSetupSaved that refuses them
    // later.
    const UserTaskContext context(nullptr, L"Upload setup", nullptr);
    EXPECT_TRUE(context.text.empty());
    // Fatal because the next line calls back(), which is undefined on an empty vector.
    ASSERT_FALSE(log->lines.empty());
    EXPECT_THAT(log->lines.back(), HasSubstr("UserTask: Upload setup"));
    // Pins the numeric values of the answers at compile time, so reordering the enumerators breaks
    // the build.
    static_assert(static_cast<int>(UserTaskAnswer::Cancel) == 1);
    static_assert(static_cast<int>(UserTaskAnswer::Proceed) == 2);
    static_assert(static_cast<int>(UserTaskAnswer::Skip) == 3);
}

// ---- The delegate over real setups

class DelegateTest : public testing::Test
{
protected:
    DelegateTest()
    {
        m_parent = new wxFrame(nullptr, wxID_ANY, L"parent");   // a top-level window: deleted below
        // Every saved signal adds its setup to the list, so the tests can check both how often it
        // was sent and for which setup.
        m_delegate.setupSaved.connect([this](std::shared_ptr<::Setup> setup) { saved.push_back(setup); });
    }
    ~DelegateTest() override
    {
        // The file operations are shared by the whole process and one test replaces copyPath with
        // a lambda that captures its fixture. They are reset here, before the fixture is gone, so
        // that no later test calls into it.
        saveFileOps() = SaveFileOps::system();
        delete m_parent;
    }

    // The window is always present and only the setup may be null. The name matters to the result:
    // it becomes the title of the save-first question and the prefix of error messages.
    UserTaskContext context(const std::shared_ptr<::Setup>& setup, const wchar_t* name = L"Save Setup")
    {
        return UserTaskContext(m_parent, name, setup);
    }
    // A new setup, modified by an edit of its notes.
    std::shared_ptr<SetupModel> modifiedNew()
    {
        auto model = newSetupModel(mainframetest::offeredType());
        model->setNotes(L"changed");
        // Checked here because an unmodified setup would proceed without a question, and the tests
        // built on this helper would no longer reach the code they are about.
        EXPECT_TRUE(model->isModified());
        return model;
    }
    // Writes the file first and edits afterwards, so the setup has a path and differs from what is
    // on disk. file(stem) gives the same path for checking it.
    std::shared_ptr<SetupModel> modifiedSaved(const std::string& stem)
    {
        auto model = mainframetest::savedSetup(m_dir / mainframetest::setupFileName(stem));
        model->setNotes(L"changed");
        return model;
    }
    fs::path file(const std::string& stem) const { return m_dir / mainframetest::setupFileName(stem); }

    // Declared first, so destroyed last: the delegate and the list of saved setups are gone before
    // the folder object is.
    testsupport::TempDir m_dir;
    wxFrame* m_parent = nullptr;
    DefaultUserTaskDelegate m_delegate;
    std::vector<std::shared_ptr<::Setup>> saved;
};

TEST_F(DelegateTest, RequireOpenSetupReportsAMissingSetupByTheContextsName)
{
    DialogScript script({wxID_OK});
    EXPECT_EQ(m_delegate.requireOpenSetup(context(newSetupModel(mainframetest::offeredType()))), UserTaskAnswer::Proceed);
    // The one scripted answer is still unused: an open setup passes without a message.
    EXPECT_TRUE(script.shown.empty());
    EXPECT_EQ(m_delegate.requireOpenSetup(context(nullptr, L"Upload setup")), UserTaskAnswer::Cancel);
    EXPECT_THAT(script.texts(), ElementsAre(String(L"Upload setup: Setup not open")));

    // While this object lives, messages are collected in its text instead of reaching the script,
    // which is why the script's count stays at one below.
    mainframetest::SuppressedBoxes suppressed;
    m_delegate.reportError(context(nullptr, L"Erase log"), L"Device busy");
    EXPECT_EQ(suppressed.text(), L"Erase log: Device busy");
    EXPECT_EQ(script.shown.size(), 1u);
}

TEST_F(DelegateTest, SaveFirstRefusesAContextWithoutSetupOrWindow)
{
    // Written as try and catch because the message is checked as well as the type; ADD_FAILURE
    // catches a call that returns normally. The first call has a window but no setup, the second a
    // setup but no window.
    try {
        m_delegate.ensureSetupSaved(context(nullptr));
        ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Invalid setup pointer");
    }
    try {
        m_delegate.ensureSetupSaved(UserTaskContext(nullptr, L"Upload setup", modifiedNew()));
        ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Invalid window pointer");
    }
}

TEST_F(DelegateTest, AnUnchangedSetupGoesOnWithoutAQuestionWhateverTheFlags)
{
    DialogScript script;
    FileChoiceScript files;
    auto model = mainframetest::savedSetup(file("same"));
    // The values cover the ask, skip and silent-save outcomes of a modified setup, for example 8,
    // 6 and 2. None of them matters here because the setup equals its file.
    for (std::uint32_t flags : {0u, 2u, 6u, 8u, 25u}) {
        const automation::FileOptionsScope scope(flags);
        EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Proceed) << flags;
    }
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(saved.empty());
}

TEST_F(DelegateTest, TheSaveFirstQuestionOffersSaveOnlyForASetupWithAFile)
{
    // A script without answers cancels each dialog it meets and still records it, so the questions
    // can be examined afterwards.
    DialogScript script;   // every question cancelled
    auto unsaved = modifiedNew();
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(unsaved, L"Upload setup")), UserTaskAnswer::Cancel);
    auto withFile = modifiedSaved("dash");
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(withFile, L"Upload setup")), UserTaskAnswer::Cancel);

    ASSERT_EQ(script.shown.size(), 2u);
    for (const auto& shown : script.shown) {
        EXPECT_EQ(shown.title, L"Upload setup");
        EXPECT_EQ(shown.heading, L"Save Setup?");
        EXPECT_EQ(shown.text, L"The setup must be saved before continuing.");
    }
    EXPECT_THAT(script.shown[0].commandIds, ElementsAre(5004, 5101));
    EXPECT_THAT(script.shown[1].commandIds, ElementsAre(5003, 5004, 5101));
    // Cancelling must leave the edits pending: neither setup is marked as saved and no signal is
    // sent.
    EXPECT_TRUE(unsaved->isModified());
    EXPECT_TRUE(withFile->isModified());
    EXPECT_TRUE(saved.empty());
}

TEST_F(DelegateTest, SaveInTheSaveFirstQuestionWritesTheSetupToItsFile)
{
    auto model = modifiedSaved("dash");
    // Read before the save so that the write can be proved from the disk: the bytes must differ,
    // and the file opened afresh must hold the edited notes. The model's own modified flag would
    // not show that.
    const std::string before = testsupport::readFile(file("dash"));
    DialogScript script({mainframe::SaveFirstSaveId});
    FileChoiceScript files;
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Proceed);
    EXPECT_TRUE(files.shown.empty());
    EXPECT_FALSE(model->isModified());
    EXPECT_NE(testsupport::readFile(file("dash")), before);
    EXPECT_EQ(openSetupModel(pathOf(file("dash")))->notes(), L"changed");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], model);
}

TEST_F(DelegateTest, SaveAsInTheSaveFirstQuestionAsksForTheFile)
{
    auto model = modifiedNew();
    DialogScript script({mainframe::SaveFirstSaveAsId});
    // The chosen name has no extension. The path checked below is file("chosen"), so the extension
    // was added before writing.
    FileChoiceScript files({pathOf(m_dir / "chosen")});
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Proceed);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(model->filePath(), pathOf(file("chosen")));
    EXPECT_TRUE(fs::exists(file("chosen")));
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(DelegateTest, WithoutThePromptFlagSilentOverwriteSavesANeverSavedSetupAsTheFirstFreeUntitled)
{
    // The last used folder is where a setup without a path gets its untitled file, so it is
    // pointed at the test folder.
    setLastSetupFolder(pathOf(m_dir.path()));
    // Worked out before the save: once the file exists the same call would give the next number.
    const String first = mainframe::untitledSetupPath(pathOf(m_dir.path()), setupExtension(mainframetest::offeredType()));
    DialogScript script;
    FileChoiceScript files;
    const automation::FileOptionsScope silent(automation::silentFileOverwrite);
    auto model = modifiedNew();
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Proceed);
    EXPECT_EQ(model->filePath(), first);
    EXPECT_TRUE(kelm::PathExists(first));
    EXPECT_THAT(kelm::FileNameOf(first).toUtf8(), testing::StartsWith("Untitled"));

    auto second = modifiedNew();
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(second)), UserTaskAnswer::Proceed);
    // The first save took Untitled000 in the fresh folder, so the second setup must get another
    // number there and not overwrite it.
    EXPECT_NE(second->filePath(), first);
    EXPECT_EQ(kelm::ParentFolder(second->filePath()), pathOf(m_dir.path()));
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(files.shown.empty());
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(DelegateTest, WithDiscardOrWithoutSilentOverwriteTheSetupGoesOnUnsaved)
{
    for (std::uint32_t flags : {automation::defaultCallFileOptions, 0u, 1u}) {
        const automation::FileOptionsScope scope(flags);
        auto model = modifiedNew();
        // Skip, not Proceed, tells the caller that it goes on with a setup that was not written.
        // The empty path shows that no untitled file was made on the way.
        EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Skip) << flags;
        EXPECT_TRUE(model->filePath().empty()) << flags;
    }
    EXPECT_TRUE(saved.empty());
}

// A setup of an earlier per-model editor carries the model word alone ("x.px76").
TEST_F(DelegateTest, AForeignExtensionIsSavedSilentlyUnderTheCurrentOneAndSaveAsksForAName)
{
    const std::uint16_t type = mainframetest::offeredType();
    const String extension = setupExtension(type);
    // For an extension such as px76.ksm this leaves px76, the older form. The check that follows
    // is fatal because with equal forms the rename below would change nothing and there would be
    // no mismatch to test.
    const String word = kelm::StripExtension(extension);
    ASSERT_NE(word, extension) << "the first offered type has a model word";
    // The returned model is dropped; only the file is wanted. Renaming it gives a valid setup
    // under the older extension.
    mainframetest::savedSetup(file("old"));
    const fs::path old = m_dir / ("old." + word.toUtf8());
    fs::rename(file("old"), old);
    auto model = openSetupModel(pathOf(old));
    ASSERT_TRUE(model->extensionMismatch(model->filePath()));

    {
        DialogScript script;
        // A plain save does not write to the mismatched path. It turns into Save As and suggests
        // the same stem with the current extension.
        FileChoiceScript files;   // cancelled
        EXPECT_EQ(m_delegate.saveSetup(context(model)), UserTaskAnswer::Cancel);
        ASSERT_EQ(files.shown.size(), 1u);
        EXPECT_EQ(files.shown[0].fileName, String(L"old.") + extension);
    }

    // Needed because opening left the setup unmodified, and ensureSetupSaved would then proceed
    // without writing anything.
    model->setNotes(L"changed");
    const automation::FileOptionsScope silent(automation::silentFileOverwrite);
    EXPECT_EQ(m_delegate.ensureSetupSaved(context(model)), UserTaskAnswer::Proceed);
    EXPECT_EQ(model->filePath(), pathOf(file("old")));
    EXPECT_TRUE(fs::exists(file("old")));
    // The silent save makes a new file beside the old one and switches the model to it; the file
    // under the older extension stays.
    EXPECT_TRUE(fs::exists(old));
}

TEST_F(DelegateTest, SaveAsWithoutThePromptFlagAsksNothingAndSavesNothing)
{
    DialogScript script;
    // A name is ready to be chosen, so if a dialog did open, the file would be written and the
    // checks below would fail.
    FileChoiceScript files({pathOf(file("never"))});
    const automation::FileOptionsScope scope(automation::defaultCallFileOptions | automation::silentFileOverwrite);
    auto model = modifiedNew();
    EXPECT_EQ(m_delegate.saveSetupAs(context(model)), UserTaskAnswer::Cancel);
    // A setup without a path has only Save As to fall back on, so Save and Save As New Version end
    // in the same silent Cancel.
    EXPECT_EQ(m_delegate.saveSetup(context(model)), UserTaskAnswer::Cancel);
    EXPECT_EQ(m_delegate.saveSetupAsNewVersion(context(model)), UserTaskAnswer::Cancel);
    EXPECT_TRUE(files.shown.empty());
    EXPECT_FALSE(fs::exists(file("never")));
    EXPECT_TRUE(saved.empty());
}

TEST_F(DelegateTest, SaveAsOffersTheDisplayTypesFilterAndAddsItsExtension)
{
    const std::uint16_t type = mainframetest::offeredType();
    auto model = modifiedNew();
    FileChoiceScript files({pathOf(m_dir / "mine")});
    EXPECT_EQ(m_delegate.saveSetupAs(context(model, L"Save Setup As")), UserTaskAnswer::Proceed);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].title, L"Save Setup");
    EXPECT_EQ(files.shown[0].wildcard, mainframe::setupSaveWildcard(type));
    EXPECT_NE(files.shown[0].style & wxFD_SAVE, 0);
    EXPECT_EQ(model->filePath(), pathOf(file("mine")));
    EXPECT_FALSE(model->isModified());
    // Opened from disk to check what was written: kind 0 marks a setup, whereas the screen package
    // test below expects kind 1.
    const auto reopened = openSetupModel(pathOf(file("mine")));
    EXPECT_EQ(reopened->setupKind(), 0);
    EXPECT_EQ(reopened->displayDefinition().displayTypeId, type);
    EXPECT_EQ(saved.size(), 1u);

    // A saved setup's dialog starts at its own file.
    FileChoiceScript again;
    // The newer script now answers the file dialogs. It holds no choice, so the dialog counts as
    // cancelled, but the name and folder it started with are recorded.
    EXPECT_EQ(m_delegate.saveSetupAs(context(model)), UserTaskAnswer::Cancel);
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown[0].fileName, kelm::String(mainframetest::setupFileName("mine")));
    EXPECT_EQ(again.shown[0].directory, pathOf(m_dir.path()));
}

// The question is about the name written, after the extension is added; "No" keeps the
// dialog open on the typed name.
TEST_F(DelegateTest, SaveAsOverAnExistingFileAsksFirst)
{
    struct Case
    {
        const char* name;
        std::vector<int> answers;
        // The names chosen in the file dialog, in order. When they run out the dialog is
        // cancelled, which is how "no, then cancel" ends.
        std::vector<String> choices;
        UserTaskAnswer result;
        const char* writtenStem;   // null: nothing written
    } cases[] = {
        {"yes", {wxID_YES}, {pathOf(m_dir / "taken")}, UserTaskAnswer::Proceed, "taken"},
        {"no, then cancel", {wxID_NO}, {pathOf(m_dir / "taken")}, UserTaskAnswer::Cancel, nullptr},
        {"no, then another name", {wxID_NO}, {pathOf(m_dir / "taken"), pathOf(m_dir / "free")},
         UserTaskAnswer::Proceed, "free"},
        {"closed", {wxID_CANCEL}, {pathOf(m_dir / "taken")}, UserTaskAnswer::Cancel, nullptr},
    };
    for (const Case& c : cases) {
        // Restored for each case because the "yes" case overwrites it. The file "free" is removed
        // for the same reason, so that it never raises a question of its own.
        testsupport::writeFile(file("taken"), "not a setup");
        std::error_code ignored;
        fs::remove(file("free"), ignored);
        saved.clear();
        DialogScript script(c.answers);
        FileChoiceScript files(c.choices);
        auto model = modifiedNew();
        EXPECT_EQ(m_delegate.saveSetupAs(context(model)), c.result) << c.name;
        // One question in each case: "free" does not exist, so choosing it after a "No" asks
        // nothing more.
        ASSERT_EQ(script.shown.size(), 1u) << c.name;
        EXPECT_EQ(script.shown[0].text, L"\"" + String(mainframetest::setupFileName("taken")) + L"\" already exists.  Overwrite?")
            << c.name;
        const bool overwritten = c.writtenStem != nullptr && std::string(c.writtenStem) == "taken";
        // Both sides are booleans: the old text must still be there exactly when this case was not
        // meant to overwrite it.
        EXPECT_EQ(testsupport::readFile(file("taken")) == "not a setup", !overwritten) << c.name;
        if (c.writtenStem != nullptr) {
            EXPECT_EQ(model->filePath(), pathOf(file(c.writtenStem))) << c.name;
            EXPECT_EQ(saved.size(), 1u) << c.name;
        } else {
            EXPECT_TRUE(model->filePath().empty()) << c.name;
            EXPECT_TRUE(saved.empty()) << c.name;
        }
        // Only "No" brings the file dialog back, so two are recorded. Closing the question with
        // wxID_CANCEL ends the save after one.
        if (c.answers[0] == wxID_NO) {
            // The dialog stayed on the name the question was about, as it was typed.
            ASSERT_EQ(files.shown.size(), 2u) << c.name;
            EXPECT_EQ(files.shown[1].fileName, String(L"taken")) << c.name;
            EXPECT_EQ(files.shown[1].directory, pathOf(m_dir.path())) << c.name;
        }
    }
}

TEST_F(DelegateTest, SaveAsNewVersionNumbersTheNameBesideTheFile)
{
    auto model = modifiedSaved("dash");
    DialogScript script;
    FileChoiceScript files;
    EXPECT_EQ(m_delegate.saveSetupAsNewVersion(context(model)), UserTaskAnswer::Proceed);
    // The first version adds 000 to the stem. The second starts from dash000 and counts that
    // number up to dash001 instead of adding another suffix; the earlier files stay.
    EXPECT_EQ(model->filePath(), pathOf(file("dash000")));
    EXPECT_EQ(m_delegate.saveSetupAsNewVersion(context(model)), UserTaskAnswer::Proceed);
    EXPECT_EQ(model->filePath(), pathOf(file("dash001")));
    EXPECT_TRUE(fs::exists(file("dash")));
    EXPECT_TRUE(fs::exists(file("dash000")));
    EXPECT_TRUE(files.shown.empty());
    EXPECT_EQ(saved.size(), 2u);

    // Without a file it is Save As.
    FileChoiceScript choose({pathOf(file("first"))});
    EXPECT_EQ(m_delegate.saveSetupAsNewVersion(context(modifiedNew())), UserTaskAnswer::Proceed);
    EXPECT_EQ(choose.shown.size(), 1u);
    EXPECT_TRUE(fs::exists(file("first")));
}

TEST_F(DelegateTest, NoSetupIsCancelledWithoutAWord)
{
    DialogScript script;
    FileChoiceScript files;
    // Unlike ensureSetupSaved, which throws for a missing setup, these five answer Cancel and show
    // nothing. saveSetupTo is given a usable path, so only the missing setup can be what stops it.
    for (const auto& save : std::vector<std::function<UserTaskAnswer()>>{
             [&] { return m_delegate.saveSetup(context(nullptr)); },
             [&] { return m_delegate.saveSetupAs(context(nullptr)); },
             [&] { return m_delegate.saveSetupAsNewVersion(context(nullptr)); },
             [&] { return m_delegate.saveSetupTo(context(nullptr), pathOf(file("x"))); },
             [&] { return m_delegate.saveScreenPackage(context(nullptr)); },
         })
        EXPECT_EQ(save(), UserTaskAnswer::Cancel);
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(files.shown.empty());
    EXPECT_FALSE(fs::exists(file("x")));
}

TEST_F(DelegateTest, AThrowingSaveIsReportedOnceAndCancelled)
{
    DialogScript script({wxID_OK});
    auto model = modifiedNew();
    // saveSetupTo does not add the extension, as Save As does, but rejects the name. The exception
    // must end inside the delegate as one message, with the setup still modified and no file left
    // behind.
    EXPECT_EQ(m_delegate.saveSetupTo(context(model), pathOf(m_dir / "wrong.txt")), UserTaskAnswer::Cancel);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_THAT(script.shown[0].text.toUtf8(), HasSubstr("File must be given the extension"));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(model->isModified());
    EXPECT_FALSE(fs::exists(m_dir / "wrong.txt"));
}

// The engine cannot write its copy: saveAs answers false rather than throwing.
TEST_F(DelegateTest, ARefusedWriteIsReportedWithTheEnginesTextAndCancelled)
{
    // The copy is sent to a folder that does not exist, so writing it fails before the target is
    // touched. The fixture's destructor puts the system operations back.
    saveFileOps().copyPath = [this](const String& target) {
        return pathOf(m_dir / "missing-folder" / "copy") + kelm::FileNameOf(target);
    };
    mainframetest::SuppressedBoxes suppressed;
    auto model = modifiedNew();
    EXPECT_EQ(m_delegate.saveSetupTo(context(model), pathOf(file("target"))), UserTaskAnswer::Cancel);
    EXPECT_THAT(suppressed.text().toUtf8(), HasSubstr("could not be saved"));
    // The message names the file the user asked for, not the internal copy that could not be
    // written.
    EXPECT_THAT(suppressed.text().toUtf8(), HasSubstr(pathOf(file("target")).toUtf8()));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(model->isModified());
    // A failed save must not give the setup the new path, or a later plain save would go to a file
    // that was never written.
    EXPECT_TRUE(model->filePath().empty());
    EXPECT_FALSE(fs::exists(file("target")));
}

TEST_F(DelegateTest, AScreenPackageIsWrittenWhereTheUserChoosesWithoutTheSavedSignal)
{
    const std::uint16_t type = mainframetest::offeredType();
    auto package = mainframetest::screenPackage(type);
    // The name already carries the package extension, so the file is expected exactly here.
    const fs::path target = m_dir / ("p." + screenPackageExtensionFor(type).toUtf8());
    FileChoiceScript files({pathOf(target)});
    EXPECT_EQ(m_delegate.saveScreenPackage(context(package, L"Save Screen Package")), UserTaskAnswer::Proceed);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].title, L"Save Screen Package");
    EXPECT_EQ(files.shown[0].wildcard, mainframe::screenPackageSaveWildcard(type));
    EXPECT_EQ(openSetupModel(pathOf(target))->setupKind(), 1);
    // The saved signal is for setups: a package is written and answered with Proceed, yet
    // listeners hear nothing.
    EXPECT_TRUE(saved.empty());

    // The folder is remembered for the next package.
    FileChoiceScript again;
    // Cancelled by the empty script; the call is made only to see which folder the dialog starts
    // in.
    EXPECT_EQ(m_delegate.saveScreenPackage(context(package)), UserTaskAnswer::Cancel);
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown[0].directory, pathOf(m_dir.path()));
}

} // namespace
