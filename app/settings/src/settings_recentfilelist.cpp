#include "settings_recentfilelist.h"

#include "settings_usersettings.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const wchar_t* FileName = L"recent_files.xml";
constexpr const wchar_t* RootElement = L"recent_files";
constexpr const wchar_t* LastFileAttribute = L"last_file";
constexpr const wchar_t* FilesElement = L"files";

} // namespace

RecentFileList& RecentFileList::instance()
{
    // Statics end in the reverse order of their making: the store is made first.
    UserSettings::instance();
    static RecentFileList list;
    return list;
}

kelm::String RecentFileList::recentFilesPath()
{
    return kelm::JoinPath(kelm::AppDataFolder(), FileName);
}

void RecentFileList::load(const kelm::String& path)
{
    RecentFileList read;
    if (kelm::PathExists(path)) {
        try {
            kelm::ArchiveXml archive(path, kelm::Archive::Load);
            try {
                read.serialize(archive);
            } catch (const kelm::BadStringConversion& e) {
                // The list's length is read as a number: a file with other text there is as
                // broken as one that does not parse, and its caller hears of it the same way.
                throw kelm::ArchiveException(
                    kelm::translate(L"The recent files list \"%1\" cannot be read: %2").arg(path).arg(e.message()));
            }
        } catch (...) {
            m_unreadFile.remember(path);
            throw;
        }
    }
    if (read.m_files.size() > MaxFiles)
        read.m_files.resize(MaxFiles);
    m_files = std::move(read.m_files);
    m_lastFile = std::move(read.m_lastFile);
    changed.emit();
}

void RecentFileList::save(const kelm::String& path)
{
    if (!m_dirty)
        return;
    m_unreadFile.keepAsideBeforeSaving(path);
    kelm::ArchiveXml archive(path, kelm::Archive::Save);
    archive.setNewlines(true);
    serialize(archive);
    archive.close();
}

void RecentFileList::serialize(kelm::Archive& archive)
{
    kelm::ArchiveElementScope root(archive, true);
    if (!archive.beginElement(RootElement))
        return;
    archive.serializeAttribute(LastFileAttribute, m_lastFile);
    kelm::ArchiveElementScope files(archive, true);
    if (archive.beginElement(FilesElement))
        archive.serializeSequence(m_files);
}

void RecentFileList::add(const kelm::String& path)
{
    const auto found = std::find(m_files.begin(), m_files.end(), path);
    if (found != m_files.end()) {
        std::rotate(m_files.begin(), found, found + 1);
    } else {
        m_files.insert(m_files.begin(), path);
        if (m_files.size() > MaxFiles)
            m_files.resize(MaxFiles);
    }
    m_dirty = true;
    m_lastFile = path;
    changed.emit();
    save(recentFilesPath());
}
