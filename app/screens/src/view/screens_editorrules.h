// The screen editor's rules without a window: the settings key of a display resolution, how a
// stored zoom and snap setting are read back, the zoom of the control-wheel with the scroll
// that keeps the page point under the pointer, the page's centring and virtual size in the
// scroll view, the snap size typed into its box, and the paging steps. Zooms are in percent
// (100 = scale 1) unless a name says scale.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "gui/choosers/kelm_gui_chooserlogic.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <optional>

// The grid a snap size that cannot be read stands for.
inline constexpr std::uint32_t DefaultEditorSnapSize = 5;

// "%0x%1": the page's width and height in pixels ("800x480").
kelm::String screenResolutionKey(const wxSize& pageSize);
// "ScreenEditor/zoom/scale/" and the resolution key.
kelm::String editorZoomSettingKey(const wxSize& pageSize);

// The percentage a stored zoom asks for: none while fit mode is on, for a null or empty value,
// an empty text, a text that is no number, or a kind without a number; otherwise the value as a
// real number (limited later, by the zoom setter).
std::optional<double> storedZoomPercent(const kelm::Variant& value, bool fitMode);
// A stored switch (snap, fit mode); none for a value that reads as no bool.
std::optional<bool> storedSwitch(const kelm::Variant& value);
// A stored grid: a number (0 and anything the canvas cannot hold read 5); none for a value
// that reads as no number.
std::optional<std::uint32_t> storedSnapSize(const kelm::Variant& value);

// The grid of a text typed or chosen in the snap size box: the whole text an unsigned decimal
// number; anything else, 0 and a size beyond what the canvas holds give 5.
std::uint32_t snapSizeOfText(const kelm::String& text);
// A grid as the canvas keeps it: 0 and sizes beyond 2^31 − 1 are 5.
std::uint32_t usableSnapSize(std::uint64_t size);

// The zoom of whole wheel notches (positive away from the user): p = trunc(scale × 100), then
// trunc(p / 10 × notches + p), at least 10 and at most 1600.
int wheelZoomPercent(double scale, int notches);

// Where the zoomed page goes in the scroll view's client: per axis trunc((client − page ×
// scale) × 0.5) while the zoomed page is smaller than the client, else 0.
wxPoint centredPageOffset(const wxSize& client, const wxSize& page, double scale);
// The zoomed page's extent: (ceil(width × scale), ceil(height × scale)), saturated to int.
wxSize zoomedPageSize(const wxSize& page, double scale);

// The state of the view a control-wheel zoom starts from.
struct WheelZoomView
{
    wxSize page;             // the page in pixels
    wxSize client;           // the scroll view's client
    wxPoint viewStart;       // in scroll units
    wxSize pixelsPerUnit;    // of the scroll view
    kelm::gui::wx::ViewTransform transform;   // the canvas's, with its centring offsets
};

struct WheelZoomStep
{
    int percent = 100;
    // The page point under the pointer before the zoom, unrounded.
    wxRealPoint pagePoint;
    // The view start that puts the point back under the pointer (units; not yet limited to
    // what the scroll view allows).
    wxPoint viewStart;
};

// One control-wheel zoom of whole notches at the pointer (canvas client coordinates): the new
// zoom, and the scroll by the difference between the pointer and the point's window position at
// the new zoom and centring, rounded to whole scroll units.
WheelZoomStep wheelZoomStep(const WheelZoomView& view, const wxPoint& pointer, int notches);

// The row a paging step shows: the current page's row (−1 when it has none) plus delta; −1
// when that lies outside 0 … rows − 1. So from a page without a row, +1 gives the first row
// and −1 nothing.
int steppedPageRow(int currentRow, int delta, int rows);

// The process-wide wheel sums every editor shares: the control-wheel zoom over the page, and
// the wheel over the page button.
kelm::gui::WheelSum& editorZoomWheel();
kelm::gui::WheelSum& editorPageWheel();
