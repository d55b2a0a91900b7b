/*
 * Exercises the calls that copy items, contents and values, along with the value comparisons,
 * inside one session and across several. The tests build small trees in Store sessions, make a
 * copy, then compare type lists, value lists, bytes or dump() text with what is expected. One
 * merge rule recurs: what the target already holds keeps its place, a value with the same VID is
 * overwritten there, and new VIDs, TIDs and children go to the end. Where source and target
 * overlap, the expected state has to be captured before the call, because the copy alters the
 * source's own subtree.
 */
#include "test_ob5_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace ob5test;

namespace {

void setByte(OB5_Item item, uint16_t vid, uint8_t value)
{
    OB5_setValue(item, vid, &value, 1);
}

// A group with values and children of two TIDs whose type list is not in TID order.
OB5_Item buildGroup(OB5_Item parent)
{
    OB5_Item group = appendNamed(parent, kTidGroup, "group");
    setByte(group, 1008, 7);
    // The Gauge goes in before the Scalar, so the type list is {109, 101}. g2 later joins g1 under
    // TID 109 at index 1 and adds no new entry to the list.
    appendNamed(group, kTidGauge, "g1");
    OB5_Item scalar = appendNamed(group, kTidScalar, "s1");
    setByte(scalar, 1009, 3);
    // A second level below the group, so that a copy stopping at direct children would show in
    // dump().
    appendNamed(scalar, kTidGauge, "deep");
    appendNamed(group, kTidGauge, "g2");
    return group;
}

// The subtree as dump() shows it, without the start item's own index.
std::string subtreeText(OB5_Item item)
{
    std::string text = dump(item);
    // dump() writes a '#' for its start item, so the search finds one. The index ends at the space
    // before the first value or, without values, at the newline: "0 109#2 1002=6731" becomes "0
    // 109 1002=6731". Indexes of descendants stay in the text, since a copy must keep them.
    const size_t hash = text.find('#');
    text.erase(hash, text.find_first_of(" \n", hash) - hash);
    return text;
}

}

TEST(Ob5Copy, CopyItemAppendsADeepCopyInAnySession)
{
    Store source;
    Store target;
    OB5_Item group = buildGroup(source.root());
    // Takes index 0 of the Group TID, so the copy has to land at index 1.
    appendNamed(target.root(), kTidGroup, "already there");

    OB5_Item copy = OB5_copyItem(group, target.root());
    ASSERT_NE(copy, nullptr) << target.error();
    int32_t index = -1;
    EXPECT_EQ(OB5_getTid(copy, &index), kTidGroup);
    EXPECT_EQ(index, 1) << "the last child of the source's TID";
    EXPECT_EQ(OB5_getItemSession(copy), target.session());
    EXPECT_EQ(typeList(copy), (std::vector<uint16_t>{kTidGauge, kTidScalar}));

    OB5_Item second = OB5_copyItem(group, source.root());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(OB5_getItem(source.root(), kTidGroup, 1), second);
    // Both copies are at index 1 under their roots, so even the start item's index agrees in the
    // two texts. The rename below has to wait until after this comparison.
    EXPECT_EQ(dump(second), dump(OB5_getItem(target.root(), kTidGroup, 1)));
    OB5_setUtf8(OB5_getItem(second, kTidGauge, 0), kVidName, "changed");
    EXPECT_EQ(utf8(OB5_getItem(group, kTidGauge, 0), kVidName), "g1") << "a copy shares nothing";
}

TEST(Ob5Copy, CopyingARootMergesItsContent)
{
    Store source;
    Store target;
    setByte(source.root(), 1008, 1);
    setByte(source.root(), 1010, 1);
    appendNamed(source.root(), kTidGauge, "from source");
    OB5_Item into = appendNamed(target.root(), kTidGroup, "into");
    setByte(into, 1010, 9);
    appendNamed(into, kTidGauge, "own");

    EXPECT_EQ(OB5_copyItem(source.root(), into), into);
    // 1010 is overwritten where it stands and 1008 is new, so it follows at the end, although the
    // source lists 1008 first.
    EXPECT_EQ(valueList(into), (std::vector<uint16_t>{kVidName, 1010, 1008}));
    EXPECT_EQ(bytes(into, 1010), std::vector<uint8_t>{1});
    EXPECT_EQ(OB5_getItemCount(into, kTidGauge), 2);
    EXPECT_EQ(utf8(OB5_getItem(into, kTidGauge, 1), kVidName), "from source");
    EXPECT_EQ(OB5_getItemCount(target.root(), kTidGroup), 1) << "no new item beside the target";
}

TEST(Ob5Copy, CopyingUnderItsOwnDescendantCopiesTheSubtreeAsItWas)
{
    Store store;
    OB5_Item group = buildGroup(store.root());
    OB5_Item deep = OB5_getItem(OB5_getItem(group, kTidScalar, 0), kTidGauge, 0);

    for (OB5_Item inside : {deep, group}) {
        // Read again in each round, because the first round puts a copy below deep and so changes
        // group. The copy is the first Group child of its parent, which gives it index 0 like
        // group itself, and the full texts can match. A copy that also took in its own new items
        // would have extra lines.
        const std::string before = dump(group);
        OB5_Item copy = OB5_copyItem(group, inside);
        ASSERT_NE(copy, nullptr) << store.error();
        EXPECT_EQ(OB5_getParent(copy), inside);
        EXPECT_EQ(dump(copy), before);
    }
}

TEST(Ob5Copy, ContentsCopiedOntoThemselvesOrBelowThemselves)
{
    struct Case
    {
        const char* what;
        bool fromRoot;
        bool intoGrandchild;
    } cases[] = {
        {"copyContents of an item into itself", false, false},
        {"copyContents of an item into its grandchild", false, true},
        {"copyItem of the root into the root", true, false},
        {"copyItem of the root into a grandchild", true, true},
    };
    for (const auto& c : cases) {
        Store store;
        OB5_Item root = store.root();
        OB5_Item group = appendNamed(root, kTidGroup, "group");
        OB5_setValue(group, 1008, "\x07", 1);
        OB5_setValue(root, 1009, "\x09", 1);
        appendNamed(group, kTidGauge, "g1");
        OB5_Item grandchild = appendNamed(appendNamed(group, kTidScalar, "s1"), kTidGauge, "deep");
        appendNamed(group, kTidGauge, "g2");
        OB5_Item source = c.fromRoot ? root : group;
        OB5_Item into = c.intoGrandchild ? grandchild : source;

        // The source's children as they were, each as text without its own index.
        std::map<uint16_t, std::vector<std::string>> children;
        // Read before the call, as the target is the source itself or lies inside it.
        for (const uint16_t tid : typeList(source)) {
            for (int32_t i = 0; i < OB5_getItemCount(source, tid); ++i)
                children[tid].push_back(subtreeText(OB5_getItem(source, tid, i)));
        }
        const std::vector<uint16_t> sourceValues = valueList(source);
        // The target's type list goes on with the source's TIDs it lacked, in their order.
        std::vector<uint16_t> wantTypes = typeList(into);
        // Copying the group into its childless grandchild gives {109, 101}; copying it into itself
        // adds no TID and leaves the list as it was.
        for (const uint16_t tid : typeList(source)) {
            if (std::find(wantTypes.begin(), wantTypes.end(), tid) == wantTypes.end())
                wantTypes.push_back(tid);
        }

        if (c.fromRoot)
            ASSERT_EQ(OB5_copyItem(source, into), into) << c.what << ": " << store.error();
        else
            ASSERT_EQ(OB5_copyContents(source, into), 0) << c.what << ": " << store.error();

        EXPECT_EQ(typeList(into), wantTypes) << c.what;
        for (const uint16_t vid : sourceValues)
            EXPECT_EQ(bytes(into, vid), bytes(source, vid)) << c.what;
        for (const auto& [tid, texts] : children) {
            const int32_t count = OB5_getItemCount(into, tid);
            // Keeps the position computed below from going negative.
            ASSERT_GE(count, static_cast<int32_t>(texts.size())) << c.what;
            for (size_t i = 0; i < texts.size(); ++i) {
                // The copies are the last children of their TID. For the group copied into itself,
                // TID 109 grows from 2 to 4 children, so texts 0 and 1 are expected at indexes 2
                // and 3.
                const auto at = count - static_cast<int32_t>(texts.size()) + static_cast<int32_t>(i);
                EXPECT_EQ(subtreeText(OB5_getItem(into, tid, at)), texts[i]) << c.what << ", TID " << tid;
            }
        }
    }
}

TEST(Ob5Copy, CopyContentsPutsValuesAndChildrenIntoTheTarget)
{
    Store store;
    OB5_Item group = buildGroup(store.root());
    OB5_Item target = appendNamed(store.root(), kTidPages, "page");
    appendNamed(target, kTidScalar, "own scalar");

    ASSERT_EQ(OB5_copyContents(group, target), 0) << store.error();
    EXPECT_EQ(utf8(target, kVidName), "group") << "same VIDs are replaced";
    EXPECT_EQ(valueList(target), (std::vector<uint16_t>{kVidName, 1008}));
    // The target's own Scalar puts 101 first, and 109 is added after it, the reverse of the
    // source's order.
    EXPECT_EQ(typeList(target), (std::vector<uint16_t>{kTidScalar, kTidGauge}));
    EXPECT_EQ(OB5_getItemCount(target, kTidScalar), 2);
    // Index 0 is still the target's own Scalar.
    OB5_Item copied = OB5_getItem(target, kTidScalar, 1);
    OB5_Item original = OB5_getItem(group, kTidScalar, 0);
    EXPECT_EQ(OB5_areValuesEqual(copied, original), 1);
    EXPECT_EQ(dump(OB5_getItem(copied, kTidGauge, 0)), dump(OB5_getItem(original, kTidGauge, 0)));
}

TEST(Ob5Copy, CopyValuesReplacesInPlaceAndAppendsTheRest)
{
    Store store;
    OB5_Item src = append(store.root(), kTidGauge);
    OB5_Item dst = append(store.root(), kTidGauge);
    setByte(dst, 1008, 1);
    setByte(dst, 1009, 1);
    setByte(src, 1010, 2);
    setByte(src, 1008, 2);
    ASSERT_EQ(OB5_copyValues(src, dst), 0);
    // 1008 keeps its first place with the new byte, 1009 is untouched because the source lacks it,
    // and 1010 is appended.
    EXPECT_EQ(valueList(dst), (std::vector<uint16_t>{1008, 1009, 1010}));
    EXPECT_EQ(bytes(dst, 1008), std::vector<uint8_t>{2});
    EXPECT_EQ(bytes(dst, 1009), std::vector<uint8_t>{1});

    // Copying an item's values onto itself succeeds and neither doubles nor reorders them.
    ASSERT_EQ(OB5_copyValues(dst, dst), 0);
    EXPECT_EQ(valueList(dst), (std::vector<uint16_t>{1008, 1009, 1010}));
}

TEST(Ob5Copy, CopyValueNeedsTheSourceValue)
{
    Store source;
    Store target;
    OB5_Item src = append(source.root(), kTidGauge);
    OB5_Item dst = append(target.root(), kTidGauge);
    setByte(src, 1008, 5);
    ASSERT_EQ(OB5_copyValue(src, dst, 1008), 0);
    EXPECT_EQ(bytes(dst, 1008), std::vector<uint8_t>{5});
    EXPECT_EQ(OB5_copyValue(src, dst, 1009), OB5_E_NOT_FOUND);
    // The error text is read from the target's session, not the source's.
    EXPECT_NE(target.error().find("1009"), std::string::npos) << target.error();
    EXPECT_EQ(valueList(dst), (std::vector<uint16_t>{1008}));
}

TEST(Ob5Copy, ACopiedRecordResolvesInTheSessionItLandsIn)
{
    Store source;
    Store target;
    Store empty;
    OB5_Item group = append(source.root(), kTidGroup);
    OB5_Item owner = appendNamed(group, kTidGauge, "owner");
    OB5_Item speed = appendNamed(group, kTidScalar, "speed");
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, speed), 0);
    // Added before the group is copied, so TID 101 precedes 110 in the root's type list and this
    // item comes before the copied "speed" in pre-order.
    OB5_Item localSpeed = appendNamed(target.root(), kTidScalar, "speed");

    OB5_Item groupCopy = OB5_copyItem(group, target.root());
    ASSERT_NE(groupCopy, nullptr) << target.error();
    OB5_Item ownerCopy = OB5_getItem(groupCopy, kTidGauge, 0);
    EXPECT_EQ(OB5_getReference(ownerCopy, 1), localSpeed) << "the first in pre-order of the target session";
    EXPECT_EQ(OB5_getReference(owner, 1), speed);
    // With the nearer match gone, the same record resolves to the "speed" that was copied along
    // with its owner.
    ASSERT_EQ(OB5_deleteItem(localSpeed), 0);
    OB5_Item speedCopy = OB5_getItem(groupCopy, kTidScalar, 0);
    EXPECT_EQ(OB5_getReference(ownerCopy, 1), speedCopy);
    EXPECT_EQ(referencesTo(speedCopy), std::vector<OB5_Item>{OB5_getItem(ownerCopy, kTidReference, 0)});
    EXPECT_EQ(referencesTo(speed), std::vector<OB5_Item>{OB5_getItem(owner, kTidReference, 0)});

    OB5_Item lonelyOwner = OB5_copyItem(owner, empty.root());
    ASSERT_NE(lonelyOwner, nullptr);
    EXPECT_EQ(OB5_getReference(lonelyOwner, 1), nullptr) << "nothing of that name in its session";
    EXPECT_EQ(OB5_getReferenceVid(lonelyOwner, 1), kVidName);
    // Brings a "speed" into the session, and the record that found nothing before now resolves
    // without being touched.
    ASSERT_EQ(OB5_copyContents(group, empty.root()), 0);
    EXPECT_EQ(OB5_getReference(lonelyOwner, 1), OB5_getItem(empty.root(), kTidScalar, 0));
}

TEST(Ob5Copy, ValueComparisons)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> a;
        std::vector<std::pair<uint16_t, uint8_t>> b;
        int32_t allEqual;
        int32_t vid1008Equal;
    } cases[] = {
        {"same values in another order", {{1008, 1}, {1009, 2}}, {{1009, 2}, {1008, 1}}, 1, 1},
        {"different bytes", {{1008, 1}, {1009, 2}}, {{1008, 1}, {1009, 3}}, 0, 1},
        {"an extra value", {{1008, 1}}, {{1008, 1}, {1009, 2}}, 0, 1},
        {"both without values", {}, {}, 1, 1},
        {"one lacks the VID", {{1009, 1}}, {{1008, 1}, {1009, 1}}, 0, 0},
    };
    for (const auto& c : cases) {
        Store store;
        OB5_Item a = append(store.root(), kTidGauge);
        // Another TID than a's, which shows that only the values are compared.
        OB5_Item b = append(store.root(), kTidScalar);
        for (const auto& [vid, v] : c.a)
            setByte(a, vid, v);
        for (const auto& [vid, v] : c.b)
            setByte(b, vid, v);
        EXPECT_EQ(OB5_areValuesEqual(a, b), c.allEqual) << c.what;
        // A VID missing from both items counts as equal, one missing from a single item does not.
        EXPECT_EQ(OB5_isValueEqual(1008, a, b), c.vid1008Equal) << c.what;
    }

    Store one;
    Store two;
    OB5_Item a = appendNamed(one.root(), kTidGauge, "same");
    OB5_Item b = appendNamed(two.root(), kTidGauge, "same");
    EXPECT_EQ(OB5_areValuesEqual(a, b), 1) << "across sessions";
}
