// Shortcut schemes over a registry of test actions on a small frame: the seven groups and
// their rows, what a scheme file holds after save, what load makes of hand-written files
// (good, odd and broken ones), apply, the defaults, the look-up by keys, and the user's file
// at start-up.
#include "registry/actions_registry.h"
#include "schemes/actions_actiongroup.h"
#include "schemes/actions_groupmodel.h"
#include "schemes/actions_userfile.h"

#include "data/kelm_archiveexception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "model/kelm_model.h"
#include "system/kelm_path.h"

#include "support/actions_testactions.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using actions::ActionGroup;
using actions::ActionGroupModel;
using actions::ActionInfo;
using kelm::String;
using kelm::gui::wx::Action;
using actions_test::OwnedAction;
using actions_test::TestActionSpec;
using actions_test::TestActions;

namespace fs = std::filesystem;

namespace {

// The model's row order and the order of the groups in a saved file. GroupSizes runs parallel to
// it, so a change in one array needs the same change in the other.
const char* const GroupNames[] = {"File", "Edit", "View", "Screen", "Tools", "Configure", "Context Menu"};
// The sizes add up to 44, which must equal the count of test actions less the two that belong to
// no group.
const std::size_t GroupSizes[] = {9, 17, 3, 7, 2, 3, 3};

// The frame's handlers are empty for now; the registry only holds on to them.
class TestHandlers : public actions::AppMainFrameHandlers
{
};

// The frame goes after the registry that holds it.
struct TestFrame
{
    TestFrame() : frame(new kelm::gui::wx::Frame(nullptr, L"schemes")) {}
    // wxWidgets wants top-level windows destroyed with Destroy(), not delete, because events for
    // the window may still be pending.
    ~TestFrame() { frame->Destroy(); }
    // A copy would call Destroy() a second time on the same window.
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    kelm::gui::wx::Frame* frame; // the toolkit's until Destroy
};

// The text without the declaration and without the white space between elements.
std::string compactXml(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    // Reading starts just behind the declaration's "?>". For <?xml version="1.0"?> that is index
    // 21.
    if (text.rfind("<?xml", 0) == 0 || text.find("<?xml") != std::string::npos)
        at = text.find("?>") + 2;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // White space can only stand between elements when nothing has been kept yet or the last
        // kept character closed a tag. Blanks inside a tag, as between name and accel, follow
        // another character and are kept.
        if (std::isspace(static_cast<unsigned char>(c)) && (out.empty() || out.back() == '>')) {
            std::size_t next = at;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            // The run is dropped only if a tag or the end of the text follows; white space in
            // front of real text stays. Setting at to next - 1 lets the loop's ++at land on next:
            // in "<a>", newline, two blanks, "<b/>" the run starts at 3, next is 6, at becomes 5
            // and the loop goes on at 6.
            if (next == text.size() || text[next] == '<') {
                at = next - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The body of a scheme in which no row differs from its default: the writer still names each
// group, as a self-closing element.
std::string emptyGroups()
{
    std::string groups;
    for (const char* name : GroupNames)
        groups += std::string("<group name=\"") + name + "\"/>";
    return groups;
}

// Gives each test its own folder, frame, registry and set of test actions. A test builds its
// models from m_registry itself, because what the actions hold at that moment decides what the
// model starts with.
class SchemeTest : public testing::Test
{
protected:
    // The actions are added in the body because the frame, the registry and the deque must all
    // exist by then.
    SchemeTest()
    {
        actions_test::addTestActions(m_actions, m_frame.frame, m_registry);
    }
    ~SchemeTest() override
    {
        // The user's file lies outside m_dir, so the temporary folder does not take it away, and
        // one left behind would be read by a later test that expects none. The error code overload
        // keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        fs::remove(actions::userActionsPath().toUtf8(), ignored);
    }

    // The result of find() is dereferenced unchecked, so the identifier must still be registered.
    Action& action(const wchar_t* identifier) { return *m_registry.find(identifier); }

    // Returns a reference into the model, so it must not outlive it. An unknown name throws, which
    // gtest reports as a failure of the test instead of letting it go on with a wrong group.
    static ActionGroup& group(ActionGroupModel& model, const char* name)
    {
        for (const actions::ActionGroupPtr& group : model.rows()) {
            if (group->name() == String::fromUtf8(name))
                return *group;
        }
        throw std::logic_error(std::string("no group ") + name);
    }

    // Searches the named group only, and by the action's present idText: once that text is
    // cleared, the row can no longer be found this way.
    static ActionInfo& row(ActionGroupModel& model, const char* groupName, const wchar_t* identifier)
    {
        for (ActionInfo& row : group(model, groupName).rows().rows()) {
            if (row.action->idText == identifier)
                return row;
        }
        throw std::logic_error("no row");
    }

    String file(const std::string& name) const { return String::fromUtf8((m_dir / name).string()); }

    String writeFile(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(m_dir / name, text);
        return file(name);
    }

    // An empty name makes save() write the model's own schemeName. Each call overwrites the same
    // file. The check is an EXPECT because gtest's ASSERT macros return without a value and so do
    // not fit a function that returns a string.
    std::string savedText(ActionGroupModel& model, const String& name = String())
    {
        const String path = file("saved.kelmsmact");
        EXPECT_TRUE(model.save(path, name));
        return compactXml(testsupport::readFile(path.toUtf8()));
    }

    // Flags and key code of every row, groups in order.
    static std::vector<std::pair<int, int>> keys(const ActionGroupModel& model)
    {
        // One list for the whole model lets a test compare its state before and after in a single
        // step. Command ids are not part of it.
        std::vector<std::pair<int, int>> all;
        for (const actions::ActionGroupPtr& group : model.rows()) {
            for (const ActionInfo& row : group->rows().rows())
                all.emplace_back(row.flags(), row.keyCode());
        }
        return all;
    }

    // The order of these members matters. The registry's initialiser uses the frame and the
    // handlers, so both stand before it, and destruction runs backwards: actions first, then the
    // registry, then the frame.
    testsupport::TempDir m_dir;
    TestHandlers m_handlers;
    TestFrame m_frame;
    actions::ActionRegistry m_registry{*m_frame.frame, m_handlers};
    // A deque does not move its elements when it grows at the end, so the address of an action
    // already added stays good while further ones follow.
    std::deque<OwnedAction> m_actions;
};

TEST_F(SchemeTest, TheSevenGroupsHoldTheirRowsInOrderWithTheCurrentShortcuts)
{
    // A shortcut in force that is not the default is what a fresh model starts from.
    kelm::gui::wx::setActionAccelerator(action(L"actions/redo"), wxACCEL_CTRL | wxACCEL_SHIFT, 'Z');

    ActionGroupModel model(m_registry);
    // An ASSERT, since the loop below indexes rows() with up to 6.
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()), L"Category");
    EXPECT_TRUE(model.schemeName.empty());
    for (std::size_t g = 0; g < std::size(GroupNames); ++g) {
        EXPECT_EQ(model.rows()[g]->name(), String::fromUtf8(GroupNames[g]));
        EXPECT_EQ(model.displayText(model.index(static_cast<int>(g), 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText),
                  String::fromUtf8(GroupNames[g]));
        EXPECT_EQ(model.rows()[g]->rows().rows().size(), GroupSizes[g]) << GroupNames[g];
    }
    // The rows follow the table's order across the groups, so the test actions' order.
    std::vector<String> identifiers;
    for (const actions::ActionGroupPtr& group : model.rows()) {
        for (const ActionInfo& row : group->rows().rows())
            identifiers.push_back(row.action->idText);
    }
    // The last two entries of TestActions are in no group. An action added to a group therefore
    // goes before them, at its place in the group order, and its group's size rises by one. The
    // ASSERT also keeps the index in the loop below within the table.
    ASSERT_EQ(identifiers.size(), std::size(TestActions) - 2);
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        EXPECT_EQ(identifiers[i], TestActions[i].identifier);

    EXPECT_EQ(row(model, "Edit", L"actions/redo").flags(), wxACCEL_CTRL | wxACCEL_SHIFT);
    EXPECT_EQ(row(model, "Edit", L"actions/redo").keyCode(), 'Z');
    // The row compares with the action's default, not with the shortcut the model started from;
    // otherwise a fresh model's rows would all count as default.
    EXPECT_FALSE(row(model, "Edit", L"actions/redo").isDefault());
}

TEST_F(SchemeTest, TheRowColumnsShowThePlainLabelAndTheShortcut)
{
    ActionGroupModel model(m_registry);
    const kelm::ModelIndex& root = kelm::ModelIndex::invalid();
    struct Case
    {
        const char* group;
        const wchar_t* identifier;
        const wchar_t* action;
        // The text for display names Shift before Ctrl, as in "Shift+Ctrl+G", while a scheme file
        // has "Ctrl+Shift+F2". An expectation for one cannot be copied to the other.
        const wchar_t* shortcut;
    } cases[] = {
        {"File", L"actions/fileSave", L"Save Setup", L"Ctrl+S"},
        {"File", L"actions/fileSaveAs", L"Save Setup As...", L""},
        {"Edit", L"actions/ungroup", L"Ungroup", L"Shift+Ctrl+G"},
        {"Edit", L"actions/editDelete", L"Delete", L"Delete"},
        {"Context Menu", L"actions/context/screenShot", L"Copy Screenshot & Data", L""},
    };
    for (const Case& c : cases) {
        actions::ActionRows& rows = group(model, c.group).rows();
        const auto at = std::find_if(rows.rows().begin(), rows.rows().end(),
                                     [&c](const ActionInfo& row) { return row.action->idText == c.identifier; });
        // Stops before the row number is worked out from an iterator that points at no row.
        ASSERT_NE(at, rows.rows().end()) << c.identifier;
        const int r = static_cast<int>(at - rows.rows().begin());
        EXPECT_EQ(rows.displayText(rows.index(r, 0, root), kelm::ValueRole::DisplayText), c.action) << c.identifier;
        EXPECT_EQ(rows.displayText(rows.index(r, 1, root), kelm::ValueRole::DisplayText), c.shortcut) << c.identifier;
    }
    actions::ActionRows& file = group(model, "File").rows();
    EXPECT_EQ(file.columnTitle(0, root), L"Action");
    EXPECT_EQ(file.columnTitle(1, root), L"Shortcut");
}

TEST_F(SchemeTest, AnIdentifierTheRegistryDoesNotHoldHasNoRow)
{
    // Taken out before the model is built, which leaves Edit with 16 of its 17 rows. The action
    // itself lives on in m_actions.
    m_registry.remove(action(L"actions/editCopy"));
    ActionGroupModel model(m_registry);
    EXPECT_EQ(group(model, "Edit").rows().rows().size(), 16U);
    EXPECT_FALSE(model.findByAccelerator(wxACCEL_CTRL, 'C'));
    // The group stays, and is written, when the registry holds none of its actions.
    for (const wchar_t* identifier : {L"actions/programClock", L"actions/uploadFirmware"})
        m_registry.remove(action(identifier));
    // A second model, because the first was built while both Tools actions were still registered.
    ActionGroupModel fewer(m_registry);
    EXPECT_TRUE(group(fewer, "Tools").rows().rows().empty());
    EXPECT_EQ(savedText(fewer), "<actions name=\"\">" + emptyGroups() + "</actions>");
}

TEST_F(SchemeTest, SavingTheDefaultsWritesSevenEmptyGroups)
{
    ActionGroupModel model(m_registry);
    EXPECT_TRUE(model.isAllDefault());
    // No row is written as long as it equals its default, so the file records differences only.
    EXPECT_EQ(savedText(model), "<actions name=\"\">" + emptyGroups() + "</actions>");
}

TEST_F(SchemeTest, SavingWritesOnlyChangedRowsOfActionsWithAnIdentifier)
{
    ActionGroupModel model(m_registry);
    // Undo has a default, Ctrl+Z, so having no shortcut is a change and must be written, as an
    // empty accel. Left out of the file, it would come back as Ctrl+Z on load.
    row(model, "Edit", L"actions/undo").clearShortcut();
    row(model, "File", L"actions/fileSave").setShortcut(wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F2);
    // The flags are a set of bits, so the order they are combined in here has no effect; the file
    // text has the fixed order Alt, Ctrl, Shift.
    row(model, "File", L"actions/fileSaveAs").setShortcut(wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT, 'A');
    // Changed and changed back: the default again, not written.
    row(model, "Edit", L"actions/editCopy").setShortcut(wxACCEL_ALT, 'C');
    row(model, "Edit", L"actions/editCopy").resetToDefault();
    // Changed, but its action has no identifier to name it by.
    row(model, "File", L"actions/exit").setShortcut(wxACCEL_CTRL, 'Q');
    // Must come after the shortcut is set, because row() finds the action by the very text that is
    // cleared here.
    row(model, "File", L"actions/exit").action->idText.clear();
    EXPECT_FALSE(model.isAllDefault());

    // Rows are written in group and row order, not in the order they were changed: Undo was
    // changed first but comes last. Copy is missing because it is back at its default, Exit
    // because nothing could name it.
    std::string want = "<actions name=\"\"><group name=\"File\">"
                       "<action name=\"actions/fileSave\" accel=\"Ctrl+Shift+F2\"/>"
                       "<action name=\"actions/fileSaveAs\" accel=\"Alt+Ctrl+Shift+A\"/></group>"
                       "<group name=\"Edit\"><action name=\"actions/undo\" accel=\"\"/></group>";
    for (const char* name : {"View", "Screen", "Tools", "Configure", "Context Menu"})
        want += std::string("<group name=\"") + name + "\"/>";
    want += "</actions>";
    EXPECT_EQ(savedText(model), want);
}

TEST_F(SchemeTest, TheSavedNameIsTheGivenOneElseTheModels)
{
    struct Case
    {
        const wchar_t* schemeName;
        const wchar_t* given;
        const char* written;
    } cases[] = {{L"", L"", ""}, {L"Mine", L"", "Mine"}, {L"Mine", L"Other", "Other"}, {L"", L"A & <B>", "A &amp; &lt;B&gt;"}};
    for (const Case& c : cases) {
        // A new model for each case, so that no name is carried over from the one before.
        ActionGroupModel model(m_registry);
        model.schemeName = c.schemeName;
        // A given name wins over the model's, and the model's is used only when the given one is
        // empty. The last case shows that markup characters in a name are written as entities.
        EXPECT_EQ(savedText(model, c.given), std::string("<actions name=\"") + c.written + "\">" + emptyGroups() + "</actions>")
            << c.written;
        EXPECT_EQ(model.schemeName, c.schemeName) << "saving does not rename the model";
    }
}

TEST_F(SchemeTest, AnAccelTextGivesItsShortcutAndAnyOtherTextNone)
{
    struct Case
    {
        // Goes into the XML as it stands, so "&#9;" reaches the shortcut reader as a tab
        // character. The good cases show that upper and lower case are alike, that '-' separates
        // as well as '+', and that in "Ctrl++" the second plus is the key. The two bytes C3 A9 are
        // one letter in UTF-8, and it is not accepted as a key.
        const char* accel;
        int flags;
        int keyCode;
    } cases[] = {
        {"Ctrl+Shift+F2", wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F2},
        {"shift-CTRL-f2", wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F2},
        {"Alt+Left", wxACCEL_ALT, WXK_LEFT},
        {"Ctrl+a", wxACCEL_CTRL, 'A'},
        {"Ctrl++", wxACCEL_CTRL, '+'},
        {"Delete", 0, WXK_DELETE},
        {"", 0, 0},
        {"Ctrl+", 0, 0},
        {"Ctrl+Nonsense", 0, 0},
        {"F25", 0, 0},
        {"Ctrl+\xC3\xA9", 0, 0},
        {"Ctrl+KP_ADD", wxACCEL_CTRL, WXK_NUMPAD_ADD},
        {"Ctrl+&#9;S", 0, 0},
    };
    for (const Case& c : cases) {
        const String path = writeFile("accel.kelmsmact", std::string("<actions><group name=\"File\"><action name=\"actions/fileSave\" accel=\"") +
                                                             c.accel + "\"/></group></actions>");
        ActionGroupModel model(m_registry);
        // Text that is no shortcut does not make the load fail; only the row it belongs to is
        // affected.
        ASSERT_TRUE(model.load(path)) << c.accel;
        const ActionInfo& save = row(model, "File", L"actions/fileSave");
        // Save's default is Ctrl+S, so the cases expecting 0 and 0 prove something: a text that
        // cannot be read leaves the row without a shortcut, it does not leave the default in
        // place.
        EXPECT_EQ(save.flags(), c.flags) << c.accel;
        EXPECT_EQ(save.keyCode(), c.keyCode) << c.accel;
        if (save.hasShortcut()) {
            // The file holds no command id, so load has to put in the action's own, by which an
            // accelerator entry tells what it triggers.
            EXPECT_EQ(save.accelerator.GetCommand(), action(L"actions/fileSave").id) << c.accel;
        }
    }
}

TEST_F(SchemeTest, ARemovedShortcutReadsBackRemoved)
{
    const String path = file("undo.kelmsmact");
    {
        // This model is never applied and is gone before the next is built. The action still has
        // Ctrl+Z then, so only the file can bring the removal across.
        ActionGroupModel model(m_registry);
        row(model, "Edit", L"actions/undo").clearShortcut();
        ASSERT_TRUE(model.save(path, String()));
    }
    ActionGroupModel model(m_registry);
    ASSERT_TRUE(model.load(path));
    EXPECT_FALSE(row(model, "Edit", L"actions/undo").hasShortcut());
    model.apply();
    EXPECT_EQ(action(L"actions/undo").accelerator.GetKeyCode(), 0);
    // Applying a removal leaves the default alone, so the row can still be reset to Ctrl+Z later.
    EXPECT_EQ(action(L"actions/undo").defaultAccelerator.GetKeyCode(), 'Z');
}

TEST_F(SchemeTest, LoadingResetsTheNamedGroupsAndKeepsTheOthers)
{
    ActionGroupModel model(m_registry);
    // One change in a group the file names and two in groups it does not, each away from the
    // default, so that a reset and a kept value can be told apart.
    row(model, "File", L"actions/fileOpen").setShortcut(wxACCEL_ALT, 'O');
    row(model, "Edit", L"actions/editCopy").setShortcut(wxACCEL_ALT, 'C');
    row(model, "View", L"actions/setupCheck").setShortcut(0, WXK_F7);
    int resets = 0;
    // Connected before load() so that its notices are counted. An empty selection stands for a
    // change of the rows as a whole and adds one; a notice about certain cells adds nothing.
    group(model, "File").rows().changed.connect(
        [&resets](const kelm::ModelSelection& cells, const kelm::Model*) { resets += cells.isEmpty(); });
    // Only the fileSave element may take effect. The others miss in one way each: an action of
    // another group, an identifier in the wrong case, no name, a group name in the wrong case, an
    // unknown group and a group without a name.
    const String path = writeFile("groups.kelmsmact",
                                  "<actions name=\"Mine\">"
                                  "<group name=\"File\"><action name=\"actions/fileSave\" accel=\"F5\"/>"
                                  "<action name=\"actions/editCopy\" accel=\"F6\"/>"
                                  "<action name=\"actions/FileNew\" accel=\"F8\"/>"
                                  "<action accel=\"F10\"/></group>"
                                  "<group name=\"file\"><action name=\"actions/fileNew\" accel=\"F9\"/></group>"
                                  "<group name=\"Files\"><action name=\"actions/fileNew\" accel=\"F9\"/></group>"
                                  "<group><action name=\"actions/fileNew\" accel=\"F9\"/></group>"
                                  "</actions>");
    ASSERT_TRUE(model.load(path));
    EXPECT_EQ(model.schemeName, L"Mine");
    // File was named: its rows went to their defaults first, then Save took F5.
    EXPECT_EQ(row(model, "File", L"actions/fileOpen").flags(), wxACCEL_CTRL);
    // Alt+O from above is gone although the file does not mention Open: being in a named group is
    // enough to be reset.
    EXPECT_EQ(row(model, "File", L"actions/fileOpen").keyCode(), 'O');
    EXPECT_EQ(row(model, "File", L"actions/fileSave").keyCode(), WXK_F5);
    // Copy is not File's, a name differing in case is no name, nor are unknown groups:
    // File's New keeps its default.
    EXPECT_EQ(row(model, "File", L"actions/fileNew").keyCode(), 'N');
    EXPECT_EQ(row(model, "File", L"actions/fileNew").flags(), wxACCEL_CTRL);
    // Edit and View are not in the file and keep what they held.
    EXPECT_EQ(row(model, "Edit", L"actions/editCopy").flags(), wxACCEL_ALT);
    EXPECT_EQ(row(model, "View", L"actions/setupCheck").keyCode(), WXK_F7);
    // At least one, since how many notices a load sends is not fixed here.
    EXPECT_GE(resets, 1) << "a grid of the rows is told";
}

TEST_F(SchemeTest, DuplicateShortcutsFromAFileAreAccepted)
{
    const String path = writeFile("duplicates.kelmsmact",
                                  "<actions><group name=\"Edit\">"
                                  "<action name=\"actions/editCut\" accel=\"Ctrl+C\"/>"
                                  "<action name=\"actions/redo\" accel=\"F3\"/>"
                                  "<action name=\"actions/redo\" accel=\"F4\"/></group>"
                                  "<group name=\"View\"><action name=\"actions/setupCheck\" accel=\"Ctrl+C\"/></group>"
                                  "</actions>");
    ActionGroupModel model(m_registry);
    ASSERT_TRUE(model.load(path));
    // Cut and Check get Ctrl+C from the file, while Copy has it as its default. Loading neither
    // refuses the clash nor takes the keys from the earlier holder.
    for (const auto& [groupName, identifier] : {std::pair{"Edit", L"actions/editCut"}, std::pair{"Edit", L"actions/editCopy"},
                                                 std::pair{"View", L"actions/setupCheck"}}) {
        EXPECT_EQ(row(model, groupName, identifier).flags(), wxACCEL_CTRL) << groupName;
        EXPECT_EQ(row(model, groupName, identifier).keyCode(), 'C') << groupName;
    }
    // The later element for one row wins.
    EXPECT_EQ(row(model, "Edit", L"actions/redo").keyCode(), WXK_F4);
    // The first in group and row order is found.
    const actions::AcceleratorMatch found = model.findByAccelerator(wxACCEL_CTRL, 'C');
    ASSERT_TRUE(found);
    // Copy and the View row hold the same keys, but Cut stands before them.
    EXPECT_EQ(found.row->action, &action(L"actions/editCut"));
}

TEST_F(SchemeTest, NoFileLoadsNothing)
{
    ActionGroupModel model(m_registry);
    row(model, "Edit", L"actions/undo").clearShortcut();
    model.schemeName = L"kept";
    // A missing file is an ordinary case and gives false; a file that is there but cannot be read
    // as a scheme throws instead, even when it is empty.
    EXPECT_FALSE(model.load(file("missing.kelmsmact")));
    EXPECT_FALSE(row(model, "Edit", L"actions/undo").hasShortcut());
    EXPECT_EQ(model.schemeName, L"kept");
}

TEST_F(SchemeTest, AFileThatIsNoSchemeRaisesTheArchivesErrorAndChangesNothing)
{
    // The first five are not well-formed XML. The last two are, but their root element is not
    // "actions", though the File group inside would otherwise be usable.
    const char* const files[] = {
        "",
        "not xml at all",
        "<actions><group name=\"File\">",
        "<actions name=\"open><group name=\"File\"/></actions>",
        "<actions name=Mine><group name=\"File\"/></actions>",
        "<settings><group name=\"File\"><action name=\"actions/fileSave\" accel=\"F5\"/></group></settings>",
        "<group name=\"File\"><action name=\"actions/fileSave\" accel=\"F5\"/></group>",
    };
    for (const char* text : files) {
        ActionGroupModel model(m_registry);
        // Alt+S is neither the default nor in any of the files. If load() reset File before it had
        // read the text to its end, as it might with the unclosed third one, this row would be
        // back at Ctrl+S and the comparison below would fail.
        row(model, "File", L"actions/fileSave").setShortcut(wxACCEL_ALT, 'S');
        model.schemeName = L"kept";
        const std::vector<std::pair<int, int>> before = keys(model);
        EXPECT_THROW(model.load(writeFile("bad.kelmsmact", text)), kelm::ArchiveException) << text;
        EXPECT_EQ(keys(model), before) << text;
        EXPECT_EQ(model.schemeName, L"kept") << text;
    }
}

TEST_F(SchemeTest, ApplyGivesTheActionsTheRowsAndTheRegistryTheName)
{
    ActionGroupModel model(m_registry);
    row(model, "File", L"actions/fileSave").setShortcut(wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F2);
    row(model, "Edit", L"actions/undo").clearShortcut();
    row(model, "File", L"actions/fileSaveAs").setShortcut(wxACCEL_ALT, 'A');
    model.schemeName = L"Mine";
    model.apply();

    const Action& save = action(L"actions/fileSave");
    EXPECT_EQ(save.accelerator.GetFlags(), wxACCEL_CTRL | wxACCEL_SHIFT);
    EXPECT_EQ(save.accelerator.GetKeyCode(), WXK_F2);
    EXPECT_EQ(save.accelerator.GetCommand(), save.id);
    EXPECT_EQ(save.defaultAccelerator.GetKeyCode(), 'S') << "the default stays";
    EXPECT_EQ(action(L"actions/undo").accelerator.GetKeyCode(), 0);
    // Save As had no shortcut before, so its command id has to come with the new one.
    EXPECT_EQ(action(L"actions/fileSaveAs").accelerator.GetCommand(), action(L"actions/fileSaveAs").id);
    // In no group, so no row of the model stands for it and apply() passes it by.
    EXPECT_EQ(action(L"actions/exportXml").accelerator.GetKeyCode(), 'E');
    EXPECT_EQ(m_registry.schemeName, L"Mine");

    // A model built now starts from what was applied.
    ActionGroupModel after(m_registry);
    EXPECT_EQ(keys(after), keys(model));
    EXPECT_FALSE(after.isAllDefault());
}

TEST_F(SchemeTest, ApplyMarksOnlyTheActionsItChanges)
{
    // Clears the mark on each action first, so that any mark found afterwards was set by apply().
    for (OwnedAction& owned : m_actions)
        kelm::gui::wx::markActionChanged(owned.action, false);
    ActionGroupModel model(m_registry);
    row(model, "Tools", L"actions/programClock").setShortcut(0, WXK_F8);
    model.apply();
    for (const OwnedAction& owned : m_actions) {
        const bool marked = (owned.action.flags & Action::ContentDirty) != 0;
        // Checks both directions: the changed action must be marked and the others must not,
        // although apply() goes over their rows too.
        EXPECT_EQ(marked, owned.action.idText == L"actions/programClock") << owned.action.idText;
    }
}

TEST_F(SchemeTest, ResetToDefaultsUndoesEveryChangeAndTheName)
{
    ActionGroupModel model(m_registry);
    // The two changes are opposite: one takes away a default shortcut, the other gives a shortcut
    // to a row whose default is none. A reset has to restore the first and clear the second.
    row(model, "Edit", L"actions/undo").clearShortcut();
    row(model, "Context Menu", L"actions/context/renameView").setShortcut(0, WXK_F2);
    model.schemeName = L"Mine";
    EXPECT_FALSE(model.isAllDefault());
    model.resetToDefaults();
    EXPECT_TRUE(model.isAllDefault());
    EXPECT_TRUE(model.schemeName.empty());
    EXPECT_EQ(row(model, "Edit", L"actions/undo").keyCode(), 'Z');
    EXPECT_FALSE(row(model, "Context Menu", L"actions/context/renameView").hasShortcut());
}

TEST_F(SchemeTest, FindByAcceleratorGivesTheFirstRowWithThoseKeys)
{
    ActionGroupModel model(m_registry);
    struct Case
    {
        int flags;
        int keyCode;
        const char* group;
        const wchar_t* identifier;
    } cases[] = {
        {wxACCEL_CTRL, 'C', "Edit", L"actions/editCopy"},
        {wxACCEL_CTRL, 'S', "File", L"actions/fileSave"},
        {0, WXK_F11, "View", L"actions/toggleFullscreen"},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'G', "Edit", L"actions/ungroup"},
        // Flags and key code both must match.
        {wxACCEL_SHIFT, 'C', nullptr, nullptr},
        {wxACCEL_CTRL, 'W', nullptr, nullptr},
        // A shortcut outside the groups is not theirs.
        {wxACCEL_CTRL, 'E', nullptr, nullptr},
        // Rows without a shortcut do not clash.
        {0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const actions::AcceleratorMatch found = model.findByAccelerator(c.flags, c.keyCode);
        // A case without a group expects no match, and then the group pointer must be null as
        // well.
        if (c.group == nullptr) {
            EXPECT_FALSE(found) << c.flags << " " << c.keyCode;
            EXPECT_EQ(found.group, nullptr);
            continue;
        }
        ASSERT_TRUE(found) << c.flags << " " << c.keyCode;
        // Addresses are compared, not contents: the match points at the model's own group and row,
        // so a caller can change the row through it.
        EXPECT_EQ(found.group, &group(model, c.group));
        EXPECT_EQ(found.row, &row(model, c.group, c.identifier));
    }
}

// Adds the action handler's pass counter to the fixture. The handler is one shared instance and
// its count runs on from test to test, so the tests compare with a number taken just before the
// call.
class UserFileTest : public SchemeTest
{
protected:
    int fullPasses() const { return kelm::gui::wx::ActionHandler::instance().passCounts().fullPasses; }
};

TEST_F(UserFileTest, TheFilesLieInThePerUserDataFolder)
{
    const fs::path folder = kelm::AppDataFolder().toUtf8();
    EXPECT_EQ(actions::userActionsPath().toUtf8(), (folder / "user_actions.kelmsmact").string());
    std::error_code ignored;
    // Removed first so that the directory found below can only have been made by
    // actionSchemesFolder(). That call must therefore stay ahead of the is_directory check.
    fs::remove_all(folder / "action_schemes", ignored);
    EXPECT_EQ(actions::actionSchemesFolder().toUtf8(), (folder / "action_schemes").string());
    EXPECT_TRUE(fs::is_directory(folder / "action_schemes"));
    // Under the test's sandbox, never the real home.
    EXPECT_EQ(folder.string().rfind(testsupport::sandboxRoot().string(), 0), 0U);
}

TEST_F(UserFileTest, WithoutAUserFileNothingChanges)
{
    const int passes = fullPasses();
    actions::loadUserActions(m_registry);
    // Goes over the whole table, so the two actions outside the groups are checked too.
    for (const TestActionSpec& spec : TestActions) {
        const Action& a = action(spec.identifier);
        EXPECT_EQ(a.accelerator.GetFlags(), a.defaultAccelerator.GetFlags()) << spec.identifier;
        EXPECT_EQ(a.accelerator.GetKeyCode(), a.defaultAccelerator.GetKeyCode()) << spec.identifier;
    }
    EXPECT_TRUE(m_registry.schemeName.empty());
    // With no file there is nothing to apply, so the handler must not be made to run a pass
    // either.
    EXPECT_EQ(fullPasses(), passes);
}

TEST_F(UserFileTest, AUserFileNamingMineIsAppliedAndReapplied)
{
    testsupport::writeFile(actions::userActionsPath().toUtf8(),
                           "<actions name=\"Mine\"><group name=\"File\">"
                           "<action name=\"actions/fileSave\" accel=\"Ctrl+Shift+F2\"/>"
                           "<action name=\"actions/exportXml\" accel=\"F5\"/></group>"
                           "<group name=\"Edit\"><action name=\"actions/undo\" accel=\"\"/></group></actions>");
    // Taken right before the load, so that exactly one pass can be put down to it.
    const int passes = fullPasses();
    actions::loadUserActions(m_registry);
    EXPECT_EQ(m_registry.schemeName, L"Mine");
    EXPECT_EQ(action(L"actions/fileSave").accelerator.GetFlags(), wxACCEL_CTRL | wxACCEL_SHIFT);
    EXPECT_EQ(action(L"actions/fileSave").accelerator.GetKeyCode(), WXK_F2);
    EXPECT_EQ(action(L"actions/undo").accelerator.GetKeyCode(), 0);
    // Not a group's action: it keeps its own shortcut.
    EXPECT_EQ(action(L"actions/exportXml").accelerator.GetKeyCode(), 'E');
    EXPECT_EQ(fullPasses(), passes + 1) << "the handler re-applies the actions at once";
    // The pass has already run inside the load, so no further one may be left waiting.
    EXPECT_FALSE(kelm::gui::wx::ActionHandler::instance().rebuildRequested());
}

TEST_F(UserFileTest, SaveUserFileWritesWhatStartUpReads)
{
    {
        ActionGroupModel model(m_registry);
        row(model, "Screen", L"actions/screenClear").setShortcut(wxACCEL_CTRL | wxACCEL_ALT, WXK_DELETE);
        model.schemeName = L"Mine";
        // Saved without apply(), so the actions still hold their old shortcuts and the new one can
        // reach them only through the file.
        ASSERT_TRUE(model.saveUserFile());
    }
    actions::loadUserActions(m_registry);
    EXPECT_EQ(action(L"actions/screenClear").accelerator.GetFlags(), wxACCEL_CTRL | wxACCEL_ALT);
    EXPECT_EQ(action(L"actions/screenClear").accelerator.GetKeyCode(), WXK_DELETE);
    EXPECT_EQ(m_registry.schemeName, L"Mine");
}

TEST_F(UserFileTest, ABrokenUserFileRaisesTheArchivesErrorWithNoShortcutChanged)
{
    // The first text breaks off after a complete action element, so a reader that applied elements
    // as it met them would already have set F5. The second is well-formed but has another root
    // element.
    for (const char* text : {"<actions name=\"Mine\"><group name=\"File\"><action name=\"actions/fileSave\" accel=\"F5\"/>",
                             "<recent_files last_file=\"\"/>"}) {
        testsupport::writeFile(actions::userActionsPath().toUtf8(), text);
        // The exception leaves loadUserActions(), so its caller has to be ready for it. Unlike a
        // missing file, a broken one is not passed over in silence.
        EXPECT_THROW(actions::loadUserActions(m_registry), kelm::ArchiveException) << text;
        EXPECT_EQ(action(L"actions/fileSave").accelerator.GetKeyCode(), 'S') << text;
        EXPECT_TRUE(m_registry.schemeName.empty()) << text;
    }
}

} // namespace
