/*
 * Keeps the resize dialog's values inside their ranges and copies them into a settings record. The
 * setters clamp before they store, and a scale setter also writes the other scale while the aspect
 * ratio is kept.
 */
#include "rules/images_resizestate.h"

#include <algorithm>
#include <cmath>

namespace images {

double clampToRange(double value, double minimum, double maximum)
{
    // Has to come before std::clamp: NaN compares false with both bounds and would pass through
    // unchanged.
    if (std::isnan(value))
        return minimum;
    return std::clamp(value, minimum, maximum);
}

void ResizeDialogState::setScaleX(double value)
{
    scaleX = clampToRange(value, ResizeScaleMinimum, ResizeScaleMaximum);
    // Copies the clamped value, not the argument: 20000 stores 10000 in both scales.
    if (maintainAspectRatio)
        scaleY = scaleX;
}

void ResizeDialogState::setScaleY(double value)
{
    scaleY = clampToRange(value, ResizeScaleMinimum, ResizeScaleMaximum);
    if (maintainAspectRatio)
        scaleX = scaleY;
}

void ResizeDialogState::setOffsetX(double value)
{
    offsetX = clampToRange(value, ResizeOffsetMinimum, ResizeOffsetMaximum);
}

void ResizeDialogState::setOffsetY(double value)
{
    offsetY = clampToRange(value, ResizeOffsetMinimum, ResizeOffsetMaximum);
}

GraphicResizeSettings ResizeDialogState::settings() const
{
    GraphicResizeSettings record;
    record.autoFit = autoFit;
    record.maintainAspectRatio = maintainAspectRatio;
    // The scales are copied under auto fit too, when their controls are disabled.
    record.scaleX = scaleX;
    record.scaleY = scaleY;
    record.offsetX = offsetX;
    record.offsetY = offsetY;
    record.background = background;
    record.transparent = transparent;
    record.width = targetWidth;
    record.height = targetHeight;
    return record;
}

} // namespace images
