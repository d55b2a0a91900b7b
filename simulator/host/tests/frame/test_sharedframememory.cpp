/*
 * Checks a block of shared memory that holds two framebuffers, a selector, a counter, a lock and a
 * button table. frameOf builds the setup that create() takes; drawing then goes through
 * lcd_get_frame_buffer, which hands out the back buffer, and lcd_present, which makes it the front
 * one. The tests look at the result from two sides: as raw bytes through block() and the layout
 * offsets, and through a SharedFrameReader that opens the same memory by name. Order matters: a
 * reader can open the name only after create() and while the owning object lives.
 */
#include "frame/righost_sharedframememory.h"

#include "simlink_framememory.h"

#include "testsupport_logging.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

using righost::FrameSetup;
using righost::SharedFrameMemory;
namespace layout = SharedFrameLayout;

namespace {

FrameSetup frameOf(std::uint32_t width, std::uint32_t height, righost::PanelRect panel = {},
                   std::vector<SharedButton> buttons = {})
{
    // A panel with neither width nor height stands for the whole frame, so a test may leave it
    // out; its origin is replaced too. A panel with any size passes unchanged, which lets
    // RefusedSetups hand in origins outside the frame.
    if (panel.width == 0 && panel.height == 0)
        panel = {0, 0, width, height};
    return FrameSetup{width, height, panel, std::move(buttons)};
}

// Reads the number as stored in the header, without turning it into an address, so a test can
// compare the raw value.
std::int64_t fieldValue(const SharedFrameMemory& memory, std::size_t field)
{
    return loadField<std::int64_t>(memory.block() + field);
}

std::uint32_t counterOf(const SharedFrameMemory& memory)
{
    return loadField<std::uint32_t>(memory.block() + layout::CounterOffset);
}

std::uint8_t selectorOf(const SharedFrameMemory& memory)
{
    return memory.block()[layout::SelectorOffset];
}

// The buffer argument is the offset of a buffer's header from the block's start; the pixels begin
// BufferPixels bytes after it.
std::uint32_t* pixelsOf(const SharedFrameMemory& memory, std::uint64_t buffer)
{
    return reinterpret_cast<std::uint32_t*>(memory.block() + buffer + layout::BufferPixels);
}

std::size_t linesWith(const testsupport::RecordedLog& log, const std::string& text)
{
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    return static_cast<std::size_t>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

} // namespace

TEST(SharedFrameMemory, LayoutWithButtons)
{
    SharedFrameMemory memory;
    const std::vector<SharedButton> buttons = {{10, 20, 30, 40}, {0, 0, 1, 1}, {999, 599, 65535, 2}};
    memory.create(frameOf(1000, 600, {}, buttons));
    const SharedFrameGeometry& g = memory.geometry();
    // 1000 x 600 pixels of 4 bytes are 2400000, and 16 more bytes make the region. Two regions
    // take 4800032 bytes, and the table starts 40 bytes beyond that, at 4800072.
    EXPECT_EQ(g.bufferRegionSize, 2400016u);
    EXPECT_EQ(g.blockSize, 4800128u);
    EXPECT_EQ(g.buttonTable, 4800072u);

    // The fields do not hold offsets from the block's start. The table lies at 4800072, yet its
    // field holds 2 * 2400016 + 8 = 4800040, which is 32 less.
    EXPECT_EQ(fieldValue(memory, layout::BufferAField), 24);
    EXPECT_EQ(fieldValue(memory, layout::BufferBField), 2400016 + 16);
    EXPECT_EQ(fieldValue(memory, layout::ButtonTableField), 2 * 2400016 + 8);

    for (const std::uint64_t buffer : {g.bufferA, g.bufferB}) {
        const std::uint8_t* header = memory.block() + buffer;
        EXPECT_EQ(loadField<std::uint16_t>(header + layout::BufferWidth), 1000);
        EXPECT_EQ(loadField<std::uint16_t>(header + layout::BufferHeight), 600);
        // The stored stride is in bytes, 1000 * 4, and is 16 bits wide; lcd_get_frame_buffer
        // reports its stride in pixels instead.
        EXPECT_EQ(loadField<std::uint16_t>(header + layout::BufferStride), 4000);
        EXPECT_EQ(header[layout::BufferBitsPerPixel], 32);
        EXPECT_EQ(header[layout::BufferFlags], 0);
        EXPECT_EQ(loadField<std::uint32_t>(header + layout::BufferColour), 0u);
    }
    const std::uint8_t* table = memory.block() + g.buttonTable;
    EXPECT_EQ(loadField<std::uint32_t>(table), 3u);
    // The table opens with a 4-byte count, followed by rows of 12 bytes: four 16-bit values and a
    // 32-bit one. The third row therefore starts at 4 + 2 * 12 = 28.
    const std::uint8_t* third = table + 4 + 2 * 12;
    EXPECT_EQ(loadField<std::uint16_t>(third), 999);
    EXPECT_EQ(loadField<std::uint16_t>(third + 2), 599);
    EXPECT_EQ(loadField<std::uint16_t>(third + 4), 65535);
    EXPECT_EQ(loadField<std::uint16_t>(third + 6), 2);
    EXPECT_EQ(loadField<std::uint32_t>(third + 8), 0u);

    // The reader gets nothing but the name, so equal buttons show that it decodes the table as
    // create() wrote it.
    SharedFrameReader reader(memory.name());
    EXPECT_EQ(reader.blockSize(), 4800128u);
    EXPECT_EQ(reader.buttons(), buttons);
}

TEST(SharedFrameMemory, LayoutWithoutButtonsAndTheSetupLines)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    // The logger has to be in place before create(), which writes the three lines checked below.
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    SharedFrameMemory memory;
    memory.create(frameOf(1280, 720));
    EXPECT_EQ(memory.geometry().bufferRegionSize, 3686416u);
    EXPECT_EQ(memory.geometry().blockSize, 7372888u);
    // With no buttons the table still exists and holds its count of 0, so a reader can load the
    // count without a special case.
    EXPECT_EQ(loadField<std::uint32_t>(memory.block() + memory.geometry().buttonTable), 0u);
    EXPECT_TRUE(std::regex_match(memory.name(), std::regex("[0-9A-F]{32}"))) << memory.name();
    EXPECT_NE(SharedFrameMemory::newName(), memory.name());

    // An assertion, not an expectation, because the lines are indexed next. The exact count also
    // fails on an extra line during setup.
    ASSERT_EQ(log->lines.size(), 3u);
    EXPECT_NE(log->lines[0].find("<Info> :Initializing shared memory: " + memory.name()
                                 + " with 7372888 bytes for 2 framebuffers, 0 buttons."),
              std::string::npos)
        << log->lines[0];
    EXPECT_NE(log->lines[1].find("<Info> :Initializing shared memory offset pointers."), std::string::npos);
    EXPECT_NE(log->lines[2].find("<Info> :Initial background compositing."), std::string::npos);

    // Only this user may open it.
    struct stat status {};
    // On Linux a POSIX shared memory object shows up as a file under /dev/shm, which makes its
    // mode and size visible to stat.
    ASSERT_EQ(::stat(("/dev/shm/" + memory.name()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), 7372888u);
}

TEST(SharedFrameMemory, PresentSwapsTheBuffersAndCounts)
{
    SharedFrameMemory memory;
    memory.create(frameOf(64, 32));
    const SharedFrameGeometry& g = memory.geometry();
    EXPECT_EQ(counterOf(memory), 0u);
    // Selector 0 means A is in front, so drawing starts in B.
    EXPECT_EQ(selectorOf(memory), 0);

    std::uint32_t stride = 0;
    std::uint32_t* first = memory.lcd_get_frame_buffer(&stride);
    EXPECT_EQ(first, pixelsOf(memory, g.bufferB));
    // In pixels: a row of 64 pixels is 256 bytes, but the caller steps a uint32_t pointer.
    EXPECT_EQ(stride, 64u);
    memory.lcd_present();
    EXPECT_EQ(selectorOf(memory), 1);
    EXPECT_EQ(counterOf(memory), 1u);

    EXPECT_EQ(memory.lcd_get_frame_buffer(&stride), pixelsOf(memory, g.bufferA));
    memory.lcd_present();
    EXPECT_EQ(selectorOf(memory), 0);
    EXPECT_EQ(counterOf(memory), 2u);
    // The stride pointer is optional; null asks for the buffer alone.
    EXPECT_EQ(memory.lcd_get_frame_buffer(nullptr), pixelsOf(memory, g.bufferB));

    // The counter wraps.
    storeField(memory.block() + layout::CounterOffset, std::uint32_t{0xFFFFFFFF});
    memory.lcd_present();
    // 0xFFFFFFFF + 1 is 0 in 32 bits, so a reader may compare counters for being different, but
    // not for being larger.
    EXPECT_EQ(counterOf(memory), 0u);
}

TEST(SharedFrameMemory, PointerAtThePanelCorner)
{
    SharedFrameMemory memory;
    memory.create(frameOf(1000, 600, {100, 50, 800, 480}));
    std::uint32_t stride = 0;
    const std::uint32_t* corner = memory.lcd_get_frame_buffer(&stride);
    const std::uint8_t* start = memory.block() + memory.geometry().bufferB + layout::BufferPixels;
    // The returned pointer is the panel's top left pixel, not the frame's: 50 rows of 4000 bytes
    // plus 100 pixels of 4 bytes, 200400 bytes in.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(corner) - start, 50 * 4000 + 400);
    // The stride stays that of the frame, 1000, not the panel's 800; stepping by the panel's width
    // would shear the picture.
    EXPECT_EQ(stride, 1000u);
}

TEST(SharedFrameMemory, FrameLogStopsAfterSixteenCalls)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    SharedFrameMemory memory;
    memory.create(frameOf(8, 8));
    // Installed after create(), so that the setup lines stay out of the count.
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    for (int call = 0; call < 16; ++call)
        memory.lcd_get_frame_buffer(nullptr);
    ASSERT_EQ(log->lines.size(), 16u);
    EXPECT_NE(log->lines[0].find("<Info> :frame 0 bpp: 32"), std::string::npos) << log->lines[0];
    EXPECT_NE(log->lines[15].find("<Info> :frame 15 bpp: 32"), std::string::npos) << log->lines[15];
    memory.lcd_get_frame_buffer(nullptr);
    // The 17th call logs the notice in place of a frame line, and the calls after it add nothing.
    ASSERT_EQ(log->lines.size(), 17u);
    EXPECT_NE(log->lines[16].find("<Info> :stopping frame logging for performance."), std::string::npos);
    memory.lcd_get_frame_buffer(nullptr);
    for (int call = 0; call < 100; ++call)
        memory.lcd_get_frame_buffer(nullptr);
    EXPECT_EQ(log->lines.size(), 17u);
}

TEST(SharedFrameMemory, PresentMakesThePanelOpaqueOnly)
{
    // The panel reaches past the frame's right and bottom edges: the pass is clipped.
    SharedFrameMemory memory;
    memory.create(frameOf(16, 8, {4, 2, 20, 20}));
    std::uint32_t stride = 0;
    std::uint32_t* corner = memory.lcd_get_frame_buffer(&stride);
    // Steps back from the panel's corner to the frame's first pixel: 2 rows of 16 plus 4 is 36
    // pixels. This lets the test fill the area outside the panel as well.
    std::uint32_t* pixels = corner - (2 * stride + 4);
    for (std::uint32_t i = 0; i < 16 * 8; ++i)
        pixels[i] = 0x00123456;   // alpha 0 everywhere, outside the panel too
    memory.lcd_present();

    SharedFrameReader reader(memory.name());
    SharedFrame frame;
    ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);
    ASSERT_EQ(frame.width, 16);
    ASSERT_EQ(frame.height, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            // Of the 20 x 20 panel at (4, 2), columns 4 to 15 and rows 2 to 7 lie in the frame. A
            // pass without clipping would run from the end of one row into the left edge of the
            // next, where the pixels must keep alpha 0.
            const bool inPanel = x >= 4 && y >= 2;
            EXPECT_EQ(frame.pixels[y * 16 + x], inPanel ? 0xFF123456u : 0x00123456u) << x << "," << y;
        }
}

TEST(SharedFrameMemory, TheDesignerReadsTheFrontBufferThroughItsOwnMapping)
{
    SharedFrameMemory memory;
    memory.create(frameOf(4, 2));
    SharedFrameReader reader(memory.name());
    SharedFrame frame;
    ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);   // the initial background
    EXPECT_EQ(frame.counter, 0u);
    // The first front buffer is already painted, in opaque black, before anything is presented.
    EXPECT_EQ(frame.pixels, std::vector<std::uint32_t>(8, 0xFF000000));
    // Nothing was presented since the last copy, so the reader reports no new frame.
    EXPECT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Unchanged);

    // Round and index are mixed into the pixel, so a stale buffer shows up: pixel 3 of round 2 is
    // 0xFF000203. Three rounds take the reader through both buffers and back to the first.
    for (std::uint32_t round = 1; round <= 3; ++round) {
        std::uint32_t* pixels = memory.lcd_get_frame_buffer(nullptr);
        for (std::uint32_t i = 0; i < 8; ++i)
            pixels[i] = 0xFF000000 | (round << 8) | i;
        memory.lcd_present();
        ASSERT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Copied);
        EXPECT_EQ(frame.counter, round);
        for (std::uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(frame.pixels[i], 0xFF000000 | (round << 8) | i) << round;
        // Drawing the next frame does not touch what the designer reads.
        std::fill_n(memory.lcd_get_frame_buffer(nullptr), 8, 0xFFFFFFFF);
        EXPECT_EQ(reader.copyFrame(frame), SharedFrameReader::Result::Unchanged);
    }
}

TEST(SharedFrameMemory, AHeldLockSkipsTheSwapWithOneWarning)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    SharedFrameMemory memory;
    memory.create(frameOf(8, 4));
    // The lock is a word in the block, taken here from the same process, and nothing releases it
    // until the test does.
    ASSERT_TRUE(lockFrameMemory(memory.block()));   // a designer that died holding it

    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        memory.lcd_present();
        // The present waits the full time before it gives up. It then leaves selector and counter
        // alone, so a reader never sees half a swap.
        EXPECT_GE(std::chrono::steady_clock::now() - start, FrameLockWait);
        EXPECT_EQ(selectorOf(memory), 0);
        EXPECT_EQ(counterOf(memory), 0u);
    }
    // Two presents failed but one line was logged: the warning is held back until a present
    // succeeds again.
    EXPECT_EQ(linesWith(*log, "<Warning> :Shared frame memory: the lock stayed held for 100 ms"), 1u);

    unlockFrameMemory(memory.block());
    memory.lcd_present();
    EXPECT_EQ(selectorOf(memory), 1);
    EXPECT_EQ(counterOf(memory), 1u);
    // A present that got the lock also has to give it back, or the next one would stall on it.
    EXPECT_EQ(loadField<std::uint32_t>(memory.block() + layout::LockOffset), layout::Free);

    // A later stall warns again, once.
    ASSERT_TRUE(lockFrameMemory(memory.block()));
    memory.lcd_present();
    memory.lcd_present();
    // One line from the first stall and one from this one; the successful present in between armed
    // the warning again.
    EXPECT_EQ(linesWith(*log, "<Warning> :Shared frame memory"), 2u);
    unlockFrameMemory(memory.block());
}

TEST(SharedFrameMemory, RedrawRepaintsTheBackBufferBeforeTheNextDrawing)
{
    SharedFrameMemory memory;
    memory.create(frameOf(4, 4));
    const SharedFrameGeometry& g = memory.geometry();
    // Fills B with a colour that is not the background, so the repaint below is visible.
    std::fill_n(memory.lcd_get_frame_buffer(nullptr), 16, 0x11111111);
    memory.setBackgroundColour(0xAB123456);   // the top byte is no part of the colour
    memory.markRedraw();
    EXPECT_EQ(memory.block()[g.bufferA + layout::BufferFlags], layout::RedrawFlag);
    EXPECT_EQ(memory.block()[g.bufferB + layout::BufferFlags], layout::RedrawFlag);

    // Asking for the buffer does the pending repaint and clears that buffer's flag. Each buffer
    // has its own flag, as only the back one is painted here.
    const std::uint32_t* back = memory.lcd_get_frame_buffer(nullptr);   // B again: nothing presented
    EXPECT_EQ(back, pixelsOf(memory, g.bufferB));
    EXPECT_TRUE(std::all_of(back, back + 16, [](std::uint32_t p) { return p == 0xFF123456; }));
    EXPECT_EQ(memory.block()[g.bufferB + layout::BufferFlags], 0);
    // The header keeps the colour as given, top byte included; only the painted pixels get alpha
    // 0xFF.
    EXPECT_EQ(loadField<std::uint32_t>(memory.block() + g.bufferB + layout::BufferColour), 0xAB123456u);
    EXPECT_EQ(memory.block()[g.bufferA + layout::BufferFlags], layout::RedrawFlag);   // until A is drawn into

    memory.blitBackground(SharedFrameMemory::FrameBuffer::A);
    EXPECT_EQ(memory.block()[g.bufferA + layout::BufferFlags], 0);
    EXPECT_EQ(pixelsOf(memory, g.bufferA)[15], 0xFF123456u);
}

TEST(SharedFrameMemory, AFrameSinkSeesEachPresentedFrame)
{
    SharedFrameMemory memory;
    memory.create(frameOf(3, 2));
    std::vector<std::uint32_t> counters;
    std::vector<std::uint32_t> firstPixels;
    // The sink collects into the test's own vectors without a lock, and they are read right after
    // the second present, with no wait in between.
    memory.setFrameSink([&](const righost::FrameView& frame, std::uint32_t counter) {
        EXPECT_EQ(frame.width, 3u);
        EXPECT_EQ(frame.height, 2u);
        EXPECT_EQ(frame.stridePixels, 3u);
        counters.push_back(counter);
        firstPixels.push_back(frame.pixels[0]);
    });
    memory.lcd_get_frame_buffer(nullptr)[0] = 0x00000007;
    memory.lcd_present();
    memory.lcd_get_frame_buffer(nullptr)[0] = 0x00000008;
    memory.lcd_present();
    EXPECT_EQ(counters, (std::vector<std::uint32_t>{1, 2}));
    // The pixels were drawn with alpha 0 and arrive with 0xFF, so the sink runs after the pass
    // that makes the panel opaque.
    EXPECT_EQ(firstPixels, (std::vector<std::uint32_t>{0xFF000007, 0xFF000008}));
}

TEST(SharedFrameMemory, RefusedSetups)
{
    // A name fixed beforehand lets the test look for leftovers: after a refused create() no memory
    // may exist under it.
    const std::string name = SharedFrameMemory::newName();
    const struct
    {
        FrameSetup setup;
        const char* error;
    } cases[] = {
        {frameOf(16384, 10), "Frame size out of range"},
        {frameOf(10, 65536), "Frame size out of range"},
        {frameOf(10, 10, {10, 0, 5, 5}), "Panel origin outside the frame"},
        {frameOf(10, 10, {0, 10, 5, 5}), "Panel origin outside the frame"},
    };
    for (const auto& c : cases) {
        SharedFrameMemory memory;
        try {
            memory.create(c.setup, name);
            ADD_FAILURE() << c.error;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_FALSE(memory.created());
        EXPECT_THROW(SharedFrameReader{name}, boost::interprocess::interprocess_exception);
    }
    // The largest frame the 16-bit stride allows is accepted.
    EXPECT_EQ(SharedFrameGeometry::of(16383, 1, 0).stride(), 65532u);

    SharedFrameMemory memory;
    memory.create(frameOf(2, 2));
    try {
        memory.create(frameOf(2, 2));
        ADD_FAILURE() << "created twice";
    } catch (const std::logic_error& e) {
        // A second create() on a live object is a logic_error, unlike the invalid_argument of a
        // bad setup.
        EXPECT_STREQ(e.what(), "Shared memory already initialized");
    }
}

TEST(SharedFrameMemory, ATakenNameFailsAndLeavesTheOwnerAlone)
{
    SharedFrameMemory owner;
    owner.create(frameOf(2, 2));
    {
        // The inner scope ends before the check, so the destructor of the failed object has run by
        // then. It must not remove a name that it did not create.
        SharedFrameMemory second;
        EXPECT_THROW(second.create(frameOf(4, 4), owner.name()), boost::interprocess::interprocess_exception);
        EXPECT_FALSE(second.created());
    }
    SharedFrameReader reader(owner.name());
    EXPECT_EQ(reader.blockSize(), owner.geometry().blockSize);
}

TEST(SharedFrameMemory, RemovedWithTheObject)
{
    std::string name;
    {
        SharedFrameMemory memory;
        memory.create(frameOf(2, 2));
        name = memory.name();
        // Opening succeeds here, which shows that the failure below comes from the removal and not
        // from a wrong name.
        SharedFrameReader reader(name);
    }
    EXPECT_THROW(SharedFrameReader{name}, boost::interprocess::interprocess_exception);
}

TEST(SharedFrameMemory, PixelsThatAreNot32BitsAreRefused)
{
    SharedFrameMemory memory;
    memory.create(frameOf(2, 2));
    // B is the back buffer of a fresh memory, so its header is the one the next call checks.
    memory.block()[memory.geometry().bufferB + layout::BufferBitsPerPixel] = 16;
    try {
        memory.lcd_get_frame_buffer(nullptr);
        ADD_FAILURE() << "handed out a 16-bit buffer";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Expected RGBA output");
    }
}
