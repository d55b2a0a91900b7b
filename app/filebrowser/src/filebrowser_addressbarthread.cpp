/*
 * Lists folders on a worker thread and holds the items found. A request goes into a single pending
 * slot, where a newer one replaces it; run() takes it, lists into m_working without the lock,
 * swaps the result into m_published and posts ready with the request's id. The receiver passes
 * that id to takeResults(), which copies the items out unless the worker has moved on. Listing
 * asks between steps whether it has been superseded, and an abandoned request reports nothing.
 * m_mutex guards the pending slot, the published items and the current id.
 */
#include "filebrowser_addressbarthread.h"

#include "filebrowser_fileicons.h"
#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"

#include "base/kelm_logging.h"
#include "model/kelm_model.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace kelm::gui::wx {

namespace {

IdList rootIdList() { return idListFromRecords({}); }

bool isCancelled(const FileAddressBarCancelled& cancelled) { return cancelled && cancelled(); }

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

void sortByDisplayName(FileAddressBarItems& items)
{
    // Stable, so names that differ only in case keep the order in which they were listed.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return compareTextNoCase(a->displayName(), b->displayName()) < 0;
    });
}

// A place or special folder itself, at the left margin of the tree.
void pushPlace(FileAddressBarItems& out, const IdList& pidl)
{
    if (!pidl)
        return;
    auto item = std::make_unique<FileAddressBarItem>(pidl);
    item->setDepth(0);
    // Inserted at the front, so of several places the one pushed last comes first. The depth set
    // here also keeps treeDepth() from working it out.
    out.insert(out.begin(), std::move(item));
}

void listSpecial(const IdList& pidl, FileAddressBarItems& out, const FileAddressBarCancelled& cancelled)
{
    if (isCancelled(cancelled) || !pidl)
        return;
    FileAddressBarThread::listFolder(pidl, out, cancelled);
}

bool listText(const String& typed, FileAddressBarItems& out, const FileAddressBarCancelled& cancelled)
{
    String text = typed;
    text.trimBoth();
    switch (classifyAddressText(text)) {
    case AddressTextKind::Blank:
        FileAddressBarThread::listFolder(rootIdList(), out, cancelled);
        listSpecial(placeIdList("computer"), out, cancelled);
        listSpecial(networkIdList(), out, cancelled);
        return true;
    case AddressTextKind::NetworkPrefix:
        listSpecial(networkIdList(), out, cancelled);
        return true;
    case AddressTextKind::Path:
        break;
    }
    ShellPath path = ShellPath::fromParsingName(text);
    if (isCancelled(cancelled))
        return false;
    if (!path.isValid()) {
        const String parent = ParentFolder(normaliseShellText(text));
        path = ShellPath::fromParsingName(parent);
    }
    if (path.isValid())
        FileAddressBarThread::listFolder(path.getIdList(), out, cancelled);
    return true;
}

// The order built here is computer, documents, network, the ancestors from the root down, the
// parent, the siblings before the folder, the folder, its children, the siblings after it. All of
// it is assembled in result and moved to out at the end, so a cancelled call adds nothing.
bool listNeighbourhood(const IdList& pidl, FileAddressBarItems& out, const FileAddressBarCancelled& cancelled)
{
    const ShellPath folder = ShellPath::fromDesktopIdList(pidl ? pidl : rootIdList());
    // An invalid folder is a finished request with no items, so the receiver still hears of it.
    if (!folder.isValid())
        return !isCancelled(cancelled);
    const ShellPath parent = folder.getParent();
    FileAddressBarItems children, siblings;
    if (folder.isRoot()) {
        FileAddressBarThread::listFolder(folder.getIdList(), children, cancelled);
    } else {
        FileAddressBarThread::listFolder(folder.getIdList(), children, cancelled);
        FileAddressBarThread::listFolder(parent.getIdList(), siblings, cancelled);
    }
    if (isCancelled(cancelled))
        return false;
    sortByDisplayName(siblings);
    sortByDisplayName(children);

    FileAddressBarItems result;
    result.push_back(std::make_unique<FileAddressBarItem>(folder.getIdList()));
    for (auto& child : children)
        result.push_back(std::move(child));
    // Splits the sorted siblings at the folder itself, comparing nodes. When it is not among them,
    // the siblings are left out.
    const auto self = std::find_if(siblings.begin(), siblings.end(), [&folder](const auto& item) {
        return item->pathForThread().node().compare(folder.node()) == 0;
    });
    if (self != siblings.end()) {
        FileAddressBarItems front;
        for (auto it = siblings.begin(); it != self; ++it)
            front.push_back(std::move(*it));
        for (auto it = std::next(self); it != siblings.end(); ++it)
            result.push_back(std::move(*it));
        result.insert(result.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    }
    if (!folder.isRoot()) {
        result.insert(result.begin(), std::make_unique<FileAddressBarItem>(parent.getIdList()));
        if (!parent.isRoot()) {
            ShellPath ancestor = parent;
            // Each ancestor goes in front of the one before, and the root is the final one. The
            // step limit ends a chain that does not reach the root.
            for (int step = 0; step < ShellPath::MaxWalkSteps && !ancestor.isRoot(); ++step) {
                if (isCancelled(cancelled))
                    return false;
                ancestor = ancestor.getParent();
                if (!ancestor.isValid())
                    break;
                result.insert(result.begin(), std::make_unique<FileAddressBarItem>(ancestor.getIdList()));
            }
        }
    }
    pushPlace(result, networkIdList());
    pushPlace(result, placeIdList("documents"));
    pushPlace(result, placeIdList("computer"));
    for (auto& item : result)
        out.push_back(std::move(item));
    return true;
}

} // namespace

FileAddressBarItem::FileAddressBarItem(const IdList& pidl)
    : m_pidl(idListClone(pidl)), m_threadId(std::this_thread::get_id())
{
}

// The path belongs to the thread that built it: a call from another one rebuilds it from m_pidl.
// That changes the item although the method is const, so two threads must not use one item at
// once, and a returned reference sees a later rebuild.
const ShellPath& FileAddressBarItem::pathForThread() const
{
    const auto here = std::this_thread::get_id();
    if (!m_path.isValid() || m_threadId != here) {
        m_path = ShellPath::fromIdList(m_pidl);
        m_threadId = here;
    }
    return m_path;
}

void FileAddressBarItem::loadIcon() const
{
    if (m_pidl && !m_icon.IsOk())
        m_icon = fileIcon(m_pidl, FileIconFlag::Small);
}

String FileAddressBarItem::displayName() const
{
    if (m_name.empty())
        m_name = pathForThread().getInFolderName();
    return m_name;
}

String FileAddressBarItem::completionText() const
{
    const ShellPath& path = pathForThread();
    String text = path.getFileSystemPath();
    // A folder without a file system path is offered by its display name instead.
    return text.empty() ? path.getDisplayName() : text;
}

String FileAddressBarItem::listText() const { return pathForThread().getAddressBarName(); }

int FileAddressBarItem::treeDepth() const
{
    // Below 0 means not yet computed; a depth set earlier, such as the 0 from pushPlace(), is
    // kept.
    if (m_depth < 0)
        m_depth = getDepth(pathForThread());
    return m_depth;
}

FileAddressBarItems copyItems(const FileAddressBarItems& from)
{
    FileAddressBarItems out;
    out.reserve(from.size());
    for (const auto& item : from)
        out.push_back(std::make_unique<FileAddressBarItem>(*item));
    return out;
}

AddressTextKind classifyAddressText(const String& trimmed)
{
    if (trimmed.empty())
        return AddressTextKind::Blank;
    const std::wstring text(trimmed.wc_str());
    if (text.size() < 2 || !isSeparator(text[0]) || !isSeparator(text[1]) || text[0] != text[1])
        return AddressTextKind::Path;
    // After the server name starts, one more separator makes it a path on that server.
    std::size_t i = 2;
    while (i < text.size() && (isSeparator(text[i]) || text[i] == L'?'))
        ++i;
    for (++i; i < text.size(); ++i) {
        if (isSeparator(text[i]))
            return AddressTextKind::Path;
    }
    return AddressTextKind::NetworkPrefix;
}

FileAddressBarThread::~FileAddressBarThread()
{
    // Joined while the mutex, the condition variable and the lists still exist, since run() uses
    // them until it returns.
    stopAndJoin();
}

int FileAddressBarThread::post(FileAddressBarRequest request)
{
    const std::lock_guard lock(m_mutex);
    // Ids wrap to 0, not to a negative number, because -1 marks the empty slot.
    m_counter = m_counter == std::numeric_limits<int>::max() ? 0 : m_counter + 1;
    request.id = m_counter;
    m_pending = std::move(request);
    m_wake.notify_all();
    return m_counter;
}

int FileAddressBarThread::requestText(const String& text)
{
    FileAddressBarRequest request;
    request.text = text;
    request.textMode = true;
    return post(std::move(request));
}

int FileAddressBarThread::requestList(const IdList& pidl)
{
    FileAddressBarRequest request;
    request.pidl = idListClone(pidl);
    request.listMode = true;
    return post(std::move(request));
}

bool FileAddressBarThread::takeResults(int id, FileAddressBarItems& out) const
{
    const std::lock_guard lock(m_mutex);
    // m_currentId is the request run() took last, so an older id gets nothing. Copies are given
    // out, so the same results can be taken again.
    if (id != m_currentId)
        return false;
    out = copyItems(m_published);
    return true;
}

void FileAddressBarThread::stop()
{
    const std::lock_guard lock(m_mutex);
    // Drops a request not yet taken. The woken worker leaves its wait only if isRunning() has
    // turned false, else it sleeps on.
    m_pending.id = -1;
    m_wake.notify_all();
}

bool FileAddressBarThread::abandoned(int id) const
{
    if (!isRunning())
        return true;
    const std::lock_guard lock(m_mutex);
    // run() empties the slot when it takes a request, so an id found in it belongs to a newer one.
    return m_pending.id != -1 && m_pending.id != id;
}

// No apartment to enter here: the namespace has no per-thread initialisation.
void FileAddressBarThread::run()
{
    while (isRunning()) {
        FileAddressBarRequest request;
        {
            std::unique_lock lock(m_mutex);
            if (m_pending.id == -1) {
                m_busy = false;
                m_wake.wait(lock, [this] { return m_pending.id != -1 || !isRunning(); });
                if (m_pending.id == -1)
                    continue;
            }
            // Taking the request, clearing the old results and setting m_currentId happen under
            // one lock, so takeResults() cannot pair the new id with old items.
            request = m_pending;
            request.pidl = idListClone(m_pending.pidl);
            m_published.clear();
            m_busy = true;
            m_currentId = request.id;
            m_pending.id = -1;
        }
        m_working.clear();
        bool finished = false;
        // An exception escaping run() would end the process: log it and post what we have.
        try {
            finished = list(request, m_working, [this, id = request.id] { return abandoned(id); });
        } catch (const std::exception& e) {
            finished = true;
            if (const auto logger = logging::Logger::instance())
                logger->log(logging::Level::Error, "FileAddressBarThread: listing failed: ", e.what());
        } catch (...) {
            finished = true;
            if (const auto logger = logging::Logger::instance())
                logger->log(logging::Level::Error, "FileAddressBarThread: listing failed: unknown exception");
        }
        if (finished) {
            {
                const std::lock_guard lock(m_mutex);
                m_working.swap(m_published);
            }
            ready.proxy().postEmit(request.id);
        }
        m_working.clear();
    }
    const std::lock_guard lock(m_mutex);
    m_busy = false;
}

bool FileAddressBarThread::list(const FileAddressBarRequest& request, FileAddressBarItems& out,
                                const FileAddressBarCancelled& cancelled)
{
    if (request.textMode) {
        if (!listText(request.text, out, cancelled))
            return false;
    } else if (request.listMode) {
        if (!listNeighbourhood(request.pidl, out, cancelled))
            return false;
    } else {
        // Null and a list without records both mean the root.
        const bool root = !request.pidl || idListCount(request.pidl) == 0;
        FileAddressBarItems items;
        listFolder(request.pidl, items, cancelled);
        if (root) {
            // Documents is itself a child of our root: it comes first, once.
            const IdList documents = placeIdList("documents");
            std::erase_if(items, [&documents](const auto& item) { return item->pidl() == documents; });
            pushPlace(items, documents);
        }
        for (auto& item : items)
            out.push_back(std::move(item));
    }
    // A request superseded during its last step is dropped too, even if its list is complete.
    return !isCancelled(cancelled);
}

// Appends to out and may stop part-way when cancelled, so callers test for that before they use
// the result. A null folder lists the root.
void FileAddressBarThread::listFolder(const IdList& pidl, FileAddressBarItems& out,
                                      const FileAddressBarCancelled& cancelled)
{
    const IdList folder = pidl ? pidl : rootIdList();
    for (const IdList& child : listShellFolder(folder)) {
        if (isCancelled(cancelled))
            return;
        // Folders gone since the folder was read have no attributes and are left out.
        if ((getItemAttributes(child) & ShellAttribute::FileSysAncestor) == 0)
            continue;
        out.push_back(std::make_unique<FileAddressBarItem>(child));
    }
}

} // namespace kelm::gui::wx
