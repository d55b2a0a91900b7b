// Runs the tests' fake display on the loopback network until interrupted, for trying the
// designer by hand: start the designer with SCREENMILL_DISCOVERY=loopback:<discovery port>
// and it finds the display there.
#include "display_fakedisplay.h"

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int)
{
    g_stop = 1;
}

} // namespace

int main()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    const displaytest::FakeDisplay display;
    std::printf("fake display PX4-68 on 127.0.0.1: TCP port %u, discovery port %u\n",
                static_cast<unsigned>(display.tcpPort()), static_cast<unsigned>(display.discoveryPort()));
    std::printf("start the designer with SCREENMILL_DISCOVERY=loopback:%u; Ctrl+C ends\n",
                static_cast<unsigned>(display.discoveryPort()));
    std::fflush(stdout);
    while (g_stop == 0)
        ::pause();
    return 0;
}
