#include "frame/righost_sharedframememory.h"

#include "foundation/righost_log.h"

#include "data/kelm_uuid.h"

#include <boost/interprocess/permissions.hpp>

#include <algorithm>
#include <stdexcept>

namespace bip = boost::interprocess;
using namespace SharedFrameLayout;

namespace righost {

namespace {

constexpr unsigned OwnerReadWrite = 0600;
constexpr std::uint32_t FrameBufferCount = 2;

} // namespace

SharedFrameMemory::~SharedFrameMemory()
{
    m_region = bip::mapped_region();
    m_block = nullptr;
    if (m_ownsName)
        bip::shared_memory_object::remove(m_name.c_str());
}

std::string SharedFrameMemory::newName()
{
    return kelm::Uuid(kelm::Uuid::Create).toPacked();
}

void SharedFrameMemory::create(const FrameSetup& setup, const std::string& name)
{
    if (created())
        throw std::logic_error("Shared memory already initialized");
    const SharedFrameGeometry geometry = SharedFrameGeometry::of(
        setup.width, setup.height, static_cast<std::uint32_t>(setup.buttons.size()));
    const PanelRect& panel = setup.panel;
    const bool cornerInside = (panel.x < setup.width && panel.y < setup.height) || (panel.x == 0 && panel.y == 0);
    if (!cornerInside)
        throw std::invalid_argument("Panel origin outside the frame");

    logInfo("Initializing shared memory: ", name, " with ", geometry.blockSize, " bytes for ", FrameBufferCount,
            " framebuffers, ", geometry.buttonCount, " buttons.");

    bip::permissions permissions;
    permissions.set_permissions(OwnerReadWrite);
    bip::shared_memory_object object(bip::create_only, name.c_str(), bip::read_write, permissions);
    m_name = name;
    m_ownsName = true;
    object.truncate(static_cast<bip::offset_t>(geometry.blockSize));   // every byte 0
    m_region = bip::mapped_region(object, bip::read_write);
    m_block = static_cast<std::uint8_t*>(m_region.get_address());
    m_geometry = geometry;
    m_panel = panel;

    std::fill_n(m_block, SelectorOffset + 1, std::uint8_t{0});
    for (const std::size_t field : {BufferAField, BufferBField, ButtonTableField})
        storeField(m_block + field, NoTarget);

    logInfo("Initializing shared memory offset pointers.");
    // Nobody knows the name yet, so the lock is free.
    lockFrameMemory(m_block);
    setOffsetTarget(m_block, BufferAField, geometry.bufferA);
    setOffsetTarget(m_block, BufferBField, geometry.bufferB);
    setOffsetTarget(m_block, ButtonTableField, geometry.buttonTable);
    for (const std::uint64_t buffer : {geometry.bufferA, geometry.bufferB}) {
        std::uint8_t* header = m_block + buffer;
        storeField(header + BufferWidth, static_cast<std::uint16_t>(geometry.width));
        storeField(header + BufferHeight, static_cast<std::uint16_t>(geometry.height));
        storeField(header + BufferStride, static_cast<std::uint16_t>(geometry.stride()));
        header[BufferBitsPerPixel] = BitsPerPixel;
        header[BufferFlags] = 0;
        storeField(header + BufferColour, std::uint32_t{0});
    }
    std::uint8_t* table = m_block + geometry.buttonTable;
    storeField(table, geometry.buttonCount);
    for (std::size_t i = 0; i < setup.buttons.size(); ++i) {
        std::uint8_t* record = table + ButtonCountSize + ButtonRecordSize * i;
        const SharedButton& button = setup.buttons[i];
        storeField(record, button.x);
        storeField(record + 2, button.y);
        storeField(record + 4, button.width);
        storeField(record + 6, button.height);
    }

    logInfo("Initial background compositing.");
    blitAt(geometry.bufferA);
    blitAt(geometry.bufferB);
    unlockFrameMemory(m_block);
}

std::uint64_t SharedFrameMemory::backBuffer() const
{
    return m_block[SelectorOffset] == 1 ? m_geometry.bufferA : m_geometry.bufferB;
}

std::uint32_t* SharedFrameMemory::pixelsOf(std::uint64_t buffer) const
{
    return reinterpret_cast<std::uint32_t*>(m_block + buffer + BufferPixels);
}

std::uint32_t* SharedFrameMemory::lcd_get_frame_buffer(std::uint32_t* stride)
{
    if (!created())
        throw std::logic_error("Shared memory not initialized");
    const std::uint64_t buffer = backBuffer();
    std::uint8_t* header = m_block + buffer;
    const std::uint8_t bitsPerPixel = header[BufferBitsPerPixel];
    if (m_frameBufferCalls < LoggedFrames)
        logInfo("frame ", m_frameBufferCalls, " bpp: ", static_cast<unsigned>(bitsPerPixel));
    else if (m_frameBufferCalls == LoggedFrames)
        logInfo("stopping frame logging for performance.");
    if (m_frameBufferCalls <= LoggedFrames)
        ++m_frameBufferCalls;
    if (bitsPerPixel / 8 != BytesPerPixel)
        throw std::logic_error("Expected RGBA output");
    if ((header[BufferFlags] & RedrawFlag) != 0)
        blitAt(buffer);
    if (stride)
        *stride = m_geometry.width;
    return pixelsOf(buffer) + std::size_t{m_panel.y} * m_geometry.width + m_panel.x;
}

void SharedFrameMemory::lcd_present()
{
    if (!created())
        throw std::logic_error("Shared memory not initialized");
    const std::uint64_t buffer = backBuffer();
    std::uint32_t* pixels = pixelsOf(buffer);
    const std::uint32_t width = m_geometry.width;
    const auto clip = [](std::uint32_t start, std::uint32_t length, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{start} + length, limit));
    };
    const std::uint32_t left = std::min(m_panel.x, width);
    const std::uint32_t right = clip(m_panel.x, m_panel.width, width);
    const std::uint32_t top = std::min(m_panel.y, m_geometry.height);
    const std::uint32_t bottom = clip(m_panel.y, m_panel.height, m_geometry.height);
    for (std::uint32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = pixels + std::size_t{y} * width;
        for (std::uint32_t x = left; x < right; ++x)
            row[x] |= OpaqueAlpha;
    }

    if (!lockFrameMemory(m_block)) {
        if (!m_lockWarned)
            logWarning("Shared frame memory: the lock stayed held for ", FrameLockWait.count(),
                       " ms; frames are not presented while it is held.");
        m_lockWarned = true;
        return;
    }
    m_lockWarned = false;
    m_block[SelectorOffset] = m_block[SelectorOffset] == 0 ? 1 : 0;
    const std::uint32_t counter = loadField<std::uint32_t>(m_block + CounterOffset) + 1;
    storeField(m_block + CounterOffset, counter);
    unlockFrameMemory(m_block);

    if (m_sink)
        m_sink(FrameView{pixels, width, m_geometry.height, width}, counter);
}

void SharedFrameMemory::markRedraw()
{
    if (!created())
        return;
    for (const std::uint64_t buffer : {m_geometry.bufferA, m_geometry.bufferB})
        m_block[buffer + BufferFlags] |= RedrawFlag;
}

void SharedFrameMemory::blitBackground(FrameBuffer which)
{
    if (created())
        blitAt(which == FrameBuffer::A ? m_geometry.bufferA : m_geometry.bufferB);
}

void SharedFrameMemory::blitAt(std::uint64_t buffer)
{
    std::uint8_t* header = m_block + buffer;
    storeField(header + BufferColour, m_backgroundColour);
    std::fill_n(pixelsOf(buffer), std::size_t{m_geometry.width} * m_geometry.height,
                (m_backgroundColour & 0x00FFFFFF) | OpaqueAlpha);
    header[BufferFlags] &= static_cast<std::uint8_t>(~RedrawFlag);
}

} // namespace righost
