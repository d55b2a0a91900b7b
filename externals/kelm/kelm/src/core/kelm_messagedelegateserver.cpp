#include "core/kelm_messagedelegateserver.h"

#include "base/kelm_logging.h"

#include <exception>

namespace kelm {

namespace {

wxEventType msgDelegateEventType()
{
    static const wxEventType type = wxNewEventType();
    return type;
}

// Carries only the delegate's identity: the server looks it up among its pending ones and
// never reads through the pointer, so an event that outlives its delegate is harmless.
class MsgDelegateEvent final : public wxEvent
{
public:
    explicit MsgDelegateEvent(const MessageDelegate* delegate)
        : wxEvent(0, msgDelegateEventType()), m_delegate(delegate)
    {
    }

    // The toolkit owns what Clone returns.
    wxEvent* Clone() const override { return new MsgDelegateEvent(*this); }
    // Posted calls mostly come from workers; a selective yield treats them like thread events.
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_THREAD; }

    const MessageDelegate* delegate() const { return m_delegate; }

private:
    const MessageDelegate* m_delegate;
};

void logFailedCall(const char* what)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "Posted call failed: ", what);
}

} // namespace

MessageDelegateServer& MessageDelegateServer::instance()
{
    static MessageDelegateServer server;
    return server;
}

MessageDelegateServer::MessageDelegateServer() = default;

MessageDelegateServer::~MessageDelegateServer()
{
    // Drop the queued events first: they name delegates about to be deleted.
    DeletePendingEvents();
    // A delegate's destructor may post again; those are deleted unrun too.
    for (;;) {
        std::map<const MessageDelegate*, std::unique_ptr<MessageDelegate>> doomed;
        {
            const std::lock_guard lock(m_mutex);
            doomed.swap(m_pending);
        }
        if (doomed.empty())
            return;
    }
}

bool MessageDelegateServer::post(MessageDelegate* delegate)
{
    return post(std::unique_ptr<MessageDelegate>(delegate));
}

bool MessageDelegateServer::post(std::unique_ptr<MessageDelegate> delegate)
{
    if (!delegate)
        return false;
    const MessageDelegate* const key = delegate.get();
    // Allocated before the delegate is recorded, so a failure here leaves nothing pending.
    auto event = std::make_unique<MsgDelegateEvent>(key);
    bool duplicate = false;
    {
        const std::lock_guard lock(m_mutex);
        // try_emplace leaves the delegate with the caller when the key is already there.
        duplicate = !m_pending.try_emplace(key, std::move(delegate)).second;
    }
    if (duplicate) {
        // The pending entry already owns this object; a second owner must not delete it.
        (void)delegate.release();
        throw MessageDelegateServerCorruptedException(L"Message delegate server has been corrupted");
    }
    QueueEvent(event.release());
    return true;
}

bool MessageDelegateServer::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() != msgDelegateEventType())
        return wxEvtHandler::ProcessEvent(event);
    run(static_cast<const MsgDelegateEvent&>(event).delegate());
    return true;
}

void MessageDelegateServer::run(const MessageDelegate* key)
{
    std::unique_ptr<MessageDelegate> delegate;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_pending.find(key);
        if (found == m_pending.end())
            return;
        delegate = std::move(found->second);
        m_pending.erase(found);
    }
    try {
        delegate->invoke();
    } catch (const std::exception& e) {
        logFailedCall(e.what());
    } catch (...) {
        logFailedCall("unknown exception");
    }
    // A delegate that posted itself again belongs to that new posting now. The lock goes
    // before the delegate, so a destructor that posts does not deadlock.
    const std::lock_guard lock(m_mutex);
    if (m_pending.count(delegate.get()) != 0)
        (void)delegate.release();
}

} // namespace kelm
