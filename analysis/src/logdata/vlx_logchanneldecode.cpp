// Decoding along a channel's source chain: the block and single-value decoders of the sensors
// from the root up, and the decoding settings built from the raw layouts.
#include "logdata/vlx_logdatachannelinfo.h"

#include "logdata/vlx_sampledecode.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace vlx {

namespace {

using kelm::NumberValue;

// Source chains are acyclic by construction; a bound source channel could still bring one
// back round, so every walk down a chain stops after this many links.
constexpr int MaxChainDepth = 256;

// Returns the two's complement bits of the value cut toward zero: -2.7 becomes -2, that is
// 0xFFFFFFFFFFFFFFFE.
std::uint64_t truncatedReal(double value) noexcept
{
    constexpr double Limit = 9223372036854775808.0;  // 2^63
    // The test is written so that NaN fails it too. Casting NaN or a value outside the range to
    // int64 is undefined, so those all answer the single pattern with only the top bit set.
    if (!(value > -Limit && value < Limit))
        return std::uint64_t{1} << 63;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// The payload of a real holds its bit pattern, not its value, so reals are rebuilt before they are
// cut to an integer. Other types already carry integer bits and pass through.
std::uint64_t integerOf(const NumberValue& raw) noexcept
{
    if (raw.type() == NumberValue::Double)
        return truncatedReal(std::bit_cast<double>(raw.payload()));
    if (raw.type() == NumberValue::Float)
        return truncatedReal(std::bit_cast<float>(static_cast<std::uint32_t>(raw.payload())));
    return raw.payload();
}

std::size_t elementBytes(const LogChannelInfo& info) noexcept
{
    // A negative size cast straight to size_t would become an enormous length, so it counts as 0.
    const std::int32_t size = info.elementSize();
    return size < 0 ? 0 : static_cast<std::size_t>(size);
}

// 8 bits a byte of a width read from a file: none for a negative width, at most the field's range.
std::int32_t bitsOfWidth(std::int32_t width) noexcept
{
    // The product is formed in 64 bits: a width of 300000000 gives 2400000000, which would
    // overflow 32 bits before the clamp could act.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(8 * std::int64_t{width}, 0, std::numeric_limits<std::int32_t>::max()));
}

// Recurses to the lowest link first, so the raw cells are decoded once there and each sensor above
// reworks the result on the way back.
void decodeChain(const LogChannelInfo& info, SampleBlock& block, int depth)
{
    const std::shared_ptr<LogChannelInfo> source = info.sourceChannel();
    const kelm::RCPtr<LogSensorInfo> sensor = info.sensorInfo();
    // The walk ends at a link with its own rate, without a source, or above a source flagged
    // RawSamples: here the raw cells are decoded, by the sensor when there is one.
    if (info.hasFlag(LogChannelInfo::OwnRate) || !source || source->hasFlag(LogChannelInfo::RawSamples) ||
        depth >= MaxChainDepth) {
        if (sensor)
            sensor->decodeSamples(block);
        else if (block.hasRawCells())
            block.decode();
        return;
    }
    // A source with its own rate is not walked; the sensor below then works on the block as it
    // stands.
    if (!source->hasFlag(LogChannelInfo::OwnRate))
        decodeChain(*source, block, depth + 1);
    if (sensor)
        sensor->redecodeSamples(block);
}

// Unlike the block path, one sensor at most decodes the value: the deepest one reached while each
// source in turn has a sensor. A source without a sensor ends the walk.
NumberValue decodeValueChain(const LogChannelInfo& info, const NumberValue& raw, int depth)
{
    const std::shared_ptr<LogChannelInfo> source = info.sourceChannel();
    if (source && source->sensorInfo() && depth < MaxChainDepth)
        return decodeValueChain(*source, raw, depth + 1);
    const kelm::RCPtr<LogSensorInfo> sensor = info.sensorInfo();
    if (sensor && info.rawType != LogChannelInfo::RawBytes)
        return NumberValue::fromInt64(sensor->decodeValue(integerOf(raw), elementBytes(info)), NumberValue::Int64);
    return raw;
}

// Runs opposite to decoding: this link's sensor encodes first, then each source down to the root.
NumberValue encodeValueChain(const LogChannelInfo& info, NumberValue value, int depth)
{
    if (const kelm::RCPtr<LogSensorInfo> sensor = info.sensorInfo())
        value = sensor->encodeValue(value, elementBytes(info));
    if (depth < MaxChainDepth)
        if (const std::shared_ptr<LogChannelInfo> source = info.sourceChannel())
            value = encodeValueChain(*source, value, depth + 1);
    return value;
}

// Sources are added before the link itself, so the steps stand in root-first order and the
// settings of a later link overwrite those of its source.
void buildPlan(const LogChannelInfo& info, BitFieldExtractor& plan, int depth)
{
    std::uint32_t input = 0;
    const std::shared_ptr<LogChannelInfo> source = depth < MaxChainDepth ? info.sourceChannel() : nullptr;
    if (source) {
        buildPlan(*source, plan, depth + 1);
        // The size this link's step receives: 8 bytes after a source with a byte mask, else the
        // source's sample width. It stays 0 for a root.
        input = source->byteMask != 0 ? 8u : static_cast<std::uint32_t>(std::max(source->sampleWidth, 0));
    } else {
        plan.bitCount = info.bitLength != 0 ? info.bitLength : bitsOfWidth(info.sampleWidth);
    }
    if (info.bitLength != 0)
        plan.bitCount = info.bitLength;
    if (info.numberKind != 0)
        plan.valueClass = info.numberKind;
    if (info.hasFlag(LogChannelInfo::RawLayout)) {
        plan.storageCode = info.rawType;
        plan.rawByteSize = info.sampleWidth;
        plan.elementParameter = info.elementParameter;
        // Without a stored byte count the bits are rounded up to whole bytes: 12 bits give (12 +
        // 7) / 8 = 2. The 64-bit sum keeps a count near the 32-bit maximum from overflowing.
        plan.byteCount = info.byteCount != 0 ? info.byteCount : static_cast<std::int32_t>((std::int64_t{plan.bitCount} + 7) / 8);
        plan.valueType = info.rawType == LogChannelInfo::RawBytes ? LogChannelInfo::RawBytes : LogChannelInfo::RawReal64;
    } else {
        plan.storageCode = 0;
        plan.valueType = info.rawType;
    }
    const BitFieldExtractor::Step step = buildDecodeStep(info.rawLayout(), input);
    // Once set, the mark stays: no later link clears it.
    if (step.invalid)
        plan.invalid = true;
    if (!step.isIdentity())
        plan.steps.push_back(step);
}

} // namespace

void LogChannelInfo::decodeSamples(SampleBlock& block) const
{
    decodeChain(*this, block, 0);
}

NumberValue LogChannelInfo::decodeValue(const NumberValue& raw) const
{
    return decodeValueChain(*this, raw, 0);
}

NumberValue LogChannelInfo::encodeValue(NumberValue value) const
{
    return encodeValueChain(*this, std::move(value), 0);
}

RawLayout LogChannelInfo::rawLayout() const noexcept
{
    // The type is qualified because inside the class the plain name means the RawLayout flag.
    vlx::RawLayout layout;
    layout.rawType = static_cast<std::uint32_t>(rawType);
    layout.byteSize = static_cast<std::uint32_t>(sampleWidth);
    layout.permutation = byteShuffle;
    layout.bitMask = bitMask;
    layout.resultBit = bitShift;
    layout.bitOffset = bitStart;
    layout.bitCount = bitLength;
    layout.presenceMask = byteMask;
    layout.byteOrder = byteOrder;
    layout.signedness = numberKind;
    return layout;
}

void LogChannelInfo::buildDecodePlan(BitFieldExtractor& plan) const
{
    buildPlan(*this, plan, 0);
}

} // namespace vlx
