#include "maths/machine/vlx_realsamples.h"

#include "logdata/vlx_samplegroups.h"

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
using samplegroups::Group;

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

// The step of a constant and a real in code built without fused multiply-adds, so that each
// step keeps its own rounding.
template <RealStep::Kind Kind>
double stepped(double k, double x) noexcept
{
    if constexpr (Kind == RealStep::Multiply)
        return k * x;
    else if constexpr (Kind == RealStep::Add)
        return k + x;
    else if constexpr (Kind == RealStep::SubtractFrom)
        return k - x;
    else
        return x;
}

// A group at a time when its samples are all 64-bit reals, whose bits are then read in place;
// for processors without the byte permutations of the wide path.
template <RealStep::Kind First, RealStep::Kind Second>
void stepEach(const Sample* samples, std::size_t count, double k1, double k2, Sample* out) noexcept
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    const auto step = [k1, k2](double x) { return stepped<Second>(k2, stepped<First>(k1, x)); };
    std::size_t i = 0;
    for (; i + Group <= count; i += Group) {
        const std::uint8_t* group = in + i * sizeof(Sample);
        unsigned others = 0;
        for (std::size_t k = 0; k < Group; ++k)
            others |= group[k * sizeof(Sample)] ^ Sample::Real64;
        std::uint8_t* to = bytes + i * sizeof(Sample);
        if (others != 0) {
            for (std::size_t k = 0; k < Group; ++k) {
                const double value = step(samples[i + k].toDouble());
                moveOne(&value, to + k * sizeof(Sample));
            }
            continue;
        }
        for (std::size_t k = 0; k < Group; ++k) {
            double x = 0.0;
            std::memcpy(&x, group + k * sizeof(Sample) + 1, sizeof x);
            const double value = step(x);
            moveOne(&value, to + k * sizeof(Sample));
        }
    }
    for (; i < count; ++i) {
        const double value = step(samples[i].toDouble());
        moveOne(&value, bytes + i * sizeof(Sample));
    }
}

template <RealStep::Kind First>
void stepEachThen(const Sample* samples, std::size_t count, double k1, RealStep second, Sample* out) noexcept
{
    switch (second.kind) {
    case RealStep::Multiply: stepEach<First, RealStep::Multiply>(samples, count, k1, second.k, out); break;
    case RealStep::Add: stepEach<First, RealStep::Add>(samples, count, k1, second.k, out); break;
    case RealStep::SubtractFrom: stepEach<First, RealStep::SubtractFrom>(samples, count, k1, second.k, out); break;
    default: stepEach<First, RealStep::None>(samples, count, k1, second.k, out); break;
    }
}

void stepPortably(const Sample* samples, std::size_t count, RealStep first, RealStep second, Sample* out) noexcept
{
    switch (first.kind) {
    case RealStep::Multiply: stepEachThen<RealStep::Multiply>(samples, count, first.k, second, out); break;
    case RealStep::Add: stepEachThen<RealStep::Add>(samples, count, first.k, second, out); break;
    case RealStep::SubtractFrom: stepEachThen<RealStep::SubtractFrom>(samples, count, first.k, second, out); break;
    default: stepEachThen<RealStep::None>(samples, count, first.k, second, out); break;
    }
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
    const __m512i permutation = _mm512_load_si512(samplegroups::GroupFromValues.data());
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

// The bytes of the first count samples of a group, for count 0 to 7.
constexpr __mmask64 firstSamples(std::size_t count) noexcept
{
    return (__mmask64{1} << (count * sizeof(Sample))) - 1;
}

// The reals of count (1 to 8) stored samples: their value bytes gathered by one byte
// permutation when all are 64-bit reals, else each converted by its type code. Lanes past
// count hold anything; nothing past the samples is read.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512d readGroup(const Sample* samples,
                                                                      std::size_t count) noexcept
{
    const auto* group = reinterpret_cast<const std::uint8_t*>(samples);
    __m512i low;
    __m512i high;
    __mmask64 types = samplegroups::TypeBytes;
    if (count >= Group) {
        // Plain loads: the first 64 of the group's 72 bytes and the last 8.
        low = _mm512_loadu_si512(group);
        high = _mm512_castsi128_si512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(group + 64)));
    } else {
        types &= firstSamples(count);
        low = _mm512_maskz_loadu_epi8(firstSamples(count), group);
        high = _mm512_setzero_si512();
    }
    if (_mm512_mask_cmpneq_epi8_mask(types, low, _mm512_set1_epi8(static_cast<char>(Sample::Real64))) != 0) {
        // Conversions of integers and 32-bit reals are exact or rounded once, as anywhere.
        alignas(64) double values[Group] = {};
        for (std::size_t k = 0; k < std::min(count, Group); ++k)
            values[k] = samples[k].toDouble();
        return _mm512_load_pd(values);
    }
    return _mm512_castsi512_pd(_mm512_permutex2var_epi8(low, _mm512_load_si512(samplegroups::ValuesFromGroup.data()), high));
}

// Both steps on eight reals. The rounding forms of the operations are calls the compiler never
// contracts into a fused multiply-add (_MM_FROUND_CUR_DIRECTION rounds as plain operations do;
// the zero-masking forms with every lane set keep its warnings about unset inputs quiet).
// Where both operands are NaNs the processor gives its first: the operands come in the order
// the machine's own loops give them, the constant first in the first step and the value first
// in the step after it.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512d stepLanes(RealStep::Kind first, __m512d k1,
                                                                      RealStep::Kind second, __m512d k2,
                                                                      __m512d x) noexcept
{
    constexpr int Current = _MM_FROUND_CUR_DIRECTION;
    constexpr __mmask8 Every = 0xFF;
    switch (first) {
    case RealStep::Multiply: x = _mm512_maskz_mul_round_pd(Every, k1, x, Current); break;
    case RealStep::Add: x = _mm512_maskz_add_round_pd(Every, k1, x, Current); break;
    case RealStep::SubtractFrom: x = _mm512_maskz_sub_round_pd(Every, k1, x, Current); break;
    default: break;
    }
    switch (second) {
    case RealStep::Multiply: return _mm512_maskz_mul_round_pd(Every, x, k2, Current);
    case RealStep::Add: return _mm512_maskz_add_round_pd(Every, x, k2, Current);
    case RealStep::SubtractFrom: return _mm512_maskz_sub_round_pd(Every, k2, x, Current);
    default: return x;
    }
}

// count (1 to 8) reals as samples: the first 64 bytes by one byte permutation of the reals and
// the type code, the last 8 of a whole group the last real's bits.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline void writeGroup(__m512d reals, std::size_t count,
                                                                    std::uint8_t* group) noexcept
{
    const __m512i moved = _mm512_permutex2var_epi8(_mm512_castpd_si512(reals), _mm512_load_si512(samplegroups::GroupFromValues.data()),
                                                   _mm512_set1_epi8(static_cast<char>(Sample::Real64)));
    if (count < Group) {
        _mm512_mask_storeu_epi8(group, firstSamples(count), moved);
        return;
    }
    _mm512_storeu_si512(group, moved);
    const __m256i upper = _mm512_maskz_extracti64x4_epi64(0xF, _mm512_castpd_si512(reals), 1);
    const auto last = static_cast<std::uint64_t>(_mm_extract_epi64(_mm256_extracti128_si256(upper, 1), 1));
    std::memcpy(group + 64, &last, sizeof last);
}

// A group of eight at a time, the last one by masks. The stores of a group may straddle cache
// lines: lined-up stores would need the reals of two groups at once, and the loads and stores
// of one group at a time keep more of the reads under way. The compiler puts no vzeroupper of
// its own at the end here, and the plain SSE code that runs after upper halves left set is
// several times slower: the function clears them itself.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void stepPermuting(const Sample* samples, std::size_t count,
                                                                  RealStep first, RealStep second, Sample* out) noexcept
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    const __m512d k1 = _mm512_set1_pd(first.k);
    const __m512d k2 = _mm512_set1_pd(second.k);
    std::size_t i = 0;
    for (; i + Group <= count; i += Group)
        writeGroup(stepLanes(first.kind, k1, second.kind, k2, readGroup(samples + i, Group)), Group,
                   bytes + i * sizeof(Sample));
    if (i < count)
        writeGroup(stepLanes(first.kind, k1, second.kind, k2, readGroup(samples + i, count - i)), count - i,
                   bytes + i * sizeof(Sample));
    _mm256_zeroupper();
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

void stepSamples(const Sample* samples, std::size_t count, RealStep first, RealStep second, Sample* out) noexcept
{
#if defined(VLX_REALS_BYTE_PERMUTE)
    if (processorPermutesBytes()) {
        stepPermuting(samples, count, first, second, out);
        return;
    }
#endif
    stepPortably(samples, count, first, second, out);
}

} // namespace vlx
