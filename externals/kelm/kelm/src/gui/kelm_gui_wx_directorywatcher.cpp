#include "gui/kelm_gui_wx_directorywatcher.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace kelm {

namespace {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// A folder's identity; false when the path names no folder.
bool folderIdentity(const String& path, Identity& identity)
{
    struct stat info {};
    if (path.empty() || ::stat(path.utf8_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// Whether changed lies inside folder (or is folder); with recursive false, only folder's
// own entries count.
bool touches(const wxFileName& folder, const wxFileName& changed, bool recursive)
{
    const wxString root = folder.GetPath(wxPATH_GET_SEPARATOR);
    const wxString full = changed.GetFullPath();
    if (full + '/' == root || full == folder.GetPath())
        return true;
    if (!recursive)
        return changed.GetPath(wxPATH_GET_SEPARATOR) == root;
    return full.StartsWith(root);
}

constexpr int WatchedEvents = wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY
                              | wxFSW_EVENT_ATTRIB | wxFSW_EVENT_UNMOUNT | wxFSW_EVENT_WARNING | wxFSW_EVENT_ERROR;

} // namespace

struct DirectoryWatcherThread::Entry : GuardedObject
{
    String path;
    wxFileName folder;   // as given to the toolkit's watcher
    Identity identity;
    bool recursive = true;
    bool pending = false;   // a delivery is queued and has not run yet
    Signal<String> changed;

    ~Entry() override = default;

    bool isDead() const
    {
        changed.disconnectReceiver(nullptr);
        Identity now;
        return changed.implementation()->entryCount() == 0 || !folderIdentity(path, now) || !(now == identity);
    }
};

DirectoryWatcherThread::DirectoryWatcherThread() = default;

DirectoryWatcherThread::~DirectoryWatcherThread()
{
    // Deliveries still queued find their entries gone.
    const wxLogNull quiet;
    if (m_watcher)
        m_watcher->RemoveAll();
    m_entries.clear();
    m_watcher.reset();
}

DirectoryWatcherThread::Entry* DirectoryWatcherThread::findEntry(const String& path) const
{
    Identity identity;
    if (!folderIdentity(path, identity))
        return nullptr;
    for (const auto& entry : m_entries)
        if (entry->identity == identity)
            return entry.get();
    return nullptr;
}

void DirectoryWatcherThread::removeEntry(Entry* entry)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const std::unique_ptr<Entry>& item) { return item.get() == entry; });
    if (found == m_entries.end())
        return;
    std::unique_ptr<Entry> gone = std::move(*found);
    m_entries.erase(found);
    // A folder already deleted has lost its inotify watch; the toolkit's complaint is noise.
    const wxLogNull quiet;
    if (m_watcher) {
        if (gone->recursive)
            m_watcher->RemoveTree(gone->folder);
        else
            m_watcher->Remove(gone->folder);
    }
}

void DirectoryWatcherThread::removeDeadEntries()
{
    std::vector<Entry*> dead;
    for (const auto& entry : m_entries)
        if (entry->isDead())
            dead.push_back(entry.get());
    for (Entry* entry : dead)
        removeEntry(entry);
}

SignalConnection DirectoryWatcherThread::watchFolder(const String& path, Callback callback, GuardedObject* receiver,
                                                     bool recursive)
{
    try {
        // First, so that a folder replaced by another of the same name gets a new entry.
        removeDeadEntries();
        Entry* entry = findEntry(path);
        if (entry == nullptr) {
            auto made = std::make_unique<Entry>();
            if (!folderIdentity(path, made->identity))
                return {};
            made->path = path;
            made->folder = wxFileName::DirName(path);
            made->folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            made->recursive = recursive;
            if (!m_watcher) {
                m_watcher = std::make_unique<wxFileSystemWatcher>();
                m_watcher->SetOwner(this);
                Bind(wxEVT_FSWATCHER, &DirectoryWatcherThread::onEvent, this);
            }
            const wxLogNull quiet;
            const bool added = recursive ? m_watcher->AddTree(made->folder, WatchedEvents)
                                         : m_watcher->Add(made->folder, WatchedEvents);
            if (!added)
                return {};
            entry = made.get();
            m_entries.push_back(std::move(made));
        }
        if (receiver != nullptr)
            return entry->changed.connect(receiver, [callback](const String& folder) { callback(folder); });
        return entry->changed.connect([callback](const String& folder) { callback(folder); });
    } catch (const std::exception&) {
        return {};
    }
}

void DirectoryWatcherThread::post(Entry& entry)
{
    if (entry.pending)
        return;
    entry.pending = true;
    // Queued on the application, not on this handler: a receiver may destroy the watcher, and
    // with it any other delivery still queued, which then finds its entry gone.
    wxEvtHandler* queue = wxTheApp != nullptr ? static_cast<wxEvtHandler*>(wxTheApp) : this;
    queue->CallAfter([guarded = GuardedPtr<Entry>(&entry)]() {
        Entry* alive = guarded.get();
        if (alive == nullptr)
            return;
        alive->pending = false;
        const String path = alive->path;
        alive->changed.emit(path);
    });
}

void DirectoryWatcherThread::onEvent(wxFileSystemWatcherEvent& event)
{
    const int kind = event.GetChangeType();
    // Entries whose folder is gone or was replaced end here, without a delivery.
    std::vector<Entry*> ended;
    for (const auto& entry : m_entries) {
        Identity now;
        if (!folderIdentity(entry->path, now) || !(now == entry->identity))
            ended.push_back(entry.get());
    }
    for (Entry* entry : ended)
        removeEntry(entry);
    if ((kind & wxFSW_EVENT_ERROR) != 0)
        return;
    for (const auto& entry : m_entries) {
        // A lost event may have been anyone's change.
        if ((kind & wxFSW_EVENT_WARNING) != 0 || touches(entry->folder, event.GetPath(), entry->recursive)
            || ((kind & wxFSW_EVENT_RENAME) != 0 && touches(entry->folder, event.GetNewPath(), entry->recursive)))
            post(*entry);
    }
}

SignalConnection watch(std::unique_ptr<DirectoryWatcherThread>* watcher, const String& path,
                       DirectoryWatcherThread::Callback callback, GuardedObject* receiver, bool recursive)
{
    if (watcher == nullptr || !callback)
        return {};
    if (!*watcher)
        *watcher = std::make_unique<DirectoryWatcherThread>();
    return (*watcher)->watchFolder(path, std::move(callback), receiver, recursive);
}

void destroyWatcherThread(std::unique_ptr<DirectoryWatcherThread>* watcher)
{
    if (watcher != nullptr)
        watcher->reset();
}

} // namespace kelm
