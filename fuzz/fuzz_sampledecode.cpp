// Raw sample blocks as log files hand them over, decoded from any bytes by every storage code
// with any bit-field extractor: decoding writes only the samples whose bytes the raw area holds
// and for which the values area has room, and a storage code it does not know writes nothing.
// The rational time conversions of the same files fail only with their own errors, and the CAN
// signal decoders keep to their bit count. A sensor built from the bytes decodes blocks of every
// raw type: all of the records the block holds or none (raw byte fields: those their bytes
// hold), reals under the default conversion; its single-value decoders take any value, and
// decoding steps are built from any raw layout and decoding plans from any chain of channel
// informations. Converting a run of samples at once gives, bit for bit, what converting each
// sample gives.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "maths/machine/vlx_candecode.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_logsensorinfo.h"
#include "logdata/vlx_rational.h"
#include "logdata/vlx_sampledecode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

const vlx::Sample Marker = vlx::Sample::make(0x77, 0x7777777777777777);

// The elements whose bytes lie inside the raw area, as the storage code lays them out.
std::uint64_t elementsHeld(const vlx::SampleBlock& block)
{
    const std::int32_t code = block.format.storageCode;
    if (code == 0x8000) {
        std::uint64_t held = 0;
        for (;; ++held) {
            const unsigned __int128 end = static_cast<unsigned __int128>(held) * block.recordStride +
                                          block.format.recordFieldOffset + block.format.recordFieldLength;
            if (end > block.raw.size() || held >= block.values.size())
                return held;
        }
    }
    std::size_t width = 0;
    switch (code) {
    case 1: case 129: width = 1; break;
    case 2: case 130: width = 2; break;
    case 3: case 131: width = 3; break;
    case 4: case 68: case 132: width = 4; break;
    case 8: case 136: width = 8; break;
    default:
        if (code > 0x8000 && code <= 0x8008)
            width = static_cast<std::size_t>(code - 0x8000);
        break;
    }
    return width == 0 ? 0 : block.raw.size() / width;
}

// The run conversion against the one-sample conversion, over every start and length the
// samples allow (runs of reals take the fast path, anything else breaks a run).
void convertRuns(const std::vector<vlx::Sample>& samples)
{
    constexpr double Untouched = 12345.678;
    std::vector<double> run;
    for (std::size_t first = 0; first < std::min<std::size_t>(samples.size(), 9); ++first) {
        const std::size_t count = samples.size() - first;
        run.assign(samples.size() + 1, Untouched);
        vlx::samplesToDoubles(samples.data() + first, count, run.data());
        for (std::size_t i = 0; i < count; ++i) {
            const double one = samples[first + i].toDouble();
            FUZZ_CHECK(std::memcmp(&one, &run[i], sizeof one) == 0, "a run converts a sample differently");
        }
        FUZZ_CHECK(run[count] == Untouched, "a run wrote past its end");
    }
}

void decodeBlock(const vlx::BitFieldExtractor& format, std::int32_t code, std::uint64_t stride, std::uint64_t count,
                 std::size_t room, std::span<const std::uint8_t> raw)
{
    vlx::SampleBlock block;
    block.format = format;
    block.format.storageCode = code;
    block.recordStride = stride;
    block.elementCount = count;
    block.raw.assign(raw.begin(), raw.end());
    block.values.assign(room, Marker);
    block.decode();

    const std::uint64_t written = std::min<std::uint64_t>({count, room, elementsHeld(block)});
    for (std::size_t i = 0; i < block.values.size(); ++i) {
        const vlx::Sample& sample = block.values[i];
        if (i >= written) {
            FUZZ_CHECK(sample == Marker, "a sample was written past what the areas hold, code " + std::to_string(code));
            continue;
        }
        if (format.valueClass == vlx::BitFieldExtractor::RealClass)
            FUZZ_CHECK(sample.type == 0x44 || sample.type == 0x48, "a real of another type");
        else if (format.valueClass == vlx::BitFieldExtractor::SignedClass)
            FUZZ_CHECK((sample.type & 0xE0) != 0, "a signed value without its mark");
    }
    FUZZ_CHECK(block.values.size() == room, "decoding resized the values area");
    convertRuns(block.values);
}

void multiply(const vlx::Rational& a, const vlx::Rational& b)
{
    vlx::Rational product;
    try {
        product = vlx::Rational::multiply(a, b);
    } catch (const std::domain_error&) {
        return;
    } catch (const std::runtime_error&) {
        return;
    }
    FUZZ_CHECK(product.denominator != 0 || a.denominator == 0 || b.denominator == 0, "a zero denominator was made");
    // Where both products fit, the result is exactly the product.
    const __int128 n = static_cast<__int128>(a.numerator) * b.numerator;
    const __int128 d = static_cast<__int128>(a.denominator) * b.denominator;
    const __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max());
    if (n <= limit && n > -limit && d <= limit && d > -limit && d != 0 && product.denominator != 0)
        FUZZ_CHECK(static_cast<__int128>(product.numerator) * d == n * product.denominator,
                   "an exact product changed its value");
}

void normalize(vlx::Rational value)
{
    try {
        value.normalize();
    } catch (const std::runtime_error&) {
        return;
    }
    if (value.numerator != 0)
        FUZZ_CHECK(value.denominator > 0 &&
                       vlx::gcd(value.numerator < 0 ? -value.numerator : value.numerator, value.denominator) == 1,
                   "not in lowest terms");
}

void sensorDecode(fuzz::Input& input)
{
    vlx::LogSensorInfo sensor;
    sensor.flags = input.value<std::uint16_t>();
    sensor.gain = static_cast<std::int8_t>(input.byte());
    sensor.bitMask = input.flag() ? input.value<std::uint64_t>() : 0;
    const bool realCoefficients = !sensor.hasFlag(vlx::LogSensorInfo::Table);
    const bool defaultConversion = realCoefficients && input.flag();
    if (!defaultConversion) {
        using kelm::NumberValue;
        static constexpr int Kinds[] = {NumberValue::Double, NumberValue::Float, NumberValue::Int32,
                                        NumberValue::UInt16, NumberValue::Int64, NumberValue::UInt8};
        NumberValue* coefficients[] = {&sensor.conversion.a, &sensor.conversion.b, &sensor.conversion.c,
                                       &sensor.conversion.d};
        for (NumberValue* coefficient : coefficients)
            *coefficient = NumberValue(input.value<std::uint64_t>(), Kinds[input.below(std::size(Kinds))]);
    }
    const std::size_t entries = input.below(4);
    for (std::size_t i = 0; i < entries; ++i)
        sensor.functionTable.entries.push_back({kelm::NumberValue::fromDouble(input.value<double>()),
                                                kelm::NumberValue::fromDouble(input.value<double>())});
    sensor.functionTable.updateBounds();

    static constexpr std::int32_t Codes[] = {1, 2, 3, 4, 8, 68, 72, 129, 130, 131, 132, 136, 0x8000, 0x8002, 0x8008, 0, 0x8009};
    const std::int32_t code = Codes[input.below(std::size(Codes))];
    vlx::SampleBlock block;
    block.format.storageCode = code;
    block.format.recordFieldLength = static_cast<std::uint8_t>(input.below(10));
    block.recordStride = input.below(10);
    block.elementSize = input.below(11);
    block.rawBitCount = input.below(70);
    block.elementCount = input.below(40);
    block.values.assign(input.below(40), Marker);
    const std::span<const std::uint8_t> raw = input.take(input.below(200));
    block.raw.assign(raw.begin(), raw.end());
    sensor.decodeSamples(block);

    const std::uint64_t n = std::min<std::uint64_t>(block.elementCount, block.values.size());
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < block.values.size(); ++i) {
        if (block.values[i] == Marker)
            continue;
        ++written;
        FUZZ_CHECK(i < n, "a record past the block's count");
        if (defaultConversion && !(code >= 0x8000 && code <= 0x8008))
            FUZZ_CHECK(block.values[i].type == vlx::Sample::Real64, "not a real under the default conversion");
    }
    if (!(code >= 0x8000 && code <= 0x8008))
        FUZZ_CHECK(written == 0 || written == n, "some of the records written: " + std::to_string(written));

    const std::uint64_t value = input.value<std::uint64_t>();
    const std::size_t size = input.below(10);
    (void)sensor.decodeValue(value, size);
    try {
        (void)sensor.encodeValue(kelm::NumberValue::fromDouble(input.value<double>()), size);
    } catch (const kelm::Exception&) {
        // An integer coefficient can divide by zero in the inverse.
    }
}

void buildSteps(fuzz::Input& input)
{
    vlx::RawLayout layout;
    layout.rawType = input.value<std::uint32_t>();
    layout.byteSize = input.below(12);
    layout.permutation = input.flag() ? ~std::uint64_t{0} : input.value<std::uint64_t>();
    layout.bitMask = input.flag() ? 0 : input.value<std::uint64_t>();
    layout.resultBit = input.value<std::int16_t>();
    layout.bitOffset = input.byte();
    layout.bitCount = input.byte();
    layout.setPresenceMask(input.flag() ? input.byte() : 0, layout.permutation);
    layout.byteOrder = static_cast<std::int32_t>(input.below(4));
    layout.setValueTypeCode(static_cast<std::int32_t>(input.below(5)));
    const auto step = vlx::buildDecodeStep(layout, static_cast<std::uint32_t>(input.below(10)));
    FUZZ_CHECK((step.signMask & (step.signMask - 1)) == 0, "a sign mask of more than one bit");
    FUZZ_CHECK(!step.invalid || step.signMask == 0, "an invalid step with a sign bit");
    if (layout.signedness != vlx::RawLayout::Signed)
        FUZZ_CHECK(step.signMask == 0 && !step.invalid, "an unsigned step with a sign");
    vlx::BitFieldExtractor extractor;
    extractor.steps = {step};
    (void)extractor.extract(input.value<std::uint64_t>());
}

// A channel that only carries an information, to bind a source to.
class InfoChannel : public vlx::LogChannel
{
public:
    using vlx::LogChannel::LogChannel;
    std::int64_t readSamples(vlx::SampleBlock&, std::int64_t& nextIndex) override
    {
        nextIndex = 0;
        return 0;
    }
    bool indexAtTime(std::int64_t, std::int64_t&) override { return false; }
    std::int64_t timeAtIndex(std::int64_t) override { return 0; }
    bool hasSamples() override { return false; }
    bool onChannelChanged(vlx::LogChannel*) override { return false; }
    std::int64_t duration() override { return 0; }
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    bool isComputed() override { return false; }
};

std::shared_ptr<vlx::LogChannelInfo> hostileInfo(fuzz::Input& input)
{
    using vlx::LogChannelInfo;
    auto info = std::make_shared<LogChannelInfo>();
    static constexpr std::int32_t Codes[] = {1, 2, 3, 4, 8, 68, 72, 129, 130, 131, 132, 136, 0x8000, 0x8002, 0x8008, 0x8009, 0};
    info->rawType = input.flag() ? Codes[input.below(std::size(Codes))] : input.value<std::int32_t>();
    info->sampleWidth = input.flag() ? static_cast<std::int32_t>(input.below(10)) : input.value<std::int32_t>();
    info->byteShuffle = input.flag() ? ~std::uint64_t{0} : input.value<std::uint64_t>();
    info->bitMask = input.flag() ? 0 : input.value<std::uint64_t>();
    info->bitShift = input.value<std::int16_t>();
    info->elementParameter = input.value<std::uint16_t>();
    info->bitStart = input.byte();
    info->bitLength = input.byte();
    info->byteMask = input.flag() ? 0 : input.byte();
    info->byteCount = input.byte();
    info->byteOrder = static_cast<std::int32_t>(input.below(4));
    info->numberKind = static_cast<std::int32_t>(input.below(5));
    const std::uint32_t flags = input.byte();
    info->flags = (info->flags & ~(LogChannelInfo::RawLayout | LogChannelInfo::OwnRate | LogChannelInfo::RawSamples)) |
                  ((flags & 1) != 0 ? LogChannelInfo::RawLayout : 0) | ((flags & 2) != 0 ? LogChannelInfo::OwnRate : 0) |
                  ((flags & 4) != 0 ? LogChannelInfo::RawSamples : 0);
    return info;
}

// Decoding plans of source chains built from the input, a loop through a bound source channel
// among them: every walk ends, each link gives at most one step and no identity step, and the
// plan's settings are those of the info it was built for.
void buildPlans(fuzz::Input& input)
{
    using vlx::LogChannelInfo;
    std::vector<std::shared_ptr<LogChannelInfo>> chain;
    const std::size_t links = 1 + input.below(6);
    for (std::size_t i = 0; i < links; ++i) {
        chain.push_back(hostileInfo(input));
        if (i > 0 && input.flag())
            chain[i]->setSourceChannel(chain[i - 1]);
    }
    // A channel whose information stands in for a source and is itself derived further up the
    // chain: the walk down the sources comes back round.
    kelm::RCPtr<InfoChannel> loop;
    const std::size_t bound = input.below(links);
    if (const std::shared_ptr<LogChannelInfo> source = chain[bound]->sourceChannel(); source && input.flag()) {
        auto standIn = LogChannelInfo::makeShared(*chain[links - 1]);
        standIn->identifier = source->identifier;
        standIn->setSourceChannel(chain[bound]);
        loop = kelm::makeRC<InfoChannel>(standIn);
        chain[bound]->bindSourceChannel(*loop);
    }
    for (const auto& info : chain) {
        vlx::BitFieldExtractor plan;
        info->buildDecodePlan(plan);
        bool anyInvalid = false;
        for (const vlx::BitFieldExtractor::Step& step : plan.steps) {
            FUZZ_CHECK(!step.isIdentity(), "an identity step was appended");
            FUZZ_CHECK((step.signMask & (step.signMask - 1)) == 0, "a sign mask of more than one bit");
            FUZZ_CHECK(!step.invalid || step.signMask == 0, "an invalid step with a sign bit");
            anyInvalid = anyInvalid || step.invalid;
        }
        FUZZ_CHECK(plan.invalid == anyInvalid, "the plan's mark differs from its steps'");
        // One step at most per link walked; a walk stops after 256 links.
        FUZZ_CHECK(plan.steps.size() <= 257, "more steps than links: " + std::to_string(plan.steps.size()));
        FUZZ_CHECK(plan.bitCount >= 0 && plan.byteCount >= 0, "a negative bit or byte count");
        if (info->bitLength != 0)
            FUZZ_CHECK(plan.bitCount == info->bitLength, "the info's own bit length was not taken");
        if (info->numberKind != 0)
            FUZZ_CHECK(plan.valueClass == info->numberKind, "the info's own number kind was not taken");
        if (info->hasFlag(LogChannelInfo::RawLayout)) {
            FUZZ_CHECK(plan.storageCode == info->rawType && plan.rawByteSize == info->sampleWidth,
                       "the raw layout was not taken");
            FUZZ_CHECK(plan.valueType == (info->rawType == LogChannelInfo::RawBytes ? LogChannelInfo::RawBytes
                                                                                    : LogChannelInfo::RawReal64),
                       "the output type of a raw layout");
        } else {
            FUZZ_CHECK(plan.storageCode == 0 && plan.valueType == info->rawType, "the output type without a raw layout");
        }
        // The same information builds the same plan.
        vlx::BitFieldExtractor again;
        info->buildDecodePlan(again);
        FUZZ_CHECK(again.steps.size() == plan.steps.size() && again.bitCount == plan.bitCount &&
                       again.storageCode == plan.storageCode && again.invalid == plan.invalid,
                   "a second plan differs");
        (void)plan.extract(input.value<std::uint64_t>());
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {},
        // No steps, unsigned, 8 elements of room, some raw bytes.
        {0, 0, 0, 0, 0, 0, 0, 8, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        // One step reversing bytes with a sign mask, signed class, records of 3 bytes.
        {1, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 4, 4, 2, 0,
         1, 0, 2, 3, 4, 0, 0xFF, 0xFF, 0x7F, 0x80, 0x01, 0x02, 0x03},
        // Reals of 16 bits.
        {0, 3, 0, 0, 0, 0, 0, 4, 4, 0x00, 0x3C, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x7C},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    vlx::BitFieldExtractor format;
    const std::size_t steps = input.below(4);
    for (std::size_t i = 0; i < steps; ++i) {
        vlx::BitFieldExtractor::Step step;
        for (std::uint8_t& control : step.control)
            control = input.byte();
        step.mask = input.value<std::uint64_t>();
        step.signMask = input.value<std::uint64_t>();
        step.shiftLeft = input.byte();
        step.shiftRight = input.byte();
        format.steps.push_back(step);
    }
    format.valueClass = static_cast<std::int32_t>(input.below(5));
    static constexpr std::int32_t Widths[] = {16, 24, 32, 64};
    format.realWidth = Widths[input.below(4)];
    format.recordFieldOffset = input.value<std::uint16_t>();
    format.recordFieldLength = static_cast<std::uint8_t>(input.below(12));
    const std::uint64_t stride = input.flag() ? input.value<std::uint64_t>() : input.below(16);
    const std::uint64_t count = input.below(80);
    const std::size_t room = input.below(80);
    const std::int32_t chosen = input.value<std::int32_t>();

    const vlx::Rational a{input.value<std::int64_t>(), input.value<std::int64_t>()};
    const vlx::Rational b{input.value<std::int64_t>(), input.value<std::int64_t>()};
    const std::span<const std::uint8_t> raw = input.rest();
    fuzz::Input sensorInput(raw.data(), raw.size());
    sensorDecode(sensorInput);
    buildSteps(sensorInput);
    buildPlans(sensorInput);

    static constexpr std::int32_t Codes[] = {1, 2, 3, 4, 8, 68, 129, 130, 131, 132, 136, 0x8000, 0x8001, 0x8003,
                                             0x8005, 0x8008, 0, 5, 72, 0x8009};
    for (const std::int32_t code : Codes)
        decodeBlock(format, code, stride, count, room, raw);
    decodeBlock(format, chosen, stride, count, room, raw);

    // The raw bytes read as samples: a type byte, then eight bits, real types most often.
    std::vector<vlx::Sample> stored;
    for (std::size_t i = 0; i + 9 <= raw.size() && stored.size() < 256; i += 9) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, raw.data() + i + 1, sizeof bits);
        const std::uint8_t type = raw[i] < 0xC0 ? vlx::Sample::Real64 : raw[i];
        stored.push_back(vlx::Sample::make(type, bits));
    }
    convertRuns(stored);

    multiply(a, b);
    normalize(a);
    try {
        (void)vlx::RationalLinear{a, b}.apply(static_cast<std::int64_t>(count) - 40);
    } catch (const std::domain_error&) {
    } catch (const std::runtime_error&) {
    }

    const std::uint64_t word = vlx::canMessageWord(a.numerator, a.denominator, b.numerator, b.denominator, size % 2);
    const auto bits = static_cast<std::uint16_t>(1 + (stride % 64));
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    FUZZ_CHECK((vlx::canSignalIntel(word, static_cast<std::uint16_t>(chosen), bits) & ~mask) == 0, "an Intel signal too wide");
    FUZZ_CHECK((vlx::canSignalMotorola(word, static_cast<std::uint16_t>(chosen), bits) & ~mask) == 0,
               "a Motorola signal too wide");
    FUZZ_CHECK(vlx::highestSetBit(word) == (word < 2 ? 0u : static_cast<unsigned>(std::bit_width(word) - 1)),
               "the highest set bit of " + std::to_string(word));
    return 0;
}
