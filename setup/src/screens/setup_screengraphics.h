// ScreenGraphics: the drawing back end of a setup. It makes the gauge renderers that pages are
// drawn through and owns the font manager they share, so that every view of the setup's screens
// measures and draws its texts with the same cached fonts.
#pragma once

#include "document/setup_companions.h"
#include "fonts/setup_fontmanager.h"
#include "gauges/setup_gaugerenderer.h"

#include "data/kelm_gaugefont.h"

#include <memory>

class Setup;

class ScreenGraphics : public SetupScreenGraphics
{
public:
    ~ScreenGraphics() override = default;
    ScreenGraphics(const ScreenGraphics&) = delete;
    ScreenGraphics& operator=(const ScreenGraphics&) = delete;

    // A new renderer bound to this back end's font manager; the caller owns it.
    virtual std::unique_ptr<GaugeRenderer> createRenderer() = 0;
    virtual FontManager& fontManager() = 0;

    // The font manager's shared metrics of the font (what texts are measured with).
    std::shared_ptr<FontMetricsImpl> fontMetrics(const kelm::GaugeFont& font) { return fontManager().metrics(font); }

protected:
    ScreenGraphics() = default;
};

// The back end over the toolkit's drawing: renderers on the setup's screen-mode font manager.
class ScreenGraphicsWxGdi final : public ScreenGraphics
{
public:
    // The setup supplies the embedded fonts and the display definition; it must outlive this.
    explicit ScreenGraphicsWxGdi(const Setup& setup);

    std::unique_ptr<GaugeRenderer> createRenderer() override;
    FontManagerWx& fontManager() override { return m_fontManager; }

private:
    FontManagerWx m_fontManager;
};

// The setup's screen graphics when they are this back end's; null when the setup has none
// (no factory was installed) or another kind.
std::shared_ptr<ScreenGraphics> screenGraphicsOf(const Setup& setup);

// Registers ScreenGraphicsWxGdi as the screen graphics every new setup model makes.
void installScreenGraphicsCompanion();
