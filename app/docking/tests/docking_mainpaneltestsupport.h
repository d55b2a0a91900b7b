// What the main dock panel's tests share: where a docked window and a rectangle's centre are on
// screen, and the site a drop tracker shows for a target and position.
#pragma once

#include "docked/docking_dockedwindow.h"
#include "drag/docking_docksite.h"
#include "main/docking_droptracker.h"

#include <wx/gdicmn.h>

namespace docking_test {

inline wxRect screenRectOf(const docking::DockedWindow& node)
{
    return node.framePanel()->GetScreenRect();
}

inline wxPoint centreOf(const wxRect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The site of the tracker for (target, position), or null.
inline docking::DockSite* siteFor(const docking::DockDropTracker& tracker, const docking::DockComponent* target,
                                  docking::DockPosition position)
{
    for (const docking::DockDropTracker::SitePtr& site : tracker.sites())
        if (site->target() == target && site->position() == position)
            return site.get();
    return nullptr;
}

} // namespace docking_test
