// The STF data source: saving with its messages, the lap marks as markers, sample times and
// indexes, channel spans, the in-memory budget, streamed and in-memory reads, setups.
#include "logfiles/test_stffilefixture.h"

#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_samplecachestore.h"
#include "logfiles/vlx_logdatasourcestf.h"
#include "logsources/vlx_channelkinds.h"
#include "logdata/vlx_logdatacursor.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

using stftest::StfBuilder;
using vlx::LogDataSourceStf;

namespace {

// Keeps every source a test makes until the test object goes. The references handed out point at
// the sources themselves, not at the list's elements, so they stay good when more sources are
// added.
class StfSourceTest : public StfFileTest
{
protected:
    // The memory budget is shared by all sources of the process, so a test that lowers it would
    // otherwise change how the next test's blocks load.
    ~StfSourceTest() override
    {
        for (auto& source : m_sources)
            source->closeFile();
        LogDataSourceStf::setMemoryBudget(LogDataSourceStf::DefaultMemoryBudget);
    }

    kelm::String save(const StfBuilder& builder, const std::string& name)
    {
        const std::filesystem::path path = folder() / name;
        // A check that returns from the function, such as ASSERT_TRUE, needs a void function; here
        // a failure is recorded and the test goes on.
        EXPECT_TRUE(builder.saveToFile(path));
        return kelm::String(path.wstring());
    }

    LogDataSourceStf& openSource(const kelm::String& path, bool streaming = true)
    {
        auto& source = m_sources.emplace_back(kelm::makeRC<LogDataSourceStf>());
        // Set before the open, so that the file is opened in the wanted mode from the start.
        source->setStreamingFlag(streaming);
        kelm::String error;
        EXPECT_TRUE(source->openFile(path, &error)) << error.toUtf8();
        return *source;
    }

    // A source that has no file, for the calls that must cope with that.
    LogDataSourceStf& closedSource() { return *m_sources.emplace_back(kelm::makeRC<LogDataSourceStf>()); }

private:
    std::vector<kelm::RCPtr<LogDataSourceStf>> m_sources;
};

std::vector<std::uint8_t> fileBytes(const kelm::String& path)
{
    std::ifstream in(path.toUtf8(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Byte i is i × step + 1, cut to eight bits: counting(40, 3) runs 1, 4, 7 up to 118, and with step
// 1 byte 255 wraps to 0.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t step)
{
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * step + 1);
    return out;
}

// A fixed 10 ms source starting 100 ms in, a variable one with times 0 s, 10 s and 400 s, and
// lap marks of several kinds.
StfBuilder timedLog()
{
    StfBuilder builder;
    // Run time in milliseconds: the channel spans below come out as 500 s.
    builder.setRunTime(500000);
    // The rate is in microseconds, so 10000 is one sample every 10 ms; the -1 further down makes a
    // source whose times come from a time index instead.
    OB5_Item fixed = builder.addSource("Fixed", 11, 10000);
    OB5_Item data = builder.addData("Fixed", counting(40, 3));
    // The offset is in milliseconds: sample 0 lies at 100 ms and sample 15 at 250 ms.
    StfBuilder::set<std::int64_t>(data, VID_RATE_OFFSET_64, 100);
    OB5_Item variable = builder.addSource("Variable", 11, -1);
    builder.addData("Variable", {7, 8, 9});
    builder.addTimeIndex("Times", 2, stftest::bytesOf(std::vector<std::uint16_t>{0, 10, 400}), variable);
    builder.addOutput("FixedOut", fixed);
    builder.addOutput("VariableOut", variable);
    // Lap mark times are in milliseconds. The three marks cover a code that is no marker kind (7),
    // one that is (2), and a code that an extended type overrides.
    builder.addLapMark(1000, 7);
    builder.addLapMark(2000, 2);
    OB5_Item typed = builder.addLapMark(3000, 1);
    StfBuilder::set<std::uint8_t>(typed, VID_MARKER_TYPE_EX, 5);
    return builder;
}

// The first output of that name. A missing one gives ~0u, which callers have to rule out before
// they use the index.
std::uint32_t outputIndex(const LogDataSourceStf& source, const wchar_t* name)
{
    for (std::uint32_t i = 0; i < source.file().outputCount(); ++i)
        if (source.file().outputInfoAt(i)->name == name)
            return i;
    return ~0u;
}

// Reads a whole output in blocks of seven samples, each read starting where the last one said to
// go on. The 40 samples of FixedOut take five full blocks and one of five, so the joins between
// blocks are tested as well.
std::vector<std::uint8_t> readAll(LogDataSourceStf& source, std::uint32_t index)
{
    std::vector<std::uint8_t> out;
    std::int64_t next = 0;
    for (;;)
    {
        vlx::SampleBlock block;
        block.startIndex = next;
        block.elementCount = 7;
        const std::int64_t got = source.readSamples(index, block, next);
        // Zero or a negative count ends the loop; without this a read that delivers nothing would
        // repeat for ever.
        if (got <= 0)
            break;
        // Only the delivered samples are taken, each elementSize bytes long, since the buffer may
        // be larger than what was read.
        out.insert(out.end(), block.raw.begin(), block.raw.begin() + got * static_cast<std::int64_t>(block.elementSize));
    }
    return out;
}

} // namespace

TEST_F(StfSourceTest, SaveReportsEachFailureWithItsText)
{
    kelm::String error;
    // An empty name means the source's own file. This source has none, so the save fails; the
    // opened source further down saves with the same empty name.
    EXPECT_FALSE(closedSource().saveAs(&error, kelm::String()));
    EXPECT_EQ(error, kelm::String(L"Invalid filename"));

    LogDataSourceStf& source = openSource(save(timedLog(), "log.stf"));
    // The folder "none" is never created, so nothing can be written there.
    const kelm::String missing((folder() / "none" / "x.stf").wstring());
    EXPECT_FALSE(source.saveAs(&error, missing));
    EXPECT_EQ(error, L"Failed to save '" + missing + L"'");
    // Skipped where the system has no such file.
    if (std::filesystem::exists("/proc/version"))
    {
        // A file no save can replace, whoever runs the test.
        EXPECT_FALSE(source.saveAs(&error, L"/proc/version"));
        EXPECT_EQ(error, kelm::String(L"'/proc/version' is read only."));
    }
    // A file marked read-only is refused and kept as it was, though the folder would let a new
    // file be renamed over it.
    const std::filesystem::path locked = folder() / "locked.stf";
    {
        std::ofstream out(locked, std::ios::binary);
        out << "old bytes";
    }
    // Replaces the permissions as a whole, which takes away the owner's right to write.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const kelm::String lockedText(locked.wstring());
    EXPECT_FALSE(source.saveAs(&error, lockedText));
    EXPECT_EQ(error, L"'" + lockedText + L"' is read only.");
    EXPECT_EQ(fileBytes(lockedText), (std::vector<std::uint8_t>{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'}));

    // Read after the refused saves: none of them may have moved the source to the name it was
    // given.
    const kelm::String original = source.file().path();
    EXPECT_NE(original, lockedText);
    EXPECT_TRUE(source.saveAs(&error, kelm::String()));
    EXPECT_EQ(source.file().path(), original);

    // The storage engine's temporary folder is set before each save once the program names it.
    int set = 0;
    // The callback refers to the local counter, so it has to be taken out again before the test
    // ends. The save after that must leave the count at 1.
    vlx::setStorageTempFolderSetter([&set] { ++set; });
    EXPECT_TRUE(source.saveAs(&error, kelm::String()));
    vlx::setStorageTempFolderSetter({});
    EXPECT_TRUE(source.saveAs(&error, kelm::String()));
    EXPECT_EQ(set, 1);
}

TEST_F(StfSourceTest, SaveWritesTheMarkersAndAMarkerBeyond32BitsLeavesTheFileAlone)
{
    const kelm::String path = save(timedLog(), "marks.stf");
    LogDataSourceStf& source = openSource(path);
    vlx::LogDataMarkerList markers = source.markerInfo()->markers();
    ASSERT_EQ(markers.size(), 3u);
    // Without its first marker the list has two, and the saved file must hold two records: a save
    // also removes what is gone from the list.
    markers.pop_front();
    source.setMarkers(markers);
    kelm::String error;
    ASSERT_TRUE(source.saveAs(&error, path)) << error.toUtf8();
    {
        // A separate reader checks what is on disk rather than what the source remembers. It is
        // closed before the next save to the same path.
        vlx::stf::File back;
        ASSERT_TRUE(back.open(path));
        EXPECT_EQ(back.markerRecords().size(), 2u);
        back.close();
    }

    const std::vector<std::uint8_t> before = fileBytes(path);
    // Marker times are nanoseconds, but the file holds milliseconds in 32 bits. 2^60 ns is about
    // 1.15 × 10^12 ms, far over the limit of 4 294 967 295.
    markers.back().time = std::int64_t{1} << 60;
    source.setMarkers(markers);
    EXPECT_FALSE(source.saveAs(&error, path));
    EXPECT_EQ(error, kelm::String(L"unsigned int __cdecl kelm::narrow_cast<unsigned int,__int64>(__int64) failed"));
    // Equal bytes show that the conversion fails before the save has touched the file.
    EXPECT_EQ(fileBytes(path), before);
}

TEST(StfLapMarkStamp, DateHoldsOnlyForAMonthAndTwoDigitYearsPickTheirCentury)
{
    struct Case
    {
        std::uint16_t year;
        std::uint8_t month;
        std::uint8_t day;
        std::int64_t dayNumber;
    };
    // 01:02:03.004 as nanoseconds since midnight: 3723 s and 4 ms, or 3 723 004 000 000. It is
    // expected in every case, so a date that is turned down does not cost the mark its time of
    // day.
    const std::int64_t timeOfDay = ((1LL * 60 + 2) * 60 + 3) * 1000000000LL + 4000000;
    // Day number 0 stands for no date: months 0 and 13, day 0 and the year 1399 all give it. Of
    // the two-digit years, 79 is read as 2079 and 85 as 1985. 2451545 is the Julian day number of
    // 1 January 2000.
    const Case cases[] = {
        {2024, 13, 1, 0},
        {2024, 0, 1, 0},
        {79, 6, 1, vlx::stf::gregorianDayNumber(2079, 6, 1)},
        {85, 6, 1, vlx::stf::gregorianDayNumber(1985, 6, 1)},
        {2000, 1, 1, 2451545},
        {2024, 2, 0, 0},
        {1399, 2, 1, 0},
    };
    for (const Case& c : cases)
    {
        vlx::stf::LapMarkRecord record;
        record.year = c.year;
        record.month = c.month;
        record.day = c.day;
        record.hours = 1;
        record.minutes = 2;
        record.seconds = 3;
        record.milliseconds = 4;
        const auto [day, time] = vlx::lapMarkStamp(record);
        // The month and day are widened to int because a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(day, c.dayNumber) << c.year << "-" << int{c.month} << "-" << int{c.day};
        EXPECT_EQ(time, timeOfDay);
    }
}

TEST_F(StfSourceTest, LapMarksBecomeSortedMarkersOfTheirKind)
{
    LogDataSourceStf& source = openSource(save(timedLog(), "kinds.stf"));
    const vlx::LogDataMarkerList& markers = source.markerInfo()->markers();
    ASSERT_EQ(markers.size(), 3u);
    // The mark's 1000 ms in the file is 10^9 ns in the marker.
    EXPECT_EQ(markers[0].time, 1000000000);
    EXPECT_EQ(markers[0].kind, 255);   // code 7 without an extended type
    // Code 2 is a marker kind and is taken over as it is.
    EXPECT_EQ(markers[1].kind, 2);
    EXPECT_EQ(markers[2].kind, 5);     // the extended type wins
    // Marker GUIDs are the records' own, so a save matches them again.
    EXPECT_EQ(std::memcmp(markers[0].extraBytes.data(), source.file().markerRecords()[0].identifier.data(), 16), 0);
}

TEST_F(StfSourceTest, SampleTimesAndIndexesFollowTheRateOrTheTimeIndex)
{
    LogDataSourceStf& source = openSource(save(timedLog(), "times.stf"));
    const std::uint32_t fixed = outputIndex(source, L"FixedOut");
    const std::uint32_t variable = outputIndex(source, L"VariableOut");
    ASSERT_NE(fixed, ~0u);
    ASSERT_NE(variable, ~0u);
    const std::int64_t ms = 1000000;
    const std::int64_t s = 1000 * ms;

    std::int64_t index = -1;
    // The first sample lies at 100 ms; a time before it has no index on a fixed rate.
    EXPECT_FALSE(source.sampleIndexAt(fixed, 50 * ms, index));
    // (255 - 100) / 10 is 15.5, rounded down to the last sample at or before the time.
    ASSERT_TRUE(source.sampleIndexAt(fixed, 255 * ms, index));
    EXPECT_EQ(index, 15);
    std::int64_t time = -1;
    source.sampleTimeAt(time, fixed, 15);
    EXPECT_EQ(time, 250 * ms);

    struct Case
    {
        std::int64_t time;
        std::int64_t index;
    };
    // With a time index the answer is the last sample at or before the time, and times outside the
    // samples are held to the first or last one. So -5 s gives 0, where the fixed rate above gave
    // no index.
    const Case cases[] = {{-5 * s, 0}, {0, 0}, {9 * s, 0}, {10 * s, 1}, {399 * s, 1}, {400 * s, 2}, {900 * s, 2}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(source.sampleIndexAt(variable, c.time, index)) << c.time;
        EXPECT_EQ(index, c.index) << c.time;
    }
    source.sampleTimeAt(time, variable, 1);
    EXPECT_EQ(time, 10 * s);
    // Index 99 is past the three samples and gives the time of the last one.
    source.sampleTimeAt(time, variable, 99);
    EXPECT_EQ(time, 400 * s);

    EXPECT_FALSE(closedSource().sampleIndexAt(0, 0, index));
}

TEST_F(StfSourceTest, ChannelSpanIsTheRunTimeExceptForAnEmptyFixedRateChannel)
{
    LogDataSourceStf& source = openSource(save(timedLog(), "span.stf"));
    const std::uint32_t variable = outputIndex(source, L"VariableOut");
    // The channel objects are built by hand here, so that one can be made around a changed channel
    // info further down.
    auto variableChannel = kelm::makeRC<vlx::LogDataChannel>(source, source.channelInfo(variable), variable);
    std::int64_t span = -1;
    source.channelSpan(span, *variableChannel);
    EXPECT_EQ(span, 500000LL * 1000000);

    const std::uint32_t fixed = outputIndex(source, L"FixedOut");
    auto info = source.channelInfo(fixed);
    ASSERT_EQ(info->rateSpec().kind, vlx::RateSpec::Fixed);
    EXPECT_EQ(info->sampleCount, 40);
    // Only the count changes and the rate stays fixed, so the span of 0 comes from the channel
    // being empty.
    info->sampleCount = 0;
    auto empty = kelm::makeRC<vlx::LogDataChannelFixedRate>(source, info, fixed);
    source.channelSpan(span, *empty);
    EXPECT_EQ(span, 0);
}

TEST_F(StfSourceTest, BlocksLoadIntoMemoryWhileTheBudgetAllows)
{
    StfBuilder builder;
    builder.setRunTime(100000);
    // One block that fits the budget, one that does not, and a small one after it.
    const std::pair<const char*, std::size_t> blocks[] = {{"A", 100}, {"B", 300}, {"C", 50}};
    for (const auto& [name, size] : blocks)
    {
        OB5_Item item = builder.addSource(name, 11, 1000);
        builder.addData(name, counting(size, 1));
        builder.addOutput(std::string(name) + "Out", item);
    }
    LogDataSourceStf& source = openSource(save(builder, "budget.stf"));
    ASSERT_TRUE(source.isStreamed());
    // Memory use is counted for the whole process, so the budget and the expected values are set
    // relative to what is in use already.
    const std::uint64_t base = LogDataSourceStf::memoryInUse();
    LogDataSourceStf::setMemoryBudget(base + 200);
    // Taken while all blocks are still read from the file, as the reference for the reads after
    // loading.
    const std::vector<std::vector<std::uint8_t>> streamed = {readAll(source, 0), readAll(source, 1), readAll(source, 2)};

    source.setDataInMemory(true);
    std::vector<bool> loaded;
    for (std::size_t i = 0; i < source.file().dataBlockCount(); ++i)
        loaded.push_back(source.file().dataBlockAt(i).memoryCopy != nullptr);
    // With 200 bytes to spend, A takes 100, B would make 400 and is left in the file, and C brings
    // the sum to 150. A block that does not fit must not stop the ones after it.
    EXPECT_EQ(loaded, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(LogDataSourceStf::memoryInUse(), base + 150);
    // B is still streamed while A and C come from memory; the reader must see no difference.
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(source, i), streamed[i]) << i;

    source.setDataInMemory(false);
    // Switching back has to free the copies and also return their bytes to the shared count.
    EXPECT_EQ(LogDataSourceStf::memoryInUse(), base);
    for (std::size_t i = 0; i < source.file().dataBlockCount(); ++i)
        EXPECT_EQ(source.file().dataBlockAt(i).memoryCopy, nullptr);
}

TEST_F(StfSourceTest, StreamedAndInMemorySourcesReadTheSameSamples)
{
    const kelm::String path = save(timedLog(), "same.stf");
    LogDataSourceStf& streamed = openSource(path, true);
    LogDataSourceStf& memory = openSource(path, false);
    ASSERT_TRUE(streamed.isStreamed());
    ASSERT_FALSE(memory.isStreamed());
    for (std::uint32_t i = 0; i < streamed.file().outputCount(); ++i)
    {
        const std::vector<std::uint8_t> expected = readAll(memory, i);
        // Two empty results would compare equal and prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(readAll(streamed, i), expected) << i;
    }
    // Through the channels: decoded values from cursors.
    auto decoded = [](LogDataSourceStf& source, const wchar_t* name) {
        const kelm::RCPtr<vlx::LogChannel> channel = source.findChannel(name);
        EXPECT_TRUE(channel) << name;
        std::vector<double> values;
        // The missing channel is already recorded as a failure; the return keeps the lines below
        // from using a null pointer.
        if (!channel)
            return values;
        values.resize(static_cast<std::size_t>(channel->info()->sampleCount));
        vlx::ChannelSampleCursor cursor(channel, 4);
        cursor.readValues(0, std::span<double>(values));
        return values;
    };
    const std::vector<double> fixedValues = decoded(memory, L"FixedOut");
    ASSERT_EQ(fixedValues.size(), 40u);
    EXPECT_EQ(fixedValues[0], 1.0);
    // Sample 39 is 39 × 3 + 1.
    EXPECT_EQ(fixedValues[39], 118.0);
    EXPECT_EQ(decoded(streamed, L"FixedOut"), fixedValues);
    EXPECT_EQ(decoded(streamed, L"VariableOut"), decoded(memory, L"VariableOut"));

    // The mode changes while the file is open and after cursors have read from it; the values must
    // stay the same.
    streamed.setStreamingFlag(false);
    EXPECT_FALSE(streamed.isStreamed());
    EXPECT_EQ(decoded(streamed, L"FixedOut"), fixedValues);
    // Every reader that the streamed reads borrowed has to be back in the pool.
    EXPECT_EQ(streamed.readerPool().inUseCount(), 0u);
    for (std::uint32_t i = 0; i < streamed.file().outputCount(); ++i)
        EXPECT_EQ(readAll(streamed, i), readAll(memory, i)) << i;
}

TEST_F(StfSourceTest, WhatTheFileHoldsAndWhatItCannotMake)
{
    LogDataSourceStf& source = openSource(save(timedLog(), "info.stf"));
    vlx::LogDataSourceInfo info;
    source.readInfo(info);
    EXPECT_EQ(info.channelCount, 2u);
    EXPECT_EQ(info.logDuration, 500000LL * 1000000);
    EXPECT_EQ(source.channelSlotCount(), 2u);
    EXPECT_EQ(source.fileExtension(), kelm::String(L".stf"));
    // The access interface is the file object itself, not a copy or a wrapper.
    EXPECT_EQ(source.aclInterface(), &source.file());
    try
    {
        source.createLoggerSetup();
        FAIL() << "no exception";
    }
    catch (const kelm::Exception& error)
    {
        EXPECT_EQ(error.message(), kelm::String(L"Could not create new setup of type 25"));
    }
    // The extension belongs to the kind of source and needs no open file.
    EXPECT_EQ(closedSource().fileExtension(), kelm::String(L".stf"));
}

// Flag 0x2 means maths on both sides: the reader sets it on maths records alone, so a plain
// output with a rate of its own still becomes a data channel that decodes its source.
TEST_F(StfSourceTest, OnlyMathsRecordsBecomeMathsChannels)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item fixed = builder.addSource("Fixed", 11, 10000);
    builder.addData("Fixed", counting(10, 2));
    OB5_Item plain = builder.addOutput("FixedOut", fixed);
    // The output gets a rate of its own, 10000 µs, equal to its source's. This is the record that
    // could be mistaken for maths.
    StfBuilder::set<std::int32_t>(plain, VID_RATE_MICROSEC, 10000);
    OB5_Item legacy = builder.addOutput("Calc", fixed);
    OB5_Item function = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(function, VID_NAME, "Double");
    StfBuilder::setText(function, VID_MATH_FUNCTION, "$0*2");
    // The reference to a maths item is what sets Calc apart from FixedOut; both outputs have the
    // same source.
    StfBuilder::reference(legacy, 65, function);
    OB5_Item stored = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(stored, VID_NAME, "Twice");
    // This maths item has no output and names its input in the expression.
    StfBuilder::setText(stored, VID_LONG_VARSTR, "'FixedOut' * 2");

    LogDataSourceStf& source = openSource(save(builder, "kinds.stf"));
    const vlx::stf::File& file = source.file();
    for (std::size_t i = 0; i < file.dataBlockCount(); ++i)
        EXPECT_FALSE(file.dataBlockAt(i).info()->hasFlag(vlx::LogChannelInfo::OwnRate));
    EXPECT_FALSE(file.outputInfoAt(outputIndex(source, L"FixedOut"))->hasFlag(vlx::LogChannelInfo::OwnRate));
    EXPECT_TRUE(file.outputInfoAt(outputIndex(source, L"Calc"))->hasFlag(vlx::LogChannelInfo::OwnRate));
    // There are two maths items but one maths channel: Double is used through the output Calc, so
    // only Twice counts here.
    ASSERT_EQ(file.mathsChannelCount(), 1u);
    EXPECT_TRUE(file.mathsChannelAt(0)->hasFlag(vlx::LogChannelInfo::OwnRate));

    auto names = [](const vlx::ChannelList& channels) {
        std::vector<std::wstring> out;
        for (const auto& channel : channels)
            out.push_back(channel->info()->name.ToStdWstring());
        // Sorted, so the comparison does not depend on the order in which the channels were made.
        std::sort(out.begin(), out.end());
        return out;
    };
    const kelm::RCPtr<vlx::ChannelsStateImpl> state = source.acquireState();
    EXPECT_EQ(names(state->dataChannels), std::vector<std::wstring>{L"FixedOut"});
    EXPECT_EQ(names(state->fileMathsChannels), (std::vector<std::wstring>{L"Calc", L"Twice"}));
    EXPECT_TRUE(state->derivedChannels.empty());

    const kelm::RCPtr<vlx::LogChannel> channel = source.findChannel(L"FixedOut");
    ASSERT_TRUE(channel);
    // 10000 µs as nanoseconds.
    EXPECT_EQ(channel->info()->rateSpec().toNanoseconds(), 10000000);
    std::vector<double> values(static_cast<std::size_t>(channel->info()->sampleCount));
    ASSERT_EQ(values.size(), 10u);
    vlx::ChannelSampleCursor cursor(channel, 4);
    cursor.readValues(0, std::span<double>(values));
    EXPECT_EQ(values[0], 1.0);
    // 9 × 2 + 1: the source's own byte, with no function applied to it.
    EXPECT_EQ(values[9], 19.0);
}

// Rates without an interval give no index: a fixed rate of 0 and the constant rate; their
// sample times stay at the block's offset.
TEST_F(StfSourceTest, RatesWithoutAnIntervalGiveNoSampleIndex)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item zero = builder.addSource("Zero", 11, 0);
    // A further record of the same name gives the source a 64-bit rate of 0.
    OB5_Item record = StfBuilder::append(builder.sessionItem(), TID_ZQ11RECTAB);
    StfBuilder::setText(record, VID_NAME, "Zero");
    StfBuilder::set<std::int64_t>(record, VID_RATE_64, 0);
    OB5_Item zeroData = builder.addData("Zero", counting(6, 1));
    // An offset of 20 ms, to tell a time held at the block's offset from a plain 0.
    StfBuilder::set<std::int64_t>(zeroData, VID_RATE_OFFSET_64, 20);
    // The rate -3 makes a constant channel; its block gets no offset.
    OB5_Item constant = builder.addSource("Constant", 11, -3);
    builder.addData("Constant", {42});
    builder.addOutput("ZeroOut", zero);
    builder.addOutput("ConstantOut", constant);
    LogDataSourceStf& source = openSource(save(builder, "nointerval.stf"));
    for (const wchar_t* name : {L"ZeroOut", L"ConstantOut"})
    {
        SCOPED_TRACE(kelm::String(name).toUtf8());
        const std::uint32_t index = outputIndex(source, name);
        ASSERT_NE(index, ~0u);
        // A value no lookup returns: the check after the loop shows that a refused lookup leaves
        // the caller's variable alone.
        std::int64_t sample = -7;
        for (std::int64_t time : {std::int64_t{0}, std::int64_t{500000000}, std::int64_t{1} << 62})
            EXPECT_FALSE(source.sampleIndexAt(index, time, sample)) << time;
        EXPECT_EQ(sample, -7);
        std::int64_t time = -1;
        source.sampleTimeAt(time, index, 3);
        // Sample 3 has no distance from sample 0 without an interval, so ZeroOut stays at 20 ms,
        // or 20 000 000 ns, and ConstantOut at 0.
        EXPECT_EQ(time, std::wstring(name) == L"ZeroOut" ? 20000000 : 0);
    }
}

// A marker added after open, without a GUID of its own, is stored once however often the
// source is saved in the session; a deleted one loses its item at the next save.
TEST_F(StfSourceTest, AddedMarkerSavedTwiceIsStoredOnce)
{
    const kelm::String path = save(timedLog(), "twice.stf");
    LogDataSourceStf& source = openSource(path);
    vlx::LogDataMarkerList markers = source.markerInfo()->markers();
    vlx::LogDataMarker added;
    // 4 s in nanoseconds, stored in the file as 4000 ms. It is later than the three marks of the
    // log, so the record is looked for at the end.
    added.time = 4000000000;
    added.id = 1;
    added.kind = 1;
    added.text1 = L"added";
    markers.push_back(added);
    source.setMarkers(markers);
    kelm::String error;
    // The markers are not set again between the rounds, so the second save works on what the first
    // one left in the source.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(source.saveAs(&error, kelm::String())) << error.toUtf8();
        vlx::stf::File back;
        ASSERT_TRUE(back.open(path));
        ASSERT_EQ(back.markerRecords().size(), 4u) << round;
        EXPECT_EQ(back.markerRecords().back().runTime, 4000u);
        EXPECT_EQ(back.markerRecords().back().name, kelm::String(L"added"));
        back.close();
    }
    // Takes out the mark at 2000 ms. The list is the test's own copy from before the saves, so the
    // added marker is handed over a second time as it was first made, and must still be stored
    // once.
    markers.erase(markers.begin() + 1);
    source.setMarkers(markers);
    ASSERT_TRUE(source.saveAs(&error, kelm::String())) << error.toUtf8();
    vlx::stf::File back;
    ASSERT_TRUE(back.open(path));
    std::vector<std::uint32_t> times;
    for (const auto& record : back.markerRecords())
        times.push_back(record.runTime);
    EXPECT_EQ(times, (std::vector<std::uint32_t>{1000, 3000, 4000}));
    back.close();
}

// The markers published at open carry their lap times for the file's beacon, as those of any
// later edit do.
TEST_F(StfSourceTest, OpenedMarkersCarryTheirLapTimes)
{
    StfBuilder builder = timedLog();
    // Makes kind 2 the beacon that starts a lap, so only enabled marks of that kind are timed.
    StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_LAP_START_BEACON, 2);
    // The mark at 5000 ms is added before the one at 2500 ms; lap times come out right only if the
    // markers are sorted by time first.
    StfBuilder::set<std::uint8_t>(builder.addLapMark(5000, 2), VID_ENABLED, 1);
    StfBuilder::set<std::uint8_t>(builder.addLapMark(2500, 2), VID_ENABLED, 1);
    LogDataSourceStf& source = openSource(save(builder, "laps.stf"));
    vlx::LogDataSourceInfo info;
    source.readInfo(info);
    ASSERT_EQ(info.lapStartBeacon, 2);
    std::vector<std::int64_t> lapTimes;
    // In order of time the markers lie at 1, 2, 2.5, 3 and 5 s. The one at 2.5 s has no earlier
    // lap start and keeps 0; the one at 5 s gets 5 - 2.5 = 2.5 s.
    for (const vlx::LogDataMarker& marker : source.markerInfo()->markers())
        lapTimes.push_back(marker.lapTime);
    // Enabled lap marks of kind 2 at 2.5 s and 5 s; the one at 2 s is disabled, the others are
    // of other kinds.
    EXPECT_EQ(lapTimes, (std::vector<std::int64_t>{0, 0, 0, 0, 2500000000}));
}
