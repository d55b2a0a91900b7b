// Shortcut schemes against their file format and the rules of reading one: what a saved file
// holds exactly, how a file's groups and rows reach the model, what apply does to the actions,
// and what malformed files do (an error, nothing changed).
#include "registry/actions_registry.h"
#include "schemes/actions_actiongroup.h"
#include "schemes/actions_groupmodel.h"
#include "schemes/actions_userfile.h"


#include "data/kelm_archiveexception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "system/kelm_path.h"

#include "support/actions_testresources.h"

#include "testsupport.h"
#include "testsupport_gui.h"
#include "testsupport_xmltree.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using actions::ActionGroup;
using actions::ActionGroupModel;
using actions::ActionInfo;
using actions::ActionRegistry;
using kelm::gui::wx::Action;

// The flags as plain ints, the type GetFlags returns, so a combination such as Ctrl | Shift goes
// straight into a Keys pair and compares with what an entry reports.
constexpr int Alt = wxACCEL_ALT;
constexpr int Ctrl = wxACCEL_CTRL;
constexpr int Shift = wxACCEL_SHIFT;

using Keys = std::pair<int, int>;   // flags, key code
// A default constructed wxAcceleratorEntry has flags 0 and key code 0, so this pair stands for a
// row or action without a shortcut.
constexpr Keys NoKeys{0, 0};

// Reduces an entry to what the user presses. The command id is left out on purpose: rows and
// actions then compare by keys alone, and the tests that care about the id check GetCommand
// separately.
Keys keysOf(const wxAcceleratorEntry& entry)
{
    return {entry.GetFlags(), entry.GetKeyCode()};
}

// The per-user data folder moved into a fresh temporary folder for the scope's life.
class DataFolderScope
{
public:
    // Members are built in the order they are declared, so the temporary folder exists first and
    // the old override is saved next, both before the body replaces it. If creating the folder
    // throws, the override has not been touched yet.
    DataFolderScope() : m_previous(kelm::AppDataFolderOverride())
    {
        kelm::AppDataFolderOverride() = kelm::String(m_folder.path().wstring());
    }
    // The body runs before the members are destroyed, so the old override is back in force before
    // the temporary folder object goes away.
    ~DataFolderScope() { kelm::AppDataFolderOverride() = m_previous; }
    // A copy would put the previous override back a second time, perhaps in the middle of another
    // scope, so the scope can be neither copied nor assigned.
    DataFolderScope(const DataFolderScope&) = delete;
    DataFolderScope& operator=(const DataFolderScope&) = delete;

    const testsupport::TempDir& folder() const { return m_folder; }

private:
    testsupport::TempDir m_folder;
    kelm::String m_previous;
};

// The child list describeXmlFile gives for a scheme without any changed row. Groups are written
// even when they are empty, and a group without rows has no brackets after it. The tests place
// this text between the brackets of the root.
const std::string AllGroupsEmpty = "group(name=File) group(name=Edit) group(name=View) group(name=Screen) "
                                   "group(name=Tools) group(name=Configure) group(name=Context Menu)";

// Every identifier of the registry, grouped or not: apply must leave the ungrouped ones alone.
const char* const AllIdentifiers[] = {
    "actions/fileNew", "actions/fileOpen", "actions/fileSave", "actions/fileSaveAs",
    "actions/fileSaveNewVersion", "actions/uploadToDisplay", "actions/downloadFromDisplay",
    "actions/exportSetupBinary", "actions/exportRawSetup", "actions/exportLockedSetup",
    "actions/exportLoggerSetup", "actions/exportXml", "actions/importXml", "actions/lockLayout",
    "actions/audit", "actions/editObsidia", "actions/fileConvertSetup", "actions/closeSetup",
    "actions/exit", "actions/undo", "actions/redo", "actions/undoHistory", "actions/editCut",
    "actions/editCopy", "actions/editPaste", "actions/editDelete", "actions/selectAll",
    "actions/selectNone", "actions/group", "actions/ungroup", "actions/raise", "actions/lower",
    "actions/raiseToTop", "actions/lowerToBottom", "actions/selectPrevious", "actions/selectNext",
    "actions/screenClear", "actions/screenMove", "actions/screenDuplicate", "actions/screenImport",
    "actions/screenExport", "actions/screenSelect", "actions/screenEnable", "actions/resetWorkspaceLayout",
    "actions/toggleFullscreen", "actions/hexCanIDs", "actions/setupCheck", "actions/programClock",
    "actions/uploadFirmware", "actions/uniqueFonts", "actions/trackDB", "actions/unitPreferences",
    "actions/preferences", "actions/keyboardShortcuts", "actions/darkTheme",
    "actions/openLastSetupAtStartup", "actions/help", "actions/about", "actions/checkForUpdate",
    "actions/checkForUpdateTest", "actions/updateUseBetaChannel", "actions/context/configureView",
    "actions/context/renameView", "actions/context/screenShot", "actions/context/copySensor",
    "actions/context/pasteSensor",
};

// Gives each test its own data folder, frame, handlers and registry, so keys put in force by one
// test do not reach the next. Most tests edit an ActionGroupModel, which is a working copy of the
// registry's keys. The registry's actions change when a model is applied or a user file is loaded.
class SchemeRules : public ::testing::Test
{
protected:
    SchemeRules() : frame(new kelm::gui::wx::Frame(nullptr, L"scheme rules"))
    {
        // The help has to be loaded before the registry is built. The tests expect a new registry
        // to hold shortcuts such as Ctrl+S for Save and F1 for Help from the start.
        actions_test::loadShippedHelp();
        registry = std::make_unique<ActionRegistry>(*frame, handlers);
    }
    // The registry was built on the frame, so it must go first. Leaving it to the member
    // destructors would be too late, because they run after this body, when the frame is already
    // deleted. The frame is deleted directly because Destroy on a top level window may wait for
    // idle time.
    ~SchemeRules() override
    {
        registry.reset();
        delete frame;
    }

    // Finds a row by the identifier of its action and returns a reference into the model, so edits
    // through it change that model. Do not hold the reference across a change in the number of
    // rows, which can move them.
    ActionInfo& row(ActionGroupModel& model, const char* identifier)
    {
        for (const actions::ActionGroupPtr& group : model.rows()) {
            for (ActionInfo& info : group->rows().rows()) {
                if (info.action->idText == kelm::String(identifier))
                    return info;
            }
        }
        // A fatal assertion needs a void function, so an unknown identifier is recorded as a plain
        // failure. The static row gives the caller something valid to refer to until the test
        // ends.
        ADD_FAILURE() << "no row " << identifier;
        static ActionInfo none;
        return none;
    }
    // Reads the keys of the working copy, whereas action() below reaches the registry's live
    // action. Comparing the two shows whether an edit or a load has been applied yet.
    Keys rowKeys(ActionGroupModel& model, const char* identifier) { return keysOf(row(model, identifier).accelerator); }
    // The result of find is dereferenced at once, so the identifier must be one the registry
    // knows.
    Action& action(const char* identifier) { return *registry->find(identifier); }

    // Writes the text as given, so a test can hand over malformed XML as easily as a valid scheme.
    // Loops reuse one file name, and each pass replaces the content of the pass before.
    std::filesystem::path writeScheme(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = data.folder() / name;
        testsupport::writeFile(path, text);
        return path;
    }
    // Goes through the wide string, so a temporary path with characters outside the narrow code
    // page survives the conversion.
    static kelm::String str(const std::filesystem::path& path) { return kelm::String(path.wstring()); }

    // Every row's keys, for showing that something changed nothing.
    static std::vector<Keys> allRows(const ActionGroupModel& model)
    {
        // The keys are collected by position, group by group and then row by row. Two lists are
        // comparable because the models are built with the same groups and rows in the same order.
        std::vector<Keys> keys;
        for (const actions::ActionGroupPtr& group : model.rows()) {
            for (const ActionInfo& info : group->rows().rows())
                keys.push_back({info.flags(), info.keyCode()});
        }
        return keys;
    }
    // Every registry action's current keys by identifier.
    std::map<std::string, Keys> allActions() const
    {
        // Walks AllIdentifiers rather than the groups, so actions such as Help, which no model row
        // covers, are compared too. Keying by identifier makes a failed comparison name the action
        // that differs.
        std::map<std::string, Keys> keys;
        for (const char* identifier : AllIdentifiers)
            keys[identifier] = keysOf(registry->find(identifier)->accelerator);
        return keys;
    }

    // Declared first, so the temporary data folder is in force before the frame and the registry
    // are built and stays so until they are gone.
    DataFolderScope data;
    // Owned by the fixture and deleted by hand in the destructor, after the registry.
    kelm::gui::wx::Frame* frame;
    // Passed to the registry's constructor, so it is declared before the registry and outlives it.
    actions::AppMainFrameHandlers handlers;
    std::unique_ptr<ActionRegistry> registry;
};

// The groups and their rows as the model must build them, in order.
const std::vector<std::pair<std::string, std::vector<const char*>>> GroupTable = {
    {"File",
     {"actions/fileNew", "actions/fileOpen", "actions/fileSave", "actions/fileSaveAs", "actions/fileSaveNewVersion",
      "actions/uploadToDisplay", "actions/downloadFromDisplay", "actions/closeSetup", "actions/exit"}},
    {"Edit",
     {"actions/undo", "actions/redo", "actions/undoHistory", "actions/editCut", "actions/editCopy", "actions/editPaste",
      "actions/editDelete", "actions/selectAll", "actions/selectNone", "actions/group", "actions/ungroup",
      "actions/raise", "actions/lower", "actions/raiseToTop", "actions/lowerToBottom", "actions/selectPrevious",
      "actions/selectNext"}},
    {"View", {"actions/resetWorkspaceLayout", "actions/toggleFullscreen", "actions/setupCheck"}},
    {"Screen",
     {"actions/screenClear", "actions/screenMove", "actions/screenDuplicate", "actions/screenImport",
      "actions/screenExport", "actions/screenSelect", "actions/screenEnable"}},
    {"Tools", {"actions/programClock", "actions/uploadFirmware"}},
    {"Configure", {"actions/unitPreferences", "actions/preferences", "actions/keyboardShortcuts"}},
    {"Context Menu", {"actions/context/configureView", "actions/context/renameView", "actions/context/screenShot"}},
};

// ---------------------------------------------------------------------------------------------
// The model

TEST_F(SchemeRules, TheSevenGroupsHoldTheirRowsInOrderWithTheActionsCurrentKeys)
{
    // A key the user has in force, not the default, is what a new working copy starts from.
    kelm::gui::wx::setActionAccelerator(action("actions/fileSave"), Ctrl | Shift, WXK_F2);
    // Built after the key above was changed, since the rows take their keys from the actions when
    // the model is constructed.
    ActionGroupModel model(*registry);
    // Fatal, as the loop below indexes the model's groups with the table's positions. The row
    // count inside the loop is asserted for the same reason.
    ASSERT_EQ(model.rows().size(), GroupTable.size());
    for (std::size_t g = 0; g < GroupTable.size(); ++g) {
        const ActionGroup& group = *model.rows()[g];
        EXPECT_EQ(group.name(), kelm::String(GroupTable[g].first));
        EXPECT_EQ(model.traits().getDisplayText(model.rows()[g], 0), kelm::String(GroupTable[g].first));
        const auto& identifiers = GroupTable[g].second;
        ASSERT_EQ(group.rows().rows().size(), identifiers.size()) << GroupTable[g].first;
        for (std::size_t r = 0; r < identifiers.size(); ++r) {
            const ActionInfo& info = group.rows().rows()[r];
            // Compares pointers: a row must refer to the registry's own action, because apply
            // writes the keys through to it.
            EXPECT_EQ(info.action, registry->find(identifiers[r])) << identifiers[r];
            EXPECT_EQ(keysOf(info.accelerator), keysOf(info.action->accelerator)) << identifiers[r];
        }
    }
    EXPECT_EQ(rowKeys(model, "actions/fileSave"), (Keys{Ctrl | Shift, WXK_F2}));
    // The working copy starts without a scheme name. A name comes from a loaded file or is set by
    // the caller.
    EXPECT_TRUE(model.schemeName.empty());
    EXPECT_EQ(&model.registry(), registry.get());
}

TEST_F(SchemeRules, TheColumnsShowThePlainLabelAndTheRowsShortcut)
{
    struct Case
    {
        const char* identifier;
        const wchar_t* action;
        const wchar_t* shortcut;
    };
    // The displayed text puts Shift before Ctrl, so Save Setup As shows Shift+Ctrl+S. A saved file
    // uses the other order, as in Ctrl+Shift+F2. The two forms are separate, and changing one must
    // not change the other. Exit has no shortcut and must show an empty text.
    const Case cases[] = {
        {"actions/fileSave", L"Save Setup", L"Ctrl+S"},
        {"actions/fileSaveAs", L"Save Setup As...", L"Shift+Ctrl+S"},
        {"actions/editCut", L"Cut", L"Ctrl+X"},
        {"actions/exit", L"Exit", L""},
        {"actions/selectPrevious", L"Select Previous", L"Alt+Left"},
        {"actions/toggleFullscreen", L"Toggle Fullscreen Mode", L"F11"},
    };
    ActionGroupModel model(*registry);
    const actions::ActionFieldTraits traits;
    ASSERT_EQ(traits.columnCount(), 2);
    EXPECT_EQ(kelm::field_traits::titleOf(traits.column(0)), L"Action");
    EXPECT_EQ(kelm::field_traits::titleOf(traits.column(1)), L"Shortcut");
    // The model has traits of its own that describe the groups. ActionFieldTraits describes the
    // rows inside a group, which is why the titles come from two objects.
    EXPECT_EQ(kelm::field_traits::titleOf(model.traits().column(0)), L"Category");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const ActionInfo& info = row(model, c.identifier);
        EXPECT_EQ(traits.getDisplayText(info, actions::ActionFieldTraits::ActionColumn), c.action);
        EXPECT_EQ(traits.getDisplayText(info, actions::ActionFieldTraits::ShortcutColumn), c.shortcut);
    }
    // The shortcut column follows the row, not the action.
    row(model, "actions/exit").setShortcut(Ctrl, 'Q');
    EXPECT_EQ(traits.getDisplayText(row(model, "actions/exit"), actions::ActionFieldTraits::ShortcutColumn),
              L"Ctrl+Q");
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(SchemeRules, AllDefaultsWriteTheRootAndSevenEmptyGroups)
{
    struct Case
    {
        const char* schemeName;
        const char* nameArgument;
        std::string root;
    };
    // The name argument wins when it is not empty; otherwise the model's schemeName is written.
    // With both empty the attribute is still there with an empty value, which a later load reads
    // as an empty name and not as a missing one.
    const Case cases[] = {
        {"", "", "actions(name=)"},
        {"Mine", "", "actions(name=Mine)"},
        {"Mine", "Other", "actions(name=Other)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        ActionGroupModel model(*registry);
        model.schemeName = c.schemeName;
        const std::filesystem::path path = data.folder() / "defaults.kelmsmact";
        EXPECT_TRUE(model.save(str(path), c.nameArgument));
        EXPECT_EQ(testsupport::describeXmlFile(path), c.root + "[" + AllGroupsEmpty + "]");
    }
}

TEST_F(SchemeRules, OnlyChangedRowsAreWrittenInRowOrderWithRemovedKeysEmpty)
{
    ActionGroupModel model(*registry);
    // Edited out of row order: the file follows the rows.
    row(model, "actions/selectNext").setShortcut(Alt, WXK_LEFT);
    // Undo has Ctrl+Z by default, so its removal has to be written as an empty accel. Leaving the
    // row out of the file would mean the default and bring Ctrl+Z back.
    row(model, "actions/undo").clearShortcut();
    row(model, "actions/fileSave").setShortcut(Ctrl | Shift, WXK_F2);
    row(model, "actions/fileNew").setShortcut(0, WXK_F5);
    row(model, "actions/context/renameView").clearShortcut();
    // Changed and changed back: the same as never changed.
    row(model, "actions/fileOpen").setShortcut(0, WXK_F9);
    // Open has no default shortcut, so clearing it is the way back to its default. Copy has one
    // and needs Ctrl+C set again.
    row(model, "actions/fileOpen").clearShortcut();
    row(model, "actions/editCopy").setShortcut(Ctrl, 'Q');
    row(model, "actions/editCopy").setShortcut(Ctrl, 'C');
    // A row whose action has no identifier cannot be named in a file.
    model.rows()[0]->rows().rows().push_back(ActionInfo{&registry->recentFiles[0], wxAcceleratorEntry(0, WXK_F8)});

    const std::filesystem::path path = data.folder() / "changed.kelmsmact";
    EXPECT_TRUE(model.save(str(path), L"Mine"));
    // Five changed rows remain. Undo stands before Select Next although it was edited later, and
    // New stands before Save for the same reason. Open and Copy are back at their defaults, and
    // the extra row with F8 has no identifier, so none of the three appears.
    EXPECT_EQ(testsupport::describeXmlFile(path),
              "actions(name=Mine)["
              "group(name=File)[action(name=actions/fileNew,accel=F5) "
              "action(name=actions/fileSave,accel=Ctrl+Shift+F2)] "
              "group(name=Edit)[action(name=actions/undo,accel=) action(name=actions/selectNext,accel=Alt+Left)] "
              "group(name=View) group(name=Screen) group(name=Tools) group(name=Configure) "
              "group(name=Context Menu)[action(name=actions/context/renameView,accel=)]]");
}

TEST_F(SchemeRules, SavingOverAnExistingFileReplacesIt)
{
    const std::filesystem::path path = data.folder() / "again.kelmsmact";
    {
        ActionGroupModel model(*registry);
        row(model, "actions/undo").clearShortcut();
        // Saved but not applied, so the registry still holds Ctrl+Z for Undo.
        model.save(str(path), L"First");
    }
    // A new model therefore starts from the defaults, and saving it must leave nothing of the
    // first file, neither the name First nor the entry for Undo.
    ActionGroupModel model(*registry);
    model.save(str(path), L"Second");
    EXPECT_EQ(testsupport::describeXmlFile(path), "actions(name=Second)[" + AllGroupsEmpty + "]");
    // Nothing of the safe save is left beside the file.
    for (const std::string& entry : testsupport::folderEntries(data.folder().path()))
        EXPECT_TRUE(entry == "again.kelmsmact" || std::filesystem::is_directory(data.folder() / entry)) << entry;
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(SchemeRules, AnAccelTextIsParsedAndAnythingElseRemovesTheShortcut)
{
    struct Case
    {
        const char* attribute;   // the accel attribute as written in the file, or none
        Keys keys;
    };
    // Modifiers are accepted in either case, in any order and with plus or minus between them, so
    // the first three texts give the same keys. Text that names no key gives no shortcut, even
    // when its modifiers are valid. The last two texts begin with a valid Ctrl+S followed by a
    // character reference; the whole text must fail and not be cut down to its valid beginning.
    const Case cases[] = {
        {R"(accel="Ctrl+Shift+F2")", {Ctrl | Shift, WXK_F2}},
        {R"(accel="ctrl-shift-f2")", {Ctrl | Shift, WXK_F2}},
        {R"(accel="SHIFT+CTRL+F2")", {Ctrl | Shift, WXK_F2}},
        {R"(accel="Alt+Left")", {Alt, WXK_LEFT}},
        {R"(accel="F11")", {0, WXK_F11}},
        {R"(accel="Ctrl+Alt+S")", {Ctrl | Alt, 'S'}},
        {R"(accel="Shift-Ctrl-G")", {Ctrl | Shift, 'G'}},
        {R"(accel="Del")", {0, WXK_DELETE}},
        {R"(accel="ESC")", {0, WXK_ESCAPE}},
        {R"(accel="Ctrl+TAB")", {Ctrl, WXK_TAB}},
        {R"(accel="")", NoKeys},
        {"", NoKeys},
        {R"(accel="garbage")", NoKeys},
        {R"(accel="Ctrl+")", NoKeys},
        {R"(accel="Ctrl+Shift")", NoKeys},
        {R"(accel="Ctrl+NoSuchKey")", NoKeys},
        {R"x(accel="$(reboot)")x", NoKeys},
        {R"x(accel="&lt;script&gt;alert(1)&lt;/script&gt;")x", NoKeys},
        {R"(accel="Ctrl+S&#10;F2")", NoKeys},
        {R"(accel="Ctrl+S&#0;")", NoKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ActionGroupModel model(*registry);
        // Save is used because its default is Ctrl+S. A result without keys then proves that the
        // attribute removed the shortcut, as a skipped element would have left Ctrl+S in place.
        const auto path = writeScheme("accel.kelmsmact", std::string(R"(<actions name="T"><group name="File">)") +
                                                             R"(<action name="actions/fileSave" )" + c.attribute +
                                                             "/></group></actions>");
        // A bad accel text is no error of the file: the load still succeeds and the one row loses
        // its shortcut.
        ASSERT_TRUE(model.load(str(path)));
        const ActionInfo& save = row(model, "actions/fileSave");
        EXPECT_EQ(keysOf(save.accelerator), c.keys);
        // A parsed accelerator must carry the id of its action as its command, or pressing the
        // keys would not lead to that action. Without keys there is no command to check.
        if (c.keys != NoKeys) {
            EXPECT_EQ(save.accelerator.GetCommand(), save.action->id);
        }
        // Save As has no element in the file and must keep its default, so one row's text does not
        // spill over to its neighbour.
        EXPECT_EQ(rowKeys(model, "actions/fileSaveAs"), (Keys{Ctrl | Shift, 'S'}));
    }
}

TEST_F(SchemeRules, AGroupInTheFileStartsFromItsDefaultsAndGroupsNotInItKeepTheirRows)
{
    ActionGroupModel model(*registry);
    // Edits in three groups, of which the file below names only File. New has no default and Save
    // has one, so both kinds of reset are seen.
    row(model, "actions/fileNew").setShortcut(0, WXK_F5);
    row(model, "actions/fileSave").setShortcut(0, WXK_F2);
    row(model, "actions/undo").setShortcut(0, WXK_F3);
    row(model, "actions/programClock").setShortcut(Ctrl, 'K');
    const auto path = writeScheme("file.kelmsmact", R"(<actions name="Only File"><group name="File">)"
                                                    R"(<action name="actions/fileOpen" accel="Ctrl+O"/>)"
                                                    R"(</group></actions>)");
    ASSERT_TRUE(model.load(str(path)));
    EXPECT_EQ(model.schemeName, L"Only File");
    // File was named, so it first goes back to its defaults: New loses F5 and Save returns from F2
    // to Ctrl+S. Then the file's own element gives Open Ctrl+O. Undo with F3 and Program Clock
    // with Ctrl+K belong to groups the file does not name and stay as edited.
    EXPECT_EQ(rowKeys(model, "actions/fileNew"), NoKeys);
    EXPECT_EQ(rowKeys(model, "actions/fileSave"), (Keys{Ctrl, 'S'}));
    EXPECT_EQ(rowKeys(model, "actions/fileOpen"), (Keys{Ctrl, 'O'}));
    EXPECT_EQ(rowKeys(model, "actions/undo"), (Keys{0, WXK_F3}));
    EXPECT_EQ(rowKeys(model, "actions/programClock"), (Keys{Ctrl, 'K'}));
    // Reading touches the working copy only.
    EXPECT_EQ(keysOf(action("actions/fileOpen").accelerator), NoKeys);
}

TEST_F(SchemeRules, AGroupElementOfNoExactGroupNameIsSkippedWhole)
{
    // Each file on its own: a later File element would reset File again and hide a wrong match.
    struct Case
    {
        const char* open;
        const char* close;
    };
    // Names must match exactly, including case and spaces, and so must the element name itself. A
    // group without a name or with an empty one matches nothing.
    const Case cases[] = {
        {R"(<group name="file">)", "</group>"},  {R"(<group name="FILE">)", "</group>"},
        {R"(<group name="Bogus">)", "</group>"}, {R"(<group name="File ">)", "</group>"},
        {R"(<group name=" File">)", "</group>"}, {"<group>", "</group>"},
        {R"(<group name="">)", "</group>"},      {R"(<Group name="File">)", "</Group>"},
        {R"(<other name="File">)", "</other>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        ActionGroupModel model(*registry);
        // F4 is neither Save's default nor the key in the file, so the three outcomes can be told
        // apart: Ctrl+S would mean the group was reset, F2 that its rows were read, and F4 that it
        // was skipped.
        row(model, "actions/fileSave").setShortcut(0, WXK_F4);
        const auto path = writeScheme("group.kelmsmact", std::string(R"(<actions name="S">)") + c.open +
                                                             R"(<action name="actions/fileSave" accel="F2"/>)" +
                                                             R"(<action name="actions/fileNew" accel="F2"/>)" +
                                                             c.close + "</actions>");
        ASSERT_TRUE(model.load(str(path)));
        // File was not named, so it keeps its rows, the edit included.
        EXPECT_EQ(rowKeys(model, "actions/fileSave"), (Keys{0, WXK_F4}));
        EXPECT_EQ(rowKeys(model, "actions/fileNew"), NoKeys);
        // The search covers the rows of every group, so F2 did not end up in some other group
        // either.
        EXPECT_FALSE(model.findByAccelerator(0, WXK_F2));
    }
}

TEST_F(SchemeRules, AnActionElementOfNoExactRowOfItsGroupIsSkipped)
{
    // Besides wrong spelling, the list holds real identifiers that do not belong here: Undo is a
    // row of Edit, while Export XML and Help are in no group. An element counts only if its action
    // is a row of the group around it.
    const char* const elements[] = {
        R"(<action name="actions/FileSave" accel="F2"/>)",  R"(<action name="actions/filesave" accel="F2"/>)",
        R"(<action name="actions/fileSave " accel="F2"/>)", R"(<action name="fileSave" accel="F2"/>)",
        R"(<action name="actions/undo" accel="F2"/>)",      R"(<action name="actions/exportXml" accel="F2"/>)",
        R"(<action name="actions/help" accel="F2"/>)",      R"(<action accel="F2"/>)",
        R"(<action name="" accel="F2"/>)",                  R"(<Action name="actions/fileSave" accel="F2"/>)",
        R"(<item name="actions/fileSave" accel="F2"/>)",
    };
    for (const char* element : elements) {
        SCOPED_TRACE(element);
        ActionGroupModel model(*registry);
        // F4 must disappear this time. The group element is valid, so File is reset to its
        // defaults even though the element inside it is skipped.
        row(model, "actions/fileSave").setShortcut(0, WXK_F4);
        row(model, "actions/undo").setShortcut(0, WXK_F3);
        const auto path = writeScheme("row.kelmsmact", std::string(R"(<actions name="S"><group name="File">)") +
                                                           element + "</group></actions>");
        ASSERT_TRUE(model.load(str(path)));
        // File was named: its rows are back to their defaults and nothing took F2.
        EXPECT_EQ(rowKeys(model, "actions/fileSave"), (Keys{Ctrl, 'S'}));
        EXPECT_FALSE(model.findByAccelerator(0, WXK_F2));
        // Edit was not named, whatever File's element said of Undo.
        EXPECT_EQ(rowKeys(model, "actions/undo"), (Keys{0, WXK_F3}));
        // Rows outside every group keep the help's shortcut on the action.
        EXPECT_EQ(keysOf(action("actions/help").accelerator), (Keys{0, WXK_F1}));
    }
}

TEST_F(SchemeRules, LaterElementsWinAndDuplicateKeysAreAccepted)
{
    ActionGroupModel model(*registry);
    // Traced through: the first File gives Save F2, Open F3 and then Save F3. Edit gives Undo F3
    // as well, and the shared key is accepted. The second File resets the whole group and sets
    // Exit to Ctrl+Q, so of the earlier elements only Undo's remains in effect.
    const auto path = writeScheme("dupes.kelmsmact", R"(<actions name="D"><group name="File">)"
                                                     R"(<action name="actions/fileSave" accel="F2"/>)"
                                                     R"(<action name="actions/fileOpen" accel="F3"/>)"
                                                     R"(<action name="actions/fileSave" accel="F3"/>)"
                                                     R"(</group><group name="Edit">)"
                                                     R"(<action name="actions/undo" accel="F3"/>)"
                                                     R"(</group><group name="File">)"
                                                     R"(<action name="actions/exit" accel="Ctrl+Q"/>)"
                                                     R"(</group></actions>)");
    ASSERT_TRUE(model.load(str(path)));
    EXPECT_EQ(rowKeys(model, "actions/undo"), (Keys{0, WXK_F3}));
    EXPECT_EQ(rowKeys(model, "actions/exit"), (Keys{Ctrl, 'Q'}));
    // The second File element starts that group from its defaults again.
    EXPECT_EQ(rowKeys(model, "actions/fileSave"), (Keys{Ctrl, 'S'}));
    EXPECT_EQ(rowKeys(model, "actions/fileOpen"), NoKeys);
}

TEST_F(SchemeRules, TheSchemeNameIsReadOnlyWhenTheFileHasOne)
{
    struct Case
    {
        const char* root;
        const wchar_t* name;
    };
    // An empty name replaces the one the model had, but a missing attribute leaves it alone, so
    // the third root still shows Before. Character and entity references arrive decoded.
    const Case cases[] = {
        {R"(<actions name="Mine">)", L"Mine"},
        {R"(<actions name="">)", L""},
        {R"(<actions>)", L"Before"},
        {R"(<actions name="caf&#233; &amp; co">)", L"caf\u00E9 & co"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        ActionGroupModel model(*registry);
        model.schemeName = L"Before";
        const auto path = writeScheme("named.kelmsmact", std::string(c.root) + "</actions>");
        ASSERT_TRUE(model.load(str(path)));
        EXPECT_EQ(model.schemeName, c.name);
        // None of these files names a group, so no row is touched, and the scheme name has no part
        // in whether the model counts as default.
        EXPECT_TRUE(model.isAllDefault());
    }
}

TEST_F(SchemeRules, RemovingUndoSavesAnEmptyAccelThatReadsBackAsNoShortcut)
{
    const std::filesystem::path path = data.folder() / "undo.kelmsmact";
    {
        ActionGroupModel model(*registry);
        row(model, "actions/undo").clearShortcut();
        model.save(str(path), L"");
    }
    ActionGroupModel model(*registry);
    // Confirms the starting point: the new model has Ctrl+Z, so the missing shortcut after the
    // load can only have come from the file.
    ASSERT_EQ(rowKeys(model, "actions/undo"), (Keys{Ctrl, 'Z'}));
    ASSERT_TRUE(model.load(str(path)));
    EXPECT_EQ(rowKeys(model, "actions/undo"), NoKeys);
    // A removed shortcut differs from the default just as a changed one does.
    EXPECT_FALSE(model.isAllDefault());
}

TEST_F(SchemeRules, RandomEditsSurviveASaveAndALoad)
{
    // Chosen to strain the text form of the keys. Plus and minus are also the separators between
    // modifiers, so Ctrl with either one must still be read back as a key. Number pad keys must
    // stay distinct from their main keyboard counterparts, for example WXK_NUMPAD_ADD from '+'.
    // NoKeys covers removal.
    const Keys pool[] = {
        NoKeys, {Ctrl, 'S'}, {Ctrl | Shift, WXK_F2}, {Alt, WXK_LEFT}, {0, WXK_F11}, {Ctrl | Alt | Shift, 'Q'},
        {0, WXK_DELETE}, {Shift, WXK_F1}, {Ctrl, WXK_TAB}, {0, WXK_ESCAPE}, {Ctrl, '1'}, {Alt, WXK_F4},
        {Ctrl, WXK_HOME}, {Shift, WXK_PAGEDOWN}, {Ctrl, ','}, {Alt, WXK_RETURN}, {Ctrl | Shift, WXK_INSERT},
        {0, WXK_F24}, {Ctrl, WXK_BACK}, {Shift, WXK_SPACE}, {Ctrl, '+'}, {Ctrl, '-'}, {0, WXK_NUMPAD5},
        {Ctrl, WXK_NUMPAD_ENTER}, {Ctrl, '/'}, {0, WXK_PAUSE}, {Ctrl, WXK_NUMPAD_ADD}, {Alt, WXK_MENU},
        {Ctrl, '='}, {Ctrl, '['}, {Shift, WXK_NUMPAD_DELETE}, {Ctrl, '\\'},
    };
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round can be repeated. Plain modulo is used below because the results of the standard
    // distributions may differ between libraries.
    std::mt19937 random(20261221);
    const std::filesystem::path path = data.folder() / "random.kelmsmact";
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        ActionGroupModel edited(*registry);
        for (const actions::ActionGroupPtr& group : edited.rows()) {
            for (ActionInfo& info : group->rows().rows()) {
                // About one row in three is edited. The others keep their defaults, are not
                // written, and must come back as defaults from the new model.
                if (random() % 3 != 0)
                    continue;
                const Keys keys = pool[random() % std::size(pool)];
                // Keys are drawn independently, so several rows can hold the same ones, which
                // saving and loading must allow.
                info.setShortcut(keys.first, keys.second);
            }
        }
        edited.schemeName = L"Round " + kelm::String::number(round);
        // The empty argument lets the model's own schemeName be written, which the comparison
        // below relies on.
        edited.save(str(path), L"");

        // The edited model is not applied, so this one starts from the registry's defaults and any
        // difference from them must come out of the file.
        ActionGroupModel read(*registry);
        ASSERT_TRUE(read.load(str(path)));
        EXPECT_EQ(allRows(read), allRows(edited));
        EXPECT_EQ(read.schemeName, edited.schemeName);
    }
}

// ---------------------------------------------------------------------------------------------
// Applying, defaults and the search by keys

TEST_F(SchemeRules, ApplyGivesEachGroupedActionItsRowsKeysAndTheRegistryTheName)
{
    // Taken before the apply, and includes the ungrouped actions, for the comparison further down.
    const std::map<std::string, Keys> before = allActions();
    registry->schemeName = L"Old";
    ActionGroupModel model(*registry);
    row(model, "actions/fileSave").setShortcut(Ctrl | Shift, WXK_F2);
    row(model, "actions/undo").clearShortcut();
    row(model, "actions/fileNew").setShortcut(0, WXK_F5);
    model.schemeName = L"Mine";
    model.apply();

    Action& save = action("actions/fileSave");
    EXPECT_EQ(keysOf(save.accelerator), (Keys{Ctrl | Shift, WXK_F2}));
    // The applied accelerator must name the action as its command, even though Save had other keys
    // before.
    EXPECT_EQ(save.accelerator.GetCommand(), save.id);
    EXPECT_EQ(kelm::gui::wx::actionAcceleratorText(save), L"Shift+Ctrl+F2");
    // Apply changes the keys in force and leaves the default as it was. isAllDefault,
    // resetToDefaults and save compare with that default, so overwriting it would make the scheme
    // look unchanged.
    EXPECT_EQ(keysOf(save.defaultAccelerator), (Keys{Ctrl, 'S'}));
    EXPECT_EQ(kelm::gui::wx::actionAcceleratorText(action("actions/undo")), L"");
    EXPECT_EQ(keysOf(action("actions/undo").accelerator), NoKeys);
    EXPECT_EQ(kelm::gui::wx::actionAcceleratorText(action("actions/fileNew")), L"F5");
    EXPECT_EQ(action("actions/fileNew").accelerator.GetCommand(), action("actions/fileNew").id);
    EXPECT_EQ(registry->schemeName, L"Mine");

    // The three edited actions are set back to their old keys in this copy. If the maps are then
    // equal, apply changed no other action, grouped or not.
    std::map<std::string, Keys> after = allActions();
    after["actions/fileSave"] = before.at("actions/fileSave");
    after["actions/undo"] = before.at("actions/undo");
    after["actions/fileNew"] = before.at("actions/fileNew");
    EXPECT_EQ(after, before);

    // A model without a name takes the registry's away: hand edits are no scheme.
    ActionGroupModel unnamed(*registry);
    // The new model takes the keys in force but not the name, so applying it keeps Save on
    // Ctrl+Shift+F2 while the name Mine goes.
    unnamed.apply();
    EXPECT_TRUE(registry->schemeName.empty());
}

TEST_F(SchemeRules, ResetToDefaultsUndoesASchemeEvenForActionsWithoutADefault)
{
    ActionGroupModel scheme(*registry);
    EXPECT_TRUE(scheme.isAllDefault());
    row(scheme, "actions/fileNew").setShortcut(0, WXK_F5);
    EXPECT_FALSE(scheme.isAllDefault());
    // New has no default, so having no shortcut is its default state, and clearing the row makes
    // the model all default again.
    row(scheme, "actions/fileNew").clearShortcut();
    EXPECT_TRUE(scheme.isAllDefault());
    // The same keys under another command id are still the default.
    row(scheme, "actions/fileSave").accelerator.Set(Ctrl, 'S', 12345);
    EXPECT_TRUE(scheme.isAllDefault());

    // One row of each kind: New gains keys it has no default for, and Undo loses its default.
    // Resetting has to remove the one and restore the other.
    row(scheme, "actions/fileNew").setShortcut(0, WXK_F5);
    row(scheme, "actions/undo").clearShortcut();
    scheme.schemeName = L"Mine";
    scheme.apply();

    // Built after the apply, so it starts from F5 for New and nothing for Undo, and is not all
    // default.
    ActionGroupModel working(*registry);
    EXPECT_FALSE(working.isAllDefault());
    working.resetToDefaults();
    EXPECT_TRUE(working.isAllDefault());
    EXPECT_TRUE(working.schemeName.empty());
    EXPECT_EQ(rowKeys(working, "actions/fileNew"), NoKeys);
    EXPECT_EQ(rowKeys(working, "actions/undo"), (Keys{Ctrl, 'Z'}));
    // Until here the reset has touched the working copy alone. Apply brings it to the actions and
    // clears the registry's scheme name as well.
    working.apply();
    EXPECT_EQ(keysOf(action("actions/fileNew").accelerator), NoKeys);
    EXPECT_EQ(keysOf(action("actions/undo").accelerator), (Keys{Ctrl, 'Z'}));
    EXPECT_TRUE(registry->schemeName.empty());
}

TEST_F(SchemeRules, FindByAcceleratorTakesTheFirstRowInGroupThenRowOrder)
{
    ActionGroupModel model(*registry);
    struct Step
    {
        const char* edit;   // a row given Ctrl+C first, or null
        const char* group;
        const char* found;
    };
    // Copy's own shortcut finds Copy; a File row with it comes first; in Edit, Undo comes first.
    const Step steps[] = {
        {nullptr, "Edit", "actions/editCopy"},
        {"actions/context/configureView", "Edit", "actions/editCopy"},
        {"actions/undo", "Edit", "actions/undo"},
        {"actions/exit", "File", "actions/exit"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.found);
        if (step.edit != nullptr)
            row(model, step.edit).setShortcut(Ctrl, 'C');
        const actions::AcceleratorMatch match = model.findByAccelerator(Ctrl, 'C');
        ASSERT_TRUE(match);
        EXPECT_EQ(match.group->name(), kelm::String(step.group));
        // Compares addresses: the match points at the row inside the model, not at a copy, so a
        // caller can edit the row it found.
        EXPECT_EQ(match.row, &row(model, step.found));
    }

    const actions::AcceleratorMatch context = model.findByAccelerator(Ctrl, 'R');
    ASSERT_TRUE(context);
    EXPECT_EQ(context.group->name(), L"Context Menu");
    EXPECT_EQ(context.row->action, &registry->contextRenameView);
    // Only rows count: Help's F1 is in no group; the flags must match as well as the key.
    EXPECT_FALSE(model.findByAccelerator(0, WXK_F1));
    EXPECT_FALSE(model.findByAccelerator(Ctrl | Shift, 'C'));
    EXPECT_FALSE(model.findByAccelerator(0, 'C'));
}

// ---------------------------------------------------------------------------------------------
// Malformed and missing files

TEST_F(SchemeRules, AMissingFileIsFalseAndChangesNothing)
{
    ActionGroupModel model(*registry);
    row(model, "actions/fileSave").setShortcut(0, WXK_F2);
    model.schemeName = L"Before";
    const std::vector<Keys> rows = allRows(model);
    // A missing file is an ordinary case and gives false, unlike a file that exists but cannot be
    // read, which throws. A missing parent folder counts as a missing file too.
    EXPECT_FALSE(model.load(str(data.folder() / "absent.kelmsmact")));
    EXPECT_FALSE(model.load(str(data.folder() / "no folder" / "absent.kelmsmact")));
    EXPECT_EQ(allRows(model), rows);
    EXPECT_EQ(model.schemeName, L"Before");
}

TEST_F(SchemeRules, AFileThatIsNoSchemeRaisesTheArchivesErrorAndChangesNothing)
{
    // The first eight are not well formed XML; the last three are, but have the wrong root.
    // Several hold a complete start of a scheme before the fault, so no group may be changed until
    // the whole document has been accepted. The text beginning with a zero byte needs its length
    // given, or the string would end there.
    const std::string cases[] = {
        "",
        "not xml at all",
        std::string("\x00\xff\xfe\x01", 4),
        "<actions",
        R"(<actions name="x"><group name="File"></actions>)",
        R"(<actions name="x"><group name="File"><action name="actions/fileSave" accel="F2"></group></actions>)",
        R"(<actions name=x><group name="File"/></actions>)",
        R"(<actions name="x"><group name="File"><action name="actions/fileSave" accel="F2/></group></actions>)",
        R"(<other name="x"><group name="File"><action name="actions/fileSave" accel="F3"/></group></other>)",
        R"(<?xml version="1.0"?><settings><kvp>{}</kvp></settings>)",
        R"(<recent_files last_file=""><files/></recent_files>)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        ActionGroupModel model(*registry);
        // Edits that differ from the defaults, so the check afterwards also notices a load that
        // reset the rows before it failed.
        row(model, "actions/fileSave").setShortcut(0, WXK_F4);
        row(model, "actions/undo").clearShortcut();
        model.schemeName = L"Before";
        const std::vector<Keys> rows = allRows(model);
        const auto path = writeScheme("broken.kelmsmact", text);
        // Loading must throw rather than return false, so a caller can tell a broken file from an
        // absent one.
        EXPECT_THROW(model.load(str(path)), kelm::ArchiveException);
        EXPECT_EQ(allRows(model), rows);
        EXPECT_EQ(model.schemeName, L"Before");
    }
    // A folder where the file should be cannot be read either.
    ActionGroupModel model(*registry);
    std::filesystem::create_directory(data.folder() / "folder.kelmsmact");
    EXPECT_THROW(model.load(str(data.folder() / "folder.kelmsmact")), kelm::ArchiveException);
    EXPECT_TRUE(model.isAllDefault());
}

TEST_F(SchemeRules, ASaveThatCannotBeWrittenRaisesAndLeavesTheOldFile)
{
    ActionGroupModel model(*registry);
    // The parent folder does not exist. Save reports that with an exception, and the next check
    // makes sure it did not create the folder.
    EXPECT_THROW(model.save(str(data.folder() / "no folder" / "x.kelmsmact"), L"X"), kelm::ArchiveException);
    EXPECT_FALSE(std::filesystem::exists(data.folder() / "no folder"));
}

// ---------------------------------------------------------------------------------------------
// The user's file

TEST_F(SchemeRules, TheUserFilesLieInThePerUserDataFolder)
{
    const std::filesystem::path folder(kelm::AppDataFolder().ToStdWstring());
    const std::filesystem::path user(actions::userActionsPath().ToStdWstring());
    EXPECT_EQ(user.filename(), "user_actions.kelmsmact");
    EXPECT_EQ(user.parent_path(), folder);
    const std::filesystem::path schemes(actions::actionSchemesFolder().ToStdWstring());
    EXPECT_EQ(schemes.filename(), "action_schemes");
    EXPECT_EQ(schemes.parent_path(), folder);
    // The folder has to exist on disk by now, so a scheme can be saved into it without a further
    // step.
    EXPECT_TRUE(std::filesystem::is_directory(schemes));
    // Both below the test's own folder, never the real user's.
    EXPECT_EQ(folder.string().rfind(data.folder().path().string(), 0), 0U) << folder;
}

TEST_F(SchemeRules, WithoutAUserFileStartUpChangesNothing)
{
    const std::map<std::string, Keys> before = allActions();
    // A user who has changed nothing has no file, so its absence raises no error here.
    actions::loadUserActions(*registry);
    EXPECT_EQ(allActions(), before);
    EXPECT_TRUE(registry->schemeName.empty());
    // Starting up only reads: it must not leave a file behind when there was none.
    EXPECT_FALSE(std::filesystem::exists(actions::userActionsPath().ToStdWstring()));
}

TEST_F(SchemeRules, AUserFileNamingASchemePutsItInForceAtOnce)
{
    testsupport::writeFile(actions::userActionsPath().ToStdWstring(),
                           R"(<actions name="Mine"><group name="File">)"
                           R"(<action name="actions/fileSave" accel="F2"/></group>)"
                           R"(<group name="Edit"><action name="actions/undo" accel=""/></group></actions>)");
    kelm::gui::wx::ActionHandler& handler = kelm::gui::wx::ActionHandler::instance();
    // The handler is one shared instance whose count may already be above zero, so the test
    // compares with the count before the load instead of a fixed number.
    const int passes = handler.passCounts().fullPasses;
    actions::loadUserActions(*registry);
    EXPECT_EQ(registry->schemeName, L"Mine");
    EXPECT_EQ(keysOf(action("actions/fileSave").accelerator), (Keys{0, WXK_F2}));
    EXPECT_EQ(kelm::gui::wx::actionAcceleratorText(action("actions/fileSave")), L"F2");
    EXPECT_EQ(keysOf(action("actions/undo").accelerator), NoKeys);
    // The handler carried the change before returning, not at some later idle time.
    EXPECT_GT(handler.passCounts().fullPasses, passes);
    // No rebuild may still be pending, since a waiting request would mean that part of the work
    // was put off.
    EXPECT_FALSE(handler.rebuildRequested());
}

TEST_F(SchemeRules, ABrokenUserFileReachesTheCallerWithNoShortcutChanged)
{
    const std::map<std::string, Keys> before = allActions();
    // One text breaks off inside a scheme with the right root, the other is well formed with a
    // different root. Both must fail before anything is applied.
    for (const char* text : {"<actions name=\"Mine\"><group name=\"File\">", "<settings/>"}) {
        SCOPED_TRACE(text);
        testsupport::writeFile(actions::userActionsPath().ToStdWstring(), text);
        // The error is passed on to the caller, which decides what to tell the user. The actions
        // and the scheme name must be as they were.
        EXPECT_THROW(actions::loadUserActions(*registry), kelm::ArchiveException);
        EXPECT_EQ(allActions(), before);
        EXPECT_TRUE(registry->schemeName.empty());
    }
}

TEST_F(SchemeRules, TheUserFileWrittenByOneRunIsInForceInTheNext)
{
    {
        ActionGroupModel model(*registry);
        row(model, "actions/editCopy").setShortcut(Ctrl | Shift, 'C');
        model.schemeName = L"Mine";
        // Takes neither path nor name: the file goes to userActionsPath and the model's schemeName
        // becomes the root's name, as the check of the file shows.
        EXPECT_TRUE(model.saveUserFile());
    }
    EXPECT_EQ(testsupport::describeXmlFile(actions::userActionsPath().ToStdWstring()),
              "actions(name=Mine)[group(name=File) group(name=Edit)[action(name=actions/editCopy,accel=Ctrl+Shift+C)] "
              "group(name=View) group(name=Screen) group(name=Tools) group(name=Configure) group(name=Context Menu)]");
    // The file is all that carries over: the actions still hold the defaults.
    EXPECT_EQ(keysOf(action("actions/editCopy").accelerator), (Keys{Ctrl, 'C'}));
    // Reads the file and applies it in one call, so Copy moves from Ctrl+C to Ctrl+Shift+C on the
    // live action and the registry takes the name Mine.
    actions::loadUserActions(*registry);
    EXPECT_EQ(keysOf(action("actions/editCopy").accelerator), (Keys{Ctrl | Shift, 'C'}));
    EXPECT_EQ(registry->schemeName, L"Mine");
}

} // namespace
