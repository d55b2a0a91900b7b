/*
 * Exercises references between setup items. A reference is a TID_REFERENCE child of its owner that
 * holds an id, the target's type and a key such as a name, number or UUID, and the target is found
 * by that key. The tests follow it both ways: from the owner by id to the target, and from the
 * target back to the records with collectDependents. They also cover renames, removal, copying,
 * undo and the binder on top. An unchanged model revision shows that a call wrote nothing, and a
 * local CommandHistory is detached before it goes out of scope.
 */
#include "support/test_setupfixture.h"

#include "document/setup_itemreferences.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "base/kelm_hash.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using setuptest::Heard;
using setuptest::RecordingListener;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Items = std::vector<kelm::RCPtr<SetupItem>>;

// Matchers can then compare nodes by address. The result owns nothing: after
// identities(dependentsOf(0)) the temporary list is gone, and the pointers serve only for
// comparison with nodes the tree still holds.
std::vector<const SetupItem*> identities(const Items& items)
{
    std::vector<const SetupItem*> raw;
    for (const kelm::RCPtr<SetupItem>& item : items)
        raw.push_back(item.get());
    return raw;
}

} // namespace

// The fixture's channels A and B, a third channel C, and A's three groups (which hold a
// 2-byte number, 0 to 2, and no name).
class SetupReferenceTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        // Appended behind A and B, so C is channel(2) in the tests.
        kelm::RCPtr<SetupItemImpl> c = setupItem()->appendChild(TID_GAUGE);
        c->setString(VID_NAME, L"C");
    }

    // The groups lie inside A, so in pre-order their records come before those of B and C.
    kelm::RCPtr<SetupItemImpl> group(int index) { return channel(0)->implChildAt(TID_GROUP, index); }
    // The groups have no name, so this number is the key by which the tests refer to them.
    static std::uint16_t numberVid() { return setuptest::vidOfType(3, 2); }
    // Collected anew on each call, so the list reflects the edits made so far.
    Items dependentsOf(int channelIndex) { return channel(channelIndex)->collectDependents(); }
};

TEST_F(SetupReferenceTest, ANewNameReachesEveryRecordThatNamesTheItem)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> inA = group(0);
    // A reference can only use a key its target holds, so the UUID has to be set before the third
    // reference below.
    a->setUuid(kelm::Uuid(kelm::Uuid::Create));
    ASSERT_TRUE(b->setReference(1, VID_NAME, *a));
    ASSERT_TRUE(inA->setReference(3, VID_NAME, *a));
    ASSERT_TRUE(channel(2)->setReference(7, VID_UUID_STR, *a));

    // In pre-order: the record inside A, then B's, then C's.
    const Items dependents = a->collectDependents();
    // The order is that of the tree and not of creation: B's record was made first but comes
    // second.
    EXPECT_THAT(identities(dependents),
                ElementsAre(inA->findAttribute(3).get(), b->findAttribute(1).get(), channel(2)->findAttribute(7).get()));

    // setName carries the new name into the records that hold the old one. Without that they would
    // no longer find A.
    a->setName(L"Renamed");
    EXPECT_EQ(a->getString(VID_NAME), kelm::String(L"Renamed"));
    EXPECT_EQ(b->findAttribute(1)->getString(VID_NAME), kelm::String(L"Renamed"));
    EXPECT_EQ(inA->findAttribute(3)->getString(VID_NAME), kelm::String(L"Renamed"));
    // This record is keyed by UUID, so the rename has nothing to change in it and must not add a
    // name.
    EXPECT_FALSE(channel(2)->findAttribute(7)->hasValue(VID_NAME));
    for (const auto& [owner, id] : {std::pair{b, 1}, std::pair{inA, 3}, std::pair{channel(2), 7}})
        EXPECT_EQ(owner->getReference(static_cast<std::uint16_t>(id)).get(), a.get()) << id;
    EXPECT_EQ(b->referencedName(1), kelm::String(L"Renamed"));
    EXPECT_EQ(a->collectDependents().size(), 3u);
}

TEST_F(SetupReferenceTest, DependentsBelongToTheItemTheRecordsResolveTo)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    // A second channel named "A", after the first in pre-order.
    kelm::RCPtr<SetupItemImpl> secondA = setupItem()->appendChild(TID_GAUGE);
    secondA->setString(VID_NAME, L"A");
    c->setReference(1, VID_NAME, *a);
    c->setReference(2, VID_NAME, *b);
    group(1)->setReference(1, VID_NAME, *b);

    EXPECT_THAT(identities(dependentsOf(0)), ElementsAre(c->findAttribute(1).get()));
    // Group 1 sits inside A, ahead of C, so its record is listed first although it was made last.
    EXPECT_THAT(identities(dependentsOf(1)), ElementsAre(group(1)->findAttribute(1).get(), c->findAttribute(2).get()));
    // Both channels are called "A", but a name leads to the first match in pre-order, so the later
    // one has no referrers.
    EXPECT_THAT(secondA->collectDependents(), IsEmpty());
    EXPECT_THAT(group(2)->collectDependents(), IsEmpty());

    // A record whose key changes is found under its new target at once, and no longer
    // under the old one.
    c->findAttribute(1)->setString(VID_NAME, L"C");
    EXPECT_THAT(dependentsOf(0), IsEmpty());
    // C's record now names C itself. An item that refers to itself is its own dependent.
    EXPECT_THAT(identities(c->collectDependents()), ElementsAre(c->findAttribute(1).get()));

    // Numbers are keys as well.
    b->setReference(5, numberVid(), *group(2));
    EXPECT_EQ(b->getReferenceVid(5), numberVid());
    EXPECT_EQ(b->getReference(5).get(), group(2).get());
    // Group 2 holds the number 2 and the record stores 2 as its key. Group 1 holds 1 and so stays
    // without dependents.
    EXPECT_THAT(identities(group(2)->collectDependents()), ElementsAre(b->findAttribute(5).get()));
    EXPECT_THAT(group(1)->collectDependents(), IsEmpty());
}

TEST_F(SetupReferenceTest, IncompleteStoredRecordsAreNeverDependents)
{
    // Each row leaves out one part of a record that would otherwise lead to channel A. ridValue
    // matters only where rid is true.
    struct Case
    {
        const char* lacks;
        bool rid;
        std::uint16_t ridValue;
        bool ref;
        bool key;
    } cases[] = {
        {"VID_RID", false, 0, true, true},
        {"a reference id other than 0", true, 0, true, true},
        {"VID_REF", true, 1, false, true},
        {"a key", true, 1, true, false},
    };
    kelm::RCPtr<SetupItemImpl> owner = channel(1);
    for (const Case& c : cases) {
        // Built by hand from single values, because setReferenceByName would write a complete
        // record.
        kelm::RCPtr<SetupItemImpl> record = owner->appendChild(TID_REFERENCE);
        if (c.rid)
            record->insertValueT(VID_RID, c.ridValue);
        if (c.ref)
            record->insertValueT(VID_REF, TID_GAUGE);
        if (c.key)
            record->setString(VID_NAME, L"A");
        EXPECT_THAT(dependentsOf(0), IsEmpty()) << c.lacks;
        // Taken out again so that each case has just its own record to judge.
        record->removeFromParent();
    }
    // The same record, complete, is one.
    owner->setReferenceByName(4, TID_GAUGE, L"A");
    // The counter-check: it shows that the empty results above come from the part left out and not
    // from a wrong name or type.
    EXPECT_EQ(dependentsOf(0).size(), 1u);
}

TEST_F(SetupReferenceTest, AReferenceThatCannotBeMadeChangesNothing)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(1);
    // A good reference under the same id, which each failing call below must leave in place.
    owner->setReference(1, VID_NAME, *channel(0));
    const std::int64_t revision = model().revision();
    struct Case
    {
        const char* target;
        std::uint16_t keyVid;
        kelm::RCPtr<SetupItemImpl> item;
    } cases[] = {
        // A text has no declared size, and the group has no name.
        {"a nameless group by name", VID_NAME, group(0)},
        // A number that is declared but not stored cannot be read.
        {"a channel by a number it lacks", numberVid(), channel(2)},
    };
    for (const Case& c : cases) {
        // Replacing drops the old record and appends a new one, so the key has to be found before
        // anything is dropped. Otherwise the failure would cost the owner its old reference.
        EXPECT_EQ(testsupport::thrownMessage([&] { owner->setReference(1, c.keyVid, *c.item); }),
                  L"Could not create reference")
            << c.target;
        EXPECT_EQ(owner->getReference(1).get(), channel(0).get()) << c.target;
        EXPECT_EQ(owner->childCount(TID_REFERENCE), 1) << c.target;
        EXPECT_EQ(model().revision(), revision) << c.target;
    }
}

TEST_F(SetupReferenceTest, RecordsByIdAndTheirQuestions)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    // Id 0, an id above 64 and an unsorted order are mixed in on purpose for the checks that
    // follow.
    for (std::uint16_t id : {1, 0, 65, 64, 2})
        owner->setReferenceByName(id, TID_GAUGE, L"A");
    // Ids 0 and 65 are left out, and the rest come in stored order, not sorted: 1, 0, 65, 64, 2
    // gives 1, 64, 2.
    EXPECT_THAT(owner->referenceIds(), ElementsAre(1, 64, 2));
    // Yields the target type held in the record, or 0 when there is no record with that id, as for
    // 9 below.
    EXPECT_EQ(owner->attributeU16(64), TID_GAUGE);
    EXPECT_EQ(owner->attributeU16(9), 0);
    // The attribute look-up does see id 0, unlike referenceIds.
    EXPECT_TRUE(owner->hasAttribute(0));
    EXPECT_FALSE(owner->hasAttribute(9));
    // All five records name A; the first in stored order is the one returned.
    EXPECT_EQ(owner->findReferenceRecordTo(*channel(0)).get(), owner->findAttribute(1).get());
    EXPECT_EQ(owner->findReferenceRecordTo(*channel(1)), nullptr);

    // Everything resolves: nothing dangles.
    EXPECT_FALSE(owner->isReferenceDangling(1));
    EXPECT_FALSE(owner->removeDanglingReferences());
    // Nothing was removed, and the count takes in the records that referenceIds skips.
    EXPECT_EQ(owner->childCount(TID_REFERENCE), 5);
    // A name no item holds dangles and goes.
    owner->setReferenceByName(64, TID_GAUGE, L"nobody");
    // Setting by name does not ask whether such an item exists, so the record is stored and simply
    // fails to resolve.
    EXPECT_TRUE(owner->isReferenceDangling(64));
    EXPECT_TRUE(owner->removeDanglingReferences());
    EXPECT_THAT(owner->referenceIds(), ElementsAre(1, 2));

    // A bitmap is named by its file name.
    owner->setBitmapReference(3, L"logo.png");
    EXPECT_EQ(owner->attributeU16(3), TID_BITMAP);
    EXPECT_EQ(owner->findAttribute(3)->getString(VID_FILE_NAME), kelm::String(L"logo.png"));
}

TEST_F(SetupReferenceTest, SettingAnAttributeWritesOnlyAChange)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    std::int64_t revision = model().revision();
    // There is no reference 1 to remove, so clearing it must not touch the store.
    owner->setAttributeReference(1, nullptr);
    EXPECT_EQ(model().revision(), revision);

    owner->setAttributeReference(1, channel(0).get());
    EXPECT_EQ(owner->getReference(1).get(), channel(0).get());
    revision = model().revision();
    // Same target and same kind of key as stored, so the call has nothing to write.
    owner->setAttributeReference(1, channel(0).get());
    EXPECT_EQ(model().revision(), revision);

    owner->setAttributeReference(1, channel(1).get());
    EXPECT_EQ(owner->getReference(1).get(), channel(1).get());
    // The new target replaced the old record under id 1 and did not add another.
    EXPECT_EQ(owner->childCount(TID_REFERENCE), 1);

    // Copied references: only those that differ are written.
    kelm::RCPtr<SetupItemImpl> copy = setupItem()->appendChild(TID_GAUGE);
    // The result tells whether anything was written: true on the first copy, false on the second,
    // when both items already agree.
    EXPECT_TRUE(copy->copyReferencesFrom(*owner));
    EXPECT_EQ(copy->getReference(1).get(), channel(1).get());
    EXPECT_FALSE(copy->copyReferencesFrom(*owner));
    setOrRemoveReference(*owner, 1, nullptr);
    // Copying also removes. Reference 1 is gone from the source, so it goes from the copy too, and
    // that counts as a change.
    EXPECT_TRUE(copy->copyReferencesFrom(*owner));
    EXPECT_FALSE(copy->hasAttribute(1));

    setOrRemoveReference(*owner, 2, channel(0).get());
    EXPECT_EQ(owner->getReference(2).get(), channel(0).get());
    // A target given without a key kind is referred to by its name.
    EXPECT_EQ(owner->getReferenceVid(2), VID_NAME);
}

TEST_F(SetupReferenceTest, CrossReferencesLiveInTheirOwnChild)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    EXPECT_EQ(owner->childReference(1), nullptr);
    // Looking up a cross reference must not create the child that would hold it.
    EXPECT_EQ(owner->childCount(TID_XREF), 0);
    ASSERT_TRUE(owner->setXrefReference(1, *channel(0)));
    ASSERT_TRUE(owner->setXrefReference(2, numberVid(), *group(1)));
    // The first call made the TID_XREF child and the second reused it, although the two references
    // use different kinds of key.
    EXPECT_EQ(owner->childCount(TID_XREF), 1);
    EXPECT_EQ(owner->childReference(1).get(), channel(0).get());
    EXPECT_EQ(owner->childReference(2).get(), group(1).get());

    owner->clearXrefReference(1);
    // Reference 2 still lives in the child, so clearing reference 1 leaves the child standing.
    EXPECT_EQ(owner->childCount(TID_XREF), 1);
    EXPECT_EQ(owner->childReference(1), nullptr);
    owner->clearXrefReference(2);
    // With the last reference gone the child is empty and is removed with it.
    EXPECT_EQ(owner->childCount(TID_XREF), 0);
    // Clearing when there is no child any more has to pass quietly.
    owner->clearXrefReference(2);
}

TEST_F(SetupReferenceTest, TypedKeyReferenceComparesWithoutResolving)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    // Without a record of id 66 the answer is false.
    EXPECT_FALSE(owner->reference66Matches(*channel(0)));
    owner->setReferenceByName(66, TID_GAUGE, L"A");
    EXPECT_TRUE(owner->reference66Matches(*channel(0)));
    EXPECT_FALSE(owner->reference66Matches(*channel(1)));
    // The type id must match as well.
    owner->setReferenceByName(66, TID_GROUP, L"A");
    // The stored name is still "A"; only the type differs from the channel's, and that is enough
    // to refuse.
    EXPECT_FALSE(owner->reference66Matches(*channel(0)));

    // Keyed by UUID: compared as stored.
    channel(1)->setUuid(kelm::Uuid(kelm::Uuid::Create));
    owner->removeReference(66);
    owner->setReference(66, VID_UUID_STR, *channel(1));
    // The record holds the UUID of channel B, so B matches while A, which was given none, does
    // not.
    EXPECT_TRUE(owner->reference66Matches(*channel(1)));
    EXPECT_FALSE(owner->reference66Matches(*channel(0)));
    // Keyed otherwise: it must resolve to the target.
    owner->setReference(66, numberVid(), *group(2));
    // A number is not compared directly. The record must lead to this very group, so number 2
    // matches group 2 and not group 1.
    EXPECT_TRUE(owner->reference66Matches(*group(2)));
    EXPECT_FALSE(owner->reference66Matches(*group(1)));
}

TEST_F(SetupReferenceTest, ReferrersDecideWhetherAnItemMayGo)
{
    // The items are held by pointer because the index of a channel shifts once A is removed.
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    EXPECT_TRUE(a->isUnreferenced());
    // With no referrers at all, even an empty list covers them.
    EXPECT_TRUE(a->areReferrersWithin({}));
    b->setReference(1, VID_NAME, *a);
    c->setReference(1, VID_NAME, *a);
    EXPECT_FALSE(a->isUnreferenced());
    // The list names the owners of the records, not the records. It has to contain every one of
    // them, so B alone is not enough below.
    EXPECT_TRUE(a->areReferrersWithin({b, c}));
    EXPECT_FALSE(a->areReferrersWithin({b}));

    // Refused while B and C refer to A: the result is false and A stays in the tree.
    EXPECT_FALSE(a->removeIfUnreferenced());
    EXPECT_TRUE(a->isAttached());
    EXPECT_TRUE(a->removeReferrers());
    EXPECT_EQ(b->childCount(TID_REFERENCE), 0);
    EXPECT_EQ(c->childCount(TID_REFERENCE), 0);
    // The result tells whether there was anything to remove, and the call above already took both
    // records.
    EXPECT_FALSE(a->removeReferrers());
    EXPECT_TRUE(a->removeIfUnreferenced());
    EXPECT_FALSE(a->isAttached());
    // B and C remain of the three channels.
    EXPECT_EQ(setupItem()->childCount(TID_GAUGE), 2);

    // A detached item refers to nothing and is referred to by nothing it can tell.
    EXPECT_EQ(a->getReference(1), nullptr);
    EXPECT_FALSE(a->setReference(1, VID_NAME, *b));
    EXPECT_EQ(a->findAttribute(1), nullptr);
    EXPECT_FALSE(a->removeReferrers());
    // Nothing refers to a detached item as far as it can tell, so this succeeds without anything
    // left to remove.
    EXPECT_TRUE(a->removeIfUnreferenced());
    EXPECT_EQ(a->getReferenceVid(1), 0);
    // Unlike the look-ups above, which answer with null, false or 0, collecting dependents and
    // renaming need the tree and throw once the item has left it.
    EXPECT_THROW(a->collectDependents(), kelm::ObjectExpiredException);
    EXPECT_THROW(a->setName(L"gone"), kelm::ObjectExpiredException);
}

TEST_F(SetupReferenceTest, UpdatingARecordTakesTheTargetsKey)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    owner->setReference(1, VID_NAME, *channel(0));
    kelm::RCPtr<SetupItemImpl> record = owner->findAttribute(1);
    // The record itself is changed: it keeps id 1 and its name goes from "A" to "B", so the owner
    // now reaches channel B.
    updateReference(*record, *channel(1));
    EXPECT_EQ(owner->getReference(1).get(), channel(1).get());
    // A target without the key leaves the record as it is.
    updateReference(*record, *group(0));
    EXPECT_EQ(owner->getReference(1).get(), channel(1).get());

    // A channel is passed where a record is expected. The call must throw and not write a key into
    // an ordinary item.
    EXPECT_EQ(testsupport::thrownMessage([&] { updateReference(*channel(0), *channel(1)); }),
              L"updateReference called on something that does not look like a reference.");
}

TEST_F(SetupReferenceTest, ReachingThroughReferencesEndsOnAStoredCycle)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    // A -> B -> C -> A, as a corrupt or hostile file may hold it; a record with an id beyond
    // the ordinary ones leads nowhere.
    a->setReference(1, VID_NAME, *b);
    b->setReference(2, VID_NAME, *c);
    c->setReference(1, VID_NAME, *a);
    c->setReference(65, numberVid(), *group(2));
    a->setReference(66, numberVid(), *group(2));

    // The path runs A, B, C and back to A. A walk that kept no track of where it had been would go
    // round for ever, so returning at all is part of the check.
    EXPECT_TRUE(referencesReach(*a, *a));
    EXPECT_TRUE(referencesReach(*c, *a));
    EXPECT_TRUE(referencesReach(*a, *b));
    // Group 2 holds no references of its own, so nothing can be reached from it.
    EXPECT_FALSE(referencesReach(*group(2), *a));
    // A refers to B, but group 0, though it lies inside A, does not pass on its parent's
    // references.
    EXPECT_FALSE(referencesReach(*group(0), *b));
}

TEST_F(SetupReferenceTest, AReferenceIsOneUndoStepOfItsOwn)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    channel(2)->setReference(1, VID_NAME, *channel(0));
    EXPECT_EQ(history.undoPosition(), 1u);
    // Dropping the record to A and adding the one to B form a single step, so the one undo below
    // brings A back.
    channel(2)->setReference(1, VID_NAME, *channel(1));
    history.undo();
    EXPECT_EQ(channel(2)->getReference(1).get(), channel(0).get());
    EXPECT_EQ(channel(2)->childCount(TID_REFERENCE), 1);
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    // The history is local to the test while the model belongs to the fixture and outlives it.
    model().setUndoHandler(nullptr);
}

TEST_F(SetupReferenceTest, EveryReferrerIsFoundHoweverManyThereAre)
{
    // More records than any first guess of a result buffer, spread over every channel group.
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    std::vector<const SetupItem*> expected;
    for (int i = 0; i < 40; ++i) {
        // The groups are appended one behind the other, so the order of creation is also
        // pre-order, and the two lists can be compared directly.
        kelm::RCPtr<SetupItemImpl> owner = b->appendChild(TID_GROUP);
        owner->setReference(1, VID_NAME, *channel(0));
        expected.push_back(owner->findAttribute(1).get());
    }
    EXPECT_EQ(identities(dependentsOf(0)), expected);
    EXPECT_FALSE(channel(0)->isUnreferenced());
    // One call clears all 40 records.
    EXPECT_TRUE(channel(0)->removeReferrers());
    EXPECT_THAT(dependentsOf(0), IsEmpty());
}

TEST_F(SetupReferenceTest, TextKeysMatchWhateverTheirStoredEncoding)
{
    // The fixture stores the channel names as UTF-8; records written by name hold UTF-16.
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    // Written straight into the store to keep the name in UTF-8. The record made next holds the
    // same text in UTF-16, and the two must still match.
    OB5_setUtf8(channel(1)->storageItem(), VID_NAME, "Öl °C");
    c->setReferenceByName(1, TID_GAUGE, L"Öl °C");
    EXPECT_EQ(c->getReference(1).get(), channel(1).get());
    EXPECT_THAT(identities(dependentsOf(1)), ElementsAre(c->findAttribute(1).get()));

    // The rename has to find the record by the old name across the two encodings, or the record
    // would keep a name that no channel holds.
    channel(1)->setName(L"Wasser → Öl");
    EXPECT_EQ(c->referencedName(1), kelm::String(L"Wasser → Öl"));
    EXPECT_EQ(c->findAttribute(1)->getString(VID_NAME), kelm::String(L"Wasser → Öl"));
    EXPECT_EQ(dependentsOf(1).size(), 1u);
}

TEST_F(SetupReferenceTest, ChannelsWhoseNamesShareAHashBucketKeepTheirOwnReferrers)
{
    // Two names whose key hashes fall into one of 2048 buckets.
    const auto bucketOf = [](const std::string& name) { return kelm::HashBytes32(name.data(), name.size(), 0) & 0x7FF; };
    std::string first, second;
    std::vector<std::string> seen;
    // Stops at the first collision. With 2048 buckets that happens at name 2049 at the latest,
    // since 2048 earlier names can at most fill each bucket once.
    for (int i = 0; second.empty(); ++i) {
        const std::string name = "N" + std::to_string(i);
        for (const std::string& earlier : seen) {
            if (bucketOf(earlier) == bucketOf(name)) {
                first = earlier;
                second = name;
            }
        }
        seen.push_back(name);
    }
    // The names are set before the references are made, so the records below copy the colliding
    // names and not "A" and "B".
    channel(0)->setString(VID_NAME, kelm::String::fromUtf8(first));
    channel(1)->setString(VID_NAME, kelm::String::fromUtf8(second));
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    c->setReference(1, VID_NAME, *channel(0));
    c->setReference(2, VID_NAME, *channel(1));
    group(0)->setReference(1, VID_NAME, *channel(1));

    // Sharing a bucket is not enough: the full name must decide, or each channel would list the
    // other's records too.
    EXPECT_THAT(identities(dependentsOf(0)), ElementsAre(c->findAttribute(1).get()));
    EXPECT_THAT(identities(dependentsOf(1)), ElementsAre(group(0)->findAttribute(1).get(), c->findAttribute(2).get()));
}

TEST_F(SetupReferenceTest, DependentsFollowUndoAndRedo)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    {
        // Closing the scope ends the step, so both references are taken back by one undo.
        kelm::SetupUndoScope scope(model(), kelm::String(L"Refer"));
        b->setReference(1, VID_NAME, *channel(0));
        c->setReference(1, VID_NAME, *channel(0));
    }
    {
        kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        // The new name and the rewritten keys in the two records belong to the same step. Undoing
        // the name alone would leave the records pointing at nothing.
        channel(0)->setName(L"Renamed");
    }
    // A call, not a stored list, so each check asks the model as it is after the latest undo or
    // redo.
    const auto referrers = [&] { return identities(dependentsOf(0)); };
    const std::vector<const SetupItem*> both{b->findAttribute(1).get(), c->findAttribute(1).get()};
    ASSERT_EQ(referrers(), both);

    // The rename undone: the records hold the old name again and still lead to A.
    history.undo();
    EXPECT_EQ(channel(0)->getString(VID_NAME), kelm::String(L"A"));
    EXPECT_EQ(b->findAttribute(1)->getString(VID_NAME), kelm::String(L"A"));
    EXPECT_EQ(referrers(), (std::vector<const SetupItem*>{b->findAttribute(1).get(), c->findAttribute(1).get()}));
    // The references undone: nobody refers to A.
    history.undo();
    EXPECT_THAT(referrers(), IsEmpty());
    EXPECT_EQ(b->childCount(TID_REFERENCE), 0);
    // The steps come back in their old order: first the references to "A", then the rename that
    // rewrites them.
    history.redo();
    history.redo();
    EXPECT_EQ(channel(0)->getString(VID_NAME), kelm::String(L"Renamed"));
    // The records were removed and brought back in between, so their nodes are fetched again and
    // the addresses in both are not relied on.
    EXPECT_EQ(referrers(), (std::vector<const SetupItem*>{b->findAttribute(1).get(), c->findAttribute(1).get()}));
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    model().setUndoHandler(nullptr);
}

TEST_F(SetupReferenceTest, RecordsWithoutAReferenceIdAreFoundOnlyAsAttributeZero)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    kelm::RCPtr<SetupItemImpl> anonymous = owner->appendChild(TID_REFERENCE);
    // VID_RID is left out on purpose; type and name alone would lead to channel A.
    anonymous->insertValueT(VID_REF, TID_GAUGE);
    anonymous->setString(VID_NAME, L"A");

    // The attribute look-up counts it as id 0; the reference operations never match it.
    EXPECT_EQ(owner->findAttribute(0).get(), anonymous.get());
    // Removing reference 0 passes over this record, because a missing id is not the same as a
    // stored 0 here.
    owner->removeReference(0);
    EXPECT_EQ(owner->childCount(TID_REFERENCE), 1);
    owner->setReference(0, VID_NAME, *channel(1));
    // Setting reference 0 does not replace the record without an id but adds one beside it.
    EXPECT_EQ(owner->childCount(TID_REFERENCE), 2);
    EXPECT_TRUE(anonymous->isAttached());
    // One record has no id and the other has id 0, and neither is listed.
    EXPECT_THAT(owner->referenceIds(), IsEmpty());
}

TEST_F(SetupReferenceTest, AnAttributeHeldByAnotherKeyIsWrittenAgainByName)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    channel(0)->setUuid(kelm::Uuid(kelm::Uuid::Create));
    owner->setReference(1, VID_UUID_STR, *channel(0));
    ASSERT_EQ(owner->getReference(1).get(), channel(0).get());

    // The target is already the right one, yet the call must write: what counts as unchanged
    // includes the kind of key, and this attribute is to be held by name.
    owner->setAttributeReference(1, channel(0).get());
    EXPECT_EQ(owner->getReferenceVid(1), VID_NAME);
    EXPECT_EQ(owner->getReference(1).get(), channel(0).get());
    // The record keyed by UUID was replaced, so no second record with id 1 remains.
    EXPECT_EQ(owner->childCount(TID_REFERENCE), 1);
}

TEST_F(SetupReferenceTest, CopiedReferencesAreTheOrdinaryOnes)
{
    kelm::RCPtr<SetupItemImpl> from = channel(2);
    from->setReference(64, VID_NAME, *channel(0));
    from->setReference(65, VID_NAME, *channel(1));
    from->setReference(66, VID_NAME, *channel(1));
    kelm::RCPtr<SetupItemImpl> to = channel(1);
    EXPECT_TRUE(to->copyReferencesFrom(*from));
    // 64 is the last id that is copied; 65 and 66 stay with the source.
    EXPECT_EQ(to->getReference(64).get(), channel(0).get());
    EXPECT_FALSE(to->hasAttribute(65));
    EXPECT_FALSE(to->hasAttribute(66));
}

TEST_F(SetupReferenceTest, DanglingRecordsOfEveryIdGoLastFirst)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    owner->setReferenceByName(1, TID_GAUGE, L"nobody");
    owner->setReferenceByName(2, TID_GAUGE, L"A");
    // referenceIds does not list id 66, but the clean-up has to examine it all the same.
    owner->setReferenceByName(66, TID_GAUGE, L"nobody either");
    EXPECT_TRUE(owner->isReferenceDangling(66));
    EXPECT_FALSE(owner->isReferenceDangling(2));
    EXPECT_FALSE(owner->isReferenceDangling(9)) << "no record, nothing dangles";

    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    {
        // Two records go, and the scope joins their removal into one step, so a single undo
        // returns both.
        kelm::SetupUndoScope scope(model(), kelm::String(L"Tidy"));
        EXPECT_TRUE(owner->removeDanglingReferences());
    }
    EXPECT_THAT(owner->referenceIds(), ElementsAre(2));
    EXPECT_FALSE(owner->hasAttribute(66));
    history.undo();
    // Record 1 comes back in front of record 2, at its old place and not at the end.
    EXPECT_THAT(owner->referenceIds(), ElementsAre(1, 2));
    EXPECT_TRUE(owner->hasAttribute(66));
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    model().setUndoHandler(nullptr);
}

TEST_F(SetupReferenceTest, ACrossReferenceChildWithOtherContentStays)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    owner->setXrefReference(1, *channel(0));
    kelm::RCPtr<SetupItemImpl> xref = owner->implChildAt(TID_XREF, 0);
    // Content that is no reference. Clearing the last reference removes the child only when
    // nothing else is left in it.
    xref->appendChild(TID_GROUP);
    owner->clearXrefReference(1);
    EXPECT_EQ(owner->childCount(TID_XREF), 1);
    EXPECT_EQ(owner->childReference(1), nullptr);
    // A second TID_XREF child is never used: references live in the first.
    owner->appendChild(TID_XREF)->setReference(2, VID_NAME, *channel(1));
    EXPECT_EQ(owner->childReference(2), nullptr);
    owner->setXrefReference(2, *channel(0));
    // The result is A, written into the first child, and not B, which the second child holds under
    // the same id.
    EXPECT_EQ(owner->childReference(2).get(), channel(0).get());
    EXPECT_EQ(owner->childCount(TID_XREF), 2);
}

TEST_F(SetupReferenceTest, RecordsOfTheFixedPurposeIdsAreDependentsAndFollowARename)
{
    kelm::RCPtr<SetupItemImpl> c = channel(2);
    c->setReferenceByName(65, TID_GAUGE, L"A");
    c->setReferenceByName(66, TID_GAUGE, L"A");
    c->setReferenceByName(300, TID_GAUGE, L"A");
    // Searching for dependents is not limited to the ids that referenceIds lists, so a rename
    // reaches these records as well.
    EXPECT_THAT(identities(dependentsOf(0)),
                ElementsAre(c->findAttribute(65).get(), c->findAttribute(66).get(), c->findAttribute(300).get()));
    channel(0)->setName(L"Renamed");
    for (std::uint16_t id : {65, 66, 300}) {
        EXPECT_EQ(c->findAttribute(id)->getString(VID_NAME), kelm::String(L"Renamed")) << id;
        EXPECT_EQ(c->getReference(id).get(), channel(0).get()) << id;
    }
    // The name is compared as stored in the record, so this holds only because the rename rewrote
    // it.
    EXPECT_TRUE(c->reference66Matches(*channel(0)));
}

// Replacing a reference drops its record and appends a new one, after the others. The store
// comes out byte for byte the same whether the history records it as a step of its own or
// inside a macro, or nothing records it inside an open bracket (as an import makes its
// references) or outside one; where the history records it, undo gives back both records
// byte for byte and redo the replacement. The owner hears the same events in every case,
// once the outermost bracket closes.
TEST_F(SetupReferenceTest, ReplacingAReferenceGivesTheSameBytesAndUndoesByteForByteWithOrWithoutAHistory)
{
    enum class Around
    {
        Nothing,
        Bracket,
        Macro
    };
    struct Case
    {
        const char* name;
        bool history;
        Around around;
    } cases[] = {
        {"history, a step of its own", true, Around::Nothing},
        {"history, inside a macro", true, Around::Macro},
        {"no history, inside a bracket", false, Around::Bracket},
        {"no history, alone", false, Around::Nothing},
    };
    // Each case on a store of its own, made as the fixture's: the same edits give equal bytes.
    const auto freshModel = [] {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        const OB5_Item root = OB5_getRoot(storage->session().handle());
        const OB5_Item setup = setuptest::addChild(root, 23);
        for (const char* name : {"A", "B", "C"})
            OB5_setUtf8(setuptest::addChild(setup, TID_GAUGE), VID_NAME, name);
        return std::make_unique<SetupModel>(std::move(storage));
    };
    std::vector<std::uint8_t> replaced;
    std::vector<std::string> heardFirst;
    for (const Case& c : cases) {
        // Takes the place of the fixture's model, so that model() and setupItem() work on this
        // case's store.
        m_model = freshModel();
        const auto gauge = [this](int index) { return setupItem()->implChildAt(TID_GAUGE, index); };
        kelm::RCPtr<SetupItemImpl> owner = gauge(2);
        kelm::CommandHistory history;
        // Declared after history and so destroyed before it. The model is detached even when a
        // failed ASSERT leaves the test early.
        const struct HistoryRelease
        {
            SetupModel& model;
            ~HistoryRelease() { model.setUndoHandler(nullptr); }
        } release{model()};
        if (c.history)
            model().setUndoHandler(&history);
        // Reference 1 to A, then 2 to B: replacing 1 moves its record behind 2's.
        ASSERT_TRUE(owner->setReference(1, VID_NAME, *gauge(0)));
        ASSERT_TRUE(owner->setReference(2, VID_NAME, *gauge(1)));
        const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
        // Holding the record keeps its node alive after the replacement, so its address cannot be
        // reused by the new record and confuse the naming below.
        const kelm::RCPtr<SetupItemImpl> oldRecord = owner->findAttribute(1);

        RecordingListener listener;
        owner->addListener(&listener);
        if (c.around == Around::Bracket)
            model().beginInsert();
        if (c.around == Around::Macro)
            model().beginUndoMacro(kelm::String(L"Refer"));
        ASSERT_TRUE(owner->setReference(1, VID_NAME, *gauge(1))) << c.name;
        if (c.around != Around::Nothing) {
            // As long as the bracket or macro is open the owner must hear nothing; the events come
            // when it closes.
            EXPECT_THAT(listener.heard, IsEmpty()) << c.name;
            if (c.around == Around::Bracket)
                model().endInsert();
            else
                model().endUndoMacro();
        }
        // Removed before undo and redo, so that the list holds the events of the replacement
        // alone.
        owner->removeListener(&listener);

        EXPECT_THAT(owner->referenceIds(), ElementsAre(2, 1)) << c.name;
        EXPECT_EQ(owner->getReference(1).get(), gauge(1).get()) << c.name;
        EXPECT_FALSE(oldRecord->isAttached()) << c.name;
        EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "") << c.name;
        const std::vector<std::uint8_t> after = setuptest::memorySave(model().session().handle());
        // The first case supplies the bytes that the later ones are measured against.
        if (replaced.empty())
            replaced = after;
        EXPECT_EQ(after, replaced) << c.name;

        // What the owner heard, each node named by its part: the old record, the records'
        // group, the new record, the owner.
        const kelm::RCPtr<SetupItemImpl> newRecord = owner->findAttribute(1);
        const SetupNode* const records = owner->childGroup(TID_REFERENCE, false).get();
        std::vector<std::string> heard;
        // Every case has nodes of its own with other addresses, so events are turned into part
        // names and flags before they are compared.
        for (const Heard& h : listener.heard) {
            const char* part = h.node == oldRecord.get()   ? "old record"
                               : h.node == newRecord.get() ? "new record"
                               : h.node == records         ? "records"
                               : h.node == owner.get()     ? "owner"
                                                           : "other";
            heard.push_back(std::string(part) + " " + std::to_string(h.flags));
        }
        if (heardFirst.empty())
            heardFirst = heard;
        EXPECT_EQ(heard, heardFirst) << c.name;

        if (!c.history)
            continue;
        // Two steps for the references made at the start and one for the replacement, which a
        // macro around it does not change.
        EXPECT_EQ(history.undoPosition(), 3u) << c.name;
        history.undo();
        // Equal bytes mean that the old record is back at its place before record 2 and not merely
        // that its target is right.
        EXPECT_EQ(setuptest::memorySave(model().session().handle()), before) << c.name;
        EXPECT_EQ(owner->getReference(1).get(), gauge(0).get()) << c.name;
        EXPECT_THAT(owner->referenceIds(), ElementsAre(1, 2)) << c.name;
        EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "") << c.name;
        history.redo();
        EXPECT_EQ(setuptest::memorySave(model().session().handle()), replaced) << c.name;
        EXPECT_EQ(owner->getReference(1).get(), gauge(1).get()) << c.name;
        EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "") << c.name;
    }
    // Without this check the comparison would also pass if no case had heard anything at all.
    EXPECT_FALSE(heardFirst.empty());
}

// The binder over channel C: set by name, cleared, and reference 4's copy in reference 1.
TEST_F(SetupReferenceTest, BinderSetsAndClearsTheFeatureReferences)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    SetupItemReferenceBinder binder(kelm::RCPtr<SetupItem>(owner.get()));
    binder.bindReference(3, channel(0).get());
    EXPECT_EQ(owner->getReference(3).get(), channel(0).get());
    EXPECT_EQ(owner->getReferenceVid(3), VID_NAME);
    binder.bindReference(3, nullptr);
    EXPECT_FALSE(owner->hasAttribute(3));

    // Clearing reference 4 also clears reference 1 when both name the same item. With 4 and 1 on A
    // both go; with 4 on A and 1 on B, reference 1 stays.
    struct Case
    {
        const char* what;
        int oneTarget;   // channel index of reference 1, -1 for none
        bool oneKept;
    };
    const Case cases[] = {
        {"reference 1 names the same item", 0, false},
        {"reference 1 names another item", 1, true},
        {"no reference 1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous case may have kept, so that each starts without a reference 1.
        owner->removeReference(1);
        binder.bindReference(4, channel(0).get());
        // Bound after reference 4, so that reference 1 holds this case's target when 4 is cleared.
        if (c.oneTarget >= 0)
            binder.bindReference(1, channel(c.oneTarget).get());
        binder.bindReference(4, nullptr);
        EXPECT_FALSE(owner->hasAttribute(4));
        EXPECT_EQ(owner->hasAttribute(1), c.oneKept);
        if (c.oneKept) {
            EXPECT_EQ(owner->getReference(1).get(), channel(c.oneTarget).get());
        }
    }
}

TEST_F(SetupReferenceTest, BinderChangesNothingForAnUnsetReferenceAndRefusesANamelessTarget)
{
    kelm::RCPtr<SetupItemImpl> owner = channel(2);
    SetupItemReferenceBinder binder(kelm::RCPtr<SetupItem>(owner.get()));
    binder.bindReference(1, channel(1).get());
    const auto revision = model().revision();
    binder.bindReference(5, nullptr);
    // With reference 4 unset there is no item to compare with, so reference 1 must survive.
    binder.bindReference(4, nullptr);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(owner->getReference(1).get(), channel(1).get());

    // The groups of A hold no name: no reference can name them.
    EXPECT_EQ(testsupport::thrownMessage([&] { binder.bindReference(6, group(0).get()); }),
              L"Could not create reference");
    // The refused call must not leave a half-made record behind.
    EXPECT_FALSE(owner->hasAttribute(6));
}
