/*
 * Checks SetupFileReader against small setup images built in memory. A test fills Sections with
 * records, adds them to an Image together with the counts that announce them, places the bytes in
 * the fake host's region, and then walks them through a reader. The walk goes from checkHeader to
 * one of the open calls and then to nextValue, which hands out the records of the section just
 * opened. Many cases are malformed on purpose and expect the reader to stop inside the section,
 * page or region it is in. Some reader state belongs to the process, so a test that places a
 * second image calls resetProcessState before making its next reader where that state could
 * matter.
 */
#include "setupimage_fixture.h"

#include "system/vzve9_setupreader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using setupimage::Bytes;
using setupimage::Image;
using setupimage::Section;
using vzve9::SetupFileReader;
using vzve9::SetupValue;

// Ids of the root's count records. The order of the count calls on an Image is also the order in
// which the kinds of section must follow, so the section calls have to keep to it.
constexpr std::uint16_t Pages = 105, Outputs = 107, Connections = 143;

class SetupReaderTest : public SetupImageTest
{
protected:
    // The value records of the current list, in order.
    std::vector<SetupValue> values(SetupFileReader& reader)
    {
        // Payloads that get copied share the one buffer, so after the loop only the last copied
        // record's bytes are still there. Tests therefore look at ids and lengths freely, but at
        // data bytes only for the last record or for data left in the region.
        std::vector<SetupValue> out;
        SetupValue value;
        while (reader.nextValue(value, buffer, sizeof buffer))
            out.push_back(value);
        // nextValue sets the id even when it returns false, so this is the id that ended the list:
        // 0 for a regular end, or the id of the record that failed, such as 1063 for data larger
        // than its section.
        last = value.id;
        return out;
    }

    // Smaller than some payloads on purpose: a text of 0x17F characters or a blob of 300 bytes
    // doesn't fit, and must still be listed with its full length.
    std::uint8_t buffer[256] = {};
    std::uint16_t last = 0;
};

// A screen page is looked up by the number in its 1029 record, not by its place in the image, so
// page(7) can stand third and is still found as screen 7.
Section page(std::uint16_t screen)
{
    Section section;
    section.value(1029, screen);
    return section;
}

TEST_F(SetupReaderTest, HeaderComparesTheFirstTenCharactersOnly)
{
    Bytes image = Image().count(Outputs, 0).build();
    // Bytes 10 to 15 lie behind the ten compared characters, so changing them must not matter.
    // Byte 9 is the last one compared, and changing it below makes the same reader refuse the
    // header.
    for (std::size_t i = 10; i < 16; ++i)
        image[i] = static_cast<std::uint8_t>(0xA0 + i);
    setupimage::placeBytes(fake, image);
    SetupFileReader reader;
    EXPECT_TRUE(reader.checkHeader());
    EXPECT_EQ(reader.position(), 20u);

    image[9] = '1';
    setupimage::placeBytes(fake, image);
    EXPECT_FALSE(reader.checkHeader());
    EXPECT_EQ(reader.openOutputSection(), 0);
}

TEST_F(SetupReaderTest, NoRegionFailsEverything)
{
    // Without a host there is no region to read, so each call must fail by its return value
    // instead of reading through a null pointer.
    vzve9::registerHost(nullptr);
    SetupFileReader reader;
    EXPECT_FALSE(reader.checkHeader());
    EXPECT_FALSE(reader.openChannelSection(0));
    EXPECT_FALSE(reader.openConnectionSection(0));
}

TEST_F(SetupReaderTest, ConnectionSectionsAreCountedAfterTheKindsListedBefore)
{
    Image image;
    image.count(Connections, 2).count(Pages, 1).count(Outputs, 0);
    Section first, second;
    first.value(1091, 4);
    second.value(1091, 7);
    image.section(first).section(second).section(page(0));
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    // Two connections are announced, so index 2 is one past the last and must be refused, although
    // a page section does follow there.
    EXPECT_FALSE(reader.openConnectionSection(2));
    ASSERT_TRUE(reader.openConnectionSection(1));
    EXPECT_EQ(reader.state(), SetupFileReader::Connection);
    const std::vector<SetupValue> got = values(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 1091);
    // 7 belongs to the second connection and 4 to the first, so this shows that index 1 stepped
    // over exactly one section.
    EXPECT_EQ(got[0].data[0], 7);
    // The pages come after both connections.
    EXPECT_TRUE(reader.openScreenSection(0));
}

TEST_F(SetupReaderTest, FindRecordTakesTheFirstRecordOfTheIdInEachSection)
{
    Image image;
    image.count(Pages, 3).count(Outputs, 0);
    // This page holds 1029 twice, first 3 and then 7. A search that went on past the first 1029
    // would wrongly take it for screen 7.
    Section misleading = page(3);
    misleading.value(1029, 7);
    Section wanted = page(7);
    wanted.value(1060, 0x1234);
    image.section(page(1)).section(misleading).section(wanted);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openScreenSection(7));
    const std::vector<SetupValue> got = values(reader);
    ASSERT_EQ(got.size(), 2u);
    // The misleading page also has two records, but its second is another 1029, so the id 1060
    // proves that the third page was opened.
    EXPECT_EQ(got[1].id, 1060);
    EXPECT_FALSE(reader.openScreenSection(9));
}

// Outputs listed first with no sections: opening them stands the reader at the first page.
class FindRecordTest : public SetupReaderTest
{
protected:
    // The three names are chosen around "Boost": one is longer by a character, one is shorter by a
    // character, and only the third is equal. Each page has its own 1060 value, which tells the
    // tests which page a search ended on.
    void SetUp() override
    {
        SetupReaderTest::SetUp();
        Image image;
        image.count(Outputs, 0).count(Pages, 3);
        Section a = page(1), b = page(2), c = page(3);
        a.text(1002, "Boost2").value(1060, 0x1234);
        b.text(1002, "Boos").value(1060, 0x5678);
        c.text(1002, "Boost").value(1060, 0x9ABC);
        image.section(a).section(b).section(c);
        image.place(fake);
        ASSERT_TRUE(reader.checkHeader());
        ASSERT_EQ(reader.openOutputSection(), 0);
    }

    // Reads the page from its first record: 1029, 1002, then 1060 at index 2, low byte first, so
    // 0x34 and 0x12 give 0x1234. It works only while the reader stands at the start of the list,
    // which is where a successful findRecord must leave it; at(2) throws if fewer records are
    // left.
    std::uint16_t colourFound()
    {
        const std::vector<SetupValue> got = values(reader);
        return static_cast<std::uint16_t>(got.at(2).data[0] | got.at(2).data[1] << 8);
    }

    SetupFileReader reader;
};

TEST_F(FindRecordTest, TextsMatchByLengthAndCharacters)
{
    // Comparing only the first five characters would stop at "Boost2", and comparing only the
    // stored length would stop at "Boos". The last argument is the number of sections to search.
    ASSERT_TRUE(reader.findRecord(1002, "Boost", 5, 3));
    EXPECT_EQ(colourFound(), 0x9ABC);
}

TEST_F(FindRecordTest, FixedValuesCompareTheTableWidth)
{
    // 1060 is two bytes wide: the low two bytes of a wider value decide.
    const std::uint8_t wide[4] = {0x78, 0x56, 0xEE, 0xEE};
    // The bytes 0x78 0x56 make 0x5678, the second page's value. The two 0xEE bytes lie beyond the
    // table's width and must not prevent the match.
    ASSERT_TRUE(reader.findRecord(1060, wide, sizeof wide, 3));
    EXPECT_EQ(colourFound(), 0x5678);
}

TEST_F(FindRecordTest, NoMatchInTheGivenSectionsFails)
{
    // 0xBC is the low byte of the third page's 0x9ABC, but one byte is too few for a two-byte
    // record, so it must not count as a match.
    const std::uint8_t narrow[1] = {0xBC};
    EXPECT_FALSE(reader.findRecord(1060, narrow, sizeof narrow, 3));
    // Opening the outputs again puts the reader back at the first page, so that each search starts
    // from the same place whatever the failed one before it did.
    ASSERT_TRUE(reader.openOutputSection() == 0);
    // "Boost" is in the third page and only two sections may be searched, so the limit alone makes
    // this fail.
    EXPECT_FALSE(reader.findRecord(1002, "Boost", 5, 2));
    ASSERT_TRUE(reader.openOutputSection() == 0);
    EXPECT_FALSE(reader.findRecord(1063, "", 0, 3));
}

TEST_F(FindRecordTest, PushAndPopRestoreThePosition)
{
    ASSERT_TRUE(reader.openScreenSection(2));
    const std::uint64_t inPage = reader.position();
    ASSERT_TRUE(reader.pushPosition());
    ASSERT_TRUE(reader.openScreenSection(3));
    EXPECT_NE(reader.position(), inPage);
    // The pop has to bring back the kind of section as well as the offset, otherwise the reads
    // that follow would treat the place as something else. The second pop fails because only one
    // position was pushed.
    ASSERT_TRUE(reader.popPosition());
    EXPECT_EQ(reader.position(), inPage);
    EXPECT_EQ(reader.state(), SetupFileReader::ScreenPage);
    EXPECT_EQ(colourFound(), 0x5678);
    EXPECT_FALSE(reader.popPosition());
}

// Screen page with two gauges and one keypad event, each a sub-section.
TEST_F(SetupReaderTest, GaugeAndEventSubSectionsFollowTheirCounts)
{
    Section screen = page(0);
    screen.type(109, 2).type(152, 1);
    Section g1, g2, ev;
    g1.value(1020, 11);
    g2.value(1020, 22);
    ev.value(1138, 5);
    screen.sub(g1).sub(g2).sub(ev);
    Image image;
    image.count(Pages, 1).count(Outputs, 0).section(screen);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openScreenSection(0));
    ASSERT_TRUE(reader.openGaugeSections());
    EXPECT_EQ(values(reader).at(0).data[0], 11);
    ASSERT_TRUE(reader.nextSection());
    EXPECT_EQ(values(reader).at(0).data[0], 22);
    // The page's count ends the walk: an event sub-section follows directly after the second gauge
    // and must not be handed out as a third.
    EXPECT_FALSE(reader.nextSection());

    // The gauge walk has moved the reader into the sub-sections, so the page is opened again
    // before the events are sought behind the two gauges.
    ASSERT_TRUE(reader.openScreenSection(0));
    ASSERT_TRUE(reader.openEventSections());
    EXPECT_EQ(values(reader).at(0).data[0], 5);
    EXPECT_FALSE(reader.nextEventSection());
    // The failed step to a second event leaves the first one current, so rewinding makes its
    // single record readable again.
    ASSERT_TRUE(reader.rewindSection());
    EXPECT_EQ(values(reader).size(), 1u);
}

TEST_F(SetupReaderTest, SubSectionsNeverReachIntoTheNextPage)
{
    // Counts promising more gauges or events than the page holds, and a gauge whose length
    // runs past its page: the walk stops at the page's end and the next page stays unread.
    struct SubCase
    {
        const char* name;
        std::uint16_t gauges, events;
        std::optional<std::uint32_t> firstLength;
        bool opens;
        int nextOk;   // successful nextSection calls after the open
    };
    // The page holds two gauges in each case. With three announced, the walk opens the first and
    // moves on once. With three gauges and an event announced, the event would lie behind a third
    // gauge that isn't there, so even opening the events fails.
    const SubCase cases[] = {
        {"two of three gauges", 3, 0, std::nullopt, true, 1},
        {"first gauge past the page", 2, 0, 200, false, 0},
        {"events behind too few gauges", 3, 1, std::nullopt, false, 0},
    };
    for (const SubCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section screen = page(0);
        screen.type(109, c.gauges);
        if (c.events)
            screen.type(152, c.events);
        Section g1, g2;
        g1.value(1020, 11);
        g2.value(1020, 22);
        if (c.firstLength)
            g1.lengthOverride(*c.firstLength);
        screen.sub(g1).sub(g2);
        Section after = page(1);
        Section trap;
        // 99 occurs only in the following page's gauge, so seeing it means that the walk has left
        // its page.
        trap.value(1020, 99);
        after.type(109, 1);
        after.sub(trap);
        Image image;
        image.count(Pages, 2).count(Outputs, 0).section(screen).section(after);
        image.place(fake);
        SetupFileReader::resetProcessState();
        SetupFileReader reader;
        ASSERT_TRUE(reader.checkHeader());
        ASSERT_TRUE(reader.openScreenSection(0));
        const bool opened = c.events ? reader.openEventSections() : reader.openGaugeSections();
        EXPECT_EQ(opened, c.opens);
        if (!opened)
            continue;
        int next = 0;
        // The first sub-section is already open, so it is read before any step. For two gauges,
        // one step succeeds and the next fails, leaving next at 1. The limit of 10 keeps a walk
        // that never ends from hanging the test.
        do {
            for (const SetupValue& value : values(reader)) {
                if (value.id == 1020 && value.data) {
                    EXPECT_NE(value.data[0], 99);
                }
            }
        } while (reader.nextSection() && ++next < 10);
        EXPECT_EQ(next, c.nextOk);
    }
}

struct PayloadCase
{
    const char* name;
    std::uint16_t id;
    std::uint32_t length;
};

// The width is looked up by id alone, so no header check or open section is needed. The output
// starts at 99, which is no expected width, so a call that succeeds without setting it is noticed.
TEST_F(SetupReaderTest, PayloadLengthsFollowTheSharedTable)
{
    const PayloadCase cases[] = {
        {"date", 1000, 8}, {"real", 1098, 8}, {"u32", 1108, 4}, {"display width", 1151, 4},
        {"u8", 1093, 1}, {"u16", 1029, 2}, {"six thousands", 6013, 1}, {"ten thousands", 10016, 4},
        {"twelve thousands", 12000, 8}, {"four thousand", 4001, 4},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFileReader reader;
        std::uint32_t length = 99;
        ASSERT_TRUE(reader.payloadLength(c.id, length));
        EXPECT_EQ(length, c.length);
    }
}

TEST_F(SetupReaderTest, TextLengthsWithBitSevenAreErrors)
{
    struct TextCase
    {
        const char* name;
        Bytes record;
        bool ok;
        std::uint32_t length;
    };
    // Ids and long lengths are stored low byte first: 0x83 0x04 is 1155, and 0x80 0x01 is 0x0180.
    // In a long length it is bit 7 of the low byte that is refused; 0x017F, one less, is accepted
    // although its high byte is set.
    const TextCase cases[] = {
        // 1155, a short text by the shared table
        {"short 0x80", {0x83, 0x04, 0x80}, false, 0},
        {"short 0x7F", {0x83, 0x04, 0x7F}, true, 0x7F},
        // 1135 and 4500, long texts
        {"long 0x0180", {0x6F, 0x04, 0x80, 0x01}, false, 0},
        {"long 0x017F", {0x6F, 0x04, 0x7F, 0x01}, true, 0x17F},
        {"long range 0x0180", {0x94, 0x11, 0x80, 0x01}, false, 0},
        {"short range 0x80", {0xD0, 0x07, 0x80}, false, 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = c.record;
        // A refused length gets no characters, since the list must stop at the length itself. An
        // accepted one gets its full text, so that the 1010 behind it is found only if the reader
        // skips exactly that many bytes.
        record.resize(record.size() + c.length, 'x');
        Section channel = setupimage::channel(1);
        channel.raw(record).value(1010, 3);
        Image image;
        image.count(Outputs, 1).section(channel);
        image.place(fake);
        SetupFileReader::resetProcessState();
        SetupFileReader reader;
        ASSERT_TRUE(reader.checkHeader());
        ASSERT_TRUE(reader.openChannelSection(0));
        const std::vector<SetupValue> got = values(reader);
        if (!c.ok) {
            EXPECT_EQ(got.size(), 1u);   // the type record only
            continue;
        }
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1].length, c.length);
        EXPECT_EQ(got[2].id, 1010);
    }
}

TEST_F(SetupReaderTest, DataTakesTheLengthOfTheLastDataSizeInPlace)
{
    // Larger than the fixture's buffer, so the blob can be read back whole only if the reader
    // points into the region.
    Bytes blob(300);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<std::uint8_t>(i);
    Section channel = setupimage::channel(17);
    channel.data(blob).value(1010, 9);
    Image image;
    image.count(Outputs, 1).section(channel);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openChannelSection(0));
    const std::vector<SetupValue> got = values(reader);
    // The type record, the 1066 with the size, the 1063 with the bytes, and the 1010. The 1063
    // carries no length of its own; its 300 comes from the 1066 before it.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].id, 1063);
    EXPECT_EQ(got[2].length, 300u);
    EXPECT_GE(got[2].data, fake.region1());
    EXPECT_LT(got[2].data, fake.region1() + FakeRigHost::RegionBytes);
    EXPECT_EQ(std::memcmp(got[2].data, blob.data(), blob.size()), 0);
    EXPECT_EQ(got[3].id, 1010);
}

TEST_F(SetupReaderTest, StrayOrOversizedDataFailsInsideItsSection)
{
    // A 1063 before any 1066 is empty; one announcing more than its section holds fails.
    Section stray = setupimage::channel(17);
    // 0x27 0x04 is the id 1063 written by hand, which lets it stand without the size record. The
    // 1010 behind it must still be read, as the empty data takes no bytes.
    stray.raw({0x27, 0x04}).value(1010, 1);
    Section oversized = setupimage::channel(17);
    oversized.value(1066, 5000).raw({0x27, 0x04, 1, 2, 3});
    Image image;
    image.count(Outputs, 2).section(stray).section(oversized);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openChannelSection(0));
    std::vector<SetupValue> got = values(reader);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].length, 0u);
    ASSERT_TRUE(reader.openChannelSection(1));
    got = values(reader);
    // The type record and the 1066 are whole and are listed. The 1063 then asks for 5000 bytes
    // where three were written and ends the list.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(last, 1063);
}

TEST_F(SetupReaderTest, PayloadLargerThanTheBufferIsPassedOver)
{
    Section channel = setupimage::channel(1);
    channel.text(1135, std::string(100, 'n')).value(1010, 4);
    Image image;
    image.count(Outputs, 1).section(channel);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openChannelSection(0));
    SetupValue value;
    std::uint8_t small[16];
    ASSERT_TRUE(reader.nextValue(value, small, sizeof small));   // 1040
    // A payload that doesn't fit is no failure: the call succeeds with fitted false, and the
    // reader still moves past all 100 characters, so the 1010 that follows is read correctly into
    // the same buffer.
    ASSERT_TRUE(reader.nextValue(value, small, sizeof small));
    EXPECT_EQ(value.id, 1135);
    EXPECT_FALSE(value.fitted);
    ASSERT_TRUE(reader.nextValue(value, small, sizeof small));
    EXPECT_EQ(value.id, 1010);
    EXPECT_EQ(small[0], 4);
}

TEST_F(SetupReaderTest, ChannelCacheServesEarlierIndicesAndStopsAtTheCount)
{
    Image real;
    real.count(Pages, 1).count(Outputs, 6).section(page(0));
    for (std::uint16_t i = 0; i < 6; ++i) {
        Section channel = setupimage::channel(1);
        channel.value(1029, 100 + i);
        real.section(channel);
    }
    real.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    EXPECT_EQ(reader.openOutputSection(), 6);
    // The order goes far forward, back twice and forward again, so an index below and an index
    // above the previous one are both asked for. Channel i holds 100 + i, which shows a wrong
    // section at once.
    for (int index : {5, 2, 0, 5}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(reader.openChannelSection(index));
        EXPECT_EQ(values(reader).at(1).data[0], 100 + index);
        // For a channel, rewinding goes to the record after the type record: 1029 was at index 1
        // after opening and is at index 0 now.
        ASSERT_TRUE(reader.rewindSection());
        EXPECT_EQ(values(reader).at(0).id, 1029);
    }
    EXPECT_FALSE(reader.openChannelSection(6));
    EXPECT_FALSE(reader.openChannelSection(-1));
}

TEST_F(SetupReaderTest, LengthsPastTheRegionOrSectionFail)
{
    Section huge = setupimage::channel(1);
    // Added to a position in 32 bits, this length would wrap round to 16 bytes earlier and look
    // like a valid place. It has to be refused, and channel 2 cannot be reached either, because
    // the way to it leads over this section.
    huge.lengthOverride(0xFFFFFFF0u);
    Image image;
    image.count(Outputs, 3).section(setupimage::channel(1)).section(huge);
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    EXPECT_TRUE(reader.openChannelSection(0));
    EXPECT_FALSE(reader.openChannelSection(1));
    EXPECT_FALSE(reader.openChannelSection(2));
    // At least one of the two skips must fail; if the first does, the second isn't tried.
    EXPECT_FALSE(reader.skipSections(1) && reader.skipSections(100000));

    // A section without its 0 stops at its own end, not in the next one.
    Section open = setupimage::channel(1);
    open.withoutEnd();
    Section next = setupimage::channel(1);
    next.value(1010, 1);
    Image second;
    second.count(Outputs, 2).section(open).section(next);
    second.place(fake);
    SetupFileReader::resetProcessState();
    SetupFileReader again;
    ASSERT_TRUE(again.checkHeader());
    ASSERT_TRUE(again.openChannelSection(0));
    // Only the type record. A larger number would mean that the records of the following section
    // were read as part of this one.
    EXPECT_EQ(values(again).size(), 1u);
}

TEST_F(SetupReaderTest, RecordsCrossingTheSectionEndOrUnusedIdsEndTheList)
{
    // Each record is the last thing of its section and one byte short, or malformed; the
    // next section supplies the missing bytes, which must not be read.
    struct CrossCase
    {
        const char* name;
        Bytes record;
        // It is 2 only for data past its end, where the 1066 before the 1063 is complete and
        // counts as well.
        std::size_t whole = 1;   // the values read before it, the type record included
    };
    // Two examples: 0x05 0x04 is 1029, which needs two bytes and has one; 0xF3 0x03 is 1011, which
    // needs eight and has seven. The unused ids have four bytes behind them, so they are refused
    // for the id and not for missing bytes.
    const CrossCase cases[] = {
        {"half an id", {0x05}},
        {"u16 short by one", {0x05, 0x04, 0x07}},
        {"real short by one", {0xF3, 0x03, 0, 0, 0, 0, 0, 0, 0xF0}},
        {"type record short by one", {0x00, 0x80, 0x01}},
        {"short text past the end", {0x83, 0x04, 0x05, 'a', 'b', 'c', 'd'}},
        {"long text past the end", {0x6F, 0x04, 0x03, 0x00, 'a', 'b'}},
        {"long text length cut", {0x6F, 0x04, 0x03}},
        {"data size short by one", {0x2A, 0x04, 0x02, 0x00, 0x00}},
        {"data past the end", {0x2A, 0x04, 0x02, 0x00, 0x00, 0x00, 0x27, 0x04, 0xAA}, 2},
        {"unused 1169", {0x91, 0x04, 0x01, 0x00, 0x00, 0x00}},
        {"unused 1999", {0xCF, 0x07, 0x01, 0x00, 0x00, 0x00}},
        {"unused 14000", {0xB0, 0x36, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const CrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section bad = setupimage::channel(17);
        bad.raw(c.record);
        // Without the closing 0 the record's last byte is also the section's last, so the next
        // byte in the image already belongs to the following section.
        bad.withoutEnd();
        Section next = setupimage::channel(1);
        next.value(1010, 3).value(1029, 0x0403);
        Image image;
        image.count(Outputs, 2).section(bad).section(next);
        image.place(fake);
        SetupFileReader::resetProcessState();
        SetupFileReader reader;
        ASSERT_TRUE(reader.checkHeader());
        ASSERT_TRUE(reader.openChannelSection(0));
        EXPECT_EQ(values(reader).size(), c.whole);
        // The section that follows is whole.
        ASSERT_TRUE(reader.openChannelSection(1));
        EXPECT_EQ(values(reader).size(), 3u);
        // An id of 0 shows that this list ended at its closing 0 and not at a failed record.
        EXPECT_EQ(last, 0);
    }
}

TEST_F(SetupReaderTest, CountsAnnouncingMoreSectionsThanTheImageHoldsFail)
{
    // Three channels announced, one written; the rest of the region is zero.
    Image image;
    image.count(Outputs, 3).section(setupimage::channel(1));
    image.place(fake);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    ASSERT_TRUE(reader.openChannelSection(0));
    // Zero bytes read as an empty section and then as the region's end: never past it.
    for (int index : {2, 1, 2}) {
        SCOPED_TRACE(index);
        // Either result is accepted for the sections that were never written, but one that opens
        // must hold no records.
        if (reader.openChannelSection(index)) {
            EXPECT_TRUE(values(reader).empty());
        }
    }
    // Sections of all 0xFF bytes have lengths past the region.
    Bytes bytes = image.build();
    setupimage::placeBytes(fake, bytes);
    // Only the bytes behind the image change, so channel 0 still opens, while the next length
    // reads as 0xFFFFFFFF and no later channel can be reached.
    std::memset(fake.region1() + bytes.size(), 0xFF, FakeRigHost::RegionBytes - bytes.size());
    SetupFileReader::resetProcessState();
    SetupFileReader again;
    ASSERT_TRUE(again.checkHeader());
    EXPECT_TRUE(again.openChannelSection(0));
    EXPECT_FALSE(again.openChannelSection(1));
    EXPECT_FALSE(again.openChannelSection(2));
}

TEST_F(SetupReaderTest, TruncatedRegionEndStopsTheRootScan)
{
    // A root that never ends runs into the end of the region and fails there.
    Bytes image = Image().build();
    // Keeps just the 20 bytes that checkHeader passes over, so the header is still accepted and
    // the root begins directly with the filler.
    image.resize(20);
    setupimage::placeBytes(fake, image);
    // Filler of 0x11 never yields the id 0 that would end the root, so only the region's end can
    // stop the scan. The outputs then count as 0 and no page is found.
    std::memset(fake.region1() + 20, 0x11, FakeRigHost::RegionBytes - 20);
    SetupFileReader reader;
    ASSERT_TRUE(reader.checkHeader());
    EXPECT_EQ(reader.openOutputSection(), 0);
    EXPECT_FALSE(reader.openScreenSection(0));
}

TEST_F(SetupReaderTest, FlashWalkRunsOncePerProcessUntilTeardown)
{
    // This holds only if the tests run earlier in the same process left the flag cleared. Making a
    // reader is enough to set it; no header check or open call is needed.
    EXPECT_FALSE(SetupFileReader::flashWalked());
    SetupFileReader first;
    EXPECT_TRUE(SetupFileReader::flashWalked());
    SetupFileReader::resetProcessState();
    EXPECT_FALSE(SetupFileReader::flashWalked());
}

}   // namespace
