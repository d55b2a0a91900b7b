// The CAN bus manager and the data manager as the CAN channels reach them. Both sit above this
// folder; the output manager hands its bus manager over here when it is built, the firmware its
// data manager at boot, as they do the millisecond counter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vzve9 {

class Gauge;
class Output;

// An identifier in the stored (controller register) form, with its format.
struct CanIdentifier
{
    bool standard = true;
    // 16 bits used for a standard identifier, 32 for an extended one.
    std::uint32_t value = 0;

    friend bool operator==(const CanIdentifier&, const CanIdentifier&) = default;
};

class CanChannelBus
{
public:
    // Every operation refuses (false) a bus above 1 and a disabled bus.
    virtual bool addReceiver(Output* channel, CanIdentifier id, std::uint8_t bus, std::uint16_t port) noexcept = 0;
    virtual bool removeReceiver(Output* channel, CanIdentifier id, std::uint8_t bus) noexcept = 0;
    // data holds 8 bytes; the period is in milliseconds.
    virtual bool setTransmit(CanIdentifier id, std::uint8_t bus, const std::uint8_t* data, std::uint8_t length,
                             std::uint16_t period) noexcept = 0;
    virtual bool removeTransmit(CanIdentifier id, std::uint8_t bus) noexcept = 0;
    // The bus's status word (0 when it runs well); a bus above 1 reads as disabled.
    virtual std::uint16_t statusWord(std::uint8_t bus) const noexcept = 0;

protected:
    ~CanChannelBus() = default;
};

// The bus manager to register with from now on; null forgets it. The caller keeps it alive while set.
void setChannelCanBus(CanChannelBus* bus) noexcept;
CanChannelBus* channelCanBus() noexcept;

// The text of a bus's status word ("CAN 1 OK", with bus + 1), into out.
void canStatusText(char* out, std::size_t size, std::uint8_t bus, std::uint16_t status) noexcept;

// The logged-value gauge and its CAN byte rows (rows x 8 bytes); null forgets them.
void setChannelDataManager(Gauge* logger, std::uint8_t* canByteRows, std::size_t rows) noexcept;
Gauge* channelDataManager() noexcept;
// Row of a log index, 8 bytes; null without a data manager or beyond its rows.
std::uint8_t* channelCanByteRow(std::uint8_t logIndex) noexcept;

}   // namespace vzve9
