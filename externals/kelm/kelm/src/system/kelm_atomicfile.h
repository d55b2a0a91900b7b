// Replacing a file so that its path names either the old content or the complete new one,
// never a part of either: the bytes go to a temporary file created beside the target, which
// is flushed to disk, renamed over the target, and then the folder is flushed. Every saved
// file of the designer (XML archives, documents, settings, file copies) goes this one way.
#pragma once

#include "base/kelm_string.h"
#include "system/kelm_uniquefd.h"

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace kelm {

class AtomicFileWriter
{
public:
    struct Options
    {
        // A symbolic link at the target: true replaces the file it names, false the link.
        bool followLink = true;
        // An existing target is replaced; otherwise commit fails with EEXIST and it stays.
        bool replace = true;
        // The file is synced before the rename and the folder after it.
        bool flushToDisk = true;
    };

    AtomicFileWriter() = default;
    explicit AtomicFileWriter(Options options) : m_options(options) {}
    // An uncommitted temporary file is removed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Resolves the target and creates the temporary file in its folder (owner-only until
    // commit). Returns 0, or the errno of the call that failed: EISDIR for a folder, EINVAL
    // for anything else that is not a regular file, ENOENT for a missing folder. Nothing is
    // created on failure. A writer already open is discarded first.
    int open(const String& target);
    int openSystemPath(const std::string& target);

    bool isOpen() const noexcept { return m_fd.valid(); }
    // The temporary file's descriptor, still owned by the writer.
    int descriptor() const noexcept { return m_fd.get(); }
    // The file that commit replaces, symbolic links resolved as the options say.
    const std::string& targetPath() const noexcept { return m_target; }
    const std::string& temporaryPath() const noexcept { return m_temporary; }

    // Every byte, retrying partial writes; 0 or errno (EBADF when not open).
    int write(const void* data, std::size_t size);
    // The permission bits the file gets; by default the replaced file's, or 0666 less the
    // umask for a new one.
    void setMode(mode_t mode) noexcept { m_mode = mode & 0777; }

    // Sets the mode, flushes, closes and renames the temporary file over the target, then
    // flushes the folder (a folder that cannot be flushed leaves the rename standing).
    // Returns 0, or the errno of the step that failed; then the temporary file is gone and
    // the target is as it was. The writer is closed afterwards either way.
    int commit();
    // Closes and removes the temporary file; the target stays as it was.
    void discard() noexcept;

private:
    Options m_options;
    UniqueFd m_fd;
    mode_t m_mode = 0;
    std::string m_target;
    std::string m_folder;
    std::string m_temporary;
};

// open, write and commit in one: 0 or errno.
int writeFileAtomically(const String& path, const void* data, std::size_t size);

// Flushes a folder's entries to disk (after a rename into it); failures are ignored.
void flushFolderEntries(const std::string& folder);

// The process's umask as the kernel reports it (/proc/self/status), 022 when it cannot be
// read: asking umask() itself changes it, which races with other threads creating files.
mode_t processUmask();

} // namespace kelm
