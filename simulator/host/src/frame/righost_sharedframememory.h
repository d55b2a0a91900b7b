// The host's side of the shared frame memory: it creates the named block (layout in
// simlink_framememory.h), hands the plug-in the back buffer to draw into and publishes it on
// present by swapping the buffers under the lock. The block is removed by name when this
// object goes. Main thread only; the designer's copies are the only other access.
//
// The geometry (frame size, panel, buttons) is kept here as set up: nothing the designer
// could write into the block moves a pointer the plug-in gets.
#pragma once

#include "simlink_framememory.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace righost {

// The display panel inside the frame, in frame pixels.
struct PanelRect
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct FrameSetup
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PanelRect panel;
    std::vector<SharedButton> buttons;
};

// A presented frame, for the standalone run's picture of it.
struct FrameView
{
    const std::uint32_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stridePixels = 0;
};

class SharedFrameMemory
{
public:
    // Gets each presented frame with the new counter, after the swap (the buffer is then the
    // front one, which the plug-in no longer draws into).
    using FrameSink = std::function<void(const FrameView& frame, std::uint32_t counter)>;

    // The frame log covers this many calls of lcd_get_frame_buffer.
    static constexpr std::uint32_t LoggedFrames = 16;

    SharedFrameMemory() = default;
    // Unmaps the block and removes its name, when this object created it.
    ~SharedFrameMemory();
    SharedFrameMemory(const SharedFrameMemory&) = delete;
    SharedFrameMemory& operator=(const SharedFrameMemory&) = delete;

    // 32 upper-case hexadecimal digits of a new UUID.
    static std::string newName();

    // Creates the block (read and write for this user only), maps it and fills it: header,
    // both frame buffers filled with the background colour, the button table. Throws
    // std::logic_error "Shared memory already initialized" on a second call,
    // std::invalid_argument for a frame beyond the 16-bit fields or a panel whose corner lies
    // outside the frame, and the interprocess library's error when the name is taken or the
    // memory cannot be had.
    void create(const FrameSetup& setup, const std::string& name = newName());

    // The pixel at the panel's top-left corner in the back buffer, and the stride in pixels.
    // Repaints the back buffer first when its redraw flag is set. Throws std::logic_error
    // "Expected RGBA output" when the buffer's pixels are not 32 bits.
    std::uint32_t* lcd_get_frame_buffer(std::uint32_t* stride);
    // Makes the panel in the back buffer opaque, then swaps the buffers and counts the frame
    // under the lock. When the lock stays held for the bounded wait the swap is skipped, with
    // one Warning until a swap succeeds again.
    void lcd_present();

    // Both buffers repaint their background before the plug-in draws into them again.
    void markRedraw();
    enum class FrameBuffer
    {
        A,
        B,
    };
    // Fills the buffer with the background colour, opaque, and clears its redraw flag.
    void blitBackground(FrameBuffer which);
    // 0x00RRGGBB; used from the next repaint on.
    void setBackgroundColour(std::uint32_t colour) { m_backgroundColour = colour; }

    // Standalone runs only: where presented frames go besides the block.
    void setFrameSink(FrameSink sink) { m_sink = std::move(sink); }

    bool created() const { return m_block != nullptr; }
    const std::string& name() const { return m_name; }
    const SharedFrameGeometry& geometry() const { return m_geometry; }
    std::uint8_t* block() const { return m_block; }
    std::uint32_t frameBufferCalls() const { return m_frameBufferCalls; }

private:
    std::uint64_t backBuffer() const;
    void blitAt(std::uint64_t buffer);
    std::uint32_t* pixelsOf(std::uint64_t buffer) const;

    std::string m_name;
    bool m_ownsName = false;
    SharedFrameGeometry m_geometry;
    PanelRect m_panel;
    boost::interprocess::mapped_region m_region;
    std::uint8_t* m_block = nullptr;
    std::uint32_t m_backgroundColour = 0;
    std::uint32_t m_frameBufferCalls = 0;
    bool m_lockWarned = false;
    FrameSink m_sink;
};

} // namespace righost
