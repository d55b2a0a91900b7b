#include "logdata/vlx_limitscache.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/test_logdatafixture.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using test::MemoryChannel;
using test::RecordingSource;
using vlx::PeakEntry;

namespace {

namespace fs = std::filesystem;

// A log file on disk with a source that names it, and channels of that source.
class LimitsCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        writeLog(m_folder / "run.stf", "log");
        source.path = kelm::String::FromUTF8((m_folder / "run.stf").string());
    }

    static void writeLog(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    kelm::RCPtr<MemoryChannel> channel(const kelm::String& name = L"Speed", std::size_t count = 100)
    {
        std::vector<vlx::Sample> samples;
        for (std::size_t i = 0; i < count; ++i)
            samples.push_back(vlx::Sample::real(0.5 * static_cast<double>(i)));
        return kelm::makeRC<MemoryChannel>(std::move(samples), &source, name);
    }

    // Limits and three peak entries, then the file.
    static void fill(MemoryChannel& channel)
    {
        channel.setLimits(-1.5, 42.25, 3.5, 0.75, 2, true);
        auto peak = std::make_unique<vlx::PeakData>();
        peak->bucketWidth = 64;
        peak->entries.create(3);
        const PeakEntry entries[3] = {{-1.5f, 2.0f}, {2.0f, 30.0f}, {30.0f, 42.25f}};
        peak->entries.write(0, entries, 3);
        channel.setPeakData(peak);
        channel.saveLimitsCache();
    }

    testsupport::TempDir m_folder;
    RecordingSource source;
};

} // namespace

TEST_F(LimitsCacheTest, SavedLimitsAndPeakDataLoadIntoAFreshChannel)
{
    fill(*channel());
    ASSERT_TRUE(kelm::PathExists(channel()->channelCacheFile()));

    auto fresh = channel();
    ASSERT_TRUE(fresh->loadLimitsCache());
    const auto info = fresh->info();
    EXPECT_EQ(info->computedMinimum, -1.5);
    EXPECT_EQ(info->computedMaximum, 42.25);
    EXPECT_EQ(info->minimum, -1.5);
    EXPECT_EQ(info->maximum, 42.25);
    EXPECT_EQ(info->mean, 3.5);
    EXPECT_EQ(info->deviation, 0.75);
    EXPECT_EQ(info->decimals, 2);
    EXPECT_EQ(fresh->peakBucketWidth(), 64);
    EXPECT_EQ(fresh->peakGeneration(), 2);
    PeakEntry read[3];
    ASSERT_EQ(fresh->readPeakData(0, read, 3), 3u);
    EXPECT_EQ(read[1].low, 2.0f);
    EXPECT_EQ(read[2].high, 42.25f);
}

TEST_F(LimitsCacheTest, AnotherVersionOfTheLogDeletesTheFile)
{
    fill(*channel());
    const kelm::String file = channel()->channelCacheFile();
    const fs::path log = kelm::systemPath(source.path);
    fs::last_write_time(log, fs::last_write_time(log) + std::chrono::hours(1));
    EXPECT_FALSE(channel()->loadLimitsCache());
    EXPECT_FALSE(kelm::PathExists(file));
}

TEST_F(LimitsCacheTest, AnotherDefinitionKeepsTheFile)
{
    fill(*channel());
    auto other = channel();
    auto changed = vlx::LogChannelInfo::clone(*other->info());
    changed->comment = L"another definition";
    other->setInfo(changed);
    EXPECT_FALSE(other->loadLimitsCache());
    EXPECT_TRUE(kelm::PathExists(other->channelCacheFile()));
}

TEST_F(LimitsCacheTest, ChannelNamesStayInsideTheCacheFolder)
{
    const kelm::String folder = vlx::logCacheFolder(source.path);
    struct Case { const wchar_t* name; const wchar_t* file; };
    for (const Case c : {Case{L"a/b:c", L"a_b_c"}, Case{L"..", L"_"}, Case{L".", L"_"}, Case{L"", L"_"},
                         Case{L"x\ny\\z", L"x_y_z"}, Case{L"Speed", L"Speed"}}) {
        SCOPED_TRACE(kelm::String(c.name).utf8_string());
        EXPECT_EQ(channel(c.name)->channelCacheFile(), kelm::JoinPath(folder, c.file));
    }
    const std::string longName(300, 'x');
    EXPECT_EQ(vlx::limitsCacheFileName(kelm::String(longName.c_str())).length(), 200u);
    // Two-byte characters are never cut in half.
    const std::wstring wide(150, L'\u00e9');
    EXPECT_EQ(vlx::limitsCacheFileName(kelm::String(wide)).length(), 100u);
}

TEST_F(LimitsCacheTest, SavingOneChannelLeavesTheFilesOfOthers)
{
    // Whatever name a save writes first, it is never the file of another channel.
    const std::vector<kelm::String> names = {L"Speed.tmp", L"Speed~", L"Speed.part", L"Speed.new", L"Speed"};
    for (const kelm::String& name : names)
        fill(*channel(name));
    for (const kelm::String& name : names) {
        SCOPED_TRACE(name.utf8_string());
        EXPECT_TRUE(channel(name)->loadLimitsCache());
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(kelm::systemPath(vlx::logCacheFolder(source.path))))
        ++files;
    EXPECT_EQ(files, names.size()) << "a save left a file behind";
}

TEST_F(LimitsCacheTest, SameFileNameInAnotherFolderGetsAnotherCacheFolder)
{
    testsupport::TempDir other;
    const kelm::String first = vlx::logCacheFolder(source.path);
    const kelm::String second = vlx::logCacheFolder(kelm::String::FromUTF8((other / "run.stf").string()));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.EndsWith(L"-run.stf"));
    EXPECT_TRUE(second.EndsWith(L"-run.stf"));
    EXPECT_EQ(fs::status(kelm::systemPath(first)).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LimitsCacheTest, DamagedFilesAreRefusedAndNeverReadPastTheirEnd)
{
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::uint32_t identity = static_cast<unsigned char>(good[12]) | static_cast<unsigned char>(good[13]) << 8;
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case { const char* what; std::string bytes; };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated header", good.substr(0, 20)},
        {"truncated entries", good.substr(0, good.size() - 3)},
        {"one byte more", good + "x"},
        {"entry count too large", patched(52 + identity, 0x800000)},
        {"entry count beyond the file", patched(52 + identity, 1000)},
        {"identity length hostile", patched(12, 0xFFFFFFF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        auto fresh = channel();
        EXPECT_FALSE(fresh->loadLimitsCache());
        EXPECT_EQ(fresh->peakBucketWidth(), 0);
    }
}

TEST_F(LimitsCacheTest, NothingIsCachedWithoutALogFile)
{
    source.path = L"";
    auto speed = channel();
    EXPECT_TRUE(speed->channelCacheFile().empty());
    fill(*speed);
    EXPECT_FALSE(speed->loadLimitsCache());
}
