#include "gui/popups/kelm_gui_toastlayout.h"

#include <wx/defs.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

// The start of a length of extent centred on a span of span from start; the halves are
// integer halves, so odd spans lean to the start.
int centred(int start, int span, int extent, int offset)
{
    return (2 * start + span - 1) / 2 - extent / 2 + offset;
}

} // namespace

wxPoint toastPosition(const wxRect& reference, const wxSize& size, const wxPoint& offset, int placement)
{
    const bool top = (placement & wxTOP) != 0;
    const bool bottom = (placement & wxBOTTOM) != 0;
    const bool left = (placement & wxLEFT) != 0;
    const bool right = (placement & wxRIGHT) != 0;

    int y = 0;
    if (top && bottom)
        y = centred(reference.y, reference.height, size.y, offset.y);
    else if (top)
        y = reference.y + offset.y;
    else
        y = reference.y + reference.height - offset.y - size.y - 1;

    int x = 0;
    if (left && right)
        x = centred(reference.x, reference.width, size.x, offset.x);
    else if (left)
        x = reference.x + offset.x;
    else
        x = reference.x + reference.width - offset.x - size.x - 1;
    return {x, y};
}

ToastLayout toastLayout(const ToastContent& content)
{
    const int p = content.padding;
    int w = content.messageSize.x;
    int h = content.messageSize.y;
    if (content.hasTitle) {
        w = std::max(w, content.titleSize.x + p + content.closeSize.x);
        h += std::max(content.titleSize.y, content.closeSize.y) + p;
    }
    const int iconWidth = content.hasIcon ? content.iconSize.x : 0;
    if (content.hasIcon) {
        w += p + content.iconSize.x;
        h = std::max(h, content.iconSize.y);
    }

    ToastLayout layout;
    layout.size = wxSize(w + 2 * p, h + 2 * p);
    if (content.hasLink)
        layout.size.y += p + content.linkHeight;
    layout.closePosition = wxPoint(layout.size.x - content.closeSize.x - 1, 1);

    // The painter's walk: icon, then title and message beside it.
    layout.iconPosition = wxPoint(p, p);
    const int textX = content.hasIcon ? p + iconWidth + p : p;
    layout.titlePosition = wxPoint(textX, p);
    int textY = p;
    if (content.hasTitle)
        textY += std::max(content.titleSize.y, content.closeSize.y) + p;
    layout.messagePosition = wxPoint(textX, textY);

    layout.linkWidth = std::max(0, layout.size.x - 3 * p - iconWidth);
    layout.linkPosition = wxPoint(iconWidth + 2 * p, layout.size.y - p - content.linkHeight);
    return layout;
}

} // namespace kelm::gui::wx
