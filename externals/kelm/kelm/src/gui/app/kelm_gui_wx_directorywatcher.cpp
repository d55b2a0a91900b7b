#include "gui/app/kelm_gui_wx_directorywatcher.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/thread.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace kelm {

namespace {

// Changes of names, contents and attributes in a folder, and the folder itself going. Reading
// and listing are no change: a receiver that lists the folder again must not wake itself.
constexpr std::uint32_t ChangeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB
                                       | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder itself went: deleted, moved away or its file system unmounted.
constexpr std::uint32_t FolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// One read takes at least one event with the longest name.
constexpr std::size_t ReadBufferSize = 64 * 1024;

// A folder's sub-folders, never through symbolic links.
std::vector<std::string> subFolders(const std::string& path, bool followPath)
{
    std::vector<std::string> result;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followPath ? 0 : O_NOFOLLOW);
    UniqueFd folder(::open(path.c_str(), flags));
    if (!folder)
        return result;
    DIR* const listing = ::fdopendir(folder.get());
    if (listing == nullptr)
        return result;
    folder.release();   // the listing owns it now
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(listing), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                       && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            result.push_back(path == "/" ? "/" + name : path + "/" + name);
    }
    ::closedir(listing);
    return result;
}

bool isInside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
           && (path[folder.size()] == '/' || folder == "/");
}

} // namespace

class DirectoryWatcherThread::Reader : public wxEventLoopSourceHandler
{
public:
    explicit Reader(DirectoryWatcherThread& owner) : m_owner(owner) {}
    void OnReadWaiting() override { m_owner.readEvents(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    DirectoryWatcherThread& m_owner;
};

struct DirectoryWatcherThread::Entry : GuardedObject
{
    String path;          // as the first watch gave it; deliveries carry it
    std::string system;   // the folder's resolved path, under which its tree is watched
    Identity identity;
    bool recursive = true;
    int root = -1;                   // the folder's own watch
    std::unordered_set<int> watches; // every watch of the tree, the root's included
    bool pending = false;            // a delivery is queued and has not run yet
    Signal<String> changed;

    ~Entry() override = default;
};

DirectoryWatcherThread::DirectoryWatcherThread() = default;

// Queued deliveries find their entries gone; the source leaves the loop before the descriptor
// closes, and closing it ends every watch.
DirectoryWatcherThread::~DirectoryWatcherThread()
{
    m_source.reset();
    m_entries.clear();
}

bool DirectoryWatcherThread::folderIdentity(const String& path, Identity& identity)
{
    struct stat info {};
    if (path.empty() || ::stat(path.utf8_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

bool DirectoryWatcherThread::start()
{
    if (m_inotify)
        return true;
    UniqueFd descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!descriptor)
        return false;
    auto reader = std::make_unique<Reader>(*this);
    std::unique_ptr<wxEventLoopSource> source(
        wxEventLoopBase::AddSourceForFD(descriptor.get(), reader.get(), wxEVENT_SOURCE_INPUT));
    if (!source)
        return false;
    m_inotify = std::move(descriptor);
    m_reader = std::move(reader);
    m_source = std::move(source);
    return true;
}

DirectoryWatcherThread::Entry* DirectoryWatcherThread::findEntry(const Identity& identity, bool recursive) const
{
    for (const auto& entry : m_entries)
        if (entry->identity == identity && entry->recursive == recursive)
            return entry.get();
    return nullptr;
}

int DirectoryWatcherThread::addWatch(Entry& entry, const std::string& path, bool root)
{
    // Below the root, a name that became a symbolic link meanwhile is not followed.
    const std::uint32_t flags = ChangeEvents | IN_ONLYDIR | (root ? 0u : static_cast<std::uint32_t>(IN_DONT_FOLLOW));
    const int descriptor = ::inotify_add_watch(m_inotify.get(), path.c_str(), flags);
    if (descriptor < 0)
        return -1;
    // inotify gives one watch per folder: a folder met again, in this tree or another
    // entry's, is the same watch under its latest path.
    Watch& watch = m_watches[descriptor];
    watch.path = path;
    if (entry.watches.insert(descriptor).second)
        ++watch.users;
    return descriptor;
}

void DirectoryWatcherThread::releaseWatch(Entry& entry, int descriptor)
{
    if (entry.watches.erase(descriptor) == 0)
        return;
    const auto found = m_watches.find(descriptor);
    if (found == m_watches.end() || --found->second.users > 0)
        return;
    ::inotify_rm_watch(m_inotify.get(), descriptor);
    m_watches.erase(found);
}

void DirectoryWatcherThread::addTree(Entry& entry, const std::string& path, bool prune)
{
    std::unordered_set<int> seen;   // a folder reached twice (a bind mount inside the tree) is walked once
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        const bool root = next == entry.system;
        const int descriptor = addWatch(entry, next, root);
        if (descriptor < 0 || !seen.insert(descriptor).second)
            continue;
        for (std::string& folder : subFolders(next, root))
            pending.push_back(std::move(folder));
    }
    if (!prune)
        return;
    const std::vector<int> held(entry.watches.begin(), entry.watches.end());
    for (const int descriptor : held)
        if (seen.count(descriptor) == 0 && descriptor != entry.root)
            releaseWatch(entry, descriptor);
}

void DirectoryWatcherThread::releaseTree(Entry& entry, const std::string& path)
{
    std::vector<int> below;
    for (const int descriptor : entry.watches) {
        const auto found = m_watches.find(descriptor);
        if (descriptor != entry.root && found != m_watches.end()
            && (found->second.path == path || isInside(found->second.path, path)))
            below.push_back(descriptor);
    }
    for (const int descriptor : below)
        releaseWatch(entry, descriptor);
}

void DirectoryWatcherThread::endEntry(Entry* entry)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const std::unique_ptr<Entry>& item) { return item.get() == entry; });
    if (found == m_entries.end())
        return;
    std::unique_ptr<Entry> gone = std::move(*found);
    m_entries.erase(found);
    m_touched.erase(std::remove(m_touched.begin(), m_touched.end(), entry), m_touched.end());
    const std::vector<int> held(gone->watches.begin(), gone->watches.end());
    for (const int descriptor : held)
        releaseWatch(*gone, descriptor);
}

void DirectoryWatcherThread::removeDeadEntries()
{
    std::vector<Entry*> dead;
    for (const auto& entry : m_entries) {
        entry->changed.disconnectReceiver(nullptr);
        Identity now;
        if (entry->changed.implementation()->entryCount() == 0 || !folderIdentity(entry->path, now)
            || !(now == entry->identity))
            dead.push_back(entry.get());
    }
    for (Entry* entry : dead)
        endEntry(entry);
}

SignalConnection DirectoryWatcherThread::watchFolder(const String& path, Callback callback, GuardedObject* receiver,
                                                     bool recursive)
{
    // Deliveries are queued on the application and run on the GUI thread, which alone may
    // touch the entries and their signals.
    if (!wxIsMainThread() || wxTheApp == nullptr)
        return {};
    try {
        // First, so that a folder replaced by another of the same name gets a new entry.
        removeDeadEntries();
        Identity identity;
        if (!folderIdentity(path, identity))
            return {};
        Entry* entry = findEntry(identity, recursive);
        if (entry == nullptr) {
            char* resolved = ::realpath(path.utf8_str(), nullptr);
            if (resolved == nullptr)
                return {};
            auto made = std::make_unique<Entry>();
            made->system = resolved;
            std::free(resolved);
            made->path = path;
            made->identity = identity;
            made->recursive = recursive;
            if (!start())
                return {};
            entry = made.get();
            m_entries.push_back(std::move(made));
            entry->root = addWatch(*entry, entry->system, true);
            if (entry->root < 0) {
                endEntry(entry);
                return {};
            }
            if (recursive)
                addTree(*entry, entry->system, false);
        }
        // A callback that disconnects itself deletes its slot while it runs: the call holds
        // its own reference, so the callable outlives it.
        const auto shared = std::make_shared<const Callback>(std::move(callback));
        const auto call = [shared](const String& folder) {
            const std::shared_ptr<const Callback> running = shared;
            (*running)(folder);
        };
        if (receiver != nullptr)
            return entry->changed.connect(receiver, call);
        return entry->changed.connect(call);
    } catch (const std::exception&) {
        return {};
    }
}

void DirectoryWatcherThread::touch(Entry* entry)
{
    if (std::find(m_touched.begin(), m_touched.end(), entry) == m_touched.end())
        m_touched.push_back(entry);
}

void DirectoryWatcherThread::handleEvent(int descriptor, std::uint32_t mask, const std::string& name)
{
    if ((mask & IN_Q_OVERFLOW) != 0) {
        m_overflowed = true;
        return;
    }
    const auto found = m_watches.find(descriptor);
    if (found == m_watches.end())
        return;   // a watch released meanwhile
    std::vector<Entry*> holders;
    for (const auto& entry : m_entries)
        if (entry->watches.count(descriptor) != 0)
            holders.push_back(entry.get());

    if ((mask & IN_IGNORED) != 0) {
        // The kernel has dropped the watch: its folder was deleted or unmounted.
        m_watches.erase(found);
        for (Entry* entry : holders) {
            entry->watches.erase(descriptor);
            if (entry->root == descriptor)
                endEntry(entry);
        }
        return;
    }

    const std::string folder = found->second.path;   // a copy: adding watches may rehash the map
    const std::string changed = name.empty() ? folder : (folder == "/" ? "/" + name : folder + "/" + name);
    for (Entry* entry : holders) {
        if (entry->root == descriptor && (mask & FolderGone) != 0) {
            // The watched folder itself went, which ends its entry without a delivery; a
            // folder moved and moved back before this was read still stands.
            Identity now;
            if ((mask & IN_MOVE_SELF) == 0 || !folderIdentity(entry->path, now) || !(now == entry->identity))
                endEntry(entry);
            continue;
        }
        if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
            continue;   // a sub-folder's own event: its parent reports the change
        if (entry->recursive && (mask & IN_ISDIR) != 0 && !name.empty()) {
            // A folder made or moved into the tree is watched; one moved out is not. A move
            // inside the tree is both, so every watch keeps its folder's current path.
            if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0)
                addTree(*entry, changed, false);
            else if ((mask & IN_MOVED_FROM) != 0)
                releaseTree(*entry, changed);
        }
        touch(entry);
    }
}

void DirectoryWatcherThread::readEvents()
{
    // Called by the event loop; nothing may leave it.
    try {
        m_touched.clear();
        m_overflowed = false;
        // Everything queued now is one batch, so a burst gives each folder one delivery.
        std::vector<char> buffer(ReadBufferSize);
        for (;;) {
            const ssize_t got = ::read(m_inotify.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;   // drained (EAGAIN), or nothing more to read
            const auto size = static_cast<std::size_t>(got);
            std::size_t offset = 0;
            while (offset + sizeof(inotify_event) <= size) {
                inotify_event header {};
                std::memcpy(&header, buffer.data() + offset, sizeof header);
                const char* const text = buffer.data() + offset + sizeof header;
                const std::size_t room = std::min<std::size_t>(header.len, size - offset - sizeof header);
                handleEvent(header.wd, header.mask, std::string(text, ::strnlen(text, room)));
                offset += sizeof header + header.len;
            }
        }
        if (m_overflowed) {
            // Lost events may have been anyone's change, and folders made or moved meanwhile
            // are found by walking the trees again.
            std::vector<Entry*> all;
            for (const auto& entry : m_entries)
                all.push_back(entry.get());
            for (Entry* entry : all) {
                if (entry->recursive)
                    addTree(*entry, entry->system, true);
                touch(entry);
            }
        }
        const std::vector<Entry*> touched = std::move(m_touched);
        m_touched.clear();
        for (Entry* entry : touched)
            if (std::any_of(m_entries.begin(), m_entries.end(),
                            [entry](const std::unique_ptr<Entry>& item) { return item.get() == entry; }))
                post(*entry);
    } catch (...) {
        m_touched.clear();
    }
}

void DirectoryWatcherThread::post(Entry& entry)
{
    if (entry.pending || wxTheApp == nullptr)
        return;
    // The folder's path no longer naming it (a folder above was renamed) ends its entry.
    Identity now;
    if (!folderIdentity(entry.path, now) || !(now == entry.identity)) {
        endEntry(&entry);
        return;
    }
    entry.pending = true;
    // Queued on the application: a receiver may destroy the watcher, and with it any other
    // delivery still queued, which then finds its entry gone.
    wxTheApp->CallAfter([guarded = GuardedPtr<Entry>(&entry)]() {
        Entry* alive = guarded.get();
        if (alive == nullptr)
            return;
        alive->pending = false;
        const String path = alive->path;
        alive->changed.emit(path);
    });
}

SignalConnection watch(std::unique_ptr<DirectoryWatcherThread>* watcher, const String& path,
                       DirectoryWatcherThread::Callback callback, GuardedObject* receiver, bool recursive)
{
    if (watcher == nullptr || !callback || !wxIsMainThread())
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
