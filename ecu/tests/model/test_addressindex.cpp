// AddressIndex and AddressRangeSet: right-open overlap, extensions kept apart, merging of
// touching ranges and the three ways a subtraction cuts an entry.
#include "model/kelmcom_addressindex.h"

#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"

#include "model/test_plainobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using kelmcom::AddressIndex;
using kelmcom::AddressRangeSet;
using kelmcom::DataRef;
using kelmcom::EcuObject;

namespace {

// The arguments follow the order of DataRef: address, size, extension. Leaving out the last one
// means extension 0.
DataRef at(std::uint32_t address, std::uint32_t size, std::uint16_t extension = 0)
{
    return DataRef{address, size, extension};
}

using Entries = std::vector<AddressRangeSet::Entry>;

// An object of a number of elements that can change behind the document's back.
class Cells : public kelmcom::testing::PlainObject
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<Cells>(*this); }
    // The answer is the same for any calibration, null included, since the argument is ignored.
    int elementCount(kelmcom::ICalibration*) const override { return cells; }
    // A bare field: assigning it does not raise the document's revision, which is what the refresh
    // test relies on.
    int cells = 1;
};

} // namespace

TEST(AddressIndex, QueriesSeeEveryOverlappingObjectOnce)
{
    kelmcom::testing::PlainObject first;
    kelmcom::testing::PlainObject second;
    AddressIndex index;
    index.add(at(0x100, 0x10), &first);
    index.add(at(0x108, 0x10), &second);
    // Query results are expected in the order of the object pointers, not of the addresses they
    // refer to. The order of two locals is not known in advance, so the expected list is sorted.
    const std::vector<EcuObject*> both = [&] {
        std::vector<EcuObject*> v{&first, &second};
        std::sort(v.begin(), v.end());
        return v;
    }();

    // The first object covers 0x100 to 0x10F, the second 0x108 to 0x117. 0x118 is the first
    // address past both, and a range from 0x0F0 of 0x10 bytes ends just before 0x100, so neither
    // finds anything. Nor does a range of size 0, or one with extension 1.
    struct Case
    {
        DataRef range;
        std::vector<EcuObject*> want;
    } cases[] = {
        {at(0x10C, 1), both},
        {at(0x100, 1), {&first}},
        {at(0x117, 1), {&second}},
        {at(0x118, 1), {}},
        {at(0x0F0, 0x10), {}},
        {at(0x0F0, 0x40), both},
        {at(0x10C, 0), {}},
        {at(0x10C, 1, 1), {}},
    };
    for (const auto& c : cases) {
        AddressIndex::Objects result;
        index.query(c.range, result);
        EXPECT_EQ(result, c.want) << std::hex << c.range.address << "+" << c.range.size;
    }

    // Objects already in the result stay, and none appears twice.
    AddressIndex::Objects result{&second};
    // A query adds to the list it is given. The second object is already there and is found again,
    // yet the result must hold it once and in sorted order.
    index.query(at(0x100, 0x20), result);
    EXPECT_EQ(result, both);

    index.clear();
    result.clear();
    index.query(at(0x100, 0x20), result);
    EXPECT_TRUE(result.empty());
}

TEST(AddressIndex, ExtensionsAndEmptyReferencesKeepApart)
{
    kelmcom::testing::PlainObject low;
    kelmcom::testing::PlainObject high;
    kelmcom::testing::PlainObject empty;
    AddressIndex index;
    index.add(at(0x100, 4, 0), &low);
    index.add(at(0x100, 4, 0xFFFF), &high);
    // An object with size 0 and one without an address must not be indexed; otherwise this pointer
    // would turn up in the first query below.
    index.add(at(0x100, 0), &empty);
    index.add(at(DataRef::NoAddress, 4), &empty);

    AddressIndex::Objects result;
    index.query(at(0x100, 4, 0), result);
    EXPECT_EQ(result, AddressIndex::Objects{&low});
    result.clear();
    // The range ends at 0x100000000, one past what 32 bits hold. An end that wrapped to 0 must not
    // make it meet the object at 0x100 of the same extension.
    index.query(at(0xFFFFFFFF - 1, 2, 0xFFFF), result);
    EXPECT_TRUE(result.empty());
    index.query(at(0x103, 1, 0xFFFF), result);
    EXPECT_EQ(result, AddressIndex::Objects{&high});
}

TEST(AddressIndex, BuildTakesTheEcuObjectsOfTheDocumentsLists)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto object = std::make_unique<kelmcom::testing::PlainObject>();
    object->setRef(at(0x200, 2));
    // The list takes over the object, and the raw pointer is kept only to compare identity.
    // append() returns the item's base type, hence the cast.
    auto* listed = static_cast<EcuObject*>(document->parameters.append(std::move(object)));

    AddressIndex index;
    index.build(*document);
    AddressIndex::Objects result;
    index.query(at(0x201, 1), result);
    EXPECT_EQ(result, AddressIndex::Objects{listed});
}

TEST(AddressIndex, DocumentQueriesAndSameLocationObjects)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto add = [&](kelmcom::KynItemList& list, DataRef ref) {
        auto object = std::make_unique<kelmcom::testing::PlainObject>();
        object->setRef(ref);
        return static_cast<EcuObject*>(list.append(std::move(object)));
    };
    // Three different lists are used on purpose: neighbours are looked for across the whole
    // document, and a partial overlap is enough. 0x108 to 0x10F is shared by the first two, and
    // neither lists itself.
    EcuObject* first = add(document->parameters, at(0x100, 0x10));
    EcuObject* second = add(document->options, at(0x108, 0x10));
    EcuObject* apart = add(document->tables, at(0x300, 2));

    EXPECT_EQ(document->objectsOverlapping(at(0x10C, 1)).size(), 2u);
    EXPECT_EQ(first->sameLocationObjects(), std::vector<EcuObject*>{second});
    EXPECT_EQ(second->sameLocationObjects(), std::vector<EcuObject*>{first});
    EXPECT_TRUE(apart->sameLocationObjects().empty());

    // A copy of the document builds its own index over its own objects.
    const kelmcom::Kyn copy(*document);
    const auto copied = copy.objectsOverlapping(at(0x300, 1));
    ASSERT_EQ(copied.size(), 1u);
    // The copy must answer with its own object. A pointer into the source document would mean the
    // index had been copied along with the lists.
    EXPECT_NE(copied[0], apart);
    EXPECT_TRUE(copied[0]->sameLocationObjects().empty());
}

TEST(AddressIndex, EditsOfTheDocumentRefreshTheAnswers)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto add = [&](DataRef ref) {
        auto object = std::make_unique<Cells>();
        object->setRef(ref);
        return static_cast<Cells*>(document->parameters.append(std::move(object)));
    };
    EcuObject* first = add(at(0x100, 4));
    Cells* second = add(at(0x102, 4));
    // This call also fills the object's kept list, so the expectations after the move test that it
    // is renewed and not merely computed for the first time.
    ASSERT_EQ(first->sameLocationObjects(), std::vector<EcuObject*>{second});

    // Moved away: neither the document nor the kept list answers with the old place.
    second->setRef(at(0x200, 4));
    EXPECT_TRUE(first->sameLocationObjects().empty());
    EXPECT_EQ(document->objectsOverlapping(at(0x200, 1)), std::vector<EcuObject*>{second});
    EXPECT_TRUE(document->objectsOverlapping(at(0x102, 1)) == std::vector<EcuObject*>{first});

    // A new object at the same place.
    EcuObject* third = add(at(0x103, 1));
    EXPECT_EQ(first->sameLocationObjects(), std::vector<EcuObject*>{third});

    // A change the document cannot see (the number of elements) counts from the next revision.
    second->setRef(at(0x0F0, 4));
    EXPECT_EQ(first->sameLocationObjects(), std::vector<EcuObject*>{third});
    // With one element of 4 bytes the object ends before 0x100; eight take 32 bytes and reach
    // 0x10F, over the first object. Nothing tells the document, so the old answer stands until the
    // revision is raised.
    second->cells = 8;
    EXPECT_EQ(first->sameLocationObjects(), std::vector<EcuObject*>{third});
    ++document->revision;
    std::vector<EcuObject*> both{second, third};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(first->sameLocationObjects(), both);

    // Emptied lists leave nothing to find.
    document->parameters.clear();
    EXPECT_TRUE(document->objectsOverlapping(at(0x100, 0x100)).empty());
}

TEST(AddressRangeSet, InsertMergesTouchingAndOverlappingRanges)
{
    AddressRangeSet set;
    set.insert(0x100, 0x10);
    set.insert(0x110, 0x10);
    // Two ranges that only touch become one entry, 0x100 to 0x11F. Then 0x0F0 + 0x14 overlaps its
    // start and extends it to 0x30 bytes. Entries are ordered by extension first, so 0x100 of
    // extension 1 comes after 0x140 of extension 0.
    EXPECT_EQ(set.entries(), (Entries{{0x100, 0x20, 0}}));

    set.insert(0x140, 4);
    set.insert(0x0F0, 0x14);
    set.insert(0x100, 4, 1);
    EXPECT_EQ(set.entries(), (Entries{{0x0F0, 0x30, 0}, {0x140, 4, 0}, {0x100, 4, 1}}));

    // One insert can close a gap: 0x118 to 0x147 reaches both entries of extension 0, and they
    // become 0x0F0 to 0x147, 0x58 bytes.
    set.insert(0x118, 0x30);
    EXPECT_EQ(set.entries(), (Entries{{0x0F0, 0x58, 0}, {0x100, 4, 1}}));
}

TEST(AddressRangeSet, OverlapsIsRightOpen)
{
    AddressRangeSet set;
    EXPECT_FALSE(set.overlaps(0x100, 4));
    set.insert(0x100, 0x10);
    EXPECT_FALSE(set.overlaps(0x110, 4));
    // Four bytes from 0x0FC stop at 0x0FF and miss the entry; a fifth reaches 0x100 and meets it.
    EXPECT_FALSE(set.overlaps(0x0FC, 4));
    EXPECT_TRUE(set.overlaps(0x0FC, 5));
    EXPECT_TRUE(set.overlaps(0x10F, 1));
    EXPECT_TRUE(set.overlaps(0x104, 1));
    EXPECT_FALSE(set.overlaps(0x104, 1, 1));
}

TEST(AddressRangeSet, RemoveCutsEveryEntryItMeets)
{
    // Each case cuts a fresh entry from 0x100 to 0x10F: a hole leaves two pieces, a cut at the
    // front or back leaves one, and a range over everything leaves none. A range that only touches
    // the end, or has another extension, changes nothing.
    struct Case
    {
        std::uint32_t address;
        std::uint32_t size;
        std::uint16_t extension;
        Entries want;
    } cases[] = {
        {0x104, 4, 0, {{0x100, 4, 0}, {0x108, 8, 0}}},
        {0x0F0, 0x14, 0, {{0x104, 0x0C, 0}}},
        {0x108, 0x20, 0, {{0x100, 8, 0}}},
        {0x0F0, 0x40, 0, {}},
        {0x110, 4, 0, {{0x100, 0x10, 0}}},
        {0x104, 4, 1, {{0x100, 0x10, 0}}},
    };
    for (const auto& c : cases) {
        AddressRangeSet set;
        set.insert(0x100, 0x10);
        set.remove(c.address, c.size, c.extension);
        EXPECT_EQ(set.entries(), c.want) << std::hex << c.address << "+" << c.size;
    }

    // Only the entries of the range's extension lose bytes.
    AddressRangeSet set;
    set.insert(0x100, 0x10, 0);
    set.insert(0x100, 0x10, 2);
    set.remove(0x0F0, 0x20, 0);
    EXPECT_EQ(set.entries(), (Entries{{0x100, 0x10, 2}}));
}

TEST(AddressRangeSet, EmptyRangesHoldAndCutNothing)
{
    AddressRangeSet set;
    set.insert(0x100, 0x10);
    set.insert(0x200, 0);
    // Lies inside the existing entry, while 0x200 lies apart. Neither may add an entry or split
    // one, and the removal of no bytes at 0x108 below must not split it either.
    set.insert(0x108, 0);
    EXPECT_EQ(set.entries(), (Entries{{0x100, 0x10, 0}}));
    EXPECT_FALSE(set.overlaps(0x1FF, 4));
    EXPECT_FALSE(set.overlaps(0x108, 0));

    set.remove(0x108, 0);
    EXPECT_EQ(set.entries(), (Entries{{0x100, 0x10, 0}}));
}

TEST(AddressRangeSet, RemoveOverSeveralEntriesAndAtTheTopOfTheAddresses)
{
    AddressRangeSet set;
    set.insert(0x100, 0x10);
    set.insert(0x120, 0x10);
    set.insert(0x140, 0x10);
    set.insert(0x120, 0x10, 1);
    // Removes 0x108 to 0x127: the back half of the first entry and the front half of the second.
    // The third entry and the one of extension 1 stay whole.
    set.remove(0x108, 0x20);
    EXPECT_EQ(set.entries(), (Entries{{0x100, 8, 0}, {0x128, 8, 0}, {0x140, 0x10, 0}, {0x120, 0x10, 1}}));
    set.remove(0, 0xFFFFFFFF, 0);
    EXPECT_EQ(set.entries(), (Entries{{0x120, 0x10, 1}}));

    // The last addresses of an extension.
    AddressRangeSet top;
    // The last byte covered is 0xFFFFFFFE, so the exclusive end 0xFFFFFFFF still fits in 32 bits.
    // Removing four bytes from 0xFFFFFFF4 leaves 4 bytes before the hole and 7 after it.
    top.insert(0xFFFFFFF0, 0x0F);
    top.remove(0xFFFFFFF4, 4);
    EXPECT_EQ(top.entries(), (Entries{{0xFFFFFFF0, 4, 0}, {0xFFFFFFF8, 7, 0}}));
    EXPECT_TRUE(top.overlaps(0xFFFFFFFE, 1));
    EXPECT_FALSE(top.overlaps(0xFFFFFFF4, 4));
    // Merged past what one entry holds, the entry still covers the extension's addresses.
    top.insert(0, 0xFFFFFFFF);
    ASSERT_EQ(top.entries().size(), 1u);
    EXPECT_TRUE(top.overlaps(0x80000000, 4));
    EXPECT_TRUE(top.overlaps(0xFFFFFFF0, 4));
}

TEST(AddressIndex, ObjectsAtTheTopOfTheAddressesAndAfterListsEmpty)
{
    kelmcom::testing::PlainObject last;
    kelmcom::testing::PlainObject next;
    AddressIndex index;
    // The end of extension 0 and the start of extension 1 lie next to each other when sorted by
    // extension and address. Each query must still find only the object of its own extension.
    index.add(at(0xFFFFFFF0, 0x0F), &last);
    index.add(at(0, 4, 1), &next);
    AddressIndex::Objects result;
    index.query(at(0xFFFFFFFE, 1), result);
    EXPECT_EQ(result, AddressIndex::Objects{&last});
    result.clear();
    index.query(at(0, 1, 1), result);
    EXPECT_EQ(result, AddressIndex::Objects{&next});

    // An object of another list loses its neighbours when their list is emptied.
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    auto add = [&](kelmcom::KynItemList& list, DataRef ref) {
        auto object = std::make_unique<kelmcom::testing::PlainObject>();
        object->setRef(ref);
        return static_cast<EcuObject*>(list.append(std::move(object)));
    };
    EcuObject* kept = add(document->parameters, at(0x100, 4));
    EcuObject* gone = add(document->options, at(0x100, 4));
    // Fills the kept list before the other list is emptied. Afterwards the old neighbour's pointer
    // must not come back, and the test does not use it again.
    ASSERT_EQ(kept->sameLocationObjects(), std::vector<EcuObject*>{gone});
    document->options.clear();
    EXPECT_TRUE(kept->sameLocationObjects().empty());
    EXPECT_EQ(document->objectsOverlapping(at(0x100, 4)), std::vector<EcuObject*>{kept});
    // Without an address an object has no neighbours, even among others without one.
    EcuObject* nowhere = add(document->tables, at(DataRef::NoAddress, 4));
    // Both objects carry the same reference without an address. Equal values alone must not make
    // them neighbours.
    add(document->maps, at(DataRef::NoAddress, 4));
    EXPECT_TRUE(nowhere->sameLocationObjects().empty());
}
