// The question the CAN imports ask about a receive definition whose name already exists:
// replace it, keep it and import the new one under another name, skip the new one, or cancel
// the import, optionally for every further clash of the run.
#pragma once

#include "import/can_importcan.h"

#include "gui/messages/kelm_gui_wx_taskdialog.h"

// The dialog's configuration for the prompt: three command buttons (Replace, Keep, Skip), the
// plain Cancel and the "Apply to all" check box.
kelm::gui::wx::TaskDialog::Config duplicateQuestionConfig(const DuplicatePrompt& prompt);
// The choice of the button that ended the dialog: Keep, Replace, Skip, anything else Cancel.
int duplicateChoiceOfButton(int buttonId);
// Shows the question modally over prompt.parent.
DuplicateChoice askDuplicateResolution(const DuplicatePrompt& prompt);
