// The owner of the channels and, beneath them, of the system state, the CAN bus manager, the
// serial data source and the lap timer, created in that order by its construction.
#pragma once

#include "system/vzve9_standins.h"
#include "system/vzve9_systemstate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class Output;
class ScreenMgr;

class OutputMgr
{
public:
    static constexpr std::uint32_t FirstRetainedSlot = 3209;

    // Null when memory runs out; then nothing of it is left.
    static std::unique_ptr<OutputMgr> create() noexcept;
    ~OutputMgr();
    OutputMgr(const OutputMgr&) = delete;
    OutputMgr& operator=(const OutputMgr&) = delete;

    SystemState& systemState() noexcept { return *m_systemState; }
    CanBusManager& canBusManager() noexcept { return *m_canBusManager; }
    SerialDataSource& dataSource() noexcept { return *m_dataSource; }
    LapTimer& lapTimer() noexcept { return *m_lapTimer; }

    // Takes the channel to the end of the list; false, and the channel freed, when memory runs out.
    bool appendChannel(std::unique_ptr<Output> channel) noexcept;
    std::size_t channelCount() const noexcept { return m_channels.size(); }

    // prepare of every channel, then calculate of every channel in list order; a calculation
    // that raised the screen manager's abort flag is the last of the pass, the flag cleared.
    void channelPass(ScreenMgr* screens) noexcept;

    // Per bus, as the bus settings read finds them.
    std::array<std::uint16_t, 2> canMessageMask{};
    std::array<std::uint32_t, 2> canExtendedMask{};
    std::array<std::uint8_t, 2> canLoadEnabled{};
    std::uint32_t nextRetainedSlot = FirstRetainedSlot;

private:
    OutputMgr() = default;
    // The bus's speed code, 0 while no setup connection names it.
    std::uint8_t readBusSettings(int bus) noexcept;
    // Connection index x 256 + type of the first serial connection, 0 for none.
    std::uint32_t chooseDataSource() noexcept;

    std::unique_ptr<CanBusManager> m_canBusManager;
    std::unique_ptr<SystemState> m_systemState;
    std::unique_ptr<SerialDataSource> m_dataSource;
    std::unique_ptr<LapTimer> m_lapTimer;
    std::vector<std::unique_ptr<Output>> m_channels;
};

}   // namespace vzve9
