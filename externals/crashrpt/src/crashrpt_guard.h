// Reads through a memory mapping that survive the mapped file shrinking underneath them.
// A read past the end of a shrunken file raises SIGBUS; inside guardedRead that fault
// ends the read and is reported, instead of killing the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace crashrpt {

// Runs fn(context) with [base, base + size) recorded as this thread's guarded window.
// Returns true when fn finished, false when a SIGBUS or SIGSEGV whose address lies in the
// window interrupted it. A fault anywhere else still goes to the crash path (or, with no
// reporter installed, to what handled the signal before). Installs the layer's signal
// handler on first use, so it works with or without an installed reporter.
//
// After a fault, fn's frames are abandoned without unwinding: fn must not own anything
// that needs a destructor or a lock release while it touches the window (a digest
// update over the bytes is the intended use). An exception thrown by fn passes through.
[[nodiscard]] bool guardedRead(const void* base, std::size_t size, void (*fn)(void* context),
                               void* context);

// Same, for any callable taking no arguments.
template <class Fn>
[[nodiscard]] bool guardedRead(const void* base, std::size_t size, Fn&& fn)
{
    using Callable = std::remove_reference_t<Fn>;
    return guardedRead(
        base, size, [](void* context) { (*static_cast<Callable*>(context))(); },
        const_cast<void*>(static_cast<const void*>(std::addressof(fn))));
}

// True when a fault of signal `code` at `address` is a failed read of the mapping
// [base, base + size): only SIGBUS counts, as a shrunken file raises nothing else.
[[nodiscard]] bool isMappedMemoryError(const void* base, std::size_t size, int code,
                                       const void* address);

} // namespace crashrpt
