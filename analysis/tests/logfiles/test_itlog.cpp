// ITLog files through their data source: both byte orders, the header checks, channel texts,
// record times, sample reads and exports.
#include "logfiles/test_itlogfixture.h"

#include "logdata/vlx_logdatachannel.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

using itlogtest::ITLogTest;
using itlogtest::Layout;
using vlx::Sample;

// The same four channels and five records (and two trailing bytes) once in each byte order:
// TimeLow, TimeHigh, 'Speed [km/h]' = 10.5 r and 'Oil T [degC]' = 80 + r, raw times
// 0x1FFFFFFFE + 10 r, header word 0xBEEF, trailer 01 02 03.
const char* const GoldenLittle =
    "4c2d4c45040200000400efbe0f54696d654c6f77205b3130306e735d1054696d"
    "6548696768205b3130306e735d0c5370656564205b6b6d2f685d0c4f696c2054"
    "205b646567435d03010203feffffff01000000000000000000a0420800000002"
    "000000000028410000a24212000000020000000000a8410000a4421c00000002"
    "0000000000fc410000a6422600000002000000000028420000a8429998";
const char* const GoldenBig =
    "454c2d4c000002040004beef0f54696d654c6f77205b3130306e735d1054696d"
    "6548696768205b3130306e735d0c5370656564205b6b6d2f685d0c4f696c2054"
    "205b646567435d03010203fffffffe000000010000000042a000000000000800"
    "0000024128000042a20000000000120000000241a8000042a400000000001c00"
    "00000241fc000042a6000000000026000000024228000042a800009998";

std::vector<std::uint8_t> fromHex(const char* hex)
{
    std::vector<std::uint8_t> out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

Layout speedLayout(std::uint64_t records)
{
    return itlogtest::timedLayout(records, {"Speed [km/h]"},
                                  [](std::uint64_t r, std::size_t) { return static_cast<float>(r) * 0.5f; });
}

TEST_F(ITLogTest, BothByteOrdersGiveTheSameChannelsSamplesAndTimes)
{
    auto little = open(write("little.itlog", fromHex(GoldenLittle)));
    auto big = open(write("big.itlog", fromHex(GoldenBig)));
    ASSERT_TRUE(little && big);

    for (auto* source : {little.get(), big.get()}) {
        SCOPED_TRACE(source->file().isBigEndian() ? "big-endian" : "little-endian");
        EXPECT_EQ(source->file().recordCount(), 5u);
        EXPECT_EQ(source->file().header().headerWord, 0xBEEF);
        ASSERT_EQ(source->file().channelInfos().size(), 4u);
        const auto speed = source->channelInfo(2);
        EXPECT_EQ(speed->name, kelm::String(L"Speed"));
        EXPECT_EQ(source->channelInfo(3)->name, kelm::String(L"Oil T"));
        EXPECT_EQ(speed->rate.kind, vlx::RateSpec::Variable);
        EXPECT_EQ(speed->sampleCount, 5);
        EXPECT_EQ(source->channelInfo(0)->rawType, 4);
        EXPECT_EQ(speed->rawType, 68);
        EXPECT_EQ(source->file().endTime(), 4000);
    }
    for (std::uint32_t channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(little->channelInfo(channel)->name, big->channelInfo(channel)->name);
        EXPECT_EQ(little->channelInfo(channel)->units, big->channelInfo(channel)->units);
        std::vector<std::int64_t> littleTimes;
        std::vector<std::int64_t> bigTimes;
        const auto a = samples(*little, channel, 0, 10, nullptr, &littleTimes);
        const auto b = samples(*big, channel, 0, 10, nullptr, &bigTimes);
        EXPECT_EQ(a, b) << "channel " << channel;
        EXPECT_EQ(littleTimes, bigTimes);
        EXPECT_EQ(littleTimes, (std::vector<std::int64_t>{0, 1000, 2000, 3000, 4000}));
    }
    const auto speed = samples(*big, 2, 0, 5);
    ASSERT_EQ(speed.size(), 5u);
    EXPECT_EQ(speed[3], Sample::real(31.5));
    EXPECT_EQ(samples(*big, 3, 4, 1).at(0), Sample::real(84.0));
    // Time channels come as unsigned integers: the low words cross the high word's carry.
    EXPECT_EQ(samples(*big, 0, 0, 2), (std::vector<Sample>{Sample::unsignedInteger(0xFFFFFFFE), Sample::unsignedInteger(8)}));
    EXPECT_EQ(samples(*big, 1, 1, 1).at(0), Sample::unsignedInteger(2));
}

TEST_F(ITLogTest, HeaderFaultsGiveTheirTexts)
{
    const auto valid = speedLayout(3);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const wchar_t* error;
    };
    auto withVersion = valid;
    withVersion.version = 517;
    auto bareNames = valid;
    bareNames.texts = {"TimeLow", "TimeHigh", "Speed [km/h]"};
    auto onlyOneTime = valid;
    onlyOneTime.texts[1] = "Time High [100ns]";
    auto noChannels = Layout{};
    noChannels.records.clear();
    auto badMagic = itlogtest::bytesOf(valid);
    badMagic[1] = 'X';
    const auto whole = itlogtest::bytesOf(valid);
    std::vector<std::uint8_t> cutInHeader(whole.begin(), whole.begin() + 20);
    auto hugeCount = itlogtest::bytesOf(valid);
    hugeCount[8] = 0xFF;
    hugeCount[9] = 0xFF;
    // The magic says little-endian, the fields were written big-endian: version 516 reads wrong.
    auto disagreeing = itlogtest::bytesOf(valid);
    std::copy_n("L-LE", 4, disagreeing.begin());
    {
        auto big = valid;
        big.bigEndian = true;
        disagreeing = itlogtest::bytesOf(big);
        std::copy_n("L-LE", 4, disagreeing.begin());
    }

    const std::vector<Case> cases = {
        {"version 517", itlogtest::bytesOf(withVersion), L"Unrecognised ITLOG version"},
        {"bare time names", itlogtest::bytesOf(bareNames), L"Failed to find time channels"},
        {"one time channel", itlogtest::bytesOf(onlyOneTime), L"Failed to find time channels"},
        {"no channels", itlogtest::bytesOf(noChannels), L"Failed to find time channels"},
        {"wrong magic", badMagic, L"unrecognised file type"},
        {"byte order against the fields", disagreeing, L"Unrecognised ITLOG version"},
        {"header cut short", cutInHeader, L"Failed to read from stream: End of stream"},
        {"more channels than the file holds", hugeCount, L"Failed to read from stream: End of stream"},
        {"empty file", {}, L"Failed to read from stream: End of stream"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(openError(write("case.itlog", each.bytes)), kelm::String(each.error));
    }
    const kelm::String missing = openError(pathOf("missing.itlog"));
    EXPECT_TRUE(missing.startsWith(kelm::String(L"Failed to open file '"))) << missing.toUtf8();
}

TEST_F(ITLogTest, WholeRecordsCountAndTrailingBytesAreIgnored)
{
    // Three channels: records of 12 bytes.
    auto layout = speedLayout(2);
    layout.extraBytes = 1;
    auto source = open(write("two.itlog", layout));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->file().recordCount(), 2u);
    EXPECT_EQ(source->file().fileSize() - source->file().dataOffset(), 25);

    layout.records.resize(0);
    layout.extraBytes = 11;
    EXPECT_EQ(openError(write("short.itlog", layout)), kelm::String(L"file has no data"));
}

TEST_F(ITLogTest, RecordTimesCountInHundredsOfNanosecondsFromTheFirstRecord)
{
    auto layout = speedLayout(3);
    // Across the high word: 0xFFFFFFFF, then 0x1'00000000, then 100 raw units later.
    layout.records[0][0] = 0xFFFFFFFF;
    layout.records[0][1] = 7;
    layout.records[1][0] = 0;
    layout.records[1][1] = 8;
    layout.records[2][0] = 100;
    layout.records[2][1] = 8;
    auto source = open(write("times.itlog", layout));
    ASSERT_TRUE(source);
    vlx::ITLogFile& file = const_cast<vlx::ITLogFile&>(source->file());
    EXPECT_EQ(file.recordTime(0), 0);
    EXPECT_EQ(file.recordTime(1), 100);
    EXPECT_EQ(file.recordTime(2), 10100);
    EXPECT_EQ(file.endTime(), 10100);
    std::int64_t time = -1;
    source->sampleTimeAt(time, 2, 1);
    EXPECT_EQ(time, 100);
    source->sampleTimeAt(time, 2, 99);
    EXPECT_EQ(time, 10100);
}

TEST(ITLogChannelText, SplitsIntoNameAndUnits)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* units;
        bool hasUnits;
    };
    const Case cases[] = {
        {L"Speed [km/h", L"Speed", L"km/h", true},
        {L"  Oil T  [degC]  ", L"Oil T", L"degC", true},
        {L"  Lambda 1  ", L"Lambda 1", L"", false},
        {L"[V]Battery", L"V]Battery", L"", false},
        {L"Gear [][x]", L"Gear", L"", true},
        {L"", L"", L"", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(kelm::String(each.text).toUtf8());
        kelm::String name;
        kelm::String units;
        bool hasUnits = !each.hasUnits;
        vlx::splitITLogChannelText(kelm::String(each.text), name, units, hasUnits);
        EXPECT_EQ(name, kelm::String(each.name));
        EXPECT_EQ(units, kelm::String(each.units));
        EXPECT_EQ(hasUnits, each.hasUnits);
    }
    // The header record's split, which decides the time channels: no '[' gives no name.
    std::string name;
    std::string units;
    vlx::splitITLogRecordText("TimeHigh", name, units);
    EXPECT_EQ(name, "");
    vlx::splitITLogRecordText(std::string(" TimeHigh\t[ns]\0", 15), name, units);
    EXPECT_EQ(name, "TimeHigh");
    EXPECT_EQ(units, "ns");
}

TEST_F(ITLogTest, ChannelsWithoutUnitsTakeTheirWholeTrimmedText)
{
    auto layout = speedLayout(2);
    layout.texts.push_back("  Lambda 1 ");
    for (auto& record : layout.records)
        record.push_back(itlogtest::bitsOf(0.95f));
    auto source = open(write("lambda.itlog", layout));
    ASSERT_TRUE(source);
    const auto info = source->channelInfo(3);
    EXPECT_EQ(info->name, kelm::String(L"Lambda 1"));
    EXPECT_TRUE(info->units.isEmpty());
    EXPECT_FALSE(source->channelInfo(2)->units.isEmpty());
    EXPECT_EQ(source->channelInfo(4), nullptr);
}

TEST_F(ITLogTest, ReadsStopAtTheLastRecord)
{
    auto source = open(write("ten.itlog", speedLayout(10)));
    ASSERT_TRUE(source);
    std::int64_t next = 0;
    std::vector<std::int64_t> times;
    const auto values = samples(*source, 2, 8, 10, &next, &times);
    EXPECT_EQ(values, (std::vector<Sample>{Sample::real(4.0), Sample::real(4.5)}));
    EXPECT_EQ(next, 10);
    EXPECT_EQ(times, (std::vector<std::int64_t>{800, 900}));

    EXPECT_TRUE(samples(*source, 2, 10, 4, &next).empty());
    EXPECT_EQ(next, 10);
    EXPECT_TRUE(samples(*source, 7, 0, 4).empty()) << "no such channel";
}

TEST_F(ITLogTest, ReadsCrossWindowsWithoutLosingRecords)
{
    // 200 000 records of 3 cells: 2.4 MB, three windows.
    const std::uint64_t count = 200000;
    auto source = open(write("long.itlog", speedLayout(count)));
    ASSERT_TRUE(source);
    std::int64_t next = 0;
    const auto values = samples(*source, 2, 1000, count, &next);
    ASSERT_EQ(values.size(), count - 1000);
    EXPECT_EQ(next, static_cast<std::int64_t>(count));
    for (std::size_t i = 0; i < values.size(); i += 997)
        ASSERT_EQ(values[i], Sample::real(static_cast<float>(1000 + i) * 0.5f)) << i;
    EXPECT_EQ(values.back(), Sample::real(static_cast<float>(count - 1) * 0.5f));
}

TEST_F(ITLogTest, IndexAtTimeClampsToTheRecords)
{
    auto source = open(write("ten.itlog", speedLayout(10)));
    ASSERT_TRUE(source);
    struct Case
    {
        std::int64_t time;
        std::int64_t index;
    };
    const Case cases[] = {{-500, 0}, {0, 0}, {450, 4}, {500, 5}, {900, 9}, {901, 10}, {1'000'000, 10}};
    for (const Case& each : cases) {
        std::int64_t index = -1;
        EXPECT_TRUE(source->sampleIndexAt(2, each.time, index));
        EXPECT_EQ(index, each.index) << "time " << each.time;
    }
    // Through the data channel the source built.
    const auto channel = source->channel(kelm::String(L"Speed"));
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->isComputed());
    EXPECT_EQ(channel->indexAtTime(450), 4);
    EXPECT_EQ(channel->timeAtIndex(3), 300);
    std::int64_t span = 0;
    source->channelSpan(span, *channel);
    EXPECT_EQ(span, 900);
}

TEST_F(ITLogTest, ATimeSharedByRecordsFindsTheFirstOfThemWhereverTheViewStood)
{
    // Raw times 0, 1, 1, 1, 2 (× 100 ns): three records at 100 ns.
    itlogtest::Layout layout;
    layout.texts = {"TimeLow [100ns]", "TimeHigh [100ns]", "Speed [km/h]"};
    for (const std::uint32_t raw : {0u, 1u, 1u, 1u, 2u})
        layout.records.push_back({raw, 0u, itlogtest::bitsOf(1.0f)});
    auto source = open(write("shared.itlog", layout));
    ASSERT_TRUE(source);
    waitForLimits(*source);
    // The view given back last is taken next: it is left standing on each record in turn
    // before the search.
    for (const std::int64_t stood : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(stood);
        std::int64_t time = -1;
        source->sampleTimeAt(time, 2, stood);
        std::int64_t index = -1;
        ASSERT_TRUE(source->sampleIndexAt(2, 100, index));
        EXPECT_EQ(index, 1);
        source->sampleTimeAt(time, 2, stood);
        ASSERT_TRUE(source->sampleIndexAt(2, 150, index));
        EXPECT_EQ(index, 3);
    }
}

class ITLogExportTest : public ITLogTest
{
protected:
    void SetUp() override
    {
        ITLogTest::SetUp();
        auto layout = itlogtest::timedLayout(
            100, {"Speed [km/h]", "RPM [rpm]"}, [](std::uint64_t r, std::size_t k) { return static_cast<float>(r * (k + 1)); },
            0x2'0000'0000ull, 10);
        layout.trailer = {9, 8, 7};
        layout.headerWord = 0x0102;
        source = open(write("source.itlog", layout));
        ASSERT_TRUE(source);
    }

    vlx::ITLogExportRequest request(std::vector<kelm::String> names, const std::string& output,
                                    std::int64_t start = 0, std::int64_t end = 1'000'000'000) const
    {
        vlx::ITLogExportRequest out;
        out.channelNames = std::move(names);
        out.start = start;
        out.end = end;
        out.outputPath = text(pathOf(output));
        return out;
    }

    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_folder),
                                                      std::filesystem::directory_iterator()));
    }

    kelm::RCPtr<vlx::LogDataSourceITLog> source;
    std::atomic<bool> keepGoing{true};
};

TEST_F(ITLogExportTest, ARepeatedNameIsExportedTwiceAfterTheTimeChannels)
{
    ASSERT_TRUE(source->exportRange(request({L"Speed", L"Nothing", L"Speed"}, "twice.itlog", 2000, 4000), nullptr,
                                    nullptr, keepGoing));
    auto copy = open(pathOf("twice.itlog"));
    ASSERT_TRUE(copy);
    std::vector<kelm::String> names;
    for (const auto& info : copy->file().channelInfos())
        names.push_back(info->name);
    EXPECT_EQ(names, (std::vector<kelm::String>{L"TimeLow", L"TimeHigh", L"Speed", L"Speed"}));
    EXPECT_EQ(copy->file().header().headerWord, 0x0102);
    EXPECT_EQ(copy->file().header().trailer, (std::vector<std::uint8_t>{9, 8, 7}));
    // Records at 2000, 3000 and 4000 ns, both ends inclusive; times restart at the first of them.
    EXPECT_EQ(copy->file().recordCount(), 3u);
    EXPECT_EQ(samples(*copy, 3, 0, 5), (std::vector<Sample>{Sample::real(2), Sample::real(3), Sample::real(4)}));
    EXPECT_EQ(copy->file().endTime(), 2000);
    // The absolute timestamps stay.
    EXPECT_EQ(samples(*copy, 1, 0, 1).at(0), Sample::unsignedInteger(2));
    EXPECT_EQ(samples(*copy, 0, 0, 1).at(0), Sample::unsignedInteger(20));
}

TEST_F(ITLogExportTest, EveryChannelOverTheWholeRangeReopensAlike)
{
    std::vector<double> progress;
    const auto record = [](void* user, double fraction) { static_cast<std::vector<double>*>(user)->push_back(fraction); };
    ASSERT_TRUE(source->exportRange(request({L"TimeHigh", L"Speed", L"RPM", L"TimeLow"}, "all.itlog"), record,
                                    &progress, keepGoing));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    auto copy = open(pathOf("all.itlog"));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->file().channelInfos().size(), 4u);
    EXPECT_EQ(copy->channelInfo(0)->name, kelm::String(L"TimeHigh"));
    EXPECT_EQ(copy->channelInfo(3)->name, kelm::String(L"TimeLow"));
    std::vector<std::int64_t> a;
    std::vector<std::int64_t> b;
    EXPECT_EQ(samples(*copy, 1, 0, 200, nullptr, &a), samples(*source, 2, 0, 200, nullptr, &b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(samples(*copy, 2, 0, 200), samples(*source, 3, 0, 200));
}

TEST_F(ITLogExportTest, AnExportStoppedHalfWayLeavesTheTargetAsItWas)
{
    const std::vector<std::uint8_t> before = {'k', 'e', 'e', 'p'};
    write("target.itlog", before);
    struct Stop
    {
        std::atomic<bool>* flag;
        int calls = 0;
    } stop{&keepGoing};
    const auto halfWay = [](void* user, double fraction) {
        auto* stop = static_cast<Stop*>(user);
        ++stop->calls;
        if (fraction >= 0.5)
            stop->flag->store(false);
    };
    EXPECT_FALSE(source->exportRange(request({L"Speed"}, "target.itlog"), halfWay, &stop, keepGoing));
    EXPECT_GT(stop.calls, 0);
    EXPECT_EQ(read(pathOf("target.itlog")), before);
    EXPECT_EQ(filesInFolder(), 2u) << "source and target only: no temporary file is left";

    // A failed write (the target's folder is missing) throws and leaves nothing either.
    keepGoing = true;
    EXPECT_THROW(source->exportRange(request({L"Speed"}, "missing/target.itlog"), nullptr, nullptr, keepGoing),
                 kelm::Exception);
    EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(ITLogExportTest, AnExportWhoseSourceIsCutThrowsAndLeavesTheTargetAsItWas)
{
    const std::vector<std::uint8_t> before = {'o', 'l', 'd'};
    write("target.itlog", before);
    waitForLimits(*source);
    // Half the records go: the export's stream reads end before the count it opened with.
    const auto path = pathOf("source.itlog");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 50 * 16);
    try {
        source->exportRange(request({L"Speed", L"RPM"}, "target.itlog"), nullptr, nullptr, keepGoing);
        ADD_FAILURE() << "a cut source was exported";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"Failed to read from stream: End of stream"));
    }
    EXPECT_EQ(read(pathOf("target.itlog")), before);
    EXPECT_EQ(filesInFolder(), 2u) << "no temporary file is left";
}

TEST_F(ITLogExportTest, AnExportOntoItsOwnSourceReadsTheWholeSourceFirst)
{
    // The records are read from the file being replaced: written in place, the target would
    // be emptied before its first record is read.
    waitForLimits(*source);
    ASSERT_TRUE(source->exportRange(request({L"RPM"}, "source.itlog", 2000, 4000), nullptr, nullptr, keepGoing));
    EXPECT_EQ(filesInFolder(), 1u);
    auto copy = open(pathOf("source.itlog"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->file().recordCount(), 3u);
    EXPECT_EQ(samples(*copy, 2, 0, 3), (std::vector<Sample>{Sample::real(4), Sample::real(6), Sample::real(8)}));
}

TEST_F(ITLogTest, ABigEndianExportKeepsItsByteOrderAndSamples)
{
    auto layout = speedLayout(5);
    layout.bigEndian = true;
    auto big = open(write("big.itlog", layout));
    ASSERT_TRUE(big);
    vlx::ITLogExportRequest all;
    all.channelNames = {L"Speed"};
    all.start = std::numeric_limits<std::int64_t>::min();
    all.end = std::numeric_limits<std::int64_t>::max();
    all.outputPath = text(pathOf("copy.itlog"));
    ASSERT_TRUE(big->exportRange(all, nullptr, nullptr, std::atomic<bool>{true}));
    const auto bytes = read(pathOf("copy.itlog"));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "EL-L");
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8)), (std::vector<std::uint8_t>{0, 0, 2, 4}));
    auto copy = open(pathOf("copy.itlog"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->file().isBigEndian());
    std::vector<std::int64_t> copyTimes;
    std::vector<std::int64_t> bigTimes;
    EXPECT_EQ(samples(*copy, 2, 0, 5, nullptr, &copyTimes), samples(*big, 2, 0, 5, nullptr, &bigTimes));
    EXPECT_EQ(copyTimes, bigTimes);
}

TEST_F(ITLogTest, FileKindTextsAndRefusals)
{
    auto never = kelm::makeRC<vlx::LogDataSourceITLog>();
    EXPECT_EQ(never->fileExtension(), kelm::String(L".itlog"));
    EXPECT_FALSE(never->exportRange({}, nullptr, nullptr, std::atomic<bool>{true}));
    std::int64_t time = 5;
    never->sampleTimeAt(time, 0, 0);
    EXPECT_EQ(time, 0);
    std::int64_t index = 3;
    EXPECT_FALSE(never->sampleIndexAt(0, 0, index));
    EXPECT_EQ(index, 3);
    vlx::SampleBlock block;
    block.startIndex = 0;
    std::int64_t next = 11;
    EXPECT_EQ(never->readSamples(0, block, next), 0);
    EXPECT_EQ(next, 11);

    auto source = open(write("run.ITLOG", speedLayout(3)));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->fileExtension(), kelm::String(L".ITLOG"));
    EXPECT_TRUE(source->isStreamed());
    kelm::String error;
    EXPECT_FALSE(source->saveAs(&error, text(pathOf("copy.itlog"))));
    EXPECT_EQ(error, kelm::String(L"Cannot save ITLog files."));
    try {
        source->createLoggerSetup();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& refused) {
        EXPECT_EQ(refused.message(), kelm::String(L"Not supported for this log file type."));
    }
    vlx::LogDataSourceInfo info;
    source->getInfo(info, vlx::LogDataSourceInfo::AllParts);
    EXPECT_EQ(info.channelCount, 3u);
    EXPECT_EQ(info.logDuration, 200);
    EXPECT_EQ(info.lapStartBeacon, 32);
    // A read takes a view and gives it back for the next one (the limits workers that the
    // open started read with views of their own).
    EXPECT_EQ(never->freeViewCount(), 1u);
    waitForLimits(*source);
    const std::size_t views = source->freeViewCount();
    samples(*source, 2, 0, 2);
    samples(*source, 2, 1, 2);
    EXPECT_EQ(source->freeViewCount(), std::max<std::size_t>(views, 1));
}

} // namespace
