// The OBDII scan against the fake display: the applet goes on, the user is told to unplug and
// to plug the display in again (seen through the device list), the scan log comes back into
// "OBDII" in the documents folder and the application firmware is programmed back.
#include "tasks/display_obdscantask.h"

#include "../controller/test_controllerfixture.h"
#include "devices/display_driverfactories.h"
#include "tasks/test_taskfixture.h"

#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using controllertest::DriverFactoryPtr;
using Display::Error;

const Display::DriverInfoPtr& px2Model()
{
    // A model with firmware prefixes that answers the device-information command.
    static const Display::DriverInfoPtr model = Display::DriverInfo::findByName(L"JQV PX-2v2");
    return model;
}

// The fake display over TCP as a display with a serial number: the same display whenever the
// serial is the same.
class SerialDisplay final : public Display::DriverFactory
{
public:
    SerialDisplay(const displaytest::FakeDisplay& display, std::string serial,
                  Display::DriverInfoPtr model = px2Model())
        : m_link(display, model), m_model(std::move(model)), m_serial(std::move(serial))
    {
    }
    std::pair<Error, Display::DriverPtr> open() const override { return m_link.open(); }
    Display::DriverInfoPtr driverInfo() const override { return m_model; }
    bool isSameDevice(const DriverFactory& other) const override
    {
        const auto* const same = dynamic_cast<const SerialDisplay*>(&other);
        return same != nullptr && same->m_serial == m_serial;
    }
    kelm::String serialNumber() const override { return kelm::String::fromUtf8(m_serial); }

private:
    tasktest::FakeDisplayDevice m_link;
    Display::DriverInfoPtr m_model;
    std::string m_serial;
};

class ObdScanTaskTest : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        firmware = Display::DriverController::firmwareFolder().toUtf8();
        obdFolder = std::filesystem::path(kelm::DocumentsPath(L"OBDII", false).toUtf8());
        std::filesystem::create_directories(firmware);
        write(firmware / "PX2-OBDII_Applet-01x00.bin", 700);
        write(firmware / "PX2-APP16x01.bin", 1300);
        display.setFirmware("PX2", "16x01");
        display.setAppletLog(log);
        enumerate({plugged("S1")});
    }
    void TearDown() override
    {
        // What the task said, for a failure's report.
        if (HasFailure()) {
            for (const std::wstring& line : lines.texts())
                std::wcerr << line << L"\n";
        }
        std::filesystem::remove_all(firmware);
        std::filesystem::remove_all(obdFolder);
    }

    static void write(const std::filesystem::path& path, std::size_t size)
    {
        std::ofstream(path, std::ios::binary) << std::string(size, 'f');
    }
    DriverFactoryPtr plugged(const std::string& serial) { return std::make_shared<SerialDisplay>(display, serial); }

    std::shared_ptr<Display::ObdScanTask> start()
    {
        auto task = std::dynamic_pointer_cast<Display::ObdScanTask>(controller->createObdScanTask());
        task->statusText.connect([this](const kelm::String& text) { prompts.push_back(text.toStdWString()); });
        lines.connect(*task);
        task->start();
        return task;
    }
    bool reaches(const Display::ObdScanTask& task, std::int32_t stage)
    {
        return testsupport::runEventLoopUntil([&] { return task.stage() >= stage || task.state().load() > 2; }) &&
               task.stage() == stage;
    }

    displaytest::FakeDisplay display;
    const std::vector<std::uint8_t> log{'O', 'B', 'D', 0, 1, 2, 3};
    std::filesystem::path firmware;
    std::filesystem::path obdFolder;
    std::vector<std::wstring> prompts;
    tasktest::Lines lines;
};

TEST_F(ObdScanTaskTest, UnplugAndReplugFetchTheLogAndTheApplicationIsProgrammedBack)
{
    const auto task = start();
    ASSERT_TRUE(reaches(*task, Display::ObdScanTask::WaitingForUnplug)) << task->errorText().toUtf8();
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Turn key on and unplug USB cable to begin scan..."}));
    EXPECT_EQ(task->progress(), -1.0);
    EXPECT_TRUE(lines.has(L"OBDII Scan applet: PX2-OBDII_Applet 01x00"));
    EXPECT_TRUE(lines.has(L"Uploading ODBII scan applet..."));

    // Unplugged: the reconnect prompt.
    enumerate({});
    ASSERT_EQ(task->stage(), Display::ObdScanTask::WaitingForReplug);
    // Another display is not the one the scan ran on.
    enumerate({plugged("S2")});
    EXPECT_EQ(task->stage(), Display::ObdScanTask::WaitingForReplug);
    // The same one again: download and restore.
    enumerate({plugged("S2"), plugged("S1")});
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Turn key on and unplug USB cable to begin scan...", L"",
                                                  L"When scan is complete, reconnect USB cable to download scan...", L""}));
    EXPECT_TRUE(lines.has(L"Connecting..."));
    EXPECT_TRUE(lines.has(L"Downloading scan..."));

    // The log under its time stamp, with the display's bytes.
    const std::filesystem::path logFile(task->logFile().toUtf8());
    EXPECT_EQ(logFile.parent_path(), obdFolder);
    EXPECT_EQ(logFile.extension(), ".obdiilog");
    EXPECT_EQ(logFile.stem().string().size(), 15U);
    std::ifstream in(logFile, std::ios::binary);
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.begin() + std::min(stored.size(), log.size())), log);
    EXPECT_EQ(delegate.finishedLogs, (std::vector<kelm::String>{task->logFile()}));

    // The applet went on, then the application image back.
    const std::vector<std::uint64_t> phases = display.dataPhaseBytes();
    ASSERT_GE(phases.size(), 2U);
    EXPECT_GE(phases[phases.size() - 2], 700U);
    EXPECT_LT(phases[phases.size() - 2], 1300U);
    EXPECT_GE(phases.back(), 1300U);
    EXPECT_EQ(task->progress(), 1.0);
}

TEST_F(ObdScanTaskTest, CancelWhileWaitingForTheUserEndsAtOnce)
{
    const auto task = start();
    ASSERT_TRUE(reaches(*task, Display::ObdScanTask::WaitingForUnplug));
    task->cancel();
    EXPECT_EQ(task->state().load(), Job::Aborted);
    // The list changing afterwards does nothing more.
    enumerate({});
    EXPECT_EQ(task->stage(), Display::ObdScanTask::WaitingForUnplug);
    EXPECT_TRUE(delegate.finishedLogs.empty());
}

TEST_F(ObdScanTaskTest, AnAbsentDisplayGoesStraightToTheReconnectPrompt)
{
    // The display leaves the list before the applet is programmed: the enumeration asked for
    // during the firmware question runs on the service thread ahead of the upload.
    display.setFirmware("PX2", "16x00");
    write(firmware / "PX2-APP16x00.bin", 900);
    delegate.firmwareAnswer = UserTaskAnswer::Skip;
    delegate.onFirmwareQuestion = [this] {
        enumerator->set({});
        model().requestDeviceListUpdate();
    };
    const auto task = start();
    ASSERT_TRUE(reaches(*task, Display::ObdScanTask::WaitingForReplug));
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Turn key on and unplug USB cable to begin scan...",
                                                  L"When scan is complete, reconnect USB cable to download scan..."}));
    task->cancel();
    EXPECT_EQ(task->state().load(), Job::Aborted);
}

TEST_F(ObdScanTaskTest, MissingImagesOrANewerDisplayFirmwareFail)
{
    struct Case
    {
        const char* remove;
        const char* displayVersion;
        const wchar_t* error;
    } cases[] = {
        {"PX2-OBDII_Applet-01x00.bin", "16x01", L"OBDII scan applet firmware not found."},
        {nullptr, "17x00", L"Installed display application firmware is older than the firmware in the display."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayVersion);
        if (c.remove != nullptr)
            std::filesystem::remove(firmware / c.remove);
        display.setFirmware("PX2", c.displayVersion);
        const auto task = start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), Job::Failed);
        EXPECT_EQ(task->errorText(), c.error);
        EXPECT_EQ(task->stage(), Display::ObdScanTask::ChoosingImages);
        write(firmware / "PX2-OBDII_Applet-01x00.bin", 700);
    }
}

TEST_F(ObdScanTaskTest, AnOlderDisplayFirmwareIsUpdatedOnlyWhenTheUserAgrees)
{
    // The display runs 16x00, which no image matches: the question is the required update.
    display.setFirmware("PX2", "16x00");
    delegate.firmwareAnswer = UserTaskAnswer::Cancel;
    auto task = start();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_EQ(task->state().load(), Job::Aborted);
    EXPECT_EQ(delegate.asked.back(), "confirmRequiredFirmwareUpdate");

    // With an image of the installed version the question is the plain update offer.
    write(firmware / "PX2-APP16x00.bin", 900);
    delegate.firmwareAnswer = UserTaskAnswer::Skip;
    task = start();
    ASSERT_TRUE(reaches(*task, Display::ObdScanTask::WaitingForUnplug));
    EXPECT_EQ(delegate.asked.back(), "confirmFirmwareUpdate");
    task->cancel();
}

TEST_F(ObdScanTaskTest, AnUnreadableFirmwareVersionAsksForTheRequiredUpdate)
{
    // This model does not answer the device-information command: its firmware version reads
    // as absent, and no image matches it.
    const DriverFactoryPtr legacy = std::make_shared<SerialDisplay>(display, "S9", Display::DriverInfo::findByName(L"JQV PX-2"));
    enumerate({legacy});
    controller->setCurrentDevice(legacy);
    delegate.firmwareAnswer = UserTaskAnswer::Cancel;
    const auto task = start();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_TRUE(lines.has(L"Device is running old bootloader code so the firmware version can not be detected."));
    EXPECT_EQ(delegate.asked.back(), "confirmRequiredFirmwareUpdate");
    EXPECT_EQ(task->state().load(), Job::Aborted);
}

TEST_F(ObdScanTaskTest, TheSimulatedDisplaySkipsTheScan)
{
    const DriverFactoryPtr simulated = std::make_shared<Display::FakeDriverFactory>(px2Model());
    enumerate({simulated});
    controller->setCurrentDevice(simulated);
    const auto task = start();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_TRUE(task->logFile().empty());
    EXPECT_EQ(delegate.finishedLogs, (std::vector<kelm::String>{kelm::String()}));
    EXPECT_FALSE(lines.has(L"Downloading scan..."));
}

} // namespace
