// The mask character of GTK's entry behind a single-line wxTextCtrl.
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <gtk/gtk.h>

namespace kelm::gui::wx {

namespace {

GtkEntry* entryOf(const wxTextCtrl* control)
{
    if (control == nullptr)
        return nullptr;
    GtkWidget* const widget = static_cast<GtkWidget*>(control->GetHandle());
    // Only a single-line control has a GtkEntry behind it; a multi-line one yields null, and both
    // callers then leave the control alone.
    return widget != nullptr && GTK_IS_ENTRY(widget) ? GTK_ENTRY(widget) : nullptr;
}

} // namespace

void setEntryMask(wxTextCtrl* control, wchar_t mask)
{
    GtkEntry* const entry = entryOf(control);
    if (entry == nullptr)
        return;
    // A mask of 0 leaves the stored character as it is and only makes the text visible.
    if (mask != 0)
        gtk_entry_set_invisible_char(entry, static_cast<gunichar>(mask));
    gtk_entry_set_visibility(entry, mask == 0 ? TRUE : FALSE);
}

wchar_t entryMask(const wxTextCtrl* control)
{
    GtkEntry* const entry = entryOf(control);
    // GTK keeps a mask character even while the text shows, so visibility is tested first.
    if (entry == nullptr || gtk_entry_get_visibility(entry))
        return 0;
    return static_cast<wchar_t>(gtk_entry_get_invisible_char(entry));
}

} // namespace kelm::gui::wx
