// Reading STF files: the session item and its flags, sources and their sample data, channels
// and their links, legacy maths texts, lap marks, the summary and the access version.
#include "logfiles/test_stffilefixture.h"

#include "logfiles/vlx_stffile.h"
#include "maths/machine/vlx_mathlibrary.h"

#include "system/kelm_fileinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using stftest::StfBuilder;
using vlx::stf::File;

namespace {

// The byte at i is i modulo 256, so a 2000-byte buffer wraps after 255. Only the length matters to
// these tests; the pattern just gives the data a content.
std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i);
    return out;
}

// The source's position in the file, by its item index among its type.
const vlx::stf::Source* sourceWithIndex(const File& file, std::int32_t index)
{
    // The index is the one recorded in the source's info, which need not be its place in the
    // file's own list, hence a search rather than sourceAt(index).
    for (std::size_t i = 0; i < file.sourceCount(); ++i)
        if (file.sourceAt(i).info()->fileChannelIndex == index)
            return &file.sourceAt(i);
    // Null means no source carries that index. The test that uses this dereferences the result at
    // once, so it asserts the source count before its first lookup.
    return nullptr;
}

} // namespace

// Names do not have to be unique, so a data item cannot be matched by name alone. The first "A"
// item goes to the first "A" source and the second to the next unbound one. If binding always took
// the first match, the second source would stay empty and the first would be bound twice.
TEST_F(StfFileTest, DataItemsBindSourcesOfTheirNameOneEachInListOrder)
{
    StfBuilder builder;
    builder.setRunTime(100000);
    builder.addSource("A", 3);
    builder.addSource("A", 3);
    builder.addData("A", counting(8));

    // Starting from false means the assertion can only pass if opening has written true here.
    bool loaded = false;
    File& once = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(once.sourceCount(), 2u);
    EXPECT_TRUE(sourceWithIndex(once, 0)->hasData());
    EXPECT_FALSE(sourceWithIndex(once, 1)->hasData());

    // The builder keeps what it holds, so the second file has both data items: 8 bytes for index
    // 0, then 12 bytes for index 1. Samples of this type are four bytes wide, which makes 12 / 4 =
    // 3 samples.
    builder.addData("A", counting(12));
    File& twice = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(sourceWithIndex(twice, 0)->dataSize, 8u);
    EXPECT_EQ(sourceWithIndex(twice, 1)->dataSize, 12u);
    EXPECT_EQ(sourceWithIndex(twice, 1)->info()->sampleCount, 3);
}

// Two sizes are in play: the one the data item states and the number of bytes its value really
// has. The value has to cover the stated size before anything is bound, and the sample count is
// then rounded down to whole samples.
TEST_F(StfFileTest, StatedDataSizeGivesWholeSamplesAndAShorterValueIsMissingData)
{
    struct Case
    {
        const char* what;
        std::size_t stored;
        std::int64_t stated;
        bool bound;
        std::int64_t samples;
    };
    // With 10 bytes stored and stated, 10 / 4 gives 2 samples and the last 2 bytes do not count.
    // With 6 stored but 10 stated the source stays unbound, although one whole sample would fit
    // into the 6. The third row has neither a size nor any bytes.
    const Case cases[] = {
        {"ten bytes of four-byte samples", 10, 10, true, 2},
        {"value shorter than its size", 6, 10, false, 0},
        {"no size at all", 0, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(100000);
        builder.addSource("S", 3);
        OB5_Item data = builder.addData("S", counting(c.stored), c.stated);
        // A negative size in the table stands for an item without the size value, so whatever
        // addData stored under VID_DATA_SIZE is removed again before the file is built.
        if (c.stated < 0)
            OB5_deleteValue(data, VID_DATA_SIZE);
        bool loaded = false;
        File& file = openBuilt(builder, &loaded);
        // Missing data is an error of the one source, not of the file: the load still succeeds in
        // each row, and the message is found in the source's errorText.
        ASSERT_TRUE(loaded);
        const vlx::stf::Source& source = file.sourceAt(0);
        EXPECT_EQ(source.hasData(), c.bound);
        EXPECT_EQ(source.info()->sampleCount, c.samples);
        if (c.bound)
            EXPECT_TRUE(source.info()->errorText.empty());
        else
        {
            EXPECT_EQ(source.info()->errorText, kelm::String(L"Data is missing in file"));
            EXPECT_EQ(source.dataSize, 0u);
        }
    }
}

// A run time is needed before samples can be bound, but channels are read regardless. The load
// therefore reports failure while the source, the output and the link between them remain usable.
TEST_F(StfFileTest, WithoutRunTimeChannelsLoadButNoSamplesAreBound)
{
    StfBuilder builder;
    OB5_Item source = builder.addSource("S", 7);
    builder.addOutput("Out", source);
    builder.addData("S", counting(20));

    // Starts as true, the opposite of the expected result, so that a call which never wrote the
    // flag would be noticed.
    bool loaded = true;
    File& file = openBuilt(builder, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(file.errorText(), kelm::String(L"Zero run time"));
    ASSERT_EQ(file.outputCount(), 1u);
    ASSERT_EQ(file.sourceCount(), 1u);
    EXPECT_FALSE(file.sourceAt(0).hasData());
    EXPECT_EQ(file.outputAt(0).rootSource(), &file.sourceAt(0));
}

// The buffer holds more than the session lasted. At 10 ms a run time of 5000 ms has room for 5000
// / 10 = 500 samples, or 1000 bytes at two bytes each, so the second half of the 2000 stored bytes
// is left out of both counts.
TEST_F(StfFileTest, FixedRateSourceIsCutToTheRunTime)
{
    StfBuilder builder;
    builder.setRunTime(5000);
    builder.addSource("S", 7, 10000);   // 10 ms, two-byte samples
    builder.addData("S", counting(2000));
    bool loaded = false;
    File& file = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(file.sourceAt(0).info()->sampleCount, 500);
    EXPECT_EQ(file.sourceAt(0).dataSize, 1000u);
}

// Reference 1 of an output names the channel it derives from, and a file may store such references
// in any order or in a loop. Linking has to refuse the reference that would close a loop, and the
// list has to be arranged so that an output follows the one it needs.
TEST_F(StfFileTest, OutputLinksNeverCloseACycleAndComeOutInDependencyOrder)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item x = builder.addOutput("X", nullptr);
    OB5_Item y = builder.addOutput("Y", x);
    // Y was added deriving from X, so this reference closes the loop X to Y to X. X is stored
    // first and gets its link; the link from Y back to X is then the one dropped.
    StfBuilder::reference(x, 1, y);
    // C derives from B, B from A, A from the source: stored in the reverse order.
    OB5_Item c = builder.addOutput("C", nullptr);
    OB5_Item b = builder.addOutput("B", nullptr);
    OB5_Item a = builder.addOutput("A", source);
    StfBuilder::reference(c, 1, b);
    StfBuilder::reference(b, 1, a);
    StfBuilder::reference(x, 65, x);   // a sensor link to no sensor is ignored

    File& file = openBuilt(builder);
    ASSERT_EQ(file.outputCount(), 5u);
    auto output = [&file](const char* name) -> vlx::stf::Output* {
        for (std::size_t i = 0; i < file.outputCount(); ++i)
            if (file.outputAt(i).info()->name == kelm::String(name))
                return &file.outputAt(i);
        return nullptr;
    };
    // With the loop cut at Y, following X leads to Y and ends there. Neither reaches a source, so
    // rootSource gives null instead of running on forever.
    EXPECT_EQ(output("X")->input, output("Y"));
    EXPECT_EQ(output("Y")->input, nullptr);
    EXPECT_EQ(output("X")->rootSource(), nullptr);
    EXPECT_EQ(output("A")->rootSource(), &file.sourceAt(0));
    EXPECT_EQ(output("C")->rootSource(), &file.sourceAt(0));
    // sourceChannel is the direct parent, so C names B here, while rootSource follows the links
    // through B and A down to the source.
    EXPECT_EQ(output("C")->info()->sourceChannel(), output("B")->info());

    std::vector<std::wstring> order;
    for (std::size_t i = 0; i < file.outputCount(); ++i)
        order.push_back(file.outputAt(i).info()->name.ToStdWstring());
    // A missing name yields the length of the list, which is larger than any real position. A
    // missing left-hand name therefore fails the comparisons below.
    auto position = [&order](const wchar_t* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(position(L"A"), position(L"B"));
    EXPECT_LT(position(L"B"), position(L"C"));
    EXPECT_LT(position(L"Y"), position(L"X"));
}

// A number after the dollar sign is an index from zero into the input names, and the name is put
// in quotes. A dollar sign without digits is ordinary text and stays as it is.
TEST(StfLegacyMaths, DollarNumbersBecomeQuotedInputNames)
{
    const std::vector<kelm::String> inputs = {L"Speed", L"Rpm"};
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // The edge rows fix three rules. An index without an input becomes an empty quoted name, as $2
    // does with two inputs. A number too long for any integer type is treated the same way and
    // must not wrap round to a valid index. Leading zeros are accepted, so $01 is input 1.
    const Case cases[] = {
        {L"$0 + $1 * 2", L"'Speed' + 'Rpm' * 2"},
        {L"($1)/($0)", L"('Rpm')/('Speed')"},
        {L"$x + $", L"$x + $"},
        {L"$2 + $64", L"'' + ''"},
        {L"$99999999999999999999999", L"''"},
        {L"$01", L"'Rpm'"},
        {L"no references", L"no references"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::stf::convertLegacyMathText(c.text, inputs), kelm::String(c.expected)) << c.text;
}

// Here the output carries the inputs and the maths item it refers to as its sensor carries the
// formula. References 1 and 2 supply $0 and $1, so the script can only be completed once both the
// sources and the maths item are known.
TEST_F(StfFileTest, LegacyMathsChannelTakesItsExpressionFromTheSensorItem)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item speed = builder.addSource("Speed", 7);
    OB5_Item rpm = builder.addSource("Rpm", 7);
    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_NAME, "Legacy");
    // The final $z has no digits and must come through unchanged, next to two references that are
    // replaced.
    StfBuilder::setText(maths, VID_MATH_FUNCTION, "$0 - $1 + $z");
    OB5_Item output = builder.addOutput("Ratio", speed);
    StfBuilder::reference(output, 2, rpm);
    StfBuilder::reference(output, 65, maths);
    // The limits are stored the wrong way round on purpose: 10 as the minimum and -5 as the
    // maximum have to come out as -5 and 10.
    StfBuilder::set<double>(output, VID_MIN, 10.0);
    StfBuilder::set<double>(output, VID_MAX, -5.0);

    File& file = openBuilt(builder);
    ASSERT_EQ(file.outputCount(), 1u);
    const vlx::LogChannelInfo& info = *file.outputAt(0).info();
    EXPECT_EQ(info.script, kelm::String(L"'Speed' - 'Rpm' + $z"));
    EXPECT_EQ(info.rawType, 72);
    EXPECT_EQ(info.minimum, -5.0);
    EXPECT_EQ(info.maximum, 10.0);
    // A calculated output has no single channel it derives from, so its input is null even though
    // reference 1 points to a real source.
    EXPECT_EQ(file.outputAt(0).input, nullptr);
}

// Marks are ordered by time, and marks with equal times keep the order in which they were stored.
// The two marks at 500 have codes 1 and 2 in that order; a sort that is not stable could swap
// them.
TEST_F(StfFileTest, LapMarksSortStablyByRunTimeAndGiveTheLapStartBeacon)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    builder.addLapMark(500, 1);
    builder.addLapMark(100, 3);
    builder.addLapMark(500, 2);
    File& file = openBuilt(builder);
    ASSERT_EQ(file.markerRecords().size(), 3u);
    EXPECT_EQ(file.markerRecords()[0].code, 3);
    EXPECT_EQ(file.markerRecords()[1].code, 1);
    EXPECT_EQ(file.markerRecords()[2].code, 2);
    EXPECT_EQ(file.lapStartBeacon(), 3);

    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint8_t, int>> marks;   // code, extended type (-1 none)
        int stored;                                          // -1: no VID_LAP_START_BEACON
        int expected;
    };
    // Without a stored beacon the value is worked out from the marks, and 32 is the result when no
    // mark qualifies. In the second row the mark 60 has an extended type and is skipped, so 45
    // decides and gives 42. An extended type of 255 does not count as one, so 70 is used and gives
    // 71. A stored beacon of 7 overrides the 45.
    const Case cases[] = {
        {"only codes up to 2", {{1, -1}, {2, -1}}, -1, 32},
        {"extended type passed over", {{60, 4}, {45, -1}}, -1, 42},
        {"extended type 255 counts as none", {{70, 255}}, -1, 71},
        {"no marks", {}, -1, 32},
        {"stored beacon wins", {{45, -1}}, 7, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder marks;
        marks.setRunTime(1000);
        // Rising times keep the marks in the order of the table after sorting, so a row's expected
        // value depends on the codes and types and not on how ties are resolved.
        std::uint32_t time = 10;
        for (const auto& [code, extended] : c.marks)
        {
            OB5_Item mark = marks.addLapMark(time++, code);
            if (extended >= 0)
                StfBuilder::set<std::uint8_t>(mark, VID_MARKER_TYPE_EX, static_cast<std::uint8_t>(extended));
        }
        if (c.stored >= 0)
            StfBuilder::set<std::uint8_t>(marks.sessionItem(), VID_LAP_START_BEACON, static_cast<std::uint8_t>(c.stored));
        EXPECT_EQ(openBuilt(marks).lapStartBeacon(), c.expected);
    }
}

// The same identity text is written into each of the three files, so differences in the summary
// come from the equipment kind and the ECU log flag. The ordinary logger leaves name and version
// empty although an identity is present.
TEST_F(StfFileTest, DisplayLoggerSummaryTakesNameAndVersionFromTheIdentity)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        bool ecuLog;
        const wchar_t* type;
        const wchar_t* name;
        const wchar_t* version;
    };
    const Case cases[] = {
        {"display logger", EQUIP_PX76, false, L"Display Logger", L"Dash", L"1.2"},
        {"ecu log", EQUIP_ZQ9, true, L"HVT", L"Dash", L"1.2"},
        {"ordinary logger", EQUIP_ZQ9, false, L"ZQ9", L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        if (c.ecuLog)
            StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_IS_ECU_LOG, 1);
        OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
        StfBuilder::setText(ecu, VID_LONG_VARSTR, R"({"Name":"Dash","Version":"1.2"})");
        File& file = openBuilt(builder);
        // The flag takes precedence over the kind in this query, yet the ECU log row still expects
        // name and version. Code that fills the summary therefore cannot rely on isDisplayLogger
        // alone.
        EXPECT_EQ(file.isDisplayLogger(), c.kind == EQUIP_PX76 && !c.ecuLog);
        EXPECT_EQ(file.notes().value(L"notes/main/logger/type"), kelm::String(c.type));
        EXPECT_EQ(file.notes().loggerName(), kelm::String(c.name));
        EXPECT_EQ(file.notes().loggerVersion(), kelm::String(c.version));
    }
}

// The text is well-formed JSON, but an array has no named members, so it is no use as an identity.
// The item's own name and version values step in, together with a definition type that the file
// does not contain.
TEST_F(StfFileTest, IdentityFallsBackToNameAndVersionWhenTheTextIsNoObject)
{
    StfBuilder builder(EQUIP_PX76);
    builder.setRunTime(1000);
    OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
    StfBuilder::setText(ecu, VID_LONG_VARSTR, "[1, 2]");
    StfBuilder::setText(ecu, VID_NAME, "Unit");
    // Seven bytes are stored and five characters are expected back: "2.05xyz" becomes "2.05x". The
    // cut is made by length and not by what looks like a number.
    StfBuilder::setBytes(ecu, VID_VERSION, "2.05xyz", 7);
    File& file = openBuilt(builder);
    EXPECT_EQ(file.ecuIdentity().text("Name"), "Unit");
    EXPECT_EQ(file.ecuIdentity().text("Version"), "2.05x");
    EXPECT_EQ(file.ecuIdentity().text("DefinitionType"), "kyn");
}

// Three refusals at different stages: a store that demands a newer reader, a readable store whose
// item is no log, and bytes that are no store at all. Each has to leave an error text for the
// caller to show.
TEST_F(StfFileTest, FilesThatAreNoLogOrNeedANewerReaderAreRefused)
{
    StfBuilder newer;
    newer.setRunTime(1000);
    OB5_Item acl = StfBuilder::append(newer.root(), TID_ACL);
    // A required version of 1 is already enough to be refused. The refusal also leaves no session
    // behind, so a caller must not use session() after it.
    StfBuilder::set<std::uint16_t>(acl, VID_MIN_API_VERSION, 1);
    File& refused = openBuilt(newer);
    EXPECT_EQ(refused.errorText(),
              kelm::String(L"This file can only be opened with a more recent version of ScreenMill"));
    EXPECT_EQ(refused.session(), nullptr);

    StfBuilder external(EQUIP_EXTERNAL);
    bool loaded = true;
    File& noLog = openBuilt(external, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(noLog.errorText(), kelm::String(L"Invalid log file format."));

    File garbage;
    // The terminating zero is included in sizeof, which makes no difference to input that is no
    // store in the first place.
    const char bytes[] = "not a store";
    EXPECT_FALSE(garbage.openStoreFromMemory(bytes, sizeof bytes));
    EXPECT_FALSE(garbage.errorText().empty());
    // Closing has to be allowed after a failed open as well.
    garbage.close();
}

// A rate that is negative and not known cannot be turned into a sample interval, so load throws
// instead of returning false. Opening the store succeeds beforehand, because the rate is not
// looked at until the channels are read. The file is opened by hand here so that the try block
// surrounds load alone.
TEST_F(StfFileTest, UnknownNegativeRateEndsTheLoad)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    builder.addSource("S", 7, -4);
    auto bytes = builder.saveToMemory();
    File file;
    ASSERT_TRUE(file.openStoreFromMemory(bytes.data(), bytes.size()));
    try
    {
        file.load();
        FAIL() << "no exception";
    }
    catch (const kelm::Exception& error)
    {
        EXPECT_STREQ(error.what(), "Unknown log rate -4");
    }
    file.close();
}

TEST_F(StfFileTest, SourceInputsFollowTheEquipmentRules)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        std::uint16_t inputType;
        bool canCode;
        std::int32_t expectedKind;
        bool can;
        std::uint8_t bus;
    };
    // The same stored input type means different things for different equipment. On kind 25 the
    // presence of a CAN code decides between input kinds 0 and 1. On kinds 28 and 30 input 3 is
    // not a CAN input even when a code is stored, and on kind 28 input 2 sets the bus to 1 without
    // the CAN flag.
    const Case cases[] = {
        {"kind 25 with a CAN code", EQUIP_ZQ9, 7, true, 0, true, 0},
        {"kind 25 without", EQUIP_ZQ9, 7, false, 1, false, 0},
        {"kind 28 input 2", EQUIP_ZQ7, 2, false, 2, false, 1},
        {"kind 28 input 3 clears CAN", EQUIP_ZQ7, 3, true, 3, false, 0},
        {"kind 30 input 3", EQUIP_ZQ8, 3, true, 3, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("S", 7);
        StfBuilder::set<std::uint16_t>(source, VID_INPUT_TYPE, c.inputType);
        // A standard CAN identifier has 11 bits and is stored in the upper bits of a 16-bit value,
        // so 0x123 is written as 0x2460.
        if (c.canCode)
            StfBuilder::set<std::uint16_t>(source, VID_CANCODE, 0x123 << 5);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.sourceCount(), 1u);
        const vlx::LogChannelInfo& info = *file.sourceAt(0).info();
        EXPECT_EQ(info.sourceKind, c.expectedKind);
        EXPECT_EQ(info.hasFlag(vlx::LogChannelInfo::CanInput), c.can);
        EXPECT_EQ(info.canBus, c.bus);
        if (c.kind == EQUIP_ZQ8 && c.inputType == 3) {
            EXPECT_TRUE(info.hasFlag(vlx::LogChannelInfo::PullUpGroup1));
        }
        // The beacon channel has to exist for these files too, although none of them contains a
        // lap mark.
        ASSERT_TRUE(file.beaconChannel());
    }
}

// Three levels are stored, but reading stops at the children of a top-level source. "Sub" becomes
// a source of its own and "SubSub" is left out, hence a count of 2.
TEST_F(StfFileTest, MultiplexSourcesAreReadOneLevelDeep)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("Top", 7);
    OB5_Item sub = builder.addSource("Sub", 7, 1000, TID_MULTIPLEX, source);
    builder.addSource("SubSub", 7, 1000, TID_MULTIPLEX, sub);
    File& file = openBuilt(builder);
    ASSERT_EQ(file.sourceCount(), 2u);
    EXPECT_EQ(file.sourceAt(1).info()->name, kelm::String(L"Sub"));
    EXPECT_EQ(file.sourceAt(1).path.size(), 3u);
}

TEST_F(StfFileTest, UnbuildableBitOperationsMarkTheOutput)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item output = builder.addOutput("Bits", source);
    // A signed field whose placed mask is empty.
    StfBuilder::set<std::uint8_t>(output, VID_CAN_DBC_DATA_TYPE, 0);
    // The mask has just its top bit set, and a shift by 70 is wider than the 64 bits available, so
    // nothing of the mask remains in either direction. The output is still listed with an error
    // text, and its neighbour is not affected.
    StfBuilder::set<std::uint64_t>(output, VID_BITMASK_64, 0x8000000000000000ull);
    StfBuilder::set<std::int16_t>(output, VID_BIT_SHIFT, 70);
    OB5_Item plain = builder.addOutput("Plain", source);
    // The handle is not needed again; the cast keeps the compiler from warning about an unused
    // variable.
    static_cast<void>(plain);
    File& file = openBuilt(builder);
    ASSERT_EQ(file.outputCount(), 2u);
    EXPECT_EQ(file.outputByName(L"Bits")->errorText,
              kelm::String(L"An error was encountered building channel bit operations."));
    EXPECT_TRUE(file.outputByName(L"Plain")->errorText.empty());
    // Names are compared with regard to case, so "plain" does not find "Plain".
    EXPECT_FALSE(file.outputByName(L"plain"));
}

// This identity has no "Version" member, so the summary has to take its version from
// "ProjectVersion".
TEST_F(StfFileTest, SummaryVersionIsTheIdentitysVersionText)
{
    StfBuilder builder(EQUIP_PX76);
    builder.setRunTime(1000);
    OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
    StfBuilder::setText(ecu, VID_LONG_VARSTR, R"({"Name":"Dash","ProjectVersion":"7.1"})");
    EXPECT_EQ(openBuilt(builder).notes().loggerVersion(), kelm::String(L"7.1"));
}

TEST_F(StfFileTest, LongOutputChainsAndCyclesOfThreeLinkWithinBounds)
{
    // A chain stored from its first link on, each output deriving from the one before, and a
    // cycle of three: the chain reaches the source in dependency order, the cycle is cut once.
    constexpr int Chain = 2000;
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item previous = builder.addSource("S", 7);
    for (int i = 0; i < Chain; ++i)
        previous = builder.addOutput("L" + std::to_string(i), previous);
    // P is added without an input because R does not exist yet. The reference set after R
    // completes the loop P to R to Q to P.
    OB5_Item p = builder.addOutput("P", nullptr);
    OB5_Item q = builder.addOutput("Q", p);
    OB5_Item r = builder.addOutput("R", q);
    StfBuilder::reference(p, 1, r);

    bool loaded = false;
    File& file = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(file.outputCount(), static_cast<std::size_t>(Chain + 3));
    std::vector<std::wstring> order;
    for (std::size_t i = 0; i < file.outputCount(); ++i)
        order.push_back(file.outputAt(i).info()->name.ToStdWstring());
    auto position = [&order](const std::wstring& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // An assertion that stops at the first failure is used here, since one misplaced link could
    // otherwise produce close to two thousand messages.
    for (int i = 1; i < Chain; ++i)
        ASSERT_LT(position(L"L" + std::to_wstring(i - 1)), position(L"L" + std::to_wstring(i))) << i;
    for (std::size_t i = 0; i < file.outputCount(); ++i)
    {
        const vlx::stf::Output& output = file.outputAt(i);
        // The first letter separates the chain from the members of the cycle. Each of the 2000
        // chain outputs must reach the source, so following links has to cope with a path of that
        // length.
        if (order[i][0] == L'L') {
            EXPECT_EQ(const_cast<vlx::stf::Output&>(output).rootSource(), &file.sourceAt(0)) << i;
        }
    }
    // Exactly one link of the cycle is refused; no output of it is its own ancestor.
    int linked = 0;
    for (const wchar_t* name : {L"P", L"Q", L"R"})
    {
        vlx::stf::Output& output = file.outputAt(static_cast<std::size_t>(position(name)));
        linked += output.input != nullptr ? 1 : 0;
        EXPECT_EQ(output.rootSource(), nullptr);
        const vlx::stf::Channel* walk = output.input;
        // The step limit keeps the test from hanging if the cycle were not cut. With one link
        // refused, a walk from any of the three passes at most two outputs. The members derive
        // only from each other, so asOutput applies at every step.
        for (int step = 0; walk != nullptr && step < 4; ++step)
        {
            EXPECT_NE(walk, &output);
            walk = const_cast<vlx::stf::Channel*>(walk)->asOutput()->input;
        }
    }
    // Three links are stored and one is refused. Which one it is does not matter to this test;
    // cutting two or none would fail it.
    EXPECT_EQ(linked, 2);
}

// Neither text can be read: 200000 brackets and 100000 elements are opened and never closed. A
// parser that calls itself for each level could run out of stack long before it noticed that. The
// load must succeed as it does for any unreadable text, with the name taken from VID_NAME and the
// logger type still entered in the notes.
TEST_F(StfFileTest, DeeplyNestedIdentityAndNotesTextsLoadLikeUnreadableOnes)
{
    const std::string depth(200000, '[');
    std::string xml;
    for (int i = 0; i < 100000; ++i)
        xml += "<a>";
    StfBuilder builder(EQUIP_PX76);
    builder.setRunTime(1000);
    OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
    StfBuilder::setText(ecu, VID_LONG_VARSTR, depth);
    StfBuilder::setText(ecu, VID_NAME, "Dash");
    builder.setNotes("", "<notes><main>" + xml);
    bool loaded = false;
    File& file = openBuilt(builder, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(file.notes().loggerName(), kelm::String(L"Dash"));
    EXPECT_EQ(file.notes().value(L"notes/main/logger/type"), kelm::String(L"Display Logger"));
}

TEST_F(StfFileTest, MathsChannelsNeedAnExpressionAndJoinTheMathsContextAfterTheOutputs)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    builder.addOutput("Out", source);
    // A maths item with a name but no expression has nothing to calculate and is dropped, which is
    // why the count below is 1 and "Twice" is at index 0.
    OB5_Item bare = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(bare, VID_NAME, "NoExpression");
    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_NAME, "Twice");
    StfBuilder::setText(maths, VID_LONG_VARSTR, "'Out' * 2");
    // Low and high are swapped in the file and have to be put in order when read. VID_AUTO is set
    // to 0 explicitly, and the automatic range flag must then be off.
    StfBuilder::set<double>(maths, VID_LOW, 10.0);
    StfBuilder::set<double>(maths, VID_HIGH, -5.0);
    StfBuilder::set<std::uint8_t>(maths, VID_AUTO, 0);
    bool opened = false;
    File& file = openBuiltFile(builder, false, &opened);
    ASSERT_TRUE(opened);

    ASSERT_EQ(file.mathsChannelCount(), 1u);
    const auto channel = file.mathsChannelAt(0);
    EXPECT_EQ(channel->name, kelm::String(L"Twice"));
    EXPECT_EQ(channel->script, kelm::String(L"'Out' * 2"));
    EXPECT_EQ(channel->minimum, -5.0);
    EXPECT_EQ(channel->maximum, 10.0);
    EXPECT_FALSE(channel->hasFlag(vlx::LogChannelInfo::AutoRange));
    // The cache time is the modification time of the file on disk, so this test needs a real path.
    // Checking for a value other than zero first rules out that both sides are equal merely
    // because no time could be read.
    EXPECT_NE(channel->cacheTime, 0u);
    EXPECT_EQ(channel->cacheTime, kelm::FileModifiedTime(file.path()));

    const kelm::RCPtr<vlx::MathInfo> info = file.mathInfo();
    ASSERT_EQ(info->channels().size(), 2u);
    EXPECT_EQ(info->channels()[0]->name, kelm::String(L"Out"));
    EXPECT_EQ(info->channels()[1]->name, kelm::String(L"Twice"));
    // Copies: the context does not share the file's records.
    EXPECT_NE(info->channels()[0], file.outputInfoAt(0));
    // The context is built once and then handed out again, by either accessor. Outputs come before
    // maths channels in it, so an expression such as 'Out' * 2 finds its input ahead of itself.
    EXPECT_EQ(file.mathInfo().get(), info.get());
    EXPECT_EQ(file.getMathInfo().get(), info.get());
    EXPECT_EQ(info->sharedLibrary(), nullptr);

    // Definitions the owner shares reach the next context, and only a new one.
    const auto shared = std::make_shared<const vlx::MathLibrary>();
    // Setting the library discards the kept context, and the next request builds a new one. The
    // old context is still held by info, so it stays alive and unchanged, and comparing the two
    // addresses is meaningful.
    file.setSharedMathsLibrary(shared);
    const kelm::RCPtr<vlx::MathInfo> withShared = file.mathInfo();
    EXPECT_NE(withShared.get(), info.get());
    EXPECT_EQ(withShared->sharedLibrary(), shared);
    EXPECT_EQ(info->sharedLibrary(), nullptr);
    EXPECT_EQ(withShared->channels().size(), 2u);
}

TEST_F(StfFileTest, SourceIdentifiersAndCommandItemsFollowTheirValues)
{
    using Info = vlx::LogChannelInfo;
    constexpr std::uint32_t Extended = 0x20000000;
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        // Each row changes the source through a plain function pointer, which works because the
        // lambdas capture nothing.
        void (*setup)(OB5_Item source);
        std::uint32_t canId;
        std::uint32_t flagsSet;
        std::uint32_t flagsClear;
        std::uint32_t transmitId;
        int bus;
    };
    const Case cases[] = {
        {"extended code wins over the standard one", EQUIP_ZQ7,
         [](OB5_Item s) {
             // Extended identifiers are stored shifted by 3 and standard ones by 5. When both are
             // present the extended one is used, and bit 29 is set in canId to tell the two forms
             // apart.
             StfBuilder::set<std::uint16_t>(s, VID_CANCODE, 0x123 << 5);
             StfBuilder::set<std::uint32_t>(s, VID_EXT_CAN_CODE, 0x1ABCDE << 3);
         },
         0x1ABCDE | Extended, Info::CanInput, Info::Protected, 0, 0},
        {"protected standard code", EQUIP_ZQ7,
         [](OB5_Item s) { StfBuilder::set<std::uint16_t>(s, VID_PROTECTED_CANCODE, 0x7FF << 5); }, 0x7FF,
         Info::CanInput | Info::Protected, 0, 0, 0},
        {"CAN channel names the bus", EQUIP_ZQ8,
         [](OB5_Item s) {
             StfBuilder::set<std::uint16_t>(s, VID_CANCODE, 0x10 << 5);
             StfBuilder::set<std::uint8_t>(s, VID_CAN_CHANNEL, 3);
         },
         0x10, Info::CanInput, 0, 0, 3},
        {"XCP command item", EQUIP_ZQ7,
         [](OB5_Item s) {
             // A command item changes what the source is: it keeps its own identifier 0x55 but
             // loses the CAN flag in favour of XCP. Within the command item the extended code wins
             // again, so transmitId is 0x20000100 and the 0x200 is ignored.
             StfBuilder::set<std::uint16_t>(s, VID_CANCODE, 0x55 << 5);
             OB5_Item xcp = StfBuilder::append(s, TID_XCP_TX);
             StfBuilder::set<std::uint32_t>(xcp, VID_EXT_CAN_CODE, 0x100 << 3);
             StfBuilder::set<std::uint16_t>(xcp, VID_CANCODE, 0x200 << 5);
         },
         0x55, Info::XcpInput, Info::CanInput | Info::CcpInput, 0x100 | Extended, 0},
        {"CCP command item wins over XCP, input type 5 on bus 1", EQUIP_ZQ7,
         [](OB5_Item s) {
             // With both command items present CCP is chosen and the XCP flag stays off. The
             // source has no code of its own, so canId is 0, while the command's 0x321 goes to
             // transmitId.
             StfBuilder::set<std::uint16_t>(s, VID_INPUT_TYPE, 5);
             OB5_Item ccp = StfBuilder::append(s, TID_CCP_TX);
             StfBuilder::set<std::uint16_t>(ccp, VID_CANCODE, 0x321 << 5);
             StfBuilder::append(s, TID_XCP_TX);
         },
         0, Info::CcpInput, Info::CanInput | Info::XcpInput, 0x321, 1},
        {"pull-up outside the fixed tables", EQUIP_ZQ9,
         [](OB5_Item s) { StfBuilder::set<std::uint8_t>(s, VID_PULLUP, 1); }, 0, Info::PullUpGroup1, 0, 0, 0},
        {"fixed table ignores a CAN code below index 39", EQUIP_ZQ11,
         [](OB5_Item s) {
             // The only source has index 0. For this kind the flags depend on the index, so
             // neither the code nor the pull-up value sets one, yet the identifier itself is still
             // read.
             StfBuilder::set<std::uint16_t>(s, VID_CANCODE, 0x10 << 5);
             StfBuilder::set<std::uint8_t>(s, VID_PULLUP, 1);
         },
         0x10, 0, Info::CanInput | Info::PullUpGroup1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        c.setup(builder.addSource("S", 7));
        File& file = openBuilt(builder);
        ASSERT_EQ(file.sourceCount(), 1u);
        const Info& info = *file.sourceInfoAt(0);
        EXPECT_EQ(info.canId, c.canId);
        // Flags named in neither mask are left open, so a row states only what it is about.
        EXPECT_EQ(info.flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(info.flags & c.flagsClear, 0u);
        EXPECT_EQ(info.transmitId, c.transmitId);
        EXPECT_EQ(info.canBus, c.bus);
    }
}

TEST_F(StfFileTest, FixedTableKindsMarkInputsByTheirIndex)
{
    using Info = vlx::LogChannelInfo;
    struct Case
    {
        std::uint16_t kind;
        std::vector<std::pair<int, std::uint32_t>> expected;   // index, flags among the four
    };
    // The rows test both sides of each boundary. For the first kind, indexes 8 to 15 and 16 to 23
    // are the two pull-up groups, and 39 to 78 and 99 to 138 are CAN inputs. The last kind has CAN
    // from 0 to 103, so index 8 is a CAN input there and no pull-up.
    const Case cases[] = {
        {EQUIP_ZQ11, {{7, 0}, {8, Info::PullUpGroup1}, {15, Info::PullUpGroup1}, {16, Info::PullUpGroup2},
                      {23, Info::PullUpGroup2}, {24, 0}, {38, 0}, {39, Info::CanInput}, {78, Info::CanInput},
                      {79, 0}, {98, 0}, {99, Info::CanInput}, {138, Info::CanInput}, {139, 0}}},
        {EQUIP_ZQ11P, {{39, Info::CanInput}, {16, Info::PullUpGroup2}}},
        {EQUIP_ZQ11L7, {{0, Info::CanInput}, {103, Info::CanInput}, {104, 0}, {8, Info::CanInput}}},
    };
    const std::uint32_t watched = Info::CanInput | Info::PullUpGroup1 | Info::PullUpGroup2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        // Indexes run from 0 to 139 so that the highest one in the table, 139, exists. No source
        // is given a CAN code or pull-up value here, so the flags can only come from the index.
        for (int i = 0; i < 140; ++i)
            builder.addSource("S" + std::to_string(i), 7, 0);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.sourceCount(), 140u);
        for (const auto& [index, flags] : c.expected)
            EXPECT_EQ(file.sourceInfoAt(static_cast<std::size_t>(index))->flags & watched, flags) << index;
    }
}

TEST_F(StfFileTest, SourceSampleTypesFollowRecordItemMaskAndFieldType)
{
    using Info = vlx::LogChannelInfo;
    struct Case
    {
        const char* what;
        void (*setup)(OB5_Item session, OB5_Item source);
        std::int32_t rawType;
        std::int32_t size;
        bool bigEndian;
        bool isSigned;
    };
    // In these rows the low digit of rawType is the width in bytes, 0x80 goes with signed samples
    // and 0x8000 with little-endian ones. The mask 0x0B has three bits set, which gives 3 bytes
    // and 0x8003. A signed three-byte field gives 0x83.
    const Case cases[] = {
        {"no type anywhere: unsigned 16 bits", [](OB5_Item, OB5_Item s) { OB5_deleteValue(s, VID_DATA_TYPE); }, 2, 2,
         true, false},
        {"a gain makes it 8 bits",
         [](OB5_Item session, OB5_Item s) {
             OB5_deleteValue(s, VID_DATA_TYPE);
             // The record belongs to the session and is matched to the source by name, so both
             // have to be called "S". It supplies what the item leaves open; a type on the item
             // itself takes precedence.
             OB5_Item record = StfBuilder::append(session, TID_ZQ11RECTAB);
             StfBuilder::setText(record, VID_NAME, "S");
             StfBuilder::set<std::uint8_t>(record, VID_GAIN, 4);
         },
         1, 1, true, false},
        {"the item's type wins over the record's",
         [](OB5_Item session, OB5_Item s) {
             OB5_Item record = StfBuilder::append(session, TID_ZQ11RECTAB);
             StfBuilder::setText(record, VID_NAME, "S");
             StfBuilder::set<std::uint8_t>(record, VID_DATA_TYPE, 3);
             StfBuilder::set<std::uint8_t>(s, VID_DATA_TYPE, 8);
         },
         130, 2, true, true},
        {"a byte mask gives its bit count and little-endian bytes",
         [](OB5_Item, OB5_Item s) { StfBuilder::set<std::uint32_t>(s, VID_BYTE_MASK, 0x0B); }, 0x8003, 3, false, false},
        {"a signed field type of three bytes",
         [](OB5_Item, OB5_Item s) {
             StfBuilder::set<std::uint8_t>(s, VID_CAN_DBC_DATA_TYPE, 0);
             StfBuilder::set<std::uint8_t>(s, VID_BYTE_LENGTH, 3);
         },
         0x83, 3, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("S", 6, 0);
        c.setup(builder.sessionItem(), source);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.sourceCount(), 1u);
        const Info& info = *file.sourceInfoAt(0);
        EXPECT_EQ(info.rawType, c.rawType);
        EXPECT_EQ(info.sampleWidth, c.size);
        EXPECT_EQ(info.hasFlag(Info::BigEndianSamples), c.bigEndian);
        EXPECT_EQ(info.hasFlag(Info::SignedSamples), c.isSigned);
    }
}

TEST_F(StfFileTest, SensorsComeInTypeOrderAndOutputsLinkTheOneOfTheirItem)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    auto sensor = [&builder](std::uint16_t type, const char* name) {
        OB5_Item item = StfBuilder::append(builder.sessionItem(), type);
        StfBuilder::setText(item, VID_NAME, name);
        return item;
    };
    OB5_Item bits = sensor(TID_BITMASK, "Bits");
    OB5_Item function = sensor(TID_FUNCTION, "Curve");
    OB5_Item scalar0 = sensor(TID_SCALAR, "Gain0");
    OB5_Item scalar1 = sensor(TID_SCALAR, "Gain1");
    // The outputs refer to the sensors in an order that matches neither the stored nor the sorted
    // list. A link made by position, or one not adjusted after the sensors were grouped by type,
    // would give the wrong sensor.
    const std::pair<const char*, OB5_Item> links[] = {
        {"OnCurve", function}, {"OnGain1", scalar1}, {"OnBits", bits}, {"OnGain0", scalar0}};
    for (const auto& [name, target] : links)
    {
        OB5_Item output = builder.addOutput(name, source);
        StfBuilder::reference(output, 65, target);
    }
    File& file = openBuilt(builder);

    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < file.sensorCount(); ++i)
        names.push_back(file.sensorAt(i).name.ToStdWstring());
    // Scalars come first, then functions, then bit masks, although the bit mask was stored first.
    // Within one type the stored order is kept, so Gain0 stays ahead of Gain1.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Gain0", L"Gain1", L"Curve", L"Bits"}));
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"OnCurve", L"Curve"}, {L"OnGain1", L"Gain1"}, {L"OnBits", L"Bits"}, {L"OnGain0", L"Gain0"}};
    for (const auto& [output, sensorName] : expected)
    {
        const auto info = file.outputByName(output);
        ASSERT_TRUE(info) << output;
        ASSERT_TRUE(info->sensorInfo()) << output;
        EXPECT_EQ(info->sensorInfo()->name, kelm::String(sensorName)) << output;
    }
}

// A File object can be used for one file after another. The first file fills as many lists and
// settings as possible and the second has almost none of them, so anything not reset on opening
// would show up as a leftover.
TEST_F(StfFileTest, OpeningAgainLeavesNothingOfTheFileBefore)
{
    StfBuilder full(EQUIP_ZQ7);
    full.setRunTime(5000);
    OB5_Item source = full.addSource("V", 7, -1);
    full.addSource("W", 7);
    full.addOutput("Out", source);
    full.addData("V", counting(8));
    full.addTimeIndex("Time", 2, counting(8), source);
    full.addLapMark(10, 40);
    OB5_Item maths = StfBuilder::append(full.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_LONG_VARSTR, "1");
    StfBuilder::append(full.sessionItem(), TID_LIGHTS);

    StfBuilder plain;
    plain.setRunTime(1000);
    plain.addSource("Only", 7);

    const std::filesystem::path fullPath = folder() / "full.stf";
    const std::filesystem::path plainPath = folder() / "plain.stf";
    ASSERT_TRUE(full.saveToFile(fullPath));
    ASSERT_TRUE(plain.saveToFile(plainPath));
    File file;
    ASSERT_TRUE(file.open(kelm::String(fullPath.wstring())));
    // Confirms that the first file really filled these fields; without this the zeros expected
    // later would prove nothing.
    ASSERT_EQ(file.timeSourceCount(), 1u);
    ASSERT_TRUE(file.loggerConfig().triggerSet1.present);

    // The first pass replaces the full file with a streamed one, and the second replaces that with
    // one held in memory. There is no close in between, so opening itself has to clear the earlier
    // state.
    for (bool streamed : {true, false})
    {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        const kelm::String path(plainPath.wstring());
        ASSERT_TRUE(streamed ? file.openStreamed(path) : file.open(path));
        EXPECT_EQ(file.sourceCount(), 1u);
        EXPECT_EQ(file.outputCount(), 0u);
        EXPECT_EQ(file.timeSourceCount(), 0u);
        EXPECT_EQ(file.mathsChannelCount(), 0u);
        EXPECT_TRUE(file.markerRecords().empty());
        EXPECT_EQ(file.equipmentKind(), EQUIP_ZQ9);
        EXPECT_FALSE(file.loggerConfig().triggerSet1.present);
        EXPECT_EQ(file.runTimeMs(), 1000u);
        EXPECT_EQ(file.path(), path);
        EXPECT_EQ(file.isStreamed(), streamed);
    }

    // A failed open leaves no channels behind, and its error.
    EXPECT_FALSE(file.open(kelm::String((folder() / "absent.stf").wstring())));
    EXPECT_EQ(file.sourceCount(), 0u);
    EXPECT_FALSE(file.errorText().empty());
    EXPECT_TRUE(file.path().empty());
    // Closing twice in a row, here even after a failed open, must do no harm.
    file.close();
    file.close();
}

TEST_F(StfFileTest, SourceListsOfTheDisplayKindsAndOfTheOthers)
{
    struct Expected
    {
        const wchar_t* name;
        std::int32_t inputType;
        bool can;
    };
    {
        SCOPED_TRACE("kind 26");
        StfBuilder builder(EQUIP_WN95);
        builder.setRunTime(1000);
        OB5_Item session = builder.sessionItem();
        // For this kind plain sources are read from the external item under the root and not from
        // the session, which is why "NotHere" must be absent from the result.
        OB5_Item external = StfBuilder::append(builder.root(), EQUIP_EXTERNAL);
        builder.addSource("Ublox", 7, 0, TID_UBLOX_GPS_SOURCE);
        // Type 3 means four-byte samples for an ordinary source, but a width of 2 is expected for
        // this one. Port 1 leads to input kind 7 and a missing port to 6; the two keep their
        // stored order and are not sorted by port.
        OB5_Item vivur1 = builder.addSource("Vivur1", 3, 0, TID_VIVUR_CAN_SOURCE);
        StfBuilder::set<std::uint8_t>(vivur1, VID_CAN_PORT, 1);
        builder.addSource("Vivur0", 3, 0, TID_VIVUR_CAN_SOURCE);
        builder.addSource("Speed", 7, 0, TID_SPEED_SSR);
        builder.addSource("Analogue", 7, 0, TID_A2D);
        builder.addSource("NotHere", 7, 0, TID_SOURCE, session);
        builder.addSource("Plain", 7, 0, TID_SOURCE, external);
        OB5_Item can = builder.addSource("Can", 7, 0, TID_SOURCE, external);
        StfBuilder::set<std::uint16_t>(can, VID_CAN_OUTPUT, 0x42 << 5);
        File& file = openBuilt(builder);
        // The list is grouped by item type and not by the order of adding: the external sources
        // come first, then analogue, speed, the two CAN boxes and the GPS, which was added first
        // and is listed last.
        const Expected expected[] = {{L"Plain", 5, false}, {L"Can", 3, true},     {L"Analogue", 1, false},
                                     {L"Speed", 2, false}, {L"Vivur1", 7, false}, {L"Vivur0", 6, false},
                                     {L"Ublox", 8, false}};
        ASSERT_EQ(file.sourceCount(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            const vlx::LogChannelInfo& info = *file.sourceInfoAt(i);
            EXPECT_EQ(info.name, kelm::String(expected[i].name)) << i;
            EXPECT_EQ(info.sourceKind, expected[i].inputType) << i;
            EXPECT_EQ(info.hasFlag(vlx::LogChannelInfo::CanInput), expected[i].can) << i;
        }
        // The CAN box's own type code is not read from its item.
        EXPECT_EQ(file.sourceInfoAt(4)->sampleWidth, 2);
        EXPECT_EQ(file.sourceInfoAt(1)->canId, 0x42u);
    }
    {
        SCOPED_TRACE("kind 25");
        StfBuilder builder(EQUIP_ZQ9);
        builder.setRunTime(1000);
        // For kind 25 the zero source follows the plain ones and has a variable rate, while the
        // analogue item is not listed at all.
        builder.addSource("Zero", 7, 0, TID_ZERO_SOURCE);
        builder.addSource("Analogue", 7, 0, TID_A2D);
        builder.addSource("Plain", 7, 0);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.sourceCount(), 2u);
        EXPECT_EQ(file.sourceInfoAt(0)->name, kelm::String(L"Plain"));
        EXPECT_EQ(file.sourceInfoAt(1)->name, kelm::String(L"Zero"));
        EXPECT_EQ(file.sourceInfoAt(1)->rate.kind, vlx::RateSpec::Variable);
        EXPECT_NE(file.sourceInfoAt(0)->rate.kind, vlx::RateSpec::Variable);
    }
}

TEST(StfNewFile, StartsAsAZq9LogAndMakesItsSessionItemOnDemand)
{
    File file;
    EXPECT_EQ(file.equipmentKind(), EQUIP_ZQ9);
    EXPECT_EQ(file.timeUnit().numerator, 1);
    EXPECT_EQ(file.timeUnit().denominator, 1000);
    // A new file starts with 255, unlike a loaded file without marks, for which 32 is worked out.
    EXPECT_EQ(file.lapStartBeacon(), 255);
    EXPECT_EQ(file.runTimeMs(), 0u);
    EXPECT_EQ(file.session(), nullptr);
    EXPECT_EQ(file.sessionItem(), nullptr);
    EXPECT_TRUE(file.unitSystem());
    EXPECT_FALSE(file.notes().value(L"notes/main/dates/created").empty());
    EXPECT_EQ(file.loggerConfig().can1Id, 1408);

    // Asking for a session creates one the first time and returns the same one afterwards, but it
    // does not add a session item.
    Obsidia5::LegacySession& session = file.ensureSession();
    EXPECT_EQ(&file.ensureSession(), &session);
    EXPECT_EQ(file.sessionItem(), nullptr);
    // A session without an item keeps it: the item comes only with a new session.
    file.close();
    // After close there is no session, so this call makes a new one together with its item. The
    // item sits directly under the root and its type is the equipment kind.
    Obsidia5::LegacySession& withItem = file.ensureSessionItem();
    ASSERT_NE(file.sessionItem(), nullptr);
    EXPECT_EQ(OB5_getTid(file.sessionItem(), nullptr), EQUIP_ZQ9);
    EXPECT_EQ(OB5_getParent(file.sessionItem()), OB5_getRoot(withItem.handle()));
    EXPECT_EQ(&file.ensureSessionItem(), &withItem);
    // The second call has to find the existing item; a count of 2 would mean that it had added
    // another.
    EXPECT_EQ(OB5_getItemCount(OB5_getRoot(withItem.handle()), EQUIP_ZQ9), 1);
    // createSession replaces the session even though one exists, and the new one has no item, so
    // earlier item handles must not be used after it.
    file.createSession();
    EXPECT_EQ(file.sessionItem(), nullptr);
    file.close();
}
