/*
 * Lists the screens of an unopened setup file from a disk-cached description, and rebuilds that
 * description when the cache no longer matches the file. A load runs in two steps: a quick lookup
 * by path, then a check by content on a second worker, which opens the file only if the cached
 * data cannot be used. Worker steps are static and use only captured values. Results come back to
 * the GUI thread through setCacheData, which replaces the description and the items together.
 * Items hold their source weakly and fetch pictures through the cache context, announcing each one
 * later through itemChanged. A picture that cannot be loaded leads back to the source, which
 * rebuilds the description once per picture id.
 */
#include "library/screens_screenlibraryfile.h"

#include "catalogue/setup_displaydefinition.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "system/kelm_asyncservice.h"
#include "system/kelm_fileinfo.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Used by screenSize as a pair: if either stored dimension is zero or negative, both are replaced,
// so a stored 800 × 0 gives 640 × 480 and not 800 × 480.
constexpr int FallbackWidth = 640;
constexpr int FallbackHeight = 480;

template <class... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    // Without a logger instance the line is dropped, so worker code can log unconditionally.
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

const kelm::String& emptyText()
{
    // A static object, because fileName returns a reference that must stay valid after the call.
    static const kelm::String empty;
    return empty;
}

// Runs on the GUI thread once posted; a call for an object gone by then is dropped.
template <class F>
void postToGui(F call)
{
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate(std::move(call)));
}

} // namespace

// ---- ScreenLibrarySourceFile

ScreenLibrarySourceFile::ScreenLibrarySourceFile(kelm::CacheContext* cacheContext, kelm::String path)
    : m_cacheContext(cacheContext), m_path(std::move(path))
{
}

void ScreenLibrarySourceFile::load()
{
    if (m_cacheContext == nullptr)
        return;
    // Copied to a local so that the worker lambdas need not read members through this.
    kelm::CacheContext* const cache = m_cacheContext;
    const std::weak_ptr<ScreenLibrarySource> self = weak_from_this();
    const std::shared_ptr<kelm::AsyncService> background = cache->service2();
    // Numbers this load. Both answers carry the number, so the lookup's answer can tell whether
    // the check of the same load was delivered before it.
    const std::uint64_t serial = ++m_loadSerial;
    m_cacheContext->service1()->asyncPostHandler(
        [cache, path = m_path, self, background, serial] {
            std::shared_ptr<ScreenLibraryCacheData> found = threadLoadImpl(*cache, path);
            // The content check follows on the background worker, for as long as the source
            // lives; a stopped service only leaves this step's answer.
            const bool delivered = found != nullptr;
            try {
                background->post([cache, path, self, delivered, serial] {
                    // Checked before the costly part: a source dropped while the task waited in
                    // the queue does not get its file opened.
                    if (self.expired())
                        return;
                    std::shared_ptr<ScreenLibraryCacheData> fresh = threadCheckSetupHash(*cache, path, delivered);
                    // Null means there is nothing better to show, either because the cache is
                    // current or because describing the file failed. The list on screen then stays
                    // as it is.
                    if (!fresh)
                        return;
                    postToGui([self, fresh, serial] {
                        if (const auto source = std::static_pointer_cast<ScreenLibrarySourceFile>(self.lock())) {
                            // Set before the data is delivered, so that a lookup answer of the
                            // same load arriving later is ignored and cannot replace the fresh
                            // list with an older or empty one.
                            source->m_checkedSerial = serial;
                            source->setCacheData(fresh);
                        }
                    });
                });
            } catch (const std::exception&) {
                found.reset();
            }
            return found;
        },
        [this, serial](const std::shared_ptr<ScreenLibraryCacheData>& data) {
            // The two answers come through different queues: a check's answer of this load
            // that came first is the fresher one.
            if (m_checkedSerial != serial)
                setCacheData(data);
        },
        this);
}

void ScreenLibrarySourceFile::asyncReload()
{
    if (m_cacheContext == nullptr)
        return;
    kelm::CacheContext* const cache = m_cacheContext;
    // Goes straight to threadLoad with no look at the existing entries: they may be consistent
    // with the file and still name a picture that cannot be loaded.
    m_cacheContext->service2()->asyncPostHandler(
        [cache, path = m_path]() -> std::shared_ptr<ScreenLibraryCacheData> {
            try {
                return threadLoad(*cache, path, contentCacheKey(path));
            } catch (const std::exception&) {
                // The null is delivered too, and setCacheData then empties the list.
                return nullptr;
            }
        },
        [this](const std::shared_ptr<ScreenLibraryCacheData>& data) { setCacheData(data); }, this);
}

std::shared_ptr<ScreenLibraryItem> ScreenLibrarySourceFile::getItem(int index) const
{
    // Also turns away the -1 that the row lookups return for "not found", so their result can be
    // passed in directly.
    if (index < 0 || index >= itemCount())
        return {};
    return m_items[static_cast<std::size_t>(index)];
}

int ScreenLibrarySourceFile::indexOf(const ScreenLibraryItem* item) const
{
    // Compares identity, not content: an item from before the last setCacheData is not found, even
    // if its record is unchanged.
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (m_items[row].get() == item)
            return static_cast<int>(row);
    }
    return -1;
}

int ScreenLibrarySourceFile::rowFromPageId(std::uint16_t number) const
{
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (m_items[row]->screenNumber() == number)
            return static_cast<int>(row);
    }
    return -1;
}

std::uint16_t ScreenLibrarySourceFile::pageIdFromRow(int row) const
{
    const std::shared_ptr<ScreenLibraryItem> item = getItem(row);
    // An invalid row gives 0, which a caller cannot tell from a screen whose number is 0.
    return item ? item->screenNumber() : 0;
}

wxSize ScreenLibrarySourceFile::screenSize() const
{
    if (m_cacheData && m_cacheData->screenWidth > 0 && m_cacheData->screenHeight > 0)
        return {m_cacheData->screenWidth, m_cacheData->screenHeight};
    return {FallbackWidth, FallbackHeight};
}

void ScreenLibrarySourceFile::setCacheData(const std::shared_ptr<ScreenLibraryCacheData>& data)
{
    // The description and the items change before the signal, so that listeners asking for counts,
    // items or the screen size already see the new state.
    m_cacheData = data;
    m_items.clear();
    if (m_cacheData) {
        // Needs the source to be owned by a shared_ptr. Each item keeps only a weak reference to
        // it, so source and items do not keep each other alive.
        const auto self = std::static_pointer_cast<ScreenLibrarySourceFile>(shared_from_this());
        for (const ScreenInfo& info : m_cacheData->pages)
            m_items.push_back(std::make_shared<ScreenLibraryItemFile>(self, info));
    }
    itemsChanged.emit();
}

bool ScreenLibrarySourceFile::thumbnailMissing(const std::string& imageHash)
{
    // The insert fails only for an id seen before. For one id, the first call records it, asks for
    // a rebuild and returns true; the second marks it lost and returns false. Without this a
    // picture that stays unloadable would cause one rebuild after another.
    if (!m_failedThumbnails.insert(imageHash).second) {
        m_lostThumbnails.insert(imageHash);
        return false;
    }
    asyncReload();
    return true;
}

std::shared_ptr<ScreenLibraryCacheData> ScreenLibrarySourceFile::threadLoadImpl(kelm::CacheContext& cache,
                                                                                const kelm::String& path)
{
    try {
        const std::string value = cache.getValue(pathCacheKey(path));
        // An id read from the cache names a file in the cache folder only in its own form.
        if (!isCacheObjectId(value))
            return nullptr;
        const kelm::String described = cache.lookupPath(value);
        // A key can outlive the file it names, so the description must still exist on disk.
        if (described.empty() || !kelm::PathExists(described))
            return nullptr;
        // Equal times count as outdated: a file and a description both at time 100 give null, as
        // the file may have changed after the description was written within the same tick. The
        // content check then settles it.
        if (kelm::ReadFileTime(path) >= kelm::ReadFileTime(described))
            return nullptr;
        return readCacheDataFile(described);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<ScreenLibraryCacheData> ScreenLibrarySourceFile::threadCheckSetupHash(kelm::CacheContext& cache,
                                                                                     const kelm::String& path,
                                                                                     bool delivered)
{
    try {
        const std::string contentKey = contentCacheKey(path);
        const std::string contentEntry = cache.getValue(contentKey);
        const std::string pathEntry = cache.getValue(pathCacheKey(path));
        // Both keys must name the same description. A copy of a known file under a new path has a
        // content entry but no path entry, so it is described again and its description carries
        // its own path.
        if (!contentEntry.empty() && contentEntry == pathEntry && isCacheObjectId(contentEntry)) {
            const kelm::String described = cache.lookupPath(contentEntry);
            std::shared_ptr<ScreenLibraryCacheData> current =
                described.empty() ? nullptr : readCacheDataFile(described);
            // A description is usable only while its pictures are still there. Records without a
            // picture id do not count against it, and a description with no pages passes.
            const bool picturesPresent =
                current && std::all_of(current->pages.begin(), current->pages.end(), [&](const ScreenInfo& info) {
                    if (info.imageHash.empty())
                        return true;
                    const kelm::String picture = cache.lookupPath(info.imageHash);
                    return !picture.empty() && kelm::PathExists(picture);
                });
            // Current: shown already, or (the file being newer than its description but the
            // same) shown now.
            if (picturesPresent)
                return delivered ? nullptr : current;
        }
        return threadLoad(cache, path, contentKey);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<ScreenLibraryCacheData> ScreenLibrarySourceFile::threadLoad(kelm::CacheContext& cache,
                                                                            const kelm::String& path,
                                                                            const std::string& contentKey)
{
    auto data = std::make_shared<ScreenLibraryCacheData>();
    data->modified = kelm::FileModifiedTime(path);
    data->path = path;
    data->hash = contentKey;
    // The preview comes first, so a file that cannot be opened leaves earlier entries under both
    // keys as they were.
    if (!threadPreview(cache, path, *data))
        return nullptr;
    const kelm::String temporary = cache.newTempPath();
    writeCacheDataFile(*data, temporary);
    // Stored before either key is written, so a failure while writing or storing leaves no key
    // naming a missing description. Exceptions from here on reach the caller; both callers turn
    // them into null.
    const std::string id = cache.storeFile(temporary);
    cache.putValue(contentKey, id);
    cache.putValue(pathCacheKey(path), id);
    return data;
}

bool ScreenLibrarySourceFile::threadPreview(kelm::CacheContext& cache, const kelm::String& path,
                                            ScreenLibraryCacheData& data)
{
    const std::string pathText = path.toUtf8();
    logLine(kelm::logging::Level::Info, "Screen Library: preview setup: ", pathText);
    try {
        std::shared_ptr<ScreenLibrarySourceSetup> preview;
        {
            // The inner block drops this function's own reference to the setup before the pictures
            // are made; from there on the work goes through preview.
            const std::shared_ptr<SetupModel> setup = openPreview(path);
            preview = std::make_shared<ScreenLibrarySourceSetup>(&cache, setup);
            preview->setCloseOnDestroy(true);
            data.notes = setup->notes();
            const DisplayDefinition& display = setup->displayDefinition();
            data.screenWidth = static_cast<std::int32_t>(display.width);
            data.screenHeight = static_cast<std::int32_t>(display.height);
        }
        data.pages.clear();
        for (int row = 0; row < preview->itemCount(); ++row) {
            const std::shared_ptr<ScreenLibraryItem> item = preview->getItem(row);
            ScreenInfo info = item->info();
            wxImage picture = item->fullImage();
            // Screens without a picture are left out, so rows here can differ from rows in the
            // setup. With screens 1, 2 and 3 and no picture for 2, row 1 is screen 3.
            if (!picture.IsOk())
                continue;
            // Stored opaque: the library draws thumbnails on a black ground.
            if (picture.HasAlpha())
                picture.ClearAlpha();
            // The id replaces whatever the copied record held, and is what getThumbnail later asks
            // the disk cache for.
            info.imageHash = cache.storeImage(picture);
            data.pages.push_back(std::move(info));
        }
    } catch (const std::exception&) {
        logLine(kelm::logging::Level::Error, "Screen Library: fail preview: ", pathText);
        // The data may be partly filled at this point; threadLoad discards it.
        return false;
    }
    logLine(kelm::logging::Level::Info, "Screen Library: done preview: ", pathText);
    return true;
}

// ---- ScreenLibraryItemFile

ScreenLibraryItemFile::ScreenLibraryItemFile(const std::shared_ptr<ScreenLibrarySourceFile>& source, ScreenInfo info)
    : m_source(source), m_info(std::move(info))
{
}

const kelm::String& ScreenLibraryItemFile::fileName() const
{
    const std::shared_ptr<ScreenLibrarySourceFile> source = m_source.lock();
    // The source outlives the call on the GUI thread: its items are held through it.
    return source ? source->path() : emptyText();
}

kelm::String ScreenLibraryItemFile::toolTip() const
{
    const kelm::String tags = m_info.tags.empty() ? kelm::String(kelm::translate(L"none")) : m_info.tags;
    return m_info.name + L"\n" + fileName() + L"\n" + kelm::String(L"Tags: ") + tags + L"\n" + m_info.comment;
}

std::uint64_t ScreenLibraryItemFile::modifiedTime() const
{
    const std::shared_ptr<ScreenLibrarySourceFile> source = m_source.lock();
    return source && source->cacheData() ? source->cacheData()->modified : 0;
}

std::string ScreenLibraryItemFile::thumbnailKey(int height) const
{
    // One stored picture serves several heights: id "abc" at height 90 gives "abc:90", at height
    // 120 "abc:120".
    return m_info.imageHash + ":" + std::to_string(height);
}

bool ScreenLibraryItemFile::getThumbnail(wxBitmap& out, const wxSize& size)
{
    // Cleared first, so that a false answer leaves an invalid bitmap and not the caller's old one.
    out = wxBitmap();
    if (m_info.imageHash.empty())
        return false;
    const std::shared_ptr<ScreenLibrarySourceFile> source = m_source.lock();
    kelm::CacheContext* const cache = source ? source->cacheContext() : nullptr;
    if (cache == nullptr)
        return false;
    const int height = thumbnailHeight(size, source->screenSize());
    const std::string key = thumbnailKey(height);
    out = cache->cachedBitmap(key);
    if (out.IsOk())
        return true;
    // A lost picture is not requested again. When prioritise returns true, no second request is
    // made for the key.
    if (source->isThumbnailLost(m_info.imageHash) || cache->prioritise(key))
        return false;

    kelm::AsyncDiskCacheRequest request;
    // The disk object is found by the picture id alone, while the tag carries the height as well
    // and matches the key given to prioritise.
    request.key = m_info.imageHash;
    request.tag = key;
    // Weak references, so a waiting request does not keep a removed item or its source alive.
    const std::weak_ptr<ScreenLibraryItem> self = weak_from_this();
    const std::weak_ptr<ScreenLibrarySourceFile> weakSource = m_source;
    request.callback = [self, weakSource, height, key, cache](const kelm::AsyncDiskCacheRequest&, const wxImage& image) {
        // A loader thread: only images here; the bitmap is made on the GUI thread.
        if (self.expired() || weakSource.expired())
            return;
        // A 480-high picture wanted at 90 is scaled here, off the GUI thread; one already at the
        // right height is copied, so its pixels are not shared with the loader's image. A failed
        // load becomes an invalid image, which the GUI step reads as failure.
        wxImage scaled = image.IsOk() && image.GetHeight() != height ? scaledToHeight(image, height)
                                                                     : (image.IsOk() ? image.Copy() : wxImage());
        postToGui([self, weakSource, key, cache, scaled = std::move(scaled)] {
            const std::shared_ptr<ScreenLibraryItem> item = self.lock();
            const std::shared_ptr<ScreenLibrarySourceFile> owner = weakSource.lock();
            if (!item || !owner)
                return;
            // The bitmap is cached before itemChanged is emitted, so a listener that calls
            // getThumbnail again finds it under the same key.
            if (scaled.IsOk())
                cache->cacheBitmap(key, wxBitmap(scaled));
            else
                owner->thumbnailMissing(item->info().imageHash);
            owner->itemChanged.emit(owner->indexOf(item.get()));
        });
    };
    cache->requestBitmap(std::move(request));
    return false;
}

wxImage ScreenLibraryItemFile::fullImage()
{
    wxBitmap bitmap;
    // On a cache miss the result is an invalid image and the request stays queued; a later call
    // can succeed.
    return getThumbnail(bitmap, wxSize(0, 0)) ? bitmap.ConvertToImage() : wxImage();
}

void ScreenLibraryItemFile::assignTo(ScreenPage& target)
{
    const std::shared_ptr<ScreenLibrarySourceFile> source = m_source.lock();
    if (!source)
        return;
    const std::shared_ptr<SetupModel> setup = openSetupModel(source->path());
    const auto opened = std::make_shared<ScreenLibrarySourceSetup>(source->cacheContext(), setup);
    // Closes the setup opened here once the last reference to this temporary source is gone.
    opened->setCloseOnDestroy(true);
    // Looked up by screen number and not by row, because the cached list may have skipped screens.
    const int row = opened->rowFromPageId(m_info.page);
    if (const std::shared_ptr<ScreenLibraryItem> item = opened->getItem(row))
        item->assignTo(target);
}
