// The designer's holders of a storage engine session: Session owns one counted reference,
// LegacySession adds the current item that navigation and the typed value access act on.
#pragma once

#include "storage_itempath.h"
#include "storage_typedvalues.h"

#include "base/kelm_string.h"
#include "data/kelm_jsonexception.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Obsidia5 {

// The engine's location record (40 bytes): kind 2 a file named by a NUL-terminated wchar_t
// path, 2 | 0x20 the same file read streamed, 8 a memory block.
using StorageLocation = OB5_Location;

class Session
{
public:
    // A new empty engine session; throws Obsidia5::Exception "Failed to create session" when
    // the engine gives none.
    Session();
    // The copy shares the engine session and holds a reference of its own.
    Session(const Session& other);
    Session& operator=(const Session& other);
    virtual ~Session();

    // Releases the reference; the handle is null afterwards.
    virtual void close();
    // close, then a new empty engine session (same failure as the constructor; no reference
    // is held after a failure).
    virtual void reset();
    // reset, then the engine's open; answers the engine's status (0 success).
    virtual std::int32_t open(const StorageLocation& location);
    virtual std::int32_t save(const StorageLocation& location);

    // Saves to the file at path (location kind 2).
    std::int32_t saveToFile(const std::wstring& path);
    // The engine's text of the session's last failure; never null.
    const char* lastErrorString() const;

    OB5_Session handle() const { return m_handle; }

protected:
    // A new referenced engine session into the empty handle.
    void createHandle();

private:
    OB5_Session m_handle = nullptr;
};

class LegacySession : public Session, public ReadWriteValueMixin<LegacySession>
{
public:
    // current is the new session's root.
    LegacySession();

    // As Session's, and current becomes null.
    void close() override;
    // As Session's, and current becomes the new root.
    void reset() override;
    // reset, then the engine's open; current is the root whatever the status.
    std::int32_t open(const StorageLocation& location) override;

    // Appends a child of the type id to current and makes it current; false, with current
    // unchanged, when the engine refuses.
    bool appendRootItem(std::uint16_t typeId);
    // Makes the last child of current with the type id current; false, unchanged, when there
    // is none.
    bool enterLastChild(std::uint16_t typeId);
    // The item at path below the root; null when a step no longer exists.
    OB5_Item resolvePath(const ItemPath& path) const;

    // Looks through the TID_OUTPUT children of current, in storage order, for one whose
    // VID_NAME has the name's length and equals it ignoring case; it becomes current. False,
    // current unchanged, when none does (a child the engine does not give ends the search).
    bool findOutputByName(const kelm::String& name);
    // VID_NAME of current; empty when absent.
    kelm::String currentName() const;
    // Copies the values of current onto target's current, then copies of current's children
    // after target's own children of each type.
    void copyCurrentInto(LegacySession& target) const;

    OB5_Item current() const { return m_current; }
    void setCurrent(OB5_Item item) { m_current = item; }

    // The raw value access of the typed operations, on current.
    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) const;
    bool setValue(std::uint16_t vid, const void* data, std::size_t size);
    std::uint32_t valueSize(std::uint16_t vid, int flag) const;

private:
    OB5_Item m_current = nullptr;
};

// Puts the session's current item back at the end of the scope, unless that item was deleted
// meanwhile: the cursor then stays where it got to.
class CursorRestore
{
public:
    explicit CursorRestore(LegacySession& session) : m_session(session), m_saved(session.current()) {}
    CursorRestore(const CursorRestore&) = delete;
    CursorRestore& operator=(const CursorRestore&) = delete;
    ~CursorRestore()
    {
        if (m_saved != nullptr && !OB5_isItemDetached(m_saved))
            m_session.setCurrent(m_saved);
    }

private:
    LegacySession& m_session;
    OB5_Item m_saved;
};

} // namespace Obsidia5
