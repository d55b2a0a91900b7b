#include "gui/app/kelm_gui_wx_latemap.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace kelm::gui::wx {

void keepHiddenAfterLateMap(wxTopLevelWindow& window)
{
    window.Bind(wxEVT_SHOW, [&window](wxShowEvent& event) {
        // Hidden since: GTK's own visibility was cleared by the hide, only the toolkit's count
        // was set again by the map notice.
        GtkWidget* const widget = window.GetHandle();
        if (event.IsShown() && widget != nullptr && gtk_widget_get_visible(widget) == FALSE) {
            window.wxWindowBase::Show(false);
            return;
        }
        event.Skip();
    });
}

} // namespace kelm::gui::wx
