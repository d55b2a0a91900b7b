// The GTK side of the paint context: every device context draws through Cairo, whose
// graphics context in wxWidgets 3.2 draws bitmaps smoothed whatever interpolation it is asked
// for, so an unsmoothed bitmap is drawn on the Cairo context itself.
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"

#include <cairo.h>

namespace kelm::gui::wx {

bool ScreenPaintContext::drawUnsmoothed(wxGraphicsContext& graphics, const wxBitmap& bitmap)
{
    auto* const cairo = static_cast<cairo_t*>(graphics.GetNativeContext());
    if (cairo == nullptr)
        return false;
    cairo_save(cairo);
    bitmap.SetSourceSurface(cairo, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cairo, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    cairo_fill(cairo);
    cairo_restore(cairo);
    return true;
}

} // namespace kelm::gui::wx
