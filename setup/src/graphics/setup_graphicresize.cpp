#include "graphics/setup_graphicresize.h"

#include "graphics/setup_rgb565.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include <agg_trans_affine.h>

#include <algorithm>

namespace {

// VID_BK_RGB: red in bits 0 to 7, green 8 to 15, blue 16 to 23, alpha 24 to 31.
std::uint32_t packBackground(const kelm::ColourRgba<unsigned char>& colour)
{
    return static_cast<std::uint32_t>(colour.red) | static_cast<std::uint32_t>(colour.green) << 8
           | static_cast<std::uint32_t>(colour.blue) << 16 | static_cast<std::uint32_t>(colour.alpha) << 24;
}

kelm::ColourRgba<unsigned char> unpackBackground(std::uint32_t packed)
{
    return {static_cast<unsigned char>(packed), static_cast<unsigned char>(packed >> 8),
            static_cast<unsigned char>(packed >> 16), static_cast<unsigned char>(packed >> 24)};
}

} // namespace

void GraphicResizeSettings::readFromItem(ValueInterface& item)
{
    *this = GraphicResizeSettings{};
    item.getValueTP(VID_AUTO, autoFit);
    item.getValueTP(VID_SHAPE, maintainAspectRatio);
    item.getValueTP(VID_SIZEXPCNT, scaleX);
    item.getValueTP(VID_SIZEYPCNT, scaleY);
    item.getValueTP(VID_POSXPCNT, offsetX);
    item.getValueTP(VID_POSYPCNT, offsetY);
    std::uint32_t packed = 0;
    item.getValueTP(VID_BK_RGB, packed);
    background = unpackBackground(packed);
    item.getValueTP(VID_TRANSPARENT, transparent);
    std::uint16_t size = 0;
    width = item.getValueTP(VID_SIZEX, size) ? size : 0;
    size = 0;
    height = item.getValueTP(VID_SIZEY, size) ? size : 0;
}

bool GraphicResizeSettings::writeToItem(ValueInterface& item) const
{
    const bool written[] = {
        item.insertValueT(VID_AUTO, autoFit),
        item.insertValueT(VID_SHAPE, maintainAspectRatio),
        item.insertValueT(VID_SIZEXPCNT, scaleX),
        item.insertValueT(VID_SIZEYPCNT, scaleY),
        item.insertValueT(VID_POSXPCNT, offsetX),
        item.insertValueT(VID_POSYPCNT, offsetY),
        item.insertValueT(VID_BK_RGB, packBackground(background)),
        item.insertValueT(VID_TRANSPARENT, transparent),
        item.insertValueT(VID_SIZEX, static_cast<std::uint16_t>(width)),
        item.insertValueT(VID_SIZEY, static_cast<std::uint16_t>(height)),
    };
    return std::all_of(std::begin(written), std::end(written), [](bool ok) { return ok; });
}

wxBitmap GraphicResizeSettings::render(const wxBitmap& source) const
{
    // The size comes from stored settings, up to 65535 a side.
    if (width <= 0 || height <= 0
        || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxImagePixels)
        return wxNullBitmap;
    const double sourceWidth = source.IsOk() ? source.GetWidth() : 0;
    const double sourceHeight = source.IsOk() ? source.GetHeight() : 0;
    double sx = scaleX;
    double sy = maintainAspectRatio ? scaleX : scaleY;
    if (autoFit) {
        sx = width / sourceWidth;
        sy = height / sourceHeight;
        if (maintainAspectRatio)
            sx = sy = std::min(sx, sy);
    }
    // A source pixel lands at (sx * x + offsetX, sy * y + offsetY); the resampler goes back.
    // A singular scale gives no usable inverse, and the resampler then draws nothing.
    agg::trans_affine sourceToOutput = agg::trans_affine_scaling(sx, sy) * agg::trans_affine_translation(offsetX, offsetY);
    const agg::trans_affine outputToSource = sourceToOutput.invert();

    kelm::ColourRgba<unsigned char> fill = background;
    if (transparent)
        fill.alpha = 0;
    // Beyond the picture the resampler reads nothing, so that its edge blends into the fill
    // and the fill itself is not laid over itself a second time.
    const wxImage picture = source.IsOk() ? imageWithAlpha(source.ConvertToImage()) : wxImage();
    return wxBitmap(resampleAffine(picture, outputToSource, wxSize(width, height), SourceEdge::Transparent, fill), 32);
}
