// Access control of protected log files: the access groups stored in a file, the grants a
// typed password produces, the model over a file's groups with its list, and the store
// operations that move access control between files.
//
// This is advisory access control. The samples are not enciphered, passwords only gate what
// this program shows; nothing here is a security boundary. This program never writes
// passwords or rights: they come with the files. Neither passwords nor grants are logged.
#pragma once

#include "logdata/vlx_setupaclinterface.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Obsidia5 {
class Session;
class LegacySession;
} // namespace Obsidia5

namespace vlx {

inline constexpr const char* RightViewLog = "view_log";
inline constexpr const char* RightExtractSetup = "extract_setup";

// The identity grants are bound to: "uid-" and the effective user id in decimal.
std::string currentUserIdentity();
// Replaces the identity source (process-wide); an empty function restores the user id. For
// tests that act as another user.
void setUserIdentitySource(std::function<std::string()> source);

// 16 base64 characters from a fresh UUID.
std::string newGrantSalt();
// The stored password text "0$" salt "$" hash of a password; the hash is base64 of the first
// 24 bytes of SHA-256 over salt, ":" and the password. Files carry these; this program only
// compares against them.
std::string storedPasswordText(const std::string& salt, const std::string& password);

// The held grants, for inspection: a copy, in the order kept.
std::vector<SetupAclGrant> heldGrants();

// One access group over its TID_GROUP item (not owned). The two built-in flags are set once,
// from the name at construction.
class SetupAclGroup : public kelm::RCObject
{
public:
    explicit SetupAclGroup(OB5_Item item);

    const kelm::String& name() const noexcept { return m_name; }
    bool isAdministrator() const noexcept { return m_isAdministrator; }
    bool isEveryone() const noexcept { return m_isEveryone; }
    bool isNamed() const noexcept { return !m_isAdministrator && !m_isEveryone; }
    OB5_Item item() const noexcept { return m_item; }
    bool isAttached() const;

    // VID_ENABLED: absent or unreadable counts as enabled.
    bool isEnabled() const;
    bool hasRight(const std::string& right) const;
    bool checkPassword(const std::string& password) const;
    SetupAclGrant createGrant() const;
    bool checkGrant(const SetupAclGrant& grant) const;
    // salt, groupName and base64 of the first 24 bytes of SHA-256 over salt, groupName, the
    // user identity and the stored password text, separated by ":".
    std::string grantDigest(const std::string& salt, const std::string& groupName) const;

    // Named, attached groups only; otherwise kelm::Exception "Invalid operation". Neither
    // changes the built-in flags.
    void setEnabled(bool enabled);
    void rename(const kelm::String& name);

private:
    void requireNamedAndAttached() const;
    std::string storedPassword() const;

    kelm::String m_name;
    bool m_isAdministrator = false;
    bool m_isEveryone = false;
    OB5_Item m_item = nullptr;
};

using SetupAclGroupPtr = kelm::RCPtr<SetupAclGroup>;

// One untitled column: the name in the display and edit roles, isEnabled as a bool in the
// check role; flags 7 for named groups, 5 (not editable) for the built-in ones.
class SetupAclGroupTraits : public kelm::ModelTraits<SetupAclGroupPtr>
{
public:
    SetupAclGroupTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
    // The text of a role: the name for the display and edit roles, else empty.
    static kelm::String roleText(const Row& row, int role);
};

class SetupAclGroupList : public kelm::DequeModel<SetupAclGroupPtr, SetupAclGroupTraits>
{
public:
    // The display text renames a named group (a built-in one stays), then a reset follows
    // for a valid row; the check role enables or disables a named group, announced as a
    // change. Everything else as the list model does.
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override;
    // The first row whose role text equals the text, exactly or ignoring case.
    kelm::ModelIndex find(const kelm::String& text, int role, bool caseSensitive) const override;

    // Appends a row and announces it (inserted, then a reset).
    void append(SetupAclGroupPtr group);
};

// The groups of one store. Every check answers false while the store's VID_MIN_API_VERSION is
// not 0.
class SetupAclModel
{
public:
    // Over the root's first TID_ACL item, making one with the two built-in groups when it is
    // missing or detached; a loaded item gets the built-in groups it lacks.
    explicit SetupAclModel(OB5_Item root);

    SetupAclModel(const SetupAclModel&) = delete;
    SetupAclModel& operator=(const SetupAclModel&) = delete;

    OB5_Item acl() const noexcept { return m_acl; }
    SetupAclGroupList& groups() noexcept { return m_groups; }
    const SetupAclGroupList& groups() const noexcept { return m_groups; }

    std::uint16_t minApiVersion() const;
    bool everyoneHasRight(const std::string& right) const;
    bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const;
    // Everyone's right, or any held grant's; the held grants stay locked for the whole check.
    bool hasRight(const std::string& right) const;
    // The first held grant a group accepts decides.
    bool heldGrantIsAdministrator() const;
    bool grantIsAdministrator(const SetupAclGrant& grant) const;
    SetupAclGrant createGrant(const std::string& password) const;
    SetupAclGroupPtr findGroupForGrant(const SetupAclGrant& grant) const;
    SetupAclGroupPtr findGroupForPassword(const std::string& password) const;
    SetupAclGroupPtr addGroup(const kelm::String& name);

private:
    bool hasRightLocked(const std::string& right) const;

    OB5_Item m_acl = nullptr;
    SetupAclGroupList m_groups;
};

// The access control of one store as a log file offers it: the model when the store carries
// access control, the answers of a file without it otherwise, and the operations that remove,
// copy and compare it. The STF file forwards its interface here.
class SetupAclStore : public SetupAclInterface
{
public:
    // Builds the model when the store's root has a TID_ACL child. The store must outlive this.
    explicit SetupAclStore(Obsidia5::Session& store);
    ~SetupAclStore() override;

    SetupAclModel* model() noexcept { return m_model.get(); }
    const SetupAclModel* model() const noexcept { return m_model.get(); }

    bool hasAcl() const override;
    bool everyoneHasRight(const std::string& right) const override;
    SetupAclGrant createGrant(const std::string& password) const override;
    bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const override;
    bool grantIsAdministrator(const SetupAclGrant& grant) const override;
    bool isAdministrator() const override;
    bool hasRight(const std::string& right) const override;
    void removeAcl() override;
    void copyAclFrom(const Obsidia5::LegacySession& other) override;
    void copyAclTo(Obsidia5::LegacySession& other) const override;
    bool aclEquals(const Obsidia5::LegacySession& other) const override;

    // The same three on any session, for stores that have no SetupAclStore of their own.
    static void copyAcl(OB5_Item fromRoot, OB5_Item toRoot);
    static bool aclEqual(OB5_Item rootA, OB5_Item rootB);

private:
    OB5_Item root() const;

    Obsidia5::Session& m_store;
    std::unique_ptr<SetupAclModel> m_model;
};

// The steps of the password prompt that need no window.
// Granted without asking: no interface, or the right is held already.
bool accessGrantedWithoutPrompt(const SetupAclInterface* acl, const std::string& right);
// The grant of the password replaces grant; when it carries the right it is kept and the
// answer is true. The UTF-8 copy of the password is wiped before returning.
bool tryPassword(const SetupAclInterface& acl, const std::string& right, const kelm::String& password,
                 SetupAclGrant& grant);

} // namespace vlx
