#include "link/display_driverservice.h"

#include "core/kelm_postsignal.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"

#include <exception>
#include <utility>

namespace Display {

namespace {

void logCompletionFailure(const kelm::String& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error,
                    kelm::String(kelm::translate(L"DriverService: a command's completion failed: %0").arg(text)));
}

} // namespace

void DriverService::CommandQueue::push(CommandPtr&& command)
{
    if (spare.empty())
        spare.emplace_front(std::move(command));
    else
        spare.front() = std::move(command);
    items.splice(items.end(), spare, spare.begin());
    ready.notify_all();
}

DriverService::DriverService() = default;

DriverService::~DriverService()
{
    m_notifier = nullptr;
    // The queues go with their commands; nothing is called on them.
}

void DriverService::post(CommandPtr command)
{
    const std::lock_guard lock(m_mutex);
    m_pending.push(std::move(command));
}

void DriverService::postCompleted(CommandPtr command)
{
    {
        const std::lock_guard lock(m_mutex);
        m_completed.push(std::move(command));
    }
    notifyCompleted();
}

void DriverService::run()
{
    while (isRunning())
        runOne();
}

void DriverService::runOne()
{
    CommandPtr command;
    {
        std::unique_lock lock(m_mutex);
        // Decided under the mutex, which stop() notifies under: a stop between the loop's
        // test and this wait is not missed.
        if (m_pending.items.empty() && isRunning())
            m_pending.ready.wait(lock);
        if (m_pending.items.empty())
            return;
        command = std::move(m_pending.items.front());
        m_pending.spare.splice(m_pending.spare.begin(), m_pending.items, m_pending.items.begin());
    }
    execute(std::move(command));
}

void DriverService::execute(CommandPtr&& command)
{
    CommandPtr taken = std::move(command);
    taken->run();
    {
        const std::lock_guard lock(m_mutex);
        m_completed.push(std::move(taken));
    }
    notifyCompleted();
}

void DriverService::completeAndRelease(CommandPtr command)
{
    command->complete();
}

void DriverService::processCompleted()
{
    std::list<CommandPtr> batch;
    {
        const std::lock_guard lock(m_mutex);
        batch.splice(batch.end(), m_completed.items);
    }
    // Outside the mutex: continuations post further commands.
    for (CommandPtr& node : batch) {
        try {
            completeAndRelease(std::move(node));
        } catch (const kelm::Exception& e) {
            logCompletionFailure(e.message());
        } catch (const std::exception& e) {
            logCompletionFailure(kelm::String(kelm::AnsiToWide(e.what())));
        } catch (...) {
            logCompletionFailure(kelm::String());
        }
    }
    const std::lock_guard lock(m_mutex);
    m_completed.spare.splice(m_completed.spare.end(), batch);
}

bool DriverService::abortPending()
{
    const bool any = !m_pending.items.empty();
    std::list<CommandPtr> aborted;
    aborted.splice(aborted.end(), m_pending.items);
    for (CommandPtr& node : aborted) {
        node->setError(Error{Error::Aborted, {}});
        m_completed.push(std::move(node));
    }
    m_pending.spare.splice(m_pending.spare.end(), aborted);
    return any;
}

void DriverService::stop()
{
    m_running.exchange(0);
    bool aborted = false;
    {
        const std::lock_guard lock(m_mutex);
        aborted = abortPending();
        m_pending.ready.notify_all();
    }
    if (aborted)
        notifyCompleted();
}

void DriverService::setCompletionNotifier(std::function<void()> notifier)
{
    m_notifier = std::move(notifier);
}

void DriverService::notifyCompleted()
{
    if (m_notifier)
        m_notifier();
}

DriverService::QueueCounts DriverService::counts() const
{
    const std::lock_guard lock(m_mutex);
    return {m_pending.items.size(), m_pending.spare.size(), m_completed.items.size(), m_completed.spare.size()};
}

DriverServiceThread::DriverServiceThread(DriverService& service) : m_service(service)
{
    // The notifier holds the signal weakly: it may run after this object is gone (a command
    // posted as completed by a late thread).
    m_service.setCompletionNotifier([signal = commandsCompleted.proxy()] { kelm::postSignal(signal); });
    commandsCompleted.connect(this, &DriverServiceThread::onCommandsCompleted);
}

DriverServiceThread::~DriverServiceThread()
{
    stopAndJoin();
}

void DriverServiceThread::stop()
{
    m_service.stop();
}

void DriverServiceThread::onCommandsCompleted()
{
    m_service.processCompleted();
}

void DriverServiceThread::run()
{
    kelm::setCurrentThreadName(L"Display::DriverService");
    m_service.run();
}

} // namespace Display
