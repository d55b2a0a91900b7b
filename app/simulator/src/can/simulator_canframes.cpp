#include "can/simulator_canframes.h"

#include "channels/setup_channelscaling.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"

#include "data/kelm_variant.h"

#include <algorithm>

namespace {

constexpr unsigned FrameBits = 64;

} // namespace

void SimCanSignal::encode(std::uint64_t& payload, const kelm::Variant& rawValue) const
{
    layout.packRaw(payload, layout.rawFromValue(rawValue));
}

std::uint64_t SimCanMultiplexer::mask() const
{
    if (length == 0 || startBit >= FrameBits)
        return 0;
    // ((1 << (length - 1)) | ((1 << (length - 1)) - 1)): the low length bits, 64 included.
    const std::uint64_t top = std::uint64_t{1} << (std::min<unsigned>(length, FrameBits) - 1);
    return (top | (top - 1)) << startBit;
}

std::optional<SimCanFrameDefinition> SimCanFrameDefinition::fromSource(SetupItem& item)
{
    CanFrameLayout layout;
    if (!layout.readAny(item) || layout.signals.empty())
        return std::nullopt;
    SimCanFrameDefinition definition;
    definition.identifier = layout.canIdWord;
    if (layout.multiplexed)
        definition.multiplexer = SimCanMultiplexer{layout.multiplexValue, layout.multiplexorStart, layout.multiplexorLength};
    for (const CanDbcData& signal : layout.signals)
        definition.signals.push_back({signal, layout.source});
    return definition;
}

void mergeDefinition(std::vector<SimCanFrameDefinition>& definitions, SimCanFrameDefinition definition)
{
    const auto same = std::find_if(definitions.begin(), definitions.end(), [&](const SimCanFrameDefinition& d) {
        return d.identifier == definition.identifier;
    });
    if (same == definitions.end()) {
        definitions.push_back(std::move(definition));
        return;
    }
    same->signals.insert(same->signals.end(), std::make_move_iterator(definition.signals.begin()),
                         std::make_move_iterator(definition.signals.end()));
}

bool SimCanFrameTemplate::encode(const SimCanSignal& signal, const kelm::Variant& rawValue)
{
    std::uint64_t next = payload;
    signal.encode(next, rawValue);
    if (definition.multiplexer) {
        const SimCanMultiplexer& mux = *definition.multiplexer;
        const std::uint64_t m = mux.mask();
        const std::uint64_t value = mux.startBit < FrameBits ? std::uint64_t{mux.value} << mux.startBit : 0;
        next = (m & value) | (~m & next);
    }
    if (!force && next == payload)
        return false;
    payload = next;
    dirty = true;
    force = false;
    return true;
}

kelm::Variant simulatedRawValue(SetupChannel& channel)
{
    kelm::Variant value = channel.currentValue();
    const ChannelScaling& scaling = channel.scaling();
    if (value.kind() == kelm::VariantKind::Empty || scaling.isIdentity())
        return value;
    return kelm::Variant(scaling.inverse(value.toDouble()));
}
