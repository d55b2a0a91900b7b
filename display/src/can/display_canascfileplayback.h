// Plays a CAN trace into a port in real time, on a thread of its own: each frame goes out
// when the time since the start, less the time spent paused, reaches the frame's offset from
// the first frame; frames whose time has passed go out at once. The thread waits at most
// 100 ms at a time, so stop and pause take effect within that. At the end of the trace it
// stops, or starts again from the top while looping.
//
// The owner (the GUI thread) starts, stops and sets the flags; the line reached can be read
// from any thread.
#pragma once

#include "can/display_canascfile.h"
#include "can/display_canport.h"

#include "core/kelm_rcobject.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kelm {

class CanAscFilePlayback
{
public:
    static constexpr std::chrono::milliseconds LongestWait{100};

    CanAscFilePlayback();
    // Stops the playback and waits for its thread.
    ~CanAscFilePlayback();
    CanAscFilePlayback(const CanAscFilePlayback&) = delete;
    CanAscFilePlayback& operator=(const CanAscFilePlayback&) = delete;

    // Stops a running playback, takes the reader and the port, and plays from the top.
    void start(std::unique_ptr<CanAscFile> reader, RefCountedGuardedPtr<CanPort> port);
    // Stops, rewinds and plays again from the top, also after the playback came to its end.
    void restart();
    // Clears the running flag and waits for the thread.
    void stop();

    void setLooping(bool looping) { m_loop = looping; }
    // Holds the playback at the next frame; the time paused is left out of the trace's time.
    void setPaused(bool paused) { m_pause = paused; }
    bool isLooping() const { return m_loop; }
    bool isPaused() const { return m_pause; }
    bool isRunning() const { return m_running; }
    // The line of the trace the playback has reached (that of the frame it waits to send).
    std::uint64_t currentLine() const { return m_currentLine; }

private:
    class PlaybackThread;

    void launch();
    void threadproc();
    void playOnce();
    // Waits up to duration, or until stop; false when stopped.
    bool waitFor(std::chrono::steady_clock::duration duration);
    void publishLine() { m_currentLine = m_reader->lineNumber(); }

    std::unique_ptr<CanAscFile> m_reader;
    RefCountedGuardedPtr<CanPort> m_port;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_loop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<std::uint64_t> m_currentLine{0};
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    std::unique_ptr<PlaybackThread> m_thread;
};

} // namespace kelm
