// The end of the desktop session and Ctrl+C in the terminal: SIGTERM and SIGINT close the
// main window through the event loop, as its close box does (the close a Windows session end
// sends). The signal only wakes the GUI thread, which does the closing.
#pragma once

#include <functional>

namespace app {

class SessionEndSignals
{
public:
    // From now on each SIGTERM or SIGINT runs close on the GUI thread, once the event loop
    // runs.
    explicit SessionEndSignals(std::function<void()> close);
    // The signals' earlier handling comes back.
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

private:
    static int onSignal(void* self);

    std::function<void()> m_close;
    unsigned m_terminate = 0;
    unsigned m_interrupt = 0;
};

} // namespace app
