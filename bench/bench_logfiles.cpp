// The log-file objects a logger setup works with: a password check and a grant check of a
// protected file; CAN transmit definitions of 8 buses x 64 messages x 16 signals x 4 aliases
// loaded and saved (goal under 20 ms each in a release build); a million nearest-rate look-ups
// on the ZQ9 rates (goal under 50 ns each, "per look-up"); and the schedule table of four lists
// of 250 entries.
#include "logfiles/vlx_cantx.h"
#include "logfiles/vlx_legacysetup.h"
#include "logfiles/vlx_lograte.h"
#include "logfiles/vlx_setupacl.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// A protected store with one group whose password is known.
struct ProtectedStore
{
    ProtectedStore()
    {
        OB5_Item acl = append(OB5_getRoot(session.handle()), TID_ACL);
        OB5_Item group = append(acl, TID_GROUP);
        OB5_setUtf8(group, VID_NAME, "Engineers");
        OB5_setUtf8(group, VID_PASSWORD, vlx::storedPasswordText("BenchSaltBenchSa", "password").c_str());
        OB5_Item permission = append(group, TID_PERMISSION);
        OB5_setUtf8(permission, VID_NAME, vlx::RightViewLog);
        const std::uint8_t enabled = 1;
        OB5_setValue(permission, VID_ENABLED, &enabled, 1);
        acl_ = std::make_unique<vlx::SetupAclStore>(session);
    }

    Obsidia5::LegacySession session;
    std::unique_ptr<vlx::SetupAclStore> acl_;
};

void BM_LogFiles_PasswordCheck(benchmark::State& state)
{
    ProtectedStore store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.acl_->createGrant("password"));
}
BENCHMARK(BM_LogFiles_PasswordCheck);

void BM_LogFiles_GrantCheck(benchmark::State& state)
{
    ProtectedStore store;
    const vlx::SetupAclGrant grant = store.acl_->createGrant("password");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.acl_->grantHasRight(vlx::RightViewLog, grant));
}
BENCHMARK(BM_LogFiles_GrantCheck);

void fillCanTx(vlx::CanTxSet& set)
{
    set.enabled = true;
    for (std::uint8_t bus = 0; bus < 8; ++bus) {
        auto channel = set.channel(bus);
        for (std::uint32_t m = 0; m < 64; ++m) {
            auto message = std::make_shared<vlx::CanTxMessage>();
            message->identifier = (m % 2 ? 0x20000000 : 0) | (0x100 + m);
            for (int s = 0; s < 16; ++s) {
                auto signal = std::make_shared<vlx::CanTxSignal>();
                signal->name = L"Signal " + kelm::String::number(s);
                signal->startBit = static_cast<std::uint8_t>(s * 4);
                for (std::uint64_t a = 0; a < 4; ++a) {
                    auto alias = std::make_shared<vlx::CanTxSubSignal>();
                    alias->bitMask = a << s;
                    alias->name = L"Value " + kelm::String::number(static_cast<int>(a));
                    signal->aliases.append(alias);
                }
                message->signalList.append(signal);
            }
            channel->messages.append(message);
        }
    }
}

// Each save starts from a set that holds no session yet, as a set built in memory does: a set
// saved before would release its old session during the save, and that session's teardown
// is not the save's work.
void BM_LogFiles_CanTxSave(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<vlx::CanTxSet>();
        fillCanTx(*set);
        auto session = std::make_unique<Obsidia5::Session>();
        OB5_Item item = append(OB5_getRoot(session->handle()), EQUIP_ZQ9);
        state.ResumeTiming();
        set->save(item);
        state.PauseTiming();
        set->clear();
        set.reset();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogFiles_CanTxSave)->Unit(benchmark::kMillisecond);

// A load into an empty set, as when a file opens; a reload also drops the set loaded before.
void BM_LogFiles_CanTxLoad(benchmark::State& state)
{
    Obsidia5::Session session;
    OB5_Item item = append(OB5_getRoot(session.handle()), EQUIP_ZQ9);
    {
        vlx::CanTxSet set;
        fillCanTx(set);
        set.save(item);
        set.clear();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<vlx::CanTxSet>();
        state.ResumeTiming();
        loaded->load(item);
        state.PauseTiming();
        benchmark::DoNotOptimize(loaded->channels.size());
        loaded->clear();
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogFiles_CanTxLoad)->Unit(benchmark::kMillisecond);

// The same set built in memory and dropped, without storage: the floor under a load.
void BM_LogFiles_CanTxBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto set = std::make_unique<vlx::CanTxSet>();
        fillCanTx(*set);
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogFiles_CanTxBuild)->Unit(benchmark::kMillisecond);

void BM_LogFiles_CanTxReload(benchmark::State& state)
{
    Obsidia5::Session session;
    OB5_Item item = append(OB5_getRoot(session.handle()), EQUIP_ZQ9);
    {
        vlx::CanTxSet set;
        fillCanTx(set);
        set.save(item);
        set.clear();
    }
    vlx::CanTxSet loaded;
    loaded.load(item);
    for (auto _ : state) {
        loaded.load(item);
        benchmark::DoNotOptimize(loaded.channels.size());
    }
    loaded.clear();
}
BENCHMARK(BM_LogFiles_CanTxReload)->Unit(benchmark::kMillisecond);

void BM_LogFiles_NearestRate(benchmark::State& state)
{
    constexpr std::int64_t Count = 1000000;
    const vlx::LogRateModelZQ9 model;
    std::vector<vlx::RateSpec> asked;
    asked.reserve(1024);
    for (std::int64_t i = 0; i < 1024; ++i)
        asked.push_back({vlx::RateSpec::Fixed, 1 + i * 397 % 400000, 1000});
    for (auto _ : state) {
        for (std::int64_t i = 0; i < Count; ++i)
            benchmark::DoNotOptimize(model.nearestRate(asked[static_cast<std::size_t>(i) & 1023]));
    }
    state.SetItemsProcessed(state.iterations() * Count);
    state.counters["per look-up"] = benchmark::Counter(static_cast<double>(state.iterations() * Count),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogFiles_NearestRate)->Unit(benchmark::kMillisecond);

void BM_LogFiles_ScheduleTable(benchmark::State& state)
{
    vlx::LogScheduleLists lists;
    for (std::size_t list = 3; list <= 6; ++list) {
        for (int i = 0; i < 250; ++i)
            lists.add(list, L"Output " + kelm::String::number(i), static_cast<std::uint8_t>(list),
                      static_cast<std::uint8_t>(i));
    }
    std::vector<std::uint16_t> buffer;
    for (auto _ : state) {
        lists.buildTable(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_LogFiles_ScheduleTable);

} // namespace
