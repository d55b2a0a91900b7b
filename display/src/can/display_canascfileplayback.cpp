#include "can/display_canascfileplayback.h"

#include "base/kelm_logging.h"
#include "system/kelm_thread.h"

#include <algorithm>
#include <exception>

namespace kelm {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

CanPortFrame portFrameOf(const CanAscFrame& trace)
{
    CanPortFrame frame;
    frame.id = trace.id & CanExtendedIdMask;
    frame.kind = trace.extended ? CanFrameKind::Extended : CanFrameKind::Standard;
    frame.length = static_cast<std::uint8_t>(std::min<std::size_t>(trace.data.size(), CanFdMaxLength));
    std::copy_n(trace.data.begin(), frame.length, frame.data.begin());
    return frame;
}

void logError(const char* text)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "CanAscFilePlayback::threadproc: ", text);
}

} // namespace

class CanAscFilePlayback::PlaybackThread final : public Thread
{
public:
    explicit PlaybackThread(CanAscFilePlayback& owner) : m_owner(owner) {}
    ~PlaybackThread() override { stopAndJoin(); }

protected:
    void run() override
    {
        setCurrentThreadName(L"CanAscPlayback");
        m_owner.threadproc();
    }
    void stop() override { m_owner.m_wake.notify_all(); }

private:
    CanAscFilePlayback& m_owner;
};

CanAscFilePlayback::CanAscFilePlayback() : m_thread(std::make_unique<PlaybackThread>(*this)) {}

CanAscFilePlayback::~CanAscFilePlayback()
{
    stop();
}

void CanAscFilePlayback::start(std::unique_ptr<CanAscFile> reader, RefCountedGuardedPtr<CanPort> port)
{
    stop();
    m_reader = std::move(reader);
    m_port = std::move(port);
    launch();
}

void CanAscFilePlayback::restart()
{
    stop();
    launch();
}

void CanAscFilePlayback::stop()
{
    {
        // Under the wait's lock: a wait that just looked at the flag cannot miss the wake.
        const std::lock_guard lock(m_waitMutex);
        m_running = false;
    }
    m_wake.notify_all();
    m_thread->join();
}

void CanAscFilePlayback::launch()
{
    if (!m_reader || !m_port)
        return;
    m_currentLine = 0;
    m_running = true;
    m_thread->start();
}

bool CanAscFilePlayback::waitFor(Clock::duration duration)
{
    std::unique_lock lock(m_waitMutex);
    return !m_wake.wait_for(lock, duration, [this] { return !m_running; });
}

void CanAscFilePlayback::threadproc()
{
    try {
        do {
            m_reader->rewind();
            playOnce();
        } while (m_loop && m_running);
    } catch (const std::exception& e) {
        logError(e.what());
    } catch (...) {
        logError("unknown exception");
    }
    m_running = false;
}

void CanAscFilePlayback::playOnce()
{
    CanAscFrame next;
    if (!m_reader->readFrame(next)) {
        publishLine();
        m_running = false;
        return;
    }
    publishLine();
    const std::uint64_t first = next.time;
    const Clock::time_point started = Clock::now();
    Clock::duration paused{};
    while (m_running) {
        if (m_pause) {
            const Clock::time_point before = Clock::now();
            waitFor(LongestWait);
            paused += Clock::now() - before;
            continue;
        }
        const auto elapsed = std::chrono::duration_cast<Micros>(Clock::now() - started - paused).count();
        const std::uint64_t traceNow = first + static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0));
        if (next.time <= traceNow) {
            m_port->write(portFrameOf(next));
            const bool more = m_reader->readFrame(next);
            publishLine();
            if (!more)
                return;
            continue;
        }
        waitFor(std::min<Clock::duration>(Micros(next.time - traceNow), LongestWait));
    }
}

} // namespace kelm
