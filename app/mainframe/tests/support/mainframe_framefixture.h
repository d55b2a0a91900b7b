// A main frame under test: the log recorded, the clean-exit marker in the test's own folder,
// and every modal window answered by the test instead of a loop, each one noted.
#pragma once

#include "frame/mainframe_appmainframe.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mainframe_test {


// One modal window the frame put up.
struct Presented
{
    std::string kind;          // "task" for a task dialog, else the window's class name
    kelm::String title;
    kelm::String heading;      // a task dialog's main instruction
    std::vector<int> choices;  // a task dialog's command links, in their order
};

class FrameFixture : public testing::Test
{
protected:
    using Answer = std::function<int(wxDialog& dialog, const Presented& presented)>;

    FrameFixture() : m_logger(testsupport::recordingLogger(m_log))
    {
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(markerPath());
        kelm::ShutdownChecker::SetShutdownOK(false);
        m_previousPresenter = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) { return present(dialog); });
    }
    ~FrameFixture() override
    {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        kelm::gui::wx::setModalPresenter(std::move(m_previousPresenter));
        kelm::ShutdownChecker::resetForTests();
    }

    kelm::String markerPath() const { return kelm::String::fromUtf8((m_dir / "shutdown_check.txt").string()); }

    // The previous run as one that never marked its end: a line no living instance holds.
    void markUncleanShutdown()
    {
        kelm::ShutdownChecker::resetForTests();
        testsupport::writeFile(m_dir / "shutdown_check.txt", "a-run-that-crashed\n");
        kelm::ShutdownChecker::setFilePath(markerPath());
        kelm::ShutdownChecker::SetShutdownOK(false);
    }

    // The answer to every modal window until changed. Until then a task dialog gets Exit
    // (the start-up choice would ask again after anything else) and the others Cancel.
    void answerWith(Answer answer) { m_answer = std::move(answer); }

    int present(wxDialog& dialog)
    {
        Presented presented;
        presented.title = dialog.GetTitle();
        if (auto* const task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog)) {
            presented.kind = "task";
            if (task->headingLabel() != nullptr)
                presented.heading = task->headingLabel()->fullText();
            collectChoices(task, presented.choices);
        } else {
            presented.kind = wxString(dialog.GetClassInfo()->GetClassName()).ToStdString();
        }
        m_presented.push_back(presented);
        // A question asked again and again is a fault: Exit ends it, and the count shows it.
        const bool runaway = m_presented.size() > RunawayQuestions;
        if (presented.kind == "task" && (runaway || !m_answer))
            return ExitChoiceId;
        return m_answer ? m_answer(dialog, presented) : wxID_CANCEL;
    }

    std::size_t countPresented(const std::string& kind) const
    {
        std::size_t count = 0;
        for (const Presented& presented : m_presented)
            count += presented.kind == kind ? 1 : 0;
        return count;
    }

    bool logged(const std::string& text) const { return countLogged(text) > 0; }
    std::size_t countLogged(const std::string& text) const
    {
        std::size_t count = 0;
        for (const std::string& line : m_log->lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // The message boxes shown (or left for the automation), as the box logs them.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> found;
        const std::string marker = "AppMessageBox: Warning: ";
        for (const std::string& line : m_log->lines) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos)
                found.push_back(line.substr(at + marker.size()));
        }
        return found;
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger;
    std::vector<Presented> m_presented;

private:
    static constexpr std::size_t RunawayQuestions = 20;
    static constexpr int ExitChoiceId = 5006;

    static void collectChoices(wxWindow* window, std::vector<int>& ids)
    {
        for (wxWindow* const child : window->GetChildren()) {
            if (dynamic_cast<kelm::gui::wx::TaskButton*>(child) != nullptr)
                ids.push_back(child->GetId());
            else
                collectChoices(child, ids);
        }
    }

    Answer m_answer;
    kelm::gui::wx::ModalPresenter m_previousPresenter;
};

} // namespace mainframe_test
