#include "app_sessionend.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace app {

SessionEndSignals::SessionEndSignals(std::function<void()> close) : m_close(std::move(close))
{
    // GLib's handler only records the signal and wakes the main context.
    m_terminate = g_unix_signal_add(SIGTERM, &SessionEndSignals::onSignal, this);
    m_interrupt = g_unix_signal_add(SIGINT, &SessionEndSignals::onSignal, this);
}

SessionEndSignals::~SessionEndSignals()
{
    for (const unsigned source : {m_terminate, m_interrupt}) {
        if (source != 0)
            g_source_remove(source);
    }
    // GLib leaves its own handler installed: a later signal would only be recorded.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

int SessionEndSignals::onSignal(void* self)
{
    static_cast<SessionEndSignals*>(self)->m_close();
    return G_SOURCE_CONTINUE;
}

} // namespace app
