#include "base/vzve9_bytesource.h"

#include <algorithm>
#include <cstring>

namespace vzve9 {

void MemoryByteSource::init(const void* data, std::size_t size) noexcept
{
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = data ? size : 0;
    m_position = 0;
}

std::size_t MemoryByteSource::read(void* destination, std::size_t count) noexcept
{
    const std::size_t n = std::min(count, m_size - m_position);
    if (n != 0)
        std::memcpy(destination, m_data + m_position, n);
    m_position += n;
    return n;
}

}   // namespace vzve9
