// The life of an STF file: saved whole and read again, the checked-in file, metadata saves,
// trimmed copies, the setup taken out, lap markers written back and the calibration load.
#include "logfiles/test_stffilefixture.h"
#include "logfiles/test_stfsession.h"

#include "logdata/vlx_logdatamarker.h"
#include "logfiles/vlx_stffile.h"
#include "logfiles/vlx_stfnotes.h"

#include "storage_items.h"

#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using stftest::StfBuilder;
using vlx::stf::File;

namespace {

std::string text(const kelm::String& value) { return value.toUtf8(); }

std::string rateText(const vlx::RateSpec& rate)
{
    return std::to_string(rate.kind) + "/" + std::to_string(rate.value) + "/" + std::to_string(rate.unitsPerSecond);
}

// The parts of the model a save must keep, one line per object.
std::string describe(File& file)
{
    std::ostringstream out;
    out << "run " << file.runTimeMs() << " clock " << file.timeUnit().numerator << "/" << file.timeUnit().denominator
        << " beacon " << int{file.lapStartBeacon()} << "\n";
    for (std::size_t i = 0; i < file.sourceCount(); ++i)
    {
        const vlx::stf::Source& source = file.sourceAt(i);
        const vlx::LogChannelInfo& info = *source.info();
        out << "source " << text(info.name) << " rate " << rateText(info.rate) << " samples " << info.sampleCount
            << " bytes " << source.dataSize << " time " << (source.timeSource ? "yes" : "no") << " can "
            << info.canId << " kind " << info.sourceKind << " raw " << info.rawType << "\n";
    }
    for (std::size_t i = 0; i < file.outputCount(); ++i)
    {
        const vlx::stf::Output& output = file.outputAt(i);
        const vlx::LogChannelInfo& info = *output.info();
        out << "output " << text(info.name) << " units " << text(info.units.toString()) << " rate "
            << rateText(info.rate) << " mask " << int{info.byteMask} << " bits " << int{info.bitStart} << "+"
            << int{info.bitLength} << " bitmask " << info.bitMask << " shift " << info.bitShift << " order "
            << info.byteOrder << " number " << info.numberKind << " format " << text(info.formatText) << " comment "
            << text(info.comment) << " sensor " << (info.sensorInfo() ? text(info.sensorInfo()->name) : "-")
            << " input " << (info.sourceChannel() ? text(info.sourceChannel()->name) : "-") << " script "
            << text(info.script) << " id " << info.identifier.toNarrowString() << "\n";
    }
    for (std::size_t i = 0; i < file.sensorCount(); ++i)
        out << "sensor " << text(file.sensorAt(i).name) << " flags " << file.sensorAt(i).flags << "\n";
    for (std::size_t i = 0; i < file.mathsChannelCount(); ++i)
    {
        const auto maths = file.mathsChannelAt(i);
        out << "maths " << text(maths->name) << " = " << text(maths->script) << " range " << maths->minimum << ".."
            << maths->maximum << "\n";
    }
    for (const vlx::stf::LapMarkRecord& mark : file.markerRecords())
        out << "mark " << mark.runTime << " code " << int{mark.code} << " " << text(mark.name) << " "
            << text(mark.description) << " on " << mark.enabled << "\n";
    const vlx::StfLoggerConfig& config = file.loggerConfig();
    out << "config " << config.telemetryBaud << " " << config.beaconMask << " " << config.canOutputId << " "
        << int{config.can2Timing0} << " " << int{config.optionBit4} << "\n";
    out << "cantx " << file.canTx().enabled << " " << file.canTx().channels.size() << "\n";
    out << "notes " << text(file.notesText()) << " serial " << text(file.notes().value(L"notes/main/logger/serial"))
        << "\n";
    return out.str();
}

// A log of every kind of object a save writes.
StfBuilder richModel(std::uint16_t kind = EQUIP_ZQ9)
{
    StfBuilder builder(kind);
    builder.setRunTime(2000);
    OB5_Item fixed = builder.addSource("Fixed", 2, 100000);
    builder.addData("Fixed", stftest::bytesOf(std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                                          15, 16, 17, 18, 19, 20}));
    OB5_Item variable = builder.addSource("Variable", 1, -1);
    builder.addData("Variable", {5, 6, 7});
    builder.addTimeIndex("Times", 2, stftest::bytesOf(std::vector<std::uint16_t>{0, 10, 400}), variable);
    OB5_Item constant = builder.addSource("Constant", 1, -3);
    builder.addData("Constant", {42});

    OB5_Item scalar = StfBuilder::append(builder.sessionItem(), TID_SCALAR);
    StfBuilder::setText(scalar, VID_NAME, "Gain");
    OB5_Item bits = StfBuilder::append(builder.sessionItem(), TID_BITMASK);
    StfBuilder::setText(bits, VID_NAME, "Bits");

    OB5_Item speed = builder.addOutput("Speed", fixed);
    StfBuilder::setText(speed, VID_UNITS, "km/h");
    StfBuilder::setText(speed, VID_FORMAT, "%.1f");
    StfBuilder::setText(speed, VID_COMMENT, "wheel");
    StfBuilder::set<std::uint32_t>(speed, VID_BYTE_MASK, 0x3);
    StfBuilder::set<std::uint8_t>(speed, VID_CAN_DBC_START_BIT, 2);
    StfBuilder::set<std::uint8_t>(speed, VID_CAN_DBC_LENGTH, 10);
    StfBuilder::set<std::uint8_t>(speed, VID_LITTLE_ENDIAN, 1);
    StfBuilder::set<std::uint8_t>(speed, VID_CAN_DBC_DATA_TYPE, 1);
    StfBuilder::reference(speed, 65, scalar);
    OB5_Item flags = builder.addOutput("Flags", variable);
    StfBuilder::set<std::uint64_t>(flags, VID_BITMASK_64, 0xF0);
    StfBuilder::set<std::int16_t>(flags, VID_BIT_SHIFT, 4);
    StfBuilder::reference(flags, 65, bits);
    builder.addOutput("Level", constant);
    builder.addOutput("Derived", speed);

    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_NAME, "Twice");
    StfBuilder::setText(maths, VID_LONG_VARSTR, "'Speed' * 2");
    StfBuilder::set<double>(maths, VID_LOW, -1.0);
    StfBuilder::set<double>(maths, VID_HIGH, 9.0);

    OB5_Item mark = builder.addLapMark(500, 32);
    StfBuilder::setText(mark, VID_NAME, "Lap");
    StfBuilder::setText(mark, VID_LONG_VARSTR, "first");
    builder.addLapMark(1500, 1);

    OB5_Item transmit = StfBuilder::append(builder.sessionItem(), TID_CAN_TRANSMIT);
    StfBuilder::set<std::uint8_t>(transmit, VID_ENABLED, 1);
    OB5_Item bus = StfBuilder::append(transmit, TID_CHANNEL);
    StfBuilder::set<std::uint16_t>(bus, VID_IDNUM, 1);
    OB5_Item message = StfBuilder::append(bus, TID_MESSAGE);
    StfBuilder::set<std::uint16_t>(message, VID_CANCODE, 0x123 << 5);
    StfBuilder::set<std::uint8_t>(message, VID_CAN_DLC, 8);
    StfBuilder::set<std::uint16_t>(message, VID_MILLISECS, 100);

    builder.setNotes("plain notes", "");
    return builder;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

kelm::String pathText(const std::filesystem::path& path) { return kelm::String(path.wstring()); }

// Fixed notes dates, so that two saves of one model give the same bytes.
class FixedNotesClock
{
public:
    FixedNotesClock()
    {
        vlx::setNotesClock([] { return kelm::DateTime{2451545, 12LL * 3600 * 1000000000}; });
    }
    ~FixedNotesClock() { vlx::setNotesClock({}); }
};

vlx::LogDataMarker marker(std::int64_t timeNs, std::uint8_t code, std::uint8_t guidByte)
{
    vlx::LogDataMarker m;
    m.time = timeNs;
    m.id = code;
    m.kind = code;
    m.enabled = true;
    m.flag3 = true;
    m.text1 = L"M";
    m.extraBytes.fill(guidByte);
    return m;
}

// __FILE__ is relative to the build tree's top, the folder above the test program's own.
std::filesystem::path checkedInFile()
{
    std::filesystem::path source(__FILE__);
    if (source.is_relative())
        source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / source;
    return (source.parent_path().parent_path() / "data" / "stf" / "small.stf").lexically_normal();
}

} // namespace

TEST_F(StfFileTest, SavedWholeAndOpenedAgainTheModelIsTheSame)
{
    // A logger of the beacon family and one of the legacy family, whose configurations differ.
    for (std::uint16_t kind : {std::uint16_t{EQUIP_ZQ9}, std::uint16_t{EQUIP_ZQ11L9}})
    {
        SCOPED_TRACE(kind);
        File& file = openBuilt(richModel(kind));
        vlx::StfLoggerConfig config = file.loggerConfig();
        if (kind == EQUIP_ZQ9)
        {
            config.telemetryBaud = 19200;
            config.beaconMask = 700;
            config.canOutputId = 0x456;
        }
        else
        {
            config.can2Timing0 = 1;
            config.optionBit4 = 1;
        }
        file.setLoggerConfig(config);
        file.notes().setLoggerSerial(L"SN-7");
        const std::string before = describe(file);
        ASSERT_NE(before.find("output Derived"), std::string::npos);
        ASSERT_NE(before.find("maths Twice"), std::string::npos);
        ASSERT_NE(before.find("serial SN-7"), std::string::npos);

        const std::filesystem::path path = folder() / ("whole" + std::to_string(kind) + ".stf");
        ASSERT_TRUE(file.saveAs(pathText(path)));
        EXPECT_EQ(file.path(), pathText(path));

        File again;
        ASSERT_TRUE(again.open(pathText(path))) << text(again.errorText());
        EXPECT_EQ(describe(again), before);
        EXPECT_TRUE(vlx::sameContent(again.canTx(), file.canTx()));
        again.close();
    }
}

TEST_F(StfFileTest, ClockTicksAreWrittenOnlyForAnotherClockOrWhereTheyWere)
{
    struct Case
    {
        const char* what;
        std::int64_t clockDenominator;
        bool itemHadTicks;
        bool ticksAfter;
    };
    const Case cases[] = {
        {"millisecond clock", 1000, false, false},
        {"millisecond clock, ticks stored", 1000, true, true},
        {"tenth of a millisecond", 10000, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(1000);
        StfBuilder::set<std::int64_t>(builder.sessionItem(), VID_RATE_64, 1);
        StfBuilder::set<std::int64_t>(builder.sessionItem(), VID_RATE_DIVISOR_64, c.clockDenominator);
        OB5_Item source = builder.addSource("S", 2);
        OB5_Item output = builder.addOutput("Out", source);
        if (c.itemHadTicks)
            StfBuilder::set<std::int64_t>(output, VID_RATE_64, 10);
        else
            StfBuilder::set<std::int32_t>(output, VID_RATE_MICROSEC, 10000);
        File& file = openBuilt(builder);
        file.writeModel();
        OB5_Item written = OB5_getItem(file.sessionItem(), TID_OUTPUT, 0);
        EXPECT_EQ(stftest::hasValue(written, VID_RATE_64), c.ticksAfter);
    }
}

TEST_F(StfFileTest, CheckedInFileReadsIntoItsModelAndSavesToTheSameBytes)
{
    const FixedNotesClock clock;
    const std::filesystem::path stored = checkedInFile();
    if (std::getenv("STF_WRITE_CHECKED_IN_FILE") != nullptr)
    {
        // Two saves: the second reads what the first wrote, as every later save will.
        File& first = openBuilt(richModel());
        ASSERT_TRUE(first.saveAs(pathText(folder() / "first.stf")));
        File second;
        ASSERT_TRUE(second.open(pathText(folder() / "first.stf")));
        std::filesystem::create_directories(stored.parent_path());
        ASSERT_TRUE(second.saveAs(pathText(stored)));
        second.close();
    }
    File file;
    ASSERT_TRUE(file.open(pathText(stored))) << text(file.errorText());
    const std::string model = describe(file);
    EXPECT_NE(model.find("source Fixed rate 1/100000/1000000 samples 10 bytes 40"), std::string::npos) << model;
    EXPECT_NE(model.find("output Derived"), std::string::npos) << model;
    EXPECT_NE(model.find("mark 500 code 32 Lap first"), std::string::npos) << model;
    EXPECT_NE(model.find("maths Twice = 'Speed' * 2 range -1..9"), std::string::npos) << model;
    EXPECT_NE(model.find("notes plain notes"), std::string::npos) << model;

    const std::filesystem::path again = folder() / "again.stf";
    ASSERT_TRUE(file.saveAs(pathText(again)));
    EXPECT_EQ(fileBytes(again), fileBytes(stored));
    file.close();
}

TEST_F(StfFileTest, MetadataSaveNeedsASessionAndNeverMovesThePath)
{
    File closed;
    kelm::String error;
    EXPECT_FALSE(closed.save(L"/tmp/never.stf", &error));
    EXPECT_EQ(error, kelm::String(L"Log file is not open."));
    EXPECT_TRUE(closed.path().empty());

    File& file = openBuiltFile(richModel(), false);
    const kelm::String original = file.path();
    file.setNotesText(L"changed");
    const std::filesystem::path other = folder() / "other.stf";
    EXPECT_TRUE(file.save(pathText(other), &error));
    EXPECT_EQ(file.path(), original);
    EXPECT_FALSE(file.save(pathText(folder() / "missing" / "x.stf"), &error));
    EXPECT_EQ(error, kelm::String(L"Failed to save to file."));
    EXPECT_EQ(file.path(), original);

    File copy;
    ASSERT_TRUE(copy.open(pathText(other)));
    EXPECT_EQ(copy.notesText(), kelm::String(L"changed"));
    copy.close();
}

namespace {

// 10 Hz over 5 s: sample i holds i; a 20 ms source of the same length; lap marks at 2.4 s and
// 3.0 s.
StfBuilder tenHertzLog()
{
    StfBuilder builder;
    builder.setRunTime(5000);
    OB5_Item slow = builder.addSource("Slow", 11, 100000);
    std::vector<std::uint8_t> slowBytes(50);
    for (std::size_t i = 0; i < slowBytes.size(); ++i)
        slowBytes[i] = static_cast<std::uint8_t>(i);
    builder.addData("Slow", slowBytes);
    OB5_Item fast = builder.addSource("Fast", 11, 20000);
    builder.addData("Fast", std::vector<std::uint8_t>(250, 7));
    builder.addOutput("SlowOut", slow);
    builder.addOutput("FastOut", fast);
    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_NAME, "Sum");
    StfBuilder::setText(maths, VID_LONG_VARSTR, "'SlowOut' + 1");
    builder.addLapMark(2400, 32);
    builder.addLapMark(3000, 32);
    return builder;
}

} // namespace

TEST_F(StfFileTest, ExportRoundsToTheSlowestIntervalAndShiftsLapMarks)
{
    struct Case
    {
        const char* what;
        std::int64_t start;
        std::int64_t end;
        std::uint32_t runTime;
        std::uint8_t firstSlowSample;
        std::size_t slowSamples;
        std::vector<std::uint32_t> marks;
    };
    const Case cases[] = {
        {"whole log", 0, 5000000000, 5000, 0, 50, {2400, 3000}},
        {"beyond the end", 0, 9000000000, 5000, 0, 50, {2400, 3000}},
        {"from 2.5 s", 2500000000, 5000000000, 2500, 25, 25, {500}},
        {"from 2.55 s", 2550000000, 5000000000, 2500, 25, 25, {500}},
        // The end rounds up; marks after it go and none is shifted. Reading the copy cuts its
        // blocks to the run time.
        {"to 2.45 s", 0, 2450000000, 2500, 0, 25, {2400}},
        {"from 1 s to 3 s", 1000000000, 3000000000, 2000, 10, 20, {1400, 2000}},
        {"negative start", -300000000, 2500000000, 2500, 0, 25, {2400}},
    };
    // From memory, and from files opened whole and streamed (whose blocks read through the engine).
    for (int opening = 0; opening < 3; ++opening)
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(opening);
        File& file = opening == 0 ? openBuilt(tenHertzLog()) : openBuiltFile(tenHertzLog(), opening == 2);
        const kelm::String original = file.path();
        vlx::stf::ExportRequest request;
        request.channelNames = {L"SlowOut", L"FastOut", L"Sum"};
        request.start = c.start;
        request.end = c.end;
        request.path = pathText(folder() / (std::string(c.what) + std::to_string(opening) + ".stf"));
        std::vector<double> fractions;
        ASSERT_TRUE(file.exportCopy(request, [&](double f) { fractions.push_back(f); }, nullptr));
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_EQ(fractions.back(), 1.0);
        EXPECT_EQ(file.path(), original);
        for (std::size_t i = 0; i < file.sourceCount(); ++i)
            EXPECT_EQ(file.sourceAt(i).dataSize, 250u / (i == 0 ? 5 : 1)) << "the exported file keeps its samples";

        File copy;
        ASSERT_TRUE(copy.open(request.path)) << text(copy.errorText());
        EXPECT_EQ(copy.runTimeMs(), c.runTime);
        ASSERT_EQ(copy.sourceCount(), 2u);
        const vlx::stf::Source* slow = nullptr;
        for (std::size_t i = 0; i < copy.sourceCount(); ++i)
            if (copy.sourceAt(i).info()->name == L"Slow")
                slow = &copy.sourceAt(i);
        ASSERT_NE(slow, nullptr);
        ASSERT_EQ(slow->dataSize, c.slowSamples);
        if (c.slowSamples != 0) {
            EXPECT_EQ(slow->dataPointer[0], c.firstSlowSample);
        }
        std::vector<std::uint32_t> marks;
        for (const auto& mark : copy.markerRecords())
            marks.push_back(mark.runTime);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(copy.mathsChannelCount(), 1u);
        copy.close();
    }
}

// A start past the end spans nothing: the copy is written with run time 0 (so it keeps its
// channels but binds no samples when read), never a run time below zero.
TEST_F(StfFileTest, ExportFromBeyondTheEndSpansNothing)
{
    File& file = openBuilt(tenHertzLog());
    vlx::stf::ExportRequest request;
    request.channelNames = {L"SlowOut", L"FastOut"};
    request.start = 6000000000;
    request.end = 9000000000;
    request.path = pathText(folder() / "beyond.stf");
    ASSERT_TRUE(file.exportCopy(request, {}, nullptr));
    File copy;
    EXPECT_FALSE(copy.open(request.path));
    EXPECT_EQ(copy.errorText(), kelm::String(L"Zero run time"));
    EXPECT_EQ(copy.runTimeMs(), 0u);
    EXPECT_EQ(copy.outputCount(), 2u);
    EXPECT_TRUE(copy.markerRecords().empty());
    copy.close();
    EXPECT_EQ(file.runTimeMs(), 5000u);
}

TEST_F(StfFileTest, ExportOfNoChannelsDropsEveryChannelAndBlock)
{
    File& file = openBuilt(tenHertzLog());
    vlx::stf::ExportRequest request;
    request.start = 0;
    request.end = 5000000000;
    request.path = pathText(folder() / "empty.stf");
    ASSERT_TRUE(file.exportCopy(request, {}, nullptr));
    File copy;
    copy.open(request.path);
    EXPECT_EQ(copy.outputCount(), 0u);
    EXPECT_EQ(copy.mathsChannelCount(), 0u);
    EXPECT_EQ(copy.sourceCount(), 0u);
    EXPECT_EQ(OB5_getItemCount(copy.sessionItem(), TID_DATA), 0);
    copy.close();
    // The exported file keeps everything.
    EXPECT_EQ(file.outputCount(), 2u);
    EXPECT_EQ(file.sourceCount(), 2u);
}

TEST_F(StfFileTest, StoppedExportWritesNoTarget)
{
    const std::filesystem::path existing = folder() / "existing.stf";
    {
        std::ofstream out(existing, std::ios::binary);
        out << "old bytes";
    }
    for (const std::filesystem::path& target : {folder() / "new.stf", existing})
    {
        const std::vector<std::uint8_t> before = fileBytes(target);
        for (double stopAt : {0.1, 0.2, 0.5, 0.9})
        {
            File& file = openBuilt(tenHertzLog());
            vlx::stf::ExportRequest request;
            request.channelNames = {L"SlowOut"};
            request.end = 5000000000;
            request.path = pathText(target);
            std::atomic<bool> keepGoing{true};
            auto progress = [&](double fraction) {
                if (fraction >= stopAt)
                    keepGoing = false;
            };
            EXPECT_FALSE(file.exportCopy(request, progress, &keepGoing)) << stopAt;
            EXPECT_EQ(std::filesystem::exists(target), target == existing);
            EXPECT_EQ(fileBytes(target), before);
        }
    }
}

TEST_F(StfFileTest, ExportOfBlocksThatLieAboutTheirSizeTrimsOnlyWhatExists)
{
    StfBuilder builder;
    builder.setRunTime(5000);
    OB5_Item source = builder.addSource("Short", 11, 100000);
    builder.addData("Short", std::vector<std::uint8_t>(10, 3), 400);
    OB5_Item zero = builder.addSource("Zero", 11, 0);
    OB5_Item record = StfBuilder::append(builder.sessionItem(), TID_ZQ11RECTAB);
    StfBuilder::setText(record, VID_NAME, "Zero");
    StfBuilder::set<std::int64_t>(record, VID_RATE_64, 0);
    builder.addData("Zero", std::vector<std::uint8_t>(6, 4));
    builder.addOutput("A", source);
    builder.addOutput("B", zero);
    File& file = openBuilt(builder);
    vlx::stf::ExportRequest request;
    request.channelNames = {L"A", L"B"};
    request.start = 2000000000;
    request.end = 5000000000;
    request.path = pathText(folder() / "lying.stf");
    ASSERT_TRUE(file.exportCopy(request, {}, nullptr));
    File copy;
    ASSERT_TRUE(copy.open(request.path));
    EXPECT_EQ(copy.runTimeMs(), 3000u);
    copy.close();
}

TEST_F(StfFileTest, ExtractedSetupHasTheChannelsWithoutSamples)
{
    File& file = openBuilt(richModel());
    File target;
    ASSERT_TRUE(file.extractSetup(target));
    EXPECT_EQ(target.outputCount(), file.outputCount());
    EXPECT_EQ(target.mathsChannelCount(), file.mathsChannelCount());
    EXPECT_EQ(target.runTimeMs(), 0u);
    EXPECT_FALSE(target.hasData());
    EXPECT_EQ(OB5_getItemCount(target.sessionItem(), TID_DATA), 0);
    EXPECT_FALSE(stftest::hasValue(target.sessionItem(), VID_RUNTIME));
    // The time index keeps its data: only sample data under the session item goes.
    OB5_Item index = OB5_getItem(target.sessionItem(), TID_MULTIPLEX_GROUP, 0);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(OB5_getItemCount(index, TID_DATA), 1);
    EXPECT_TRUE(stftest::hasValue(OB5_getItem(index, TID_DATA, 0), VID_DATA));
    target.close();
}

TEST_F(StfFileTest, MarkersAreMatchedByGuidAcrossWriteBacks)
{
    File& file = openBuilt(tenHertzLog());
    ASSERT_EQ(file.markerRecords().size(), 2u);
    auto guidOf = [](const vlx::stf::LapMarkRecord& record) {
        return static_cast<std::uint8_t>(record.identifier.data()[0]);
    };
    // The first stored mark stays (its GUID), the second is gone, one is new.
    vlx::LogDataMarker kept = marker(2400000000, 32, 0);
    std::memcpy(kept.extraBytes.data(), file.markerRecords()[0].identifier.data(), 16);
    kept.text1 = L"Kept";
    const std::deque<vlx::LogDataMarker> markers = {kept, marker(4000000000, 33, 0xAB)};
    static_cast<void>(guidOf);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        file.writeMarkers(markers, 32);
        const std::filesystem::path path = folder() / ("marks" + std::to_string(round) + ".stf");
        ASSERT_TRUE(file.saveAs(pathText(path)));
        EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LAPMARK), 2);
        File back;
        ASSERT_TRUE(back.open(pathText(path)));
        ASSERT_EQ(back.markerRecords().size(), 2u);
        EXPECT_EQ(back.markerRecords()[0].runTime, 2400u);
        EXPECT_EQ(back.markerRecords()[0].name, kelm::String(L"Kept"));
        EXPECT_EQ(back.markerRecords()[1].runTime, 4000u);
        EXPECT_EQ(back.markerRecords()[1].code, 33);
        EXPECT_EQ(back.lapStartBeacon(), 32);
        back.close();
    }
    // A marker whose time no record can hold changes no item and no record.
    std::deque<vlx::LogDataMarker> unstorable = markers;
    unstorable.push_back(marker(std::int64_t{1} << 60, 1, 0xCD));
    EXPECT_THROW(file.writeMarkers(unstorable, 32), kelm::narrow_cast_error);
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LAPMARK), 2);
    EXPECT_EQ(file.markerRecords().size(), 2u);
}

TEST(StfMarkerRecord, FilledFromTheMarkersTimeOfDayAndDate)
{
    vlx::LogDataMarker m = marker(1234567890, 5, 1);
    m.extra1 = vlx::stf::gregorianDayNumber(2024, 3, 15);
    m.extra2 = ((13LL * 60 + 4) * 60 + 5) * 1000000000LL + 678000000;
    vlx::stf::LapMarkRecord record;
    File::fillMarkerRecord(m, record);
    EXPECT_EQ(record.runTime, 1234u);
    EXPECT_EQ(record.code, 5);
    EXPECT_EQ(record.year, 2024);
    EXPECT_EQ(record.month, 3);
    EXPECT_EQ(record.day, 15);
    EXPECT_EQ(record.hours, 13);
    EXPECT_EQ(record.minutes, 4);
    EXPECT_EQ(record.seconds, 5);
    EXPECT_EQ(record.milliseconds, 678);

    m.extra1 = 0;
    File::fillMarkerRecord(m, record);
    EXPECT_EQ(record.year, 2000);
    EXPECT_EQ(record.month, 1);
    EXPECT_EQ(record.day, 1);

    m.time = std::int64_t{1} << 62;
    try
    {
        File::fillMarkerRecord(m, record);
        FAIL() << "no error";
    }
    catch (const kelm::narrow_cast_error& error)
    {
        EXPECT_STREQ(error.what(), "unsigned int __cdecl kelm::narrow_cast<unsigned int,__int64>(__int64) failed");
    }
}

TEST_F(StfFileTest, CalibrationLoadFailsOnEveryPathWithItsText)
{
    kelm::String error;
    File closed;
    EXPECT_FALSE(closed.loadCalibration(L"", &error));
    EXPECT_EQ(error, kelm::String(L"Log file does not appear to be open."));

    File& plain = openBuilt(tenHertzLog());
    EXPECT_FALSE(plain.loadCalibration(L"", &error));
    EXPECT_EQ(error,
              kelm::String(L"The log file deos not appear to be an ECU log or does not specify the ECU type."));

    StfBuilder builder = tenHertzLog();
    StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_IS_ECU_LOG, 1);
    OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
    StfBuilder::setText(ecu, VID_LONG_VARSTR, R"({"Name":"Engine","Version":"2.0"})");
    File& ecuLog = openBuilt(builder);
    EXPECT_FALSE(ecuLog.loadCalibration(L"", &error));
    EXPECT_EQ(error, kelm::String(L"Failed to load calibration data."));
    EXPECT_FALSE(ecuLog.exportCalibration(L"/tmp/x.cal", 0));
}

TEST_F(StfFileTest, ProtectedFileWithoutTheRightGivesNoSetup)
{
    StfBuilder builder = tenHertzLog();
    StfBuilder::append(builder.root(), TID_ACL);
    File& file = openBuilt(builder);
    ASSERT_TRUE(file.hasAcl());
    File target;
    target.setNotesText(L"untouched");
    EXPECT_FALSE(file.extractSetup(target));
    EXPECT_EQ(target.session(), nullptr);
    EXPECT_EQ(target.notesText(), kelm::String(L"untouched"));
}

// Links and values a reader tolerates must also survive a save: the model read back from the
// saved file is the model that was saved, and saving that again changes nothing.
TEST_F(StfFileTest, HostileModelSavesIntoAFileThatOpensAgain)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 2, 10000);
    builder.addData("S", std::vector<std::uint8_t>(6, 1), 1 << 20);
    OB5_Item unnamed = StfBuilder::append(builder.sessionItem(), TID_SOURCE);
    StfBuilder::set<std::int32_t>(unnamed, VID_RATE_MICROSEC, 1000);
    OB5_Item loop = builder.addOutput("Loop", nullptr);
    StfBuilder::reference(loop, 1, loop);
    OB5_Item ping = builder.addOutput("Ping", nullptr);
    OB5_Item pong = builder.addOutput("Pong", ping);
    StfBuilder::reference(ping, 1, pong);
    builder.addOutput("Orphan", unnamed);
    builder.addOutput("", source);
    builder.addOutput("Twin", source);
    builder.addOutput("Twin", source);
    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_LONG_VARSTR, "");
    OB5_Item untimed = StfBuilder::append(builder.sessionItem(), TID_LAPMARK);
    StfBuilder::setText(untimed, VID_NAME, "no time");
    builder.addLapMark(0xFFFFFFFFu, 200);

    File& file = openBuilt(builder);
    const std::string model = describe(file);
    const std::filesystem::path first = folder() / "hostile1.stf";
    ASSERT_TRUE(file.saveAs(pathText(first)));
    File again;
    ASSERT_TRUE(again.open(pathText(first))) << text(again.errorText());
    EXPECT_EQ(describe(again), model);
    const std::filesystem::path second = folder() / "hostile2.stf";
    ASSERT_TRUE(again.saveAs(pathText(second)));
    again.close();
    File third;
    ASSERT_TRUE(third.open(pathText(second))) << text(third.errorText());
    EXPECT_EQ(describe(third), model);
    third.close();
}

// What is added to an open file reaches the saved file: a maths channel, a lap marker and the
// beacon; what is removed stays away.
TEST_F(StfFileTest, ChangesAfterOpenReachTheSavedFile)
{
    File& file = openBuilt(tenHertzLog());
    auto maths = std::make_shared<vlx::LogChannelInfo>();
    maths->name = L"Added";
    maths->script = L"'FastOut' * 3";
    file.addMathsChannel(maths);
    file.removeOutput(file.outputInfoAt(1));
    std::deque<vlx::LogDataMarker> markers;
    markers.push_back(marker(1200000000, 1, 9));
    file.writeMarkers(markers, 1);
    const std::filesystem::path path = folder() / "changed.stf";
    ASSERT_TRUE(file.saveAs(pathText(path)));

    File again;
    ASSERT_TRUE(again.open(pathText(path))) << text(again.errorText());
    ASSERT_EQ(again.mathsChannelCount(), 2u);
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < again.mathsChannelCount(); ++i)
        names.push_back(again.mathsChannelAt(i)->name.ToStdWstring() + L"=" +
                        again.mathsChannelAt(i)->script.ToStdWstring());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Added='FastOut' * 3", L"Sum='SlowOut' + 1"}));
    ASSERT_EQ(again.outputCount(), 1u);
    EXPECT_EQ(again.outputInfoAt(0)->name, kelm::String(L"SlowOut"));
    ASSERT_EQ(again.markerRecords().size(), 1u);
    EXPECT_EQ(again.markerRecords()[0].runTime, 1200u);
    EXPECT_EQ(again.lapStartBeacon(), 1);
    again.close();
}

// Every save refuses a target the user marked read-only and leaves it as it was, although the
// engine could rename a new file over it: the metadata save, the save under a new name and the
// trimmed copy.
TEST_F(StfFileTest, SavesLeaveAReadOnlyTargetAlone)
{
    const std::filesystem::path locked = folder() / "locked.stf";
    {
        std::ofstream out(locked, std::ios::binary);
        out << "old bytes";
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    const std::vector<std::uint8_t> before = fileBytes(locked);

    File& file = openBuiltFile(tenHertzLog(), false);
    const kelm::String original = file.path();
    kelm::String error;
    EXPECT_FALSE(file.save(pathText(locked), &error));
    EXPECT_EQ(error, kelm::String(L"Failed to save to file."));
    EXPECT_FALSE(file.saveAs(pathText(locked)));
    EXPECT_EQ(file.path(), original);
    vlx::stf::ExportRequest request;
    request.channelNames = {L"SlowOut"};
    request.end = 5000000000;
    request.path = pathText(locked);
    EXPECT_FALSE(file.exportCopy(request, {}, nullptr));
    EXPECT_EQ(fileBytes(locked), before);
}
