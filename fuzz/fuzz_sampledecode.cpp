// Raw sample blocks as log files hand them over, decoded from any bytes by every storage code
// with any bit-field extractor: decoding writes only the samples whose bytes the raw area holds
// and for which the values area has room, and a storage code it does not know writes nothing.
// The rational time conversions of the same files fail only with their own errors, and the CAN
// signal decoders keep to their bit count.
#include "fuzz_support.h"

#include "maths/machine/vlx_candecode.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_rational.h"
#include "logdata/vlx_sampledecode.h"

#include <algorithm>
#include <bit>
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

    static constexpr std::int32_t Codes[] = {1, 2, 3, 4, 8, 68, 129, 130, 131, 132, 136, 0x8000, 0x8001, 0x8003,
                                             0x8005, 0x8008, 0, 5, 72, 0x8009};
    for (const std::int32_t code : Codes)
        decodeBlock(format, code, stride, count, room, raw);
    decodeBlock(format, chosen, stride, count, room, raw);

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
