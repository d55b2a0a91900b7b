// The definition library's one process-wide recursive lock. The store of installed definitions
// holds it while it reads or searches its list; the owner thread may take it again, and every
// acquire is paired with one release.
#pragma once

namespace kelmcom {

class RecursiveGlobalLock
{
public:
    static void acquire();
    static void release();

    // Holds the lock for its scope.
    class Scope
    {
    public:
        Scope() { acquire(); }
        ~Scope() { release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace kelmcom
