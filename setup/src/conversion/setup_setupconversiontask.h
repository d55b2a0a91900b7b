// The setup conversion as a job a dialog shows: the two stores are made on the GUI thread, the
// conversion runs as one piece of work on a thread the task's owner chooses (the display
// driver service's in the designer), and its continuation opens the converted file on the GUI
// thread as the task's result. Messages reach the job's message signal on the GUI thread.
#pragma once

#include "conversion/setup_setupconversion.h"
#include "document/setup_displayerror.h"
#include "document/setup_job.h"

#include "base/kelm_string.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class SetupModel;

class SetupConversionTask : public Job
{
public:
    // What the work hands its continuation: the error (code 0 when none) and the saved path
    // (empty when the conversion was stopped).
    struct Outcome
    {
        Display::Error error;
        kelm::String path;
    };
    using Work = std::function<Outcome()>;
    using Continuation = std::function<void(const Outcome&)>;
    // Runs the work off the GUI thread and then the continuation on the GUI thread with its
    // outcome; a poster that drops the work (a service shutting down) hands the continuation
    // code 1.
    using Poster = std::function<void(Work, Continuation)>;

    static std::shared_ptr<SetupConversionTask> create(std::shared_ptr<SetupModel> source, std::uint16_t targetType,
                                                       bool rescale);
    ~SetupConversionTask() override;

    // "Converting Setup", translated.
    kelm::String name() const;

    // GUI thread. Makes the stores and posts the work; a task cancelled before completes at
    // once as aborted, and one whose stores cannot be made fails with the reason.
    void start(const Poster& post);

    double progress() override;
    // Any thread but the conversion's own: the running conversion leaves at its next item and
    // the task completes as aborted; a task not yet started completes at once (GUI thread).
    void cancel() override;
    void abort() { cancel(); }
    kelm::String errorText() override;
    bool wait() override;
    bool cancelAndWait() override;

    // The opened converted setup once the task has succeeded; null otherwise.
    std::shared_ptr<SetupModel> result() const { return m_result; }

private:
    SetupConversionTask(std::shared_ptr<SetupModel> source, std::uint16_t targetType, bool rescale);

    Outcome asyncConvert(ConversionSource source, ConversionTarget target);
    void converted(const Outcome& outcome);
    void complete(const Display::Error& error);
    void postMessage(kelm::logging::Level level, const kelm::String& text);

    std::shared_ptr<SetupModel> m_source;
    std::uint16_t m_targetType;
    bool m_rescale;
    std::mutex m_mutex;
    // Made and deleted by the work; stopped through it by cancel.
    std::unique_ptr<SetupConversion> m_conversion;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_started{false};
    std::shared_ptr<SetupModel> m_result;
    kelm::String m_errorText;
};
