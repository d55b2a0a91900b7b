// The GTK side of the shadow window: per-pixel alpha needs a compositing display, clicks
// pass through an empty input shape, and the window's shape leaves out the owner.
#include "gui/popups/kelm_gui_wx_shadowframe.h"

#include <wx/region.h>

#include <gtk/gtk.h>

namespace kelm::gui::wx {

bool ShadowDecoratorFrame::shadowsSupported()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && gdk_screen_is_composited(screen);
}

void ShadowDecoratorFrame::makeClickThrough()
{
    GtkWidget* widget = GetHandle();
    GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr)
        return;
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(window, empty, 0, 0);
    cairo_region_destroy(empty);
}

void ShadowDecoratorFrame::applyShape()
{
    if (!shadowsSupported())
        return;
    wxRegion shape(0, 0, m_shadowRect.width, m_shadowRect.height);
    shape.Subtract(m_ownerRect);
    SetShape(shape);
}

} // namespace kelm::gui::wx
