// The task base: progress from the registered streams, -1 while waiting for the device, the
// end reached exactly once with its line and signals, a cancel before the first step that
// posts nothing, the device information lines, the product-line check, a line from the
// service thread in order with the command results, and the firmware step with its checksum
// line.

#include "tasks/display_task.h"

#include "display_memorystream.h"
#include "link/test_linkfixture.h"
#include "tasks/test_taskfixture.h"

#include "export/setup_lockedsetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tasktest;
using displaytest::MemoryStream;
using testing::ElementsAre;

// The base's steps in reach of a test.
class ProbeTask final : public Display::Task
{
public:
    explicit ProbeTask(const Display::TaskParams& params) : Task(params) {}

    // Starts a chain in which each result handler begins the next step: open the driver, read the
    // boot code version, read the device information, then either wait for the device or upload
    // firmware. The chain ends in complete, which run depends on to return before its time-out.
    void start() override
    {
        logStart();
        asyncOpenDriver(wrap([this] { getBootCodeVersion(); }));
    }
    void afterGetBootCodeVersion() override { getDeviceInfo(); }
    // The branch hangs on the path alone: empty takes the wait and passes its own continuation,
    // while a path takes the upload, which ends through afterUploadFirmware.
    void afterGetDeviceInfo() override
    {
        if (firmware.empty())
            waitForDeviceReady([this] { complete(Error{}); });
        else
            uploadFirmware(firmware);
    }
    void afterUploadFirmware() override { complete(Error{}); }

    using Task::checkDisplayType;
    using Task::complete;
    using Task::logDeviceInfo;
    void addStream(const Display::StreamPtr& stream) { registerStream(stream); }
    // Sets the flag directly, so a test can look at the indeterminate progress without a device to
    // wait for.
    void setIndeterminate(bool on) { m_indeterminate = on; }
    void setSupported(std::set<std::uint32_t> lines) { m_supportedProductLines = std::move(lines); }

    // Read once the device information has arrived, so a test sets it before start.
    kelm::String firmware;
};

class DisplayTaskBase : public TaskFixture
{
protected:
    std::shared_ptr<ProbeTask> probe() { return std::make_shared<ProbeTask>(params(L"Probe")); }
};

TEST_F(DisplayTaskBase, ProgressFollowsTheStreamsTheWaitAndTheEnd)
{
    const auto task = probe();
    EXPECT_DOUBLE_EQ(task->progress(), 0.1);   // running, no stream

    const auto first = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(1000));
    const auto second = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(3000));
    task->addStream(first);
    task->addStream(second);
    // Holds the larger of the two reads below, 1000 bytes.
    std::vector<std::uint8_t> sink(1000);
    ASSERT_EQ(first->read(sink.data(), 500).code, Error::Succeeded);
    ASSERT_EQ(second->read(sink.data(), 1000).code, Error::Succeeded);
    // The bytes read are summed over both streams and scaled into the range above 0.1: (500 +
    // 1000) / (1000 + 3000) = 0.375, and 0.1 + 0.9 * 0.375 = 0.4375. Averaging the two streams'
    // own fractions would give 0.475 instead.
    EXPECT_DOUBLE_EQ(task->progress(), 0.4375);

    task->setIndeterminate(true);
    // The flag overrides the streams, although they still stand at 1500 of 4000 bytes.
    EXPECT_DOUBLE_EQ(task->progress(), -1.0);
    task->setIndeterminate(false);

    // Streams of no size measure nothing.
    const auto empty = probe();
    // The total size is zero here, so the fraction must not be computed by dividing by it;
    // progress stays at the starting 0.1.
    empty->addStream(std::make_shared<MemoryStream>());
    EXPECT_DOUBLE_EQ(empty->progress(), 0.1);

    task->complete(Error{});
    // The end counts as 1.0 even though the streams were not read to their end.
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
}

// Calls complete directly, without start, so the lines and signals seen here come from the ending
// alone. An error without text gets a default one for its code, while a text that is given is kept
// unchanged.
TEST_F(DisplayTaskBase, CompleteEndsWithTheCodesStateAndText)
{
    struct Case
    {
        Error error;
        Job::State state;
        std::wstring text;
    } cases[] = {
        {Error{}, Job::Succeeded, L""},
        {Error{Error::Aborted, {}}, Job::Aborted, L"Aborted"},
        {Error{Error::Failed, {}}, Job::Failed, L"Failed"},
        {Error{Error::DeviceWriteError, L"Error writing to device (cable)"}, Job::Failed, L"Error writing to device (cable)"},
    };
    for (const Case& c : cases) {
        const auto task = probe();
        Lines lines;
        lines.connect(*task);
        std::vector<std::string> signals;
        // failed comes before finished and still sees the task running, so a handler that needs
        // the final state has to use finished, where the new state is already stored.
        task->failed.connect([&](const Error& error) {
            signals.push_back("failed " + std::to_string(error.code));
            EXPECT_EQ(task->state().load(), Job::Running);   // the state is stored last
        });
        task->finished.connect([&] { signals.push_back("finished " + std::to_string(task->state().load())); });
        task->complete(c.error);

        EXPECT_EQ(task->state().load(), c.state) << c.text;
        EXPECT_EQ(task->errorText().toStdWString(), c.text);
        EXPECT_FALSE(task->isRunning());
        if (c.state == Job::Succeeded) {
            EXPECT_TRUE(lines.all().empty());
            // The number is the stored state: Succeeded prints as 3. The end states lie above 2,
            // which is why the loops in these tests wait for a state greater than 2.
            EXPECT_THAT(signals, ElementsAre("finished 3"));
        } else {
            ASSERT_EQ(lines.all().size(), 1u);
            EXPECT_EQ(lines.all()[0].level, Level::Error);
            EXPECT_EQ(lines.all()[0].text, c.text);
            // The order matters as well as the content: one failed with the error code, then one
            // finished with the state.
            EXPECT_THAT(signals, ElementsAre("failed " + std::to_string(c.error.code), "finished " + std::to_string(c.state)));
        }
    }
}

TEST_F(DisplayTaskBase, CancelBeforeStartAbortsAtTheFirstStepWithoutACommand)
{
    // A service without its thread: nothing posted could run, and the queue shows it.
    Display::DriverService idle;
    TestOwner owner;
    owner.device = m_device;
    const auto task = std::make_shared<ProbeTask>(Display::TaskParams{&idle, &owner, UserTaskContext(nullptr, L"Probe", nullptr), {}});
    Lines lines;
    lines.connect(*task);
    task->cancel();
    task->start();

    // Checked straight after start with no event loop in between, so the abort has to happen
    // inside start itself.
    EXPECT_EQ(task->state().load(), Job::Aborted);
    EXPECT_EQ(task->errorText().toStdWString(), L"Aborted");
    // The opening line still appears because the cancel takes effect at the step, after its line
    // is written; the zero counts below show that no command was queued and no device opened.
    EXPECT_THAT(lines.texts(), ElementsAre(L"Starting task: Probe", L"Opening display driver", L"Aborted"));
    EXPECT_EQ(idle.counts().pending, 0u);
    EXPECT_EQ(m_device->opens.load(), 0);
    EXPECT_TRUE(task->wait() == false);
}

TEST_F(DisplayTaskBase, NoDeviceFailsWithCodeSeven)
{
    // With a null device the owner has nothing to open, and the task must still reach its end, or
    // run would time out.
    m_owner.device = nullptr;
    const auto task = probe();
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_EQ(task->lastError().code, Error::DriverNotOpen);
    EXPECT_EQ(task->errorText().toStdWString(), L"Driver is not open");
}

TEST_F(DisplayTaskBase, AChainReadsTheDeviceAndIsIndeterminateOnlyWhileWaiting)
{
    const auto task = probe();
    std::vector<double> progressAtLines;
    // Samples the progress at the moment a line is emitted. A line written while the indeterminate
    // flag was set would record -1 and fail the comparison with 0.1 below. The chain registers no
    // stream, so 0.1 is the expected value up to the end.
    task->message.connect([&](Level, const kelm::String&) { progressAtLines.push_back(task->progress()); });
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_THAT(m_lines.texts(), ElementsAre(L"Starting task: Probe", L"Opening display driver", L"Reading bootloader version",
                                             L"01B01", L"Reading device information", L"Firmware: PX4-68  01x00",
                                             L"Serial: 1234", WaitLine));
    EXPECT_EQ(task->bootCodeVersion().text(), "01B01");
    EXPECT_EQ(task->deviceInfo().serial, 1234u);
    // The flag was put back after the wait; no line saw it set.
    EXPECT_FALSE(task->isIndeterminate());
    for (double value : progressAtLines)
        EXPECT_DOUBLE_EQ(value, 0.1);
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
    // wait returns true for this success, against false for the aborted task above.
    EXPECT_TRUE(task->wait());
}

// A zero OEM serial means there is none, and the device serial is printed as the serial. Otherwise
// the OEM number takes that line and the device serial moves to the PCB line. 4000000000 is above
// the signed 32-bit limit of 2147483647, so printing it as signed would give -294967296.
TEST_F(DisplayTaskBase, DeviceInformationLinesNameTheOemSerialFirst)
{
    struct Case
    {
        std::uint32_t oemSerial;
        std::vector<std::wstring> lines;
    } cases[] = {
        {0, {L"Firmware: PX4-68  01x00", L"Serial: 77"}},
        {4000000000u, {L"Firmware: PX4-68  01x00", L"Serial: 4000000000", L"PCB Serial: 77"}},
    };
    for (const Case& c : cases) {
        const auto task = probe();
        Lines lines;
        lines.connect(*task);
        Display::DeviceInfo info;
        info.firmware = "PX4-68  01x00";
        info.serial = 77;
        info.oemSerial = c.oemSerial;
        task->logDeviceInfo(info);
        EXPECT_EQ(lines.texts(), c.lines);
    }
}

// The set holds edition ids: an empty one accepts the display, one with the model's id accepts it,
// and one with only id + 1 refuses it.
TEST_F(DisplayTaskBase, SupportedProductLinesRefuseOtherDisplays)
{
    struct Case
    {
        std::set<std::uint32_t> lines;
        bool accepted;
    } cases[] = {
        {{}, true},
        {{loggerModel()->editionId()}, true},
        {{loggerModel()->editionId() + 1}, false},
    };
    for (const Case& c : cases) {
        const auto task = probe();
        task->setSupported(c.lines);
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load() == Job::Succeeded, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(task->errorText().toStdWString(), L"Display type is not supported for this action");
            // The refusal comes before the wait step, so its line must be missing.
            EXPECT_FALSE(lines.has(WaitLine));
        }
    }

    // Without a driver and without device information there is no model to look at.
    const auto none = probe();
    // Called without start, so no driver was opened. The check then fails the task itself and
    // returns false, with a text that differs from the one for a wrong model.
    none->setSupported({1});
    EXPECT_FALSE(none->checkDisplayType());
    EXPECT_EQ(none->errorText().toStdWString(), L"Display type is not supported for this action (invalid driver info)");
    const auto open = probe();
    EXPECT_TRUE(open->checkDisplayType());   // an empty set takes even that
}

// A transfer that reports a line from the service thread while it runs.
class ReportingTask final : public Display::Task
{
public:
    explicit ReportingTask(const Display::TaskParams& params) : Task(params) {}
    void start() override
    {
        // The first function runs on the service thread and uses report for its line; the second
        // is the result handler and may use info and complete.
        post(
            [this] {
                report(Level::Warning, L"from the service thread");
                return Error{};
            },
            wrap([this] {
                info(L"result handled");
                complete(Error{});
            }));
    }
};

TEST_F(DisplayTaskBase, ALineFromTheServiceThreadComesBeforeTheResultOfItsCommand)
{
    const auto task = std::make_shared<ReportingTask>(params());
    run(*task);
    // The reported line has to take the same ordered way back as the result, or it could arrive
    // after the handler's line.
    ASSERT_EQ(m_lines.all().size(), 2u);
    EXPECT_EQ(m_lines.all()[0].level, Level::Warning);
    EXPECT_EQ(m_lines.all()[0].text, L"from the service thread");
    EXPECT_EQ(m_lines.all()[1].text, L"result handled");
}

TEST_F(DisplayTaskBase, AContinuationThatThrowsFailsTheTaskWithItsText)
{
    struct Throwing final : Display::Task
    {
        explicit Throwing(const Display::TaskParams& params, bool standard) : Task(params), standard(standard) {}
        void start() override
        {
            // wrap is what turns an exception from the continuation into a failed task; the
            // handler throws before any complete, so without that the task would not end.
            post([] { return Error{}; }, wrap([this] {
                     if (standard)
                         throw std::runtime_error("standard failure");
                     throw kelm::Exception(L"own failure");
                 }));
        }
        bool standard;
    };
    // Covers both exception types, since the text has to be taken from a standard exception and
    // from the library's own.
    for (const bool standard : {false, true}) {
        const auto task = std::make_shared<Throwing>(params(), standard);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->lastError().code, Error::Failed);
        EXPECT_EQ(task->errorText().toStdWString(), standard ? L"standard failure" : L"own failure");
    }
}

TEST_F(DisplayTaskBase, FirmwareIsProgrammedWithItsSizeAndTheChecksumWhereTheTypeAsksForIt)
{
    // 1536 bytes are 1.5 * 1024, which gives the "1.50 KiB" in the programming line.
    const std::vector<std::uint8_t> image = displaytest::pattern(1536, 4);
    const std::filesystem::path file = m_folder / "PX4-68-02x00.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the task opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());

    for (const bool fia : {false, true}) {
        // A new display for each pass, because the first upload changes the reported firmware and
        // would satisfy the final check of the second pass early.
        displaytest::FakeDisplay display;
        auto device = std::make_shared<FakeDisplayDevice>(display, loggerModel());
        TestOwner owner;
        owner.device = device;
        const auto task = std::make_shared<ProbeTask>(Display::TaskParams{&m_service, &owner, UserTaskContext(nullptr, L"Probe", nullptr), {}});
        task->firmware = pathText(file);
        std::uint16_t asked = 0xFFFF;
        // Set before start; the task asks it for the definition of the display's type, and the
        // flag in the answer decides whether the checksum line is written.
        task->setDefinitionLookup([&](std::uint16_t type) {
            asked = type;
            DisplayDefinition definition;
            definition.fiaChecksum = fia;
            return definition;
        });
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
        EXPECT_EQ(asked, loggerModel()->displayTypeId());

        const auto opening = lines.index(L"Opening firmware: ");
        const auto programming = lines.index(L"Programming firmware (1.50 KiB)");
        const auto done = lines.index(L"Successfully programmed firmware.");
        // Stops here if a line is missing, since the optionals are dereferenced next.
        ASSERT_TRUE(opening && programming && done);
        EXPECT_LT(*opening, *programming);
        EXPECT_EQ(*done, *programming + 1);
        const auto checksum = lines.index(L"Firmware FIA checksum: ");
        EXPECT_EQ(checksum.has_value(), fia);
        if (fia) {
            // The checksum line sits directly before the programming line, so it is written before
            // the upload begins.
            EXPECT_EQ(*checksum, *programming - 1);
            EXPECT_EQ(lines.all()[*checksum].text,
                      L"Firmware FIA checksum: " + kelm::String(setupBinaryChecksum(image).c_str()).toStdWString());
        }
        // The display may take up the new firmware a little after the task has succeeded, so the
        // version is awaited.
        EXPECT_TRUE(display.waitUntil([](const displaytest::FakeDisplay& d) { return d.deviceInfo().firmware.find("02x00") != std::string::npos; }));
    }
}

TEST_F(DisplayTaskBase, AFirmwareImageThatDoesNotOpenFailsTheTask)
{
    const auto task = probe();
    // Nothing creates this file in the temporary folder. The failure has to come before the
    // programming line, and its text has to name the file.
    task->firmware = pathText(m_folder / "missing.bin");
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_FALSE(m_lines.has(L"Programming firmware"));
    EXPECT_NE(task->errorText().toStdWString().find(L"missing.bin"), std::wstring::npos);
}

} // namespace
