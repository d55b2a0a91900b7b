/*
 * Runs the export jobs from a saved setup to the finished output file and checks what they write
 * and report. A job carries its export parameters, output path and services; it can be called
 * directly or handed to startExportJob(), whose result is waited for with get(). Progress and
 * errors gather in the fixture's sink for the length of a test, so the error counts include those
 * of earlier jobs. Expected contents come from a second, separate export with a sink of its own,
 * stamped with its length where the output holds a stamped binary. Outputs that are stores are
 * opened again and read item by item.
 */
#include "export/setup_exportjobs.h"

#include "export/test_jobsfixture.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using jobstest::SavedSetupFixture;
using lockedtest::Bytes;
using lockedtest::imageOf;
using Level = kelm::logging::Level;

namespace {

// Ten characters long, so the length stamp after it starts at byte 10.
const std::string Magic = "PX11 v3.00";

// Reads bytes 10 to 13 with the lowest byte first: 2C 01 00 00 gives 300. The caller must pass at
// least 14 bytes. Each byte is widened before its shift so that the top one does not run into the
// sign bit of an int.
std::uint32_t stampOf(const Bytes& binary)
{
    return static_cast<std::uint32_t>(binary[10]) | static_cast<std::uint32_t>(binary[11]) << 8
           | static_cast<std::uint32_t>(binary[12]) << 16 | static_cast<std::uint32_t>(binary[13]) << 24;
}

class ExportJobsTest : public SavedSetupFixture
{
protected:
    // In this const method m_sink is const as well, while the parameters take a sink that can be
    // written to, hence the cast.
    Display::ExportSetupParams params(const kelm::String& path) const
    {
        return sideExportParams(path, m_model->displayDefinition(), const_cast<jobstest::LockedSink*>(&m_sink));
    }

    // The binary the pipeline makes of the setup, unstamped.
    Bytes exportedBinary()
    {
        // A sink of its own keeps the lines of this extra export out of m_sink, whose contents the
        // tests check.
        jobstest::LockedSink quiet;
        const Display::ExportResult result =
            Display::exportSetup(sideExportParams(setupPath(), m_model->displayDefinition(), &quiet));
        EXPECT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
        // The binary is a temporary file that the caller of exportSetup() has to deal with, so it
        // is read into memory first and then removed.
        const Bytes binary = lockedtest::readFile(std::filesystem::path(result.second.binaryPath.toStdWString()));
        std::filesystem::remove(std::filesystem::path(result.second.binaryPath.toStdWString()));
        return binary;
    }

    // Gives a job with no embedded source, password or file name; a test that wants them fills
    // them in before running it. The job's path and its parameters both name the saved setup, so a
    // test that redirects the export has to replace the parameters.
    LockedSetupJob lockedJob(const kelm::String& output)
    {
        LockedSetupJob job;
        job.copyPath = setupPath();
        job.params = params(setupPath());
        job.displayType = DisplayType;
        job.setupNameUtf8 = "Test Car";
        job.outputPath = output;
        job.passwordIterations = 2;
        return job;
    }
};

} // namespace

TEST(StampBinaryLength, LongerBinariesCarryTheirLengthAfterTheMagic)
{
    // The magic and the stamp take 10 + 4 = 14 bytes. A binary of up to exactly that size has
    // nothing after them and must come back unchanged.
    for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{14}}) {
        Bytes binary(size, 0xAB);
        stampBinaryLength(binary);
        EXPECT_EQ(binary, Bytes(size, 0xAB)) << size;
    }
    for (const std::size_t extra : {std::size_t{1}, std::size_t{300}, std::size_t{70000}}) {
        const Bytes original = imageOf(extra);
        Bytes binary = original;
        stampBinaryLength(binary);
        EXPECT_EQ(std::string(binary.begin(), binary.begin() + 10), Magic);
        // The length counts the whole binary, including the magic and the stamp itself. The stamp
        // overwrites four bytes and inserts none, so the bytes from 14 on keep their place.
        EXPECT_EQ(stampOf(binary), binary.size());
        EXPECT_TRUE(std::equal(binary.begin() + 14, binary.end(), original.begin() + 14));
    }
}

TEST_F(ExportJobsTest, SideExportsPassTheDisplaysFontTableFlagAndLogging)
{
    DisplayDefinition definition = m_model->displayDefinition();
    // Only the font table flag follows the display; the other options must be the same for both
    // values.
    for (const bool takes : {false, true}) {
        definition.takesFontTables = takes;
        const Display::ExportSetupParams p = sideExportParams(pathOf("copy.ksm"), definition, &m_sink);
        EXPECT_EQ(p.fontTableVariant, takes);
        EXPECT_TRUE(p.withLogging && p.loggingVariant && p.reencodeGraphics);
        EXPECT_FALSE(p.keepLogicTolerance || p.keepGaugeConditionTolerance);
        EXPECT_TRUE(p.targetFirmwareVersion.empty());
        EXPECT_EQ(p.path, pathOf("copy.ksm"));
        EXPECT_EQ(p.progress, &m_sink);
    }
    EXPECT_FALSE(DisplayDefinition().takesFontTables);
}

TEST_F(ExportJobsTest, SetupBinaryJobMovesTheBinaryToTheOutput)
{
    const kelm::String output = pathOf("out.bin");
    const SetupBinaryJob job{params(setupPath()), output, {}};
    EXPECT_EQ(startExportJob(job).get(), JobStatus::Completed);
    EXPECT_TRUE(m_sink.has(Level::Info, "Exported to " + output.toUtf8()));
    const Bytes binary = lockedtest::readFile(m_folder / "out.bin");
    // This job delivers the binary as the pipeline made it, so the expected bytes are not stamped
    // here.
    EXPECT_EQ(binary, exportedBinary());
    ASSERT_GT(binary.size(), 14u);
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 10), Magic);
}

TEST_F(ExportJobsTest, PipelineFailuresAreReportedBeforeAnyMove)
{
    const kelm::String missing = pathOf("missing.ksm");
    const kelm::String output = pathOf("out.bin");
    const std::string expected = "Export failed: Failed to open setup \"" + missing.toUtf8() + "\"";
    struct Case
    {
        const char* name;
        // The four jobs are different types; wrapping them in one function type lets a single loop
        // run them.
        std::function<JobStatus::Value()> job;
    };
    const Case cases[] = {
        {"setup binary", SetupBinaryJob{params(missing), output, {}}},
        {"logger setup", LoggerSetupJob{params(missing), output, {}}},
        {"raw setup", RawSetupJob{params(missing), 1, true, output, {}}},
        {"locked setup", [&] {
             LockedSetupJob job = lockedJob(output);
             // Only the export parameters point to the missing file. The copy path still names the
             // real setup, so the failure comes from the export and not from reading the source.
             job.params = params(missing);
             return job();
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startExportJob(c.job).get(), JobStatus::Failed) << c.name;
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out.bin")) << c.name;
    }
    const std::vector<std::string> errors = m_sink.errors();
    // One identical line for each of the four jobs. With no failed move among the errors, it is
    // clear that they stopped before trying to move a file.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), expected), 4) << testing::PrintToString(errors);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Move file failed"), 0);
}

TEST_F(ExportJobsTest, AnExceptionInsideAJobIsOneErrorLineAndFailure)
{
    jobstest::ThrowingRecordTable throwing;
    Display::ExportServices services;
    // The services keep a pointer to the table, so it must live until the jobs have ended.
    services.recordTable = &throwing;
    const kelm::String output = pathOf("out");
    LockedSetupJob locked = lockedJob(output);
    locked.services = services;
    const std::function<JobStatus::Value()> jobs[] = {
        SetupBinaryJob{params(setupPath()), output, services},
        LoggerSetupJob{params(setupPath()), output, services},
        RawSetupJob{params(setupPath()), 1, true, output, services},
        locked,
    };
    for (const auto& job : jobs) {
        // The sink is shared by the four jobs, so each is judged by how many errors it adds.
        const std::size_t before = m_sink.errors().size();
        EXPECT_EQ(startExportJob(job).get(), JobStatus::Failed);
        const std::vector<std::string> errors = m_sink.errors();
        ASSERT_EQ(errors.size(), before + 1);
        // The exception's own text is the whole line, without the prefix Export failed that an
        // ordinary export error gets.
        EXPECT_EQ(errors.back(), "record table exploded");
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
}

TEST_F(ExportJobsTest, LoggerSetupJobWithoutALoggerSetupFailsTheMove)
{
    // A writer that has none to offer: the export succeeds without a log setup file.
    struct NoLogSetup final : Display::LogSetupWriter
    {
        // Answering false makes the export skip the log setup without failing. The job then has no
        // file to move, which is where its only error comes from.
        bool available() const override { return false; }
        Display::Error write(const Obsidia5::Session&, const kelm::String&, bool) override { return {}; }
    } none;
    Display::ExportServices services;
    services.logSetup = &none;
    const LoggerSetupJob job{params(setupPath()), pathOf("out.stu"), services};
    EXPECT_EQ(job(), JobStatus::Failed);
    EXPECT_EQ(m_sink.errors(), std::vector<std::string>{"Move file failed"});
}

TEST_F(ExportJobsTest, LoggerSetupJobWritesTheDesignedSetupsLogSetupFile)
{
    const kelm::String output = pathOf("out.stu");
    const LoggerSetupJob job{params(setupPath()), output, {}};
    EXPECT_EQ(job(), JobStatus::Completed);
    EXPECT_TRUE(m_sink.errors().empty());
    Obsidia5::Session session;
    ASSERT_TRUE(reopenExportedSetup(output, session, &m_sink));
    const OB5_Item display = Obsidia5::firstChild(OB5_getRoot(session.handle()), EQUIP_PX76);
    ASSERT_NE(display, nullptr);
    // Page 0 only, and the setup's channels.
    ASSERT_EQ(OB5_getItemCount(display, TID_SCREEN_PAGES), 1);
    // Starts at a value other than the expected 0, so a read that left it untouched could not
    // pass.
    std::uint16_t page = 1;
    EXPECT_TRUE(Obsidia5::getValueExact(OB5_getItem(display, TID_SCREEN_PAGES, 0), VID_IDNUM, &page, sizeof page));
    EXPECT_EQ(page, 0);
    EXPECT_GT(OB5_getItemCount(display, TID_OUTPUT), 0);
}

TEST_F(ExportJobsTest, RawSetupHoldsTheIndexAndTheStampedBinary)
{
    const kelm::String output = pathOf("car.rawsetup");
    // The index has four different bytes, so a swapped or shortened value would show in the
    // comparison below.
    const RawSetupJob job{params(setupPath()), 0x01020304, true, output, {}};
    EXPECT_EQ(startExportJob(job).get(), JobStatus::Completed);
    EXPECT_TRUE(m_sink.has(Level::Info, "Exported to " + output.toUtf8()));

    Obsidia5::Session session;
    ASSERT_TRUE(reopenExportedSetup(output, session, &m_sink));
    const OB5_Item root = OB5_getRoot(session.handle());
    ASSERT_EQ(OB5_getItemCount(root, EQUIP_PX76), 1);
    const OB5_Item item = Obsidia5::firstChild(root, EQUIP_PX76);
    std::uint32_t index = 0;
    EXPECT_TRUE(Obsidia5::getValueExact(item, VID_INDEX_32, &index, sizeof index));
    EXPECT_EQ(index, 0x01020304u);
    Bytes expected = exportedBinary();
    // Unlike the plain binary job, the raw setup stores the binary with its length stamped in.
    stampBinaryLength(expected);
    const Bytes stored = Obsidia5::getBytes(item, VID_DATA);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 10), Magic);
    EXPECT_EQ(stampOf(stored), stored.size());
}

TEST_F(ExportJobsTest, UnwritableOutputsFailWithTheSaveText)
{
    // The parent folder does not exist, so the export itself succeeds and it is the save of the
    // output that fails.
    const kelm::String output = pathOf("no such folder/car.rawsetup");
    const RawSetupJob job{params(setupPath()), 1, true, output, {}};
    EXPECT_EQ(job(), JobStatus::Failed);
    ASSERT_EQ(m_sink.errors().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // end of the message, which gives the cause, is left open.
    EXPECT_EQ(m_sink.errors()[0].rfind("Failed to save raw setup\n\n" + output.toUtf8() + "\n\n", 0), 0u)
        << m_sink.errors()[0];

    EXPECT_EQ(lockedJob(pathOf("no such folder/car.ksmp"))(), JobStatus::Failed);
    // The error of the raw setup job is still in the sink, so the locked job's own error is the
    // second.
    ASSERT_EQ(m_sink.errors().size(), 2u);
    EXPECT_EQ(m_sink.errors()[1].rfind("Failed to save locked setup\n\n", 0), 0u) << m_sink.errors()[1];
}

TEST_F(ExportJobsTest, LockedExportHoldsTheStampedBinaryRequirementsAndThumbnails)
{
    Screen* const screen = screenOf(*m_model);
    ASSERT_NE(screen, nullptr);
    const std::vector<std::uint16_t> pages = screen->pageNumbers();
    ASSERT_FALSE(pages.empty());

    const kelm::String output = pathOf("car.ksmp");
    EXPECT_EQ(startExportJob(lockedJob(output)).get(), JobStatus::Completed);
    for (const char* step : {"Generating thumbnails...", "Building Setup...", "Embedding source hashes..."})
        EXPECT_TRUE(m_sink.has(Level::Info, step)) << step;

    Obsidia5::Session session;
    ASSERT_TRUE(reopenExportedSetup(output, session, &m_sink));
    const LockedSetup locked(session);
    Bytes binary;
    // Fills binary with the stored data, which must equal a fresh export once that is stamped.
    locked.verify(binary);
    Bytes expected = exportedBinary();
    stampBinaryLength(expected);
    EXPECT_EQ(binary, expected);
    EXPECT_EQ(locked.displayType(), DisplayType);
    EXPECT_EQ(locked.setupName(), "Test Car");
    EXPECT_FALSE(locked.hasEmbeddedSource());
    // The digest is that of the setup file's bytes and is recorded even though the source itself
    // is not embedded.
    EXPECT_EQ(locked.sourceMd5(), lockedtest::md5Text(lockedtest::readFile(m_setupPath)));

    jobstest::LockedSink quiet;
    const Display::ExportResult direct =
        Display::exportSetup(sideExportParams(setupPath(), m_model->displayDefinition(), &quiet));
    const std::vector<Display::FeatureRequirement> requirements = locked.readRequirements();
    // Checking the sizes first keeps the loop from reading past the shorter list.
    ASSERT_EQ(requirements.size(), direct.second.featureRequirements.size());
    for (std::size_t i = 0; i < requirements.size(); ++i)
        EXPECT_EQ(requirements[i].text, direct.second.featureRequirements[i].text);

    // Thumbnails are half as high as the display: 480 gives 240, and an odd height is rounded down
    // by the integer division.
    const int height = static_cast<int>(m_model->displayDefinition().height / 2);
    const OB5_Item item = locked.item();
    ASSERT_EQ(OB5_getItemCount(item, TID_SCREEN_PAGES), static_cast<std::int32_t>(pages.size()));
    for (std::int32_t i = 0; i < OB5_getItemCount(item, TID_SCREEN_PAGES); ++i) {
        const OB5_Item thumbnail = OB5_getItem(item, TID_SCREEN_PAGES, i);
        std::uint16_t number = 0;
        EXPECT_TRUE(Obsidia5::getValueExact(thumbnail, VID_IDNUM, &number, sizeof number));
        // The thumbnails are stored in the order of the screen's page numbers, one for each page.
        EXPECT_EQ(number, pages[static_cast<std::size_t>(i)]);
        const Bytes jpeg = Obsidia5::getBytes(thumbnail, VID_DATA);
        ASSERT_GT(jpeg.size(), 2u);
        // Every JPEG stream starts with the marker bytes FF D8.
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
        wxMemoryInputStream in(jpeg.data(), jpeg.size());
        wxImage image;
        ASSERT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_JPEG));
        EXPECT_EQ(image.GetHeight(), height);
    }
}

TEST_F(ExportJobsTest, LockedExportWithThePasswordEmbedsTheSourceAndTheFileName)
{
    LockedSetupJob job = lockedJob(pathOf("car.ksmp"));
    job.embedSource = true;
    // The ä takes two bytes in UTF-8, so this also checks that the job and the later read turn the
    // password into the same bytes.
    job.password = kelm::String(L"Pässword");
    job.embedFileName = true;
    job.fileNameText = kelm::String(L"D:/cars/car.ksm");
    EXPECT_EQ(job(), JobStatus::Completed);
    // The job empties its password when it runs. This can be seen here because the job object is
    // called directly and not handed to startExportJob().
    EXPECT_TRUE(job.password.empty());
    EXPECT_TRUE(m_sink.has(Level::Info, "Embedding password protected source setup..."));

    Obsidia5::Session session;
    ASSERT_TRUE(reopenExportedSetup(pathOf("car.ksmp"), session, &m_sink));
    const LockedSetup locked(session);
    EXPECT_TRUE(locked.hasEmbeddedSource());
    // The stored name is the text given to the job, not the path the setup was read from.
    EXPECT_EQ(locked.fileName(), kelm::String(L"D:/cars/car.ksm"));
    // Unpacks the source to a new file, which must match the saved setup byte for byte.
    locked.read(pathOf("back.ksm"), kelm::String(L"Pässword").toUtf8());
    EXPECT_EQ(lockedtest::readFile(m_folder / "back.ksm"), lockedtest::readFile(m_setupPath));
}

TEST_F(ExportJobsTest, ReopeningAFileThatIsNoStoreReportsTheEngineCode)
{
    lockedtest::writeFile(m_folder / "junk.tmp", {1, 2, 3, 4});
    Obsidia5::Session session;
    EXPECT_FALSE(reopenExportedSetup(pathOf("junk.tmp"), session, &m_sink));
    ASSERT_EQ(m_sink.errors().size(), 1u);
    // The engine's code comes last in the message and is not checked, only that the text leads up
    // to it.
    EXPECT_EQ(m_sink.errors()[0].rfind("Failed to re-open exported setup\n\n" + pathOf("junk.tmp").toUtf8()
                                           + "\n\nObsidia Error ",
                                       0),
              0u)
        << m_sink.errors()[0];
}

TEST(ExportSaveSteps, LockedNotesListTheKnownDigestsThenTheSetupNotes)
{
    LockedSetup locked;
    locked.create();
    // Before any data is written there are no digests to list, so the notes stand alone without a
    // heading or blank lines.
    EXPECT_EQ(lockedSetupNotes(locked, kelm::String(L"Notes")).toUtf8(), "Notes");
    locked.writeData(imageOf(100));
    const std::string notes = lockedSetupNotes(locked, kelm::String(L"Line one\nLine two")).toUtf8();
    EXPECT_EQ(notes, "Setup Binary Checksum: " + locked.binaryChecksum() + "\nSetup Binary SHA: " + locked.binarySha()
                         + "\n\nLine one\nLine two");
}

TEST(ExportSaveSteps, SuggestedNamesLoseEveryExtension)
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"/setups/car.px87.ksm", "/setups/car.rawsetup"},
        {L"/setups/car.ksm", "/setups/car.rawsetup"},
        {L"/setups/car", "/setups/car.rawsetup"},
        {L"car.tar.gz.ksm", "car.rawsetup"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(suggestedExportPath(kelm::String(path), kelm::String(RawSetupExtension)).toUtf8(), expected);
}

TEST_F(ExportJobsTest, ExportingALockedSetupFileGivesItsStoredBinaryAndNoLoggerSetup)
{
    const kelm::String output = pathOf("car.ksmp");
    ASSERT_EQ(startExportJob(lockedJob(output)).get(), JobStatus::Completed);
    // A locked setup holds its binary already stamped, so exporting it must give the stamped
    // bytes, not those of a fresh export.
    Bytes stamped = exportedBinary();
    stampBinaryLength(stamped);

    jobstest::LockedSink sink;
    Display::ExportSetupParams p = sideExportParams(output, m_model->displayDefinition(), &sink);
    // Naming a target version does not change the stored bytes.
    p.targetFirmwareVersion = kelm::String(L"1.0.0");
    const Display::ExportResult result = Display::exportSetup(p);
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
    EXPECT_EQ(lockedtest::readFile(std::filesystem::path(result.second.binaryPath.toStdWString())), stamped);
    EXPECT_TRUE(result.second.loggerSetupPath.empty());
    std::filesystem::remove(std::filesystem::path(result.second.binaryPath.toStdWString()));

    // A damaged payload is the export's own failure, not an exception out of it.
    {
        // The block ends the session before the file is exported again.
        Obsidia5::Session session = lockedtest::openStore(m_folder / "car.ksmp");
        const LockedSetup locked(session);
        // Flips a single bit and leaves the size as it was, so the damage can be found only by
        // checking the contents.
        lockedtest::editData(locked.item(), [](Bytes& data) { data[3] ^= 0x20; });
        ASSERT_EQ(session.saveToFile((m_folder / "car.ksmp").wstring()), 0);
    }
    // The same parameters now lead to the damaged file. The failure must come back in the result,
    // with its own text, as the jobs and other callers expect.
    const Display::ExportResult damaged = Display::exportSetup(p);
    EXPECT_FALSE(damaged.first.succeeded());
    EXPECT_EQ(damaged.first.text().toUtf8(), "Failed to extract setup data from locked setup");
}
