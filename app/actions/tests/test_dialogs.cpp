// The shortcut dialog and the schemes dialog over the real registry (the shipped help
// document: Edit > Copy is Ctrl+C, Select All Ctrl+A), with every question, prompt, file
// dialog and key capture answered by the test: the conflict question, the scheme box, Clear, OK and the user file it writes, the scheme files' save,
// rename, delete, import and export with their questions and reports, bad files, failing file
// operations, and the boxes' answers while automation suppresses them. Every file goes below
// a per-test data folder. The screenshots "actionconfigdialog" and "actionschemesdialog" are
// for people to look at.
#include "dialogs/actions_actionconfigdialog.h"
#include "dialogs/actions_keycapturedialog.h"
#include "dialogs/actions_schemesconfigdialog.h"
#include "dialogs/actions_shortcutdecisions.h"
#include "registry/actions_registry.h"
#include "schemes/actions_groupmodel.h"
#include "schemes/actions_userfile.h"

#include "app_icons.h"

#include "gui/commands/kelm_gui_actionlabels.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"

#include "support/actions_testresources.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_systemcolours.h"
#include "testsupport_xmltree.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/weakref.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace msgbox = kelm::gui::wx::msgbox;

using actions::ActionConfigDialog;
using actions::ActionGroupModel;
using actions::ActionInfo;
using actions::ActionRegistry;
using actions::ActionSchemesConfigDialog;
using actions::CapturedKeys;
using actions::ShortcutAnswers;
using kelm::String;

constexpr int Ctrl = wxACCEL_CTRL;
constexpr int Shift = wxACCEL_SHIFT;

// What describeXmlFile gives for the children of a scheme in which no row differs from its
// default. The groups stand in model order, because save writes them so.
const std::string AllGroupsEmpty = "group(name=File) group(name=Edit) group(name=View) group(name=Screen) "
                                   "group(name=Tools) group(name=Configure) group(name=Context Menu)";

// Goes through the wide form, so no narrow encoding comes between the path and the String.
String str(const fs::path& path)
{
    return String(path.wstring());
}

// The program's icon table, as start-up enters it, so buttons and action rows show their
// icons in the screenshots. Entered once per process, whichever test file came first.

// Scripted answers: each question, prompt and file dialog takes the next answer of its queue
// and is written down. One that comes without a scripted answer fails the test: it was not
// meant to be asked.
struct Script
{
    // Answers still to be given, taken from the front. A test fills them before the call that
    // asks.
    std::deque<int> asks;
    std::deque<String> texts;
    // An inner nullopt is a file dialog the user cancelled; an empty queue is a dialog that should
    // not have come up.
    std::deque<std::optional<fs::path>> files;

    // Questions and file requests are entered before their queue is looked at, so an unexpected
    // one is on record too. Text prompts are not recorded; tests see them by their effects.
    std::vector<std::string> questions;
    std::vector<std::string> reports;
    std::vector<actions::SchemeFileRequest> fileRequests;

    // The functions hold this, so the Script has to stay where it is while a dialog uses them.
    // Assigning a fresh Script() to it in mid-test is fine: that empties the queues and records
    // but the object keeps its address.
    ShortcutAnswers answers()
    {
        ShortcutAnswers answers;
        answers.ask = [this](const String& message, long /*flags*/) {
            questions.push_back(message.toUtf8());
            if (asks.empty()) {
                ADD_FAILURE() << "unexpected question: " << message.toUtf8();
                // The failure above does not end the test, so the dialog still needs an answer,
                // and No declines. The cast gives both returns of the lambda the type int, which
                // its deduced return type requires.
                return static_cast<int>(wxID_NO);
            }
            const int answer = asks.front();
            asks.pop_front();
            return answer;
        };
        answers.report = [this](const String& message, long /*flags*/) { reports.push_back(message.toUtf8()); };
        answers.askText = [this](const String& message, const String&, const String&) {
            if (texts.empty()) {
                ADD_FAILURE() << "unexpected prompt: " << message.toUtf8();
                // An empty text is what the dialogs take for a cancelled prompt.
                return String();
            }
            const String answer = texts.front();
            texts.pop_front();
            return answer;
        };
        answers.chooseFile = [this](const actions::SchemeFileRequest& request) -> std::optional<String> {
            fileRequests.push_back(request);
            if (files.empty()) {
                ADD_FAILURE() << "unexpected file dialog: " << request.title.toUtf8();
                return std::nullopt;
            }
            const std::optional<fs::path> answer = files.front();
            files.pop_front();
            return answer ? std::optional<String>(str(*answer)) : std::nullopt;
        };
        return answers;
    }
};

using actions_test::PresenterScope;

// Gives the registry the handler object its constructor asks for; it overrides nothing.
class TestHandlers : public actions::AppMainFrameHandlers
{
};

// Sets up a data and a documents folder per test, a frame and a real registry. The dialog is left
// to openDialog, so a test can first write scheme files, name a scheme or change accelerators, all
// of which the dialog picks up as it opens.
class ShortcutDialogTest : public testing::Test
{
protected:
    ShortcutDialogTest()
        : m_previousData(kelm::AppDataFolderOverride()), m_previousDocuments(kelm::DocumentsFolderOverride())
    {
        // Replaced before the registry and any dialog exist, because the user file's path is built
        // from this folder at each call. The former values were saved by the member initialisers
        // and return in the destructor.
        kelm::AppDataFolderOverride() = str(m_data.path());
        kelm::DocumentsFolderOverride() = str(m_documents.path());
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        m_frame = new kelm::gui::wx::Frame(nullptr, L"shortcut dialogs");
        m_registry = std::make_unique<ActionRegistry>(*m_frame, m_handlers);
    }
    // m_dialog is a weak reference that turns null once the dialog has destroyed itself. The
    // delete is then a no-op for a test that closed its dialog, and the cleanup for one that left
    // it open.
    ~ShortcutDialogTest() override
    {
        // The dialog's working copy names the registry's actions: it goes first.
        delete m_dialog.get();
        // The registry was built on the frame, so it goes before it.
        m_registry.reset();
        delete m_frame;
        // The temporary folders are members and are removed after this body has run, so the
        // overrides do not outlast the folders they name.
        kelm::AppDataFolderOverride() = m_previousData;
        kelm::DocumentsFolderOverride() = m_previousDocuments;
    }

    // Creates the dialog without showing it and replaces the places where it would wait for a
    // person: questions, settings and key capture. m_dialog follows the newest dialog, so a test
    // that opens several deletes the former one first.
    ActionConfigDialog& openDialog()
    {
        m_dialog = new ActionConfigDialog(m_frame, *m_registry);
        m_dialog->decisions().answers() = m_script.answers();
        // The settings are the fixture's own object, and a save request is counted instead of
        // being carried out.
        m_dialog->decisions().settings() =
            actions::SchemeSettings{[this]() -> kelm::ISettings* { return &m_settings; }, [this] { ++m_settingsSaves; }};
        m_dialog->captureKeys = [this]() -> std::optional<CapturedKeys> {
            if (m_captures.empty()) {
                ADD_FAILURE() << "unexpected capture";
                return std::nullopt;
            }
            const std::optional<CapturedKeys> keys = m_captures.front();
            m_captures.pop_front();
            return keys;
        };
        return *m_dialog;
    }

    // Asking for the folder also creates it, which lets a test remove the whole folder and write
    // into it again at once.
    fs::path schemesFolder() const { return fs::path(actions::actionSchemesFolder().ToStdWstring()); }

    // Writes the text as given, well formed or not. A file written after the dialog has opened is
    // not in its list; such a test adds the row itself.
    fs::path writeScheme(const std::string& file, const std::string& text) const
    {
        const fs::path path = schemesFolder() / file;
        testsupport::writeFile(path, text);
        return path;
    }

    std::vector<std::string> schemeFiles() const { return testsupport::folderEntries(schemesFolder()); }

    // Gives the element tree as text, attributes in parentheses and children in brackets, for
    // example "actions(name=Track)[group(name=File)]". Expectations therefore need not spell out
    // the line breaks that save asks for.
    static std::string userFileText()
    {
        return testsupport::describeXmlFile(fs::path(actions::userActionsPath().ToStdWstring()));
    }

    // The row of identifier in the working copy.
    ActionInfo& row(const char* identifier)
    {
        for (const actions::ActionGroupPtr& group : m_dialog->workingCopy().rows()) {
            for (ActionInfo& info : group->rows().rows()) {
                if (info.action->idText == String(identifier))
                    return info;
            }
        }
        // Callers use the reference at once, so a missing row has to end the test here instead of
        // coming back as null.
        throw std::logic_error(std::string("no row ") + identifier);
    }
    // Looks the row up anew at each call, so it reads the copy as it stands after an edit, a load
    // or a reset.
    CapturedKeys keysOf(const char* identifier) { return {row(identifier).flags(), row(identifier).keyCode()}; }

    // Shows group and selects the row of identifier in it.
    void selectRow(int group, const char* identifier)
    {
        // The group comes first, because the row index found below counts within the selected
        // group's rows.
        m_dialog->selectGroup(group);
        const auto& rows = m_dialog->selectedGroup()->rows().rows();
        for (std::size_t at = 0; at < rows.size(); ++at) {
            if (rows[at].action->idText == String(identifier)) {
                m_dialog->selectAction(static_cast<int>(at));
                return;
            }
        }
        // FAIL returns from this helper alone; the test body goes on with the selection it had.
        FAIL() << "no row " << identifier;
    }

    // The text on show, which need not be an entry of the list: for a scheme whose file is gone,
    // currentRow is -1 while the name is still here.
    String boxText() const { return String(m_dialog->schemeBox()->GetValue()); }

    testsupport::TempDir m_data;
    testsupport::TempDir m_documents;
    String m_previousData;
    String m_previousDocuments;
    TestHandlers m_handlers;
    kelm::gui::wx::Frame* m_frame = nullptr;   // the toolkit's until deleted
    std::unique_ptr<ActionRegistry> m_registry;
    wxWeakRef<ActionConfigDialog> m_dialog;
    Script m_script;
    // An inner nullopt is a capture window closed without keys. An empty queue means no capture
    // was expected, and one that comes fails the test.
    std::deque<std::optional<CapturedKeys>> m_captures;
    kelm::Settings m_settings;
    int m_settingsSaves = 0;
};

// Position of "Edit" in the model's group order, "File" being 0.
constexpr int EditGroup = 1;

// Presses button as the user does: its click goes through the button's own handling.
void press(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    // A button event that the button does not consume travels up to its parents, which is how a
    // press of OK can reach the dialog. The id and the event object tell the handlers who sent it.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// In the first case the icon's x is the cell's 10, and its y centres 16 in 24: 20 + (24 - 16) / 2
// = 24. The text starts at 10 + 18 = 28 and ends with the content at 12 + 196 = 208, so it is 180
// wide. Its y and height are those of the content.
TEST(ActionCell, TheIconSitsAtTheCellsLeftEdgeAndTheTextAfterTheIndent)
{
    struct Case
    {
        wxRect cell;
        wxRect content;   // the cell less its padding
        wxSize icon;
        int indent;
        wxPoint iconAt;
        wxRect text;
    } cases[] = {
        {{10, 20, 200, 24}, {12, 22, 196, 20}, {16, 16}, 18, {10, 24}, {28, 22, 180, 20}},
        // No icon: the text keeps the indent, so rows with and without icons line up.
        {{0, 0, 100, 20}, {2, 2, 96, 16}, {0, 0}, 18, {0, 10}, {18, 2, 80, 16}},
        // An icon taller than the cell starts above it, centred all the same.
        {{0, 40, 100, 12}, {2, 42, 96, 8}, {16, 16}, 18, {0, 38}, {18, 42, 80, 8}},
        // A cell narrower than the indent leaves no room for text.
        {{5, 0, 10, 20}, {7, 2, 6, 16}, {16, 16}, 18, {5, 2}, {23, 2, 0, 16}},
    };
    for (const Case& c : cases) {
        const actions::ActionCellLayout layout = actions::actionCellLayout(c.cell, c.content, c.icon, c.indent);
        EXPECT_EQ(layout.iconAt, c.iconAt) << c.cell.x << "," << c.cell.y << " " << c.cell.width;
        // In the last case the text would start at 5 + 18 = 23, beyond the content's end at 7 + 6
        // = 13. The width is held at 0 there, where the plain difference would be -10.
        EXPECT_EQ(layout.text, c.text) << c.cell.x << "," << c.cell.y << " " << c.cell.width;
    }
}

// ---- The shortcut dialog

TEST_F(ShortcutDialogTest, OpensWithFileSelectedAndItsFirstRowInTheLabel)
{
    ActionConfigDialog& dialog = openDialog();
    EXPECT_EQ(dialog.GetTitle(), L"Configure Keyboard Shortcuts");
    EXPECT_EQ(dialog.GetName(), L"ShortcutsDialog");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog.IsModal());
    // Expected sizes go through FromDIP as well, so the comparison holds at any display scale.
    EXPECT_EQ(dialog.GetMinSize(), dialog.FromDIP(wxSize(300, 150)));
    EXPECT_EQ(dialog.GetSize(), dialog.FromDIP(wxSize(700, 600)));

    ASSERT_NE(dialog.selectedGroup(), nullptr);
    EXPECT_EQ(dialog.selectedGroup()->name(), L"File");
    // The grid works on the group's own row model, so the edits and resets the dialog makes there
    // concern the very rows on show.
    EXPECT_EQ(dialog.actionGrid()->model(), &dialog.selectedGroup()->rows());
    ASSERT_NE(dialog.selectedAction(), nullptr);
    EXPECT_EQ(dialog.selectedAction()->action, &m_registry->fileNew);
    // New Setup has no shortcut: an empty label, yet Setup and Clear act on the row.
    EXPECT_TRUE(dialog.shortcutLabel()->fullText().empty());
    EXPECT_TRUE(dialog.setupButton()->IsEnabled());
    EXPECT_TRUE(dialog.clearButton()->IsEnabled());

    // Nothing differs and no scheme is named: "Default", after "Custom" and no schemes.
    ASSERT_EQ(dialog.schemeBox()->count(), 2);
    EXPECT_EQ(dialog.schemeBox()->itemText(0), L"Custom");
    EXPECT_EQ(dialog.schemeBox()->itemText(1), L"Default");
    EXPECT_EQ(dialog.schemeBox()->currentRow(), 1);

    // The groups keep the sash's width; the action column has its share of the columns.
    EXPECT_EQ(dialog.splitter()->firstPosition(), dialog.FromDIP(150));
    auto& columns = dialog.actionGrid()->colAxis();
    ASSERT_EQ(columns.count(), 2);
    // Compares the action column's share of the joint width, not its pixels, and allows 0.02 for
    // rounding.
    EXPECT_NEAR(columns.size(0) / (columns.size(0) + columns.size(1)), 0.7, 0.02);
    EXPECT_EQ(columns.minimum(), dialog.FromDIP(48));
    const auto* const renderer = dynamic_cast<actions::ActionGridCellRenderer*>(dialog.actionGrid()->cellRenderer());
    ASSERT_NE(renderer, nullptr);
    // The icon's 16 scales with the display, the gap of 2 does not: where FromDIP turns 16 into
    // 32, the indent is 34 and not 36.
    EXPECT_EQ(renderer->policy.indent, dialog.FromDIP(16) + 2);

    // OK and Cancel carry the program's icons, as every dialog made with them does.
    struct Expected
    {
        int id;
        const wchar_t* label;
        const char* icon;
    } buttons[] = {{wxID_OK, L"&Ok", "tick.png"}, {wxID_CANCEL, L"&Cancel", "cross.png"}};
    for (const Expected& e : buttons) {
        // The cast gives null for a plain toolkit button, so this also shows that the library's
        // button class, the one with an icon, was used.
        auto* const button = dynamic_cast<kelm::gui::wx::Button*>(dialog.FindWindow(e.id));
        ASSERT_NE(button, nullptr) << e.icon;
        EXPECT_EQ(button->GetLabel(), e.label);
        // Checked before the comparison, since two empty icons might compare equal and hide that
        // none was loaded.
        EXPECT_FALSE(button->icon().isEmpty()) << e.icon;
        EXPECT_TRUE(button->icon() == kelm::gui::wx::findIcon(e.icon)) << e.icon;
    }
}

// The handler is called directly after the selection is cleared, so the checks do not depend on
// the grid announcing it. No capture is scripted, so Setup would fail the test by itself if it
// went on to ask for keys.
TEST_F(ShortcutDialogTest, NoActionRowDisablesSetupAndClearAndEmptiesTheLabel)
{
    ActionConfigDialog& dialog = openDialog();
    dialog.actionGrid()->clearSelection();
    dialog.onActionSelected();
    EXPECT_EQ(dialog.selectedAction(), nullptr);
    EXPECT_TRUE(dialog.shortcutLabel()->fullText().empty());
    EXPECT_FALSE(dialog.setupButton()->IsEnabled());
    EXPECT_FALSE(dialog.clearButton()->IsEnabled());
    // Setup and Clear without a row do nothing (no capture is asked for).
    dialog.onSetup();
    dialog.onClear();
}

// Select All is given keys that some row already holds. With Ctrl+C the owner is Copy, and Yes
// takes the keys from Copy and gives them to Select All. With its own Ctrl+A the row is its own
// owner, which is asked about as well. Closing the box counts as No.
TEST_F(ShortcutDialogTest, ACapturedShortcutInUseAsksAboutItsOwner)
{
    const CapturedKeys ctrlC{Ctrl, 'C'};
    const CapturedKeys ctrlA{Ctrl, 'A'};
    const CapturedKeys none{0, 0};
    struct Case
    {
        const char* name;
        CapturedKeys captured;
        int answer;
        const char* keysText;
        const char* owner;
        CapturedKeys copyAfter;
        CapturedKeys selectAllAfter;
        // Whether the answer counts as an edit, not whether the keys differ: "own row, Yes" ends
        // with the same Ctrl+A and still drops the scheme name.
        bool changed;
    } cases[] = {
        {"other row, Yes", ctrlC, wxID_YES, "Ctrl+C", "Edit > Copy", none, ctrlC, true},
        {"other row, No", ctrlC, wxID_NO, "Ctrl+C", "Edit > Copy", ctrlC, ctrlA, false},
        {"other row, box closed", ctrlC, wxID_CANCEL, "Ctrl+C", "Edit > Copy", ctrlC, ctrlA, false},
        {"own row, Yes", ctrlA, wxID_YES, "Ctrl+A", "Edit > Select All", ctrlC, ctrlA, true},
        {"own row, No", ctrlA, wxID_NO, "Ctrl+A", "Edit > Select All", ctrlC, ctrlA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_registry->schemeName = L"Mine";
        // A scheme without groups brings its name and changes no row, so the keys asserted below
        // are the actions' own.
        writeScheme("Mine.kelmsmact", R"(<actions name="Mine"/>)");
        ActionConfigDialog& dialog = openDialog();
        ASSERT_EQ(boxText(), L"Mine");
        ASSERT_EQ(keysOf("actions/editCopy"), ctrlC);
        ASSERT_EQ(keysOf("actions/selectAll"), ctrlA);
        selectRow(EditGroup, "actions/selectAll");
        m_captures.push_back(c.captured);
        m_script.asks.push_back(c.answer);
        dialog.onSetup();

        ASSERT_EQ(m_script.questions.size(), 1U);
        EXPECT_EQ(m_script.questions[0],
                  std::string("The shortcut \"") + c.keysText + "\" is in use by the action: " + c.owner +
                      ".\n\nClear the existing entry and set up this item?");
        EXPECT_EQ(keysOf("actions/editCopy"), c.copyAfter);
        EXPECT_EQ(keysOf("actions/selectAll"), c.selectAllAfter);
        EXPECT_EQ(dialog.workingCopy().schemeName, c.changed ? L"" : L"Mine");
        // After "own row, Yes" each row still has its default, yet the box says "Custom" and not
        // "Default": at this point it follows the edit, not a comparison of the rows.
        EXPECT_EQ(boxText(), c.changed ? L"Custom" : L"Mine");
        // The label follows the selected row.
        EXPECT_EQ(dialog.shortcutLabel()->fullText(),
                  kelm::gui::wx::acceleratorText(wxAcceleratorEntry(c.selectAllAfter.flags, c.selectAllAfter.keyCode)));
        // The actions change only on OK.
        EXPECT_EQ(m_registry->editCopy.accelerator.GetKeyCode(), 'C');

        // The next round opens its own dialog, and openDialog would otherwise lose track of this
        // one. The fresh Script makes questions[0] the next round's question.
        delete m_dialog.get();
        m_script = Script();
    }
}

// No group row has Ctrl+Shift+F5, so there is no owner to ask about. No answer is scripted either,
// so a question would fail the test even without the check on the list.
TEST_F(ShortcutDialogTest, AFreeShortcutIsTakenWithoutAQuestion)
{
    ActionConfigDialog& dialog = openDialog();
    selectRow(EditGroup, "actions/selectAll");
    m_captures.push_back(CapturedKeys{Ctrl | Shift, WXK_F5});
    press(dialog.setupButton());
    EXPECT_TRUE(m_script.questions.empty());
    EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{Ctrl | Shift, WXK_F5}));
    EXPECT_EQ(boxText(), L"Custom");

    // A capture window closed without keys changes nothing.
    m_captures.push_back(std::nullopt);
    dialog.onSetup();
    EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{Ctrl | Shift, WXK_F5}));
}

TEST_F(ShortcutDialogTest, OkPutsTheCopyInForceAndWritesBothChangedRows)
{
    ActionConfigDialog& dialog = openDialog();
    selectRow(EditGroup, "actions/selectAll");
    m_captures.push_back(CapturedKeys{Ctrl, 'C'});
    m_script.asks.push_back(wxID_YES);
    dialog.onSetup();
    // The OK button, as the user presses it.
    dialog.Show();
    press(dialog.FindWindow(wxID_OK));

    // Two rows differ from their defaults: Copy lost Ctrl+C, recorded as an empty accel, and
    // Select All gained it. Rows at their default are left out, which is why an emptied shortcut
    // has to be written explicitly.
    EXPECT_EQ(userFileText(), "actions(name=)[group(name=File) group(name=Edit)["
                              "action(name=actions/editCopy,accel=) action(name=actions/selectAll,accel=Ctrl+C)] "
                              "group(name=View) group(name=Screen) group(name=Tools) group(name=Configure) "
                              "group(name=Context Menu)]");
    // The live actions now have the copy's keys, which shows that OK applied the model and did not
    // merely save it.
    EXPECT_EQ(m_registry->selectAll.accelerator.GetFlags(), Ctrl);
    EXPECT_EQ(m_registry->selectAll.accelerator.GetKeyCode(), 'C');
    EXPECT_EQ(m_registry->editCopy.accelerator.GetKeyCode(), 0);
    EXPECT_EQ(m_registry->schemeName, L"");
    // The toolkit destroys a closed top-level window later, from the event loop, so the loop has
    // to run until the weak reference turns null.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_dialog.get() == nullptr; }));
}

TEST_F(ShortcutDialogTest, CancelForgetsTheCopy)
{
    ActionConfigDialog& dialog = openDialog();
    selectRow(EditGroup, "actions/selectAll");
    // Gives Cancel something to forget; with an untouched copy the checks below would pass even if
    // Cancel applied it.
    dialog.onClear();
    dialog.Show();
    dialog.endDialog(kelm::gui::wx::Dialog::CancelId);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_dialog.get() == nullptr; }));
    // The dialog is gone by now and its reference with it, so the checks look at the registry and
    // the disk.
    EXPECT_EQ(m_registry->selectAll.accelerator.GetKeyCode(), 'A');
    EXPECT_FALSE(fs::exists(fs::path(actions::userActionsPath().ToStdWstring())));
}

TEST_F(ShortcutDialogTest, DefaultShowsEveryDefaultAndOkWritesEmptyGroups)
{
    // Set before the dialog opens, because the working copy takes the accelerators in its
    // constructor. One action gets other keys and one gets none, so both kinds of difference have
    // to be undone by "Default".
    kelm::gui::wx::setActionAccelerator(m_registry->selectAll, Ctrl | Shift, 'Q');
    kelm::gui::wx::setActionAccelerator(m_registry->fileSave, 0, 0);
    ActionConfigDialog& dialog = openDialog();
    EXPECT_EQ(dialog.schemeBox()->currentRow(), 0);   // "Custom": rows differ, no name
    selectRow(0, "actions/fileSave");
    EXPECT_TRUE(dialog.shortcutLabel()->fullText().empty());

    // As the user picks it from the box's list.
    dialog.schemeBox()->selectRow(1);
    EXPECT_TRUE(dialog.workingCopy().isAllDefault());
    EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{Ctrl, 'A'}));
    EXPECT_EQ(keysOf("actions/fileSave"), (CapturedKeys{Ctrl, 'S'}));
    // The selected row's label follows at once.
    EXPECT_EQ(dialog.shortcutLabel()->fullText(), L"Ctrl+S");
    dialog.onOk();
    // No row differs any more, so no action element is written, while the group elements stay.
    EXPECT_EQ(userFileText(), "actions(name=)[" + AllGroupsEmpty + "]");
}

TEST_F(ShortcutDialogTest, TheBoxShowsTheNamedSchemeElseCustomElseDefault)
{
    writeScheme("Track.kelmsmact",
                R"(<actions name="Track"><group name="Edit"><action name="actions/selectAll" accel="Ctrl+Shift+A"/></group></actions>)");
    struct Case
    {
        const char* registryScheme;
        bool changed;
        const wchar_t* shown;
        int row;   // -1: the text without an entry
    } cases[] = {
        {"", false, L"Default", 1},
        {"", true, L"Custom", 0},
        {"Track", false, L"Track", 2},
        {"Track", true, L"Track", 2},
        // The scheme's file is gone (deleted in the schemes dialog): the name stays in view.
        {"Gone", true, L"Gone", -1},
    };
    // Entry 0 is "Custom", 1 is "Default", and named schemes follow from 2. A name wins whether or
    // not rows differ; without a name, a single differing row decides between "Custom" and
    // "Default".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registryScheme);
        m_registry->schemeName = String::fromUtf8(c.registryScheme);
        // The registry serves all rounds, so Redo is set in each of them: to F3 for a changed
        // case, and back to its default for the others, where an earlier round's F3 would still be
        // in force.
        const wxAcceleratorEntry& redo = m_registry->redo.defaultAccelerator;
        kelm::gui::wx::setActionAccelerator(m_registry->redo, c.changed ? 0 : redo.GetFlags(),
                                            c.changed ? WXK_F3 : redo.GetKeyCode());
        ActionConfigDialog& dialog = openDialog();
        EXPECT_EQ(boxText(), c.shown);
        EXPECT_EQ(dialog.schemeBox()->currentRow(), c.row);
        EXPECT_EQ(dialog.workingCopy().schemeName, String::fromUtf8(c.registryScheme));
        // The live Select All keeps Ctrl+A throughout this test, so Ctrl+Shift+A can have come
        // from nowhere but the scheme's file.
        if (c.row == 2) {
            // A named scheme is read again from its file.
            EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{Ctrl | Shift, 'A'}));
        }
        delete m_dialog.get();
    }
}

// Clear treats the scheme name differently from Setup: a captured shortcut that is taken drops the
// name, while clearing a row keeps it. The user file then carries the name "Track" although its
// Select All no longer matches that scheme.
TEST_F(ShortcutDialogTest, ClearAfterChoosingASchemeKeepsItsNameForTheUserFile)
{
    writeScheme("Track.kelmsmact",
                R"(<actions name="Track"><group name="Edit"><action name="actions/selectAll" accel="Ctrl+Shift+A"/></group></actions>)");
    ActionConfigDialog& dialog = openDialog();
    ASSERT_EQ(dialog.schemeBox()->count(), 3);
    ASSERT_EQ(dialog.schemeBox()->itemText(2), L"Track");
    // setSelection is followed by an explicit call of the handler, whereas the test of "Default"
    // picks its entry with selectRow and lets the box pass the choice on.
    dialog.schemeBox()->setSelection(2);
    dialog.onSchemeSelected(2);
    EXPECT_EQ(dialog.workingCopy().schemeName, L"Track");

    selectRow(EditGroup, "actions/selectAll");
    // The label puts Shift first while the scheme file says "Ctrl+Shift+A". Both mean the same
    // flags and key, so such texts are not to be compared with each other.
    EXPECT_EQ(dialog.shortcutLabel()->fullText(), L"Shift+Ctrl+A");
    press(dialog.clearButton());
    EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{0, 0}));
    EXPECT_TRUE(dialog.shortcutLabel()->fullText().empty());
    EXPECT_EQ(boxText(), L"Track");
    EXPECT_EQ(dialog.workingCopy().schemeName, L"Track");

    dialog.onOk();
    EXPECT_EQ(userFileText(), "actions(name=Track)[group(name=File) group(name=Edit)["
                              "action(name=actions/selectAll,accel=)] group(name=View) group(name=Screen) "
                              "group(name=Tools) group(name=Configure) group(name=Context Menu)]");
    EXPECT_EQ(m_registry->schemeName, L"Track");
}

TEST_F(ShortcutDialogTest, ASchemeThatDoesNotParseChangesNothing)
{
    // This text breaks off inside an attribute, so parsing fails. The next one is well-formed XML
    // with another root element, which parses and is then refused by the model's root check.
    writeScheme("Bad.kelmsmact", R"(<actions name="Bad"><group name="Edit"><action name=)");
    writeScheme("Other.kelmsmact", R"(<settings/>)");
    ActionConfigDialog& dialog = openDialog();
    // Both files are listed despite their content: "Custom", "Default" and two schemes. The loop
    // below tries entries 2 and 3 without relying on which of them is which.
    ASSERT_EQ(dialog.schemeBox()->count(), 4);
    selectRow(EditGroup, "actions/selectAll");
    // A change made by hand, unlike any default, so a load that reset rows before it failed would
    // be noticed.
    row("actions/selectAll").setShortcut(Ctrl | Shift, 'A');
    for (const int entry : {2, 3}) {
        SCOPED_TRACE(dialog.schemeBox()->itemText(entry).toUtf8());
        // The error goes on to the toolkit's event handling, which reports it.
        EXPECT_ANY_THROW(dialog.onSchemeSelected(entry));
        EXPECT_EQ(keysOf("actions/selectAll"), (CapturedKeys{Ctrl | Shift, 'A'}));
        EXPECT_EQ(keysOf("actions/editCopy"), (CapturedKeys{Ctrl, 'C'}));
        EXPECT_EQ(dialog.workingCopy().schemeName, L"");
        // A scheme that could not be read stays in the list.
        EXPECT_EQ(dialog.schemes().rowCount(), 2);
    }
}

TEST_F(ShortcutDialogTest, ConfiguringSchemesListsThemInTheBoxAfterwards)
{
    writeScheme("Race.kelmsmact", R"(<actions name="Race"/>)");
    ActionConfigDialog& dialog = openDialog();
    ASSERT_EQ(dialog.schemes().rowCount(), 1);
    // The name that Save New will ask for inside the presenter; the schemes dialog puts its
    // prompts through the same scripted answers.
    m_script.texts.push_back(L"Track");
    bool shown = false;
    // Takes the place of the modal loop: it receives the dialog about to be shown, works it as a
    // user would, and its return value becomes the modal result.
    const PresenterScope presenter([&](wxDialog& shownDialog) {
        auto* const schemes = dynamic_cast<ActionSchemesConfigDialog*>(&shownDialog);
        // An ASSERT would return without a value, which a lambda returning int cannot do, so the
        // null case is reported and left by hand.
        EXPECT_NE(schemes, nullptr);
        if (schemes == nullptr)
            return static_cast<int>(wxID_CANCEL);
        shown = true;
        EXPECT_EQ(schemes->GetTitle(), L"Configure Action Schemes");
        EXPECT_EQ(schemes->schemes().rowCount(), 1);
        schemes->onSaveNew();
        // Shown without a loop of its own, for the picture alone, and hidden again before the
        // result goes back.
        schemes->Show();
        testsupport::runPendingEvents();
        testsupport::saveScreenshot(schemes, "actionschemesdialog");
        schemes->Hide();
        return static_cast<int>(wxID_OK);
    });
    dialog.onConfigureSchemes();
    EXPECT_TRUE(shown);
    // The box was refilled after the schemes dialog: "Custom", "Default", the scheme that was
    // there and the new one. The two names are sorted below because their order is not what is
    // tested.
    ASSERT_EQ(dialog.schemeBox()->count(), 4);
    std::vector<std::wstring> names{dialog.schemeBox()->itemText(2).ToStdWstring(),
                                    dialog.schemeBox()->itemText(3).ToStdWstring()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Race", L"Track"}));
    // Saving a new scheme names nothing: the box still shows the defaults.
    EXPECT_EQ(boxText(), L"Default");
}

TEST_F(ShortcutDialogTest, ScreenshotWithTheEditGroupSelected)
{
    ActionConfigDialog& dialog = openDialog();
    dialog.Show();
    dialog.selectGroup(EditGroup);
    selectRow(EditGroup, "actions/editCopy");
    // Pending paint and layout events have to run before the picture is taken.
    testsupport::runPendingEvents();
    EXPECT_EQ(dialog.selectedGroup()->name(), L"Edit");
    testsupport::saveScreenshot(&dialog, "actionconfigdialog");
}

// ---- The schemes dialog

class SchemesDialogTest : public ShortcutDialogTest
{
protected:
    // The schemes dialog is built on the parent's scheme list and decisions, so scripted answers
    // reach it and its changes concern the list the parent shows. The parent is opened first,
    // which means scheme files have to be written before this call to be listed.
    ActionSchemesConfigDialog& openSchemes()
    {
        ActionConfigDialog& parent = openDialog();
        m_schemes = new ActionSchemesConfigDialog(&parent, parent.schemes(), parent.decisions());
        return *m_schemes;
    }
    // Runs before the base destructor deletes the parent dialog. The weak reference is null, and
    // the delete a no-op, when the test has already removed this dialog.
    ~SchemesDialogTest() override { delete m_schemes.get(); }

    std::vector<std::wstring> rowNames() const
    {
        std::vector<std::wstring> names;
        for (const actions::ActionScheme& scheme : m_schemes->schemes().rows())
            names.push_back(scheme.name.ToStdWstring());
        return names;
    }

    wxWeakRef<ActionSchemesConfigDialog> m_schemes;
};

TEST_F(SchemesDialogTest, RowButtonsFollowTheSelection)
{
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    ActionSchemesConfigDialog& schemes = openSchemes();
    // The buttons that act on a selected scheme. Save New and Import need none and are checked
    // apart from them.
    const auto rowButtons = {schemes.saveButton(), schemes.renameButton(), schemes.deleteButton(),
                             schemes.exportButton()};
    const auto states = [&] {
        std::vector<bool> enabled;
        for (auto* const button : rowButtons)
            enabled.push_back(button->IsEnabled());
        return enabled;
    };
    EXPECT_TRUE(schemes.saveNewButton()->IsEnabled());
    EXPECT_TRUE(schemes.importButton()->IsEnabled());
    EXPECT_EQ(states(), std::vector<bool>(4, false));
    schemes.selectRow(0);
    EXPECT_EQ(states(), std::vector<bool>(4, true));
    m_script.asks.push_back(wxID_YES);
    press(schemes.deleteButton());
    EXPECT_TRUE(schemes.schemes().rows().empty());
    // The deleted row was the selected one, so the buttons have to go back to their disabled state
    // without a further click.
    EXPECT_EQ(states(), std::vector<bool>(4, false));
    EXPECT_TRUE(schemes.saveNewButton()->IsEnabled());
    EXPECT_EQ(schemes.GetSize(), schemes.FromDIP(wxSize(300, 300)));
}

TEST_F(SchemesDialogTest, SaveNewWritesTheSchemeFileAndSelectsItsRow)
{
    ActionSchemesConfigDialog& schemes = openSchemes();
    // A name other than the one typed, to show that saving a new scheme writes "Track" into the
    // file and leaves the working copy's own name alone.
    m_dialog->workingCopy().schemeName = L"Before";
    m_script.texts.push_back(L"Track");
    schemes.onSaveNew();
    EXPECT_EQ(schemeFiles(), std::vector<std::string>{"Track.kelmsmact"});
    EXPECT_EQ(testsupport::describeXmlFile(schemesFolder() / "Track.kelmsmact"), "actions(name=Track)[" + AllGroupsEmpty + "]");
    EXPECT_EQ(rowNames(), std::vector<std::wstring>{L"Track"});
    EXPECT_EQ(schemes.selectedRow(), 0);
    EXPECT_TRUE(schemes.saveButton()->IsEnabled());
    EXPECT_EQ(m_dialog->workingCopy().schemeName, L"Before");
}

TEST_F(SchemesDialogTest, NamesThatAreNoFileNameAreRefusedAndEmptyOnesIgnored)
{
    ActionSchemesConfigDialog& schemes = openSchemes();
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    // The file was written after the dialog had read the folder, so its row is entered by hand and
    // the reset announces it to the grid.
    schemes.schemes().rows().push_back({L"Track", str(schemesFolder() / "Track.kelmsmact")});
    schemes.schemes().emitReset();
    // The length is given for the last name because it contains a zero character: built from the
    // literal alone, the string would end after "nul".
    const std::wstring refused[] = {L"a/b", L"..", L".", L"x\\y", L"../Track", std::wstring(L"nul\0byte", 8)};
    for (const std::wstring& name : refused) {
        const String text(name);
        // Each name goes through both prompts, since Save New and Rename each turn a typed text
        // into a file name.
        for (const bool rename : {false, true}) {
            SCOPED_TRACE(text.toUtf8() + (rename ? " rename" : " save new"));
            m_script = Script();
            m_script.texts.push_back(text);
            if (rename) {
                schemes.selectRow(0);
                schemes.onRename();
            } else {
                schemes.onSaveNew();
            }
            EXPECT_EQ(m_script.reports, std::vector<std::string>{"Invalid scheme name"});
            // The report alone would not show that nothing was written, so the folder and the list
            // are compared as well.
            EXPECT_EQ(schemeFiles(), std::vector<std::string>{"Track.kelmsmact"});
            EXPECT_EQ(rowNames(), std::vector<std::wstring>{L"Track"});
        }
    }
    // An empty answer (Cancel) asks nothing more and changes nothing.
    m_script = Script();
    m_script.texts.push_back(String());
    schemes.onSaveNew();
    m_script.texts.push_back(String());
    // Row 0 is still selected from the loop's last round, which was a rename, so Rename has a
    // scheme to work on.
    schemes.onRename();
    EXPECT_TRUE(m_script.reports.empty());
    EXPECT_EQ(schemeFiles(), std::vector<std::string>{"Track.kelmsmact"});
}

TEST_F(SchemesDialogTest, SaveAsksThenWritesTheSelectedSchemeAndNamesIt)
{
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    ActionSchemesConfigDialog& schemes = openSchemes();
    // Makes one row differ from its default, so a file written by Save can be told from the one
    // that was there.
    row("actions/selectAll").clearShortcut();
    schemes.selectRow(0);
    m_script.asks = {wxID_NO, wxID_YES};
    schemes.onSave();
    // After No the file still has no group elements, which save would have written.
    EXPECT_EQ(testsupport::describeXmlFile(schemesFolder() / "Track.kelmsmact"), "actions(name=Track)");
    EXPECT_EQ(m_dialog->workingCopy().schemeName, L"");
    schemes.onSave();
    EXPECT_EQ(m_script.questions, (std::vector<std::string>(2, "Overwrite selected scheme?")));
    EXPECT_EQ(testsupport::describeXmlFile(schemesFolder() / "Track.kelmsmact"),
              "actions(name=Track)[group(name=File) group(name=Edit)[action(name=actions/selectAll,accel=)] "
              "group(name=View) group(name=Screen) group(name=Tools) group(name=Configure) group(name=Context Menu)]");
    // Saving over a selected scheme makes it the working copy's scheme, unlike Save New, which
    // leaves the name as it was.
    EXPECT_EQ(m_dialog->workingCopy().schemeName, L"Track");
}

TEST_F(SchemesDialogTest, RenameMovesTheFileAskingOnlyBeforeReplacingAnotherScheme)
{
    struct Case
    {
        const char* name;
        const wchar_t* newName;
        const char* alsoThere;   // a further file, null for none
        std::vector<int> answers;
        bool asked;
        std::vector<std::string> filesAfter;
        const wchar_t* rowAfter;
    } cases[] = {
        {"letter case only", L"track", nullptr, {}, false, {"Other.kelmsmact", "track.kelmsmact"}, L"track"},
        // Where the file system tells the cases apart, the other-case file is another scheme's:
        // it is replaced only after a Yes.
        {"letter case only, both there, No", L"track", "track.kelmsmact", {wxID_NO}, true,
         {"Other.kelmsmact", "Track.kelmsmact", "track.kelmsmact"}, L"Track"},
        {"letter case only, both there, Yes", L"track", "track.kelmsmact", {wxID_YES}, true,
         {"Other.kelmsmact", "track.kelmsmact"}, L"track"},
        {"free name", L"Lap", nullptr, {}, false, {"Lap.kelmsmact", "Other.kelmsmact"}, L"Lap"},
        {"taken, No", L"Other", nullptr, {wxID_NO}, true, {"Other.kelmsmact", "Track.kelmsmact"}, L"Track"},
        {"taken, Yes", L"Other", nullptr, {wxID_YES}, true, {"Other.kelmsmact"}, L"Other"},
        {"same name", L"Track", nullptr, {}, false, {"Other.kelmsmact", "Track.kelmsmact"}, L"Track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from an empty folder; writeScheme asks for the folder's path, which
        // creates it again.
        fs::remove_all(schemesFolder());
        writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
        writeScheme("Other.kelmsmact", R"(<actions name="Other"/>)");
        if (c.alsoThere != nullptr)
            writeScheme(c.alsoThere, R"(<actions name="track"/>)");
        // Puts "Track" in force, so the working copy names it and the end of the round can check
        // that its name follows the rename.
        m_registry->schemeName = L"Track";
        ActionSchemesConfigDialog& schemes = openSchemes();
        const auto names = rowNames();
        // Looks the row up by its exact name, because the order of the list is not given and
        // "track" may be there beside it.
        const int track = static_cast<int>(std::find(names.begin(), names.end(), L"Track") - names.begin());
        schemes.selectRow(track);
        m_script = Script();
        m_script.texts.push_back(c.newName);
        m_script.asks.assign(c.answers.begin(), c.answers.end());
        schemes.onRename();

        EXPECT_EQ(!m_script.questions.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(m_script.questions[0],
                      "A scheme called \"" + String(c.newName).toUtf8() + "\" already exists.  Overwrite?");
        }
        std::vector<std::string> files = schemeFiles();
        // Sorted to match filesAfter, where capitals come before small letters: "Track.kelmsmact"
        // stands ahead of "track.kelmsmact".
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.filesAfter);
        // The scheme replaced by a Yes loses its row with its file: the renamed row is found by
        // its name.
        const auto& rows = schemes.schemes().rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const actions::ActionScheme& row) {
            return row.name == c.rowAfter;
        });
        ASSERT_NE(found, rows.end());
        // Counts the rows that equal the expected name apart from letter case. Two are right in
        // one case alone, where "Track" and "track" both exist and the answer is No. After a Yes
        // the replaced scheme's row has to be gone, which leaves one.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const actions::ActionScheme& row) {
                      return row.name.Lower() == String(c.rowAfter).Lower();
                  }),
                  c.alsoThere != nullptr && c.answers == std::vector<int>{wxID_NO} ? 2 : 1);
        const actions::ActionScheme& renamed = *found;
        EXPECT_EQ(renamed.name, c.rowAfter);
        EXPECT_EQ(fs::path(renamed.path.ToStdWstring()).filename(), fs::path(std::wstring(c.rowAfter) + L".kelmsmact"));
        // The row's file is the renamed scheme's, wherever it went.
        EXPECT_EQ(testsupport::readFile(fs::path(renamed.path.ToStdWstring())), R"(<actions name="Track"/>)");
        // The working copy's scheme name follows its scheme.
        EXPECT_EQ(m_dialog->workingCopy().schemeName, c.rowAfter);
        // Child before parent, as in the destructors; the next round opens both anew.
        delete m_schemes.get();
        delete m_dialog.get();
    }
}

TEST_F(SchemesDialogTest, DeleteAsksAndReportsAFileThatCouldNotGo)
{
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    // Makes the scheme to be deleted the one in force, for the check of its name at the end.
    m_registry->schemeName = L"Track";
    ActionSchemesConfigDialog& schemes = openSchemes();
    schemes.selectRow(0);

    m_script.asks.push_back(wxID_NO);
    schemes.onDelete();
    EXPECT_EQ(m_script.questions, std::vector<std::string>{"This will permanently delete the selected scheme.  Continue?"});
    EXPECT_EQ(schemeFiles(), std::vector<std::string>{"Track.kelmsmact"});
    EXPECT_EQ(rowNames(), std::vector<std::wstring>{L"Track"});

    // Gone behind the dialog's back: the delete fails, the row stays.
    fs::remove(schemesFolder() / "Track.kelmsmact");
    m_script.asks.push_back(wxID_YES);
    schemes.onDelete();
    EXPECT_EQ(m_script.reports, std::vector<std::string>{"Failed to delete the scheme"});
    EXPECT_EQ(rowNames(), std::vector<std::wstring>{L"Track"});

    // With the file back, the row that survived the failed delete works again, still selected.
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    m_script.asks.push_back(wxID_YES);
    schemes.onDelete();
    EXPECT_TRUE(schemeFiles().empty());
    EXPECT_TRUE(rowNames().empty());
    // The shown scheme's name stays with the working copy; the box shows it without an entry.
    EXPECT_EQ(m_dialog->workingCopy().schemeName, L"Track");
    // Refills the box after the deletion. The name has no file any more, so it is shown as plain
    // text and no entry is current.
    m_dialog->fillSchemes();
    EXPECT_EQ(boxText(), L"Track");
    EXPECT_EQ(m_dialog->schemeBox()->currentRow(), -1);
}

TEST_F(SchemesDialogTest, ImportInstallsUnderTheRootNameAskingBeforeReplacing)
{
    const testsupport::TempDir outside;
    struct Case
    {
        const char* name;
        const char* file;
        std::string text;
        std::vector<int> answers;
        std::vector<std::string> questions;
        std::vector<std::string> reports;
        const char* installed;   // the file that holds the imported text, null for none
    } cases[] = {
        {"new name", "mine.kelmsmact", R"(<actions name="Lap"/>)", {}, {}, {"Scheme has been imported."},
         "Lap.kelmsmact"},
        {"installed name, No", "mine.kelmsmact", R"(<actions name="Track"/>)", {wxID_NO},
         {"A scheme with the same name is already installed.  Overwite?"}, {}, nullptr},
        {"installed name, Yes", "mine.kelmsmact", R"(<actions name="Track"/>)", {wxID_YES},
         {"A scheme with the same name is already installed.  Overwite?"}, {"Scheme has been imported."},
         "Track.kelmsmact"},
        {"empty root name", "mine.kelmsmact", R"(<actions name=""/>)", {}, {}, {"Scheme has been imported."},
         ".kelmsmact"},
        {"root name no file name", "stem.kelmsmact", R"(<actions name="../../evil"/>)", {}, {},
         {"Scheme has been imported."}, "stem.kelmsmact"},
    };
    // The root element's name decides the target, not the chosen file's: "mine.kelmsmact" with the
    // root name "Lap" becomes "Lap.kelmsmact". An empty root name gives ".kelmsmact". A root name
    // with path separators is not used, and the chosen file's own stem takes its place, giving
    // "stem.kelmsmact".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(schemesFolder());
        // The blank before the slash makes this text differ from the imported one, so comparing
        // the files tells a replaced scheme from one left alone.
        writeScheme("Track.kelmsmact", R"(<actions name="Track" />)");
        const fs::path chosen = outside / c.file;
        testsupport::writeFile(chosen, c.text);
        ActionSchemesConfigDialog& schemes = openSchemes();
        m_script = Script();
        m_script.files.push_back(chosen);
        m_script.asks.assign(c.answers.begin(), c.answers.end());
        schemes.onImport();

        EXPECT_EQ(m_script.questions, c.questions);
        EXPECT_EQ(m_script.reports, c.reports);
        ASSERT_EQ(m_script.fileRequests.size(), 1U);
        EXPECT_EQ(m_script.fileRequests[0].title, L"Import Action Scheme");
        EXPECT_FALSE(m_script.fileRequests[0].save);
        if (c.installed != nullptr) {
            // The text is compared character by character: an import copies the file and does not
            // write it anew from a model.
            EXPECT_EQ(testsupport::readFile(schemesFolder() / c.installed), c.text);
        }
        // Track's file may hold the imported text in one case alone, the one answered Yes; in the
        // others it must be as it was.
        EXPECT_EQ(testsupport::readFile(schemesFolder() / "Track.kelmsmact"),
                  c.installed != nullptr && std::string(c.installed) == "Track.kelmsmact"
                      ? c.text
                      : std::string(R"(<actions name="Track" />)"));
        for (const std::string& file : schemeFiles())
            EXPECT_TRUE(file == "Track.kelmsmact" || (c.installed != nullptr && file == c.installed)) << file;
        // Nothing outside the scheme folder was written; the list waits for the box's refill.
        EXPECT_EQ(testsupport::folderEntries(outside.path()).size(), 1U);
        EXPECT_EQ(rowNames(), std::vector<std::wstring>{L"Track"});
        // The folder is remembered and the settings saved.
        EXPECT_EQ(m_settings.value(actions::LastSchemeFolderKey, kelm::Variant()).toString(), str(outside.path()));
        delete m_schemes.get();
        delete m_dialog.get();
        // The next round may use another file name, and a leftover would upset its count of one
        // file in the outside folder.
        fs::remove(chosen);
    }
    // One save for each of the five rounds, the one answered No included: the folder is remembered
    // once a file is chosen, whatever becomes of the import.
    EXPECT_EQ(m_settingsSaves, 5);
}

TEST_F(SchemesDialogTest, ImportReportsFilesThatCannotBeRead)
{
    const testsupport::TempDir outside;
    ActionSchemesConfigDialog& schemes = openSchemes();
    struct Case
    {
        const char* name;
        std::optional<std::string> text;   // none: no file at the chosen path
        const char* reportStart;
    } cases[] = {
        {"not XML", std::string("<actions name=\"Bad\"><group"), "Failed to import scheme: "},
        {"another document", std::string("<settings/>"), "Failed to import scheme: "},
        {"gone", std::nullopt, "Failed to open the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path chosen = outside / "bad.kelmsmact";
        // Clears away the former round's file, without which the case "gone" would find one.
        // Removing a file that is not there is no error.
        fs::remove(chosen);
        if (c.text)
            testsupport::writeFile(chosen, *c.text);
        m_script = Script();
        m_script.files.push_back(chosen);
        schemes.onImport();
        ASSERT_EQ(m_script.reports.size(), 1U);
        // rfind limited to position 0 can match nowhere but at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(m_script.reports[0].rfind(c.reportStart, 0), 0U) << m_script.reports[0];
        // A file that exists but cannot be read adds the error's own text after the prefix; for a
        // missing file the report is the fixed sentence.
        if (c.text) {
            EXPECT_GT(m_script.reports[0].size(), std::string(c.reportStart).size()) << "the error's text is missing";
        }
        EXPECT_TRUE(schemeFiles().empty());
    }
    // The file dialog cancelled: nothing asked, nothing remembered.
    m_script = Script();
    m_script.files.push_back(std::nullopt);
    // The rounds above chose files from a folder, so the key is removed first; if it is still
    // empty after the cancelled dialog, nothing was remembered.
    m_settings.remove(actions::LastSchemeFolderKey);
    schemes.onImport();
    EXPECT_TRUE(m_script.reports.empty());
    EXPECT_TRUE(m_settings.value(actions::LastSchemeFolderKey, kelm::Variant()).toString().empty());
}

TEST_F(SchemesDialogTest, ImportOverAFolderReportsTheFailedCopy)
{
    const testsupport::TempDir outside;
    // A folder in the scheme file's place makes the copy fail without relying on file permissions.
    // It also counts as an installed scheme of that name, hence the scripted Yes.
    fs::create_directories(schemesFolder() / "Track.kelmsmact");
    const fs::path chosen = outside / "mine.kelmsmact";
    testsupport::writeFile(chosen, R"(<actions name="Track"/>)");
    ActionSchemesConfigDialog& schemes = openSchemes();
    m_script.files.push_back(chosen);
    m_script.asks.push_back(wxID_YES);
    schemes.onImport();
    EXPECT_EQ(m_script.reports, std::vector<std::string>{"Failed to import the file"});
    EXPECT_TRUE(fs::is_directory(schemesFolder() / "Track.kelmsmact"));
}

TEST_F(SchemesDialogTest, ExportCopiesTheSchemeFromTheRememberedFolder)
{
    const testsupport::TempDir outside;
    writeScheme("Track.kelmsmact", R"(<actions name="Track"/>)");
    ActionSchemesConfigDialog& schemes = openSchemes();
    schemes.selectRow(0);

    // Without a remembered folder the dialog starts in "export" of the documents folder.
    m_script.files.push_back(outside / "out.kelmsmact");
    schemes.onExport();
    ASSERT_EQ(m_script.fileRequests.size(), 1U);
    EXPECT_EQ(m_script.fileRequests[0].title, L"Export Action Scheme");
    EXPECT_TRUE(m_script.fileRequests[0].save);
    const fs::path exportFolder(kelm::DocumentsPath(L"export", false).ToStdWstring());
    EXPECT_EQ(fs::path(m_script.fileRequests[0].folder.ToStdWstring()), exportFolder);
    // The path has to begin with the per-test documents folder, which shows that the override is
    // in force and no real folder is touched.
    EXPECT_EQ(exportFolder.string().rfind(m_documents.path().string(), 0), 0U);
    EXPECT_TRUE(fs::is_directory(exportFolder));
    EXPECT_EQ(testsupport::readFile(outside / "out.kelmsmact"), R"(<actions name="Track"/>)");
    EXPECT_EQ(m_settingsSaves, 1);

    // Now the folder of the last export, as long as it exists.
    m_script.files.push_back(std::nullopt);
    schemes.onExport();
    // The folder comes from the file chosen in the first export. The cancelled dialog that has
    // just returned changes nothing about it.
    EXPECT_EQ(fs::path(m_script.fileRequests[1].folder.ToStdWstring()), outside.path());
    // A remembered folder that does not exist, so the next request has to fall back on "export".
    m_settings.setValue(actions::LastSchemeFolderKey, kelm::Variant(str(outside / "gone")));
    m_script.files.push_back(std::nullopt);
    schemes.onExport();
    EXPECT_EQ(fs::path(m_script.fileRequests[2].folder.ToStdWstring()), exportFolder);

    // A row without a file has nothing to export.
    schemes.schemes().rows().push_back({L"Empty", String()});
    // The row was added to the list directly, so the grid has to be told before the row can be
    // selected.
    schemes.schemes().emitReset();
    schemes.selectRow(1);
    schemes.onExport();
    EXPECT_EQ(m_script.reports, std::vector<std::string>{"The selected scheme is empty - nothing to export."});
    // Still the three requests from before: a row without a file is reported before any file
    // dialog comes up.
    EXPECT_EQ(m_script.fileRequests.size(), 3U);
}

// ---- The boxes while automation suppresses them

TEST(ShortcutBoxAnswers, SuppressedQuestionsCancelAndReportsBecomeTheLastError)
{
    // The suppression is a counter shared by the whole process. The guard below takes its step
    // back when the test ends, even early, so later tests do not find the boxes suppressed.
    ++msgbox::messageBoxSuppression();
    struct Restore
    {
        ~Restore() { --msgbox::messageBoxSuppression(); }
    } restore;
    const ShortcutAnswers answers = actions::boxAnswers(nullptr);

    // Emptied first, so the text found below must come from the question that was just suppressed.
    msgbox::setLastErrorText(String());
    // Neither Yes nor No comes back but Cancel, which the dialogs treat like a refusal, so nothing
    // is overwritten unattended.
    EXPECT_EQ(answers.ask(L"Overwrite?", wxYES_NO | wxICON_WARNING), wxID_CANCEL);
    EXPECT_EQ(msgbox::lastErrorText(), L"Overwrite?");
    answers.report(L"Failed to delete the scheme", wxOK | wxICON_WARNING);
    EXPECT_EQ(msgbox::lastErrorText(), L"Failed to delete the scheme");
    // The offered text "x" is not taken as the answer; a suppressed prompt counts as cancelled.
    EXPECT_TRUE(answers.askText(L"Name?", L"New Scheme", L"x").empty());
    EXPECT_FALSE(answers.chooseFile(actions::SchemeFileRequest{L"Import Action Scheme", String(), false}));
}

TEST(SchemeNames, OnlyOnePathComponentIsASchemeFileName)
{
    struct Case
    {
        // A wide string object and not a pointer, so that the last case can carry a zero character
        // in its middle.
        std::wstring name;
        bool safe;
    } cases[] = {
        {L"Track", true},  {L"my scheme", true}, {L"..x", true},     {L".hidden", true},
        {L"", false},      {L".", false},        {L"..", false},     {L"a/b", false},
        {L"/abs", false},  {L"a\\b", false},     {std::wstring(L"a\0b", 3), false},
    };
    // Dots are refused only where they make up the whole name "." or "..": "..x" and ".hidden"
    // pass. Both slashes are refused. So is the empty name, although an import with an empty root
    // name is installed as ".kelmsmact"; import does not treat that case like the other refused
    // names.
    for (const Case& c : cases)
        EXPECT_EQ(actions::isSafeSchemeName(String(c.name)), c.safe) << String(c.name).toUtf8();
}

} // namespace
