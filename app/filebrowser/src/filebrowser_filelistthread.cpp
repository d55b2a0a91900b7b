/*
 * Lists one folder at a time on the worker: postRequest puts the newest request into a single
 * pending slot, run takes it out and hands it to list, and done carries its identifier back to the
 * GUI thread. The mutex guards what both threads touch: the slot, the results, the busy flag and
 * the current identifier. A request posted while another waits replaces it, and a listing under
 * way gives up between two items. In the slot, identifier -1 means that nothing is pending.
 */
#include "filebrowser_filelistthread.h"

#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"

#include "base/kelm_logging.h"
#include "system/kelm_wildcardlist.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <limits>

namespace kelm::gui::wx {

namespace {

struct ItemKind
{
    bool fileSystem = false;   // has a file-system path
    bool ancestor = false;     // holds file-system folders (places, Computer)
    bool folder = false;
    bool stream = false;       // a regular file
};

// Without opening the item: a folder's own contents are not read for a listing.
bool kindOf(const IdList& list, ItemKind& kind)
{
    const auto item = resolveIdList(list);
    if (!item)
        return false;
    // Items without a path count as folders, but only the root and Computer are ancestors; the
    // others have neither fileSystem nor ancestor set, and list drops them.
    if (item->path.empty()) {
        kind.folder = true;
        kind.ancestor = item->kind == ShellItemKind::Root || item->kind == ShellItemKind::Computer;
        return true;
    }
    kind.fileSystem = true;
    // stat follows symbolic links, so a link to a folder is a folder here. When stat fails, as on
    // a dangling link, folder stays false and the item is listed among the files.
    struct stat st {};
    if (::stat(item->path.c_str(), &st) == 0) {
        kind.folder = S_ISDIR(st.st_mode);
        kind.stream = S_ISREG(st.st_mode);
        kind.ancestor = kind.folder;
    }
    return true;
}

} // namespace

FileListThread::~FileListThread()
{
    // Joined here, while the mutex, the slot and the results that run uses still exist; they are
    // gone by the time the base destructor runs.
    stopAndJoin();
}

int FileListThread::postRequest(const FileListRequest& request)
{
    const std::lock_guard lock(m_mutex);
    // Goes from 2147483647 to 0, so -1 is never given to a request.
    m_counter = m_counter == std::numeric_limits<int>::max() ? 0 : m_counter + 1;
    m_pending = request;
    m_pending.folder = idListClone(request.folder);
    m_pending.identifier = m_counter;
    m_wake.notify_all();
    return m_counter;
}

bool FileListThread::takeResults(int identifier, std::vector<FileListItem>& items) const
{
    const std::lock_guard lock(m_mutex);
    // m_current changes when a listing starts: an identifier still waiting gives false, and one
    // being listed gives the rows found so far.
    if (identifier != m_current)
        return false;
    items = m_results;
    return true;
}

bool FileListThread::isBusy() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy || m_pending.identifier != -1;
}

void FileListThread::stop()
{
    const std::lock_guard lock(m_mutex);
    m_pending.identifier = -1;
    m_wake.notify_all();
}

void FileListThread::run()
{
    while (isRunning()) {
        FileListRequest request;
        {
            std::unique_lock lock(m_mutex);
            if (m_pending.identifier == -1) {
                m_busy = false;
                m_wake.wait(lock, [this] { return m_pending.identifier != -1 || !isRunning(); });
                if (m_pending.identifier == -1)
                    continue;
            }
            request = m_pending;
            // Cleared under the same lock that changes m_current, so a caller asking for the
            // previous listing gets false rather than an emptied list.
            m_results.clear();
            m_busy = true;
            m_current = request.identifier;
            m_pending.identifier = -1;
        }
        // An escaping exception would end the process: the listing ends with what it has.
        try {
            list(request);
        } catch (const std::exception& e) {
            if (const auto logger = logging::Logger::instance())
                logger->log(logging::Level::Error, "FileListThread: listing failed: ", e.what());
            done.proxy().postEmit(request.identifier);
        } catch (...) {
            if (const auto logger = logging::Logger::instance())
                logger->log(logging::Level::Error, "FileListThread: listing failed: unknown exception");
            done.proxy().postEmit(request.identifier);
        }
    }
    const std::lock_guard lock(m_mutex);
    m_busy = false;
}

bool FileListThread::abandoned(int identifier) const
{
    if (!isRunning())
        return true;
    const std::lock_guard lock(m_mutex);
    return m_pending.identifier != -1 && m_pending.identifier != identifier;
}

void FileListThread::list(const FileListRequest& request)
{
    const WildcardList patterns(request.filter);
    const bool filtered = !request.filter.empty();
    const IdList folder = request.folder ? request.folder : IdList(idListFromRecords({}));
    if (!canEnumerateShellFolder(folder))
        return;
    // foldersOnly outranks includeFolders: with foldersOnly set and includeFolders off, folders
    // are still listed.
    const bool wantFolders = request.includeFolders || request.foldersOnly;
    const bool wantFiles = !request.foldersOnly;
    for (const IdList& child : listShellFolder(folder)) {
        if (abandoned(request.identifier))
            return;
        ItemKind kind;
        if (!kindOf(child, kind))
            continue;   // gone since the folder was read
        if (!kind.fileSystem && !kind.ancestor)
            continue;
        if (kind.folder ? !wantFolders : !wantFiles)
            continue;
        const IdList relative = idListLast(child);
        String parsingName;
        getItemDisplayName(folder, relative, ShellNameForm::ForParsing, parsingName);
        const bool realFolder = kind.folder && !kind.stream;
        if (filtered && kind.fileSystem && !realFolder && !patterns.matchesAny(parsingName))
            continue;
        FileListItem item;
        if (!getItemDisplayName(folder, relative, ShellNameForm::InFolder, item.name)) {
            done.proxy().postEmit(request.identifier);
            return;
        }
        item.path = parsingName;
        item.idList = child;
        // Taken for the push alone, so names and stat calls never run with takeResults or
        // postRequest waiting.
        const std::lock_guard lock(m_mutex);
        m_results.push_back(std::move(item));
    }
    done.proxy().postEmit(request.identifier);
}

} // namespace kelm::gui::wx
