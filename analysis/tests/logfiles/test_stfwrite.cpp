// Writing the model of an STF file back into its items: rates of sources without data and
// their rate records, sensor and source references, protected layouts, copying trees, and
// removing channels.
#include "logfiles/test_stffilefixture.h"
#include "logfiles/test_stfsession.h"

#include "logfiles/vlx_stffile.h"

#include "storage_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using stftest::StfBuilder;
using vlx::stf::File;

namespace {

// The search starts at the session item, so it finds a record by the source name it carries.
// Callers check the result against null before they read a rate from it.
OB5_Item recordNamed(OB5_Item session, const wchar_t* name)
{
    return OB5_findShallowUtf16(session, TID_ZQ11RECTAB, VID_NAME, name);
}

// Counting, rather than looking one reference up, lets a test tell a single reference from a
// duplicate: a write that appended a second one with the same number would give 2 here, while a
// look-up by number would still succeed.
std::int32_t referenceCount(OB5_Item item, std::uint16_t number)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < OB5_getItemCount(item, TID_REFERENCE); ++i)
        if (stftest::storedNumber<std::uint16_t>(OB5_getItem(item, TID_REFERENCE, i), VID_RID) == number)
            ++count;
    return count;
}

} // namespace

// Both sources start with rate 0 and no sample data, so the write has to derive their rates from
// the outputs. The rates are intervals in microseconds, so the fastest is the smallest positive
// one: of 20000, 10000 and -1 the source takes 10000. The -1 is no fixed rate and must not win
// merely by being the smallest number.
TEST_F(StfFileTest, SourceWithoutDataTakesTheFastestFixedRateOfItsOutputsAndARecordOfIt)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 2, 0);
    OB5_Item lonely = builder.addSource("Lonely", 2, 0);
    static_cast<void>(lonely);
    const std::int32_t rates[] = {20000, 10000, -1};
    for (std::int32_t rate : rates)
    {
        OB5_Item output = builder.addOutput("Out" + std::to_string(rate), source);
        StfBuilder::set<std::int32_t>(output, VID_RATE_MICROSEC, rate);
    }
    File& file = openBuilt(builder);
    ASSERT_EQ(file.sourceCount(), 2u);
    file.writeModel();

    OB5_Item session = file.sessionItem();
    OB5_Item stored = OB5_getItem(session, TID_SOURCE, 0);
    EXPECT_EQ(stftest::storedNumber<std::int32_t>(stored, VID_RATE_MICROSEC), 10000);
    OB5_Item record = recordNamed(session, L"S");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(stftest::storedNumber<std::int32_t>(record, VID_RATE_MICROSEC), 10000);
    // The outputs name the record, and no rate-record bookmark outlives the write.
    EXPECT_EQ(OB5_getReference(OB5_getItem(session, TID_OUTPUT, 0), 70), record);
    for (std::size_t i = 0; i < file.sourceCount(); ++i)
        EXPECT_EQ(file.sourceInfoAt(i)->rateBookmark, -1);

    // A source no plain output reads keeps the undefined rate, stored as -2, with its record.
    OB5_Item other = OB5_getItem(session, TID_SOURCE, 1);
    EXPECT_EQ(stftest::storedNumber<std::int32_t>(other, VID_RATE_MICROSEC), -2);
    OB5_Item otherRecord = recordNamed(session, L"Lonely");
    ASSERT_NE(otherRecord, nullptr);
    EXPECT_EQ(stftest::storedNumber<std::int32_t>(otherRecord, VID_RATE_MICROSEC), -2);
    // Written twice, the records are replaced, not added.
    file.writeModel();
    // Two sources give two records; a write that only appended would leave four after the second
    // pass.
    EXPECT_EQ(OB5_getItemCount(session, TID_ZQ11RECTAB), 2);
}

// The output reads the source at 5000 microseconds, but reference 65 ties it to a maths item, so
// it is a computed channel. Its rate says nothing about the source, which therefore ends at -2, as
// if no output read it, and not at 5000.
TEST_F(StfFileTest, MathsOutputsDoNotRateTheirSource)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 2, 0);
    OB5_Item output = builder.addOutput("Calc", source);
    StfBuilder::set<std::int32_t>(output, VID_RATE_MICROSEC, 5000);
    OB5_Item maths = StfBuilder::append(builder.sessionItem(), TID_MATHS);
    StfBuilder::setText(maths, VID_NAME, "Double");
    StfBuilder::setText(maths, VID_MATH_FUNCTION, "$0*2");
    StfBuilder::reference(output, 65, maths);
    File& file = openBuilt(builder);
    // Checks the premise: without a script the output would count as a plain one, and the rate
    // below would no longer test the maths case.
    ASSERT_FALSE(file.outputInfoAt(0)->script.empty());
    file.writeModel();
    EXPECT_EQ(stftest::storedNumber<std::int32_t>(OB5_getItem(file.sessionItem(), TID_SOURCE, 0), VID_RATE_MICROSEC),
              -2);
}

// Three writes in a row: one with the sensor, one after it is taken away, and one with nothing
// changed in between. The first two check the reference itself, the last checks that the item has
// settled.
TEST_F(StfFileTest, RemovedSensorLosesItsReferenceOnceAndForAll)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 2);
    OB5_Item scalar = StfBuilder::append(builder.sessionItem(), TID_SCALAR);
    StfBuilder::setText(scalar, VID_NAME, "Gain");
    OB5_Item output = builder.addOutput("Out", source);
    StfBuilder::reference(output, 65, scalar);
    File& file = openBuilt(builder);
    ASSERT_TRUE(file.outputInfoAt(0)->sensorInfo());

    file.writeModel();
    OB5_Item item = OB5_getItem(file.sessionItem(), TID_OUTPUT, 0);
    // The builder already stored this reference, so a write that added its own without replacing
    // the old one would give 2.
    EXPECT_EQ(referenceCount(item, 65), 1);

    // Only the model changes here; the stored item still holds its reference until the next write.
    file.outputInfoAt(0)->setSensorInfo(nullptr);
    file.writeModel();
    EXPECT_EQ(referenceCount(item, 65), 0);
    // The write works on the item in place, so the state to compare with must be a copy in a
    // session of its own. That session is a local object and has to live until the comparison at
    // the end.
    Obsidia5::Session before;
    OB5_copyItem(item, OB5_getRoot(before.handle()));
    file.writeModel();
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(OB5_getItem(OB5_getRoot(before.handle()), TID_OUTPUT, 0), item));
}

// Both channels get the same mask and the same length of 12. They differ only in the value the
// length is stored under, and the protected one is what makes the write leave the layout of the
// second channel alone.
TEST_F(StfFileTest, LayoutIsWrittenFromTheModelUnlessTheChannelIsProtected)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 4);
    OB5_Item open = builder.addOutput("Open", source);
    StfBuilder::set<std::uint32_t>(open, VID_BYTE_MASK, 0x3);
    StfBuilder::set<std::uint8_t>(open, VID_CAN_DBC_LENGTH, 12);
    OB5_Item locked = builder.addOutput("Locked", source);
    StfBuilder::set<std::uint32_t>(locked, VID_BYTE_MASK, 0x3);
    StfBuilder::set<std::uint8_t>(locked, VID_PROTECTED_CAN_DBC_LENGTH, 12);
    File& file = openBuilt(builder);
    for (const wchar_t* name : {L"Open", L"Locked"})
    {
        const auto info = file.outputByName(name);
        ASSERT_TRUE(info);
        // The model is cleared for both channels, so model and items disagree on purpose. A write
        // that skipped every layout would leave the first channel's old values, and one that
        // ignored the protection would drop the second's.
        info->byteMask = 0;
        info->bitLength = 0;
    }
    file.writeModel();
    OB5_Item written = OB5_findShallowUtf16(file.sessionItem(), TID_OUTPUT, VID_NAME, L"Open");
    OB5_Item kept = OB5_findShallowUtf16(file.sessionItem(), TID_OUTPUT, VID_NAME, L"Locked");
    // A layout of zero is expressed by having no value at all, so the test asks whether the values
    // exist and does not compare them with 0.
    EXPECT_FALSE(stftest::hasValue(written, VID_BYTE_MASK));
    EXPECT_FALSE(stftest::hasValue(written, VID_CAN_DBC_LENGTH));
    EXPECT_EQ(stftest::storedNumber<std::uint32_t>(kept, VID_BYTE_MASK), 0x3u);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(kept, VID_PROTECTED_CAN_DBC_LENGTH), 12);
}

// The same five bytes go into two data items: one directly below the session and one a level
// deeper, inside a multiplex group. Only the depth differs, so only the depth can explain why the
// copy empties one and keeps the other.
TEST_F(StfSessionTest, CopiedTreeEmptiesSessionSamplesAndKeepsDeeperData)
{
    OB5_Item session = stftest::addChild(root(), EQUIP_ZQ9);
    stftest::setText(session, VID_NAME, "Log");
    OB5_Item data = stftest::addChild(session, TID_DATA);
    stftest::setText(data, VID_NAME, "S");
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    // The block holds a bare pointer into the vector, so the vector must stay alive and unchanged
    // at least until both inserts are done.
    block.pointer = bytes.data();
    ASSERT_EQ(OB5_insertData(data, &block, 0), OB5_OK);
    OB5_Item index = stftest::addChild(session, TID_MULTIPLEX_GROUP);
    OB5_Item deep = stftest::addChild(index, TID_DATA);
    ASSERT_EQ(OB5_insertData(deep, &block, 0), OB5_OK);

    Obsidia5::Session target;
    File::copyTree(root(), OB5_getRoot(target.handle()));

    OB5_Item copied = OB5_getItem(OB5_getRoot(target.handle()), EQUIP_ZQ9, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Obsidia5::getUtf8(copied, VID_NAME), "Log");
    OB5_Item emptied = OB5_getItem(copied, TID_DATA, 0);
    ASSERT_NE(emptied, nullptr);
    // The emptied item still exists in the copy, but it holds no value of any kind; even its name
    // \"S\" is gone, not just the samples.
    EXPECT_TRUE(Obsidia5::getValueList(emptied).empty());
    OB5_Item kept = OB5_getItem(OB5_getItem(copied, TID_MULTIPLEX_GROUP, 0), TID_DATA, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Obsidia5::getBytes(kept, VID_DATA), bytes);
    EXPECT_EQ(stftest::storedNumber<std::uint32_t>(kept, VID_DATA_SIZE), 5u);
}

// The channels form a chain: S feeds First, and First feeds Second. Removing the middle link must
// cut Second loose, not reconnect it to S and not remove it as well.
TEST_F(StfFileTest, RemovingAnInputLeavesItsDerivedOutputWithoutOne)
{
    StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 2);
    builder.addData("S", std::vector<std::uint8_t>(4, 1));
    OB5_Item first = builder.addOutput("First", source);
    builder.addOutput("Second", first);
    File& file = openBuilt(builder);
    ASSERT_EQ(file.outputCount(), 2u);
    const auto firstInfo = file.outputByName(L"First");
    const auto secondInfo = file.outputByName(L"Second");
    // Without this link in place the checks for a missing input further down would pass for the
    // wrong reason.
    ASSERT_EQ(secondInfo->sourceChannel(), firstInfo);

    file.removeOutput(firstInfo);
    ASSERT_EQ(file.outputCount(), 1u);
    const vlx::stf::Output& left = file.outputAt(0);
    EXPECT_EQ(left.info(), secondInfo);
    EXPECT_EQ(left.input, nullptr);
    EXPECT_FALSE(secondInfo->sourceChannel());
    // The way to the root goes through the input, so with the input gone it ends at null even
    // though S is still in the file.
    EXPECT_EQ(const_cast<vlx::stf::Output&>(left).rootSource(), nullptr);
    // The test still holds the removed channel's information, so it can be read after the removal.
    // A bookmark of -1 means that it no longer names an item, which keeps a later write from
    // reaching a deleted one.
    EXPECT_EQ(firstInfo->itemBookmark(), -1);
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_OUTPUT), 1);
    // The source's list of derived channels no longer holds the removed one.
    for (const auto& derived : file.sourceInfoAt(0)->derivedInfos())
        EXPECT_NE(derived->identifier, firstInfo->identifier);

    // Removing the source takes its data item with it.
    file.removeSource(file.sourceInfoAt(0));
    EXPECT_EQ(file.sourceCount(), 0u);
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_DATA), 0);
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_SOURCE), 0);
}

// The file is neither opened nor loaded, so the items counted below come from the add calls alone.
TEST_F(StfFileTest, AddedObjectsGetItemsOfTheirKind)
{
    File file;
    file.addOutput(std::make_shared<vlx::LogChannelInfo>());
    file.addSource(std::make_shared<vlx::LogChannelInfo>());
    struct Case
    {
        std::uint16_t flags;
        std::uint16_t type;
    };
    // The first four cases set two flags at once to pin down which one decides. BitMask16 wins
    // over Table, FunctionText wins over Integrate, and Integrate decides when it is joined with
    // Count. A change in the order of these checks would file a sensor under another type.
    const Case cases[] = {
        {vlx::LogSensorInfo::Linear | vlx::LogSensorInfo::Rational, TID_SCALAR},
        {vlx::LogSensorInfo::Table | vlx::LogSensorInfo::BitMask16, TID_BITMASK},
        {vlx::LogSensorInfo::Integrate | vlx::LogSensorInfo::FunctionText, TID_FUNCTION_STRING},
        {vlx::LogSensorInfo::Count | vlx::LogSensorInfo::Integrate, TID_INTEGRATE},
        {vlx::LogSensorInfo::Maths, TID_MATHS},
    };
    for (const Case& c : cases)
    {
        auto sensor = kelm::makeRC<vlx::LogSensorInfo>();
        sensor->flags = c.flags;
        // The count is taken per item type, so a sensor stored under the wrong type leaves this
        // count unchanged and fails its case.
        const std::int32_t before = OB5_getItemCount(file.sessionItem(), c.type);
        file.addSensor(sensor);
        EXPECT_EQ(OB5_getItemCount(file.sessionItem(), c.type), before + 1) << c.type;
        EXPECT_GT(sensor->index, 0);
    }
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_OUTPUT), 1);
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_SOURCE), 1);
    EXPECT_GT(file.outputInfoAt(0)->itemBookmark(), 0);
    EXPECT_GT(file.sourceInfoAt(0)->itemBookmark(), 0);
}

// A log saved and saved again reads back with the rates it was read with: a zero source whose
// record stores no rate stays Off (without a record it would read as Variable), and sources of
// one name keep their own records in turn.
TEST_F(StfFileTest, EverySaveReadsBackTheSourceRatesItWasReadWith)
{
    using vlx::RateSpec;
    // These two markers share a field with real rates in microseconds, so no case can use a record
    // of 0 or 1 microsecond.
    constexpr std::int32_t NoRecord = 0;
    constexpr std::int32_t NoRate = 1;
    struct Source
    {
        std::uint16_t type;
        // Microseconds of its record's rate, or NoRecord, or NoRate for a record without one.
        std::int32_t record;
        std::uint8_t rate;
    };
    const struct
    {
        const char* what;
        std::vector<Source> sources;
    } cases[] = {
        {"a zero source whose record has no rate", {{TID_ZERO_SOURCE, NoRate, RateSpec::Off}}},
        {"a zero source without a record", {{TID_ZERO_SOURCE, NoRecord, RateSpec::Variable}}},
        {"a source whose record has no rate", {{TID_SOURCE, NoRate, RateSpec::Off}}},
        {"two sources of one name, a record each",
         {{TID_SOURCE, NoRate, RateSpec::Off}, {TID_SOURCE, -2, RateSpec::Undefined}}},
        {"a source and a zero source of one name, a record each",
         {{TID_SOURCE, NoRate, RateSpec::Off}, {TID_ZERO_SOURCE, 1000, RateSpec::Fixed}}},
        {"two sources of one name, one record",
         {{TID_SOURCE, -2, RateSpec::Undefined}, {TID_SOURCE, NoRecord, RateSpec::Undefined}}},
    };
    // Only the kind of each rate is compared, in source order. A record of 1000 microseconds
    // therefore counts as Fixed without its value being checked.
    const auto ratesOf = [](const File& file) {
        std::vector<std::uint8_t> rates;
        for (std::size_t i = 0; i < file.sourceCount(); ++i)
            rates.push_back(file.sourceInfoAt(i)->rate.kind);
        return rates;
    };
    for (const auto& c : cases)
    {
        StfBuilder builder;
        builder.setRunTime(1000);
        std::vector<std::uint8_t> expected;
        for (const Source& s : c.sources)
        {
            // Every source is named \"S\" and has a stored rate of 0, so its name cannot single
            // out its record. What remains is the order: the first record belongs to the first
            // source, the next to the second.
            builder.addSource("S", 2, 0, s.type);
            if (s.record != NoRecord)
            {
                OB5_Item record = StfBuilder::append(builder.sessionItem(), TID_ZQ11RECTAB);
                StfBuilder::setText(record, VID_NAME, "S");
                if (s.record != NoRate)
                    StfBuilder::set<std::int32_t>(record, VID_RATE_MICROSEC, s.record);
            }
            expected.push_back(s.rate);
        }
        // Sample data, so that the save keeps the sources' own rates.
        builder.addData("Other", {1, 2, 3, 4});
        File& read = openBuilt(builder);
        // Establishes the rates before any save, so that a difference found later can only come
        // from writing and reading back.
        ASSERT_EQ(ratesOf(read), expected) << c.what << ": as read";
        std::vector<std::uint8_t> bytes;
        read.writeModel();
        ASSERT_TRUE(read.saveSessionToMemory(bytes)) << c.what;
        // The first round reads what the built file wrote, and the second reads what a reloaded
        // file wrote. A rate that survives one save but drifts on the next shows only in the
        // second round.
        for (int save = 1; save <= 2; ++save)
        {
            File again;
            ASSERT_TRUE(again.openStoreFromMemory(bytes.data(), bytes.size()) && again.load()) << c.what;
            EXPECT_EQ(ratesOf(again), expected) << c.what << ": after save " << save;
            again.writeModel();
            bytes.clear();
            ASSERT_TRUE(again.saveSessionToMemory(bytes)) << c.what;
            again.close();
        }
    }
}
