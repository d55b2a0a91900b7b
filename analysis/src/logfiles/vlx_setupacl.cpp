/*
 * Decides what a user may see in a protected log file by matching passwords and grants against the
 * access groups stored in it. A password is hashed and compared with each group's stored text; the
 * group that matches issues a grant, a salted digest bound to the user and to that stored text.
 * Kept grants go into one process-wide list, and each later check recomputes their digests against
 * the groups of the file at hand. SetupAclStore puts a model in front of these checks only when
 * the store carries access control; without a model its checks answer yes.
 */
#include "logfiles/vlx_setupacl.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_base64.h"
#include "codec/kelm_digest.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_uuid.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"

#include <openssl/crypto.h>

#include <unistd.h>

#include <mutex>
#include <utility>

namespace vlx {

namespace {

// Both counts are multiples of three, so the base64 text has no "=" padding: 24 / 3 × 4 = 32.
// Another HashBytes would stop every password text already stored in files from matching.
constexpr std::size_t HashBytes = 24;   // of the 32 digest bytes, base64: 32 characters
constexpr std::size_t SaltBytes = 12;   // base64: 16 characters

// A narrow buffer that held password bytes; wiped when it goes.
class WipedString
{
public:
    WipedString() = default;
    explicit WipedString(std::string text) : m_text(std::move(text)) {}
    // Not copyable, so that no second buffer with the same bytes is left behind unwiped.
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    ~WipedString() { wipe(); }

    std::string& text() noexcept { return m_text; }

    void wipe() noexcept
    {
        // The capacity is wiped rather than the size, because bytes of an earlier, longer text can
        // remain past the current end. The string keeps its buffer after clear, so wiping a second
        // time from the destructor does no harm.
        if (m_text.capacity() > 0)
            OPENSSL_cleanse(m_text.data(), m_text.capacity());
        m_text.clear();
    }

private:
    std::string m_text;
};

// Constant time for equal lengths; the length itself is not secret.
bool sameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Finishes the digest, so the caller must have fed everything before. bytes may be at most the
// digest's 32; the raw digest is wiped once its prefix is encoded.
std::string base64OfDigestPrefix(kelm::Sha256& digest, std::size_t bytes)
{
    kelm::Sha256::Digest out = digest.final();
    std::string text = kelm::base64Encode(out.data(), bytes);
    OPENSSL_cleanse(out.data(), out.size());
    return text;
}

bool isAttachedItem(OB5_Item item)
{
    return item != nullptr && !OB5_isItemDetached(item);
}

// The held grants: appended, never removed, shared by every file of the process.
struct HeldGrants
{
    // Must be held for every access to grants. It is not recursive, so code that runs under it
    // cannot call keep() or heldGrants().
    std::mutex lock;
    std::vector<SetupAclGrant> grants;
};

HeldGrants& held()
{
    static HeldGrants grants;
    return grants;
}

struct IdentitySource
{
    std::mutex lock;
    std::function<std::string()> source;
};

IdentitySource& identitySource()
{
    static IdentitySource source;
    return source;
}

// Built-in names match in any case: a stored "administrator" is the Administrator group too.
bool equalsNoCase(const kelm::String& a, const wchar_t* b)
{
    return kelm::compareTextNoCase(a, kelm::String(b)) == 0;
}

} // namespace

void SetupAclGrant::keep() const
{
    // An empty digest is what a failed password produces; it proves nothing and is not kept.
    if (digest.empty())
        return;
    HeldGrants& all = held();
    const std::lock_guard<std::mutex> guard(all.lock);
    for (const SetupAclGrant& grant : all.grants) {
        if (grant == *this)
            return;
    }
    all.grants.push_back(*this);
}

std::vector<SetupAclGrant> heldGrants()
{
    HeldGrants& all = held();
    const std::lock_guard<std::mutex> guard(all.lock);
    return all.grants;
}

std::string currentUserIdentity()
{
    {
        IdentitySource& identity = identitySource();
        // The source runs while this lock is held, so it must not call currentUserIdentity or
        // setUserIdentitySource itself: that would lock the same mutex twice.
        const std::lock_guard<std::mutex> guard(identity.lock);
        if (identity.source)
            return identity.source();
    }
    // geteuid cannot fail, so there is no fallback identity to fall back on.
    return "uid-" + std::to_string(static_cast<unsigned long long>(geteuid()));
}

void setUserIdentitySource(std::function<std::string()> source)
{
    IdentitySource& identity = identitySource();
    const std::lock_guard<std::mutex> guard(identity.lock);
    // Grants made under the former identity stop matching as soon as the new source returns a
    // different text, since checkGrant hashes the current identity each time.
    identity.source = std::move(source);
}

// Hashing the 16 UUID bytes and keeping 12 of the digest gives a fixed 16 characters from the
// base64 alphabet, which has neither "$" nor ":", the separators used around salts here.
std::string newGrantSalt()
{
    const kelm::Uuid id(kelm::Uuid::Create);
    kelm::Sha256 digest;
    digest.update(id.data(), kelm::Uuid::Size);
    return base64OfDigestPrefix(digest, SaltBytes);
}

// With a 16-character salt the text is 2 + 16 + 1 + 32 = 51 characters long. The format must stay
// exactly as it is, because checkPassword rebuilds the text and compares all of it with the one in
// the file.
std::string storedPasswordText(const std::string& salt, const std::string& password)
{
    kelm::Sha256 digest;
    digest.update(salt.data(), salt.size());
    digest.update(":", 1);
    digest.update(password.data(), password.size());
    return "0$" + salt + "$" + base64OfDigestPrefix(digest, HashBytes);
}

// ---- SetupAclGroup ---------------------------------------------------------------------

SetupAclGroup::SetupAclGroup(OB5_Item item)
    : m_item(item)
{
    std::string name;
    if (Obsidia5::getUtf8(item, VID_NAME, name))
        m_name = kelm::String::fromUtf8(name);
    // When no name can be read, m_name stays empty and the group counts as a named one.
    m_isAdministrator = equalsNoCase(m_name, L"Administrator");
    m_isEveryone = equalsNoCase(m_name, L"Everyone");
}

bool SetupAclGroup::isAttached() const
{
    return isAttachedItem(m_item);
}

bool SetupAclGroup::isEnabled() const
{
    std::uint8_t enabled = 1;
    if (!Obsidia5::getValueExact(m_item, VID_ENABLED, &enabled, sizeof(enabled)))
        return true;
    return enabled != 0;
}

bool SetupAclGroup::hasRight(const std::string& right) const
{
    if (!isAttached() || !isEnabled())
        return false;
    // Administrator needs no permission items: being attached and enabled is enough for every
    // right.
    if (m_isAdministrator)
        return true;
    OB5_Item permission = OB5_findShallowUtf8(m_item, TID_PERMISSION, VID_NAME, right.c_str());
    if (!isAttachedItem(permission))
        return false;
    // The default is the reverse of isEnabled: a permission whose flag is absent or has another
    // size does not grant the right.
    std::uint8_t enabled = 0;
    return Obsidia5::getValueExact(permission, VID_ENABLED, &enabled, sizeof(enabled)) && enabled != 0;
}

std::string SetupAclGroup::storedPassword() const
{
    std::string stored;
    Obsidia5::getUtf8(m_item, VID_PASSWORD, stored);
    return stored;
}

bool SetupAclGroup::checkPassword(const std::string& password) const
{
    if (!isAttached())
        return false;
    const std::string stored = storedPassword();
    // An empty password is refused before any hashing, even if the stored text was made from one.
    if (!isEnabled() || stored.empty() || password.empty())
        return false;

    // Fields between "$", empty ones dropped: version, salt, hash.
    std::vector<std::string> fields;
    // For "0$abc$xyz" the loop yields "0", "abc" and "xyz": the last find reaches no "$", end
    // becomes the size, and start moves past it, which ends the loop. "0$$abc$xyz" gives the same
    // fields, yet fails below because the rebuilt text has only one "$" after the version.
    std::size_t start = 0;
    while (start <= stored.size() && fields.size() < 3) {
        const std::size_t end = std::min(stored.find('$', start), stored.size());
        if (end > start)
            fields.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 3 || fields[0] != "0")
        return false;
    // The whole stored text is compared, so extra fields never match.
    return sameBytes(storedPasswordText(fields[1], password), stored);
}

// Salt and group name stand readable in front of the hash, while identity and stored password
// enter only through it. A 16-character salt and the name "Service" give 16 + 7 + 32 = 55
// characters. A changed stored password or another user changes the hash, which ends the grants
// made before.
std::string SetupAclGroup::grantDigest(const std::string& salt, const std::string& groupName) const
{
    const std::string identity = currentUserIdentity();
    const std::string stored = storedPassword();
    kelm::Sha256 digest;
    digest.update(salt.data(), salt.size());
    digest.update(":", 1);
    digest.update(groupName.data(), groupName.size());
    digest.update(":", 1);
    digest.update(identity.data(), identity.size());
    digest.update(":", 1);
    digest.update(stored.data(), stored.size());
    return salt + groupName + base64OfDigestPrefix(digest, HashBytes);
}

// Checks nothing itself; the caller must have matched a password to this group first, as
// SetupAclModel::createGrant does.
SetupAclGrant SetupAclGroup::createGrant() const
{
    SetupAclGrant grant;
    grant.salt = newGrantSalt();
    grant.groupName = m_name.toUtf8();
    grant.digest = grantDigest(grant.salt, grant.groupName);
    return grant;
}

// Recomputes the digest with the salt and name carried by the grant. Since the group's own current
// name is not used, a rename leaves earlier grants valid.
bool SetupAclGroup::checkGrant(const SetupAclGrant& grant) const
{
    if (!isAttached() || !isEnabled() || grant.digest.empty())
        return false;
    return sameBytes(grantDigest(grant.salt, grant.groupName), grant.digest);
}

void SetupAclGroup::requireNamedAndAttached() const
{
    if (!isNamed() || !isAttached())
        throw kelm::Exception(kelm::translate(L"Invalid operation"));
}

void SetupAclGroup::setEnabled(bool enabled)
{
    requireNamedAndAttached();
    // Written as one byte, the exact size isEnabled asks for; a value of another size would read
    // back as enabled.
    const std::uint8_t value = enabled ? 1 : 0;
    OB5_setValue(m_item, VID_ENABLED, &value, sizeof(value));
}

void SetupAclGroup::rename(const kelm::String& name)
{
    requireNamedAndAttached();
    m_name = name;
    OB5_setUtf16(m_item, VID_NAME, name.ToStdWstring().c_str());
}

// ---- The group list --------------------------------------------------------------------

SetupAclGroupTraits::SetupAclGroupTraits()
{
    Column& column = addColumn(kelm::String());
    column.displayText = [](const Row& row) { return row ? row->name() : kelm::String(); };
    column.editText = column.displayText;
    column.values[kelm::ValueRole::CheckState] = [](const Row& row) { return kelm::Variant(row && row->isEnabled()); };
    // A row without a group is not editable either, just like a built-in one.
    column.flagsFunction = [](const Row& row) {
        if (row && row->isNamed())
            return kelm::ModelFlag::Default;
        return kelm::ModelFlag::Default & ~kelm::ModelFlag::Editable;
    };
}

kelm::String SetupAclGroupTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return row ? row->name() : kelm::String();
}

kelm::String SetupAclGroupTraits::roleText(const Row& row, int role)
{
    if (!row || (role != kelm::ValueRole::DisplayText && role != kelm::ValueRole::EditText))
        return kelm::String();
    return row->name();
}

bool SetupAclGroupList::setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value)
{
    if (!isValidIndex(index))
        return kelm::DequeModel<SetupAclGroupPtr, SetupAclGroupTraits>::setData(index, role, value);
    // A reference into the rows, used only before a signal goes out, because a handler may change
    // the list.
    const SetupAclGroupPtr& group = rowAt(index.row());
    if (role == kelm::ValueRole::DisplayText) {
        // The same conditions requireNamedAndAttached checks, tested here so that an edit of a
        // built-in or detached group does not end in an exception.
        if (group && group->isNamed() && group->isAttached())
            group->rename(value.toString());
        // Sent even when nothing was renamed, so that views read the unchanged name again.
        emitReset();
        return true;
    }
    if (role == kelm::ValueRole::CheckState && group && group->isNamed() && group->isAttached()) {
        group->setEnabled(value.toBool());
        emitChanged(kelm::ModelSelection(index));
        return true;
    }
    return kelm::DequeModel<SetupAclGroupPtr, SetupAclGroupTraits>::setData(index, role, value);
}

kelm::ModelIndex SetupAclGroupList::find(const kelm::String& text, int role, bool caseSensitive) const
{
    // roleText is empty for roles other than display and edit, so with such a role an empty search
    // text matches row 0 and any other text finds nothing.
    for (int row = 0; row < rowCount(); ++row) {
        const kelm::String rowText = SetupAclGroupTraits::roleText(rowAt(row), role);
        const bool equal = caseSensitive ? rowText == text : kelm::compareTextNoCase(rowText, text) == 0;
        if (equal)
            return kelm::ModelIndex(row, 0);
    }
    return kelm::ModelIndex::invalid();
}

void SetupAclGroupList::append(SetupAclGroupPtr group)
{
    rows().push_back(std::move(group));
    const int row = rowCount() - 1;
    // A rowsInserted handler may destroy this list; the guarded pointer then turns null and the
    // reset is skipped.
    const kelm::GuardedPtr<const SetupAclGroupList> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

// ---- SetupAclModel ---------------------------------------------------------------------

SetupAclModel::SetupAclModel(OB5_Item root)
{
    m_acl = OB5_getItem(root, TID_ACL, 0);
    if (!isAttachedItem(m_acl)) {
        m_acl = Obsidia5::appendItem(root, TID_ACL);
        // Zero is the only minimum version under which the checks answer at all, so a new item
        // starts with it.
        const std::uint16_t zero = 0;
        OB5_setValue(m_acl, VID_API_VERSION, &zero, sizeof(zero));
        OB5_setValue(m_acl, VID_MIN_API_VERSION, &zero, sizeof(zero));
        addGroup(kelm::String(L"Administrator"));
        addGroup(kelm::String(L"Everyone"));
        return;
    }
    bool administrator = false;
    bool everyone = false;
    Obsidia5::ItemIterator children(m_acl, TID_GROUP);
    while (OB5_Item child = children.next()) {
        SetupAclGroupPtr group = kelm::makeRC<SetupAclGroup>(child);
        administrator = administrator || group->isAdministrator();
        everyone = everyone || group->isEveryone();
        m_groups.append(std::move(group));
    }
    // Missing built-in groups are added after the loop, so the iterator never walks over items
    // appended under it. They end up last in the list, and loading a store that lacks them writes
    // to it.
    if (!administrator)
        addGroup(kelm::String(L"Administrator"));
    if (!everyone)
        addGroup(kelm::String(L"Everyone"));
}

std::uint16_t SetupAclModel::minApiVersion() const
{
    // A value of any other size reads as 0, a wider one too: the engine would hand over its
    // first two bytes.
    if (OB5_getValueSize(m_acl, VID_MIN_API_VERSION) != sizeof(std::uint16_t))
        return 0;
    return Obsidia5::getU16Or(m_acl, VID_MIN_API_VERSION, 0);
}

bool SetupAclModel::everyoneHasRight(const std::string& right) const
{
    if (minApiVersion() != 0)
        return false;
    // The first Everyone group decides alone; if it is disabled or lacks the right, a later one is
    // not asked.
    for (const SetupAclGroupPtr& group : m_groups.rows()) {
        if (group && group->isEveryone())
            return group->hasRight(right);
    }
    return false;
}

bool SetupAclModel::grantHasRight(const std::string& right, const SetupAclGrant& grant) const
{
    const SetupAclGroupPtr group = findGroupForGrant(grant);
    return group && group->hasRight(right);
}

// The caller must hold the lock of the held grants. Everyone is asked first, which avoids hashing
// the held grants when the right is open to all.
bool SetupAclModel::hasRightLocked(const std::string& right) const
{
    if (everyoneHasRight(right))
        return true;
    for (const SetupAclGrant& grant : held().grants) {
        if (grantHasRight(right, grant))
            return true;
    }
    return false;
}

bool SetupAclModel::hasRight(const std::string& right) const
{
    const std::lock_guard<std::mutex> guard(held().lock);
    return hasRightLocked(right);
}

bool SetupAclModel::heldGrantIsAdministrator() const
{
    const std::lock_guard<std::mutex> guard(held().lock);
    // Grants that no group of this store accepts, such as those from files with other passwords,
    // are passed over without deciding.
    for (const SetupAclGrant& grant : held().grants) {
        if (const SetupAclGroupPtr group = findGroupForGrant(grant))
            return group->isAdministrator();
    }
    return false;
}

bool SetupAclModel::grantIsAdministrator(const SetupAclGrant& grant) const
{
    const SetupAclGroupPtr group = findGroupForGrant(grant);
    return group && group->isAdministrator();
}

SetupAclGrant SetupAclModel::createGrant(const std::string& password) const
{
    const SetupAclGroupPtr group = findGroupForPassword(password);
    // Without a matching group the grant stays empty, and both keep() and checkGrant refuse it.
    return group ? group->createGrant() : SetupAclGrant();
}

// A grant is not tied to one file: its digest matches wherever a group has the same stored
// password text, so a copy of the access control accepts the grants of its source.
SetupAclGroupPtr SetupAclModel::findGroupForGrant(const SetupAclGrant& grant) const
{
    if (minApiVersion() != 0)
        return nullptr;
    for (const SetupAclGroupPtr& group : m_groups.rows()) {
        if (group && group->checkGrant(grant))
            return group;
    }
    return nullptr;
}

SetupAclGroupPtr SetupAclModel::findGroupForPassword(const std::string& password) const
{
    if (minApiVersion() != 0)
        return nullptr;
    // List order decides when groups share a password; a disabled group never matches, so a later
    // enabled one can still answer.
    for (const SetupAclGroupPtr& group : m_groups.rows()) {
        if (group && group->checkPassword(password))
            return group;
    }
    return nullptr;
}

SetupAclGroupPtr SetupAclModel::addGroup(const kelm::String& name)
{
    OB5_Item item = Obsidia5::appendItem(m_acl, TID_GROUP);
    if (item == nullptr)
        return nullptr;
    // The name must be stored before the SetupAclGroup is made, because its constructor reads it
    // back to set the built-in flags.
    OB5_setUtf8(item, VID_NAME, name.toUtf8().c_str());
    const std::uint8_t enabled = 1;
    OB5_setValue(item, VID_ENABLED, &enabled, sizeof(enabled));
    SetupAclGroupPtr group = kelm::makeRC<SetupAclGroup>(item);
    m_groups.append(group);
    return group;
}

// ---- SetupAclStore ---------------------------------------------------------------------

SetupAclStore::SetupAclStore(Obsidia5::Session& store)
    : m_store(store)
{
    // Checked first because the SetupAclModel constructor would create the missing item and so
    // turn an open file into a protected one.
    if (OB5_getItemCount(root(), TID_ACL) > 0)
        m_model = std::make_unique<SetupAclModel>(root());
}

SetupAclStore::~SetupAclStore() = default;

OB5_Item SetupAclStore::root() const
{
    return OB5_getRoot(m_store.handle());
}

bool SetupAclStore::hasAcl() const
{
    return m_model != nullptr;
}

bool SetupAclStore::everyoneHasRight(const std::string& right) const
{
    return !m_model || m_model->everyoneHasRight(right);
}

SetupAclGrant SetupAclStore::createGrant(const std::string& password) const
{
    return m_model ? m_model->createGrant(password) : SetupAclGrant();
}

bool SetupAclStore::grantHasRight(const std::string& right, const SetupAclGrant& grant) const
{
    // Without a model any grant passes, even the empty one createGrant returns then.
    return !m_model || m_model->grantHasRight(right, grant);
}

bool SetupAclStore::grantIsAdministrator(const SetupAclGrant& grant) const
{
    return !m_model || m_model->grantIsAdministrator(grant);
}

bool SetupAclStore::isAdministrator() const
{
    return !m_model || m_model->heldGrantIsAdministrator();
}

bool SetupAclStore::hasRight(const std::string& right) const
{
    return !m_model || m_model->hasRight(right);
}

void SetupAclStore::removeAcl()
{
    if (m_store.handle() == nullptr)
        return;
    // The model goes first: its groups point at the items deleted next. Afterwards the store
    // answers as one without access control.
    m_model.reset();
    OB5_deleteItems(root(), TID_ACL);
}

void SetupAclStore::copyAcl(OB5_Item fromRoot, OB5_Item toRoot)
{
    // Every TID_ACL goes, not only the first, so that the copy is the one that counts.
    if (OB5_getItemCount(toRoot, TID_ACL) > 0)
        OB5_deleteItems(toRoot, TID_ACL);
    // Fetched after the deletion, so the two roots must differ. A source without access control
    // leaves the target without any as well.
    OB5_Item source = OB5_getItem(fromRoot, TID_ACL, 0);
    if (isAttachedItem(source))
        OB5_copyItem(source, toRoot);
}

bool SetupAclStore::aclEqual(OB5_Item rootA, OB5_Item rootB)
{
    OB5_Item a = OB5_getItem(rootA, TID_ACL, 0);
    OB5_Item b = OB5_getItem(rootB, TID_ACL, 0);
    // Two stores that both lack access control do not count as equal.
    if (!isAttachedItem(a) || !isAttachedItem(b))
        return false;
    // Both ways: the deep comparison looks only at the child types of its first item.
    return OB5_areValuesEqual(a, b) != 0 && Obsidia5::itemsEqualDeep(a, b) && Obsidia5::itemsEqualDeep(b, a);
}

void SetupAclStore::copyAclFrom(const Obsidia5::LegacySession& other)
{
    // Dropped before copyAcl deletes the items the groups point at.
    m_model.reset();
    copyAcl(OB5_getRoot(other.handle()), root());
    // Only rebuilt when an item arrived; the new model may add built-in groups the source lacked.
    if (isAttachedItem(OB5_getItem(root(), TID_ACL, 0)))
        m_model = std::make_unique<SetupAclModel>(root());
}

void SetupAclStore::copyAclTo(Obsidia5::LegacySession& other) const
{
    copyAcl(root(), OB5_getRoot(other.handle()));
}

bool SetupAclStore::aclEquals(const Obsidia5::LegacySession& other) const
{
    return aclEqual(root(), OB5_getRoot(other.handle()));
}

// ---- The prompt's steps ----------------------------------------------------------------

bool accessGrantedWithoutPrompt(const SetupAclInterface* acl, const std::string& right)
{
    return acl == nullptr || acl->hasRight(right);
}

bool tryPassword(const SetupAclInterface& acl, const std::string& right, const kelm::String& password,
                 SetupAclGrant& grant)
{
    WipedString utf8(password.toUtf8());
    grant = acl.createGrant(utf8.text());
    // Wiped as soon as the grant exists, not only at the end of the scope; the destructor covers
    // the case that createGrant throws.
    utf8.wipe();
    // A correct password whose group lacks the right also ends here: the caller's grant is then
    // filled but not kept.
    if (!acl.grantHasRight(right, grant))
        return false;
    grant.keep();
    return true;
}

} // namespace vlx
