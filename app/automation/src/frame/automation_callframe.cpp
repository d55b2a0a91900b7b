#include "frame/automation_callframe.h"

namespace automation {

// The frame opens first, so reading the options cannot show a box either.
AutomationFileCallScope::AutomationFileCallScope(const kelm::VARIANT& options)
    : m_frame(), m_files(readFileOptions(options))
{
}

kelm::String automationErrorText()
{
    return kelm::gui::wx::msgbox::lastErrorText();
}

} // namespace automation
