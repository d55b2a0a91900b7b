// The driver service: every driver call runs on one worker thread, one at a time in posting
// order, and every result comes back on the GUI thread, where the task that asked for it
// continues. Commands wait in the pending queue for the worker and in the completed queue for
// the GUI thread; one mutex guards both and is never held while a command runs or completes.
//
// Threads: post, postCompleted and stop from any thread; run, runOne and execute on the
// worker; processCompleted on the GUI thread.
#pragma once

#include "link/display_command.h"

#include "core/kelm_signal.h"
#include "system/kelm_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace Display {

class DriverService
{
public:
    // The length of each list, for watching the spare nodes being reused.
    struct QueueCounts
    {
        std::size_t pending = 0;
        std::size_t pendingSpare = 0;
        std::size_t completed = 0;
        std::size_t completedSpare = 0;
    };

    DriverService();
    // Releases every command still queued without calling anything on it.
    virtual ~DriverService();
    DriverService(const DriverService&) = delete;
    DriverService& operator=(const DriverService&) = delete;

    // Appends to the pending queue and wakes the worker.
    void post(CommandPtr command);
    // Appends to the completed queue without executing the command, then notifies.
    void postCompleted(CommandPtr command);

    // The worker's body: runOne while the service runs.
    void run();
    // Takes at most one pending command and executes it; waits once when there is none.
    void runOne();
    // Runs the command (its failures become its error), queues it as completed and notifies.
    // Takes the reference over: the caller's is empty on return.
    void execute(CommandPtr&& command);
    // GUI thread: completes every command queued as completed, in order. A command completed
    // meanwhile waits for the next call.
    void processCompleted();

    // Ends the service for good: the pending commands complete with code 1 and no message,
    // in posting order; the command being executed finishes normally.
    void stop();
    bool isRunning() const { return m_running.load() != 0; }

    // Set once, before the worker starts; called after a command reached the completed queue,
    // on whichever thread put it there.
    void setCompletionNotifier(std::function<void()> notifier);
    void notifyCompleted();

    QueueCounts counts() const;

private:
    // Nodes of taken commands stay in spare for later pushes: in steady state no list node is
    // allocated.
    struct CommandQueue
    {
        std::condition_variable ready;
        std::list<CommandPtr> items;
        std::list<CommandPtr> spare;

        // With the service mutex held.
        void push(CommandPtr&& command);
    };

    // With the mutex held: moves every pending command to the completed queue with code 1.
    bool abortPending();
    // Completes one command and drops the reference before the next one of the batch.
    static void completeAndRelease(CommandPtr command);

    std::atomic<std::int32_t> m_running{1};
    mutable std::mutex m_mutex;
    CommandQueue m_pending;
    CommandQueue m_completed;
    std::function<void()> m_notifier;
};

// The worker thread of a service, named "Display::DriverService". Its notifier posts the
// commandsCompleted signal to the GUI thread, where its slot runs processCompleted; the
// signal is reached through a weak reference, so a notification that arrives after this
// object is gone calls nothing.
class DriverServiceThread : public kelm::Thread
{
public:
    explicit DriverServiceThread(DriverService& service);
    // Stops the service and joins the worker.
    ~DriverServiceThread() override;

    // Stops the service: what is pending completes with code 1, the worker returns after the
    // command in hand.
    void stop() override;
    void onCommandsCompleted();

    kelm::Signal<> commandsCompleted;

protected:
    void run() override;

private:
    DriverService& m_service;
};

} // namespace Display
