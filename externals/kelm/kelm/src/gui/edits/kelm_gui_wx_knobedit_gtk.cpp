// The GTK entry behind a knob edit's text field, which its wxTextEntry operations act on.
#include "gui/edits/kelm_gui_wx_knobedit.h"

#include <gtk/gtk.h>

namespace kelm::gui::wx {

GtkEntry* nativeEntryOf(const wxTextCtrl* control)
{
    if (control == nullptr)
        return nullptr;
    GtkWidget* const widget = static_cast<GtkWidget*>(control->GetHandle());
    return widget != nullptr && GTK_IS_ENTRY(widget) ? GTK_ENTRY(widget) : nullptr;
}

GtkEditable* nativeEditableOf(const wxTextCtrl* control)
{
    GtkEntry* const entry = nativeEntryOf(control);
    return entry != nullptr ? GTK_EDITABLE(entry) : nullptr;
}

} // namespace kelm::gui::wx
