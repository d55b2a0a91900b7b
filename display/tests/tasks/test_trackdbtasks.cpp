// Reading and programming the track database through the fake display: the boot-code version
// and device information first, a display without a track database refused before any file
// is made, a file of another version refused with the model's text, and the model's bytes
// arriving on the display.

#include "tasks/display_trackdbtasks.h"

#include "link/test_linkfixture.h"
#include "tasks/test_taskfixture.h"

#include "document/setup_tempfolder.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tasktest;

// The track library as these tests need it: a header "TDB:" and a version of five
// characters, then the tracks as bytes.
class TestTrackDatabase final : public Display::TrackDatabase
{
public:
    // Takes the whole stream at once and replaces the tracks only after the header has passed, so
    // a refused file leaves the earlier tracks in place. Everything after the ninth byte counts as
    // tracks, padding included.
    kelm::String readTrackDb(kelm::TStream& stream) override
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.size()));
        // An empty stream skips the read. The header then stays empty too, and the check below
        // refuses it with an empty version in the text.
        if (!bytes.empty())
            stream.read(bytes.data(), bytes.size());
        // Nine bytes are the four of "TDB:" and the five of the version. The minimum keeps the end
        // iterator inside a shorter file: six bytes give a header of six, which leaves the version
        // empty.
        const std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 9));
        const kelm::String version(header.size() == 9 ? header.substr(4).c_str() : "");
        // The search from position 0 is a starts-with test. The version can match only when the
        // header had its full nine bytes, which is also what makes the offset of 9 below valid.
        if (header.rfind("TDB:", 0) != 0 || version != kelm::String(L"01V00"))
            throw kelm::Exception(kelm::translate(L"Track database version not supported: %0").arg(version));
        tracks.assign(bytes.begin() + 9, bytes.end());
        return version;
    }
    // The version is recorded before the refusal, so versionsAsked also shows the calls that ended
    // in an exception.
    void writeTrackDb(const kelm::String& versionText, kelm::TStream& stream) override
    {
        versionsAsked.push_back(versionText.toStdWString());
        if (refuseWriting)
            throw kelm::Exception(kelm::translate(L"Unsupported track database version: %0").arg(versionText));
        const std::string header = "TDB:" + versionText.toUtf8();
        stream.write(header.data(), header.size());
        stream.write(tracks.data(), tracks.size());
    }

    std::vector<std::uint8_t> tracks;
    std::vector<std::wstring> versionsAsked;
    bool refuseWriting = false;
};

// Builds the same layout that writeTrackDb writes, so a test can use it both to fill the display
// and to compare what arrived there.
std::vector<std::uint8_t> fileOf(const std::string& version, const std::vector<std::uint8_t>& tracks)
{
    std::vector<std::uint8_t> bytes;
    const std::string header = "TDB:" + version;
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), tracks.begin(), tracks.end());
    return bytes;
}

// Counts the entries of the temporary folder whose name starts with "trackdb-". Tests compare the
// count before and after, because other files may already lie there.
std::size_t trackDbFiles()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tempFolderPath().toUtf8()))
        count += entry.path().filename().string().rfind("trackdb-", 0) == 0 ? 1 : 0;
    return count;
}

class DisplayTaskTrackDb : public TaskFixture
{
protected:
    // The model takes a track database from firmware 16 up.
    DisplayTaskTrackDb() { m_display.setFirmware("PX4-68", "16x00"); }

    // Shared with the tasks, so a test sees what a task read into it or asked of it. Each test
    // gets a fresh one with its fixture.
    std::shared_ptr<TestTrackDatabase> m_model = std::make_shared<TestTrackDatabase>();
};

TEST_F(DisplayTaskTrackDb, TheDisplaysTracksAreReadIntoTheModel)
{
    const std::vector<std::uint8_t> tracks = displaytest::pattern(3000, 61);
    m_display.setTrackDb(fileOf("01V00", tracks));
    const auto task = std::make_shared<Display::GetTrackDbTask>(params(L"Read Track Database"), m_model);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    // The download comes in whole blocks: the tracks, then what pads the last block.
    ASSERT_GE(m_model->tracks.size(), tracks.size());
    // Only the first 3000 bytes are compared, since nothing in the file tells the model where the
    // tracks end. The size check above keeps the range valid.
    EXPECT_EQ(std::vector<std::uint8_t>(m_model->tracks.begin(), m_model->tracks.begin() + 3000), tracks);

    const auto boot = m_lines.index(L"Reading bootloader version");
    const auto device = m_lines.index(L"Reading device information");
    const auto exporting = m_lines.index(L"Exporting Track Database");
    const auto reading = m_lines.index(L"Reading track database");
    // The lookups give empty results for lines that were never logged, so this has to stand before
    // they are dereferenced.
    ASSERT_TRUE(boot && device && exporting && reading);
    EXPECT_LT(*boot, *device);
    EXPECT_LT(*device, *exporting);
    EXPECT_EQ(*reading, *exporting + 1);
}

TEST_F(DisplayTaskTrackDb, AFileOfAnotherVersionIsRefusedWithTheModelsText)
{
    // The version has the usual five characters, so the header is complete and the refusal rests
    // on the version alone.
    m_display.setTrackDb(fileOf("02V00", displaytest::pattern(100, 62)));
    const auto task = std::make_shared<Display::GetTrackDbTask>(params(L"Read Track Database"), m_model);
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    // The reading task puts its own words before the model's text; the programming task below
    // passes the text on unchanged.
    EXPECT_EQ(task->errorText().toStdWString(), L"Error loading track database: Track database version not supported: 02V00");
}

TEST_F(DisplayTaskTrackDb, ADisplayWithoutATrackDatabaseIsRefusedBeforeAnyFile)
{
    // Replaces the firmware 16x00 that the fixture's constructor has set, and must come before the
    // tasks read the device information.
    m_display.setFirmware("PX4-68", "01x00");
    const std::size_t before = trackDbFiles();
    const std::shared_ptr<Display::Task> tasks[] = {
        std::make_shared<Display::GetTrackDbTask>(params(L"Read Track Database"), m_model),
        std::make_shared<Display::ProgramTrackDbTask>(params(L"Program Track Database"), m_model),
    };
    for (const auto& task : tasks) {
        // Each task gets its own lines, so those of the first cannot satisfy or spoil the checks
        // on the second.
        Lines lines;
        lines.connect(*task);
        task->start();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
        EXPECT_EQ(task->state().load(), Job::Failed);
        EXPECT_EQ(task->errorText().toStdWString(), L"Track database is not supported by the display");
        EXPECT_TRUE(lines.has(L"Reading device information"));
        EXPECT_FALSE(lines.has(L"Exporting Track Database"));
    }
    // An unchanged count and a model that was never asked for a version show that both tasks
    // stopped before the export.
    EXPECT_EQ(trackDbFiles(), before);
    EXPECT_TRUE(m_model->versionsAsked.empty());
}

TEST_F(DisplayTaskTrackDb, TheModelIsProgrammedInTheDisplaysVersion)
{
    m_model->tracks = displaytest::pattern(5000, 63);
    const auto task = std::make_shared<Display::ProgramTrackDbTask>(params(L"Program Track Database"), m_model);
    run(*task);
    ASSERT_EQ(task->state().load(), Job::Succeeded) << task->errorText().toUtf8();
    EXPECT_THAT(m_model->versionsAsked, testing::ElementsAre(L"01V00"));
    EXPECT_EQ(m_display.trackDb(), fileOf("01V00", m_model->tracks));
    const auto exporting = m_lines.index(L"Exporting Track Database");
    // The size includes the header: 5000 + 9 = 5009 bytes, and 5009 / 1024 gives 4.89. The tracks
    // alone would show as 4.88.
    const auto programming = m_lines.index(L"Programming track database (4.89 KiB)");
    ASSERT_TRUE(exporting && programming);
    EXPECT_EQ(*programming, *exporting + 1);
    EXPECT_EQ(m_lines.texts().back(), WaitLine);
}

TEST_F(DisplayTaskTrackDb, AModelThatCannotBeWrittenEndsWithItsText)
{
    m_model->refuseWriting = true;
    const auto task = std::make_shared<Display::ProgramTrackDbTask>(params(L"Program Track Database"), m_model);
    run(*task);
    EXPECT_EQ(task->state().load(), Job::Failed);
    EXPECT_EQ(task->errorText().toStdWString(), L"Unsupported track database version: 01V00");
    EXPECT_FALSE(m_lines.has(L"Programming track database"));
    // The model throws before it writes a byte, so the display must still hold nothing.
    EXPECT_TRUE(m_display.trackDb().empty());
}

} // namespace
