// The rectangle of a rubber-band selection as a plain function of the press point, the
// pointer and the host's place on screen, so that its rules are checked without a window.
#pragma once

#include <wx/gdicmn.h>

namespace docking {

// The band between press and pointer (screen coordinates), both points inside it, so each
// extent is the distance plus 1; cut to hostScreen (the host's client origin on screen, with
// the host's whole size) and made relative to that origin. (0, 0, 0, 0) when no part of it
// lies over the host.
wxRect rubberBandRect(const wxPoint& press, const wxPoint& pointer, const wxRect& hostScreen);

} // namespace docking
