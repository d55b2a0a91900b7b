// Answers every modal dialog of a scope without showing it: wxWidgets asks the hook before a
// dialog's modal loop starts, and the code the hook returns is what ShowModal returns. The
// answer function may look at the dialog, or change it (a chosen colour, a size) first.
#pragma once

#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <gtk/gtk.h>

#include <functional>
#include <utility>

namespace testgui {

class ModalAnswer : public wxModalDialogHook
{
public:
    explicit ModalAnswer(std::function<int(wxDialog&)> answer) : m_answer(std::move(answer)) { Register(); }
    ~ModalAnswer() override { Unregister(); }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    int calls() const noexcept { return m_calls; }

protected:
    int Enter(wxDialog* dialog) override
    {
        ++m_calls;
        return m_answer(*dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog&)> m_answer;
    int m_calls = 0;
};

// What a user picking colour in GTK's colour selection leaves: the dialog reads the selection
// again when it ends with OK.
inline void chooseInColourDialog(wxColourDialog& dialog, const wxColour& colour)
{
    dialog.GetColourData().SetColour(colour);
    const GdkRGBA rgba{colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, colour.Alpha() / 255.0};
    // wxWidgets builds the dialog on GTK's older colour selection, deprecated in GTK 3.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GtkWidget* selection = gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(dialog.GetHandle()));
    gtk_color_selection_set_current_rgba(GTK_COLOR_SELECTION(selection), &rgba);
#pragma GCC diagnostic pop
}

} // namespace testgui
