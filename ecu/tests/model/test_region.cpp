// Regions: the legacy 43-byte record with its reading rules, the current record, containment
// and the checksum read and written through a calibration in the region's byte order; the
// opaque record lists.
#include "model/kelmcom_region.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_opaquerecords.h"
#include "model/test_recordingcalibration.h"

#include <gtest/gtest.h>

#include <vector>

using kelmcom::DataRef;
using kelmcom::KynArchive;
using kelmcom::Region;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Checks regions and opaque record lists by writing them to a KynArchive and reading the bytes
// back, and by letting a region place its checksum in a RecordingCalibration. The record and
// checksum tests start from one sample whose numbers agree: the four-byte end at 0x1430 finishes
// at 0x1433, which is also start 0x1234 plus size 0x200 minus 1. This shows whether an end was
// stored or rebuilt from start and size. The containment test builds its own regions from a list
// of cases.
Region sampleRegion()
{
    Region region;
    region.setName(L"Calibration data area");   // 21 characters
    region.size = 0x200;
    region.start = DataRef{0x1234, 1, 0};
    region.end = DataRef{0x1430, 4, 0};
    region.third = DataRef{0x0042, 2, 0};
    region.regionKind = 3;
    region.checksumType = Region::Crc;
    region.endianMode = 1;
    return region;
}

} // namespace

TEST(RegionRecord, LegacyFormBelowV319)
{
    Region region = sampleRegion();
    KynArchive writer;
    // The version must be set before serialize, on the writer and on the reader alike, because it
    // selects the record form.
    writer.setVersion(19);
    region.serialize(writer);
    const Bytes bytes = writer.finish();
    ASSERT_EQ(bytes.size(), Region::LegacyRecordSize);
    // The size comes first, low byte first: 0x200 becomes 00 02.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), (Bytes{0x00, 0x02}));
    // The name fills bytes 2 to 21, so the 21-character sample loses its last letter.
    EXPECT_EQ(bytes[21], 'e');   // the 20th name byte: no terminator
    EXPECT_EQ(bytes[42], 3);

    Region back;
    KynArchive reader(bytes);
    reader.setVersion(19);
    back.serialize(reader);
    EXPECT_EQ(back.name(), L"Calibration data are");
    EXPECT_EQ(back.start, (DataRef{0x1234, 1, 0}));
    // The end comes back as a single byte at 0x1433, computed from start and size; the length 4 of
    // the original reference is not kept.
    EXPECT_EQ(back.end, (DataRef{0x1234 + 0x200 - 1, 1, 0}));
    EXPECT_EQ(back.third, (DataRef{0x0042, 2, 0}));
    // The region was written with Crc, but this form reads back as Additive.
    EXPECT_EQ(back.checksumType, Region::Additive);

    KynArchive legacy;
    region.writeLegacy(legacy);
    const Bytes written = legacy.finish();
    ASSERT_EQ(written.size(), Region::LegacyRecordSize);
    // Unlike serialize at this version, writeLegacy gives up the 20th character for the
    // terminator.
    EXPECT_EQ(written[2 + 19], 0);   // at most 19 characters and a zero byte
}

TEST(RegionRecord, CurrentFormRoundTrips)
{
    Region region = sampleRegion();
    region.present = false;
    region.setIdentifier(L"CAL");
    KynArchive writer;
    region.serialize(writer);
    Region back;
    KynArchive reader(writer.finish());
    back.serialize(reader);
    // Nothing may be left over: the reader has to consume just what the writer produced.
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(back.name(), region.name());
    EXPECT_EQ(back.end, region.end);
    EXPECT_EQ(back.third, region.third);
    EXPECT_EQ(back.checksumType, Region::Crc);
    EXPECT_EQ(back.endianMode, 1u);
    EXPECT_FALSE(back.present);
    EXPECT_EQ(back.identifier(), L"CAL");
}

TEST(RegionChecksum, ReadsAndWritesInTheRegionsByteOrder)
{
    kelmcom::Kyn kyn;
    kelmcom::testing::RecordingCalibration calibration(&kyn);
    for (std::uint32_t order : {1u, 2u, 0u})
    {
        Region region = sampleRegion();
        region.setDocument(&kyn);
        region.endianMode = order;
        // The layout is refreshed after the order is set, so that the new order is the one in use.
        region.refreshLayout(nullptr);
        ASSERT_TRUE(region.writeChecksum(calibration, 0x11223344));
        // Order 1 puts the low byte first. Order 2 puts the high byte first, and so does order 0
        // here, where the region leaves the choice to a document with its default setting.
        const Bytes want = order == 1 ? Bytes{0x44, 0x33, 0x22, 0x11} : Bytes{0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(calibration.at(0x1430, 4), want) << order;
        std::uint32_t value = 0;
        ASSERT_TRUE(region.readChecksum(calibration, value));
        EXPECT_EQ(value, 0x11223344u);
    }
    EXPECT_EQ(sampleRegion().kind(), kelmcom::KindOther);
    // The end reference covers 0x1430 to 0x1433, so 0x1434 is the first address outside.
    EXPECT_TRUE(sampleRegion().contains(0x1433));
    EXPECT_FALSE(sampleRegion().contains(0x1434));
    EXPECT_FALSE(sampleRegion().contains(0x1300, 1));
}

TEST(OpaqueRecordList, RoundTripAndRefusals)
{
    kelmcom::OpaqueRecordList list;
    // An empty string and a two-byte UTF-8 character must both survive the round trip.
    list.records = {{"a", "b"}, {"", "\xC3\xA9"}};
    KynArchive writer;
    list.serialize(writer);
    kelmcom::OpaqueRecordList back;
    KynArchive reader(writer.finish());
    back.serialize(reader);
    EXPECT_EQ(back.records, list.records);

    KynArchive tooMany(Bytes{0x01, 0x00, 0x10, 0x00});   // 1 048 577
    EXPECT_THROW(back.serialize(tooMany), kelm::ArchiveException);
    // The count is 0x00100000, or 1 048 576, one less than the refused one. It passes the limit,
    // and reading then fails because only four bytes follow.
    KynArchive forged(Bytes{0x00, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_THROW(back.serialize(forged), kelm::ArchiveReadFailException);

    kelmcom::OpaqueRecordList huge;
    huge.records.resize(kelmcom::OpaqueRecordList::MaxCount + 1);
    KynArchive refused;
    EXPECT_THROW(huge.serialize(refused), kelm::ArchiveException);
    // The count is checked before anything is written, so a refused list leaves the archive empty.
    EXPECT_TRUE(refused.data().empty());
}

TEST(RegionContainment, NeedsASizeAndAnEnd)
{
    // From the start through the last byte of the end reference, only for a region of non-zero
    // size; the extension must match.
    struct Case { std::uint32_t size; DataRef end; std::uint32_t address; std::uint16_t extension; bool want; } cases[] = {
        {0x200, DataRef{0x1430, 4, 0}, 0x1234, 0, true},
        {0x200, DataRef{0x1430, 4, 0}, 0x1433, 0, true},
        {0x200, DataRef{0x1430, 4, 0}, 0x1434, 0, false},
        {0x200, DataRef{0x1430, 4, 0}, 0x1233, 0, false},
        {0x200, DataRef{0x1430, 4, 0}, 0x1300, 1, false},
        {0, DataRef{0x1430, 4, 0}, 0x1300, 0, false},
        {0x200, DataRef{}, 0x1300, 0, false},
        {0x200, DataRef{}, 0xFFFFFFF0, 0, false},
    };
    // The rows with an empty end must hold no address, not even 0xFFFFFFF0, which a last byte
    // computed as 0 + 0 - 1 and wrapped to 0xFFFFFFFF would let in.
    for (const Case& c : cases)
    {
        Region region;
        region.size = c.size;
        region.start = DataRef{0x1234, 1, 0};
        region.end = c.end;
        EXPECT_EQ(region.contains(c.address, c.extension), c.want) << std::hex << c.size << " " << c.address;
    }
}

TEST(RegionRecord, WritingAnOlderVersionKeepsTheExtensions)
{
    Region region = sampleRegion();
    region.start.extension = 2;
    region.end.extension = 2;
    for (int version : {19, 32})
    {
        KynArchive writer;
        writer.setVersion(version);
        if (version < 20)
        {
            // For the old form the end is set to what start and size give, 0x34 + 0x200 - 1 =
            // 0x233, so the record can express it. The region is shared by both passes, so version
            // 32 is written with these addresses too.
            region.start.address = 0x34;
            region.end = DataRef{0x233, 1, 2};
        }
        region.serialize(writer);
        // Writing must leave the region in memory as it was, whatever the record can hold.
        EXPECT_EQ(region.start.extension, 2) << version;
        EXPECT_EQ(region.end.extension, 2) << version;
    }
}

TEST(RegionChecksum, UsesTheByteOrderWithoutALayoutRefresh)
{
    // A region just read, its layout never refreshed: its own order, else the document's.
    struct Case { std::uint32_t regionOrder; std::int32_t documentOrder; Bytes want; } cases[] = {
        {1, 2, {0x44, 0x33, 0x22, 0x11}},
        {0, 1, {0x44, 0x33, 0x22, 0x11}},
        {0, 2, {0x11, 0x22, 0x33, 0x44}},
    };
    for (const Case& c : cases)
    {
        // A new document and calibration per case keep one order from showing through in the next.
        kelmcom::Kyn kyn;
        kyn.endianMode = c.documentOrder;
        kelmcom::testing::RecordingCalibration calibration(&kyn);
        Region region = sampleRegion();
        region.setDocument(&kyn);
        region.endianMode = c.regionOrder;
        ASSERT_TRUE(region.writeChecksum(calibration, 0x11223344));
        EXPECT_EQ(calibration.at(0x1430, 4), c.want) << c.regionOrder << " " << c.documentOrder;
        // One byte is changed behind the region's back, so the value read must come from the
        // calibration. At 0x1430 lies the lowest byte in order 1, giving 0x11223355, and the
        // highest in order 2, giving 0x55223344.
        calibration.bytes[0x1430] = 0x55;
        std::uint32_t value = 0;
        ASSERT_TRUE(region.readChecksum(calibration, value));
        EXPECT_EQ(value, c.want[0] == 0x44 ? 0x11223355u : 0x55223344u);
    }
}
