// The cell renderer of grids that list pages from a ScreenPreviewModel: each row as a card, the
// page's picture centred at the top, its title centred at the bottom, and a one-pixel frame in
// the highlight colour around a highlighted (selected) cell. The grid may show the model through
// proxies (a reflowing grid of cards, say): cells are mapped to the model's rows.
#pragma once

#include "screens/setup_screenpreviewmodel.h"

#include "core/kelm_guardedobject.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <memory>
#include <unordered_map>

class ScreenPreviewCellRenderer : public kelm::gui::wx::AbstractBitmapGridCellRenderer
{
public:
    // The model must be the one the grid shows, or one the grid's model maps to.
    explicit ScreenPreviewCellRenderer(ScreenPreviewModel& model);

    // The background and focus frame of the grid's renderer, then the card.
    void draw(kelm::gui::wx::GridCellRenderInfo& info) override;
    // The card of the model's row in the cell's rectangle on the cell's context: the frame when
    // highlighted, the picture made at the card's height, the title. Always true.
    bool paintCell(int row, kelm::gui::wx::GridCellRenderInfo& info);

    // The model's row of a cell; −1 for none, and once the model is gone.
    int modelRow(const kelm::gui::wx::GridCellRenderInfo& info) const;
    // How many rows' pictures are kept as bitmaps.
    std::size_t cachedPictures() const noexcept { return m_pictures.size(); }

private:
    struct CachedPicture
    {
        std::weak_ptr<const ScreenPreview> row;
        // The image the bitmap was made of: a new picture is a new image.
        wxImage image;
        wxBitmap bitmap;
    };

    // The row's picture as a bitmap, converted only when the row has a new picture.
    const wxBitmap& pictureOf(const std::shared_ptr<ScreenPreview>& row);
    void dropGoneRows();

    kelm::GuardedPtr<ScreenPreviewModel> m_model;
    std::unordered_map<const ScreenPreview*, CachedPicture> m_pictures;
};
