// The edit-field frame our own owner-drawn windows paint around themselves (panels with the
// themed frame, spin boxes, grids): the native entry frame in the light theme, a one-pixel
// line in the dark theme. Native entries draw their own frame from the GTK theme.
#pragma once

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

// Paints the frame of window over rect (window coordinates) on dc. The native frame fills
// its inside with the entry background: paint it before the content.
void drawThemedEditFrame(wxWindow* window, wxDC& dc, const wxRect& rect);

} // namespace kelm::gui::wx
