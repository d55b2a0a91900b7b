// The DBC export of one port, the time the user waits after the file dialog: 2 000 receive
// signals in 200 messages and 50 transmit messages of 8 signals each (scaled, every other one
// with units). Goal (release build): exportCanToDbc under 50 ms. The counters give the share
// spent building the signal database and the share spent writing it.
#include "can/setup_candbcexport.h"
#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cantransmit.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "sdb_database.h"
#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Times buildCanSignalDatabase and exportDbcFile one after the other on a single setup, which
// port() builds on first use and keeps for the process. The loop reads the steady clock around and
// between the two calls and sums each part; the shares are worked out after the loop. Each pass
// builds a new database and writes it to the same path in the temporary folder.
constexpr std::uint16_t DisplayType = 9;
constexpr int ReceiveMessages = 200;
constexpr int SignalsPerReceiveMessage = 10;
// 50 messages of 8 signals add 400 transmit signals to the 200 * 10 = 2000 received ones.
constexpr int TransmitMessages = 50;
constexpr int SignalsPerTransmitMessage = 8;

std::shared_ptr<SetupModel>& port()
{
    // Built once, however often the benchmark function is entered, and before the timed loop, so
    // the setup's cost is not measured.
    static std::shared_ptr<SetupModel> made = [] {
        installUnifiedChannelModelCompanion();
        std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"port"));
            const kelm::RCPtr<SetupGroup> ports = setup->setupItem()->childGroup(TID_CONNECTION, true);
            if (ports->size() == 0)
                ports->insertAt(0);
            CanSetupSignal::CreationRun run;
            // Held across all the creations and released at the closing brace, ahead of the flush.
            const CanSetupSignal::DeferredUpkeep deferred;
            for (int id = 0; id < ReceiveMessages; ++id)
                for (int n = 0; n < SignalsPerReceiveMessage; ++n) {
                    CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0, run);
                    // Ids run from 0x100 to 0x1C7; the ten signals of one id form a message.
                    signal.setCanId(static_cast<std::uint32_t>(0x100 + id));
                    signal.setBitLength(8);
                    // Start bits are 0, 6 and so on up to 54. Counted upwards, 54 + 8 = 62 stays
                    // within 64 bits, and neighbours share two bits.
                    signal.setStartBit(static_cast<std::uint16_t>(n * 6 % 56));
                }
        }
        setup->flushNodeEvents();
        const kelm::RCPtr<SetupItem> sourceItem(setup->addChannel(6, kelm::String(L"Source")).get());
        setup->flushNodeEvents();
        const kelm::GuardedPtr<Channel> source(setup->unifiedChannelOfItem(sourceItem).get());
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"messages"));
        for (int m = 0; m < TransmitMessages; ++m) {
            const CanTransmitMsg message = createCanTransmitMessage(*setup, {}, 0);
            for (int s = 0; s < SignalsPerTransmitMessage; ++s) {
                const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
                setCanTransmitSignalSource(signal, source);
                // Multipliers run from 0.5 to 7.5, so no two signals of a message are scaled
                // alike.
                setCanTransmitSignalMultiplier(signal, 0.5 + s);
                if (s % 2 == 0)
                    setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String(L"speed:mph")));
            }
        }
        setup->flushNodeEvents();
        return setup;
    }();
    return made;
}

std::string targetPath()
{
    // The process id keeps benchmarks running at the same time from writing to one file.
    return (std::filesystem::temp_directory_path() / ("bench_can_export_" + std::to_string(::getpid()) + ".dbc"))
        .string();
}

void BM_CanExportToDbc(benchmark::State& state)
{
    SetupModel& setup = *port();
    const kelm::String path = kelm::String::fromUtf8(targetPath());
    const ExportCANSelection selection{0, ExportCANSelection::All};
    double building = 0;
    double writing = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The database is freed at the end of the pass, after the last clock reading: that time
        // counts in the benchmark's total but in neither share.
        const std::unique_ptr<sdb::dbc::Database> database = buildCanSignalDatabase(setup, selection);
        const auto built = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(exportDbcFile(path, *database));
        const auto written = std::chrono::steady_clock::now();
        building += std::chrono::duration<double>(built - start).count();
        writing += std::chrono::duration<double>(written - built).count();
    }
    const double total = building + writing;
    // With 30 ms building and 10 ms writing the shares are 0.75 and 0.25. The test for zero avoids
    // a division by zero when nothing was measured.
    state.counters["build_share"] = total > 0 ? building / total : 0;
    state.counters["write_share"] = total > 0 ? writing / total : 0;
    // Removed after the loop, so the deletion is not timed and later passes find the file already
    // there.
    std::filesystem::remove(path.toUtf8());
}
BENCHMARK(BM_CanExportToDbc)->Unit(benchmark::kMillisecond);

} // namespace
