// The folder lists of the address bar: one crumb's subfolders (its menu), the completions of
// a typed path and the tree-shaped neighbourhood of a folder (the drop-down list). One
// listing routine makes all three; the completions and the drop-down list run it on a worker
// thread each, which works on the newest request only and abandons an older one between
// two children.
#pragma once

#include "filebrowser_idlist.h"
#include "filebrowser_shellpath.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "system/kelm_thread.h"

#include <wx/bitmap.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelm::gui::wx {

// One folder. Its path is made lazily and only on the thread that uses it: the namespace
// objects behind a path are not shared between threads by design, so a copy taken to
// another thread rebuilds its path from the list.
class FileAddressBarItem
{
public:
    // A copy of the list; no path, icon or name yet; depth not computed.
    explicit FileAddressBarItem(const IdList& pidl);
    FileAddressBarItem(const FileAddressBarItem&) = default;
    FileAddressBarItem& operator=(const FileAddressBarItem&) = default;

    const IdList& pidl() const { return m_pidl; }
    std::thread::id threadId() const { return m_threadId; }
    // The path, rebuilt from the list when empty or made on another thread. The lazy parts
    // are caches: an item is used by one thread at a time, so they change under const.
    const ShellPath& pathForThread() const;
    // The small icon; empty until loaded, and when there is none. GUI thread.
    void loadIcon() const;
    const wxBitmap& icon() const { return m_icon; }
    String displayName() const;
    String completionText() const;
    String listText() const;
    // Levels below the root, computed once; throws ShellException beyond 255 levels.
    int treeDepth() const;
    void setDepth(int depth) { m_depth = depth; }
    int depth() const { return m_depth; }

private:
    IdList m_pidl;
    mutable std::thread::id m_threadId;
    mutable ShellPath m_path;
    mutable wxBitmap m_icon;
    mutable String m_name;
    mutable int m_depth = -1;
};

using FileAddressBarItems = std::vector<std::unique_ptr<FileAddressBarItem>>;

// Copies of every item of from.
FileAddressBarItems copyItems(const FileAddressBarItems& from);

struct FileAddressBarRequest
{
    int id = -1;            // -1: a direct listing
    IdList pidl;            // null: the root
    String text;
    bool textMode = false;
    bool listMode = false;  // neither: a plain listing (a crumb menu)
};

// True when a listing should give up.
using FileAddressBarCancelled = std::function<bool()>;

// How a typed text is listed in text mode.
enum class AddressTextKind
{
    Blank,           // the root's, Computer's and Network's subfolders
    NetworkPrefix,   // "\\server" or "//server" alone: Network's subfolders
    Path,            // the folder it names, else the one before its last component
};
AddressTextKind classifyAddressText(const String& trimmed);

class FileAddressBarThread : public Thread
{
public:
    FileAddressBarThread() = default;
    // The worker waits on its own condition, which the base destructor cannot wake.
    ~FileAddressBarThread() override;

    // GUI thread. Each gives the new request's identifier, counting from 0 and back to 0
    // past the largest int; a request not yet taken is replaced.
    int requestText(const String& text);
    int requestList(const IdList& pidl);
    // Copies of the results when id is the request worked on last; otherwise false and out
    // untouched.
    bool takeResults(int id, FileAddressBarItems& out) const;

    // The identifier of a finished listing, on the GUI thread while the signal lives.
    Signal<int> ready;

    // The listing routine, any thread; false when cancelled. Icons are not loaded here:
    // the icon theme belongs to the GUI thread, so the rows load theirs when first drawn.
    static bool list(const FileAddressBarRequest& request, FileAddressBarItems& out,
                     const FileAddressBarCancelled& cancelled = {});
    // Appends the children of the folder that hold file-system folders.
    static void listFolder(const IdList& pidl, FileAddressBarItems& out, const FileAddressBarCancelled& cancelled);

    // For tests of the counter's wrap.
    void setCounterForTest(int counter) { m_counter = counter; }

protected:
    void run() override;
    void stop() override;

private:
    int post(FileAddressBarRequest request);
    bool abandoned(int id) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    FileAddressBarRequest m_pending;   // id -1: none
    int m_counter = -1;
    int m_currentId = -1;
    bool m_busy = false;
    FileAddressBarItems m_published;
    FileAddressBarItems m_working;     // the worker's alone
};

} // namespace kelm::gui::wx
