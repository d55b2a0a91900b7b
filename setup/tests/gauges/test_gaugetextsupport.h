// What the text kind tests share: a page whose default font is DejaVu Sans at 12 points under a
// private font configuration, numeric channels for the colour-mode inputs, and drawing into a
// pixel buffer with the same fonts the gauges measure with.
#pragma once

#include "gauges/test_gaugekindsupport.h"

#include "gauges/setup_gaugetext.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "fonts/setup_gaugefontvalues.h"
#include "fonts/test_fontconfigscope.h"
#include "support/test_channelcompanionfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gaugetest {

inline constexpr PixelBgr WhitePixel{255, 255, 255};
inline constexpr GaugeColour White{255, 255, 255, 255};

class TextKindFixture : public GaugeKindFixture
{
protected:
    void SetUp() override
    {
        GaugeKindFixture::SetUp();
        usePageFont(kelm::GaugeFont(L"DejaVu Sans", 12));
    }
    void TearDown() override
    {
        GaugeKindFixture::TearDown();
        // While the channel companion is still the one the setup was made with.
        m_setup.reset();
    }
    void usePageFont(const kelm::GaugeFont& font)
    {
        toItem(font, *m_pageItem);
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
    }
    kelm::GuardedPtr<Channel> numericChannel(const char* name)
    {
        m_setup->addChannel(6, kelm::String::fromUtf8(name));
        m_setup->unifiedChannelModel()->applyPendingChanges();
        return m_setup->findChannelByName(kelm::String::fromUtf8(name), ChannelFilterFlag::NumericOutput);
    }
    PixelBuffer drawnText(Gauge& gauge, int width, int height, wxPoint origin, const std::string& name)
    {
        PixelBuffer buffer(width, height);
        GaugeRenderer renderer(m_textFonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        gauge.draw(renderer);
        renderer.releaseTarget();
        saveForViewing(buffer, name);
        return buffer;
    }
    // The extent and line height the renderer measures for the font.
    std::pair<wxSize, int> measured(const kelm::GaugeFont& font, const kelm::String& text)
    {
        GaugeRenderer renderer(m_textFonts);
        renderer.setFont(font, White);
        return {renderer.textExtent(text), renderer.textHeight()};
    }

    // Before the setup is made, so that its channel list and its fonts are these.
    ScopedChannelCompanion m_companion;
    FontConfigScope m_fontConfig{{DejaVuFolder}};
    FontManagerWx m_textFonts{nullptr, FontManagerWx::Mode::Screen};
};

} // namespace gaugetest
