// The application's signal queue without a window: four threads post a million signals in
// all while this thread drains. After the first round the pool holds what a round needs, so
// later rounds allocate no nodes: "nodes" stays at its warm-up value.

#include "gui/app/kelm_gui_wx_signalqueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int Posters = 4;
constexpr int PostsEach = 250000;

void SignalQueuePostAndDrainMillion(benchmark::State& state)
{
    kelm::gui::wx::SignalQueue queue;
    kelm::Signal<> signal;
    std::int64_t emitted = 0;
    signal.connect([&emitted] { ++emitted; });
    const kelm::SignalProxy<kelm::Signal<>> proxy = signal.proxy();

    const auto round = [&] {
        std::atomic<int> finished{0};
        std::vector<std::thread> posters;
        for (int t = 0; t < Posters; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < PostsEach; ++i)
                    queue.post(proxy);
                finished.fetch_add(1);
            });
        }
        while (finished.load() < Posters)
            queue.drain();
        for (std::thread& poster : posters)
            poster.join();
        queue.drain();
    };

    round();
    const std::size_t warmNodes = queue.counts().nodes;
    for (auto _ : state)
        round();
    benchmark::DoNotOptimize(emitted);
    state.counters["nodes after warm-up"] = static_cast<double>(warmNodes);
    state.counters["nodes"] = static_cast<double>(queue.counts().nodes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Posters * PostsEach);
}
BENCHMARK(SignalQueuePostAndDrainMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
