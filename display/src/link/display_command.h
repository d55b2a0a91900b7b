// One queued driver call: the work that runs on the driver service thread, the place for its
// result, and the continuation that gets the result on the GUI thread. Commands are made with
// std::make_shared (makeCommand) and shared between the queue that holds them and whoever
// posted them.
#pragma once

#include "document/setup_displayerror.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Display {

class Command
{
public:
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // GUI thread: hands the stored result to the continuation.
    virtual void complete() = 0;
    // Replaces the error part of the stored result.
    virtual void setError(Error error) = 0;
    // Service thread: performs the work and stores its result.
    virtual void execute() = 0;

    // execute(), with whatever it throws turned into the command's error: an aborted
    // operation code 1 with its message, another kelm::Exception code 2 with its message, a
    // std::exception code 2 with what() (system ANSI code page), anything else code 2 without
    // a message.
    void run();

protected:
    Command() = default;
};

using CommandPtr = std::shared_ptr<Command>;

namespace detail {

template <class R>
struct IsErrorTuple : std::false_type
{
};
template <class... Values>
struct IsErrorTuple<std::tuple<Error, Values...>> : std::true_type
{
};

} // namespace detail

// F: the work, called without arguments, returning an Error or a tuple whose first element is
// one. W: the continuation, called with the error and then the tuple's other elements.
template <class F, class W>
class CommandImpl final : public Command
{
public:
    using Result = std::invoke_result_t<F&>;
    static_assert(std::is_same_v<Result, Error> || detail::IsErrorTuple<Result>::value,
                  "a command's work returns an Error or a tuple of an Error and its values");

    CommandImpl(F work, W continuation) : m_work(std::move(work)), m_continuation(std::move(continuation)) {}

    void complete() override
    {
        if constexpr (std::is_same_v<Result, Error>)
            m_continuation(m_result);
        else
            std::apply(m_continuation, m_result);
    }

    void setError(Error error) override
    {
        if constexpr (std::is_same_v<Result, Error>)
            m_result = std::move(error);
        else
            std::get<0>(m_result) = std::move(error);
    }

    void execute() override { m_result = m_work(); }

    const Result& result() const { return m_result; }

private:
    F m_work;
    // Code 0 and an empty message until the work has run.
    Result m_result{};
    W m_continuation;
};

template <class F, class W>
std::shared_ptr<CommandImpl<std::decay_t<F>, std::decay_t<W>>> makeCommand(F&& work, W&& continuation)
{
    return std::make_shared<CommandImpl<std::decay_t<F>, std::decay_t<W>>>(std::forward<F>(work),
                                                                         std::forward<W>(continuation));
}

// Carries a call to the GUI thread in order with the command results: nothing runs on the
// service thread, and complete() calls the handler with the stored arguments. Posted with
// DriverService::postCompleted.
template <class F, class Arguments>
class HandlerCommand;

template <class F, class... Args>
class HandlerCommand<F, std::tuple<Args...>> final : public Command
{
public:
    HandlerCommand(F handler, std::tuple<Args...> arguments)
        : m_handler(std::move(handler)), m_arguments(std::move(arguments))
    {
    }

    void complete() override { std::apply(m_handler, m_arguments); }
    void setError(Error) override {}
    void execute() override {}

private:
    F m_handler;
    std::tuple<Args...> m_arguments;
};

template <class F, class... Args>
std::shared_ptr<HandlerCommand<std::decay_t<F>, std::tuple<std::decay_t<Args>...>>> makeHandlerCommand(F&& handler,
                                                                                                      Args&&... arguments)
{
    return std::make_shared<HandlerCommand<std::decay_t<F>, std::tuple<std::decay_t<Args>...>>>(
        std::forward<F>(handler), std::tuple<std::decay_t<Args>...>(std::forward<Args>(arguments)...));
}

} // namespace Display
