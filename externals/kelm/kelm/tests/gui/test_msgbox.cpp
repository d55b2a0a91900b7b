// The message boxes: their rules without windows (buttons, icon, title, log line, heading,
// button groups), the suppression under automation and its scope, and the boxes themselves
// answered by a presenter: the themed box, the native box and the detailed box.

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "test_dialogsupport.h"
#include "test_editsupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/paint/kelm_gui_wx_textstyles.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stockitem.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kelm::gui::wx;
using namespace kelm::gui::wx::msgbox;
using kelm::String;
using testgui::Owned;
using testgui::ScopedPresenter;

namespace {

constexpr int NonStock = 23456;

// --- Rules without windows ---

TEST(MessageBoxRules, ButtonsFromFlags)
{
    struct Expected
    {
        int id;
        bool isDefault;
    };
    struct Case
    {
        const char* what;
        long flags;
        std::vector<Expected> buttons;
    };
    const Case cases[] = {
        {"yes no question", 0x40A, {{wxID_YES, false}, {wxID_NO, false}}},
        {"no default", 0x48A, {{wxID_YES, false}, {wxID_NO, true}}},
        {"warning no default", 0x18A, {{wxID_YES, false}, {wxID_NO, true}}},
        {"ok error", 0x204, {{wxID_OK, false}}},
        {"cancel default", wxOK | wxCANCEL | wxCANCEL_DEFAULT, {{wxID_OK, false}, {wxID_CANCEL, true}}},
        // The default bit of an absent button makes nothing default.
        {"no default without no", wxYES | wxNO_DEFAULT, {{wxID_YES, false}}},
        // Table order, not bit order of the caller's thinking.
        {"every button",
         wxSETUP | wxMORE | wxRESET | wxBACKWARD | wxFORWARD | wxHELP | wxCLOSE | wxAPPLY | wxCANCEL | wxNO | wxOK |
             wxYES,
         {{wxID_YES, false},
          {wxID_OK, false},
          {wxID_NO, false},
          {wxID_CANCEL, false},
          {wxID_APPLY, false},
          {wxID_CLOSE, false},
          {wxID_HELP, false},
          {wxID_FORWARD, false},
          {wxID_BACKWARD, false},
          {wxID_RESET, false},
          {wxID_MORE, false},
          {wxID_SETUP, false}}},
        {"icon bits only", wxICON_ERROR | wxICON_WARNING, {}},
        {"nothing", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TaskDialog::Buttons buttons = buttonsForFlags(c.flags);
        ASSERT_EQ(buttons.size(), c.buttons.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].id, c.buttons[i].id) << i;
            EXPECT_EQ(buttons[i].flags, c.buttons[i].isDefault ? 1 : 0) << i;
            EXPECT_EQ(buttons[i].alignment, wxALIGN_RIGHT) << i;
            if (wxIsStockID(c.buttons[i].id)) {
                EXPECT_EQ(buttons[i].label, wxGetStockLabel(c.buttons[i].id, wxSTOCK_WITH_MNEMONIC)) << i;
            }
            EXPECT_FALSE(buttons[i].label.empty()) << i;
            EXPECT_TRUE(buttons[i].icon.isEmpty()) << i;
        }
    }
}

TEST(MessageBoxRules, IconFromFlagsFirstMatchWins)
{
    const struct
    {
        long flags;
        const char* image;
    } cases[] = {
        {wxOK, "info.48x48.png"},
        {wxYES | wxNO, "question.48x48.png"},
        {wxICON_NONE, ""},
        {wxICON_NONE | wxYES, ""},
        {0x204, "error.48x48.png"},
        {0x104, "warning.48x48.png"},
        {0x804, "info.48x48.png"},
        {0x40A, "question.48x48.png"},
        {0x10A, "warning.48x48.png"},
        {wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION, "warning.48x48.png"},
        {wxICON_ERROR | wxICON_QUESTION, "error.48x48.png"},
        {wxICON_AUTH_NEEDED | wxYES, "lock.48x48.png"},
        {wxICON_INFORMATION | wxICON_NONE, "info.48x48.png"},
        {0, "info.48x48.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iconNameForFlags(c.flags), c.image) << std::hex << c.flags;
}

TEST(MessageBoxRules, LogLineByIconFlag)
{
    const struct
    {
        long flags;
        kelm::logging::Level level;
        const wchar_t* text;
    } cases[] = {
        {0x204, kelm::logging::Level::Error, L"AppMessageBox: Error: disk full"},
        {wxICON_ERROR | wxICON_WARNING, kelm::logging::Level::Error, L"AppMessageBox: Error: disk full"},
        {0x10A, kelm::logging::Level::Warning, L"AppMessageBox: Warning: disk full"},
        {0x40A, kelm::logging::Level::Info, L"AppMessageBox: Message: disk full"},
        {0x804, kelm::logging::Level::Info, L"AppMessageBox: Message: disk full"},
        {wxOK, kelm::logging::Level::Info, L"AppMessageBox: Message: disk full"},
    };
    for (const auto& c : cases) {
        const LogLine line = messageBoxLogLine(L"disk full", c.flags);
        EXPECT_EQ(line.level, c.level) << std::hex << c.flags;
        EXPECT_EQ(line.text, String(c.text)) << std::hex << c.flags;
    }
}

TEST(MessageBoxRules, TitleFromCaption)
{
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    const struct
    {
        const wchar_t* caption;
        const wchar_t* box;
        const wchar_t* prompt;
    } cases[] = {
        {L"", L"KELM Screen Mill", L"KELM Screen Mill"},
        {L"Export", L"Export - KELM Screen Mill", L"Export - KELM Screen Mill"},
        // Only boxes look for the application title in the caption.
        {L"KELM Screen Mill", L"KELM Screen Mill", L"KELM Screen Mill - KELM Screen Mill"},
        {L"Setup - KELM Screen Mill", L"Setup - KELM Screen Mill", L"Setup - KELM Screen Mill - KELM Screen Mill"},
        {L"kelm screen mill", L"kelm screen mill - KELM Screen Mill", L"kelm screen mill - KELM Screen Mill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(customBoxTitle(c.caption), String(c.box)) << String(c.caption);
        EXPECT_EQ(promptTitle(c.caption), String(c.prompt)) << String(c.caption);
    }
    const String longCaption(100000, L'c');
    EXPECT_EQ(customBoxTitle(longCaption), longCaption + L" - KELM Screen Mill");
}

TEST(MessageBoxRules, HeadingOnlyWhenTheFirstLineFeedStartsAnEmptyLine)
{
    const struct
    {
        const wchar_t* message;
        bool hasHeading;
        const wchar_t* heading;
        const wchar_t* body;
    } cases[] = {
        {L"A\n\nB", true, L"A", L"B"},
        {L"A\n\n", true, L"A", L""},
        {L"A\nB\n\nC", false, L"", L"A\nB\n\nC"},
        {L"A\n\n\nB", true, L"A", L"\nB"},
        {L"\n\nB", true, L"", L"B"},
        {L"A\nB", false, L"", L"A\nB"},
        {L"plain", false, L"", L"plain"},
        {L"", false, L"", L""},
        {L"<b>&amp;</b>\n\n%0 %%", true, L"<b>&amp;</b>", L"%0 %%"},
    };
    for (const auto& c : cases) {
        const MessageParts parts = splitMessage(c.message);
        EXPECT_EQ(parts.hasHeading, c.hasHeading) << String(c.message);
        EXPECT_EQ(parts.heading, String(c.heading)) << String(c.message);
        EXPECT_EQ(parts.body, String(c.body)) << String(c.message);
    }
}

TEST(MessageBoxRules, ButtonGroupFromAlignment)
{
    const struct
    {
        int alignment;
        bool taskStyle;
        ButtonGroup group;
    } cases[] = {
        {0, false, ButtonGroup::Left},
        {wxALIGN_RIGHT, false, ButtonGroup::Right},
        {wxALIGN_CENTRE, false, ButtonGroup::Centre},
        {wxALIGN_CENTRE_HORIZONTAL, false, ButtonGroup::Centre},
        {wxALIGN_CENTRE_VERTICAL, false, ButtonGroup::Centre},
        {wxALIGN_BOTTOM, false, ButtonGroup::Centre},
        {wxALIGN_RIGHT | wxALIGN_BOTTOM, false, ButtonGroup::Centre},
        {wxEXPAND, false, ButtonGroup::Left},
        {0, true, ButtonGroup::Right},
        {wxALIGN_CENTRE, true, ButtonGroup::Right},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buttonGroupFor(c.alignment, c.taskStyle), c.group) << std::hex << c.alignment << " " << c.taskStyle;
}

// --- Suppression ---

// Counts the boxes that reach the presenter and answers them with answer.
struct CountingPresenter
{
    explicit CountingPresenter(int answer)
        : scope([this, answer](wxDialog&) {
              ++shown;
              return answer;
          })
    {
    }
    int shown = 0;
    ScopedPresenter scope;
};

TEST(MessageBoxSuppression, SuppressedBoxesLeaveTheirTextAndAnswerCancel)
{
    CountingPresenter presenter(wxID_OK);
    const testgui::LogRecorder log;
    {
        const AutomationScope scope;
        EXPECT_EQ(messageBoxSuppression(), 1);
        EXPECT_EQ(showErrorBox(L"no such channel"), wxID_CANCEL);
        EXPECT_EQ(lastErrorText(), String(L"no such channel"));
        EXPECT_EQ(showWarningBox(L"unit changed", wxYES | wxNO), wxID_CANCEL);
        EXPECT_EQ(lastErrorText(), String(L"unit changed"));
    }
    EXPECT_EQ(presenter.shown, 0);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(messageBoxSuppression(), 0);
    // Outside a scope the box is shown.
    EXPECT_EQ(showErrorBox(L"shown"), wxID_OK);
    EXPECT_EQ(presenter.shown, 1);
}

TEST(MessageBoxSuppression, NestedScopesKeepTheOuterTextANewOuterScopeClearsIt)
{
    setLastErrorText(L"left from before");
    {
        const AutomationScope outer;
        EXPECT_TRUE(lastErrorText().empty());
        showErrorBox(L"outer failure");
        {
            const AutomationScope inner;
            EXPECT_EQ(messageBoxSuppression(), 2);
            EXPECT_EQ(lastErrorText(), String(L"outer failure"));
            showErrorBox(L"inner failure");
        }
        EXPECT_EQ(messageBoxSuppression(), 1);
        EXPECT_EQ(lastErrorText(), String(L"inner failure"));
    }
    EXPECT_EQ(lastErrorText(), String(L"inner failure"));   // readable after the call
    {
        const AutomationScope next;
        EXPECT_TRUE(lastErrorText().empty());
    }
}

TEST(MessageBoxSuppression, AnExceptionLeavingAScopeLowersTheCounter)
{
    EXPECT_THROW(
        {
            const AutomationScope outer;
            const AutomationScope inner;
            throw std::runtime_error("script error");
        },
        std::runtime_error);
    EXPECT_EQ(messageBoxSuppression(), 0);
}

TEST(MessageBoxSuppression, TheCounterBelongsToTheThreadTheTextToTheProcess)
{
    const AutomationScope scope;
    int otherCounter = -1;
    std::thread other([&otherCounter] {
        otherCounter = messageBoxSuppression();
        const AutomationScope theirs;   // clears: their counter was 0
        setLastErrorText(L"from the other thread");
    });
    other.join();
    EXPECT_EQ(otherCounter, 0);
    EXPECT_EQ(messageBoxSuppression(), 1);
    EXPECT_EQ(lastErrorText(), String(L"from the other thread"));
}

// --- The boxes ---

// Records what the presenter saw of a custom dialog, then answers.
struct SeenDialog
{
    String title;
    std::vector<int> rightIds;
    std::vector<int> otherIds;
    int defaultId = wxID_NONE;
    int focusedId = wxID_NONE;
    bool hasImage = false;
    Icon image;
    String body;
    String heading;
    wxWindow* parent = nullptr;
    wxSize size;
    bool readOnlyDetails = false;
    String details;
};

std::vector<int> idsOf(wxSizer* group)
{
    std::vector<int> ids;
    for (wxSizerItem* item : group->GetChildren())
        if (item->IsWindow())
            ids.push_back(item->GetWindow()->GetId());
    return ids;
}

SeenDialog look(wxDialog& dialog)
{
    SeenDialog seen;
    seen.title = dialog.GetTitle();
    seen.parent = dialog.GetParent();
    seen.size = dialog.GetSize();
    auto* const custom = dynamic_cast<CustomDialog*>(&dialog);
    if (custom == nullptr)
        return seen;
    seen.rightIds = idsOf(custom->buttonGroup(ButtonGroup::Right));
    for (ButtonGroup group : {ButtonGroup::Left, ButtonGroup::Centre})
        for (int id : idsOf(custom->buttonGroup(group)))
            seen.otherIds.push_back(id);
    if (wxWindow* const item = custom->GetDefaultItem())
        seen.defaultId = item->GetId();
    if (wxWindow* const focus = wxWindow::FindFocus(); focus != nullptr && focus->GetParent() == custom->buttonPanel())
        seen.focusedId = focus->GetId();
    const std::vector<ImageWidget*> images = testgui::windowsOf<ImageWidget>(custom);
    seen.hasImage = !images.empty();
    if (seen.hasImage)
        seen.image = images.front()->icon();
    if (custom->bodyLabel() != nullptr)
        seen.body = wxControl::RemoveMnemonics(custom->bodyLabel()->fullText());
    if (custom->headingLabel() != nullptr)
        seen.heading = wxControl::RemoveMnemonics(custom->headingLabel()->fullText());
    for (RichTextEdit* edit : testgui::windowsOf<RichTextEdit>(custom)) {
        seen.readOnlyDetails = !edit->IsEditable();
        seen.details = edit->GetValue();
    }
    return seen;
}

class ThemedBox : public testing::Test
{
protected:
    testgui::ScopedTheme theme{1};
    testgui::ScopedApplicationTitle title{L"KELM Screen Mill"};
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"owner")};
};

TEST_F(ThemedBox, YesNoQuestionGivesYesThenNoAtTheRightWithoutDefault)
{
    SeenDialog seen;
    const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_NO);
    EXPECT_EQ(AppMessageBox(L"Save the changes?", wxYES | wxNO | wxICON_QUESTION, frame.get()), wxID_NO);
    EXPECT_EQ(seen.rightIds, (std::vector<int>{wxID_YES, wxID_NO}));
    EXPECT_TRUE(seen.otherIds.empty());
    EXPECT_EQ(seen.defaultId, wxID_NONE);
    EXPECT_EQ(seen.title, String(L"KELM Screen Mill"));
    EXPECT_EQ(seen.parent, frame.get());
    EXPECT_TRUE(seen.hasImage);
    EXPECT_EQ(seen.image, iconForFlags(wxICON_QUESTION));
    EXPECT_EQ(seen.body, String(L"Save the changes?"));
}

TEST_F(ThemedBox, NoIconFlagShowsAnEmptyImage)
{
    SeenDialog seen;
    const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_OK);
    EXPECT_EQ(AppMessageBox(L"Plain", wxOK | wxICON_NONE, frame.get()), wxID_OK);
    EXPECT_TRUE(seen.image.isEmpty());
    EXPECT_EQ(seen.rightIds, (std::vector<int>{wxID_OK}));
}

TEST_F(ThemedBox, NoDefaultMakesNoTheFocusedDefaultButton)
{
    frame->Show();
    SeenDialog seen;
    const ScopedPresenter presenter([&seen](wxDialog& dialog) {
        dialog.Show();
        testsupport::runPendingEvents();
        seen = look(dialog);
        dialog.Hide();
        return wxID_YES;
    });
    EXPECT_EQ(AppMessageBox(L"Overwrite?", wxYES | wxNO | wxICON_WARNING | wxNO_DEFAULT, frame.get()), wxID_YES);
    EXPECT_EQ(seen.rightIds, (std::vector<int>{wxID_YES, wxID_NO}));
    EXPECT_EQ(seen.defaultId, wxID_NO);
    EXPECT_EQ(seen.focusedId, wxID_NO);
}

TEST_F(ThemedBox, LogsOneLinePerBoxByIconFlag)
{
    const ScopedPresenter presenter([](wxDialog&) { return wxID_OK; });
    const testgui::LogRecorder log;
    AppMessageBox(L"bad file", wxOK | wxICON_ERROR, frame.get());
    AppMessageBox(L"old file", wxOK | wxICON_WARNING, frame.get());
    AppMessageBox(L"done", wxOK | wxICON_INFORMATION, frame.get());
    // Missing images may add warnings of their own.
    const auto endsWith = [](const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(endsWith(log.lines("Error"), "AppMessageBox: Error: bad file"));
    EXPECT_TRUE(endsWith(log.lines("Warning"), "AppMessageBox: Warning: old file"));
    const std::vector<std::string> infos = log.lines("Info");
    ASSERT_EQ(infos.size(), 4u);   // the themed box adds its own line per box
    EXPECT_NE(infos[0].find("AppCustomMessageBox: KELM Screen Mill: bad file"), std::string::npos);
    EXPECT_NE(infos[2].find("AppMessageBox: Message: done"), std::string::npos);
}

TEST_F(ThemedBox, BadInputGivesDefinedBoxes)
{
    std::vector<SeenDialog> seen;
    const ScopedPresenter presenter([&seen](wxDialog& dialog) {
        seen.push_back(look(dialog));
        return wxID_CANCEL;
    });
    const String huge(100000, L'x');
    const String markup(L"<b>&amp;</b> %0 %% \t&&& \x1b \n\n\n");
    EXPECT_EQ(AppMessageBox(String(), wxOK, frame.get()), wxID_CANCEL);
    EXPECT_EQ(AppMessageBox(huge, wxOK | wxICON_ERROR, frame.get()), wxID_CANCEL);
    EXPECT_EQ(AppMessageBox(markup, wxYES | wxNO, frame.get()), wxID_CANCEL);
    // No button at all, and a caption made of the application title only.
    EXPECT_EQ(AppCustomMessageBox(L"no buttons", Icon(), {}, frame.get(), String(5000, L'k')), wxID_CANCEL);
    EXPECT_EQ(AppCustomMessageBox(L"twice", Icon(), {{wxID_OK, {}, 1, 0, {}, {}}, {wxID_OK, {}, 1, 0, {}, {}}},
                                  frame.get(), String()),
              wxID_CANCEL);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].body.empty());
    EXPECT_EQ(seen[1].body, huge);
    EXPECT_EQ(seen[2].heading, String(L"<b>&amp;</b> %0 %% \t&&& \x1b "));
    EXPECT_EQ(seen[2].body, String(L"\n"));
    EXPECT_TRUE(seen[3].rightIds.empty());
    EXPECT_EQ(seen[3].title, String(5000, L'k') + L" - KELM Screen Mill");
    EXPECT_EQ(seen[4].rightIds, (std::vector<int>{wxID_OK, wxID_OK}));
}

TEST(NativeBox, TakesTheTopWindowAsParentAfterClosingTheSplash)
{
    const testgui::ScopedTheme theme(0);
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    testgui::ScopedExtraApp app;
    Owned<wxFrame> top(new wxFrame(nullptr, wxID_ANY, L"top"));
    top->Show();   // a modal box takes only a shown parent
    wxWindow* const previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.get());
    SeenDialog seen;
    long style = 0;
    String message;
    int splashClosedBefore = -1;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        seen = look(dialog);
        splashClosedBefore = app->closeSplashCalls;
        if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog)) {
            style = box->GetMessageDialogStyle();
            message = box->GetMessage();
        }
        return wxID_YES;
    });
    EXPECT_EQ(AppMessageBox(L"Continue?", 0x40A), wxID_YES);
    wxTheApp->SetTopWindow(previousTop);
    EXPECT_EQ(seen.parent, top.get());
    EXPECT_EQ(splashClosedBefore, 1);
    EXPECT_EQ(seen.title, String(L"KELM Screen Mill"));
    EXPECT_EQ(message, String(L"Continue?"));
    EXPECT_EQ(style & (wxYES | wxNO | wxICON_QUESTION), 0x40A);
}

// Flags the native box refuses (Yes without No, OK with Yes and No, no button at all) still
// give a defined box with the buttons the flags name, without a toolkit assertion.
TEST(NativeBox, FlagsItCannotShowGiveADefinedBox)
{
    const testgui::ScopedTheme theme(0);
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    Owned<wxFrame> owner(new wxFrame(nullptr, wxID_ANY, L"owner"));
    const long cases[] = {0, wxYES, wxNO, wxOK | wxYES | wxNO, wxYES | wxICON_WARNING, wxCANCEL, wxNO_DEFAULT | wxNO};
    for (const long flags : cases) {
        SCOPED_TRACE(flags);
        const testgui::AssertRecorder asserts;
        int shown = 0;
        const ScopedPresenter presenter([&shown](wxDialog&) {
            ++shown;
            return wxID_CANCEL;
        });
        EXPECT_EQ(AppMessageBox(L"odd flags", flags, owner.get()), wxID_CANCEL);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(asserts.messages().empty()) << asserts.messages().front();
    }
    // Yes alone is answered by the one Yes button it names.
    std::vector<int> ids;
    const ScopedPresenter presenter([&ids](wxDialog& dialog) {
        for (kelm::gui::wx::Button* button : testgui::windowsOf<kelm::gui::wx::Button>(&dialog))
            ids.push_back(button->GetId());
        return wxID_YES;
    });
    EXPECT_EQ(AppMessageBox(L"only yes", wxYES, owner.get()), wxID_YES);
    EXPECT_EQ(ids, (std::vector<int>{wxID_YES}));
}

TEST(NativeBox, DisablesOtherWindowsOnlyWhileItRuns)
{
    const testgui::ScopedTheme theme(0);
    Owned<wxFrame> owner(new wxFrame(nullptr, wxID_ANY, L"owner"));
    Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"other"));
    owner->Show();
    other->Show();
    bool otherEnabled = true;
    bool ownerEnabled = false;
    const ScopedPresenter presenter([&](wxDialog&) {
        otherEnabled = other->IsEnabled();
        ownerEnabled = owner->IsEnabled();
        return wxID_OK;
    });
    AppMessageBox(L"hello", wxOK, owner.get());
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(ownerEnabled);
    EXPECT_TRUE(other->IsEnabled());
}

TEST(DetailedBox, IsSizedScaledWithReadOnlyDetails)
{
    const testgui::ScopedTheme theme(0);
    SeenDialog seen;
    const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_OK);
    const testgui::LogRecorder log;
    EXPECT_EQ(showDetailedMessage(L"Import failed", L"line 3: bad unit\nline 9: bad name", makeOkButtonList()),
              wxID_OK);
    EXPECT_EQ(seen.size, wxSize(dpiScale(nullptr, 540), dpiScale(nullptr, 320)));
    EXPECT_TRUE(seen.readOnlyDetails);
    EXPECT_EQ(seen.details, String(L"line 3: bad unit\nline 9: bad name"));
    EXPECT_EQ(seen.otherIds, (std::vector<int>{wxID_OK}));
    const std::vector<std::string> infos = log.lines("Info");
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.front().find("AppDetailedMessageBox: Import failed"), std::string::npos);

    // Without details there is no details row.
    showDetailedMessage(L"Import failed", String(), {});
    EXPECT_TRUE(seen.details.empty());
}

// --- The custom dialog itself ---

class CustomDialogTest : public testing::Test
{
protected:
    CustomDialog* make(const String& message)
    {
        dialog = std::make_unique<Owned<CustomDialog>>(new CustomDialog(frame.get(), L"title", message));
        return dialog->get();
    }

    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"owner")};
    std::unique_ptr<Owned<CustomDialog>> dialog;
};

TEST_F(CustomDialogTest, MessageRows)
{
    CustomDialog* const empty = make(String());
    EXPECT_EQ(empty->contentSizer()->GetItemCount(), 0u);
    EXPECT_EQ(empty->bodyLabel(), nullptr);

    const struct
    {
        const wchar_t* message;
        const wchar_t* heading;   // null: none
        const wchar_t* body;
    } cases[] = {
        {L"A\n\nB", L"A", L"B"},
        {L"A\n\n", L"A", L""},
        {L"A\nB\n\nC", nullptr, L"A\nB\n\nC"},
        {L"R&D\n\nfees & costs", L"R&D", L"fees & costs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.message));
        CustomDialog* const box = make(c.message);
        ASSERT_NE(box->bodyLabel(), nullptr);
        EXPECT_EQ(wxControl::RemoveMnemonics(box->bodyLabel()->fullText()), String(c.body));
        EXPECT_EQ(box->bodyLabel()->GetLabelText(), String(c.body));
        EXPECT_EQ(box->contentSizer()->GetItemCount(), 1u);
        if (c.heading == nullptr) {
            EXPECT_EQ(box->headingLabel(), nullptr);
            continue;
        }
        ASSERT_NE(box->headingLabel(), nullptr);
        EXPECT_EQ(box->headingLabel()->GetLabelText(), String(c.heading));
        EXPECT_EQ(box->headingLabel()->GetForegroundColour(), mainInstructionColour());
        box->mainSizer()->SetSizeHints(box);
        box->Layout();
        EXPECT_LT(box->headingLabel()->GetPosition().y, box->bodyLabel()->GetPosition().y);
    }
}

TEST_F(CustomDialogTest, ButtonsLabelsDefaultsAndEndings)
{
    CustomDialog* const box = make(L"Question");
    kelm::gui::wx::Button* const ok = box->addButton(wxID_OK, String(), 0, 0, Icon());
    kelm::gui::wx::Button* const stay = box->addButton(wxID_CANCEL, L"Stay", 3, wxALIGN_CENTRE, Icon());
    kelm::gui::wx::Button* const odd = box->addButton(NonStock, String(), 0, wxALIGN_RIGHT, Icon());
    EXPECT_EQ(ok->GetLabel(), wxGetStockLabel(wxID_OK, wxSTOCK_WITH_MNEMONIC));
    EXPECT_EQ(odd->GetLabel(), L"_");
    EXPECT_EQ(idsOf(box->buttonGroup(ButtonGroup::Left)), (std::vector<int>{wxID_OK}));
    EXPECT_EQ(idsOf(box->buttonGroup(ButtonGroup::Centre)), (std::vector<int>{wxID_CANCEL}));
    EXPECT_EQ(idsOf(box->buttonGroup(ButtonGroup::Right)), (std::vector<int>{NonStock}));
    EXPECT_EQ(box->GetDefaultItem(), nullptr);   // flags 3 is not 1

    box->Show();
    testgui::click(stay);
    EXPECT_FALSE(box->hasEnded());
    testgui::click(odd);
    EXPECT_TRUE(box->hasEnded());
    EXPECT_EQ(box->GetReturnCode(), NonStock);
}

TEST_F(CustomDialogTest, TaskStyleRightAlignsWideButtonsTenApart)
{
    CustomDialog* const box = make(L"Task");
    box->applyTaskStyle();
    EXPECT_EQ(box->GetBackgroundColour(), systemColour(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(box->mainSizer()->GetItem(box->contentSizer())->GetBorder(), 20);
    std::vector<kelm::gui::wx::Button*> buttons;
    for (const int alignment : {0, int(wxALIGN_CENTRE), int(wxALIGN_RIGHT)})
        buttons.push_back(box->addButton(NonStock + alignment, L"A", 0, alignment, Icon()));
    EXPECT_EQ(idsOf(box->buttonGroup(ButtonGroup::Right)),
              (std::vector<int>{NonStock, NonStock + wxALIGN_CENTRE, NonStock + wxALIGN_RIGHT}));
    box->mainSizer()->SetSizeHints(box);
    box->Layout();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_GE(buttons[i]->GetSize().x, dpiScale(box, 86)) << i;
        if (i > 0) {
            EXPECT_EQ(buttons[i]->GetPosition().x - buttons[i - 1]->GetRect().GetRight() - 1, dpiScale(box, 10)) << i;
        }
    }
}

TEST_F(CustomDialogTest, EscapeAndTheCloseBoxEndWithCancelWithoutButtons)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "close box");
        int code = 0;
        const ScopedPresenter presenter([&code, escape](wxDialog& shown) {
            shown.Show();
            if (escape)
                testgui::sendKey(&shown, wxEVT_CHAR_HOOK, WXK_ESCAPE);
            else
                shown.Close();
            code = shown.GetReturnCode();
            return code;
        });
        EXPECT_EQ(AppCustomMessageBox(L"nothing to press", Icon(), {}, frame.get(), String()), wxID_CANCEL);
        EXPECT_EQ(code, wxID_CANCEL);
    }
}

TEST_F(CustomDialogTest, TextEditDialogHandsBackTheTextHoweverItEnds)
{
    const struct
    {
        const char* how;
        int expected;
    } cases[] = {{"enter", wxID_OK}, {"cancel", wxID_CANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string how = c.how;
        const ScopedPresenter presenter([&how](wxDialog& shown) {
            shown.Show();
            TextEdit* const edit = testgui::windowsOf<TextEdit>(&shown).at(0);
            EXPECT_EQ(edit->GetStringSelection(), L"Gauges");
            testgui::retype(*edit, L"Gauges 2");
            if (how == "enter")
                testgui::enter(*edit);
            else
                testgui::click(testgui::windowWithId<kelm::gui::wx::Button>(&shown, wxID_CANCEL));
            return shown.GetReturnCode();
        });
        String text = L"Gauges";
        EXPECT_EQ(showTextEditDialog(L"Window title", text, Icon(), {{wxID_OK, {}, 1, wxALIGN_CENTRE, {}, {}},
                                                                    {wxID_CANCEL, {}, 0, wxALIGN_CENTRE, {}, {}}}),
                  c.expected);
        EXPECT_EQ(text, String(L"Gauges 2"));
    }
}

TEST(CustomDialogArt, ArtIdsForIconFlags)
{
    const struct
    {
        int flag;
        const wchar_t* art;
    } cases[] = {
        {wxICON_WARNING, L"wxART_WARNING"},         {wxICON_ERROR, L"wxART_ERROR"},
        {wxICON_QUESTION, L"wxART_QUESTION"},       {wxICON_INFORMATION, L"wxART_INFORMATION"},
        {wxICON_ERROR | wxICON_WARNING, L"wxART_WARNING"}, {0, L"wxART_WARNING"},
        {-1, L"wxART_WARNING"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artIdForIcon(c.flag), String(c.art)) << c.flag;
    // Whatever the icon theme has, the answer is an icon or the empty icon, never a broken one.
    const Icon error = messageBoxArtIcon(wxICON_ERROR);
    if (!error.isEmpty()) {
        EXPECT_TRUE(error.toBitmapBundle().IsOk());
    }
}

TEST(MessageBoxScreenshots, ThemedBoxInBothThemesAndTheDetailedBox)
{
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    for (const int theme : {0, 1}) {
        const testgui::ScopedDesktopColours colours(theme == 1);
        const testgui::ScopedTheme scoped(theme);
        const std::string suffix = theme == 1 ? "dark" : "light";
        {
            const testgui::ScreenshotPresenter shot("messagebox_" + suffix, wxID_NO);
            const Icon icon = testgui::solidIcon(wxColour(70, 130, 220), 48);
            EXPECT_EQ(AppCustomMessageBox(L"Save the changes to the setup?\n\nThe setup \"Race car\" was changed "
                                          L"since it was opened. Unsaved changes are lost.",
                                          icon, buttonsForFlags(wxYES | wxNO | wxNO_DEFAULT), nullptr, String()),
                      wxID_NO);
            EXPECT_TRUE(shot.saved);
        }
        {
            const testgui::ScreenshotPresenter shot("detailedbox_" + suffix, wxID_OK);
            EXPECT_EQ(AppDetailedMessageBox(L"The import finished with errors.",
                                            L"line 3: unknown unit \"kph\"\nline 9: channel name is empty\n"
                                            L"line 12: value 1e999 is out of range",
                                            testgui::solidIcon(wxColour(210, 60, 60), 48), makeOkButtonList()),
                      wxID_OK);
            EXPECT_TRUE(shot.saved);
        }
    }
}

// Real modal loops, ended by a click posted before the loop starts.
TEST(MessageBoxWindows, RealThemedBoxEndsWithThePostedClick)
{
    const testgui::ScopedTheme theme(1);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"owner"));
    frame->Show();
    for (const int choice : {wxID_YES, wxID_NO}) {
        wxTheApp->CallAfter([choice] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* const box = dynamic_cast<CustomDialog*>(window); box != nullptr && box->IsModal())
                    testgui::click(testgui::windowWithId<kelm::gui::wx::Button>(box, choice));
        });
        EXPECT_EQ(AppMessageBox(L"Keep the change?", wxYES | wxNO | wxICON_QUESTION, frame.get()), choice);
    }
    wxTheApp->CallAfter([] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* const box = dynamic_cast<CustomDialog*>(window); box != nullptr && box->IsModal())
                testgui::sendKey(box, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    });
    EXPECT_EQ(AppCustomMessageBox(L"no buttons", Icon(wxBitmap()), {}, frame.get(), String()), wxID_CANCEL);
}

} // namespace
