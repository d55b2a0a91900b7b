// Setup channels: the simulated values of the simulator's channel view and the value ranges
// of the logic setup check. Computed from the channels' sensors and the simulated input
// values; nothing here writes to the setup.
#include "channels/setup_setupchannel.h"

#include "catalogue/setup_gpsfieldrange.h"
#include "channels/setup_channelscaling.h"
#include "channels/setup_simulatedvalueseams.h"
#include "document/setup_setup.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using kelm::Variant;
using kelm::VariantKind;

constexpr std::uint16_t FirstInput = 1;
// The logic evaluation reads at most this many conditions.
constexpr std::uint16_t LastCondition = 65;
// In a notification's link to a message: the condition channel, and the value for the "@".
constexpr std::uint16_t MessageConditionReference = 68;
constexpr std::uint16_t MessageValueReference = 1;
// Analogue inputs numbered from here on are on/off inputs.
constexpr std::uint16_t FirstOnOffInput = 1000;
constexpr std::uint32_t AnalogueInputMaximum = 65535;

namespace Comparator {
constexpr std::uint8_t Less = 1;
constexpr std::uint8_t Greater = 2;
constexpr std::uint8_t Equal = 3;
constexpr std::uint8_t NotEqual = 4;
constexpr std::uint8_t LessOrEqual = 5;
constexpr std::uint8_t GreaterOrEqual = 6;
} // namespace Comparator

namespace Combinator {
constexpr std::uint8_t End = 0;
constexpr std::uint8_t And = 1;
constexpr std::uint8_t Or = 2;
constexpr std::uint8_t Nor = 3;
constexpr std::uint8_t Xor = 4;
constexpr std::uint8_t Not = 5;
} // namespace Combinator

namespace DbcDataType {
constexpr std::uint8_t Signed = 0;
constexpr std::uint8_t Unsigned = 1;
constexpr std::uint8_t Float = 2;
constexpr std::uint8_t AsGiven = 3;
} // namespace DbcDataType

using ChannelSet = std::unordered_set<const SetupChannel*>;

// Logic and notification channels read other channels' values in the middle of their own, so
// evaluations nest; beyond this depth a source counts as none, as in a circle, and the stack
// stays bounded whatever a stored setup holds.
constexpr int MaxNestedEvaluations = 256;

// The channels whose values are being evaluated, on every line under way, and how deeply the
// evaluations nest. A source met again closes a circle of stored references: it counts as no
// source, so every walk ends.
struct Evaluation
{
    ChannelSet active;
    int depth = 0;
};

Evaluation& evaluation()
{
    thread_local Evaluation state;
    return state;
}

// The live setup channel, unless the walk has met it already.
SetupChannel* liveChannel(const kelm::GuardedPtr<Channel>& channel, const ChannelSet& met)
{
    SetupChannel* resolved = channel ? channel->resolved() : nullptr;
    return resolved && !met.contains(resolved) ? resolved : nullptr;
}

// A source whose value a nested evaluation would read: none once the nesting is as deep as it
// may go.
SetupChannel* evaluatedSource(const kelm::GuardedPtr<Channel>& channel)
{
    const Evaluation& state = evaluation();
    return state.depth < MaxNestedEvaluations ? liveChannel(channel, state.active) : nullptr;
}

// Extends a line along input 1: the live source of its last channel follows it, until a
// channel for which stop holds or that has no source left. Each channel goes into met as it
// is reached, so a circle ends where it meets the line again, and the walk is linear in the
// line's length.
template <class Stop>
void extendInputLine(std::vector<SetupChannel*>& line, ChannelSet& met, Stop stop)
{
    while (!stop(*line.back())) {
        SetupChannel* source = liveChannel(line.back()->source(FirstInput), met);
        if (!source)
            break;
        line.push_back(source);
        met.insert(source);
    }
}

// The line from a channel, walked on its own.
template <class Stop>
std::vector<SetupChannel*> inputLine(SetupChannel& start, Stop stop)
{
    std::vector<SetupChannel*> line{&start};
    ChannelSet met{&start};
    extendInputLine(line, met, stop);
    return line;
}

// One nested evaluation: the line it walks counts as under way, and adds a level, until it
// ends however it ends.
class EvaluationScope
{
public:
    EvaluationScope(Evaluation& state, SetupChannel& start) : m_state(state), m_line{&start}
    {
        m_ownsStart = m_state.active.insert(&start).second;
        ++m_state.depth;
    }
    ~EvaluationScope()
    {
        for (std::size_t i = 1; i < m_line.size(); ++i)
            m_state.active.erase(m_line[i]);
        if (m_ownsStart)
            m_state.active.erase(m_line.front());
        --m_state.depth;
    }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;

    template <class Stop>
    const std::vector<SetupChannel*>& walk(Stop stop)
    {
        extendInputLine(m_line, m_state.active, stop);
        return m_line;
    }

private:
    Evaluation& m_state;
    std::vector<SetupChannel*> m_line;
    bool m_ownsStart = false;
};

// The value when the item holds exactly its size, else the fallback.
template <class T>
T valueOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value = fallback;
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

bool isIntegralKind(const Variant& value)
{
    switch (value.kind()) {
    case VariantKind::Bool:
    case VariantKind::Int32:
    case VariantKind::UInt32:
    case VariantKind::Int64:
    case VariantKind::UInt64:
        return true;
    default:
        return false;
    }
}

bool compare(double x, double t, std::uint8_t op)
{
    // Every comparison but "differs" is false with a NaN on either side, as the operators
    // give it.
    switch (op) {
    case Comparator::Less:
        return x < t;
    case Comparator::Greater:
        return x > t;
    case Comparator::Equal:
        return x == t;
    case Comparator::NotEqual:
        return !(x == t);
    case Comparator::LessOrEqual:
        return x <= t;
    case Comparator::GreaterOrEqual:
        return x >= t;
    default:
        return false;
    }
}

bool combine(bool r, bool c, std::uint8_t combinator)
{
    switch (combinator) {
    case Combinator::And:
        return r && c;
    case Combinator::Or:
        return r || c;
    case Combinator::Nor:
        return !(r || c);
    case Combinator::Xor:
        return r != c;
    case Combinator::Not:
        return !r;
    default:
        return false;
    }
}

// The conditions are the TID_GROUP children of the logic sensor, each combined with the
// result so far by the combinator of the condition before it.
Variant logicValue(SetupChannel& channel)
{
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    if (!sensor)
        return {};
    bool result = false;
    std::uint8_t pending = Combinator::Or;
    const std::int32_t count = std::min<std::int32_t>(sensor->childCount(TID_GROUP), LastCondition);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> condition = sensor->childAt(TID_GROUP, index);
        const Variant x = channel.inputValue(static_cast<std::uint16_t>(index + 1));
        if (x.kind() == VariantKind::Empty)
            return {};
        const double limit = condition->getValueOr<double>(VID_DOUBLE, 0.0);
        const auto op = condition->getValueOr<std::uint8_t>(VID_COMPARATOR, Comparator::Less);
        result = combine(result, compare(x.toDouble(), limit, op), pending);
        pending = condition->getValueOr<std::uint8_t>(VID_LOGIC, Combinator::End);
        if (pending == Combinator::End)
            break;
    }
    return Variant(result);
}

// The text of the first message whose condition channel is true. The channel item links
// message i through its TID_GROUP child numbered i: reference 68 the condition, reference 1
// the value that replaces the first "@".
Variant errorText(SetupChannel& channel)
{
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    if (!sensor)
        return {};
    const std::int32_t count =
        std::min<std::int32_t>(sensor->childCount(TID_GROUP), std::numeric_limits<std::uint16_t>::max() + 1);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> link =
            channel.item()->findLocalUInt16(TID_GROUP, VID_IDNUM, static_cast<std::uint16_t>(index));
        if (!link)
            continue;
        SetupChannel* condition = evaluatedSource(channelOfItem(link->getReference(MessageConditionReference)));
        if (!condition || !condition->currentValue().toBool())
            continue;
        const kelm::RCPtr<SetupItem> message = sensor->childAt(TID_GROUP, index);
        kelm::String text = message->getString(VID_VARSTR);
        if (SetupChannel* value = evaluatedSource(channelOfItem(link->getReference(MessageValueReference)))) {
            const std::string formatted =
                formatSimulatedValue(value->currentValue().toDouble(), message->getString(VID_FORMAT), channel.setup());
            if (const std::size_t at = text.find(L'@'); at != kelm::String::npos)
                text.replace(at, 1, kelm::String::fromUtf8(formatted));
        }
        return Variant(text);
    }
    return {};
}

Variant twoToThe(unsigned bits)
{
    return Variant(bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1);
}

ChannelValueRange canSignalRange(SetupItem& item)
{
    const std::optional<CanSignalLayout> layout = CanSignalLayout::readAny(item);
    if (!layout)
        return {};
    // No signal is wider than 64 bits; a larger count read from a damaged item is taken as 64.
    const unsigned bits = std::min<unsigned>(layout->bitCount, 64);
    if (bits < 2)
        return {Variant(std::uint32_t{0}), Variant(std::uint32_t{1})};
    switch (layout->encoding) {
    case CanSignalLayout::SignedEncoding: {
        const std::uint64_t half = std::uint64_t{1} << (bits - 1);
        return {Variant(static_cast<std::int64_t>(~(half - 1))), Variant(half - 1)};
    }
    case CanSignalLayout::UnsignedEncoding:
        return {Variant(std::uint32_t{0}), twoToThe(bits)};
    default:
        return {Variant(-std::numeric_limits<double>::infinity()), Variant(std::numeric_limits<double>::infinity())};
    }
}

bool hasTwoValues(const SetupChannel& channel)
{
    return channel.isAlarm() || channel.isOnChange() || channel.isErrorString();
}

// The range of a channel that is not read from its source: on/off, or its table's outputs.
std::optional<ChannelValueRange> ownRange(SetupChannel& channel)
{
    if (hasTwoValues(channel))
        return ChannelValueRange{Variant(std::int32_t{0}), Variant(std::int32_t{1})};
    if (const kelm::RCPtr<FunctionTable> table = channel.scaling().functionTable)
        return ChannelValueRange{Variant(table->minimumReal().toDouble()), Variant(table->maximumReal().toDouble())};
    return std::nullopt;
}

// A value-reject filter narrows the range to its limits where they lie inside it.
ChannelValueRange limitedRange(SetupChannel& channel, ChannelValueRange range)
{
    if (channel.sensorType() != TID_LIMIT_FILTER)
        return range;
    const double low = range.first.toDouble();
    const double high = range.second.toDouble();
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    const double minimum = sensor ? sensor->getValueOr<double>(VID_MIN, low) : low;
    const double maximum = sensor ? sensor->getValueOr<double>(VID_MAX, high) : high;
    // A NaN limit loses: the range keeps its own end.
    return {Variant(minimum > low ? minimum : low), Variant(maximum < high ? maximum : high)};
}

// The range of a channel read from its source's range.
ChannelValueRange rangeFromSource(SetupChannel& channel, ChannelValueRange range)
{
    if (channel.scaling().isSigned && isIntegralKind(range.first) && range.first.toInt64() == 0) {
        // An unsigned source range read as signed: 0..65535 becomes -32768..32767.
        if (const std::uint64_t span = range.second.toUInt64(); span > 1) {
            const auto half = static_cast<std::int64_t>(span / 2);
            range = {Variant(-half - 1), Variant(half)};
        }
    }
    return limitedRange(channel, {channel.scaledValue(range.first), channel.scaledValue(range.second)});
}

} // namespace

ChannelValueRange sourceItemRange(SetupItem& item)
{
    const auto idNumber = valueOr<std::uint16_t>(item, VID_IDNUM, 0);
    switch (item.typeId()) {
    case TID_A2D:
        if (idNumber < FirstOnOffInput)
            return {Variant(std::uint32_t{0}), Variant(AnalogueInputMaximum)};
        return {Variant(std::uint32_t{0}), Variant(std::int32_t{1})};
    case TID_UBLOX_GPS_SOURCE: {
        const GpsFieldRange range = gpsFieldRange(idNumber);
        return {Variant(range.minimum), Variant(range.maximum)};
    }
    case TID_VIVUR_CAN_SOURCE:
        return {Variant(std::int32_t{std::numeric_limits<std::int16_t>::min()}),
                Variant(std::int32_t{std::numeric_limits<std::int16_t>::max()})};
    default:
        return canSignalRange(item);
    }
}

const ChannelScaling& SetupChannel::scaling()
{
    const Setup* owner = setup();
    const std::int64_t revision = owner ? owner->revision() : 0;
    // Without a setup there is no revision to tell a change by: read the sensor every time.
    if (!m_scaling || !owner || m_scaling->revision != revision)
        m_scaling = std::make_unique<ChannelScaling>(ChannelScaling::fromSensor(sensorItem(), revision));
    return *m_scaling;
}

Variant SetupChannel::scaledValue(const Variant& value)
{
    if (value.kind() == VariantKind::Empty)
        return {};
    const kelm::RCPtr<SetupItem> sensor = sensorItem();
    if (!sensor)
        return value;
    Variant result = value;
    if (const std::uint64_t mask = bitmaskValue(sensor); mask != 0)
        result = Variant(result.toUInt64() & mask);
    if (const ChannelScaling& conversion = scaling(); !conversion.isIdentity())
        result = Variant(conversion.apply(result.toDouble()));
    return result;
}

Variant SetupChannel::inputValue(std::uint16_t input)
{
    if (SetupChannel* channel = evaluatedSource(source(input)))
        return channel->currentValue();
    return m_simulatedInputValue;
}

Variant SetupChannel::currentValue()
{
    // The line is walked first and its values come back up it, so a long line costs no stack;
    // only the conditions of logic and notification channels nest.
    EvaluationScope scope(evaluation(), *this);
    const std::vector<SetupChannel*>& line =
        scope.walk([](const SetupChannel& channel) { return channel.isAlarm() || channel.isErrorString(); });
    SetupChannel& end = *line.back();
    Variant value;
    if (end.isAlarm())
        value = logicValue(end);
    else if (end.isErrorString())
        value = errorText(end);
    else
        value = end.scaledValue(end.m_simulatedInputValue);
    for (auto channel = line.rbegin() + 1; channel != line.rend(); ++channel)
        value = (*channel)->scaledValue(value);
    return value;
}

void SetupChannel::setCurrentValue(const Variant& value, std::uint64_t mask)
{
    storeCurrentValue(value, mask != 0 ? std::optional<std::uint64_t>(mask) : std::nullopt);
}

void SetupChannel::storeCurrentValue(const Variant& value, std::optional<std::uint64_t> mask)
{
    const std::vector<SetupChannel*> line =
        inputLine(*this, [](const SetupChannel& channel) { return channel.isAlarm(); });
    // A logic channel on the way follows its conditions: nothing is stored.
    if (line.back()->isAlarm())
        return;
    // Converted in full down the line before the stored value changes, so a failed conversion
    // leaves it.
    Variant raw = value;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        SetupChannel& channel = *line[i];
        if (const kelm::RCPtr<SetupItem> sensor = channel.sensorItem()) {
            raw = Variant(channel.scaling().inverse(raw.toDouble()));
            if (const std::uint64_t sensorMask = bitmaskValue(sensor); sensorMask != 0)
                mask = mask ? (*mask & sensorMask) : sensorMask;
        }
    }
    SetupChannel& input = *line.back();
    if (mask) {
        const std::uint64_t bits = raw.toUInt64();
        // Masks that share no bit write none: narrowing to nothing must not widen to all.
        if (*mask != 0)
            input.m_simulatedInputValue = Variant((input.m_simulatedInputValue.toUInt64() & ~*mask) | (bits & *mask));
    } else {
        input.m_simulatedInputValue = input.inputStorageValue(raw);
    }
}

Variant SetupChannel::inputStorageValue(const Variant& value) const
{
    const std::uint16_t type = m_item->typeId();
    if (type == TID_UBLOX_GPS_SOURCE)
        return value;
    if (const std::optional<std::uint8_t> dataType = dbcDataType()) {
        switch (*dataType) {
        case DbcDataType::Signed:
            return Variant(value.toInt64());
        case DbcDataType::Unsigned:
            return Variant(value.toUInt64());
        case DbcDataType::Float:
            return Variant(static_cast<float>(value.toDouble()));
        case DbcDataType::AsGiven:
            return value;
        default:
            return Variant(std::int32_t{0});
        }
    }
    if (type == TID_A2D)
        return Variant(value.toInt64());
    if (type == TID_VIVUR_CAN_SOURCE) {
        std::int32_t word = value.toInt32();
        // The source carries a 16-bit two's-complement word.
        if (word >= 32768)
            word = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(word)));
        return Variant(word);
    }
    return value;
}

ChannelValueRange SetupChannel::valueRange()
{
    const std::vector<SetupChannel*> line =
        inputLine(*this, [](SetupChannel& channel) { return ownRange(channel).has_value(); });
    SetupChannel& end = *line.back();
    // The range at the end of the line, then each channel's own reading of it, back up.
    const std::optional<ChannelValueRange> own = ownRange(end);
    ChannelValueRange range = own ? *own : limitedRange(end, sourceItemRange(*end.m_item));
    for (auto channel = line.rbegin() + 1; channel != line.rend(); ++channel)
        range = rangeFromSource(**channel, std::move(range));
    return range;
}

std::uint64_t SetupChannel::valueCount()
{
    SetupChannel& end = *inputLine(*this, hasTwoValues).back();
    if (hasTwoValues(end))
        return 2;
    const auto [low, high] = end.valueRange();
    if (!isIntegralKind(low) || !isIntegralKind(high))
        return 0;
    const std::int64_t lo = low.toInt64();
    const std::int64_t hi = high.toInt64();
    if (hi < lo)
        return 0;
    // Unsigned arithmetic: the full 64-bit range has 2^64 values, which wraps to 0, "not
    // countable", instead of overflowing.
    return static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
}

kelm::String SetupChannel::valueText(const Variant& value)
{
    switch (value.kind()) {
    case VariantKind::Empty:
        return {};
    case VariantKind::Bool:
        return value.toBool() ? kelm::translate(L"On") : kelm::translate(L"Off");
    case VariantKind::String:
    case VariantKind::Utf8:
        return value.toString();
    default:
        break;
    }
    if (isTextSensor(sensorItem())) {
        if (const ChannelScaling& names = scaling(); names.valueNames) {
            const kelm::String* name = names.valueName(value.toUInt64());
            return name ? *name : kelm::String();
        }
    }
    return value.toString();
}

bool SetupChannel::hasKnownRange()
{
    if (isGpsSourceItem())
        return gpsFieldRange(valueOr<std::uint16_t>(*m_item, VID_IDNUM, 0)).valid;
    if (isRaw())
        return !hasMultiplexor();
    if (isAlarm())
        return true;
    const kelm::GuardedPtr<Channel> root = rootChannel();
    SetupChannel* rootSetupChannel = root ? root->resolved() : nullptr;
    return rootSetupChannel && rootSetupChannel != this && rootSetupChannel->hasKnownRange();
}

bool SetupChannel::hasMultiplexor() const
{
    return m_item->hasValue(VID_CAN_DBC_MULTIPLEXOR) || m_item->hasValue(VID_PROTECTED_CAN_DBC_MULTIPLEXOR);
}

std::optional<std::uint8_t> SetupChannel::dbcDataType() const
{
    for (const std::uint16_t vid : {VID_CAN_DBC_DATA_TYPE, VID_PROTECTED_CAN_DBC_DATA_TYPE}) {
        bool found = false;
        const auto type = m_item->getValueOr<std::uint8_t>(vid, std::uint8_t{0}, &found);
        if (found)
            return type;
    }
    return std::nullopt;
}

// The walk reads the records of every item on the way, cold in a large setup, and a read-only
// pass such as an export asks it of one channel several times (its port, its signal, its
// logging). What it found holds while the store stays at the revision it was read at, as the
// kept route of input 1 does.
kelm::RCPtr<SetupItem> SetupChannel::rootSourceItem() const
{
    const Setup* setup = model();
    if (!setup)
        return ::rootSourceItem(*m_item);
    const std::int64_t revision = setup->storage().revision();
    if (m_keptRootRevision != revision) {
        m_keptRoot = ::rootSourceItem(*m_item);
        m_keptRootRevision = revision;
    }
    return m_keptRoot;
}
