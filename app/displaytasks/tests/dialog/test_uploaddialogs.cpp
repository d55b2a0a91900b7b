// The upload dialogs: the original-setup choice follows the open setup and its setting is read
// and written only while the choice can be made; the firmware file is checked before any task
// and remembered; the setup goes to the fake display on loopback and the page follows the
// task, and a dropped link ends in a failure that leaves the open setup as it was.
// Screenshots "upload-setup-options", "upload-setup-running", "upload-setup-finished" and
// "upload-setup-failed".
#include "dialog/displaytasks_uploaddialogs.h"
#include "devicelist/displaytasks_devicelistui.h"
#include "progress/displaytasks_taskprogresspage.h"

#include "dialog/displaytasks_dialogfixture.h"

#include "model/setup_setupfactory.h"
#include "storage_ids.h"
#include "model/setup_setupmodel.h"
#include "catalogue/setup_displaytypes.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_filebrowseedit.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <obsidia5/obsidia5.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using displaytasks::UploadFirmwareDialog;
using displaytasks::UploadFirmwareOptionsPage;
using displaytasks::UploadSetupDialog;
using displaytasks::TaskProgressPage;
using displaytasks::UploadSetupOptionsPage;

// Runs the upload dialogs against the fixture's settings store and a fake display, and judges them
// by what the user would see: controls, message boxes, log and icons. A start creates the task,
// and the test then turns the event loop until the dialog's task is null, because log, bar and
// buttons are final only then. The fixture saves the setup it opens, so a later change to its
// modified state would show. The small helpers in front of it read an icon's resource name, empty
// for an icon without a source, and the log, and imitate a click.
kelm::String iconName(const kelm::gui::wx::Icon& icon)
{
    return icon.source() ? icon.source()->resourceName() : kelm::String();
}

// Returns a copy of the log as it stands, so a copy taken during a task lacks the lines that
// follow.
std::wstring logOf(const displaytasks::DisplayTaskDialog& dialog)
{
    return dialog.progressPage()->logView()->GetValue().ToStdWstring();
}

// A user's click on the box.
void click(kelm::gui::wx::CheckBox& box, bool value)
{
    // The value is set before the signal goes out, so a handler that asks the box finds the new
    // state. wxWidgets sends no event for SetValue itself.
    box.SetValue(value);
    box.toggled.emit(value);
}

class UploadDialogsTest : public dialogtest::DialogFixture
{
protected:
    // A saved setup of the fake display's type, open in the designer; with a page holding a
    // gauge whose data is 1.5 MB of noise, its binary is larger than the link's send buffer.
    std::shared_ptr<SetupModel> openSetup(bool large = false)
    {
        // The type has to be the same one that picks the file extension below.
        const std::shared_ptr<SetupModel> setup = newSetupModel(21);
        if (large) {
            const OB5_Item setupItem = setup->setupItem()->storageItem();
            EXPECT_EQ(OB5_appendItems(setupItem, TID_SCREEN_PAGES, 1), OB5_OK);
            // The new page was appended, so it is the last one: with one page there before, the
            // count is now 2 and the index 1. Index 0 would then be the older page.
            const OB5_Item page = OB5_getItem(setupItem, TID_SCREEN_PAGES, OB5_getItemCount(setupItem, TID_SCREEN_PAGES) - 1);
            // Values are handed over as raw bytes with their size, so the width of the variable
            // decides how much is stored.
            const std::uint16_t number = 7;
            OB5_setValue(page, VID_IDNUM, &number, sizeof number);
            EXPECT_EQ(OB5_appendItems(page, TID_GAUGE, 1), OB5_OK);
            const OB5_Item gauge = OB5_getItem(page, TID_GAUGE, 0);
            const std::uint16_t type = 6;
            OB5_setValue(gauge, VID_GAUGE, &type, sizeof type);
            std::vector<std::uint8_t> noise(1536 * 1024);
            // A fixed seed gives the same bytes on every run. The cast below keeps the low eight
            // bits of each number.
            std::minstd_rand random(7);
            for (std::uint8_t& byte : noise)
                byte = static_cast<std::uint8_t>(random());
            EXPECT_EQ(OB5_setValue(gauge, VID_DATA, noise.data(), noise.size()), OB5_OK);
        }
        const std::filesystem::path path = m_folder / ("dash." + setupExtension(21).toUtf8());
        // Saving gives the setup a file and leaves it unmodified, which the dropped-link test
        // takes as its starting point. It happens before the controller gets the setup.
        EXPECT_TRUE(setup->saveAs(kelm::String::fromUtf8(path.string())));
        controller->setSetup(setup);
        return setup;
    }

    // Belongs to one test, as gtest builds a new fixture object for each, so files of one test do
    // not meet those of another.
    testsupport::TempDir m_folder;
};

TEST_F(UploadDialogsTest, TheOriginalSetupChoiceIsMadeOnlyForASetupWhoseDisplayKeepsIt)
{
    const kelm::String key = UploadSetupOptionsPage::UploadOriginalKey;
    // The saved choice is on, so a box that shows off without a setup cannot have taken its value
    // from the store.
    store.setValue(key, kelm::Variant(true));
    {
        // The dialog lives in a block of its own, so that its closing is part of what is tested.
        UploadSetupDialog dialog(nullptr, *controller);
        UploadSetupOptionsPage* const page = dialog.uploadOptions();
        kelm::gui::wx::CheckBox* const box = page->uploadOriginal();
        EXPECT_EQ(dialog.GetTitle(), L"Upload Setup");
        EXPECT_EQ(dialog.GetName(), L"UploadSetupDialog");
        EXPECT_EQ(dialog.startButton()->GetLabel(), L"Upload");
        EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog.startButton()), "UploadSetup/upload");
        EXPECT_EQ(kelm::gui::wx::helpIdOf(box), "UploadSetup/uploadOriginal");
        EXPECT_EQ(box->GetToolTipText(),
                  L"Stores the original setup in the display for later downloading.  Increases the upload time.");

        // No setup: off, and the saved choice is not read.
        EXPECT_FALSE(box->IsEnabled());
        EXPECT_FALSE(box->GetValue());
        EXPECT_FALSE(page->options().uploadOriginalSetup);
        EXPECT_TRUE(page->options().checkFirmware);
        EXPECT_TRUE(page->options().setupFile.empty());
        EXPECT_FALSE(page->options().rawSetup);

        // A setup opened meanwhile brings the saved choice back.
        const std::shared_ptr<SetupModel> open = newSetupModel(9);
        // The page follows the controller while it is open; the dialog is not built again for the
        // new setup.
        controller->setSetup(open);
        EXPECT_TRUE(box->IsEnabled());
        EXPECT_TRUE(box->GetValue());
        EXPECT_TRUE(page->options().uploadOriginalSetup);

        // A click is stored at once.
        click(*box, false);
        // The default given here is the opposite of the expected value, so a setting that was not
        // stored would fail the check. The second click is checked the same way round.
        EXPECT_FALSE(store.value(key, kelm::Variant(true)).toBool());
        EXPECT_FALSE(page->options().uploadOriginalSetup);
        click(*box, true);
        EXPECT_TRUE(store.value(key, kelm::Variant(false)).toBool());

        // The setup goes: off again, and the closing page writes nothing.
        controller->setSetup(nullptr);
        EXPECT_FALSE(box->IsEnabled());
        EXPECT_FALSE(box->GetValue());
        // The key is taken away while the page is still open. Should closing write the choice, the
        // key would be back after the block.
        store.remove(key);
    }
    EXPECT_FALSE(hasSetting(UploadSetupOptionsPage::UploadOriginalKey));

    // The choice is there the next time.
    store.setValue(key, kelm::Variant(false));
    const std::shared_ptr<SetupModel> open = newSetupModel(9);
    controller->setSetup(open);
    UploadSetupDialog again(nullptr, *controller);
    EXPECT_TRUE(again.uploadOptions()->uploadOriginal()->IsEnabled());
    EXPECT_FALSE(again.uploadOptions()->uploadOriginal()->GetValue());
}

TEST_F(UploadDialogsTest, AFirmwareFileThatIsNotThereStartsNoTaskAndTheLastPathComesBack)
{
    // A listed device enables the start button, so in the cases below only the file can hold the
    // task back.
    enumerate({controllertest::device("a")});
    {
        UploadFirmwareDialog dialog(nullptr, *controller);
        UploadFirmwareOptionsPage* const page = dialog.firmwareOptions();
        EXPECT_EQ(dialog.GetTitle(), L"Upload Firmware");
        EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog.startButton()), "UploadFirmware/upload");
        EXPECT_EQ(kelm::gui::wx::helpIdOf(page->fileEdit()), "UploadFirmware/filenamePicker");
        EXPECT_EQ(kelm::gui::wx::helpIdOf(page->filenameLabel()), "UploadFirmware/filenameLabel");
        EXPECT_EQ(page->fileEdit()->options.title, kelm::String(L"Select Firmware Binary"));
        EXPECT_EQ(page->fileEdit()->options.wildcard, kelm::String(L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*"));
        // Nothing saved yet: the documents' firmware folder.
        EXPECT_EQ(page->fileEdit()->options.directory, Display::DriverController::firmwareFolder());
        ASSERT_TRUE(dialog.startButton()->IsEnabled());

        // The path is a std::string of its own because the second one is put together at run time
        // from the temporary folder.
        const struct
        {
            std::string path;
            const wchar_t* message;
        } cases[] = {
            {"", L"No firmware file selected"},
            {(m_folder / "missing.bin").string(), L"Selected firmware file does not exist"},
        };
        dialogtest::SuppressedBoxes boxes;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            // Without this, the message of the case before could satisfy the check.
            boxes.clear();
            page->fileEdit()->setPath(kelm::String::fromUtf8(c.path));
            EXPECT_FALSE(page->isValid());
            dialog.onStart();
            EXPECT_EQ(boxes.last(), c.message);
            // A refusal leaves the dialog as it was: no task, the options page in front and the
            // button ready for another try.
            EXPECT_EQ(dialog.task(), nullptr);
            EXPECT_EQ(dialog.pages()->currentPage(), dialog.optionsPage());
            EXPECT_TRUE(dialog.startButton()->IsEnabled());
        }
        // Sets the path that the next dialog has to find, whatever the last case of the table was.
        page->fileEdit()->setPath(kelm::String::fromUtf8((m_folder / "missing.bin").string()));
    }
    UploadFirmwareDialog next(nullptr, *controller);
    // The path is remembered although its file does not exist and no task ran with it.
    EXPECT_EQ(next.firmwareOptions()->firmwarePath(), kelm::String::fromUtf8((m_folder / "missing.bin").string()));
    // The folder is derived from the remembered path: of folder/missing.bin the folder part is
    // left.
    EXPECT_EQ(next.firmwareOptions()->fileEdit()->options.directory, kelm::String::fromUtf8(m_folder.path().string()));
}

TEST_F(UploadDialogsTest, AFirmwarePathThatNamesAFolderEndsTheTaskWithAMessage)
{
    displaytest::FakeDisplay display;
    listFakeDisplay(display);
    auto* const dialog = new UploadFirmwareDialog(nullptr, *controller);
    dialog->Show();
    // A folder does exist, so the check before the start lets it through and the failure comes up
    // inside the task, when the path is used as a file.
    dialog->firmwareOptions()->fileEdit()->setPath(kelm::String::fromUtf8(m_folder.path().string()));
    ASSERT_TRUE(dialog->startButton()->IsEnabled());
    dialog->onStart();
    ASSERT_NE(dialog->task(), nullptr);
    ASSERT_TRUE(testsupport::runEventLoopUntil([dialog] { return dialog->task() == nullptr; }, 20s));
    EXPECT_NE(logOf(*dialog).find(L"failed"), std::wstring::npos) << logOf(*dialog);
    EXPECT_EQ(dialog->progressPage()->progressBar()->state(), kelm::gui::wx::ProgressBar::StateError);
    // The closing failure line counts as an error itself, and the reason before it is at least one
    // more.
    EXPECT_GE(dialog->progressPage()->errorCount(), 2);
    dialog->Destroy();
}

TEST_F(UploadDialogsTest, TheOpenSetupGoesToTheDisplayAndThePageEndsWithTheSuccessLine)
{
    displaytest::FakeDisplay display;
    // At 1,048,576 bytes a second the 1,572,864 bytes of gauge data take about a second and a
    // half, long enough for the bar to be seen moving.
    display.setByteRate(1024 * 1024);
    // The display is listed before the dialog opens, so the device list has a selection from the
    // start and the button is enabled.
    listFakeDisplay(display);
    const auto setup = openSetup(true);

    auto* const dialog = new UploadSetupDialog(nullptr, *controller);
    dialog->Show();
    displaytasks::DeviceListUI* const list = dialog->optionsPage()->deviceList();
    ASSERT_TRUE(list->hasSelection());
    EXPECT_EQ(list->selectedDevice()->name(), L"PX4-68");
    EXPECT_TRUE(dialog->startButton()->IsEnabled());
    testsupport::saveScreenshot(dialog, "upload-setup-options");

    // The signal takes the same way as a user's click, where other tests call onStart directly.
    dialog->startButton()->clicked.emit();
    ASSERT_NE(dialog->task(), nullptr);
    // Lines that wait for the next tick show that the task is running, so the picture is taken
    // before it can end.
    ASSERT_TRUE(testsupport::runEventLoopUntil([dialog] { return dialog->progressPage()->pendingCount() > 0; }, 60s));
    testsupport::saveScreenshot(dialog, "upload-setup-running");
    // The slowed display reads the binary over many ticks: on the way the bar stands at
    // several places between empty and full.
    std::set<int> barPlaces;
    ASSERT_TRUE(testsupport::runEventLoopUntil(
        [dialog, &barPlaces] {
            const TaskProgressPage* const page = dialog->progressPage();
            const int place = page->progressBar()->GetValue();
            // Leaves out the empty bar, the full bar of the end and a pulsing bar, whose value
            // measures nothing. The condition is looked at again and again by the event loop and
            // collects the places as a side effect.
            if (dialog->task() != nullptr && !page->isPulsing() && place > 0 && place < TaskProgressPage::BarRange)
                barPlaces.insert(place);
            return dialog->task() == nullptr;
        },
        60s));
    EXPECT_GE(barPlaces.size(), 3u) << logOf(*dialog);
    const std::wstring log = logOf(*dialog);
    EXPECT_NE(log.find(L"Programming setup"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Upload setup completed successfully"), std::wstring::npos) << log;
    EXPECT_EQ(dialog->progressPage()->progressBar()->GetValue(), 1000);
    EXPECT_FALSE(display.setupBinary().empty());
    // The cancel button has become the closing button, and its help id now tells how the task
    // ended.
    EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog->cancelButton()), "UploadSetup/closeOk");
    testsupport::saveScreenshot(dialog, "upload-setup-finished");
    dialog->Destroy();
}

TEST_F(UploadDialogsTest, ADroppedLinkFailsTheUploadAndLeavesTheOpenSetupAlone)
{
    displaytest::FakeDisplay display;
    // The display closes the link after 2000 data bytes, so the upload gets going and then breaks
    // off in the middle.
    display.closeAfterDataBytes(2000);
    listFakeDisplay(display);
    const auto setup = openSetup();
    // Without this, the same check at the end could not show that the upload left the setup alone.
    ASSERT_FALSE(setup->isModified());

    auto* const dialog = new UploadSetupDialog(nullptr, *controller);
    dialog->Show();
    dialog->startButton()->clicked.emit();
    ASSERT_NE(dialog->task(), nullptr);
    ASSERT_TRUE(testsupport::runEventLoopUntil([dialog] { return dialog->task() == nullptr; }, 60s));
    const std::wstring log = logOf(*dialog);
    EXPECT_NE(log.find(L"Upload setup failed"), std::wstring::npos) << log;
    // The reason (writing or reading, as the close meets the driver) and the failure line.
    EXPECT_GE(dialog->progressPage()->errorCount(), 2) << log;
    EXPECT_EQ(dialog->progressPage()->progressBar()->state(), kelm::gui::wx::ProgressBar::StateError);
    EXPECT_EQ(iconName(dialog->cancelButton()->icon()), kelm::String(L"error.png"));
    EXPECT_EQ(kelm::gui::wx::helpIdOf(dialog->cancelButton()), "UploadSetup/closeError");
    // Compares the pointers: the controller still holds the very same setup object and not a
    // reloaded one.
    EXPECT_EQ(controller->currentSetup(), setup);
    EXPECT_FALSE(setup->isModified());
    testsupport::saveScreenshot(dialog, "upload-setup-failed");
    dialog->Destroy();
}

} // namespace
