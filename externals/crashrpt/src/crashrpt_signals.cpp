#include "crashrpt_signals.h"

#include "crashrpt_crash.h"
#include "crashrpt_guardwindow.h"

#include <array>
#include <cerrno>
#include <mutex>

namespace crashrpt::detail {

namespace {

struct Slot
{
    int signal;
    bool ours = false;
    struct sigaction previous {};
};

std::mutex g_mutex;
bool g_reporterUses = false;
bool g_guardUses = false;
constinit std::array<Slot, 5> g_slots{{{SIGSEGV}, {SIGBUS}, {SIGILL}, {SIGFPE}, {SIGABRT}}};

Slot* slotOf(int signal)
{
    for (Slot& slot : g_slots)
        if (slot.signal == signal)
            return &slot;
    return nullptr;
}

// Hands a fault that is not ours to whatever handled the signal before the layer.
void passOn(Slot& slot, int signal, const siginfo_t* info)
{
    struct sigaction previous = slot.previous;
    // An ignored fault would repeat for ever.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;
    sigaction(signal, &previous, nullptr);
    // A fault raised by the processor happens again on return and reaches the previous
    // action; a signal sent by a call does not, so it is sent again.
    if (info->si_code <= 0 || signal == SIGABRT)
        raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    jumpIfGuarded(signal, info);
    handleCrash(signal, info);  // does not return while a reporter is installed
    if (Slot* slot = slotOf(signal))
        passOn(*slot, signal, info);
    errno = savedErrno;
}

bool needed(const Slot& slot)
{
    if (g_reporterUses)
        return true;
    return g_guardUses && (slot.signal == SIGBUS || slot.signal == SIGSEGV);
}

int install(Slot& slot)
{
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_mask = fatalSignalMask();
    if (sigaction(slot.signal, &action, &slot.previous) != 0)
        return errno;
    slot.ours = true;
    return 0;
}

void restore(Slot& slot)
{
    sigaction(slot.signal, &slot.previous, nullptr);
    slot.ours = false;
}

// Brings the installed handlers in line with the users; on a failure, every handler this
// call installed is taken back.
int synchronise()
{
    std::array<bool, 5> installedNow{};
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        Slot& slot = g_slots[i];
        if (needed(slot) == slot.ours)
            continue;
        if (slot.ours) {
            restore(slot);
            continue;
        }
        if (const int error = install(slot); error != 0) {
            for (std::size_t j = 0; j < i; ++j)
                if (installedNow[j])
                    restore(g_slots[j]);
            return error;
        }
        installedNow[i] = true;
    }
    return 0;
}

} // namespace

sigset_t fatalSignalMask()
{
    sigset_t mask;
    sigemptyset(&mask);
    for (const Slot& slot : g_slots)
        sigaddset(&mask, slot.signal);
    return mask;
}

int acquireSignalHandlers(HandlerUser user)
{
    const std::lock_guard lock(g_mutex);
    bool& flag = user == HandlerUser::Reporter ? g_reporterUses : g_guardUses;
    const bool before = flag;
    flag = true;
    const int error = synchronise();
    if (error != 0)
        flag = before;
    return error;
}

void releaseSignalHandlers(HandlerUser user)
{
    // The guard cannot tell when the last mapped read is over, so it keeps its handlers.
    if (user == HandlerUser::Guard)
        return;
    const std::lock_guard lock(g_mutex);
    g_reporterUses = false;
    synchronise();
}

} // namespace crashrpt::detail
