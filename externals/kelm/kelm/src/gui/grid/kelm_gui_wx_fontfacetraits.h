// Rows of a list of font face names: each name once in the default face, always legible, and
// once in the face itself as a sample, the samples of all rows on one column grid.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <wx/dc.h>
#include <wx/font.h>

namespace kelm::gui::wx {

struct GridCellRenderInfo;

// Where the sample starts, from the cell's left edge: after the label (labelWidth + 3m - 1)
// but not before the cell's middle, rounded up to a multiple of the cell height.
int fontFaceSamplePosition(int labelWidth, int cellWidth, int cellHeight, int margin);

// font at the largest point size, from height * 72 / dpi + 3 down to 4, whose text on dc is
// no taller than height pixels.
wxFont fontFittedToHeight(wxDC& dc, wxFont font, int height, int verticalDpi);

// The 12-point default-family font of face (empty: the system's default face).
wxFont fontFaceFont(const String& face);

// The traits of a list of face names: one column whose cells drawRow draws.
class FontFaceTraits : public kelm::ModelTraits<String>
{
public:
    FontFaceTraits();

    String getDisplayText(const String& face, int /*column*/) const override { return face; }

    static void drawRow(const String& face, GridCellRenderInfo& info);
};

using FontFaceModel = kelm::DequeModel<String, FontFaceTraits>;

} // namespace kelm::gui::wx
