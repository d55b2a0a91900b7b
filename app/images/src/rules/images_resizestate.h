// What the resize dialog's controls hold and how they depend on each other, without the
// windows: the scales follow each other while the aspect ratio is kept, the scales are
// editable only without auto fit, and the settings record is built from the values.
#pragma once

#include "graphics/setup_graphicresize.h"

#include "data/kelm_colourrgba.h"

#include <cstdint>

namespace images {

inline constexpr double ResizeScaleMinimum = 0.0;
inline constexpr double ResizeScaleMaximum = 10000.0;
inline constexpr double ResizeScaleStep = 0.1;
inline constexpr double ResizeOffsetMinimum = -10000.0;
inline constexpr double ResizeOffsetMaximum = 10000.0;
inline constexpr double ResizeOffsetStep = 1.0;

class ResizeDialogState
{
public:
    bool autoFit = true;
    bool maintainAspectRatio = true;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    kelm::ColourRgba<unsigned char> background{0, 0, 0, 255};
    bool transparent = true;
    // The target size until the caller sets one.
    std::int32_t targetWidth = 16;
    std::int32_t targetHeight = 16;

    // The scale the user set, clamped to the range; with the aspect ratio kept the other scale
    // takes the same value. Checking "Maintain Aspect Ratio" copies nothing by itself.
    void setScaleX(double value);
    void setScaleY(double value);
    void setOffsetX(double value);
    void setOffsetY(double value);

    bool scalesEnabled() const { return !autoFit; }
    bool offsetsEnabled() const { return true; }

    // The record of the current values, the target size as width and height.
    GraphicResizeSettings settings() const;
};

// A value inside the range; NaN becomes the minimum.
double clampToRange(double value, double minimum, double maximum);

} // namespace images
