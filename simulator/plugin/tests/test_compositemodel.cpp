// The composite against a model of it: four layers of random sizes, positions, keys and
// masks, some disabled, into host frames of several strides; every frame pixel checked.
#include "lcd_fixture.h"

#include "lcd/vzve9_lcdlayers.h"
#include "plugin/vzve9_simplugin.h"
#include "vzve9_fakehost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vzve9;

class CompositeModel : public LcdTest
{
protected:
    void SetUp() override
    {
        LcdTest::SetUp();
        simulatorClose();
        ASSERT_NE(simulatorInit(fake.host()), nullptr);
    }
    void TearDown() override
    {
        simulatorClose();
        LcdTest::TearDown();
    }

    FakeRigHost fake;
};

TEST_F(CompositeModel, EveryFramePixelIsTheTopmostUnkeyedLayerOrTheHosts)
{
    std::mt19937 random(1280);
    const std::uint32_t strides[] = {800, 801, 1280, 1500};
    for (int round = 0; round < 12; ++round) {
        lcd_reset_state();
        const std::uint32_t stride = strides[round % 4];
        fake.setStride(stride);
        const std::uint32_t background = 0x00C0FFEE;
        fake.fillFrame(background);
        std::vector<std::unique_ptr<GuardedLayer>> layers;
        for (std::uint8_t n = 0; n < 4; ++n) {
            if (random() % 5 == 0)
                continue;   // never configured
            const auto width = static_cast<std::uint16_t>(1 + random() % 900);
            const auto height = static_cast<std::uint16_t>(1 + random() % 520);
            layers.push_back(std::make_unique<GuardedLayer>(n, width, height, random() % 2 ? 24 : 32));
            GuardedLayer& layer = *layers.back();
            // A few colours, so that keys match often.
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t c = (random() % 3) * 0x404040u + (random() % 2) * 0x010000u;
                    std::uint8_t* p = layer.pixels() + std::size_t(y) * layer.record().stride + std::size_t(x) * 3;
                    p[0] = c & 0xFF;
                    p[1] = (c >> 8) & 0xFF;
                    p[2] = (c >> 16) & 0xFF;
                }
            }
            // Place it: only the row is taken; rows past the display area are cut.
            const auto y = static_cast<std::uint16_t>(random() % 3 == 0 ? random() % 600 : 0);
            ASSERT_TRUE(lcd_layer_setup(n, layer.pixels(), layer.record().stride == width * 3 ? 32 : 24,
                                        static_cast<std::uint16_t>(random() % 50), y, width, height));
            if (random() % 2)
                lcd_layer_set_key(n, 0, (random() % 3) * 0x404040u, random() % 2 ? 0xFFFFFF : 0xFF0000);
            if (random() % 5 == 0)
                lcd_layer_set_enabled(n, 0);
        }
        lcd_composite();
        ASSERT_EQ(fake.presents(), static_cast<std::uint32_t>(round + 1));
        for (std::uint32_t fy = 0; fy < FakeRigHost::FrameHeight; ++fy) {
            for (std::uint32_t fx = 0; fx < stride; ++fx) {
                std::uint32_t want = background;
                if (fx < 800 && fy < 480) {
                    for (std::uint8_t n = 0; n < 4; ++n) {
                        const LcdLayer& l = lcd_layer(n);
                        if (!l.enabled || !l.buffer || fy < l.y || fy - l.y >= l.height || fx >= l.width)
                            continue;
                        const std::uint8_t* p = l.buffer + std::size_t(fy - l.y) * l.stride + std::size_t(fx) * 3;
                        const std::uint32_t c = p[0] | (p[1] << 8) | (std::uint32_t{p[2]} << 16);
                        if (l.keyEnabled && (c & l.keyMask) == (l.keyColour & l.keyMask))
                            continue;
                        want = 0xFF000000u | c;
                    }
                }
                ASSERT_EQ(fake.pixel(fx, fy), want) << "round " << round << " at " << fx << "," << fy;
            }
        }
        for (const auto& layer : layers)
            ASSERT_TRUE(layer->guardsIntact());
    }
}

}   // namespace
