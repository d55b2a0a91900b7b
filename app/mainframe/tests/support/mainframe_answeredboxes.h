// Message boxes answered without a loop: every box shown while the object lives is recorded
// by its text and ends with the answer given, whichever theme draws it.
#pragma once

#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include <wx/control.h>
#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mainframe::test {

class AnsweredBoxes
{
public:
    explicit AnsweredBoxes(int answer = wxID_OK)
        : m_previous(kelm::gui::wx::setModalPresenter([this, answer](wxDialog& dialog) {
              texts.push_back(textOf(dialog));
              return answer;
          }))
    {
    }
    ~AnsweredBoxes() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    // The message of each box, in the order shown (UTF-8).
    std::vector<std::string> texts;

private:
    static std::string textOf(wxDialog& dialog)
    {
        if (const auto* native = dynamic_cast<wxMessageDialogBase*>(&dialog))
            return native->GetMessage().utf8_string();
        // The themed box shows a message's first line apart as its heading: put it back.
        if (const auto* custom = dynamic_cast<kelm::gui::wx::CustomDialog*>(&dialog); custom && custom->bodyLabel()) {
            const std::string body = wxControl::RemoveMnemonics(custom->bodyLabel()->fullText()).utf8_string();
            const kelm::gui::wx::Label* const heading = custom->headingLabel();
            if (heading == nullptr || heading->fullText().empty())
                return body;
            // A heading is one line of the message: its line breaks are the label's wrapping.
            std::string line = wxControl::RemoveMnemonics(heading->fullText()).utf8_string();
            std::replace(line.begin(), line.end(), '\n', ' ');
            return line + "\n\n" + body;
        }
        return dialog.GetTitle().utf8_string();
    }

    kelm::gui::wx::ModalPresenter m_previous;
};

} // namespace mainframe::test
