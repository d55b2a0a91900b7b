// The flash block manager under the setup reader and the log memory. In the plug-in the
// setup already lies in the host's memory region 1, so the device stores nothing: it has no
// blocks, reads leave the caller's buffer as it was, and every answer is the fixed one below.
#pragma once

#include <cstdint>

namespace vzve9 {

constexpr std::uint32_t FlashPageBytes = 2048;
constexpr std::uint32_t FlashPagesPerBlock = 64;
constexpr std::uint32_t FlashSetupFirstBlock = 18;
constexpr std::uint32_t FlashSetupLastBlock = 222;
constexpr std::uint32_t FlashLogFirstBlock = 449;
constexpr std::uint32_t FlashLogLastBlock = 2047;

class FlashDevice
{
public:
    // The plug-in's device is of type 0; other types are the parts a display may be fitted with.
    explicit FlashDevice(std::uint8_t type = 0) noexcept : m_type(type) {}

    std::uint8_t type() const noexcept { return m_type; }
    std::uint32_t blockCount() const noexcept { return m_blockCount; }

    bool isBadBlock(std::uint32_t block) const noexcept;
    bool eraseBlock(std::uint32_t block) noexcept;
    // block + 1 while that is below the block count, else 0.
    std::uint32_t nextBlock(std::uint32_t block) const noexcept;
    // block + 1, or -1 past last.
    std::int32_t nextBlockUpTo(std::int32_t block, std::int32_t last) const noexcept;
    // block - 1; block 0 wraps to the block count - 1.
    std::uint32_t previousBlock(std::uint32_t block) const noexcept;
    bool readPage(std::uint32_t block, std::uint32_t page, std::uint8_t* buffer) const noexcept;
    // True for a block other than 0 below the block count; nothing is written.
    bool writePage(std::uint32_t block, std::uint32_t page, const std::uint8_t* data) noexcept;

private:
    std::uint8_t m_type = 0;
    std::uint32_t m_blockCount = 0;
};

}   // namespace vzve9
