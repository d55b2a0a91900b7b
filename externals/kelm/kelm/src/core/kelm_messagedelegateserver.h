// The toolkit event handler that runs posted delegates on the GUI thread, once each, in
// posting order, and then deletes them. Any thread may post.
#pragma once

#include "base/kelm_exception.h"
#include "core/kelm_messagedelegate.h"

#include <wx/event.h>

#include <map>
#include <memory>
#include <mutex>

namespace kelm {

KELM_DECLARE_EXCEPTION(MessageDelegateServerCorruptedException, Exception);

// The toolkit event handler that carries delegates to the GUI thread.
//
// A delegate that throws from invoke is deleted, the exception is logged and swallowed:
// the pending events run inside the toolkit's event loop, which under GTK means inside C
// callbacks that an exception must not cross, and nobody waits for a posted call.
class MessageDelegateServer : public wxEvtHandler
{
public:
    // The process-wide server, created on first use. Tests may build private ones.
    static MessageDelegateServer& instance();

    MessageDelegateServer();
    // Deletes the pending delegates without running them. Touches the toolkit only
    // through wxEvtHandler, which checks that the application object still exists.
    ~MessageDelegateServer() override;
    MessageDelegateServer(const MessageDelegateServer&) = delete;
    MessageDelegateServer& operator=(const MessageDelegateServer&) = delete;

    // Takes ownership and queues the call; returns true. Posting a delegate that is still
    // pending throws MessageDelegateServerCorruptedException; that first posting stays
    // valid and owned by the server, so the caller must not delete the object either way.
    // A null delegate queues nothing and returns false. Without an application object the
    // toolkit drops the event: the delegate then waits, unrun, for the server's destruction.
    bool post(std::unique_ptr<MessageDelegate> delegate);
    bool post(MessageDelegate* delegate);

    // Runs delegate events; every other event goes to the usual handling.
    bool ProcessEvent(wxEvent& event) override;

private:
    void run(const MessageDelegate* key);

    std::mutex m_mutex;   // guards m_pending only; never held while a delegate runs
    std::map<const MessageDelegate*, std::unique_ptr<MessageDelegate>> m_pending;
};

} // namespace kelm
