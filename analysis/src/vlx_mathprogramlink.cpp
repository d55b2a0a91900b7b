/*
 * Publishes one process-wide machine link through an atomic pointer; only its address is kept, so
 * an installed link must outlive its use.
 */
#include "vlx_mathprogramlink.h"

#include <atomic>

namespace vlx {

namespace {

const MathMachineLink Unlinked;
std::atomic<const MathMachineLink*> installed{&Unlinked};

} // namespace

const MathMachineLink& mathMachineLink()
{
    return *installed.load(std::memory_order_acquire);
}

void installMathMachineLink(const MathMachineLink& link)
{
    installed.store(&link, std::memory_order_release);
}

} // namespace vlx
