// A command button of a question, as the window-free rules name it: the task dialog gets its
// icon by name only when it is shown.
#pragma once

#include "base/kelm_string.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <string>
#include <vector>

namespace mainframe {

struct PromptChoice
{
    int id = 0;
    kelm::String label;
    std::string icon;   // empty: none
    kelm::String note;

    bool operator==(const PromptChoice&) const = default;
};

// The task dialog's records, icons looked up now. GUI thread.
kelm::gui::wx::TaskDialog::Buttons taskButtonsOf(const std::vector<PromptChoice>& choices);

} // namespace mainframe
