// Many small allocations that all live as long as their owner: the definition library
// parks its parsed texts here instead of allocating each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {

class BlockArena
{
public:
    // tableGrowth: how many block entries the table grows by when full.
    explicit BlockArena(std::uint32_t minimumBlockSize = 4096, std::size_t tableGrowth = 16);
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // A block of at least the minimum size becomes the current one; the rest of the old
    // block is not used again.
    void addBlock(std::size_t bytes);

    // Memory for bytes at a multiple of alignment (below 2: any address); null for 0 bytes.
    // Valid until the arena is destroyed.
    void* allocate(std::size_t bytes, std::size_t alignment = 1);

    std::size_t blockCount() const { return m_blocks.size(); }

private:
    struct Block
    {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0;
    };

    std::uint32_t m_minimumBlockSize;
    std::size_t m_tableGrowth;
    std::vector<Block> m_blocks;
    std::byte* m_cursor = nullptr;
    std::size_t m_remaining = 0;
};

} // namespace kelm
