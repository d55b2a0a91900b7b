// Tells objects on the GUI thread that something changed inside a folder. The watcher lives
// on the GUI thread over the toolkit's file-system watcher (inotify), so there is no worker
// thread: it is made at its owner's first watch, once the event loop runs. A burst of changes
// in one folder gives one delivery until the GUI thread has run it, and only receivers that
// still exist are called.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <wx/event.h>
#include <wx/fswatcher.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace kelm {

class DirectoryWatcherThread : public wxEvtHandler
{
public:
    using Callback = std::function<void(const String&)>;

    DirectoryWatcherThread();
    ~DirectoryWatcherThread() override;
    DirectoryWatcherThread(const DirectoryWatcherThread&) = delete;
    DirectoryWatcherThread& operator=(const DirectoryWatcherThread&) = delete;

    // An empty connection when the folder cannot be watched.
    SignalConnection watchFolder(const String& path, Callback callback, GuardedObject* receiver, bool recursive);

    // Entries alive, dead ones not yet removed included.
    std::size_t entryCount() const noexcept { return m_entries.size(); }

private:
    struct Entry;

    Entry* findEntry(const String& path) const;
    void removeEntry(Entry* entry);
    void removeDeadEntries();
    void onEvent(wxFileSystemWatcherEvent& event);
    void post(Entry& entry);

    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// The owner keeps its watcher in *watcher; the first call makes it. The callback runs with
// the folder's path, only while receiver exists. Folders are told apart by device and inode,
// so two texts naming one folder share an entry. recursive also reports changes in
// sub-folders, at the cost of one inotify watch per folder of the tree.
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
