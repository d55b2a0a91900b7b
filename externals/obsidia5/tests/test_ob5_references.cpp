/*
 * Checks how items are searched for and how reference records are resolved to the first item, in
 * pre-order, that has the record's TID and key. Most tests run a list of steps: each changes the
 * tree through the public calls and then asks again, so that answers kept from before must follow
 * the change. Random runs compare the answers with a plain scan of the tree, for trees made by
 * calls and trees opened from an image. The last tests go at the index itself: its key maps, its
 * table of answers and reading by several threads.
 */
#include "test_ob5_fixture.h"
#include "test_ob5_persist.h"
#include "test_ob5_treefuzz.h"

#include "ob5_error.h"
#include "ob5_node.h"
#include "ob5_references.h"
#include "ob5_registry.h"
#include "ob5_session.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace ob5test;

namespace {

// Appends a page whose id is two bytes wide. The size of 0 leaves the width to the type declared
// for the VID.
OB5_Item page(OB5_Item parent, uint16_t id)
{
    OB5_Item p = append(parent, kTidPages);
    OB5_setValue(p, kVidIdNum, &id, 0);
    return p;
}

}

// The children are tried in their order among the pages: wide, p0, p1. The gauge in front of them
// is of another TID and is passed over.
TEST(Ob5Search, FindShallowComparesTheDeclaredSize)
{
    Store store;
    OB5_Item root = store.root();
    appendNamed(root, kTidGauge, "not a page");
    OB5_Item wide = append(root, kTidPages);
    const uint32_t one32 = 1;
    // On a little-endian machine the first two bytes of this value equal the key 1, so comparing
    // only the key's width would wrongly stop at this page.
    OB5_setValue(wide, kVidIdNum, &one32, 4);
    OB5_Item p0 = page(root, 0);
    OB5_Item p1 = page(root, 1);

    const uint16_t one = 1;
    const uint16_t nine = 9;
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &one), p1) << "a 4-byte value is not the 2-byte key";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &nine), nullptr);
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, nullptr), wide) << "no key: the first child";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidName, "x"), wide) << "no declared size: the first child";
    // Without a key the TID still has to match, and the root has no scalar.
    EXPECT_EQ(OB5_findShallow(root, kTidScalar, kVidIdNum, nullptr), nullptr);
    const uint16_t zero = 0;
    // A key of zero is a key like any other: it finds the page with id 0 and is not taken for a
    // missing key.
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &zero), p0);
}

// The root's type list is group, pages, gauge, so a walk meets the page inside the group before
// the page directly below the root. The shallow search sees only the latter.
TEST(Ob5Search, FindGoesDownInPreOrderBelowTheItem)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item group = appendNamed(root, kTidGroup, "group");
    OB5_Item shallow = page(root, 5);
    OB5_Item deep = page(group, 5);
    appendNamed(deep, kTidGauge, "needle");
    OB5_Item later = appendNamed(root, kTidGauge, "needle");

    const uint16_t five = 5;
    EXPECT_EQ(OB5_find(root, kTidPages, kVidIdNum, &five), deep) << "the group comes first in the type list";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &five), shallow);
    EXPECT_EQ(OB5_find(deep, kTidPages, kVidIdNum, &five), nullptr) << "the item itself is not below itself";
    EXPECT_EQ(OB5_findUtf8(root, kTidGauge, kVidName, "needle"), OB5_getItem(deep, kTidGauge, 0));
    // The page it starts from has no children, and the search neither goes up nor on to siblings.
    EXPECT_EQ(OB5_findUtf16(shallow, kTidGauge, kVidName, L"needle"), nullptr);
    // Moving an item to the place it already has is accepted and changes nothing.
    ASSERT_EQ(OB5_moveItem(root, kTidGroup, 0, 0), 0);
    // The group was the only item of its TID, so its old entry leaves the type list and the new
    // TID goes to the end. The gauge below the root is now met before the one inside the group.
    ASSERT_EQ(OB5_changeTid(group, kTidOther), 0);
    EXPECT_EQ(OB5_findUtf16(root, kTidGauge, kVidName, L"needle"), later) << "the group went to the end";
}

// A value counts as nonzero if any of its bytes is set, whatever its width, so {0, 0, 0, 2} is
// found and {0, 0} is not.
TEST(Ob5Search, FindNonZeroLooksAtEveryByteOfTheValueBelowTheItem)
{
    // Each kind of value on a page inside a group, in a store of its own.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
    } cases[] = {
        {"one zero byte", {0}, false},
        {"a zero of two bytes", {0, 0}, false},
        {"a set flag", {1}, true},
        {"a flag set to another byte", {0x80}, true},
        {"a later byte set", {0, 0, 0, 2}, true},
    };
    for (const Case& c : cases) {
        Store store;
        OB5_Item root = store.root();
        // Two levels down, so the search has to descend. The group has no value and must not stop
        // it.
        OB5_Item item = append(append(root, kTidGroup), kTidPages);
        OB5_setValue(item, kVidData, c.bytes.data(), c.bytes.size());
        // Of another TID, or set in another VID: never an answer.
        OB5_setValue(append(root, kTidGauge), kVidData, u16(7).data(), 2);
        // A page with the right TID but the number in another VID. Without it a search that
        // ignored the VID would still pass.
        OB5_setValue(append(root, kTidPages), kVidDataSize, u16(7).data(), 2);
        EXPECT_EQ(OB5_findNonZero(root, kTidPages, kVidData), c.found ? item : nullptr) << c.what;
        EXPECT_EQ(OB5_findNonZero(item, kTidPages, kVidData), nullptr) << c.what << ": the item is not below itself";
    }

    Store store;
    OB5_Item root = store.root();
    OB5_Item zero = append(root, kTidPages);
    // This page comes first in pre-order but holds zero, so it has to be passed over and must not
    // end the search.
    OB5_setValue(zero, kVidData, u16(0).data(), 2);
    OB5_Item group = append(root, kTidGroup);
    OB5_Item deep = append(append(group, kTidGroup), kTidPages);
    OB5_Item shallow = append(root, kTidPages);
    for (OB5_Item set : {deep, shallow})
        OB5_setValue(set, kVidData, u16(1).data(), 2);
    EXPECT_EQ(OB5_findNonZero(root, kTidPages, kVidData), shallow) << "the pages come first in the type list";
    EXPECT_EQ(OB5_findNonZero(group, kTidPages, kVidData), deep);
    // From here the same tree is asked again after each change: the answer moves from the shallow
    // page to the deep one and then to none.
    OB5_setValue(shallow, kVidData, u16(0).data(), 2);
    EXPECT_EQ(OB5_findNonZero(root, kTidPages, kVidData), deep) << "a value set back to zero";
    OB5_deleteValue(deep, kVidData);
    EXPECT_EQ(OB5_findNonZero(root, kTidPages, kVidData), nullptr);

    // A null start gives null and no crash.
    EXPECT_EQ(OB5_findNonZero(nullptr, kTidPages, kVidData), nullptr);
}

// The walk goes through the tree as a, aPages, aPagesX, a1, a2, a2x, a2xx, b, bx, c, cx, and the
// expected scalars are picked out of this order. Creation order and TID order would both give
// another list.
TEST(Ob5Search, MatchesComeInPreOrderAcrossTids)
{
    // Type lists that are in neither TID order nor the order of the names.
    Store store;
    OB5_Item root = store.root();
    OB5_Item a = appendNamed(root, kTidGauge, "x");
    OB5_Item b = appendNamed(root, kTidScalar, "x");
    OB5_Item a2 = appendNamed(root, kTidGauge, "x");
    OB5_Item aPages = appendNamed(a, kTidPages, "pages");
    OB5_Item a1 = appendNamed(a, kTidScalar, "x");
    OB5_Item aPagesX = appendNamed(aPages, kTidScalar, "x");
    OB5_Item bx = appendNamed(b, kTidScalar, "x");
    OB5_Item a2x = appendNamed(a2, kTidGauge, "x");
    OB5_Item a2xx = appendNamed(a2x, kTidScalar, "x");
    OB5_Item c = appendNamed(root, kTidGroup, "c");
    OB5_Item cx = appendNamed(c, kTidScalar, "x");

    const std::vector<OB5_Item> wantScalars = {aPagesX, a1, a2xx, b, bx, cx};
    const uint16_t id = 42;
    // Gives the scalars a common id as well, so that the search by number has the same matches as
    // the two searches by text.
    for (OB5_Item item : wantScalars)
        ASSERT_EQ(OB5_setValue(item, kVidIdNum, &id, 0), 0);
    // Three ways to ask for the same items. All must agree on the order.
    struct Finder
    {
        const char* what;
        std::function<OB5_Item(OB5_Item start)> find;
    } finders[] = {
        {"findUtf8", [](OB5_Item s) { return OB5_findUtf8(s, kTidScalar, kVidName, "x"); }},
        {"findUtf16", [](OB5_Item s) { return OB5_findUtf16(s, kTidScalar, kVidName, L"x"); }},
        {"find by a 2-byte key", [&](OB5_Item s) { return OB5_find(s, kTidScalar, kVidIdNum, &id); }},
    };
    for (const auto& f : finders) {
        // Each found item is taken out of the running by losing its name and key.
        std::vector<OB5_Item> found;
        // Runs until nothing is found. The bound of 10 ends the loop if an item that lost its keys
        // were found again and again; the comparison then fails on the longer list.
        for (OB5_Item item = f.find(root); item && found.size() < 10; item = f.find(root)) {
            found.push_back(item);
            OB5_setUtf8(item, kVidName, "done");
            OB5_deleteValue(item, kVidIdNum);
        }
        EXPECT_EQ(found, wantScalars) << f.what;
        // Name and id are put back for the next finder.
        for (OB5_Item item : wantScalars) {
            OB5_setUtf8(item, kVidName, "x");
            OB5_setValue(item, kVidIdNum, &id, 0);
        }
    }

    // A search never leaves the subtree it starts in, however it ends.
    EXPECT_EQ(OB5_findUtf8(aPages, kTidScalar, kVidName, "x"), aPagesX);
    EXPECT_EQ(OB5_findUtf8(aPagesX, kTidScalar, kVidName, "x"), nullptr);
    EXPECT_EQ(OB5_findUtf8(a1, kTidScalar, kVidName, "x"), nullptr);
    EXPECT_EQ(OB5_findUtf8(a, kTidScalar, kVidName, "x"), aPagesX);
    EXPECT_EQ(OB5_findUtf8(a2, kTidScalar, kVidName, "x"), a2xx);
    EXPECT_EQ(OB5_findUtf8(b, kTidGauge, kVidName, "x"), nullptr);
    // A null key asks for the first item of the TID, whatever its values.
    EXPECT_EQ(OB5_find(c, kTidScalar, kVidIdNum, nullptr), cx) << "no key: the first of the TID below";
}

// A reference is an ordinary child item holding its id, the TID of its target and a copy of the
// target's key. It stores no link, so it resolves by looking for a matching item each time.
TEST(Ob5References, CreateWritesARecordThatResolves)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item target = appendNamed(root, kTidScalar, "speed");
    OB5_Item other = appendNamed(root, kTidScalar, "rpm");

    ASSERT_EQ(OB5_createReference(owner, 3, kVidName, target), 0) << store.error();
    ASSERT_EQ(OB5_getItemCount(owner, kTidReference), 1);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    // The order of the values matters: id and target TID first, then the key, which is the first
    // value behind them that can name an item.
    EXPECT_EQ(valueList(record), (std::vector<uint16_t>{kVidRid, kVidRef, kVidName}));
    EXPECT_EQ(bytes(record, kVidRid), u16(3));
    EXPECT_EQ(bytes(record, kVidRef), u16(kTidScalar));
    EXPECT_EQ(bytes(record, kVidName), bytes(target, kVidName));
    EXPECT_EQ(OB5_getReference(owner, 3), target);
    EXPECT_EQ(OB5_getReferenceVid(owner, 3), kVidName);
    // Being an ordinary item, the record can also be found by its id with the plain search.
    EXPECT_EQ(OB5_findShallow(owner, kTidReference, kVidRid, u16(3).data()), record);

    // The record has its own copy of the name, so renaming the target breaks the reference until
    // the record is given the new name too.
    OB5_setUtf8(target, kVidName, "velocity");
    EXPECT_EQ(OB5_getReference(owner, 3), nullptr) << "the record still names the old text";
    OB5_setUtf8(record, kVidName, "velocity");
    EXPECT_EQ(OB5_getReference(owner, 3), target);
    EXPECT_EQ(referencesTo(target), std::vector<OB5_Item>{record});

    // The owner already has a record of id 3, which is written anew in place, so handles to it
    // stay good and no second record of that id appears.
    ASSERT_EQ(OB5_createReference(owner, 3, kVidName, other), 0);
    EXPECT_EQ(OB5_getItemCount(owner, kTidReference), 1) << "re-pointing rewrites the record";
    EXPECT_EQ(OB5_getItem(owner, kTidReference, 0), record);
    EXPECT_EQ(OB5_getReference(owner, 3), other);
    EXPECT_TRUE(referencesTo(target).empty());
    EXPECT_EQ(referencesTo(other), std::vector<OB5_Item>{record});

    // An id without a record gives null and VID 0.
    EXPECT_EQ(OB5_getReference(owner, 4), nullptr);
    EXPECT_EQ(OB5_getReferenceVid(owner, 4), 0);
}

// Re-pointing a record with another key VID must not leave the old key behind, because the first
// key in the record decides what it names.
TEST(Ob5References, RewritingARecordReplacesAllItsValues)
{
    Store store;
    OB5_Item owner = append(store.root(), kTidGauge);
    OB5_Item target = appendNamed(store.root(), kTidScalar, "speed");
    OB5_setValue(target, kVidUuid, "0123456789ABCDEF0123456789ABCDEF", 0);
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, target), 0);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    // A value that does not belong to a reference, added by hand to see that the rewrite drops it
    // too.
    OB5_setValue(record, 1008, "\x01", 1);

    // Same owner, id and target, but another key VID. The list below has lost both the name and
    // the extra value.
    ASSERT_EQ(OB5_createReference(owner, 1, kVidUuid, target), 0);
    EXPECT_EQ(valueList(record), (std::vector<uint16_t>{kVidRid, kVidRef, kVidUuid}));
    EXPECT_EQ(OB5_getReferenceVid(owner, 1), kVidUuid);
    EXPECT_EQ(OB5_getReference(owner, 1), target);
}

TEST(Ob5References, ResolutionFollowsEveryChange)
{
    // The owner comes first in pre-order, then A, then group G holding B; all candidates
    // are scalars named "T".
    Store store;
    Store elsewhere;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item a = appendNamed(root, kTidScalar, "T");
    OB5_Item g = appendNamed(root, kTidGroup, "G");
    OB5_Item b = appendNamed(g, kTidScalar, "T");
    // Filled in by steps further down, which is why the expected items are functions called after
    // the change and not values fixed when the table is built.
    OB5_Item c = nullptr;
    OB5_Item copy = nullptr;
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, a), 0);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    // Has the right name but lies in another session, so it is no candidate until a step copies it
    // under the owner.
    OB5_Item foreign = appendNamed(elsewhere.root(), kTidScalar, "T");

    // The steps build on each other and cannot be reordered. For instance, once A has been retyped
    // and back, its TID sits behind the group's in the root's list, so B keeps coming first
    // although A is named T again.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::function<OB5_Item()> want;
    } steps[] = {
        {"initially", [] {}, [&] { return a; }},
        {"rename A", [&] { OB5_setUtf8(a, kVidName, "U"); }, [&] { return b; }},
        {"rename A back", [&] { OB5_setUtf16(a, kVidName, L"T"); }, [&] { return a; }},
        {"delete A's name", [&] { OB5_deleteValue(a, kVidName); }, [&] { return b; }},
        {"name A again", [&] { OB5_setUtf8(a, kVidName, "T"); }, [&] { return a; }},
        {"retype A", [&] { OB5_changeTid(a, kTidOther); }, [&] { return b; }},
        {"retype A back, now after G", [&] { OB5_changeTid(a, kTidScalar); }, [&] { return b; }},
        {"add C after B", [&] { c = appendNamed(g, kTidScalar, "T"); }, [&] { return b; }},
        {"move C before B", [&] { OB5_moveItem(g, kTidScalar, 1, 0); }, [&] { return c; }},
        {"delete C", [&] { OB5_deleteItem(c); }, [&] { return b; }},
        {"copy a T under the owner", [&] { copy = OB5_copyItem(foreign, owner); }, [&] { return copy; }},
        {"delete the owner's scalars", [&] { OB5_deleteItems(owner, kTidScalar); }, [&] { return b; }},
        {"append an empty scalar to the owner", [&] { append(owner, kTidScalar); }, [&] { return b; }},
        {"and name it", [&] { OB5_setUtf8(OB5_getItem(owner, kTidScalar, 0), kVidName, "T"); },
         [&] { return OB5_getItem(owner, kTidScalar, 0); }},
        {"delete G's subtree and the owner's scalar",
         [&] {
             // With the group and the owner's scalar gone, A is the only holder left, so the
             // answer falls back to it.
             OB5_deleteItem(g);
             OB5_deleteItems(owner, kTidScalar);
         },
         [&] { return a; }},
        {"point the record at another TID", [&] { OB5_setValue(record, kVidRef, u16(kTidGroup).data(), 2); },
         [] { return OB5_Item{}; }},
        {"and back", [&] { OB5_setValue(record, kVidRef, u16(kTidScalar).data(), 2); }, [&] { return a; }},
        {"a record without its target TID", [&] { OB5_deleteValue(record, kVidRef); }, [] { return OB5_Item{}; }},
    };
    for (const auto& step : steps) {
        step.change();
        const OB5_Item want = step.want();
        // Asked by owner and id, then by the record itself, then backwards from the target: all
        // three must agree after each step. The backward question is left out when the record
        // names nothing.
        EXPECT_EQ(OB5_getReference(owner, 1), want) << step.what;
        EXPECT_EQ(OB5_resolveRecord(record), want) << step.what;
        if (want) {
            EXPECT_EQ(referencesTo(want), std::vector<OB5_Item>{record}) << step.what;
        }
    }
}

// Asking by owner and id takes the first record of that id, while resolving a record reads that
// record's own values, even if another one hides it.
TEST(Ob5References, ARecordResolvesOnItsOwn)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item speed = appendNamed(root, kTidScalar, "speed");
    OB5_Item rpm = appendNamed(root, kTidScalar, "rpm");
    ASSERT_EQ(OB5_createReference(owner, 2, kVidName, speed), 0) << store.error();
    // A second record of the same id, written by hand: only the first one answers for the id.
    OB5_Item first = OB5_getItem(owner, kTidReference, 0);
    OB5_Item second = append(owner, kTidReference);
    OB5_setValue(second, kVidRid, u16(2).data(), 2);
    OB5_setValue(second, kVidRef, u16(kTidScalar).data(), 2);
    OB5_setUtf8(second, kVidName, "rpm");
    // Has an id and a target TID but no key, so there is nothing to compare items with.
    OB5_Item keyless = append(owner, kTidReference);
    OB5_setValue(keyless, kVidRid, u16(3).data(), 2);
    OB5_setValue(keyless, kVidRef, u16(kTidScalar).data(), 2);

    EXPECT_EQ(OB5_resolveRecord(first), speed);
    EXPECT_EQ(OB5_getReference(owner, 2), speed);
    EXPECT_EQ(OB5_resolveRecord(second), rpm);
    EXPECT_EQ(OB5_resolveRecord(keyless), nullptr);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_OK) << "a record naming nothing is no failure";

    // A gauge is not a record. This is a wrong argument, unlike a record that simply names
    // nothing, and only this one sets an error.
    EXPECT_EQ(OB5_resolveRecord(owner), nullptr);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_INVALID_ARGUMENT) << "only a record resolves";
    EXPECT_EQ(OB5_resolveRecord(nullptr), nullptr);

    OB5_deleteItem(first);
    EXPECT_EQ(OB5_resolveRecord(first), nullptr) << "a deleted record";
    // With the first record deleted, the second one of id 2 moves up and answers for it.
    EXPECT_EQ(OB5_getReference(owner, 2), rpm);
}

TEST(Ob5References, ARecordAskedAgainAnswersForWhatItHoldsNow)
{
    // Records are resolved again and again: each answer must follow the record's own
    // values and must not pass to a record made after it in its place.
    Store store;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item speed = appendNamed(root, kTidScalar, "speed");
    OB5_Item rpm = appendNamed(root, kTidScalar, "rpm");
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, speed), 0) << store.error();
    // Asked for over and over through this variable, which a later step sets to the new record.
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::function<OB5_Item()> want;
    } steps[] = {
        {"as made", [] {}, [&] { return speed; }},
        {"its key names rpm", [&] { OB5_setUtf8(record, kVidName, "rpm"); }, [&] { return rpm; }},
        {"its key names nothing", [&] { OB5_setUtf8(record, kVidName, "none"); }, [] { return OB5_Item{}; }},
        {"its target TID goes", [&] {
             // The name is first set back to one that exists, so the null answer can only come
             // from the missing target TID.
             OB5_setUtf8(record, kVidName, "speed");
             OB5_deleteValue(record, kVidRef);
         }, [] { return OB5_Item{}; }},
        {"a new record after the deleted one", [&] {
             // The new record may take over the place of the deleted one, so an answer kept by
             // place alone would return the old target here.
             OB5_deleteItem(record);
             // An ASSERT inside the lambda ends only the lambda; the comparison in the loop still
             // runs and fails.
             ASSERT_EQ(OB5_createReference(owner, 1, kVidName, rpm), 0) << store.error();
             record = OB5_getItem(owner, kTidReference, 0);
         }, [&] { return rpm; }},
        {"the same key twice", [] {}, [&] { return rpm; }},
        {"an unrelated value changes", [&] { OB5_setUtf8(owner, kVidName, "renamed"); }, [&] { return rpm; }},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(OB5_resolveRecord(record), step.want()) << step.what;
    }
}

TEST(Ob5References, TargetKindsNotAskedForYetFollowChangesToo)
{
    // Three owners name targets of three kinds; only the first is asked for before the
    // changes, so the group is looked up for the first time after it was renamed.
    Store store;
    OB5_Item root = store.root();
    OB5_Item scalar = appendNamed(root, kTidScalar, "S");
    OB5_Item group = appendNamed(root, kTidGroup, "G");
    OB5_Item other = appendNamed(root, kTidOther, "O");
    // The third owner has no record at first and resolves to null until a step gives it one.
    OB5_Item owners[] = {append(root, kTidGauge), append(root, kTidGauge), append(root, kTidGauge)};
    ASSERT_EQ(OB5_createReference(owners[0], 1, kVidName, scalar), 0);
    ASSERT_EQ(OB5_createReference(owners[1], 1, kVidName, group), 0);
    // This first question comes before any change. It is put to the owner of the scalar only, so
    // the group's record has not been asked about yet.
    ASSERT_EQ(OB5_getReference(owners[0], 1), scalar);
    OB5_Item late = nullptr;
    OB5_Item earlier = nullptr;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        // One expected answer per owner. A group named G under the scalar comes before the one at
        // the root, because scalars stand before groups in the root's type list.
        std::function<std::vector<OB5_Item>()> want; // what each owner resolves to
    } steps[] = {
        {"rename the group", [&] { OB5_setUtf8(group, kVidName, "H"); },
         [&] { return std::vector<OB5_Item>{scalar, nullptr, nullptr}; }},
        {"a new group of the old name", [&] { late = appendNamed(root, kTidGroup, "G"); },
         [&] { return std::vector<OB5_Item>{scalar, late, nullptr}; }},
        {"one before it in pre-order", [&] { earlier = appendNamed(scalar, kTidGroup, "G"); },
         [&] { return std::vector<OB5_Item>{scalar, earlier, nullptr}; }},
        {"delete it", [&] { OB5_deleteItem(earlier); },
         [&] { return std::vector<OB5_Item>{scalar, late, nullptr}; }},
        {"the third owner names a kind no record named",
         [&] { ASSERT_EQ(OB5_createReference(owners[2], 1, kVidName, other), 0); },
         [&] { return std::vector<OB5_Item>{scalar, late, other}; }},
        {"retype it", [&] { OB5_changeTid(other, kTidScalar); },
         [&] { return std::vector<OB5_Item>{scalar, late, nullptr}; }},
    };
    for (const auto& step : steps) {
        step.change();
        const std::vector<OB5_Item> want = step.want();
        // The last owner is asked first, so the scalar that was looked up at the start is now the
        // last to be asked for.
        for (int o = 2; o >= 0; --o)
            EXPECT_EQ(OB5_getReference(owners[o], 1), want[static_cast<size_t>(o)]) << step.what << ", owner " << o;
    }
}

// Each case makes a reference that resolves, then replaces the key inside the record and sees
// whether it still names the target. For a text, ab NUL x and ab NUL y are both ab; as a data
// block they differ in the fourth byte.
TEST(Ob5References, KeysCompareAsTextOnlyForTextVids)
{
    struct Case
    {
        const char* what;
        uint16_t keyVid;
        // Given as std::string with explicit lengths where a NUL lies inside, since a plain
        // literal would end there.
        std::string targetBytes;
        std::string candidateBytes; // written over the target's copy in the record
        bool resolves;
    } cases[] = {
        {"a text ends at its NUL", kVidName, std::string("ab\0x", 4), std::string("ab\0y", 4), true},
        {"narrow and UTF-8 text name the same", kVidName, kDegreesUtf8, std::string("\xB0\x43\0", 3), true},
        {"a long text too", 1135, "\xC3\xA9", "\xE9", true},
        {"a data block compares every byte", kVidData, std::string("ab\0x", 4), std::string("ab\0y", 4), false},
        {"a data block that is equal", kVidData, std::string("ab\0x", 4), std::string("ab\0x", 4), true},
        {"a number compares its bytes", kVidIdNum, std::string("\x01\x00", 2), std::string("\x01\x00", 2), true},
        {"a number of another width", kVidIdNum, std::string("\x01\x00", 2), std::string("\x01\x00\x00\x00", 4), false},
        {"a UUID written narrow", kVidUuid, "0123456789ABCDEF0123456789ABCDEF",
         std::string("0123456789ABCDEF0123456789ABCDEF\0", 33), true},
    };
    for (const auto& c : cases) {
        Store store;
        OB5_Item owner = append(store.root(), kTidGauge);
        OB5_Item target = append(store.root(), kTidScalar);
        ASSERT_EQ(OB5_setValue(target, c.keyVid, c.targetBytes.data(), c.targetBytes.size()), 0) << c.what;
        ASSERT_EQ(OB5_createReference(owner, 1, c.keyVid, target), 0) << c.what << ": " << store.error();
        // Makes sure that the untouched copy of the key resolves, so a failure further down is due
        // to the replaced bytes.
        ASSERT_EQ(OB5_getReference(owner, 1), target) << c.what;
        OB5_Item record = OB5_getItem(owner, kTidReference, 0);
        ASSERT_EQ(OB5_setValue(record, c.keyVid, c.candidateBytes.data(), c.candidateBytes.size()), 0) << c.what;
        EXPECT_EQ(OB5_getReference(owner, 1), c.resolves ? target : nullptr) << c.what;
        // The search from the target back to its records must use the same comparison, or the two
        // directions would disagree.
        EXPECT_EQ(referencesTo(target).size(), c.resolves ? 1u : 0u) << c.what;
    }
}

// The index must notice a changed key whichever call wrote it. Each writer goes through the same
// renames, starting from E named U and A and B named T.
TEST(Ob5References, EveryWayOfWritingAKeyIsSeen)
{
    struct Writer
    {
        const char* what;
        // The VID that the writer fills, and the one the reference is keyed by. Inserting data
        // writes the data VID, the others write the name.
        uint16_t keyVid;
        std::function<int32_t(Store& store, OB5_Item dst, const std::string& key)> write;
    } writers[] = {
        {"setUtf8", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) { return OB5_setUtf8(dst, kVidName, key.c_str()); }},
        {"setUtf16", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) {
             // Widens each char on its own, which is enough for the one-letter ASCII keys used
             // here.
             const std::wstring text(key.begin(), key.end());
             return OB5_setUtf16(dst, kVidName, text.c_str());
         }},
        {"setValue", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) { return OB5_setValue(dst, kVidName, key.c_str(), 0); }},
        {"copyValue", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             // The donor carries the same name but is not a scalar, so it never becomes a
             // candidate itself.
             OB5_Item donor = appendNamed(store.root(), kTidOther, key.c_str());
             return OB5_copyValue(donor, dst, kVidName);
         }},
        {"copyValues", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             return OB5_copyValues(appendNamed(store.root(), kTidOther, key.c_str()), dst);
         }},
        {"copyContents", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             return OB5_copyContents(appendNamed(store.root(), kTidOther, key.c_str()), dst);
         }},
        {"copyItem of another session's root", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) {
             // A session that lasts only for this call. Its root merges into the destination,
             // which is why the copy returns the destination itself.
             Store donor;
             OB5_setUtf8(donor.root(), kVidName, key.c_str());
             return OB5_copyItem(donor.root(), dst) == dst ? 0 : 1;
         }},
        {"insertData", kVidData,
         [](Store&, OB5_Item dst, const std::string& key) {
             OB5_Location block = memoryLocation(key.data(), key.size());
             return OB5_insertData(dst, &block, 0);
         }},
    };
    for (const auto& w : writers) {
        // E comes first in pre-order, then A, then B; all three are scalars.
        Store store;
        OB5_Item owner = append(store.root(), kTidGauge);
        OB5_Item e = append(store.root(), kTidScalar);
        OB5_Item a = append(store.root(), kTidScalar);
        OB5_Item b = append(store.root(), kTidScalar);
        // Uses the writer under test for the starting names as well, so the first lookup already
        // reads what it wrote.
        ASSERT_EQ(w.write(store, e, "U"), 0) << w.what;
        ASSERT_EQ(w.write(store, a, "T"), 0) << w.what;
        ASSERT_EQ(w.write(store, b, "T"), 0) << w.what;
        ASSERT_EQ(OB5_createReference(owner, 1, w.keyVid, a), 0) << w.what << ": " << store.error();
        OB5_Item record = OB5_getItem(owner, kTidReference, 0);
        // Renaming A leaves B first; E stands in front of both, so it wins as soon as it is named
        // T; when E becomes V the answer is B again, and A in front of B takes it back at the end.
        struct Step
        {
            const char* what;
            OB5_Item item;
            const char* key;
            OB5_Item want;
        } steps[] = {
            {"A is renamed", a, "U", b},
            {"E takes the name", e, "T", e},
            {"E gives it up", e, "V", b},
            {"A takes it back", a, "T", a},
        };
        // This lookup comes before the steps on purpose: there has to be an answer already that
        // the next write can make stale.
        ASSERT_EQ(OB5_getReference(owner, 1), a) << w.what;
        for (const auto& step : steps) {
            ASSERT_EQ(w.write(store, step.item, step.key), 0) << w.what << ", " << step.what;
            EXPECT_EQ(OB5_getReference(owner, 1), step.want) << w.what << ", " << step.what;
            // The target's own list of records has to move along with the answer.
            EXPECT_EQ(referencesTo(step.want), std::vector<OB5_Item>{record}) << w.what << ", " << step.what;
        }
    }
}

// The order of the list is that of the records in the tree. The gauges at the root stand before
// the group, so both of theirs come before the nested one.
TEST(Ob5References, FindAllListsRecordsInPreOrder)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item target = appendNamed(root, kTidScalar, "speed");
    OB5_Item first = append(root, kTidGauge);
    OB5_Item group = append(root, kTidGroup);
    OB5_Item nested = append(group, kTidGauge);
    OB5_Item second = append(root, kTidGauge);
    // Made in a different order from the one expected, so a list in order of creation would fail.
    for (OB5_Item owner : {second, nested, first})
        ASSERT_EQ(OB5_createReference(owner, 2, kVidName, target), 0);
    // The record with id 1 is made after the one with id 2, and the records keep that order below
    // their owner.
    ASSERT_EQ(OB5_createReference(first, 1, kVidName, target), 0);

    const std::vector<OB5_Item> want = {OB5_getItem(first, kTidReference, 0), OB5_getItem(first, kTidReference, 1),
                                        OB5_getItem(second, kTidReference, 0), OB5_getItem(nested, kTidReference, 0)};
    EXPECT_EQ(referencesTo(target), want);
    OB5_Item two[2] = {};
    // Returns the full count of 4 although only two fit, so a caller can ask for the count first
    // and then size the array. Nothing is written past the second entry.
    EXPECT_EQ(OB5_findAllReferences(target, two, 2, 0), 4);
    EXPECT_EQ(two[1], want[1]);
    // The last argument must be 0 here; another value is refused with a count of 0 and an error.
    EXPECT_EQ(OB5_findAllReferences(target, two, 2, 1), 0);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_INVALID_ARGUMENT);
}

// A refusal must come before anything is written: neither an empty record nor half of one may stay
// below the owner.
TEST(Ob5References, RefusedReferencesWriteNothing)
{
    Store store;
    Store other;
    OB5_Item owner = append(store.root(), kTidGauge);
    OB5_Item unnamed = append(store.root(), kTidScalar);
    OB5_Item foreign = appendNamed(other.root(), kTidScalar, "foreign");
    // Compared after each case, so a leftover is found at the case that made it.
    const std::string before = dump(store.root());

    struct Case
    {
        const char* what;
        OB5_Item target;
        uint16_t keyVid;
        int32_t code;
    } cases[] = {
        {"target without the key", unnamed, kVidName, OB5_E_NOT_FOUND},
        {"target in another session", foreign, kVidName, OB5_E_WRONG_SESSION},
        {"the reference id as key", unnamed, kVidRid, OB5_E_INVALID_ARGUMENT},
        {"null target", nullptr, kVidName, OB5_E_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OB5_createReference(owner, 1, c.keyVid, c.target), c.code) << c.what;
        EXPECT_FALSE(store.error().empty()) << c.what;
        EXPECT_EQ(dump(store.root()), before) << c.what;
    }
}

TEST(Ob5References, TheFirstCandidateFollowsMovesRetypesAndDeletes)
{
    // Pre-order at the start: G1, o1, r1, a, H, b, G2, o2, r2, c, d. Every scalar is
    // named "T"; the owners' records name that, and each step asks before the next change.
    Store store;
    OB5_Item root = store.root();
    OB5_Item g1 = appendNamed(root, kTidGroup, "G1");
    OB5_Item o1 = append(g1, kTidGauge);
    OB5_Item a = appendNamed(g1, kTidScalar, "T");
    OB5_Item h = append(g1, kTidPages);
    OB5_Item b = appendNamed(h, kTidScalar, "T");
    OB5_Item g2 = appendNamed(root, kTidGroup, "G2");
    OB5_Item o2 = append(g2, kTidGauge);
    OB5_Item c = appendNamed(g2, kTidScalar, "T");
    OB5_Item d = appendNamed(root, kTidScalar, "T");
    // Both references are keyed by the name T, so they name whichever scalar comes first and not a
    // in particular.
    ASSERT_EQ(OB5_createReference(o1, 1, kVidName, a), 0);
    ASSERT_EQ(OB5_createReference(o2, 1, kVidName, a), 0);
    OB5_Item r1 = OB5_getItem(o1, kTidReference, 0);
    OB5_Item r2 = OB5_getItem(o2, kTidReference, 0);
    // Set by the step that copies d, and wanted by that step and the ones after it.
    OB5_Item x = nullptr;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::function<OB5_Item()> want;
        // Both records, in the order expected from the target. They stand below G1 and G2, so
        // moving or retyping a group swaps them even when the answer stays the same.
        std::vector<OB5_Item> records;
    } steps[] = {
        {"initially", [] {}, [&] { return a; }, {r1, r2}},
        {"move G2 before G1", [&] { OB5_moveItem(root, kTidGroup, 1, 0); }, [&] { return c; }, {r2, r1}},
        {"retype G2: its TID goes last in the root's list", [&] { OB5_changeTid(g2, kTidPages); },
         [&] { return a; }, {r1, r2}},
        {"retype a: it follows H", [&] { OB5_changeTid(a, kTidPages); }, [&] { return b; }, {r1, r2}},
        {"retype a back: scalars return after H's TID", [&] { OB5_changeTid(a, kTidScalar); }, [&] { return b; },
         {r1, r2}},
        {"delete b, the first", [&] { OB5_deleteItem(b); }, [&] { return a; }, {r1, r2}},
        {"rename a away", [&] { OB5_setUtf8(a, kVidName, "U"); }, [&] { return d; }, {r1, r2}},
        {"copy d under H, which comes before d", [&] { x = OB5_copyItem(d, h); }, [&] { return x; }, {r1, r2}},
        {"rename a back, after H", [&] { OB5_setUtf8(a, kVidName, "T"); }, [&] { return x; }, {r1, r2}},
        {"delete H holding the first", [&] { OB5_deleteItem(h); }, [&] { return a; }, {r1, r2}},
        {"retype G1: it follows G2", [&] { OB5_changeTid(g1, kTidPages); }, [&] { return d; }, {r2, r1}},
        {"move G1 before G2", [&] { OB5_moveItem(root, kTidPages, 1, 0); }, [&] { return d; }, {r1, r2}},
        {"delete d", [&] { OB5_deleteItem(d); }, [&] { return a; }, {r1, r2}},
        {"move G2 before G1 again", [&] { OB5_moveItem(root, kTidPages, 1, 0); }, [&] { return c; }, {r2, r1}},
    };
    for (const auto& step : steps) {
        step.change();
        // Taken after the change, then both owners are asked. They hold equal keys, so their
        // answers have to be the same item.
        const OB5_Item want = step.want();
        EXPECT_EQ(OB5_getReference(o1, 1), want) << step.what;
        EXPECT_EQ(OB5_getReference(o2, 1), want) << step.what;
        EXPECT_EQ(referencesTo(want), step.records) << step.what;
    }
}

// Which items are records and what they are keyed by depends on the present TID and values. The
// first key in the record's value order decides.
TEST(Ob5References, RecordsFollowTheirOwnValuesAndTid)
{
    // X is a record in all but its TID: reference id 1, target TID, then a name and an id.
    Store store;
    OB5_Item root = store.root();
    OB5_Item owner = append(root, kTidGauge);
    OB5_Item x = append(owner, kTidGauge);
    OB5_Item speed = appendNamed(root, kTidScalar, "speed");
    OB5_Item other = appendNamed(root, kTidScalar, "other");
    const uint16_t seven = 7;
    const uint16_t eight = 8;
    // The two scalars differ in name and in id, so the answer tells which of the record's two keys
    // was used.
    OB5_setValue(speed, kVidIdNum, &seven, 0);
    OB5_setValue(other, kVidIdNum, &eight, 0);
    OB5_setValue(x, kVidRid, u16(1).data(), 2);
    OB5_setValue(x, kVidRef, u16(kTidScalar).data(), 2);
    OB5_setUtf8(x, kVidName, "speed");
    // Id 8 belongs to the scalar called other, while the name set just before says speed: the two
    // keys disagree on purpose.
    OB5_setValue(x, kVidIdNum, &eight, 0);

    // After the name is deleted the id is the first key. When the name is set again it goes behind
    // the id, so the record still names other.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        OB5_Item want;
    } steps[] = {
        {"not a record yet", [] {}, nullptr},
        {"retyped into a record: keyed by its name", [&] { OB5_changeTid(x, kTidReference); }, speed},
        {"its name goes: keyed by its id", [&] { OB5_deleteValue(x, kVidName); }, other},
        {"the name comes back after the id", [&] { OB5_setUtf8(x, kVidName, "speed"); }, other},
        {"retyped out of the records", [&] { OB5_changeTid(x, kTidGauge); }, nullptr},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(OB5_getReference(owner, 1), step.want) << step.what;
        for (OB5_Item target : {speed, other}) {
            // The record must be listed by the target it resolves to and by that one alone.
            const std::vector<OB5_Item> want = target == step.want ? std::vector<OB5_Item>{x} : std::vector<OB5_Item>{};
            EXPECT_EQ(referencesTo(target), want) << step.what;
        }
    }
}

// An empty string from run() means that no difference was found; otherwise its text is shown
// together with the seed, which repeats the run.
TEST(Ob5References, RandomChangesAgreeWithABruteForceSearch)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        TreeFuzz fuzz(seed);
        EXPECT_EQ(fuzz.run(250), "") << "seed " << seed;
    }
}

namespace {

// Serves one value's bytes as a session's file, until it is broken.
class BreakableFile : public ob5::BlockReader
{
public:
    // Takes the bytes over, so the reader owns what it serves.
    explicit BreakableFile(std::string bytes) : m_bytes(std::move(bytes)) {}

    // Describes the whole string as one block. The cast is fine for the few bytes used here.
    ob5::FileBlock block() const { return {0, static_cast<uint32_t>(m_bytes.size()), 0}; }
    // Copies from the start of the string plus offset. It does not check the range, so reads have
    // to stay inside the block handed out above.
    void read(const ob5::FileBlock&, uint64_t offset, void* dst, size_t count) const override
    {
        if (broken)
            ob5::fail(OB5_E_CORRUPT_FILE, "the block cannot be read");
        std::memcpy(dst, m_bytes.data() + offset, count);
    }

    // Switched by the test while the session holds this reader. Atomic, because read() is const
    // and may be called from wherever the session reads.
    std::atomic<bool> broken{false};

private:
    std::string m_bytes;
};

}

TEST(Ob5References, AKeyThatCannotBeReadFailsTheLookupInsteadOfBeingSkipped)
{
    // Root: an empty group G, then scalars M (named "T" in memory) and F (named "T" in the
    // file). A copy of F lands in G, before M, while the file cannot be read.
    Store store;
    // Shared, so that the test can still switch the reader after handing it to the session.
    auto file = std::make_shared<BreakableFile>(std::string("T\0", 2));
    // The tree is built from nodes directly, because the public calls would store the name in
    // memory, and one item here must have its name in the file.
    auto tree = std::make_unique<ob5::Node>(0);
    tree->appendChild(std::make_unique<ob5::Node>(kTidGroup));
    auto memoryNamed = std::make_unique<ob5::Node>(kTidScalar);
    memoryNamed->values.set(kVidName, ob5::Value::copyOf(std::string("T\0", 2)));
    tree->appendChild(std::move(memoryNamed));
    auto fileNamed = std::make_unique<ob5::Node>(kTidScalar);
    fileNamed->values.set(kVidName, ob5::Value::inFile(file->block()));
    tree->appendChild(std::move(fileNamed));
    // The session takes over the tree and shares the reader, so item handles are fetched only
    // after this line.
    ob5::findSession(store.session())->replaceContent(std::move(tree), file);
    OB5_Item root = store.root();
    OB5_Item g = OB5_getItem(root, kTidGroup, 0);
    OB5_Item m = OB5_getItem(root, kTidScalar, 0);
    OB5_Item f = OB5_getItem(root, kTidScalar, 1);
    OB5_Item owner = append(root, kTidGauge);
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, f), 0) << store.error();
    // M stands before F and has the same name, so it answers although the reference was made from
    // F. This lookup also reads F's key while the file still works.
    ASSERT_EQ(OB5_getReference(owner, 1), m);

    file->broken = true;
    // Needs no bytes, since both items can refer to the same place in the file. The index,
    // however, has not seen the new item's key and cannot read it now.
    OB5_Item copy = OB5_copyItem(f, g);
    ASSERT_NE(copy, nullptr) << "a copy in the same session leaves the file's bytes unread";
    EXPECT_EQ(OB5_getReference(owner, 1), nullptr) << "the copy may hold the key, so M is not known to be first";
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_CORRUPT_FILE);
    // The question from the other side must not list the record for M either, because M may not be
    // the first holder any more.
    EXPECT_EQ(OB5_findAllReferences(m, nullptr, 0, 0), 0);

    file->broken = false;
    // The failure must not be remembered: once the file can be read, the copy in G is found to
    // hold the key and comes before M.
    EXPECT_EQ(OB5_getReference(owner, 1), copy) << "the next lookup rebuilds what it needs";
    EXPECT_EQ(referencesTo(copy), std::vector<OB5_Item>{OB5_getItem(owner, kTidReference, 0)});
}

namespace {

// Records resolved again and again while the tree changes around them: every record is
// asked twice after each change, and every answer is compared with a scan of the tree.
// Targets are keyed by a name (text) or a 2-byte id, with few distinct keys so that the
// first of several holders matters; values no record names change too.
class RepeatedResolves
{
public:
    // Made by calls, or saved and opened again: an opened tree starts with its items by TID
    // as the open gathered them, which the first lookup and the searches of the whole tree
    // use until the tree's shape changes. Opened trees also meet empty items appended
    // several at once, and have their searches checked too.
    enum class Start { kMade, kOpened };

    // Builds three groups, twelve items in them that may get keys, and ten records spread over
    // items that are not records.
    explicit RepeatedResolves(uint32_t seed, Start start = Start::kMade) : m_rng(seed), m_opened(start == Start::kOpened)
    {
        OB5_Item root = m_store.root();
        for (int i = 0; i < 3; ++i)
            append(root, kTidGroup);
        for (int i = 0; i < 12; ++i)
            keyed(append(OB5_getItem(root, kTidGroup, static_cast<int32_t>(pick(3))), pick(2) ? kTidScalar : kTidGauge));
        for (int i = 0; i < 10; ++i)
            record(any(plain()));
        if (m_opened) {
            // The session is opened from its own saved image, which replaces its tree. Handles
            // from before are not used again; run() selects its items anew.
            const Bytes image = savedImage(m_store.session());
            EXPECT_EQ(openImage(m_store.session(), image), 0) << m_store.error();
        }
    }

    // Returns an empty string when all answers agreed, or the step and the change after which the
    // first wrong one came.
    std::string run(int steps)
    {
        // Asked before any change, the first lookup and the searches read what the open
        // gathered; asked after one, what is left of it or a walk.
        if (m_opened && pick(2)) {
            // Only some of the opened trees are asked before the first change, so that both states
            // of the index meet that change.
            if (const std::string wrong = check(); !wrong.empty())
                return "before any change: " + wrong;
        }
        for (int step = 0; step < steps; ++step) {
            const std::string what = change();
            const std::string wrong = check();
            if (!wrong.empty())
                return "after step " + std::to_string(step) + " (" + what + "): " + wrong;
        }
        return {};
    }

private:
    // A number from 0 to n - 1. The caller makes sure that n is not 0, since n - 1 would wrap
    // around.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    template <class T>
    const T& any(const std::vector<T>& v)
    {
        // Returns a reference into the list, so a list made for the call lives only to the end of
        // the caller's full expression. An empty list is not allowed.
        return v[pick(v.size())];
    }

    // Splits the tree in pre-order into records and other items. The root is among the others, so
    // that list is never empty.
    std::vector<OB5_Item> select(bool records) const
    {
        std::vector<OB5_Item> out;
        for (OB5_Item item : preOrder(m_store.root())) {
            if ((OB5_getTid(item, nullptr) == kTidReference) == records)
                out.push_back(item);
        }
        return out;
    }
    std::vector<OB5_Item> plain() const { return select(false); }
    std::vector<OB5_Item> records() const { return select(true); }

    // Only three names for all items and records, so most keys have several holders. The temporary
    // list lives until the call has returned.
    void setName(OB5_Item item) { OB5_setUtf8(item, kVidName, any(std::vector<std::string>{"a", "b", "c"}).c_str()); }
    void setId(OB5_Item item)
    {
        // From 1 to 3, for the same reason.
        const uint16_t id = static_cast<uint16_t>(1 + pick(3));
        OB5_setValue(item, kVidIdNum, &id, 0);
    }
    // Name and id are each given in two of three cases, so some items have both, some one and
    // about one in nine neither.
    void keyed(OB5_Item item)
    {
        if (pick(3))
            setName(item);
        if (pick(3))
            setId(item);
    }
    // Writes the record value by value, where createReference would need a target. It may
    // therefore name a key that no item holds.
    void record(OB5_Item owner)
    {
        OB5_Item r = append(owner, kTidReference);
        OB5_setValue(r, kVidRid, u16(static_cast<uint16_t>(1 + pick(2))).data(), 2);
        OB5_setValue(r, kVidRef, u16(pick(2) ? kTidScalar : kTidGauge).data(), 2);
        if (pick(2))
            setName(r);
        else
            setId(r);
    }

    // Makes one random change and returns its name for the failure message. Both lists are taken
    // afresh, because the step before may have deleted items.
    std::string change()
    {
        const std::vector<OB5_Item> items = plain();
        const std::vector<OB5_Item> recs = records();
        const uint16_t tids[] = {kTidScalar, kTidGauge};
        OB5_Item item = any(items);
        // Numbers 14 and 15 come up only in opened trees; 13 falls to the default branch.
        switch (pick(m_opened ? 16 : 14)) {
        case 14:
            // Stops growing the tree at 60 items, since each check scans it in full. The copies
            // below keep to the same limit.
            if (items.size() < 60)
                OB5_appendItems(item, tids[pick(2)], static_cast<int32_t>(1 + pick(3)));
            return "append empty items";
        case 15:
            if (!recs.empty()) {
                // The target of a record goes, and another record names an item far off.
                const OB5_Item target = OB5_resolveRecord(any(recs));
                // The root has TID 0 and cannot be deleted, and a record may also resolve to
                // nothing.
                if (target && OB5_getTid(target, nullptr) != 0)
                    OB5_deleteItem(target);
                // May be refused, when the chosen target has no name. The result is ignored,
                // because a refusal writes nothing and the check afterwards holds either way.
                OB5_createReference(any(items), static_cast<uint16_t>(1 + pick(2)), kVidName, any(items));
            }
            return "delete a target, reference another";
        case 0:
            setName(item);
            return "name";
        case 1:
            setId(item);
            return "id";
        case 2:
            // Deleting a key that the item does not have is a valid step too; the answers then
            // just stay the same.
            OB5_deleteValue(item, pick(2) ? kVidName : kVidIdNum);
            return "key deleted";
        // Two numbers lead here, so this change comes up twice as often as the others. When there
        // are no records at all, the test for an empty list keeps any() from being called on it.
        case 3:
        case 4:
            // A value no record names, on an item or on a record behind its key.
            OB5_setValue(recs.empty() || pick(2) ? item : any(recs), kVidData, u16(static_cast<uint16_t>(pick(100))).data(), 2);
            return "unnamed value";
        case 5: {
            const std::vector<uint16_t> list = typeList(item);
            if (list.empty())
                return "move nothing";
            // The TID comes from the item's own type list, so at least one child has it and the
            // count handed to pick() below is not 0.
            const uint16_t tid = any(list);
            const auto n = OB5_getItemCount(item, tid);
            OB5_moveItem(item, tid, static_cast<int32_t>(pick(n)), static_cast<int32_t>(pick(n)));
            return "move";
        }
        case 6:
            // The root keeps its TID. The new TID may be the old one, which gives a change that
            // changes nothing.
            if (OB5_getTid(item, nullptr) != 0)
                OB5_changeTid(item, tids[pick(2)]);
            return "change TID";
        case 7:
            // Leaves a remainder of the tree standing, as a deletion takes the whole subtree with
            // it.
            if (items.size() > 8 && OB5_getTid(item, nullptr) != 0)
                OB5_deleteItem(item);
            return "delete";
        case 8:
            keyed(append(item, tids[pick(2)]));
            return "append";
        case 9:
            record(item);
            return "record";
        case 10:
            if (!recs.empty()) {
                OB5_Item r = any(recs);
                // Changes either the record's key or the TID it looks for. A name given to a
                // record keyed by id is stored behind the id and does not take over.
                switch (pick(3)) {
                case 0:
                    setName(r);
                    break;
                case 1:
                    setId(r);
                    break;
                default:
                    OB5_setValue(r, kVidRef, u16(tids[pick(2)]).data(), 2);
                }
            }
            return "edit a record";
        case 11:
            if (!recs.empty())
                OB5_deleteItem(any(recs));
            return "delete a record";
        case 12:
            if (items.size() < 60)
                OB5_copyItem(item, any(items));
            return "copy";
        default:
            // Values are copied between any two items, the root included, and source and
            // destination may be the same.
            OB5_copyValues(item, any(items));
            return "copy values";
        }
    }

    std::string check() const
    {
        // Built from the tree as it is now and without the index, so it cannot share a mistake
        // with the lookups it judges.
        const ReferenceOracle oracle(m_store.root());
        // The first round may have to work an answer out, the second can be served from what was
        // kept, and both must be right.
        for (int round = 0; round < 2; ++round) {
            for (OB5_Item r : records()) {
                if (OB5_resolveRecord(r) != oracle.resolve(r))
                    return "resolveRecord(" + handleText(r) + "), round " + std::to_string(round);
            }
        }
        // Searches are compared only for opened trees, where they draw on the items gathered by
        // the open.
        return m_opened ? checkSearches(oracle.items()) : std::string{};
    }

    // Every search of the whole tree against the items in pre-order.
    std::string checkSearches(const std::vector<OB5_Item>& items) const
    {
        OB5_Item root = m_store.root();
        // The last TID is one that no step hands out, so for it the list stays empty and each
        // search has to come back with nothing.
        for (const uint16_t tid : {kTidScalar, kTidGauge, kTidGroup, kTidReference, kTidOther}) {
            std::vector<OB5_Item> want;
            for (OB5_Item item : items) {
                if (item != root && OB5_getTid(item, nullptr) == tid)
                    want.push_back(item);
            }
            if (visited(root, tid) != want)
                return "visitItemsOfType(" + std::to_string(tid) + ")";
            // Gives the first wanted item that passes the test, or null. This is the plain
            // definition of what each search below must return.
            const auto first = [&](auto&& pass) -> OB5_Item {
                const auto at = std::find_if(want.begin(), want.end(), pass);
                return at == want.end() ? nullptr : *at;
            };
            // No item is ever named d, so this one checks a search that goes through the whole
            // tree in vain.
            for (const char* name : {"a", "b", "c", "d"}) {
                const OB5_Item named = first([&](OB5_Item item) {
                    // The handle is tested first, so that an item without a name is not mistaken
                    // for one whose name is empty.
                    return OB5_valueHandle(item, kVidName) && utf8(item, kVidName) == name;
                });
                if (OB5_findUtf8(root, tid, kVidName, name) != named)
                    return "findUtf8(" + std::to_string(tid) + ", " + name + ")";
            }
            // An item without an id, or with one of another width, gives no number here and so
            // matches none of the three.
            for (uint16_t id = 1; id <= 3; ++id) {
                const OB5_Item numbered = first([&](OB5_Item item) { return u16Value(item, kVidIdNum) == id; });
                if (OB5_find(root, tid, kVidIdNum, &id) != numbered)
                    return "find(" + std::to_string(tid) + ", id " + std::to_string(id) + ")";
            }
            // The unnamed values are random numbers below 100, so some are 0. Those and missing
            // ones count alike as not set.
            if (OB5_findNonZero(root, tid, kVidData) != first([](OB5_Item item) { return u16Value(item, kVidData).value_or(0) != 0; }))
                return "findNonZero(" + std::to_string(tid) + ")";
        }
        return checkSearchesBelowItems(items);
    }

    // Searches below an item pick its stretch out of the gathered items: every item as the
    // start, against the items of the TID that have it among their ancestors. References
    // nest below each other, so their stretches begin and end at every depth.
    std::string checkSearchesBelowItems(const std::vector<OB5_Item>& items) const
    {
        // Climbs from the item to the root. It begins at the parent, so an item is not below
        // itself, just as the searches see it.
        const auto below = [](OB5_Item item, OB5_Item start) {
            for (OB5_Item above = OB5_getParent(item); above; above = OB5_getParent(above)) {
                if (above == start)
                    return true;
            }
            return false;
        };
        for (OB5_Item start : items) {
            // Searches from the root have been compared already.
            if (start == m_store.root())
                continue;
            // References are taken because the random changes place them below other items at all
            // depths, scalars because they hold most of the names.
            for (const uint16_t tid : {kTidReference, kTidScalar}) {
                std::vector<OB5_Item> want;
                for (OB5_Item item : items) {
                    if (OB5_getTid(item, nullptr) == tid && below(item, start))
                        want.push_back(item);
                }
                const std::string where = "(" + std::to_string(tid) + ") below " + handleText(start);
                if (visited(start, tid) != want)
                    return "visitItemsOfType" + where;
                const auto named = std::find_if(want.begin(), want.end(), [](OB5_Item item) {
                    return OB5_valueHandle(item, kVidName) && utf8(item, kVidName) == "a";
                });
                if (OB5_findUtf8(start, tid, kVidName, "a") != (named == want.end() ? nullptr : *named))
                    return "findUtf8" + where;
            }
        }
        return {};
    }

    // Collects what the visit hands out, in its order. The callback is a plain function pointer
    // without captures, so the list travels through the context argument.
    static std::vector<OB5_Item> visited(OB5_Item start, uint16_t tid)
    {
        std::vector<OB5_Item> out;
        OB5_visitItemsOfType(
            start, tid, [](void* context, OB5_Item item, OB5_Item, uint16_t) { static_cast<std::vector<OB5_Item>*>(context)->push_back(item); },
            &out);
        return out;
    }

    Store m_store;
    std::mt19937 m_rng;
    // Decides on the two extra kinds of change and on whether searches are checked.
    bool m_opened;
};

}

// Long runs on trees made by calls, four seeds of 300 steps each. The index lives through many
// changes here instead of being built for each.
TEST(Ob5References, RepeatedResolvesBetweenRandomChangesAgreeWithAScan)
{
    for (const uint32_t seed : {11u, 12u, 13u, 14u}) {
        RepeatedResolves fuzz(seed);
        EXPECT_EQ(fuzz.run(300), "") << "seed " << seed;
    }
}

// An opened tree's lookups and searches start from the items its open gathered, which must
// lapse with the first change of the tree's shape, whichever it is.
TEST(Ob5References, LookupsAndSearchesOfAnOpenedTreeAgreeWithAScanAfterRandomChanges)
{
    // Short runs, many of them: the gathered items last only until the first change of shape.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Six steps per tree are enough, since what the open gathered rarely outlives them; the
        // 300 seeds bring the variety of first changes.
        RepeatedResolves fuzz(seed, RepeatedResolves::Start::kOpened);
        EXPECT_EQ(fuzz.run(6), "") << "seed " << seed;
    }
}

namespace {

// Root: an empty group G, scalars "a", "b", "a", gauges of ids 1 and 2, and an owner whose
// records name scalars by name and gauges by id; one names nothing.
void buildNamedTree(OB5_Item root)
{
    // Stands first and is empty, so a scalar added to it later comes before all others in
    // pre-order.
    append(root, kTidGroup);
    for (const char* name : {"a", "b", "a"})
        appendNamed(root, kTidScalar, name);
    for (const uint16_t id : {uint16_t{1}, uint16_t{2}}) {
        OB5_Item gauge = append(root, kTidGauge);
        OB5_setValue(gauge, kVidIdNum, &id, 0);
    }
    OB5_Item owner = append(root, kTidOther);
    // Writes the key last, behind the id and the target TID, which is the order that
    // createReference gives a record.
    const auto record = [owner](uint16_t rid, uint16_t tid, uint16_t keyVid, const std::vector<uint8_t>& key) {
        OB5_Item r = append(owner, kTidReference);
        OB5_setValue(r, kVidRid, u16(rid).data(), 2);
        OB5_setValue(r, kVidRef, u16(tid).data(), 2);
        OB5_setValue(r, keyVid, key.data(), key.size());
    };
    record(1, kTidScalar, kVidName, {'a', 0});
    record(2, kTidScalar, kVidName, {'b', 0});
    // No scalar is called c at the start, so this record names nothing until a case adds or
    // renames one.
    record(3, kTidScalar, kVidName, {'c', 0});
    record(4, kTidGauge, kVidIdNum, u16(1));
    record(5, kTidGauge, kVidIdNum, u16(2));
    // The same key as the second record, so one change has to reach the answers of two records.
    record(6, kTidScalar, kVidName, {'b', 0});
}

OB5_Item nth(OB5_Item parent, uint16_t tid, int32_t index) { return OB5_getItem(parent, tid, index); }
// Counts from 0, while the messages and the ids in the tree count from 1.
OB5_Item recordOf(OB5_Item root, int32_t index) { return nth(nth(root, kTidOther, 0), kTidReference, index); }

// Lists the records whose answer differs from a fresh scan, asking each one twice. An empty string
// means that all agree.
std::string wrongAnswers(OB5_Item root)
{
    const ReferenceOracle oracle(root);
    std::string wrong;
    for (int round = 0; round < 2; ++round) {
        for (int32_t i = 0; i < 6; ++i) {
            OB5_Item r = recordOf(root, i);
            // A lookup by index gives null when a case has left fewer than six records, and such a
            // place is skipped.
            if (r && OB5_resolveRecord(r) != oracle.resolve(r))
                wrong += " record " + std::to_string(i + 1) + " (round " + std::to_string(round) + ")";
        }
    }
    return wrong;
}

}

// The first lookup notes the answers of every record at once; each later change must reach
// those noted answers as it reaches answers asked for, in a tree made by calls and in one
// opened from its saved image (whose keys stay in the image).
TEST(Ob5References, AnswersNotedByTheFirstLookupFollowEveryLaterChange)
{
    struct Case
    {
        const char* what;
        std::function<void(OB5_Item root)> change;
        // Brings the old answers back, though not always the old tree: a deleted holder is
        // replaced by a new one inside the group. The oracle is built again each time, so that
        // makes no difference.
        std::function<void(OB5_Item root)> undo;
    } cases[] = {
        {"nothing", [](OB5_Item) {}, [](OB5_Item) {}},
        {"the first holder's key changes",
         [](OB5_Item root) { OB5_setUtf8(nth(root, kTidScalar, 0), kVidName, "c"); },
         [](OB5_Item root) { OB5_setUtf8(nth(root, kTidScalar, 0), kVidName, "a"); }},
        {"a gauge id changes",
         [](OB5_Item root) { OB5_setValue(nth(root, kTidGauge, 0), kVidIdNum, u16(2).data(), 2); },
         [](OB5_Item root) { OB5_setValue(nth(root, kTidGauge, 0), kVidIdNum, u16(1).data(), 2); }},
        {"the first holder is deleted",
         [](OB5_Item root) { OB5_deleteItem(nth(root, kTidScalar, 0)); },
         [](OB5_Item root) { appendNamed(nth(root, kTidGroup, 0), kTidScalar, "a"); }},
        {"an earlier holder is added",
         [](OB5_Item root) { appendNamed(nth(root, kTidGroup, 0), kTidScalar, "b"); },
         [](OB5_Item root) { OB5_deleteItem(nth(nth(root, kTidGroup, 0), kTidScalar, 0)); }},
        {"a holder of a key no item had is added",
         [](OB5_Item root) { appendNamed(root, kTidScalar, "c"); },
         [](OB5_Item root) { OB5_deleteItem(nth(root, kTidScalar, 3)); }},
        {"holders are reordered",
         [](OB5_Item root) { OB5_moveItem(root, kTidScalar, 0, 2); },
         [](OB5_Item root) { OB5_moveItem(root, kTidScalar, 2, 0); }},
        {"a holder changes TID",
         [](OB5_Item root) { OB5_changeTid(nth(root, kTidScalar, 0), kTidGauge); },
         [](OB5_Item root) { OB5_changeTid(nth(root, kTidGauge, 2), kTidScalar); }},
        {"a record's key changes",
         [](OB5_Item root) { OB5_setUtf8(recordOf(root, 1), kVidName, "a"); },
         [](OB5_Item root) { OB5_setUtf8(recordOf(root, 1), kVidName, "b"); }},
        {"a record names another TID",
         [](OB5_Item root) { OB5_setValue(recordOf(root, 0), kVidRef, u16(kTidGauge).data(), 2); },
         [](OB5_Item root) { OB5_setValue(recordOf(root, 0), kVidRef, u16(kTidScalar).data(), 2); }},
        {"a record loses its key",
         [](OB5_Item root) { OB5_deleteValue(recordOf(root, 3), kVidIdNum); },
         [](OB5_Item root) { OB5_setValue(recordOf(root, 3), kVidIdNum, u16(1).data(), 2); }},
        {"a record is deleted and a new one takes its place",
         [](OB5_Item root) {
             // Deleting one of six records leaves five, so the new one goes to index 5. The undo
             // step finds it there and names it c, so that it names nothing again.
             OB5_deleteItem(recordOf(root, 2));
             OB5_createReference(nth(root, kTidOther, 0), 3, kVidName, nth(root, kTidScalar, 1));
         },
         [](OB5_Item root) { OB5_setUtf8(recordOf(root, 5), kVidName, "c"); }},
        {"a value no record names changes",
         [](OB5_Item root) { OB5_setValue(nth(root, kTidScalar, 1), kVidData, u16(9).data(), 2); },
         [](OB5_Item root) { OB5_deleteValue(nth(root, kTidScalar, 1), kVidData); }},
    };
    for (const bool opened : {false, true}) {
        for (const Case& c : cases) {
            // A new tree for each case, so the first lookup happens again and no case depends on
            // the one before.
            Store made;
            buildNamedTree(made.root());
            Store reopened;
            if (opened) {
                // The image is opened into a second session. The first one stays as it was and
                // only serves as the source.
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
            }
            // From here on both kinds of tree go through the same steps.
            OB5_Item root = opened ? reopened.root() : made.root();
            const std::string where = std::string(c.what) + (opened ? ", opened" : ", made");
            // One record asked for builds the index; the others are only noted.
            ASSERT_NE(OB5_resolveRecord(recordOf(root, 4)), nullptr) << where;
            c.change(root);
            EXPECT_EQ(wrongAnswers(root), "") << where;
            c.undo(root);
            // The undo is a second change to the same index, which has to follow it as well.
            EXPECT_EQ(wrongAnswers(root), "") << where << ", undone";
        }
    }
}

// The first lookup collects the whole tree, tens of thousands of items, and files and
// notes from what it collected: every item must be seen, however many there are, so each
// key has its first holder spread over the walk, in a tree made by calls and in one opened
// from its image.
TEST(Ob5References, EveryItemOfALargeTreeIsIndexedByTheFirstLookup)
{
    constexpr int kGroups = 40;
    constexpr int kScalarsEach = 50;
    constexpr int kGaugesEach = 25;
    // 40 groups of 50 scalars make the names k0 to k1999, and 40 groups of 25 gauges the ids 0 to
    // 999.
    constexpr int kNames = kGroups * kScalarsEach;
    constexpr int kIds = kGroups * kGaugesEach;
    Store made;
    OB5_Item root = made.root();
    for (int g = 0; g < kGroups; ++g) {
        OB5_Item group = append(root, kTidGroup);
        // A thousand empty pages per group stand between the keyed items, so the walk is long and
        // the holders lie far apart.
        ASSERT_EQ(OB5_appendItems(group, kTidPages, 1000), 0);
        // Names run on across the groups, so key n belongs to group n / 50 at place n % 50. The
        // expected answers are worked out from this alone.
        for (int j = 0; j < kScalarsEach; ++j)
            appendNamed(group, kTidScalar, ("k" + std::to_string(g * kScalarsEach + j)).c_str());
        for (int j = 0; j < kGaugesEach; ++j) {
            const auto id = static_cast<uint16_t>(g * kGaugesEach + j);
            OB5_setValue(append(group, kTidGauge), kVidIdNum, u16(id).data(), 2);
        }
        // A later holder of an earlier group's key never comes first.
        if (g > 0)
            appendNamed(group, kTidScalar, ("k" + std::to_string((g - 1) * kScalarsEach)).c_str());
    }
    // Records naming scalars by name and gauges by id, some of keys no item holds.
    struct Named
    {
        bool scalar;
        int key;
    };
    std::vector<Named> named;
    OB5_Item owner = append(root, kTidOther);
    for (int i = 0; i < 6000; ++i) {
        const bool scalar = i % 3 != 0;
        // The factor scatters the keys over the tree. Record 1 gets name 7919 % 2100 = 1619, in
        // group 32 at place 19; record 3 gets id 23757 % 1040 = 877, in group 35 at place 2. The
        // last 100 names and 40 ids have no holder.
        const Named n{scalar, (i * 7919) % (scalar ? kNames + 100 : kIds + 40)};
        OB5_Item r = append(owner, kTidReference);
        OB5_setValue(r, kVidRid, u16(static_cast<uint16_t>(i)).data(), 2);
        if (scalar) {
            OB5_setValue(r, kVidRef, u16(kTidScalar).data(), 2);
            const std::string key = "k" + std::to_string(n.key);
            // The length includes the NUL, as it does for a name set as text.
            OB5_setValue(r, kVidName, key.c_str(), key.size() + 1);
        } else {
            OB5_setValue(r, kVidRef, u16(kTidGauge).data(), 2);
            OB5_setValue(r, kVidIdNum, u16(static_cast<uint16_t>(n.key)).data(), 2);
        }
        named.push_back(n);
    }
    const auto want = [](OB5_Item top, const Named& n) -> OB5_Item {
        const int each = n.scalar ? kScalarsEach : kGaugesEach;
        // One of the keys beyond the last holder, which must resolve to nothing.
        if (n.key >= kGroups * each)
            return nullptr;
        return OB5_getItem(OB5_getItem(top, kTidGroup, n.key / each), n.scalar ? kTidScalar : kTidGauge, n.key % each);
    };
    for (const bool opened : {false, true}) {
        Store reopened;
        if (opened) {
            ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
        }
        OB5_Item top = opened ? reopened.root() : root;
        // Taken from the tree in use, as handles of the made tree mean nothing in the reopened
        // session.
        OB5_Item records = OB5_getItem(top, kTidOther, 0);
        // A record from the middle builds the index; then every one, twice.
        ASSERT_EQ(OB5_resolveRecord(OB5_getItem(records, kTidReference, 2999)), want(top, named[2999]));
        std::string wrong;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < static_cast<int>(named.size()); ++i) {
                const Named& n = named[static_cast<size_t>(i)];
                // The message stops growing at about 200 characters, so an index that is wrong
                // throughout does not print thousands of keys. The lookups still go on.
                if (OB5_resolveRecord(OB5_getItem(records, kTidReference, i)) != want(top, n) && wrong.size() < 200)
                    wrong += (n.scalar ? " name k" : " id ") + std::to_string(n.key);
            }
        }
        EXPECT_EQ(wrong, "") << (opened ? "opened" : "made");
    }
}

// The key maps find a filed item's place again by the item alone, through slots that
// items left and slots moved when the room grows; filing and unfiling thousands in any
// order must leave every key naming exactly the items filed under it.
TEST(Ob5KeyedItems, ItemsFiledAndUnfiledInAnyOrderStayUnderTheirKeys)
{
    // The maps hold plain pointers to nodes, so these must stay alive and in place as long as the
    // map is used.
    std::vector<std::unique_ptr<ob5::Node>> nodes;
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(std::make_unique<ob5::Node>(kTidScalar));
    ob5::KeyedItems keyed;
    // Far less than the number of items that will be filed, so the room has to grow on the way.
    keyed.reserve(100);
    // The model that the map is compared with: the key each item is filed under at present. An
    // item is filed at most once at a time.
    std::map<const ob5::Node*, std::string> filed;
    std::mt19937 rng(7);
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 40000; ++step) {
        ob5::Node& node = *nodes[pick(nodes.size())];
        // An item that is filed gets removed. One that is not is filed in two of three cases, and
        // otherwise removed in vain, which must return false.
        if (filed.count(&node) != 0 || pick(3) == 0) {
            EXPECT_EQ(keyed.erase(node), filed.erase(&node) == 1);
        } else {
            // Only 40 keys for up to 3000 items, so the lists under a key are long and removals
            // hit them at any place.
            const std::string key = "k" + std::to_string(pick(40));
            keyed.insert(key, node);
            filed[&node] = key;
        }
        // Comparing everything costs far more than a step, so it is done once in 4000 steps.
        if (step % 4000 != 0)
            continue;
        std::map<std::string, std::set<const ob5::Node*>> want;
        for (const auto& [item, key] : filed)
            want[key].insert(item);
        for (int k = 0; k < 40; ++k) {
            const std::string key = "k" + std::to_string(k);
            const ob5::KeyedItems::Bucket* bucket = keyed.find(key);
            // A key whose last item was removed must be gone altogether and not be found with an
            // empty list.
            ASSERT_EQ(bucket != nullptr, want.count(key) == 1) << key << " at step " << step;
            if (!bucket)
                continue;
            const std::span<ob5::Node* const> items = keyed.items(*bucket);
            // Compared as sets, because the order within a key is not promised after removals.
            ASSERT_EQ(std::set<const ob5::Node*>(items.begin(), items.end()), want[key]) << key << " at step " << step;
        }
        ASSERT_EQ(keyed.empty(), filed.empty());
    }
    // Removes what is left and also tries the nodes that are not filed, so the map must end empty
    // with each answer right.
    for (auto& node : nodes) {
        EXPECT_EQ(keyed.erase(*node), filed.erase(node.get()) == 1);
    }
    EXPECT_TRUE(keyed.empty());
}

// Keys of every length, each of the x-keys a prefix of the next, keys one byte apart past a
// word, keys holding NULs, and so many keys coming and going that their room is swept more
// than once: every key must still name exactly its items, and no other key any.
TEST(Ob5KeyedItems, ManyKeysComingAndGoingKeepTheirItems)
{
    // Lengths are given where a key holds NULs, so that "", one NUL and two NULs are three
    // different keys. The pairs of digits differ only in the last byte, behind the first eight or
    // fifteen equal ones.
    std::vector<std::string> keys{"", std::string(1, '\0'), std::string(2, '\0'), std::string("a\0b", 3),
                                  std::string("a\0c", 3), "12345678A", "12345678B", "1234567812345678",
                                  "1234567812345679"};
    for (int length = 1; length <= 40; ++length)
        keys.push_back(std::string(static_cast<size_t>(length), 'x'));
    // The dots vary the length from 0 to 22 and the number at the end keeps the keys apart.
    for (int i = 0; i < 600; ++i)
        keys.push_back("key-" + std::string(static_cast<size_t>(i % 23), '.') + std::to_string(i));
    std::vector<std::unique_ptr<ob5::Node>> nodes;
    // 900 items share nearly 650 keys, so many keys have one item or none and vanish with the next
    // removal.
    for (int i = 0; i < 900; ++i)
        nodes.push_back(std::make_unique<ob5::Node>(kTidScalar));
    ob5::KeyedItems keyed;
    std::map<const ob5::Node*, std::string> filed;
    std::mt19937 rng(29);
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // The map must hold exactly what the model holds: for each key either no entry or the same set
    // of items. An ASSERT in here ends only this check.
    const auto check = [&](int step) {
        std::map<std::string, std::set<const ob5::Node*>> want;
        for (const auto& [item, key] : filed)
            want[key].insert(item);
        for (const std::string& key : keys) {
            const ob5::KeyedItems::Bucket* bucket = keyed.find(key);
            ASSERT_EQ(bucket != nullptr, want.count(key) == 1) << "key of " << key.size() << " bytes at step " << step;
            if (!bucket)
                continue;
            const std::span<ob5::Node* const> items = keyed.items(*bucket);
            ASSERT_EQ(std::set<const ob5::Node*>(items.begin(), items.end()), want[key])
                << "key of " << key.size() << " bytes at step " << step;
        }
        // A key outside the list, which must not be taken for one that is there.
        EXPECT_EQ(keyed.find("never filed"), nullptr);
    };
    for (int step = 0; step < 60000; ++step) {
        ob5::Node& node = *nodes[pick(nodes.size())];
        if (filed.count(&node) != 0) {
            // Removed at once and then a second time, so a slot left behind by the first removal
            // must not be found again.
            ASSERT_TRUE(keyed.erase(node)) << "step " << step;
            filed.erase(&node);
            ASSERT_FALSE(keyed.erase(node)) << "erased twice at step " << step;
        } else if (pick(5) == 0) {
            // Some attempts on items that are not filed, while the map is in use by others.
            ASSERT_FALSE(keyed.erase(node)) << "step " << step;
        } else {
            // An item filed again usually gets another key than before, so its old place must not
            // be used for it.
            const std::string& key = keys[pick(keys.size())];
            keyed.insert(key, node);
            filed[&node] = key;
        }
        if (step % 5000 == 0)
            check(step);
    }
    check(60000);
    keyed.clear();
    // After clearing, the map must be empty to both questions: as a whole, and for a key that may
    // have been in it.
    EXPECT_TRUE(keyed.empty());
    EXPECT_EQ(keyed.find(keys[5]), nullptr);
}

// An index built whole notes no places while it only grows; the first removal has to find
// every item filed so far, wherever it sits in its key's list, and filing after that has to
// keep up, also once the index was cleared and built again.
TEST(Ob5KeyedItems, ItemsFiledBeforeTheFirstRemovalAreFoundByIt)
{
    // The shapes go from one item alone through lists of one to a single list of 500, where a
    // removal has to find its item among many.
    struct Case
    {
        const char* what;
        int items;
        int keys;
    } cases[] = {
        {"one item", 1, 1},
        {"one item a key", 500, 500},
        {"all under one key", 500, 1},
        {"a few under each key", 2000, 300},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ob5::Node>> nodes;
        // Twice the items: the first half is filed before any removal, the second half after the
        // removals have begun.
        for (int i = 0; i < c.items * 2; ++i)
            nodes.push_back(std::make_unique<ob5::Node>(kTidScalar));
        ob5::KeyedItems keyed;
        std::mt19937 rng(static_cast<uint32_t>(c.items + c.keys));
        // Deals the items out over the keys in turn, so with 2000 items and 300 keys each gets six
        // or seven.
        const auto keyOf = [&c](int i) { return "k" + std::to_string(i % c.keys); };
        // Takes the model as an argument because each of the two builds has its own.
        const auto check = [&](const std::map<const ob5::Node*, std::string>& filed, const char* when) {
            std::map<std::string, std::set<const ob5::Node*>> want;
            for (const auto& [item, key] : filed)
                want[key].insert(item);
            for (int k = 0; k < c.keys; ++k) {
                const ob5::KeyedItems::Bucket* bucket = keyed.find(keyOf(k));
                ASSERT_EQ(bucket != nullptr, want.count(keyOf(k)) == 1) << c.what << ", " << when << ", key " << k;
                if (!bucket)
                    continue;
                const std::span<ob5::Node* const> items = keyed.items(*bucket);
                EXPECT_EQ(std::set<const ob5::Node*>(items.begin(), items.end()), want[keyOf(k)])
                    << c.what << ", " << when << ", key " << k;
            }
            EXPECT_EQ(keyed.empty(), filed.empty()) << c.what << ", " << when;
        };
        // The whole course is run twice on the same map, the second time after it was cleared,
        // when nothing noted in the first may be left.
        for (const int build : {0, 1}) {
            const char* const when = build == 0 ? "first build" : "after clear";
            std::map<const ob5::Node*, std::string> filed;
            keyed.reserve(static_cast<size_t>(c.items));
            for (int i = 0; i < c.items; ++i) {
                keyed.insert(keyOf(i), *nodes[static_cast<size_t>(i)]);
                filed[nodes[static_cast<size_t>(i)].get()] = keyOf(i);
            }
            // Half go in a random order, every one found where it is.
            std::vector<int> order(static_cast<size_t>(c.items));
            for (int i = 0; i < c.items; ++i)
                order[static_cast<size_t>(i)] = i;
            std::shuffle(order.begin(), order.end(), rng);
            // The very first removal is of an item that was not filed. It must find nothing and
            // must not disturb the items that are there.
            EXPECT_FALSE(keyed.erase(*nodes[static_cast<size_t>(c.items)])) << c.what << ": never filed";
            // One more than half, but not beyond the end: 251 of 500 items go, and a single item
            // goes as well, since 1 / 2 + 1 is 1.
            for (size_t i = 0; i < order.size() / 2 + 1 && i < order.size(); ++i) {
                const ob5::Node* node = nodes[static_cast<size_t>(order[i])].get();
                EXPECT_TRUE(keyed.erase(*node)) << c.what << ", " << when;
                EXPECT_FALSE(keyed.erase(*node)) << c.what << ", " << when << ": erased twice";
                filed.erase(node);
            }
            check(filed, when);
            // Filed after the first removal, then everything goes.
            for (int i = c.items; i < c.items * 2; ++i) {
                // These are filed once removals have started, so their places have to be noted as
                // they come in.
                keyed.insert(keyOf(i), *nodes[static_cast<size_t>(i)]);
                filed[nodes[static_cast<size_t>(i)].get()] = keyOf(i);
            }
            check(filed, when);
            std::vector<const ob5::Node*> left;
            for (const auto& [item, key] : filed)
                left.push_back(item);
            // Shuffled again, so the removals follow neither the order of filing nor that of the
            // model.
            std::shuffle(left.begin(), left.end(), rng);
            for (const ob5::Node* node : left)
                EXPECT_TRUE(keyed.erase(*node)) << c.what << ", " << when;
            filed.clear();
            check(filed, when);
            // Built again from nothing: its places are noted afresh.
            for (int i = 0; i < c.items / 2; ++i)
                keyed.insert(keyOf(i), *nodes[static_cast<size_t>(i)]);
            // Cleared while items are still in it, so the second build starts from a map that was
            // in use and not from one emptied by removals.
            keyed.clear();
        }
    }
}

// Keys are compared a word at a time with overlapping tails: a difference at any place, of
// any length, must be seen, and a key never equals a longer or shorter one.
TEST(Ob5KeyedItems, KeysDifferingAtAnyPlaceAreTold)
{
    // Runs from the empty key past 32 bytes, so each length up to several words, and each length
    // of a tail, comes up.
    for (size_t size = 0; size <= 33; ++size) {
        // Each key alone in a buffer of its size, so that a read past its end is caught.
        const std::string text(size, 'k');
        const auto a = std::make_unique<char[]>(size + 1);
        const auto b = std::make_unique<char[]>(size + 1);
        std::memcpy(a.get(), text.data(), size);
        std::memcpy(b.get(), text.data(), size);
        // Views into the two buffers, so a byte changed in the second one below is seen through
        // its view without making it again.
        const std::string_view va(a.get(), size);
        const std::string_view vb(b.get(), size);
        // Equal bytes at different addresses, so the comparison cannot pass by comparing pointers.
        EXPECT_TRUE(ob5::sameKey(va, vb)) << size;
        for (size_t at = 0; at < size; ++at) {
            // A NUL, a byte that differs from k in a single bit, and one with the top bit set,
            // which is negative where char is signed.
            for (const char other : {'\0', 'j', '\x80'}) {
                b[at] = other;
                EXPECT_FALSE(ob5::sameKey(va, vb)) << size << " bytes, differing at " << at;
                // Both directions, as the answer must not depend on which key comes first.
                EXPECT_FALSE(ob5::sameKey(vb, va)) << size << " bytes, differing at " << at;
            }
            // Put back, so that the keys differ in one place at a time.
            b[at] = 'k';
        }
        if (size > 0) {
            EXPECT_FALSE(ob5::sameKey(va, vb.substr(0, size - 1))) << size;
            // Dropping the first letter leaves the same letters in a shorter key, so only the
            // length can tell the two apart.
            EXPECT_FALSE(ob5::sameKey(va.substr(1), vb)) << size;
        }
    }
}

// Answers are kept for the span of slots the records held when the index was built; records
// that come later may lie on either side of it, and the answers already kept must stay with
// their records as the span grows. Neighbouring records name different targets, so an answer
// kept at a neighbour's place would be seen.
TEST(Ob5References, RecordsOnEitherSideOfTheFirstOnesKeepTheirOwnAnswers)
{
    constexpr int kTargets = 7;
    constexpr int kFirst = 20;
    // There are 80 records. By rank, 30 to 49 are complete at the first lookup, 0 to 29 lie below
    // them and 50 to 79 above.
    constexpr int kSide = 30;
    struct Case
    {
        const char* what;
        int below;  // records completed one by one below the first ones' slots
        int above;  // and above them
    };
    const Case cases[] = {
        {"one below", 1, 0},
        {"many below, one by one", kSide, 0},
        {"one above", 0, 1},
        {"many above, one by one", 0, kSide},
        {"both sides in turn", kSide, kSide},
    };
    // Each case has a store of its own, so the span starts with the same twenty records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store store;
        OB5_Item root = store.root();
        std::vector<OB5_Item> targets;
        for (int t = 0; t < kTargets; ++t)
            targets.push_back(appendNamed(root, kTidScalar, ("t" + std::to_string(t)).c_str()));
        // Records that name no TID yet name nothing: the index leaves them out until they do.
        // Slots are handed out in no promised order, so the records are ranked by slot.
        OB5_Item owner = append(root, kTidOther);
        // Made in one call and before anything else is known of them, so all their slots exist
        // before the index is built.
        ASSERT_EQ(OB5_appendItems(owner, kTidReference, kFirst + 2 * kSide), 0);
        std::vector<OB5_Item> bySlot;
        for (int i = 0; i < kFirst + 2 * kSide; ++i)
            bySlot.push_back(OB5_getItem(owner, kTidReference, i));
        std::sort(bySlot.begin(), bySlot.end(), [](OB5_Item a, OB5_Item b) {
            // A handle carries the slot of its item, and comparing the slots gives the order in
            // which the answers lie beside each other.
            return ob5::splitHandle(a).slot < ob5::splitHandle(b).slot;
        });
        std::vector<std::pair<OB5_Item, OB5_Item>> complete;  // record, target
        // Targets repeat after seven ranks, so neighbours differ: rank 29 names t1 and rank 30
        // names t2.
        const auto targetOf = [&](size_t rank) { return targets[rank % kTargets]; };
        for (size_t rank = 0; rank < bySlot.size(); ++rank) {
            OB5_Item r = bySlot[rank];
            OB5_setValue(r, kVidRid, u16(static_cast<uint16_t>(rank)).data(), 2);
            const std::string key = "t" + std::to_string(rank % kTargets);
            // Id and key are written now, the target TID is left out. That one value is what later
            // completes a record.
            OB5_setValue(r, kVidName, key.c_str(), key.size() + 1);
        }
        const auto completeRecord = [&](size_t rank) {
            ASSERT_EQ(OB5_setValue(bySlot[rank], kVidRef, u16(kTidScalar).data(), 2), 0) << store.error();
            complete.emplace_back(bySlot[rank], targetOf(rank));
        };
        for (size_t rank = kSide; rank < kSide + kFirst; ++rank)
            completeRecord(rank);
        // Asks for all complete records twice, so each answer is checked when it is made and when
        // it is kept. Wrong ones are listed by slot.
        const auto check = [&](const std::string& when) {
            std::string wrong;
            for (int round = 0; round < 2; ++round) {
                for (const auto& [record, target] : complete) {
                    if (OB5_resolveRecord(record) != target)
                        wrong += " " + std::to_string(ob5::splitHandle(record).slot);
                }
            }
            EXPECT_EQ(wrong, "") << when;
        };
        check("first lookup");
        // In the last case both ends grow within one turn, so the span is widened downwards and
        // upwards alternately.
        for (int i = 0; i < std::max(c.below, c.above); ++i) {
            if (i < c.below) {
                // Goes down from rank 29, away from the first records, so each new record lies
                // just outside the span reached so far.
                const size_t rank = static_cast<size_t>(kSide - 1 - i);
                completeRecord(rank);
                // Asked for alone first: its answer is the first noted past the span.
                EXPECT_EQ(OB5_resolveRecord(bySlot[rank]), targetOf(rank)) << "below " << i;
            }
            if (i < c.above) {
                // Goes up from rank 50 in the same way.
                const size_t rank = static_cast<size_t>(kSide + kFirst + i);
                completeRecord(rank);
                EXPECT_EQ(OB5_resolveRecord(bySlot[rank]), targetOf(rank)) << "above " << i;
            }
            // All earlier answers are asked for again after each widening, when they may have been
            // moved to a new place.
            check("after " + std::to_string(i + 1));
        }
        // Records ranked outside what was completed still name nothing.
        if (c.below < kSide) {
            EXPECT_EQ(OB5_resolveRecord(bySlot.front()), nullptr);
        }
    }
}

// Readers ask without the lock while one of them grows the answers' table: those still
// reading the former table must find it there, and every answer must be the one a single
// reader gets.
TEST(Ob5References, ThreadsAskingWhileTheAnswersGrowAgreeWithOneReader)
{
    constexpr int kTargets = 5;
    constexpr int kFirst = 10;
    constexpr int kRounds = 8;
    constexpr int kEachRound = 6;
    constexpr int kThreads = 6;
    Store store;
    OB5_Item root = store.root();
    std::vector<OB5_Item> targets;
    for (int t = 0; t < kTargets; ++t)
        targets.push_back(appendNamed(root, kTidScalar, ("t" + std::to_string(t)).c_str()));
    OB5_Item owner = append(root, kTidOther);
    // 10 at first and 6 in each of 8 rounds make 58, so the last round completes the last record.
    constexpr int kRecords = kFirst + kRounds * kEachRound;
    ASSERT_EQ(OB5_appendItems(owner, kTidReference, kRecords), 0);
    std::vector<OB5_Item> bySlot;
    for (int i = 0; i < kRecords; ++i)
        bySlot.push_back(OB5_getItem(owner, kTidReference, i));
    // Sorted by slot, so that completing from the middle outwards widens the span of the answers
    // in each round.
    std::sort(bySlot.begin(), bySlot.end(),
              [](OB5_Item a, OB5_Item b) { return ob5::splitHandle(a).slot < ob5::splitHandle(b).slot; });
    for (size_t rank = 0; rank < bySlot.size(); ++rank) {
        OB5_setValue(bySlot[rank], kVidRid, u16(static_cast<uint16_t>(rank)).data(), 2);
        const std::string key = "t" + std::to_string(rank % kTargets);
        OB5_setValue(bySlot[rank], kVidName, key.c_str(), key.size() + 1);
    }
    // Completed from the middle outwards, a few on each side per round.
    std::vector<size_t> order;
    const size_t middle = bySlot.size() / 2;
    // Gives the ranks 29, 30, 28, 31, 27 and so on. The two conditions stop each side at its end,
    // so each of the 58 ranks appears once.
    for (size_t step = 0; order.size() < bySlot.size(); ++step) {
        if (middle + step < bySlot.size())
            order.push_back(middle + step);
        if (step > 0 && step <= middle)
            order.push_back(middle - step);
    }
    std::vector<std::pair<OB5_Item, OB5_Item>> complete;
    size_t done = 0;
    // Runs on the main thread while no reader is active. The tree is changed between the rounds
    // only, and the threads do nothing but ask.
    const auto completeSome = [&](int count) {
        for (int i = 0; i < count && done < order.size(); ++i, ++done) {
            const size_t rank = order[done];
            OB5_setValue(bySlot[rank], kVidRef, u16(kTidScalar).data(), 2);
            complete.emplace_back(bySlot[rank], targets[rank % kTargets]);
        }
    };
    completeSome(kFirst);
    // Builds the index from the first ten records, so the later ones find a table that is too
    // narrow for them.
    ASSERT_EQ(OB5_resolveRecord(complete.front().first), complete.front().second);
    for (int round = 0; round < kRounds; ++round) {
        completeSome(kEachRound);
        // Holds the threads back until all six are there, so their first questions, which make the
        // table grow, fall together.
        std::latch start(kThreads);
        // Counted in an atomic and compared after the joins, which keeps the gtest checks on the
        // main thread.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (int pass = 0; pass < 3; ++pass) {
                    // Each thread starts elsewhere, the newest records among the first asked.
                    for (size_t k = 0; k < complete.size(); ++k) {
                        // Walks backwards from the newest record, shifted by 7 for each thread.
                        // With 16 records thread 0 starts at index 15 and thread 1 at (15 + 7) %
                        // 16 = 6. The part before the shift cannot go below 0, since k is less
                        // than the size.
                        const auto& [record, target] = complete[(complete.size() - 1 - k + static_cast<size_t>(t) * 7) % complete.size()];
                        if (OB5_resolveRecord(record) != target)
                            ++wrong;
                    }
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

// The first lookup files the items of every TID the records name; records may name a few
// TIDs or many, in any order, and each must find its own kind's item.
TEST(Ob5References, RecordsNamingFewOrManyKindsOfItemsFindTheirOwnKind)
{
    const char* const names[] = {"a", "b", "c"};
    // Few, many and the counts around eight and nine, so that both a handful of named TIDs and a
    // long list of them are covered.
    for (const int kinds : {1, 2, 8, 9, 10, 40}) {
        SCOPED_TRACE(std::to_string(kinds) + " kinds");
        Store store;
        OB5_Item root = store.root();
        // Kinds of TID 200 on, each holding the same names; TID 199 holds them too but no
        // record names it.
        std::map<std::pair<uint16_t, int>, OB5_Item> items;
        // Starts at -1, which gives TID 199: its items have the same names and would be wrong
        // answers if the TID were not compared.
        for (int k = -1; k < kinds; ++k) {
            OB5_Item group = append(root, kTidGroup);
            for (int n = 0; n < 3; ++n)
                items[{static_cast<uint16_t>(200 + k), n}] = appendNamed(group, static_cast<uint16_t>(200 + k), names[n]);
        }
        OB5_Item owner = append(root, kTidOther);
        std::vector<std::pair<OB5_Item, OB5_Item>> records;
        // Kinds named in an order that is not theirs, each by every name.
        for (int i = 0; i < kinds * 3; ++i) {
            // Seven has no common factor with any of the counts, so each kind comes up three
            // times. With 8 kinds the first records name the TIDs 200, 207 and 206.
            const auto tid = static_cast<uint16_t>(200 + (i * 7) % kinds);
            const int n = i % 3;
            OB5_Item r = append(owner, kTidReference);
            OB5_setValue(r, kVidRid, u16(static_cast<uint16_t>(i)).data(), 2);
            OB5_setValue(r, kVidRef, u16(tid).data(), 2);
            // Two bytes, the letter and its NUL.
            OB5_setValue(r, kVidName, names[n], 2);
            records.emplace_back(r, items.at({tid, n}));
        }
        std::string wrong;
        // The second round asks for answers that the first has already given.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < records.size(); ++i) {
                if (OB5_resolveRecord(records[i].first) != records[i].second)
                    wrong += " " + std::to_string(i);
            }
        }
        EXPECT_EQ(wrong, "");
    }
}

// The index sorts a tree's items by TID as it walks; however many kinds of item the tree
// holds and however they are mixed, each kind's map gets its items in tree order, so a
// record finds the first of the items holding its key.
TEST(Ob5References, ItemsOfManyKindsMixedInTheTreeFindTheFirstOfTheirKind)
{
    // Goes from one kind to 300, with 31, 32 and 33 close together, so that small, middling and
    // large numbers of kinds are all sorted.
    for (const int kinds : {1, 2, 31, 32, 33, 70, 300}) {
        SCOPED_TRACE(std::to_string(kinds) + " kinds");
        Store store;
        OB5_Item root = store.root();
        // Leaves gaps of seven between the TIDs, so they cannot be mistaken for an unbroken range.
        const auto tidOf = [](int kind) { return static_cast<uint16_t>(300 + kind * 7); };
        // Two rounds of one item of each kind, all under the same name; odd kinds nest in
        // the item before them, so that the walk goes down, across and back up.
        std::vector<OB5_Item> firsts(static_cast<size_t>(kinds));
        for (int round = 0; round < 2; ++round) {
            OB5_Item previous = root;
            for (int kind = 0; kind < kinds; ++kind) {
                // Even kinds go below the root, odd ones below the item made just before, so
                // neighbouring kinds lie on different levels.
                OB5_Item parent = kind % 2 == 1 ? previous : root;
                previous = appendNamed(parent, tidOf(kind), "same");
                // A sibling run of one kind, under another name.
                appendNamed(parent, tidOf(kind), "other");
                appendNamed(parent, tidOf(kind), "other");
                if (round == 0)
                    firsts[static_cast<size_t>(kind)] = previous;
            }
        }
        OB5_Item owner = append(root, kTidOther);
        std::vector<std::pair<OB5_Item, OB5_Item>> records;
        // Runs downwards and leaves kinds out: with 31 kinds it takes 30, 29, 26, 23 and so on to
        // 2. Records thus name the kinds against their order, and many kinds in the tree are named
        // by none.
        for (int kind = kinds - 1; kind >= 0; kind -= 1 + kind % 3) {
            OB5_Item r = append(owner, kTidReference);
            OB5_setValue(r, kVidRid, u16(static_cast<uint16_t>(kind)).data(), 2);
            OB5_setValue(r, kVidRef, u16(tidOf(kind)).data(), 2);
            // Four letters and the NUL, so that the record holds the name as a complete text.
            OB5_setValue(r, kVidName, "same", 5);
            records.emplace_back(r, firsts[static_cast<size_t>(kind)]);
        }
        std::string wrong;
        for (size_t i = 0; i < records.size(); ++i) {
            // Each record is asked once; the first of them builds the index for all the kinds
            // named.
            if (OB5_resolveRecord(records[i].first) != records[i].second)
                wrong += " " + std::to_string(i);
        }
        EXPECT_EQ(wrong, "");
    }
}
