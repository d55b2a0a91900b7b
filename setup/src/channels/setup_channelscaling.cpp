#include "channels/setup_channelscaling.h"

#include "document/setup_node.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensoritems.h"

#include "storage_bitstring.h"
#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "data/kelm_numbervalue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr std::uint8_t GainWhole16Bits = 0;
constexpr std::uint8_t LastWindowGain = 9;

// A raw value as the display's 32-bit integer. Out-of-range values saturate and NaN gives 0,
// so that a hostile value never reaches an undefined conversion.
std::int32_t toInt32(double x)
{
    return kelm::saturatingCast<std::int32_t>(x);
}

std::uint16_t low16(double x)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(toInt32(x)));
}

// The text channel's map as the display matches with it: by priority, by value or by mask,
// the match mode computed from the list when the sensor does not store it.
std::unique_ptr<ChannelScaling::ValueNames> readValueNames(SetupItem& sensor)
{
    auto names = std::make_unique<ChannelScaling::ValueNames>();
    readBitStringMapping(*names, sensor.storageItem());
    if (!sensor.hasValue(VID_KEY_ID))
        names->matchOnValue = names->isOrderedByMask();
    return names;
}

} // namespace

ChannelScaling::ChannelScaling() = default;
ChannelScaling::~ChannelScaling() = default;
ChannelScaling::ChannelScaling(ChannelScaling&&) noexcept = default;
ChannelScaling& ChannelScaling::operator=(ChannelScaling&&) noexcept = default;

ChannelScaling ChannelScaling::fromSensor(const kelm::RCPtr<SetupItem>& sensor, std::int64_t revision)
{
    ChannelScaling scaling;
    scaling.revision = revision;
    if (!sensor)
        return scaling;
    scaling.gainCode = gain(sensor);
    scaling.isSigned = ::isSigned(sensor);
    scaling.multiplier = channelMultiplier(sensor);
    scaling.offset = channelOffset(sensor);
    scaling.reciprocal = isReciprocal(sensor);
    if (sensor->typeId() == TID_FUNCTION) {
        scaling.functionTable = kelm::makeRC<FunctionTable>();
        scaling.functionTable->loadFromSetup(*sensor);
    } else if (sensor->typeId() == TID_BIT_STRING) {
        scaling.valueNames = readValueNames(*sensor);
    }
    return scaling;
}

bool ChannelScaling::isIdentity() const
{
    // Comparisons with NaN are false, so a NaN multiplier or offset fails here.
    const bool windowIsIdentity = gainCode == GainWhole16Bits || gainCode > LastWindowGain;
    return windowIsIdentity && !reciprocal && multiplier == 1.0 && offset == 0.0 && !functionTable && !valueNames;
}

double ChannelScaling::window(double raw) const
{
    if (gainCode > LastWindowGain)
        return raw;
    const std::uint16_t word = low16(raw);
    if (gainCode == GainWhole16Bits)
        return isSigned ? static_cast<double>(static_cast<std::int16_t>(word)) : static_cast<double>(word);
    const auto slice = static_cast<std::uint8_t>(word >> (gainCode - 1));
    return isSigned ? static_cast<double>(static_cast<std::int8_t>(slice)) : static_cast<double>(slice);
}

double ChannelScaling::linear(double windowed) const
{
    double w = windowed;
    if (reciprocal) {
        if (w == 0.0)
            return 0.0;
        w = 1.0 / w;
    }
    return w * multiplier + offset;
}

double ChannelScaling::apply(double raw) const
{
    const double w = window(raw);
    if (functionTable)
        return functionTable->realFromRaw(kelm::NumberValue::fromDouble(w)).toDouble();
    return linear(w);
}

double ChannelScaling::applyLinear(double raw) const
{
    return linear(window(raw));
}

double ChannelScaling::inverse(double value) const
{
    double v = value;
    if (functionTable) {
        v = functionTable->rawFromReal(kelm::NumberValue::fromDouble(value)).toDouble();
    } else {
        // NaN compares unequal, so a NaN multiplier or offset takes this branch.
        if (!(multiplier == 1.0) || !(offset == 0.0)) {
            const double m = multiplier == 0.0 ? 1.0 : multiplier;
            v = (value - offset) / m;
        }
        if (reciprocal) {
            if (v == 0.0)
                return 0.0;
            v = 1.0 / v;
        }
    }
    if (gainCode > LastWindowGain)
        return v;
    if (gainCode == GainWhole16Bits)
        return static_cast<double>(low16(v));
    const auto slice = static_cast<std::uint32_t>(toInt32(v)) & 0xFFu;
    return static_cast<double>(static_cast<std::uint16_t>(slice << (gainCode - 1)));
}

const kelm::String* ChannelScaling::valueName(std::uint64_t value) const
{
    if (!valueNames)
        return nullptr;
    const std::uint64_t masked = valueNames->mask != 0 ? value & valueNames->mask : value;
    for (const BitStringItem& item : valueNames->sortedItems)
        if (valueNames->matches(masked, item))
            return &item.text;
    return nullptr;
}
