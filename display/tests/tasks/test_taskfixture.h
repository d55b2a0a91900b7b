// Helpers of the task tests: a driver service with its thread, a device that opens a
// command-record driver to the fake display over loopback TCP, an owner that answers the
// questions as the test tells it and writes down what it was asked, and a runner that
// collects a task's lines until it has finished.
#pragma once

#include "display_fakedisplay.h"
#include "link/display_driverservice.h"
#include "link/display_driverv1.h"
#include "ports/display_displayporttcp.h"
#include "tasks/display_task.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include "catalogue/setup_driverinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tasktest {

using Display::Error;
using Level = kelm::logging::Level;

inline kelm::String pathText(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

// A model that has a logger, answers the device-information command and whose setup
// binaries carry their length; one that has none of these.
inline Display::DriverInfoPtr loggerModel()
{
    return Display::DriverInfo::findByName(L"PX4-68");
}
inline Display::DriverInfoPtr plainModel()
{
    return Display::DriverInfo::findByName(L"PX76");
}

// The fake display reached over TCP, with the model the test chooses.
class FakeDisplayDevice final : public Display::DriverFactory
{
public:
    FakeDisplayDevice(const displaytest::FakeDisplay& display, Display::DriverInfoPtr model,
                      std::uint32_t timeoutMs = Display::DisplayPortTCP::DefaultTimeoutMs)
        : m_presence(display.presence()), m_model(std::move(model)), m_timeoutMs(timeoutMs)
    {
    }

    std::pair<Error, Display::DriverPtr> open() const override
    {
        ++opens;
        auto port = kelm::makePort<Display::DisplayPortTCP>(m_presence);
        if (!port->lockedStatus().isEmpty())
            return {Error{Error::DeviceWriteError, L"refused"}, nullptr};
        port->lockedSetTimeout(m_timeoutMs);
        return {Error{}, std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), m_model)};
    }
    Display::DriverInfoPtr driverInfo() const override { return m_model; }
    bool isSameDevice(const DriverFactory& other) const override { return &other == this; }

    mutable std::atomic<int> opens{0};

private:
    kelm::EthernetPresenceInfo m_presence;
    Display::DriverInfoPtr m_model;
    std::uint32_t m_timeoutMs;
};

// A driver whose calls answer at once, except the original-setup download, which runs what
// the test gives it; every call is written down (service thread).
class ScriptedDriver final : public Display::Driver
{
public:
    explicit ScriptedDriver(Display::DriverInfoPtr model) : Driver(std::move(model)) {}

    Error programClock() override { return note("programClock"); }
    Error eraseLog() override { return note("eraseLog"); }
    Error eraseOriginalSetup() override { return note("eraseOriginalSetup"); }
    Error uploadSetup(const Display::StreamPtr&) override { return note("uploadSetup"); }
    Error uploadFirmware(const Display::StreamPtr&) override { return note("uploadFirmware"); }
    Error uploadOriginalSetup(const Display::StreamPtr&) override { return note("uploadOriginalSetup"); }
    Error uploadLoggerSetup(const Display::StreamPtr&) override { return note("uploadLoggerSetup"); }
    Error downloadOriginalSetup(const Display::StreamPtr& stream) override
    {
        note("downloadOriginalSetup");
        return download ? download(stream) : Error{};
    }
    Error downloadAppletLog(const Display::StreamPtr&, Display::AppletLogDownload) override { return note("downloadAppletLog"); }
    Error uploadTrackDb(const Display::StreamPtr&) override { return note("uploadTrackDb"); }
    Error downloadTrackDb(const Display::StreamPtr&) override { return note("downloadTrackDb"); }
    Error command6(double) override { return note("command6"); }
    Error command5() override { return note("command5"); }
    Error command13() override { return note("command13"); }
    Error command4(std::int32_t) override { return note("command4"); }
    Error command24(std::int32_t) override { return note("command24"); }
    Error command25() override { return note("command25"); }
    Error waitForDeviceReady() override { return note("waitForDeviceReady"); }
    std::tuple<Error, Display::DeviceInfo> getDeviceInfo() override
    {
        note("getDeviceInfo");
        Display::DeviceInfo info;
        info.driverInfo = driverInfo();
        return {Error{}, info};
    }
    std::tuple<Error, std::int32_t> logRunCount() override { return {note("logRunCount"), 0}; }
    std::tuple<Error, std::shared_ptr<Display::LogRunList>> readLogDirectory() override
    {
        return {note("readLogDirectory"), std::make_shared<Display::LogRunList>()};
    }
    std::tuple<Error, std::string> getBootCodeVersion() override { return {note("getBootCodeVersion"), "01B01"}; }

    std::vector<std::string> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::function<Error(const Display::StreamPtr&)> download;

private:
    Error note(const char* call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call);
        return {};
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class ScriptedDevice final : public Display::DriverFactory
{
public:
    explicit ScriptedDevice(std::shared_ptr<ScriptedDriver> driver) : m_driver(std::move(driver)) {}
    std::pair<Error, Display::DriverPtr> open() const override { return {Error{}, m_driver}; }
    Display::DriverInfoPtr driverInfo() const override { return m_driver->driverInfo(); }
    bool isSameDevice(const DriverFactory& other) const override { return &other == this; }

private:
    std::shared_ptr<ScriptedDriver> m_driver;
};

// Answers every question with what the test set and records the questions in order.
class TestOwner final : public Display::TaskCallback
{
public:
    Display::DriverFactoryPtr currentDevice() override { return device; }
    UserTaskAnswer confirmEraseLog(Display::Task&) override
    {
        asked.push_back("eraseLog");
        return eraseLogAnswer;
    }
    UserTaskAnswer confirmSetupSize(Display::Task&, std::uint64_t required, std::uint64_t available) override
    {
        asked.push_back("setupSize " + std::to_string(required) + " " + std::to_string(available));
        return setupSizeAnswer;
    }
    UserTaskAnswer confirmDisplayType(Display::Task&, const Display::DeviceInfo& device,
                                      std::uint16_t setupDisplayType) override
    {
        asked.push_back("displayType " + std::to_string(device.displayType()) + " " + std::to_string(setupDisplayType));
        return displayTypeAnswer;
    }
    UserTaskAnswer confirmFirmwareUpdate(Display::Task&, const Display::DeviceInfo&, const FirmwareImage&) override
    {
        asked.push_back("firmwareUpdate");
        return firmwareAnswer;
    }
    UserTaskAnswer confirmLegacyBootloaderUpdate(Display::Task&, const Display::DeviceInfo&, const FirmwareImage&) override
    {
        asked.push_back("legacyBootloader");
        return UserTaskAnswer::Cancel;
    }
    FirmwareImage newestFirmware(const Display::DeviceInfo&) override
    {
        asked.push_back("newestFirmware");
        return newest;
    }
    std::vector<FirmwareImage> firmwareFiles(const Display::DeviceInfo&, int) override { return {}; }
    void taskFinished(Display::Task&, const kelm::String&) override {}

    Display::DriverFactoryPtr device;
    UserTaskAnswer eraseLogAnswer = UserTaskAnswer::Proceed;
    UserTaskAnswer setupSizeAnswer = UserTaskAnswer::Proceed;
    UserTaskAnswer displayTypeAnswer = UserTaskAnswer::Proceed;
    UserTaskAnswer firmwareAnswer = UserTaskAnswer::Proceed;
    FirmwareImage newest;
    std::vector<std::string> asked;
};

// A task's lines as the message signal gave them.
struct Line
{
    Level level;
    std::wstring text;
};

class Lines
{
public:
    void connect(Display::Task& task)
    {
        task.message.connect([this](Level level, const kelm::String& text) { m_lines.push_back({level, text.toStdWString()}); });
    }
    const std::vector<Line>& all() const { return m_lines; }
    std::vector<std::wstring> texts() const
    {
        std::vector<std::wstring> out;
        for (const Line& line : m_lines)
            out.push_back(line.text);
        return out;
    }
    bool has(const std::wstring& text) const { return index(text).has_value(); }
    // The first line that begins with prefix.
    std::optional<std::size_t> index(const std::wstring& prefix) const
    {
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].text.rfind(prefix, 0) == 0)
                return i;
        return std::nullopt;
    }
    std::size_t count(const std::wstring& prefix) const
    {
        std::size_t n = 0;
        for (const Line& line : m_lines)
            n += line.text.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    std::vector<Line> m_lines;
};

// For what happens on another thread without an event for the loop: handles the pending
// events and checks again every millisecond; false after the loop's time-out.
inline bool pollUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        testsupport::runPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether this process holds a descriptor open on the file.
inline bool isOpenInThisProcess(const std::filesystem::path& file)
{
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == wanted)
            return true;
    }
    return false;
}

inline const std::wstring WaitLine = L"Waiting for device.  This may take as long as a minute...";

// A running service, a fake display and the owner whose device it is.
class TaskFixture : public ::testing::Test
{
protected:
    explicit TaskFixture(Display::DriverInfoPtr model = loggerModel())
        : m_device(std::make_shared<FakeDisplayDevice>(m_display, std::move(model)))
    {
        m_owner.device = m_device;
        m_thread->start();
    }

    Display::TaskParams params(const kelm::String& name = L"Test task")
    {
        return Display::TaskParams{&m_service, &m_owner, UserTaskContext(nullptr, name, nullptr), {}};
    }

    // Starts the task and runs the event loop until it has finished.
    void run(Display::Task& task)
    {
        m_lines.connect(task);
        task.start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task.state().load() > 2; }));
    }

    displaytest::FakeDisplay m_display;
    Display::DriverService m_service;
    std::unique_ptr<Display::DriverServiceThread> m_thread = std::make_unique<Display::DriverServiceThread>(m_service);
    std::shared_ptr<FakeDisplayDevice> m_device;
    TestOwner m_owner;
    Lines m_lines;
    testsupport::TempDir m_folder;
};

} // namespace tasktest
