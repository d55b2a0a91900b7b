// Growable heap buffers that writers of many texts and system-call helpers reuse, so they
// do not allocate per call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kelm {

template <typename T>
struct BasicBuffer
{
    std::unique_ptr<T[]> data;
    std::uint64_t size = 0;       // elements in use
    std::uint64_t capacity = 0;   // elements allocated

    // Grows to exactly the capacity asked for, keeping the elements in use and the size;
    // a capacity already as large changes nothing.
    void reserve(std::uint64_t wanted)
    {
        if (wanted <= capacity)
            return;
        auto grown = std::make_unique<T[]>(wanted);
        if (data)
            std::copy(data.get(), data.get() + size, grown.get());
        data = std::move(grown);
        capacity = wanted;
    }

    // Makes room for exactly n elements in use. A block too small is replaced without
    // copying, so the contents are undefined afterwards; callers fill it at once.
    void resize(std::uint64_t n)
    {
        if (capacity < n) {
            data.reset();
            data = std::make_unique<T[]>(n);
            capacity = n;
        }
        size = n;
    }
};

using ByteBuffer = BasicBuffer<char>;
using WideBuffer = BasicBuffer<char16_t>;   // 16-bit characters, counted in characters

} // namespace kelm
