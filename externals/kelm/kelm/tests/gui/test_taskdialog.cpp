// The task dialog: button labels and endings, command links that do not end it, Escape,
// the footer switched off, the colours of both themes with the darkened separator, the
// check box and the default button; the HSV conversions the separator is made with.

#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include "test_dialogsupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/paint/kelm_gui_wx_textstyles.h"

#include <wx/frame.h>
#include <wx/stockitem.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;
using kelm::String;
using testgui::Owned;

namespace {

// An id outside wxWidgets' stock range, so no stock label exists for it. The tests rely on that:
// with an empty label such a button can only fall back to the underscore.
constexpr int NonStockId = 12345;

TEST(TaskDialogColours, HsvConversions)
{
    // Hue is in degrees, saturation and value run from 0 to 1. Greys and black have no hue of
    // their own and must report 0, and black must also report saturation 0 although its largest
    // channel is 0. For (255, 128, 0) green lies 128/255 of the way through the first 60 degree
    // sector, so the hue is about 30.12.
    const struct
    {
        wxColour rgb;
        double hue, saturation, value;
    } cases[] = {
        {wxColour(255, 0, 0), 0, 1, 1},
        {wxColour(0, 255, 0), 120, 1, 1},
        {wxColour(0, 0, 255), 240, 1, 1},
        {wxColour(255, 0, 255), 300, 1, 1},
        {wxColour(128, 128, 128), 0, 0, 128 / 255.0},
        {wxColour(0, 0, 0), 0, 0, 0},
        {wxColour(255, 255, 255), 0, 0, 1},
        {wxColour(255, 128, 0), 60 * 128 / 255.0, 1, 1},
    };
    for (const auto& c : cases) {
        const Hsv hsv = rgbToHsv(c.rgb);
        EXPECT_NEAR(hsv.hue, c.hue, 1e-9) << c.rgb.GetAsString();
        EXPECT_NEAR(hsv.saturation, c.saturation, 1e-9) << c.rgb.GetAsString();
        EXPECT_NEAR(hsv.value, c.value, 1e-9) << c.rgb.GetAsString();
    }
    // Back and forth gives every colour of a grid unchanged.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255:
                // 18 * 16 * 6 = 1728 colours. The comparison is exact, so hsvToRgb has to round to
                // the nearest channel value; cutting off would lose a step wherever the
                // floating-point result lands just below a whole number.
                const wxColour colour(r, g, b);
                ASSERT_EQ(hsvToRgb(rgbToHsv(colour)), colour) << colour.GetAsString();
            }
    // Out-of-range input stays defined.
    EXPECT_EQ(hsvToRgb({720, 2, 2}), wxColour(255, 0, 0));
    // Hue is cyclic: -120 is the same as 240, which is blue. In the line above, 720 wraps to 0 in
    // the same way, while saturation and value of 2 are limited to 1.
    EXPECT_EQ(hsvToRgb({-120, 1, 1}), wxColour(0, 0, 255));
    // The second argument becomes the alpha channel, which the HSV triple does not carry.
    EXPECT_EQ(hsvToRgb({0, 0, 0.5}, 7).Alpha(), 7);
}

// Only the value is scaled, hue and saturation stay. For (100, 50, 0) the value falls from 100 to
// 80 and green remains half of red, giving (80, 40, 0). Black has value 0 and so cannot get
// darker.
TEST(TaskDialogColours, SeparatorIsTheFooterAtEightyPercentValue)
{
    EXPECT_EQ(separatorColour(wxColour(240, 240, 240)), wxColour(192, 192, 192));
    EXPECT_EQ(separatorColour(wxColour(100, 50, 0)), wxColour(80, 40, 0));
    EXPECT_EQ(separatorColour(wxColour(0, 0, 0)), wxColour(0, 0, 0));
}

TEST(TaskDialogButtons, LabelsOfEmptyRecords)
{
    // The order of choice is: a label of the record's own wins, even for a stock id; an empty
    // label takes the stock text, with or without its mnemonic as asked; an empty label on any
    // other id becomes an underscore, where the mnemonic flag changes nothing.
    const struct
    {
        int id;
        const wchar_t* label;
        bool withMnemonic;
        wxString expected;
    } cases[] = {
        {wxID_CANCEL, L"", false, wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)},
        {wxID_CANCEL, L"", true, wxGetStockLabel(wxID_CANCEL, wxSTOCK_WITH_MNEMONIC)},
        {wxID_OK, L"", false, wxGetStockLabel(wxID_OK, wxSTOCK_NOFLAGS)},
        {NonStockId, L"", false, L"_"},
        {NonStockId, L"", true, L"_"},
        {wxID_CANCEL, L"Stop", false, L"Stop"},
    };
    for (const auto& c : cases) {
        TaskDialog::Button record;
        record.id = c.id;
        record.label = c.label;
        EXPECT_EQ(taskButtonLabel(record, c.withMnemonic), c.expected) << c.id << " " << c.withMnemonic;
    }
    // Pins the stock text itself, since the table above compares only against whatever wxWidgets
    // returns. It holds for an untranslated user interface; a loaded translation would change it.
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), L"Cancel");

    const TaskDialog::Buttons ok = makeOkButtonList(L"Fine", 1);
    // The size is asserted, not just expected, because indexing an empty list below would be
    // undefined.
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].id, wxID_OK);
    EXPECT_EQ(ok[0].alignment, wxALIGN_CENTRE);
    EXPECT_EQ(ok[0].flags, 1);
    EXPECT_TRUE(ok[0].note.empty());
    TaskDialog::Buttons list;
    // The arguments after the label are flags, alignment, icon and note; here the icon is left
    // empty.
    addTaskButton(list, 7, L"seven", 2, wxALIGN_RIGHT, {}, L"note");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].note, String(L"note"));
    EXPECT_EQ(list[0].flags, 2);
}

// The frame is the parent of the dialog under test. Members are destroyed in reverse order, so the
// dialog's holder goes before the frame's; keep the frame declared first.
class TaskDialogTest : public testing::Test
{
protected:
    // The dialog of config over the frame, destroyed with the test.
    TaskDialog* make(const TaskDialog::Config& config)
    {
        // The new dialog is built before the assignment drops the previous holder. After a second
        // call, do not use a pointer returned by an earlier one.
        dialog = std::make_unique<Owned<TaskDialog>>(new TaskDialog(frame.get(), config));
        return dialog->get();
    }

    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"owner")};
    std::unique_ptr<Owned<TaskDialog>> dialog;
};

TEST_F(TaskDialogTest, PushButtonsShowStockLabelsOrAnUnderscore)
{
    TaskDialog::Config config;
    addTaskButton(config.buttons, wxID_CANCEL, String());
    addTaskButton(config.buttons, NonStockId, String());
    TaskDialog* const task = make(config);
    // Searching from the footer panel rather than the dialog also checks where the push buttons
    // are placed.
    auto* const cancel = testgui::windowWithId<kelm::gui::wx::Button>(task->footerPanel(), wxID_CANCEL);
    auto* const other = testgui::windowWithId<kelm::gui::wx::Button>(task->footerPanel(), NonStockId);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(cancel->GetLabel(), L"Cancel");
    EXPECT_EQ(other->GetLabel(), L"_");
}

TEST_F(TaskDialogTest, ButtonsEndTheDialogWithTheirIdUnlessTheySayNot)
{
    TaskDialog::Config config;
    addTaskButton(config.commandLinks, NonStockId, L"Stay", TaskDialog::Button::NoEndFlag);
    // wxDialog normally closes on a wxID_CANCEL button by itself, so this link shows that the flag
    // holds back that handling as well as the dialog's own.
    addTaskButton(config.commandLinks, wxID_CANCEL, L"Stay too", TaskDialog::Button::NoEndFlag);
    addTaskButton(config.commandLinks, wxID_REPLACE, L"Replace", 0, 0, {}, L"The file goes.");
    TaskDialog* const task = make(config);
    auto* const stay = testgui::windowWithId<TaskButton>(task, NonStockId);
    auto* const stayToo = testgui::windowWithId<TaskButton>(task, wxID_CANCEL);
    auto* const replace = testgui::windowWithId<TaskButton>(task, wxID_REPLACE);
    ASSERT_NE(stay, nullptr);
    ASSERT_NE(stayToo, nullptr);
    ASSERT_NE(replace, nullptr);

    // Shown without a modal loop, so the test keeps control between clicks and reads the outcome
    // from hasEnded and GetReturnCode.
    task->Show();
    int slotCalls = 0;
    // The flag suppresses only the ending: the clicked signal must still reach its slots.
    stay->clicked.connect([&slotCalls] { ++slotCalls; });
    testgui::click(stay);
    EXPECT_EQ(slotCalls, 1);
    testgui::click(stayToo);   // not even the standard Cancel handling ends it
    EXPECT_FALSE(task->hasEnded());
    EXPECT_TRUE(task->IsShown());
    // Clicked last, because this link has no flag and ends the dialog.
    testgui::click(replace);
    EXPECT_TRUE(task->hasEnded());
    EXPECT_EQ(task->GetReturnCode(), wxID_REPLACE);
}

TEST_F(TaskDialogTest, StandardIdsEndOnceWithTheirId)
{
    TaskDialog::Config config;
    addTaskButton(config.buttons, wxID_OK, String());
    TaskDialog* const task = make(config);
    int accepted = 0;
    task->accepted.connect([&accepted] { ++accepted; });
    task->Show();
    testgui::click(testgui::windowWithId<kelm::gui::wx::Button>(task, wxID_OK));
    EXPECT_EQ(task->GetReturnCode(), wxID_OK);
    // The count must be exactly one: a click that ended the dialog through two handlers would show
    // up here as two.
    EXPECT_EQ(accepted, 1);
}

TEST_F(TaskDialogTest, EscapeEndsWithCancelWithoutSuchAButton)
{
    TaskDialog::Config config;
    addTaskButton(config.commandLinks, wxID_REPLACE, L"Replace");
    TaskDialog* const task = make(config);
    task->Show();
    // Sent as a char hook event, the stage at which wxDialog looks for Escape. There is no Cancel
    // button to press here, so the dialog has to supply the wxID_CANCEL result itself.
    testgui::sendKey(task, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    EXPECT_TRUE(task->hasEnded());
    EXPECT_EQ(task->GetReturnCode(), wxID_CANCEL);
}

TEST_F(TaskDialogTest, WithoutFooterThereAreNoPushButtonsAndNoCheckBox)
{
    TaskDialog::Config config;
    // The footer switch outranks the rest of the configuration: the check box text, its checked
    // state and the Cancel button set below are all ignored, and checkBoxValue reports false.
    // Command links and the separator do not depend on it.
    config.footer = false;
    config.checkBoxText = L"Apply to all";
    config.checkBoxChecked = true;
    addTaskButton(config.buttons, wxID_CANCEL, String());
    addTaskButton(config.commandLinks, wxID_COPY, L"Copy");
    TaskDialog* const task = make(config);
    EXPECT_EQ(task->footerPanel(), nullptr);
    EXPECT_EQ(task->checkBox(), nullptr);
    EXPECT_FALSE(task->checkBoxValue());
    EXPECT_EQ(testgui::windowWithId<kelm::gui::wx::Button>(task, wxID_CANCEL), nullptr);
    EXPECT_NE(testgui::windowWithId<TaskButton>(task, wxID_COPY), nullptr);
    EXPECT_TRUE(testgui::windowsOf<CheckBox>(task).empty());
    EXPECT_NE(task->separatorPanel(), nullptr);
}

TEST_F(TaskDialogTest, ThemeColoursOfContentAndSeparator)
{
    for (const int theme : {0, 1}) {
        SCOPED_TRACE(theme);
        const testgui::ScopedTheme scoped(theme);
        // Built while the scoped theme is in force; the next round replaces this dialog with one
        // made under the other theme.
        TaskDialog* const task = make(TaskDialog::Config());
        const wxColour content = theme == 1 ? systemColour(12) : *wxWHITE;
        const wxColour footer = systemColour(theme == 1 ? 16 : 15);
        EXPECT_EQ(task->GetBackgroundColour(), content);
        EXPECT_EQ(task->contentPanel()->GetBackgroundColour(), content);
        ASSERT_NE(task->separatorPanel(), nullptr);
        EXPECT_EQ(task->separatorPanel()->GetBackgroundColour(), separatorColour(footer));
        // The dialog is never shown here, so these sizes rely on the layout having been done
        // during construction.
        EXPECT_EQ(task->separatorPanel()->GetSize().y, 1);
        EXPECT_EQ(task->separatorPanel()->GetSize().x, task->GetClientSize().x);
    }
    TaskDialog::Config plain;
    plain.separator = false;
    EXPECT_EQ(make(plain)->separatorPanel(), nullptr);
}

TEST_F(TaskDialogTest, CheckBoxValueAndToolTip)
{
    EXPECT_FALSE(make(TaskDialog::Config())->checkBoxValue());
    TaskDialog::Config config;
    config.checkBoxText = L"Apply to all conflicts";
    config.checkBoxChecked = true;
    config.checkBoxToolTip = L"Same answer for the rest";
    TaskDialog* const task = make(config);
    ASSERT_NE(task->checkBox(), nullptr);
    EXPECT_TRUE(task->checkBoxValue());
    EXPECT_EQ(task->checkBox()->GetToolTipText(), L"Same answer for the rest");
    // The answer follows the control's current state, not the initial value from the
    // configuration.
    task->checkBox()->SetValue(false);
    EXPECT_FALSE(task->checkBoxValue());
}

TEST_F(TaskDialogTest, FlagsExactlyOneMakeTheFocusedDefaultButton)
{
    TaskDialog::Config config;
    // Flags 3 contains the bit of 1 and this button comes first, so testing the bit instead of
    // comparing the whole value would make it the default.
    addTaskButton(config.buttons, NonStockId, L"Three", 3);
    addTaskButton(config.buttons, wxID_OK, L"One", 1);
    addTaskButton(config.buttons, wxID_CANCEL, String());
    frame->Show();
    TaskDialog* const task = make(config);
    task->Show();
    kelm::gui::wx::Button* const one = testgui::windowWithId<kelm::gui::wx::Button>(task, wxID_OK);
    // Focus can arrive only after some events have run. The wait's result is not checked, as the
    // focus expectation below reports a timeout.
    testsupport::runEventLoopUntil([one] { return wxWindow::FindFocus() == one; });
    EXPECT_EQ(task->GetDefaultItem(), one);
    EXPECT_EQ(wxWindow::FindFocus(), one);
}

TEST_F(TaskDialogTest, TextsAndWrapping)
{
    TaskDialog::Config config;
    config.mainInstruction = L"The destination file already exists";
    // One word far wider than the 200 pixel wrap width, then an ampersand. The full text must come
    // back without inserted line breaks, and the ampersand must be escaped in the label, or
    // RemoveMnemonics would turn "R&D" into "RD".
    config.content = String(2000, L'w') + L" R&D " + String(10, L'v');
    config.contentWrapWidth = 200;
    TaskDialog* const task = make(config);
    EXPECT_EQ(wxControl::RemoveMnemonics(task->headingLabel()->fullText()), config.mainInstruction);
    EXPECT_EQ(task->headingLabel()->GetForegroundColour(), mainInstructionColour());
    EXPECT_GT(task->headingLabel()->GetFont().GetPointSize(), task->GetFont().GetPointSize());
    EXPECT_EQ(wxControl::RemoveMnemonics(task->contentLabel()->fullText()), config.content);
    EXPECT_EQ(task->GetTitle(), L"");
    // Masked, so that additional style bits do not fail the test.
    EXPECT_EQ(task->GetWindowStyleFlag() & TaskDialog::Style, TaskDialog::Style);
}

TEST_F(TaskDialogTest, WithoutLayoutNowTheDialogHasNoSizer)
{
    TaskDialog::Config config;
    config.layoutNow = false;
    addTaskButton(config.buttons, wxID_OK, String());
    TaskDialog* const task = make(config);
    // Only the outermost sizer is left out; the content and footer panels still arrange their own
    // children.
    EXPECT_EQ(task->GetSizer(), nullptr);
    EXPECT_NE(task->contentPanel()->GetSizer(), nullptr);
    EXPECT_NE(task->footerPanel()->GetSizer(), nullptr);
}

TEST(TaskDialogScreenshots, CommandLinksAndFooterInBothThemes)
{
    for (const int theme : {0, 1}) {
        const testgui::ScopedDesktopColours colours(theme == 1);
        const testgui::ScopedTheme scoped(theme);
        TaskDialog::Config config;
        config.title = L"Export";
        config.mainInstruction = L"The destination file already exists";
        config.content = L"gauges.png";
        addTaskButton(config.commandLinks, wxID_REPLACE, L"Replace the file in the destination", 1, 0,
                      testgui::solidIcon(wxColour(200, 60, 60), 24), L"The existing file will be overwritten.");
        addTaskButton(config.commandLinks, wxID_COPY, L"Keep both files", 0, 0, testgui::solidIcon(wxColour(60, 160, 60), 24),
                      L"The copied file will be called \"gauges (1).png\".");
        addTaskButton(config.buttons, wxID_OK, String());
        addTaskButton(config.buttons, wxID_CANCEL, String());
        config.checkBoxText = L"Apply to all conflicts";
        Owned<TaskDialog> dialog(new TaskDialog(nullptr, config));
        // Must exist before presentModal runs and stay alive through it. The modal call returns
        // the id given here, and saved tells afterwards whether the picture was written.
        const testgui::ScreenshotPresenter shot(std::string("taskdialog_") + (theme == 1 ? "dark" : "light"), wxID_OK);
        EXPECT_EQ(presentModal(*dialog.get()), wxID_OK);
        EXPECT_TRUE(shot.saved);
    }
}

} // namespace
