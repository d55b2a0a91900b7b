// Test stand-ins for the user: a script that answers every modal dialog in turn and keeps
// what each one showed, and one that picks the file of every file dialog and setup browser.
// Both put back the presenter or runner they replaced.
#pragma once

#include "filebrowser_browsesetupdialog.h"

#include "base/kelm_string.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "filebrowser_browserpanel.h"

#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mainframetest {

struct ShownDialog
{
    kelm::String title;
    // A task dialog's heading; a message box's first line when it has a heading of its own.
    kelm::String heading;
    // A task dialog's content; a message box's whole message.
    kelm::String text;
    // The ids of a task dialog's command links, in order.
    std::vector<int> commandIds;
    int answer = 0;
};

inline void collectCommandIds(wxWindow* window, std::vector<int>& ids)
{
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<kelm::gui::wx::TaskButton*>(child) != nullptr)
            ids.push_back(child->GetId());
        collectCommandIds(child, ids);
    }
}

inline ShownDialog describeDialog(wxDialog& dialog)
{
    ShownDialog shown;
    shown.title = kelm::String(dialog.GetTitle());
    if (auto* task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog)) {
        if (task->headingLabel() != nullptr)
            shown.heading = kelm::String(task->headingLabel()->GetLabel());
        if (task->contentLabel() != nullptr)
            shown.text = kelm::String(task->contentLabel()->GetLabel());
        collectCommandIds(task, shown.commandIds);
    } else if (auto* box = dynamic_cast<wxMessageDialog*>(&dialog)) {
        shown.text = kelm::String(box->GetMessage());
    } else if (auto* custom = dynamic_cast<kelm::gui::wx::CustomDialog*>(&dialog)) {
        // The themed box splits a message at its first line break.
        const kelm::String heading =
            custom->headingLabel() != nullptr ? kelm::String(custom->headingLabel()->GetLabel()) : kelm::String();
        const kelm::String body =
            custom->bodyLabel() != nullptr ? kelm::String(custom->bodyLabel()->GetLabel()) : kelm::String();
        shown.heading = heading;
        shown.text = heading.empty() ? body : body.empty() ? heading : heading + L"\n" + body;
    }
    return shown;
}

// Answers the dialogs with the queued ids, then with Cancel; every dialog is kept in shown.
// The setup browser, a file dialog to the user, is left to a FileChoiceScript installed
// before (cancelled without one) and is not kept.
class DialogScript
{
public:
    explicit DialogScript(std::vector<int> answers = {}) : m_answers(answers.begin(), answers.end())
    {
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            if (dynamic_cast<kelm::gui::wx::BrowseSetupDialog*>(&dialog) != nullptr)
                return m_previous ? m_previous(dialog) : static_cast<int>(wxID_CANCEL);
            ShownDialog seen = describeDialog(dialog);
            seen.answer = m_answers.empty() ? wxID_CANCEL : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            shown.push_back(seen);
            return seen.answer;
        });
    }
    ~DialogScript() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void answer(int id) { m_answers.push_back(id); }
    std::vector<kelm::String> titles() const
    {
        std::vector<kelm::String> all;
        for (const ShownDialog& dialog : shown)
            all.push_back(dialog.title);
        return all;
    }
    std::vector<kelm::String> texts() const
    {
        std::vector<kelm::String> all;
        for (const ShownDialog& dialog : shown)
            all.push_back(dialog.text);
        return all;
    }

    std::vector<ShownDialog> shown;

private:
    std::deque<int> m_answers;
    kelm::gui::wx::ModalPresenter m_previous;
};

// What a file dialog was opened with.
struct ShownFileDialog
{
    kelm::String title;
    kelm::String directory;
    kelm::String fileName;
    kelm::String wildcard;
    long style = 0;
};

// Chooses the queued paths (an empty one cancels), then cancels. A setup browser is answered
// as a user would: the chosen file's folder shown and its name typed, then the accept
// button; while the browser stays open (an overwrite refused) the next path is tried, and
// each try is kept in shown with what the browser showed. Other modal dialogs go on to the
// presenter installed before.
class FileChoiceScript
{
public:
    explicit FileChoiceScript(std::vector<kelm::String> choices = {}) : m_choices(choices.begin(), choices.end())
    {
        m_previousPresenter = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            if (auto* const browse = dynamic_cast<kelm::gui::wx::BrowseSetupDialog*>(&dialog))
                return chooseIn(*browse);
            return m_previousPresenter ? m_previousPresenter(dialog) : dialog.ShowModal();
        });
        m_previous = kelm::gui::wx::setFileDialogRunner([this](kelm::gui::wx::FileDialog& dialog) {
            shown.push_back({kelm::String(dialog.GetMessage()), kelm::String(dialog.GetDirectory()),
                             kelm::String(dialog.GetFilename()), kelm::String(dialog.GetWildcard()),
                             dialog.GetWindowStyle()});
            kelm::gui::wx::FileDialogResult result;
            if (m_choices.empty())
                return result;
            const kelm::String path = m_choices.front();
            m_choices.pop_front();
            if (path.empty())
                return result;
            result.accepted = true;
            result.paths = {path};
            const auto slash = path.ToStdWstring().rfind(L'/');
            result.directory = slash == std::wstring::npos ? kelm::String() : kelm::String(path.ToStdWstring().substr(0, slash));
            return result;
        });
    }
    ~FileChoiceScript()
    {
        kelm::gui::wx::setFileDialogRunner(std::move(m_previous));
        kelm::gui::wx::setModalPresenter(std::move(m_previousPresenter));
    }
    FileChoiceScript(const FileChoiceScript&) = delete;
    FileChoiceScript& operator=(const FileChoiceScript&) = delete;

    void choose(const kelm::String& path) { m_choices.push_back(path); }

    std::vector<ShownFileDialog> shown;

private:
    int chooseIn(kelm::gui::wx::BrowseSetupDialog& browse)
    {
        for (;;) {
            shown.push_back({kelm::String(browse.GetTitle()), browse.currentFolder(),
                             kelm::String(browse.browser()->nameField()->GetValue()), browse.filterText(),
                             browse.systemDialogStyle()});
            if (m_choices.empty())
                return wxID_CANCEL;
            const kelm::String path = m_choices.front();
            m_choices.pop_front();
            if (path.empty())
                return wxID_CANCEL;
            browse.setInitialPath(path);
            browse.acceptChoice();
            if (browse.hasEnded())
                return browse.GetReturnCode();
        }
    }

    std::deque<kelm::String> m_choices;
    kelm::gui::wx::FileDialogRunner m_previous;
    kelm::gui::wx::ModalPresenter m_previousPresenter;
};

} // namespace mainframetest
