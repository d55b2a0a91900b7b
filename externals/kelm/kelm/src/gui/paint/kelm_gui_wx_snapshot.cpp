#include "gui/paint/kelm_gui_wx_snapshot.h"

#include "cache/kelm_pngfile.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelm::gui::wx {

namespace {

struct SurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter
{
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Opaque pixels only: a window's picture has no holes worth keeping, and the clipboard and
// printers want plain RGB.
wxImage imageOfSurface(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* const data = cairo_image_surface_get_data(surface);
    wxImage image(width, height, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            *out++ = static_cast<unsigned char>((pixel >> 16) & 0xFF);
            *out++ = static_cast<unsigned char>((pixel >> 8) & 0xFF);
            *out++ = static_cast<unsigned char>(pixel & 0xFF);
        }
    }
    return image;
}

// The window's picture at its pixel size; invalid for a window of size 0.
wxImage renderImage(wxWindow* window, double scale)
{
    const wxSize size = window->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    const int width = std::max(1, static_cast<int>(std::lround(size.x * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(size.y * scale)));
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    cairo_surface_set_device_scale(surface.get(), scale, scale);
    const Context context(cairo_create(surface.get()));

    // The background first: an unmapped window draws nothing of its own.
    const wxColour background = window->GetBackgroundColour();
    cairo_set_source_rgb(context.get(), background.Red() / 255.0, background.Green() / 255.0,
                         background.Blue() / 255.0);
    cairo_paint(context.get());

    GtkWidget* const widget = window->GetHandle();
    if (widget != nullptr && window->IsShownOnScreen() && gtk_widget_get_realized(widget) &&
        gtk_widget_is_drawable(widget)) {
        cairo_save(context.get());
        gtk_widget_draw(widget, context.get());
        cairo_restore(context.get());
    }
    return imageOfSurface(surface.get());
}

} // namespace

void renderWindowToBitmap(wxWindow* window, wxBitmap& bitmap, int depth)
{
    bitmap = wxBitmap();
    if (window == nullptr)
        return;
    const double scale = window->GetContentScaleFactor();
    const wxImage image = renderImage(window, scale);
    if (!image.IsOk())
        return;
    bitmap = wxBitmap(image, depth, scale);
}

void renderWindowTree(wxWindow* window, wxDC& target, int depth)
{
    wxBitmap bitmap;
    renderWindowToBitmap(window, bitmap, depth);
    if (bitmap.IsOk())
        target.DrawBitmap(bitmap, 0, 0, false);
}

void copyWindowToClipboard(wxWindow* window)
{
    wxBitmap bitmap;
    renderWindowToBitmap(window, bitmap, -1);
    if (!bitmap.IsOk())
        return;
    // GTK offers a bitmap on the clipboard as PNG; without the handler the data object has
    // nothing to give.
    EnsurePngHandler();
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    wxTheClipboard->Close();
}

namespace {

// root's direct children in GDK's stacking order, the top first.
std::vector<wxWindow*> stackingOrder(wxWindow* root)
{
    std::vector<wxWindow*> children;
    for (wxWindow* child : root->GetChildren())
        if (!child->IsTopLevel())
            children.push_back(child);

    // Each child by the GDK window it draws in (its own, or for window-less widgets its
    // parent's, which keeps the order wx created them in).
    auto gdkWindowOf = [](wxWindow* window) -> GdkWindow* {
        GtkWidget* const widget = window->GetHandle();
        return widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    };
    GtkWidget* const rootWidget = root->GetHandle();
    GdkWindow* const rootWindow = rootWidget != nullptr ? gtk_widget_get_window(rootWidget) : nullptr;
    std::vector<GdkWindow*> order;   // top first
    if (rootWindow != nullptr) {
        // The children may sit one level down, in the client area's window.
        std::vector<GdkWindow*> parents{rootWindow};
        for (GList* item = gdk_window_peek_children(rootWindow); item != nullptr; item = item->next)
            parents.push_back(static_cast<GdkWindow*>(item->data));
        for (GdkWindow* parent : parents)
            for (GList* item = gdk_window_peek_children(parent); item != nullptr; item = item->next)
                order.push_back(static_cast<GdkWindow*>(item->data));
    }
    auto rank = [&](wxWindow* window) {
        GdkWindow* const own = gdkWindowOf(window);
        const auto at = std::find(order.begin(), order.end(), own);
        return at == order.end() ? static_cast<std::ptrdiff_t>(order.size()) : at - order.begin();
    };
    // Without a GDK window of their own the later-made child is above: it draws later.
    std::vector<wxWindow*> byCreation(children.rbegin(), children.rend());
    std::stable_sort(byCreation.begin(), byCreation.end(),
                     [&](wxWindow* left, wxWindow* right) { return rank(left) < rank(right); });
    return byCreation;
}

} // namespace

bool isAboveInZOrder(wxWindow* root, wxWindow* a, wxWindow* b)
{
    if (root == nullptr || b == nullptr)
        return false;
    const std::vector<wxWindow*> order = stackingOrder(root);
    const int last = static_cast<int>(order.size()) - 1;
    auto index = [&](wxWindow* window, bool first) {
        const auto at = std::find(order.begin(), order.end(), window);
        if (at != order.end())
            return static_cast<int>(at - order.begin());
        for (wxWindow* up = window != nullptr ? window->GetParent() : nullptr; up != nullptr; up = up->GetParent())
            if (up == root)
                return last;
        return first ? -1 : last;
    };
    return index(a, true) < index(b, false);
}

long effectiveBorderStyle(long style)
{
    return style;
}

wxImage screenPixels(const wxRect& rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return {};
    if (GdkDisplay* const display = gdk_display_get_default())
        gdk_display_sync(display);
    GdkWindow* const root = gdk_get_default_root_window();
    if (root == nullptr)
        return {};
    const wxRect part = rect.Intersect(wxRect(0, 0, gdk_window_get_width(root), gdk_window_get_height(root)));
    GdkPixbuf* const pixbuf =
        part.IsEmpty() ? nullptr : gdk_pixbuf_get_from_window(root, part.x, part.y, part.width, part.height);
    if (pixbuf == nullptr && !part.IsEmpty())
        return {};
    wxImage image(rect.width, rect.height, false);
    image.SetRGB(wxRect(wxPoint(0, 0), rect.GetSize()), 255, 255, 255);
    if (pixbuf == nullptr)
        return image;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* const pixels = gdk_pixbuf_get_pixels(pixbuf);
    const wxPoint at = part.GetPosition() - rect.GetPosition();
    for (int y = 0; y < part.height; ++y) {
        const guchar* source = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < part.width; ++x, source += channels)
            image.SetRGB(at.x + x, at.y + y, source[0], source[1], source[2]);
    }
    g_object_unref(pixbuf);
    return image;
}

} // namespace kelm::gui::wx
