// Item identifier lists: the record walk over hand-made bytes, copies and joins.
#include "filebrowser_idlist.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kelm::IdList;
using kelm::IdListBytes;

// Three records of 4, 5 and 3 bytes, then the terminator.
const IdListBytes ThreeRecords{4, 0, 3, 'a', 5, 0, 3, 'b', 'c', 3, 0, 3, 0, 0};

// A record starts with its own length in two bytes, low byte first, and that length includes the
// two bytes. The records begin at offsets 0, 4 and 9, the terminator at 12, and the list ends at
// 14.
TEST(IdList, WalksAHandMadeListOfThreeRecords)
{
    const IdList list = ThreeRecords;
    EXPECT_EQ(kelm::idListCount(list), 3u);
    EXPECT_EQ(kelm::idListSize(list), 4u + 5u + 3u + 2u);
    // The last record is returned as a list of its own, so it gets a terminator; the parent
    // likewise ends in one after its last record is cut off.
    EXPECT_EQ(kelm::idListLast(list), (IdListBytes{3, 0, 3, 0, 0}));
    EXPECT_EQ(kelm::idListCloneParent(list), (IdListBytes{4, 0, 3, 'a', 5, 0, 3, 'b', 'c', 0, 0}));
    EXPECT_EQ(kelm::idListCount(kelm::idListCloneParent(list)), 2u);
    EXPECT_EQ(kelm::idListNext(ThreeRecords, 0), 4u);
    // idListNext may land on the terminator, here at 12, while idListNextRecord gives an offset
    // only if a record starts there. A loop over records has to use the right one of the two.
    EXPECT_EQ(kelm::idListNext(ThreeRecords, 9), 12u);
    EXPECT_EQ(kelm::idListNextRecord(ThreeRecords, 4), 9u);
    EXPECT_EQ(kelm::idListNextRecord(ThreeRecords, 9), std::nullopt) << "the next one is the terminator";
    EXPECT_EQ(kelm::idListNext(ThreeRecords, 12), std::nullopt) << "the terminator is no record";
}

TEST(IdList, CombiningKeepsOneTerminator)
{
    const IdList first = IdListBytes{4, 0, 3, 'a', 0, 0};
    const IdList second = IdListBytes{5, 0, 3, 'b', 'c', 0, 0};
    // The terminator of the first list is dropped: 4 bytes and 7 bytes make 11. Were it kept, a
    // walk would stop there and lose the second list.
    EXPECT_EQ(kelm::idListCombine(first, second), (IdListBytes{4, 0, 3, 'a', 5, 0, 3, 'b', 'c', 0, 0}));
    EXPECT_EQ(kelm::idListCombine(std::nullopt, second), second) << "a null first list counts as empty";
    // The two sides differ: a null second list makes the whole result null.
    EXPECT_EQ(kelm::idListCombine(first, std::nullopt), std::nullopt);
    // Bytes after the terminator are not copied.
    const IdList trailing = IdListBytes{4, 0, 3, 'a', 0, 0, 9, 9};
    EXPECT_EQ(kelm::idListClone(trailing), first);
}

TEST(IdList, MalformedListsAreInvalid)
{
    // A length below 3 is refused, as it leaves nothing beyond the length bytes, and a length past
    // the end would lead the walk out of the buffer.
    const struct Case {
        const char* what;
        IdListBytes bytes;
    } cases[] = {
        {"a record claiming 40 bytes in a 10-byte list", {40, 0, 3, 'a', 'b', 'c', 'd', 'e', 0, 0}},
        {"a record of two bytes", {2, 0, 0, 0}},
        {"a record of one byte", {1, 0, 0, 0}},
        {"no terminator", {4, 0, 3, 'a'}},
        {"half a terminator", {4, 0, 3, 'a', 0}},
        {"nothing at all", {}},
    };
    // All functions must agree on a malformed list. A size of 0 marks it as invalid, since even
    // the root has size 2, whereas a count of 0 alone could also mean the root.
    for (const Case& c : cases) {
        const IdList list = c.bytes;
        EXPECT_EQ(kelm::idListSize(list), 0u) << c.what;
        EXPECT_EQ(kelm::idListCount(list), 0u) << c.what;
        EXPECT_EQ(kelm::idListClone(list), std::nullopt) << c.what;
        EXPECT_EQ(kelm::idListLast(list), std::nullopt) << c.what;
        EXPECT_EQ(kelm::idListCloneParent(list), std::nullopt) << c.what;
        EXPECT_EQ(kelm::idListRecords(list), std::nullopt) << c.what;
    }
    EXPECT_EQ(kelm::idListNext(IdListBytes{40, 0, 3, 'a', 0, 0}, 0), std::nullopt);
    // Both sides are checked: a null first list does not let a malformed second one through, nor
    // does a valid second list excuse the first.
    EXPECT_EQ(kelm::idListCombine(std::nullopt, IdListBytes{40, 0, 3, 0, 0}), std::nullopt);
    EXPECT_EQ(kelm::idListCombine(IdListBytes{2, 0, 0, 0}, IdListBytes{0, 0}), std::nullopt);
}

// An offset is the caller's: one at, past or far past the end is no record, and never read.
TEST(IdList, NextFromOffsetsOutsideTheList)
{
    const IdListBytes bytes{4, 0, 3, 'a', 0, 0};
    const std::size_t far = std::numeric_limits<std::size_t>::max();
    // Offset 4 is the terminator, 5 its second byte, 6 the end and 7 beyond it. The two huge
    // values guard against wrapping: adding 2 to them gives 0 and 1, which a check of offset plus
    // 2 against the size would accept.
    for (const std::size_t offset : {std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{7}, far - 1, far}) {
        EXPECT_EQ(kelm::idListNext(bytes, offset), std::nullopt) << offset;
        EXPECT_EQ(kelm::idListNextRecord(bytes, offset), std::nullopt) << offset;
    }
    EXPECT_EQ(kelm::idListNext(bytes, 0), std::optional<std::size_t>(4));
    EXPECT_EQ(kelm::idListNextRecord(bytes, 0), std::nullopt) << "the next is the terminator";
}

TEST(IdList, TheRootAndNull)
{
    // The root is the terminator alone: a valid list without records. Its parent is itself, so
    // climbing by parents has to stop at a count of 0 and not wait for null.
    const IdList root = IdListBytes{0, 0};
    EXPECT_EQ(kelm::idListSize(root), 2u);
    EXPECT_EQ(kelm::idListCount(root), 0u);
    EXPECT_EQ(kelm::idListLast(root), root) << "the root's last is the root";
    EXPECT_EQ(kelm::idListCloneParent(root), root);
    EXPECT_EQ(kelm::idListSize(IdList()), 0u);
    EXPECT_EQ(kelm::idListClone(IdList()), std::nullopt);
    EXPECT_EQ(kelm::idListAllocZeroed(5), (IdListBytes(5, 0)));
}

TEST(IdList, RecordsRoundTrip)
{
    // The newline and the slash show that content is bounded by the record's length and not by a
    // separator character.
    const std::vector<kelm::IdRecord> records{
        {kelm::IdKind::Place, "computer"}, {kelm::IdKind::Mount, "/"}, {kelm::IdKind::Component, "a\nb"}};
    const auto back = kelm::idListRecords(kelm::idListFromRecords(records));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*back)[i].kind, records[i].kind);
        EXPECT_EQ((*back)[i].content, records[i].content);
    }
    // Two bytes can count to 65535 at most, so 70000 characters do not fit. The result must be
    // null, as a wrapped length would describe a shorter record and misplace everything after it.
    EXPECT_EQ(kelm::idListFromRecords({{kelm::IdKind::Component, std::string(70000, 'x')}}), std::nullopt)
        << "a record too long for its count";
}

} // namespace
