/*
 * Answers block and page requests from the block count alone, without storing anything or touching
 * the caller's buffer.
 */
#include "system/vzve9_flashdevice.h"

namespace vzve9 {

bool FlashDevice::isBadBlock(std::uint32_t) const noexcept
{
    return false;
}

bool FlashDevice::eraseBlock(std::uint32_t) noexcept
{
    return true;
}

std::uint32_t FlashDevice::nextBlock(std::uint32_t block) const noexcept
{
    // Widened to 64 bits so that block 0xFFFFFFFF cannot wrap to 0 before the comparison. With a
    // block count of 0 the answer is 0 for every block.
    return std::uint64_t{block} + 1 < m_blockCount ? block + 1 : 0;
}

std::int32_t FlashDevice::nextBlockUpTo(std::int32_t block, std::int32_t last) const noexcept
{
    const std::int64_t next = std::int64_t{block} + 1;
    return next > last ? -1 : static_cast<std::int32_t>(next);
}

std::uint32_t FlashDevice::previousBlock(std::uint32_t block) const noexcept
{
    return block == 0 ? m_blockCount - 1 : block - 1;
}

bool FlashDevice::readPage(std::uint32_t, std::uint32_t, std::uint8_t*) const noexcept
{
    return true;
}

bool FlashDevice::writePage(std::uint32_t block, std::uint32_t, const std::uint8_t*) noexcept
{
    return block != 0 && block < m_blockCount;
}

}   // namespace vzve9
