// The animation gauge (code 35): an animated GIF kept byte for byte in the gauge's item, so
// the display setup carries it, with a preview that plays it in the editor in step with the
// millisecond clock.
#pragma once

#include "gauges/setup_gauge.h"
#include "graphics/setup_animatedgif.h"

#include "system/kelm_clock.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <memory>

class AnimationGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 35;

    // The clock is not owned and outlives the gauge; tests pass their own.
    AnimationGauge(GaugeModel* model, const ItemPtr& item, kelm::ClockSource& clock = kelm::systemClockSource());
    ~AnimationGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    // The file-name part of the stored path.
    kelm::String description() const override;
    bool isAnimated() const override;
    // With a frame: the gauge takes the frame's size.
    void updateLayout() override;
    // "Animation file has not been set" without an animation.
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;

    // Reads and decodes the file, then stores path and bytes in one step. kelm::Exception
    // "Could not load animation from file %0" for bytes that do not decode, "Animation does not
    // contain any frames (%0)" without frames, the file's own error when it cannot be read; the
    // gauge and its item keep what they had then.
    void loadFile(const kelm::String& path);
    kelm::String fileName() const;

    bool previewEnabled() const { return m_preview; }
    void setPreviewEnabled(bool on);
    // The frame the clock picks: 0 without preview, animation, second frame or length.
    int previewFrame() const;
    int currentFrame() const { return m_frame; }
    const AnimatedGif* animation() const { return m_animation.get(); }
    const wxBitmap& frameBitmap() const { return m_frameBitmap; }

    VidProperty<VID_COUNT, std::uint16_t> repeatCount{0};

private:
    void updateFrameBitmap();

    kelm::ClockSource* m_clock;
    std::unique_ptr<AnimatedGif> m_animation;
    int m_frame = 0;
    wxBitmap m_frameBitmap;
    bool m_preview = false;
};
