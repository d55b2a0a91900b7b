/*
 * Checks the file in which a log channel's computed limits and peak entries are kept between
 * sessions. The fixture makes a small log on disk and a source that names it, and a test usually
 * saves through one channel object and loads through another of the same name, so the values can
 * only travel by way of the file. Some tests edit the file's bytes or the log between the two
 * steps. A file whose stamp does not fit the log is deleted, while one that fits the log but
 * belongs to another channel definition is refused and kept.
 */
#include "logdata/vlx_limitscache.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/test_logdatafixture.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // The log must exist before a channel saves: its modification time is the stamp in the cache
    // file, and without a stamp no file is written.
    void SetUp() override
    {
        writeLog(m_folder / "run.stf", "log");
        source.path = kelm::String::FromUTF8((m_folder / "run.stf").string());
    }

    static void writeLog(const fs::path& path, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the log is complete on disk
        // before its time is read.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Each call builds a new object with the same source and samples. Two calls with one name
    // therefore share a cache file path but no limits or peak data in memory.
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
        // Limits and peak data must both be set before the save at the end, which writes what the
        // channel holds at that moment. The values are exact in binary, so tests can compare them
        // with plain equality, also as floats.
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
    test::ScopedSource<RecordingSource> source;
};

} // namespace

// The saving channel is a temporary that is gone before the load, which leaves the file as the one
// place the values can come from.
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
    // The log's content stays the same and only its time moves by an hour, which is enough to make
    // the saved stamp foreign.
    fs::last_write_time(log, fs::last_write_time(log) + std::chrono::hours(1));
    EXPECT_FALSE(channel()->loadLimitsCache());
    EXPECT_FALSE(kelm::PathExists(file));
}

// The changed comment gives the channel another identity under the same name and so the same path.
// The stamp still fits the log, so the load refuses the file without deleting it, and a channel
// with the first definition can go on using it.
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
    // Separators, colons and control characters become underscores one for one. A name that is
    // empty or consists of dots would denote the folder itself or its parent, so it becomes a
    // single underscore.
    for (const Case c : {Case{L"a/b:c", L"a_b_c"}, Case{L"..", L"_"}, Case{L".", L"_"}, Case{L"", L"_"},
                         Case{L"x\ny\\z", L"x_y_z"}, Case{L"Speed", L"Speed"}}) {
        SCOPED_TRACE(kelm::String(c.name).utf8_string());
        EXPECT_EQ(channel(c.name)->channelCacheFile(), kelm::JoinPath(folder, c.file));
    }
    const std::string longName(300, 'x');
    // The limit is 200 bytes of UTF-8, not 200 characters. 300 one-byte letters are cut to 200,
    // and 150 letters of two bytes each, 300 bytes in total, are cut to 100 letters.
    EXPECT_EQ(vlx::limitsCacheFileName(kelm::String(longName.c_str())).length(), 200u);
    // Two-byte characters are never cut in half.
    const std::wstring wide(150, L'\u00e9');
    EXPECT_EQ(vlx::limitsCacheFileName(kelm::String(wide)).length(), 100u);
}

TEST_F(LimitsCacheTest, SavingOneChannelLeavesTheFilesOfOthers)
{
    // Whatever name a save writes first, it is never the file of another channel.
    const std::vector<kelm::String> names = {L"Speed.tmp", L"Speed~", L"Speed.part", L"Speed.new", L"Speed"};
    // The plain name is saved last on purpose: if its save passed through a temporary file with
    // one of the other names, it would overwrite a file already written, and the loads below would
    // fail.
    for (const kelm::String& name : names)
        fill(*channel(name));
    for (const kelm::String& name : names) {
        SCOPED_TRACE(name.utf8_string());
        EXPECT_TRUE(channel(name)->loadLimitsCache());
    }
    // Five names must give exactly five files, which also shows that temporary files are gone
    // after a save.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(kelm::systemPath(vlx::logCacheFolder(source.path))))
        ++files;
    EXPECT_EQ(files, names.size()) << "a save left a file behind";
}

// The folder name ends in the log's file name, and the part before it has to tell apart logs of
// the same name in different places.
TEST_F(LimitsCacheTest, SameFileNameInAnotherFolderGetsAnotherCacheFolder)
{
    testsupport::TempDir other;
    const kelm::String first = vlx::logCacheFolder(source.path);
    const kelm::String second = vlx::logCacheFolder(kelm::String::FromUTF8((other / "run.stf").string()));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.EndsWith(L"-run.stf"));
    EXPECT_TRUE(second.EndsWith(L"-run.stf"));
    // Nothing is saved in this test, so asking for the folder's name has already created it, with
    // access for its owner alone.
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
    // The identity's length is a little-endian 32-bit number at offset 12. Its two low bytes are
    // enough here because the identity is a short text. The later fields are found by adding this
    // length to their offsets.
    const std::uint32_t identity = static_cast<unsigned char>(good[12]) | static_cast<unsigned char>(good[13]) << 8;
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case { const char* what; std::string bytes; };
    // The size must match the counts exactly, so one byte too many is refused like one too few.
    // The count of 1000 would need 8000 bytes of entries where 24 are present. The length
    // 0xFFFFFFF0 plus the 16 bytes before the identity is 2^32, which would wrap to 0 in 32-bit
    // arithmetic.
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
        // A refused file must leave no part of itself in the channel.
        EXPECT_EQ(fresh->peakBucketWidth(), 0);
    }
}

// An empty source path gives an empty cache path. The save inside fill then has to do nothing, and
// the load has to report failure.
TEST_F(LimitsCacheTest, NothingIsCachedWithoutALogFile)
{
    source.path = L"";
    auto speed = channel();
    EXPECT_TRUE(speed->channelCacheFile().empty());
    fill(*speed);
    EXPECT_FALSE(speed->loadLimitsCache());
}

namespace {

// Reads raw bytes, white space included, and gives an empty string when the file cannot be opened.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies the bytes because fields after the identity can lie at unaligned offsets. The caller must
// make sure that the whole value lies inside the string.
template <typename T>
T readAt(const std::string& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The type of the argument decides how many bytes are replaced: 9.0 overwrites eight, a
// std::uint32_t four. The string never grows, so the field must already be there.
template <typename T>
void writeAt(std::string& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

TEST_F(LimitsCacheTest, TheFileHoldsTheStampTheIdentityTheLimitsAndTheEntries)
{
    auto speed = channel();
    fill(*speed);
    const std::string bytes = readBytes(kelm::systemPath(speed->channelCacheFile()));
    ASSERT_GE(bytes.size(), 16u);
    const std::size_t n = readAt<std::uint32_t>(bytes, 12);
    // With an identity of n bytes, the fixed fields take 60 + n bytes and each entry 8, two
    // floats. For n = 70 and three entries that is 60 + 70 + 24 = 154.
    ASSERT_EQ(bytes.size(), 60 + n + 8 * 3);
    EXPECT_EQ(readAt<std::uint64_t>(bytes, 0), kelm::FileModifiedTime(source.path));
    EXPECT_NE(readAt<std::uint64_t>(bytes, 0), 0u);
    EXPECT_EQ(readAt<std::uint32_t>(bytes, 8), 8u);
    // The identity is a digest's text: eight words in base 16 between single spaces.
    const std::string identity = bytes.substr(16, n);
    EXPECT_EQ(std::count(identity.begin(), identity.end(), ' '), 7) << identity;
    EXPECT_EQ(identity.find_first_not_of("0123456789ABCDEFabcdef "), std::string::npos) << identity;
    EXPECT_EQ(readAt<double>(bytes, 16 + n), -1.5);
    EXPECT_EQ(readAt<double>(bytes, 24 + n), 42.25);
    EXPECT_EQ(readAt<double>(bytes, 32 + n), 3.5);
    EXPECT_EQ(readAt<double>(bytes, 40 + n), 0.75);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 48 + n), 2);
    EXPECT_EQ(readAt<std::uint32_t>(bytes, 52 + n), 3u);
    EXPECT_EQ(readAt<std::uint32_t>(bytes, 56 + n), 64u);
    EXPECT_EQ(readAt<float>(bytes, 60 + n), -1.5f);
    EXPECT_EQ(readAt<float>(bytes, 64 + n), 2.0f);
    // Entry i starts at 60 + n + 8 × i, so the third one has its low value at 76 + n and its high
    // value at 80 + n.
    EXPECT_EQ(readAt<float>(bytes, 76 + n), 30.0f);
    EXPECT_EQ(readAt<float>(bytes, 80 + n), 42.25f);
}

TEST_F(LimitsCacheTest, AForeignStampOrStampSizeDeletesTheFile)
{
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    const std::string good = readBytes(file);
    struct Case { const char* what; std::size_t offset; std::uint32_t value; };
    // The stamp case replaces just the first four of the stamp's eight bytes. The good bytes are
    // written again for each case, since the load before has deleted the file.
    for (const Case c : {Case{"stamp", 0, 12345}, Case{"stamp size", 8, 4}, Case{"stamp size zero", 8, 0}}) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        writeAt(bytes, c.offset, c.value);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(channel()->loadLimitsCache());
        EXPECT_FALSE(fs::exists(file));
    }
}

// The modification time of a missing log reads as 0, which counts as no stamp rather than as a
// stamp to compare.
TEST_F(LimitsCacheTest, ALogWithoutAStampDeletesTheFile)
{
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    ASSERT_TRUE(fs::exists(file));
    fs::remove(kelm::systemPath(source.path));
    ASSERT_EQ(kelm::FileModifiedTime(source.path), 0u);
    auto fresh = channel();
    EXPECT_FALSE(fresh->loadLimitsCache());
    EXPECT_FALSE(fs::exists(file));
    // Nor is a file written for a log that is not there.
    fill(*fresh);
    EXPECT_FALSE(fs::exists(file));
}

// The OwnRate flag keeps a channel out of the cache in both directions. It shares its name, and so
// its path, with an ordinary channel whose file is already there, so a wrong save would show as
// changed bytes.
TEST_F(LimitsCacheTest, MathsChannelsAreNeverCached)
{
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    const std::string saved = readBytes(file);

    auto maths = channel();
    maths->setInfo([&] {
        auto information = vlx::LogChannelInfo::clone(*maths->info());
        information->flags |= vlx::LogChannelInfo::OwnRate;
        return information;
    }());
    const auto before = maths->info();
    EXPECT_FALSE(maths->loadLimitsCache());
    EXPECT_EQ(maths->info(), before);
    EXPECT_EQ(maths->peakBucketWidth(), 0);
    maths->setLimits(7, 8, 7.5, 0.5, 1, true);
    maths->saveLimitsCache();
    EXPECT_EQ(readBytes(file), saved) << "a maths channel wrote the file";
}

TEST_F(LimitsCacheTest, LimitsWithoutPeakDataLoadWithoutAnOverview)
{
    auto speed = channel();
    speed->setLimits(1, 2, 1.5, 0.25, 1, true);
    speed->saveLimitsCache();
    auto fresh = channel();
    // Taken after the save, so that the difference counts only the load, which must notify the
    // source exactly once.
    const int notified = source.limitsChanges;
    ASSERT_TRUE(fresh->loadLimitsCache());
    EXPECT_EQ(source.limitsChanges, notified + 1);
    EXPECT_EQ(fresh->info()->computedMaximum, 2.0);
    EXPECT_EQ(fresh->info()->decimals, 1);
    EXPECT_EQ(fresh->peakBucketWidth(), 0);
}

TEST_F(LimitsCacheTest, AReversedRangeLoadsInOrder)
{
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    std::string bytes = readBytes(file);
    const std::size_t n = readAt<std::uint32_t>(bytes, 12);
    // Stores 9 as the minimum and -4 as the maximum. The load swaps them instead of refusing the
    // file.
    writeAt(bytes, 16 + n, 9.0);
    writeAt(bytes, 24 + n, -4.0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    auto fresh = channel();
    ASSERT_TRUE(fresh->loadLimitsCache());
    EXPECT_EQ(fresh->info()->computedMinimum, -4.0);
    EXPECT_EQ(fresh->info()->computedMaximum, 9.0);
    EXPECT_EQ(fresh->info()->minimum, -4.0);
}

TEST_F(LimitsCacheTest, HostileLengthsWithAConsistentSizeAreRefused)
{
    // The sizes agree with the counts, so only the limits on the counts refuse them.
    fill(*channel());
    const fs::path file = kelm::systemPath(channel()->channelCacheFile());
    const std::string good = readBytes(file);
    const std::size_t n = readAt<std::uint32_t>(good, 12);

    // Builds 12 bytes of stamp and stamp size, the length, 4097 letters and the 44 bytes of fixed
    // fields, 4157 in total. That equals 60 + 4097 with no entries, which is why the entry count
    // is then set to 0.
    std::string longIdentity = good.substr(0, 12);
    const std::uint32_t tooLong = 4097;
    longIdentity.append(reinterpret_cast<const char*>(&tooLong), 4);
    longIdentity.append(tooLong, 'A');
    longIdentity.append(good.substr(16 + n, 44));
    writeAt<std::uint32_t>(longIdentity, 52 + tooLong, 0);

    for (const std::string& bytes : {longIdentity}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        auto fresh = channel();
        EXPECT_FALSE(fresh->loadLimitsCache());
        EXPECT_EQ(fresh->info()->computedMaximum, 0.0);
    }
}
