// The status bar's summary of the setup check, without a window. Goals (release build, one
// core): the summary of a list of 10 000 messages of mixed kinds with long texts under 1 ms,
// beside counting the kinds alone; filing 10 000 new messages into a list that the check
// view's proxy shows, its signals included, under 20 ms.
#include "rules/setupcheck_modelproxy.h"
#include "rules/setupcheck_statusrules.h"

#include "document/setup_checkmodel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Messages = 10000;
constexpr int LongText = 400;

class BenchOwner final : public SetupCheckAlgorithm
{
public:
    void run() override {}
};

// Mostly warnings and information, a few errors and debug messages, as a large setup has them.
int severityAt(std::mt19937& random)
{
    const int pick = static_cast<int>(random() % 100);
    return pick < 2 ? 1 : pick < 60 ? 2 : pick < 98 ? 3 : 4;
}

void fillMixed(SetupCheckModel& model)
{
    std::mt19937 random(22);
    for (int i = 0; i < Messages; ++i) {
        auto item = std::make_unique<SetupCheckItem>();
        item->severity = severityAt(random);
        item->text = kelm::String(std::wstring(LongText, L'm') + std::to_wstring(i));
        item->sticky = 1;
        model.insertMessage(std::move(item));
    }
}

void BM_SetupCheckStatusOf10000Messages(benchmark::State& state)
{
    SetupCheckModel model;
    fillMixed(model);
    const kelm::String tip = L"Setup check warnings/errors. Double click to display items.";
    for (auto _ : state) {
        const SetupCheckStatus status = setupCheckStatus(&model, tip);
        benchmark::DoNotOptimize(status.toolTip.size());
    }
}
BENCHMARK(BM_SetupCheckStatusOf10000Messages)->Unit(benchmark::kMicrosecond);

void BM_CountBySeverityOf10000Messages(benchmark::State& state)
{
    SetupCheckModel model;
    fillMixed(model);
    for (auto _ : state) {
        const auto counts = model.countBySeverity();
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_CountBySeverityOf10000Messages)->Unit(benchmark::kMicrosecond);

void BM_File10000MessagesShownByTheProxy(benchmark::State& state)
{
    std::vector<kelm::String> texts;
    texts.reserve(Messages);
    for (int i = 0; i < Messages; ++i)
        texts.emplace_back(kelm::String(L"Reference to missing channel \"C" + std::to_wstring(i) + L"\" from \"Plain\"."));
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<SetupCheckModel>();
        auto proxy = std::make_unique<SetupCheckModelProxy>();
        proxy->setSourceModel(model.get());
        int signals = 0;
        const kelm::SignalConnection counted = proxy->rowsInserted.connect(
            [&signals](const kelm::ModelIndex&, int, int) { ++signals; });
        state.ResumeTiming();
        {
            SetupCheckScope scope(*model, model->algorithm<BenchOwner>());
            for (const kelm::String& text : texts)
                model->addWarning(text, SetupLocation(), 0);
        }
        benchmark::DoNotOptimize(signals);
        state.PauseTiming();
        proxy.reset();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_File10000MessagesShownByTheProxy)->Unit(benchmark::kMillisecond);

} // namespace
