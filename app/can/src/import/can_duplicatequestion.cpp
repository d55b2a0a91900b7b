/*
 * Puts a name clash to the user as a task dialog and turns the button pressed into a
 * DuplicateChoice. The wx ids given to the buttons in duplicateQuestionConfig() are the ones
 * duplicateChoiceOfButton() maps back, so a button added in one needs its case in the other.
 * askDuplicateResolution() joins the two around the modal call.
 */
#include "import/can_duplicatequestion.h"

#include "base/kelm_stringarg.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include <wx/defs.h>

namespace gw = kelm::gui::wx;

kelm::gui::wx::TaskDialog::Config duplicateQuestionConfig(const DuplicatePrompt& prompt)
{
    gw::TaskDialog::Config config;
    config.title = prompt.title;
    config.mainInstruction = prompt.heading;
    config.content = prompt.message;
    gw::addTaskButton(config.commandLinks, wxID_REPLACE, kelm::translate(L"Replace the item"), 1, 0,
                      gw::findIcon("arrow-forward.png"),
                      kelm::translate(L"The existing item will be deleted and replaced."));
    gw::addTaskButton(config.commandLinks, wxID_COPY, kelm::translate(L"Keep the existing item"), 0, 0,
                      gw::findIcon("copy.png"),
                      kelm::translate(L"The new item will be called \"%0\".").arg(prompt.newName));
    gw::addTaskButton(config.commandLinks, wxID_IGNORE, kelm::translate(L"Skip this item"), 1, 0,
                      gw::findIcon("skip.png"));
    gw::addTaskButton(config.buttons, wxID_CANCEL, kelm::translate(L"Cancel"), 0, 2304);
    config.checkBoxText = kelm::translate(L"Apply to all");
    return config;
}

int duplicateChoiceOfButton(int buttonId)
{
    switch (buttonId) {
    case wxID_COPY:
        return DuplicateChoice::Keep;
    case wxID_REPLACE:
        return DuplicateChoice::Replace;
    case wxID_IGNORE:
        return DuplicateChoice::Skip;
    // An id without a case of its own ends here too, and Cancel makes the import roll back rather
    // than touch either item.
    default:
        return DuplicateChoice::Cancel;
    }
}

DuplicateChoice askDuplicateResolution(const DuplicatePrompt& prompt)
{
    gw::TaskDialog dialog(prompt.parent, duplicateQuestionConfig(prompt));
    DuplicateChoice result;
    result.choice = duplicateChoiceOfButton(gw::presentModal(dialog));
    // Read whichever button ended the dialog, so a ticked box comes back with Cancel too.
    result.applyToAll = dialog.checkBoxValue();
    return result;
}
