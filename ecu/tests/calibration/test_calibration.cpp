// The calibration's memory side: where references are served, reads and writes with their
// states, change batches to receivers and signals, the object queries, digest and copies.
#include "calibration/kelmcom_calibration.h"

#include "notify/kelmcom_notification.h"

#include "calibration/test_calibrationdocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

using kelmcom::Calibration;
using kelmcom::CalibrationException;
using kelmcom::ChangeDetail;
using kelmcom::DataRef;
using kelmcom::EcuRaw;
using kelmcom::MetaObject;
using kelmcom::NotificationDetails;
using kelmcom::NotificationReceiver;
using kelmcom::testing::CalibrationDocument;
using kelmcom::testing::RegionSpec;

namespace {

// As the state argument of a write this replaces the byte and leaves the state stored for it, so a
// byte in state 4 is still in state 4 afterwards.
constexpr std::uint8_t Keep = kelmcom::KeepState;

// Counts callbacks, not ranges: a flush that carries several ranges inside one watched object
// raises the count by one.
struct Counter
{
    int told = 0;
    void onNotify(const NotificationDetails&) { ++told; }
};

// Records the batches of both change signals.
struct Batches
{
    // The outer index is the emission and the inner vector holds the ranges of that emission, so
    // size() counts emissions and [n] gives what the nth one named.
    std::vector<std::vector<ChangeDetail>> region;
    std::vector<std::vector<ChangeDetail>> other;
    // Receives the inside and the outside batch as separate entries, so a flush that has both adds
    // two entries here and one to each of the other lists.
    std::vector<std::vector<ChangeDetail>> all;

    // The slots capture this, so the object has to stay where it was constructed and must not be
    // copied, moved or destroyed while the calibration can still emit.
    explicit Batches(Calibration& calibration)
    {
        calibration.regionDataChanged.connect([this](const std::vector<ChangeDetail>& b) { region.push_back(b); });
        calibration.otherDataChanged.connect([this](const std::vector<ChangeDetail>& b) { other.push_back(b); });
        calibration.dataChanged.connect([this](const std::vector<ChangeDetail>& b) { all.push_back(b); });
    }
};

// One region 0x1000..0x10FF of kind 0, everything else outside.
struct OneRegion : CalibrationDocument
{
    // The region is added in the constructor, so it is part of the document before a test can call
    // calibrate(), which makes the images.
    OneRegion() { addRegion({.start = 0x1000, .size = 0x100}); }
};

// Reads the whole reference and hands back the bytes, with one state per byte if the caller asks
// for them. The buffers start as zeros and readBytes leaves bytes past a region's image untouched,
// so a zero in the result can also mean that the byte was not served. A failed read is reported by
// EXPECT_TRUE and the test goes on with what is in the buffer.
std::vector<std::uint8_t> bytesAt(Calibration& calibration, DataRef ref, std::vector<std::uint8_t>* states = nullptr)
{
    std::vector<std::uint8_t> data(ref.size);
    std::vector<std::uint8_t> ownStates(ref.size);
    EXPECT_TRUE(calibration.readBytes(ref, data.data(), ownStates.data()));
    if (states)
        *states = ownStates;
    return data;
}

} // namespace

// A write is compared with what is stored. Bytes and states that are already there cause neither a
// batch nor a new revision, although the call still returns true.
TEST(CalibrationRaw, UnchangedWritesQueueNothingAndKeepTheRevision)
{
    OneRegion d;
    auto calibration = d.calibrate();
    Batches batches(*calibration);
    const std::uint8_t zeros[2] = {0, 0};
    const int before = calibration->revision();

    // A fresh image holds zeros, so writing zeros with the kept state changes nothing.
    EXPECT_TRUE(calibration->writeBytes({0x1010, 2, 0}, zeros, Keep));
    EXPECT_EQ(calibration->revision(), before);
    EXPECT_TRUE(batches.all.empty());

    const std::uint8_t value[2] = {1, 2};
    EXPECT_TRUE(calibration->writeBytes({0x1010, 2, 0}, value, Keep));
    EXPECT_EQ(calibration->revision(), before + 1);
    ASSERT_EQ(batches.region.size(), 1u);
    // Both bytes come as one range of size 2, as they were written by one call.
    EXPECT_EQ(batches.region[0], (std::vector<ChangeDetail>{{0x1010, 2, 0}}));
    // A change of the state alone is a change too.
    EXPECT_TRUE(calibration->writeBytes({0x1010, 2, 0}, value, 3));
    // The bytes are still 1 and 2. Their state was 0, because the write before kept the initial
    // one, and 3 differs from it.
    EXPECT_EQ(calibration->revision(), before + 2);
}

// Brackets nest by a depth count. Writes made inside are collected, and the end that brings the
// depth back to 0 delivers them together, as one batch and one revision.
TEST(CalibrationRaw, UpdateBracketsFlushOnceAtTheOutermostEnd)
{
    OneRegion d;
    auto calibration = d.calibrate();
    Batches batches(*calibration);
    // Covers 0x1000 to 0x100F, so the three writes below all fall into the watched range.
    auto& watched = d.addParameter(L"Watched", {0x1000, 0x10, 0});
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(calibration->notificationService());
    receiver.watch(&watched);
    const int before = calibration->revision();

    calibration->beginUpdate();
    calibration->beginUpdate();
    // The values start at 1 because a 0 would equal the fresh image and queue nothing, leaving two
    // ranges instead of three. The unsigned literal keeps the address sum unsigned, so the braces
    // do not narrow.
    for (std::uint8_t i = 1; i <= 3; ++i)
        calibration->writeBytes({0x1000u + i, 1, 0}, &i, Keep);
    calibration->endUpdate();
    // This end took the depth from 2 to 1, so neither the receiver nor the signals have heard of
    // the writes yet.
    EXPECT_EQ(counter.told, 0);
    EXPECT_TRUE(batches.all.empty());
    calibration->endUpdate();

    // Three ranges touched the watched parameter, but a receiver is told once per flush.
    EXPECT_EQ(counter.told, 1);
    ASSERT_EQ(batches.region.size(), 1u);
    // Neighbouring ranges are not joined: 0x1001, 0x1002 and 0x1003 remain three entries.
    EXPECT_EQ(batches.region[0].size(), 3u);
    EXPECT_EQ(batches.all, batches.region);
    EXPECT_EQ(calibration->revision(), before + 1);
    // An unmatched end neither fails nor leaves the calibration held.
    calibration->endUpdate();
    EXPECT_EQ(calibration->updateDepth(), 0);
}

// One flush sorts its ranges by where they lie. The range at 0x1000 is inside the region, the one
// at 0x20 is in no region, and each signal gets a batch without the other's range.
TEST(CalibrationRaw, OutsideAndInsideChangesGoToTheirOwnSignals)
{
    OneRegion d;
    auto calibration = d.calibrate();
    Batches batches(*calibration);
    const std::uint8_t one = 1;
    const int before = calibration->revision();

    // The bracket puts both writes into one flush. Without it there would be two flushes, and the
    // split of a mixed one would not be tested.
    calibration->beginUpdate();
    calibration->writeBytes({0x1000, 1, 0}, &one, Keep);
    calibration->writeBytes({0x20, 1, 0}, &one, Keep);
    calibration->endUpdate();

    EXPECT_EQ(batches.region, (std::vector<std::vector<ChangeDetail>>{{{0x1000, 1, 0}}}));
    EXPECT_EQ(batches.other, (std::vector<std::vector<ChangeDetail>>{{{0x20, 1, 0}}}));
    EXPECT_EQ(batches.all.size(), 2u);
    // Only the batch inside the regions counts for the revision.
    EXPECT_EQ(calibration->revision(), before + 1);
}

// The observers are called before the size is checked, so a read that ends in an exception has
// still been reported, with the flag that says whether it lay in a region.
TEST(CalibrationRaw, TooWideAReadFailsAfterTheObserversWereTold)
{
    OneRegion d;
    auto calibration = d.calibrate();
    struct Observer : kelmcom::ReadObserver
    {
        std::vector<std::pair<DataRef, bool>> reads;
        void rawValueRead(const DataRef& ref, bool inRegion) override { reads.emplace_back(ref, inRegion); }
    } observer;
    calibration->addReadObserver(&observer);
    // The second registration of the same observer adds nothing: two reads give two entries below,
    // and one removal is enough to silence it.
    calibration->addReadObserver(&observer);

    // The first reference starts in the region and the second outside, so both paths have to
    // refuse 9 bytes with the same message.
    for (const DataRef ref : {DataRef{0x1000, 9, 0}, DataRef{0x20, 9, 0}}) {
        try {
            calibration->rawValue(ref, nullptr);
            FAIL() << "9 bytes were read";
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "Invalid size for kelmcom::EcuRaw");
        }
    }
    // The order follows the loop: the region read with true, then the outside read with false.
    ASSERT_EQ(observer.reads.size(), 2u);
    EXPECT_TRUE(observer.reads[0].second);
    EXPECT_FALSE(observer.reads[1].second);
    calibration->removeReadObserver(&observer);
    // This read is narrow enough to succeed, so the unchanged count below comes from the removal
    // and not from a refused read.
    calibration->rawValue({0x1000, 1, 0}, nullptr);
    EXPECT_EQ(observer.reads.size(), 2u);
}

// Memory outside the regions has no image to start from. It reads as zeros, and the state is what
// tells a byte that was written as zero from one that was not written yet.
TEST(CalibrationRaw, MemoryOutsideTheRegionsReadsNewUntilWritten)
{
    OneRegion d;
    auto calibration = d.calibrate();
    // Neither of the states expected below is 0xAA, so a call that left the variable alone would
    // show.
    std::uint8_t state = 0xAA;
    EXPECT_EQ(calibration->rawValue({0x20, 4, 0}, &state), EcuRaw(std::array<std::uint8_t, 4>{}.data(), 4));
    EXPECT_EQ(state, kelmcom::StateNeverWrittenBit);

    const std::uint8_t zeros[4] = {};
    // The value stays zero, but the write ends the new state. With the kept state the bytes then
    // read as state 0.
    EXPECT_TRUE(calibration->writeBytes({0x20, 4, 0}, zeros, Keep));
    calibration->rawValue({0x20, 4, 0}, &state);
    EXPECT_EQ(state, 0);
    // One byte still new in the range reads as new.
    calibration->rawValue({0x22, 4, 0}, &state);
    // Of the range 0x22 to 0x25 the first two bytes were written above and 0x24 and 0x25 were not.
    // The single state returned for the range carries the bit although half of it has been
    // written.
    EXPECT_EQ(state, kelmcom::StateNeverWrittenBit);
}

// Checks that a write and a read of the same reference split it in the same way, where it runs
// into the region from below and where it runs past the last 32-bit address.
TEST(CalibrationRaw, WritesAcrossPagesAndAtTheTopOfTheAddressSpaceStayWhereTheyBelong)
{
    OneRegion d;
    auto calibration = d.calibrate();
    const std::uint8_t data[4] = {1, 2, 3, 4};
    // The first reference covers 0x0FFE to 0x1001, two bytes before the region and two at its
    // addresses. The others have two bytes left before the address space ends, once in extension 0
    // and once in extension 0xFFFF.
    for (const DataRef ref : {DataRef{0x0FFE, 4, 0}, DataRef{0xFFFFFFFE, 4, 0}, DataRef{0xFFFFFFFE, 4, 0xFFFF}}) {
        ASSERT_TRUE(calibration->writeBytes(ref, data, Keep)) << std::hex << ref.address;
        EXPECT_EQ(bytesAt(*calibration, ref), (std::vector<std::uint8_t>{1, 2, 3, 4})) << std::hex << ref.address;
    }
    // Another extension at the same address is other memory.
    EXPECT_EQ(bytesAt(*calibration, {0xFFFFFFFE, 2, 1}), (std::vector<std::uint8_t>{0, 0}));
}

// A region that is not present has no image. What happens to its addresses depends on its kind:
// with kind 5 they behave like memory outside the regions, with kind 0 writes and byte reads are
// refused.
TEST(CalibrationRaw, AbsentRegionsKeepTheirBytesOutsideAndKindZeroRefusesThem)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x100, .size = 0x10, .kind = 5, .present = false});
    d.addRegion({.start = 0x200, .size = 0x10, .kind = 0, .present = false});
    auto calibration = d.calibrate();
    // The absent region still has its entry, an empty one, so the indexes of regionData() stay
    // those of the region list.
    EXPECT_TRUE(calibration->regionData()[0].empty());

    const std::uint8_t data[2] = {7, 8};
    EXPECT_TRUE(calibration->writeBytes({0x104, 2, 0}, data, 9));
    std::vector<std::uint8_t> states;
    EXPECT_EQ(bytesAt(*calibration, {0x104, 2, 0}, &states), (std::vector<std::uint8_t>{7, 8}));
    EXPECT_EQ(states, (std::vector<std::uint8_t>{9, 9}));

    EXPECT_FALSE(calibration->writeBytes({0x204, 2, 0}, data, 9));
    std::uint8_t read[2] = {0xEE, 0xEE};
    EXPECT_FALSE(calibration->readBytes({0x204, 2, 0}, read, nullptr));
    std::uint8_t state = 0;
    // rawValue has no failure result, so where readBytes returned false it yields zeros of the
    // requested size and reports them as never written.
    EXPECT_EQ(calibration->rawValue({0x204, 2, 0}, &state), EcuRaw(std::array<std::uint8_t, 2>{}.data(), 2));
    EXPECT_EQ(state, kelmcom::StateNeverWrittenBit);
}

// Each case writes byte 0x11 with one state, then 0x22 with another, and looks at what is left.
// The same rules run inside and outside the region because the two differ: a region drops bit 5 of
// a written state, outside memory stores it.
TEST(CalibrationRaw, StatesFollowTheWrittenCodeTheLockAndKeepState)
{
    struct Case
    {
        const char* what;
        DataRef ref;
        std::uint8_t before;     // state written first with byte 0x11
        std::uint8_t written;    // state of the second write with byte 0x22
        std::uint8_t wantByte;
        std::uint8_t wantState;
    };
    // Bit 5 is 0x20, so 0x26 becomes 6 in the region and stays 0x26 outside. 0x84 is state 4 with
    // the lock bit 0x80: the second write then changes neither the byte, still 0x11, nor the
    // state.
    const Case cases[] = {
        {"region, keep", {0x1000, 1, 0}, 4, Keep, 0x22, 4},
        {"region, code", {0x1000, 1, 0}, 4, 6, 0x22, 6},
        {"region, bit 5 cleared", {0x1000, 1, 0}, 4, 0x26, 0x22, 6},
        {"region, locked", {0x1000, 1, 0}, 0x84, 6, 0x11, 0x84},
        {"outside, keep", {0x20, 1, 0}, 4, Keep, 0x22, 4},
        {"outside, code", {0x20, 1, 0}, 4, 0x26, 0x22, 0x26},
        {"outside, locked", {0x20, 1, 0}, 0x84, 6, 0x11, 0x84},
    };
    for (const Case& c : cases) {
        // A new document for each case, because the cases reuse the same two addresses and a lock
        // left by one would block the first write of the next.
        OneRegion d;
        auto calibration = d.calibrate();
        const std::uint8_t first = 0x11, second = 0x22;
        // The first state goes in through the call that takes a state per byte, which stores the
        // lock bit along with the byte.
        ASSERT_TRUE(calibration->writeBytesWithStates(c.ref, &first, &c.before)) << c.what;
        // Success is expected for the locked cases as well: a locked byte is skipped and the call
        // does not fail because of it.
        ASSERT_TRUE(calibration->writeBytes(c.ref, &second, c.written)) << c.what;
        std::vector<std::uint8_t> states;
        EXPECT_EQ(bytesAt(*calibration, c.ref, &states), std::vector<std::uint8_t>{c.wantByte}) << c.what;
        EXPECT_EQ(states, std::vector<std::uint8_t>{c.wantState}) << c.what;
    }
}

// With a state per byte, data and states have to move on together, also over a byte that is
// skipped. If the states stood still at the locked byte, 0x1002 would get state 2 instead of 3.
TEST(CalibrationRaw, AStateBufferAdvancesOverLockedBytes)
{
    OneRegion d;
    auto calibration = d.calibrate();
    const std::uint8_t lock = 0x80, one = 1;
    // The byte is still unlocked here, so the value 1 is stored together with the lock.
    calibration->writeBytesWithStates({0x1001, 1, 0}, &one, &lock);
    const std::uint8_t data[3] = {5, 6, 7};
    const std::uint8_t states[3] = {1, 2, 3};
    calibration->writeBytesWithStates({0x1000, 3, 0}, data, states);
    std::vector<std::uint8_t> read;
    // 0x1000 takes 5 with state 1, 0x1001 keeps its 1 and state 0x80, and 0x1002 takes 7 with
    // state 3.
    EXPECT_EQ(bytesAt(*calibration, {0x1000, 3, 0}, &read), (std::vector<std::uint8_t>{5, 1, 7}));
    EXPECT_EQ(read, (std::vector<std::uint8_t>{1, 0x80, 3}));
}

// Bits set in the mask come from the value and the other bits from memory, byte by byte.
TEST(CalibrationRaw, MaskedValuesMergeWithTheStoredBytes)
{
    OneRegion d;
    auto calibration = d.calibrate();
    const std::uint8_t stored[2] = {0x12, 0x34};
    calibration->writeBytes({0x1000, 2, 0}, stored, Keep);
    const std::uint8_t value[2] = {0x0A, 0xBC};
    const std::uint8_t mask[2] = {0x00, 0xF0};
    EXPECT_TRUE(calibration->setRawValue({0x1000, 2, 0}, EcuRaw(value, 2), EcuRaw(mask, 2), Keep));
    // Mask 0x00 keeps 0x12. For the second byte, 0x34 supplies the low half and 0xBC the high
    // half: 0x04 | 0xB0 = 0xB4.
    EXPECT_EQ(bytesAt(*calibration, {0x1000, 2, 0}), (std::vector<std::uint8_t>{0x12, 0xB4}));
    // Without a mask the value is written whole.
    EXPECT_TRUE(calibration->setRawValue({0x1000, 2, 0}, EcuRaw(value, 2), EcuRaw(), Keep));
    EXPECT_EQ(bytesAt(*calibration, {0x1000, 2, 0}), (std::vector<std::uint8_t>{0x0A, 0xBC}));
    // The size checked is that of the reference. The value has 2 bytes as before, and the 9 in the
    // reference alone raises the exception.
    EXPECT_THROW(calibration->setRawValue({0x1000, 9, 0}, EcuRaw(value, 2), EcuRaw(), Keep), std::domain_error);
}

// The region in which a reference starts serves it. Here 0x10FE and 0x10FF are the last two bytes
// of the image, and the other two are dropped although the write reports success.
TEST(CalibrationRaw, AReferenceAcrossTheRegionEndStopsAtTheImage)
{
    OneRegion d;
    auto calibration = d.calibrate();
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_TRUE(calibration->writeBytes({0x10FE, 4, 0}, data, Keep));
    // rawValue fills what the image cannot supply with zeros, so the result still has the
    // requested 4 bytes.
    EXPECT_EQ(calibration->rawValue({0x10FE, 4, 0}, nullptr), EcuRaw(std::array<std::uint8_t, 4>{1, 2, 0, 0}.data(), 4));
    // Filled with 0xEE to show that readBytes leaves the bytes past the image as the caller had
    // them, unlike rawValue, while it returns true.
    std::array<std::uint8_t, 4> read{0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(calibration->readBytes({0x10FE, 4, 0}, read.data(), nullptr));
    EXPECT_EQ(read, (std::array<std::uint8_t, 4>{1, 2, 0xEE, 0xEE}));
    // The bytes after the region are other memory and were not written.
    EXPECT_EQ(bytesAt(*calibration, {0x1100, 2, 0}), (std::vector<std::uint8_t>{0, 0}));
}

// The sizes are added up before a calibration is made: 0x0C000000 + 0x04000001 = 0x10000001, which
// is 268435457 and one byte above 256 MiB.
TEST(CalibrationConstruction, RegionsBeyondTheBoundAreRefused)
{
    CalibrationDocument d;
    d.addRegion({.start = 0, .size = 0x0C000000});
    d.addRegion({.start = 0x20000000, .size = 0x04000001});
    // Regions without data of their own take no image.
    d.addRegion({.start = 0x40000000, .size = 0xFFFFFFF0, .present = false});
    try {
        d.calibrate();
        FAIL() << "a calibration of more than 256 MiB was made";
    } catch (const CalibrationException& e) {
        EXPECT_NE(std::string(e.what()).find("(268435457 bytes)"), std::string::npos) << e.what();
    }
}

TEST(CalibrationConstruction, StartsWithZeroImagesAndTheProgramAsEditor)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x100, .size = 4});
    d.addRegion({.start = 0x200, .size = 2, .present = false});
    auto calibration = d.calibrate();
    // The present region gets an image of its size in zeros, the absent one an empty entry.
    EXPECT_EQ(calibration->regionData(), (std::vector<std::vector<std::uint8_t>>{{0, 0, 0, 0}, {}}));
    EXPECT_EQ(calibration->loadedData(), calibration->regionData());
    // States are kept in the same shape as the data, one per image byte, and start at 0.
    EXPECT_EQ(calibration->regionStates(), calibration->regionData());
    EXPECT_EQ(calibration->editorName(), kelm::String(L"KELM Screen Mill"));
    EXPECT_EQ(calibration->vendor(), kelm::String(L"KELM"));
    EXPECT_FALSE(calibration->editorVersion().isEmpty());
    // The count starts at 1, not 0, so other tests compare with a value taken beforehand.
    EXPECT_EQ(calibration->revision(), 1);
    EXPECT_EQ(calibration->definition(), d.document.get());
}

TEST(CalibrationConstruction, AnEmptyDigestIsThatOfNoBytesAndAWriteRenewsIt)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x100, .size = 4, .present = false});
    auto empty = d.calibrate();
    // The only region has no image, so nothing enters the digest and it equals that of empty
    // input.
    EXPECT_EQ(empty->contentDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    CalibrationDocument other;
    other.addRegion({.start = 0x100, .size = 3});
    auto calibration = other.calibrate();
    const std::uint8_t abc[3] = {'a', 'b', 'c'};
    // Asking before the write matters: if the calibration held on to a digest once computed, the
    // old one would come back after the write and the next comparison would fail.
    const std::string zeros = calibration->contentDigest();
    calibration->writeBytes({0x100, 3, 0}, abc, Keep);
    EXPECT_NE(calibration->contentDigest(), zeros);
    EXPECT_EQ(calibration->contentDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Cloning also changes the definition: the copy takes over as its active and direct calibration.
// When the copy is destroyed both become null, and the source is not put back.
TEST(CalibrationConstruction, ACloneBecomesActiveAndTheDefinitionForgetsADestroyedOne)
{
    OneRegion d;
    auto source = d.calibrate();
    d.document->setActiveCalibration(source.get());
    const std::uint8_t data[2] = {4, 5};
    // One write in the region and one outside it, as the copy has to take over both kinds of
    // memory.
    source->writeBytes({0x1000, 2, 0}, data, 3);
    source->writeBytes({0x30, 2, 0}, data, 3);
    int told = 0;
    // Connected after the writes above, so the count starts with the copy's own change.
    source->dataChanged.connect([&told](const std::vector<ChangeDetail>&) { ++told; });

    {
        // The block ends the life of the copy, the only reference to it being this pointer, before
        // the definition is asked again.
        kelm::RefCountedGuardedPtr<Calibration> copy(source->clone());
        EXPECT_EQ(d.document->activeCalibration(), copy.get());
        EXPECT_EQ(d.document->directCalibration(), copy.get());
        EXPECT_EQ(copy->revision(), source->revision());
        EXPECT_EQ(bytesAt(*copy, {0x1000, 2, 0}), (std::vector<std::uint8_t>{4, 5}));
        EXPECT_EQ(bytesAt(*copy, {0x30, 2, 0}), (std::vector<std::uint8_t>{4, 5}));
        // The copy's signals start with the source's connections.
        copy->writeBytes({0x1000, 1, 0}, data + 1, Keep);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(bytesAt(*source, {0x1000, 1, 0}), std::vector<std::uint8_t>{4});
    }
    EXPECT_EQ(d.document->activeCalibration(), nullptr);
    EXPECT_EQ(d.document->directCalibration(), nullptr);
}

// A flush delivers the ranges it started with. Ranges queued by receivers or slots while it runs
// stay queued, which keeps a callback that writes from growing the batch being delivered or from
// starting a nested flush.
TEST(CalibrationBatches, WritesDuringAFlushWaitForTheNextOne)
{
    OneRegion d;
    auto calibration = d.calibrate();
    auto& first = d.addParameter(L"First", {0x1000, 1, 0});
    auto& second = d.addParameter(L"Second", {0x1001, 1, 0});
    Counter secondCounter;
    NotificationReceiver secondReceiver;
    secondReceiver.bind(&secondCounter, &Counter::onNotify);
    secondReceiver.setService(calibration->notificationService());
    secondReceiver.watch(&second);

    // The first receiver writes the second's byte while it is told.
    struct Writer
    {
        // Set from a plain pointer, so the writer depends on the calibration outliving the
        // notifications.
        Calibration* calibration;
        int told = 0;
        void onNotify(const NotificationDetails&)
        {
            ++told;
            // told is already 1 in the first callback, which gives 0x41. That differs from the
            // zero in the image, so the write really queues a range.
            const std::uint8_t value = static_cast<std::uint8_t>(told + 0x40);
            calibration->writeBytes({0x1001, 1, 0}, &value, Keep);
        }
    } writer{calibration.get()};
    NotificationReceiver firstReceiver;
    firstReceiver.bind(&writer, &Writer::onNotify);
    firstReceiver.setService(calibration->notificationService());
    firstReceiver.watch(&first);
    Batches batches(*calibration);

    const std::uint8_t one = 1;
    calibration->writeBytes({0x1000, 1, 0}, &one, Keep);
    EXPECT_EQ(writer.told, 1);
    // 0x1001 has been written by now, but its range is still waiting, so the second receiver has
    // not been told.
    EXPECT_EQ(secondCounter.told, 0);
    ASSERT_EQ(batches.region.size(), 1u);
    EXPECT_EQ(batches.region[0], (std::vector<ChangeDetail>{{0x1000, 1, 0}}));

    // The next flush delivers the queued range and the new one.
    calibration->noteDataChanged({0x1050, 1, 0});
    EXPECT_EQ(secondCounter.told, 1);
    ASSERT_EQ(batches.region.size(), 2u);
    // The older range comes first: a flush keeps the order in which ranges were queued.
    EXPECT_EQ(batches.region[1], (std::vector<ChangeDetail>{{0x1001, 1, 0}, {0x1050, 1, 0}}));
    // A range of size 0 is never queued.
    calibration->noteDataChanged({0x1000, 0, 0});
    EXPECT_EQ(batches.region.size(), 2u);

    // A slot that writes while the signals are emitted waits for the next flush the same way.
    bool wrote = false;
    // The flag limits the slot to one write, made during the emission for 0x1070 below.
    calibration->regionDataChanged.connect([&](const std::vector<ChangeDetail>&) {
        if (wrote)
            return;
        wrote = true;
        const std::uint8_t value = 0x77;
        calibration->writeBytes({0x1060, 1, 0}, &value, Keep);
    });
    calibration->noteDataChanged({0x1070, 1, 0});
    ASSERT_EQ(batches.region.size(), 3u);
    EXPECT_EQ(batches.region[2], (std::vector<ChangeDetail>{{0x1070, 1, 0}}));
    // No bracket is open, yet the end flushes what is pending. This delivers the slot's range
    // without queueing another one.
    calibration->endUpdate();
    ASSERT_EQ(batches.region.size(), 4u);
    EXPECT_EQ(batches.region[3], (std::vector<ChangeDetail>{{0x1060, 1, 0}}));
}

// Both receivers watch the same byte, and the one told first removes the other in its callback.
// The flush must look at the subscriptions as they are now and not call a receiver that has just
// left.
TEST(CalibrationBatches, AReceiverThatUnsubscribesAnotherLeavesTheBatchConsistent)
{
    OneRegion d;
    auto calibration = d.calibrate();
    auto& watched = d.addParameter(L"Watched", {0x1000, 1, 0});
    Counter later;
    NotificationReceiver laterReceiver;
    struct Dropper
    {
        NotificationReceiver* other;
        int told = 0;
        void onNotify(const NotificationDetails&)
        {
            ++told;
            other->unwatchAll();
        }
    } dropper{&laterReceiver};
    NotificationReceiver dropperReceiver;
    dropperReceiver.bind(&dropper, &Dropper::onNotify);
    laterReceiver.bind(&later, &Counter::onNotify);
    // The expectations below need the dropper to be reached first, and it is registered first.
    for (NotificationReceiver* r : {&dropperReceiver, &laterReceiver}) {
        r->setService(calibration->notificationService());
        r->watch(&watched);
    }
    const std::uint8_t one = 1;
    calibration->writeBytes({0x1000, 1, 0}, &one, Keep);
    EXPECT_EQ(dropper.told, 1);
    EXPECT_EQ(later.told, 0);
    // The interval is shared by both receivers. It has to stay while the dropper still watches it.
    EXPECT_TRUE(calibration->notificationService()->intervals().contains(
        kelmcom::NotificationInterval::of({0x1000, 1, 0})));
}

// Both calls report regions as a whole, start and size with the extension, in a single batch and
// not one per region.
TEST(CalibrationBatches, NotifyAllChangedAndResetStatesNameEveryRegion)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x100, .size = 0x10});
    d.addRegion({.start = 0x200, .size = 0x20, .extension = 2});
    auto calibration = d.calibrate();
    Batches batches(*calibration);

    calibration->notifyAllChanged();
    ASSERT_EQ(batches.region.size(), 1u);
    EXPECT_EQ(batches.region[0], (std::vector<ChangeDetail>{{0x100, 0x10, 0}, {0x200, 0x20, 2}}));

    // Taken after notifyAllChanged, so the step of one belongs to resetStates alone.
    const int before = calibration->revision();
    calibration->resetStates(5);
    EXPECT_EQ(calibration->revision(), before + 1);
    EXPECT_EQ(batches.region.size(), 2u);
    // Looks at the second region, all 0x20 bytes of it, to show that the reset does not stop after
    // the first.
    EXPECT_EQ(calibration->regionStates()[1], std::vector<std::uint8_t>(0x20, 5));
}

// Compares the elements of each object with the loaded image. It is the present content that
// counts and not the history of writes, so writing the old bytes back clears the list.
TEST(CalibrationQueries, ChangedObjectsAreThoseWhoseElementsReadOtherwise)
{
    OneRegion d;
    auto& scalar = d.addParameter(L"Scalar", {0x1000, 2, 0});
    auto& table = d.addTable(L"Table", {0x1010, 2, 0}, 8);
    d.addParameter(L"Elsewhere", {0x1040, 1, 0});
    auto calibration = d.calibrate();
    EXPECT_TRUE(calibration->changedObjects().empty());

    const std::uint8_t value[2] = {0, 9};
    // Element 6 starts at 0x1010 + 6 * 2 = 0x101C. The first byte written is 0 as before, so the 9
    // at 0x101D alone makes the table differ.
    calibration->writeBytes({0x101C, 2, 0}, value, Keep);   // element 6 of the table
    // The second byte of the scalar, so an object counts as changed if one byte inside an element
    // does.
    calibration->writeBytes({0x1001, 1, 0}, value + 1, Keep);
    EXPECT_EQ(calibration->changedObjects(), (std::vector<MetaObject*>{&scalar, &table}));

    const std::uint8_t zero = 0;
    calibration->writeBytes({0x101D, 1, 0}, &zero, Keep);
    calibration->writeBytes({0x1001, 1, 0}, &zero, Keep);
    EXPECT_TRUE(calibration->changedObjects().empty());
}

TEST(CalibrationQueries, AChangedByteUnderTheMaskOfNoObjectChangesNone)
{
    OneRegion d;
    auto& low = d.addParameter(L"Low", {0x1000, 1, 0});
    // The write below sets 0xF0, and 0xF0 & 0x0F is 0, the same as before, so the parameter reads
    // the same value although its byte has changed.
    low.setBitMask(0x0F);
    auto calibration = d.calibrate();
    const std::uint8_t high = 0xF0;
    calibration->writeBytes({0x1000, 1, 0}, &high, Keep);
    EXPECT_TRUE(calibration->changedObjects().empty());
}

// A code is compared as a whole with the lock bit set aside, while a high bit is searched for on
// its own. One matching byte inside the object is enough.
TEST(CalibrationQueries, ObjectsWithStateMatchTheCodeOrTheHighBits)
{
    OneRegion d;
    auto& first = d.addParameter(L"First", {0x1000, 2, 0});
    auto& second = d.addParameter(L"Second", {0x1008, 2, 0});
    auto calibration = d.calibrate();
    const std::uint8_t data[2] = {1, 1};
    calibration->writeBytes({0x1001, 1, 0}, data, 7);
    const std::uint8_t locked = 0x87;
    calibration->writeBytesWithStates({0x1009, 1, 0}, data, &locked);

    // State 0x87 is code 7 with the lock bit, so the second object matches like the first.
    EXPECT_EQ(calibration->objectsWithState(7), (std::vector<MetaObject*>{&first, &second}));
    EXPECT_EQ(calibration->objectsWithState(0x80), (std::vector<MetaObject*>{&second}));
    // 3 shares bits with 7 but is another code, so nothing matches.
    EXPECT_TRUE(calibration->objectsWithState(3).empty());
}

// An object is found by any byte it covers, and a table covers all its elements: 0x10 of 2 bytes
// make 0x1000 to 0x101F. The extension has to match too.
TEST(CalibrationQueries, ObjectsAtFindsWholeObjectsByExtensionAndMergesIntoTheCallersList)
{
    OneRegion d;
    auto& table = d.addTable(L"Table", {0x1000, 2, 0}, 0x10);
    auto& extended = d.addParameter(L"Extended", {0x1030, 2, 1});
    auto& plain = d.addParameter(L"Plain", {0x1030, 2, 0});
    auto& notInCalibration = d.addParameter(L"Elsewhere", {0x1031, 1, 0});
    // Clears the flag that makes an object part of the calibration, so it is not found although it
    // lies exactly on 0x1031.
    notInCalibration.setFlags(0);
    auto calibration = d.calibrate();

    EXPECT_EQ(calibration->objectsAt({0x101F, 1, 0}, nullptr), 1u);
    // The 0x10 bytes asked for lie between the table's end and 0x1030. Touching neighbours on both
    // sides is not an overlap.
    EXPECT_EQ(calibration->objectsAt({0x1020, 0x10, 0}, nullptr), 0u);
    std::vector<MetaObject*> found;
    EXPECT_EQ(calibration->objectsAt({0x1031, 1, 0}, &found), 1u);
    EXPECT_EQ(found, std::vector<MetaObject*>{&plain});
    EXPECT_EQ(calibration->objectsAt({0x1030, 1, 1}, &found), 1u);
    // The result counts what this call found, 1, while the list keeps the two objects of the
    // earlier calls.
    EXPECT_EQ(calibration->objectsAt({0x1000, 2, 0}, &found), 1u);
    std::vector<MetaObject*> want{&table, &extended, &plain};
    // The list comes back ordered by pointer. Where the objects were allocated is not known here,
    // so the expected list is sorted the same way.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
}

// The region is chosen by the start of the reference, in list order, and then serves the whole
// reference. Overlaps, a size past the last address and a differing extension do not change that.
TEST(CalibrationRaw, HostileRegionLayoutsAreServedFromTheFirstRegionThatHoldsTheAddress)
{
    CalibrationDocument d;
    d.addRegion({.start = 0x100, .size = 0x10});
    d.addRegion({.start = 0x108, .size = 0x10});            // overlaps the first
    d.addRegion({.start = 0xFFFFFFF0, .size = 0x20});       // runs past the last address
    d.addRegion({.start = 0x400, .size = 0x10, .extension = 3});
    auto calibration = d.calibrate();
    const std::uint8_t data[4] = {1, 2, 3, 4};

    // 0x10E is offset 0xE of the first region, which takes 1 and 2 and ends. It is offset 6 of the
    // second region too, but the earlier one wins.
    calibration->writeBytes({0x10E, 4, 0}, data, Keep);
    EXPECT_EQ(calibration->regionData()[0][0xE], 1);
    EXPECT_EQ(calibration->regionData()[0][0xF], 2);
    // The rest of the reference lay past the first region's image and was not written anywhere.
    EXPECT_EQ(calibration->regionData()[1], std::vector<std::uint8_t>(0x10, 0));

    // This region's end, 0xFFFFFFF0 + 0x20, does not fit 32 bits. The write at its offset 0xC
    // still has to be found inside it.
    calibration->writeBytes({0xFFFFFFFC, 4, 0}, data, Keep);
    EXPECT_EQ(bytesAt(*calibration, {0xFFFFFFFC, 4, 0}), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(calibration->regionData()[2][0xC], 1);

    // The region table does not compare the extension: extension 0 at 0x400 is the region's.
    calibration->writeBytes({0x400, 1, 0}, data, Keep);
    EXPECT_EQ(calibration->regionData()[3][0], 1);
}

// A receiver without a service looks for one when watch() is called. The first call finds no
// active calibration and leaves it without; the second, made after one was set active, takes that
// calibration's service.
TEST(CalibrationBatches, AReceiverWithoutAServiceTakesThatOfTheActiveCalibration)
{
    OneRegion d;
    auto& watched = d.addParameter(L"Watched", {0x1000, 1, 0});
    NotificationReceiver receiver;
    receiver.watch(&watched);
    EXPECT_EQ(receiver.service(), nullptr);

    auto calibration = d.calibrate();
    d.document->setActiveCalibration(calibration.get());
    Counter counter;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.watch(&watched);
    EXPECT_EQ(receiver.service(), calibration->notificationService());
    const std::uint8_t one = 1;
    calibration->writeBytes({0x1000, 1, 0}, &one, Keep);
    // Watching the same parameter twice does not double the notification.
    EXPECT_EQ(counter.told, 1);
}

// The last region of the last extension: ends computed in 32 bits would wrap to 0 here.
TEST(CalibrationBatches, TheTopOfTheAddressSpaceIsServedNotifiedAndChecksummed)
{
    CalibrationDocument d;
    d.addRegion({.start = 0xFFFFFF00,
                 .size = 0x100,
                 .checksumType = kelmcom::Region::Additive,
                 .endSize = 2,
                 .endianMode = 2,
                 .extension = 0xFFFF});
    // Covers 0xFFFFFFFA to 0xFFFFFFFD, so it ends directly before the two checksum bytes at the
    // end of the region.
    auto& top = d.addParameter(L"Top", {0xFFFFFFFA, 4, 0xFFFF});
    auto calibration = d.calibrate();
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(calibration->notificationService());
    receiver.watch(&top);
    Batches batches(*calibration);

    struct Case
    {
        DataRef written;
        int told;             // the receiver's count afterwards
        std::size_t regionBatches;
    };
    const Case cases[] = {
        {{0xFFFFFFFD, 1, 0xFFFF}, 1, 1},   // the watched range's last byte
        {{0xFFFFFFFE, 2, 0xFFFF}, 1, 2},   // the checksum bytes after it
        {{0xFFFFFF00, 1, 0xFFFF}, 1, 3},   // the region's first byte
    };
    std::uint8_t value = 0x10;
    for (const Case& c : cases) {
        const std::uint8_t data[2] = {value, value};
        // Raised after the data was built, so the three writes carry 0x10, 0x11 and 0x12, each
        // differing from the zeros stored.
        ++value;
        ASSERT_TRUE(calibration->writeBytes(c.written, data, Keep)) << std::hex << c.written.address;
        EXPECT_EQ(counter.told, c.told) << std::hex << c.written.address;
        EXPECT_EQ(batches.region.size(), c.regionBatches) << std::hex << c.written.address;
    }
    EXPECT_TRUE(batches.other.empty());
    EXPECT_EQ(calibration->regionData()[0][0xFD], 0x10);
    EXPECT_EQ(calibration->regionData()[0][0xFF], 0x11);

    // The whole region as one range, up to the very last address.
    calibration->notifyAllChanged();
    // The range of the whole region overlaps the watched one, so the count goes from 1 to 2
    // without a byte being written.
    EXPECT_EQ(counter.told, 2);
    ASSERT_EQ(batches.region.size(), 4u);
    EXPECT_EQ(batches.region.back(), (std::vector<ChangeDetail>{{0xFFFFFF00, 0x100, 0xFFFF}}));

    // Offsets 0x00 (0x12) and 0xFD (0x10) are covered, as the words 0x1200 and 0x0010; the
    // checksum's two bytes are not.
    std::uint32_t sum = 0;
    ASSERT_TRUE(calibration->computeChecksum(0, &sum));
    // 0x1200 + 0x0010 = 0x1210, with the byte at the lower address as the high half of a word.
    EXPECT_EQ(sum, 0x1210u);
    calibration->updateChecksums();
    EXPECT_TRUE(calibration->checksumsValid());
    // The update replaces the two 0x11 bytes with the sum, high byte first.
    EXPECT_EQ(bytesAt(*calibration, {0xFFFFFFFE, 2, 0xFFFF}), (std::vector<std::uint8_t>{0x12, 0x10}));
}

// A copy owns its images, other memory and notification service: writes to one never show in
// the other, and the source's receivers and observers stay with the source.
TEST(CalibrationConstruction, ACloneSharesNoMemoryReceiversOrObservers)
{
    OneRegion d;
    auto& watched = d.addParameter(L"Watched", {0x1000, 1, 0});
    auto source = d.calibrate();
    struct Observer : kelmcom::ReadObserver
    {
        int reads = 0;
        void rawValueRead(const DataRef&, bool) override { ++reads; }
    } observer;
    source->addReadObserver(&observer);
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(source->notificationService());
    receiver.watch(&watched);
    const std::uint8_t before[2] = {1, 2};
    source->writeBytes({0x1000, 1, 0}, before, Keep);
    source->writeBytes({0x20, 2, 0}, before, Keep);
    // Shows that the receiver works before the copy exists, so the same count after the copy's
    // writes means silence and not a broken subscription.
    ASSERT_EQ(counter.told, 1);

    kelm::RefCountedGuardedPtr<Calibration> copy(source->clone());
    EXPECT_NE(copy->notificationService(), source->notificationService());
    const std::uint8_t after[2] = {7, 8};
    copy->writeBytes({0x1000, 1, 0}, after, Keep);
    copy->writeBytes({0x20, 2, 0}, after, Keep);
    // Would raise the count if the copy had taken the observer along.
    copy->rawValue({0x20, 2, 0}, nullptr);
    EXPECT_EQ(counter.told, 1);
    EXPECT_EQ(observer.reads, 0);
    EXPECT_EQ(bytesAt(*source, {0x1000, 1, 0}), std::vector<std::uint8_t>{1});
    EXPECT_EQ(bytesAt(*source, {0x20, 2, 0}), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(bytesAt(*copy, {0x20, 2, 0}), (std::vector<std::uint8_t>{7, 8}));
    EXPECT_NE(copy->contentDigest(), source->contentDigest());
    // Its changes are measured against the loaded image it took over.
    EXPECT_EQ(copy->changedObjects(), (std::vector<MetaObject*>{&watched}));
}
