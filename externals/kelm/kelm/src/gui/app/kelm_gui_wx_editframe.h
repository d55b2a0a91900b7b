// The edit-field frame our own owner-drawn windows paint around themselves (panels with the
// themed frame, spin boxes, grids): the native entry frame in the light theme, a one-pixel
// line in the dark theme (GTK's own simple border, told the line's colour, where the window
// has one: paintEditFrame). Native entries draw their own frame from the GTK theme.
#pragma once

class wxColour;
class wxDC;
class wxRect;
class wxWindow;

namespace kelm::gui::wx {

enum class EditFrameKind
{
    None,
    Native,       // the renderer's text-control frame
    DarkLine      // a one-pixel rectangle
};

struct EditFrame
{
    EditFrameKind kind = EditFrameKind::None;
    int state = 1;        // 1 normal, 3 focused, 4 disabled (native frame)
    int colour = 0;       // system colour of the dark line
};

// The themed border gives the native frame, the simple border of the dark theme the line;
// every other border style draws nothing here.
EditFrame chooseEditFrame(bool enabled, bool focused, long borderStyle, bool dark);

// Whether GTK draws the border of a window of this style itself: the simple border, a line
// around the client area in the window's text colour unless told another.
bool hasNativeSimpleBorder(long style);
// The colour GTK draws the simple border of window in; nothing for other borders.
void setNativeBorderColour(wxWindow* window, const wxColour& colour);
// In the dark theme, the simple border of window takes the dark line's colour: windows that
// paint no frame of their own (the code editor, scrolled windows) call it once made.
void themeNativeBorder(wxWindow* window);

// In the dark theme, a window with GTK's simple border has that border take the line's colour
// of its state (GTK drew it in the text colour, around the line the window drew inside it):
// true when the border is the frame, and the window draws none of its own.
bool themeNativeEditFrame(wxWindow* window);
// What a self-drawn window with the themed frame paints: themeNativeEditFrame, else
// drawThemedEditFrame.
void paintEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect);

// Paints the frame of window over rect (window coordinates) on dc. The native frame fills
// its inside with the entry background: paint it before the content.
void drawThemedEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect);

} // namespace kelm::gui::wx
