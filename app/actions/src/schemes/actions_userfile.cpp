#include "schemes/actions_userfile.h"

#include "schemes/actions_groupmodel.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "system/kelm_path.h"

namespace actions {

namespace {

constexpr const wchar_t* UserFileName = L"user_actions.kelmsmact";
constexpr const wchar_t* SchemesFolderName = L"action_schemes";

} // namespace

kelm::String userActionsPath()
{
    return kelm::JoinPath(kelm::AppDataFolder(), UserFileName);
}

kelm::String actionSchemesFolder()
{
    return kelm::AppDataPath(SchemesFolderName);
}

void loadUserActions(ActionRegistry& registry)
{
    ActionGroupModel model(registry);
    if (!model.load(userActionsPath()))
        return;
    model.apply();
    // Now rather than at the next idle pass: the menus and key tables the start-up goes on
    // to use carry the user's keys.
    kelm::gui::wx::ActionHandler::instance().update();
}

} // namespace actions
