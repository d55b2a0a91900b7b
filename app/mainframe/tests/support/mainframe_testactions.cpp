#include "support/mainframe_testactions.h"

#include "support/actions_testresources.h"
#include "support/mainframe_testframe.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_action.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <memory>

namespace mainframe_test {

void loadShippedHelp()
{
    actions_test::loadShippedHelp();
}

namespace {

// Start-up loads the help texts and the icons before it makes the main frame, whose menus take
// their labels from them (a menu item without a label is a toolkit error) and whose tools show
// the icons: every test of this program runs with them loaded, whichever test runs first. The
// process-wide user settings are made here too, keeping the run's theme: made at their first
// use inside some test, they would turn the run dark without the dark colours for every later
// test, which then draws the dark theme's icons and text on the light theme's ground.
[[maybe_unused]] const bool g_helpLoaded =
    testsupport::registerRunScope([](int&, char**) -> std::unique_ptr<testsupport::RunScope> {
        loadShippedHelp();
        actions_test::loadShippedIcons();
        mainframe::test::userSettingsKeepingTheme();
        return std::make_unique<testsupport::RunScope>();
    });

} // namespace

RegistryWindow::RegistryWindow()
    : m_frame(std::make_unique<kelm::gui::wx::Frame>(nullptr, L"actions", wxDEFAULT_FRAME_STYLE))
{
    loadShippedHelp();
    m_registry = std::make_unique<actions::ActionRegistry>(*m_frame, m_handlers);
}

RegistryWindow::~RegistryWindow()
{
    m_registry.reset();
    m_frame.reset();
    // The changes queued a pass of the action handler; it finds nothing of ours left.
    testsupport::runPendingEvents();
}

std::vector<std::string> menuItemNames(const wxMenu& menu)
{
    std::vector<std::string> names;
    for (const wxMenuItem* const item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            names.emplace_back("-");
            continue;
        }
        if (const wxMenu* const sub = item->GetSubMenu()) {
            std::string text = item->GetItemLabelText().utf8_string() + " [";
            const std::vector<std::string> inner = menuItemNames(*sub);
            for (std::size_t i = 0; i < inner.size(); ++i)
                text += (i == 0 ? "" : ", ") + inner[i];
            names.push_back(text + "]");
            continue;
        }
        const kelm::gui::wx::Action* const action = kelm::gui::wx::ActionHandler::instance().findAction(item->GetId());
        names.push_back(action != nullptr && !action->idText.empty() ? action->idText.utf8_string()
                                                                     : item->GetItemLabel().utf8_string());
    }
    return names;
}

bool menuHoldsId(const wxMenu& menu, int id)
{
    for (const wxMenuItem* const item : menu.GetMenuItems()) {
        if (item->GetId() == id)
            return true;
        if (const wxMenu* const sub = item->GetSubMenu(); sub != nullptr && menuHoldsId(*sub, id))
            return true;
    }
    return false;
}

} // namespace mainframe_test
