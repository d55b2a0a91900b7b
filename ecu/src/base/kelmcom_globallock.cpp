#include "base/kelmcom_globallock.h"

#include <mutex>

namespace kelmcom {

namespace {

// Constructed on first use so that a lock taken during static initialisation finds it.
std::recursive_mutex& globalMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

void RecursiveGlobalLock::acquire()
{
    globalMutex().lock();
}

void RecursiveGlobalLock::release()
{
    globalMutex().unlock();
}

} // namespace kelmcom
