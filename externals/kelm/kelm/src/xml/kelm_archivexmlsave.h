// When and how a saving XML archive writes its document: one rule for both XML archives.
// The save happens once, on close() or at the archive's destruction, but never from a
// destructor run by an exception leaving the scope the archive was made in: the document
// may then be half built, so the target keeps what it held and the temporary file goes. A
// file is written to a temporary file beside its target, which replaces the target only when
// complete.
#pragma once

#include "base/kelm_string.h"
#include "system/kelm_atomicfile.h"

#include <exception>
#include <functional>
#include <utility>

namespace kelm {

class TStream;

class XmlArchiveSave
{
public:
    // A save into a stream or into memory: no file.
    XmlArchiveSave() = default;
    // A save into the file at target; an empty target is no file.
    explicit XmlArchiveSave(String target) : m_target(std::move(target)) {}
    XmlArchiveSave(const XmlArchiveSave&) = delete;
    XmlArchiveSave& operator=(const XmlArchiveSave&) = delete;

    bool hasFile() const noexcept { return !m_target.empty(); }
    const String& target() const noexcept { return m_target; }

    // Creates the temporary file now, before the document is built; 0 or errno.
    int openFile();
    // True for the first call only: the save happens now.
    bool beginSave() noexcept { return !std::exchange(m_started, true); }
    // For the archive's destructor: true when the save has not happened yet and no exception
    // is leaving the archive's scope. With one leaving, the temporary file is removed and the
    // save never happens.
    bool savesAtDestruction() noexcept;
    // Writes what produce puts into the stream to the temporary file (created now when
    // openFile was not called) and renames it over the target. A failure throws
    // ArchiveWriteFailException naming the path; the temporary file is then gone and the
    // target as it was.
    void writeFile(const std::function<void(TStream&)>& produce);

private:
    String m_target;
    AtomicFileWriter m_writer;
    bool m_started = false;
    // Exceptions in flight when the archive was made; one more at its destruction means
    // that an exception is leaving the archive's scope.
    int m_uncaughtAtStart = std::uncaught_exceptions();
};

} // namespace kelm
