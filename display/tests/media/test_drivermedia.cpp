// The removable-media driver on a folder standing for the drive: the files each operation
// writes, reads and deletes, uploads that end early or meet a full drive, the device
// information from the marker, and what a drive cannot do.

#include "media/display_drivermedia.h"

#include "display_memorystream.h"
#include "link/display_clock.h"
#include "link/display_commandrecord.h"
#include "media/test_mediafixture.h"
#include "testsupport_privileges.h"

#include "catalogue/setup_driverinfo.h"
#include "data/kelm_stream.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_winapiexception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Display::DriverMedia;
using Display::Error;
using displaytest::DriveFolder;
using displaytest::MemoryStream;
using displaytest::patternBytes;

Display::DriverInfoPtr loggerModel()
{
    return Display::DriverInfo::findByName(L"PX4-68");
}

std::shared_ptr<DriverMedia> driverOn(const DriveFolder& drive)
{
    const std::vector<std::uint8_t> marker = drive.bytesOf("ksm.nfo");
    const Display::MediaNfo nfo = Display::parseMediaNfo(reinterpret_cast<const char*>(marker.data()), marker.size());
    return std::make_shared<DriverMedia>(nfo, drive.root(), loggerModel());
}

// Bytes in memory whose reads are recorded; past `failAt` bytes every read fails as a broken
// source does.
class RecordingSource final : public kelm::TDynamicMemStream
{
public:
    RecordingSource(const std::vector<std::uint8_t>& bytes, std::size_t failAt) : m_failAt(failAt)
    {
        write(bytes.data(), bytes.size());
        seek(0, FromBeginning);
    }
    void read(void* buffer, std::size_t count) override
    {
        reads.push_back(count);
        if (static_cast<std::size_t>(position()) + count > m_failAt)
            throw kelm::EStreamError(L"the source broke", 1);
        kelm::TDynamicMemStream::read(buffer, count);
    }
    std::vector<std::size_t> reads;

private:
    std::size_t m_failAt;
};

struct SourceStream
{
    SourceStream(const std::vector<std::uint8_t>& bytes, std::size_t failAt = SIZE_MAX)
        : source(bytes, failAt), stream(std::make_shared<Display::Stream>(&source, L"source"))
    {
        stream->setSize(static_cast<std::int64_t>(bytes.size()));
    }
    RecordingSource source;
    std::shared_ptr<Display::Stream> stream;
};

class DriverMediaTest : public ::testing::Test
{
protected:
    void SetUp() override { drive.put("ksm.nfo", displaytest::markerText("PX4-68")); }

    DriveFolder drive;
};

TEST_F(DriverMediaTest, UploadWritesExactlyTheStreamsBytesInChunksOf4096)
{
    const std::vector<std::uint8_t> setup = patternBytes(10000);
    SourceStream source(setup);
    EXPECT_EQ(driverOn(drive)->uploadSetup(source.stream), Error{});
    EXPECT_EQ(source.source.reads, (std::vector<std::size_t>{4096, 4096, 1808}));
    EXPECT_EQ(drive.bytesOf("ksmsetup.bin"), setup);
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo", "ksmsetup.bin"}));
}

TEST_F(DriverMediaTest, EachUploadHasItsFile)
{
    using Upload = Error (DriverMedia::*)(const Display::StreamPtr&);
    const std::pair<Upload, const char*> uploads[] = {
        {&DriverMedia::uploadSetup, "ksmsetup.bin"},
        {&DriverMedia::uploadFirmware, "ksmfirm.bin"},
        {&DriverMedia::uploadOriginalSetup, "orgsetup.ksm"},
        {&DriverMedia::uploadLoggerSetup, "logsetup.bin"},
    };
    std::uint8_t seed = 0;
    for (const auto& [upload, name] : uploads) {
        // An earlier file of the name is replaced whole, also by a shorter one.
        drive.putBytes(name, patternBytes(9000, 99));
        ++seed;
        const std::vector<std::uint8_t> bytes = patternBytes(100 + seed, seed);
        auto driver = driverOn(drive);
        EXPECT_EQ(((*driver).*upload)(std::make_shared<MemoryStream>(bytes)), Error{}) << name;
        EXPECT_EQ(drive.bytesOf(name), bytes) << name;
    }
    EXPECT_EQ(drive.names().size(), 5u);
}

TEST_F(DriverMediaTest, AnUploadThatEndsEarlyLeavesTheEarlierFileWhole)
{
    const std::vector<std::uint8_t> earlier = patternBytes(3000, 7);
    drive.putBytes("ksmsetup.bin", earlier);

    // The source breaks in the second chunk: the stream's read error.
    SourceStream broken(patternBytes(10000), 5000);
    const Error error = driverOn(drive)->uploadSetup(broken.stream);
    EXPECT_EQ(error.code, Error::FileReadError);
    EXPECT_EQ(error.message, L"the source broke");
    EXPECT_EQ(drive.bytesOf("ksmsetup.bin"), earlier);
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo", "ksmsetup.bin"}));

    // The task closed the stream to abort: code 1.
    SourceStream aborted(patternBytes(10000));
    aborted.stream->close();
    EXPECT_EQ(driverOn(drive)->uploadSetup(aborted.stream).code, Error::Aborted);
    EXPECT_EQ(drive.bytesOf("ksmsetup.bin"), earlier);
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo", "ksmsetup.bin"}));
}

// Files this process writes may grow only so far: the way to fill a drive.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

TEST_F(DriverMediaTest, AFullDriveIsCode6AndKeepsTheEarlierFile)
{
    const std::vector<std::uint8_t> earlier = patternBytes(3000, 7);
    drive.putBytes("ksmfirm.bin", earlier);
    auto driver = driverOn(drive);
    Error error;
    {
        const ScopedFileSizeLimit limit(6000);
        error = driver->uploadFirmware(std::make_shared<MemoryStream>(patternBytes(10000)));
    }
    EXPECT_EQ(error.code, Error::FileWriteError);
    EXPECT_EQ(error.message, kelm::SystemErrorText(EFBIG));
    EXPECT_EQ(drive.bytesOf("ksmfirm.bin"), earlier);
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo", "ksmfirm.bin"}));
}

TEST_F(DriverMediaTest, APulledDriveFailsEveryFileOperation)
{
    auto driver = driverOn(drive);
    std::filesystem::remove_all(drive.path());

    const Error upload = driver->uploadSetup(std::make_shared<MemoryStream>(patternBytes(10)));
    EXPECT_EQ(upload.code, Error::Failed);
    EXPECT_TRUE(upload.message.startsWith(L"Failed to open file '" + drive.root() + L"/ksmsetup.bin'"))
        << upload.message;
    EXPECT_EQ(driver->programClock().code, Error::Failed);
    EXPECT_EQ(driver->downloadOriginalSetup(std::make_shared<MemoryStream>()).code, Error::Failed);
    const auto [infoError, info] = driver->getDeviceInfo();
    EXPECT_EQ(infoError.code, Error::Failed);
    EXPECT_EQ(driver->waitForDeviceReady().code, Error::Failed);
    // The record kept is the one read when the drive was found.
    EXPECT_EQ(std::get<1>(driver->getBootCodeVersion()), "01B03");
}

TEST_F(DriverMediaTest, WhatADriveCannotDoIsCode9AndTouchesNothing)
{
    auto driver = driverOn(drive);
    const auto stream = std::make_shared<MemoryStream>(patternBytes(100));
    const std::pair<const char*, std::function<Error()>> operations[] = {
        {"uploadTrackDb", [&] { return driver->uploadTrackDb(stream); }},
        {"downloadTrackDb", [&] { return driver->downloadTrackDb(stream); }},
        {"downloadAppletLog",
         [&] { return driver->downloadAppletLog(stream, Display::AppletLogDownload::LengthInFirstBlock); }},
        {"command6", [&] { return driver->command6(1.5); }},
        {"command5", [&] { return driver->command5(); }},
        {"command13", [&] { return driver->command13(); }},
        {"command4", [&] { return driver->command4(3); }},
        {"command24", [&] { return driver->command24(3); }},
        {"command25", [&] { return driver->command25(); }},
    };
    for (const auto& [name, operation] : operations) {
        const Error error = operation();
        EXPECT_EQ(error.code, Error::NotSupported) << name;
        EXPECT_EQ(error.text(), L"Not supported") << name;
    }
    EXPECT_EQ(stream->position(), 0);
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo"}));
}

TEST_F(DriverMediaTest, ProgramClockWritesSixBcdBytesOfTheLocalTime)
{
    const auto before = toClockBcd(localClockFields());
    EXPECT_EQ(driverOn(drive)->programClock(), Error{});
    const auto after = toClockBcd(localClockFields());
    const std::vector<std::uint8_t> written = drive.bytesOf("ksmtime.bin");
    ASSERT_EQ(written.size(), 6u);
    // The second may turn between the two readings.
    const bool matches = std::equal(written.begin(), written.end(), before.begin()) ||
                         std::equal(written.begin(), written.end(), after.begin());
    EXPECT_TRUE(matches);
}

TEST_F(DriverMediaTest, DeviceInfoComesFromAFreshReadOfTheMarker)
{
    auto driver = driverOn(drive);
    // The display rewrote its marker since the drive was found.
    drive.put("ksm.nfo", "PX4-68\r\nversion:01X04\r\nserial:1234\r\noem_serial:77\r\nboot:01B09\r\n"
                         "logging_version:3\r\npage_size:2048\r\necc_size:64\r\nlife_timer:5\r\n"
                         "odometer:12.25\r\nvectorfont:yes\r\n");
    const auto [error, info] = driver->getDeviceInfo();
    EXPECT_EQ(error, Error{});
    EXPECT_EQ(info.firmware, "PX4-68 01X04");
    // The name is not eight characters wide: the model and the version are still read apart.
    EXPECT_EQ(info.modelName(), "PX4-68");
    EXPECT_EQ(info.firmwareVersion().text(), "01X04");
    EXPECT_FALSE(info.hasNoFirmwareVersion());
    EXPECT_EQ(info.bootVersion, "");
    EXPECT_EQ(info.serial, 1234u);
    EXPECT_EQ(info.oemSerial, 77u);
    EXPECT_EQ(info.loggingVersion, 3u);
    EXPECT_EQ(info.pageSize, 2048u);
    EXPECT_EQ(info.eccSize, 64u);
    EXPECT_EQ(info.lifeTimer, 5u);
    EXPECT_EQ(info.odometer, 12.25);
    EXPECT_EQ(info.vectorFont, 0x0101);
    EXPECT_EQ(info.driverInfo, loggerModel());
    // The boot code version is the record's, read again with it.
    EXPECT_EQ(driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B09")));
    EXPECT_EQ(driver->waitForDeviceReady(), Error{});
}

TEST_F(DriverMediaTest, VectorFontAndSerialNumbersAsTheMarkerHasThem)
{
    struct Case
    {
        const char* extra;
        const char* serial;
        std::int32_t code;
        std::uint16_t vectorFont;
        std::uint32_t oemSerial;
    };
    const Case cases[] = {
        {"", "42", Error::Succeeded, 0x0000, 0},
        {"vectorfont:no\n", "42", Error::Succeeded, 0x0001, 0},
        {"vectorfont:yes\noem_serial:9\n", "42", Error::Succeeded, 0x0101, 9},
        {"", "12a", Error::Failed, 0, 0},
        {"", "", Error::Failed, 0, 0},
        {"oem_serial:x\n", "42", Error::Failed, 0, 0},
    };
    for (const Case& c : cases) {
        drive.put("ksm.nfo", displaytest::markerText("PX4-68", "01X02", c.serial, c.extra));
        const auto [error, info] = driverOn(drive)->getDeviceInfo();
        EXPECT_EQ(error.code, c.code) << c.serial << " " << c.extra;
        if (c.code != Error::Succeeded) {
            EXPECT_EQ(error.message, L"The serial number \"" + kelm::String::fromUtf8(c.extra[0] == 'o' ? "x" : c.serial) +
                                         L"\" of the display's marker is no decimal number");
            continue;
        }
        EXPECT_EQ(info.vectorFont, c.vectorFont) << c.extra;
        EXPECT_EQ(info.oemSerial, c.oemSerial) << c.extra;
    }
}

TEST_F(DriverMediaTest, DeletingAbsentFilesSucceedsAndPresentOnesGo)
{
    auto driver = driverOn(drive);
    EXPECT_EQ(driver->eraseLog(), Error{});
    EXPECT_EQ(driver->eraseOriginalSetup(), Error{});
    drive.put("ksmlog.bin", "log");
    drive.put("orgsetup.ksm", "setup");
    EXPECT_EQ(driver->eraseLog(), Error{});
    EXPECT_EQ(driver->eraseOriginalSetup(), Error{});
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo"}));
}

TEST_F(DriverMediaTest, AnUndeletableFileIsCode2WithTheSystemsText)
{
    if (testsupport::rerunUnprivileged())
        return;
    drive.put("ksmlog.bin", "log");
    drive.put("orgsetup.ksm", "setup");
    auto driver = driverOn(drive);
    std::filesystem::permissions(drive.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const Error log = driver->eraseLog();
    const Error original = driver->eraseOriginalSetup();
    std::filesystem::permissions(drive.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(log, (Error{Error::Failed, kelm::SystemErrorText(EACCES)}));
    EXPECT_EQ(original, (Error{Error::Failed, kelm::SystemErrorText(EACCES)}));
    EXPECT_EQ(drive.names(), (std::set<std::string>{"ksm.nfo", "ksmlog.bin", "orgsetup.ksm"}));
}

TEST_F(DriverMediaTest, DownloadCopiesTheWholeOriginalSetup)
{
    const std::vector<std::uint8_t> original = patternBytes(9001, 3);
    drive.putBytes("orgsetup.ksm", original);
    // The download task's stream states no size.
    const auto target = std::make_shared<MemoryStream>();
    ASSERT_EQ(target->size(), 0);
    EXPECT_EQ(driverOn(drive)->downloadOriginalSetup(target), Error{});
    EXPECT_EQ(target->bytes(), original);
    EXPECT_EQ(target->size(), 9001);

    const auto none = std::make_shared<MemoryStream>();
    std::filesystem::remove(drive.path() / "orgsetup.ksm");
    const Error missing = driverOn(drive)->downloadOriginalSetup(none);
    EXPECT_EQ(missing.code, Error::Failed);
    EXPECT_TRUE(missing.message.startsWith(L"Failed to open file")) << missing.message;
}

TEST_F(DriverMediaTest, LogDirectoryIsReadFromItsFile)
{
    auto driver = driverOn(drive);
    EXPECT_EQ(driver->logRunCount(), std::make_tuple(Error{}, 0));
    EXPECT_EQ(std::get<0>(driver->isLogEmpty()), Error{});
    EXPECT_TRUE(std::get<1>(driver->isLogEmpty()));

    Display::LogRun first;
    first.stamp = {1, 2, 3, 4, 5, 6};
    first.value32 = 0x01020304;
    first.value16 = 0x0506;
    Display::LogRun second = first;
    second.value32 = 9;
    std::vector<std::uint8_t> bytes = {2, 0};
    for (const Display::LogRun& run : {first, second}) {
        const Display::LogRunEntry entry = Display::logRunEntry(run);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    drive.putBytes("ksmlog.dir", bytes);
    const auto [error, runs] = driver->readLogDirectory();
    EXPECT_EQ(error, Error{});
    ASSERT_TRUE(runs);
    EXPECT_EQ(*runs, (Display::LogRunList{first, second}));
    EXPECT_EQ(driver->logRunCount(), std::make_tuple(Error{}, 2));

    // A file shorter than its count: the entries before the cut, and code 2.
    bytes.resize(bytes.size() - 5);
    drive.putBytes("ksmlog.dir", bytes);
    const auto [cutError, cutRuns] = driver->readLogDirectory();
    EXPECT_EQ(cutError.code, Error::Failed);
    EXPECT_EQ(*cutRuns, (Display::LogRunList{first}));
}

} // namespace
