// Layers on buffers of the test's own, fenced by guard bytes on both sides, so that a write
// outside a layer shows even without the address sanitizer.
#pragma once

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// Owns the pixel memory of one layer and registers it on construction, so it must outlive every
// drawing call on that layer.
class GuardedLayer
{
public:
    static constexpr std::size_t Guard = 4096;
    static constexpr std::uint8_t GuardByte = 0xA5;

    GuardedLayer(std::uint8_t layer, std::uint16_t width, std::uint16_t height, std::uint8_t bitsPerPixel = 24)
        : m_layer(layer)
    {
        // Rows of 24-bit layers are padded to a multiple of four bytes: width 5 needs 15 bytes and
        // takes 16. Other depths get three bytes per pixel without padding.
        const std::size_t stride = bitsPerPixel == 24 ? ((std::size_t{width} * 3 + 3) & ~std::size_t{3})
                                                      : std::size_t{width} * 3;
        // The whole block takes the guard value first, then the middle is zeroed, which leaves a
        // fence at each end.
        m_bytes.assign(stride * height + 2 * Guard, GuardByte);
        std::fill(m_bytes.begin() + Guard, m_bytes.end() - Guard, 0);
        EXPECT_TRUE(vzve9::lcd_layer_setup(layer, m_bytes.data() + Guard, bitsPerPixel, 0, 0, width, height));
    }

    const vzve9::LcdLayer& record() const { return vzve9::lcd_layer(m_layer); }
    std::uint8_t* pixels() { return m_bytes.data() + Guard; }

    std::uint32_t pixel(int x, int y) const
    {
        // Nothing checks x and y here, so they must lie inside the layer. The row offset uses the
        // stride of the registered record, not one worked out again.
        const std::uint8_t* p = m_bytes.data() + Guard + std::size_t(y) * record().stride + std::size_t(x) * 3;
        // The lowest byte comes first in memory: 0x123456 is stored as 56, 34, 12, as fill()
        // writes it.
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    }

    void fill(std::uint32_t colour)
    {
        for (int y = 0; y < record().height; ++y) {
            for (int x = 0; x < record().width; ++x) {
                std::uint8_t* p = pixels() + std::size_t(y) * record().stride + std::size_t(x) * 3;
                p[0] = colour & 0xFF;
                p[1] = (colour >> 8) & 0xFF;
                p[2] = (colour >> 16) & 0xFF;
            }
        }
    }

    // The pixels that are not the given background colour.
    std::set<std::pair<int, int>> painted(std::uint32_t background = 0) const
    {
        // A set gives the pixels one order, so two drawings can be compared with ==.
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < record().height; ++y) {
            for (int x = 0; x < record().width; ++x) {
                if (pixel(x, y) != background)
                    out.insert({x, y});
            }
        }
        return out;
    }

    bool guardsIntact() const
    {
        // One index walks both fences, forwards from the first byte and backwards from the last.
        for (std::size_t i = 0; i < Guard; ++i) {
            if (m_bytes[i] != GuardByte || m_bytes[m_bytes.size() - 1 - i] != GuardByte)
                return false;
        }
        return true;
    }

private:
    std::uint8_t m_layer;
    std::vector<std::uint8_t> m_bytes;
};

class LcdTest : public testing::Test
{
protected:
    // The layer state outlives a single test, so it is reset on both sides of each one.
    void SetUp() override { vzve9::lcd_reset_state(); }
    void TearDown() override { vzve9::lcd_reset_state(); }
};
