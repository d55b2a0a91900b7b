// Lists one folder of the namespace for the file list on a worker thread of its own, so no
// folder however large holds up the GUI thread. A newer request abandons an older one
// between two items; the end of a listing is announced by its identifier on the GUI thread,
// where the results are copied out under the thread's lock.
#pragma once

#include "filebrowser_filelistitem.h"

#include "core/kelm_signal.h"
#include "system/kelm_thread.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace kelm::gui::wx {

struct FileListRequest
{
    IdList folder;            // null: the root
    String filter;            // ';'-separated patterns, empty for none
    bool includeFolders = true;
    bool foldersOnly = false;
    int identifier = -1;
};

class FileListThread : public Thread
{
public:
    FileListThread() = default;
    ~FileListThread() override;

    // GUI thread. Gives the request's identifier, counting up from 0 and back to 0 past the
    // largest int.
    int postRequest(const FileListRequest& request);
    // Copies of the results when identifier is the one whose results the thread holds;
    // otherwise false and items untouched.
    bool takeResults(int identifier, std::vector<FileListItem>& items) const;
    bool isBusy() const;

    // The identifier of a listing that ended, delivered on the GUI thread while the signal
    // lives.
    Signal<int> done;

protected:
    void run() override;
    void stop() override;

private:
    void list(const FileListRequest& request);
    bool abandoned(int identifier) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    FileListRequest m_pending;
    int m_counter = -1;
    int m_current = -1;
    bool m_busy = false;
    std::vector<FileListItem> m_results;
};

} // namespace kelm::gui::wx
