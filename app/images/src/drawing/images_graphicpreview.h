// A graphic drawn as a thumbnail with its name, size and stored data size beside it, or the
// "No Graphic Selected" placeholder. Plain drawing operations on a device context; they hold
// no state.
#pragma once

#include "graphics/setup_graphic.h"

#include "core/kelm_guardedobject.h"

#include <wx/gdicmn.h>

class wxDC;

namespace images {

// drawGraphicInfo while the graphic is alive, else drawNoGraphic.
void drawGraphicPreview(wxDC& dc, const kelm::GuardedPtr<Graphic>& graphic, const wxRect& rect);
// "No Graphic\nSelected", centred both ways.
void drawNoGraphic(wxDC& dc, const wxRect& rect);
// The thumbnail at the left, fitted and centred with its transparency, and the three lines
// of name (shortened with an ellipsis to the text box), "<width>x<height>" and the stored
// data size centred in the text box (graphicInfoLayout at the DC's scale).
void drawGraphicInfo(wxDC& dc, const Graphic& graphic, const wxRect& rect);

// The text drawGraphicInfo shows for a text box of that width, with the DC's font.
kelm::String graphicInfoText(wxDC& dc, const Graphic& graphic, int textWidth);

} // namespace images
