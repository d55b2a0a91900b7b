/*
 * Computes a card's picture height and part positions by integer arithmetic.
 */
#include "view/screens_previewcard.h"

PreviewCardLayout previewCardLayout(int cellHeight, int charHeight)
{
    PreviewCardLayout layout;
    layout.margin = static_cast<int>(cellHeight * 0.06);
    // With cell height 210 and character height 15, the margin is 12 and the picture 166 high; it
    // ends at 178, and the title starts at 182.
    layout.pictureHeight = cellHeight - charHeight / 3 - 2 * layout.margin - charHeight;
    return layout;
}

PreviewCardPlaces previewCardPlaces(const wxRect& cell, int charHeight, int pictureWidth, int labelWidth)
{
    const int margin = previewCardLayout(cell.height, charHeight).margin;
    return {wxPoint(cell.x + (cell.width - pictureWidth) / 2, cell.y + margin),
            wxPoint(cell.x + (cell.width - labelWidth) / 2, cell.y + cell.height - charHeight - margin - 1)};
}
