// Serial-like byte-stream ports: line settings and time-outs, line functions and the modem
// input lines. The concrete ports (a COM port, an FTDI converter) build on this.
#pragma once

#include "ports/display_portbase.h"

#include <atomic>
#include <cstdint>

namespace kelm {

// dataBits: 0 five, 1 six, 2 seven, any other value eight. parity: 0 none, 1 odd, 2 even,
// 3 mark, 4 space, 5 space with parity errors ignored. stopBits: 0 one, 1 one and a half,
// 2 two. flowControl: 0 none, 1 RTS/CTS, 2 XON/XOFF. Time-outs are a constant plus so much
// per byte, in milliseconds.
struct SerialPortSettings
{
    std::uint32_t baudRate = 0;
    std::uint32_t dataBits = 3;
    std::uint32_t parity = 0;
    std::uint32_t stopBits = 0;
    std::uint32_t flowControl = 0;
    std::uint32_t readTimeoutMs = 40;   // what timeout() returns and setTimeout() replaces
    std::uint32_t readTimeoutPerByteMs = 3;
    std::uint32_t writeTimeoutMs = 40;
    std::uint32_t writeTimeoutPerByteMs = 3;
    bool rtsPulseAfterWrite = false;   // copied into the live flag when an FTDI port opens
};

enum class LineFunction : std::uint32_t
{
    ClearBreak = 0,
    ClearDtr = 1,
    ClearRts = 2,
    SetBreak = 3,
    SetDtr = 4,
    SetRts = 5,
    SendXoff = 6,
    SendXon = 7,
};

// The bits modemStatus() reports.
inline constexpr std::uint32_t ModemCts = 0x10;
inline constexpr std::uint32_t ModemDsr = 0x20;
inline constexpr std::uint32_t ModemRing = 0x40;
inline constexpr std::uint32_t ModemCarrierDetect = 0x80;

class SerialPortBase : public PortBase
{
public:
    // Data bits, one start bit, the stop bits (one and a half count as two) and the parity
    // bit, times 1000 over the baud rate in whole milliseconds: 9600 8N1 gives 1.0, 2 000 000
    // gives 0.0. A port without a baud rate occupies no time.
    double byteTimeMs() const override;

    // Applies line settings and time-outs.
    virtual PortStatus configure(const SerialPortSettings& settings) = 0;
    // NotOpen when closed; IoError for a function the line does not have or that fails.
    virtual PortStatus setLine(LineFunction function) = 0;
    // The modem input lines as the bits above; 0 when the query fails.
    virtual std::uint32_t modemStatus() = 0;

    const SerialPortSettings& settings() const noexcept { return m_settings; }
    bool rtsPulseAfterWrite() const noexcept { return m_rtsPulseAfterWrite.load(); }

protected:
    explicit SerialPortBase(const SerialPortSettings& settings, ClockSource& clock = systemClockSource());

    SerialPortSettings m_settings;
    std::atomic<bool> m_rtsPulseAfterWrite{false};
};

} // namespace kelm
