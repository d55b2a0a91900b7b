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

class Gauge;
class Output;
class ScreenMgr;
class SetupFileReader;

class OutputMgr
{
public:
    static constexpr std::uint32_t FirstRetainedSlot = 3209;
    static constexpr std::uint32_t RetainedSlotBytes = 24;
    // The plug-in's store holds nothing, so no slot is ever granted.
    static constexpr std::uint32_t RetainedStoreLimit = 0;
    // Channels built inside one another's loading; a deeper chain is dropped.
    static constexpr std::size_t MaxBuildDepth = 256;
    // The rate class of the sources of a channel a keypad event loads.
    static constexpr std::uint16_t EventSourceRateClass = 7;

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
    Output* channelAt(std::size_t position) const noexcept { return m_channels[position].get(); }
    // The channel with this setup index, null when none is built.
    Output* findChannel(std::uint16_t channelIndex) const noexcept;

    // The reader the loaders use and save and restore around each channel; without one they
    // open their own for the call.
    void setReader(SetupFileReader* reader) noexcept { m_reader = reader; }

    // The channel of a gauge's input, built with its sources when it is not yet; null when it
    // cannot be built.
    Output* getChannel(Gauge* gauge, std::uint8_t* recordBuffer, std::uint16_t channelIndex,
                       std::uint16_t rateClass, std::uint16_t port) noexcept;
    Output* getSourceChannel(Output* consumer, std::uint8_t* recordBuffer, std::uint16_t channelIndex,
                             std::uint16_t rateClass, std::uint16_t port) noexcept;
    void loadEventChannel(std::uint8_t* recordBuffer, std::uint16_t channelIndex, std::uint8_t eventType,
                          std::uint8_t keyId, std::uint16_t press, std::int16_t screen) noexcept;
    // The screen manager's forwarders to the events channel, nothing while there is none.
    void initEventsChannel() noexcept;
    void removeScreenEvents(std::uint16_t screen) noexcept;
    void addScreenEvent(std::uint8_t keyId, std::uint8_t eventType, std::uint16_t press, std::uint16_t screen,
                        std::uint16_t target) noexcept;
    // True when the channel went away with the registration.
    bool releaseGaugeChannel(Gauge* gauge, Output* channel) noexcept;
    bool releaseSource(Output* consumer, Output* source) noexcept;
    void releaseEventChannel(Output* channel) noexcept;
    // Hands out the next slot offset; granted only below the store's limit.
    void requestRetainedSlot(Output& channel) noexcept;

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

    enum class Requester
    {
        Gauge,
        Channel,
        Event,
    };
    // Builds the channel of the index from its section with its sources; null when it cannot.
    std::unique_ptr<Output> build(SetupFileReader& reader, std::uint8_t* recordBuffer, std::uint16_t channelIndex,
                                  std::uint16_t rateClass, bool wantsRetained, Requester requester) noexcept;
    Output* withReader(std::uint8_t* recordBuffer, std::uint16_t channelIndex, std::uint16_t rateClass,
                       bool wantsRetained, Requester requester, std::unique_ptr<Output>& built) noexcept;
    void releaseSourcesOf(Output& channel) noexcept;
    // Takes a consumer off a source, releasing the source when nothing else uses it.
    bool dropConsumer(Output* consumer, Output* source) noexcept;
    // Room for one more channel in the list, so appending cannot fail.
    bool roomForOne() noexcept;
    // A channel that was built but is not kept.
    void discard(std::unique_ptr<Output> channel) noexcept;
    // Swap-removes, detaches and deletes a channel of the list.
    void destroy(Output* channel) noexcept;

    std::unique_ptr<CanBusManager> m_canBusManager;
    std::unique_ptr<SystemState> m_systemState;
    std::unique_ptr<SerialDataSource> m_dataSource;
    std::unique_ptr<LapTimer> m_lapTimer;
    std::vector<std::unique_ptr<Output>> m_channels;
    SetupFileReader* m_reader = nullptr;
    // The indices of the channels being built, innermost last.
    std::vector<std::uint16_t> m_building;
    // The events channel a build found in place of a second one, for its caller.
    Output* m_foundExisting = nullptr;
};

}   // namespace vzve9
