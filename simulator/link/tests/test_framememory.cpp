#include "simlink_framememory.h"

#include "data/kelm_uuid.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace bip = boost::interprocess;
namespace layout = SharedFrameLayout;

namespace {

// A block made by hand, as a host would lay it out, under a fresh name; removed with the object.
class HandMadeBlock
{
public:
    HandMadeBlock(std::uint32_t width, std::uint32_t height, std::vector<SharedButton> buttons = {})
        : m_name(kelm::Uuid(kelm::Uuid::Create).toPacked()),
          m_geometry(SharedFrameGeometry::of(width, height, static_cast<std::uint32_t>(buttons.size())))
    {
        bip::shared_memory_object object(bip::create_only, m_name.c_str(), bip::read_write);
        object.truncate(static_cast<bip::offset_t>(m_geometry.blockSize));
        m_region = bip::mapped_region(object, bip::read_write);
        setOffsetTarget(block(), layout::BufferAField, m_geometry.bufferA);
        setOffsetTarget(block(), layout::BufferBField, m_geometry.bufferB);
        setOffsetTarget(block(), layout::ButtonTableField, m_geometry.buttonTable);
        for (const std::uint64_t buffer : {m_geometry.bufferA, m_geometry.bufferB}) {
            storeField(block() + buffer + layout::BufferWidth, static_cast<std::uint16_t>(width));
            storeField(block() + buffer + layout::BufferHeight, static_cast<std::uint16_t>(height));
            storeField(block() + buffer + layout::BufferStride, static_cast<std::uint16_t>(4 * width));
            block()[buffer + layout::BufferBitsPerPixel] = layout::BitsPerPixel;
        }
        storeField(block() + m_geometry.buttonTable, static_cast<std::uint32_t>(buttons.size()));
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            std::uint8_t* record = block() + m_geometry.buttonTable + 4 + 12 * i;
            storeField(record, buttons[i].x);
            storeField(record + 2, buttons[i].y);
            storeField(record + 4, buttons[i].width);
            storeField(record + 6, buttons[i].height);
        }
    }
    ~HandMadeBlock() { bip::shared_memory_object::remove(m_name.c_str()); }

    std::uint8_t* block() const { return static_cast<std::uint8_t*>(m_region.get_address()); }
    const std::string& name() const { return m_name; }
    const SharedFrameGeometry& geometry() const { return m_geometry; }

    std::uint32_t* pixels(std::uint64_t buffer) const
    {
        return reinterpret_cast<std::uint32_t*>(block() + buffer + layout::BufferPixels);
    }
    void setCounter(std::uint32_t counter) const { storeField(block() + layout::CounterOffset, counter); }

private:
    std::string m_name;
    SharedFrameGeometry m_geometry;
    bip::mapped_region m_region;
};

} // namespace

TEST(SharedFrameGeometry, SizesAndPlaces)
{
    const struct
    {
        std::uint32_t width, height, buttons;
        std::uint64_t s, table, size;
    } cases[] = {
        {1000, 600, 3, 2400016, 4800072, 4800128},
        {1280, 720, 0, 3686416, 7372872, 7372888},
        {1, 1, 0, 24, 88, 104},           // 4 + 16 = 20, padded to 24
        {0, 0, 1, 16, 72, 104},           // 12 + 16 = 28, padded to 32
        {16383, 65535, 0, 4294639640, 8589279320, 8589279336},   // 64-bit sizes throughout
    };
    for (const auto& c : cases) {
        const SharedFrameGeometry g = SharedFrameGeometry::of(c.width, c.height, c.buttons);
        EXPECT_EQ(g.bufferRegionSize, c.s) << c.width << "x" << c.height;
        EXPECT_EQ(g.bufferA, 40u);
        EXPECT_EQ(g.bufferB, 40 + c.s);
        EXPECT_EQ(g.buttonTable, c.table) << c.width << "x" << c.height;
        EXPECT_EQ(g.blockSize, c.size) << c.width << "x" << c.height;
        EXPECT_EQ(g.bufferRegionSize % 8, 0u);
        EXPECT_EQ(g.blockSize % 8, 0u);
    }
    EXPECT_THROW(SharedFrameGeometry::of(16384, 1, 0), std::invalid_argument);
    EXPECT_THROW(SharedFrameGeometry::of(1, 65536, 0), std::invalid_argument);
}

TEST(SharedFrameOffsets, SelfRelativeAndChecked)
{
    std::vector<std::uint8_t> block(128, 0);
    setOffsetTarget(block.data(), layout::BufferAField, 40);
    EXPECT_EQ(loadField<std::int64_t>(block.data() + 16), 24);
    EXPECT_EQ(offsetTarget(block.data(), block.size(), layout::BufferAField, 12), 40u);

    const struct
    {
        std::int64_t value;
        std::uint64_t minimum;
        std::optional<std::uint64_t> target;
    } cases[] = {
        {layout::NoTarget, 0, std::nullopt},
        {-16, 0, 0u},                          // the block's first byte
        {-17, 0, std::nullopt},                // before it
        {112, 0, 128u},                        // the end, for an empty target
        {112, 1, std::nullopt},
        {100, 12, 116u},
        {101, 12, std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), 0, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        storeField(block.data() + 16, c.value);
        EXPECT_EQ(offsetTarget(block.data(), block.size(), 16, c.minimum), c.target) << c.value;
    }
    EXPECT_EQ(offsetTarget(block.data(), 8, 0, 16), std::nullopt);   // a target larger than the block
}

TEST(SharedFrameLock, TakenOnceAndWaitedForBoundedly)
{
    alignas(8) std::uint8_t block[layout::HeaderSize] = {};
    ASSERT_TRUE(lockFrameMemory(block, std::chrono::milliseconds(0)));
    EXPECT_EQ(loadField<std::uint32_t>(block + layout::LockOffset), layout::Held);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lockFrameMemory(block, std::chrono::milliseconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    unlockFrameMemory(block);
    EXPECT_EQ(loadField<std::uint32_t>(block + layout::LockOffset), layout::Free);
    // Releasing a free word leaves it free; a word of any other value is nobody's to release.
    unlockFrameMemory(block);
    EXPECT_EQ(loadField<std::uint32_t>(block + layout::LockOffset), layout::Free);
    storeField(block + layout::LockOffset, std::uint32_t{7});
    unlockFrameMemory(block);
    EXPECT_EQ(loadField<std::uint32_t>(block + layout::LockOffset), 7u);
    EXPECT_FALSE(lockFrameMemory(block, std::chrono::milliseconds(0)));
}

TEST(SharedFrameReader, CopiesTheFrontBufferBySelector)
{
    HandMadeBlock host(3, 2, {{1, 2, 3, 4}});
    const SharedFrameGeometry& g = host.geometry();
    for (std::uint32_t i = 0; i < 6; ++i) {
        host.pixels(g.bufferA)[i] = 0xA0000000 + i;
        host.pixels(g.bufferB)[i] = 0xB0000000 + i;
    }
    SharedFrameReader reader(host.name());
    EXPECT_EQ(reader.buttons(), (std::vector<SharedButton>{{1, 2, 3, 4}}));

    SharedFrame frame;
    ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);   // selector 0: A
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(frame.pixels[5], 0xA0000005u);
    EXPECT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Unchanged);

    host.block()[layout::SelectorOffset] = 1;
    host.setCounter(1);
    ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);
    EXPECT_EQ(frame.counter, 1u);
    EXPECT_EQ(frame.pixels[0], 0xB0000000u);
    EXPECT_EQ(loadField<std::uint32_t>(host.block() + layout::LockOffset), layout::Free);
}

TEST(SharedFrameReader, RowsFollowTheStride)
{
    HandMadeBlock host(2, 2);
    // A stride of 12 bytes for 2 pixels: the third word of each row is padding.
    storeField(host.block() + host.geometry().bufferA + layout::BufferStride, std::uint16_t{12});
    std::uint32_t* pixels = host.pixels(host.geometry().bufferA);
    pixels[0] = 1;
    pixels[1] = 2;
    pixels[2] = 99;
    pixels[3] = 3;
    pixels[4] = 4;
    SharedFrameReader reader(host.name());
    SharedFrame frame;
    ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);
    EXPECT_EQ(frame.pixels, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(SharedFrameReader, AHeldLockMakesItBusy)
{
    HandMadeBlock host(2, 2);
    ASSERT_TRUE(lockFrameMemory(host.block()));
    SharedFrameReader reader(host.name());
    SharedFrame frame;
    EXPECT_EQ(reader.copyFrame(frame, std::chrono::milliseconds(20)), SharedFrameReader::Result::Busy);
    unlockFrameMemory(host.block());
    EXPECT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);
}

// Whatever a broken or hostile host writes into the header, the reader copies nothing from
// outside the block and says so.
TEST(SharedFrameReader, HeadersPointingOutsideTheBlockAreInvalid)
{
    const struct
    {
        const char* what;
        std::size_t at;   // from the front buffer A; SIZE_MAX: the header's field below
        std::size_t headerField;
        std::int64_t value;
    } cases[] = {
        {"front buffer offset past the end", SIZE_MAX, layout::BufferAField, 1 << 20},
        {"front buffer offset before the start", SIZE_MAX, layout::BufferAField, -100},
        {"front buffer none", SIZE_MAX, layout::BufferAField, layout::NoTarget},
        {"selector 2", SIZE_MAX, layout::SelectorOffset, 2},
        {"height beyond the block", layout::BufferHeight, 0, 60000},
        {"width beyond the block", layout::BufferWidth, 0, 60000},
        {"stride below the row", layout::BufferStride, 0, 4},
    };
    for (const auto& c : cases) {
        HandMadeBlock host(4, 4);
        if (c.at == SIZE_MAX && c.headerField == layout::SelectorOffset)
            host.block()[layout::SelectorOffset] = static_cast<std::uint8_t>(c.value);
        else if (c.at == SIZE_MAX)
            storeField(host.block() + c.headerField, c.value);
        else
            storeField(host.block() + host.geometry().bufferA + c.at, static_cast<std::uint16_t>(c.value));
        SharedFrameReader reader(host.name());
        SharedFrame frame;
        frame.pixels = {42};
        EXPECT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Invalid) << c.what;
        EXPECT_EQ(frame.pixels, std::vector<std::uint32_t>{42}) << c.what;
        EXPECT_EQ(loadField<std::uint32_t>(host.block() + layout::LockOffset), layout::Free) << c.what;
    }
}

TEST(SharedFrameReader, AButtonTableThatDoesNotFitIsEmpty)
{
    HandMadeBlock host(2, 2, {{1, 1, 1, 1}});
    SharedFrameReader reader(host.name());
    storeField(host.block() + host.geometry().buttonTable, std::uint32_t{1000});
    EXPECT_TRUE(reader.buttons().empty());
    storeField(host.block() + layout::ButtonTableField, layout::NoTarget);
    EXPECT_TRUE(reader.buttons().empty());
}

TEST(SharedFrameReader, NoBlockOfThatName)
{
    EXPECT_THROW(SharedFrameReader(kelm::Uuid(kelm::Uuid::Create).toPacked()), bip::interprocess_exception);
}
