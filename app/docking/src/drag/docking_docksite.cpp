/*
 * Shows the drop buttons of a dock drag as borderless frames whose whole surface is one image. A
 * process-wide table pairs a normal and a hover icon for each position. A site takes its pair at
 * construction; after that, hovering only flips a flag and requests an erase, whose handler paints
 * whichever icon applies.
 */
#include "drag/docking_docksite.h"

#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "tree/docking_component.h"
#include "tree/docking_panel.h"

#include <wx/dcclient.h>

#include <stdexcept>

namespace docking {

namespace wxk = kelm::gui::wx;

namespace {

struct SiteImageNames
{
    const char* normal;
    const char* hover;
};

// By position, DockTop first.
constexpr std::array<SiteImageNames, DockInsert> SiteImageTable = {{
    {"dock_top.png", "dock_top_hover.png"},
    {"dock_left.png", "dock_left_hover.png"},
    {"dock_right.png", "dock_right_hover.png"},
    {"dock_bottom.png", "dock_bottom_hover.png"},
    {"dock_inside.png", "dock_inside_hover.png"},
    {"dock_insert.png", "dock_insert_hover.png"},
}};

wxWindow* hostOf(DockComponent* target)
{
    DockPanel* panel = target != nullptr ? target->dockPanel() : nullptr;
    return panel != nullptr ? panel->hostWindow() : nullptr;
}

} // namespace

DockSiteImages::DockSiteImages()
{
    for (std::size_t i = 0; i < m_pairs.size(); ++i)
        m_pairs[i] = {wxk::findIcon(SiteImageTable[i].normal), wxk::findIcon(SiteImageTable[i].hover)};
}

const DockSiteImages& DockSiteImages::instance()
{
    static const DockSiteImages images;
    return images;
}

const DockSiteImagePair& DockSiteImages::at(int position) const
{
    // The check must precede the subtraction: a position below DockTop would become a huge
    // unsigned index. DockTop maps to index 0 and DockInsert, the last of six, to 5.
    if (position < DockTop || position > DockInsert)
        throw std::out_of_range(kelm::translate(L"Unable to locate dock button image").toUtf8());
    return m_pairs[static_cast<std::size_t>(position - DockTop)];
}

DockSite::DockSite(DockComponent* target, DockPosition position)
    : DockSite(target, position, DockSiteImages::instance().at(position))
{
}

DockSite::DockSite(DockComponent* target, DockPosition position, const DockSiteImagePair& images)
    : m_target(target), m_position(position), m_image(images.normal), m_hoverImage(images.hover)
{
    // This style keeps erase events coming, and the image is drawn from that event alone.
    SetBackgroundStyle(wxBG_STYLE_ERASE);
    // Sized at creation from the host it floats over, which shares its display: the toolkit
    // keeps a size of 0 × 0 only as the creation size, and resizes to no less than 1 × 1.
    wxWindow* host = hostOf(target);
    Create(host, wxID_ANY, wxEmptyString, wxDefaultPosition, m_image.pixelSize(host),
           wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, L"DockSite");
    Bind(wxEVT_ERASE_BACKGROUND, &DockSite::onEraseBackground, this);
}

void DockSite::setHover(bool on)
{
    if (on == m_hover)
        return;
    m_hover = on;
    // True asks for the background to be erased too; without it the handler that draws the image
    // would not run.
    Refresh(true);
}

const kelm::gui::wx::Icon& DockSite::imageToPaint() const noexcept
{
    return m_hover && !m_hoverImage.isEmpty() ? m_hoverImage : m_image;
}

void DockSite::onEraseBackground(wxEraseEvent& event)
{
    const wxBitmap bitmap = imageToPaint().bitmapForWindow(this);
    if (!bitmap.IsOk())
        return;
    // An erase event may carry its own device context, which is preferred; otherwise the handler
    // draws through a client one.
    if (wxDC* dc = event.GetDC()) {
        dc->DrawBitmap(bitmap, 0, 0, false);
        return;
    }
    wxClientDC dc(this);
    dc.DrawBitmap(bitmap, 0, 0, false);
}

} // namespace docking
