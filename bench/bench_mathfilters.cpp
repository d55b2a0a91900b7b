// The filters of maths on logged data over a fixed-rate channel held in memory: a 51-tap
// low-pass over a million samples, and de-click with a 10-sample width over 100 000 samples.

#include "bench_mathsupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::int64_t Interval = 10000000;  // 100 Hz

// A wave with a click of 20 every 97 samples.
kelm::RCPtr<test::InMemoryLogDataSource> sourceOf(std::size_t samples)
{
    std::vector<vlx::Sample> values;
    values.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i)
        values.push_back(vlx::Sample::real(std::sin(static_cast<double>(i) * 0.01) + (i % 97 == 0 ? 20.0 : 0.0)));
    auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"x", Interval, std::move(values));
    return source;
}

void runAll(benchmark::State& state, const kelm::String& text, std::size_t samples)
{
    const auto source = sourceOf(samples);
    const auto program = bench::compiledProgram(text, source);
    vlx::MathVM machine;
    for (auto _ : state) {
        program->resetState();
        for (std::size_t start = 0; start < samples; start += vlx::MathVM::MaxBatchSize) {
            program->seekTimeBase(static_cast<std::int64_t>(start));
            benchmark::DoNotOptimize(machine.run(*program, std::min(vlx::MathVM::MaxBatchSize, samples - start)));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

void BM_MathFilterLowPassOverAMillionSamples(benchmark::State& state)
{
    runAll(state, L"filter_lp('x', 5)", 1000000);
}
BENCHMARK(BM_MathFilterLowPassOverAMillionSamples)->Unit(benchmark::kMillisecond);

void BM_MathDeclickOver100000Samples(benchmark::State& state)
{
    runAll(state, L"declick('x', 5, 10)", 100000);
}
BENCHMARK(BM_MathDeclickOver100000Samples)->Unit(benchmark::kMillisecond);

} // namespace
