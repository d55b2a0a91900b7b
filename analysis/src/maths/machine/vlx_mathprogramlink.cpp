#include "maths/machine/vlx_mathprogramlink.h"

#include <atomic>

namespace vlx {

namespace {

// Null until a link is installed: the machine's own is used.
std::atomic<const MathMachineLink*> installed{nullptr};

} // namespace

const MathMachineLink& mathMachineLink()
{
    const MathMachineLink* link = installed.load(std::memory_order_acquire);
    return link ? *link : standardMathMachineLink();
}

void installMathMachineLink(const MathMachineLink& link)
{
    installed.store(&link, std::memory_order_release);
}

} // namespace vlx
