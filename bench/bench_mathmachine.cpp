// The maths machine's throughput over logged data held in memory: an arithmetic program in
// batches of 64 samples, a program with a variable one sample at a time, the folding of a
// long constant expression at compile time, and whole passes made into logged samples as the
// log channels run them (one function per pass, for a profiler to count by name).
#include "bench_mathsupport.h"
#include "maths/machine/vlx_mathoptimiser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t Interval = 1000000;  // 1 ms

kelm::RCPtr<test::InMemoryLogDataSource> sourceOf(std::size_t samples)
{
    auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"x", Interval, test::InMemoryLogDataSource::ramp(samples));
    return source;
}

void runAll(benchmark::State& state, const kelm::String& text, std::size_t samples)
{
    const auto source = sourceOf(samples);
    const auto program = bench::compiledProgram(text, source);
    const std::size_t batch = vlx::MathVM::batchSizeFor(*program);
    vlx::MathVM machine;
    state.counters["instructions"] = static_cast<double>(program->instructions().size());
    for (auto _ : state) {
        for (std::size_t start = 0; start < samples; start += batch) {
            program->seekTimeBase(static_cast<std::int64_t>(start));
            benchmark::DoNotOptimize(machine.run(*program, std::min(batch, samples - start)));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

void BM_MathMachineArithmeticIn64SampleBatches(benchmark::State& state)
{
    // 20 instructions after folding, End included.
    runAll(state, L"(('x' + 1) * ('x' - 2) + 'x' * 'x' / ('x' + 3) - sqrt('x') * 'x') * 2 - 1", 1000000);
}
BENCHMARK(BM_MathMachineArithmeticIn64SampleBatches)->Unit(benchmark::kMillisecond);

void BM_MathMachineWithAVariableOneSampleAtATime(benchmark::State& state)
{
    runAll(state, L"$a = 'x' * 2 + 1; $a * $a - 'x'", 100000);
}
BENCHMARK(BM_MathMachineWithAVariableOneSampleAtATime)->Unit(benchmark::kMillisecond);

void BM_MathFolderOfALongConstantExpression(benchmark::State& state)
{
    // 1000 literals and 999 operators, then End: 2000 instructions.
    std::wstring text = L"1";
    for (int i = 1; i < 1000; ++i)
        text += (i % 3 == 0 ? L" * 1.0001" : (i % 3 == 1 ? L" + 2" : L" - 1.5"));
    const auto program = bench::parsedProgram(text);
    const std::vector<vlx::MathInstruction> unfolded = program->instructions();
    for (auto _ : state) {
        state.PauseTiming();
        program->instructions() = unfolded;
        state.ResumeTiming();
        benchmark::DoNotOptimize(vlx::optimise(*program));
    }
    state.counters["instructions"] = static_cast<double>(unfolded.size());
}
BENCHMARK(BM_MathFolderOfALongConstantExpression)->Unit(benchmark::kMicrosecond);

// A 100 Hz channel of a slow wave with noise, as the comparison with other engines uses.
kelm::RCPtr<test::InMemoryLogDataSource> noisyWaveOf(std::size_t samples)
{
    const std::vector<double> values = bench::noisyWave(samples);
    std::vector<vlx::Sample> stored(samples);
    for (std::size_t i = 0; i < samples; ++i)
        stored[i] = vlx::Sample::real(values[i]);
    auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"x", 10000000, std::move(stored));
    return source;
}

// The whole channel in the owners' batches, each made into logged samples.
[[gnu::noinline]] void runSamplesPass(vlx::MathVM& machine, vlx::MathProgram& program, std::span<vlx::Sample> out)
{
    const std::size_t batch = vlx::MathVM::runBatchSizeFor(program);
    for (std::size_t start = 0; start < out.size(); start += batch) {
        program.seekTimeBase(static_cast<std::int64_t>(start));
        machine.runSamples(program, out.subspan(start, std::min(batch, out.size() - start)));
    }
}

void samplesPasses(benchmark::State& state, const wchar_t* text)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const auto program = bench::compiledProgram(text, noisyWaveOf(samples));
    vlx::MathVM machine;
    std::vector<vlx::Sample> out(samples);
    for (auto _ : state) {
        runSamplesPass(machine, *program, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

void BM_MathMachineSamplesOfAScaledChannel(benchmark::State& state)
{
    samplesPasses(state, L"'x' * 2 + 10");
}
BENCHMARK(BM_MathMachineSamplesOfAScaledChannel)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_MathMachineSamplesOfAnIntegral(benchmark::State& state)
{
    samplesPasses(state, L"integrate('x')");
}
BENCHMARK(BM_MathMachineSamplesOfAnIntegral)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
