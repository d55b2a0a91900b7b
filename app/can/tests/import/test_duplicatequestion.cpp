// The default clash question: its buttons, notes and check box for a prompt, the choice each
// button gives, and the dialog itself answered by a presenter in place of the user.
// Screenshot "duplicatequestion".
#include "import/can_duplicatequestion.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace {

namespace gw = kelm::gui::wx;

// Both tests share these values: the texts they expect are the strings set here, and "Oil (1)"
// comes back inside the note of the keep button.
DuplicatePrompt prompt()
{
    DuplicatePrompt prompt;
    prompt.title = kelm::String(L"Import CAN");
    prompt.heading = kelm::String(L"Resolve Duplicate Channel Name");
    prompt.message = kelm::String(L"'Oil' already exists in the setup.");
    prompt.name = kelm::String(L"Oil");
    prompt.newName = kelm::String(L"Oil (1)");
    return prompt;
}

TEST(DuplicateQuestion, OffersReplaceKeepSkipAndCancel)
{
    const gw::TaskDialog::Config config = duplicateQuestionConfig(prompt());
    EXPECT_EQ(config.title.toUtf8(), "Import CAN");
    EXPECT_EQ(config.mainInstruction.toUtf8(), "Resolve Duplicate Channel Name");
    EXPECT_EQ(config.content.toUtf8(), "'Oil' already exists in the setup.");
    EXPECT_EQ(config.checkBoxText.toUtf8(), "Apply to all");
    struct Expected
    {
        int id;
        const char* label;
        const char* note;
        int flags;
        int alignment;
    };
    // The loop below compares by position, so this list also fixes the order of the links from top
    // to bottom. The second note is built from the prompt's newName.
    const Expected links[] = {
        {wxID_REPLACE, "Replace the item", "The existing item will be deleted and replaced.", 1, 0},
        {wxID_COPY, "Keep the existing item", "The new item will be called \"Oil (1)\".", 0, 0},
        {wxID_IGNORE, "Skip this item", "", 1, 0},
    };
    // The count must hold before the loop indexes three links, so a mismatch ends the test here.
    ASSERT_EQ(config.commandLinks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const gw::TaskDialog::Button& link = config.commandLinks[i];
        EXPECT_EQ(link.id, links[i].id);
        EXPECT_EQ(link.label.toUtf8(), links[i].label);
        EXPECT_EQ(link.note.toUtf8(), links[i].note);
        EXPECT_EQ(link.flags, links[i].flags);
        EXPECT_EQ(link.alignment, links[i].alignment);
    }
    ASSERT_EQ(config.buttons.size(), 1u);
    EXPECT_EQ(config.buttons[0].id, wxID_CANCEL);
    EXPECT_EQ(config.buttons[0].alignment, 2304);

    // The last two ids, wxID_OK and 0, belong to no button of this question. They count as Cancel,
    // so an unexpected end of the dialog never replaces, keeps or skips an item.
    const std::pair<int, int> answers[] = {{wxID_COPY, DuplicateChoice::Keep},     {wxID_REPLACE, DuplicateChoice::Replace},
                                           {wxID_IGNORE, DuplicateChoice::Skip},   {wxID_CANCEL, DuplicateChoice::Cancel},
                                           {wxID_OK, DuplicateChoice::Cancel},     {0, DuplicateChoice::Cancel}};
    for (const auto& [button, choice] : answers)
        EXPECT_EQ(duplicateChoiceOfButton(button), choice) << button;
}

TEST(DuplicateQuestion, TheDialogAnswersWithTheButtonAndTheCheckBox)
{
    std::string heading;
    // The presenter runs in place of the modal loop and its return value stands for the pressed
    // button. The cast to a reference throws std::bad_cast if some other kind of dialog arrives.
    const gw::ModalPresenter previous = gw::setModalPresenter([&heading](wxDialog& dialog) {
        auto& task = dynamic_cast<gw::TaskDialog&>(dialog);
        heading = task.headingLabel() != nullptr ? task.headingLabel()->fullText().toUtf8() : std::string();
        EXPECT_EQ(dialog.GetTitle(), "Import CAN");
        // This tick is the source of applyToAll in the answer; the returned button id carries only
        // the choice.
        if (task.checkBox() != nullptr)
            task.checkBox()->SetValue(true);
        dialog.Show();
        testsupport::saveScreenshot(&dialog, "duplicatequestion");
        dialog.Hide();
        // Acts as a press on "Keep the existing item", which the question turns into
        // DuplicateChoice::Keep.
        return static_cast<int>(wxID_COPY);
    });
    const DuplicateChoice answer = askDuplicateResolution(prompt());
    // The lambda refers to the local heading, so it must not stay installed once this test
    // returns.
    gw::setModalPresenter(previous);
    EXPECT_EQ(heading, "Resolve Duplicate Channel Name");
    EXPECT_EQ(answer.choice, DuplicateChoice::Keep);
    EXPECT_TRUE(answer.applyToAll);
}

} // namespace
