// The small image buttons of a dock drag, one per drop position, placed over the node under
// the pointer; the one under the pointer shows its hover image. The drop tracker makes,
// places and hovers them.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "layout/docking_types.h"

#include <wx/frame.h>

#include <array>

class wxEraseEvent;

namespace docking {

class DockComponent;

struct DockSiteImagePair
{
    kelm::gui::wx::Icon normal;
    kelm::gui::wx::Icon hover;
};

// The images of the six drop positions, looked up by name once per process (the dark theme's
// and the display scale's variants first) and kept to the end. A name the resources lack
// gives an empty icon.
class DockSiteImages
{
public:
    static const DockSiteImages& instance();

    DockSiteImages(const DockSiteImages&) = delete;
    DockSiteImages& operator=(const DockSiteImages&) = delete;

    // Throws std::out_of_range "Unable to locate dock button image" (translated) for any
    // position outside DockTop ... DockInsert.
    const DockSiteImagePair& at(int position) const;

private:
    DockSiteImages();

    std::array<DockSiteImagePair, DockInsert> m_pairs;
};

// A site window is counted: it is destroyed when its last reference goes, and its references
// must go before the window it floats over (its parent destroys it too).
class DockSite : public wxFrame, public kelm::RCObject
{
public:
    // The images of position; throws as DockSiteImages::at does, before any window is made.
    DockSite(DockComponent* target, DockPosition position);
    // Floats over the host window of target's dock panel (no parent without one), as large as
    // the normal image at that window's scale: 0 × 0 without an image.
    DockSite(DockComponent* target, DockPosition position, const DockSiteImagePair& images);

    // Repaints when it changes.
    void setHover(bool on);
    bool hover() const noexcept { return m_hover; }

    // Null once the node is gone.
    DockComponent* target() const { return m_target.get(); }
    DockPosition position() const noexcept { return m_position; }
    const kelm::gui::wx::Icon& image() const noexcept { return m_image; }
    const kelm::gui::wx::Icon& hoverImage() const noexcept { return m_hoverImage; }
    // What the site paints now: the hover image while hovered and there is one, else the
    // normal image.
    const kelm::gui::wx::Icon& imageToPaint() const noexcept;

private:
    // The image is the whole site: it is drawn when the background is erased.
    void onEraseBackground(wxEraseEvent& event);

    kelm::GuardedPtr<DockComponent> m_target;
    DockPosition m_position;
    bool m_hover = false;
    kelm::gui::wx::Icon m_image;
    kelm::gui::wx::Icon m_hoverImage;
};

} // namespace docking
