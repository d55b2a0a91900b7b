#include "cache/kelm_cachecontext.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace kelm {

namespace {

std::atomic<CacheContext*> g_current{nullptr};

void logListenerFailure(const char* reason)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "CacheContext: listener failed: ", reason);
}

// A listener's failure is logged and the delivery goes on: broken off, it would leave the
// services' results undelivered for good, since a service asks for one delivery at a time.
void callListener(CacheContextListener& listener, void (CacheContextListener::*call)())
{
    try {
        (listener.*call)();
    } catch (const Exception& e) {
        logListenerFailure(e.message().toAnsi().c_str());
    } catch (const std::exception& e) {
        logListenerFailure(e.what());
    } catch (...) {
        logListenerFailure("unknown exception");
    }
}

} // namespace

CacheContextListener::~CacheContextListener()
{
    if (CacheContext* const context = m_context.get())
        context->removeListener(*this);
}

CacheContext* CacheContext::current()
{
    return g_current.load();
}

void CacheContext::setCurrent(CacheContext* context)
{
    g_current.store(context);
}

CacheContext::~CacheContext()
{
    CacheContext* expected = this;
    g_current.compare_exchange_strong(expected, nullptr);
}

void CacheContext::addListener(CacheContextListener& listener)
{
    CacheContext* const previous = listener.m_context.get();
    if (previous == this && std::find(m_listeners.begin(), m_listeners.end(), &listener) != m_listeners.end())
        return;
    if (previous && previous != this)
        previous->removeListener(listener);
    m_listeners.push_back(&listener);
    listener.m_context = this;
}

void CacheContext::removeListener(CacheContextListener& listener)
{
    const auto entry = std::find(m_listeners.begin(), m_listeners.end(), &listener);
    if (entry == m_listeners.end())
        return;
    // A delivery walking the list holds an iterator to this entry.
    if (m_delivering)
        *entry = nullptr;
    else
        m_listeners.erase(entry);
    if (listener.m_context.get() == this)
        listener.m_context.reset();
}

bool CacheContext::notifyBeginDelivery()
{
    return notifyListeners(&CacheContextListener::beginDelivery);
}

bool CacheContext::notifyEndDelivery()
{
    return notifyListeners(&CacheContextListener::endDelivery);
}

bool CacheContext::notifyListeners(void (CacheContextListener::*call)())
{
    // Restores the mark however the walk ends, unless a listener destroyed the context;
    // the outermost walk drops the entries emptied meanwhile.
    struct Mark
    {
        GuardedPtr<CacheContext> self;
        bool previous;

        ~Mark()
        {
            CacheContext* const context = self.get();
            if (!context)
                return;
            context->m_delivering = previous;
            if (!previous)
                context->m_listeners.remove(nullptr);
        }
    } mark{GuardedPtr<CacheContext>(this), m_delivering};

    m_delivering = true;
    // Listeners appended during the walk are reached too: list iterators stay valid.
    for (auto entry = m_listeners.begin(); entry != m_listeners.end(); ++entry) {
        if (CacheContextListener* const listener = *entry) {
            callListener(*listener, call);
            if (!mark.self.alive())
                return false;
        }
    }
    return true;
}

} // namespace kelm
