// How a rescaled graphic is rendered from its source picture: how the picture is fitted into
// the target size, where it is placed and what fills the rest. The record is kept on the
// template file item of a rescaled graphic, so that the graphic can be rendered again from
// its source file.
#pragma once

#include "data/kelm_colourrgba.h"

#include <wx/bitmap.h>

#include <cstdint>

class ValueInterface;

struct GraphicResizeSettings
{
    bool autoFit = true;
    bool maintainAspectRatio = true;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // In output pixels.
    double offsetX = 0.0;
    double offsetY = 0.0;
    kelm::ColourRgba<unsigned char> background{0, 0, 0, 255};
    bool transparent = true;
    // The size of the rendered picture; stored in 16 bits.
    std::int32_t width = 0;
    std::int32_t height = 0;

    // A missing flag or factor keeps its default, a missing size reads as 0 and a missing
    // background as transparent black.
    void readFromItem(ValueInterface& item);
    // All ten values; false when the item refused one.
    bool writeToItem(ValueInterface& item) const;

    // A new 32-bit bitmap of width x height with alpha: the background (alpha 0 when
    // transparent), with the source scaled and then moved by the offset drawn over it; auto
    // fit does not centre the picture. Where the scale cannot be inverted (a factor of 0, a
    // source without pixels) the result is the background alone; a width or height that is
    // not positive, or a size of more than MaxImagePixels, gives the null bitmap.
    wxBitmap render(const wxBitmap& source) const;

    friend bool operator==(const GraphicResizeSettings&, const GraphicResizeSettings&) = default;
};
