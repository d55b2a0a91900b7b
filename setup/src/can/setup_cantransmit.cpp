#include "can/setup_cantransmit.h"

#include "can/setup_canvalues.h"
#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"

#include "storage_ids.h"

#include <optional>

namespace {

constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;

// The bytes of each data format code with a fixed length, by code; codes not listed
// (27 to 32, 44, 45, 47, 50 and above) have none.
struct DataSpecLength
{
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t bytes;
};

constexpr DataSpecLength DataSpecLengths[] = {
    {0, 0, 8},   {1, 5, 4},   {6, 9, 2},   {10, 14, 1}, {15, 17, 2}, {18, 18, 5}, {19, 22, 8},
    {23, 26, 3}, {33, 33, 8}, {34, 34, 4}, {35, 39, 1}, {40, 41, 2}, {42, 42, 1}, {43, 43, 8},
    {46, 46, 8}, {48, 49, 4},
};

// A stored value of the width T, or nothing (absent, or stored at another width).
template <class T>
std::optional<T> readExact(SetupItem& item, std::uint16_t vid)
{
    T value{};
    if (!item.getValue(vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

} // namespace

kelm::RCPtr<SetupItem> canTransmitMessage(Channel& channel, int port)
{
    const kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    SetupChannel* member = main ? main.get() : channel.resolved();
    if (!member || port < 0)
        return nullptr;
    const kelm::RCPtr<SetupItem>& item = member->item();
    if (!item || !item->isAttached() || item->typeId() != TID_OUTPUT)
        return nullptr;
    if (readExact<std::uint8_t>(*item, VID_CAN_PORT).value_or(0) != port)
        return nullptr;
    const kelm::RCPtr<SetupItem> sensor = item->getReference(SensorReference);
    if (!sensor || sensor->typeId() != TID_CAN_OUTPUT_SSR)
        return nullptr;
    return item;
}

kelm::RCPtr<SetupItem> canTransmitMessage(const kelm::GuardedPtr<Channel>& channel, int port)
{
    return channel ? canTransmitMessage(*channel, port) : nullptr;
}

std::uint16_t dataSpecByteLength(std::uint16_t code)
{
    for (const DataSpecLength& entry : DataSpecLengths)
        if (code >= entry.first && code <= entry.last)
            return entry.bytes;
    return 0;
}

std::uint8_t canTransmitMessageDlc(SetupItem& message)
{
    return readExact<std::uint8_t>(message, VID_CAN_DLC).value_or(CanTransmitDefaults::Dlc);
}

std::uint16_t transmitSignalDataSpec(SetupItem& signal)
{
    return readExact<std::uint16_t>(signal, VID_DATA_SPEC).value_or(CanTransmitDefaults::DataSpec);
}

std::uint16_t transmitSignalPosition(SetupItem& signal)
{
    return readExact<std::uint16_t>(signal, VID_POS).value_or(CanTransmitDefaults::Position);
}

std::uint16_t transmitSignalLastByte(SetupItem& signal)
{
    const std::uint16_t position = transmitSignalPosition(signal);
    const std::uint16_t length = dataSpecByteLength(transmitSignalDataSpec(signal));
    return length > 0 ? static_cast<std::uint16_t>(position + length - 1) : position;
}

bool fixTransmitSignalDataSpec(SetupItem& signal)
{
    bool written = false;
    const auto fill = [&signal, &written](std::uint16_t vid, auto value) {
        if (signal.hasValue(vid))
            return;
        canvalues::write(signal, vid, value);
        written = true;
    };
    fill(VID_DATA_SPEC, CanTransmitDefaults::DataSpec);
    fill(VID_POS, CanTransmitDefaults::Position);
    fill(VID_MULTIPLIER, CanTransmitDefaults::Multiplier);
    fill(VID_OFFSET, CanTransmitDefaults::Offset);
    return written;
}

TransmitSignalInput transmitSignalInput(SetupItem& signal)
{
    TransmitSignalInput input;
    const kelm::RCPtr<SetupItem> target = signal.isAttached() ? signal.getReference(InputReference) : nullptr;
    input.channel = channelOfItem(target);
    if (input.channel)
        input.displayName = input.channel->displayName();
    return input;
}
