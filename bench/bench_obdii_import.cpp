// The OBDII import. Goals (release build): a scan log of 2 ports with 8 ECUs each, every ECU
// supporting every PID, read against a definitions file of 500 messages under 100 ms; the
// PIDs of 8 ECUs × 50 PIDs imported into an empty port of a new setup under 300 ms. Each PID
// of a log asks whether the definitions define it: the messages are indexed once per load, so
// the load grows with the definitions file it reads (100 and 500 messages), not with
// messages × PIDs.
#include "import/can_importobdii.h"
#include "import/can_importobdiimodel.h"

#include "can/setup_obdiiscanlog.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "tasks/display_usertask.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint16_t ObdiiDisplayType = 8;

std::filesystem::path scratch(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("bench-obdii-" + name);
}

// Messages 1 to count (below the hidden bit 0x400) as plain PIDs with one signal each.
kelm::String writeDefinitions(int count)
{
    std::string text = "VERSION \"\"\nBU_: Vector__XXX\n";
    for (int id = 1; id <= count; ++id) {
        text += "BO_ " + std::to_string(id) + " Pid" + std::to_string(id) + ": 8 Vector__XXX\n";
        text += " SG_ Value" + std::to_string(id) + " : 31|8@0+ (0.5,0) [0|127.5] \"\" Vector__XXX\n";
    }
    const std::filesystem::path path = scratch("definitions-" + std::to_string(count) + ".obdiidefs");
    std::ofstream(path, std::ios::binary) << text;
    return kelm::String(path.wstring());
}

kelm::String writeLog(int ports, int ecus, int lastPid)
{
    ObdiiScanLog log;
    log.version = ObdiiLogVersion2;
    for (int p = 0; p < ports; ++p) {
        ObdiiPort port;
        port.busSpeedKhz = 500;
        for (int e = 0; e < ecus; ++e) {
            ObdiiEcu ecu;
            ecu.canId = static_cast<std::uint32_t>(0x7E8 + e);
            for (int pid = 1; pid <= lastPid; ++pid)
                ecu.setPidSupported(pid);
            port.ecus.push_back(ecu);
        }
        log.ports.push_back(port);
    }
    const std::vector<std::uint8_t> bytes = writeObdiiScanLog(log);
    const std::filesystem::path path = scratch(std::to_string(ports) + "x" + std::to_string(ecus) + ".obdiilog");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return kelm::String(path.wstring());
}

void BM_LoadScanLog(benchmark::State& state)
{
    const kelm::String definitions = writeDefinitions(static_cast<int>(state.range(0)));
    const kelm::String log = writeLog(2, 8, 256);
    std::size_t pids = 0;
    for (auto _ : state) {
        ImportObdiiModel model;
        model.loadScanLog(log, definitions);
        benchmark::DoNotOptimize(model.root().childCount());
        pids = 2 * 8 * 256;
    }
    state.counters["per_pid"] = benchmark::Counter(static_cast<double>(pids) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadScanLog)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ImportEcus(benchmark::State& state)
{
    installUnifiedChannelModelCompanion();
    ImportObdiiModel model;
    // PIDs 1 to 51 without 32: 50 per ECU.
    model.loadScanLog(writeLog(1, 8, 51), writeDefinitions(500));
    const DuplicateResolver keepAll = [](const DuplicatePrompt&) { return DuplicateChoice{DuplicateChoice::Keep, true}; };
    for (auto _ : state) {
        state.PauseTiming();
        UserTaskContext task(nullptr, kelm::String(L"Import OBDII"), newSetupModel(ObdiiDisplayType));
        state.ResumeTiming();
        ImportObdii(model, 0, task, keepAll).run();
        state.PauseTiming();
        task.setup.reset();
        state.ResumeTiming();
    }
    state.counters["channels"] = 8 * 50;
}
BENCHMARK(BM_ImportEcus)->Unit(benchmark::kMillisecond);

} // namespace
