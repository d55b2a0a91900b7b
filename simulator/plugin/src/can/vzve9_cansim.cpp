#include "can/vzve9_cansim.h"

namespace vzve9 {

namespace {

CanSim* g_controllers[CanBusCount] = {};
CanRxHandler g_rxHandler = nullptr;

}   // namespace

CanSim::CanSim(std::uint16_t bus) noexcept : m_bus(bus)
{
    // A new controller starts without a receive handler until its manager installs one.
    g_rxHandler = nullptr;
    if (bus < CanBusCount)
        g_controllers[bus] = this;
}

CanSim::~CanSim()
{
    if (m_bus < CanBusCount && g_controllers[m_bus] == this)
        g_controllers[m_bus] = nullptr;
}

CanSim* canSimForBus(std::uint16_t bus) noexcept
{
    return bus < CanBusCount ? g_controllers[bus] : nullptr;
}

CanRxHandler canRxHandler() noexcept
{
    return g_rxHandler;
}

void setCanRxHandler(CanRxHandler handler) noexcept
{
    g_rxHandler = handler;
}

std::int32_t canRxNotify(std::uint16_t bus, std::uint32_t frameWord) noexcept
{
    if (!g_rxHandler)
        return 0;
    if (CanSim* controller = canSimForBus(bus))
        controller->setLastNotifiedWord(frameWord);
    return g_rxHandler(bus, 1, frameWord);
}

}   // namespace vzve9
