// The display tasks' questions as the user-task delegate shows them: each task dialog's title,
// heading, text, command buttons with their notes and the bottom row, and the answer each
// button gives; the erase prompt's remembered "don't show again"; the wait for a display that
// a signal ends.
#include "usertask/mainframe_usertaskdelegate.h"

#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "catalogue/setup_driverinfo.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Replaces the modal loop of the task dialogs, so each question is recorded and answered without a
// user. QuestionScript installs a presenter; when the delegate opens a dialog, the presenter
// copies its texts and buttons into a ShownQuestion and returns the scripted button id, which the
// delegate turns into a UserTaskAnswer. The tests then compare both the record and the answer. The
// presenter and the erase prompt's setting outlive a single call, so scripts restore the former
// presenter when they end and the fixture resets the setting around each test.
struct ShownButton
{
    int id = 0;
    std::wstring label;
    std::wstring note;
};

// Holds copies only, because the dialog it describes may be gone by the time a test looks at it.
struct ShownQuestion
{
    std::wstring title;
    std::wstring heading;
    std::wstring text;
    std::vector<ShownButton> commands;
    // Holds ids only, and just those of buttons sitting directly on the footer panel; a plain
    // button elsewhere in the dialog is not recorded.
    std::vector<int> bottomRow;
    bool hasCheckBox = false;
};

// Walks the window tree depth first, so commands come out in the order of the child lists. With a
// null footer the bottom row stays empty.
void collect(wxWindow* window, ShownQuestion& shown, wxWindow* footer)
{
    for (wxWindow* child : window->GetChildren()) {
        // Tested before the plain button, so a command button can never be listed in the bottom
        // row as well.
        if (auto* const command = dynamic_cast<kelm::gui::wx::TaskButton*>(child)) {
            std::wstring note;
            // Note lines are joined with one space, \"Some setup features\" and \"may not work\"
            // giving one sentence, so expectations do not depend on where the dialog wraps the
            // note.
            for (const kelm::String& line : command->noteLines())
                note += (note.empty() ? L"" : L" ") + line.toStdWString();
            shown.commands.push_back({command->GetId(), command->title().toStdWString(), note});
        } else if (dynamic_cast<kelm::gui::wx::Button*>(child) != nullptr && footer != nullptr &&
                   child->GetParent() == footer) {
            shown.bottomRow.push_back(child->GetId());
        }
        // Goes down into every child, matched or not, since the buttons may sit inside nested
        // panels.
        collect(child, shown, footer);
    }
}

// Answers every question with what answer() picks and keeps what it showed.
class QuestionScript
{
public:
    using Answer = std::function<int(kelm::gui::wx::TaskDialog&)>;

    // The short form for a fixed answer: every question gets the same id, however many are asked.
    explicit QuestionScript(int id) : QuestionScript([id](kelm::gui::wx::TaskDialog&) { return id; }) {}
    explicit QuestionScript(Answer answer) : m_answer(std::move(answer))
    {
        // The presenter captures this, so the script must stay at its address while installed. The
        // presenter it replaces is kept for the destructor.
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            auto* const task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog);
            // Any other dialog is cancelled and left out of shown, so counts in the tests speak of
            // task dialogs only.
            if (task == nullptr)
                return static_cast<int>(wxID_CANCEL);
            ShownQuestion seen;
            seen.title = dialog.GetTitle().ToStdWstring();
            seen.heading = task->headingLabel()->GetLabel().ToStdWstring();
            seen.text = task->contentLabel()->GetLabel().ToStdWstring();
            seen.hasCheckBox = task->checkBox() != nullptr;
            collect(task, seen, task->footerPanel());
            // Recorded before the answer is picked, because the answer function may change the
            // dialog, for instance by ticking its check box.
            shown.push_back(seen);
            return m_answer(*task);
        });
    }
    // Puts back whatever was installed before. Scripts therefore have to end in the reverse order
    // of their creation, which local variables do by themselves.
    ~QuestionScript() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    // A copy would restore the presenter a second time, and the installed lambda would still point
    // at the first object. Deleting the copy operations also rules out moves.
    QuestionScript(const QuestionScript&) = delete;
    QuestionScript& operator=(const QuestionScript&) = delete;

    std::vector<ShownQuestion> shown;

private:
    Answer m_answer;
    kelm::gui::wx::ModalPresenter m_previous;
};

class UserTaskQuestionsTest : public testing::Test
{
protected:
    // The erase prompt shows until a test silences it.
    UserTaskQuestionsTest() { UserSettings::instance().setValue(L"ShowLogEraseMessages", kelm::Variant(true)); }
    ~UserTaskQuestionsTest() override
    {
        // The silencing test leaves this setting at false in the shared UserSettings, so it is set
        // back here for whatever runs next.
        UserSettings::instance().setValue(L"ShowLogEraseMessages", kelm::Variant(true));
        // A wxFrame is ended with Destroy() instead of delete, as wxWidgets may still have events
        // pending for it.
        m_frame->Destroy();
    }

    // The questions work without a setup, hence the null. The operation name passed here is what
    // the dialogs show as their title.
    UserTaskContext context() const { return UserTaskContext(m_frame, L"Upload setup", nullptr); }

    // The firmware text carries model and version together: \"PX2     16x00\" appears in the
    // questions as the PX2 display with current version 16x00.
    static Display::DeviceInfo device(const std::string& firmware)
    {
        Display::DeviceInfo info;
        info.driverInfo = Display::DriverInfo::findByName(L"JQV PX-2");
        info.firmware = firmware;
        return info;
    }
    static FirmwareImage image(const char* version)
    {
        FirmwareImage offered;
        offered.version = FirmwareVersion(version);
        offered.file = L"/fw/PX2-APP16x01.bin";
        return offered;
    }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"owner");
    DefaultUserTaskDelegate m_delegate;
};

TEST_F(UserTaskQuestionsTest, TheSetupSizeQuestionWritesBothSizesAndOnlyProceedGoesOn)
{
    {
        QuestionScript script(wxID_OK);
        // The sizes lie on both sides of the unit change: 1023 is still written in bytes, while
        // 2048 / 1024 is written as 2.00 KiB.
        EXPECT_EQ(m_delegate.confirmSetupSize(context(), 1023, 2048), UserTaskAnswer::Proceed);
        ASSERT_EQ(script.shown.size(), 1U);
        const ShownQuestion& shown = script.shown[0];
        EXPECT_EQ(shown.title, L"Upload setup");
        EXPECT_EQ(shown.heading, L"Setup may exceed available RAM");
        EXPECT_EQ(shown.text, L"This setup may require more memory (1023 B)\nthan the display has available (2.00 KiB)\n\n"
                              L"Consider reducing the number of unique fonts/sizes used in the setup.");
        ASSERT_EQ(shown.commands.size(), 1U);
        EXPECT_EQ(shown.commands[0].id, wxID_OK);
        EXPECT_EQ(shown.commands[0].label, L"Proceed Anyway");
        EXPECT_EQ(shown.commands[0].note, L"This may cause unpredictable behaviour on some pages.");
        EXPECT_EQ(shown.bottomRow, (std::vector<int>{wxID_CANCEL}));
    }
    // Only wxID_OK goes on. 5117 is a button of the firmware offer and means nothing here, so it
    // must count as Cancel like any other id. The cast gives the list a single element type, which
    // the loop needs.
    for (const int id : {static_cast<int>(wxID_CANCEL), 0, 5117}) {
        QuestionScript script(id);
        EXPECT_EQ(m_delegate.confirmSetupSize(context(), 1536, 1024), UserTaskAnswer::Cancel) << id;
        // 1536 / 1024 = 1.5, written with two decimals.
        EXPECT_NE(script.shown[0].text.find(L"(1.50 KiB)"), std::wstring::npos);
    }
}

TEST_F(UserTaskQuestionsTest, TheFirmwareOfferUpdatesSkipsOrCancels)
{
    // The three ways out of the offer, with 5117 being the id of its \"Continue Without Update\"
    // button, the only one that leads to Skip.
    const struct
    {
        int id;
        UserTaskAnswer answer;
    } cases[] = {{wxID_OK, UserTaskAnswer::Proceed}, {5117, UserTaskAnswer::Skip}, {wxID_CANCEL, UserTaskAnswer::Cancel}};
    for (const auto& c : cases) {
        QuestionScript script(c.id);
        EXPECT_EQ(m_delegate.confirmFirmwareUpdate(context(), device("PX2     16x00"), image("16x01")), c.answer) << c.id;
        // at() throws when no question was shown, which fails the test cleanly where an index
        // would read past the end.
        const ShownQuestion& shown = script.shown.at(0);
        EXPECT_EQ(shown.heading, L"Firmware update available");
        EXPECT_EQ(shown.text, L"A firmware update is recommended to ensure correct operation");
        ASSERT_EQ(shown.commands.size(), 2U);
        // The label joins two sources: the model comes from the device's firmware text and the new
        // version from the offered image.
        EXPECT_EQ(shown.commands[0].label, L"Update PX2 Firmware to 16x01");
        EXPECT_EQ(shown.commands[0].note, L"From current version: 16x00");
        EXPECT_EQ(shown.commands[1].id, 5117);
        EXPECT_EQ(shown.commands[1].label, L"Continue Without Update");
        EXPECT_EQ(shown.commands[1].note, L"Some setup features may not work correctly");
        EXPECT_EQ(shown.bottomRow, (std::vector<int>{wxID_CANCEL}));
    }
}

TEST_F(UserTaskQuestionsTest, TheRequiredUpdateExplainsALegacyBootloaderWithoutANote)
{
    QuestionScript script(wxID_OK);
    // A version of N0000 selects the legacy bootloader text, while 16B00 in the next call counts
    // as a known version and gets the short text.
    EXPECT_EQ(m_delegate.confirmRequiredFirmwareUpdate(context(), device("PX2     N0000"), image("16x01")),
              UserTaskAnswer::Proceed);
    EXPECT_EQ(m_delegate.confirmRequiredFirmwareUpdate(context(), device("PX2     16B00"), image("16x01")),
              UserTaskAnswer::Proceed);
    ASSERT_EQ(script.shown.size(), 2U);
    // A reference into script.shown, valid only while that vector does not grow. The later
    // question goes to the second script, which has its own list.
    const ShownQuestion& legacy = script.shown[0];
    EXPECT_EQ(legacy.heading, L"Firmware will be updated");
    EXPECT_EQ(legacy.text,
              L"The display is running a legacy bootloader version which means\nthat KELM Screen Mill can not detect the "
              L"current firmware version.\n\nThe firmware will reprogrammed following this operation.\n\nTo avoid this "
              L"message, the bootloader can be upgraded by KELM.");
    ASSERT_EQ(legacy.commands.size(), 1U);
    EXPECT_EQ(legacy.commands[0].label, L"Update PX2 Firmware to 16x01");
    // The current version cannot be told here, so the button has no \"From current version\" note.
    EXPECT_TRUE(legacy.commands[0].note.empty());
    const ShownQuestion& known = script.shown[1];
    EXPECT_EQ(known.text, L"A firmware update is required");
    EXPECT_EQ(known.commands.at(0).note, L"From current version: 16B00");

    // Takes over from the script above until the end of the test, so the same question can be
    // answered the other way.
    QuestionScript cancel(wxID_CANCEL);
    EXPECT_EQ(m_delegate.confirmRequiredFirmwareUpdate(context(), device("PX2     16B00"), image("16x01")),
              UserTaskAnswer::Cancel);
}

TEST_F(UserTaskQuestionsTest, TheDisplayTypeQuestionNamesTheSetupsTypeWhenItIsKnown)
{
    // The expected model name is taken from the catalogue instead of being spelled out, so the
    // test follows a renamed entry. The assertion stops the test before a null entry is used.
    const DisplayTypeEntry* const known = findDisplayType(9);
    ASSERT_NE(known, nullptr);
    QuestionScript script(wxID_OK);
    EXPECT_EQ(m_delegate.confirmDisplayType(context(), device("PX2     16x00"), 9), UserTaskAnswer::Proceed);
    // 0x7FFF stands for a type the catalogue does not know: the question is still asked, only
    // without a model name.
    EXPECT_EQ(m_delegate.confirmDisplayType(context(), device("PX2     16x00"), 0x7FFF), UserTaskAnswer::Proceed);
    ASSERT_EQ(script.shown.size(), 2U);
    EXPECT_EQ(script.shown[0].heading, L"The display type does not match the setup");
    EXPECT_EQ(script.shown[0].text,
              L"The " + known->model.toStdWString() + L" setup may not be compatible with the PX2 display.");
    EXPECT_EQ(script.shown[1].text, L"The setup may not be compatible with the PX2 display.");
    EXPECT_EQ(script.shown[0].commands.at(0).label, L"Continue Anyway");
    EXPECT_EQ(script.shown[0].commands.at(0).note, L"The setup will be uploaded but may not function correctly.");

    QuestionScript cancel(wxID_CANCEL);
    EXPECT_EQ(m_delegate.confirmDisplayType(context(), device("PX2     16x00"), 9), UserTaskAnswer::Cancel);
}

TEST_F(UserTaskQuestionsTest, TheErasePromptCanBeSilencedForLater)
{
    {
        // Each step has its own block, so its script starts with an empty list and is gone before
        // the next one is installed.
        QuestionScript script(wxID_CANCEL);
        EXPECT_EQ(m_delegate.confirmEraseLog(context()), UserTaskAnswer::Cancel);
        ASSERT_EQ(script.shown.size(), 1U);
        EXPECT_EQ(script.shown[0].heading, L"Logged data will be erased");
        EXPECT_EQ(script.shown[0].text, L"This operation will erase all logged data from the device.  Continue?");
        EXPECT_TRUE(script.shown[0].hasCheckBox);
        EXPECT_EQ(script.shown[0].commands.at(0).label, L"Erase Log");
        EXPECT_EQ(script.shown[0].bottomRow, (std::vector<int>{wxID_CANCEL}));
    }
    {
        // Erasing without ticking the box: asked again next time.
        QuestionScript script(wxID_OK);
        // Two calls must give two questions: agreeing to erase does not silence the prompt by
        // itself.
        EXPECT_EQ(m_delegate.confirmEraseLog(context()), UserTaskAnswer::Proceed);
        EXPECT_EQ(m_delegate.confirmEraseLog(context()), UserTaskAnswer::Proceed);
        EXPECT_EQ(script.shown.size(), 2U);
    }
    {
        // Ticks the box and then accepts. The first call stores the choice, so the second returns
        // Proceed without a dialog and shown stays at one.
        QuestionScript script([](kelm::gui::wx::TaskDialog& dialog) {
            dialog.checkBox()->SetValue(true);
            return static_cast<int>(wxID_OK);
        });
        EXPECT_EQ(m_delegate.confirmEraseLog(context()), UserTaskAnswer::Proceed);
        EXPECT_EQ(m_delegate.confirmEraseLog(context()), UserTaskAnswer::Proceed);
        EXPECT_EQ(script.shown.size(), 1U);
    }
    // The default passed is true, so a setting that was never stored would fail here as well.
    EXPECT_FALSE(UserSettings::instance().value(L"ShowLogEraseMessages", kelm::Variant(true)).toBool());
}

TEST_F(UserTaskQuestionsTest, WaitingForADisplayEndsWhenItConnectsOrTheUserCancels)
{
    // Declared outside the blocks because it has to outlive both dialogs and is emitted once more
    // after the last one has closed.
    kelm::Signal<> connected;
    {
        QuestionScript script([&connected](kelm::gui::wx::TaskDialog& dialog) {
            // The display arrives while the dialog is up.
            dialog.SetReturnCode(0);
            // The slot must run inside emit(), as the return code is read straight after it. The
            // script itself only sets 0, so Proceed is the work of the dialog's slot.
            connected.emit();
            return dialog.GetReturnCode();
        });
        EXPECT_EQ(m_delegate.waitForDisplayConnection(context(), connected), UserTaskAnswer::Proceed);
        ASSERT_EQ(script.shown.size(), 1U);
        EXPECT_EQ(script.shown[0].heading, L"Waiting for Display Connection...");
        EXPECT_EQ(script.shown[0].text, L"A display must be connected to this PC before continuing.");
        // The only command cancels, which leaves the signal as the one way to Proceed.
        EXPECT_EQ(script.shown[0].commands.at(0).id, wxID_CANCEL);
        EXPECT_EQ(script.shown[0].commands.at(0).note, L"Cancel the operation.");
    }
    QuestionScript cancel(wxID_CANCEL);
    EXPECT_EQ(m_delegate.waitForDisplayConnection(context(), connected), UserTaskAnswer::Cancel);
    // The dialog's slot went with it.
    connected.emit();
}

TEST_F(UserTaskQuestionsTest, TheScansEndShowsNothing)
{
    // Would answer Cancel if a dialog came up, so both the Proceed and the empty list show that
    // none did.
    QuestionScript script(wxID_CANCEL);
    EXPECT_EQ(m_delegate.obdScanFinished(context(), L"/docs/OBDII/x.obdiilog"), UserTaskAnswer::Proceed);
    EXPECT_TRUE(script.shown.empty());
}

} // namespace
