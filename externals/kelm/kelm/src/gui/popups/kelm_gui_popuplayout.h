// The window-free arithmetic of the tool tip and the notification pop-ups: the tip's body
// text, the width it is laid out at, where it goes beside a window and the pointer, how
// notifications stack against the main window, and their fade.
#pragma once

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <functional>
#include <vector>

namespace kelm::gui::wx {

// A text beginning with this is HTML as it stands; the marker is an HTML comment.
inline constexpr const wchar_t* TipHtmlMarker = L"<!--html-->";

bool isHtmlTipText(const String& text);
// A plain text as HTML that shows it as typed: markup characters escaped, every "\n" a
// "<br/>", and each line's blanks kept visible, at its start too (HTML drops a line's
// leading blanks): its runs, and a blank that begins or ends it, as "&nbsp;".
String plainTextMarkup(const String& text);
// plainTextMarkup as one paragraph.
String plainTipBody(const String& text);

// The page of one tip: the colours (as "#RRGGBB" texts) on the body element around body.
String tipPageHtml(const String& background, const String& textColour, const String& linkColour, const String& body);

// The widths a tip tries, narrowest first.
inline constexpr int TipWidths[] = {200, 300, 400, 500};

// The first of layoutFor(200), (300), (400), (500) at most limit high; the last otherwise.
wxSize chooseTipSize(const std::function<wxSize(int width)>& layoutFor, int limit);

// What one layout of the page at a width gives. With a page: the narrower of the content's
// width and its widest line, plus padding, and the content's height. Without one: the width
// tried and one line of the GUI font.
struct TipLayout
{
    bool hasPage = false;
    int contentWidth = 0;
    int maxTotalWidth = 0;
    int contentHeight = 0;
};
wxSize tipLayoutSize(const TipLayout& layout, int scaledWidth, int scaledPadding, int fontHeight);

// Everything a tip's position depends on; lengths already scaled for the tip's DPI.
struct TipPlacement
{
    wxSize size;            // the tip's best size
    wxPoint clientOrigin;   // the window's client origin on the screen
    wxSize windowSize;      // the window's full size
    wxRect workArea;        // of the display holding clientOrigin
    wxPoint mouse;          // the pointer on the screen
    int fontHeight = 0;     // of the default GUI font
    int minimumWidth = 64;
    int pointerGap = 24;    // below the pointer over windows taller than a line
};
// The tip's rectangle: inside the work area horizontally; beside a one-line window on the
// side with more room (cut to that room, or to the area when neither side has any), 24 pixels
// under the pointer over taller windows.
wxRect placeTip(const TipPlacement& placement);

// Top-left corners of pop-ups of sizes, oldest first, stacked upwards from anchor (the
// bottom-right pixel they keep margin away from), gap apart.
std::vector<wxPoint> stackPopups(const wxPoint& anchor, const std::vector<wxSize>& sizes, int margin, int gap);

// The opacity elapsed milliseconds into a fade of duration towards target (from 0 when
// fading in, from target when fading out); from duration on, the end value.
int fadeAlpha(long elapsed, int duration, int target, bool fadeIn);

} // namespace kelm::gui::wx
