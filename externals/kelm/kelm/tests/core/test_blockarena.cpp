/*
 * Checks that BlockArena hands out aligned pieces that do not overlap, and that it adds blocks as
 * they fill.
 */
#include "core/kelm_blockarena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(BlockArena, AlignsAndAddsBlocksWhenFull)
{
    kelm::BlockArena arena(64, 1);
    // A request for zero bytes gives null and creates no block.
    EXPECT_EQ(arena.allocate(0, 8), nullptr);
    EXPECT_EQ(arena.blockCount(), 0u);

    std::vector<std::byte*> pieces;
    // Six pieces of 24 bytes need 144, more than 64 bytes can hold. Alignment 3 is no power of
    // two, yet the address must divide by it; 0 is kept out of the modulo.
    for (std::size_t alignment : {1u, 8u, 16u, 64u, 0u, 3u}) {
        auto* piece = static_cast<std::byte*>(arena.allocate(24, alignment));
        ASSERT_NE(piece, nullptr);
        if (alignment > 1) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignment, 0u) << alignment;
        }
        std::memset(piece, static_cast<int>(pieces.size()), 24);
        pieces.push_back(piece);
    }
    // Each piece keeps its bytes: no two overlap.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t b = 0; b < 24; ++b)
            EXPECT_EQ(static_cast<std::size_t>(pieces[i][b]), i);
    }
    EXPECT_GT(arena.blockCount(), 1u);

    // A request larger than the minimum gets a block of its own size.
    auto* big = static_cast<std::byte*>(arena.allocate(1000, 1));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAB, 1000);
}
