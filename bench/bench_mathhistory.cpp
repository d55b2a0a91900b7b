// History functions over logged data held in memory: an integral over a whole log of a million
// samples in batches of 64, and the jump back of 10 000 samples that a reader scrolling back
// makes, which the integral's checkpoints keep to one period of catch-up.
#include "maths/language/kelm_mathparser.h"
#include "support/inmemorylogdatasource.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathmachine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::int64_t TenMilliseconds = 10000000;
constexpr std::int64_t LogSamples = 1000000;
constexpr std::size_t Batch = vlx::MathVM::MaxBatchSize;

// integrate('x') compiled on a fixed-rate ramp 'x' of count samples.
class IntegralOverALog
{
public:
    explicit IntegralOverALog(std::int64_t count)
    {
        m_info->setFunctions(vlx::mathFunctionList());
        const auto samples = static_cast<std::size_t>(count);
        m_source->addFixedRate(L"x", TenMilliseconds, test::InMemoryLogDataSource::ramp(samples));
        if (!kelm::parsers::MathParser::parse(L"integrate('x')", m_program, nullptr, m_info).ok ||
            !m_program.compile({vlx::makeLayerInput(m_source)}, nullptr, 0))
            throw std::runtime_error("the benchmark's integral does not compile");
    }

    double runBatch(std::int64_t first)
    {
        m_program.seekTimeBase(first);
        return m_machine.run(m_program, Batch).values[0].asReal();
    }

    vlx::MathProgram& program() { return m_program; }

private:
    kelm::RCPtr<vlx::MathInfo> m_info = kelm::makeRC<vlx::MathInfo>();
    kelm::RCPtr<test::InMemoryLogDataSource> m_source = kelm::makeRC<test::InMemoryLogDataSource>();
    vlx::MathProgram m_program{m_info};
    vlx::MathVM m_machine;
};

void BM_IntegrateAMillionSamplesInBatches(benchmark::State& state)
{
    IntegralOverALog integral(LogSamples);
    for (auto _ : state) {
        // From nothing remembered, as a newly compiled channel starts.
        integral.program().resetState();
        for (std::int64_t first = 0; first < LogSamples; first += static_cast<std::int64_t>(Batch))
            benchmark::DoNotOptimize(integral.runBatch(first));
    }
    state.SetItemsProcessed(state.iterations() * LogSamples);
}
BENCHMARK(BM_IntegrateAMillionSamplesInBatches)->Unit(benchmark::kMillisecond);

void BM_IntegralJumpsBack10000Samples(benchmark::State& state)
{
    IntegralOverALog integral(LogSamples);
    // Read once to the end, so that the checkpoints stand where a reader has been.
    for (std::int64_t first = 0; first < LogSamples; first += static_cast<std::int64_t>(Batch))
        integral.runBatch(first);
    // Neither batch starts on a checkpoint: each jump back catches up from the one before.
    constexpr std::int64_t Ahead = 800037;
    constexpr std::int64_t Behind = Ahead - 10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(integral.runBatch(Ahead));
        benchmark::DoNotOptimize(integral.runBatch(Behind));
    }
    state.counters["jumps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntegralJumpsBack10000Samples)->Unit(benchmark::kMicrosecond);

} // namespace
