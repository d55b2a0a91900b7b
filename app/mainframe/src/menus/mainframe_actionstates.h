// Which of the main window's actions are enabled: one plain function of the open setup and
// the focused panel's answers, and the actions held disabled because what they start is not
// built yet. The frame feeds the function on every update-interface event.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class AppPanel;
class Setup;

namespace actions {
class ActionRegistry;
}

namespace mainframe {

// The focused panel's queries, in the order they are asked.
enum class PanelQuery : std::size_t
{
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
    SelectNone,
    Group,
    Ungroup,
    Raise,
    Lower,
    RaiseToTop,
    LowerToBottom,
    SelectPreviousNext,
    ClearScreen,
    MoveScreen,
    DuplicateScreen,
    ImportScreen,
    ExportScreen,
    EnableScreen,
};
inline constexpr std::size_t PanelQueryCount = static_cast<std::size_t>(PanelQuery::EnableScreen) + 1;
static_assert(PanelQueryCount == 19, "the panel answers nineteen queries");

struct PanelAnswers
{
    std::array<bool, PanelQueryCount> answers{};

    bool operator[](PanelQuery query) const { return answers[static_cast<std::size_t>(query)]; }
    bool& operator[](PanelQuery query) { return answers[static_cast<std::size_t>(query)]; }
    static PanelAnswers all(bool answer);
};

// A setup of this kind is locked: compiled, not to be saved, exported or edited.
inline constexpr int LockedSetupKind = 2;

struct EnablingInputs
{
    bool setupOpen = false;
    // Setup::setupKind: 0 display setup, 1 screen package, 2 locked.
    int setupKind = 0;
    // The setup's file path is not empty (it was opened or saved once).
    bool hasPath = false;
    // The setup's display has a logger.
    bool hasLogging = false;
    // No answers without a focused panel.
    std::optional<PanelAnswers> panel;
    // The external editor Edit Obsidia starts is installed beside the program.
    bool setupEditorFound = false;
};

struct ActionState
{
    std::string_view identifier;
    bool enabled = false;
};

struct ActionStates
{
    // Every action the rule sets, each once.
    std::vector<ActionState> actions;
    // The title of the "&Screen" menu.
    bool screenMenu = false;

    // The rule's state of the action; none for an action it leaves alone.
    std::optional<bool> find(std::string_view identifier) const;
};

// The rule alone: held actions get the state the rule gives them here.
ActionStates actionStates(const EnablingInputs& inputs);

// Actions whose target is not built yet: disabled, whatever the rule says. Releasing one is
// taking it off this list. The two XML transfer actions are on it, but held only while the XML
// layer's hooks are not installed, and the track database only while no track library is
// installed: isHeld answers for the moment it is asked.
std::span<const std::string_view> heldActions();
bool isHeld(std::string_view identifier);

// Disables the held actions of the registry, so they are off from the menus' first showing.
void disableHeldActions(actions::ActionRegistry& registry);
// Sets the registry's actions from states; held actions are disabled instead. An action
// already in its state is not touched.
void applyActionStates(actions::ActionRegistry& registry, const ActionStates& states);

PanelAnswers askPanel(AppPanel& panel);
// The inputs of the open setup (null: none) and the focused panel (null: none).
EnablingInputs enablingInputs(const Setup* setup, AppPanel* panel);

} // namespace mainframe
