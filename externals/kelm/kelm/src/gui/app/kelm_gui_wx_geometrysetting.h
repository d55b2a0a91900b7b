// Where a top-level window was: its restored rectangle, its display, whether it was
// maximised, its parent's display and its scale, kept as a settings text of nine numbers
// "x,y,width,height,display,iconized,maximised,parentDisplay,scalePercent" under keys such as
// "UploadSetupDialog/geometry". Restoring copes with a changed monitor layout: a window follows
// its parent to another display, stays centred on it, is rescaled for another scale and is
// pulled back onto a display's work area when it would lie outside it.
//
// The decisions are plain code over a described state (geometryTextOf, placeFromGeometry);
// geometryText and applyGeometryText describe a real window and its displays and apply them.
#pragma once

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <memory>
#include <vector>

class wxWindow;

namespace kelm {
class SettingsProperty;
}

namespace kelm::gui::wx {

// What the text of a window is made from.
struct GeometryState
{
    bool topLevel = false;
    bool iconized = false;
    bool maximized = false;
    // The last rectangle seen while neither maximised nor iconized; (0, 0, -1, -1) before any.
    wxRect normalRect{0, 0, -1, -1};
    wxRect currentRect;
    int display = -1;         // -1: on no display
    int parentDisplay = -1;   // -1: no parent
    unsigned scalePercent = 100;
};

// The nine fields; the normal rectangle when maximised or iconized, else the current one.
String geometryTextOf(const GeometryState& state);

// The fields of a text; a missing field keeps its default, one that is not a number reads 0,
// one beyond its stored range (kelm_storedrange.h) keeps its default.
struct GeometryFields
{
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;
    int display = 0;
    int iconized = 0;
    int maximized = 0;
    int parentDisplay = -1;
    int scalePercent = 0;   // 0 or less: not known
};
GeometryFields parseGeometryText(const String& text);

// The window and its displays as the placement sees them.
struct PlacementScene
{
    std::vector<wxRect> clientAreas;   // the displays' work areas, in index order
    int currentDisplay = -1;           // the display the window is on now; -1 none
    bool topLevel = false;
    wxRect windowRect;                 // the window's current screen position and size
    unsigned scalePercent = 100;       // the window's scale now
    bool hasParent = false;
    wxRect parentRect;                 // the parent's screen position and size
    int parentDisplay = -1;            // the parent's display now; -1 none
};

struct Placement
{
    // False: the window stays as it is (not top-level, no stored size, no display).
    bool place = false;
    int targetDisplay = 0;
    wxRect rect;
    bool maximize = false;
};

// The target display: the parent's current one when the window was on its parent's display
// and the parent has moved to another (the window follows it, centred when it was centred);
// else the stored display, or the current one (display 0 when on none) when the stored index
// names no display. The rectangle is rescaled from the stored scale to the current one and
// placed at the target's work-area corner when it does not lie wholly inside that area.
Placement placeFromGeometry(const GeometryFields& fields, const PlacementScene& scene);

// Empty for a null window.
String geometryText(wxWindow* window);
// False only for an empty text; a null window or an unusable text changes nothing.
bool applyGeometryText(wxWindow* window, const String& text);

// From now on remembers window's normal rectangle (size and move events while neither
// maximised nor iconized), for geometryText. Once per window; forgotten with the window.
void trackNormalRect(wxWindow* window);
// The normal rectangle remembered for window; (0, 0, -1, -1) before any or when untracked.
wxRect normalRect(const wxWindow* window);

// A settings-bound property on key: saving takes geometryText(window), loading applies the
// stored text. Starts tracking the window's normal rectangle. The window keeps the property
// in its settings list, so the property never outlives it.
std::shared_ptr<SettingsProperty> GeometrySetting(const String& key, wxWindow* window);

} // namespace kelm::gui::wx
