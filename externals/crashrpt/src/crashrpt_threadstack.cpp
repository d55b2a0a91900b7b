/*
 * Gives a thread a mapped signal stack for as long as a scope is open on it. Entering and leaving
 * move a per-thread depth; only the step from 0 to 1 can map a stack, and only the step back to 0
 * can remove it. Both ends of a scope must run on the same thread, because the state is
 * thread-local.
 */
#include "crashrpt_threadstack.h"

#include "crashrpt_reporter.h"

#include <algorithm>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace crashrpt::detail {

namespace {

struct ThreadStack
{
    int depth = 0;
    void* memory = nullptr;  // with an inaccessible guard page at its low end
    std::size_t length = 0;
    stack_t previous{};
};

constinit thread_local ThreadStack t_stack;

// Room for the handler with the sanitizers' larger frames and the unwinder.
constexpr std::size_t MinimumStack = 128 * 1024;

std::size_t pageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t stackSize()
{
    const long system = sysconf(_SC_SIGSTKSZ);
    return std::max(MinimumStack, system > 0 ? static_cast<std::size_t>(system) : 0);
}

bool hasUsableStack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0)
        return false;
    // A stack below the minimum, say 8 KiB, counts as none and is replaced.
    return !(current.ss_flags & SS_DISABLE) && current.ss_size >= MinimumStack;
}

void setUp(ThreadStack& state)
{
    const std::size_t guard = pageSize();
    const std::size_t length = guard + stackSize();
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    // The stack grows down, so a handler that overflows it faults on this page instead of
    // overwriting other memory.
    mprotect(memory, guard, PROT_NONE);
    stack_t ours{};
    ours.ss_sp = static_cast<char*>(memory) + guard;
    ours.ss_size = length - guard;
    if (sigaltstack(&ours, &state.previous) != 0) {
        munmap(memory, length);
        return;
    }
    // Set only on success: a null memory tells tearDown that there is nothing to remove.
    state.memory = memory;
    state.length = length;
}

void tearDown(ThreadStack& state)
{
    if (!state.memory)
        return;
    // Fails only while running on the alternate stack, where it must stay anyway.
    if (sigaltstack(&state.previous, nullptr) != 0)
        return;
    munmap(state.memory, state.length);
    state.memory = nullptr;
    state.length = 0;
}

} // namespace

void enterThread()
{
    ThreadStack& state = t_stack;
    // The depth rises even when no stack is set up, so that every leaveThread finds its match.
    if (state.depth++ > 0 || hasUsableStack())
        return;
    setUp(state);
}

void leaveThread()
{
    ThreadStack& state = t_stack;
    if (state.depth == 0 || --state.depth > 0)
        return;
    tearDown(state);
}

} // namespace crashrpt::detail

namespace crashrpt {

ThreadScope::ThreadScope()
{
    detail::enterThread();
}

ThreadScope::~ThreadScope()
{
    detail::leaveThread();
}

} // namespace crashrpt
