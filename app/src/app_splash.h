// The start-up splash picture: the logo, the title and the version on the dark card, drawn
// for the display the user chose, and the splash window made from it.
#pragma once

#include "data/kelm_variant.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

namespace kelm::gui::wx {
class SplashFrame;
}

namespace app {

// What the picture's layout depends on, in physical pixels of the chosen display.
struct SplashMeasures
{
    wxSize logo;              // (0, 0) without the logo
    int titleAllowance = 0;   // width of the title followed by "888888"
    wxSize title;             // the title alone
    int digitHeight = 0;      // height of "8" in the version font
    int minimumWidth = 0;     // 320 device-independent pixels
    double scale = 1.0;
};

struct SplashLayout
{
    int width = 0;
    int height = 0;
    int logoBand = 0;
    wxSize logicalSize;   // the bitmap's size at the display's scale
    wxPoint logo;
    wxRect versionBand;
    wxPoint title;
};

// A portrait card in the proportion of the square root of two, wide enough for the logo, the
// title and the minimum width; integer arithmetic throughout.
SplashLayout splashLayout(const SplashMeasures& measures);

// The display "display_index" names when it is a number below the count, else display 0.
unsigned splashDisplayIndex(const kelm::Variant& setting, unsigned displayCount);

// The chosen display's scale factor and its work area.
double splashScale();
wxRect splashArea();

wxBitmap drawSplash();
// Shown transparent, centred in splashArea; the toolkit owns the window.
kelm::gui::wx::SplashFrame* createSplash();

} // namespace app
