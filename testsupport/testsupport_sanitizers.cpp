// The sanitizers read these from the program itself, so a test behaves the same whether it
// runs through CTest or straight from the shell. Built into every test program and into the
// child programs the tests start, so a child runs under the same options as its parent.

#include "testsupport_leaks.h"

// Undefined behaviour traps (SIGILL); handled, it prints the stack of the offending line.
extern "C" const char* __asan_default_options()
{
    return "handle_sigill=1";
}

extern "C" const char* __lsan_default_suppressions()
{
    return SCREENMILL_SYSTEM_LIBRARY_LEAKS;
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

#ifdef SCREENMILL_TSAN_SUPPRESSIONS
// The suppressions file says why each of its entries is there.
extern "C" const char* __tsan_default_options()
{
    return "second_deadlock_stack=1:print_suppressions=0:suppressions=" SCREENMILL_TSAN_SUPPRESSIONS;
}
#endif
