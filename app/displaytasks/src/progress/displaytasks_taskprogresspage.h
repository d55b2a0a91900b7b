// The page that follows one running job inside the dialogs that start display tasks and the
// setup conversion: its log lines coloured by level, headings for the task's steps, a bar for
// its progress and, at the end, the result with counts of errors and warnings.
//
// Lines are not written as they arrive: they wait for the next tick of the shared animation
// timer and are written in one frozen batch, so a job that reports many lines redraws once.
#pragma once

#include "document/setup_job.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/richtext/richtextbuffer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelm::gui::wx {
class AnimTimer;
class ProgressBar;
class RichTextEdit;
}

namespace displaytasks {

class TaskProgressPage : public kelm::gui::wx::Panel
{
public:
    // The page's own level beside the log levels 1 to 4: the result line of a success.
    static constexpr int LevelSuccess = 5;
    static constexpr int BarRange = 1000;

    explicit TaskProgressPage(wxWindow* parent);
    ~TaskProgressPage() override;

    // Follows job, whose result line names it name; a display task's step titles become
    // headings. Starts the progress ticks.
    void setTask(std::shared_ptr<Job> job, const kelm::String& name);
    // The display task's own name (its user-task context) for the result line.
    void setDisplayTask(const std::shared_ptr<Job>& job);

    // Queued while the ticks run; written at once otherwise.
    void addMessage(int level, const kelm::String& text);
    void addHeading(const kelm::String& text);
    void flushMessages();
    void onProgressTick();
    void onTaskFinished();
    // Stops the ticks, writes what is pending, fills the bar and writes the result line and
    // the counts; lets go of the job.
    void finish(int state, const kelm::String& name);
    // "error.png" after an error line, else "warning.png" after a warning line, else
    // "success.png".
    kelm::gui::wx::Icon resultIcon() const;
    const char* resultIconName() const noexcept;

    kelm::gui::wx::RichTextEdit* logView() const noexcept { return m_logView; }
    kelm::gui::wx::ProgressBar* progressBar() const noexcept { return m_progressBar; }
    std::int32_t errorCount() const noexcept { return m_errorCount; }
    std::int32_t warningCount() const noexcept { return m_warningCount; }
    std::size_t pendingCount() const noexcept { return m_pending.size(); }
    bool isTicking() const noexcept { return m_ticking; }
    // True since the last tick that found no measure of the progress.
    bool isPulsing() const noexcept { return m_pulsing; }
    const std::shared_ptr<Job>& task() const noexcept { return m_task; }

private:
    struct Pending
    {
        int level;
        kelm::String text;
    };

    void startProgressTimer();
    void stopProgressTimer();
    // text and a line end, styled from before the text to after the line end when style is set.
    void writeLine(const kelm::String& text, const wxRichTextAttr* style);

    kelm::gui::wx::RichTextEdit* m_logView = nullptr;
    kelm::gui::wx::ProgressBar* m_progressBar = nullptr;
    std::shared_ptr<Job> m_task;
    kelm::String m_taskName;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_progressTimer;
    kelm::SignalConnection m_tickConnection;
    std::vector<kelm::SignalConnection> m_taskConnections;
    std::vector<Pending> m_pending;
    std::int32_t m_errorCount = 0;
    std::int32_t m_warningCount = 0;
    bool m_pulsing = false;
    bool m_ticking = false;
    // Success, Error, Warning.
    wxRichTextAttr m_styles[3];
    wxRichTextAttr m_headingStyle;
};

} // namespace displaytasks
