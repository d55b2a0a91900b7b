// An in-process host for the display plug-in: what the host program offers the firmware
// through its table, with everything the tests and the benchmarks need to see. Memory
// region 1 (64 MiB of 0xFF, made on first use), a 1280 x 720 frame of 32-bit pixels whose
// display area starts at its first pixel, the CAN receive queue with the host's head-of-queue
// rules, and a record of every transmit, control request and present.
//
// The frame keeps exactly what the plug-in wrote (the real host forces the alpha bytes on
// present; this one does not, so tests see the plug-in's own alpha bytes). Not thread-safe:
// like the real host, everything runs on one thread.
#pragma once

#include "simplugin_abi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class FakeRigHost
{
public:
    static constexpr std::uint32_t FrameWidth = 1280;
    static constexpr std::uint32_t FrameHeight = 720;
    static constexpr std::size_t RegionBytes = 64u << 20;
    static constexpr std::size_t MaxQueuedFrames = 2048;
    static constexpr std::uint32_t MaxTicksPerEvent = 20;

    // A received frame as the host queues it (the fields of the long frame message).
    struct CanFrame
    {
        std::uint8_t bus = 0;
        std::uint8_t length = 0;
        std::uint8_t flags = 0;
        std::uint32_t identifier = 0;
        std::array<std::uint8_t, 64> data{};
    };

    struct CanTransmit
    {
        bool fd = false;
        std::uint8_t bus = 0;
        std::uint32_t identifier = 0;
        std::uint8_t length = 0;   // as passed
        std::uint8_t flags = 0;
        std::array<std::uint8_t, 64> data{};   // the first min(length, 8 or 64) bytes
    };

    struct CanControl
    {
        std::uint16_t bus = 0;
        std::uint32_t code = 0;
        std::uint32_t value = 0;
    };

    FakeRigHost();
    FakeRigHost(const FakeRigHost&) = delete;
    FakeRigHost& operator=(const FakeRigHost&) = delete;

    // The object to hand to SIM_simulator_init.
    RigHost* host() noexcept { return &m_cell.base; }

    // --- frame ---
    const std::uint32_t* frame() const noexcept { return m_frame.data(); }
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const noexcept { return m_frame[y * m_stride + x]; }
    std::uint32_t stride() const noexcept { return m_stride; }
    void fillFrame(std::uint32_t value) noexcept;
    // The stride in pixels the host reports; the frame grows to hold 720 rows of it.
    void setStride(std::uint32_t pixels);
    // The frame request answers null while set.
    void setFrameMissing(bool missing) noexcept { m_frameMissing = missing; }
    std::uint32_t frameRequests() const noexcept { return m_frameRequests; }
    std::uint32_t presents() const noexcept { return m_presents; }

    // --- memory ---
    // Region 1, made on first use.
    std::uint8_t* region1();

    // --- CAN ---
    // Queues a classic frame: flags 0, its 8 data bytes, zeros after them.
    void pushCanFrame(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length);
    void pushCanFdFrame(const CanFrame& frame);
    std::size_t queuedFrames() const noexcept { return m_rxQueue.size(); }
    const std::deque<CanFrame>& rxQueue() const noexcept { return m_rxQueue; }
    // Asks the plug-in once (code 8006) and keeps the answer: refused or 0 is ISR mode.
    bool canIsrMode(SimPlugin* plugin) noexcept;
    // In ISR mode, hands every queued frame in order to the plug-in's can_rx_isr, popping each
    // after its call. Nothing in polling mode.
    void deliverCanIsr(SimPlugin* plugin);
    // Calls of can_rx_pop_frame made in ISR mode, where the host refuses them.
    std::uint32_t popFrameMisuses() const noexcept { return m_popMisuses; }

    const std::vector<CanTransmit>& canTransmits() const noexcept { return m_transmits; }
    const std::vector<CanControl>& canControls() const noexcept { return m_controls; }

    // --- driving the plug-in as the host program does ---
    // Start: the plug-in's start, the queued CAN frames, one tick and one update.
    bool startSimulation(SimPlugin* plugin);
    // One timer event after elapsed milliseconds: CAN frames, at most 20 ticks, one update.
    void timerEvent(SimPlugin* plugin, std::uint32_t elapsedMs);

private:
    struct Cell
    {
        RigHost base;
        FakeRigHost* owner;
    };
    static FakeRigHost& self(RigHost* host) noexcept { return *reinterpret_cast<Cell*>(host)->owner; }
    static const RigHostVtbl Table;

    // The host's operations.
    static std::int32_t getApiVersion(RigHost*) noexcept;
    static std::uint32_t reservedWord(RigHost*, std::uint32_t) noexcept;
    static bool reservedFlag(RigHost*, std::uint32_t) noexcept;
    static void reservedNone(RigHost*) noexcept;
    static void reservedTakesOne(RigHost*, std::uint32_t) noexcept;
    static void reservedTakesTwo(RigHost*, std::uint32_t, std::uint32_t) noexcept;
    static void reservedTakesFour(RigHost*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) noexcept;
    static std::uint16_t serialRxCount(RigHost*, std::uint32_t) noexcept;
    static void serialRxRead(RigHost*, std::uint32_t, std::uint8_t*, std::uint16_t) noexcept;
    static void serialTx(RigHost*, std::uint8_t, const std::uint8_t*, std::uint16_t) noexcept;
    static void canControl(RigHost*, std::uint16_t bus, const CanControlRequest* request) noexcept;
    static void canTx(RigHost*, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                      std::uint8_t length) noexcept;
    static void canRxRead(RigHost*, std::uint16_t bus, std::uint8_t* data, std::uint8_t* length) noexcept;
    static bool canBusOk(RigHost*, std::uint32_t) noexcept;
    static std::uint8_t canRxPending(RigHost*, std::uint16_t bus) noexcept;
    static void outputSetDouble(RigHost*, std::uint32_t, double) noexcept;
    static void outputSetInt(RigHost*, std::uint32_t, std::int32_t) noexcept;
    static std::uint32_t* lcdGetFrameBuffer(RigHost*, std::uint32_t* stride) noexcept;
    static void lcdPresent(RigHost*) noexcept;
    static void memCreate(RigHost*, std::uint32_t, std::uint32_t) noexcept;
    static void memWrite(RigHost*, std::uint32_t region, std::uint32_t offset, const void* source,
                         std::uint32_t length) noexcept;
    static void memRead(RigHost*, std::uint32_t region, std::uint32_t offset, void* destination,
                        std::uint32_t length) noexcept;
    static void memSet(RigHost*, std::uint32_t region, std::uint32_t offset, std::uint32_t byteValue,
                       std::uint32_t length) noexcept;
    static std::uint8_t* memPointer(RigHost*, std::uint32_t region) noexcept;
    static bool canRxPopFrame(RigHost*, CanPopRecord* record) noexcept;
    static void canRxReadFd(RigHost*, std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length,
                            std::uint8_t maximum) noexcept;
    static void canTxFd(RigHost*, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                        std::uint8_t length, std::uint8_t flags) noexcept;

    void queue(const CanFrame& frame);
    // The cached mode; asked of the last plug-in seen, ISR mode while none was.
    bool isrModeOn() noexcept;
    // Region 1's bytes [offset, offset + length) when they lie inside it, else null.
    std::uint8_t* regionRange(std::uint32_t region, std::uint32_t offset, std::uint32_t length) noexcept;

    Cell m_cell;
    std::vector<std::uint32_t> m_frame;
    std::uint32_t m_stride = FrameWidth;
    bool m_frameMissing = false;
    std::uint32_t m_frameRequests = 0;
    std::uint32_t m_presents = 0;
    std::vector<std::uint8_t> m_region1;
    std::deque<CanFrame> m_rxQueue;
    enum class IsrMode { Unasked, Isr, Polling } m_isrMode = IsrMode::Unasked;
    SimPlugin* m_plugin = nullptr;
    std::uint32_t m_popMisuses = 0;
    std::vector<CanTransmit> m_transmits;
    std::vector<CanControl> m_controls;
};
