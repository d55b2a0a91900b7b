// Enable-rule formulas: the rule "option('A') * 2 + table('T') > 10 && !(option('B') == 3)"
// compiled once and run 1 000 000 times, beside a hand-written function reading the same
// objects through readPhysical in the same run (goal: the machine within 3x of it, each run under
// 1 µs; the ratio and the time per run are printed as counters); an arithmetic formula of 20
// operators and 4 functions against the same formula in C++ (ratio printed); and 1 000
// different rules compiled (goal: under 50 ms).
#include "calibration/kelmcom_calibration.h"
#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"

#include "core/kelm_guardedobject.h"
#include "data/kelm_numbervalue.h"
#include "xml/kelm_parserdiagnostics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 1'000'000;

// Options A and B and a table T of 8 bytes in one region; the table's axis has no input
// parameter, so its value is its first element.
struct RuleDocument
{
    RuleDocument()
    {
        auto region = std::make_unique<kelmcom::Region>();
        region->start = kelmcom::DataRef{0x1000, 1, 0};
        region->size = 0x100;
        region->end = kelmcom::DataRef{0x10FF, 1, 0};
        document->regions.append(std::move(region));
        a = &add<kelmcom::Option>(document->options, L"A", {0x1000, 1, 0});
        b = &add<kelmcom::Option>(document->options, L"B", {0x1001, 1, 0});
        table = &add<kelmcom::Table>(document->tables, L"T", {0x1010, 1, 0});
        table->tableAxis().count = 8;
        calibration = kelm::RefCountedGuardedPtr<kelmcom::Calibration>(new kelmcom::Calibration(document.get()));
        document->setActiveCalibration(calibration.get());
        a->writeRaw(calibration.get(), kelm::NumberValue::fromInt64(4, a->rawType()), {});
        b->writeRaw(calibration.get(), kelm::NumberValue::fromInt64(2, b->rawType()), {});
        table->writeRaw(calibration.get(), kelm::NumberValue::fromInt64(5, table->rawType()), {0});
    }

    template <class Item>
    Item& add(kelmcom::KynItemList& list, const wchar_t* name, kelmcom::DataRef ref)
    {
        auto item = std::make_unique<Item>();
        item->setName(name);
        item->setRef(ref);
        item->setFlags(item->flags() | kelmcom::EcuObject::FlagInCalibration);
        return *static_cast<Item*>(list.append(std::move(item)));
    }

    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document{new kelmcom::Kyn};
    kelmcom::Option* a;
    kelmcom::Option* b;
    kelmcom::Table* table;
    kelm::RefCountedGuardedPtr<kelmcom::Calibration> calibration;
};

double physical(const kelmcom::MetaObject& object, const kelmcom::ElementIndex& element = {})
{
    return object.readPhysical(nullptr, element).toDouble();
}

kelmcom::FormulaA2LVM::Holder compiled(const std::string& text, kelmcom::ICalibration* calibration)
{
    kelm::parsers::ListReporter problems;
    kelmcom::FormulaA2LVM::Holder holder;
    if (!kelmcom::FormulaA2LVM::compile(holder, text, calibration, &problems))
        throw std::runtime_error("formula does not compile: " + text);
    return holder;
}

// Times the machine and the hand-written function over the same runs and reports their ratio.
template <class Handwritten>
void compare(benchmark::State& state, kelmcom::FormulaA2LVM& program, Handwritten handwritten)
{
    using Clock = std::chrono::steady_clock;
    double machineSeconds = 0;
    double handSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < Runs; ++i)
            benchmark::DoNotOptimize(kelmcom::FormulaA2LVM::run(program));
        const auto middle = Clock::now();
        for (int i = 0; i < Runs; ++i)
            benchmark::DoNotOptimize(handwritten());
        const auto end = Clock::now();
        machineSeconds += std::chrono::duration<double>(middle - start).count();
        handSeconds += std::chrono::duration<double>(end - middle).count();
    }
    if (kelmcom::FormulaA2LVM::run(program) != handwritten())
        state.SkipWithError("the machine and the hand-written function disagree");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["machine_ns_per_run"] = machineSeconds * 1e9 / (iterations * Runs);
    state.counters["hand_ns_per_run"] = handSeconds * 1e9 / (iterations * Runs);
    state.counters["ratio"] = handSeconds > 0 ? machineSeconds / handSeconds : 0;
}

void BM_EnableRuleAgainstHandwritten(benchmark::State& state)
{
    RuleDocument doc;
    auto program = compiled("option('A') * 2 + table('T') > 10 && !(option('B') == 3)", doc.calibration.get());
    compare(state, *program, [&doc] {
        const bool left = physical(*doc.a) * 2 + physical(*doc.table, {0}) > 10;
        return left && !(physical(*doc.b) == 3) ? 1.0 : 0.0;
    });
}
BENCHMARK(BM_EnableRuleAgainstHandwritten)->Unit(benchmark::kMillisecond);

void BM_ArithmeticAgainstHandwritten(benchmark::State& state)
{
    RuleDocument doc;
    // 20 operators and 4 functions.
    auto program = compiled("(option('A') * 3 + 2) / 7 - sqrt(option('A') + 1) * 2 + abs(option('B') - 9) / 4 "
                            "+ pow(option('A'), 2) / 5 - sin(option('B')) * 0.5 + 1 - 2 * 3 + 4 / 8 - option('B')",
                            doc.calibration.get());
    compare(state, *program, [&doc] {
        const double a = physical(*doc.a);
        const double b = physical(*doc.b);
        return (a * 3 + 2) / 7 - std::sqrt(physical(*doc.a) + 1) * 2 + std::fabs(b - 9) / 4 +
               std::pow(physical(*doc.a), 2) / 5 - std::sin(physical(*doc.b)) * 0.5 + 1 - 2 * 3 + 4.0 / 8 -
               physical(*doc.b);
    });
}
BENCHMARK(BM_ArithmeticAgainstHandwritten)->Unit(benchmark::kMillisecond);

void BM_CompileThousandRules(benchmark::State& state)
{
    RuleDocument doc;
    std::vector<std::string> rules;
    for (int i = 0; i < 1000; ++i)
        rules.push_back("option('" + std::string(i % 2 ? "A" : "B") + "') * " + std::to_string(i) +
                        " + table('T') > " + std::to_string(i % 17) + " && !(option('B') == " + std::to_string(i % 5) +
                        ") ? min(" + std::to_string(i) + ") : max(table('T'))");
    kelm::parsers::ListReporter problems;
    kelmcom::FormulaA2LVM::Holder holder;
    for (auto _ : state)
        for (const std::string& rule : rules)
            benchmark::DoNotOptimize(kelmcom::FormulaA2LVM::compile(holder, rule, doc.calibration.get(), &problems));
    if (!problems.ok())
        state.SkipWithError("a rule did not compile");
}
BENCHMARK(BM_CompileThousandRules)->Unit(benchmark::kMillisecond);

} // namespace
