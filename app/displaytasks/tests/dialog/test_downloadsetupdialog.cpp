// The download dialog: the suggested name of a downloaded setup (what the display reports is
// only a suggestion), files that are no setup, and the whole way from an upload with the
// original setup to the saved file opened in the designer, with the notes edited on the way;
// a cancelled save keeps everything, and a target that cannot be written is reported.
// Screenshot "download-setup-cancelled".
#include "dialog/displaytasks_downloadsetupdialog.h"
#include "dialog/displaytasks_uploaddialogs.h"
#include "progress/displaytasks_taskprogresspage.h"

#include "dialog/displaytasks_dialogfixture.h"

#include "filebrowser_browserpanel.h"
#include "filebrowser_browsesetupdialog.h"
#include "settings_appservices.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_notes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "base/kelm_exception.h"

#include "testsupport_gui.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using displaytasks::DownloadSetupDialog;
using displaytasks::suggestedDownloadPath;
namespace fs = std::filesystem;

kelm::String text(const fs::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

kelm::String iconName(const kelm::gui::wx::Icon& icon)
{
    return icon.source() ? icon.source()->resourceName() : kelm::String();
}

TEST(SuggestedDownloadPath, KeepsOnlyAFolderThatExistsHereAndOnlyTheLastComponentOtherwise)
{
    // The folder check is passed in, so the table needs no real folders: just this one exact
    // string counts as existing. "/home/user/Setups/../../../etc" is a different string, so that
    // row keeps only "passwd" and puts it in "/last".
    const auto exists = [](const kelm::String& folder) { return folder == kelm::String(L"/home/user/Setups"); };
    const std::wstring ext = setupExtension(21).toStdWString();
    // A stored path stays whole only if its folder exists and it names a file.
    // "/home/user/Setups/" has the folder but no name, so it becomes the default name in "/last".
    // Backslashes separate components on every platform, and "C:D:dash.ksm" loses both drive
    // prefixes, not just the first.
    const struct
    {
        const wchar_t* stored;
        // A wide string, not a pointer like stored, because the default names are put together at
        // run time from the extension of display type 21, the type passed in the loop.
        std::wstring expected;
    } cases[] = {
        {L"/home/user/Setups/dash.ksm", L"/home/user/Setups/dash.ksm"},
        {L"/gone/away/dash.ksm", L"/last/dash.ksm"},
        {L"C:\\Users\\racer\\Setups\\dash.ksm", L"/last/dash.ksm"},
        {L"/home/user/Setups/../../../etc/passwd", L"/last/passwd"},
        {L"../dash.ksm", L"/last/dash.ksm"},
        {L"dash.ksm", L"/last/dash.ksm"},
        {L"", L"/last/setup." + ext},
        {L"/home/user/Setups/", L"/last/setup." + ext},
        {L"..", L"/last/setup." + ext},
        // A drive-relative name joined to the folder would replace it.
        {L"C:dash.ksm", L"/last/dash.ksm"},
        {L"C:D:dash.ksm", L"/last/dash.ksm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.stored));
        EXPECT_EQ(suggestedDownloadPath(c.stored, 21, L"/last", exists).toStdWString(), c.expected);
    }
}

class DownloadSetupDialogTest : public dialogtest::DialogFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the test's own settings store and
        // documents folder. The last folder set after it is where the tests below expect the
        // suggested paths to point.
        DialogFixture::SetUp();
        fs::create_directories(m_folder / "last");
        setLastSetupFolder(text(m_folder / "last"));
    }

    std::unique_ptr<DownloadSetupDialog> makeDialog()
    {
        displaytasks::SetupOpening opening;
        // Both callbacks write to calls, so a test can check their order as well as whether they
        // ran. closeAnswer is read when the callback runs, so a test may change it after making
        // the dialog.
        opening.closeSetup = [this] {
            calls.push_back(L"close");
            return closeAnswer;
        };
        opening.openSetupFile = [this](const kelm::String& path) {
            calls.push_back(L"open " + path.toStdWString());
            return true;
        };
        return std::make_unique<DownloadSetupDialog>(nullptr, *controller, std::move(opening));
    }

    testsupport::TempDir m_folder;
    std::vector<std::wstring> calls;
    bool closeAnswer = true;
};

TEST_F(DownloadSetupDialogTest, AFileThatIsNoStoreCannotBeSaved)
{
    const fs::path junk = m_folder / "junk.tmp";
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // text is on disk before the dialog reads it.
    std::ofstream(junk) << "not a store at all";
    const auto dialog = makeDialog();
    // Puts a file in place of a finished download, so the save step can be tested without a
    // display or a task.
    dialog->setDownloadedFile(text(junk));
    int shown = 0;
    const actions_test::PresenterScope presenter([&](wxDialog&) {
        ++shown;
        return kelm::gui::wx::Dialog::CancelId;
    });
    try {
        dialog->saveDownloadedFile();
        // Reached only if nothing was thrown. A try block is used because the message is checked
        // too, not just the exception's type.
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"Failed to read downloaded file - it may be corrupted"));
    }
    // The file is read before the user is asked for a target, so a broken download never brings up
    // the save dialog.
    EXPECT_EQ(shown, 0);
}

TEST_F(DownloadSetupDialogTest, AStoreWithoutADisplayItemSuggestsTheDefaultNameAndStillSaves)
{
    // A store holding only notes.
    const fs::path bare = m_folder / "bare.tmp";
    {
        const OB5_Session session = OB5_newSession();
        // The count taken here is given back after the save; root and the items under it are used
        // only in between.
        OB5_addRefCount(session);
        const OB5_Item root = OB5_getRoot(session);
        OB5_appendItems(root, TID_NOTES, 1);
        StorageItemValues(OB5_getItem(root, TID_NOTES, 0)).setString(VID_LONG_VARSTR, L"from the track");
        // The location below stores a bare pointer into this string, so it needs a name and must
        // live until OB5_save has returned.
        const std::wstring file = bare.wstring();
        OB5_Location location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = file.c_str();
        ASSERT_EQ(OB5_save(session, &location, nullptr, 0), OB5_OK);
        OB5_remRefCount(session);
    }
    const auto dialog = makeDialog();
    dialog->setDownloadedFile(text(bare));
    kelm::String suggested;
    kelm::String notes;
    const actions_test::PresenterScope presenter([&](wxDialog& shown) {
        auto& save = dynamic_cast<kelm::gui::wx::BrowseSetupDialog&>(shown);
        EXPECT_EQ(save.GetTitle(), L"Save Downloaded Setup");
        suggested = save.selectedPath();
        notes = save.notes();
        // Set after the stored notes were read: notes keeps what the download held, and "edited"
        // has to reach the saved file by way of the dialog.
        save.setNotes(L"edited");
        return kelm::gui::wx::Dialog::OkId;
    });
    ASSERT_TRUE(dialog->saveDownloadedFile());
    // With no display item in the store there is neither a file name nor a display type to go by,
    // so the suggestion is "setup." with the extension for type 0, in the last used folder.
    EXPECT_EQ(suggested, text(m_folder / "last" / ("setup." + setupExtension(0).toUtf8())));
    EXPECT_EQ(notes, kelm::String(L"from the track"));
    EXPECT_EQ(dialog->savedFile(), suggested);
    EXPECT_EQ(readSetupFileNotes(suggested), kelm::String(L"edited"));
}

// Uploads the open setup with its original to the fake display, which then gives it back.
class DownloadAfterUploadTest : public DownloadSetupDialogTest
{
protected:
    void SetUp() override
    {
        DownloadSetupDialogTest::SetUp();
        listFakeDisplay(display);
        // The setup names a file in a folder this machine does not have.
        setup = newSetupModel(21);
        const fs::path saved = m_folder / ("dash." + setupExtension(21).toUtf8());
        const std::uint64_t noId = 0;
        const OB5_Item page = OB5_findShallow(setup->setupItem()->storageItem(), TID_SCREEN_PAGES, VID_IDNUM, &noId);
        ASSERT_NE(page, nullptr);
        // This name travels to the display and back, and the download's suggestion is made from
        // it. Its folder does not exist, so only "race day.px4-68.ksm" should be left of it.
        StorageItemValues(page).setString(VID_LOCAL_FILENAME, L"/no/such/folder/race day.px4-68.ksm");
        setSetupNotes(*setup, L"soft tyres");
        // The file name and the notes are both set before saving, so the file on disk carries them
        // as well as the open model.
        ASSERT_TRUE(setup->saveAs(text(saved)));
        controller->setSetup(setup);
        // Must be set before the upload dialog is made, which takes its check box from the
        // settings; the check on uploadOriginal() below confirms that it did.
        store.setValue(displaytasks::UploadSetupOptionsPage::UploadOriginalKey, kelm::Variant(true));

        displaytasks::UploadSetupDialog upload(nullptr, *controller);
        upload.Show();
        ASSERT_TRUE(upload.uploadOptions()->uploadOriginal()->GetValue());
        upload.onStart();
        ASSERT_NE(upload.task(), nullptr);
        // The dialog letting go of its task marks the end, but not a success. That is why the
        // display is then asked whether it really holds an original setup.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&upload] { return upload.task() == nullptr; }, 60s));
        ASSERT_FALSE(display.originalSetup().empty());
    }

    // Starts the download and waits for its end.
    void download(DownloadSetupDialog& dialog)
    {
        // The save dialog comes up during the wait below, as part of the download's end, so a test
        // must have its PresenterScope in place before it calls this.
        dialog.Show();
        dialog.onStart();
        ASSERT_NE(dialog.task(), nullptr);
        ASSERT_TRUE(testsupport::runEventLoopUntil([&dialog] { return dialog.task() == nullptr; }, 60s));
    }

    // A member rather than a local of SetUp, because listFakeDisplay() captures it by reference
    // for later searches.
    displaytest::FakeDisplay display;
    std::shared_ptr<SetupModel> setup;
};

TEST_F(DownloadAfterUploadTest, TheSavedDownloadWithItsEditedNotesIsOpenedOnceTheOpenSetupClosed)
{
    const auto dialog = makeDialog();
    EXPECT_EQ(dialog->GetTitle(), L"Download Setup");
    EXPECT_EQ(dialog->startButton()->GetLabel(), L"Download");
    kelm::String suggested;
    kelm::String notes;
    const actions_test::PresenterScope presenter([&](wxDialog& shown) {
        auto& save = dynamic_cast<kelm::gui::wx::BrowseSetupDialog&>(shown);
        suggested = save.selectedPath();
        notes = save.notes();
        save.setNotes(L"hard tyres");
        return kelm::gui::wx::Dialog::OkId;
    });
    download(*dialog);
    const kelm::String expected = text(m_folder / "last" / "race day.px4-68.ksm");
    EXPECT_EQ(suggested, expected);
    EXPECT_EQ(notes, kelm::String(L"soft tyres"));
    EXPECT_EQ(dialog->savedFile(), expected);
    EXPECT_FALSE(dialog->IsShown());
    // The open setup has to be closed before the new file is opened, so the order matters here,
    // not just the two entries.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"close", L"open " + expected.toStdWString()}));
    EXPECT_EQ(readSetupFileNotes(expected), kelm::String(L"hard tyres"));
    // The temporary download is not what was opened.
    EXPECT_NE(dialog->downloadedFile(), expected);
    // The edited notes went into the saved file only; the setup that was open keeps its own.
    EXPECT_EQ(setupNotes(*setup), kelm::String(L"soft tyres"));
}

TEST_F(DownloadAfterUploadTest, AKeptOpenSetupLeavesTheSavedFileUnopened)
{
    // Refusing to close the open setup stops the opening, not the saving: the file is already
    // written and must still be there.
    closeAnswer = false;
    const auto dialog = makeDialog();
    const actions_test::PresenterScope presenter([](wxDialog&) { return kelm::gui::wx::Dialog::OkId; });
    download(*dialog);
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"close"}));
    EXPECT_TRUE(fs::exists(dialog->savedFile().toUtf8()));
}

TEST_F(DownloadAfterUploadTest, ACancelledSaveKeepsTheDialogWithTheSuccessIcon)
{
    const auto dialog = makeDialog();
    const actions_test::PresenterScope presenter([](wxDialog&) { return kelm::gui::wx::Dialog::CancelId; });
    download(*dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dialog->savedFile().empty());
    // The download itself succeeded, so declining to save does not turn the result into an error.
    // The dialog stays open with no saved file, and the open setup was not asked to close.
    EXPECT_EQ(iconName(dialog->cancelButton()->icon()), kelm::String(L"success.png"));
    EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog->cancelButton()), "DownloadSetup/closeOk");
    EXPECT_EQ(controller->currentSetup(), setup);
    testsupport::saveScreenshot(dialog.get(), "download-setup-cancelled");
}

TEST_F(DownloadAfterUploadTest, ATargetThatCannotBeWrittenIsReportedOnThePage)
{
    // The tests may run as root, who writes read-only files: a folder in the file's place
    // refuses the write for everyone.
    const fs::path taken = m_folder / "last" / "taken.ksm";
    fs::create_directories(taken);
    const auto dialog = makeDialog();
    const actions_test::PresenterScope presenter([&](wxDialog& shown) {
        auto& save = dynamic_cast<kelm::gui::wx::BrowseSetupDialog&>(shown);
        save.setInitialPath(text(m_folder / "last"));
        // ChangeValue() sets the text without sending wxWidgets' text event. The name matches the
        // folder made above, so the save runs into it.
        save.browser()->nameField()->ChangeValue(L"taken.ksm");
        return kelm::gui::wx::Dialog::OkId;
    });
    download(*dialog);
    const std::wstring log = dialog->progressPage()->logView()->GetValue().ToStdWstring();
    // A failed save at the end of a download is written to the page's log, whereas the direct call
    // with the junk file above let the exception through to its caller.
    EXPECT_NE(log.find(L"Failed to save downloaded file - is the target file read-only?"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Errors: 1"), std::wstring::npos) << log;
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(calls.empty());
    // The transfer went well, but the one error from the save decides the icon and the help id.
    EXPECT_EQ(iconName(dialog->cancelButton()->icon()), kelm::String(L"error.png"));
    EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog->cancelButton()), "DownloadSetup/closeError");
}

} // namespace
