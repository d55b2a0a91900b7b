#include "progress/displaytasks_taskprogresspage.h"

#include "tasks/display_task.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_layout.h"

#include <wx/wupdlock.h>

#include <string>
#include <vector>

namespace displaytasks {

namespace gui = kelm::gui::wx;

namespace {

// wx turns the line end into a new paragraph; the platform's own line end is one character.
constexpr const wchar_t* LineEnd = L"\n";

wxColour themed(const wxColour& colour)
{
    return gui::isDarkTheme() ? gui::invertLightness(colour) : colour;
}

} // namespace

TaskProgressPage::TaskProgressPage(wxWindow* parent)
    : Panel(parent)
{
    m_logView = new gui::RichTextEdit(this, kelm::String(), wxRE_MULTILINE | wxRE_READONLY);
    m_progressBar = new gui::ProgressBar(this, wxID_ANY, BarRange);

    const int padding = gui::standardPadding();
    gui::Layout::setOnWindow(this, padding,
                             gui::LayoutBox(wxVERTICAL, padding)
                                 .addUncentred(m_logView, 1, wxEXPAND)
                                 .addUncentred(m_progressBar, 0, wxEXPAND));

    const wxRichTextAttr base = m_logView->GetDefaultStyleEx();
    const wxColour colours[3] = {wxColour(68, 170, 0), wxColour(170, 0, 0), wxColour(170, 170, 0)};
    for (int i = 0; i < 3; ++i) {
        m_styles[i] = base;
        m_styles[i].SetTextColour(themed(colours[i]));
    }
    m_headingStyle = base;
    m_headingStyle.SetTextColour(wxColour(0, 68, 170));
    m_headingStyle.SetFontWeight(wxFONTWEIGHT_BOLD);
    m_headingStyle.SetFontSize(m_logView->GetFont().GetPointSize() * 5 / 4);
}

TaskProgressPage::~TaskProgressPage()
{
    stopProgressTimer();
    for (kelm::SignalConnection& connection : m_taskConnections)
        connection.disconnect();
}

void TaskProgressPage::setTask(std::shared_ptr<Job> job, const kelm::String& name)
{
    for (kelm::SignalConnection& connection : m_taskConnections)
        connection.disconnect();
    m_taskConnections.clear();
    m_task = std::move(job);
    m_taskName = name;
    if (!m_task)
        return;
    m_taskConnections.emplace_back(m_task->finished.connect(this, &TaskProgressPage::onTaskFinished));
    m_taskConnections.emplace_back(m_task->message.connect(
        this, [this](kelm::logging::Level level, const kelm::String& text) { addMessage(static_cast<int>(level), text); }));
    if (auto* task = dynamic_cast<Display::Task*>(m_task.get()))
        m_taskConnections.emplace_back(task->statusText.connect(this, &TaskProgressPage::addHeading));
    startProgressTimer();
}

void TaskProgressPage::setDisplayTask(const std::shared_ptr<Job>& job)
{
    auto* task = dynamic_cast<Display::Task*>(job.get());
    setTask(job, task != nullptr ? task->context().name : kelm::String());
}

void TaskProgressPage::startProgressTimer()
{
    stopProgressTimer();
    m_progressTimer = gui::AnimTimer::shared();
    m_tickConnection = m_progressTimer->tick.connect(this, &TaskProgressPage::onProgressTick);
    m_ticking = true;
}

void TaskProgressPage::stopProgressTimer()
{
    m_tickConnection.disconnect();
    m_tickConnection = kelm::SignalConnection();
    m_progressTimer = kelm::RefCountedGuardedPtr<gui::AnimTimer>();
    m_ticking = false;
}

void TaskProgressPage::addMessage(int level, const kelm::String& text)
{
    m_pending.push_back({level, text});
    if (!m_ticking || !m_progressTimer)
        flushMessages();
}

void TaskProgressPage::writeLine(const kelm::String& text, const wxRichTextAttr* style)
{
    const long start = m_logView->GetLastPosition();
    m_logView->SetInsertionPointEnd();
    m_logView->WriteText(text + LineEnd);
    if (style != nullptr)
        m_logView->SetStyle(start, m_logView->GetLastPosition(), *style);
}

void TaskProgressPage::addHeading(const kelm::String& text)
{
    flushMessages();
    const bool endVisible = m_logView->isEndVisible();
    writeLine(kelm::String(), &m_headingStyle);
    writeLine(kelm::String(), &m_headingStyle);
    writeLine(text, &m_headingStyle);
    writeLine(kelm::String(), &m_headingStyle);
    if (endVisible)
        m_logView->scrollToEnd();
}

void TaskProgressPage::flushMessages()
{
    if (m_pending.empty())
        return;
    const bool endVisible = m_logView->isEndVisible();
    {
        wxWindowUpdateLocker frozen(m_logView);
        // A log is never undone: recording every line would cost more than writing it.
        m_logView->BeginSuppressUndo();
        // One write for the whole batch, then the styled lines' ranges: each write and each
        // style lays the view out again. A position is one character, the line end included.
        struct Range
        {
            long from;
            long to;
            const wxRichTextAttr* style;
        };
        std::vector<Range> ranges;
        std::wstring text;
        for (const Pending& entry : m_pending) {
            const wxRichTextAttr* style = nullptr;
            if (entry.level == static_cast<int>(kelm::logging::Level::Error)) {
                ++m_errorCount;
                style = &m_styles[1];
            } else if (entry.level == static_cast<int>(kelm::logging::Level::Warning)) {
                ++m_warningCount;
                style = &m_styles[2];
            } else if (entry.level == LevelSuccess) {
                style = &m_styles[0];
            }
            const long from = static_cast<long>(text.size());
            text += entry.text.toStdWString();
            text += LineEnd;
            if (style == nullptr)
                continue;
            // Neighbours of one style share one range.
            if (!ranges.empty() && ranges.back().style == style && ranges.back().to == from)
                ranges.back().to = static_cast<long>(text.size());
            else
                ranges.push_back({from, static_cast<long>(text.size()), style});
        }
        const long start = m_logView->GetLastPosition();
        m_logView->SetInsertionPointEnd();
        m_logView->WriteText(kelm::String(text));
        for (const Range& range : ranges)
            m_logView->SetStyle(start + range.from, start + range.to, *range.style);
        m_logView->EndSuppressUndo();
        m_pending.clear();
    }
    if (endVisible)
        m_logView->scrollToEnd();
}

void TaskProgressPage::onProgressTick()
{
    if (m_task) {
        const double progress = m_task->progress();
        if (progress < 0) {
            m_progressBar->Pulse();
            m_pulsing = true;
        } else {
            m_progressBar->SetValue(static_cast<int>(BarRange * progress));
            m_pulsing = false;
        }
    }
    flushMessages();
}

void TaskProgressPage::onTaskFinished()
{
    if (m_task)
        finish(m_task->state().load(), m_taskName);
}

void TaskProgressPage::finish(int state, const kelm::String& name)
{
    stopProgressTimer();
    flushMessages();
    m_progressBar->SetValue(BarRange);
    m_pulsing = false;
    if (state == Job::Succeeded) {
        m_progressBar->setState(gui::ProgressBar::StateNormal);
        addMessage(LevelSuccess, kelm::translate(L"%0 completed successfully").arg(name));
    } else {
        m_progressBar->setState(gui::ProgressBar::StateError);
        addMessage(static_cast<int>(kelm::logging::Level::Error),
                   kelm::translate(state == Job::Aborted ? L"%0 aborted" : L"%0 failed").arg(name));
    }
    // The counts are not counted themselves.
    if (m_errorCount != 0)
        writeLine(kelm::translate(L"Errors: %0").arg(std::to_wstring(m_errorCount)), &m_styles[1]);
    if (m_warningCount != 0)
        writeLine(kelm::translate(L"Warnings: %0").arg(std::to_wstring(m_warningCount)), &m_styles[2]);
    m_logView->scrollToEnd();
    for (kelm::SignalConnection& connection : m_taskConnections)
        connection.disconnect();
    m_taskConnections.clear();
    m_task.reset();
}

const char* TaskProgressPage::resultIconName() const noexcept
{
    if (m_errorCount != 0)
        return "error.png";
    if (m_warningCount != 0)
        return "warning.png";
    return "success.png";
}

gui::Icon TaskProgressPage::resultIcon() const
{
    return gui::findIcon(resultIconName());
}

} // namespace displaytasks
