// The channel editor's decisions without a window: the state word and the control plan for
// 100 000 random channels (target: under 20 ms in a release build), and the paste test.
#include "rules/channeleditors_editorrules.h"

#include "sensors/setup_channelkinds.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int Inputs = 100000;

std::vector<ChannelEditorInputs> randomInputs()
{
    std::mt19937 random(26);
    std::uniform_int_distribution<std::uint32_t> word;
    std::uniform_int_distribution<int> type(0, ChannelKind::Count - 1);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> hidden(0, 3);
    std::vector<ChannelEditorInputs> inputs(Inputs);
    for (ChannelEditorInputs& in : inputs) {
        in.bound = random() % 16 != 0;
        in.kindFlags = word(random);
        in.sensorType = type(random);
        in.shared = coin(random) != 0;
        in.fromLibrary = random() % 8 == 0;
        in.firstSourceValid = coin(random) != 0;
        in.firstSourceKindFlags = word(random);
        in.hidden = static_cast<HiddenValue>(hidden(random));
    }
    return inputs;
}

void BM_EditorStateAndControlPlan(benchmark::State& state)
{
    const std::vector<ChannelEditorInputs> inputs = randomInputs();
    for (auto _ : state) {
        int shown = 0;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const ChannelEditorState editorStateOf = editorState(inputs[k]);
            const ChannelEditorSituation situation{inputs[k].bound, static_cast<int>(k % 3), static_cast<int>(k % 4),
                                                   (k & 1) != 0, (k & 2) != 0};
            const ChannelEditorControlPlan plan = controlPlan(editorStateOf, situation);
            shown += plan.pageContainer.shown ? 1 : 0;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["inputs"] = Inputs;
}
BENCHMARK(BM_EditorStateAndControlPlan)->Unit(benchmark::kMillisecond);

void BM_SensorPasteTest(benchmark::State& state)
{
    const std::vector<ChannelEditorInputs> inputs = randomInputs();
    for (auto _ : state) {
        int accepted = 0;
        for (const ChannelEditorInputs& in : inputs) {
            const SensorPasteCheck check{in.kindFlags, in.shared, static_cast<std::uint16_t>(in.sensorType),
                                         in.firstSourceValid, static_cast<std::uint16_t>(in.firstSourceKindFlags & 3)};
            accepted += canPasteSensor(check) ? 1 : 0;
        }
        benchmark::DoNotOptimize(accepted);
    }
}
BENCHMARK(BM_SensorPasteTest)->Unit(benchmark::kMillisecond);

} // namespace
