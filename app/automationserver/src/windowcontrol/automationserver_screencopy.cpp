/*
 * Copies a rectangle of the screen into an image, blends the mouse cursor over it and chooses a
 * bitmap type from a path's ending. The cursor takes the longest way: a window's wxCursor is read
 * through GDK into a picture with alpha and a hot spot, placed relative to the captured rectangle,
 * clipped and blended pixel by pixel. A cursor that cannot be read travels as an invalid wxImage,
 * on which drawMouseCursor falls back to the arrow or leaves the screenshot alone. Nothing is kept
 * between calls.
 */
#include "windowcontrol/automationserver_screencopy.h"

#include "windowcontrol/automationserver_displayserver.h"
#include "windowcontrol/automationserver_screenshotmatte.h"

#include "gui/paint/kelm_gui_wx_snapshot.h"

#include <wx/cursor.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdlib>

namespace automation {

namespace {

// The cursor's picture with its hot spot; GTK keeps the hot spot in the picture's options.
struct CursorPicture
{
    wxImage image;
    wxPoint hotSpot;
};

CursorPicture pictureOf(GdkCursor* cursor)
{
    CursorPicture picture;
    // The pixbuf comes with a reference of its own, released at the end; a cursor without a
    // picture gives null.
    GdkPixbuf* const pixbuf = cursor != nullptr ? gdk_cursor_get_image(cursor) : nullptr;
    if (pixbuf == nullptr)
        return picture;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != 0;
    const guchar* const pixels = gdk_pixbuf_get_pixels(pixbuf);
    picture.image.Create(width, height, false);
    picture.image.InitAlpha();
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, which may exceed width × channels: 10 pixels of 3 channels
        // are 30 bytes, but a padded row can take 32.
        const guchar* pixel = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += channels) {
            picture.image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
            // Without alpha a pixel has no fourth byte to read, so it counts as opaque.
            picture.image.SetAlpha(x, y, alpha ? pixel[3] : 255);
        }
    }
    // A missing option reads as 0, which puts the hot spot at the picture's top-left corner.
    const auto option = [pixbuf](const char* key) {
        const gchar* const text = gdk_pixbuf_get_option(pixbuf, key);
        return text != nullptr ? std::atoi(text) : 0;
    };
    picture.hotSpot = wxPoint(option("x_hot"), option("y_hot"));
    // Released only after the options are read, since their text and the pixels belong to the
    // pixbuf.
    g_object_unref(pixbuf);
    return picture;
}

// The toolkit's own cursors may stand for the display's default one without a GDK cursor
// behind them; the arrow is then the display's left pointer.
CursorPicture pictureOf(const wxCursor& cursor)
{
    if (cursor.IsOk() && cursor.GetCursor() != nullptr)
        return pictureOf(cursor.GetCursor());
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr)
        return {};
    GdkCursor* const arrow = gdk_cursor_new_for_display(display, GDK_LEFT_PTR);
    CursorPicture picture = pictureOf(arrow);
    // The picture holds copied pixels, so it outlives the cursor.
    if (arrow != nullptr)
        g_object_unref(arrow);
    return picture;
}

} // namespace

bool screenCopyAvailable()
{
    return displayServerIsX11();
}

wxImage copyScreen(const wxRect& rect)
{
    wxImage image = kelm::gui::wx::screenPixels(rect);
    // A failed copy still gives an image of the size asked for, all white; an empty rectangle
    // gives the invalid image back.
    if (!image.IsOk() && rect.width > 0 && rect.height > 0) {
        image.Create(rect.width, rect.height, false);
        image.SetRGB(wxRect(wxPoint(0, 0), rect.GetSize()), 255, 255, 255);
    }
    return image;
}

void drawMouseCursor(wxImage& image, const wxRect& captured)
{
    const wxPoint pointer = wxGetMousePosition();
    wxWindow* window = wxWindow::GetCapture();
    if (window == nullptr)
        window = wxFindWindowAtPoint(pointer);
    if (window == nullptr)
        return;
    CursorPicture picture = pictureOf(window->GetCursor());
    // Second fallback: a window may have a cursor whose picture cannot be read.
    if (!picture.image.IsOk())
        picture = pictureOf(wxCursor(wxCURSOR_ARROW));
    if (!picture.image.IsOk())
        return;
    drawImageOver(image, picture.image, cursorDrawPosition(pointer, captured, picture.hotSpot));
}

void drawImageOver(wxImage& image, const wxImage& picture, const wxPoint& at)
{
    // Clips the picture to the image. At x = -5 the loop starts at image column 0 with picture
    // column 5; a picture wholly outside leaves an empty range and draws nothing.
    const int left = std::max(0, at.x);
    const int top = std::max(0, at.y);
    const int right = std::min(image.GetWidth(), at.x + picture.GetWidth());
    const int bottom = std::min(image.GetHeight(), at.y + picture.GetHeight());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const int px = x - at.x;
            const int py = y - at.y;
            const int a = picture.HasAlpha() ? picture.GetAlpha(px, py) : 255;
            // Adding 127 rounds to the nearest value: 200 over 100 with alpha 50 is 30500 / 255 =
            // 119.6 and gives 120, where plain division would give 119.
            const auto blend = [a](int over, int under) { return (over * a + under * (255 - a) + 127) / 255; };
            image.SetRGB(x, y, blend(picture.GetRed(px, py), image.GetRed(x, y)),
                         blend(picture.GetGreen(px, py), image.GetGreen(x, y)),
                         blend(picture.GetBlue(px, py), image.GetBlue(x, y)));
            // Keeps the cursor visible over a see-through edge: alpha 0 under an opaque cursor
            // pixel becomes 255.
            if (image.HasAlpha())
                image.SetAlpha(x, y, std::max<int>(image.GetAlpha(x, y), a));
        }
    }
}

wxBitmapType screenshotFileType(const wxString& path)
{
    const wxString ending = wxFileName(path).GetExt().Lower();
    if (ending == L"png")
        return wxBITMAP_TYPE_PNG;
    if (ending == L"bmp")
        return wxBITMAP_TYPE_BMP;
    if (ending == L"jpg" || ending == L"jpeg")
        return wxBITMAP_TYPE_JPEG;
    return wxBITMAP_TYPE_ANY;
}

} // namespace automation
