// The texts of logged values: a million float64 values through the picture format "99.9", the
// V2 format "%.2v" and the time formatter, and the rate texts of a million periods. Each should
// manage at least two million values a second in a release build; the counters "per value"
// give the time of one.
#include "data/kelm_numbervalue.h"
#include "logdata/vlx_formatter.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_rational.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t Count = 1000000;

const std::vector<kelm::NumberValue>& values()
{
    static const std::vector<kelm::NumberValue> made = [] {
        std::vector<kelm::NumberValue> out;
        out.reserve(Count);
        for (std::size_t i = 0; i < Count; ++i)
            out.push_back(kelm::NumberValue::fromDouble(static_cast<double>(i % 20000) * 0.0137 - 100.0));
        return out;
    }();
    return made;
}

void report(benchmark::State& state)
{
    const auto items = static_cast<double>(state.iterations() * Count);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Count));
    state.counters["per value"] = benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void formatAll(benchmark::State& state, const vlx::Formatter& formatter)
{
    for (auto _ : state) {
        for (const kelm::NumberValue& value : values())
            benchmark::DoNotOptimize(formatter.format(value));
    }
    report(state);
}

void BM_LogDataTexts_V1Picture(benchmark::State& state)
{
    formatAll(state, vlx::V1Formatter(L"99.9"));
}
BENCHMARK(BM_LogDataTexts_V1Picture)->Unit(benchmark::kMillisecond);

void BM_LogDataTexts_V2Decimals(benchmark::State& state)
{
    formatAll(state, vlx::V2Formatter("%.2v"));
}
BENCHMARK(BM_LogDataTexts_V2Decimals)->Unit(benchmark::kMillisecond);

void BM_LogDataTexts_TimeFormatter(benchmark::State& state)
{
    formatAll(state, vlx::TimeFormatter());
}
BENCHMARK(BM_LogDataTexts_TimeFormatter)->Unit(benchmark::kMillisecond);

void BM_LogDataTexts_RateText(benchmark::State& state)
{
    std::vector<vlx::Rational> periods;
    periods.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i)
        periods.push_back({static_cast<std::int64_t>(i % 997 + 1), static_cast<std::int64_t>(i % 100000 + 1)});
    for (auto _ : state) {
        for (const vlx::Rational& period : periods)
            benchmark::DoNotOptimize(vlx::rateText(period));
    }
    report(state);
}
BENCHMARK(BM_LogDataTexts_RateText)->Unit(benchmark::kMillisecond);

} // namespace
