// The dialog a temporary folder with problems brings up at start-up: what each command does to
// the user settings, when the dialog is left out, and the dialog itself under the display.
// The screenshot "tempfolder-problem" shows it as a user sees it.
#include "app_resources.h"
#include "app_tempfiles.h"

#include "test_programpictures.h"

#include "settings_usersettings.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "test_logcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/control.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <optional>
#include <string>
#include <vector>

using kelm::String;
using testing::HasSubstr;

namespace {

// Tests three functions: applyTemporaryFolderChoice with plain arguments,
// temporaryFolderProblemDialog through the configuration it returns, and
// showTemporaryFolderProblem with its modal dialogs answered by code. The fixture puts the
// process-wide user settings into a known state, so the tests compare the stored base folder and
// the don't-show flag with fixed values. ScopedAnswer takes the place of the modal presenter: its
// callback looks at the dialog and returns the command id that the caller then acts on, so nothing
// waits for a user. The captured log shows that a problem is reported even when no dialog appears.
constexpr const wchar_t* DontShow = L"dont_show_tempdir_problems";

// Leaves the process-wide settings as it found them.
class TempFolderDialogTest : public testing::Test
{
protected:
    // The base folder is saved in the initialiser list, before the body overwrites it; the
    // destructor needs that value.
    TempFolderDialogTest() : m_folder(UserSettings::instance().tempFolder())
    {
        UserSettings::instance().remove(DontShow);
        UserSettings::instance().setTempFolder(L"/configured/before");
    }
    ~TempFolderDialogTest() override
    {
        UserSettings::instance().remove(DontShow);
        UserSettings::instance().setTempFolder(m_folder);
    }

    // The default of false makes a removed key read like a stored false, so removing the key is
    // enough to reset the flag.
    static bool dontShowStored() { return UserSettings::instance().value(DontShow, kelm::Variant(false)).toBool(); }

    String m_folder;
    apptest::LogCapture m_log;
};

// Answers every modal dialog through inspect, counting them.
class ScopedAnswer
{
public:
    // The installed function holds this and its own copy of inspect. It must therefore not outlive
    // the object, and the object must stay at its address, which is why copying is deleted. Locals
    // that inspect refers to have to be declared before the ScopedAnswer.
    explicit ScopedAnswer(std::function<int(wxDialog&)> inspect)
        : m_previous(kelm::gui::wx::setModalPresenter([this, inspect](wxDialog& dialog) {
              ++shown;
              return inspect(dialog);
          }))
    {
    }
    // Puts back the presenter that was active before, so nested or successive answers do not leave
    // a function behind that points to a dead object.
    ~ScopedAnswer() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    ScopedAnswer(const ScopedAnswer&) = delete;
    ScopedAnswer& operator=(const ScopedAnswer&) = delete;

    // Declared before m_previous, so it is already 0 when the initialiser of m_previous installs
    // the function that counts it up.
    int shown = 0;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

// Calls the decision on its own, without a dialog: the id and the box state go in, and the chooser
// is a function that is called only for the command that needs it.
TEST_F(TempFolderDialogTest, EachCommandChangesWhatItNamesAndTellsWhetherToCheckAgain)
{
    struct Row
    {
        const char* what;
        int id;
        // Matters for Continue anyway alone: the other rows with a ticked box still expect the
        // flag to stay unset.
        bool box;
        // What the chooser would return, empty for a cancelled one. The value /n stands in rows
        // where the chooser must not be asked, so it must never turn up as the configured folder.
        String chosen;
        bool checkAgain;
        bool chooserAsked;
        bool dontShow;
        String folder;   // the configured base folder afterwards
    };
    // For example, a new folder chosen with the box ticked returns true, leaves the flag unset and
    // stores /chosen/folder. A cancelled chooser also returns true, but with the old folder kept,
    // so the same folder is checked again. Only Continue anyway returns false.
    const Row rows[] = {
        {"continue with the box ticked", app::ContinueAnywayId, true, L"/n", false, false, true, L"/configured/before"},
        {"continue without it", app::ContinueAnywayId, false, L"/n", false, false, false, L"/configured/before"},
        {"a new folder chosen", app::SelectTempFolderId, true, L"/chosen/folder", true, true, false, L"/chosen/folder"},
        {"the chooser cancelled", app::SelectTempFolderId, false, String(), true, true, false, L"/configured/before"},
        {"the system's folder", app::UseSystemTempFolderId, true, L"/n", true, false, false, kelm::TempFolder()},
        {"closed without a choice", wxID_CANCEL, true, L"/n", true, false, false, L"/configured/before"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from the same state; otherwise the flag set by the first row or the
        // folder stored by the third would leak into the rows after it.
        UserSettings::instance().remove(DontShow);
        UserSettings::instance().setTempFolder(L"/configured/before");
        bool asked = false;
        EXPECT_EQ(app::applyTemporaryFolderChoice(row.id, row.box,
                                                  [&] {
                                                      asked = true;
                                                      return row.chosen;
                                                  }),
                  row.checkAgain);
        EXPECT_EQ(asked, row.chooserAsked);
        EXPECT_EQ(dontShowStored(), row.dontShow);
        EXPECT_EQ(UserSettings::instance().tempFolder(), row.folder);
    }
}

TEST_F(TempFolderDialogTest, NoParentOrTheUsersNoShowsNothingButTheLogLine)
{
    // A dialog shown by mistake would be answered with a command that asks for a new check, so the
    // call would return true and fail the expectation, besides being counted.
    ScopedAnswer answer([](wxDialog&) { return app::SelectTempFolderId; });
    // The flag is unset here, so the missing parent alone keeps the dialog away.
    EXPECT_FALSE(app::showTemporaryFolderProblem(nullptr, L"/t", L"Not writable"));

    wxFrame frame(nullptr, wxID_ANY, L"parent");
    // Now there is a parent, and the stored flag alone keeps the dialog away.
    UserSettings::instance().setValue(DontShow, kelm::Variant(true));
    EXPECT_FALSE(app::showTemporaryFolderProblem(&frame, L"/u", L"Too small"));
    EXPECT_EQ(answer.shown, 0);
    EXPECT_EQ(UserSettings::instance().tempFolder(), L"/configured/before");
    EXPECT_THAT(m_log.text(), HasSubstr("OnTempDirError: /t : Not writable"));
    EXPECT_THAT(m_log.text(), HasSubstr("OnTempDirError: /u : Too small"));
}

TEST_F(TempFolderDialogTest, TheDialogNamesTheFolderItsProblemsAndTheThreeCommands)
{
    // The %1 in the path and the bare percent sign in the text would come out altered if the
    // inserted strings were formatted a second time.
    const String problems = L"Temporary folder is not writable.\n\nA 100% full disk.";
    const kelm::gui::wx::TaskDialog::Config config = app::temporaryFolderProblemDialog(L"/tmp/%1 base", problems);
    EXPECT_EQ(config.title, L"Temporary Folder Problem");
    EXPECT_EQ(config.mainInstruction, L"You need to fix a problem with the temporary folder setup.");
    // Neither the folder nor the problems are read for placeholders.
    EXPECT_EQ(config.content, String(L"Screen Mill requires a working temporary folder with sufficient free space\n"
                                     L"for correct operation.\n\nTemporary folder path:\n/tmp/%1 base\n\n"
                                     L"Specific error(s):\n") +
                                  problems);
    EXPECT_EQ(config.checkBoxText, L"Don't show this message again.");
    // The box starts unticked, so the flag can be stored only after the user has ticked it.
    EXPECT_FALSE(config.checkBoxChecked);

    struct Command
    {
        int id;
        const wchar_t* label;
        const wchar_t* note;
    };
    // The ids are plain numbers here instead of the app constants, so a renumbered command fails
    // the test. The order counts as well, since the links are compared by index.
    const Command commands[] = {
        {5100, L"Select a new temporary folder", L"Manually select a new folder and recheck it for problems."},
        {5108, L"Use the system default temporary folder", L"Select the system's default temporary folder and re-check."},
        {5117, L"Continue anyway",
         L"The temporary folder will not be changed.\nThis may result in Screen Mill functioning incorrectly.\n"
         L"Only choose this option if you are absolutely sure it is OK."},
    };
    // Stops the test on a wrong count, because the loop below indexes commandLinks by the length
    // of the expected list.
    ASSERT_EQ(config.commandLinks.size(), std::size(commands));
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(config.commandLinks[i].id, commands[i].id);
        EXPECT_EQ(config.commandLinks[i].label, commands[i].label);
        EXPECT_EQ(config.commandLinks[i].note, commands[i].note);
    }
    // Pictures not shipped give empty icons, never a failure.
    EXPECT_TRUE(config.commandLinks[0].icon.isEmpty());
    EXPECT_TRUE(config.commandLinks[1].icon.isEmpty());
}

TEST_F(TempFolderDialogTest, TheWarningAndTheCrossAreTheProgramsPictures)
{
    const apptest::ProgramPictures pictures;
    const kelm::gui::wx::TaskDialog::Config config = app::temporaryFolderProblemDialog(L"/t", L"Problem");
    // An assertion, since the next lines go through source(), which an empty icon may not have.
    ASSERT_FALSE(config.icon.isEmpty());
    EXPECT_EQ(config.icon.source()->resourceName(), L"big_warning.png");
    // Asks for the bitmap too, as a right name alone does not show that the picture can be
    // decoded.
    EXPECT_TRUE(config.icon.source()->bitmap(100).IsOk());
    ASSERT_EQ(config.commandLinks.size(), 3u);
    ASSERT_FALSE(config.commandLinks[2].icon.isEmpty());
    EXPECT_EQ(config.commandLinks[2].icon.source()->resourceName(), L"cross.png");
    // Named pictures the program does not ship stay empty.
    EXPECT_TRUE(config.commandLinks[0].icon.isEmpty());
    EXPECT_TRUE(config.commandLinks[1].icon.isEmpty());
}

TEST_F(TempFolderDialogTest, CorruptPicturesGiveADialogWithoutThem)
{
    const apptest::FiledPictures filed;
    // Sixty-four equal bytes cannot be a PNG, which has to begin with a fixed signature. The
    // entries exist under their names, but their content is no picture.
    const std::vector<std::uint8_t> garbage(64, 0x5a);
    const app::EmbeddedArray corrupt[] = {{"IDR___big__warning_npng", garbage}, {"IDR___cross_nx100_npng", garbage}};
    app::registerEmbeddedResources(apptest::FiledPictures::collection(), corrupt);
    const kelm::gui::wx::TaskDialog::Config config = app::temporaryFolderProblemDialog(L"/t", L"Problem");
    // Two outcomes are accepted: no icon at all, or an icon whose bitmap is invalid. The empty
    // check comes first so that source() is not used on an empty icon.
    EXPECT_TRUE(config.icon.isEmpty() || !config.icon.source()->bitmap(100).IsOk());
    ASSERT_EQ(config.commandLinks.size(), 3u);
    EXPECT_TRUE(config.commandLinks[2].icon.isEmpty() || !config.commandLinks[2].icon.source()->bitmap(100).IsOk());
    {
        wxFrame frame(nullptr, wxID_ANY, L"parent");
        // The dialog must also be buildable from such a configuration. The weak reference becomes
        // null by itself when the window is deleted.
        const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(&frame, config));
        ASSERT_TRUE(dialog);
        EXPECT_NE(dialog->FindWindow(app::ContinueAnywayId), nullptr);
        // Destroy on a top-level window only queues the deletion. Running the pending events
        // completes it while the parent frame still exists.
        dialog->Destroy();
        testsupport::runPendingEvents();
    }
}

TEST_F(TempFolderDialogTest, ShownOverTheFrameItsTickedBoxAndContinueAreKept)
{
    // The program's own pictures, so the screenshot shows the icons a user sees.
    const apptest::ProgramPictures pictures;
    wxFrame frame(nullptr, wxID_ANY, L"KELM Screen Mill", wxDefaultPosition, wxSize(500, 430));
    frame.Show();
    std::optional<std::string> title;
    bool commandsPresent = false;
    // The splash stays on top of every window: it goes before the dialog shows.
    const unsigned closesBefore = testsupport::testApp().splashCloseRequests();
    unsigned closesWhenShown = 0;
    ScopedAnswer answer([&](wxDialog& dialog) {
        // Read first thing in the callback: a count of 1 here proves that the splash was closed
        // before the dialog was presented, not after it.
        closesWhenShown = testsupport::testApp().splashCloseRequests() - closesBefore;
        // A cast to a reference throws for any other dialog type, so a wrong dialog cannot pass
        // unnoticed.
        auto& task = dynamic_cast<kelm::gui::wx::TaskDialog&>(dialog);
        title = task.GetTitle().utf8_string();
        EXPECT_EQ(task.GetParent(), &frame);
        // Mnemonic marks are stripped so that the plain sentence is compared.
        EXPECT_EQ(wxControl::RemoveMnemonics(task.headingLabel()->fullText()),
                  L"You need to fix a problem with the temporary folder setup.");
        commandsPresent = true;
        for (const int id : {app::SelectTempFolderId, app::UseSystemTempFolderId, app::ContinueAnywayId})
            commandsPresent = commandsPresent && dynamic_cast<kelm::gui::wx::TaskButton*>(task.FindWindow(id)) != nullptr;
        // The presenter replaces the modal loop, so the dialog has to be shown here and its events
        // run before there is anything to capture.
        dialog.Show();
        testsupport::runPendingEvents();
        testsupport::saveScreenshot(&dialog, "tempfolder-problem");
        // Ticked after the screenshot, which therefore shows the box in its initial state. The
        // caller reads the box once the callback has returned.
        task.checkBox()->SetValue(true);
        dialog.Hide();
        return app::ContinueAnywayId;
    });
    EXPECT_FALSE(app::showTemporaryFolderProblem(&frame, L"/home/user/.cache/tmp",
                                                 L"Temporary folder has less than the recommended 2GB of free space."));
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(closesWhenShown, 1u);
    EXPECT_EQ(title, "Temporary Folder Problem");
    EXPECT_TRUE(commandsPresent);
    EXPECT_TRUE(dontShowStored());

    // Told not to show it again, the next problem is only logged.
    EXPECT_FALSE(app::showTemporaryFolderProblem(&frame, L"/x", L"Again"));
    // Still 1: the flag stored by the first call keeps the second dialog away, although the parent
    // is the same.
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(testsupport::testApp().splashCloseRequests() - closesBefore, 1u) << "nothing shown, the splash stays";
}

TEST_F(TempFolderDialogTest, ANewFolderIsAskedForThroughTheChooserAtTheBaseInUse)
{
    const testsupport::TempDir base;
    // A real folder other than the fixture's, so the last check can tell that a cancelled chooser
    // leaves the configured base alone.
    UserSettings::instance().setTempFolder(String::fromUtf8(base.path().string()));
    wxFrame frame(nullptr, wxID_ANY, L"parent");
    std::vector<std::string> asked;
    // Both dialogs come through the same presenter and are told apart by type. The order in asked
    // shows that the chooser follows the command.
    ScopedAnswer answer([&](wxDialog& dialog) {
        if (dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog) != nullptr) {
            asked.push_back("task");
            return app::SelectTempFolderId;
        }
        auto* const chooser = dynamic_cast<wxDirDialog*>(&dialog);
        EXPECT_NE(chooser, nullptr);
        // The native chooser tells its folder only once shown.
        if (chooser != nullptr)
            asked.push_back(chooser->GetMessage().utf8_string());
        // The cast gives both returns the type int, as a lambda with a deduced return type
        // requires; wxID_CANCEL is an enumerator.
        return static_cast<int>(wxID_CANCEL);
    });
    // True although the chooser was cancelled: the command asks for a new check whether or not the
    // folder changed.
    EXPECT_TRUE(app::showTemporaryFolderProblem(&frame, L"/f", L"Problem"));
    EXPECT_EQ(asked, (std::vector<std::string>{"task", "Select Temporary Folder"}));
    EXPECT_EQ(UserSettings::instance().tempFolder().toUtf8(), base.path().string());
}

} // namespace
