// Destroying a window later on the GUI thread, and only if it still exists by then: the
// request may come from the window's own event handling, and its parent may destroy it
// before the queued call runs.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

namespace kelm::gui::wx {

// A window with a guarded pointer to its own GuardedObject part. Window is any class with a
// GuardedObject base and a Destroy() operation; for the toolkit's windows that is
// wxWindow::Destroy.
template <class Window>
class GuardedDestroyLaterClosure
{
public:
    // Throws EBadGuardedPtr when the window's watcher count is full.
    explicit GuardedDestroyLaterClosure(Window* window) : m_guard(window), m_window(window) {}

    // Posts a copy of this closure (one more watcher of the window) to the process-wide
    // delegate server and returns what the post returns. Never destroys within the call.
    bool destroyLaterGuarded() const { return MessageDelegateServer::instance().post(makeMessageDelegate(*this)); }

    // The queued call: destroys the window if it is still alive; a gone window is not
    // touched.
    void operator()() const
    {
        if (m_guard.get() != nullptr)
            m_window->Destroy();
    }

private:
    GuardedPtr<GuardedObject> m_guard;
    Window* m_window;
};

} // namespace kelm::gui::wx
