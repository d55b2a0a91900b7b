#include "crashrpt_guard.h"

#include "crashrpt_guardwindow.h"
#include "crashrpt_signals.h"

#include <atomic>
#include <csetjmp>

namespace crashrpt {

namespace {

struct Window
{
    const void* base = nullptr;
    std::size_t size = 0;
    bool active = false;
    sigjmp_buf jump{};
};

// Initial-exec: the handler reads it, and it must not be allocated lazily from there.
constinit thread_local Window t_window __attribute__((tls_model("initial-exec")));

std::atomic<bool> g_handlersReady{false};

void ensureHandlers()
{
    if (g_handlersReady.load(std::memory_order_acquire))
        return;
    // Cannot fail for these signals with a valid handler; were it to, reads simply go
    // unguarded as they would without the layer.
    if (detail::acquireSignalHandlers(detail::HandlerUser::Guard) == 0)
        g_handlersReady.store(true, std::memory_order_release);
}

bool inside(const void* base, std::size_t size, const void* address)
{
    // Unsigned wrap-around makes an address below base land far outside.
    return reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(base) < size;
}

void setWindow(const Window& value)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_window = value;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace

bool guardedRead(const void* base, std::size_t size, void (*fn)(void* context), void* context)
{
    ensureHandlers();
    // The window of an enclosing guardedRead on this thread comes back afterwards.
    const Window outer = t_window;
    Window& window = t_window;
    if (sigsetjmp(window.jump, 1) != 0) {
        setWindow(outer);
        return false;
    }
    window.base = base;
    window.size = size;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    window.active = true;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    try {
        fn(context);
    } catch (...) {
        setWindow(outer);
        throw;
    }
    setWindow(outer);
    return true;
}

bool isMappedMemoryError(const void* base, std::size_t size, int code, const void* address)
{
    return code == SIGBUS && inside(base, size, address);
}

namespace detail {

void jumpIfGuarded(int signal, const siginfo_t* info)
{
    if (signal != SIGBUS && signal != SIGSEGV)
        return;
    // Only a fault of the processor counts, not a signal someone sent.
    if (info->si_code <= 0)
        return;
    Window& window = t_window;
    if (!window.active || !inside(window.base, window.size, info->si_addr))
        return;
    siglongjmp(window.jump, 1);
}

} // namespace detail

} // namespace crashrpt
