// What the browser panel, tool bar and open-setup dialog tests share: a stand-in user who
// answers message boxes and text prompts in turn, and waiting for the file list's listing.
#pragma once

#include "filebrowser_browserpanel.h"
#include "filebrowser_filelistgrid.h"

#include "base/kelm_string.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace browsertest {

// Answers every modal dialog with the queued ids (then Cancel), typing the queued texts into
// text prompts; keeps each dialog's title and message.
class ModalScript
{
public:
    explicit ModalScript(std::vector<int> answers = {}, std::vector<kelm::String> texts = {})
        : m_answers(answers.begin(), answers.end()), m_texts(texts.begin(), texts.end())
    {
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            titles.push_back(kelm::String(dialog.GetTitle()));
            messages.push_back(messageOf(dialog));
            if (auto* const prompt = dynamic_cast<wxTextEntryDialog*>(&dialog)) {
                defaults.push_back(kelm::String(prompt->GetValue()));
                if (!m_texts.empty()) {
                    prompt->SetValue(m_texts.front().c_str());
                    m_texts.pop_front();
                }
            }
            const int answer = m_answers.empty() ? wxID_CANCEL : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return answer;
        });
    }
    ~ModalScript() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    std::vector<kelm::String> titles;
    std::vector<kelm::String> messages;
    std::vector<kelm::String> defaults;

private:
    static kelm::String messageOf(wxDialog& dialog)
    {
        if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog))
            return kelm::String(box->GetMessage());
        if (dynamic_cast<wxTextEntryDialog*>(&dialog) != nullptr) {
            for (wxWindow* child : dialog.GetChildren()) {
                if (auto* const text = dynamic_cast<wxStaticText*>(child))
                    return kelm::String(text->GetLabel());
            }
            return kelm::String();
        }
        if (auto* const custom = dynamic_cast<kelm::gui::wx::CustomDialog*>(&dialog)) {
            const kelm::String heading =
                custom->headingLabel() != nullptr ? kelm::String(custom->headingLabel()->GetLabel()) : kelm::String();
            const kelm::String body =
                custom->bodyLabel() != nullptr ? kelm::String(custom->bodyLabel()->GetLabel()) : kelm::String();
            return heading.empty() ? body : body.empty() ? heading : heading + L"\n" + body;
        }
        return kelm::String();
    }

    std::deque<int> m_answers;
    std::deque<kelm::String> m_texts;
    kelm::gui::wx::ModalPresenter m_previous;
};

// Keeps the file list's finished listings, so that a test can wait for the latest one.
class ListingWatch
{
public:
    explicit ListingWatch(kelm::gui::wx::FileBrowserPanel& panel) : m_model(panel.fileList()->fileListModel())
    {
        m_model.thread().done.connect([this](int id) { m_done.push_back(id); });
    }

    // Waits until the list's latest request came back and the list took it.
    void wait()
    {
        ASSERT_TRUE(testsupport::runEventLoopUntil(
            [this] { return std::find(m_done.begin(), m_done.end(), m_model.requestId()) != m_done.end(); }));
        testsupport::runPendingEvents();
    }

private:
    kelm::gui::wx::FileListModel& m_model;
    std::vector<int> m_done;
};

} // namespace browsertest
