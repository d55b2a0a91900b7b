/*
 * Tests the tag name validator, the tags editor and the definitions dialog. The window tests act
 * through key events, emitted clicks and grid selections, then compare the stored tags, the
 * buttons or rows shown and the undo position. Questions are answered by the function a test puts
 * in answer, and shownTexts holds what was asked. Error texts are read back with message boxes
 * suppressed, which makes the code under test store the message and open nothing.
 */
#include "test_tagsfixture.h"

#include "editors/tags_definitionsdialog.h"
#include "editors/tags_namevalidator.h"
#include "editors/tags_tagbutton.h"
#include "editors/tags_tagseditor.h"

#include "screens/setup_tagsmodel.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/choosers/kelm_gui_wx_gridpicker.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <wx/event.h>

namespace {

using kelm::String;
using tags::TagButton;
using tags::TagsEditor;

TEST(TagNameValidators, BlankMayBecomeANameAndInvalidTextCannotBeTyped)
{
    tags::TagNameValidator validator;
    const struct
    {
        const wchar_t* text;
        kelm::gui::wx::ValidationState state;
    } cases[] = {
        {L"", kelm::gui::wx::Intermediate},
        {L"  ", kelm::gui::wx::Intermediate},
        {L"Track", kelm::gui::wx::Acceptable},
        {L"Race day", kelm::gui::wx::Acceptable},
        {L"Track#", kelm::gui::wx::Invalid},
        {L"a;b", kelm::gui::wx::Invalid},
    };
    for (const auto& c : cases) {
        String text(c.text);
        int caret = 0;
        EXPECT_EQ(validator.validate(text, caret), c.state) << text.toUtf8();
        // fixup must repair nothing: the blank "  " and the invalid "Track#" both have to come
        // back unchanged.
        validator.fixup(text);
        EXPECT_EQ(text, String(c.text));
    }
}

class TagsEditorTest : public TagsWindowTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the frame, the definitions and the items used below come
        // from it.
        TagsWindowTest::SetUp();
        // Track and Race are defined in advance, so typing them raises no question.
        definitions().defineTag(String(L"Track"));
        definitions().defineTag(String(L"Race"));
        // The frame is the parent and owns the editor, so no test deletes it.
        editor = new TagsEditor(frame, pageItem(1));
        // The width matters: the wrapping test needs four buttons to be too wide for one line.
        testsupport::showAloneInFrame(*frame, *editor, wxSize(240, 160), true);
    }

    // Types the text into the picker and presses Enter.
    void type(const wchar_t* text)
    {
        editor->picker()->textEdit()->setValue(String(text));
        // The key event is handed straight to the picker's handler, so neither keyboard focus nor
        // a running event loop is needed.
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        editor->picker()->onEditKey(enter);
    }
    std::string field() const { return editor->picker()->textEdit()->value().toUtf8(); }
    // Reads the names from the buttons and not from the model, so a rebuild that was left out
    // shows up as a difference.
    std::vector<std::string> buttonTags() const
    {
        std::vector<std::string> shown;
        for (const TagButton* button : editor->buttons())
            shown.push_back(button->tag().toUtf8());
        return shown;
    }

    TagsEditor* editor = nullptr;
};

TEST_F(TagsEditorTest, EnterAddsADefinedTagOnceAndClearsTheField)
{
    EXPECT_EQ(editor->picker()->textEdit()->GetHint().utf8_string(), "Add Tag...");
    type(L"Track");
    EXPECT_EQ(tagsOf(1), "Track");
    EXPECT_EQ(buttonTags(), std::vector<std::string>{"Track"});
    EXPECT_EQ(field(), "");
    const std::uint32_t steps = m_history->undoPosition();
    // Trimmed, this is the tag the item already has, so there must be no undo step, no second
    // button and no message.
    type(L" Track ");
    EXPECT_EQ(m_history->undoPosition(), steps);
    EXPECT_EQ(buttonTags(), std::vector<std::string>{"Track"});
    EXPECT_TRUE(shownTexts.empty());

    // Only spaces: the field clears and nothing changes.
    type(L"   ");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(m_history->undoPosition(), steps);
}

TEST_F(TagsEditorTest, AnUndefinedTagIsDefinedOnlyWhenTheUserSaysYes)
{
    answer = [](wxDialog&) { return static_cast<int>(wxID_NO); };
    type(L"Wet");
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_EQ(shownTexts[0], "The tag 'Wet' has not been defined.  Create a new tag definition?");
    EXPECT_EQ(tagsOf(1), "");
    EXPECT_FALSE(definitions().isDefined(String(L"Wet")));
    // The field is cleared after a no as well, so the refused name does not stay behind.
    EXPECT_EQ(field(), "");

    answer = [](wxDialog&) { return static_cast<int>(wxID_YES); };
    const std::uint32_t steps = m_history->undoPosition();
    type(L"Wet");
    EXPECT_EQ(tagsOf(1), "Wet");
    // A definition made from the editor goes both into the setup and into the user's file, hence
    // the two flags.
    EXPECT_EQ(definitions().find(String(L"Wet"))->second, TagDefinition::FromSetup | TagDefinition::FromUserFile);
    EXPECT_EQ(userFileNames(), (std::vector<std::string>{"Track", "Race", "Wet"}));
    // Two steps: one for the new definition and one for adding the tag. The add comes second, so
    // it is the last step checked below.
    EXPECT_EQ(m_history->undoPosition(), steps + 2);
    EXPECT_EQ(lastStep(), "Add tag \"Wet\" to " + m_screen->page(1)->displayName().toUtf8());
}

TEST_F(TagsEditorTest, AnInvalidNameIsRefusedWithItsMessage)
{
    // Emptied first, so that a message left by an earlier test cannot satisfy the check.
    kelm::gui::wx::msgbox::setLastErrorText(String());
    // The suppression is a counter that lasts beyond this test, so the decrement below must match
    // it.
    ++kelm::gui::wx::msgbox::messageBoxSuppression();
    type(L"Race#1");
    --kelm::gui::wx::msgbox::messageBoxSuppression();
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(),
              L"The tag name \"Race#1\" is not valid - it may only contain alphanumeric characters, spaces, or any of "
              L"'+-._', with a maximum of 32 characters.");
    // A refused name is not added, yet the field is cleared just as after a successful entry.
    EXPECT_EQ(tagsOf(1), "");
    EXPECT_EQ(field(), "");
}

TEST_F(TagsEditorTest, ButtonsFollowTheListAndAreReusedByPosition)
{
    // With these two, all four names typed below are defined and no question interrupts the loop.
    definitions().defineTag(String(L"Wet weather"));
    definitions().defineTag(String(L"Qualifying"));
    for (const wchar_t* tag : {L"Track", L"Race", L"Wet weather", L"Qualifying"})
        type(tag);
    ASSERT_EQ(buttonTags(), (std::vector<std::string>{"Track", "Race", "Wet weather", "Qualifying"}));
    // Four buttons wrap over two lines at this width.
    EXPECT_GT(editor->buttons()[3]->GetPosition().y, editor->buttons()[0]->GetPosition().y);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame, "tagseditor");

    TagButton* const first = editor->buttons()[0];
    // The guarded pointer turns null when the button is really destroyed, which is how the delayed
    // deletion is observed.
    const kelm::GuardedPtr<TagButton> last(editor->buttons()[3]);
    // Closes Race at position 1. Buttons 1 and 2 are renamed to "Wet weather" and "Qualifying",
    // and it is the button at position 3 that goes, not the clicked one.
    editor->buttons()[1]->closeButton()->clicked.emit();
    EXPECT_EQ(tagsOf(1), "Track;Wet weather;Qualifying");
    EXPECT_EQ(buttonTags(), (std::vector<std::string>{"Track", "Wet weather", "Qualifying"}));
    EXPECT_EQ(editor->buttons()[0], first);
    // The surplus button is only hidden at first and destroyed later, so events have to run before
    // the pointer can turn null.
    testsupport::runEventLoopUntil([&last] { return !last; });
    EXPECT_FALSE(last);

    // Undo from the main history: the buttons follow at the next update-UI event.
    m_history->undo();
    // The undo has reached the editor as a flag only: the model has four tags again while three
    // buttons are still shown.
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(editor->buttons().size(), 3u);
    // Sent by hand, so the test does not depend on when idle processing would send one.
    wxUpdateUIEvent update(editor->GetId());
    editor->onUpdateUI(update);
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(buttonTags(), (std::vector<std::string>{"Track", "Race", "Wet weather", "Qualifying"}));
}

class TagsDefinitionsDialogTest : public TagsWindowTest
{
protected:
    void SetUp() override
    {
        TagsWindowTest::SetUp();
        // Defined out of name order on purpose of the row checks: the rows below are expected as
        // Race, Track, Wet.
        for (const wchar_t* tag : {L"Track", L"Race", L"Wet"})
            definitions().defineTag(String(tag));
        dialog = new tags::TagsDefinitionsDialog(frame, *m_model);
    }
    void TearDown() override
    {
        // The weak reference is null once the dialog has been deleted. It has to go before the
        // base class tears down the model it was given.
        if (dialog)
            dialog->Destroy();
        TagsWindowTest::TearDown();
    }

    kelm::gui::wx::AbstractModelGrid& grid() { return *dialog->grid(); }
    void selectRows(std::initializer_list<int> rows)
    {
        // Rows are added in the order given, and that order is kept in the selection.
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.add(dialog->proxy().index(row, 0, kelm::ModelIndex::invalid()));
        grid().setSelection(selection);
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (const TagDefinition& row : const_cast<TagsDefinitionsDialogTest*>(this)->definitions().rows())
            names.push_back(row.name.toUtf8());
        return names;
    }

    wxWeakRef<tags::TagsDefinitionsDialog> dialog;
};

TEST_F(TagsDefinitionsDialogTest, NewNamesAreDefinedInTheInsertionRowAndExistingOnesRefused)
{
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Edit Tag Definitions");
    // Rows in name order plus the insertion row.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Race", "Track", "Wet"}));
    // Three definitions plus the insertion row, which therefore has index 3.
    EXPECT_EQ(dialog->proxy().rowCount(), 4);
    std::vector<std::string> activated;
    dialog->tagActivated.connect([&activated](const String& name) { activated.push_back(name.toUtf8()); });
    // Row 1 is Track and is announced; row 3 is the insertion row, has no tag and must stay
    // silent.
    dialog->onItemActivated(1);
    dialog->onItemActivated(3);
    EXPECT_EQ(activated, std::vector<std::string>{"Track"});

    kelm::gui::wx::msgbox::setLastErrorText(String());
    ++kelm::gui::wx::msgbox::messageBoxSuppression();
    // The name is trimmed before it is compared, so the spaces do not make it a new one.
    dialog->onEditorCommit(String(L" Track "), 3);
    --kelm::gui::wx::msgbox::messageBoxSuppression();
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), L"The tag 'Track' has already been defined.");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Race", "Track", "Wet"}));

    const std::uint32_t steps = m_history->undoPosition();
    // Dry sorts before the others and moves them down by one, which puts the insertion row at
    // index 4.
    dialog->onEditorCommit(String(L"Dry"), 3);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dry", "Race", "Track", "Wet"}));
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    // The insertion row is selected again for the next name.
    EXPECT_EQ(grid().selection().at(0).row(), 4);

    // Editing an existing row's text changes nothing.
    dialog->onEditorCommit(String(L"Renamed"), 1);
    // Row 1 is Race by now; a commit on it must neither rename it nor record a step.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dry", "Race", "Track", "Wet"}));
    EXPECT_EQ(m_history->undoPosition(), steps + 1);

    dialog->Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(dialog, "tagsdefinitions");
}

TEST_F(TagsDefinitionsDialogTest, RemovingUsedTagsAsksFirstAndIsOneStep)
{
    setTags(1, "Race");
    setTags(2, "Track;Race");
    setTags(3, "Race");
    // Row 0 is Race, which items 1, 2 and 3 use.
    selectRows({0});
    // Cancel keeps everything.
    dialog->removeSelected();
    ASSERT_EQ(shownTexts.size(), 2u);
    EXPECT_EQ(shownTexts[0], "Tags are in use");
    const std::string users = m_screen->page(1)->displayName().toUtf8() + "\n" + m_screen->page(2)->displayName().toUtf8() +
                              "\n" + m_screen->page(3)->displayName().toUtf8();
    // Three users are listed by name, one to a line; the larger selection further down gives a
    // number instead.
    EXPECT_EQ(shownTexts[1], users);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Race", "Track", "Wet"}));
    EXPECT_EQ(tagsOf(2), "Track;Race");

    for (std::uint16_t page = 4; page <= 6; ++page)
        setTags(page, "Track");
    shownTexts.clear();
    selectRows({0, 1});
    // The first id above the standard wx ids, here the answer that lets the removal go ahead.
    answer = [](wxDialog&) { return static_cast<int>(wxID_HIGHEST + 1); };
    const std::uint32_t steps = m_history->undoPosition();
    dialog->removeSelected();
    ASSERT_EQ(shownTexts.size(), 2u);
    // Race is on items 1, 2 and 3 and Track on 2, 4, 5 and 6, so the expected number is 3 + 4 = 7.
    // Item 2 has both tags and counts once for each.
    EXPECT_EQ(shownTexts[1], "Used by 7 items");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Wet"}));
    EXPECT_EQ(tagsOf(2), "");
    // Dropping two definitions and taking their tags off the items must be undone together, so it
    // is one step.
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Remove Tags: Race;Track");

    // An unused tag goes without a question.
    shownTexts.clear();
    // Only Wet is left, so it is now row 0.
    selectRows({0});
    wxKeyEvent del(wxEVT_KEY_DOWN);
    del.m_keyCode = WXK_DELETE;
    dialog->onKeyDown(del);
    EXPECT_TRUE(shownTexts.empty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(TagsDefinitionsDialogTest, ThePickersDialogAddsTheChosenTagsInOneStep)
{
    // This test works with the dialog the picker opens, so the fixture's own one is closed first.
    dialog->Destroy();
    TagsEditor* editor = new TagsEditor(frame, pageItem(1));
    testsupport::showAloneInFrame(*frame, *editor, wxSize(240, 160), true);

    // Two definitions selected and OK.
    answer = [](wxDialog& shown) {
        auto& chooser = dynamic_cast<tags::TagsDefinitionsDialog&>(shown);
        kelm::ModelSelection selection;
        // Row 2, Wet, is selected before row 0, Race. The tags are expected in that order,
        // "Wet;Race", and not in row order.
        selection.add(chooser.proxy().index(2, 0, kelm::ModelIndex::invalid()));
        selection.add(chooser.proxy().index(0, 0, kelm::ModelIndex::invalid()));
        chooser.grid()->setSelection(selection);
        return static_cast<int>(wxID_OK);
    };
    const std::uint32_t steps = m_history->undoPosition();
    editor->picker()->popup();
    EXPECT_EQ(tagsOf(1), "Wet;Race");
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Add multiple tags to " + m_screen->page(1)->displayName().toUtf8());
    EXPECT_EQ(editor->buttons().size(), 2u);

    // Only the insertion row and OK: nothing.
    answer = [](wxDialog& shown) {
        auto& chooser = dynamic_cast<tags::TagsDefinitionsDialog&>(shown);
        chooser.grid()->setSelection(kelm::ModelSelection(chooser.proxy().placeholderIndex()));
        return static_cast<int>(wxID_OK);
    };
    editor->picker()->popup();
    // The position is still the one after the first dialog, so confirming the insertion row alone
    // recorded nothing.
    EXPECT_EQ(m_history->undoPosition(), steps + 1);

    // Activating a row ends the dialog with OK and adds the selection.
    answer = [](wxDialog& shown) {
        auto& chooser = dynamic_cast<tags::TagsDefinitionsDialog&>(shown);
        chooser.grid()->setSelection(kelm::ModelSelection(chooser.proxy().index(1, 0, kelm::ModelIndex::invalid())));
        // Starts as cancel, so the dialog reports OK only if activating the row ended it or sent
        // accepted.
        int code = wxID_CANCEL;
        chooser.accepted.connect([&code] { code = wxID_OK; });
        chooser.onItemActivated(1);
        return chooser.hasEnded() ? static_cast<int>(wxID_OK) : code;
    };
    editor->picker()->popup();
    // Track is added behind the two tags already there, which keep their order.
    EXPECT_EQ(tagsOf(1), "Wet;Race;Track");
}

} // namespace
