#include "can/vzve9_cansim.h"

#include "host/vzve9_host.h"

#include <cstring>

namespace vzve9 {

namespace {

CanSim* g_controllers[CanBusCount] = {};
CanRxHandler g_rxHandler = nullptr;

constexpr std::uint32_t SetBitRateCode = 8;

}   // namespace

CanHAL::CanHAL() noexcept
{
    g_rxHandler = nullptr;
}

CanSim::CanSim(std::uint16_t bus, std::uint8_t) noexcept : m_bus(bus)
{
    if (bus < CanBusCount)
        g_controllers[bus] = this;
}

CanSim::~CanSim()
{
    if (m_bus < CanBusCount && g_controllers[m_bus] == this)
        g_controllers[m_bus] = nullptr;
}

void CanSim::setBitRate(std::uint8_t rateIndex) noexcept
{
    const CanControlRequest request{SetBitRateCode, rateIndex};
    host_can_control(m_bus, &request);
}

// The host sees the pipe form of the identifier, not the controller's register form.
void CanSim::transmit(std::int32_t, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                      std::uint8_t length) noexcept
{
    const std::uint32_t word = standard ? packStandardId(identifier) : packExtendedId(identifier);
    host_can_tx(static_cast<std::uint8_t>(m_bus), word, data, length);
}

void CanSim::transmitFd(std::int32_t, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                        std::uint8_t length, std::uint8_t flags) noexcept
{
    const std::uint32_t word = standard ? packStandardId(identifier) : packExtendedId(identifier);
    host_can_tx_fd(static_cast<std::uint8_t>(m_bus), word, data, length, flags);
}

std::uint8_t CanSim::rxPending(std::uint8_t* record) noexcept
{
    if (record)
        std::memset(record, 0, 8);
    return host_can_rx_pending(m_bus);
}

bool CanSim::busOk() noexcept
{
    return host_can_bus_ok(m_bus);
}

void CanSim::read(std::int32_t, std::uint8_t* destination, std::uint8_t maximum) noexcept
{
    // A host without a frame for the bus answers nothing: the destination then reads as zeros.
    m_lastReadLength = 0;
    host_can_rx_read_fd(m_bus, destination, &m_lastReadLength, maximum);
    if (m_lastReadLength < maximum)
        std::memset(destination + m_lastReadLength, 0, maximum - m_lastReadLength);
}

bool CanSim::matchExtended(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept
{
    return (packExtendedId(c) & packExtendedId(b)) == (a & packExtendedId(c));
}

bool CanSim::matchStandard(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept
{
    return (packStandardId(c) & packStandardId(b)) == (a & packStandardId(c));
}

std::uint32_t CanSim::maskExtended(std::uint32_t a, std::uint32_t b) noexcept
{
    return a & packExtendedId(b) & 0xDFFFFFFF;
}

std::uint32_t CanSim::maskStandard(std::uint32_t a, std::uint32_t b) noexcept
{
    return a & packStandardId(b);
}

bool CanSim::acceptStandard(std::int32_t, std::uint32_t stored) noexcept
{
    return (m_lastNotifiedWord & CanExtendedFlag) == 0
           && packStandardId(stored) == (m_lastNotifiedWord & CanStandardMask);
}

bool CanSim::acceptExtended(std::int32_t, std::uint32_t stored) noexcept
{
    return packExtendedId(stored) == (m_lastNotifiedWord & CanExtendedMask);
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
    return g_rxHandler(bus, CanStandardMailbox, frameWord);
}

}   // namespace vzve9
