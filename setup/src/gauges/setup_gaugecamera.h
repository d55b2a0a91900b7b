// The camera gauge (code 34): the place of a camera's live picture on a screen. The designer
// never receives the picture; it draws a placeholder and keeps how the camera image is fitted
// (display mode), whether it is mirrored and which margins are cropped.
#pragma once

#include "gauges/setup_gauge.h"

#include <cstdint>

class CameraGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 34;

    // Bits 0-6 of the camera mode byte.
    static constexpr std::uint8_t PreserveAspectRatio = 0;
    static constexpr std::uint8_t Crop = 1;
    static constexpr std::uint8_t Scale = 2;
    static constexpr std::uint8_t CropToArea = 3;
    static constexpr std::uint8_t MirrorBit = 0x80;

    CameraGauge(GaugeModel* model, const ItemPtr& item);

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    // The display type's camera size.
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    // In mode 0 the height follows the width at the camera's aspect ratio.
    void updateLayout() override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    // The width, then in mode 0 the matching height as a step of its own.
    void setWidth(int w) override;
    bool setSize(int w, int h) override;

    std::uint8_t displayMode() const { return static_cast<std::uint8_t>(cameraMode.value & 0x7F); }
    void setDisplayMode(std::uint8_t mode);
    bool mirror() const { return (cameraMode.value & MirrorBit) != 0; }
    void setMirror(bool on);
    // The camera's height for the width; the current height when the camera has no width.
    int aspectRatioHeight(int width) const;

    // Stored, so that they survive a reopen; a crop is set through setValue (nothing for the
    // current value).
    VidProperty<VID_CAMERA_MODE, std::uint8_t> cameraMode{0};
    VidProperty<VID_LEFT_CROP, std::uint16_t> cropLeft{0};
    VidProperty<VID_RIGHT_CROP, std::uint16_t> cropRight{0};
    VidProperty<VID_TOP_CROP, std::uint16_t> cropTop{0};
    VidProperty<VID_BOTTOM_CROP, std::uint16_t> cropBottom{0};

private:
    void setCameraMode(std::uint8_t mode);
    // Writes the aspect-ratio height: a repair while loading, else the named step.
    void fixAspectRatio();
};
