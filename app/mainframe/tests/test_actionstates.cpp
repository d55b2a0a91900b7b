// Which of the main window's actions are enabled, from the open setup and the focused panel's
// answers: the rule as a table of situations, each query's own actions, and the held actions,
// which stay off in every situation once the states reach the registry; then the file commands
// on the built frame as its current setup changes kind.
#include "menus/mainframe_actionstates.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"
#include "support/mainframe_dialogscript.h"
#include "support/mainframe_recordingprogram.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testactions.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using mainframe::ActionStates;
using mainframe::EnablingInputs;
using mainframe::PanelAnswers;
using mainframe::PanelQuery;

namespace {

// The tests look actions up by these identifiers, so they must match the registry's spelling
// exactly.
constexpr std::string_view Save = "actions/fileSave";
constexpr std::string_view SaveAs = "actions/fileSaveAs";
constexpr std::string_view SaveNewVersion = "actions/fileSaveNewVersion";
constexpr std::string_view LoggerExport = "actions/exportLoggerSetup";
// The exports and the Unique Fonts dialog: they need only an open setup that is not locked.
constexpr std::string_view Exports[] = {"actions/exportRawSetup", "actions/exportSetupBinary",
                                        "actions/exportLockedSetup", "actions/exportXml", "actions/uniqueFonts"};
// Fourteen actions for thirteen panel queries, since selectPrevious and selectNext share one.
constexpr std::string_view EditActions[] = {
    "actions/editCut",       "actions/editCopy",   "actions/editPaste",  "actions/editDelete",
    "actions/selectAll",     "actions/selectNone", "actions/group",      "actions/ungroup",
    "actions/raise",         "actions/lower",      "actions/raiseToTop", "actions/lowerToBottom",
    "actions/selectPrevious", "actions/selectNext"};
// Each of these six has a query of its own. The one for screenClear also decides the title of the
// Screen menu.
constexpr std::string_view ScreenActions[] = {"actions/screenClear",  "actions/screenMove",
                                              "actions/screenDuplicate", "actions/screenImport",
                                              "actions/screenExport", "actions/screenEnable"};

// Setup kinds as the rule receives them. The locked kind is taken from the program's own constant,
// so the tests follow it if it changes.
constexpr int DisplaySetup = 0;
constexpr int ScreenPackage = 1;
constexpr int Locked = mainframe::LockedSetupKind;

// Everything about the setup stays at its default, which means none is open. An empty panel stands
// for no focused panel, which is not the same input as a panel that answers no to everything. The
// logger flag can be set alone to show that it counts for nothing without a setup.
EnablingInputs noSetup(std::optional<PanelAnswers> panel, bool logging = false)
{
    EnablingInputs inputs;
    inputs.hasLogging = logging;
    inputs.panel = panel;
    return inputs;
}

EnablingInputs setup(int kind, bool path, bool logging, std::optional<PanelAnswers> panel)
{
    // Filled by position, the leading true being setupOpen. A member added or moved in
    // EnablingInputs shifts these values.
    return {true, kind, path, logging, panel};
}

// The rule's answer, failing the test for an action it does not set.
bool enabled(const ActionStates& states, std::string_view identifier)
{
    const std::optional<bool> state = states.find(identifier);
    // An action the rule does not set fails the test but then counts as off, so the caller's loop
    // still gets to the remaining actions.
    EXPECT_TRUE(state.has_value()) << identifier;
    return state.value_or(false);
}

// The two extremes of a focused panel. Tests pass them as they are, or copy one and turn over a
// single answer.
const PanelAnswers Yes = PanelAnswers::all(true);
const PanelAnswers No = PanelAnswers::all(false);

// One row of the table: the inputs, then the wanted states in the order save, save as, save new
// version, exports, logger export, editing.
struct Situation
{
    const char* what;
    EnablingInputs inputs;
    bool save;
    bool saveAs;
    // Needs a path as well as an open setup that is not locked, since a setup never saved has no
    // file to make a new version of.
    bool saveNewVersion;
    bool exports;
    // Needs the logger on top of what the other exports need.
    bool loggerExport;
    // Every edit and screen action and the "&Screen" menu title.
    bool editing;
};

// A worked row: "new, never saved, logging display" has an open setup that is not locked, so Save,
// Save As and the exports are on. It has no path, so Save New Version is off. It has a logger and
// a willing panel, so the logger export and editing are on. The first rows show that editing
// follows the panel even with no setup open, and the locked rows that a lock overrides the panel.
const Situation Situations[] = {
    {"no setup, a panel that offers everything", noSetup(Yes), false, false, false, false, false, true},
    {"no setup, a logger flag left behind", noSetup(Yes, true), false, false, false, false, false, true},
    {"no setup, no panel", noSetup(std::nullopt), false, false, false, false, false, false},
    {"new, never saved", setup(DisplaySetup, false, false, Yes), true, true, false, true, false, true},
    {"new, never saved, logging display", setup(DisplaySetup, false, true, Yes), true, true, false, true, true, true},
    {"saved", setup(DisplaySetup, true, false, Yes), true, true, true, true, false, true},
    {"saved, logging display", setup(DisplaySetup, true, true, Yes), true, true, true, true, true, true},
    {"screen package", setup(ScreenPackage, true, false, Yes), true, true, true, true, false, true},
    {"locked, a panel that offers everything", setup(Locked, true, true, Yes), false, false, false, false, false,
     false},
    {"locked, never saved", setup(Locked, false, true, Yes), false, false, false, false, false, false},
    {"locked, no panel", setup(Locked, true, true, std::nullopt), false, false, false, false, false, false},
    {"new, never saved, no focused panel", setup(DisplaySetup, false, false, std::nullopt), true, true, false, true,
     false, false},
    {"saved, no focused panel", setup(DisplaySetup, true, true, std::nullopt), true, true, true, true, true, false},
    {"saved, no logger, no focused panel", setup(DisplaySetup, true, false, std::nullopt), true, true, true, true,
     false, false},
    {"saved, a panel that offers nothing", setup(DisplaySetup, true, false, No), true, true, true, true, false,
     false},
};

// This checks the rule's own answer, before held actions are taken out. That is why rows expect
// exports to be on although many of them are held and stay off in the registry.
TEST(ActionStates, BySituation)
{
    for (const Situation& s : Situations) {
        // Names the row in each failure below, as the messages themselves give just the action.
        SCOPED_TRACE(s.what);
        const ActionStates states = mainframe::actionStates(s.inputs);
        // Open does not depend on the setup or the panel, so no row has a column for it.
        EXPECT_TRUE(enabled(states, "actions/fileOpen"));
        EXPECT_EQ(enabled(states, Save), s.save);
        EXPECT_EQ(enabled(states, SaveAs), s.saveAs);
        EXPECT_EQ(enabled(states, SaveNewVersion), s.saveNewVersion);
        for (const std::string_view action : Exports)
            EXPECT_EQ(enabled(states, action), s.exports) << action;
        EXPECT_EQ(enabled(states, LoggerExport), s.loggerExport);
        for (const std::string_view action : EditActions)
            EXPECT_EQ(enabled(states, action), s.editing) << action;
        for (const std::string_view action : ScreenActions)
            EXPECT_EQ(enabled(states, action), s.editing) << action;
        EXPECT_EQ(states.screenMenu, s.editing);
    }
}

// A panel that answers yes to one query enables that query's actions and no other.
TEST(ActionStates, EachQueryEnablesItsOwnActions)
{
    // The third value is the state of the Screen menu's title. It follows ClearScreen alone: a
    // panel that offers just MoveScreen turns screenMove on and leaves the title off.
    const struct
    {
        PanelQuery query;
        std::set<std::string_view> actions;
        bool screenMenu;
    } cases[] = {
        {PanelQuery::Cut, {"actions/editCut"}, false},
        {PanelQuery::Copy, {"actions/editCopy"}, false},
        {PanelQuery::Paste, {"actions/editPaste"}, false},
        {PanelQuery::Delete, {"actions/editDelete"}, false},
        {PanelQuery::SelectAll, {"actions/selectAll"}, false},
        {PanelQuery::SelectNone, {"actions/selectNone"}, false},
        {PanelQuery::Group, {"actions/group"}, false},
        {PanelQuery::Ungroup, {"actions/ungroup"}, false},
        {PanelQuery::Raise, {"actions/raise"}, false},
        {PanelQuery::Lower, {"actions/lower"}, false},
        {PanelQuery::RaiseToTop, {"actions/raiseToTop"}, false},
        {PanelQuery::LowerToBottom, {"actions/lowerToBottom"}, false},
        {PanelQuery::SelectPreviousNext, {"actions/selectPrevious", "actions/selectNext"}, false},
        {PanelQuery::ClearScreen, {"actions/screenClear"}, true},
        {PanelQuery::MoveScreen, {"actions/screenMove"}, false},
        {PanelQuery::DuplicateScreen, {"actions/screenDuplicate"}, false},
        {PanelQuery::ImportScreen, {"actions/screenImport"}, false},
        {PanelQuery::ExportScreen, {"actions/screenExport"}, false},
        {PanelQuery::EnableScreen, {"actions/screenEnable"}, false},
    };
    // A new query fails here until it has a row of its own.
    ASSERT_EQ(std::size(cases), mainframe::PanelQueryCount);
    for (const auto& c : cases) {
        PanelAnswers answers = No;
        answers[c.query] = true;
        // The setup is open and not locked, so nothing but the panel's answer decides these
        // actions.
        const ActionStates states = mainframe::actionStates(setup(DisplaySetup, true, false, answers));
        // Collecting everything that is on and comparing whole sets finds a missing action as well
        // as one too many. For SelectPreviousNext the set holds two identifiers, for the other
        // queries one.
        std::set<std::string_view> on;
        for (const std::string_view action : EditActions) {
            if (enabled(states, action))
                on.insert(action);
        }
        for (const std::string_view action : ScreenActions) {
            if (enabled(states, action))
                on.insert(action);
        }
        EXPECT_EQ(on, c.actions) << static_cast<int>(c.query);
        EXPECT_EQ(states.screenMenu, c.screenMenu) << static_cast<int>(c.query);
    }
}

// What the user finds enabled: the rule, with held actions off.
bool enabledFor(const ActionStates& states, std::string_view identifier)
{
    // The hold is asked first and wins over the rule. An action the rule does not set counts as
    // off here without failing the test, unlike in enabled().
    if (mainframe::isHeld(identifier))
        return false;
    return states.find(identifier).value_or(false);
}

TEST(ActionStates, ALockedSetupEnablesNoSaveExportEditOrScreenActionWhateverThePanelSays)
{
    // The logger export is in this list, while exportXml and uniqueFonts are covered by the locked
    // rows of the table above.
    constexpr std::string_view LockedOffExports[] = {"actions/exportRawSetup", "actions/exportSetupBinary",
                                                     "actions/exportLockedSetup", LoggerExport};
    for (const bool hasPath : {false, true}) {
        for (const bool logging : {false, true}) {
            // The panel offers everything and the path and logger take all four combinations, so
            // the lock is what keeps these actions off.
            const ActionStates states = mainframe::actionStates(setup(Locked, hasPath, logging, Yes));
            for (const std::string_view id : {Save, SaveAs, SaveNewVersion})
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            for (const std::string_view id : LockedOffExports)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            for (const std::string_view id : EditActions)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            for (const std::string_view id : ScreenActions)
                EXPECT_FALSE(states.find(id).value_or(false)) << id;
            EXPECT_FALSE(states.screenMenu);
            // A locked setup must not keep the user from opening another one.
            EXPECT_TRUE(states.find("actions/fileOpen").value_or(false));
        }
    }
}

TEST(ActionStates, WithoutAFocusedPanelEditAndScreenAreOff)
{
    for (const int kind : {DisplaySetup, ScreenPackage}) {
        const ActionStates states = mainframe::actionStates(setup(kind, true, true, std::nullopt));
        // Comparing with an optional that holds false asks for an explicit off. An action left out
        // of the states would give an empty optional and fail, which matters because applying the
        // states leaves such an action as it was.
        for (const std::string_view id : EditActions)
            EXPECT_EQ(states.find(id), std::optional<bool>(false)) << id << " kind " << kind;
        for (const std::string_view id : ScreenActions)
            EXPECT_EQ(states.find(id), std::optional<bool>(false)) << id << " kind " << kind;
        EXPECT_FALSE(states.screenMenu) << kind;
    }
}

TEST(ActionStates, EachEditAndScreenActionFollowsItsOwnAnswer)
{
    // Every answer yes but one: exactly the actions of that query go off.
    for (std::size_t query = 0; query < mainframe::PanelQueryCount; ++query) {
        PanelAnswers answers = Yes;
        // Reached by index here, so a query added later is covered without a change to this loop.
        answers.answers[query] = false;
        const ActionStates states = mainframe::actionStates(setup(DisplaySetup, true, false, answers));
        std::size_t off = 0;
        // value_or(true) keeps an action the rule does not set from being counted as off.
        for (const std::string_view id : EditActions)
            off += states.find(id).value_or(true) ? 0 : 1;
        for (const std::string_view id : ScreenActions)
            off += states.find(id).value_or(true) ? 0 : 1;
        const bool previousNext = query == static_cast<std::size_t>(PanelQuery::SelectPreviousNext);
        // With Cut refused, 19 of the 20 actions stay on and the count is 1. With
        // SelectPreviousNext refused, both of its actions go off and the count is 2.
        EXPECT_EQ(off, previousNext ? 2u : 1u) << "query " << query;
    }
}

TEST(ActionStates, TheLoggerExportFollowsTheLoggerWhereTheRuleDecides)
{
    for (const bool logging : {false, true}) {
        const ActionStates states = mainframe::actionStates(setup(DisplaySetup, true, logging, std::nullopt));
        // No panel is focused in these inputs, so the logger export is shown not to depend on one.
        // The raw export below stays on either way.
        EXPECT_EQ(states.find(LoggerExport), std::optional<bool>(logging)) << logging;
        EXPECT_EQ(states.find("actions/exportRawSetup"), std::optional<bool>(true));
    }
    // A logger flag without an open setup must not turn the export on.
    EXPECT_EQ(mainframe::actionStates(noSetup(std::nullopt, true)).find(LoggerExport), std::optional<bool>(false));
}

TEST(ActionStates, HeldActionsAreOffInEveryRow)
{
    const EnablingInputs rows[] = {
        noSetup(std::nullopt),
        setup(DisplaySetup, false, false, std::nullopt),
        setup(DisplaySetup, true, true, Yes),
        setup(Locked, true, true, Yes),
        setup(ScreenPackage, true, true, Yes),
    };
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(mainframe::heldActions().empty());
    for (const EnablingInputs& row : rows) {
        const ActionStates states = mainframe::actionStates(row);
        for (const std::string_view id : mainframe::heldActions())
            EXPECT_FALSE(enabledFor(states, id)) << id;
    }
    // Samples from both sides of the list. exportLoggerSetup is held even where the rule turns it
    // on.
    for (const std::string_view id : {"actions/fileConvertSetup", "actions/exportLoggerSetup", "actions/checkForUpdate"})
        EXPECT_TRUE(mainframe::isHeld(id)) << id;
    // uniqueFonts follows the same rule as the exports but is not held, so it is the one of that
    // group the user can reach.
    for (const std::string_view id : {"actions/fileOpen", "actions/fileSave", "actions/editCut", "actions/undoHistory",
                                      "actions/setupCheck", "actions/preferences", "actions/unitPreferences",
                                      "actions/uploadToDisplay", "actions/downloadFromDisplay", "actions/programClock",
                                      "actions/uploadFirmware", "actions/uniqueFonts"})
        EXPECT_FALSE(mainframe::isHeld(id)) << id;
}

// New, Undo and Redo have owners of their own (Undo and Redo follow the command history): the
// rule never sets them.
TEST(ActionStates, LeavesTheOtherActionsAlone)
{
    const ActionStates states = mainframe::actionStates(setup(DisplaySetup, true, true, Yes));
    // These must have no entry at all. An entry saying off would be applied to the registry and
    // overwrite what their owners set.
    for (const char* action : {"actions/fileNew", "actions/undo", "actions/redo", "actions/exit", "actions/closeSetup"})
        EXPECT_FALSE(states.find(action).has_value()) << action;
    std::set<std::string_view> seen;
    // insert() reports false for an identifier already seen. With two entries for one action, the
    // result would depend on the order in which they are applied.
    for (const mainframe::ActionState& state : states.actions)
        EXPECT_TRUE(seen.insert(state.identifier).second) << "set twice: " << state.identifier;
}

// A panel that answers each query from its table.
class AnsweringPanel : public AppPanel
{
public:
    // The panel keeps its own copy of the answers, so the caller may change or drop the ones it
    // passed.
    AnsweringPanel(wxWindow* parent, const PanelAnswers& answers) : AppPanel(parent), m_answers(answers) {}

    // Each override reads the entry of the same name. The pairing is the point of this class: the
    // test below sets one entry at a time and expects askPanel() to bring it back in the same
    // place.
    bool canCut() override { return m_answers[PanelQuery::Cut]; }
    bool canCopy() override { return m_answers[PanelQuery::Copy]; }
    bool canPaste() override { return m_answers[PanelQuery::Paste]; }
    bool canDelete() override { return m_answers[PanelQuery::Delete]; }
    bool canSelectAll() override { return m_answers[PanelQuery::SelectAll]; }
    bool canSelectNone() override { return m_answers[PanelQuery::SelectNone]; }
    bool canGroup() override { return m_answers[PanelQuery::Group]; }
    bool canUngroup() override { return m_answers[PanelQuery::Ungroup]; }
    bool canRaise() override { return m_answers[PanelQuery::Raise]; }
    bool canLower() override { return m_answers[PanelQuery::Lower]; }
    bool canRaiseToTop() override { return m_answers[PanelQuery::RaiseToTop]; }
    bool canLowerToBottom() override { return m_answers[PanelQuery::LowerToBottom]; }
    // One question for two actions, as the program asks it once for both Select Previous and
    // Select Next.
    bool canSelectPreviousNext() override { return m_answers[PanelQuery::SelectPreviousNext]; }
    bool canClearScreen() override { return m_answers[PanelQuery::ClearScreen]; }
    bool canMoveScreen() override { return m_answers[PanelQuery::MoveScreen]; }
    bool canDuplicateScreen() override { return m_answers[PanelQuery::DuplicateScreen]; }
    bool canImportScreen() override { return m_answers[PanelQuery::ImportScreen]; }
    bool canExportScreen() override { return m_answers[PanelQuery::ExportScreen]; }
    bool canEnableScreen() override { return m_answers[PanelQuery::EnableScreen]; }

private:
    PanelAnswers m_answers;
};

// Each of the panel's answers lands on its own query.
TEST(EnablingInputs, ThePanelsAnswers)
{
    // The panel is a window and needs a parent. The frame is made first and outlives the panels,
    // each of which ends with its pass of the loop, so the frame never deletes a panel that lives
    // on the stack.
    const auto frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"panel", wxDEFAULT_FRAME_STYLE);
    for (std::size_t i = 0; i < mainframe::PanelQueryCount; ++i) {
        PanelAnswers answers = No;
        // With a single yes at position i, two queries mixed up in askPanel() show as a yes in the
        // wrong place. With several set at once they could cancel out.
        answers.answers[i] = true;
        AnsweringPanel panel(frame.get(), answers);
        EXPECT_EQ(mainframe::askPanel(panel).answers, answers.answers) << "query " << i;
        // A null setup does not stop the panel from being asked.
        const EnablingInputs inputs = mainframe::enablingInputs(nullptr, &panel);
        // The optional is read through on the next line, so an empty one has to end the test
        // first.
        ASSERT_TRUE(inputs.panel.has_value());
        EXPECT_EQ(inputs.panel->answers, answers.answers) << "query " << i;
    }
    // No panel gives an empty optional and not a set of refusals.
    EXPECT_FALSE(mainframe::enablingInputs(nullptr, nullptr).panel.has_value());
    EXPECT_FALSE(mainframe::enablingInputs(nullptr, nullptr).setupOpen);
}

// Type 3 has a logger, type 9 has none; a new setup has no path until it is given one.
TEST(EnablingInputs, TheSetupsKindPathAndLogger)
{
    const struct
    {
        std::uint16_t displayType;
        bool logging;
    } cases[] = {{3, true}, {9, false}};
    // No panel is passed in this loop, so the inputs tell about the setup alone.
    for (const auto& c : cases) {
        const std::shared_ptr<SetupModel> model = newSetupModel(c.displayType);
        EnablingInputs inputs = mainframe::enablingInputs(model.get(), nullptr);
        EXPECT_TRUE(inputs.setupOpen);
        EXPECT_EQ(inputs.setupKind, DisplaySetup);
        EXPECT_FALSE(inputs.hasPath);
        EXPECT_EQ(inputs.hasLogging, c.logging) << c.displayType;
        // The inputs are a snapshot of the model. They have to be taken again after the path is
        // set, as the earlier ones do not change with it.
        model->setFilePath(L"/setups/saved.ksm");
        inputs = mainframe::enablingInputs(model.get(), nullptr);
        EXPECT_TRUE(inputs.hasPath);
    }
}

// Each test gets a registry of its own, so states set by one do not carry over to the next.
class HeldActionsTest : public testing::Test
{
protected:
    kelm::gui::wx::Action& action(std::string_view identifier)
    {
        // The registry looks up a kelm::String, and a string_view need not end in a zero, so the
        // text goes through a std::string first.
        kelm::gui::wx::Action* const found = m_window.registry().find(kelm::String::fromUtf8(std::string(identifier)));
        EXPECT_NE(found, nullptr) << identifier;
        // The function returns a reference and needs an action to refer to even when none was
        // found. The failure is already recorded, and fileNew lets the test run on without a null
        // pointer.
        return found != nullptr ? *found : m_window.registry().fileNew;
    }
    // Enabled is one bit among the action's flags, so it is masked out and not compared with the
    // whole value.
    static bool isOn(const kelm::gui::wx::Action& action) { return (action.flags & kelm::gui::wx::Action::Enabled) != 0; }

    mainframe_test::RegistryWindow m_window;
};

TEST_F(HeldActionsTest, EveryHeldActionIsOneOfTheRegistry)
{
    const std::vector<std::string_view> held(mainframe::heldActions().begin(), mainframe::heldActions().end());
    // The complete list in any order. Holding another action or releasing one has to be entered
    // here too, and an identifier held twice fails as well.
    EXPECT_THAT(held, testing::UnorderedElementsAre(
                          "actions/fileConvertSetup", "actions/trackDB", "actions/exportSetupBinary", "actions/exportRawSetup",
                          "actions/exportLockedSetup", "actions/exportLoggerSetup",
                          "actions/exportXml", "actions/importXml",
                          "actions/checkForUpdate", "actions/checkForUpdateTest"));
    for (const std::string_view identifier : held) {
        EXPECT_TRUE(mainframe::isHeld(identifier));
        // A held identifier the registry does not know would switch nothing off, so a spelling
        // mistake shows here.
        EXPECT_NE(m_window.registry().find(kelm::String::fromUtf8(std::string(identifier))), nullptr) << identifier;
    }
    EXPECT_FALSE(mainframe::isHeld(Save));
    // This is the beginning of the held "actions/fileConvertSetup". It must not count as held, so
    // whole identifiers have to be compared.
    EXPECT_FALSE(mainframe::isHeld("actions/fileConvert"));
}

// Applied to the registry, the held actions are off in every situation, also after something
// else turned them on, and every other action the rule sets takes the rule's state.
TEST_F(HeldActionsTest, OffInEverySituationWhateverTheRuleSays)
{
    for (const Situation& s : Situations) {
        SCOPED_TRACE(s.what);
        for (const std::string_view identifier : mainframe::heldActions())
            kelm::gui::wx::setActionEnabled(action(identifier), true);
        const ActionStates states = mainframe::actionStates(s.inputs);
        mainframe::applyActionStates(m_window.registry(), states);
        for (const std::string_view identifier : mainframe::heldActions())
            EXPECT_FALSE(isOn(action(identifier))) << identifier;
        // Held actions are skipped because the rule may well say on for them. With "saved, logging
        // display" it turns the logger export on, and the registry must still show it off.
        for (const mainframe::ActionState& state : states.actions) {
            if (!mainframe::isHeld(state.identifier)) {
                EXPECT_EQ(isOn(action(state.identifier)), state.enabled) << state.identifier;
            }
        }
    }
}

TEST_F(HeldActionsTest, ApplyingLeavesUndoAndRedoAsTheHistorySetThem)
{
    // One off and one on, so that applying would be noticed whether it switched these actions on
    // or off. The states are applied with a setup and again without one, and both actions must
    // stay as set here.
    kelm::gui::wx::setActionEnabled(m_window.registry().undo, false);
    kelm::gui::wx::setActionEnabled(m_window.registry().redo, true);
    mainframe::applyActionStates(m_window.registry(), mainframe::actionStates(setup(DisplaySetup, true, true, Yes)));
    EXPECT_FALSE(isOn(m_window.registry().undo));
    EXPECT_TRUE(isOn(m_window.registry().redo));
    mainframe::applyActionStates(m_window.registry(), mainframe::actionStates(noSetup(std::nullopt)));
    EXPECT_FALSE(isOn(m_window.registry().undo));
    EXPECT_TRUE(isOn(m_window.registry().redo));
}

// The same on the built frame, its registry's actions as the menus show them.
class FrameActionStatesTest : public mainframetest::FrameTest
{
protected:
    static bool isOn(const kelm::gui::wx::Action& action) { return (action.flags & kelm::gui::wx::Action::Enabled) != 0; }
    bool screenMenuOn() const
    {
        // The bar is asked for at each call. If there is none, the loop does not run and the test
        // fails below instead of following a null pointer.
        const wxMenuBar* const bar = m_frame->GetMenuBar();
        for (std::size_t i = 0; bar != nullptr && i < bar->GetMenuCount(); ++i) {
            // GetMenuLabelText() drops the mnemonic mark, so the title "&Screen" is found as
            // "Screen".
            if (bar->GetMenuLabelText(i) == L"Screen")
                return bar->IsEnabledTop(i);
        }
        ADD_FAILURE() << "no Screen menu";
        return false;
    }
};

TEST_F(FrameActionStatesTest, TheFileCommandsFollowTheCurrentSetupsKind)
{
    // The same file is named twice: here as the text that openSetupFile() takes, and on the next
    // line as the path savedSetup() is given.
    const kelm::String saved = mainframetest::pathOf(m_dir / mainframetest::setupFileName("saved"));
    mainframetest::savedSetup(m_dir / mainframetest::setupFileName("saved"));
    const kelm::String locked = mainframetest::writeLockedSetup(m_dir / mainframetest::setupFileName("locked"));
    mainframetest::DialogScript script({5104, 5104, 5104, 5104});

    // The rows run in order on one frame, each starting from the setup the row before left. So
    // "locked" has to switch off what "opened from its file" switched on, and "none again" is
    // reached from a locked setup, unlike the first row.
    struct Case
    {
        const char* name;
        // An ASSERT inside one of these functions leaves just that function and not the test. The
        // checks of the row still run, on whatever setup is then current.
        std::function<void()> make;
        bool save, saveAs, newVersion;
    } cases[] = {
        {"no setup", [&] { m_frame->setSetup(nullptr); }, false, false, false},
        {"new, never saved", [&] { ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType())); }, true, true, false},
        {"opened from its file", [&] { ASSERT_TRUE(m_frame->openSetupFile(saved)); }, true, true, true},
        {"locked", [&] { ASSERT_TRUE(m_frame->openSetupFile(locked)); }, false, false, false},
        {"none again", [&] { m_frame->setSetup(nullptr); }, false, false, false},
    };
    actions::ActionRegistry& registry = m_frame->actions();
    for (const Case& c : cases) {
        c.make();
        // Called outright, so the checks do not depend on when the frame would refresh the states
        // by itself.
        m_frame->updateActionStates();
        EXPECT_TRUE(isOn(registry.fileOpen)) << c.name;
        EXPECT_EQ(isOn(registry.fileSave), c.save) << c.name;
        EXPECT_EQ(isOn(registry.fileSaveAs), c.saveAs) << c.name;
        // This tells the second and third rows apart: both setups can be saved, but a new version
        // needs the path that only the opened one has.
        EXPECT_EQ(isOn(registry.fileSaveNewVersion), c.newVersion) << c.name;
        // No tab holds the focus: nothing to edit, no screen to work on.
        EXPECT_FALSE(isOn(registry.editCut)) << c.name;
        EXPECT_FALSE(isOn(registry.screenClear)) << c.name;
        EXPECT_FALSE(screenMenuOn()) << c.name;
        // Off in each row for being held, as is the conversion below, whatever setup is open.
        EXPECT_FALSE(isOn(registry.exportLoggerSetup)) << c.name;
        EXPECT_FALSE(isOn(registry.fileConvertSetup)) << c.name;
    }
}

// A command whose target is not there is off, as the held ones are: Edit Obsidia without its
// editor beside the program, and the Export Raw submenu while both of its exports are held.
TEST_F(FrameActionStatesTest, CommandsWithoutTheirTargetAreOff)
{
    // Edit Obsidia needs an open setup as well as its editor. With one open, the first check below
    // can fail only on account of the editor.
    ASSERT_TRUE(m_frame->newSetup(mainframetest::offeredType()));
    const testsupport::TempDir program;
    // Declared after the temporary folder it is given, so it ends before that folder is removed.
    const mainframe::test::ProgramFolder folder(program.path());
    actions::ActionRegistry& registry = m_frame->actions();
    // Looks the item up in the menu at each call, as the submenu's state is checked on the menu
    // and not through an action. A missing item fails the test and counts as off.
    const auto exportRawOn = [this] {
        const wxMenuBar* const bar = m_frame->GetMenuBar();
        wxMenuItem* const item = bar != nullptr ? bar->FindItem(bar->FindMenuItem(L"File", L"Export Raw")) : nullptr;
        EXPECT_NE(item, nullptr);
        return item != nullptr && item->IsEnabled();
    };

    // The program folder is still empty here, so there is no editor to find.
    m_frame->updateActionStates();
    EXPECT_FALSE(isOn(registry.editObsidia));
    EXPECT_FALSE(exportRawOn());

    // The editor is looked for at KELM/TQH/tqh below the program folder. A small file is enough,
    // as the test never starts it.
    std::filesystem::create_directories(program.path() / "KELM" / "TQH");
    testsupport::writeFile(program.path() / "KELM" / "TQH" / "tqh", "#!/bin/sh\n");
    // The file is looked for again at each update, so an editor that appears while the program
    // runs is picked up without reopening the setup.
    m_frame->updateActionStates();
    EXPECT_TRUE(isOn(registry.editObsidia)) << "with its editor installed";
    // The editor is still in place, so it is the missing setup that switches the command off this
    // time.
    m_frame->setSetup(nullptr);
    m_frame->updateActionStates();
    EXPECT_FALSE(isOn(registry.editObsidia)) << "without a setup";
}

} // namespace
