// The library's source over a folder: one file source per setup file, locked setup and
// screen package in it (screen packages first), shown as one list, file after file. The
// folder is watched and listed again on every change; a file gets a new file source only when
// its time changed or the disk cache was cleared since it was last looked at.
#pragma once

#include "library/screens_screenlibraryfile.h"
#include "library/screens_screenlibrarysource.h"

#include "base/kelm_string.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelm {
class CacheContext;
class DirectoryWatcherThread;
}

class ScreenLibrarySourceDir final : public ScreenLibrarySource
{
public:
    struct SourcePlaceholder
    {
        kelm::String path;
        std::shared_ptr<ScreenLibrarySourceFile> source;
        // FILETIME when the source was made.
        std::uint64_t modified = 0;
        std::uint32_t cacheGeneration = 0;
        bool failed = false;
    };

    // Starts watching the folder (with its whole subtree); lists nothing until load.
    ScreenLibrarySourceDir(kelm::CacheContext* cacheContext, kelm::String folder, bool recursive);
    ~ScreenLibrarySourceDir() override;

    // A new listing on the lookup worker; the previous one stops. Throws kelm::Exception
    // "AsyncService::post: service is stopped" once the service has stopped.
    void load() override;
    // Checks one file again on the lookup worker; same failure.
    void loadFile(const kelm::String& path);

    int itemCount() const override;
    // kelm::InternalException "Unexpected prior count in ScreenLibrarySourceDir::getItem" when
    // the counts are out of step with the sources.
    std::shared_ptr<ScreenLibraryItem> getItem(int index) const override;
    int indexOf(const ScreenLibraryItem* item) const override;
    // Page numbers repeat across files: both refuse with kelm::InternalException.
    int rowFromPageId(std::uint16_t number) const override;
    std::uint16_t pageIdFromRow(int row) const override;
    kelm::CacheContext* cacheContext() const override { return m_cacheContext; }

    const kelm::String& folder() const { return m_folder; }
    const std::vector<SourcePlaceholder>& entries() const { return m_entries; }

    // The worker steps, and the completions on the GUI thread.
    // The candidate files, screen packages first, then by path without regard to case; none
    // when the listing was given up.
    static std::optional<std::vector<kelm::String>> listFiles(const kelm::String& folder, bool recursive,
                                                              const std::atomic<bool>& keepGoing);
    void onFileListLoaded(const std::optional<std::vector<kelm::String>>& paths);
    void onFileLoaded(const SourcePlaceholder& placeholder);
    // Cumulative counts from the entries, then itemsChanged.
    void recount();
    void onSourceItemChanged(const ScreenLibrarySourceFile* source, int row);

private:
    void connectSource(const std::shared_ptr<ScreenLibrarySourceFile>& source);

    kelm::CacheContext* m_cacheContext;
    kelm::String m_folder;
    int m_recursive;
    std::shared_ptr<std::atomic<bool>> m_listing;
    std::unique_ptr<kelm::DirectoryWatcherThread> m_watcher;
    std::vector<SourcePlaceholder> m_entries;
    std::vector<std::uint64_t> m_counts;
};
