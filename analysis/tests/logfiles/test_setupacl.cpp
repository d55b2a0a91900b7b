/*
 * Builds access-control trees item by item in storage sessions and checks what the store, its
 * model, its group list and single groups answer about them. A test usually writes groups and
 * permissions through AclStore, then opens a SetupAclStore on the same session, which appends
 * missing built-in groups after the stored ones and so settles the row numbers. Passwords turn
 * into grants through createGrant or tryPassword, and a kept grant goes into the list behind
 * heldGrants, which is shared by the tests of a run. Salts, passwords or user identities are
 * therefore made unique where a kept grant could open groups of another test. The user identity
 * source is process-wide as well, so it is replaced for a scope and then cleared.
 */
#include "logfiles/vlx_setupacl.h"

#include "logfiles/test_stfsession.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "data/kelm_uuid.h"
#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <cstdint>
#include <string>

using namespace vlx;
using stftest::addChild;
using stftest::setNumber;
using stftest::setText;

namespace {

// A salt no other test shares: the held grants live for the whole test run, and a grant
// only ever opens groups with the stored text it was made from.
std::string uniqueSalt()
{
    static std::atomic<int> next{0};
    std::string salt = "TestSalt" + std::to_string(next++);
    // Cuts or pads to the 16 characters a stored salt has: counter 0 gives "TestSalt0xxxxxxx". The
    // padding is not a digit, so 1 and 10 still give different salts.
    salt.resize(16, 'x');
    return salt;
}

// A store with access control built in the test.
class AclStore
{
public:
    OB5_Item root() const { return OB5_getRoot(session.handle()); }

    // Finds the access control item or makes it on first use, so repeated group() calls fill one
    // tree. Calling it alone is enough to give a file an empty access control, which behaves quite
    // differently from having none.
    OB5_Item acl()
    {
        if (OB5_Item item = OB5_getItem(root(), TID_ACL, 0))
            return item;
        return addChild(root(), TID_ACL);
    }

    // The default salt is evaluated at each call, so two groups with the same password still store
    // different texts. An empty password leaves VID_PASSWORD out instead of storing an empty text.
    // VID_ENABLED is not written either, and a group without it counts as enabled.
    OB5_Item group(const std::string& name, const std::string& password = std::string(),
                   const std::string& salt = uniqueSalt())
    {
        OB5_Item item = addChild(acl(), TID_GROUP);
        setText(item, VID_NAME, name);
        if (!password.empty())
            setText(item, VID_PASSWORD, storedPasswordText(salt, password));
        return item;
    }

    // A negative value leaves VID_ENABLED out, which is a case of its own: an absent value
    // disables a permission, while it enables a group. The item passed in need not be a group made
    // by group().
    static OB5_Item permission(OB5_Item group, const std::string& right, int enabled)
    {
        OB5_Item item = addChild(group, TID_PERMISSION);
        setText(item, VID_NAME, right);
        if (enabled >= 0)
            setNumber<std::uint8_t>(item, VID_ENABLED, static_cast<std::uint8_t>(enabled));
        return item;
    }

    // Public so that a SetupAclStore can be opened on the session the helpers write to. Declare it
    // before that store, as the tests do, so that it is destroyed after it.
    Obsidia5::LegacySession session;
};

// Returns the message of a kelm::Exception, or a marker text when the action went through, so a
// refusal that did not happen shows up as a plain string mismatch. Exceptions of other types pass
// through to the test framework.
std::string invalidOperationOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& error) {
        return error.message().toUtf8();
    }
    return "(no exception)";
}

// Fixes the user identity that grant digests are made with. The destructor clears the source and
// does not bring back an earlier one, so after an inner scope ends the outer identity is no longer
// in force.
class ScopedIdentity
{
public:
    explicit ScopedIdentity(std::string identity)
    {
        // The identity is captured by copy because the source is called long after the constructor
        // parameter is gone.
        setUserIdentitySource([identity] { return identity; });
    }
    ~ScopedIdentity() { setUserIdentitySource(nullptr); }
};

} // namespace

// With no TID_ACL item there is nothing to restrict, so even an empty grant carries rights and
// counts as administrator. A password yields an empty grant here because there is no group it
// could match. A null store is treated like a file without access control.
TEST(SetupAcl, FileWithoutAccessControlGrantsEverything)
{
    AclStore file;
    SetupAclStore acl(file.session);
    EXPECT_FALSE(acl.hasAcl());
    EXPECT_TRUE(acl.hasRight(RightViewLog));
    EXPECT_TRUE(acl.everyoneHasRight(RightExtractSetup));
    const SetupAclGrant grant = acl.createGrant("anything");
    EXPECT_TRUE(grant.isEmpty());
    EXPECT_TRUE(grant.salt.empty() && grant.groupName.empty());
    EXPECT_TRUE(acl.grantHasRight(RightViewLog, grant));
    EXPECT_TRUE(acl.grantIsAdministrator(grant));
    EXPECT_TRUE(acl.isAdministrator());
    EXPECT_TRUE(accessGrantedWithoutPrompt(&acl, RightViewLog));
    EXPECT_TRUE(accessGrantedWithoutPrompt(nullptr, RightViewLog));
}

// The counterpart of a file without access control: the item exists but has no groups, so nothing
// is granted. Opening the store adds the two built-in groups to the stored tree too, which the
// item count of 2 shows.
TEST(SetupAcl, EmptyAccessControlGetsTheBuiltInGroupsAndGrantsNothing)
{
    AclStore file;
    file.acl();
    SetupAclStore acl(file.session);
    ASSERT_TRUE(acl.hasAcl());
    const SetupAclGroupList& groups = acl.model()->groups();
    ASSERT_EQ(groups.rowCount(), 2);
    EXPECT_EQ(groups.rowAt(0)->name(), L"Administrator");
    EXPECT_TRUE(groups.rowAt(0)->isAdministrator());
    EXPECT_EQ(groups.rowAt(1)->name(), L"Everyone");
    EXPECT_TRUE(groups.rowAt(1)->isEveryone());
    EXPECT_EQ(OB5_getItemCount(file.acl(), TID_GROUP), 2);
    EXPECT_FALSE(acl.hasRight(RightViewLog));
    EXPECT_FALSE(acl.hasRight(RightExtractSetup));
    // The built-in groups come without a stored password, and a missing password must not match an
    // empty one. Otherwise a fresh access control could be opened by entering nothing.
    EXPECT_TRUE(acl.createGrant("").isEmpty());
    EXPECT_TRUE(acl.createGrant("Administrator").isEmpty());
    EXPECT_FALSE(accessGrantedWithoutPrompt(&acl, RightViewLog));
}

// The model is built straight on the root item here, whereas SetupAclStore leaves a file without
// access control as it is. The model has to create the TID_ACL item, its two version values and
// the built-in groups itself.
TEST(SetupAcl, BuildingOverAMissingItemMakesOne)
{
    AclStore file;
    SetupAclModel model(file.root());
    ASSERT_NE(model.acl(), nullptr);
    EXPECT_EQ(OB5_getItemCount(file.root(), TID_ACL), 1);
    EXPECT_EQ(stftest::storedNumber<std::uint16_t>(model.acl(), VID_API_VERSION, 9), 0);
    EXPECT_EQ(stftest::storedNumber<std::uint16_t>(model.acl(), VID_MIN_API_VERSION, 9), 0);
    ASSERT_EQ(model.groups().rowCount(), 2);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(model.groups().rowAt(0)->item(), VID_ENABLED), 1);
}

// The whole name is compared without regard to case, so "Everyone two" is an ordinary named group.
// Both spellings of Everyone get the built-in kind, yet rights are looked up in the first of them
// alone.
TEST(SetupAcl, BuiltInGroupsAreKnownByNameInAnyCaseAndOnlyTheFirstEveryoneCounts)
{
    AclStore file;
    OB5_Item first = file.group("everyone");
    OB5_Item second = file.group("EVERYONE");
    AclStore::permission(second, RightViewLog, 1);
    file.group("aDMINISTRATOR");
    file.group("Everyone two");
    SetupAclStore acl(file.session);
    const SetupAclGroupList& groups = acl.model()->groups();
    ASSERT_EQ(groups.rowCount(), 4);   // nothing added
    EXPECT_TRUE(groups.rowAt(0)->isEveryone());
    EXPECT_TRUE(groups.rowAt(1)->isEveryone());
    EXPECT_TRUE(groups.rowAt(2)->isAdministrator());
    EXPECT_TRUE(groups.rowAt(3)->isNamed());
    EXPECT_FALSE(acl.everyoneHasRight(RightViewLog));

    // Added after the store was opened and seen by the very next check: permissions are read from
    // the stored items each time, not copied when the model is built.
    AclStore::permission(first, RightViewLog, 1);
    EXPECT_TRUE(acl.everyoneHasRight(RightViewLog));
    EXPECT_TRUE(acl.hasRight(RightViewLog));
}

TEST(SetupAcl, OnlyTheFirstEnabledPermissionOfAName)
{
    const struct
    {
        const char* what;
        int firstEnabled;    // -1 absent
        // -2 means that no second permission is added at all, while -1 would add one without
        // VID_ENABLED. In the fourth case the values 0 and 1 show that a disabled first entry ends
        // the search.
        int secondEnabled;
        bool held;
    } cases[] = {
        {"enabled", 1, -2, true},
        {"enabled 0", 0, -2, false},
        {"enabled absent", -1, -2, false},
        {"second never looked at", 0, 1, false},
        {"any non-zero byte", 7, -2, true},
    };
    for (const auto& c : cases) {
        AclStore file;
        OB5_Item everyone = file.group("Everyone");
        AclStore::permission(everyone, RightViewLog, c.firstEnabled);
        if (c.secondEnabled > -2)
            AclStore::permission(everyone, RightViewLog, c.secondEnabled);
        SetupAclStore acl(file.session);
        EXPECT_EQ(acl.hasRight(RightViewLog), c.held) << c.what;
        EXPECT_FALSE(acl.hasRight(RightExtractSetup)) << c.what;
    }
}

// One group object stays on the same item while the stored text is replaced under it, so each
// check has to read VID_PASSWORD again. A text matches only if splitting it into fields and
// building it again from them gives the same text.
TEST(SetupAcl, StoredPasswordTextsMatchOnlyTheirPasswordInTheirScheme)
{
    AclStore file;
    OB5_Item item = file.group("Engineers");
    SetupAclGroup group(item);
    const std::string salt = "AbCdEfGhIjKlMnOp";
    const std::string good = storedPasswordText(salt, "Secret1");
    // 19 characters are the version "0", a separator, the 16 of the salt and another separator.
    // The 32 after them are the base64 form of 24 hash bytes.
    EXPECT_EQ(good.substr(0, 19), "0$AbCdEfGhIjKlMnOp$");
    EXPECT_EQ(good.size(), 19U + 32U);

    const struct
    {
        std::string stored;
        std::string password;
        bool matches;
    } cases[] = {
        {good, "Secret1", true},
        {good, "secret1", false},
        {good, "Secret", false},
        {good, "", false},
        {"", "", false},
        {"1" + good.substr(1), "Secret1", false},                // version 1
        {"0$$" + good.substr(2), "Secret1", false},              // empty field: rebuilt text differs
        {"0$" + salt, "Secret1", false},                         // two fields
        {good + "$extra", "Secret1", false},                     // extra field
        {"$$$$$$$$", "Secret1", false},
        {"0$" + salt + "$" + std::string(32, 'A'), "Secret1", false},
    };
    for (const auto& c : cases) {
        setText(item, VID_PASSWORD, c.stored);
        EXPECT_EQ(group.checkPassword(c.password), c.matches) << c.stored << " / " << c.password;
    }

    // Puts the matching text back, since the loop left a wrong one. The refusal that follows then
    // comes from the zero in VID_ENABLED and not from the password.
    setText(item, VID_PASSWORD, good);
    setNumber<std::uint8_t>(item, VID_ENABLED, 0);
    EXPECT_FALSE(group.checkPassword("Secret1"));
    EXPECT_FALSE(group.isEnabled());
    ASSERT_EQ(OB5_deleteValue(item, VID_ENABLED), OB5_OK);   // absent: enabled
    EXPECT_TRUE(group.isEnabled());
    EXPECT_TRUE(group.checkPassword("Secret1"));
}

// A digest is the grant's salt, the group name and a hash of 32 characters in one string, here 16
// + 9 + 32 = 57. Its first 25 characters are thus readable, and only the tail depends on the
// stored password text.
TEST(SetupAcl, GrantsAreMadeOfSaltNameAndDigest)
{
    AclStore file;
    OB5_Item item = file.group("Engineers", "pw");
    SetupAclGroup group(item);
    const SetupAclGrant grant = group.createGrant();
    EXPECT_EQ(grant.salt.size(), 16U);
    EXPECT_EQ(grant.groupName, "Engineers");
    EXPECT_EQ(grant.digest.size(), 16U + 9U + 32U);
    EXPECT_EQ(grant.digest.substr(0, 25), grant.salt + "Engineers");
    // Each grant gets a fresh salt, unrelated to the salt inside the stored password. Two grants
    // for the same password are therefore never expected to compare equal.
    EXPECT_NE(group.createGrant().salt, grant.salt);
    EXPECT_TRUE(group.checkGrant(grant));

    SetupAclGrant forged = grant;
    // Swaps the last character for another one of the same alphabet, so the length and the
    // readable part stay right and the hash alone decides.
    forged.digest.back() = forged.digest.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(group.checkGrant(forged));
    EXPECT_FALSE(group.checkGrant(SetupAclGrant()));

    setNumber<std::uint8_t>(item, VID_ENABLED, 0);
    EXPECT_FALSE(group.checkGrant(grant));
    EXPECT_FALSE(group.hasRight(RightViewLog));
    // The group object outlives its item. From here on it is detached and has to answer false
    // instead of reading a deleted item.
    ASSERT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_FALSE(group.checkGrant(grant));
    EXPECT_FALSE(group.checkPassword("pw"));
}

// The digest covers the grant's own salt and group name, the user identity and the stored password
// text of the group being checked. That group's name plays no part, so a grant made for
// "Engineers" opens "Other name" in a second file.
TEST(SetupAcl, AGrantOpensEveryFileWithTheSameStoredTextForTheSameUser)
{
    // Shared by the first two files so that their stored texts are identical. The third file has
    // the same password and group name but its own salt, hence another stored text.
    const std::string salt = uniqueSalt();
    AclStore first;
    AclStore::permission(first.group("Engineers", "open sesame", salt), RightViewLog, 1);
    AclStore second;
    AclStore::permission(second.group("Other name", "open sesame", salt), RightViewLog, 1);
    AclStore third;
    AclStore::permission(third.group("Engineers", "open sesame", uniqueSalt()), RightViewLog, 1);
    SetupAclStore a(first.session);
    SetupAclStore b(second.session);
    SetupAclStore c(third.session);

    // Declared outside both scopes so that the grant made under the first identity can be tried
    // again under the second.
    SetupAclGrant grant;
    {
        ScopedIdentity user("uid-1000");
        EXPECT_FALSE(b.hasRight(RightViewLog));
        // Success also keeps the grant, and that is why the second file opens at the next check
        // without a password of its own.
        ASSERT_TRUE(tryPassword(a, RightViewLog, L"open sesame", grant));
        EXPECT_EQ(grant.groupName, "Engineers");
        EXPECT_TRUE(b.hasRight(RightViewLog));
        EXPECT_TRUE(b.grantHasRight(RightViewLog, grant));
        EXPECT_FALSE(c.hasRight(RightViewLog));   // the same password under another salt
    }
    {
        // The grant is still held at this point. The digest computed for the new identity no
        // longer equals the stored one, so it opens neither file, not even the one it was made in.
        ScopedIdentity other("uid-1001");
        EXPECT_FALSE(b.grantHasRight(RightViewLog, grant));
        EXPECT_FALSE(b.hasRight(RightViewLog));
        EXPECT_FALSE(a.hasRight(RightViewLog));
    }
}

TEST(SetupAcl, OnlyASuccessfulPasswordAddsAGrantAndEqualGrantsAreKeptOnce)
{
    AclStore file;
    const std::string salt = uniqueSalt();
    OB5_Item viewers = file.group("Viewers", "see", salt);
    AclStore::permission(viewers, RightViewLog, 1);
    file.group("Setup", "copy");   // holds no right
    SetupAclStore acl(file.session);

    // Other tests in the same run may have left grants behind, so the checks compare against this
    // count and not against fixed numbers.
    const std::size_t before = heldGrants().size();
    SetupAclGrant grant;
    EXPECT_FALSE(tryPassword(acl, RightViewLog, L"wrong", grant));
    EXPECT_TRUE(grant.isEmpty());
    // "copy" matches the Setup group, which lacks the right. The caller gets the grant back filled
    // although the attempt failed, so the return value and not a non-empty grant tells whether
    // access was given.
    EXPECT_FALSE(tryPassword(acl, RightViewLog, L"copy", grant));   // a group without the right
    EXPECT_FALSE(grant.isEmpty());
    EXPECT_FALSE(tryPassword(acl, RightExtractSetup, L"see", grant));
    EXPECT_EQ(heldGrants().size(), before);

    ASSERT_TRUE(tryPassword(acl, RightViewLog, L"see", grant));
    EXPECT_EQ(heldGrants().size(), before + 1);
    SetupAclGrant again;
    // The same password a second time makes a grant with a new salt, which differs from the first
    // and is held beside it. Only a grant equal in full counts as a duplicate.
    ASSERT_TRUE(tryPassword(acl, RightViewLog, L"see", again));
    EXPECT_NE(again.salt, grant.salt);
    EXPECT_EQ(heldGrants().size(), before + 2);
    // Keeping a grant that is already held, or an empty one, changes nothing. The first grant does
    // not move to the end either, so the later one is still at the back.
    grant.keep();
    SetupAclGrant().keep();
    EXPECT_EQ(heldGrants().size(), before + 2);
    EXPECT_EQ(heldGrants().back(), again);
}

// The administrator question stops at the first held grant that this file accepts, while hasRight
// goes on through the others. The order in which grants are kept therefore changes the first
// answer but not the second.
TEST(SetupAcl, TheFirstAcceptedHeldGrantDecidesAdministrator)
{
    AclStore file;
    OB5_Item named = file.group("Engineers", "eng");
    OB5_Item admin = file.group("Administrator", "root");
    AclStore::permission(named, RightViewLog, 1);
    SetupAclStore acl(file.session);
    EXPECT_FALSE(acl.isAdministrator());

    // createGrant hands out a grant without holding it, which leaves the test free to ask about
    // each one alone before choosing the order of the keep calls.
    const SetupAclGrant engineers = acl.createGrant("eng");
    const SetupAclGrant administrator = acl.createGrant("root");
    EXPECT_FALSE(acl.grantIsAdministrator(engineers));
    EXPECT_TRUE(acl.grantIsAdministrator(administrator));
    EXPECT_TRUE(acl.grantHasRight(RightExtractSetup, administrator));
    // Engineers goes in first and is accepted by the file, so it settles isAdministrator as false
    // before the Administrator grant is reached.
    engineers.keep();
    administrator.keep();
    EXPECT_FALSE(acl.isAdministrator());
    EXPECT_TRUE(acl.hasRight(RightExtractSetup));   // through the Administrator grant
    EXPECT_NE(admin, nullptr);
}

// A minimum version of 1 closes the file completely: the Everyone right, the Administrator
// password and the group lookup all fail. The groups are still loaded, and the model can still
// report the version.
TEST(SetupAcl, ANewerMinimumVersionFailsEveryCheck)
{
    AclStore file;
    setNumber<std::uint16_t>(file.acl(), VID_MIN_API_VERSION, 1);
    OB5_Item everyone = file.group("Everyone");
    AclStore::permission(everyone, RightViewLog, 1);
    file.group("Administrator", "root");
    SetupAclStore acl(file.session);
    EXPECT_EQ(acl.model()->minApiVersion(), 1);
    EXPECT_FALSE(acl.everyoneHasRight(RightViewLog));
    EXPECT_FALSE(acl.hasRight(RightViewLog));
    EXPECT_TRUE(acl.createGrant("root").isEmpty());
    EXPECT_EQ(acl.model()->findGroupForPassword("root"), nullptr);
    EXPECT_FALSE(acl.isAdministrator());

    // Of another size it reads as 0.
    setNumber<std::uint8_t>(file.acl(), VID_MIN_API_VERSION, 1);
    // The number stored is again 1, but in one byte instead of two, so it does not count as a
    // version. The store was not reopened, which shows that the value is read at each check.
    EXPECT_EQ(acl.model()->minApiVersion(), 0);
    EXPECT_TRUE(acl.hasRight(RightViewLog));
}

// The stored group is row 0, and the two missing built-in groups follow as Administrator in row 1
// and Everyone in row 2. Renaming or switching those two raises an exception.
TEST(SetupAcl, OnlyNamedAttachedGroupsAreRenamedOrSwitched)
{
    AclStore file;
    OB5_Item named = file.group("Engineers");
    SetupAclStore acl(file.session);
    SetupAclGroupList& groups = acl.model()->groups();
    ASSERT_EQ(groups.rowCount(), 3);
    const SetupAclGroupPtr everyone = groups.rowAt(2);
    EXPECT_EQ(invalidOperationOf([&] { everyone->rename(L"Mine"); }), "Invalid operation");
    EXPECT_EQ(invalidOperationOf([&] { groups.rowAt(1)->setEnabled(false); }), "Invalid operation");

    const SetupAclGroupPtr engineers = groups.rowAt(0);
    // The kind of a group is settled when it is loaded. Taking the name of a built-in group
    // changes the stored text but gives the group none of that group's meaning for this model.
    engineers->rename(L"Everyone");
    EXPECT_TRUE(engineers->isNamed());   // the flags never change
    EXPECT_EQ(Obsidia5::getUtf8(named, VID_NAME), "Everyone");
    engineers->setEnabled(false);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(named, VID_ENABLED, 9), 0);
    ASSERT_EQ(OB5_deleteItem(named), OB5_OK);
    EXPECT_EQ(invalidOperationOf([&] { engineers->rename(L"x"); }), "Invalid operation");
}

// Rows are 0 engineers, 1 Viewers, 2 Administrator and 3 Everyone, the last two added on opening.
// The test shows how edits through the list differ from calls on a group: the list refuses quietly
// where the group would throw.
TEST(SetupAcl, GroupListShowsNamesChecksAndFlags)
{
    AclStore file;
    OB5_Item named = file.group("engineers");
    file.group("Viewers");
    SetupAclStore acl(file.session);
    SetupAclGroupList& groups = acl.model()->groups();
    ASSERT_EQ(groups.rowCount(), 4);
    const kelm::ModelIndex first(0, 0);
    const kelm::ModelIndex admin(2, 0);
    EXPECT_EQ(groups.flags(first), 7);
    EXPECT_EQ(groups.flags(admin), 5);
    EXPECT_EQ(groups.displayText(first, kelm::ValueRole::DisplayText), L"engineers");
    EXPECT_EQ(groups.displayText(first, kelm::ValueRole::EditText), L"engineers");
    EXPECT_TRUE(groups.displayText(first, kelm::ValueRole::IdText).empty());
    EXPECT_EQ(groups.columnTitle(0, kelm::ModelIndex::invalid()), kelm::String());
    const kelm::Variant check = groups.data(first, kelm::ValueRole::CheckState);
    EXPECT_EQ(check.kind(), kelm::VariantKind::Bool);
    EXPECT_TRUE(check.toBool());
    EXPECT_EQ(groups.data(first, kelm::ValueRole::UserData).kind(), kelm::VariantKind::Empty);

    int changed = 0;
    int resets = 0;
    // The changed signal serves two purposes. A selection with rows in it reports those rows, an
    // empty selection reports that the list as a whole changed, and the two are counted apart.
    groups.changed.connect([&](const kelm::ModelSelection& selection) { ++(selection.isEmpty() ? resets : changed); });
    EXPECT_TRUE(groups.setData(first, kelm::ValueRole::CheckState, kelm::Variant(false)));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(named, VID_ENABLED, 9), 0);
    EXPECT_FALSE(groups.data(first, kelm::ValueRole::CheckState).toBool());
    // A built-in group cannot be switched off through the list. The answer is false and no
    // exception, and the group stays enabled.
    EXPECT_FALSE(groups.setData(admin, kelm::ValueRole::CheckState, kelm::Variant(false)));
    EXPECT_TRUE(groups.rowAt(2)->isEnabled());

    EXPECT_TRUE(groups.setData(first, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"Testers"))));
    // For a built-in group the rename is dropped but still answered with true, and the signal is
    // still sent. That is why two resets are counted although only one name changed.
    EXPECT_TRUE(groups.setData(admin, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"Root"))));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(groups.rowAt(0)->name(), L"Testers");
    EXPECT_EQ(groups.rowAt(2)->name(), L"Administrator");

    // The last argument asks for an exact match of case: without it "VIEWERS" finds row 1, with it
    // nothing is found. A search by IdText finds nothing, as the rows have an empty text there.
    EXPECT_EQ(groups.find(L"VIEWERS", kelm::ValueRole::DisplayText, false).row(), 1);
    EXPECT_FALSE(groups.find(L"VIEWERS", kelm::ValueRole::DisplayText, true).isValid());
    EXPECT_FALSE(groups.find(L"Viewers", kelm::ValueRole::IdText, false).isValid());

    // The sort arranges this vector of row numbers and leaves the list itself alone. Row 0 is
    // called Testers by now, so ascending order by name gives 2, 3, 0, 1, and descending order is
    // its exact reverse.
    std::vector<int> rows{0, 1, 2, 3};
    groups.sort(groups, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 0, 1}));   // Administrator, Everyone, Testers, Viewers
    groups.sort(groups, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 3, 2}));

    int removed = 0;
    // Counts a removal only if the reported range is exactly row 1, so a signal with other bounds
    // would leave the count at 0.
    groups.rowsRemoved.connect([&](const kelm::ModelIndex&, int a, int b) { removed += (a == 1 && b == 1); });
    groups.removeAt(1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(OB5_getItemCount(file.acl(), TID_GROUP), 4);   // the stored group stays
}

// A copy replaces the target's access control and does not merge with it, so the group "Old"
// disappears. The comparison looks into the tree down to the values of permissions.
TEST(SetupAcl, CopiedAccessControlComparesEqual)
{
    AclStore source;
    OB5_Item group = source.group("Engineers", "pw");
    AclStore::permission(group, RightViewLog, 1);
    AclStore target;
    target.group("Old");
    SetupAclStore from(source.session);
    SetupAclStore to(target.session);
    EXPECT_FALSE(from.aclEquals(target.session));

    from.copyAclTo(target.session);
    EXPECT_TRUE(from.aclEquals(target.session));
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 1);
    // Walks from the root to the first permission of the first group and changes a single byte
    // there, which is enough to make the two sides unequal.
    setNumber<std::uint8_t>(OB5_getItem(OB5_getItem(OB5_getItem(target.root(), TID_ACL, 0), TID_GROUP, 0),
                                        TID_PERMISSION, 0),
                            VID_ENABLED, 0);
    EXPECT_FALSE(from.aclEquals(target.session));

    // The store on the target was opened while "Old" was still its first group. Copying through
    // the store renews its model as well, so row 0 is now Engineers.
    to.copyAclFrom(source.session);
    ASSERT_TRUE(to.hasAcl());
    EXPECT_TRUE(to.aclEquals(source.session));
    EXPECT_EQ(to.model()->groups().rowAt(0)->name(), L"Engineers");

    AclStore bare;
    // Copying from a file without access control takes the target's away. The result is an open
    // file, where every right is granted, and not a locked one.
    to.copyAclFrom(bare.session);
    EXPECT_FALSE(to.hasAcl());
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 0);
    EXPECT_TRUE(to.hasRight(RightViewLog));

    AclStore other;
    SetupAclStore none(bare.session);
    // Two files without access control do not count as equal, so false here does not mean that a
    // difference was found.
    EXPECT_FALSE(none.aclEquals(other.session));

    from.removeAcl();
    EXPECT_FALSE(from.hasAcl());
    EXPECT_EQ(OB5_getItemCount(source.root(), TID_ACL), 0);
}

// Names go to each third group: odd numbers become Everyone and even ones Administrator, as with 3
// and 0. Both built-in kinds are thus present and no group is added, so the count has to stay at
// exactly 3000.
TEST(SetupAcl, ThousandsOfGroupsWithHostileTexts)
{
    AclStore file;
    for (int i = 0; i < 3000; ++i) {
        OB5_Item item = addChild(file.acl(), TID_GROUP);
        if (i % 3 == 0)
            setText(item, VID_NAME, i % 2 ? "eVeRyOnE" : "ADMINISTRATOR");
        if (i % 5 == 0)
            setText(item, VID_PASSWORD, std::string(static_cast<std::size_t>(i % 40), '$') + "0$a$b$c");
    }
    SetupAclStore acl(file.session);
    EXPECT_EQ(acl.model()->groups().rowCount(), 3000);
    EXPECT_FALSE(acl.hasRight(RightViewLog));
    // "b" occurs as a field inside the malformed texts. It must not be accepted as a password just
    // because it can be read there.
    EXPECT_TRUE(acl.createGrant("b").isEmpty());
    EXPECT_EQ(OB5_getItemCount(file.acl(), TID_GROUP), 3000);   // nothing written by the checks
}

TEST(SetupAcl, UserIdentityIsTheEffectiveUserId)
{
    // Relies on no identity source being set, which holds because each ScopedIdentity clears it on
    // leaving its scope. The rfind from position 0 tests for the prefix alone, and what follows
    // must be the effective user id in decimal.
    const std::string identity = currentUserIdentity();
    EXPECT_EQ(identity.rfind("uid-", 0), 0U);
    EXPECT_EQ(identity.substr(4), std::to_string(geteuid()));
}

// ---- Stored texts made outside this program ------------------------------------------------

namespace {

// Made by the stored scheme with another tool: SHA-256 over "QWxhZGRpbjpvcGVu:Secret", the
// first 24 bytes in base64.
constexpr const char* SecretStored = "0$QWxhZGRpbjpvcGVu$JP373c6RWRDVZlTfl6RE2Ck9jhtuwaZ9";
// The same salt with the UTF-8 bytes of "p\u00e4ss".
constexpr const char* UmlautStored = "0$QWxhZGRpbjpvcGVu$kEdDgiBDUaU75mDCVM1gGp3ILTjuTv6U";

// Writes the text as given and does not build it with storedPasswordText, so a test can store
// fixed known values as well as malformed ones.
OB5_Item storedGroup(AclStore& file, const std::string& name, const std::string& stored)
{
    OB5_Item item = file.group(name);
    setText(item, VID_PASSWORD, stored);
    return item;
}

} // namespace

// Checks the scheme against fixed texts instead of against its own output, so a change in hashing
// or encoding that stays consistent with itself still fails here.
TEST(SetupAcl, StoredTextsOfAnotherToolMatchTheirPasswordOnly)
{
    AclStore file;
    storedGroup(file, "Engineers", SecretStored);
    storedGroup(file, "Umlaut", UmlautStored);
    SetupAclStore acl(file.session);
    SetupAclGroupList& groups = acl.model()->groups();
    ASSERT_GE(groups.rowCount(), 2);
    const SetupAclGroupPtr engineers = groups.rowAt(0);
    const SetupAclGroupPtr umlaut = groups.rowAt(1);

    const std::pair<const char*, bool> passwords[] = {
        {"Secret", true}, {"secret", false}, {"SECRET", false}, {"Secret ", false},
        {"Secre", false}, {"", false},       {"Secret\n", false},
    };
    for (const auto& [password, matches] : passwords)
        EXPECT_EQ(engineers->checkPassword(password), matches) << password;
    // Passwords are hashed as UTF-8 bytes, so the wide string is converted first. The upper-case
    // form fails because no case folding takes place, for letters beyond ASCII either.
    EXPECT_TRUE(umlaut->checkPassword(kelm::String(L"p\u00e4ss").toUtf8()));
    EXPECT_FALSE(umlaut->checkPassword(kelm::String(L"P\u00c4SS").toUtf8()));
    EXPECT_EQ(acl.model()->findGroupForPassword("Secret"), engineers);
}

TEST(SetupAcl, HostileStoredTextsNeverMatch)
{
    // The hash and salt are the ones that do belong to "Secret". Most of the texts differ from the
    // accepted one in form only, so a reader of the text that is too lenient would let that
    // password in.
    const std::string hash = "JP373c6RWRDVZlTfl6RE2Ck9jhtuwaZ9";
    const std::string salt = "QWxhZGRpbjpvcGVu";
    const std::string hostile[] = {
        "1$" + salt + "$" + hash,            // another version
        "00$" + salt + "$" + hash,
        "0$$" + salt + "$" + hash,           // empty field dropped, text then differs
        "$0$" + salt + "$" + hash,
        "0$" + salt + "$" + hash + "$",      // a trailing field separator
        "0$" + salt + "$" + hash + "$x",     // an extra field
        "0$" + salt + "$$" + hash,
        "0$" + salt,                         // two fields
        "0$" + salt + "$",
        "0",
        "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$",
        std::string(100000, '$'),
        "0$" + std::string(50000, 'A') + "$" + hash,
        "0$" + salt + "$" + hash.substr(0, 31),
    };
    AclStore file;
    // One group for each text, all under the same ordinary name. None is built in, and any text
    // accepted by mistake would also show in the createGrant calls, which look through the groups
    // of the file.
    for (const std::string& stored : hostile)
        storedGroup(file, "G", stored);
    SetupAclStore acl(file.session);
    for (const SetupAclGroupPtr& group : acl.model()->groups().rows())
        EXPECT_FALSE(group->checkPassword("Secret"));
    EXPECT_TRUE(acl.createGrant("Secret").isEmpty());
    EXPECT_TRUE(acl.createGrant("").isEmpty());
}

TEST(SetupAcl, GrantDigestOfAKnownSaltNameIdentityAndStoredText)
{
    // The digest depends on the user identity, so a fixed one is needed to compare the result with
    // a literal.
    const ScopedIdentity identity("uid-test");
    AclStore file;
    storedGroup(file, "Engineers", SecretStored);
    SetupAclStore acl(file.session);
    const SetupAclGroupPtr group = acl.model()->groups().rowAt(0);
    // The result begins with the given salt and name unchanged, and the 32 characters after them
    // are the hash over the known input. Any change to what is hashed, or to its order, breaks
    // this value and with it the grants already made.
    EXPECT_EQ(group->grantDigest("QWxhZGRpbjpvcGVu", "Engineers"),
              "QWxhZGRpbjpvcGVuEngineersmubxUHOc2oggu8msMb0790/eBHXwbz/O");

    const SetupAclGrant grant = acl.createGrant("Secret");
    EXPECT_EQ(grant.groupName, "Engineers");
    ASSERT_EQ(grant.salt.size(), 16U);
    EXPECT_EQ(grant.salt.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
              std::string::npos);
    EXPECT_EQ(grant.digest.size(), 16U + 9U + 32U);
    EXPECT_EQ(grant.digest.substr(0, 25), grant.salt + "Engineers");
    EXPECT_NE(acl.createGrant("Secret").salt, grant.salt);
    EXPECT_TRUE(group->checkGrant(grant));

    // Any change of the three strings, or of the identity, fails the check.
    SetupAclGrant changed = grant;
    // Only the case of one letter differs. Group names of the built-in kinds ignore case, but a
    // grant's name goes into the digest as it is.
    changed.groupName = "engineers";
    EXPECT_FALSE(group->checkGrant(changed));
    // Starts again from the good grant, so that each check has exactly one altered string.
    changed = grant;
    changed.salt[0] = changed.salt[0] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(group->checkGrant(changed));
    changed = grant;
    changed.digest.back() = changed.digest.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(group->checkGrant(changed));
    EXPECT_FALSE(group->checkGrant(SetupAclGrant{}));
    EXPECT_FALSE(acl.grantHasRight(RightViewLog, SetupAclGrant{}));
    // Takes over from the first identity while that one is still in scope. The untouched grant
    // must fail now, as the digest is computed anew with the current identity.
    const ScopedIdentity other("uid-other");
    EXPECT_FALSE(group->checkGrant(grant));
}

TEST(SetupAcl, RightsOfGroupsAndPermissionsAsStored)
{
    struct Case
    {
        const char* what;
        // Runs before the store is opened, so the group is complete when the model loads it and
        // "Crew" is row 0, ahead of the built-in groups.
        std::function<void(AclStore&, OB5_Item)> build;   // on the group "Crew"
        bool viewLog;
    };
    const Case cases[] = {
        {"enabled 1", [](AclStore&, OB5_Item g) { AclStore::permission(g, RightViewLog, 1); }, true},
        {"enabled 200", [](AclStore&, OB5_Item g) { AclStore::permission(g, RightViewLog, 200); }, true},
        {"enabled 0", [](AclStore&, OB5_Item g) { AclStore::permission(g, RightViewLog, 0); }, false},
        {"enabled absent", [](AclStore&, OB5_Item g) { AclStore::permission(g, RightViewLog, -1); }, false},
        {"first of a name decides",
         [](AclStore&, OB5_Item g) {
             AclStore::permission(g, RightViewLog, 0);
             AclStore::permission(g, RightViewLog, 1);
         },
         false},
        {"another right",
         [](AclStore&, OB5_Item g) { AclStore::permission(g, RightExtractSetup, 1); }, false},
        {"name in another case",
         [](AclStore&, OB5_Item g) { AclStore::permission(g, "VIEW_LOG", 1); }, false},
        {"permission without a name",
         [](AclStore&, OB5_Item g) { setNumber<std::uint8_t>(addChild(g, TID_PERMISSION), VID_ENABLED, 1); }, false},
        {"group disabled",
         [](AclStore&, OB5_Item g) {
             AclStore::permission(g, RightViewLog, 1);
             setNumber<std::uint8_t>(g, VID_ENABLED, 0);
         },
         false},
        {"group enabled 1",
         [](AclStore&, OB5_Item g) {
             AclStore::permission(g, RightViewLog, 1);
             setNumber<std::uint8_t>(g, VID_ENABLED, 1);
         },
         true},
        {"permission a grandchild",
         [](AclStore&, OB5_Item g) { AclStore::permission(addChild(g, TID_GROUP), RightViewLog, 1); }, false},
    };
    for (const Case& c : cases) {
        AclStore file;
        OB5_Item crew = file.group("Crew");
        c.build(file, crew);
        SetupAclStore acl(file.session);
        // Asks the group itself, so neither a password nor a grant comes into play and the stored
        // items alone decide. Right names are compared with case, and only direct children of the
        // group are looked at.
        EXPECT_EQ(acl.model()->groups().rowAt(0)->hasRight(RightViewLog), c.viewLog) << c.what;
    }
}

// Each of the two groups holds a different right, so merging them or taking the last one would
// give a wrong answer in at least one check.
TEST(SetupAcl, EveryoneRightsComeFromTheFirstEveryoneRowOnly)
{
    AclStore file;
    OB5_Item first = file.group("EVERYONE");
    OB5_Item second = file.group("Everyone");
    AclStore::permission(second, RightViewLog, 1);
    AclStore::permission(first, RightExtractSetup, 1);
    SetupAclStore acl(file.session);
    EXPECT_FALSE(acl.everyoneHasRight(RightViewLog));
    EXPECT_FALSE(acl.hasRight(RightViewLog));
    EXPECT_TRUE(acl.everyoneHasRight(RightExtractSetup));
    EXPECT_TRUE(acl.hasRight(RightExtractSetup));
    // No further built-in Everyone was added; Administrator was.
    ASSERT_EQ(acl.model()->groups().rowCount(), 3);
    EXPECT_TRUE(acl.model()->groups().rowAt(2)->isAdministrator());
    EXPECT_EQ(OB5_getItemCount(acl.model()->acl(), TID_GROUP), 3);
}

// The kind of the group alone gives it every right, even one with a made-up name, and none is
// stored for it. The lower-case name shows again that the kind is found without regard to case.
TEST(SetupAcl, AnAdministratorGroupHoldsEveryRightWithoutPermissions)
{
    const ScopedIdentity identity("uid-admin-" + uniqueSalt());
    AclStore file;
    const std::string password = "root-" + uniqueSalt();
    OB5_Item admin = file.group("administrator", password);
    SetupAclStore acl(file.session);
    const SetupAclGrant grant = acl.createGrant(password);
    ASSERT_FALSE(grant.isEmpty());
    EXPECT_TRUE(acl.grantHasRight(RightViewLog, grant));
    EXPECT_TRUE(acl.grantHasRight("any right at all", grant));
    EXPECT_TRUE(acl.grantIsAdministrator(grant));
    EXPECT_FALSE(acl.grantIsAdministrator(SetupAclGrant{}));

    // Disabled, it holds nothing and accepts nothing.
    setNumber<std::uint8_t>(admin, VID_ENABLED, 0);
    EXPECT_FALSE(acl.grantHasRight(RightViewLog, grant));
    EXPECT_FALSE(acl.grantIsAdministrator(grant));
    EXPECT_TRUE(acl.createGrant(password).isEmpty());
}

TEST(SetupAcl, MinimumVersionCountsOnlyAsTwoBytes)
{
    struct Case
    {
        // Built with an explicit length because the bytes contain zeros, at which a plain literal
        // would end. The two bytes 01 00 read as 1, low byte first.
        std::string bytes;   // VID_MIN_API_VERSION as stored
        std::uint16_t expected;
    };
    const Case cases[] = {
        {std::string("\x00\x00", 2), 0},
        {std::string("\x01\x00", 2), 1},
        {std::string("\x01", 1), 0},
        {std::string("\x01\x00\x00\x00", 4), 0},
        {std::string("\x00\x00\x01", 3), 0},
    };
    for (const Case& c : cases) {
        AclStore file;
        AclStore::permission(file.group("Everyone"), RightViewLog, 1);
        stftest::setRaw(file.acl(), VID_MIN_API_VERSION, c.bytes);
        SetupAclStore acl(file.session);
        EXPECT_EQ(acl.model()->minApiVersion(), c.expected) << c.bytes.size();
        // Everyone holds the right in each case, so the answer depends on the version alone: 0
        // lets it count, and so does a value of the wrong size, which reads as 0.
        EXPECT_EQ(acl.hasRight(RightViewLog), c.expected == 0) << c.bytes.size();
    }
}

// Questions to a group whose item is deleted are answered with false, while attempts to change it
// raise an exception.
TEST(SetupAcl, DetachedAndMissingItemsAnswerFalse)
{
    AclStore file;
    OB5_Item crew = file.group("Crew", "pw");
    AclStore::permission(crew, RightViewLog, 1);
    SetupAclStore acl(file.session);
    const SetupAclGroupPtr group = acl.model()->groups().rowAt(0);
    ASSERT_EQ(OB5_deleteItem(crew), OB5_OK);
    EXPECT_FALSE(group->hasRight(RightViewLog));
    EXPECT_FALSE(group->checkPassword("pw"));
    EXPECT_EQ(invalidOperationOf([&] { group->rename(L"Other"); }), "Invalid operation");
    EXPECT_EQ(invalidOperationOf([&] { group->setEnabled(false); }), "Invalid operation");
    // The list leaves a detached group as it is.
    SetupAclGroupList& groups = acl.model()->groups();
    groups.setData(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"X")));
    // The name is still known after the item is gone, so the group remembers it from loading. The
    // edit through the list neither throws nor changes it.
    EXPECT_EQ(group->name(), L"Crew");
}

TEST(SetupAcl, StoreOperationsBetweenFiles)
{
    // Without access control on either side: unequal.
    AclStore bare;
    AclStore bareToo;
    SetupAclStore bareAcl(bare.session);
    EXPECT_FALSE(bareAcl.aclEquals(bareToo.session));

    AclStore source;
    AclStore::permission(source.group("Crew", "pw"), RightViewLog, 1);
    SetupAclStore sourceAcl(source.session);
    // Access control on one side only is unequal in both directions, whichever file the store was
    // opened on.
    EXPECT_FALSE(sourceAcl.aclEquals(bare.session));
    EXPECT_FALSE(bareAcl.aclEquals(source.session));

    // The target's own access control, two items of it, gives way to the copy.
    AclStore target;
    target.group("Old");
    // A second access control item beside the first. The copy has to clear both, or the count of 1
    // below would not hold.
    addChild(target.root(), TID_ACL);
    sourceAcl.copyAclTo(target.session);
    EXPECT_TRUE(sourceAcl.aclEquals(target.session));
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 1);
    SetupAclStore targetAcl(target.session);
    EXPECT_TRUE(targetAcl.aclEquals(source.session));
    EXPECT_EQ(targetAcl.model()->groups().rowAt(0)->name(), L"Crew");

    // A change on one side is seen.
    setNumber<std::uint8_t>(OB5_getItem(OB5_getItem(target.root(), TID_ACL, 0), TID_GROUP, 0), VID_ENABLED, 0);
    EXPECT_FALSE(sourceAcl.aclEquals(target.session));

    // Copying from a file without access control leaves none.
    targetAcl.copyAclFrom(bare.session);
    EXPECT_FALSE(targetAcl.hasAcl());
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 0);
    EXPECT_TRUE(targetAcl.hasRight(RightViewLog));
    targetAcl.copyAclFrom(source.session);
    EXPECT_TRUE(targetAcl.hasAcl());
    EXPECT_TRUE(targetAcl.aclEquals(source.session));
    // After the copy the file is restricted again: the Crew group holds the right, but no grant
    // for its password has been kept.
    EXPECT_FALSE(targetAcl.hasRight(RightViewLog));

    targetAcl.removeAcl();
    EXPECT_FALSE(targetAcl.hasAcl());
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 0);
    // Other contents of the target were not touched by any of it.
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_GROUP), 0);
}

TEST(SetupAcl, PromptStepsKeepOnlyGrantsThatCarryTheRight)
{
    // Together with the unique passwords this keeps grants from other tests out of the checks, and
    // the grant kept here from opening anything later.
    const ScopedIdentity identity("uid-prompt-" + uniqueSalt());
    AclStore file;
    const std::string viewer = "viewer-" + uniqueSalt();
    const std::string setup = "setup-" + uniqueSalt();
    // Each password opens one group and each group holds one right, so every attempt below has a
    // single possible reason for its result.
    AclStore::permission(file.group("Viewers", viewer), RightViewLog, 1);
    AclStore::permission(file.group("Setup", setup), RightExtractSetup, 1);
    SetupAclStore acl(file.session);

    EXPECT_TRUE(accessGrantedWithoutPrompt(nullptr, RightViewLog));
    EXPECT_FALSE(accessGrantedWithoutPrompt(&acl, RightViewLog));

    const std::size_t before = heldGrants().size();
    SetupAclGrant grant;
    EXPECT_FALSE(tryPassword(acl, RightViewLog, kelm::String::fromUtf8(setup), grant));
    EXPECT_FALSE(grant.isEmpty());   // the password matched a group, which lacks the right
    // The grant still holds the match from the attempt before. A password that matches no group
    // must empty it, so that the caller does not go on with an old one.
    EXPECT_FALSE(tryPassword(acl, RightViewLog, L"wrong", grant));
    EXPECT_TRUE(grant.isEmpty());
    EXPECT_EQ(heldGrants().size(), before);

    EXPECT_TRUE(tryPassword(acl, RightViewLog, kelm::String::fromUtf8(viewer), grant));
    EXPECT_EQ(heldGrants().size(), before + 1);
    EXPECT_EQ(heldGrants().back(), grant);
    // The kept grant now answers for the user, so no prompt is needed for this right. It does not
    // reach the other right, which belongs to the Setup group.
    EXPECT_TRUE(accessGrantedWithoutPrompt(&acl, RightViewLog));
    EXPECT_FALSE(acl.hasRight(RightExtractSetup));
    grant.keep();
    EXPECT_EQ(heldGrants().size(), before + 1);
    EXPECT_FALSE(acl.isAdministrator());
}
