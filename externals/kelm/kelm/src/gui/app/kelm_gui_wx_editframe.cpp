/*
 * Chooses the frame of an edit-like window and gets it drawn, either by GTK as the widget's own
 * border or by painting on a device context. chooseEditFrame decides from state, border style and
 * theme alone, and the other functions act on its answer. paintEditFrame first tries to recolour
 * the native border and paints only when themeNativeEditFrame reports that it did not take over.
 * The colour last given to a widget is stored on the widget itself, so repeated paints cost only a
 * comparison.
 */
#include "gui/app/kelm_gui_wx_editframe.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <cstdio>

namespace kelm::gui::wx {

EditFrame chooseEditFrame(bool enabled, bool focused, long borderStyle, bool dark)
{
    const long border = borderStyle & wxBORDER_MASK;
    // The enabled state plays no part in the dark theme: only focus changes the line's colour.
    if (dark) {
        if (border == wxBORDER_SIMPLE || border == wxBORDER_THEME)
            return {EditFrameKind::DarkLine, 1, focused ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW};
        return {};
    }
    if (border != wxBORDER_THEME)
        return {};
    // Focus is tested first, so a window that is both focused and disabled gets state 3, not 4.
    return {EditFrameKind::Native, focused ? 3 : (enabled ? 1 : 4), 0};
}

namespace {

constexpr const char* BorderProviderKey = "kelm-native-border";
constexpr const char* BorderColourKey = "kelm-native-border-colour";

void setWidgetBorderColour(GtkWidget* widget, const wxColour& colour)
{
    if (widget == nullptr)
        return;
    // One provider per widget, replaced when the colour changes: a style change redraws the
    // widget, so an unchanged colour must not be set again from a paint. Kept plus one, so
    // that no colour reads as the null of a widget never told one.
    const guint rgb = (guint(colour.Red()) << 16 | guint(colour.Green()) << 8 | guint(colour.Blue())) + 1;
    // Black is kept as 1 and white as 0x1000000, so both differ from the 0 of missing data.
    if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), BorderColourKey)) == rgb)
        return;
    GtkStyleContext* const context = gtk_widget_get_style_context(widget);
    // The old provider leaves the style context while the widget's data still holds a reference to
    // it; otherwise each colour change would add one more provider.
    if (auto* const held = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), BorderProviderKey)))
        gtk_style_context_remove_provider(context, held);
    char css[64];
    std::snprintf(css, sizeof css, "* { border-color: rgb(%d,%d,%d); }", colour.Red(), colour.Green(),
                  colour.Blue());
    GtkCssProvider* const provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    // Above the provider the toolkit keeps for the window's own colours.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // The widget takes over the reference from gtk_css_provider_new. Storing the new provider
    // releases the previous one, and the last is released with the widget.
    g_object_set_data_full(G_OBJECT(widget), BorderProviderKey, provider, g_object_unref);
    g_object_set_data(G_OBJECT(widget), BorderColourKey, GUINT_TO_POINTER(rgb));
}

} // namespace

bool hasNativeSimpleBorder(long style)
{
    return (style & wxBORDER_MASK) == wxBORDER_SIMPLE;
}

void setNativeBorderColour(wxWindow* window, const wxColour& colour)
{
    if (window == nullptr || !hasNativeSimpleBorder(window->GetWindowStyleFlag()))
        return;
    setWidgetBorderColour(window->GetHandle(), colour);
    // The outer widget and the inner drawing widget can differ, and both are then told the colour.
    // A window without an inner one passes null, which setWidgetBorderColour ignores.
    if (window->m_wxwindow != window->GetHandle())
        setWidgetBorderColour(window->m_wxwindow, colour);
}

void themeNativeBorder(wxWindow* window)
{
    if (window == nullptr || !isDarkTheme())
        return;
    // Focus is passed as false, so the border gets the unfocused colour whatever the window's
    // state.
    const EditFrame frame = chooseEditFrame(window->IsEnabled(), false, window->GetWindowStyleFlag(), true);
    if (frame.kind == EditFrameKind::DarkLine)
        setNativeBorderColour(window, systemColour(frame.colour));
}

bool themeNativeEditFrame(wxWindow* window)
{
    if (window == nullptr || !isDarkTheme() || !hasNativeSimpleBorder(window->GetWindowStyleFlag()))
        return false;
    // The kind needs no test: a simple border in the dark theme always yields DarkLine.
    const EditFrame frame = chooseEditFrame(window->IsEnabled(), window->HasFocus(), window->GetWindowStyleFlag(), true);
    setNativeBorderColour(window, systemColour(frame.colour));
    return true;
}

void paintEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect)
{
    if (!themeNativeEditFrame(window))
        drawThemedEditFrame(window, dc, rect);
}

void drawThemedEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect)
{
    if (window == nullptr)
        return;
    const EditFrame frame = chooseEditFrame(window->IsEnabled(), window->HasFocus(), window->GetWindowStyleFlag(),
                                            isDarkTheme());
    switch (frame.kind) {
    case EditFrameKind::None:
        return;
    case EditFrameKind::Native: {
        const int flags = frame.state == 3 ? int{wxCONTROL_FOCUSED} : (frame.state == 4 ? int{wxCONTROL_DISABLED} : 0);
        wxRendererNative::Get().DrawTextCtrl(window, dc, rect, flags);
        return;
    }
    case EditFrameKind::DarkLine:
        dc.SetPen(wxPen(systemColour(frame.colour), 1));
        // Without the transparent brush DrawRectangle would also fill the inside of rect.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
        return;
    }
}

} // namespace kelm::gui::wx
