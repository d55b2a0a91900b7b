/*
 * Forwards cache calls to a memory cache, a disk store and two worker pools, and brings the
 * results of two background services to the GUI thread. A picture is stored by writing a PNG to a
 * temporary path and handing that file to the store, which keys it by its content hash. A
 * service's result sets m_resultsPending and posts m_deliveryDue; its slot connects to the tick,
 * and the next tick disconnects again and runs both services' completions between the listeners'
 * begin and end calls.
 */
#include "cache/kelm_cachecontextdefault.h"

#include "base/kelm_logging.h"
#include "cache/kelm_pngfile.h"
#include "core/kelm_postsignal.h"
#include "data/kelm_uuid.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <mutex>
#include <utility>

namespace kelm {

namespace {

// The services run short jobs of the screen library: one worker each.
constexpr unsigned ServiceThreads = 1;

String cacheRoot(const CacheContextOptions& options)
{
    return options.root.empty() ? CommonAppDataPath(L"cache", false) : options.root;
}

unsigned poolThreads(const CacheContextOptions& options)
{
    // Each pool gets this count: with 0 on 8 logical processors, loaders and touchers have 4
    // workers each, 8 in all.
    return options.poolThreads != 0 ? options.poolThreads : CacheWorkerPool::defaultThreadCount();
}

} // namespace

CacheContextDefault::CacheContextDefault(const Signal<>& tick, const CacheContextOptions& options)
    : m_store(cacheRoot(options), options.store),
      m_service1(std::make_shared<AsyncService>(this, ServiceThreads)),
      m_service2(std::make_shared<AsyncService>(this, ServiceThreads)),
      m_loaders(m_store, poolThreads(options)),
      m_touchers(m_store, poolThreads(options)),
      m_tickSource(tick)
{
    m_deliveryDue.connect(this, &CacheContextDefault::listenToTick);
    // Before any request can reach the workers, which read PNG files.
    EnsurePngHandler();
}

CacheContextDefault::~CacheContextDefault()
{
    m_tick.disconnect();
    m_deliveryDue.disconnectAll();
    // Each stop joins its workers, so a callback already running finishes before the destructor
    // goes on.
    m_touchers.stop();
    m_loaders.stop();
    // Someone may still hold a service; its workers must not call this listener again.
    m_service2->stopAndJoin();
    m_service1->stopAndJoin();
}

wxBitmap CacheContextDefault::cachedBitmap(const std::string& key)
{
    return m_memCache.get(key);
}

void CacheContextDefault::cacheBitmap(const std::string& key, const wxBitmap& bitmap)
{
    m_memCache.put(key, bitmap);
}

std::string CacheContextDefault::storeBitmap(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return {};
    wxImage image = bitmap.ConvertToImage();
    if (image.HasAlpha() && bitmap.GetDepth() == 24)
        image.ClearAlpha();
    return storeImage(image);
}

std::string CacheContextDefault::storeImage(const wxImage& image)
{
    if (!image.IsOk())
        return {};
    // The store lock is held only inside newTempPath and storeFile, so other threads can use the
    // store while the PNG is encoded.
    const String path = newTempPath();
    if (!SavePngImage(image, path)) {
        FileDelete(path);   // whatever part of it was written
        return {};
    }
    return storeFile(path);
}

wxBitmap CacheContextDefault::loadBitmap(const std::string& key)
{
    // The lookup also marks the key as used; the file is read after the lock is released.
    const String path = lookupPath(key);
    if (path.empty())
        return {};
    const wxImage image = LoadPngImage(path);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

String CacheContextDefault::newTempPath()
{
    // The exchange lets exactly one caller clear. Another thread may get its path meanwhile; its
    // new file survives, since clearTemp deletes only files older than TempFileMaxAge.
    if (m_store.clearTempPending.exchange(false))
        m_store.cache.clearTemp();
    const std::lock_guard lock(m_store.lock);
    return JoinPath(m_store.cache.tempFolder(), String::fromUtf8(Uuid(Uuid::Create).toPacked()));
}

std::string CacheContextDefault::storeFile(const String& path)
{
    const std::lock_guard lock(m_store.lock);
    return m_store.cache.storeFile(path);
}

String CacheContextDefault::lookupPath(const std::string& key)
{
    const std::lock_guard lock(m_store.lock);
    return m_store.cache.lookupPath(key);
}

void CacheContextDefault::putValue(const std::string& key, const std::string& value)
{
    const std::lock_guard lock(m_store.lock);
    m_store.cache.putValue(key, value);
}

std::string CacheContextDefault::getValue(const std::string& key)
{
    const std::lock_guard lock(m_store.lock);
    return m_store.cache.getValue(key);
}

void CacheContextDefault::remove(const std::string& key)
{
    // Deletes the index row; the object file is not touched here.
    const std::lock_guard lock(m_store.lock);
    m_store.cache.remove(key);
}

void CacheContextDefault::removeByValue(const std::string& value)
{
    const std::lock_guard lock(m_store.lock);
    m_store.cache.removeByValue(value);
}

bool CacheContextDefault::prioritise(const std::string& tag)
{
    m_touchers.prioritise(tag);
    // With A1, B, A2 pending, tag A gives B, A1, A2, and the workers, serving from the back, take
    // A2 first.
    return m_loaders.prioritise(tag);
}

void CacheContextDefault::requestBitmap(AsyncDiskCacheRequest request)
{
    // Built before the request is moved from, while key and tag are still intact. The twin carries
    // the tag so that prioritise finds it too.
    AsyncDiskCacheRequest touch{request.key, request.tag, {}, true};
    m_loaders.queue(std::move(request));
    m_touchers.queue(std::move(touch));
}

bool CacheContextDefault::isBusy()
{
    // Requests being served are not counted, so a loader callback may still be running when this
    // is false.
    return m_loaders.hasPending() || m_touchers.hasPending() || !m_service1->isIdle() || !m_service2->isIdle();
}

void CacheContextDefault::clear()
{
    m_service1->cancelPending();
    m_service2->cancelPending();
    {
        const std::lock_guard lock(m_store.lock);
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Info, "Clearing cache: ", m_store.cache.root());
        m_store.cache.clear();
    }
    // Raised only after the store was emptied; if that throws, the generation stays as it was.
    m_generation.fetch_add(1);
}

void CacheContextDefault::resultsReady(AsyncService&)
{
    // Of three results before a delivery, only the first posts; the others find the flag set.
    if (!m_resultsPending.exchange(true))
        postSignal(m_deliveryDue);
}

bool CacheContextDefault::listensToTick() const
{
    return m_listening;
}

void CacheContextDefault::listenToTick()
{
    if (m_listening)
        return;
    m_tick = m_tickSource.connect(this, &CacheContextDefault::deliverResults);
    m_listening = true;
}

void CacheContextDefault::deliverResults()
{
    // Let go of the clock before taking the flag: a result that comes after the exchange
    // posts its own request, which connects again for the next tick.
    m_tick.disconnect();
    m_listening = false;
    // A result that comes before this exchange posts nothing, but the completions are delivered
    // only below, so this pass can still take it.
    if (!m_resultsPending.exchange(false))
        return;
    // A completion or a listener may destroy this context: the services are kept for the
    // rest of the delivery, and nothing of this is touched once it is gone.
    const std::shared_ptr<AsyncService> first = m_service1;
    const std::shared_ptr<AsyncService> second = m_service2;
    const GuardedPtr<CacheContextDefault> self(this);
    if (!notifyBeginDelivery())
        return;
    first->deliverCompletions();
    // When the context is gone, the second service's completions and endDelivery are skipped.
    if (!self.alive())
        return;
    second->deliverCompletions();
    if (!self.alive())
        return;
    notifyEndDelivery();
}

} // namespace kelm
