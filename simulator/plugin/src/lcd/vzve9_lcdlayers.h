// The four layers of the display's LCD controller, the current layer that every drawing
// operation writes, and the composite that stands in for the controller: it writes the
// enabled layers into the host's frame and presents it.
//
// A layer's buffer holds `height` rows of `stride` bytes, `width` pixels of three bytes
// (blue, green, red) each; the library never writes outside that. Layer 0 is the static
// background, layers 2 and 3 the dynamic front and back buffers with a colour key, layer 1 is
// never configured. The composite places every layer at column 0 of the display area.
#pragma once

#include <cstdint>

namespace vzve9 {

constexpr std::uint8_t LcdLayerCount = 4;
// The host's display area; every layer is written into it clipped to this size.
constexpr std::uint16_t LcdDisplayWidth = 800;
constexpr std::uint16_t LcdDisplayHeight = 480;
constexpr std::uint32_t LcdBytesPerPixel = 3;

struct LcdLayer
{
    std::uint8_t* buffer = nullptr;   // null: not configured
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;              // first row of the display area the layer covers
    std::uint16_t stride = 0;         // bytes per row
    std::uint8_t enabled = 0;
    std::uint32_t keyColour = 0;
    std::uint32_t keyMask = 0;
    std::uint8_t keyEnabled = 0;      // pixels matching the key under the mask are transparent
};

// Purposes of lcd_select_target.
constexpr int LcdTargetBackBuffer = 1;
constexpr int LcdTargetStatic = 2;
constexpr int LcdTargetLayer1 = 4;

// All four records zeroed, layer 0 current.
void lcd_layers_reset() noexcept;
// As at load as well: no target purpose, flip flag 0. A fresh boot starts from here.
void lcd_reset_state() noexcept;

// Stores buffer and geometry, the stride (width x 3, rounded up to a multiple of 4 for 24
// bits per pixel) and enables the layer; the key stays. Refused (false, nothing changed) for
// a layer number beyond 3 or a width whose stride does not fit the record's 16 bits.
bool lcd_layer_setup(std::uint8_t layer, std::uint8_t* buffer, std::uint8_t bitsPerPixel, std::uint16_t x,
                     std::uint16_t y, std::uint16_t width, std::uint16_t height) noexcept;
void lcd_layer_set_key(std::uint8_t layer, std::uint32_t unused, std::uint32_t keyColour,
                       std::uint32_t mask) noexcept;
void lcd_layer_clear_key(std::uint8_t layer) noexcept;
void lcd_layer_set_enabled(std::uint8_t layer, std::uint8_t flag) noexcept;
std::uint8_t lcd_layer_enabled(std::uint8_t layer) noexcept;
// The record of a layer; an empty record for a number beyond 3.
const LcdLayer& lcd_layer(std::uint8_t layer) noexcept;

// Layer numbers beyond 3 leave the current layer as it is.
void lcd_select_layer(std::uint8_t layer) noexcept;
std::uint8_t lcd_current_layer_index() noexcept;
const LcdLayer& lcd_current_layer() noexcept;

// Nothing when purpose is the current target purpose; otherwise 1 selects the back buffer,
// 2 layer 0, 4 layer 1, anything else keeps the layer; the purpose is then remembered.
void lcd_select_target(int purpose) noexcept;
// Always selects the back buffer (layer 3 while the flip flag is 0, else layer 2) and makes
// the purpose 1; true when that layer has a buffer.
bool lcd_select_back_buffer() noexcept;
int lcd_target_purpose() noexcept;
void lcd_set_target_purpose(int purpose) noexcept;
int lcd_flip_flag() noexcept;
void lcd_set_flip_flag(int flag) noexcept;

// Writes layers 0 to 3, those enabled, into the host's frame and presents it. A missing frame
// or one narrower than the display area gets nothing, and is not presented.
void lcd_composite() noexcept;

}   // namespace vzve9
