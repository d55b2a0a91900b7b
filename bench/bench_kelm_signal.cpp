/*
 * Times a signal's two costs apart: delivering a value to receivers connected beforehand, and
 * adding then dropping one slot while the signal's other slots stay put.
 */
#include "core/kelm_signal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class Listener : public kelm::GuardedObject
{
public:
    void onValue(int value) { m_sum += value; }
    std::int64_t sum() const { return m_sum; }

private:
    std::int64_t m_sum = 0;
};

// Emitting to 1 or 10 member-function slots, each on its own receiver.
void SignalEmitMemberSlots(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    kelm::Signal<int> signal;
    std::vector<std::unique_ptr<Listener>> listeners;
    for (std::size_t i = 0; i < count; ++i) {
        // Each listener has its own heap block, so the pointer given to connect stays valid when
        // the vector grows.
        listeners.push_back(std::make_unique<Listener>());
        signal.connect(listeners.back().get(), &Listener::onValue);
    }
    for (auto _ : state)
        signal.emit(1);
    benchmark::DoNotOptimize(listeners.front()->sum());
    // Counts slot calls rather than emits, ten an iteration for Arg(10), so the rates of both
    // arguments compare directly.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(SignalEmitMemberSlots)->Arg(1)->Arg(10);

// A connection made and removed again, on a signal already holding 10 slots.
void SignalConnectDisconnect(benchmark::State& state)
{
    kelm::Signal<int> signal;
    Listener listener;
    for (int i = 0; i < 10; ++i)
        signal.connect(&listener, &Listener::onValue);
    for (auto _ : state) {
        const kelm::SignalConnectionTemporary connection = signal.connect(&listener, &Listener::onValue);
        // Back to 10 slots before the next pass; otherwise the list would grow with the iteration
        // count.
        signal.disconnect(connection.slot);
    }
}
BENCHMARK(SignalConnectDisconnect);

} // namespace
