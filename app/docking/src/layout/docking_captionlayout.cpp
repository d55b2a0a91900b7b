#include "layout/docking_captionlayout.h"

// Placeholder bodies.
namespace docking {

int captionScale(int dpi)
{
    return dpi * 100 / 96;
}

int captionHeight(int /*dpi*/, int textHeight)
{
    return textHeight + 4;
}

int captionButtonGap(int /*dpi*/)
{
    return 2;
}

std::vector<wxRect> captionButtonRects(int /*dpi*/, const wxSize& /*client*/, const wxSize& /*buttonSize*/,
                                       std::size_t count)
{
    return std::vector<wxRect>(count);
}

CaptionTextPlace captionTextPlace(const wxSize& /*client*/, int /*textHeight*/, int /*iconWidth*/,
                                  int /*leftmostButtonX*/)
{
    return {};
}

} // namespace docking
