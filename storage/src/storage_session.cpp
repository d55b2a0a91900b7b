#include "storage_session.h"

#include "storage_items.h"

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
    m_handle = handle;
}

void Session::close()
{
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
    location.pointer = path.c_str();
    return save(location);
}

const char* Session::lastErrorString() const
{
    return OB5_lastErrorString(m_handle);
}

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

} // namespace Obsidia5
