// The bytes of an in-memory block handed out in order, as a decoder reads a picture from the
// setup in place. Reads never go past the block's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vzve9 {

class MemoryByteSource
{
public:
    MemoryByteSource() noexcept = default;
    MemoryByteSource(const void* data, std::size_t size) noexcept { init(data, size); }

    // The block to read from, from its start; a null block has no bytes.
    void init(const void* data, std::size_t size) noexcept;
    // Copies up to count bytes to destination and moves on by as many; the count copied.
    std::size_t read(void* destination, std::size_t count) noexcept;

    std::size_t position() const noexcept { return m_position; }
    std::size_t size() const noexcept { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_position = 0;
    std::size_t m_size = 0;
};

}   // namespace vzve9
