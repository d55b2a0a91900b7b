#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_samplegroups.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VLX_SAMPLES_BYTE_PERMUTE 1
#endif

#include <array>
#include <atomic>

namespace vlx {

namespace {

// Samples are converted in groups of this many: 72 bytes, whose type codes are tested at once.
using samplegroups::Group;
// How far ahead of the group in hand the samples are asked for. Runs are read batch after batch
// with other work in between, where the processor's own prefetching stops: the start of the
// next batch is then on its way too. A prefetch never faults, wherever it points.
constexpr std::size_t PrefetchDistance = 4096;

// Sample::toDouble of one group when all its types are 64-bit reals: the value bits copied.
bool copyRealGroup(const std::uint8_t* bytes, double* out) noexcept
{
    unsigned others = 0;
    for (std::size_t k = 0; k < Group; ++k)
        others |= bytes[k * sizeof(Sample)] ^ Sample::Real64;
    if (others != 0)
        return false;
    for (std::size_t k = 0; k < Group; ++k)
        std::memcpy(out + k, bytes + k * sizeof(Sample) + 1, sizeof(double));
    return true;
}

void convertPortably(const Sample* samples, std::size_t count, double* out) noexcept
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
    std::size_t i = 0;
    for (; i + Group <= count; i += Group) {
        const std::uint8_t* group = bytes + i * sizeof(Sample);
        __builtin_prefetch(group + PrefetchDistance);
        if (!copyRealGroup(group, out + i))
            for (std::size_t k = i; k < i + Group; ++k)
                out[k] = samples[k].toDouble();
    }
    for (; i < count; ++i)
        out[i] = samples[i].toDouble();
}

#if defined(VLX_SAMPLES_BYTE_PERMUTE)
// A group's value bytes gathered by one byte permutation, where the processor has one. Moves
// bits only: no arithmetic, so nothing here can round differently.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void convertPermuting(const Sample* samples, std::size_t count,
                                                                     double* out) noexcept
{
    const __m512i permutation = _mm512_load_si512(samplegroups::ValuesFromGroup.data());
    const __m512i real64 = _mm512_set1_epi8(static_cast<char>(Sample::Real64));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
    std::size_t i = 0;
    for (; i + Group <= count; i += Group) {
        const std::uint8_t* group = bytes + i * sizeof(Sample);
        __builtin_prefetch(group + PrefetchDistance);
        const __m512i low = _mm512_loadu_si512(group);
        // The last 8 of the group's 72 bytes; the mask reads nothing beyond them.
        const __m512i high = _mm512_maskz_loadu_epi8(__mmask64{0xFF}, group + 64);
        if (_mm512_mask_cmpneq_epi8_mask(samplegroups::TypeBytes, low, real64) != 0) {
            for (std::size_t k = i; k < i + Group; ++k)
                out[k] = samples[k].toDouble();
            continue;
        }
        _mm512_storeu_si512(out + i, _mm512_permutex2var_epi8(low, permutation, high));
    }
    for (; i < count; ++i)
        out[i] = samples[i].toDouble();
}

#endif

} // namespace

namespace {

std::atomic<bool> plainLoopsForTesting{false};

} // namespace

bool processorPermutesBytes() noexcept
{
#if defined(VLX_SAMPLES_BYTE_PERMUTE)
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return supported && !plainLoopsForTesting.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void usePlainSampleLoopsForTesting(bool plain) noexcept
{
    plainLoopsForTesting.store(plain, std::memory_order_relaxed);
}

void samplesToDoubles(const Sample* samples, std::size_t count, double* out) noexcept
{
#if defined(VLX_SAMPLES_BYTE_PERMUTE)
    if (count >= Group && processorPermutesBytes()) {
        convertPermuting(samples, count, out);
        return;
    }
#endif
    convertPortably(samples, count, out);
}

std::uint64_t SampleBlock::rawCell(std::uint64_t index) const noexcept
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (!holdsElementSize(elementSize) || __builtin_mul_overflow(index, elementSize, &start) ||
        __builtin_add_overflow(start, elementSize, &end) || end > raw.size())
        return 0;
    std::uint64_t value = 0;
    std::memcpy(&value, raw.data() + start, elementSize);
    return format.steps.empty() ? value : format.extract(value);
}

void SampleBlock::clear() noexcept
{
    startIndex = -1;
    elementCount = 0;
    std::vector<std::int64_t>().swap(times);
    std::vector<Sample>().swap(values);
    std::vector<std::uint8_t>().swap(raw);
}

} // namespace vlx
