// Loading gauge blocks: where the type code comes from, what reaches the gauge, how input
// references are wired, and what broken or hostile blocks leave behind.
#include "gaugelist_fixture.h"

#include "channels/vzve9_output.h"
#include "system/vzve9_outputmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace gaugelisttest;
using gaugetest::RecorderGauge;
using setupimage::Bytes;
using vzve9::GaugeList;
using vzve9::GaugeLoadResult;

std::vector<std::uint16_t> recordIds(const RecorderGauge& gauge)
{
    std::vector<std::uint16_t> ids;
    for (const gaugetest::RecordSeen& record : gauge.records)
        ids.push_back(record.id);
    return ids;
}

TEST_F(GaugeListTest, TypeCodeIsTheFirstValueRecordsLeadingSixteenBitsWhateverItsId)
{
    struct Case
    {
        const char* name;
        Section first;
        std::int16_t code;
    };
    std::vector<Case> cases;
    {
        Section s;
        s.value(10016, 0xABCD0000u | static_cast<std::uint16_t>(Order1));
        cases.push_back({"4-byte record: its low 16 bits", s, Order1});
    }
    {
        Section s;
        s.value(12000, 0x1122334455660000ull | static_cast<std::uint16_t>(Order2));
        cases.push_back({"8-byte record: its low 16 bits", s, Order2});
    }
    {
        Section s;
        s.value(8000, static_cast<std::uint16_t>(Order3));
        cases.push_back({"a reference index record is no reference here", s, Order3});
    }
    {
        Section s;
        s.text(1039, std::string_view("d\0", 2));   // 'd' is 100
        cases.push_back({"a named reference record is no reference here", s, Dynamic});
    }
    {
        Section s;
        s.type(500, 7).value(1019, static_cast<std::uint16_t>(Order1));
        cases.push_back({"type records are passed over", s, Order1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section gauge = c.first;
        gauge.value(1020, 7);
        boot({page(2, {gauge, block(Dynamic)})});
        const std::vector<GaugeLoadResult> results = loadScreen(2);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].ok());
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(results[0].gauge, list.gaugeAt(0));
        EXPECT_EQ(recorder(0)->typeCode, c.code);
        EXPECT_EQ(recorder(0)->staticOrder, static_cast<std::uint32_t>(c.code - Dynamic));
        // The record that carried the code is not the gauge's; the next one is.
        EXPECT_EQ(recordIds(*recorder(0)), (std::vector<std::uint16_t>{1020}));
        EXPECT_EQ(recorder(0)->width, 7);
        EXPECT_EQ(recorder(0)->loadedCalls, 1);
        EXPECT_EQ(recorder(1)->typeCode, Dynamic);
        list.destroyAll();
        vzve9::FirmwareShutdown();
        gaugetest::clearRecorderKinds();
    }
}

// Which records of a block reach the gauge, for the ways a block can end.
TEST_F(GaugeListTest, BlockEndsAtAnEmptyReferenceOrAtTheEndOfItsSection)
{
    struct Case
    {
        const char* name;
        Section gauge;
        std::vector<std::uint16_t> records;
        std::int16_t inputs;
    };
    std::vector<Case> cases;
    {
        Section s = block(Dynamic);
        s.text(1039, "").value(1020, 1).value(1021, 2);
        cases.push_back({"empty reference right after the type", s, {}, 0});
    }
    {
        Section s = block(Dynamic);
        s.value(1020, 1);
        input(s, 0, 4);
        s.text(1039, "").value(1021, 2);
        input(s, 0, 5);
        cases.push_back({"empty reference after a full one", s, {1020}, 1});
    }
    {
        Section s = block(Dynamic);
        s.value(1020, 1);
        input(s, 0, 4);
        s.value(1021, 2);
        cases.push_back({"no empty reference: the section's end", s, {1020, 1021}, 1});
    }
    {
        Section s = block(Dynamic);
        s.text(1016, "").value(1020, 1);
        cases.push_back({"an empty text of another id goes to the gauge", s, {1016, 1020}, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot({page(1, {c.gauge, block(Order1)})}, {scalar()});
        const std::vector<GaugeLoadResult> results = loadScreen(1);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].ok());
        EXPECT_TRUE(results[1].ok());
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(recordIds(*recorder(0)), c.records);
        EXPECT_EQ(recorder(0)->inputCount(), c.inputs);
        EXPECT_EQ(recorder(0)->loadedCalls, 1);
        // The next block is a gauge of its own, with nothing of the first.
        EXPECT_EQ(recorder(1)->typeCode, Order1);
        EXPECT_TRUE(recorder(1)->records.empty());
        EXPECT_EQ(recorder(1)->loadedCalls, 1);
        list.destroyAll();
        vzve9::FirmwareShutdown();
        gaugetest::clearRecorderKinds();
    }
}

// A first record that holds no 16 bits names no kind: the block is read and dropped.
TEST_F(GaugeListTest, FirstRecordWithoutPayloadCreatesNothingAndTheBlockIsConsumed)
{
    Section empty;
    empty.value(1000, 0).value(1020, 3);
    input(empty, 0, 1);
    boot({page(1, {empty, block(Order2)})}, {scalar()});
    const std::vector<GaugeLoadResult> results = loadScreen(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok());
    EXPECT_EQ(results[0].gauge, nullptr);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(recorder(0)->typeCode, Order2);
    EXPECT_TRUE(recorder(0)->records.empty());
    EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
}

// Broken references beyond the builder's table: repeated records, empty names, cuts inside a
// payload. Each stops the load with its status; complete references before it stay wired.
TEST_F(GaugeListTest, BrokenReferenceStopsTheLoadAndKeepsWhatCameBefore)
{
    struct Case
    {
        const char* name;
        Bytes after;   // raw records after the broken block's named reference
        std::int16_t status;
        std::int16_t kind;
    };
    auto records = [](auto build) {
        Section s;
        build(s);
        return s.bytes();
    };
    const Case cases[] = {
        {"a second name where the index is due", records([](Section& s) { s.text(1039, "x"); }),
         GaugeList::StatusBadReference, GaugeList::RefIndexExpected},
        {"an empty name where the index is due", records([](Section& s) { s.text(1039, ""); }),
         GaugeList::StatusBadReference, GaugeList::RefIndexExpected},
        {"the index twice", records([](Section& s) { s.value(8000, 0).value(8000, 0); }),
         GaugeList::StatusBadReference, GaugeList::RidExpected},
        {"the rid twice", records([](Section& s) { s.value(8000, 0).value(1052, 1).value(1052, 1); }),
         GaugeList::StatusBadReference, GaugeList::RateCodeExpected},
        {"rate before rid", records([](Section& s) { s.value(8000, 0).value(1014, 1).value(1052, 1); }),
         GaugeList::StatusBadReference, GaugeList::RidExpected},
        {"the list ends after the rid", records([](Section& s) { s.value(8000, 0).value(1052, 1); }),
         GaugeList::StatusUnexpectedEnd, 0},
        // The id of 8000 and one byte of its two: the section's end cuts the payload.
        {"the section ends inside the index", {0x40, 0x1F, 0x00}, GaugeList::StatusUnexpectedEnd, 0},
        {"the section ends inside an id", {0x40}, GaugeList::StatusUnexpectedEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section broken = block(Dynamic);
        input(broken, 0, 6);
        broken.text(1039, "ch").raw(c.after);
        if (c.status == GaugeList::StatusUnexpectedEnd)
            broken.withoutEnd();
        boot({page(6, {block(Order1), broken, block(Order2)})}, {scalar()});
        const std::vector<GaugeLoadResult> results = loadScreen(6);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].ok());
        EXPECT_EQ(results[1].status, c.status);
        EXPECT_EQ(results[1].kind, c.kind);
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(results[1].gauge, list.gaugeAt(1));
        // The complete reference before the broken one is wired.
        vzve9::Output* channel = vzve9::firmwareOutputMgr()->findChannel(0);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(recorder(1)->rids(), (std::vector<std::int16_t>{6}));
        ASSERT_EQ(channel->gauges().size(), 1u);
        EXPECT_EQ(channel->gauges()[0].gauge, list.gaugeAt(1));
        // Removing the screen releases it again.
        list.removeScreen(6);
        EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
        list.destroyAll();
        vzve9::FirmwareShutdown();
        gaugetest::clearRecorderKinds();
    }
}

// A reference that no channel answers is skipped, and the block reads on from where the
// reference ended, whatever the channel build read (a channel it could build from part of its
// section, or without its source, does answer).
TEST_F(GaugeListTest, ReferenceNoChannelAnswersLeavesTheRestOfTheBlockIntact)
{
    struct Case
    {
        const char* name;
        std::uint16_t index;
        std::vector<std::int16_t> rids;
    };
    const Case cases[] = {
        {"beyond the channel count", 40, {2}},
        {"the largest index", 0xFFFF, {2}},
        {"a channel of a type the factory lacks", 1, {2}},
        {"a channel section cut inside a record", 2, {1, 2}},
        {"a channel whose source no channel answers", 3, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section gauge = block(Dynamic);
        gauge.value(1020, 11);
        input(gauge, c.index, 1);
        gauge.value(1021, 12);
        input(gauge, 0, 2);
        gauge.value(1022, 13);
        Section unknownType = setupimage::channel(200);
        Section cut = setupimage::channel(1);
        cut.raw({0x0A, 0x2E, 0x00});   // 11786: a 4-byte record with one byte
        cut.withoutEnd();
        Section lost = scalar(40);
        boot({page(1, {gauge, block(Order1)})}, {scalar(), unknownType, cut, lost});
        const std::vector<GaugeLoadResult> results = loadScreen(1);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].ok());
        ASSERT_EQ(list.count(), 2);
        RecorderGauge* r = recorder(0);
        EXPECT_EQ(recordIds(*r), (std::vector<std::uint16_t>{1020, 1021, 1022}));
        EXPECT_EQ(r->x, 13);
        EXPECT_EQ(r->rids(), c.rids);
        EXPECT_EQ(r->loadedCalls, 1);
        EXPECT_EQ(recorder(1)->typeCode, Order1);
        list.destroyAll();
        EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
        vzve9::FirmwareShutdown();
        gaugetest::clearRecorderKinds();
    }
}

// One channel under two RIDs of one gauge: two inputs, two registrations, and both go with
// the gauge.
TEST_F(GaugeListTest, OneChannelUnderTwoRidsIsTwoInputs)
{
    Section gauge = block(Dynamic);
    input(gauge, 0, 1);
    input(gauge, 0, 2, 5);
    boot({page(3, {gauge})}, {scalar(1), scalar()});
    ASSERT_EQ(loadScreen(3).size(), 1u);
    vzve9::OutputMgr& outputs = *vzve9::firmwareOutputMgr();
    vzve9::Output* channel = outputs.findChannel(0);
    ASSERT_NE(channel, nullptr);
    RecorderGauge* r = recorder(0);
    EXPECT_EQ(r->inputs(), (std::vector<vzve9::Output*>{channel, channel}));
    EXPECT_EQ(r->rids(), (std::vector<std::int16_t>{1, 2}));
    ASSERT_EQ(channel->gauges().size(), 2u);

    // A value reaches the gauge under each RID.
    channel->setValue(4.0, 30, 1);
    ASSERT_TRUE(channel->calculate());
    std::vector<std::uint16_t> rids;
    for (const gaugetest::Delivery& delivery : r->values)
        rids.push_back(delivery.rid);
    std::sort(rids.begin(), rids.end());
    EXPECT_EQ(rids, (std::vector<std::uint16_t>{1, 2}));

    list.removeScreen(3);
    EXPECT_EQ(outputs.findChannel(0), nullptr);
    EXPECT_EQ(outputs.channelCount(), 0u);
}

// Without a channel manager the references are still checked, and dropped.
TEST_F(GaugeListTest, WithoutAChannelManagerReferencesAreCheckedAndDropped)
{
    Section good = block(Dynamic);
    input(good, 0, 1);
    good.value(1020, 4);
    Section broken = block(Order1);
    broken.text(1039, "ch").value(1052, 1);
    boot({page(2, {good, broken, block(Order2)})}, {scalar()});
    vzve9::SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openScreenSection(2));
    ASSERT_TRUE(reader.openGaugeSections());
    const GaugeLoadResult first = list.loadGauge(reader, nullptr, 2);
    EXPECT_TRUE(first.ok());
    ASSERT_TRUE(reader.nextSection());
    const GaugeLoadResult second = list.loadGauge(reader, nullptr, 2);
    EXPECT_EQ(second.status, GaugeList::StatusBadReference);
    EXPECT_EQ(second.kind, GaugeList::RefIndexExpected);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(recorder(0)->inputCount(), 0);
    EXPECT_EQ(recordIds(*recorder(0)), (std::vector<std::uint16_t>{1020}));
    EXPECT_EQ(recorder(0)->loadedCalls, 1);
    EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
}

// Blocks of random records, raw bytes and cut lengths: a status the screen manager knows or a
// block read to its end, never a crash, and every channel the blocks built goes with their
// gauges.
TEST_F(GaugeListTest, HostileBlocksEndInAKnownStatusAndLeaveNoChannelBehind)
{
    std::mt19937 random(20261219);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::int16_t codes[] = {Dynamic, Order1, Order2, Order3, Ticking, 17, 1, 0, -1};
    std::map<std::int16_t, int> statuses;   // how often each ending was met
    int wired = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::vector<Section> gauges;
        const int blocks = 1 + pick(4);
        for (int b = 0; b < blocks; ++b) {
            Section s;
            if (pick(8) != 0)
                s.value(static_cast<std::uint16_t>(pick(3) == 0 ? 10016 : 1019),
                        static_cast<std::uint16_t>(codes[pick(9)]));
            const int records = pick(10);
            for (int r = 0; r < records; ++r) {
                switch (pick(10)) {
                case 0: input(s, static_cast<std::uint16_t>(pick(6)), static_cast<std::uint16_t>(pick(4))); break;
                case 1: s.text(1039, pick(2) ? "" : "n"); break;
                case 2: s.value(8000, static_cast<std::uint16_t>(pick(6))); break;
                case 3: s.value(1052, 1); break;
                case 4: s.value(1014, static_cast<std::uint8_t>(pick(256))); break;
                case 5: s.value(static_cast<std::uint16_t>(1020 + pick(4)), static_cast<std::uint16_t>(pick(900))); break;
                case 6: s.data(Bytes(static_cast<std::size_t>(pick(40)), 0x5A)); break;
                case 7: s.text(static_cast<std::uint16_t>(4002), std::string(static_cast<std::size_t>(pick(700)), 'q')); break;
                case 8: {
                    Bytes junk(static_cast<std::size_t>(pick(12)));
                    for (std::uint8_t& byte : junk)
                        byte = static_cast<std::uint8_t>(pick(256));
                    s.raw(junk);
                    break;
                }
                default: s.value(6013, 1); break;
                }
            }
            if (pick(5) == 0)
                s.withoutEnd();
            if (pick(6) == 0)
                s.lengthOverride(static_cast<std::uint32_t>(pick(static_cast<int>(s.bytes().size()) + 8)));
            gauges.push_back(s);
        }
        // Channel 0 feeds on 1; 2 is of no known type; 5 feeds on itself.
        boot({page(4, gauges)}, {scalar(1), scalar(), setupimage::channel(200), scalar(0), scalar(9), scalar(5)});
        const std::vector<GaugeLoadResult> results = loadScreen(4);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const GaugeLoadResult& result = results[i];
            ++statuses[result.status];
            if (result.gauge && result.gauge->inputCount() > 0)
                ++wired;
            const bool known = result.status == 0 || result.status == GaugeList::StatusNoGaugeType
                               || result.status == GaugeList::StatusUnexpectedEnd
                               || (result.status == GaugeList::StatusBadReference && result.kind >= 0 && result.kind <= 2);
            EXPECT_TRUE(known) << result.status << " " << result.kind;
            if (i + 1 < results.size()) {
                EXPECT_TRUE(result.ok());
            }
        }
        list.drawScreen(4, 1);
        list.tickAll(5);
        list.removeScreen(4);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.tickingCount(), 0);
        // A first record may name the data manager, which keeps its channels.
        if (vzve9::firmwareDataMgr()->inputCount() == 0) {
            EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
        }
        list.destroyAll();
        vzve9::FirmwareShutdown();
        gaugetest::clearRecorderKinds();
    }
    // The blocks reached every ending and wired channels on the way.
    for (std::int16_t status : {std::int16_t{0}, GaugeList::StatusNoGaugeType, GaugeList::StatusUnexpectedEnd,
                                GaugeList::StatusBadReference})
        EXPECT_GT(statuses[status], 0) << status;
    EXPECT_GT(wired, 0);
}

}   // namespace
