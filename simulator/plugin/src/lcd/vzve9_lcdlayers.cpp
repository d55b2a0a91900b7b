/*
 * Keeps the table of layers, the choice of the one that drawing goes to, and the step that merges
 * them into the host's frame. lcd_layer_setup fills a record, a select function makes a layer
 * current for the drawing code, and lcd_composite finally copies the enabled layers and presents
 * the frame. The table borrows its buffers: each must stay alive until its layer is set up again
 * or reset. The current layer, target purpose and flip flag are separate values, and several
 * setters change one without the others.
 */
#include "lcd/vzve9_lcdlayers.h"

#include "host/vzve9_host.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace vzve9 {

namespace {

LcdLayer g_layers[LcdLayerCount];
const LcdLayer g_noLayer{};
std::uint8_t g_current = 0;
int g_targetPurpose = 0;
int g_flip = 0;

constexpr std::uint8_t backBufferLayer(int flip) noexcept
{
    return flip == 0 ? 3 : 2;
}

}   // namespace

void lcd_layers_reset() noexcept
{
    // Forgets the buffers without freeing them, and leaves the target purpose and flip flag alone;
    // lcd_reset_state clears those as well.
    std::fill(std::begin(g_layers), std::end(g_layers), LcdLayer{});
    g_current = 0;
}

void lcd_reset_state() noexcept
{
    lcd_layers_reset();
    g_targetPurpose = 0;
    g_flip = 0;
}

bool lcd_layer_setup(std::uint8_t layer, std::uint8_t* buffer, std::uint8_t bitsPerPixel, std::uint16_t x,
                     std::uint16_t y, std::uint16_t width, std::uint16_t height) noexcept
{
    if (layer >= LcdLayerCount)
        return false;
    // Worked out in 32 bits, since a width of 65535 gives 196605 bytes.
    std::uint32_t stride = std::uint32_t{width} * LcdBytesPerPixel;
    // Rows of 24-bit layers are padded to a multiple of 4 bytes: a width of 101 gives 303, rounded
    // up to 304.
    if (bitsPerPixel == 24)
        stride = (stride + 3) & ~3u;
    // The record stores a 16-bit stride. A width of 21845 gives 65535, which fits, but 24-bit
    // padding makes it 65536 and the layer is refused. The old record is untouched in that case.
    if (stride > std::numeric_limits<std::uint16_t>::max())
        return false;
    // The colour key fields are not written, so a key set earlier stays in force after a new
    // setup.
    LcdLayer& record = g_layers[layer];
    record.buffer = buffer;
    record.width = width;
    record.height = height;
    record.x = x;
    record.y = y;
    record.stride = static_cast<std::uint16_t>(stride);
    record.enabled = 1;
    return true;
}

void lcd_layer_set_key(std::uint8_t layer, std::uint32_t, std::uint32_t keyColour, std::uint32_t mask) noexcept
{
    if (layer >= LcdLayerCount)
        return;
    g_layers[layer].keyColour = keyColour;
    g_layers[layer].keyMask = mask;
    g_layers[layer].keyEnabled = 1;
}

void lcd_layer_clear_key(std::uint8_t layer) noexcept
{
    if (layer < LcdLayerCount)
        g_layers[layer].keyEnabled = 0;
}

void lcd_layer_set_enabled(std::uint8_t layer, std::uint8_t flag) noexcept
{
    if (layer < LcdLayerCount)
        g_layers[layer].enabled = flag;
}

std::uint8_t lcd_layer_enabled(std::uint8_t layer) noexcept
{
    return layer < LcdLayerCount ? g_layers[layer].enabled : 0;
}

const LcdLayer& lcd_layer(std::uint8_t layer) noexcept
{
    // An index out of range yields an empty record, so the caller gets a valid reference with no
    // special case.
    return layer < LcdLayerCount ? g_layers[layer] : g_noLayer;
}

void lcd_select_layer(std::uint8_t layer) noexcept
{
    if (layer < LcdLayerCount)
        g_current = layer;
}

std::uint8_t lcd_current_layer_index() noexcept
{
    return g_current;
}

const LcdLayer& lcd_current_layer() noexcept
{
    // Needs no range check, because lcd_select_layer refuses bad indices and the other writers use
    // fixed numbers from 0 to 3.
    return g_layers[g_current];
}

void lcd_select_target(int purpose) noexcept
{
    // Asking for the purpose already recorded changes nothing, so a layer chosen by
    // lcd_select_layer or a new flip flag is not overridden here.
    if (purpose == g_targetPurpose)
        return;
    switch (purpose) {
    case LcdTargetBackBuffer:
        g_current = backBufferLayer(g_flip);
        break;
    case LcdTargetStatic:
        g_current = 0;
        break;
    case LcdTargetLayer1:
        g_current = 1;
        break;
    // An unknown purpose is recorded, but the current layer stays.
    default:
        break;
    }
    g_targetPurpose = purpose;
}

bool lcd_select_back_buffer() noexcept
{
    // Unlike lcd_select_target, this applies the flip flag every time. The selection stands even
    // when the result is false.
    g_current = backBufferLayer(g_flip);
    g_targetPurpose = LcdTargetBackBuffer;
    return g_layers[g_current].buffer != nullptr;
}

int lcd_target_purpose() noexcept
{
    return g_targetPurpose;
}

void lcd_set_target_purpose(int purpose) noexcept
{
    g_targetPurpose = purpose;
}

int lcd_flip_flag() noexcept
{
    return g_flip;
}

void lcd_set_flip_flag(int flag) noexcept
{
    // The current layer does not follow the flag until a back buffer is selected again.
    g_flip = flag != 0 ? 1 : 0;
}

namespace {

inline std::uint32_t layerPixel(const std::uint8_t* bytes) noexcept
{
    // Bytes 0x10, 0x20, 0x30 become 0x302010.
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
}

void compositeLayer(const LcdLayer& layer, std::uint32_t* frame, std::uint32_t frameStride) noexcept
{
    // Must come before the subtraction below, which is unsigned and would wrap for a layer
    // starting under the display.
    if (layer.y >= LcdDisplayHeight)
        return;
    const std::uint32_t rows = std::min<std::uint32_t>(layer.height, LcdDisplayHeight - layer.y);
    const std::uint32_t columns = std::min<std::uint32_t>(layer.width, LcdDisplayWidth);
    const std::uint32_t keyMask = layer.keyMask;
    // The key is masked once here, as each pixel is below. With key 0xFF00FF and mask 0xF0F0F0,
    // pixel 0xF50AF3 matches and is left out, so what lower layers drew there remains.
    const std::uint32_t keyed = layer.keyColour & keyMask;
    constexpr std::uint32_t opaque = 0xFF000000u;
    for (std::uint32_t row = 0; row < rows; ++row) {
        // Rows advance by the stride, so a layer whose rows carry padding stays square.
        const std::uint8_t* source = layer.buffer + std::size_t{row} * layer.stride;
        // frameStride counts 32-bit pixels, whereas the layer's stride counts bytes.
        std::uint32_t* target = frame + std::size_t{layer.y + row} * frameStride;
        if (layer.keyEnabled) {
            for (std::uint32_t column = 0; column < columns; ++column, source += LcdBytesPerPixel) {
                const std::uint32_t colour = layerPixel(source);
                if ((colour & keyMask) != keyed)
                    target[column] = colour | opaque;
            }
        } else {
            for (std::uint32_t column = 0; column < columns; ++column, source += LcdBytesPerPixel)
                target[column] = layerPixel(source) | opaque;
        }
    }
}

}   // namespace

void lcd_composite() noexcept
{
    std::uint32_t frameStride = 0;
    std::uint32_t* frame = host_lcd_get_frame_buffer(&frameStride);
    // A shorter stride would make one row run into the next. Nothing is presented in this case.
    if (!frame || frameStride < LcdDisplayWidth)
        return;
    // Layers are merged in index order, so a higher one covers a lower one. The frame is not
    // cleared first: pixels that no layer writes keep what the host's buffer held.
    for (const LcdLayer& layer : g_layers) {
        if (layer.enabled && layer.buffer)
            compositeLayer(layer, frame, frameStride);
    }
    host_lcd_present();
}

}   // namespace vzve9
