// Channel objects by their setup type code, and the two channels the firmware keeps a
// pointer to: the single events channel and the last time channel built.
#pragma once

#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

enum class ChannelCode : std::uint8_t
{
    NotAChannel,   // outside the table: builds nothing
    Pending,       // a kind of the table whose class this build does not have yet
    Built,
};

// Where the code stands in the channel table.
ChannelCode channelCodeKind(std::uint16_t typeCode) noexcept;
// The codes a keypad event may load.
bool isEventChannelCode(std::uint16_t typeCode) noexcept;

// The channel of the code with its index; null for codes outside the table, kinds not yet
// built, and when memory runs out.
std::unique_ptr<Output> ChannelFactory(std::uint16_t typeCode, const std::uint8_t* recordBuffer,
                                       std::uint16_t channelIndex) noexcept;

// The maker of the events channel (code 39), which lives above this folder; null builds none.
using EventsChannelMaker = std::unique_ptr<Output> (*)(std::uint16_t channelIndex) noexcept;
void setEventsChannelMaker(EventsChannelMaker maker) noexcept;

Output* eventsChannel() noexcept;
Output* timeChannel() noexcept;
// Forgets both pointers (the firmware's teardown, and a channel of theirs being deleted).
void forgetChannelPointers(const Output* channel = nullptr) noexcept;

}   // namespace vzve9
