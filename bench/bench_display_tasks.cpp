// The display tasks. The upload task of a 2 MB raw setup binary (no export) to the tests'
// fake display on the loopback network, from its start to its end, with the commands'
// completions carried to this benchmark's own loop, against the bare transfer of the same
// file as the task makes it: the driver's link opened afresh through the device (as the task
// opens it), the command-record driver's upload, and its wait for the display. The task's
// "ratio_to_bare" counter compares like with like: its time per run over the bare time per
// transfer, measured over as many fresh links as the task ran, one transfer on each (target:
// at most 1.5: the task's steps are a handful of posts and a hash). And progress() of a task
// with three streams (target: below 1 microsecond).

#include "bench_postedsignals.h"
#include "display_fakedisplay.h"
#include "display_memorystream.h"
#include "link/display_driverservice.h"
#include "link/display_driverv1.h"
#include "ports/display_displayporttcp.h"
#include "tasks/display_task.h"
#include "tasks/display_uploadsetuptask.h"

#include "core/kelm_postsignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t TransferBytes = 2 * 1024 * 1024;

// The binary in a file of its own, removed at the end.
class BinaryFile
{
public:
    BinaryFile() : m_path(std::filesystem::temp_directory_path() / "bench-display-tasks.bin")
    {
        std::vector<char> bytes(TransferBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 + 7);
        std::ofstream(m_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~BinaryFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    kelm::String path() const { return kelm::String::fromUtf8(m_path.string()); }

private:
    std::filesystem::path m_path;
};

Display::DriverInfoPtr model()
{
    return Display::DriverInfo::findByName(L"PX4-68");
}

class FakeDevice final : public Display::DriverFactory
{
public:
    explicit FakeDevice(const displaytest::FakeDisplay& display) : m_presence(display.presence()) {}
    std::pair<Display::Error, Display::DriverPtr> open() const override
    {
        auto port = kelm::makePort<Display::DisplayPortTCP>(m_presence);
        if (!port->lockedStatus().isEmpty())
            return {Display::Error{Display::Error::DeviceWriteError, {}}, nullptr};
        return {Display::Error{}, std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), model())};
    }
    Display::DriverInfoPtr driverInfo() const override { return model(); }
    bool isSameDevice(const DriverFactory& other) const override { return &other == this; }

private:
    kelm::EthernetPresenceInfo m_presence;
};

class Owner final : public Display::TaskCallback
{
public:
    explicit Owner(Display::DriverFactoryPtr device) : m_device(std::move(device)) {}
    Display::DriverFactoryPtr currentDevice() override { return m_device; }
    UserTaskAnswer confirmEraseLog(Display::Task&) override { return UserTaskAnswer::Proceed; }
    UserTaskAnswer confirmSetupSize(Display::Task&, std::uint64_t, std::uint64_t) override { return UserTaskAnswer::Proceed; }
    UserTaskAnswer confirmDisplayType(Display::Task&, const Display::DeviceInfo&, std::uint16_t) override
    {
        return UserTaskAnswer::Proceed;
    }
    UserTaskAnswer confirmFirmwareUpdate(Display::Task&, const Display::DeviceInfo&, const FirmwareImage&) override
    {
        return UserTaskAnswer::Skip;
    }
    UserTaskAnswer confirmLegacyBootloaderUpdate(Display::Task&, const Display::DeviceInfo&, const FirmwareImage&) override
    {
        return UserTaskAnswer::Cancel;
    }
    FirmwareImage newestFirmware(const Display::DeviceInfo&) override { return {}; }
    std::vector<FirmwareImage> firmwareFiles(const Display::DeviceInfo&, int) override { return {}; }
    void taskFinished(Display::Task&, const kelm::String&) override {}

private:
    Display::DriverFactoryPtr m_device;
};

// Emits what the service thread posted until the task has finished.
void runUntilFinished(const Job& job)
{
    while (job.state().load() <= 2)
        benchsupport::emitPosted(true);
}

// One transfer on each of rounds fresh links, as the task makes it: the link opened through
// the device, the upload, the wait, the link let go. The seconds per transfer; 0 on a failure.
double bareSecondsPerTransfer(const Display::DriverFactory& device, const kelm::String& file, int rounds)
{
    double seconds = 0.0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        {
            auto [error, driver] = device.open();
            if (!driver || !error.succeeded())
                return 0.0;
            if (!driver->uploadSetup(Display::makeFileReadStream(file, file)).succeeded() ||
                !driver->waitForDeviceReady().succeeded())
                return 0.0;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / rounds;
}

void BareUpload2MB(benchmark::State& state)
{
    const BinaryFile file;
    displaytest::FakeDisplay display;
    const FakeDevice device(display);
    for (auto _ : state) {
        const double seconds = bareSecondsPerTransfer(device, file.path(), 1);
        if (seconds <= 0) {
            state.SkipWithError("the upload failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
}
BENCHMARK(BareUpload2MB)->UseManualTime()->Unit(benchmark::kMillisecond);

void UploadSetupTaskRaw2MB(benchmark::State& state)
{
    const kelm::SignalRoute previous = kelm::setSignalRoute(&benchsupport::keepPosted);
    {
        const BinaryFile file;
        displaytest::FakeDisplay display;
        const auto device = std::make_shared<FakeDevice>(display);
        Owner owner(device);
        Display::DriverService service;
        Display::DriverServiceThread thread(service);
        thread.start();
        Display::UploadSetupOptions options;
        options.setupFile = file.path();
        options.rawSetup = true;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const auto task = std::make_shared<Display::UploadSetupTask>(
                Display::TaskParams{&service, &owner, UserTaskContext(nullptr, L"Upload setup", nullptr), {}}, options);
            task->start();
            runUntilFinished(*task);
            if (task->state().load() != Job::Succeeded) {
                state.SkipWithError("the task failed");
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransferBytes));
        const int rounds = static_cast<int>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double bare = bareSecondsPerTransfer(*device, file.path(), rounds);
        if (bare > 0 && state.iterations() > 0)
            state.counters["ratio_to_bare"] = (seconds / static_cast<double>(state.iterations())) / bare;
    }
    kelm::setSignalRoute(previous);
}
BENCHMARK(UploadSetupTaskRaw2MB)->UseRealTime()->Unit(benchmark::kMillisecond);

class ThreeStreams final : public Display::Task
{
public:
    explicit ThreeStreams(const Display::TaskParams& params) : Task(params)
    {
        for (std::size_t size : {1000u, 3000u, 5000u})
            registerStream(std::make_shared<displaytest::MemoryStream>(std::vector<std::uint8_t>(size)));
    }
};

void ProgressOfThreeStreams(benchmark::State& state)
{
    Display::DriverService service;
    const auto task = std::make_shared<ThreeStreams>(
        Display::TaskParams{&service, nullptr, UserTaskContext(nullptr, L"Progress", nullptr), {}});
    for (auto _ : state)
        benchmark::DoNotOptimize(task->progress());
}
BENCHMARK(ProgressOfThreeStreams)->Unit(benchmark::kNanosecond);

} // namespace
