// PEAK interfaces, classic CAN and CAN FD. Through PEAK's PCAN-Basic library when it is
// installed; otherwise through the kernel's SocketCAN drivers, where handles 0x51 to 0x58 are
// the peak_usb interfaces and 0x41 to 0x48 the peak_pci and peak_pciefd ones, each in
// interface-index order. The back end is chosen when the port is made.
#pragma once

#include "can/display_canport.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kelm {

inline constexpr std::uint8_t PcanPciFirstHandle = 0x41;
inline constexpr std::uint8_t PcanUsbFirstHandle = 0x51;
inline constexpr std::uint8_t PcanChannelsPerBus = 8;

// The classic rates with the BTR0BTR1 codes the library is initialised with, highest first.
std::span<const CanRateRow> pcanBitRates();

// "PCAN-PCI interface, channel 1" ... "PCAN-USB interface, channel 8" for the sixteen handles
// in handle order; empty for any other handle.
String pcanStandardChannelName(std::uint8_t handle);

struct PcanChannelInfo
{
    std::uint8_t handle = 0;
    String name;
};

// The channels that are available: through the library, each of the sixteen handles whose
// channel condition says so, named by its hardware name or else its standard name; without
// it, each handle that has a SocketCAN interface, named by the interface. Empty when neither
// knows any.
std::vector<PcanChannelInfo> enumeratePcanChannels();

class PCanPort final : public CanPort
{
public:
    // A negative channel stays invalid (open answers IllParamVal); any other keeps its low 8
    // bits.
    explicit PCanPort(int channel, ClockSource& clock = systemClockSource());
    ~PCanPort() override;

    bool isOpen() const override;
    // The nearest row of the classic table as both rates, 87.5 % for both sample points.
    CanBitTiming bitTiming(const CanBitTiming& requested) const override;
    // A channel that can run CAN FD opens at the solver's timing of the requested one; any
    // other at the BTR0BTR1 code of the nearest classic rate. A channel initialised at another
    // rate opens with a caution text in the monitor and answers 0.
    CanStatus open(CanBitTiming timing) override;
    void close() override;
    CanStatus flush() override;
    CanStatus status() override;
    // Without a place for the frame, it is stored in the port's spare frame.
    CanStatus read(CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs) override;
    // IllParamVal, with an error entry and nothing sent, for a length that no frame of the
    // channel carries.
    CanStatus write(const CanPortFrame& frame) override;
    // IllMode when the port is not open.
    CanStatus resetBus() override;
    void wakeReader() override;
    // The channel is available.
    bool isBusOk() override;

    int channel() const noexcept { return m_channel; }
    // The port runs on PEAK's library (else on SocketCAN).
    bool usesLibrary() const noexcept;

    class Backend;

private:
    const int m_channel;
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kelm
