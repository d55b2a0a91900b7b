/*
 * Holds one counted engine session per object and, in the derived class, a current item that
 * navigation moves and value access reads or writes. Both open functions go through reset, so
 * content is loaded into a newly made session while other holders of the old one keep it. The
 * current item is a bare pointer into the engine's tree, so close clears it, and reset and open
 * ask for the root again.
 */
#include "storage_session.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <cwctype>
#include <utility>

namespace Obsidia5 {

Session::Session()
{
    createHandle();
}

Session::Session(const Session& other) : m_handle(other.m_handle)
{
    if (m_handle)
        OB5_addRefCount(m_handle);
}

Session& Session::operator=(const Session& other)
{
    // Self-assignment would close the very handle it is about to keep.
    if (this == &other)
        return *this;
    OB5_Session handle = other.m_handle;
    if (handle)
        OB5_addRefCount(handle);
    // close is virtual: assigning a LegacySession runs its override here, which nulls the current
    // item, and the implicit assignment of the derived part then copies the other's.
    close();
    m_handle = handle;
    return *this;
}

Session::~Session()
{
    if (m_handle)
        OB5_remRefCount(m_handle);
}

void Session::createHandle()
{
    OB5_Session handle = OB5_newSession();
    // The engine hands out a session without references: hold the first one, or none.
    if (!handle || OB5_addRefCount(handle) == 0) {
        if (handle)
            OB5_remRefCount(handle);
        throw Exception("Failed to create session");
    }
    // Assigned last, so a failure above leaves the handle null and a later close has nothing to
    // release.
    m_handle = handle;
}

void Session::close()
{
    // The handle is nulled before the release runs, so a second close does nothing.
    if (m_handle)
        OB5_remRefCount(std::exchange(m_handle, nullptr));
}

void Session::reset()
{
    Session::close();
    createHandle();
}

std::int32_t Session::open(const StorageLocation& location)
{
    // The old session is let go before the load is tried, so a failed open does not bring its
    // content back.
    reset();
    return OB5_open(m_handle, &location, nullptr, 0);
}

std::int32_t Session::save(const StorageLocation& location)
{
    return OB5_save(m_handle, &location, nullptr, 0);
}

std::int32_t Session::saveToFile(const std::wstring& path)
{
    StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    // The location only borrows the characters; path outlives the save call.
    location.pointer = path.c_str();
    return save(location);
}

const char* Session::lastErrorString() const
{
    return OB5_lastErrorString(m_handle);
}

// The base is constructed first, so handle() already gives the new session here.
LegacySession::LegacySession() : m_current(OB5_getRoot(handle()))
{
}

void LegacySession::close()
{
    Session::close();
    m_current = nullptr;
}

void LegacySession::reset()
{
    LegacySession::close();
    // If this throws, the current item is already null from the close above.
    createHandle();
    m_current = OB5_getRoot(handle());
}

std::int32_t LegacySession::open(const StorageLocation& location)
{
    reset();
    const std::int32_t status = OB5_open(handle(), &location, nullptr, 0);
    // A successful open replaces the content, so the root is asked for again.
    m_current = OB5_getRoot(handle());
    return status;
}

bool LegacySession::appendRootItem(std::uint16_t typeId)
{
    OB5_Item item = appendItem(m_current, typeId);
    if (!item)
        return false;
    m_current = item;
    return true;
}

bool LegacySession::enterLastChild(std::uint16_t typeId)
{
    // With three children the index is 2, with none it is -1.
    OB5_Item item = childAt(m_current, typeId, OB5_getItemCount(m_current, typeId) - 1);
    if (!item)
        return false;
    m_current = item;
    return true;
}

OB5_Item LegacySession::resolvePath(const ItemPath& path) const
{
    return Obsidia5::resolvePath(OB5_getRoot(handle()), path);
}

bool LegacySession::getValue(std::uint16_t vid, void* buffer, std::size_t size) const
{
    return getValueExact(m_current, vid, buffer, size);
}

bool LegacySession::setValue(std::uint16_t vid, const void* data, std::size_t size)
{
    return OB5_setValue(m_current, vid, data, size) == OB5_OK;
}

std::uint32_t LegacySession::valueSize(std::uint16_t vid, int flag) const
{
    return OB5_vidSize(vid, flag);
}

namespace {

bool equalNoCase(const std::wstring& a, const std::wstring& b)
{
    // Characters are compared one to one, so a pair such as "ß" and "ss" does not match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

} // namespace

bool LegacySession::findOutputByName(const kelm::String& wanted)
{
    const std::wstring name = wanted.ToStdWstring();
    OB5_Item parent = m_current;
    const std::int32_t count = OB5_getItemCount(parent, TID_OUTPUT);
    std::wstring text;
    for (std::int32_t index = 0; index < count; ++index) {
        OB5_Item child = OB5_getItem(parent, TID_OUTPUT, index);
        if (child == nullptr)
            break;
        if (getUtf16(child, VID_NAME, text) && equalNoCase(text, name)) {
            m_current = child;
            return true;
        }
    }
    m_current = parent;
    return false;
}

kelm::String LegacySession::currentName() const
{
    kelm::String text;
    getUtf8String(m_current, VID_NAME, text);
    return text;
}

void LegacySession::copyCurrentInto(LegacySession& target) const
{
    OB5_Item from = m_current;
    OB5_Item to = target.current();
    OB5_copyValues(from, to);
    for (const std::uint16_t typeId : getTypeList(from)) {
        const std::int32_t count = OB5_getItemCount(from, typeId);
        if (count <= 0)
            continue;
        // Counted before the append: with 2 children there and 3 to copy, the copies fill
        // positions 2 to 4.
        const std::int32_t existing = OB5_getItemCount(to, typeId);
        // A type the engine refuses is skipped and the others are still copied.
        if (OB5_appendItems(to, typeId, count) != OB5_OK)
            continue;
        for (std::int32_t index = 0; index < count; ++index)
            OB5_copyContents(OB5_getItem(from, typeId, index), OB5_getItem(to, typeId, existing + index));
    }
}

} // namespace Obsidia5
