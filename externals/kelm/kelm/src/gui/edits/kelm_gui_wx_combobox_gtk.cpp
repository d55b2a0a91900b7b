// The height GTK's tree view behind a wxListBox needs for all of its rows: the toolkit's own
// best size counts text lines only and leaves the last rows of a short drop-down hidden.
#include "gui/edits/kelm_gui_wx_combobox.h"

#include <gtk/gtk.h>

namespace kelm::gui::wx {

int listRowsHeight(wxListBox* list)
{
    if (list == nullptr || list->m_treeview == nullptr)
        return -1;
    GtkTreeView* const view = list->m_treeview;
    GtkTreeModel* const model = gtk_tree_view_get_model(view);
    GtkTreeViewColumn* const column = gtk_tree_view_get_column(view, 0);
    GtkTreeIter iter;
    if (model == nullptr || column == nullptr || !gtk_tree_model_get_iter_first(model, &iter))
        return -1;
    // Rows of a list box share one height: the first row's cell measures it.
    gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
    int cellHeight = 0;
    gtk_tree_view_column_cell_get_size(column, nullptr, nullptr, nullptr, nullptr, &cellHeight);
    if (cellHeight <= 0)
        return -1;
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
    const int rows = gtk_tree_model_iter_n_children(model, nullptr);
    // The scrolled window around the view draws a frame of its own.
    int frameHeight = 0;
    GtkWidget* const frame = static_cast<GtkWidget*>(list->GetHandle());
    if (frame != nullptr && GTK_IS_SCROLLED_WINDOW(frame) &&
        gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(frame)) != GTK_SHADOW_NONE)
        frameHeight = 4;
    return rows * (cellHeight + separator) + frameHeight;
}

} // namespace kelm::gui::wx
