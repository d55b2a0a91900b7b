#include "gui/paint/kelm_gui_wx_windowshape.h"

#include <wx/region.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace kelm::gui::wx {

bool setChildWindowShape(wxWindow& window, const wxRect* shape)
{
    GtkWidget* widget = window.GetHandle();
    GdkWindow* native = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (native == nullptr)
        return false;
    if (shape == nullptr) {
        gdk_window_shape_combine_region(native, nullptr, 0, 0);
        return true;
    }
    const wxRegion region(*shape);
    gdk_window_shape_combine_region(native, region.GetRegion(), 0, 0);
    return true;
}

} // namespace kelm::gui::wx
