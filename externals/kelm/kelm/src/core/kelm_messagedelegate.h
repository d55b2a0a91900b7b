// Calls handed to the GUI thread. A MessageDelegate packs a callable with copies of the
// arguments of one call; MessageDelegateServer (kelm_messagedelegateserver.h) runs each
// posted delegate once from the toolkit's event loop. This header stays free of the toolkit
// so that signals can post without pulling it in.
#pragma once

#include <memory>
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

} // namespace kelm
