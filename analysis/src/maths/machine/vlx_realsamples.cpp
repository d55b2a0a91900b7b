#include "maths/machine/vlx_realsamples.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VLX_REALS_BYTE_PERMUTE 1
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vlx {

namespace {

// Reals are moved in groups of this many: 64 bytes in, 72 out.
constexpr std::size_t Group = 8;

void moveOne(const double* value, std::uint8_t* sample) noexcept
{
    sample[0] = Sample::Real64;
    std::memcpy(sample + 1, value, sizeof(double));
}

// A group at a time with the offsets fixed, so that a sample costs its two stores.
void movePortably(const double* values, std::size_t count, Sample* out) noexcept
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    for (; i + Group <= count; i += Group) {
        std::uint8_t* group = bytes + i * sizeof(Sample);
        for (std::size_t k = 0; k < Group; ++k)
            moveOne(values + i + k, group + k * sizeof(Sample));
    }
    for (; i < count; ++i)
        moveOne(values + i, bytes + i * sizeof(Sample));
}

#if defined(VLX_REALS_BYTE_PERMUTE)
constexpr std::size_t LineBytes = 64;
// 64 samples fill 9 cache lines exactly: written a chunk at a time from where a sample starts a
// line, no store is split across two lines.
constexpr std::size_t Chunk = 64;
constexpr std::size_t ChunkLines = Chunk * sizeof(Sample) / LineBytes;
constexpr std::size_t ChunkVectors = Chunk / Group;

// Each line of a chunk takes its value bytes from two neighbouring vectors of eight values by
// one byte permutation, and its type codes from a mask.
struct ChunkLine
{
    std::array<std::uint8_t, LineBytes> order{};
    std::uint64_t types = 0;
    std::size_t vector = 0;
};

constexpr std::array<ChunkLine, ChunkLines> ChunkLayout = [] {
    std::array<ChunkLine, ChunkLines> lines{};
    for (std::size_t j = 0; j < ChunkLines; ++j) {
        ChunkLine& line = lines[j];
        line.vector = std::min(j * LineBytes / sizeof(Sample) / Group, ChunkVectors - 2);
        for (std::size_t p = 0; p < LineBytes; ++p) {
            const std::size_t at = j * LineBytes + p;
            const std::size_t sample = at / sizeof(Sample);
            const std::size_t b = at % sizeof(Sample);
            if (b == 0) {
                line.types |= std::uint64_t{1} << p;
                continue;
            }
            const std::size_t from = sample * sizeof(double) + b - 1 - line.vector * LineBytes;
            line.order[p] = static_cast<std::uint8_t>(from);
        }
    }
    return lines;
}();

// Groups of eight wherever they start: the first 64 bytes of a group's samples by one byte
// permutation of its values and the type code, the last 8 the last value's bits.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void moveGroups(const double* values, std::size_t count,
                                                               Sample* out) noexcept
{
    // Output byte 9k is a type code (byte 0 of the second table), byte 9k + 1 + b is byte b of
    // value k.
    alignas(64) static constexpr std::array<std::uint8_t, 64> Order = [] {
        std::array<std::uint8_t, 64> order{};
        for (std::size_t j = 0; j < order.size(); ++j) {
            const std::size_t k = j / sizeof(Sample);
            const std::size_t b = j % sizeof(Sample);
            order[j] = static_cast<std::uint8_t>(b == 0 ? 64 : k * sizeof(double) + b - 1);
        }
        return order;
    }();
    const __m512i permutation = _mm512_load_si512(Order.data());
    const __m512i type = _mm512_set1_epi8(static_cast<char>(Sample::Real64));
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    std::size_t i = 0;
    for (; i + Group <= count; i += Group) {
        std::uint8_t* group = bytes + i * sizeof(Sample);
        const __m512i reals = _mm512_loadu_si512(values + i);
        _mm512_storeu_si512(group, _mm512_permutex2var_epi8(reals, permutation, type));
        std::memcpy(group + 64, values + i + Group - 1, sizeof(double));
    }
    movePortably(values + i, count - i, out + i);
}

// Moves bits only, so nothing can round.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void movePermuting(const double* values, std::size_t count,
                                                                  Sample* out) noexcept
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    // The samples before the first that starts a line.
    std::size_t lead = 0;
    while (lead < count && reinterpret_cast<std::uintptr_t>(bytes + lead * sizeof(Sample)) % LineBytes != 0)
        ++lead;
    moveGroups(values, lead, out);
    const __m512i type = _mm512_set1_epi8(static_cast<char>(Sample::Real64));
    std::size_t i = lead;
    for (; i + Chunk <= count; i += Chunk) {
        __m512i reals[ChunkVectors];
        for (std::size_t v = 0; v < ChunkVectors; ++v)
            reals[v] = _mm512_loadu_si512(values + i + v * Group);
        std::uint8_t* chunk = bytes + i * sizeof(Sample);
        for (std::size_t j = 0; j < ChunkLines; ++j) {
            const ChunkLine& line = ChunkLayout[j];
            const __m512i order = _mm512_loadu_si512(line.order.data());
            const __m512i moved = _mm512_permutex2var_epi8(reals[line.vector], order, reals[line.vector + 1]);
            _mm512_store_si512(chunk + j * LineBytes, _mm512_mask_blend_epi8(line.types, moved, type));
        }
    }
    moveGroups(values + i, count - i, out + i);
}

#endif

} // namespace

void realsToSamples(const double* values, std::size_t count, Sample* out) noexcept
{
#if defined(VLX_REALS_BYTE_PERMUTE)
    if (count >= Group && processorPermutesBytes()) {
        movePermuting(values, count, out);
        return;
    }
#endif
    movePortably(values, count, out);
}

} // namespace vlx
