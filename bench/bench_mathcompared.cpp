// The maths machine side by side with a hand-written C++ loop of the same arithmetic and with
// numpy and numexpr (Debian's python3-numpy and python3-numexpr, numexpr on one thread and on
// every core) on the same values of a 100 Hz channel: four expressions over 1 000 000 and
// 10 000 000 samples, the machine's results made into logged samples as the log channels hand
// them to their readers. Every engine's results are compared with the machine's before anything
// is timed; each machine row carries its time as a multiple of the others' (vs_loop, timed
// again right after the machine, vs_numpy and vs_numexpr: below 1 is faster).
#include "bench_mathsupport.h"
#include "maths/machine/vlx_filterkernel.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Interval = 10000000;  // 100 Hz
constexpr const char* Python = "/usr/bin/python3";
constexpr std::size_t Taps = 51;

struct Expression
{
    const char* key;
    const wchar_t* text;
    // What the python engines may differ by: 0 for the same values bit for bit.
    double tolerance;
};

// 20 operations with a division and an if: 'x' > 0, the if, the division, ten operations with
// a constant and seven between values.
constexpr std::array<Expression, 4> Expressions{{
    {"E1", L"'x' * 2 + 10", 0.0},
    {"E2",
     L"if('x' > 0, ('x' * 1.5 + 2) / ('x' * 'x' + 1), 'x' * 0.25 - 3) * 2 + ('x' - 1) * ('x' + 2) - 'x' * 0.5 + "
     L"sqrt(abs('x')) + 4",
     0.0},
    {"E3", L"integrate('x')", 0.0},
    // numpy and numexpr add the taps in another order.
    {"E4", L"filter_lp('x', 5)", 1e-12},
}};

// The loops a developer would write for the four expressions, each in the machine's order of
// operations.
void loopE1(const std::vector<double>& x, std::vector<double>& out)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = x[i] * 2.0 + 10.0;
}

void loopE2(const std::vector<double>& x, std::vector<double>& out)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double v = x[i];
        const double chosen = v > 0.0 ? (v * 1.5 + 2.0) / (v * v + 1.0) : v * 0.25 - 3.0;
        out[i] = chosen * 2.0 + (v - 1.0) * (v + 2.0) - v * 0.5 + std::sqrt(std::fabs(v)) + 4.0;
    }
}

void loopE3(const std::vector<double>& x, std::vector<double>& out)
{
    // The trapezoid rule over samples 10 ms apart.
    const double seconds = static_cast<double>(Interval) / 1e9;
    double total = 0.0;
    out[0] = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        total += seconds * (x[i] + x[i - 1]) * 0.5;
        out[i] = total;
    }
}

void loopE4(const std::vector<double>& x, const std::vector<double>& kernel, std::vector<double>& out)
{
    const auto n = static_cast<std::int64_t>(x.size());
    const auto size = static_cast<std::int64_t>(kernel.size());
    const std::int64_t half = size / 2;
    for (std::int64_t i = 0; i < n; ++i) {
        double sum = 0.0;
        if (i >= half && i + half < n) {
            const double* window = x.data() + (i - half);
            for (std::int64_t t = 0; t < size; ++t)
                sum += kernel[static_cast<std::size_t>(size - 1 - t)] * window[t];
        } else {
            // Zeros beyond the ends of the log.
            for (std::int64_t t = 0; t < size; ++t) {
                const std::int64_t j = i - half + t;
                const double value = j >= 0 && j < n ? x[static_cast<std::size_t>(j)] : 0.0;
                sum += kernel[static_cast<std::size_t>(size - 1 - t)] * value;
            }
        }
        out[static_cast<std::size_t>(i)] = sum;
    }
}

void runLoop(std::size_t expression, const std::vector<double>& x, const std::vector<double>& kernel,
             std::vector<double>& out)
{
    switch (expression) {
    case 0: loopE1(x, out); break;
    case 1: loopE2(x, out); break;
    case 2: loopE3(x, out); break;
    default: loopE4(x, kernel, out); break;
    }
}

// The owner's loop: the whole channel in the widest batches, each batch's results made into
// logged samples by the call the log channels' evaluator makes.
void runMachine(vlx::MathVM& machine, vlx::MathProgram& program, std::size_t samples, std::vector<vlx::Sample>& out)
{
    const std::size_t batch = vlx::MathVM::runBatchSizeFor(program);
    for (std::size_t start = 0; start < samples; start += batch) {
        const std::size_t count = std::min(batch, samples - start);
        program.seekTimeBase(static_cast<std::int64_t>(start));
        machine.runSamples(program, {out.data() + start, count});
    }
}

// The samples as the reals they hold; false, with out unchanged, when one holds no real.
bool realsOf(const std::vector<vlx::Sample>& samples, std::vector<double>& out)
{
    for (const vlx::Sample& sample : samples) {
        if (sample.type != vlx::Sample::Real64)
            return false;
    }
    vlx::samplesToDoubles(samples.data(), samples.size(), out.data());
    return true;
}

template <class Work>
double bestSeconds(int repeats, Work work)
{
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void writeDoubles(const std::filesystem::path& path, const std::vector<double>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Compares the python engines' results with the machine's, then times each: the best of a few
// runs. Prints "check <key> <engine> <max difference>" and "time <key> <engine> <seconds>".
constexpr const char* Script = R"py(
import os, sys, time
import numpy as np
import numexpr as ne

folder, repeats = sys.argv[1], int(sys.argv[2])
x = np.fromfile(os.path.join(folder, 'x.f64'))
kernel = np.fromfile(os.path.join(folder, 'kernel.f64'))
n = x.size
half = kernel.size // 2

def e3_from(terms):
    out = np.empty(n)
    out[0] = 0.0
    np.cumsum(terms, out=out[1:])
    return out

padded = np.concatenate((np.zeros(half), x, np.zeros(half)))
# numexpr takes at most 32 arrays at once: the taps in two sums.
def e4_numexpr():
    total = None
    for start, stop in ((0, 26), (26, kernel.size)):
        names = {'a%d' % t: padded[t:t + n] for t in range(start, stop)}
        text = ' + '.join('%r * a%d' % (float(kernel[kernel.size - 1 - t]), t) for t in range(start, stop))
        part = ne.evaluate(text, local_dict=names)
        total = part if total is None else total + part
    return total

e2 = ('where(x > 0, (x * 1.5 + 2.0) / (x * x + 1.0), x * 0.25 - 3.0) * 2.0 + (x - 1.0) * (x + 2.0)'
      ' - x * 0.5 + sqrt(abs(x)) + 4.0')
a, b = x[1:], x[:-1]
engines = {
    'E1': {'numpy': lambda: x * 2.0 + 10.0,
           'numexpr': lambda: ne.evaluate('x * 2.0 + 10.0')},
    'E2': {'numpy': lambda: np.where(x > 0, (x * 1.5 + 2.0) / (x * x + 1.0), x * 0.25 - 3.0) * 2.0
                            + (x - 1.0) * (x + 2.0) - x * 0.5 + np.sqrt(np.abs(x)) + 4.0,
           'numexpr': lambda: ne.evaluate(e2)},
    'E3': {'numpy': lambda: e3_from(0.01 * (a + b) * 0.5),
           'numexpr': lambda: e3_from(ne.evaluate('0.01 * (a + b) * 0.5'))},
    'E4': {'numpy': lambda: np.convolve(x, kernel, mode='same'),
           'numexpr': e4_numexpr},
}
threads = ne.detect_number_of_cores()
for key, functions in engines.items():
    machine = np.fromfile(os.path.join(folder, key + '.f64'))
    for engine, function in functions.items():
        ne.set_num_threads(1)
        got = function()
        difference = float(np.max(np.abs(got - machine))) if got.size == machine.size else float('inf')
        print('check', key, engine, repr(difference), flush=True)
        best = float('inf')
        for _ in range(repeats):
            start = time.perf_counter()
            function()
            best = min(best, time.perf_counter() - start)
        print('time', key, engine, repr(best), flush=True)
        if engine == 'numexpr':
            ne.set_num_threads(threads)
            best = float('inf')
            for _ in range(repeats):
                start = time.perf_counter()
                function()
                best = min(best, time.perf_counter() - start)
            print('time', key, 'numexpr_threads', repr(best), flush=True)
)py";

// What python measured, in seconds per pass; -1 for none.
struct Timings
{
    double numpy = -1.0;
    double numexpr = -1.0;
    double numexprThreads = -1.0;
};

// One channel of samples and everything measured on it before the rows are timed.
struct Comparison
{
    kelm::RCPtr<test::InMemoryLogDataSource> source;
    std::vector<double> x;
    std::vector<double> kernel;
    std::size_t samples = 0;
    std::array<Timings, Expressions.size()> seconds{};
    // Why a row cannot be timed: results that differ, or python missing; empty when none.
    std::string error;
    std::string pythonError;
};

Comparison makeComparison(std::size_t samples)
{
    Comparison made;
    made.samples = samples;
    std::vector<double> x = bench::noisyWave(samples);
    std::vector<vlx::Sample> stored(samples);
    for (std::size_t i = 0; i < samples; ++i)
        stored[i] = vlx::Sample::real(x[i]);
    made.source = kelm::makeRC<test::InMemoryLogDataSource>();
    made.source->addFixedRate(L"x", Interval, std::move(stored));
    vlx::FilterKernel designed;
    designed.setLowpass(5.0 / 100.0, static_cast<std::int32_t>(Taps));
    const std::vector<double>& kernel = designed.coefficients();
    made.kernel = kernel;

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("screenmill_bench_maths_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    writeDoubles(folder / "x.f64", x);
    writeDoubles(folder / "kernel.f64", kernel);

    vlx::MathVM machine;
    std::vector<vlx::Sample> packed(samples);
    std::vector<double> results(samples);
    std::vector<double> looped(samples);
    const int repeats = samples > 2000000 ? 3 : 7;
    for (std::size_t e = 0; e < Expressions.size(); ++e) {
        const auto program = bench::compiledProgram(Expressions[e].text, made.source);
        runMachine(machine, *program, samples, packed);
        if (!realsOf(packed, results) && made.error.empty())
            made.error = std::string(Expressions[e].key) + ": the machine gave samples other than reals";
        runLoop(e, x, kernel, looped);
        if (std::memcmp(results.data(), looped.data(), samples * sizeof(double)) != 0 && made.error.empty())
            made.error = std::string(Expressions[e].key) + ": the machine and the loop differ";
        writeDoubles(folder / (std::string(Expressions[e].key) + ".f64"), results);
    }

    const std::filesystem::path scriptPath = folder / "compare.py";
    std::ofstream(scriptPath) << Script;
    FILE* pipe = ::popen((std::string(Python) + " " + scriptPath.string() + " " + folder.string() + " " +
                          std::to_string(repeats) + " 2>&1")
                             .c_str(),
                         "r");
    std::string output;
    if (pipe) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
            output += buffer.data();
        if (::pclose(pipe) != 0)
            made.pythonError = "python with numpy and numexpr failed: " + output;
    } else {
        made.pythonError = "cannot start " + std::string(Python);
    }
    std::istringstream lines(output);
    std::string what;
    std::string key;
    std::string engine;
    double value = 0.0;
    while (lines >> what >> key >> engine >> value) {
        const auto e = static_cast<std::size_t>(
            std::find_if(Expressions.begin(), Expressions.end(), [&](const Expression& one) { return one.key == key; }) -
            Expressions.begin());
        if (e >= Expressions.size())
            continue;
        if (what == "check" && !(value <= Expressions[e].tolerance) && made.error.empty())
            made.error = key + ": " + engine + " differs from the machine by " + std::to_string(value);
        if (what != "time")
            continue;
        if (engine == "numpy")
            made.seconds[e].numpy = value;
        else if (engine == "numexpr")
            made.seconds[e].numexpr = value;
        else if (engine == "numexpr_threads")
            made.seconds[e].numexprThreads = value;
    }
    std::filesystem::remove_all(folder);
    made.x = std::move(x);
    return made;
}

const Comparison& comparisonFor(std::size_t samples)
{
    static std::map<std::size_t, Comparison> made;
    auto found = made.find(samples);
    if (found == made.end())
        found = made.emplace(samples, makeComparison(samples)).first;
    return found->second;
}

// The machine's time per pass as a multiple of another engine's.
void ratio(benchmark::State& state, const char* name, double machine, double other)
{
    if (other > 0.0)
        state.counters[name] = machine / other;
}

void machineRow(benchmark::State& state, std::size_t expression)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const Comparison& comparison = comparisonFor(samples);
    if (!comparison.error.empty()) {
        state.SkipWithError(comparison.error.c_str());
        return;
    }
    const auto program = bench::compiledProgram(Expressions[expression].text, comparison.source);
    vlx::MathVM machine;
    std::vector<vlx::Sample> out(samples);
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runMachine(machine, *program, samples, out);
        benchmark::DoNotOptimize(out.data());
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perPass = elapsed / static_cast<double>(state.iterations());
    // The loop again, right after the machine on the same machine load.
    std::vector<double> looped(samples);
    const double loop = bestSeconds(samples > 2000000 ? 5 : 20,
                                    [&] { runLoop(expression, comparison.x, comparison.kernel, looped); });
    const Timings& seconds = comparison.seconds[expression];
    ratio(state, "vs_loop", perPass, loop);
    ratio(state, "vs_numpy", perPass, seconds.numpy);
    ratio(state, "vs_numexpr", perPass, seconds.numexpr);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

void loopRow(benchmark::State& state, std::size_t expression)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const Comparison& comparison = comparisonFor(samples);
    std::vector<double> out(samples);
    for (auto _ : state) {
        runLoop(expression, comparison.x, comparison.kernel, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

// The python engines are timed by python: these rows report its best time.
void pythonRow(benchmark::State& state, std::size_t expression, double Timings::*engine)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const Comparison& comparison = comparisonFor(samples);
    const double seconds = comparison.seconds[expression].*engine;
    if (!comparison.pythonError.empty() || seconds < 0.0) {
        state.SkipWithError(comparison.pythonError.empty() ? "no timing from python" : comparison.pythonError.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}

// Every expression and size with its five engines next to one another.
const bool Registered = [] {
    for (std::size_t e = 0; e < Expressions.size(); ++e) {
        const std::string key = Expressions[e].key;
        for (const std::int64_t samples : {1000000, 10000000}) {
            benchmark::RegisterBenchmark(("BM_MathCompared/" + key + "/machine").c_str(), machineRow, e)
                ->Arg(samples)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_MathCompared/" + key + "/loop").c_str(), loopRow, e)
                ->Arg(samples)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_MathCompared/" + key + "/numpy").c_str(), pythonRow, e, &Timings::numpy)
                ->Arg(samples)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_MathCompared/" + key + "/numexpr").c_str(), pythonRow, e,
                                         &Timings::numexpr)
                ->Arg(samples)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_MathCompared/" + key + "/numexpr_all_cores").c_str(), pythonRow, e,
                                         &Timings::numexprThreads)
                ->Arg(samples)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
