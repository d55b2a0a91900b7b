// Programming a firmware image: the log is looked at only on a model with a logger, and
// emptied only when the user agrees; the image's size and, where the type asks for it, its
// checksum are logged before it goes; the display is waited for at the end.

#include "tasks/display_uploadfirmwaretask.h"

#include "link/test_linkfixture.h"
#include "tasks/test_taskfixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tasktest;
using displaytest::pattern;

class DisplayTaskFirmware : public TaskFixture
{
protected:
    // The stream is a temporary that closes at the end of its statement, so the image is
    // completely on disk before a test makes its task.
    DisplayTaskFirmware()
    {
        const std::vector<std::uint8_t> image = pattern(1536, 51);
        std::ofstream(m_image, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    }

    std::shared_ptr<Display::UploadFirmwareTask> makeTask()
    {
        return std::make_shared<Display::UploadFirmwareTask>(params(L"Upload firmware"), pathText(m_image));
    }

    // Built from the base class's folder, which exists by then, and ready before the constructor's
    // body writes to it.
    std::filesystem::path m_image = m_folder / "PX4-68-03x00.bin";
};

TEST_F(DisplayTaskFirmware, TheLogIsCheckedOnlyWithALoggerAndErasedOnlyWhenTheUserAgrees)
{
    // The first row has log data but no logger, the second a logger but no data; neither may lead
    // to a question. The last two differ only in the answer.
    struct Case
    {
        Display::DriverInfoPtr model;
        bool logHasData;
        UserTaskAnswer answer;
        std::vector<std::wstring> head;   // the lines after "Opening display driver"
        Job::State state;
    } cases[] = {
        {plainModel(), true, UserTaskAnswer::Cancel, {L"Reading bootloader version"}, Job::Succeeded},
        {loggerModel(), false, UserTaskAnswer::Cancel, {L"Checking for log data", L"Reading bootloader version"}, Job::Succeeded},
        {loggerModel(), true, UserTaskAnswer::Proceed, {L"Checking for log data", L"Erasing log", L"Reading bootloader version"}, Job::Succeeded},
        {loggerModel(), true, UserTaskAnswer::Cancel, {L"Checking for log data", L"Aborted"}, Job::Aborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model->name().toUtf8() << c.logHasData << static_cast<int>(c.answer));
        // A fresh display for each row, so that a log emptied or a firmware programmed in one row
        // does not carry over to the next.
        displaytest::FakeDisplay display;
        display.setLogDirectory(c.logHasData ? Display::LogRunList{Display::LogRun{}} : Display::LogRunList{});
        m_owner.device = std::make_shared<FakeDisplayDevice>(display, c.model);
        m_owner.asked.clear();
        m_owner.eraseLogAnswer = c.answer;
        const auto task = makeTask();
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));

        EXPECT_EQ(task->state().load(), c.state) << task->errorText().toUtf8();
        const std::vector<std::wstring> texts = lines.texts();
        // Guards the iterators below. The cancelled row has a head of two lines, so it needs at
        // least four lines in all.
        ASSERT_GE(texts.size(), 2 + c.head.size());
        EXPECT_EQ(texts[1], L"Opening display driver");
        // Compares exactly as many lines as the row lists, starting after the driver's line at
        // index 1. What follows them is left to the checks for success.
        EXPECT_EQ(std::vector<std::wstring>(texts.begin() + 2, texts.begin() + 2 + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
        // The user is asked once when the model has a logger and the log holds data, and otherwise
        // not at all.
        EXPECT_EQ(m_owner.asked.size(), c.model->hasLogger() && c.logHasData ? 1u : 0u);
        if (c.state == Job::Succeeded) {
            EXPECT_EQ(texts.back(), WaitLine);
            EXPECT_EQ(texts[texts.size() - 2], L"Successfully programmed firmware.");
            // The image has 1536 bytes, and 1536 / 1024 is 1.50.
            EXPECT_TRUE(lines.has(L"Programming firmware (1.50 KiB)"));
        }
    }
}

TEST_F(DisplayTaskFirmware, ATypeWithTheChecksumFlagLogsItBeforeTheTransfer)
{
    const auto task = makeTask();
    // Answers with the same definition whatever type is looked up, so the flag is set without
    // depending on the catalogue's entry for this display.
    task->setDefinitionLookup([](std::uint16_t) {
        DisplayDefinition definition;
        definition.fiaChecksum = true;
        return definition;
    });
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    const auto checksum = m_lines.index(L"Firmware FIA checksum: ");
    ASSERT_TRUE(checksum);
    EXPECT_EQ(m_lines.texts()[*checksum + 1], L"Programming firmware (1.50 KiB)");
    // Checks the length of the checksum text, 32 characters after the prefix, and not its value.
    EXPECT_EQ(m_lines.texts()[*checksum].size(), std::wstring(L"Firmware FIA checksum: ").size() + 32);
}

TEST_F(DisplayTaskFirmware, ADisplayOutsideTheProductLinesGetsNoImage)
{
    Display::TaskParams taskParams = params(L"Upload firmware");
    // The one product line allowed is an edition id one above the logger model's, so that model
    // does not belong to it.
    taskParams.supportedProductLines = {loggerModel()->editionId() + 1};
    const auto task = std::make_shared<Display::UploadFirmwareTask>(taskParams, pathText(m_image));
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_EQ(task->errorText().toStdWString(), L"Display type is not supported for this action");
    EXPECT_FALSE(m_lines.has(L"Opening firmware"));
    // The display still reports its starting version, not the 03x00 in the image's file name.
    EXPECT_EQ(m_display.deviceInfo().firmware, "PX4-68  01x00");
}

} // namespace
