// The receive list's checks and the port's messages over one port of 2 000 signals (200
// identifiers of 10 signals each; every fifth message multiplexed by its first signal).
// Goals (release build): the alias map under 2 ms, so that the receive grid's tool tips and
// colours may ask for it after every change; the port's signals grouped by identifier under
// 5 ms, which the DBC export of a large port waits on.
#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cansignalchecks.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t DisplayType = 9;
constexpr int Identifiers = 200;
constexpr int SignalsPerIdentifier = 10;

struct Port
{
    std::shared_ptr<SetupModel> setup;
    std::vector<CanSetupSignal> signals;
};

Port& port()
{
    static Port made = [] {
        installUnifiedChannelModelCompanion();
        Port p;
        p.setup = newSetupModel(DisplayType);
        {
            const kelm::SetupUndoScope scope(*p.setup, kelm::String(L"signals"));
            CanSetupSignal::CreationRun run;
            const CanSetupSignal::DeferredUpkeep deferred;
            for (int id = 0; id < Identifiers; ++id) {
                const bool multiplexed = id % 5 == 0;
                for (int n = 0; n < SignalsPerIdentifier; ++n) {
                    CanSetupSignal signal = CanSetupSignal::createNamed(*p.setup, CanSetupSignal(), 0, run);
                    signal.setCanId(static_cast<std::uint32_t>(0x100 + id));
                    signal.setByteOrder(n % 2 == 0);
                    signal.setBitLength(8);
                    signal.setStartBit(static_cast<std::uint16_t>(n * 6 % 56));
                    if (multiplexed)
                        signal.setMultiplexMode(n == 0 ? 1 : 2, static_cast<std::uint32_t>(n % 3));
                    p.signals.push_back(signal);
                }
            }
        }
        p.setup->flushNodeEvents();
        p.signals.front().updateMultiplexedSignals();
        return p;
    }();
    return made;
}

void BM_CanAliasMap(benchmark::State& state)
{
    Port& p = port();
    CanSignalChecks checks(p.setup->displayDefinition(), [&p] { return p.signals; });
    for (auto _ : state) {
        checks.buildAliasMap();
        benchmark::DoNotOptimize(checks.hasAliases(p.signals.back()));
    }
}
BENCHMARK(BM_CanAliasMap)->Unit(benchmark::kMillisecond);

void BM_CanReceiveSignalsByCanId(benchmark::State& state)
{
    Port& p = port();
    const CanPortSettings settings = canPortSettings(*p.setup, 0);
    for (auto _ : state) {
        const std::vector<std::vector<CanSetupSignal>> groups = settings.receiveSignalsByCanId();
        benchmark::DoNotOptimize(groups.size());
    }
}
BENCHMARK(BM_CanReceiveSignalsByCanId)->Unit(benchmark::kMillisecond);

} // namespace
