// Downloading the setup document a display keeps: the file is whole and closed before the
// end is reported, a refused display makes no file, a destination that cannot be made and a
// display with nothing kept fail with their texts, and a cancel leaves a closed, partial file.

#include "tasks/display_downloadsetuptask.h"

#include "link/display_commandrecord.h"
#include "link/test_linkfixture.h"
#include "tasks/test_taskfixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tasktest;
using displaytest::pattern;

// Runs the download task against the fixture's fake display, or against a scripted driver where
// the transfer has to pause midway. Each test prepares what the display keeps, builds the task for
// a path in the fixture's folder and runs it to its end. It then compares the task's state and
// error with what became of the file. Whether this process still has the file open is checked as
// well as its content.
class DisplayTaskDownload : public TaskFixture
{
protected:
    std::shared_ptr<Display::DownloadSetupTask> makeTask(const std::filesystem::path& destination,
                                                         std::set<std::uint32_t> productLines = {})
    {
        Display::TaskParams taskParams = params(L"Download setup");
        // Left empty by the tests that are not about the product line; those tasks get past the
        // check and on to the file and the transfer.
        taskParams.supportedProductLines = std::move(productLines);
        return std::make_shared<Display::DownloadSetupTask>(taskParams, pathText(destination));
    }
};

TEST_F(DisplayTaskDownload, TheKeptSetupArrivesWholeInAFileClosedBeforeTheEnd)
{
    std::vector<std::uint8_t> kept = pattern(9000, 41);
    // Copied before the size goes in, so the two vectors differ only in their first four bytes:
    // the display keeps the length 9000 there, while the file must hold the four letters set
    // below.
    std::vector<std::uint8_t> expected = kept;
    Display::putUint32(kept, 0, static_cast<std::uint32_t>(kept.size()));
    expected[0] = 'O';
    expected[1] = 'B';
    expected[2] = 'S';
    expected[3] = 'I';
    m_display.setOriginalSetup(kept);

    const std::filesystem::path destination = m_folder / "downloaded.ksm";
    const auto task = makeTask(destination, {loggerModel()->editionId()});
    // Starts as true so that the check fails if the finished signal never arrives.
    bool openAtTheEnd = true;
    std::string atTheEnd;
    // The file is examined inside the signal, since looking after run() would also pass if the
    // task closed it only after reporting the end.
    task->finished.connect([&] {
        openAtTheEnd = isOpenInThisProcess(destination);
        atTheEnd = testsupport::readFile(destination);
    });
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_FALSE(openAtTheEnd);
    EXPECT_EQ(atTheEnd, std::string(expected.begin(), expected.end()));
    EXPECT_THAT(m_lines.texts(), testing::ElementsAre(L"Starting task: Download setup", L"Opening display driver",
                                                      L"Reading bootloader version", L"01B01",
                                                      L"Reading device information", L"Firmware: PX4-68  01x00",
                                                      L"Serial: 1234"));
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
}

TEST_F(DisplayTaskDownload, ARefusedDisplayEndsBeforeTheFileIsMade)
{
    const std::filesystem::path destination = m_folder / "refused.ksm";
    // One above the display's own id, so the set is not empty but does not contain this display.
    const auto task = makeTask(destination, {loggerModel()->editionId() + 1});
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_EQ(task->errorText().toStdWString(), L"Display type is not supported for this action");
    // A missing file shows that the refusal came before the destination was created, not merely
    // before the transfer.
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(DisplayTaskDownload, FailuresEndWithTheirTextAndNoOpenFile)
{
    // The first case has a setup to fetch but no parent folder to create the file in; the second
    // has a good path but a display that keeps nothing.
    struct Case
    {
        std::filesystem::path destination;
        bool keepSomething;
        std::int32_t code;
        std::string text;
    } cases[] = {
        {m_folder / "no such folder" / "setup.ksm", true, Error::Failed, "Failed to open file"},
        {m_folder / "nothing.ksm", false, Error::NoData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.string());
        m_display.setOriginalSetup(c.keepSomething ? pattern(3000, 2) : std::vector<std::uint8_t>{});
        const auto task = makeTask(c.destination);
        task->start();
        // States above 2 count as ended. Waiting for any of them lets a wrong outcome show in the
        // checks below instead of as a time-out.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), Job::Failed);
        EXPECT_EQ(task->lastError().code, c.code);
        EXPECT_THAT(task->errorText().toUtf8(), testing::HasSubstr(c.text));
        // Whether a failed download leaves a file behind is not laid down here, only that it is
        // not left open.
        if (std::filesystem::exists(c.destination))
            EXPECT_FALSE(isOpenInThisProcess(c.destination));
    }
}

TEST_F(DisplayTaskDownload, ACancelUnderTheTransferLeavesAClosedPartialFile)
{
    auto driver = std::make_shared<ScriptedDriver>(loggerModel());
    // Set by the thread that runs the transfer and read by the test's thread, hence atomic.
    std::atomic<bool> halfWritten{false};
    driver->download = [&](const Display::StreamPtr& stream) {
        const std::vector<std::uint8_t> half = pattern(1000, 3);
        // Announces twice what is written before the cancel; the file must still end at 1000
        // bytes, so the announced size must not stretch it.
        stream->setSize(2000);
        if (Error error = stream->write(half.data(), half.size()); !error.succeeded())
            return error;
        halfWritten = true;
        // Until the task closes the stream under the transfer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline keeps a cancel that fails to close the stream from hanging the test.
        while (!stream->isClosed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Comes after the stream was closed, so these bytes must not reach the file; had they done
        // so, its size would be 2000.
        return stream->write(half.data(), half.size());
    };
    m_owner.device = std::make_shared<ScriptedDevice>(driver);
    const std::filesystem::path destination = m_folder / "partial.ksm";
    const auto task = makeTask(destination);
    task->start();
    // Cancelling before the first half is written would leave the final file size to chance.
    ASSERT_TRUE(pollUntil([&] { return halfWritten.load(); }));
    task->cancel();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));

    EXPECT_EQ(task->state().load(), Job::Aborted);
    EXPECT_EQ(task->errorText().toStdWString(), L"Aborted");
    EXPECT_FALSE(isOpenInThisProcess(destination));
    EXPECT_EQ(std::filesystem::file_size(destination), 1000u);
}

} // namespace
