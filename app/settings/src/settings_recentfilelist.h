// RecentFileList: the setups the user opened last, most recent first, kept as
// "recent_files.xml" in the per-user data folder:
//   <recent_files last_file="/setups/b.ksm">
//     <files length="2"><item>/setups/b.ksm</item><item>/setups/a.ksm</item></files>
//   </recent_files>
// The paths are only listed here, never opened. GUI thread only.
#pragma once

#include "settings_unreadfile.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <cstddef>
#include <vector>

namespace kelm {
class Archive;
}

class RecentFileList
{
public:
    // The menu shows no more; a longer file keeps its first ones.
    static constexpr std::size_t MaxFiles = 10;

    // The process-wide list, made on first use after UserSettings::instance(), so that at
    // exit it goes first and the store after it.
    static RecentFileList& instance();
    // "recent_files.xml" in the per-user data folder (created).
    static kelm::String recentFilesPath();

    std::size_t count() const noexcept { return m_files.size(); }
    // Entry i; empty past the end.
    kelm::String entry(std::size_t i) const { return i < m_files.size() ? m_files[i] : kelm::String(); }
    const std::vector<kelm::String>& files() const noexcept { return m_files; }
    // The path added last.
    const kelm::String& lastFile() const noexcept { return m_lastFile; }
    // Set once the list was changed (an addition); save writes only while it is set.
    bool dirty() const noexcept { return m_dirty; }

    // Replaces the list with the file's and emits changed; no file at path: an empty list.
    // A document of another root lists nothing. A file that cannot be read raises an
    // ArchiveException, and the list is then as it was.
    void load(const kelm::String& path);
    // Writes the file (formatted, safely) only while dirty; the archive's errors pass. A file
    // that load could not read is first moved aside to its name + UnreadFile::DamagedSuffix.
    void save(const kelm::String& path);
    void serialize(kelm::Archive& archive);

    // Puts path first: an entry of the same characters (case included) moves there, else it
    // is inserted and the list cut to MaxFiles. Marks the list dirty, makes path the last
    // file, emits changed, then saves to recentFilesPath(); a failed save passes.
    void add(const kelm::String& path);

    // After the list was loaded or changed.
    kelm::Signal<> changed;

private:
    std::vector<kelm::String> m_files;
    kelm::String m_lastFile;
    bool m_dirty = false;
    UnreadFile m_unreadFile;
};
