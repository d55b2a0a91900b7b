// The device list and the firmware folder at sizes well beyond a real bench of displays:
// merging a search of 200 Ethernet displays into a list holding 200, half of them the same
// displays (target: below 2 ms; the identity test is quadratic, which stays far below it for
// fewer than 500 rows), and listing the firmware images of a folder of 500 for one display
// (target: below 10 ms).

#include "controller/display_drivercontroller.h"
#include "devices/display_detector.h"
#include "devices/display_devicemodel.h"
#include "devices/display_driverfactories.h"
#include "discovery/display_ethernetdiscoveryservice.h"

#include "catalogue/setup_driverinfo.h"

#include "system/kelm_devicenotifier.h"
#include "system/kelm_path.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int ListSize = 200;
constexpr int ImageCount = 500;

class QuietSource final : public kelm::DeviceSource
{
public:
    int open() override { return 0; }
    kelm::DeviceSnapshot snapshot() override { return {}; }
};

class StillClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return 0; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
};

// The list is merged by hand; no search runs.
class IdleOwner final : public Display::DeviceModelOwner
{
public:
    std::shared_ptr<Job> runEnumeration(EnumerationWork, EnumerationDone) override { return nullptr; }
};

std::vector<Display::DriverFactoryPtr> ethernetDisplays(int first, int count)
{
    const Display::DriverInfoPtr model = Display::DriverInfo::findByName(L"PX4-68");
    std::vector<Display::DriverFactoryPtr> found;
    for (int i = first; i < first + count; ++i) {
        kelm::EthernetPresenceInfo presence;
        presence.raw = kelm::PresenceAnswer::fromTexts("PX4-68", "01X00", static_cast<std::uint32_t>(1000 + i), "", 5000).bytes();
        presence.addressText = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        found.push_back(std::make_shared<Display::DriverFactoryEthernet>(presence, model));
    }
    return found;
}

void MergeASearchIntoTheList(benchmark::State& state)
{
    StillClock clock;
    kelm::EthernetDiscoveryService discovery(kelm::discoveryOff(), clock, kelm::EthernetDiscoveryService::Worker::Manual);
    IdleOwner owner;
    Display::DeviceModel model(owner, std::make_unique<Display::Detector>(std::make_shared<QuietSource>(),
                                                                          kelm::DeviceNotifier::Scanning::Manual, discovery));
    const std::vector<Display::DriverFactoryPtr> shown = ethernetDisplays(0, ListSize);
    // Half the displays again (new objects), half new ones.
    const std::vector<Display::DriverFactoryPtr> found = ethernetDisplays(ListSize / 2, ListSize);
    for (auto _ : state) {
        state.PauseTiming();
        model.setDevices(shown);
        state.ResumeTiming();
        model.setDevices(found);
        benchmark::DoNotOptimize(model.rowCount());
    }
    if (model.rowCount() != ListSize)
        state.SkipWithError("the merge left another number of rows");
}
BENCHMARK(MergeASearchIntoTheList)->Unit(benchmark::kMicrosecond);

void FirmwareImagesOfAFolderOf500(benchmark::State& state)
{
    const std::filesystem::path documents =
        std::filesystem::temp_directory_path() / ("bench-firmware-" + std::to_string(std::random_device()()));
    kelm::DocumentsFolderOverride() = kelm::String::fromUtf8(documents.string());
    const std::filesystem::path folder(Display::DriverController::firmwareFolder().toUtf8());
    std::filesystem::create_directories(folder);
    for (int i = 0; i < ImageCount; ++i) {
        const std::string version = std::to_string(10 + i % 80) + (i % 3 == 0 ? "x" : "B") + std::to_string(10 + i % 90);
        // The version is the five characters before ".bin".
        std::ofstream(folder / ((i % 2 == 0 ? "PX2-APP" : "QV2-APP") + std::to_string(i) + "_" + version + ".bin")) << "f";
    }
    Display::DeviceInfo device;
    device.driverInfo = Display::DriverInfo::findByName(L"JQV PX-2v2");
    device.firmware = "PX2     16x00";
    std::size_t found = 0;
    for (auto _ : state) {
        found = Display::findFirmwareImages(device, 0).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != ImageCount / 2)
        state.SkipWithError("not every image of the display's prefixes was listed");
    kelm::DocumentsFolderOverride().clear();
    std::error_code ignored;
    std::filesystem::remove_all(documents, ignored);
}
BENCHMARK(FirmwareImagesOfAFolderOf500)->Unit(benchmark::kMillisecond);

} // namespace
