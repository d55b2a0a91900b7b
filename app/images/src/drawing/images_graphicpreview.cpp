/*
 * Draws a graphic's thumbnail next to its text, or a placeholder once the guarded pointer is null.
 * drawGraphicInfo works out the layout first, since the width of the text box decides how far
 * graphicInfoText shortens the file name.
 */
#include "drawing/images_graphicpreview.h"

#include "rules/images_layoutrules.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "text/kelm_valuetext.h"

#include <wx/dc.h>

namespace images {

namespace gui = kelm::gui::wx;

void drawGraphicPreview(wxDC& dc, const kelm::GuardedPtr<Graphic>& graphic, const wxRect& rect)
{
    if (const Graphic* const live = graphic.get())
        drawGraphicInfo(dc, *live, rect);
    else
        drawNoGraphic(dc, rect);
}

void drawNoGraphic(wxDC& dc, const wxRect& rect)
{
    dc.DrawLabel(kelm::translate(L"No Graphic\nSelected"), rect, wxALIGN_CENTRE);
}

kelm::String graphicInfoText(wxDC& dc, const Graphic& graphic, int textWidth)
{
    // Names come from setups: they are only measured and drawn, never formatted.
    kelm::String text = gui::truncatedWithEllipsis(graphic.file().fileName, textWidth, dc);
    text += L"\n";
    // A graphic 640 wide and 480 high reads 640x480.
    text += kelm::String(kelm::String(L"%0x%1").arg(graphic.size().x).arg(graphic.size().y));
    text += L"\n";
    text += kelm::formatByteSize(graphic.storedDataSize());
    return text;
}

void drawGraphicInfo(wxDC& dc, const Graphic& graphic, const wxRect& rect)
{
    const GraphicInfoLayout layout = graphicInfoLayout(rect, gui::scalePercentOf(dc));
    const kelm::String text = graphicInfoText(dc, graphic, layout.text.width);
    const wxRect& box = layout.thumbnail;
    // A rectangle too small for a thumbnail leaves the box empty; the picture is then skipped and
    // the text is still drawn.
    if (box.width > 0 && box.height > 0) {
        const wxBitmap thumbnail = graphic.thumbnail(box.GetSize());
        // A thumbnail smaller than its box is centred: 30 high in a box of 48 starts 9 pixels
        // down.
        if (thumbnail.IsOk())
            dc.DrawBitmap(thumbnail, box.x + (box.width - thumbnail.GetWidth()) / 2,
                          box.y + (box.height - thumbnail.GetHeight()) / 2, true);
    }
    dc.DrawLabel(text, layout.text, wxALIGN_CENTRE);
}

} // namespace images
