/*
 * Works out which actions are enabled in three steps that share no state but the registry.
 * enablingInputs reads the open setup and the focused panel into plain values, actionStates turns
 * those values into a list of identifiers with their states, and applyActionStates writes the list
 * to the registry. The list of held actions cuts across this: the rule ignores it, and only the
 * writing step lets it win. Whether an action is held is asked afresh on each call, so hooks or a
 * track library installed later take effect at the next applyActionStates.
 */
#include "menus/mainframe_actionstates.h"

#include "panel/mainframe_apppanel.h"
#include "transfer/mainframe_xmltransferhooks.h"

#include "registry/actions_registry.h"

#include "tracks/displaytasks_tracklibrary.h"

#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "gui/commands/kelm_gui_wx_action.h"

#include <algorithm>

namespace mainframe {

namespace {

// What these start (exports, conversion, the settings dialogs and the update checks) is not
// there yet: enabled, they would do nothing.
constexpr std::string_view Held[] = {
    "actions/fileConvertSetup",
    "actions/trackDB",
    "actions/exportSetupBinary",
    "actions/exportRawSetup",
    "actions/exportLockedSetup",
    "actions/exportLoggerSetup",
    "actions/exportXml",
    "actions/importXml",
    "actions/checkForUpdate",
    "actions/checkForUpdateTest",
};

// Held only until the XML layer installs its hooks.
constexpr std::string_view XmlTransferActions[] = {"actions/exportXml", "actions/importXml"};
// Held only until the program installs the track library.
constexpr std::string_view TrackDatabaseAction = "actions/trackDB";

// Each edit and screen action with the query that enables it.
struct PanelAction
{
    // Views of string literals, which last as long as the program, so an ActionState copied from
    // here can outlive the call that made it.
    std::string_view identifier;
    PanelQuery query;
};
// Twenty rows for nineteen queries: selectPrevious and selectNext share one answer. A row added
// here must not repeat an identifier that actionStates lists itself, or the later state would win
// in the registry while find returns the earlier one.
constexpr PanelAction PanelActions[] = {
    {"actions/editCut", PanelQuery::Cut},
    {"actions/editCopy", PanelQuery::Copy},
    {"actions/editPaste", PanelQuery::Paste},
    {"actions/editDelete", PanelQuery::Delete},
    {"actions/selectAll", PanelQuery::SelectAll},
    {"actions/selectNone", PanelQuery::SelectNone},
    {"actions/group", PanelQuery::Group},
    {"actions/ungroup", PanelQuery::Ungroup},
    {"actions/raise", PanelQuery::Raise},
    {"actions/lower", PanelQuery::Lower},
    {"actions/raiseToTop", PanelQuery::RaiseToTop},
    {"actions/lowerToBottom", PanelQuery::LowerToBottom},
    {"actions/selectPrevious", PanelQuery::SelectPreviousNext},
    {"actions/selectNext", PanelQuery::SelectPreviousNext},
    {"actions/screenClear", PanelQuery::ClearScreen},
    {"actions/screenMove", PanelQuery::MoveScreen},
    {"actions/screenDuplicate", PanelQuery::DuplicateScreen},
    {"actions/screenImport", PanelQuery::ImportScreen},
    {"actions/screenExport", PanelQuery::ExportScreen},
    {"actions/screenEnable", PanelQuery::EnableScreen},
};

} // namespace

PanelAnswers PanelAnswers::all(bool answer)
{
    PanelAnswers answers;
    answers.answers.fill(answer);
    return answers;
}

// The result has three cases, so testing it as a condition asks only whether the rule covers the
// action. For fileSave without a setup it holds false, which still counts as a value; for an
// identifier not in the list it is empty.
std::optional<bool> ActionStates::find(std::string_view identifier) const
{
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [identifier](const ActionState& state) { return state.identifier == identifier; });
    if (found == actions.end())
        return std::nullopt;
    return found->enabled;
}

ActionStates actionStates(const EnablingInputs& inputs)
{
    // A locked setup is compiled: nothing of it is saved, exported or edited.
    const bool locked = inputs.setupOpen && inputs.setupKind == LockedSetupKind;
    // With setupOpen true and kind 2, locked is true and open false: fileSave goes off while
    // fileOpen and importXml stay on. The kind counts only while a setup is open.
    const bool open = inputs.setupOpen && !locked;
    // Default answers are all false, so a locked setup or a missing panel turns off every panel
    // action and the Screen menu's title. An open setup is not required here: without one, the
    // panel's own answers still stand.
    const PanelAnswers panel = inputs.panel && !locked ? *inputs.panel : PanelAnswers{};

    ActionStates states;
    states.actions = {
        {"actions/fileOpen", true},
        {"actions/fileSave", open},
        {"actions/fileSaveAs", open},
        {"actions/fileSaveNewVersion", open && inputs.hasPath},
        {"actions/exportRawSetup", open},
        {"actions/exportSetupBinary", open},
        {"actions/exportLockedSetup", open},
        {"actions/exportLoggerSetup", open && inputs.hasLogging},
        {"actions/exportXml", open},
        {"actions/uniqueFonts", open},
        // Without its editor the command would do nothing.
        {"actions/editObsidia", open && inputs.setupEditorFound},
        // Replaces whatever is open, as opening a file does.
        {"actions/importXml", true},
        // Needs no setup; held while the program has no track library.
        {"actions/trackDB", true},
    };
    for (const PanelAction& action : PanelActions)
        states.actions.push_back({action.identifier, panel[action.query]});
    // The menu title follows the same answer as screenClear, so the title goes off with that query
    // even if another screen query says yes.
    states.screenMenu = panel[PanelQuery::ClearScreen];
    return states;
}

std::span<const std::string_view> heldActions()
{
    // The whole list, including entries that isHeld currently lets go; ask isHeld for the present
    // state of one of them.
    return Held;
}

bool isHeld(std::string_view identifier)
{
    if (std::find(std::begin(Held), std::end(Held), identifier) == std::end(Held))
        return false;
    // Asked before the XML test, because the final return would report trackDB as held for good,
    // like any listed action that is not an XML transfer.
    if (identifier == TrackDatabaseAction)
        return !displaytasks::trackLibraryFactory();
    const bool xml = std::find(std::begin(XmlTransferActions), std::end(XmlTransferActions), identifier) !=
                     std::end(XmlTransferActions);
    // exportRawSetup is listed but is no XML transfer, so it is held whatever is installed;
    // exportXml is held only until the hooks are there.
    return !xml || !xmlTransferHooksInstalled();
}

void disableHeldActions(actions::ActionRegistry& registry)
{
    for (const std::string_view identifier : Held) {
        if (!isHeld(identifier))
            continue;
        // An identifier the registry does not know is passed over silently, so a misspelt entry in
        // the list disables nothing.
        if (kelm::gui::wx::Action* const action = registry.find(kelm::String::fromUtf8(std::string(identifier))))
            kelm::gui::wx::setActionEnabled(*action, false);
    }
}

void applyActionStates(actions::ActionRegistry& registry, const ActionStates& states)
{
    // Needed besides the loop below, since the rule does not list fileConvertSetup or the two
    // update checks: this call is the only one here that turns them off.
    disableHeldActions(registry);
    for (const ActionState& state : states.actions) {
        // Without this skip exportRawSetup would be disabled above and enabled again here whenever
        // an unlocked setup is open.
        if (isHeld(state.identifier))
            continue;
        if (kelm::gui::wx::Action* const action = registry.find(kelm::String::fromUtf8(std::string(state.identifier))))
            kelm::gui::wx::setActionEnabled(*action, state.enabled);
    }
}

PanelAnswers askPanel(AppPanel& panel)
{
    // Starts all false, so a query that gets no line below stays off without any error. A value
    // added after EnableScreen must also move PanelQueryCount, which otherwise sizes the array one
    // short.
    PanelAnswers answers;
    answers[PanelQuery::Cut] = panel.canCut();
    answers[PanelQuery::Copy] = panel.canCopy();
    answers[PanelQuery::Paste] = panel.canPaste();
    answers[PanelQuery::Delete] = panel.canDelete();
    answers[PanelQuery::SelectAll] = panel.canSelectAll();
    answers[PanelQuery::SelectNone] = panel.canSelectNone();
    answers[PanelQuery::Group] = panel.canGroup();
    answers[PanelQuery::Ungroup] = panel.canUngroup();
    answers[PanelQuery::Raise] = panel.canRaise();
    answers[PanelQuery::Lower] = panel.canLower();
    answers[PanelQuery::RaiseToTop] = panel.canRaiseToTop();
    answers[PanelQuery::LowerToBottom] = panel.canLowerToBottom();
    answers[PanelQuery::SelectPreviousNext] = panel.canSelectPreviousNext();
    answers[PanelQuery::ClearScreen] = panel.canClearScreen();
    answers[PanelQuery::MoveScreen] = panel.canMoveScreen();
    answers[PanelQuery::DuplicateScreen] = panel.canDuplicateScreen();
    answers[PanelQuery::ImportScreen] = panel.canImportScreen();
    answers[PanelQuery::ExportScreen] = panel.canExportScreen();
    answers[PanelQuery::EnableScreen] = panel.canEnableScreen();
    return answers;
}

EnablingInputs enablingInputs(const Setup* setup, AppPanel* panel)
{
    // setupEditorFound is not filled in here and stays false; until the caller sets it, the rule
    // keeps editObsidia off.
    EnablingInputs inputs;
    if (setup != nullptr) {
        inputs.setupOpen = true;
        inputs.setupKind = setup->setupKind();
        inputs.hasLogging = setup->displayDefinition().hasLogging;
        // Only a setup model has a file.
        if (const auto* const model = dynamic_cast<const SetupModel*>(setup))
            inputs.hasPath = !model->filePath().empty();
    }
    if (panel != nullptr)
        inputs.panel = askPanel(*panel);
    return inputs;
}

} // namespace mainframe
