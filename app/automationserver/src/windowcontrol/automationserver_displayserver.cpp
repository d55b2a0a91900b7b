/*
 * Tells whether GDK's default display is an X11 one, asking anew at each call.
 */
#include "windowcontrol/automationserver_displayserver.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace automation {

bool displayServerIsX11()
{
#ifdef GDK_WINDOWING_X11
    // Null while no display is open, which counts as not X11.
    GdkDisplay* const display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
    return false;
#endif
}

} // namespace automation
