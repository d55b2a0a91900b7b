// The one object through which views reach cached pictures and records: the memory bitmap
// cache, the disk store behind its lock, the loader pools, two background services, and a
// delivery step on the GUI thread that hands the services' results over between
// beginDelivery and endDelivery of every registered listener.
#pragma once

#include "cache/kelm_cacheworkerpool.h"
#include "core/kelm_guardedobject.h"
#include "base/kelm_string.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace kelm {

class AsyncService;
class CacheContext;

// Told when a delivery starts and ends, so updates arriving in between can be batched. A
// listener leaves its context when destroyed. GUI thread only.
class CacheContextListener
{
public:
    virtual void beginDelivery() = 0;
    virtual void endDelivery() = 0;

protected:
    CacheContextListener() = default;
    ~CacheContextListener();
    CacheContextListener(const CacheContextListener&) = delete;
    CacheContextListener& operator=(const CacheContextListener&) = delete;

private:
    friend class CacheContext;
    GuardedPtr<CacheContext> m_context;
};

class CacheContext : public GuardedObject
{
public:
    // The process-wide current context (the main window's), or null. GUI thread only.
    static CacheContext* current();
    static void setCurrent(CacheContext* context);

    // Clears the current context when it is this one.
    ~CacheContext() override;
    CacheContext(const CacheContext&) = delete;
    CacheContext& operator=(const CacheContext&) = delete;

    virtual wxBitmap cachedBitmap(const std::string& key) = 0;
    virtual void cacheBitmap(const std::string& key, const wxBitmap& bitmap) = 0;
    virtual std::string storeBitmap(const wxBitmap& bitmap) = 0;
    virtual std::string storeImage(const wxImage& image) = 0;
    virtual wxBitmap loadBitmap(const std::string& key) = 0;
    virtual String newTempPath() = 0;
    virtual std::string storeFile(const String& path) = 0;
    virtual String lookupPath(const std::string& key) = 0;
    virtual void putValue(const std::string& key, const std::string& value) = 0;
    virtual std::string getValue(const std::string& key) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual void removeByValue(const std::string& value) = 0;
    virtual std::shared_ptr<AsyncService> service1() = 0;
    virtual std::shared_ptr<AsyncService> service2() = 0;
    virtual bool prioritise(const std::string& tag) = 0;
    virtual void requestBitmap(AsyncDiskCacheRequest request) = 0;
    virtual bool isBusy() = 0;
    virtual void clear() = 0;
    virtual std::uint32_t generation() = 0;

    // Appends the listener unless it is registered here already; a listener of another
    // context leaves that one first. GUI thread only.
    void addListener(CacheContextListener& listener);
    // During a delivery the entry is only emptied, and dropped once the delivery ends.
    void removeListener(CacheContextListener& listener);

protected:
    CacheContext() = default;

    // Calls beginDelivery, or endDelivery, on every listener registered, in list order; a
    // listener's exception is logged and the others are still called.
    // Whether this context still lives afterwards (a listener may destroy it).
    bool notifyBeginDelivery();
    bool notifyEndDelivery();

private:
    bool notifyListeners(void (CacheContextListener::*call)());

    bool m_delivering = false;
    std::list<CacheContextListener*> m_listeners;   // null: left during a delivery
};

} // namespace kelm
