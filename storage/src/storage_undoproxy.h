// The one front through which every change of a setup's store passes: it performs the change
// as a named undo command, hands the command to the undo history, counts revisions (from
// which the setup derives "modified"), and tells its listeners what each replay changed.
#pragma once

#include "storage_itempath.h"
#include "storage_session.h"
#include "storage_undocommands.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelm {
class UndoHandler;
}

// Told what an undo or redo changed. The path is the interned path of the item whose value
// changed, or of the parent whose children changed.
class ObsidiaUndoListener
{
public:
    virtual ~ObsidiaUndoListener() = default;
    virtual void valueChanged(const std::shared_ptr<const Obsidia5::ItemPath>& path, std::uint16_t vid) = 0;
    virtual void itemsRemoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) = 0;
    virtual void itemsInserted(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) = 0;
    // first is the source index, last the destination.
    virtual void itemMoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) = 0;
};

class ObsidiaUndoProxy
{
public:
    using PathRef = std::shared_ptr<const Obsidia5::ItemPath>;

    // A new empty session whose root is the current item.
    ObsidiaUndoProxy();
    ObsidiaUndoProxy(const ObsidiaUndoProxy&) = delete;
    ObsidiaUndoProxy& operator=(const ObsidiaUndoProxy&) = delete;
    ~ObsidiaUndoProxy();

    // Emitted around every undo and redo.
    kelm::Signal<> beforeChange;
    kelm::Signal<> afterChange;

    Obsidia5::LegacySession& session() { return m_session; }
    const Obsidia5::LegacySession& session() const { return m_session; }

    // Opens the file (UTF-16 path) into a new engine session; the root becomes current.
    bool open(const std::wstring& path);
    bool save(const std::wstring& path);
    const char* lastErrorString() const { return m_session.lastErrorString(); }

    // The revision names a state of the store: every change counted here gives one never
    // used before in this proxy's life, and undo and redo give back the revision of the state
    // they return to. So, for the changes made through the proxy, an equal revision means an
    // equal store, whatever was undone and redone in between.
    std::int64_t revision() const { return m_revision; }
    // For the replays: the revision of the state a replay returned to.
    void setRevision(std::int64_t revision)
    {
        m_revision = revision;
        m_lastRevision = std::max(m_lastRevision, revision);
    }
    // Makes a revision never used before the current one, and answers it.
    std::int64_t takeNewRevision() { return m_revision = ++m_lastRevision; }
    // Counts the changes that were made but not recorded in the history. A command recorded
    // before one of them no longer returns the store to a state it knew, so its replays take
    // new revisions.
    std::uint64_t unrecordedChanges() const { return m_unrecordedChanges; }

    // Not owned; null records nothing.
    kelm::UndoHandler* undoHandler() const { return m_undoHandler; }
    void setUndoHandler(kelm::UndoHandler* handler) { m_undoHandler = handler; }
    // Off while the setup suspends undo: changes are made and counted but not recorded.
    bool isUndoEnabled() const { return m_undoEnabled; }
    void setUndoEnabled(bool enabled) { m_undoEnabled = enabled; }

    // Not owned. Adding twice adds once. Removing during a walk empties the entry, which the
    // outermost walk unlinks when it ends.
    void addListener(ObsidiaUndoListener* listener);
    void removeListener(ObsidiaUndoListener* listener);

    // Changes, each recorded as one command. The item must be alive and of this proxy's
    // session, else kelm::InternalException before anything changes. A failure of the engine
    // throws ObsidiaError; false means the change was made but could not be recorded.
    bool setValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size);
    bool deleteValue(OB5_Item item, std::uint16_t vid);
    bool setUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text);
    bool setUtf8(OB5_Item item, std::uint16_t vid, const char* text);
    bool setRawString(OB5_Item item, std::uint16_t vid, const char* text);
    bool insertData(OB5_Item item, std::uint32_t size, const void* data);
    // The new item; null when it could not be recorded.
    OB5_Item appendItem(OB5_Item parent, std::uint16_t tid);
    bool appendCopyOf(OB5_Item parent, OB5_Item source);
    bool deleteItem(OB5_Item parent, std::uint16_t tid, std::int32_t index);
    // from == to records nothing and answers true.
    bool moveItem(OB5_Item parent, std::uint16_t tid, std::uint16_t from, std::uint16_t to);
    // Moves item among its siblings of its tid; false, with an Error line, at the root.
    bool moveCurrentItem(OB5_Item item, std::uint16_t to);
    // Deletes every child of tid, last first, as one undo macro "Delete item blocks (%0)".
    bool deleteItemBlocks(OB5_Item parent, std::uint16_t tid);

    // What the commands use.
    // False for a null or detached item and for an item of another session.
    bool setCurrentItem(OB5_Item item);
    OB5_Item currentItem() const { return m_session.current(); }
    // The interned path of the current item, built only when none is cached.
    PathRef currentPath();
    // Makes the item at path current; nothing when path is the cached one and its item still
    // lives. A path that leads nowhere throws ObsidiaError.
    void positionOn(const PathRef& path);
    void invalidatePath() { m_cachedPath.reset(); }
    // The current item's data block; false, with buffer empty, when it has none.
    bool readData(std::vector<std::uint8_t>& buffer) const;
    // Counts a command with effect (a new revision, which its redo gives back) and hands it to
    // the history; drops one without. False, with an Error line, when the history refused it
    // (the change stays, counted as one not recorded).
    bool submit(std::unique_ptr<ObsidiaUndoCmd> command);

    // Calls every listener, tolerating listeners removed or added meanwhile.
    template <class Call>
    void notifyListeners(Call call);

    std::size_t internedPathCount() const { return m_paths.size(); }

private:
    // setCurrentItem that refuses what the proxy cannot act on.
    void requireCurrent(OB5_Item item, const char* operation);
    // False where a change would be dropped by submit anyway: no history, or undo suspended.
    bool historyTakesCommands() const { return m_undoHandler && m_undoEnabled; }
    // What submit counts for a command with effect that no history keeps.
    void countChangeNotRecorded();

    Obsidia5::LegacySession m_session;
    kelm::UndoHandler* m_undoHandler = nullptr;
    Obsidia5::ItemPathPool m_paths;
    PathRef m_cachedPath;
    // The item setCurrentItem last found in m_sessionOfItem, then this proxy's session.
    OB5_Item m_itemInSession = nullptr;
    OB5_Session m_sessionOfItem = nullptr;
    Obsidia5::ItemPath m_scratch;
    std::int64_t m_revision = 1;
    std::int64_t m_lastRevision = 1;   // the highest revision used so far
    std::uint64_t m_unrecordedChanges = 0;
    std::vector<ObsidiaUndoListener*> m_listeners;   // null while removed during a walk
    bool m_notifying = false;
    bool m_undoEnabled = true;
};

template <class Call>
void ObsidiaUndoProxy::notifyListeners(Call call)
{
    const bool outer = !m_notifying;
    m_notifying = true;
    try {
        // By index: a listener may add others, which are called in this walk as well.
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            if (ObsidiaUndoListener* listener = m_listeners[i])
                call(*listener);
        }
    } catch (...) {
        m_notifying = !outer;
        if (outer)
            std::erase(m_listeners, nullptr);
        throw;
    }
    m_notifying = !outer;
    if (outer)
        std::erase(m_listeners, nullptr);
}
