#include "conversion/setup_setupconversiontask.h"

#include "graphics/setup_graphic.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegateserver.h"

#include <wx/app.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace {

Display::Error conversionFailed(const kelm::String& reason)
{
    return {Display::Error::Failed, kelm::translate(L"Setup conversion failed: %0").arg(reason)};
}

// A converted file nobody will open: a stopped or failed task leaves nothing behind.
void removeUnused(const kelm::String& path)
{
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path.ToStdWstring()), ignored);
}

} // namespace

std::shared_ptr<SetupConversionTask> SetupConversionTask::create(std::shared_ptr<SetupModel> source,
                                                                 std::uint16_t targetType, bool rescale)
{
    return std::shared_ptr<SetupConversionTask>(new SetupConversionTask(std::move(source), targetType, rescale));
}

SetupConversionTask::SetupConversionTask(std::shared_ptr<SetupModel> source, std::uint16_t targetType, bool rescale)
    : m_source(std::move(source)), m_targetType(targetType), m_rescale(rescale)
{
}

SetupConversionTask::~SetupConversionTask() = default;

kelm::String SetupConversionTask::name() const
{
    return kelm::translate(L"Converting Setup");
}

void SetupConversionTask::start(const Poster& post)
{
    if (state().load() != Running)
        return;
    if (!m_running.load() || !m_source) {
        complete({Display::Error::Aborted, {}});
        return;
    }
    // The stores the work owns alone, made here where the source model lives.
    ConversionSource source;
    ConversionTarget target;
    try {
        source = copyConversionSource(*m_source);
        target = makeConversionTarget(m_targetType);
        ensureImageHandlers();
    } catch (const kelm::Exception& e) {
        complete(conversionFailed(e.message()));
        return;
    } catch (const std::exception& e) {
        complete(conversionFailed(kelm::String::fromUtf8(e.what())));
        return;
    }
    m_started.store(true);
    const auto self = std::static_pointer_cast<SetupConversionTask>(shared_from_this());
    auto stores = std::make_shared<std::pair<ConversionSource, ConversionTarget>>(std::move(source), std::move(target));
    post([self, stores] { return self->asyncConvert(std::move(stores->first), std::move(stores->second)); },
         [self](const Outcome& outcome) { self->converted(outcome); });
}

SetupConversionTask::Outcome SetupConversionTask::asyncConvert(ConversionSource source, ConversionTarget target)
{
    Outcome outcome;
    SetupConversion* conversion = nullptr;
    try {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_running.load())
                return {{Display::Error::Aborted, {}}, {}};
            m_conversion = std::make_unique<SetupConversion>(
                std::move(source), std::move(target),
                [this](kelm::logging::Level level, const kelm::String& text) { postMessage(level, text); },
                m_rescale);
            conversion = m_conversion.get();
        }
        // Only this thread deletes the conversion, so it runs without the lock that cancel takes.
        if (const std::optional<kelm::String> path = conversion->convert())
            outcome.path = *path;
    } catch (const kelm::Exception& e) {
        outcome.error = conversionFailed(e.message());
    } catch (const std::exception& e) {
        outcome.error = conversionFailed(kelm::String::fromUtf8(e.what()));
    }
    const std::lock_guard lock(m_mutex);
    m_conversion.reset();
    return outcome;
}

void SetupConversionTask::postMessage(kelm::logging::Level level, const kelm::String& text)
{
    const std::weak_ptr<Job> weak = weak_from_this();
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([weak, level, text] {
        if (const std::shared_ptr<Job> job = weak.lock())
            job->message.emit(level, text);
    }));
}

void SetupConversionTask::converted(const Outcome& outcome)
{
    if (state().load() != Running) {
        removeUnused(outcome.path);
        return;
    }
    if (outcome.error.code != Display::Error::Succeeded) {
        removeUnused(outcome.path);
        complete(outcome.error);
        return;
    }
    // Stopped after the save: the file goes again rather than surprise the user later.
    if (!m_running.load() || outcome.path.empty()) {
        removeUnused(outcome.path);
        complete({Display::Error::Aborted, {}});
        return;
    }
    try {
        m_result = openSetupModel(outcome.path);
    } catch (const kelm::Exception& e) {
        removeUnused(outcome.path);
        complete(conversionFailed(e.message()));
        return;
    } catch (const std::exception& e) {
        removeUnused(outcome.path);
        complete(conversionFailed(kelm::String::fromUtf8(e.what())));
        return;
    }
    complete({});
}

void SetupConversionTask::complete(const Display::Error& error)
{
    m_running.store(false);
    State next = Succeeded;
    if (!error.succeeded()) {
        m_errorText = error.text();
        message.emit(kelm::logging::Level::Error, m_errorText);
        next = error.code == Display::Error::Aborted ? Aborted : Failed;
    }
    exchangeState(next);
    finished.emit();
}

double SetupConversionTask::progress()
{
    if (m_result)
        return 1.0;
    return state().load() == Running && m_started.load() && m_running.load() ? -1.0 : 0.0;
}

void SetupConversionTask::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_conversion)
            m_conversion->stop();
        m_running.store(false);
    }
    if (!m_started.load() && state().load() == Running)
        complete({Display::Error::Aborted, {}});
}

kelm::String SetupConversionTask::errorText()
{
    return m_errorText;
}

bool SetupConversionTask::wait()
{
    // The continuation runs on the GUI thread: waiting there keeps its events coming.
    while (state().load() < Succeeded) {
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state().load() == Succeeded;
}

bool SetupConversionTask::cancelAndWait()
{
    cancel();
    return wait();
}
