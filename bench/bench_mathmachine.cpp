// The maths machine's throughput over logged data held in memory: an arithmetic program in
// batches of 64 samples, a program with a variable one sample at a time, and the folding of a
// long constant expression at compile time.
#include "maths/language/kelm_mathparser.h"
#include "support/inmemorylogdatasource.h"
#include "units/kelm_units.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathoptimiser.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t Interval = 1000000;  // 1 ms

kelm::RCPtr<vlx::MathInfo> info()
{
    static const kelm::RCPtr<vlx::MathInfo> shared = [] {
        auto made = kelm::makeRC<vlx::MathInfo>();
        made->setFunctions(vlx::mathFunctionList());
        made->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
        return made;
    }();
    return shared;
}

kelm::RCPtr<test::InMemoryLogDataSource> sourceOf(std::size_t samples)
{
    auto source = kelm::makeRC<test::InMemoryLogDataSource>();
    source->addFixedRate(L"x", Interval, test::InMemoryLogDataSource::ramp(samples));
    return source;
}

std::unique_ptr<vlx::MathProgram> parsed(const kelm::String& text)
{
    auto program = std::make_unique<vlx::MathProgram>(info());
    if (!kelm::parsers::MathParser::parse(text, *program, nullptr, info()).ok)
        throw std::runtime_error("the benchmark's program does not parse");
    return program;
}

std::unique_ptr<vlx::MathProgram> compiled(const kelm::String& text, const kelm::RCPtr<test::InMemoryLogDataSource>& source)
{
    auto program = parsed(text);
    if (!program->compile({vlx::makeLayerInput(source)}, nullptr, 0))
        throw std::runtime_error("the benchmark's program does not compile");
    return program;
}

void runAll(benchmark::State& state, const kelm::String& text, std::size_t samples)
{
    const auto source = sourceOf(samples);
    const auto program = compiled(text, source);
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
    const auto program = parsed(text);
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

} // namespace
