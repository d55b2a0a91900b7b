// The frame every automation member that the contract says runs in one opens: while it is
// open no message box blocks the script (its text becomes the last error), and with file
// options the file operations follow the script's options.
#pragma once

#include "options/automation_fileoptions.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <optional>

namespace automation {

// The toolkit's scope is the one frame: a nested call keeps the outer call's error text.
using AutomationCallScope = kelm::gui::wx::msgbox::AutomationScope;

// A frame with the file options read from a member's options argument.
class AutomationFileCallScope
{
public:
    explicit AutomationFileCallScope(const kelm::VARIANT& options);

private:
    AutomationCallScope m_frame;
    FileOptionsScope m_files;
};

// The text LastErrorString hands to the script.
kelm::String automationErrorText();

} // namespace automation
