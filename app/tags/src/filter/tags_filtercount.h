// The count of a tag filter choice, drawn in grey at the right end of its cell after the
// standard drawing. The filter model's column calls it through the drawing the area installs.
#pragma once

#include "screens/setup_tagfilter.h"

#include <wx/gdicmn.h>

namespace kelm {
struct FieldTraitsDrawParams;
}

namespace tags {

// Where a count text of extent ends up in cell: right-aligned, its last column margin + 1
// pixels left of the cell's right edge, centred vertically.
wxPoint filterCountPosition(const wxRect& cell, const wxSize& extent, int margin);

// The standard drawing, then the count when it is not 0; always true (the cell is drawn).
bool drawTagFilterCell(const TagFilterItem& item, const kelm::FieldTraitsDrawParams& params);

} // namespace tags
