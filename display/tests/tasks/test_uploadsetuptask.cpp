// Uploading a setup to the fake display over loopback: the transfers and their waits in order,
// what the display then holds and gives back, the user's file and the open setup left alone
// whatever the end, a dropped link and a cancel under the transfer, the firmware offer, the
// display-type and memory questions with every answer, the export's parameters, raw binaries
// and raw store files, and the files that do not do.

#include "tasks/display_uploadsetuptask.h"

#include "link/display_commandrecord.h"
#include "link/test_linkfixture.h"
#include "tasks/display_downloadsetuptask.h"
#include "tasks/test_taskfixture.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_tempfolder.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "model/kelm_commandhistory.h"
#include "text/kelm_hex.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tasktest;
using displaytest::pattern;
using testing::ElementsAre;

// Reads the file anew at each call, so hashes taken before and after a task show whether the file
// has changed. The hex form is also the one the task's setupHash() is compared with.
std::string sha1Of(const std::filesystem::path& path)
{
    const auto digest = kelm::FileHash<kelm::Sha1>(pathText(path));
    return kelm::BytesToHexString(digest.data(), digest.size());
}

// Replaces an existing file, and closes it before returning because the stream is a temporary.
// Empty bytes give a file of length zero.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Turns file contents read as text into bytes, one for each character, so they can be compared
// with what the display holds.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A store whose root holds the items given: type id and, when set, the value 1063.
void saveStore(const std::filesystem::path& path, const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& items,
               bool detachFirst = false)
{
    // The reference taken here is given back after the save, and the items fetched in between
    // belong to this session.
    const OB5_Session session = OB5_newSession();
    OB5_addRefCount(session);
    const OB5_Item root = OB5_getRoot(session);
    for (const auto& [tid, value] : items) {
        OB5_appendItems(root, tid, 1);
        // The item just appended is the last of its type, so count - 1 finds it even when a type
        // is repeated: two display items get the indexes 0 and 1.
        const OB5_Item item = OB5_getItem(root, tid, OB5_getItemCount(root, tid) - 1);
        if (!value.empty())
            OB5_setValue(item, VID_DATA, value.data(), value.size());
    }
    // Has to follow the loop, because the display item at index 0 must exist before it can be
    // deleted.
    if (detachFirst)
        OB5_deleteItem(OB5_getItem(root, EQUIP_PX76, 0));
    // The location below holds a bare pointer into this string, so the string must live until
    // OB5_save has returned.
    const std::wstring file = path.wstring();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = file.c_str();
    ASSERT_EQ(OB5_save(session, &location, nullptr, 0), OB5_OK);
    OB5_remRefCount(session);
}

// Stands in for the export: records its parameters and writes the binary and, when asked,
// the logger setup into temporary files.
struct RecordingExporter
{
    // 5000 / 1024 is 4.88, the size that the line for the setup transfer shows.
    std::vector<std::uint8_t> binary = pattern(5000, 11);
    // Empty means that the export names no logger setup.
    std::vector<std::uint8_t> logger;
    std::uint64_t fontTableSize = 0;
    std::uint64_t imageSize = 0;
    // Stays empty until the task calls the export, so it also tells whether an export took place
    // at all.
    std::optional<Display::ExportSetupParams> seen;
    Error result;
    // Taken during the call, since the working file's existence at a later time would prove
    // nothing about the export.
    bool sawWorkingFile = false;

    // The function refers back to this object, which must outlive every task that holds it. Its
    // fields are read when the export runs, so a test may change them after making the task.
    Display::SetupExporter exporter()
    {
        return [this](const Display::ExportSetupParams& params) {
            seen = params;
            sawWorkingFile = std::filesystem::exists(params.path.toUtf8());
            Display::ExportedSetupInfo info;
            // A prepared failure returns before any file is made, but after the parameters have
            // been recorded.
            if (!result.succeeded())
                return Display::ExportResult{result, info};
            info.binaryPath = makeTempFileName(L"binary");
            writeBytes(info.binaryPath.toUtf8(), binary);
            // Without logger bytes the path keeps its default, which the task takes as no logger
            // setup to send.
            if (!logger.empty()) {
                info.loggerSetupPath = makeTempFileName(L"logger");
                writeBytes(info.loggerSetupPath.toUtf8(), logger);
            }
            // The binary's size is real; the font table and image sizes are whatever the test has
            // set, so the memory need can be steered without building such data.
            info.binarySize = binary.size();
            info.fontTableSize = fontTableSize;
            info.imageSize = imageSize;
            return Display::ExportResult{Error{}, info};
        };
    }
};

// What the display keeps of a setup binary for a model that carries the length.
std::vector<std::uint8_t> asKept(std::vector<std::uint8_t> binary)
{
    // Works on its own copy, so the caller's binary stays as it was. For the default binary the
    // value put at offset 10 is 5000.
    Display::putUint32(binary, 10, static_cast<std::uint32_t>(binary.size()));
    return binary;
}

// The form in which the logger setup and the original setup are held by the display: the length of
// the bytes passed in, put at offset 0. For a logger setup of 3001 bytes that value is 3001.
std::vector<std::uint8_t> withLengthFirst(std::vector<std::uint8_t> bytes)
{
    Display::putUint32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

class UploadSetupTaskTest : public TaskFixture
{
protected:
    // The model is a parameter so that a derived fixture can run the same helpers against another
    // one.
    explicit UploadSetupTaskTest(Display::DriverInfoPtr model = loggerModel()) : TaskFixture(std::move(model)) {}

    // A saved setup of the type, open as the user has it.
    std::shared_ptr<SetupModel> openSetup(std::uint16_t displayType = 21, const std::string& stem = "setup")
    {
        // Leaves the path of the latest setup in m_setupPath, so a second call makes the tests
        // look at the second file. The stem keeps setups of several types apart.
        const std::shared_ptr<SetupModel> setup = newSetupModel(displayType);
        m_setupPath = m_folder / (stem + "." + setupExtension(displayType).toUtf8());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(setup->saveAs(pathText(m_setupPath)));
        return setup;
    }

    // Without an open setup the options must name a file, or the task fails with "Invalid setup
    // pointer". The recording exporter is put in before the task is handed out, so it stands in
    // place before any start.
    std::shared_ptr<Display::UploadSetupTask> makeTask(Display::UploadSetupOptions options,
                                                       const std::shared_ptr<::Setup>& setup = nullptr)
    {
        Display::TaskParams taskParams{&m_service, &m_owner, UserTaskContext(nullptr, L"Upload setup", setup), {}};
        auto task = std::make_shared<Display::UploadSetupTask>(taskParams, std::move(options));
        task->setExporter(m_export.exporter());
        return task;
    }

    // Set by openSetup; empty in tests that do not call it.
    std::filesystem::path m_setupPath;
    RecordingExporter m_export;
};

TEST_F(UploadSetupTaskTest, OriginalAndLoggerSetupsAreSentEachFollowedByAWaitAndComeBack)
{
    const auto setup = openSetup();
    // Taken after the save and before the upload, as the state that the user's file must still
    // have at the end.
    const std::string userHash = sha1Of(m_setupPath);
    const std::string userBytes = testsupport::readFile(m_setupPath);
    m_export.logger = pattern(3001, 12);

    Display::UploadSetupOptions options;
    options.uploadOriginalSetup = true;
    const auto task = makeTask(options, setup);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();

    const auto binary = m_lines.index(L"Programming setup (4.88 KiB)");
    // The size of the saved file is not fixed by the test, so this line is looked up only as far
    // as the bracket.
    const auto original = m_lines.index(L"Programming original setup (");
    const auto logger = m_lines.index(L"Programming logger setup (2.93 KiB)");
    ASSERT_TRUE(binary && original && logger);
    const std::vector<std::wstring> texts = m_lines.texts();
    EXPECT_EQ(texts[*binary + 1], WaitLine);
    EXPECT_EQ(*original, *binary + 2);
    EXPECT_EQ(texts[*original + 1], WaitLine);
    EXPECT_EQ(*logger, *original + 2);
    EXPECT_EQ(texts[*logger + 1], WaitLine);
    // The wait after the logger setup is the last line: an index of n for the logger line means n
    // + 2 lines in all.
    EXPECT_EQ(texts.size(), *logger + 2);   // success adds no line
    // Erasing belongs to an upload that leaves out the original setup; here the new one is sent
    // instead.
    EXPECT_FALSE(m_lines.has(L"Erasing original setup"));
    EXPECT_LT(*m_lines.index(L"Exporting setup"), *m_lines.index(L"Opening file streams"));

    EXPECT_EQ(m_display.setupBinary(), asKept(m_export.binary));
    EXPECT_EQ(m_display.loggerSetup(), withLengthFirst(m_export.logger));
    // Compared with the bytes of the user's saved file, so the original setup is the document
    // itself and not the exported binary.
    EXPECT_EQ(m_display.originalSetup(), withLengthFirst(bytesOf(userBytes)));
    // The export worked on a copy in the temporary folder, never on the user's file.
    ASSERT_TRUE(m_export.seen);
    EXPECT_TRUE(m_export.sawWorkingFile);
    EXPECT_NE(m_export.seen->path, pathText(m_setupPath));
    // The export reports its progress to the task that started it.
    EXPECT_EQ(m_export.seen->progress, task.get());

    // The display gives the setup document back as the user saved it.
    const std::filesystem::path downloaded = m_folder / "downloaded.ksm";
    const auto download = std::make_shared<Display::DownloadSetupTask>(params(L"Download setup"), pathText(downloaded));
    run(*download);
    ASSERT_EQ(download->state().load(), Job::Succeeded) << download->errorText().toUtf8();
    // The display holds the document with its length put at the front, as checked above, yet the
    // download must match the user's file byte for byte.
    EXPECT_EQ(testsupport::readFile(downloaded), userBytes);
    EXPECT_EQ(sha1Of(m_setupPath), userHash);
    EXPECT_FALSE(setup->isModified());
    EXPECT_EQ(setup->filePath(), pathText(m_setupPath));
}

TEST_F(UploadSetupTaskTest, WithoutOriginalOrLoggerSetupTheOriginalIsErasedAndOneTransferSent)
{
    // Gives the display an original setup first; without it the check for an empty one at the end
    // would pass even if nothing was erased.
    m_display.setOriginalSetup(pattern(700, 5));
    const auto setup = openSetup();
    const auto task = makeTask({}, setup);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();

    const auto erase = m_lines.index(L"Erasing original setup");
    const auto binary = m_lines.index(L"Programming setup (");
    ASSERT_TRUE(erase && binary);
    EXPECT_EQ(*binary, *erase + 1);
    // The trailing space makes this count cover every kind of transfer, whether setup, original or
    // logger, so exactly one was sent.
    EXPECT_EQ(m_lines.count(L"Programming "), 1u);
    EXPECT_EQ(m_lines.count(WaitLine), 1u);
    EXPECT_EQ(m_lines.texts().back(), WaitLine);
    EXPECT_TRUE(m_display.originalSetup().empty());
    EXPECT_EQ(m_display.setupBinary(), asKept(m_export.binary));
}

TEST_F(UploadSetupTaskTest, AModifiedOpenSetupIsSentAsItIsAndStaysModifiedAndUnsaved)
{
    const auto setup = openSetup();
    // Declared after the setup and so destroyed before it. That is why the handler has to be taken
    // off again at the end of the test.
    kelm::CommandHistory history;
    setup->setUndoHandler(&history);
    setup->beginUndoMacro(kelm::String(L"edit"));
    // An edit inside an undo macro is what marks the setup as modified; it is never saved, so the
    // file on disk lacks the value.
    setup->setupItem()->insertValueT(VID_COUNT, std::uint16_t{9});
    setup->endUndoMacro();
    ASSERT_TRUE(setup->isModified());
    const std::string userBytes = testsupport::readFile(m_setupPath);

    Display::UploadSetupOptions options;
    options.uploadOriginalSetup = true;
    const auto task = makeTask(options, setup);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_TRUE(setup->isModified());
    // The file still has its bytes from before the upload: sending an edited setup must not save
    // it on the user's behalf.
    EXPECT_EQ(testsupport::readFile(m_setupPath), userBytes);
    // The working copy holds the edit the user's file does not.
    const std::shared_ptr<SetupModel> copy = openPreview(m_export.seen->path);
    // Starts at 0, so a read that fails cannot pass for the expected 9.
    std::uint16_t count = 0;
    EXPECT_TRUE(copy->setupItem()->getValue(VID_COUNT, &count, sizeof count));
    EXPECT_EQ(count, 9);
    // The history is destroyed before the setup, which would otherwise be left with a pointer to
    // it.
    setup->setUndoHandler(nullptr);
}

TEST_F(UploadSetupTaskTest, ADroppedLinkFailsTheTaskAndLeavesEverythingAsItWas)
{
    const auto setup = openSetup();
    // A first upload that the display keeps.
    const auto first = makeTask({}, setup);
    run(*first);
    ASSERT_EQ(first->state().load(), Job::Succeeded) << first->errorText().toUtf8();
    const std::vector<std::uint8_t> kept = m_display.setupBinary();
    const std::string userHash = sha1Of(m_setupPath);

    // Changed only after the first upload has ended. At 2 MiB the binary is far longer than the
    // 100000 bytes after which the display closes, so the link drops in the middle of the
    // transfer.
    m_export.binary = pattern(2 * 1024 * 1024, 13);
    m_display.closeAfterDataBytes(100000);
    // Lines of their own, because those of the first upload contain a wait that would defeat the
    // check below.
    Lines lines;
    const auto second = makeTask({}, setup);
    lines.connect(*second);
    second->start();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return second->state().load() > 2; }));

    EXPECT_EQ(second->state().load(), Job::Failed);
    // A peer that closes with data unread resets the connection, which the text adds.
    EXPECT_THAT(second->errorText().toUtf8(), testing::StartsWith("Error writing to device (the display closed the connection"));
    EXPECT_EQ(lines.all().back().level, Level::Error);
    EXPECT_FALSE(lines.has(WaitLine));
    EXPECT_EQ(sha1Of(m_setupPath), userHash);
    EXPECT_FALSE(setup->isModified());
    // The display must still hold the first binary; the part of the second that arrived may not
    // replace it.
    EXPECT_EQ(m_display.setupBinary(), kept);
}

TEST_F(UploadSetupTaskTest, ACancelDuringTheTransferEndsAborted)
{
    const auto setup = openSetup();
    // Larger than what the loopback connection buffers, and taken slowly: the cancel comes
    // while the driver is still reading the file.
    m_export.binary = pattern(16 * 1024 * 1024, 14);
    // 16 MiB at 4 MiB a second take about four seconds, which leaves time to see the progress move
    // and to cancel.
    m_display.setByteRate(4 * 1024 * 1024);
    const auto task = makeTask({}, setup);
    m_lines.connect(*task);
    task->start();
    // The transfer runs on the service thread without events for the loop: poll its progress.
    ASSERT_TRUE(pollUntil([&] { return task->progress() > 0.1 || task->state().load() > 2; }));
    ASSERT_EQ(task->state().load(), Job::Running);
    // Progress stands at 0.1 when the transfer is announced, so a higher value means that bytes
    // are already on their way.
    ASSERT_GT(task->progress(), 0.1);
    task->cancel();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_EQ(task->state().load(), Job::Aborted);
    EXPECT_EQ(task->errorText().toStdWString(), L"Aborted");
    EXPECT_FALSE(m_lines.has(WaitLine)) << testing::PrintToString(m_lines.texts());
    // An aborted task ends at full progress, just as a successful one does.
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
}

TEST_F(UploadSetupTaskTest, ProgressIsIndeterminateUntilTheExportHasFinished)
{
    const auto setup = openSetup();
    const auto task = makeTask({}, setup);
    std::vector<std::pair<std::wstring, double>> seen;
    // Reads the progress while the line is being delivered, which pairs each text with the value
    // of that moment.
    task->message.connect([&](Level, const kelm::String& text) { seen.emplace_back(text.toStdWString(), task->progress()); });
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded);
    bool exported = false;
    for (const auto& [text, progress] : seen) {
        // The flag turns with this line itself: the lines before it must show -1, while this one
        // and those after it are no longer held to that.
        exported = exported || text == L"Opening file streams";
        if (!exported)
            EXPECT_DOUBLE_EQ(progress, -1.0) << text;
        else if (text.rfind(L"Programming setup", 0) == 0)
            EXPECT_DOUBLE_EQ(progress, 0.1);
    }
    // Without this the loop could pass although the export's end was never seen.
    EXPECT_TRUE(exported);
    EXPECT_DOUBLE_EQ(task->progress(), 1.0);
}

TEST_F(UploadSetupTaskTest, AnUpToDateDisplayHasItsInformationReadTwiceInARow)
{
    const auto setup = openSetup();
    Display::UploadSetupOptions options;
    options.checkFirmware = true;
    const auto task = makeTask(options, setup);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    // The owner is asked for the newest firmware, but with none newer to offer there is no
    // question to the user.
    EXPECT_THAT(m_owner.asked, ElementsAre("newestFirmware"));
    const std::vector<std::wstring> texts = m_lines.texts();
    const auto first = m_lines.index(L"Reading device information");
    ASSERT_TRUE(first);
    // The information's own lines, then the second read.
    EXPECT_EQ(texts[*first + 3], L"Reading device information");
    // Each read takes three lines, the heading and two of information: the first at 0 to 2, the
    // second at 3 to 5, and the export follows at 6.
    EXPECT_EQ(texts[*first + 6], L"Exporting setup");
    EXPECT_FALSE(m_lines.has(L"Opening firmware"));
}

TEST_F(UploadSetupTaskTest, TheFirmwareOfferIsTakenOnlyOnProceedOrWithoutAsking)
{
    const std::filesystem::path image = m_folder / "PX4-68-02x00.bin";
    writeBytes(image, pattern(3000, 15));
    // In the first row the answer is Cancel, yet the firmware is programmed, which shows that the
    // answer plays no part without asking. The values 0 and 42 must end like Cancel.
    struct Case
    {
        bool withoutAsking;
        UserTaskAnswer answer;
        bool programmed;
        Job::State state;
    } cases[] = {
        {true, UserTaskAnswer::Cancel, true, Job::Succeeded},
        {false, UserTaskAnswer::Proceed, true, Job::Succeeded},
        {false, UserTaskAnswer::Skip, false, Job::Succeeded},
        {false, UserTaskAnswer::Cancel, false, Job::Aborted},
        {false, static_cast<UserTaskAnswer>(0), false, Job::Aborted},
        {false, static_cast<UserTaskAnswer>(42), false, Job::Aborted},
    };
    const auto setup = openSetup();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withoutAsking << " " << static_cast<int>(c.answer));
        // Every row needs a display with the old firmware; one already programmed to 02x00 would
        // get no further offer.
        displaytest::FakeDisplay display;
        auto device = std::make_shared<FakeDisplayDevice>(display, loggerModel());
        m_owner.device = device;
        m_owner.asked.clear();
        // The version on offer comes from the image's file name, here 02x00.
        m_owner.newest = parseFirmwareFileName(pathText(image));
        m_owner.firmwareAnswer = c.answer;
        Display::UploadSetupOptions options;
        options.checkFirmware = true;
        options.updateFirmwareWithoutAsking = c.withoutAsking;
        const auto task = makeTask(options, setup);
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));

        EXPECT_EQ(task->state().load(), c.state) << task->errorText().toUtf8();
        EXPECT_EQ(lines.has(L"Successfully programmed firmware."), c.programmed);
        EXPECT_EQ(std::count(m_owner.asked.begin(), m_owner.asked.end(), "firmwareUpdate"), c.withoutAsking ? 0 : 1);
        // Programming makes the task open the driver a second time; otherwise the first opening
        // serves to the end.
        EXPECT_EQ(device->opens.load(), c.programmed ? 2 : 1);
        // Skip goes on to the export with the old firmware, while an abort never gets that far.
        EXPECT_EQ(lines.has(L"Exporting setup"), c.state == Job::Succeeded);
        if (c.programmed) {
            const std::vector<std::wstring> texts = lines.texts();
            // The line is known to be there only in the rows that program, hence the dereference
            // inside this branch.
            const std::size_t done = *lines.index(L"Successfully programmed firmware.");
            EXPECT_EQ(texts[done + 1], L"Opening display driver");
            // The information is read again after the update, so the export works with the new
            // firmware version and not the one read before.
            EXPECT_EQ(texts[done + 2], L"Reading device information");
            EXPECT_LT(done + 2, *lines.index(L"Exporting setup"));
            EXPECT_NE(display.deviceInfo().firmware.find("02x00"), std::string::npos);
        }
    }
}

TEST_F(UploadSetupTaskTest, AnotherDisplayTypeIsAskedAboutAndOnlyCancelStops)
{
    // The setup is of type 1 while the display reports type 21, so the question comes up in every
    // round.
    const auto setup = openSetup(1, "px76");
    for (const UserTaskAnswer answer : {UserTaskAnswer::Cancel, UserTaskAnswer::Proceed, UserTaskAnswer::Skip,
                                        static_cast<UserTaskAnswer>(42)}) {
        m_owner.asked.clear();
        m_owner.displayTypeAnswer = answer;
        const auto task = makeTask({}, setup);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        // The recorded question names the display's type first and the setup's second.
        EXPECT_THAT(m_owner.asked, ElementsAre("displayType 21 1"));
        // Here an unknown answer such as 42 goes on, unlike the firmware offer, where it aborts.
        EXPECT_EQ(task->state().load(), answer == UserTaskAnswer::Cancel ? Job::Aborted : Job::Succeeded)
            << static_cast<int>(answer) << " " << task->errorText().toUtf8();
    }
}

TEST_F(UploadSetupTaskTest, OnlyALargerNeedThanTheMemoryAsksAndOnlyProceedGoesOn)
{
    const auto setup = openSetup();
    m_export.fontTableSize = 1000;
    m_export.imageSize = 24;
    // The need is the sum of all three sizes: 5000 + 1000 + 24 = 6024.
    const std::uint64_t need = m_export.binary.size() + 1000 + 24;
    // The boundary lies between the first two rows: 6024 available for a need of 6024 raises no
    // question, 6023 does. Skip counts as a refusal here, and so does an unknown answer.
    struct Case
    {
        std::uint64_t available;
        UserTaskAnswer answer;
        bool asked;
        Job::State state;
    } cases[] = {
        {need, UserTaskAnswer::Cancel, false, Job::Succeeded},
        {need - 1, UserTaskAnswer::Proceed, true, Job::Succeeded},
        {need - 1, UserTaskAnswer::Skip, true, Job::Aborted},
        {need - 1, UserTaskAnswer::Cancel, true, Job::Aborted},
        {need - 1, static_cast<UserTaskAnswer>(-3), true, Job::Aborted},
    };
    for (const Case& c : cases) {
        m_owner.asked.clear();
        m_owner.setupSizeAnswer = c.answer;
        const auto task = makeTask({}, setup);
        // Filled by the lookup, so the check below also proves that the lookup was used. The
        // display and the setup are both of type 21 here.
        std::uint16_t lookedUp = 0;
        task->setDefinitionLookup([&](std::uint16_t type) {
            lookedUp = type;
            DisplayDefinition definition;
            // Only the memory size is set; the rest of the definition keeps its defaults.
            definition.graphicsMemorySize = static_cast<std::uint32_t>(c.available);
            return definition;
        });
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), c.state) << c.available;
        EXPECT_EQ(lookedUp, 21);
        if (c.asked)
            EXPECT_THAT(m_owner.asked, ElementsAre("setupSize " + std::to_string(need) + " " + std::to_string(c.available)));
        else
            EXPECT_TRUE(m_owner.asked.empty());
        // The question comes after the export, which delivers the sizes, and before the streams
        // are opened, so a refusal sends nothing.
        EXPECT_EQ(lines.has(L"Opening file streams"), c.state == Job::Succeeded);
    }
}

TEST_F(UploadSetupTaskTest, TheExportIsToldTheDevicesFontLoggingAndFirmware)
{
    struct Case
    {
        const wchar_t* model;
        std::uint16_t setupType;
        const char* firmwareModel;
    } cases[] = {
        // No vector-font capability in the setup's type: the display's answer is not asked.
        {L"PX4-68", 21, "PX4-68"},
        // A type that may support vector fonts: the display's model decides.
        {L"QMB255", 22, "QMB255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setupType);
        const Display::DriverInfoPtr model = Display::DriverInfo::findByName(c.model);
        ASSERT_TRUE(model);
        displaytest::FakeDisplay display;
        display.setFirmware(c.firmwareModel, "02x00");
        m_owner.device = std::make_shared<FakeDisplayDevice>(display, model);
        const auto setup = openSetup(c.setupType, "type" + std::to_string(c.setupType));
        // Parameters left from the row before would otherwise satisfy the check that the export
        // ran.
        m_export.seen.reset();
        const auto task = makeTask({}, setup);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
        ASSERT_TRUE(m_export.seen);

        const Display::ExportSetupParams& seen = *m_export.seen;
        // Computed after the task has ended, when it holds the device information and boot-code
        // version it read. The setup's type is looked at first, so a type without the capability
        // gives false whatever the model says.
        const bool vectorFonts = setup->displayDefinition().may_support_vector_fonts
                                 && model->supportsVectorFonts(task->deviceInfo(), task->bootCodeVersion());
        EXPECT_EQ(seen.fontTableVariant, vectorFonts);
        EXPECT_EQ(seen.withLogging, model->hasLogger());
        EXPECT_EQ(seen.loggingVariant, model->deviceFeatureFlag(task->deviceInfo()));
        // The display reports its model and version in one text, such as "QMB255  02x00"; the
        // export gets the version alone.
        EXPECT_EQ(seen.targetFirmwareVersion.toStdWString(), L"02x00");
        // No option was set in this test, so these three must arrive as false.
        EXPECT_FALSE(seen.reencodeGraphics);
        EXPECT_FALSE(seen.keepLogicTolerance);
        EXPECT_FALSE(seen.keepGaugeConditionTolerance);
    }
    // The rows are meaningful: each flag is seen both ways.
    const auto qmb = Display::DriverInfo::findByName(L"QMB255");
    Display::DeviceInfo qmbInfo;
    qmbInfo.firmware = "QMB255  02x00";
    qmbInfo.driverInfo = qmb;
    EXPECT_TRUE(qmb->supportsVectorFonts(qmbInfo, FirmwareVersion("01B01")));
    EXPECT_NE(qmb->hasLogger(), loggerModel()->hasLogger());
}

TEST_F(UploadSetupTaskTest, AFailedExportEndsTheTaskBeforeAnyStream)
{
    const auto setup = openSetup();
    // The export's own text must become the task's error without any addition.
    m_export.result = Error{Error::Failed, L"The setup has no screens"};
    const auto task = makeTask({}, setup);
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_EQ(task->errorText().toStdWString(), L"The setup has no screens");
    EXPECT_FALSE(m_lines.has(L"Opening file streams"));
    EXPECT_TRUE(m_display.setupBinary().empty());
}

TEST_F(UploadSetupTaskTest, AnExportedFileThatVanishedEndsTheTaskWithTheStreamsMessage)
{
    const auto setup = openSetup();
    // With no logger bytes the exporter would leave the path at its default, and there would be no
    // file to remove below.
    m_export.logger = pattern(100, 3);
    const auto task = makeTask({}, setup);
    const Display::SetupExporter inner = m_export.exporter();
    // Replaces the exporter that makeTask has set. The real files are written first and one is
    // then taken away, so the export counts as successful and the failure comes when the task
    // opens its streams.
    task->setExporter([&](const Display::ExportSetupParams& p) {
        Display::ExportResult result = inner(p);
        std::filesystem::remove(result.second.loggerSetupPath.toUtf8());
        return result;
    });
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_NE(task->errorText().toStdWString().find(L"Failed to open file"), std::wstring::npos) << task->errorText().toUtf8();
    // The binary's own file is still there, yet it is not sent: a missing logger file stops the
    // task before the first transfer, so the display is not left with half of a setup.
    EXPECT_FALSE(m_lines.has(L"Programming setup"));
    EXPECT_TRUE(m_display.setupBinary().empty());
}

TEST_F(UploadSetupTaskTest, ARawBinaryIsHashedAndSentAsItIs)
{
    const std::vector<std::uint8_t> binary = pattern(6000, 21);
    const std::filesystem::path file = m_folder / "ready.bin";
    writeBytes(file, binary);
    const std::filesystem::path logger = m_folder / "logger.bin";
    writeBytes(logger, pattern(333, 22));
    // A raw file is used in place of an open setup, so makeTask gets none below.
    Display::UploadSetupOptions options;
    options.setupFile = pathText(file);
    options.rawSetup = true;
    options.loggerSetupFile = pathText(logger);
    const auto task = makeTask(options);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();

    EXPECT_EQ(task->setupHash(), sha1Of(file));
    // The task sends the user's file itself and makes no copy of it.
    EXPECT_EQ(task->binaryFile(), pathText(file));
    EXPECT_FALSE(m_export.seen);
    EXPECT_FALSE(m_lines.has(L"Exporting setup"));
    // No size or type question is put to the user for a raw binary.
    EXPECT_TRUE(m_owner.asked.empty());
    EXPECT_EQ(m_display.setupBinary(), asKept(binary));
    EXPECT_EQ(m_display.loggerSetup(), withLengthFirst(pattern(333, 22)));
}

TEST_F(UploadSetupTaskTest, ARawStoreFileGivesTheBinaryOfItsFirstAttachedDisplayItem)
{
    const std::vector<std::uint8_t> binary = pattern(7000, 23);
    const std::filesystem::path file = m_folder / "locked.ksm";
    // The second display item holds other, much shorter bytes, so taking the wrong one would show
    // in the comparison with the display.
    saveStore(file, {{EQUIP_PX76, binary}, {EQUIP_PX76, pattern(10, 1)}});
    Display::UploadSetupOptions options;
    options.setupFile = pathText(file);
    options.rawSetup = true;
    const auto task = makeTask(options);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();

    // The binary is taken out of the store into a file in the temporary folder, and that file is
    // what gets sent.
    EXPECT_NE(task->binaryFile(), pathText(file));
    EXPECT_EQ(std::filesystem::path(task->binaryFile().toUtf8()).parent_path(), std::filesystem::path(tempFolderPath().toUtf8()));
    EXPECT_EQ(task->workingFile(), task->binaryFile());
    // The hash is that of the extracted binary, not of the store file the user named.
    EXPECT_EQ(task->setupHash(), sha1Of(task->binaryFile().toUtf8()));
    EXPECT_EQ(m_display.setupBinary(), asKept(binary));
    EXPECT_FALSE(m_lines.has(L"Exporting setup"));
}

TEST_F(UploadSetupTaskTest, FilesThatCannotBeSentEndTheTaskBeforeTheDriverIsOpened)
{
    const std::filesystem::path noDisplay = m_folder / "nodisplay.ksm";
    // The store is valid but holds no display item, so the refusal comes from its content and not
    // from its format.
    saveStore(noDisplay, {{105, pattern(50, 2)}});
    const std::filesystem::path detached = m_folder / "detached.ksm";
    saveStore(detached, {{EQUIP_PX76, pattern(50, 2)}}, true);
    const std::filesystem::path empty = m_folder / "empty.bin";
    writeBytes(empty, {});
    const std::filesystem::path text = m_folder / "notes.ksm";
    std::ofstream(text) << "not a setup";
    // Called for the file it leaves at m_setupPath; the setup itself is not kept.
    openSetup(21, "whole");
    const std::string whole = testsupport::readFile(m_setupPath);
    const std::filesystem::path truncated = m_folder / ("truncated." + setupExtension(21).toUtf8());
    // Half of a real setup file begins like a good one and breaks off later, unlike the plain text
    // above, which fails from its first bytes.
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);

    // Raw files share one fixed text, whether missing, empty or without a usable display item. For
    // the others the text is left open and must only not be empty.
    struct Case
    {
        std::filesystem::path file;
        bool raw;
        std::wstring error;   // empty: any text
    } cases[] = {
        {noDisplay, true, L"Invalid raw setup"},
        {detached, true, L"Invalid raw setup"},
        {empty, true, L"Invalid raw setup"},
        {m_folder / "missing.bin", true, L"Invalid raw setup"},
        {text, false, L""},
        {truncated, false, L""},
        {m_folder / "missing.ksm", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        Display::UploadSetupOptions options;
        options.setupFile = pathText(c.file);
        options.rawSetup = c.raw;
        const auto task = makeTask(options);
        Lines lines;
        lines.connect(*task);
        // The state is checked straight after start() without running the event loop, so these
        // failures must be settled inside the call and reported through the state, not as an
        // exception.
        EXPECT_NO_THROW(task->start());
        ASSERT_EQ(task->state().load(), Job::Failed);
        EXPECT_FALSE(task->errorText().empty());
        if (!c.error.empty())
            EXPECT_EQ(task->errorText().toStdWString(), c.error);
        EXPECT_FALSE(lines.has(L"Opening display driver"));
    }
    // The device counts over all the rows, so one opening in any of them would show here.
    EXPECT_EQ(m_device->opens.load(), 0);

    // No file and no open setup.
    const auto none = makeTask({});
    none->start();
    EXPECT_EQ(none->errorText().toStdWString(), L"Invalid setup pointer");
}

TEST_F(UploadSetupTaskTest, TheLogIsErasedAsTheOptionsAndTheAnswerSay)
{
    const auto setup = openSetup();
    // In the first row the log is erased without a look at it, although it is empty. Otherwise it
    // is checked first, and an empty log is left alone without a question.
    struct Case
    {
        bool withoutAsking;
        bool logHasData;
        UserTaskAnswer answer;
        bool checked;
        bool erased;
        Job::State state;
    } cases[] = {
        {true, false, UserTaskAnswer::Cancel, false, true, Job::Succeeded},
        {false, false, UserTaskAnswer::Cancel, true, false, Job::Succeeded},
        {false, true, UserTaskAnswer::Proceed, true, true, Job::Succeeded},
        {false, true, UserTaskAnswer::Skip, true, true, Job::Succeeded},
        {false, true, UserTaskAnswer::Cancel, true, false, Job::Aborted},
        // Only Cancel stops, whatever else comes back.
        {false, true, static_cast<UserTaskAnswer>(42), true, true, Job::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withoutAsking << c.logHasData << static_cast<int>(c.answer));
        // The same display serves all the rows and an earlier one may have emptied its log, so the
        // log is set anew each time.
        m_display.setLogDirectory(c.logHasData ? Display::LogRunList{Display::LogRun{}} : Display::LogRunList{});
        m_owner.asked.clear();
        m_owner.eraseLogAnswer = c.answer;
        Display::UploadSetupOptions options;
        options.eraseLogWithoutAsking = c.withoutAsking;
        const auto task = makeTask(options, setup);
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), c.state);
        EXPECT_EQ(lines.has(L"Checking for log data"), c.checked);
        EXPECT_EQ(lines.has(L"Erasing log"), c.erased);
        // One question when there is data and the options want the user asked, otherwise none.
        EXPECT_EQ(m_owner.asked.size(), c.logHasData && !c.withoutAsking ? 1u : 0u);
    }
}

TEST_F(UploadSetupTaskTest, ARawBinaryThatVanishesAfterItsHashEndsTheTaskWithTheStreamsMessage)
{
    const std::filesystem::path file = m_folder / "vanishing.bin";
    writeBytes(file, pattern(3000, 24));
    Display::UploadSetupOptions options;
    options.setupFile = pathText(file);
    options.rawSetup = true;
    const auto task = makeTask(options);
    // The file is removed when the boot-code line appears, which is after the hash was taken and
    // before the streams are opened. That places the loss exactly between the two uses of the
    // file.
    task->message.connect([&](Level, const kelm::String& text) {
        if (text == kelm::String(L"Reading bootloader version"))
            std::filesystem::remove(file);
    });
    run(*task);
    // A hash that is present proves the file was still readable at the start, so the failure comes
    // from the later opening.
    EXPECT_FALSE(task->setupHash().empty());
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_THAT(task->errorText().toUtf8(), testing::HasSubstr("Failed to open file"));
    EXPECT_FALSE(m_lines.has(L"Programming setup"));
    EXPECT_TRUE(m_display.setupBinary().empty());
}

class UploadSetupTaskPlainModel : public UploadSetupTaskTest
{
protected:
    // Hands the base a model without a logger; everything else, the exporter included, stays as in
    // the base fixture.
    UploadSetupTaskPlainModel() : UploadSetupTaskTest(plainModel()) {}
};

TEST_F(UploadSetupTaskPlainModel, AModelWithoutALoggerIsNotAskedAboutItsLog)
{
    const std::vector<std::uint8_t> binary = pattern(4000, 31);
    const std::filesystem::path file = m_folder / "ready.bin";
    writeBytes(file, binary);
    // The log holds data and the options ask for it to be erased, so only the model's lack of a
    // logger can keep the task from doing so.
    m_display.setLogDirectory({Display::LogRun{}});
    Display::UploadSetupOptions options;
    options.setupFile = pathText(file);
    options.rawSetup = true;
    options.eraseLogWithoutAsking = true;
    const auto task = makeTask(options);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    // Index 2 is the line right after the driver's opening, which leaves no place for a log check
    // in between.
    EXPECT_EQ(m_lines.texts()[2], L"Reading bootloader version");
    EXPECT_FALSE(m_lines.has(L"Erasing log"));
    // This model answers no device-information command, so its wait is no round trip and the
    // last bytes may still be on their way. Its binaries do not carry their length.
    ASSERT_TRUE(m_display.waitUntil([](const displaytest::FakeDisplay& d) { return !d.setupBinary().empty(); }));
    // Compared with the file's bytes as they are, without asKept, since no length is put into them
    // for this model.
    EXPECT_EQ(m_display.setupBinary(), binary);
}

} // namespace
