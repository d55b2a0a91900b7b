// Gauge kinds drawn on an 800 x 480 layer 0 and back buffer (layer 2) of the test's own, both
// fenced by guard bytes, with the DejaVu fonts in the font manager; and the records a gauge
// block would give a kind, as little-endian payloads.
#pragma once

#include "lcd_fixture.h"
#include "text_fixture.h"

#include "base/vzve9_picture.h"
#include "channels/vzve9_gauge.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gaugekinds {

using Pixels = std::set<std::pair<int, int>>;

inline void u8(vzve9::Gauge& gauge, std::uint16_t id, std::uint8_t value)
{
    gauge.setRecord(id, &value);
}

inline void u16(vzve9::Gauge& gauge, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    gauge.setRecord(id, payload);
}

inline void u32(vzve9::Gauge& gauge, std::uint16_t id, std::uint32_t value)
{
    std::uint8_t payload[4];
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(value >> (8 * i));
    gauge.setRecord(id, payload);
}

inline void f64(vzve9::Gauge& gauge, std::uint16_t id, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint8_t payload[8];
    for (int i = 0; i < 8; ++i)
        payload[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    gauge.setRecord(id, payload);
}

inline void text(vzve9::Gauge& gauge, std::uint16_t id, const std::string& value)
{
    gauge.setRecord(id, value.c_str());
}

// A picture as a channel owns it: its bytes, announced while it lives, so that receivers take it.
class HeldPicture
{
public:
    // Pixels of one colour (0x00RRGGBB), blue first; a size of 0 x 0 leaves it as raw pixels.
    HeldPicture(std::size_t bytes, std::uint32_t colour, int width = 0, int height = 0) : m_bytes(bytes)
    {
        for (std::size_t i = 0; i + 2 < m_bytes.size(); i += 3) {
            m_bytes[i] = static_cast<std::uint8_t>(colour);
            m_bytes[i + 1] = static_cast<std::uint8_t>(colour >> 8);
            m_bytes[i + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
        m_picture = {m_bytes.data(), m_bytes.size(), width, height};
        vzve9::announcePicture(&m_picture);
    }
    ~HeldPicture() { vzve9::withdrawPicture(&m_picture); }
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

    const vzve9::Picture* get() const { return &m_picture; }

private:
    std::vector<std::uint8_t> m_bytes;
    vzve9::Picture m_picture;
};

// The font records of DejaVu Sans, anti-aliased, at a pixel size.
inline void sansFont(vzve9::Gauge& gauge, std::uint16_t size)
{
    text(gauge, 1037, "DejaVu Sans");
    u8(gauge, 6098, 1);
    u16(gauge, 8001, size);
}

}   // namespace gaugekinds

class GaugeKindTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        registerDejaVu();
        screen.emplace(0, 800, 480);
        back.emplace(2, 800, 480);
    }

    void TearDown() override
    {
        EXPECT_TRUE(screen->guardsIntact());
        EXPECT_TRUE(back->guardsIntact());
        TextTest::TearDown();
    }

    // What the gauge's dynamic part paints on a cleared back buffer.
    gaugekinds::Pixels dynamicPixels(vzve9::Gauge& gauge, std::uint32_t background = 0)
    {
        back->fill(background);
        vzve9::lcd_select_layer(2);
        gauge.drawDynamic();
        return back->painted(background);
    }

    // What the gauge's static part paints on a cleared layer 0.
    gaugekinds::Pixels staticPixels(vzve9::Gauge& gauge, std::uint32_t background = 0)
    {
        screen->fill(background);
        vzve9::lcd_select_layer(0);
        gauge.drawStatic();
        return screen->painted(background);
    }

    // The pixels of one colour on a layer.
    static gaugekinds::Pixels ofColour(const GuardedLayer& layer, std::uint32_t colour)
    {
        gaugekinds::Pixels out;
        for (int y = 0; y < layer.record().height; ++y)
            for (int x = 0; x < layer.record().width; ++x)
                if (layer.pixel(x, y) == colour)
                    out.insert({x, y});
        return out;
    }

    std::optional<GuardedLayer> screen;
    std::optional<GuardedLayer> back;
};
