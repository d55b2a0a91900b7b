// The library's source over one setup file, locked setup or screen package that is not open:
// the file is opened once, in the background, as a preview; what the library needs of it is
// kept in the disk cache as a description and one PNG per screen, so a later look reads only
// the description and the thumbnails.
#pragma once

#include "library/screens_screenlibrarycache.h"
#include "library/screens_screenlibraryitem.h"
#include "library/screens_screenlibrarysource.h"

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kelm {
class CacheContext;
}

class ScreenLibraryItemFile;

class ScreenLibrarySourceFile final : public ScreenLibrarySource
{
public:
    ScreenLibrarySourceFile(kelm::CacheContext* cacheContext, kelm::String path);

    // The cached description on the lookup worker (none when the file is newer than it), then
    // the content check on the background worker, which describes the file anew when needed
    // and delivers that description too. Throws kelm::Exception "AsyncService::post: service
    // is stopped" once the service has stopped.
    void load() override;
    // Describes the file anew on the background worker and delivers the result (none on
    // failure); same failure as load.
    void asyncReload();

    int itemCount() const override { return static_cast<int>(m_items.size()); }
    std::shared_ptr<ScreenLibraryItem> getItem(int index) const override;
    int indexOf(const ScreenLibraryItem* item) const override;
    // The first row of that number.
    int rowFromPageId(std::uint16_t number) const override;
    std::uint16_t pageIdFromRow(int row) const override;
    kelm::CacheContext* cacheContext() const override { return m_cacheContext; }

    const kelm::String& path() const { return m_path; }
    // The description's size, 640 × 480 without a usable one.
    wxSize screenSize() const;
    const std::shared_ptr<ScreenLibraryCacheData>& cacheData() const { return m_cacheData; }
    // GUI thread: keeps the description (possibly none), makes one item per record and
    // announces the new list.
    void setCacheData(const std::shared_ptr<ScreenLibraryCacheData>& data);

    // A thumbnail object that could not be loaded: the first time the file is described anew;
    // a second failure of the same id leaves its tiles blank. True when a rebuild was asked.
    bool thumbnailMissing(const std::string& imageHash);
    bool isThumbnailLost(const std::string& imageHash) const { return m_lostThumbnails.count(imageHash) != 0; }

    // The worker steps. Each catches every exception.
    // Lookup worker: the description under the path key when the file is older than it.
    static std::shared_ptr<ScreenLibraryCacheData> threadLoadImpl(kelm::CacheContext& cache, const kelm::String& path);
    // Background worker: null when the cache is current (delivered says whether the lookup
    // step found the description: if not, the current one is answered so it is shown), else
    // the file described anew (null when that fails).
    static std::shared_ptr<ScreenLibraryCacheData> threadCheckSetupHash(kelm::CacheContext& cache,
                                                                        const kelm::String& path, bool delivered);
    // Describes the file and stores the description under both keys; null when the preview
    // failed (the cache is then not touched).
    static std::shared_ptr<ScreenLibraryCacheData> threadLoad(kelm::CacheContext& cache, const kelm::String& path,
                                                              const std::string& contentKey);
    // Opens the file as a preview and fills notes, size and the records of the screens that
    // have a picture, storing each picture as a PNG. False on failure (logged).
    static bool threadPreview(kelm::CacheContext& cache, const kelm::String& path, ScreenLibraryCacheData& data);

private:
    void postCheck(bool delivered);

    kelm::CacheContext* m_cacheContext;
    kelm::String m_path;
    std::shared_ptr<ScreenLibraryCacheData> m_cacheData;
    std::vector<std::shared_ptr<ScreenLibraryItemFile>> m_items;
    // Picture ids whose object failed to load: once (rebuilt) and twice (left blank).
    std::set<std::string> m_failedThumbnails;
    std::set<std::string> m_lostThumbnails;
    // The latest load, and the load whose content check delivered last.
    std::uint64_t m_loadSerial = 0;
    std::uint64_t m_checkedSerial = 0;
};

class ScreenLibraryItemFile final : public ScreenLibraryItem
{
public:
    ScreenLibraryItemFile(const std::shared_ptr<ScreenLibrarySourceFile>& source, ScreenInfo info);

    std::uint16_t screenNumber() const override { return m_info.page; }
    const kelm::String& screenName() const override { return m_info.name; }
    // Empty once the source is gone.
    const kelm::String& fileName() const override;
    // Name, file, "Tags: …" (or "Tags: none"), comment, one a line.
    kelm::String toolTip() const override;
    std::uint64_t modifiedTime() const override;
    const ScreenInfo& info() const override { return m_info; }
    bool isDefaultPage() const override { return m_info.isDefault; }
    // From the memory cache; otherwise one disk request per key is queued and the answer is
    // false until the loaded picture is announced through the source's itemChanged.
    bool getThumbnail(wxBitmap& out, const wxSize& size) override;
    // Opens the file for editing and hands the target to its page of the same number;
    // nothing when the source is gone or the file has no such page.
    void assignTo(ScreenPage& target) override;
    // getThumbnail at the screen's height, as an image. GUI thread.
    wxImage fullImage() override;

    // The memory-cache key of a thumbnail of height h.
    std::string thumbnailKey(int height) const;

private:
    std::weak_ptr<ScreenLibrarySourceFile> m_source;
    ScreenInfo m_info;
};
