#include "memory/righost_simmemory.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using righost::SimMemory;
using righost::SimMemoryRegions;

namespace {

std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

std::vector<std::uint8_t> readBack(SimMemoryRegions& regions, std::uint32_t region, std::uint32_t offset,
                                   std::uint32_t length)
{
    std::vector<std::uint8_t> bytes(length, 0x5A);
    regions.memRead(region, offset, bytes.data(), length);
    return bytes;
}

bool all(const std::vector<std::uint8_t>& bytes, std::uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

} // namespace

TEST(SimMemory, RegionsNeverShrinkAndGrowingStartsAfresh)
{
    SimMemoryRegions regions;
    regions.memCreate(5, 1024);
    const std::uint8_t data[] = {1, 2, 3, 4};
    regions.memWrite(5, 100, data, 4);

    regions.memCreate(5, 512);
    EXPECT_EQ(regions.region(5).size(), 1024u);
    EXPECT_EQ(readBack(regions, 5, 100, 4), std::vector<std::uint8_t>(data, data + 4));
    regions.memCreate(5, 1024);
    EXPECT_EQ(readBack(regions, 5, 100, 4), std::vector<std::uint8_t>(data, data + 4));

    regions.memCreate(5, 2048);
    EXPECT_EQ(regions.region(5).size(), 2048u);
    EXPECT_TRUE(all(readBack(regions, 5, 0, 2048), 0xFF));
}

TEST(SimMemory, FillByRegionNumber)
{
    const struct
    {
        std::uint32_t region;
        std::uint8_t fill;
    } cases[] = {{0, 0xFF}, {1, 0xFF}, {2, 0x00}, {3, 0x00}, {4, 0xFF}, {0xFFFFFFFF, 0xFF}};
    SimMemoryRegions regions;
    for (const auto& c : cases) {
        EXPECT_EQ(SimMemoryRegions::fillFor(c.region), c.fill) << c.region;
        regions.memCreate(c.region, 16);
        EXPECT_TRUE(all(readBack(regions, c.region, 0, 16), c.fill)) << c.region;
    }
    // A number near 2^32 is one more entry, not four thousand million.
    EXPECT_EQ(regions.count(), std::size(cases));
}

TEST(SimMemory, AccessesPastTheEndAreRefusedWithoutWrapAround)
{
    SimMemoryRegions regions;
    regions.memCreate(0, 1024);
    std::vector<std::uint8_t> buffer(8, 0x11);
    const struct
    {
        std::uint32_t offset;
        std::uint32_t length;
        bool fits;
    } cases[] = {
        {1020, 4, true}, {1021, 4, false}, {1024, 0, true}, {1025, 0, false}, {0, 1024, true}, {0, 1025, false},
        {0xFFFFFFFF, 2, false},        // offset + length wraps a 32-bit sum around to 1
        {2, 0xFFFFFFFF, false},
        {0xFFFFFFFC, 4, false},
    };
    for (const auto& c : cases) {
        const std::string at = std::to_string(c.offset) + " + " + std::to_string(c.length);
        if (c.fits) {
            std::vector<std::uint8_t> room(c.length);
            EXPECT_NO_THROW(regions.memRead(0, c.offset, room.data(), c.length)) << at;
            EXPECT_NO_THROW(regions.memWrite(0, c.offset, room.data(), c.length)) << at;
            EXPECT_NO_THROW(regions.memSet(0, c.offset, 0, c.length)) << at;
            continue;
        }
        EXPECT_EQ(errorOf([&] { regions.memRead(0, c.offset, buffer.data(), c.length); }), "SimMemory::read overrun")
            << at;
        EXPECT_EQ(errorOf([&] { regions.memWrite(0, c.offset, buffer.data(), c.length); }),
                  "SimMemory::write overrun")
            << at;
        EXPECT_EQ(errorOf([&] { regions.memSet(0, c.offset, 0x22, c.length); }), "SimMemory::set overrun") << at;
    }
    // Nothing was moved by a refused access: the caller's buffer and the region are as they were.
    EXPECT_TRUE(all(buffer, 0x11));
    EXPECT_TRUE(all(readBack(regions, 0, 1016, 8), 0x00));   // the fitting set of 0 above
    EXPECT_EQ(errorOf([&] { regions.memRead(9, 0, buffer.data(), 1); }), "SimMemory::read overrun");
}

TEST(SimMemory, SetUsesTheLowByteOfTheValue)
{
    SimMemoryRegions regions;
    regions.memCreate(2, 8);
    regions.memSet(2, 2, 0x1234ABu, 4);
    EXPECT_EQ(readBack(regions, 2, 0, 8), (std::vector<std::uint8_t>{0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0}));
}

TEST(SimMemory, PointersOnlyIntoMemoryRegions)
{
    SimMemoryRegions regions;
    const std::string refused = "File based NAND simulation does not allow pointer access";
    EXPECT_EQ(errorOf([&] { regions.memPointer(7); }), refused);   // never created
    regions.memCreate(8, 0);
    EXPECT_EQ(errorOf([&] { regions.memPointer(8); }), refused);   // size 0 creates nothing

    regions.memCreate(6, 32);
    std::uint8_t* first = regions.memPointer(6);
    first[3] = 0x42;
    EXPECT_EQ(readBack(regions, 6, 3, 1)[0], 0x42);
}

TEST(SimMemory, AboveSixtyFourMebibytesTheRegionIsFileBacked)
{
    SimMemoryRegions regions;
    regions.memCreate(0, 67108864);
    EXPECT_FALSE(regions.region(0).fileBacked());
    EXPECT_NE(regions.memPointer(0), nullptr);

    regions.memCreate(1, 67108865);
    SimMemory& large = regions.region(1);
    EXPECT_TRUE(large.fileBacked());
    EXPECT_EQ(large.size(), 65u * 1048576u);
    EXPECT_EQ(errorOf([&] { regions.memPointer(1); }), "File based NAND simulation does not allow pointer access");

    // The same checks and operations reach the file.
    const std::uint8_t data[] = {9, 8, 7};
    regions.memWrite(1, 67108863, data, 3);
    EXPECT_EQ(readBack(regions, 1, 67108863, 3), std::vector<std::uint8_t>(data, data + 3));
    EXPECT_EQ(large.fileStore().pagePosition(63), 0u);
    EXPECT_EQ(large.fileStore().pagePosition(64), 1048576u);
    EXPECT_EQ(errorOf([&] { regions.memRead(1, 65u * 1048576u - 1, nullptr, 2); }), "SimMemory::read overrun");

    // Growing a file-backed region makes a new file.
    regions.memCreate(1, 70000000);
    EXPECT_TRUE(all(readBack(regions, 1, 67108863, 3), 0xFF));
}

TEST(SimMemory, FileBackedRegionWithoutTemporarySpace)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp("TMPDIR", (dir / "missing").string());
    SimMemoryRegions regions;
    regions.memCreate(4, 16);
    EXPECT_EQ(errorOf([&] { regions.memCreate(4, 67108865); }), "CreateTempFile failed");
    EXPECT_EQ(regions.region(4).size(), 0u);
    std::uint8_t byte = 0;
    EXPECT_EQ(errorOf([&] { regions.memRead(4, 0, &byte, 1); }), "SimMemory::read overrun");
}

TEST(SimMemory, SetupRegionIsSizedOnceFromTheAnswer)
{
    SimMemoryRegions regions;
    int asked = 0;
    const auto answer = [&asked](std::uint32_t size) {
        return [&asked, size] {
            ++asked;
            return size;
        };
    };
    // No answer: the region stays empty and is asked again next time.
    EXPECT_EQ(regions.setupRegion(answer(0)).size(), 0u);
    const std::uint8_t block[] = {1};
    EXPECT_EQ(errorOf([&] { regions.setupRegion(answer(0)).write(0, block, 1); }), "SimMemory::write overrun");
    EXPECT_EQ(asked, 2);

    SimMemory& setup = regions.setupRegion(answer(4096));
    EXPECT_EQ(&setup, &regions.region(SimMemoryRegions::SetupRegion));
    EXPECT_EQ(setup.size(), 4096u);
    EXPECT_FALSE(setup.fileBacked());
    EXPECT_TRUE(all(readBack(regions, 1, 0, 4096), 0xFF));
    EXPECT_EQ(regions.setupRegion(answer(8192)).size(), 4096u);
    EXPECT_EQ(asked, 3);
}
