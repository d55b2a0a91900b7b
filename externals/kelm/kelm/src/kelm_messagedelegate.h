// Calls handed to the GUI thread. A MessageDelegate packs a callable with copies of the
// arguments of one call; MessageDelegateServer runs each posted delegate once from the
// toolkit's event loop, in posting order, and then deletes it. Any thread may post.
#pragma once

#include "kelm_exception.h"

#include <wx/event.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelm {

// One deferred call. invoke, clone and the destructor run on the GUI thread once posted.
class MessageDelegate
{
public:
    MessageDelegate() = default;
    virtual ~MessageDelegate() = default;
    MessageDelegate& operator=(const MessageDelegate&) = delete;

    virtual void invoke() = 0;
    // A new delegate with copies of the callable and of every stored value.
    virtual std::unique_ptr<MessageDelegate> clone() const = 0;

protected:
    MessageDelegate(const MessageDelegate&) = default;
};

// Stores the callable and the values by copy. A stored type may differ from the callable's
// parameter type (a std::wstring for a const String& parameter): it is converted at each
// call, and the stored value stays for clone and for destruction on the GUI thread.
template <typename F, typename... Stored>
class BasicMessageDelegate final : public MessageDelegate
{
    static_assert(std::is_invocable_v<F&, Stored&...>,
                  "the callable must accept the stored values");

public:
    explicit BasicMessageDelegate(F function, Stored... values)
        : m_function(std::move(function)), m_values(std::move(values)...)
    {
    }

    void invoke() override { std::apply(m_function, m_values); }

    std::unique_ptr<MessageDelegate> clone() const override
    {
        return std::make_unique<BasicMessageDelegate>(*this);
    }

private:
    F m_function;
    std::tuple<Stored...> m_values;
};

template <typename F>
using MessageDelegate0 = BasicMessageDelegate<F>;
template <typename F, typename A1>
using MessageDelegate1 = BasicMessageDelegate<F, A1>;
template <typename F, typename A1, typename A2>
using MessageDelegate2 = BasicMessageDelegate<F, A1, A2>;
template <typename F, typename A1, typename A2, typename A3>
using MessageDelegate3 = BasicMessageDelegate<F, A1, A2, A3>;

// A delegate storing decayed copies of the callable and the arguments. To store another
// type than the argument's own, name the delegate type: MessageDelegate1<F, String>(f, s).
template <typename F, typename... Args>
auto makeMessageDelegate(F&& function, Args&&... args)
{
    return std::make_unique<BasicMessageDelegate<std::decay_t<F>, std::decay_t<Args>...>>(
        std::forward<F>(function), std::forward<Args>(args)...);
}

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
