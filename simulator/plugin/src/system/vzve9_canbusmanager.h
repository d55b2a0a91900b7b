// The display's two CAN buses above their controllers: each bus's rate from the setup's speed
// code, a receive table of identifiers with the channels that want them, a table of periodic
// transmit messages with its bounded queue, and a status word per bus.
#pragma once

#include "can/vzve9_cansim.h"
#include "channels/vzve9_channelcan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class Output;

// One identifier on one bus, in either table.
struct CanMessageEntry
{
    std::vector<Output*> channels;
    std::vector<std::uint16_t> ports;
    CanIdentifier id;
    std::array<std::uint8_t, CanDataBytes> data{};
    std::uint8_t length = 0;
    std::uint8_t pending = 0;
    std::uint8_t received = 0;
    std::uint32_t time = 0;
    std::uint32_t period = 0;
    // Lookups and deliveries follow the chain.
    std::unique_ptr<CanMessageEntry> next;
};

class CanBusManager final : public CanChannelBus
{
public:
    static constexpr std::size_t ReceiveGrowth = 8;
    static constexpr std::size_t TransmitGrowth = 4;
    // A pass stops queueing once more than this many wait.
    static constexpr std::size_t QueueSoftLimit = 25;
    static constexpr std::size_t QueueCapacity = QueueSoftLimit + 1;
    static constexpr std::uint32_t ReceiveTimeoutMs = 3000;

    static constexpr std::uint16_t StatusDisabled = 0x01;
    static constexpr std::uint16_t StatusBusOff = 0x02;
    static constexpr std::uint16_t StatusDisconnected = 0x04;
    static constexpr std::uint16_t StatusWarning = 0x08;
    static constexpr std::uint16_t StatusReceiveTimeout = 0x40;

    struct Bus
    {
        std::uint16_t status = 0;
        std::uint8_t receivedFlag = 0;
        std::uint32_t lastReception = 0;
        std::unique_ptr<CanSim> controller;
        // Slot 0 is never used.
        std::vector<std::unique_ptr<CanMessageEntry>> receive;
        std::vector<std::unique_ptr<CanMessageEntry>> transmitTable;
        // A ring of entries of the transmit table, oldest first.
        std::array<CanMessageEntry*, QueueCapacity> queue{};
        std::size_t queueHead = 0;
        std::size_t queueLength = 0;
        std::uint32_t lastTransmit = 0;
        std::uint32_t minimumGap = 0;
        std::uint8_t rateIndex = 0;
        std::uint8_t enabled = 0;
        std::uint8_t controllerStatus = 0;
    };

    // Speed codes and load-enabled bytes per bus. Installs the receive dispatch when a bus is
    // enabled; the tables start empty at their first capacities.
    CanBusManager(std::uint8_t speedBus0, std::uint8_t speedBus1, std::uint8_t loadEnabledBus0,
                  std::uint8_t loadEnabledBus1) noexcept;
    ~CanBusManager();
    CanBusManager(const CanBusManager&) = delete;
    CanBusManager& operator=(const CanBusManager&) = delete;

    bool addReceiver(Output* channel, CanIdentifier id, std::uint8_t bus, std::uint16_t port) noexcept override;
    bool removeReceiver(Output* channel, CanIdentifier id, std::uint8_t bus) noexcept override;
    bool setTransmit(CanIdentifier id, std::uint8_t bus, const std::uint8_t* data, std::uint8_t length,
                     std::uint16_t period) noexcept override;
    bool removeTransmit(CanIdentifier id, std::uint8_t bus) noexcept override;
    std::uint16_t statusWord(std::uint8_t bus) const noexcept override;

    // The frame the bus's controller was notified of goes to its identifier's channels; 1 when
    // it reached an entry.
    std::int32_t receiveDispatch(std::uint16_t bus) noexcept;
    void transmitSchedule(std::uint32_t now) noexcept;
    // At most one frame per bus and millisecond.
    void transmitDrain(std::uint32_t now) noexcept;
    void pollStatus() noexcept;
    void updateStatusFlags() noexcept;

    const Bus& bus(std::size_t index) const noexcept { return m_buses[index]; }

    // The manager whose dispatch the process-wide receive handler reaches; null for none.
    static CanBusManager* receiving() noexcept;

private:
    Bus* usable(std::uint8_t bus) noexcept;
    std::array<Bus, CanBusCount> m_buses;
};

// The rate index of a speed code, or -1 when the code disables the bus.
int canRateIndex(std::uint8_t speedCode) noexcept;

}   // namespace vzve9
