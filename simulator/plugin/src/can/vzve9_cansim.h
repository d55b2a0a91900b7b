// The CAN controllers of the display's two buses and the process-wide receive handler that the
// plug-in's CAN notification reaches. `CanHAL` is the controller interface the bus manager
// drives; `CanSim`, its one implementation here, forwards everything to the host. A controller
// enters itself in the table of its bus on construction and leaves it on destruction.
#pragma once

#include <cstdint>

namespace vzve9 {

// Called with (bus, mailbox 1, frame word) for every received frame the host notifies.
using CanRxHandler = std::int32_t (*)(std::uint16_t bus, std::int32_t mailbox, std::uint32_t frameWord);

constexpr std::uint16_t CanBusCount = 2;
// Data bytes of a classic frame: every read into an entry stops here, whatever the host holds.
constexpr std::uint8_t CanDataBytes = 8;
// The identifier word on the pipe: bit 29 marks a 29-bit identifier, standard ones use 11 bits.
constexpr std::uint32_t CanExtendedFlag = 0x20000000;
constexpr std::uint32_t CanStandardMask = 0x7FF;
constexpr std::uint32_t CanExtendedMask = 0x3FFFFFFF;
// Mailbox 1 holds standard frames, mailbox 2 extended ones.
constexpr std::int32_t CanStandardMailbox = 1;
constexpr std::int32_t CanExtendedMailbox = 2;

// The setup stores identifiers in the controller's register form; these turn a stored value
// into the identifier word of the pipe (a stored standard value gives the 11-bit identifier, a
// stored extended value the 29-bit identifier with bit 29 set).
constexpr std::uint32_t canPackStandardId(std::uint32_t stored) noexcept
{
    const std::uint32_t v = stored & 0xFFFF;
    return ((v << 3) | (v >> 13)) & CanStandardMask;
}

constexpr std::uint32_t canPackExtendedId(std::uint32_t x) noexcept
{
    const std::uint32_t b0 = (((x & 7) << 5) | ((x >> 11) & 0x1F)) & 0xFF;
    const std::uint32_t b1 = (((x >> 3) & 0x1F) | ((x >> 19) & 0xE0)) & 0xFF;
    const std::uint32_t b2 = (((x >> 11) & 0xE0) | (x >> 27)) & 0xFF;
    const std::uint32_t b3 = ((x >> 19) & 0x1F) | 0x20;
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

class CanHAL
{
public:
    // A new controller starts without a receive handler until its manager installs one.
    CanHAL() noexcept;
    virtual ~CanHAL() = default;
    CanHAL(const CanHAL&) = delete;
    CanHAL& operator=(const CanHAL&) = delete;

    virtual void setBitRate(std::uint8_t rateIndex) noexcept = 0;
    // The identifier is the stored (register) form; standard tells which of the two it is.
    virtual void transmit(std::int32_t mailbox, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                          std::uint8_t length) noexcept = 0;
    virtual void transmitFd(std::int32_t mailbox, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                            std::uint8_t length, std::uint8_t flags) noexcept = 0;
    // Frames waiting on the bus; zeroes the 8-byte record when one is given.
    virtual std::uint8_t rxPending(std::uint8_t* record) noexcept = 0;
    virtual bool busOk() noexcept = 0;
    // Fills exactly maximum bytes: the frame's bytes, zeros after a shorter frame.
    virtual void read(std::int32_t mailbox, std::uint8_t* destination, std::uint8_t maximum) noexcept = 0;
    virtual std::uint32_t packExtendedId(std::uint32_t stored) noexcept = 0;
    virtual std::uint32_t packStandardId(std::uint32_t stored) noexcept = 0;
    virtual bool matchExtended(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept = 0;
    virtual bool matchStandard(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept = 0;
    virtual std::uint32_t maskExtended(std::uint32_t a, std::uint32_t b) noexcept = 0;
    virtual std::uint32_t maskStandard(std::uint32_t a, std::uint32_t b) noexcept = 0;
    // Whether the frame in the mailbox carries this stored identifier.
    virtual bool acceptStandard(std::int32_t mailbox, std::uint32_t stored) noexcept = 0;
    virtual bool acceptExtended(std::int32_t mailbox, std::uint32_t stored) noexcept = 0;
    virtual int mailboxReady(std::int32_t mailbox) noexcept = 0;
    virtual void releaseMailbox(std::int32_t mailbox) noexcept = 0;
    virtual std::uint8_t status() noexcept = 0;
};

class CanSim final : public CanHAL
{
public:
    // The load-enabled byte is taken and not used.
    explicit CanSim(std::uint16_t bus, std::uint8_t loadEnabled = 0) noexcept;
    ~CanSim() override;

    void setBitRate(std::uint8_t rateIndex) noexcept override;
    void transmit(std::int32_t mailbox, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                  std::uint8_t length) noexcept override;
    void transmitFd(std::int32_t mailbox, std::uint32_t identifier, bool standard, const std::uint8_t* data,
                    std::uint8_t length, std::uint8_t flags) noexcept override;
    std::uint8_t rxPending(std::uint8_t* record) noexcept override;
    bool busOk() noexcept override;
    void read(std::int32_t mailbox, std::uint8_t* destination, std::uint8_t maximum) noexcept override;
    std::uint32_t packExtendedId(std::uint32_t stored) noexcept override { return canPackExtendedId(stored); }
    std::uint32_t packStandardId(std::uint32_t stored) noexcept override { return canPackStandardId(stored); }
    bool matchExtended(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept override;
    bool matchStandard(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept override;
    std::uint32_t maskExtended(std::uint32_t a, std::uint32_t b) noexcept override;
    std::uint32_t maskStandard(std::uint32_t a, std::uint32_t b) noexcept override;
    // Decided on the last notified frame word, so each frame reaches only its identifier's entry.
    bool acceptStandard(std::int32_t mailbox, std::uint32_t stored) noexcept override;
    bool acceptExtended(std::int32_t mailbox, std::uint32_t stored) noexcept override;
    int mailboxReady(std::int32_t) noexcept override { return 1; }
    void releaseMailbox(std::int32_t) noexcept override {}
    std::uint8_t status() noexcept override { return 0; }

    std::uint16_t bus() const noexcept { return m_bus; }
    std::uint32_t lastNotifiedWord() const noexcept { return m_lastNotifiedWord; }
    void setLastNotifiedWord(std::uint32_t word) noexcept { m_lastNotifiedWord = word; }
    std::uint8_t lastReadLength() const noexcept { return m_lastReadLength; }

private:
    std::uint16_t m_bus;
    std::uint32_t m_lastNotifiedWord = 0;
    std::uint8_t m_lastReadLength = 0;
};

// The controller of a bus, or null (also for every bus number beyond the display's two).
CanSim* canSimForBus(std::uint16_t bus) noexcept;

CanRxHandler canRxHandler() noexcept;
void setCanRxHandler(CanRxHandler handler) noexcept;

// The plug-in's CAN receive notification: 0 while no handler is installed, else the
// handler's answer after the bus's controller has kept the frame word.
std::int32_t canRxNotify(std::uint16_t bus, std::uint32_t frameWord) noexcept;

}   // namespace vzve9
