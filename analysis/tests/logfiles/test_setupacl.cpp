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
    salt.resize(16, 'x');
    return salt;
}

// A store with access control built in the test.
class AclStore
{
public:
    OB5_Item root() const { return OB5_getRoot(session.handle()); }

    OB5_Item acl()
    {
        if (OB5_Item item = OB5_getItem(root(), TID_ACL, 0))
            return item;
        return addChild(root(), TID_ACL);
    }

    OB5_Item group(const std::string& name, const std::string& password = std::string(),
                   const std::string& salt = uniqueSalt())
    {
        OB5_Item item = addChild(acl(), TID_GROUP);
        setText(item, VID_NAME, name);
        if (!password.empty())
            setText(item, VID_PASSWORD, storedPasswordText(salt, password));
        return item;
    }

    static OB5_Item permission(OB5_Item group, const std::string& right, int enabled)
    {
        OB5_Item item = addChild(group, TID_PERMISSION);
        setText(item, VID_NAME, right);
        if (enabled >= 0)
            setNumber<std::uint8_t>(item, VID_ENABLED, static_cast<std::uint8_t>(enabled));
        return item;
    }

    Obsidia5::LegacySession session;
};

std::string invalidOperationOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& error) {
        return error.message().toUtf8();
    }
    return "(no exception)";
}

class ScopedIdentity
{
public:
    explicit ScopedIdentity(std::string identity)
    {
        setUserIdentitySource([identity] { return identity; });
    }
    ~ScopedIdentity() { setUserIdentitySource(nullptr); }
};

} // namespace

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
    EXPECT_TRUE(acl.createGrant("").isEmpty());
    EXPECT_TRUE(acl.createGrant("Administrator").isEmpty());
    EXPECT_FALSE(accessGrantedWithoutPrompt(&acl, RightViewLog));
}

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

TEST(SetupAcl, StoredPasswordTextsMatchOnlyTheirPasswordInTheirScheme)
{
    AclStore file;
    OB5_Item item = file.group("Engineers");
    SetupAclGroup group(item);
    const std::string salt = "AbCdEfGhIjKlMnOp";
    const std::string good = storedPasswordText(salt, "Secret1");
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

    setText(item, VID_PASSWORD, good);
    setNumber<std::uint8_t>(item, VID_ENABLED, 0);
    EXPECT_FALSE(group.checkPassword("Secret1"));
    EXPECT_FALSE(group.isEnabled());
    ASSERT_EQ(OB5_deleteValue(item, VID_ENABLED), OB5_OK);   // absent: enabled
    EXPECT_TRUE(group.isEnabled());
    EXPECT_TRUE(group.checkPassword("Secret1"));
}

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
    EXPECT_NE(group.createGrant().salt, grant.salt);
    EXPECT_TRUE(group.checkGrant(grant));

    SetupAclGrant forged = grant;
    forged.digest.back() = forged.digest.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(group.checkGrant(forged));
    EXPECT_FALSE(group.checkGrant(SetupAclGrant()));

    setNumber<std::uint8_t>(item, VID_ENABLED, 0);
    EXPECT_FALSE(group.checkGrant(grant));
    EXPECT_FALSE(group.hasRight(RightViewLog));
    ASSERT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_FALSE(group.checkGrant(grant));
    EXPECT_FALSE(group.checkPassword("pw"));
}

TEST(SetupAcl, AGrantOpensEveryFileWithTheSameStoredTextForTheSameUser)
{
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

    SetupAclGrant grant;
    {
        ScopedIdentity user("uid-1000");
        EXPECT_FALSE(b.hasRight(RightViewLog));
        ASSERT_TRUE(tryPassword(a, RightViewLog, L"open sesame", grant));
        EXPECT_EQ(grant.groupName, "Engineers");
        EXPECT_TRUE(b.hasRight(RightViewLog));
        EXPECT_TRUE(b.grantHasRight(RightViewLog, grant));
        EXPECT_FALSE(c.hasRight(RightViewLog));   // the same password under another salt
    }
    {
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

    const std::size_t before = heldGrants().size();
    SetupAclGrant grant;
    EXPECT_FALSE(tryPassword(acl, RightViewLog, L"wrong", grant));
    EXPECT_TRUE(grant.isEmpty());
    EXPECT_FALSE(tryPassword(acl, RightViewLog, L"copy", grant));   // a group without the right
    EXPECT_FALSE(grant.isEmpty());
    EXPECT_FALSE(tryPassword(acl, RightExtractSetup, L"see", grant));
    EXPECT_EQ(heldGrants().size(), before);

    ASSERT_TRUE(tryPassword(acl, RightViewLog, L"see", grant));
    EXPECT_EQ(heldGrants().size(), before + 1);
    SetupAclGrant again;
    ASSERT_TRUE(tryPassword(acl, RightViewLog, L"see", again));
    EXPECT_NE(again.salt, grant.salt);
    EXPECT_EQ(heldGrants().size(), before + 2);
    grant.keep();
    SetupAclGrant().keep();
    EXPECT_EQ(heldGrants().size(), before + 2);
    EXPECT_EQ(heldGrants().back(), again);
}

TEST(SetupAcl, TheFirstAcceptedHeldGrantDecidesAdministrator)
{
    AclStore file;
    OB5_Item named = file.group("Engineers", "eng");
    OB5_Item admin = file.group("Administrator", "root");
    AclStore::permission(named, RightViewLog, 1);
    SetupAclStore acl(file.session);
    EXPECT_FALSE(acl.isAdministrator());

    const SetupAclGrant engineers = acl.createGrant("eng");
    const SetupAclGrant administrator = acl.createGrant("root");
    EXPECT_FALSE(acl.grantIsAdministrator(engineers));
    EXPECT_TRUE(acl.grantIsAdministrator(administrator));
    EXPECT_TRUE(acl.grantHasRight(RightExtractSetup, administrator));
    engineers.keep();
    administrator.keep();
    EXPECT_FALSE(acl.isAdministrator());
    EXPECT_TRUE(acl.hasRight(RightExtractSetup));   // through the Administrator grant
    EXPECT_NE(admin, nullptr);
}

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
    EXPECT_EQ(acl.model()->minApiVersion(), 0);
    EXPECT_TRUE(acl.hasRight(RightViewLog));
}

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
    engineers->rename(L"Everyone");
    EXPECT_TRUE(engineers->isNamed());   // the flags never change
    EXPECT_EQ(Obsidia5::getUtf8(named, VID_NAME), "Everyone");
    engineers->setEnabled(false);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(named, VID_ENABLED, 9), 0);
    ASSERT_EQ(OB5_deleteItem(named), OB5_OK);
    EXPECT_EQ(invalidOperationOf([&] { engineers->rename(L"x"); }), "Invalid operation");
}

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
    groups.changed.connect([&](const kelm::ModelSelection& selection) { ++(selection.isEmpty() ? resets : changed); });
    EXPECT_TRUE(groups.setData(first, kelm::ValueRole::CheckState, kelm::Variant(false)));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(stftest::storedNumber<std::uint8_t>(named, VID_ENABLED, 9), 0);
    EXPECT_FALSE(groups.data(first, kelm::ValueRole::CheckState).toBool());
    EXPECT_FALSE(groups.setData(admin, kelm::ValueRole::CheckState, kelm::Variant(false)));
    EXPECT_TRUE(groups.rowAt(2)->isEnabled());

    EXPECT_TRUE(groups.setData(first, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"Testers"))));
    EXPECT_TRUE(groups.setData(admin, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"Root"))));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(groups.rowAt(0)->name(), L"Testers");
    EXPECT_EQ(groups.rowAt(2)->name(), L"Administrator");

    EXPECT_EQ(groups.find(L"VIEWERS", kelm::ValueRole::DisplayText, false).row(), 1);
    EXPECT_FALSE(groups.find(L"VIEWERS", kelm::ValueRole::DisplayText, true).isValid());
    EXPECT_FALSE(groups.find(L"Viewers", kelm::ValueRole::IdText, false).isValid());

    std::vector<int> rows{0, 1, 2, 3};
    groups.sort(groups, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 0, 1}));   // Administrator, Everyone, Testers, Viewers
    groups.sort(groups, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 3, 2}));

    int removed = 0;
    groups.rowsRemoved.connect([&](const kelm::ModelIndex&, int a, int b) { removed += (a == 1 && b == 1); });
    groups.removeAt(1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(OB5_getItemCount(file.acl(), TID_GROUP), 4);   // the stored group stays
}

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
    setNumber<std::uint8_t>(OB5_getItem(OB5_getItem(OB5_getItem(target.root(), TID_ACL, 0), TID_GROUP, 0),
                                        TID_PERMISSION, 0),
                            VID_ENABLED, 0);
    EXPECT_FALSE(from.aclEquals(target.session));

    to.copyAclFrom(source.session);
    ASSERT_TRUE(to.hasAcl());
    EXPECT_TRUE(to.aclEquals(source.session));
    EXPECT_EQ(to.model()->groups().rowAt(0)->name(), L"Engineers");

    AclStore bare;
    to.copyAclFrom(bare.session);
    EXPECT_FALSE(to.hasAcl());
    EXPECT_EQ(OB5_getItemCount(target.root(), TID_ACL), 0);
    EXPECT_TRUE(to.hasRight(RightViewLog));

    AclStore other;
    SetupAclStore none(bare.session);
    EXPECT_FALSE(none.aclEquals(other.session));

    from.removeAcl();
    EXPECT_FALSE(from.hasAcl());
    EXPECT_EQ(OB5_getItemCount(source.root(), TID_ACL), 0);
}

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
    EXPECT_TRUE(acl.createGrant("b").isEmpty());
    EXPECT_EQ(OB5_getItemCount(file.acl(), TID_GROUP), 3000);   // nothing written by the checks
}

TEST(SetupAcl, UserIdentityIsTheEffectiveUserId)
{
    const std::string identity = currentUserIdentity();
    EXPECT_EQ(identity.rfind("uid-", 0), 0U);
    EXPECT_EQ(identity.substr(4), std::to_string(geteuid()));
}
