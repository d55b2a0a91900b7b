// The action handler over 2 000 actions shown in a menu and two AUI tool bars: a full pass
// after every action changed its label, a state pass after every action changed its enabled
// state, and findAction over them. Needs a display (the bench target runs on a virtual one).

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "bench_toolkit.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace kelm::gui::wx;

// Ids run from FirstId to FirstId + ActionCount - 1, that is 20000 to 21999. The lookup benchmark
// wraps inside the same range, so both constants have to stay in step with the ids given out here.
constexpr int ActionCount = 2000;
constexpr int FirstId = 20000;

using benchsupport::toolkitReady;

// The actions with their menu and tool bars, made once for all runs.
class Scene
{
public:
    Scene() : m_frame(new wxFrame(nullptr, wxID_ANY, L"bench", wxDefaultPosition, wxSize(800, 600)))
    {
        // Both bars are children of the frame and go with it, so the scene keeps plain pointers
        // and does not delete them.
        m_toolBars = {new wxAuiToolBar(m_frame, wxID_ANY), new wxAuiToolBar(m_frame, wxID_ANY)};
        wxBitmap bitmap(16, 16, 32);
        const Icon icon(bitmap);
        for (int i = 0; i < ActionCount; ++i) {
            Action& action = m_actions[static_cast<std::size_t>(i)];
            initAction(action, FirstId + i);
            // The function key cycles through F1 to F12: i = 13 gives "Action &13" with Ctrl+F2.
            // Many actions therefore share a shortcut.
            setupAction(action, m_frame, wxString::Format(L"Action &%d\tCtrl+F%d", i, 1 + i % 12), L"help", icon);
            appendBoundActionToMenu(action, m_menu);
            // Even actions go to the first bar and odd ones to the second, 1000 each.
            addActionToToolBar(action, *m_toolBars[static_cast<std::size_t>(i % 2)]);
        }
        addHandler(m_frame);
        update();
    }
    // Runs at program exit, as the scene is a function static. The handler, menu and tool bars let
    // go of the actions before these are destroyed, and the frame goes last because the unbinding
    // still uses its bars.
    ~Scene()
    {
        removeHandler(m_frame);
        ActionHandler::instance().forgetMenu(&m_menu);
        for (wxAuiToolBar* toolBar : m_toolBars)
            unbind(toolBar);
        for (Action& action : m_actions)
            destroyAction(action);
        m_frame->Destroy();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::vector<Action>& actions() { return m_actions; }

private:
    wxFrame* m_frame;   // owned by the toolkit once destroyed
    std::array<wxAuiToolBar*, 2> m_toolBars{};
    MenuPopup m_menu;
    // Sized once and not grown afterwards, so references handed out by actions() stay valid.
    std::vector<Action> m_actions = std::vector<Action>(ActionCount);
};

Scene* scene()
{
    // Built on the first call, which has to come after toolkitReady() has succeeded because the
    // constructor creates windows.
    static std::unique_ptr<Scene> made = std::make_unique<Scene>();
    return made.get();
}

void ActionsFullPass(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<Action>& actions = scene()->actions();
    int round = 0;
    for (auto _ : state) {
        // The round is part of the label, so each pass within a run sets a text that differs from
        // the one before.
        ++round;
        for (Action& action : actions)
            setActionLabel(action, wxString::Format(L"Action %d &%d", round, action.id));
        update();
    }
    state.SetItemsProcessed(state.iterations() * ActionCount);
}
BENCHMARK(ActionsFullPass)->Unit(benchmark::kMillisecond);

void ActionsStatePass(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<Action>& actions = scene()->actions();
    bool enabled = true;
    for (auto _ : state) {
        enabled = !enabled;
        for (Action& action : actions)
            setActionEnabled(action, enabled);
        flushStates();
    }
    state.SetItemsProcessed(state.iterations() * ActionCount);
}
BENCHMARK(ActionsStatePass)->Unit(benchmark::kMillisecond);

void ActionsFindAction(benchmark::State& state)
{
    if (!toolkitReady()) {
        state.SkipWithError("no display");
        return;
    }
    // Called only for its effect: the actions must exist before they are looked up.
    scene();
    const ActionHandler& handler = ActionHandler::instance();
    int id = FirstId;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.findAction(id));
        // Steps by 7 and wraps: 21999 + 7 = 22006 becomes 20000 + 2006 % 2000 = 20006. As 7 and
        // 2000 share no factor, every id is visited before one repeats.
        id = id + 7 >= FirstId + ActionCount ? FirstId + (id + 7 - FirstId) % ActionCount : id + 7;
    }
}
BENCHMARK(ActionsFindAction);

} // namespace
