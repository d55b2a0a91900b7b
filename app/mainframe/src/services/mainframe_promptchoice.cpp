#include "services/mainframe_promptchoice.h"

#include "gui/icons/kelm_gui_wx_iconlookup.h"

namespace mainframe {

kelm::gui::wx::TaskDialog::Buttons taskButtonsOf(const std::vector<PromptChoice>& choices)
{
    kelm::gui::wx::TaskDialog::Buttons buttons;
    for (const PromptChoice& choice : choices) {
        const kelm::gui::wx::Icon icon = choice.icon.empty() ? kelm::gui::wx::Icon() : kelm::gui::wx::findIcon(choice.icon);
        kelm::gui::wx::addTaskButton(buttons, choice.id, choice.label, 0, 0, icon, choice.note);
    }
    return buttons;
}

} // namespace mainframe
