#include "support/test_setupfixture.h"

#include "document/setup_nodearena.h"

#include "storage_items.h"
#include "storage_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using setuptest::addChild;

namespace {

struct Block
{
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
};

bool holdsFill(const Block& block)
{
    return std::all_of(block.at, block.at + block.size, [&](unsigned char byte) { return byte == block.fill; });
}

} // namespace

// Blocks of every size class, from several arenas, written whole and freed in random order:
// an overlap or a chunk freed while a block of it lives shows as a changed byte (and to the
// sanitizer as a use after free).
TEST(SetupNodeArenaTest, BlocksAreAlignedDisjointAndOutliveTheirArena)
{
    const std::size_t sizes[] = {1, 8, 24, 100, 200, 500, SetupNodeArena::FirstChunkBytes - 16,
                                 SetupNodeArena::FirstChunkBytes, 5000, SetupNodeArena::MaxChunkBytes,
                                 SetupNodeArena::MaxChunkBytes + 1};
    std::mt19937 random(7);
    std::vector<Block> blocks;
    unsigned char fill = 1;
    for (int arenaNumber = 0; arenaNumber < 3; ++arenaNumber) {
        SetupNodeArena arena;
        for (int round = 0; round < 40; ++round) {
            for (const std::size_t size : sizes) {
                auto* at = static_cast<unsigned char*>(round % 5 == 4 ? SetupNodeArena::allocateSingle(size)
                                                                      : arena.allocate(size));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignof(std::max_align_t), 0u) << size;
                std::memset(at, fill, size);
                blocks.push_back({at, size, fill});
                fill = static_cast<unsigned char>(fill % 250 + 1);
            }
        }
        // Half the blocks go while the arena still fills its chunk.
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (std::size_t left = blocks.size() / 2; left > 0; --left) {
            ASSERT_TRUE(holdsFill(blocks.back())) << blocks.back().size;
            SetupNodeArena::deallocate(blocks.back().at);
            blocks.pop_back();
        }
    }
    for (const Block& block : blocks)
        ASSERT_TRUE(holdsFill(block)) << block.size;
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (const Block& block : blocks)
        SetupNodeArena::deallocate(block.at);
    SetupNodeArena::deallocate(nullptr);
}

// Nodes made by one load share chunks; a few held past their setup must stay whole while the
// rest of their chunks' nodes go and other loads reuse the heap.
TEST(SetupNodeArenaTest, NodesHeldPastTheirSetupStayWhole)
{
    constexpr std::int32_t Gauges = 3000;
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item setup = addChild(OB5_getRoot(storage->session().handle()), 23);
    ASSERT_EQ(OB5_appendItems(setup, TID_GAUGE, Gauges), OB5_OK);
    for (std::int32_t index = 0; index < Gauges; index += 3)
        ASSERT_EQ(OB5_appendItems(OB5_getItem(setup, TID_GAUGE, index), TID_REFERENCE, 1 + index % 2), OB5_OK);
    auto model = std::make_unique<SetupModel>(std::move(storage));

    struct Held
    {
        kelm::RCPtr<SetupItemImpl> item;
        kelm::RCPtr<SetupGroupImpl> group;
        std::uint16_t typeId;
        std::int32_t groupSize;
    };
    std::vector<Held> held;
    const kelm::RCPtr<SetupItemImpl> top = model->setupItem();
    for (std::int32_t index = 0; index < Gauges; index += 211) {
        kelm::RCPtr<SetupItemImpl> gauge = top->implChildAt(TID_GAUGE, index);
        ASSERT_TRUE(gauge);
        kelm::RCPtr<SetupItemImpl> record = gauge->implChildAt(TID_REFERENCE, 0);
        if (record) {
            held.push_back({record, kelm::RCPtr<SetupGroupImpl>(record->group()), TID_REFERENCE,
                            record->group()->size()});
        }
        held.push_back({gauge, nullptr, TID_GAUGE, 0});
    }
    ASSERT_GT(held.size(), 10u);
    model.reset();
    // Other loads take the heap the freed nodes left.
    for (int again = 0; again < 2; ++again) {
        auto other = std::make_unique<ObsidiaUndoProxy>();
        const OB5_Item otherSetup = addChild(OB5_getRoot(other->session().handle()), 23);
        ASSERT_EQ(OB5_appendItems(otherSetup, TID_SCALAR, Gauges), OB5_OK);
        SetupModel reused(std::move(other));
        EXPECT_EQ(reused.setupItem()->childCount(TID_SCALAR), Gauges);
    }
    for (const Held& node : held) {
        EXPECT_FALSE(node.item->isAttached());
        EXPECT_EQ(node.item->typeId(), node.typeId);
        if (node.group) {
            EXPECT_EQ(node.group->typeId(), node.typeId);
            EXPECT_EQ(node.group->size(), node.groupSize);
            EXPECT_EQ(node.group->indexOf(node.item.get()), 0);
        }
    }
    // Dropped in an order unlike the load's.
    std::reverse(held.begin(), held.end());
    held.clear();
}
