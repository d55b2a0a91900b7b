// The locked copy a setup gets after the main window saved it: the process-wide auto-save
// service, made on first use over the user settings, with the toolkit's overwrite question
// and pop-up notifications as its presenters. GUI thread.
#pragma once

#include "export/setup_autosavelockedsetup.h"

#include "base/kelm_string.h"
#include "data/kelm_autosaveoptions.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

// Run after every save of a setup by the main window. With "auto_save_locked_setup" On Save
// (UserSettings::autoSaveLockedSetupOption, the rule the service reads by too) the path goes
// to the service and the answer is true. When Programming, Never, an unknown name or an empty
// path: false, and no service is made.
bool autoSaveLockedSetupAfterSave(const kelm::String& path);

// The process-wide service over UserSettings::instance(), made on the first call.
AutoSaveLockedSetupService& lockedSetupService();
bool lockedSetupServiceExists();
// At the close step that ends the application: deletes the service when it exists (a build
// under way is finished first, queued paths are dropped) and clears the reference.
void destroyLockedSetupService();

// How long each notification stays before it fades.
inline constexpr int AutoSaveNotificationMilliseconds = 5000;

// The overwrite question over the application's top window, run through presentModal.
class TaskDialogOverwritePrompt final : public AutoSaveOverwritePrompt
{
public:
    Answer ask(const kelm::String& target, kelm::AutoSaveLockedSetup mode) override;
};

// The question's texts and command links; the footer line is overwritePromptFooter().
kelm::gui::wx::TaskDialog::Config overwritePromptConfig(const kelm::String& target, kelm::AutoSaveLockedSetup mode);
kelm::String overwritePromptFooter();

// Error, warning and information notifications; "Explore" shows the folder of the new file.
class ToolkitAutoSaveNotifications final : public AutoSaveNotifications
{
public:
    void show(int level, const kelm::String& text) override;
    void showWithExplore(const kelm::String& text, const kelm::String& path) override;
};

// A notification shows HTML: the plain text as typed, line breaks and blanks included.
kelm::String notificationMarkup(const kelm::String& text);
