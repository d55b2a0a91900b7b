/*
 * Decodes one CAN signal per slot of a batch from four stacked 16-bit message words. The two
 * handlers at the end differ only in the extractor they pass to decode, which converts the seven
 * argument blocks, joins the words with canMessageWord, extracts the signal and writes it over the
 * offset, the deepest argument. When one of the blocks is not plain, decode hands the call to
 * decodeSlotwise before converting anything, and the same steps run on tagged values. Popping the
 * six blocks above leaves the offset's block as the result.
 */
#include "maths/machine/vlx_candecode.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"

namespace vlx {

namespace {

constexpr std::size_t ArgumentCount = 7;

// Shifting a 64-bit value by 64 is undefined in C++, so 64 gets its own branch; 12 bits give (1 <<
// 12) - 1 = 0xFFF.
std::uint64_t maskOf(std::uint16_t bits) noexcept
{
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Drops all but the low 16 bits and widens the result again, so that the caller can shift it by up
// to 48. Swapped, 0x1234 gives 0x3412.
std::uint64_t word(std::uint64_t value, bool swapped) noexcept
{
    const auto low = static_cast<std::uint16_t>(value);
    return swapped ? __builtin_bswap16(low) : low;
}

// Tagged blocks, value by value.
template <std::uint64_t (*Signal)(std::uint64_t, std::uint16_t, std::uint16_t) noexcept>
bool decodeSlotwise(MathVM& machine)
{
    // The arguments are converted last first, as the raw words must keep their bits.
    MathValueBlock& wordsBigEndian = machine.top(0);
    machine.castBool(wordsBigEndian);
    for (std::size_t depth = 1; depth <= 4; ++depth)
        machine.castRaw(machine.top(depth));
    MathValueBlock& bits = machine.top(5);
    MathValueBlock& offset = machine.top(6);
    machine.castInt(bits);
    machine.castInt(offset);

    const MathValueBlock& w4 = machine.top(1);
    const MathValueBlock& w3 = machine.top(2);
    const MathValueBlock& w2 = machine.top(3);
    const MathValueBlock& w1 = machine.top(4);
    std::uint16_t lastOffset = 0;
    std::uint16_t lastBits = 0;
    for (std::size_t i = 0; i < offset.size(); ++i) {
        // Both are cut to 16 bits before the check, so a count of -1 arrives as 65535, is refused
        // and is reported as 65535.
        const auto slotOffset = static_cast<std::uint16_t>(offset.values[i].payload);
        const auto slotBits = static_cast<std::uint16_t>(bits.values[i].payload);
        // A batch normally decodes one signal: the count is checked when the pair changes.
        if (i == 0 || slotOffset != lastOffset || slotBits != lastBits) {
            if (slotBits < 1 || slotBits > 64)
                throw MathVMException(L"Invalid CAN bit count (%0)", {kelm::String::number(static_cast<long long>(slotBits))});
            lastOffset = slotOffset;
            lastBits = slotBits;
        }
        const std::uint64_t message = canMessageWord(w1.values[i].payload, w2.values[i].payload, w3.values[i].payload,
                                                     w4.values[i].payload, wordsBigEndian.values[i].payload != 0);
        // The slot's offset was read above, so its place can take the result. A 64-bit signal with
        // its top bit set keeps its bits and reads as a negative integer.
        offset.values[i] = MathValue::integer(static_cast<std::int64_t>(Signal(message, slotOffset, slotBits)));
    }
    offset.uniform = true;
    machine.pop(ArgumentCount - 1);
    return true;
}

template <std::uint64_t (*Signal)(std::uint64_t, std::uint16_t, std::uint16_t) noexcept>
bool decode(MathVM& machine)
{
    for (std::size_t depth = 0; depth < ArgumentCount; ++depth)
        if (!machine.block(depth).isPlain())
            return decodeSlotwise<Signal>(machine);
    // The arguments are converted last first, as the raw words must keep their bits.
    MathBlock& wordsBigEndian = machine.block(0);
    machine.castBool(wordsBigEndian);
    for (std::size_t depth = 1; depth <= 4; ++depth)
        machine.castRaw(machine.block(depth));
    MathBlock& bits = machine.block(5);
    MathBlock& offset = machine.block(6);
    machine.castInt(bits);
    machine.castInt(offset);

    const MathBlock& w4 = machine.block(1);
    const MathBlock& w3 = machine.block(2);
    const MathBlock& w2 = machine.block(3);
    const MathBlock& w1 = machine.block(4);
    std::uint16_t lastOffset = 0;
    std::uint16_t lastBits = 0;
    for (std::size_t i = 0; i < offset.count; ++i) {
        const auto slotOffset = static_cast<std::uint16_t>(offset.bits[i]);
        const auto slotBits = static_cast<std::uint16_t>(bits.bits[i]);
        // A batch normally decodes one signal: the count is checked when the pair changes.
        if (i == 0 || slotOffset != lastOffset || slotBits != lastBits) {
            if (slotBits < 1 || slotBits > 64)
                throw MathVMException(L"Invalid CAN bit count (%0)",
                                      {kelm::String::number(static_cast<long long>(slotBits))});
            lastOffset = slotOffset;
            lastBits = slotBits;
        }
        const std::uint64_t message =
            canMessageWord(w1.bits[i], w2.bits[i], w3.bits[i], w4.bits[i], wordsBigEndian.bits[i] != 0);
        // castInt left this block's kind at Integer, so storing the raw bits is enough to make an
        // integer result.
        offset.bits[i] = Signal(message, slotOffset, slotBits);
    }
    machine.pop(ArgumentCount - 1);
    return true;
}

} // namespace

std::uint64_t canMessageWord(std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4,
                             bool wordsBigEndian) noexcept
{
    // Words 0x1122, 0x3344, 0x5566 and 0x7788 give 0x7788556633441122, and 0x8877665544332211 with
    // the bytes exchanged.
    return word(w1, wordsBigEndian) | word(w2, wordsBigEndian) << 16 | word(w3, wordsBigEndian) << 32 |
           word(w4, wordsBigEndian) << 48;
}

std::uint64_t canSignalIntel(std::uint64_t message, std::uint16_t offset, std::uint16_t bits) noexcept
{
    // A signal that runs past bit 63 is filled with zeros: offset 60 with 8 bits yields the
    // message's top 4 bits.
    return (message >> (offset & 63)) & maskOf(bits);
}

std::uint64_t canSignalMotorola(std::uint64_t message, std::uint16_t offset, std::uint16_t bits) noexcept
{
    // Byte 0 of the message becomes the most significant; the shift is worked out in 16 bits.
    const auto shift = static_cast<std::uint16_t>((offset & 7) - (offset & 0xFFF8) - bits + 57);
    // Offset 3 with 12 bits gives 3 - 0 - 12 + 57 = 48: the low half of byte 0 followed by all of
    // byte 1. A negative intermediate wraps modulo 65536, a multiple of 64, so the masked shift is
    // unaffected.
    return (__builtin_bswap64(message) >> (shift & 63)) & maskOf(bits);
}

namespace builtin {

bool canDecodeLe(MathVM& machine)
{
    return decode<&canSignalIntel>(machine);
}

bool canDecodeBe(MathVM& machine)
{
    return decode<&canSignalMotorola>(machine);
}

} // namespace builtin

} // namespace vlx
