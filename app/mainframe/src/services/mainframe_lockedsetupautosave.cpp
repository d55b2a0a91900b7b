#include "services/mainframe_lockedsetupautosave.h"

#include "settings_usersettings.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "system/kelm_path.h"
#include "system/kelm_shell.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <utility>

namespace {

using kelm::translate;

// The presenters outlive the service that points at them.
struct LockedSetupServiceHolder
{
    TaskDialogOverwritePrompt prompt;
    ToolkitAutoSaveNotifications notifications;
    std::unique_ptr<AutoSaveLockedSetupService> service;
};

LockedSetupServiceHolder& holder()
{
    static LockedSetupServiceHolder instance;
    return instance;
}

// The toolkit's task dialog has no footer line: the check box and the line share the footer.
void layOutWithFooterLine(kelm::gui::wx::TaskDialog& dialog, const kelm::String& line)
{
    using namespace kelm::gui::wx;
    Panel* const footer = dialog.footerPanel();
    const int e = dpiScale(&dialog, 5);
    if (footer != nullptr) {
        auto* const label = new Label(footer, wxControl::EscapeMnemonics(line));
        LayoutBox column(wxVERTICAL);
        if (CheckBox* const box = dialog.checkBox()) {
            // Out of the footer's own row first: a window sits in one sizer at a time.
            if (wxSizer* const row = box->GetContainingSizer())
                row->Detach(box);
            column.addUncentred(box, 0, 0);
        }
        column.addUncentred(label, 0, wxEXPAND);
        Layout::setOnWindow(footer, e, column, e);
    }
    Layout::setOnWindow(&dialog, LayoutBox(wxVERTICAL, 0)
                                     .addUncentred(dialog.contentPanel(), 1, wxEXPAND)
                                     .addUncentred(dialog.separatorPanel(), 0, wxEXPAND)
                                     .addUncentred(footer, 0, wxEXPAND));
    dialog.Fit();
    dialog.Centre(wxBOTH);
}

} // namespace

bool autoSaveLockedSetupAfterSave(const kelm::String& path)
{
    // When Programming builds at the upload instead; the service is only made when needed.
    if (path.empty() || UserSettings::instance().autoSaveLockedSetupOption() != kelm::AutoSaveLockedSetup::OnSave)
        return false;
    return lockedSetupService().request(path) == AutoSaveAnswer::Ok;
}

AutoSaveLockedSetupService& lockedSetupService()
{
    LockedSetupServiceHolder& state = holder();
    if (!state.service) {
        state.service = std::make_unique<AutoSaveLockedSetupService>(UserSettings::instance());
        state.service->setPrompt(&state.prompt);
        state.service->setNotifications(&state.notifications);
    }
    return *state.service;
}

bool lockedSetupServiceExists()
{
    return holder().service != nullptr;
}

void destroyLockedSetupService()
{
    holder().service.reset();
}

kelm::gui::wx::TaskDialog::Config overwritePromptConfig(const kelm::String& target, kelm::AutoSaveLockedSetup mode)
{
    using kelm::gui::wx::addTaskButton;
    using kelm::gui::wx::findIcon;
    const kelm::String application = kelm::gui::wx::msgbox::applicationTitle();
    const kelm::String when =
        mode == kelm::AutoSaveLockedSetup::WhenProgramming
            ? translate(L"%0 is configured to automatically save a compiled / locked version\n"
                        L"of the setup when programming the display.")
            : translate(L"%0 is configured to automatically save a compiled / locked version\n"
                        L"of the setup when saving.");
    const kelm::String fileName = kelm::FileNameOf(target);

    kelm::gui::wx::TaskDialog::Config config;
    config.title = application;
    config.icon = findIcon("question.48x48.png");
    config.mainInstruction = translate(L"Overwrite Locked Setup?");
    config.content = when.arg(application);
    config.content += L"\n\n";
    config.content += translate(L"This feature can be configured in the application preferences.");
    addTaskButton(config.commandLinks, AutoSaveAnswer::Overwrite, translate(L"Overwrite"), 0, 0, findIcon("save.png"),
                  translate(L"%0 will be overwritten").arg(fileName));
    addTaskButton(config.commandLinks, AutoSaveAnswer::DontOverwrite, translate(L"Don't Overwrite"), 0, 0,
                  findIcon("skip.png"), translate(L"%0 will not be overwritten").arg(fileName));
    config.checkBoxText = translate(L"Don't ask again this session");
    return config;
}

kelm::String overwritePromptFooter()
{
    return translate(L"This can be permanently disabled in the application preferences.");
}

AutoSaveOverwritePrompt::Answer TaskDialogOverwritePrompt::ask(const kelm::String& target,
                                                              kelm::AutoSaveLockedSetup mode)
{
    kelm::gui::wx::TaskDialog::Config config = overwritePromptConfig(target, mode);
    config.layoutNow = false;
    wxWindow* const parent = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(parent, config));
    layOutWithFooterLine(*dialog, overwritePromptFooter());
    Answer answer;
    answer.button = kelm::gui::wx::presentModal(*dialog);
    answer.dontAskAgain = dialog && dialog->checkBoxValue();
    if (dialog)
        dialog->Destroy();
    return answer;
}

kelm::String notificationMarkup(const kelm::String& text)
{
    return kelm::gui::wx::plainTextMarkup(text);
}

void ToolkitAutoSaveNotifications::show(int level, const kelm::String& text)
{
    using kelm::gui::wx::Notification;
    std::shared_ptr<Notification> shown;
    switch (level) {
    case Notification::Error:
        shown = Notification::error(notificationMarkup(text));
        break;
    case Notification::Warning:
        shown = Notification::warning(notificationMarkup(text));
        break;
    case Notification::Information:
        shown = Notification::info(notificationMarkup(text));
        break;
    default:
        return;
    }
    shown->setLifetime(AutoSaveNotificationMilliseconds);
}

void ToolkitAutoSaveNotifications::showWithExplore(const kelm::String& text, const kelm::String& path)
{
    using kelm::gui::wx::Notification;
    Notification::Button explore;
    explore.label = translate(L"Explore");
    explore.action = [path] { kelm::ShowInExplorer(path); };
    const std::shared_ptr<Notification> shown = Notification::info(notificationMarkup(text), {std::move(explore)});
    shown->setLifetime(AutoSaveNotificationMilliseconds);
}
