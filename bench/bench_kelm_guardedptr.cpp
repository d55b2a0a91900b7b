#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <benchmark/benchmark.h>

namespace {

struct Watched : kelm::GuardedObject
{
};

struct Counted : kelm::RCObject
{
};

struct CountedWatched : kelm::RefCountedGuardedObject
{
};

// One compare-and-swap to take the watcher, one decrement to drop it.
void GuardedPtrCopy(benchmark::State& state)
{
    Watched object;
    const kelm::GuardedPtr<Watched> source(&object);
    for (auto _ : state) {
        kelm::GuardedPtr<Watched> copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(GuardedPtrCopy);

void RCPtrCopy(benchmark::State& state)
{
    const kelm::RCPtr<Counted> source = kelm::makeRC<Counted>();
    for (auto _ : state) {
        kelm::RCPtr<Counted> copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(RCPtrCopy);

// A watcher and a strong reference taken, then both dropped.
void RefCountedGuardedPtrCopy(benchmark::State& state)
{
    const kelm::RefCountedGuardedPtr<CountedWatched> source(new CountedWatched);
    for (auto _ : state) {
        kelm::RefCountedGuardedPtr<CountedWatched> copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(RefCountedGuardedPtrCopy);

// A strong pointer to a counted guarded object, as slots are held outside signals.
void RCPtrToCountedWatchedCopy(benchmark::State& state)
{
    const kelm::RCPtr<CountedWatched> source(new CountedWatched);
    for (auto _ : state) {
        kelm::RCPtr<CountedWatched> copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(RCPtrToCountedWatchedCopy);

void GuardedPtrAlive(benchmark::State& state)
{
    Watched object;
    const kelm::GuardedPtr<Watched> ptr(&object);
    for (auto _ : state)
        benchmark::DoNotOptimize(ptr.alive());
}
BENCHMARK(GuardedPtrAlive);

} // namespace
