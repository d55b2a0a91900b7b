#include "core/kelm_blockarena.h"

#include <algorithm>

namespace kelm {

BlockArena::BlockArena(std::uint32_t minimumBlockSize, std::size_t tableGrowth)
    : m_minimumBlockSize(minimumBlockSize)
    , m_tableGrowth(std::max<std::size_t>(tableGrowth, 1))
{
}

void BlockArena::addBlock(std::size_t bytes)
{
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.capacity() + m_tableGrowth);
    const std::size_t size = std::max<std::size_t>(bytes, m_minimumBlockSize);
    Block block{std::make_unique<std::byte[]>(size), size};
    m_cursor = block.data.get();
    m_remaining = size;
    m_blocks.push_back(std::move(block));
}

void* BlockArena::allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes == 0)
        return nullptr;
    alignment = std::max<std::size_t>(alignment, 1);
    for (;;) {
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(m_cursor) % alignment;
        const std::size_t padding = (alignment - misalignment) % alignment;
        if (m_cursor != nullptr && m_remaining >= bytes && m_remaining - bytes >= padding) {
            std::byte* result = m_cursor + padding;
            m_cursor += bytes + padding;
            m_remaining -= bytes + padding;
            return result;
        }
        // Room for the worst padding, so one new block always suffices.
        addBlock(bytes + alignment - 1);
    }
}

} // namespace kelm
