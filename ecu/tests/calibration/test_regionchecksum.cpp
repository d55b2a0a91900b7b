// Region checksums: the sums and the CRC over the covered regions, the sequence's errors, and
// checking and writing the stored values.
#include "calibration/kelmcom_regionchecksum.h"

#include "calibration/kelmcom_calibration.h"

#include "calibration/test_calibrationdocument.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Region;
using kelmcom::RegionChecksumSequence;
using kelmcom::testing::CalibrationDocument;
using kelmcom::testing::RegionSpec;

namespace {

// State argument for writes where only the bytes matter. The test that looks at states writes its
// data with 3 instead, so that a change of state can be seen.
constexpr std::uint8_t Keep = kelmcom::KeepState;

// One checksummed region at 0x100 whose covered bytes are given, followed by its checksum.
struct Checksummed : CalibrationDocument
{
    kelm::RefCountedGuardedPtr<kelmcom::Calibration> calibration;

    // The region is as long as the covered bytes plus the checksum. Bytes {0xFF, 0x02} with width
    // 1 give size 3: 0x100 and 0x101 are covered and 0x102 holds the checksum.
    Checksummed(std::uint32_t type, std::uint32_t width, std::uint32_t order, const std::vector<std::uint8_t>& bytes)
    {
        addRegion({.start = 0x100,
                   .size = static_cast<std::uint32_t>(bytes.size()) + width,
                   .checksumType = type,
                   .endSize = width,
                   .endianMode = order});
        // The region has to exist before the calibration is made, and the bytes are written into
        // the calibration afterwards. An empty list becomes a write of length 0.
        calibration = calibrate();
        calibration->writeBytes({0x100, static_cast<std::uint32_t>(bytes.size()), 0}, bytes.data(), Keep);
    }
};

} // namespace

TEST(CalibrationChecksum, SumsAndCrcOverTheCoveredBytes)
{
    struct Case
    {
        // Printed with a failure, since the cases share the same checks and could not be told
        // apart otherwise.
        const char* what;
        std::uint32_t type;
        std::uint32_t width;
        std::uint32_t order;
        std::vector<std::uint8_t> bytes;
        std::uint32_t want;
    };
    // These nine digits are the customary check input for CRCs. 0x29B1 is the known result for the
    // 16-bit CRC that starts at 0xFFFF, which is also why a CRC over nothing gives 0xFFFF.
    const std::string digits = "123456789";
    // Width 2 adds 16-bit words: 0x0102 + 0x0304 = 0x0406 high byte first (order 2), 0x0201 +
    // 0x0403 = 0x0604 low byte first (order 1). The sum is cut to the width: 0xFFFF + 0x0002 gives
    // 0x0001. Width 4 also adds 16-bit words but keeps 32 bits, so 0xFFFF + 0xFFFF = 0x0001FFFE.
    const Case cases[] = {
        {"sum 1", Region::Additive, 1, 1, {0xFF, 0x02}, 0x01},
        {"sum 2 msb first", Region::Additive, 2, 2, {0x01, 0x02, 0x03, 0x04}, 0x0406},
        {"sum 2 lsb first", Region::Additive, 2, 1, {0x01, 0x02, 0x03, 0x04}, 0x0604},
        {"sum 2 odd byte left out", Region::Additive, 2, 2, {0x01, 0x02, 0x03}, 0x0102},
        {"sum 2 wraps", Region::Additive, 2, 2, {0xFF, 0xFF, 0x00, 0x02}, 0x0001},
        {"sum 4 in 32 bits", Region::Additive, 4, 2, {0xFF, 0xFF, 0xFF, 0xFF}, 0x0001FFFE},
        {"sum 3 adds nothing", Region::Additive, 3, 2, {0xFF, 0xFF}, 0},
        {"crc 2", Region::Crc, 2, 2, std::vector<std::uint8_t>(digits.begin(), digits.end()), 0x29B1},
        {"crc 2 of nothing", Region::Crc, 2, 2, {}, 0xFFFF},
    };
    for (const Case& c : cases) {
        Checksummed d(c.type, c.width, c.order, c.bytes);
        std::uint32_t value = 0;
        ASSERT_TRUE(d.calibration->computeChecksum(0, &value)) << c.what;
        EXPECT_EQ(value, c.want) << c.what;
    }
}

// Order 0 means the region has none of its own. The document's order is looked up at each
// computation, so changing it after the calibration was made still changes the next result.
TEST(CalibrationChecksum, TheDocumentsByteOrderServesARegionWithoutItsOwn)
{
    Checksummed d(Region::Additive, 2, 0, {0x01, 0x02, 0x03, 0x04});
    std::uint32_t value = 0;
    d.document->endianMode = 1;
    ASSERT_TRUE(d.calibration->computeChecksum(0, &value));
    EXPECT_EQ(value, 0x0604u);
    d.document->endianMode = 2;
    ASSERT_TRUE(d.calibration->computeChecksum(0, &value));
    EXPECT_EQ(value, 0x0406u);
}

TEST(CalibrationChecksum, DiscontinuousRegionsCountTowardTheNextChecksum)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x000, .size = 4, .checksumType = Region::Additive});   // a checksum of its own
    d.addRegion({.start = 0x100, .size = 3, .checksumType = Region::Discontinuous});
    // With endSize 2 the last two of four bytes are left out, so this region adds two tens. The
    // regions of size 3 leave out one byte.
    d.addRegion({.start = 0x200, .size = 4, .checksumType = Region::Discontinuous, .endSize = 2});
    d.addRegion({.start = 0x300, .size = 3, .checksumType = Region::Additive});
    auto calibration = d.calibrate();
    const std::uint8_t ones[4] = {1, 1, 1, 1};
    const std::uint8_t tens[4] = {10, 10, 10, 10};
    const std::uint8_t hundreds[3] = {100, 100, 100};
    calibration->writeBytes({0x000, 4, 0}, tens, Keep);
    calibration->writeBytes({0x100, 3, 0}, ones, Keep);
    calibration->writeBytes({0x200, 4, 0}, tens, Keep);
    calibration->writeBytes({0x300, 3, 0}, hundreds, Keep);

    // The sequence for region 3 reaches back over the discontinuous regions 2 and 1 and stops at
    // region 0, which has a checksum of its own.
    RegionChecksumSequence sequence(*d.document, 3);
    EXPECT_EQ(sequence.first(), 1);
    EXPECT_EQ(sequence.last(), 3);
    std::vector<int> visited;
    // next comes before the first current: it moves onto the first region as well as onto the
    // later ones.
    while (sequence.next())
        visited.push_back(sequence.current());
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));

    // Each region without its last element: 1+1, 10+10, 100+100.
    std::uint32_t value = 0;
    ASSERT_TRUE(calibration->computeChecksum(3, &value));
    // The sum is 222 and fits in a byte, so the mask cuts nothing here. Counting region 0's three
    // covered tens as well would give 252.
    EXPECT_EQ(value, (2u + 20u + 200u) & 0xFF);
}

// Each region is unusable for a different reason. Making a sequence throws, while computeChecksum
// reports the same trouble by returning false and setting the value to 0xFFFFFFFF.
TEST(CalibrationChecksum, BadRegionsGiveTheSequencesErrorsAndNoChecksum)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x000, .size = 4, .checksumType = Region::NoChecksum});
    d.addRegion({.start = 0x100, .size = 4, .checksumType = 7});
    d.addRegion({.start = 0x200, .size = 4, .checksumType = Region::Crc, .endSize = 4});
    d.addRegion({.start = 0x300, .size = 4, .checksumType = Region::Additive});
    // Without an end address there is no place for a checksum, so region 3 counts as having none
    // even though its type is additive.
    d.document->regionAt(3)->end.address = DataRef::NoAddress;
    auto calibration = d.calibrate();

    struct Case
    {
        int index;
        const char* text;
    };
    // Indexes -1 and 4 lie just outside the four regions, one on each side.
    const Case cases[] = {
        {-1, "RegionChecksumSequence: Invalid region index"},
        {4, "RegionChecksumSequence: Invalid region index"},
        {0, "RegionChecksumSequence: Region does not have a checksum"},
        {3, "RegionChecksumSequence: Region does not have a checksum"},
        {1, "RegionChecksumSequence: Checksum type not handled"},
    };
    for (const Case& c : cases) {
        // The failure is recorded only if the constructor returns. It does not end the test, so
        // the remaining cases still run.
        try {
            RegionChecksumSequence sequence(*d.document, c.index);
            ADD_FAILURE() << "region " << c.index << " made a sequence";
        } catch (const kelm::Exception& e) {
            EXPECT_STREQ(e.what(), c.text) << c.index;
        }
        // Starts at 0, so 0xFFFFFFFF can only have been written by the failed call.
        std::uint32_t value = 0;
        EXPECT_FALSE(calibration->computeChecksum(c.index, &value)) << c.index;
        EXPECT_EQ(value, 0xFFFFFFFFu) << c.index;
    }
    // A CRC of width 4 builds a sequence but cannot be computed.
    std::uint32_t value = 0;
    EXPECT_FALSE(calibration->computeChecksum(2, &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

TEST(CalibrationChecksum, AnImageShorterThanItsCoverGivesNoChecksum)
{
    CalibrationDocument d;
    // This region has no data in the image. It counts toward region 1's checksum, so that checksum
    // cannot be computed although region 1 itself is present.
    d.addRegion({.start = 0x100, .size = 4, .checksumType = Region::Discontinuous, .present = false});
    d.addRegion({.start = 0x200, .size = 4, .checksumType = Region::Additive});
    auto calibration = d.calibrate();
    std::uint32_t value = 0;
    EXPECT_FALSE(calibration->computeChecksum(1, &value));
}

TEST(CalibrationChecksum, UpdatedChecksumsAreValidAndUncomputableOnesStayAsTheyWere)
{
    CalibrationDocument d;
    // All three regions have four covered bytes, followed by checksums of width 2, 2 and 1, which
    // lets one data array serve them all.
    d.addRegion({.start = 0x100, .size = 6, .checksumType = Region::Additive, .endSize = 2, .endianMode = 2});
    d.addRegion({.start = 0x200, .size = 6, .checksumType = Region::Crc, .endSize = 2, .endianMode = 1});
    d.addRegion({.start = 0x300, .size = 5, .checksumType = Region::Additive, .endSize = 1});
    auto calibration = d.calibrate();
    const std::uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
    for (const std::uint32_t start : {0x100u, 0x200u, 0x300u})
        calibration->writeBytes({start, 4, 0}, data, 3);
    // The bytes are in place but the checksums have not been written yet.
    EXPECT_FALSE(calibration->checksumsValid());

    calibration->updateChecksums();
    EXPECT_TRUE(calibration->checksumsValid());
    std::vector<std::uint8_t> stored(2);
    std::vector<std::uint8_t> states(2);
    calibration->readBytes({0x104, 2, 0}, stored.data(), states.data());
    EXPECT_EQ(stored, (std::vector<std::uint8_t>{0x68, 0xAC}));   // 0x1234 + 0x5678, high byte first
    EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 0}));        // written without a state of their own

    // A changed byte makes the stored value wrong again.
    calibration->writeBytes({0x300, 1, 0}, data + 1, Keep);
    // The byte sum was 0x12 + 0x34 + 0x56 + 0x78 = 0x114, stored as 0x14. With 0x34 in the first
    // place it is 0x136, so the stored byte would have to be 0x36.
    EXPECT_FALSE(calibration->checksumsValid());

    CalibrationDocument crc4;
    crc4.addRegion({.start = 0x100, .size = 8, .checksumType = Region::Crc, .endSize = 4});
    auto other = crc4.calibrate();
    // Recognisable bytes in the checksum's place, so that any write by updateChecksums would show.
    const std::uint8_t stale[4] = {1, 2, 3, 4};
    other->writeBytes({0x104, 4, 0}, stale, Keep);
    // A checksum that cannot be computed is skipped: the failure value 0xFFFFFFFF must not end up
    // in the image, and the region goes on counting as invalid.
    other->updateChecksums();
    std::vector<std::uint8_t> left(4);
    other->readBytes({0x104, 4, 0}, left.data(), nullptr);
    EXPECT_EQ(left, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(other->checksumsValid());
}

// The computed sum is 0 for both widths, and the stored bytes are zeros. With 8 bytes the stored
// value can be read and equals 0, so it is valid; 16 bytes are too many to read as one value, so
// the check fails.
TEST(CalibrationChecksum, WideChecksumReferencesAreComputedAsTheSumSaysAndNeverWrittenPastFourBytes)
{
    struct Case
    {
        std::uint32_t width;
        bool validWhenZero;
    };
    // A sum wider than 4 adds nothing; its stored value reads while it fits a raw value.
    const Case cases[] = {{8, true}, {16, false}};
    for (const Case& c : cases) {
        CalibrationDocument d;
        d.addRegion({.start = 0x100, .size = 4 + c.width, .checksumType = Region::Additive, .endSize = c.width});
        auto calibration = d.calibrate();
        const std::uint8_t data[4] = {1, 2, 3, 4};
        calibration->writeBytes({0x100, 4, 0}, data, Keep);
        // Starts at 1, so the expected 0 must come from the call.
        std::uint32_t value = 1;
        EXPECT_TRUE(calibration->computeChecksum(0, &value)) << c.width;
        EXPECT_EQ(value, 0u) << c.width;
        EXPECT_EQ(calibration->checksumsValid(), c.validWhenZero) << c.width;
        calibration->updateChecksums();
        // The whole region is compared, data and checksum bytes alike, so a stray write anywhere
        // in it would be noticed.
        std::vector<std::uint8_t> want(4 + c.width, 0);
        std::copy(data, data + 4, want.begin());
        EXPECT_EQ(calibration->regionData()[0], want) << c.width;
    }
}

// A sum cannot tell the order of the covered regions; a CRC can, and each region's bytes are
// its own chunk, so a width-2 sum leaves out each region's odd byte rather than pairing it
// with the next region's first.
TEST(CalibrationChecksum, DiscontinuousRegionsAreCoveredInOrderAndChunkByChunk)
{
    struct Case
    {
        const char* what;
        std::uint32_t type;
        std::uint32_t width;
        std::vector<std::vector<std::uint8_t>> covered;   // the discontinuous regions', then the own
        std::uint32_t want;
    };
    // The length comes from strlen, so the terminating zero does not become a covered byte.
    const auto text = [](const char* digits) { return std::vector<std::uint8_t>(digits, digits + std::strlen(digits)); };
    // Chunk by chunk, the width-2 sum is 0x0102 + 0x0405 = 0x0507, with 0x03 left out. Run
    // together, the bytes would pair as 0x0102 + 0x0304 = 0x0406. In the width-4 case 0x77 is left
    // out in the same way. The split CRC cases must equal the CRC over "123456789" in one piece.
    const Case cases[] = {
        {"crc in region order", Region::Crc, 2, {text("123"), text("456"), text("789")}, 0x29B1},
        {"crc with an empty middle", Region::Crc, 2, {text("1234"), {}, text("56789")}, 0x29B1},
        {"sum 2 per chunk", Region::Additive, 2, {{0x01, 0x02, 0x03}, {0x04, 0x05}}, 0x0102 + 0x0405},
        {"sum 4 per chunk", Region::Additive, 4, {{0xFF, 0xFF, 0x77}, {0xFF, 0xFF}}, 0x0001FFFE},
    };
    for (const Case& c : cases) {
        CalibrationDocument d;
        // Regions lie 0x1000 apart, so they never touch and each stays a chunk of its own.
        std::uint32_t start = 0x1000;
        for (std::size_t i = 0; i < c.covered.size(); ++i) {
            // The last list belongs to the region that holds the checksum; the ones before it are
            // discontinuous and lead up to it.
            const bool own = i + 1 == c.covered.size();
            // Every region ends in one more element that no checksum covers: 0xEE here.
            const std::uint32_t endSize = own ? c.width : 1;
            d.addRegion({.start = start,
                         .size = static_cast<std::uint32_t>(c.covered[i].size()) + endSize,
                         .checksumType = own ? c.type : Region::Discontinuous,
                         .endSize = endSize,
                         .endianMode = 2});
            start += 0x1000;
        }
        auto calibration = d.calibrate();
        // Runs over the same addresses again, because the bytes can be written only once the
        // calibration exists.
        start = 0x1000;
        for (std::size_t i = 0; i < c.covered.size(); ++i) {
            const auto& bytes = c.covered[i];
            if (!bytes.empty())
                calibration->writeBytes({start, static_cast<std::uint32_t>(bytes.size()), 0}, bytes.data(), Keep);
            const std::uint8_t filler = 0xEE;
            // Only the discontinuous regions get the filler. The last region ends in the checksum
            // itself, which updateChecksums fills in below. If a filler byte were covered by
            // mistake, the CRC cases would no longer match.
            if (i + 1 < c.covered.size())
                calibration->writeBytes({start + static_cast<std::uint32_t>(bytes.size()), 1, 0}, &filler, Keep);
            start += 0x1000;
        }
        const int own = static_cast<int>(c.covered.size()) - 1;
        std::uint32_t value = 0;
        ASSERT_TRUE(calibration->computeChecksum(own, &value)) << c.what;
        EXPECT_EQ(value, c.want) << c.what;
        calibration->updateChecksums();
        EXPECT_TRUE(calibration->checksumsValid()) << c.what;
    }
}

// Width 2 is the one that works and is checked among the sums above; these widths on either side
// of it must all be refused.
TEST(CalibrationChecksum, OnlyACrcOfWidthTwoCanBeComputed)
{
    for (const std::uint32_t width : {1u, 3u, 4u, 8u}) {
        CalibrationDocument d;
        d.addRegion({.start = 0x100, .size = 4 + width, .checksumType = Region::Crc, .endSize = width});
        auto calibration = d.calibrate();
        std::uint32_t value = 0;
        EXPECT_FALSE(calibration->computeChecksum(0, &value)) << width;
        EXPECT_EQ(value, 0xFFFFFFFFu) << width;
        // The stored zeros differ from the value of no checksum.
        EXPECT_FALSE(calibration->checksumsValid()) << width;
    }
}
