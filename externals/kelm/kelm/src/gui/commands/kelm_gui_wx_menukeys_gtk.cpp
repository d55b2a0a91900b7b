// The keys of GTK's menus: its stock items' own accelerators taken away, and the text its
// accelerator labels show.
#include "gui/commands/kelm_gui_wx_menu.h"

#include "gui/commands/kelm_gui_actionlabels.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <memory>

namespace kelm::gui::wx {

namespace {

// Deleter for strings that GLib allocated, which have to be returned through g_free.
struct GFree
{
    void operator()(void* p) const { g_free(p); }
};

// The GDK key of a toolkit key code; 0 when there is none here.
guint keyvalOf(int code)
{
    // Letter key codes are capitals, while the GDK key without Shift is the small letter: 'S' (83)
    // gives 83 - 65 + 97 = 115, 's'. Shift travels separately as a modifier.
    if (code >= 'A' && code <= 'Z')
        return gdk_unicode_to_keyval(static_cast<guint32>(code - 'A' + 'a'));
    // The remaining printable ASCII characters map by their own value. Space and Delete lie just
    // outside the bounds and are named in the switch.
    if (code > WXK_SPACE && code < WXK_DELETE)
        return gdk_unicode_to_keyval(static_cast<guint32>(code));
    // Function keys are consecutive in both sets, so the offset carries over: WXK_F5 - WXK_F1 is
    // 4, and GDK_KEY_F1 + 4 is F5.
    if (code >= WXK_F1 && code <= WXK_F24)
        return GDK_KEY_F1 + static_cast<guint>(code - WXK_F1);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return GDK_KEY_KP_0 + static_cast<guint>(code - WXK_NUMPAD0);
    switch (code) {
    case WXK_BACK: return GDK_KEY_BackSpace;
    case WXK_TAB: return GDK_KEY_Tab;
    case WXK_RETURN: return GDK_KEY_Return;
    case WXK_ESCAPE: return GDK_KEY_Escape;
    case WXK_SPACE: return GDK_KEY_space;
    case WXK_DELETE: return GDK_KEY_Delete;
    case WXK_INSERT: return GDK_KEY_Insert;
    case WXK_HOME: return GDK_KEY_Home;
    case WXK_END: return GDK_KEY_End;
    case WXK_PAGEUP: return GDK_KEY_Page_Up;
    case WXK_PAGEDOWN: return GDK_KEY_Page_Down;
    case WXK_LEFT: return GDK_KEY_Left;
    case WXK_RIGHT: return GDK_KEY_Right;
    case WXK_UP: return GDK_KEY_Up;
    case WXK_DOWN: return GDK_KEY_Down;
    case WXK_PAUSE: return GDK_KEY_Pause;
    case WXK_PRINT:
    case WXK_SNAPSHOT: return GDK_KEY_Print;
    case WXK_SCROLL: return GDK_KEY_Scroll_Lock;
    case WXK_NUMLOCK: return GDK_KEY_Num_Lock;
    case WXK_CAPITAL: return GDK_KEY_Caps_Lock;
    case WXK_MENU:
    case WXK_WINDOWS_MENU: return GDK_KEY_Menu;
    case WXK_CLEAR: return GDK_KEY_Clear;
    case WXK_HELP: return GDK_KEY_Help;
    case WXK_NUMPAD_ADD:
    case WXK_ADD: return GDK_KEY_KP_Add;
    case WXK_NUMPAD_SUBTRACT:
    case WXK_SUBTRACT: return GDK_KEY_KP_Subtract;
    case WXK_NUMPAD_MULTIPLY:
    case WXK_MULTIPLY: return GDK_KEY_KP_Multiply;
    case WXK_NUMPAD_DIVIDE:
    case WXK_DIVIDE: return GDK_KEY_KP_Divide;
    case WXK_NUMPAD_DECIMAL:
    case WXK_DECIMAL: return GDK_KEY_KP_Decimal;
    case WXK_NUMPAD_ENTER: return GDK_KEY_KP_Enter;
    // Zero tells acceleratorDisplayText to fall back to acceleratorText.
    default: return 0;
    }
}

} // namespace

bool clearStockAccelerators()
{
    static bool done = false;
    // While no display is open this returns false and leaves the flag clear, so the next call
    // tries again.
    if (done || gdk_display_get_default() == nullptr)
        return done;
    done = true;
    // GTK 3 marks the stock functions deprecated; the macro pair silences the warnings for this
    // block only.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GSList* const ids = gtk_stock_list_ids();
    for (GSList* entry = ids; entry != nullptr; entry = entry->next) {
        // The caller owns both the list and its strings: each id is freed at the end of its turn,
        // the list nodes by g_slist_free after the loop.
        std::unique_ptr<gchar, GFree> id(static_cast<gchar*>(entry->data));
        GtkStockItem item;
        if (!gtk_stock_lookup(id.get(), &item) || (item.keyval == 0 && item.modifier == 0))
            continue;
        // The item is copied before it replaces the one it was read from.
        item.keyval = 0;
        // Only the key and modifier change; the label and id go back as they were read, so the
        // item is replaced under the same id.
        item.modifier = static_cast<GdkModifierType>(0);
        gtk_stock_add(&item, 1);
    }
    g_slist_free(ids);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return true;
}

String acceleratorDisplayText(const wxAcceleratorEntry& accelerator)
{
    if (accelerator.GetKeyCode() == 0)
        return {};
    const guint keyval = keyvalOf(accelerator.GetKeyCode());
    if (keyval == 0)
        return acceleratorText(accelerator);
    // The wx flags are translated bit by bit, since GTK expects its own masks. Ctrl and Shift with
    // 'S' become GDK_CONTROL_MASK | GDK_SHIFT_MASK with key 115.
    int modifiers = 0;
    if ((accelerator.GetFlags() & wxACCEL_CTRL) != 0)
        modifiers |= GDK_CONTROL_MASK;
    if ((accelerator.GetFlags() & wxACCEL_SHIFT) != 0)
        modifiers |= GDK_SHIFT_MASK;
    if ((accelerator.GetFlags() & wxACCEL_ALT) != 0)
        modifiers |= GDK_MOD1_MASK;
    const std::unique_ptr<gchar, GFree> label(gtk_accelerator_get_label(keyval, static_cast<GdkModifierType>(modifiers)));
    // GTK returns the label as UTF-8, hence the explicit conversion.
    return label ? String::fromUtf8(label.get()) : acceleratorText(accelerator);
}

} // namespace kelm::gui::wx
