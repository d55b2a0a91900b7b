// ChannelScaling: how a channel turns a raw input value into its engineering value and back,
// as the simulator's channel view computes it. Read once from the channel's sensor item and
// cached by the channel until the setup's revision moves on.
//
// Raw to engineering: a window picks the 16-bit integer or one 8-bit slice of it (by the gain
// code), then either the function table or the linear form (reciprocal, multiplier, offset)
// applies. inverse undoes both, as far as they can be undone.
#pragma once

#include "storage_bitstring.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <map>
#include <memory>

class FunctionTable;
class SetupItem;

class ChannelScaling
{
public:
    // Gain codes: 0 takes the 16-bit integer; 1 to 9 the 8-bit window starting at bit
    // (code - 1); this one and above leave the value as it is.
    static constexpr std::uint8_t GainPassThrough = 10;

    // A text channel's value map (storage_bitstring.h).
    using ValueNames = BitStringMapping;

    std::uint8_t gainCode = GainPassThrough;
    bool isSigned = false;
    double multiplier = 1.0;
    double offset = 0.0;
    bool reciprocal = false;
    // Only for a function sensor.
    kelm::RCPtr<FunctionTable> functionTable;
    // Only for a bit-string sensor: its entries, matched as the display matches them.
    std::unique_ptr<ValueNames> valueNames;
    // The setup's revision at the time the scaling was read.
    std::int64_t revision = 0;

    ChannelScaling();
    ~ChannelScaling();
    ChannelScaling(ChannelScaling&&) noexcept;
    ChannelScaling& operator=(ChannelScaling&&) noexcept;

    // The fields of the sensor item; every field at its default without one.
    static ChannelScaling fromSensor(const kelm::RCPtr<SetupItem>& sensor, std::int64_t revision);

    // The conversions skip an identity scaling. A NaN multiplier or offset is never the
    // identity: it has to reach the value.
    bool isIdentity() const;

    // The gain code's window of a raw value.
    double window(double raw) const;
    // Raw to engineering.
    double apply(double raw) const;
    // As apply, never through the function table.
    double applyLinear(double raw) const;
    // Engineering to raw. A multiplier of exactly 0 counts as 1, so that no value divides by
    // it; a reciprocal of 0 gives 0.
    double inverse(double value) const;

    // The text of the first entry by priority that the value matches (equal to it, or with
    // every bit of its mask set, after the map's own mask); null when none matches.
    const kelm::String* valueName(std::uint64_t value) const;

private:
    double linear(double windowed) const;
};
