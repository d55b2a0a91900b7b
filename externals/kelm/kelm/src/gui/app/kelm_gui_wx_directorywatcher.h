// Tells objects on the GUI thread that something changed inside a folder. The watcher reads
// inotify on the GUI thread, through a source of the toolkit's event loop, so there is no
// worker thread. All the changes the kernel has queued when the loop reads them give one
// delivery per folder, and a folder gets no second delivery until the GUI thread has run the
// first; only receivers that still exist are called. GUI thread only: watch refuses other
// threads with an empty connection.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "system/kelm_uniquefd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

class wxEventLoopSource;

namespace kelm {

class DirectoryWatcherThread
{
public:
    using Callback = std::function<void(const String&)>;

    DirectoryWatcherThread();
    ~DirectoryWatcherThread();
    DirectoryWatcherThread(const DirectoryWatcherThread&) = delete;
    DirectoryWatcherThread& operator=(const DirectoryWatcherThread&) = delete;

    // An empty connection when the folder cannot be watched.
    SignalConnection watchFolder(const String& path, Callback callback, GuardedObject* receiver, bool recursive);

    // Entries alive, dead ones not yet removed included.
    std::size_t entryCount() const noexcept { return m_entries.size(); }

private:
    struct Entry;
    class Reader;

    struct Identity
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // One inotify watch, shared by the entries whose trees hold its folder.
    struct Watch
    {
        std::string path;   // where the folder was when last added
        int users = 0;
    };

    static bool folderIdentity(const String& path, Identity& identity);
    bool start();
    Entry* findEntry(const Identity& identity, bool recursive) const;
    int addWatch(Entry& entry, const std::string& path, bool root);
    void releaseWatch(Entry& entry, int descriptor);
    // Watches path and every folder below it (symbolic links not followed); with prune, drops
    // the entry's watches of folders no longer found there.
    void addTree(Entry& entry, const std::string& path, bool prune);
    void releaseTree(Entry& entry, const std::string& path);
    void endEntry(Entry* entry);
    void removeDeadEntries();
    void readEvents();
    void handleEvent(int descriptor, std::uint32_t mask, const std::string& name);
    void touch(Entry* entry);
    void post(Entry& entry);

    UniqueFd m_inotify;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<wxEventLoopSource> m_source;
    std::unordered_map<int, Watch> m_watches;
    std::vector<std::unique_ptr<Entry>> m_entries;
    // While the events read at once are handled: the entries they changed, and whether the
    // kernel lost some.
    std::vector<Entry*> m_touched;
    bool m_overflowed = false;
};

// The owner keeps its watcher in *watcher; the first call makes it. The callback runs with
// the folder's path, only while receiver exists. Folders are told apart by device and inode,
// so two texts naming one folder share an entry. recursive also reports changes in
// sub-folders, at the cost of one inotify watch per folder of the tree; a sub-folder that
// cannot be watched (the user's inotify limit) is left out silently.
SignalConnection watch(std::unique_ptr<DirectoryWatcherThread>* watcher, const String& path,
                       DirectoryWatcherThread::Callback callback, GuardedObject* receiver, bool recursive = true);

// A callable with a receiver of any guarded type (kept apart from the form below, which would
// otherwise take the receiver's pointer for its flag).
template <class F, class Receiver>
    requires std::is_base_of_v<GuardedObject, Receiver>
SignalConnection watch(std::unique_ptr<DirectoryWatcherThread>* watcher, const String& path, F callable,
                       Receiver* receiver, bool recursive = true)
{
    return watch(watcher, path, DirectoryWatcherThread::Callback(std::move(callable)),
                 static_cast<GuardedObject*>(receiver), recursive);
}

// Any callable taking the folder's path, without a receiver.
template <class F>
    requires std::is_invocable_v<F, const String&>
SignalConnection watch(std::unique_ptr<DirectoryWatcherThread>* watcher, const String& path, F callable,
                       bool recursive = true)
{
    return watch(watcher, path, DirectoryWatcherThread::Callback(std::move(callable)), nullptr, recursive);
}

// Stops watching and frees the watcher; nothing happens for an empty pointer.
void destroyWatcherThread(std::unique_ptr<DirectoryWatcherThread>* watcher);

} // namespace kelm
