// The simulated CAN controllers and the process-wide receive handler that the plug-in's CAN
// notification reaches. A controller enters itself in the table of its bus on construction
// and leaves it on destruction. So far only the notification's share of a controller exists:
// its bus and the last notified frame word.
#pragma once

#include <cstdint>

namespace vzve9 {

// Called with (bus, mailbox 1, frame word) for every received frame the host notifies.
using CanRxHandler = std::int32_t (*)(std::uint16_t bus, std::int32_t mailbox, std::uint32_t frameWord);

constexpr std::uint16_t CanBusCount = 2;

class CanSim
{
public:
    explicit CanSim(std::uint16_t bus) noexcept;
    ~CanSim();
    CanSim(const CanSim&) = delete;
    CanSim& operator=(const CanSim&) = delete;

    std::uint16_t bus() const noexcept { return m_bus; }
    std::uint32_t lastNotifiedWord() const noexcept { return m_lastNotifiedWord; }
    void setLastNotifiedWord(std::uint32_t word) noexcept { m_lastNotifiedWord = word; }

private:
    std::uint16_t m_bus;
    std::uint32_t m_lastNotifiedWord = 0;
};

// The controller of a bus, or null (also for every bus number beyond the display's two).
CanSim* canSimForBus(std::uint16_t bus) noexcept;

CanRxHandler canRxHandler() noexcept;
void setCanRxHandler(CanRxHandler handler) noexcept;

// The plug-in's CAN receive notification: 0 while no handler is installed, else the
// handler's answer after the bus's controller has kept the frame word.
std::int32_t canRxNotify(std::uint16_t bus, std::uint32_t frameWord) noexcept;

}   // namespace vzve9
