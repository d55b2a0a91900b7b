// The shape of a child window: the part of it that is drawn and takes the pointer. The toolkit
// shapes top-level windows only; any window can be shaped below it.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace kelm::gui::wx {

// shape in the window's own coordinates; null gives the window back its whole rectangle.
// False while the window has no native window yet (nothing is applied then: shape it again
// once it is shown or sized).
bool setChildWindowShape(wxWindow& window, const wxRect* shape);

} // namespace kelm::gui::wx
